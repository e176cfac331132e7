#pragma once
// Auto-panner: the mono sum placed on an equal-power arc by an angle that
// "pan" sets and "auto" turns (clockwise above 0.55, anticlockwise below 0.45,
// still in between).
#include "ModulesT.h"

#include <array>

namespace Norvane::dsp {

class MDARoundPanner : public ModuleParams<2> {
  public:
    static constexpr const char* kModuleId = "mda-round-panner";
    static constexpr std::array<const char*, 2> kParamNames = {"pan", "auto"};
    enum Param { kPan, kAuto };

    void Open();
    void Init(float) {}
    void ResetState() { mComputed = false; }
    int32_t Run(const float* const* inputs, float* const* outputs, const RunInfo& info);

    float GetAngle() const { return mTheta; }
    float GetIncrement() const { return mIncrement; }

  private:
    float mTheta = 0.0f;     // radians
    float mIncrement = 0.0f; // radians per sample
    float mRate = 0.0f;
    bool mComputed = false;
};

} // namespace Norvane::dsp
