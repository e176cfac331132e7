#include "modules/AuxEnvelopeDetector.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

namespace Norvane::DovetailEngine {

AuxEnvelopeDetector::AuxEnvelopeDetector() : UnitModule("AuxPreAmp", 1, 1, Slots{}) {}

bool AuxEnvelopeDetector::UpdateParameters(dsp::BlockContext&)
{
    return true;
}

void AuxEnvelopeDetector::OnPrepare(float, uint32_t) {}

void AuxEnvelopeDetector::OnReset() {}

bool AuxEnvelopeDetector::OnProcess(dsp::BlockContext& block)
{
    // The circuit model is not in yet: the module outputs silence.
    ClearOutputs(block);
    return true;
}

} // namespace Norvane::DovetailEngine
