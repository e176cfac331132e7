#pragma once
// Switchable nine-tap linear-phase FIR on one channel: unity gain at 0 Hz and
// a lift toward the top of the band. Off, it passes the input unchanged.
#include "ModulesT.h"

#include <cstdint>

namespace Norvane::dsp {

class CorrectionFilter {
  public:
    // The switch is read through this pointer at every run (on at 0.5 and above).
    void BindSwitch(const float* value) { mSwitch = value ? value : &mOwnSwitch; }
    void SetSwitch(float value) { mOwnSwitch = value; }

    // Channel 0 only; input and output may be the same array.
    int32_t Run(const float* const* inputs, float* const* outputs, const RunInfo& info);

  private:
    float mHistory[8] = {};
    uint32_t mPosition = 0;
    bool mOn = false;
    float mOwnSwitch = 0.0f;
    const float* mSwitch = &mOwnSwitch;
};

} // namespace Norvane::dsp
