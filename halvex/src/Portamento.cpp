#include "Portamento.h"

#include "ParameterSlots.h"

#include <cmath>

namespace Norvane::PalmyreEngine {

namespace {

const std::vector<dsp::ModuleParameter>& PortamentoSlots()
{
    static const std::vector<dsp::ModuleParameter> slots = {
        SteppedSlot("State", 2),       SteppedSlot("Glissando", 2),  PlainSlot("Speed"),
        SteppedSlot("ContantTime", 2), SteppedSlot("NextNote", 128), LinearSlot("CurrentPos", 0.0f, 127.0f),
    };
    return slots;
}

const std::vector<dsp::ModuleParameter>& VibratoSlots()
{
    static const std::vector<dsp::ModuleParameter> slots = {
        SteppedSlot("State", 2),
        ExpSlot("Speed", 1.0f / 12.0f, 40.0f / 3.0f, kVibratoExp),
        LinearSlot("Depth", 0.0f, 1.0f),
        ExpSlot("Delay", 0.0f, 3.0f, kEnvelopeExp),
        ExpSlot("Attack", 0.0f, 12.0f, kEnvelopeExp),
    };
    return slots;
}

} // namespace

Portamento::Portamento() : PolyVoiceUnit("Palmyre_Portamento", 0, 1, PortamentoSlots()) {}

void Portamento::OnParameterChanged(uint32_t index, float position)
{
    switch (index) {
    case 46:
        SetParameter(kState, position);
        break;
    case 45:
        SetParameter(kGlissando, position);
        break;
    case 28:
        SetParameter(kSpeed, position);
        break;
    case 47:
        SetParameter(kConstantTime, position);
        break;
    default:
        break;
    }
}

void Portamento::OnPrepare(float /*sampleRate*/, uint32_t /*blockSize*/) {}

// Gliding comes with the portamento's own work; until then it writes nothing.
bool Portamento::OnProcess(dsp::BlockContext& /*block*/)
{
    return true;
}

bool Portamento::UpdateParameters(dsp::BlockContext& /*block*/)
{
    return true;
}

Vibrato::Vibrato() : PolyVoiceUnit("Palmyre_Vibrato", 0, 1, VibratoSlots()) {}

void Vibrato::OnParameterChanged(uint32_t index, float position)
{
    switch (index) {
    case 23:
        SetParameter(kSpeed, position);
        break;
    case 22:
        SetParameter(kDepth, position);
        break;
    case 24:
        SetParameter(kDelay, position);
        break;
    case 25:
        SetParameter(kAttack, position);
        break;
    default:
        break;
    }
}

void Vibrato::OnPrepare(float /*sampleRate*/, uint32_t /*blockSize*/) {}

bool Vibrato::OnProcess(dsp::BlockContext& /*block*/)
{
    return true;
}

bool Vibrato::UpdateParameters(dsp::BlockContext& /*block*/)
{
    return true;
}

float PortamentoRate(bool glissando, bool constantTime, float speed)
{
    constexpr float kMinimum = 0.001f;
    float maximum = 1.0f;
    float k = 0.0f; // 0: linear
    if (glissando && constantTime) {
        maximum = 3.0f;
    } else if (glissando) {
        maximum = 35.0f / 12.0f;
        k = 5.0f;
    } else if (constantTime) {
        maximum = 12.0f;
        k = 8.0f;
    } else {
        k = 8.0f;
    }
    float p = 1.0f - speed;
    p = p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
    const float curve = k == 0.0f ? p : (std::exp(k * p) - 1.0f) / (std::exp(k) - 1.0f);
    return 1.0f / (kMinimum + (maximum - kMinimum) * curve);
}

} // namespace Norvane::PalmyreEngine
