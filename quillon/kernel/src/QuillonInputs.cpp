/*
 * Turns a module's incoming connections into the values it works with. One function adds up the
 * scaled signals of each input, and the other compares gate sources with the state kept in the
 * module's flags to report edges.
 */
#include "QuillonInputs.h"

#include "QuillonGlobals.h"
#include "QuillonPools.h"

#include <cstring>

namespace Norvane::Quillon {

// Connections and records are parallel flat arrays sorted by input: with counts {2, 1}, items 0
// and 1 feed input 0 and item 2 feeds input 1. Each input yields four sums, and the return value
// is the number of items passed over, including skipped ones.
int32_t SumModuleInputs(const QuillonModule& module, const ModuleConnection* connections,
                        SignalItem* const* records, const int32_t* counts, uint32_t inputCount, float* result,
                        bool controlOnly, uint32_t unusedInputs)
{
    if (!counts || !connections || !records) {
        std::memset(result, 0, sizeof(float) * 4 * inputCount);
        return 0;
    }
    // Below, every input's four sums are written once its connections are
    // summed.
    const QuillonKernelGlobals* g = module.owner;
    int32_t visited = 0;
    // Declared outside both loops because mode 3 carries them over, even from one input to the
    // next.
    float scale = 1.0f;
    float offset = 0.0f;
    for (uint32_t input = 0; input < inputCount; ++input) {
        float* sum = result + 4 * input;
        const bool unused = input < 32 && ((unusedInputs >> input) & 1u);
        const int32_t n = counts[input] > 0 ? counts[input] : 0;
        // The four sums in locals over the input's connections (through the
        // result pointer the compiler would store and reload them each time).
        float acc[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        // The index advances in the loop header, so each continue below still keeps the arrays in
        // step with the counts.
        for (int32_t k = 0; k < n; ++k, ++visited) {
            const ModuleConnection& c = connections[visited];
            const SignalItem* source = records[visited];
            if (!source)
                continue;
            const float amount = static_cast<float>(c.amount) * 6.1515748e-05f;
            float values[4];
            if (source->Shape() == SignalItem::kShapeControl) {
                std::memcpy(values, source->data, sizeof(values));
            } else {
                if (controlOnly)
                    continue;
                float total = 0.0f;
                if (!unused)
                    for (float s : source->data)
                        total += s;
                // An audio source counts as the mean of its 32 samples, repeated in all four
                // values.
                values[0] = values[1] = values[2] = values[3] = total * 0.03125f;
            }
            switch (c.Polarity()) {
            case 0:
                scale = 1.0f;
                offset = source->base;
                break;
            case 1:
                scale = 1.0f;
                offset = 0.0f;
                break;
            case 2:
                // Complements mode 0: with base 0.5, a value of 0.25 gives 0.75 there and 0.25
                // here.
                scale = -1.0f;
                offset = 1.0f - source->base;
                break;
            default:
                // Mode 3 reuses the previous connection's scale and offset
                // (scale 1, offset 0 when it is the first).
                break;
            }
            // Skipped only after the switch, so that a later mode 3 connection still finds this
            // one's scale and offset.
            if (unused)
                continue;
            if (c.SourceSlot() == Id::ProgInputs) {
                if (c.SourcePort() == 1 && module.Scope() == kVoiceScope && g) {
                    const float pressure = g->voicePressure[module.Instance() & 31];
                    // A stored -0.5 means the voice has no pressure of its own. The shared value
                    // then stands, unless bit 27 of the program header's first word after the
                    // record header forces -0.5.
                    if (pressure != -0.5f) {
                        values[0] = values[1] = values[2] = values[3] = pressure;
                    } else {
                        uint32_t header = 0;
                        std::memcpy(&header, g->programBlocks[g->current] + RecordOffset(Id::ProgramHeader) + 16, 4);
                        if (header & (1u << 27))
                            values[0] = values[1] = values[2] = values[3] = -0.5f;
                    }
                } else if (c.SourcePort() == 4 && values[0] == -2.0f) {
                    // The value -2 marks a source with nothing to deliver; adding it would shift
                    // the sum.
                    continue;
                }
            }
            for (int v = 0; v < 4; ++v)
                acc[v] += (values[v] * scale + offset) * amount;
        }
        std::memcpy(sum, acc, sizeof(acc));
    }
    return visited;
}

// Returns 1 for a rising edge, 2 for a falling one, 0 for no change and -1 for a missing source,
// which leaves the flags as they were. With two gates, switching on the first raises any and the
// second raises all, so each reports 1; releasing them one by one reports 2 twice.
int32_t DetectGate(QuillonModule& module, SignalItem* const* records, uint32_t count)
{
    bool any = false;
    bool all = true;
    for (uint32_t i = 0; i < count; ++i) {
        if (!records || !records[i]) {
            if (module.owner)
                module.owner->Fail(Error::GateSource);
            return -1;
        }
        const bool above = records[i]->data[0] > 0.0f;
        any = any || above;
        all = all && above;
    }
    const bool wasAny = module.flags & ModuleFlags::kGateAny;
    const bool wasAll = module.flags & ModuleFlags::kGateAll;
    int32_t result = 0;
    if ((!wasAny && any) || (!wasAll && all))
        result = 1;
    else if ((wasAny && !any) || (wasAll && !all))
        result = 2;
    // Stored after the comparison, as the reference for the next call.
    module.flags = (module.flags & ~(ModuleFlags::kGateAny | ModuleFlags::kGateAll)) |
                   (any ? ModuleFlags::kGateAny : 0u) | (all ? ModuleFlags::kGateAll : 0u);
    return result;
}

} // namespace Norvane::Quillon
