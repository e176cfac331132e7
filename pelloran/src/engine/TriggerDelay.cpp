// Delays gates by whole render passes: output 1 follows input 1; output 2
// follows input 2 (mode 0), input 1 with its own delay (mode 1), or input 1
// once output 1 has fired (mode 2).
#include "engine/EngineModules.h"
#include "engine/EngineParameters.h"

#include <cstring>

namespace Norvane::Pelloran {

namespace {

int32_t* Words(TriggerDelayModule* m, int32_t output, int32_t v)
{
    // The stride is kVoices, not voiceCount, so voice 3 of output 1 is record kVoices + 3.
    return m->signals[output * kVoices + v].data;
}

const VoiceSignal* Gate(const VoiceSignal* const* slots, int32_t v)
{
    const VoiceSignal* s = slots ? slots[v] : nullptr;
    // A connected signal of another kind counts as no input, so its words are never read as a
    // gate.
    return s && s->kind == kSignalTrigger ? s : nullptr;
}

} // namespace

void TriggerDelayConstruct(TriggerDelayModule* m)
{
    *m = TriggerDelayModule{};
    m->outputKinds[m->outputCount++] = kSignalTrigger;
    m->outputKinds[m->outputCount++] = kSignalTrigger;
}

int32_t TriggerDelayAllocate(TriggerDelayModule* m, const ModuleAllocation& a)
{
    if (AllocateModuleOutputs(m, a))
        return 1;
    m->delay1Passes = m->delay2Passes = m->mode = 0;
    m->delay1 = m->delay2 = 0.0f;
    std::memset(m->counter1, 0, sizeof(m->counter1));
    std::memset(m->counter2, 0, sizeof(m->counter2));
    return 0;
}

void TriggerDelaySetParameter(TriggerDelayModule* m, const void* parameters, int32_t subCode)
{
    m->lastSubCode = subCode;
    m->lastParameters = parameters;
    if (!parameters)
        return;
    const auto* p = static_cast<const TriggerDelayParameters*>(parameters);
    m->delay1 = p->delay1;
    // The cast drops the fraction, so 2.9 waits two passes. Running counts are kept: a held gate
    // at count 5 whose delay drops from 8 to 3 goes high on the next pass.
    m->delay1Passes = static_cast<int32_t>(p->delay1);
    m->delay2 = p->delay2;
    m->delay2Passes = static_cast<int32_t>(p->delay2);
    m->mode = p->mode;
}

void TriggerDelayRender(TriggerDelayModule* m)
{
    ++m->renderCount;
    if (!m->signals)
        return;
    if (!m->active) {
        // With the counts cleared, a gate still held on reactivation waits its full delay again.
        for (int32_t v = 0; v < m->voiceCount; ++v)
            m->counter1[v] = m->counter2[v] = 0;
        return;
    }
    bool anyHigh = false;
    for (int32_t v = 0; v < m->voiceCount; ++v) {
        int32_t* out1 = Words(m, 0, v);
        out1[0] = 0;
        if (const VoiceSignal* in = Gate(m->input1, v)) {
            if (in->data[0] != 0) {
                // The count rises before the test, so a delay of 2 raises the output on the third
                // high pass and a delay of 0 on the first. A gate that falls sooner gives no
                // output.
                if (++m->counter1[v] > m->delay1Passes) {
                    out1[0] = 1;
                    anyHigh = true;
                }
            } else {
                m->counter1[v] = 0;
                out1[3] = in->data[3];
            }
        }
        int32_t* out2 = Words(m, 1, v);
        out2[0] = 0;
        const VoiceSignal* watched = Gate(m->mode == 0 ? m->input2 : m->input1, v);
        if (!watched)
            continue;
        if (watched->data[0] == 0) {
            m->counter2[v] = 0;
            out2[3] = watched->data[3];
        } else if (m->mode != 2 || m->counter1[v] > m->delay1Passes) {
            // In mode 2 counter1 is already up to date for this pass. With delays 2 and 3, output
            // 1 rises on pass 3, counter2 reaches 1 in that same pass, and output 2 rises on pass
            // 6.
            out2[0] = ++m->counter2[v] > m->delay2Passes ? 1 : 0;
        }
    }
    Words(m, 0, 0)[1] = anyHigh ? 1 : 0;
    Words(m, 1, 0)[1] = anyHigh ? 1 : 0;
}

void TriggerDelayRelease(TriggerDelayModule* m)
{
    ReleaseModuleOutputs(m);
}

} // namespace Norvane::Pelloran
