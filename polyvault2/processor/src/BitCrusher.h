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

} // namespace Norvane::Polyvault
