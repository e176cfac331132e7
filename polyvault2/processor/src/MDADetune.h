#pragma once
// The pitch detuner of the send buses ("mda-detune"): the mono sum goes into a
// short circular buffer read back by two taps, one a little slower than real
// time (left) and one a little faster (right), each crossfaded with a second
// tap half a window away under a raised-cosine window.
#include "SendModule.h"

#include <array>
#include <cstdint>

namespace Norvane::Polyvault {

class MDADetune final : public ISendModule {
  public:
    static constexpr std::array<const char*, 4> kParamNames = {"detune", "latency", "output", "mix"};
    enum Param { kDetune, kLatency, kOutput, kMix };
    static constexpr uint32_t kBufferSize = 4096;

    int32_t BindParameter(const char* name, int32_t id, const float* source) override
    {
        return mParams.Bind(kParamNames, name, id, source);
    }
    // Clears the parameters, sets the ready flag and resets.
    void Prepare() override;
    // Buffer, window, positions and smoothed gains back to 0; the window is
    // rebuilt on the next call.
    void Reset() override;
    bool IsReady() const override { return mReady; }
    void Process(const float* const* inputs, float* const* outputs, const BlockRecord& block) override;

    // Window of "latency": 256, 512, 1024, 2048 or 4096 samples.
    static uint32_t WindowSize(float latency);
    uint32_t CurrentWindowSize() const { return mWindowSize; }
    float Ratio() const { return mRatio; }
    float SmoothedOutput() const { return mOutputSmoothed; }
    float SmoothedMix() const { return mMixSmoothed; }

  private:
    void BuildWindow(uint32_t size);

    ModuleParameters<4> mParams;
    std::array<float, kBufferSize> mBuffer{};
    std::array<float, kBufferSize> mWindow{};
    uint32_t mWindowSize = 0;
    uint32_t mWrite = 0;
    float mP1 = 0.0f;
    float mP2 = 0.0f;
    float mRatio = 1.0f; // taken from "detune", 1.0 to 1.07816
    bool mComputed = false;
    float mOutputSmoothed = 0.0f;
    float mMixSmoothed = 0.0f;
    // Gains of the current 32 frames.
    float mWetGain = 0.0f;
    float mDryGain = 0.0f;
    ControlCadence mCadence;
    bool mReady = false;
};

} // namespace Norvane::Polyvault
