#include "SSM2045Filter.h"

#include "ParameterSlots.h"

namespace Norvane::PalmyreEngine {

namespace {

const std::vector<dsp::ModuleParameter>& FilterSlots()
{
    static const std::vector<dsp::ModuleParameter> slots = {LinearSlot("cutoff", 0.0f, 1.0f)};
    return slots;
}

} // namespace

SSM2045Filter::SSM2045Filter() : PolyVoiceUnit("Palmyre_SSM2045Filter", 2, 1, FilterSlots()) {}

void SSM2045Filter::OnParameterChanged(uint32_t index, float position)
{
    if (index == 18)
        SetParameter(kCutoff, position);
}

void SSM2045Filter::OnPrepare(float /*sampleRate*/, uint32_t /*blockSize*/) {}

// Filtering comes with the filter's own work; until then it writes nothing.
bool SSM2045Filter::OnProcess(dsp::BlockContext& /*block*/)
{
    return true;
}

bool SSM2045Filter::UpdateParameters(dsp::BlockContext& /*block*/)
{
    return true;
}

} // namespace Norvane::PalmyreEngine
