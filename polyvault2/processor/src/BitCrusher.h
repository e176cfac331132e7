#pragma once
// The bit crusher of the send buses ("bitcrusher"): a DC blocker, a
// first-order hold that re-samples every `hold` samples and joins the samples
// by straight ramps, and a mid-rise quantiser.
#include "SendModule.h"

#include <array>
#include <cstdint>

namespace Norvane::Polyvault {

class BitCrusher final : public ISendModule {
  public:
    static constexpr std::array<const char*, 2> kParamNames = {"bitdepth", "downsample"};
    enum Param { kBitDepth, kDownsample };

    int32_t BindParameter(const char* name, int32_t id, const float* source) override
    {
        return mParams.Bind(kParamNames, name, id, source);
    }
    // Clears the parameters and sets the ready flag; the coefficients stay 0
    // (silence) until the first sample rate.
    void Prepare() override;
    // The DC blocker for the rate (the bilinear one-pole high-pass s / (s + 2 pi))
    // and the signal states cleared. A rate that is not above 0 is ignored.
    void SetSampleRate(float sampleRate) override;
    // Blocker, hold and ramp states to 0.
    void Reset() override;
    bool IsReady() const override { return mReady; }
    void Process(const float* const* inputs, float* const* outputs, const BlockRecord& block) override;

    float B0() const { return mB0; }
    float A1() const { return mA1; }
    float Held(int channel) const { return mHeld[channel]; }

  private:
    ModuleParameters<2> mParams;
    float mB0 = 0.0f;
    float mA1 = 0.0f;
    float mBlockerState[2] = {};
    float mCounter = 0.0f;
    float mHeld[2] = {};
    float mIncrement[2] = {};
    bool mReady = false;
};

// The auto-panner of the send buses ("mda-round-panner"): the mono sum placed
// at a pan angle that can rotate continuously in either direction.
class RoundPanner final : public ISendModule {
  public:
    static constexpr std::array<const char*, 2> kParamNames = {"pan", "auto"};
    enum Param { kPan, kAuto };

    int32_t BindParameter(const char* name, int32_t id, const float* source) override
    {
        return mParams.Bind(kParamNames, name, id, source);
    }
    void Prepare() override;
    // The angle is set again from "pan" on the next call.
    void Reset() override { mComputed = false; }
    bool IsReady() const override { return mReady; }
    void Process(const float* const* inputs, float* const* outputs, const BlockRecord& block) override;

    float Angle() const { return mTheta; }
    float Increment() const { return mIncrement; }

  private:
    ModuleParameters<2> mParams;
    float mTheta = 0.0f;     // radians
    float mIncrement = 0.0f; // radians per sample
    float mRate = 0.0f;      // rate of the increment
    bool mComputed = false;
    bool mReady = false;
};

} // namespace Norvane::Polyvault
