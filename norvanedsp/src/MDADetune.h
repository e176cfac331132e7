#pragma once
// Pitch detuner: the mono sum goes into a short circular buffer read back by
// two taps, one a little slower than real time (left) and one a little faster
// (right), each crossfaded with a second tap half a window away under a
// raised-cosine window. Gains glide and the window follows "latency" every
// 32 frames.
#include "ModulesT.h"

#include <array>
#include <cstdint>

namespace Norvane::dsp {

class MDADetune : public ModuleParams<4> {
  public:
    static constexpr const char* kModuleId = "mda-detune";
    static constexpr std::array<const char*, 4> kParamNames = {"detune", "latency", "output", "mix"};
    enum Param { kDetune, kLatency, kOutput, kMix };
    static constexpr uint32_t kBufferSize = 4096;

    void Open();
    void Init(float) {}
    void ResetState();
    int32_t Run(const float* const* inputs, float* const* outputs, const RunInfo& info);

    // Window of "latency": 256, 512, 1024, 2048 or 4096 samples.
    static uint32_t WindowSize(float latency);
    uint32_t CurrentWindowSize() const { return mWindowSize; }
    float Ratio() const { return mRatio; }
    float SmoothedOutput() const { return mOutputSmoothed; }
    float SmoothedMix() const { return mMixSmoothed; }

  private:
    static constexpr int32_t kControlInterval = 32;
    void BuildWindow(uint32_t size);
    void ControlTick();

    std::array<float, kBufferSize> mBuffer{};
    std::array<float, kBufferSize> mWindow{};
    uint32_t mWindowSize = 0;
    uint32_t mWrite = 0;
    float mP1 = 0.0f;
    float mP2 = 0.0f;
    float mRatio = 1.0f; // from "detune": 1.0 to 1.07816 (up to 130 cents)
    bool mComputed = false;
    float mOutputSmoothed = 0.0f;
    float mMixSmoothed = 0.0f;
    float mWetGain = 0.0f;
    float mDryGain = 0.0f;
    int32_t mCountdown = 0;
};

} // namespace Norvane::dsp
