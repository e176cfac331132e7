#pragma once
// Peak limiter with a 0 dBFS ceiling: "gain" drives the input (0 to +24 dB),
// "knee" widens a soft knee centred on the ceiling (0 to 12 dB), "release" sets the
// recovery (10 ms to 1 s) and "level" the output (-24 to 0 dB). One linked
// gain for both channels; the detector catches a peak at once, so the output
// before "level" never exceeds the ceiling. "out_gain_reduction" reads back
// the current reduction (0 none, 1 for 48 dB or more).
#include "ModulesT.h"

#include <array>

namespace Norvane::dsp {

class Limiter : public ModuleParams<5> {
  public:
    static constexpr const char* kModuleId = "Limiter";
    static constexpr std::array<const char*, 5> kParamNames = {"gain", "knee", "release", "level",
                                                               "out_gain_reduction"};
    enum Param { kGain, kKnee, kRelease, kLevel, kGainReduction };
    static constexpr float kReductionRangeDb = 48.0f;

    void Open();
    void Init(float) {}
    void ResetState();
    int32_t Run(const float* const* inputs, float* const* outputs, const RunInfo& info);

    float GetGainReduction() const { return mParams[kGainReduction]; }
    // Gain change in dB the knee curve applies to a detector level in dB.
    static float CurveDb(float levelDb, float kneeDb);

  private:
    void Recompute(float fs);

    bool mComputed = false;
    float mComputedRate = 0.0f;
    float mInputGain = 1.0f;
    float mOutputGain = 1.0f;
    float mKneeDb = 0.0f;
    float mReleaseCoefficient = 0.0f;
    float mEnvelope = 0.0f;
};

} // namespace Norvane::dsp
