#include "Envelope.h"

#include "ParameterSlots.h"

namespace Norvane::PalmyreEngine {

namespace {

const std::vector<dsp::ModuleParameter>& EnvelopeSlots()
{
    static const std::vector<dsp::ModuleParameter> slots = {
        SteppedSlot("State", 5),
        SteppedSlot("TrigMode", 2),
        SteppedSlot("DampingMode", 2),
        ExpSlot("Attack", 0.0f, 16383.0f, kEnvelopeExp),
        ExpSlot("Damping1", 0.0f, 65535.0f, kEnvelopeExp),
        ExpSlot("Damping2", 0.0f, 65535.0f, kEnvelopeExp),
    };
    return slots;
}

} // namespace

Envelope::Envelope() : PolyVoiceUnit("Palmyre_Envelope", 0, 1, EnvelopeSlots()) {}

void Envelope::OnParameterChanged(uint32_t index, float position)
{
    switch (index) {
    case 19:
        SetParameter(kAttack, position);
        break;
    case 20:
        SetParameter(kDamping1, position);
        break;
    case 21:
        SetParameter(kDamping2, position);
        break;
    case 42:
        SetParameter(kDampingMode, position);
        break;
    case 43:
        SetParameter(kTrigMode, position);
        break;
    default:
        break;
    }
}

void Envelope::OnPrepare(float /*sampleRate*/, uint32_t /*blockSize*/) {}

// The envelope's ramps come with its own work; until then it writes nothing.
bool Envelope::OnProcess(dsp::BlockContext& /*block*/)
{
    return true;
}

bool Envelope::UpdateParameters(dsp::BlockContext& /*block*/)
{
    return true;
}

} // namespace Norvane::PalmyreEngine
