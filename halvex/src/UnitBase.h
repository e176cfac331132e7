#pragma once
// Shared base of the poly-voice units: a UnitModule with its own channel
// counts, built from a ready list of parameter slots, that also observes the
// poly voice's parameter set.
#include "ModuleObserver.h"
#include "UnitModule.h"

#include <vector>

namespace Norvane::PalmyreEngine {

class PolyVoiceUnit : public dsp::UnitModule, public dsp::IModuleObserver {
  public:
    PolyVoiceUnit(std::string name, uint32_t inputs, uint32_t outputs, const std::vector<dsp::ModuleParameter>& slots)
        : dsp::UnitModule(std::move(name), inputs, outputs, std::vector<dsp::ModuleParameter>(slots))
    {
    }

    // Sets every changed flag, so that the next block applies every value.
    void MarkAllChanged() { SetAllChanged(1); }
    float GetValue(uint32_t index) const { return mParameters[index].value; }
};

} // namespace Norvane::PalmyreEngine
