/*
 * Walks a module's incoming connections, those of input 0 and then those of input 1, and adds four
 * scaled values per connection to that input's half of the output. One running index serves both
 * connections and signals, so the connections must lie grouped by input.
 */
#include "ModuleInputs.h"

namespace Norvane {

namespace {
constexpr uint32_t kPerformanceSlot = 8;
}

int32_t SumModulationInputs(const ModuleConnection* first, const SignalItem* const* signals, const int32_t* counts,
                            float out[8], const ModuleInputContext* context)
{
    for (int i = 0; i < 8; ++i)
        out[i] = 0.0f;
    if (!counts || !first)
        return 0;
    int32_t summed = 0;
    int32_t index = 0;
    for (int input = 0; input < 2; ++input) {
        const int32_t count = counts[input] > 0 ? counts[input] : 0;
        for (int32_t k = 0; k < count; ++k, ++index) {
            const ModuleConnection& c = first[index];
            const SignalItem* item = signals && signals[index] ? signals[index] : &DefaultControlItem();
            float v[4];
            item->ControlValues(v);
            if (c.SourceSlot() == kPerformanceSlot) {
                // This source adds nothing and is not counted, but the loop still advances index
                // past it.
                if (c.SourcePort() == 4 && v[0] == -2.0f)
                    continue;
                if (c.SourcePort() == 1 && context && !context->perVoiceFlag) {
                    // Exactly -0.5 counts as no voice value; the header flag then picks between
                    // -0.5 and the item's own values.
                    if (context->voiceValue && *context->voiceValue != -0.5f)
                        v[0] = v[1] = v[2] = v[3] = *context->voiceValue;
                    else if (context->programHeaderFlag)
                        v[0] = v[1] = v[2] = v[3] = -0.5f;
                }
            }
            float sign = 1.0f;
            float offset = 0.0f;
            // With base 0.5, value 0.25 and amount 8128 (gain 0.5), polarity 0 adds 0.375 and
            // polarity 2 adds 0.125.
            switch (c.Polarity()) {
            case 0:
                offset = item->base;
                break;
            case 2:
                sign = -1.0f;
                offset = 1.0f - item->base;
                break;
            default:
                break;
            }
            const float gain = c.amount / 16256.0f;
            for (int j = 0; j < 4; ++j)
                out[4 * input + j] += (v[j] * sign + offset) * gain;
            ++summed;
        }
    }
    return summed;
}

} // namespace Norvane
