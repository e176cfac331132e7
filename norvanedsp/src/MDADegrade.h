#pragma once
// Bit and rate reducer: sample-and-hold (or averaging) of the mono sum,
// quantiser with a non-linearity and clip, then an eight-pole low-pass.
#include "ModulesT.h"

#include <array>

namespace Norvane::dsp {

class MDADegrade : public ModuleParams<6> {
  public:
    static constexpr const char* kModuleId = "mda-degrade";
    static constexpr std::array<const char*, 6> kParamNames = {"clip", "bits", "rate", "post-filt", "non-lin", "level"};
    enum Param { kClip, kBits, kRate, kPostFilter, kNonLinearity, kLevel };

    void Open();
    void Init(float) {}
    void ResetState();
    int32_t Run(const float* const* inputs, float* const* outputs, const RunInfo& info);

    int32_t GetHoldPeriod() const { return mPeriod; }

  private:
    void Recompute(float fs);
    void ClearSignal();

    bool mComputed = false;
    float mComputedRate = 0.0f;
    float mMode = 0.0f;
    int32_t mPeriod = 1;
    int32_t mHoldCounter = 1;
    float mClipLevel = 0.0f;
    float mFilterCoefficient = 0.0f;
    float mStep = 0.0f;
    float mInputGain = 0.0f;
    float mOutputLevel = 0.0f;
    float mPositiveExponent = 1.0f;
    float mNegativeExponent = 1.0f;

    float mAccumulator = 0.0f;
    float mHeld = 0.0f;
    float mFilter[8] = {};
};

} // namespace Norvane::dsp
