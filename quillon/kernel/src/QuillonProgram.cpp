/*
 * Starts, runs and stops the one program. A start copies the default connections into a working
 * table, has the schedule built from it, takes an instance for each pooled program module and
 * binds signal records to the outputs that are read. Each block then has two phases: phase 0 steps
 * the pooled modules in schedule order, phase 1 sends the bus pair through the effect chain.
 * programModules[p] stands for schedule position voiceModuleCount + p and records[i] for
 * connection row i, so FollowSchedule must realign both after a schedule change.
 */
#include "QuillonProgram.h"

#include "QuillonPools.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace Norvane::Quillon {

namespace {

// Ids 9 and 25 are not in the list, so WriteModuleHeaders leaves their records untouched.
constexpr uint8_t kHeaderIds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15,
                                  16, 17, 18, 19, 20, 21, 22, 23, 24, 26};

// Turns denormals and other values far below 1e-25 into exactly 0, since the addition rounds them
// away. A gain such as 0.5 is so much larger that the constant is lost instead and it returns
// unchanged.
inline float Flush(float v)
{
    return (v + 1e-25f) - 1e-25f;
}

// True when a crossfade gain stands still: one step of its glide towards t
// gives it back bit for bit, so every sample of the block has that gain.
inline bool Settled(float gain, float t, float k)
{
    // The glide can stop short of t: with t = 1 and k = 0.001 the step falls below half the float
    // spacing near 1 once the gap is about 0.00003. A test for gain == t would then never succeed.
    return std::bit_cast<uint32_t>(Flush(gain + (t - gain) * k)) == std::bit_cast<uint32_t>(gain);
}

} // namespace

QuillonProgram::QuillonProgram() : Program(QuillonSlotCatalogue())
{
    flags = 0x10F;
    for (SignalItem& r : outputRecords) {
        r.flags = SignalItem::kShapeAudio << 16;
        r.nextFree = -1;
        r.ownIndex = -1;
        r.base = 0.5f;
    }
}

ModuleConnection* QuillonProgram::ConnectionArea() const
{
    if (!qglobals)
        return nullptr;
    return reinterpret_cast<ModuleConnection*>(qglobals->Record(Id::ConnectionArea) + 4 * kConnectionAreaFirstWord);
}

// Takes the voice modules, which come first in the schedule, off the position: with 20 of them,
// position 22 is entry 2. An id of another scope or without a position gives null.
QuillonModule* QuillonProgram::GetModuleById(uint32_t id) const
{
    const ModuleInfo* info = ModuleInfoOf(id);
    if (!info || info->scope != kProgramScope)
        return nullptr;
    const int position = schedule.Position(id) - schedule.voiceModuleCount;
    return position >= 0 && position < kProgramModules ? programModules[position] : nullptr;
}

void QuillonProgram::WriteModuleHeaders()
{
    if (!qglobals)
        return;
    const uint8_t channel = static_cast<uint8_t>(ProgramIndex() + 1);
    for (int edit = 0; edit < 2; ++edit)
        for (uint8_t id : kHeaderIds)
            WriteRecordHeader(qglobals->Record(id, edit == 1), qglobals, id, channel);
}

// Runs before the schedule is loaded, so the four modules are bound and started whether or not the
// connection table names them. Phase 1 depends on that, because it uses the members directly.
void QuillonProgram::BindEmbeddedModules()
{
    QuillonKernelGlobals& g = *qglobals;
    arpeggiator.record = g.Record(Id::Arpeggio);
    // Word 6 lies at byte 24; bit 0 is on and bit 11 is hold, so 0x801 sets both.
    uint32_t word6 = 0;
    std::memcpy(&word6, arpeggiator.record + 24, 4);
    arpeggiator.on = word6 & 1u;
    arpeggiator.hold = (word6 >> 11) & 1u;
    arpeggiator.pendingCount = 0;
    if (g.routines.arpeggiatorReset)
        g.routines.arpeggiatorReset(arpeggiator.storage, arpeggiator.record);
    struct Embedded {
        QuillonModule* module;
        uint8_t id;
    } const embedded[] = {{&distortion, Id::Distortion}, {&chorus, Id::Chorus}, {&delay, Id::Delay},
                          {&synthOutput, Id::SynthOutput}};
    for (const Embedded& e : embedded) {
        // Records and delay lines of the previous start go back first.
        ResetModule(*e.module, g);
        e.module->initialised = 0;
        // 0xFF lies outside the pool numbers 0 to 7, so the tests against kPools keep the embedded
        // modules out of pool returns and phase 0.
        PrepareTakenModule(*e.module, g, e.id, 0xFF);
        StartModule(*e.module, g, g.Record(e.id), e.id, 0, false);
    }
}

// With effectsRunning false, the next phase 1 sets the gains without a glide. The switches are
// cleared too, so they have to be set after a start.
void QuillonProgram::ResetEffects()
{
    for (int i = 0; i < 3; ++i) {
        effectGains[i] = 0.0f;
        effectSwitches[i] = 0;
    }
    effectsRunning = false;
}

// Gives an output a pooled record at its first reader; later rows from the same port share it and
// raise its count, so three rows from one port make one record with count 3. Returns -1 for a
// source without an instance, -2 when no audio record is left and -3 when no control record is.
int32_t QuillonProgram::BindProgramRecords()
{
    QuillonKernelGlobals& g = *qglobals;
    // Reader counts are recounted from the table.
    for (QuillonModule* m : programModules)
        if (m)
            for (SignalItem* out : m->outputs)
                if (out && out->FromPool())
                    out->flags &= ~0xFFFFu;
    for (int32_t i = 0; i < schedule.connectionCount; ++i) {
        records[i] = nullptr;
        const ModuleConnection& c = schedule.connections[i];
        const ModuleInfo* src = ModuleInfoOf(c.SourceSlot());
        if (!src || src->scope == kVoiceScope || c.SourcePort() >= static_cast<uint32_t>(kMaxOutputs))
            continue;
        if (src->scope == kGlobalScope) {
            records[i] = &g.silentControl;
            continue;
        }
        QuillonModule* m = GetModuleById(c.SourceSlot());
        if (!m) {
            g.Fail(Error::SourceInstance);
            return -1;
        }
        SignalItem*& out = m->outputs[c.SourcePort()];
        // An unread audio output is null, but an unread control output points at the shared
        // silentControl. Once it has a reader it needs a record of its own, or its module would
        // write into what other readers take as silence.
        if (IsAudioSignalCode(c.SignalCode())) {
            if (!out) {
                out = g.signals->TakeAudio();
                if (!out) {
                    g.Fail(Error::NoAudioRecord);
                    return -2;
                }
            }
        } else if (!out || out == &g.silentControl) {
            out = g.signals->TakeControl();
            if (!out) {
                // Restores the placeholder, because the failed take has just stored null in the
                // output.
                out = &g.silentControl;
                g.Fail(Error::NoControlRecord);
                return -3;
            }
        }
        if (out->FromPool())
            out->AddReference();
        records[i] = out;
    }
    // Records that nothing reads any more go back to the pool.
    for (QuillonModule* m : programModules)
        if (m)
            for (int o = 0; o < kMaxOutputs; ++o) {
                SignalItem*& out = m->outputs[o];
                if (out && out->FromPool() && out->References() == 0) {
                    const bool audio = out->IsAudio();
                    g.signals->Return(out);
                    out = audio ? nullptr : &g.silentControl;
                }
            }
    return 0;
}

// ResetModule comes before Return, so the instance gives up what it holds while it is still taken.
// Embedded modules only lose their entry here.
void QuillonProgram::ReleaseProgramModules()
{
    if (!qglobals)
        return;
    for (QuillonModule*& m : programModules) {
        if (m && m->pool < QuillonModulePools::kPools) {
            ResetModule(*m, *qglobals);
            qglobals->pools->Return(m->pool, m);
        }
        m = nullptr;
    }
}

// Each step builds on the one before: schedule, pooled instances, their records, then the start of
// those instances. When taking or binding fails, the instances taken so far go back to their pools
// before -1 is returned.
int32_t QuillonProgram::StartProgram()
{
    if (!qglobals || !qglobals->pools || !qglobals->signals)
        return -1;
    QuillonKernelGlobals& g = *qglobals;
    // The entries of programModules are nulled further down with nothing returned to the pools, so
    // a running program has to stop first.
    if (flags & kFlagRunning)
        Stop(ProgramIndex());
    WriteModuleHeaders();
    BindEmbeddedModules();

    schedule.SetErrorSink(&g.errorStatus);
    // Set before LoadDescriptors, because Rebuild reads it: with 1 it counts two more audio
    // outputs per output stage.
    schedule.flagByte = g.modeValue == 1 ? 1 : 0;
    // LoadDescriptors reorders its rows in place, so it gets a copy and the connection area keeps
    // the defaults.
    std::memcpy(static_cast<void*>(table), ConnectionArea(), sizeof(ModuleConnection) * GetDefaultConnectionCount());
    if (schedule.LoadDescriptors(table, GetDefaultConnectionCount()) < 0)
        return -1;
    if (RecountConnections(schedule, g.ProgramBlock(), &g.errorStatus) < 0)
        return -1;

    flags &= ~kFlagFading;
    fadeGain = 1.0f;
    optionByte = static_cast<uint8_t>((g.modeValue == 1 ? 1 : 0));
    for (QuillonModule*& m : programModules)
        m = nullptr;
    const int first = schedule.voiceModuleCount;
    for (int p = 0; p < schedule.programModuleCount && p < kProgramModules; ++p) {
        const uint32_t id = static_cast<uint32_t>(schedule.IdAt(first + p));
        const ModuleInfo* info = ModuleInfoOf(id);
        // A negative pool number means no pool; the entry points at the embedded member, so
        // GetModuleById finds it like a pooled instance.
        if (info->pool < 0) {
            programModules[p] = id == Id::Chorus        ? &chorus
                                : id == Id::Delay       ? &delay
                                : id == Id::Distortion  ? &distortion
                                : id == Id::SynthOutput ? &synthOutput
                                                        : nullptr;
            continue;
        }
        QuillonModule* m = g.pools->Take(static_cast<uint32_t>(info->pool));
        if (!m) {
            ReleaseProgramModules();
            g.Fail(Error::ProgramInstances);
            return -1;
        }
        PrepareTakenModule(*m, g, id, static_cast<uint32_t>(info->pool));
        programModules[p] = m;
    }
    if (BindProgramRecords() < 0) {
        ReleaseProgramModules();
        g.Fail(Error::ProgramRecords);
        return -1;
    }
    for (int p = 0; p < schedule.programModuleCount && p < kProgramModules; ++p) {
        QuillonModule* m = programModules[p];
        if (!m || m->pool >= QuillonModulePools::kPools)
            continue;
        const uint32_t id = m->moduleId;
        StartModule(*m, g, g.Record(id), id, ModuleInfoOf(id)->instance, false);
    }
    ResetEffects();
    if (g.abort)
        return -1;
    // ProcessPhase and FollowSchedule do nothing while this flag is clear, so it is set after the
    // last step that can fail.
    flags = (flags & ~kFlagStopped) | kFlagRunning;
    notes.Clear(static_cast<uint8_t>(ProgramIndex()));
    return 0;
}

void QuillonProgram::OnStopping(uint32_t)
{
    ReleaseProgramModules();
    for (SignalItem*& r : records)
        r = nullptr;
    // Carried over Clear so that the schedule still refers to the program's table.
    ModuleConnection* storage = schedule.connections;
    schedule.Clear();
    schedule.connections = storage;
}

// Needs the schedule rebuilt already; the old order and counts come from the caller because
// programModules still follows them. An instance whose id stays scheduled moves without a restart:
// with 20 voice modules before and 21 now, a move from position 22 to 24 takes it from entry 2 to
// entry 3.
int32_t QuillonProgram::FollowSchedule(const int8_t* previousOrder, int previousVoiceCount, int previousProgramCount)
{
    if (!qglobals || !(flags & kFlagRunning))
        return 0;
    QuillonKernelGlobals& g = *qglobals;
    QuillonModule* next[kProgramModules] = {};
    const int first = schedule.voiceModuleCount;
    for (int p = 0; p < previousProgramCount && p < kProgramModules; ++p) {
        QuillonModule* m = programModules[p];
        if (!m)
            continue;
        const int id = previousOrder[previousVoiceCount + p];
        const int q = id >= 0 ? schedule.Position(static_cast<uint32_t>(id)) - first : -1;
        if (q >= 0 && q < schedule.programModuleCount) {
            next[q] = m;
        } else if (m->pool < QuillonModulePools::kPools) {
            // Leaving instances go back before new ones are taken, so the second loop can use
            // them.
            ResetModule(*m, g);
            g.pools->Return(m->pool, m);
        }
    }
    int32_t result = 0;
    for (int q = 0; q < schedule.programModuleCount && q < kProgramModules; ++q) {
        if (next[q])
            continue;
        const uint32_t id = static_cast<uint32_t>(schedule.IdAt(first + q));
        const ModuleInfo* info = ModuleInfoOf(id);
        if (info->pool < 0) {
            next[q] = id == Id::Chorus ? &chorus : id == Id::Delay ? &delay : id == Id::Distortion ? &distortion
                      : id == Id::SynthOutput ? &synthOutput : nullptr;
            continue;
        }
        QuillonModule* m = g.pools->Take(static_cast<uint32_t>(info->pool));
        if (!m) {
            g.Fail(Error::LiveNoSource);
            result = -1;
            continue;
        }
        PrepareTakenModule(*m, g, id, static_cast<uint32_t>(info->pool));
        StartModule(*m, g, g.Record(id), id, info->instance, false);
        next[q] = m;
    }
    for (int p = 0; p < kProgramModules; ++p)
        programModules[p] = next[p];
    // Needed even when no instance moved, since the rows and the reader counts may have changed.
    if (BindProgramRecords() < 0) {
        g.Fail(Error::LiveNoRecord);
        return -1;
    }
    return result;
}

void QuillonProgram::ApplyPerformanceInput(PerformanceInput input, double value)
{
    QuillonModule* inputs = GetModuleById(Id::ProgInputs);
    uint32_t word4 = 0;
    if (qglobals)
        std::memcpy(&word4, qglobals->Record(Id::ProgInputs) + 16, 4);
    const EventRoutine event = qglobals ? qglobals->routines.event[Kind::ProgInputs] : nullptr;
    switch (input) {
    case kBend:
        if (word4 & 0x80000000u)
            return;
        inputTargets[0] = static_cast<float>(value);
        break;
    case kPressure:
        inputTargets[1] = static_cast<float>(value);
        break;
    case kModulation:
    case kFoot:
        // The wheel (1/33) and the foot controller (4/36) pairs, unless the
        // module takes its targets from its own words.
        if (word4 & 0x80000000u)
            return;
        inputTargets[input == kModulation ? 2 : 3] = static_cast<float>(value);
        break;
    case kSlotEight: {
        // The bend switch (controller 49): the event's value is the high half
        // of its 64-bit argument, its code (0) the low half.
        const uint64_t argument = static_cast<uint64_t>(value);
        // The double carries a 64-bit integer: 4294967296, which is 1 in the high half and 0 in
        // the low, becomes code 0 with value 1.0.
        if (inputs && event)
            event(*inputs, static_cast<uint32_t>(argument & 0xFFFFFFFFu), static_cast<float>(argument >> 32));
        return;
    }
    case kPairStep:
        // A bend position from the 16/48 pair, once both halves have come.
        if (inputs && event)
            event(*inputs, 1, static_cast<float>(value));
        return;
    default:
        return;
    }
    if (inputs)
        std::memcpy(inputs->state, inputTargets, sizeof(inputTargets));
}

// Modes 1 and 2 set only the next gate. Mode 3 leaves pending 1 and next 2, mode 4 the reverse,
// and mode 0 changes neither. An unknown mode stores an error but still goes through the reset to
// -1 at the end.
void QuillonProgram::SetGateMode(uint32_t mode)
{
    QuillonModule* gate = GetModuleById(Id::ProgramGate);
    if (!gate)
        return;
    switch (mode) {
    case 0:
        break;
    case 1:
        gate->nextGate = 1;
        break;
    case 2:
        gate->nextGate = 2;
        break;
    case 3:
        gate->pendingGate = 1;
        gate->nextGate = 2;
        break;
    case 4:
        gate->pendingGate = 2;
        gate->nextGate = 1;
        break;
    default:
        if (qglobals)
            qglobals->Fail(Error::Internal);
        break;
    }
    gate->firstValue = -1.0f;
    if (gate->outputs[0] && gate->outputs[0]->FromPool())
        for (int i = 0; i < 4; ++i)
            gate->outputs[0]->data[i] = -1.0f;
}

int32_t QuillonProgram::ProcessPhase(uint32_t phase, const float* busLeft, const float* busRight, bool resting)
{
    if (!qglobals || !(flags & kFlagRunning))
        return 0;
    QuillonKernelGlobals& g = *qglobals;
    if (phase == 0) {
        const int first = schedule.voiceModuleCount;
        for (int p = 0; p < schedule.programModuleCount && p < kProgramModules; ++p) {
            QuillonModule* m = programModules[p];
            const int id = schedule.IdAt(first + p);
            if (!m) {
                g.Fail(Error::ProgramModuleMissing);
                return -1;
            }
            // Byte 12 shifted right by one is the module's phase, so 0 and 1 mean phase 0 while 2
            // and 3 are skipped here.
            if (m->pool >= QuillonModulePools::kPools || !m->record || (m->record[12] >> 1) != phase)
                continue;
            ModuleInputs in;
            // Rows into one module are adjacent in the sorted table, so the first row and the
            // counts per input locate its inputs. records takes the same offset because it runs
            // parallel to the rows.
            const int firstConnection = schedule.FirstConnectionInto(static_cast<uint32_t>(id));
            const ModuleInfo* info = ModuleInfoOf(static_cast<uint32_t>(id));
            if (firstConnection >= 0) {
                in.connections = schedule.connections + firstConnection;
                in.records = records + firstConnection;
                in.counts = schedule.InputCounts(static_cast<uint32_t>(id));
                in.inputCount = info->inputs;
            }
            if (ProcessModule(*m, in) < 0 || g.abort)
                return -1;
        }
        // End of phase, after every module of the phase: the program inputs'
        // own step, or without one their outputs take their targets.
        if (QuillonModule* inputs = GetModuleById(Id::ProgInputs)) {
            if (g.routines.endOfPhase[Kind::ProgInputs])
                g.routines.endOfPhase[Kind::ProgInputs](*inputs);
            else if (!g.routines.process[Kind::ProgInputs])
                for (int o = 0; o < 5; ++o)
                    if (SignalItem* out = inputs->outputs[o]; out && out->FromPool())
                        for (int k = 0; k < 4; ++k)
                            out->data[k] = inputTargets[o];
        }
        return 0;
    }
    if (phase != 1)
        return 0;

    alignas(16) float mixL[32], mixR[32], wetL[32], wetR[32];
    const float k = kEffectSmoothing;
    // An effect switched on before the program's first block is in the sound
    // from its first note: nothing played before, so there is no jump to
    // smooth. From then on a switch fades its effect in and out.
    if (!effectsRunning) {
        effectGains[kDistortion] = effectSwitches[kDistortion] * distortion.WordFloat(7);
        effectGains[kChorus] = effectSwitches[kChorus] * chorus.WordFloat(5);
        effectGains[kDelay] = effectSwitches[kDelay] * delay.WordFloat(16);
        effectsRunning = true;
    }
    // Distortion over the dry pair.
    ProcessEffect(distortion, busLeft, busRight, wetL, wetR);
    {
        const float s = effectSwitches[kDistortion];
        const float t = s * distortion.WordFloat(7);
        float gain = effectGains[kDistortion];
        // A settled gain is constant over the block, so this loop gives the same samples without
        // carrying a value between them. Both loops must keep the same mixing formula.
        if (Settled(gain, t, k)) {
            for (int n = 0; n < 32; ++n) {
                mixL[n] = (1.0f - gain) * busLeft[n] + s * gain * wetL[n];
                mixR[n] = s * gain * wetR[n] + (1.0f - gain) * busRight[n];
            }
        } else {
            for (int n = 0; n < 32; ++n) {
                // Each sample covers a thousandth of the remaining distance: from 0 towards 0.5
                // the first gain is 0.0005 and the 32nd about 0.0157.
                gain = Flush(gain + (t - gain) * k);
                mixL[n] = (1.0f - gain) * busLeft[n] + s * gain * wetL[n];
                mixR[n] = s * gain * wetR[n] + (1.0f - gain) * busRight[n];
            }
        }
        effectGains[kDistortion] = gain;
    }
    // The stages run in series: each takes mixL and mixR as its dry input and overwrites them with
    // its crossfade, so the delay works on the chorus's result.
    struct Stage {
        QuillonModule* module;
        int effect;
        uint32_t dryWetWord;
    } const stages[2] = {{&chorus, kChorus, 5}, {&delay, kDelay, 16}};
    for (const Stage& st : stages) {
        // Switched off, the effect is not heard (its share below is 0 x its
        // output), so it skips its samples.
        if (effectSwitches[st.effect] && resting)
            RestEffect(*st.module, mixL, mixR, wetL, wetR);
        else if (effectSwitches[st.effect])
            ProcessEffect(*st.module, mixL, mixR, wetL, wetR);
        else
            IdleEffect(*st.module, mixL, mixR, wetL, wetR);
        const float s = effectSwitches[st.effect];
        const float t = s * st.module->WordFloat(st.dryWetWord);
        float gain = effectGains[st.effect];
        if (Settled(gain, t, k)) {
            for (int n = 0; n < 32; ++n) {
                mixL[n] = s * gain * wetL[n] + (1.0f - gain) * mixL[n];
                mixR[n] = s * gain * wetR[n] + (1.0f - gain) * mixR[n];
            }
        } else {
            for (int n = 0; n < 32; ++n) {
                gain = Flush(gain + (t - gain) * k);
                mixL[n] = s * gain * wetL[n] + (1.0f - gain) * mixL[n];
                mixR[n] = s * gain * wetR[n] + (1.0f - gain) * mixR[n];
            }
        }
        effectGains[st.effect] = gain;
    }
    // A settled output stage standing for the block leaves its records as
    // the last block wrote them, and the output buffers hold them already.
    if (!resting || !RestEffect(synthOutput, mixL, mixR, outputRecords[0].data, outputRecords[1].data)) {
        // A resting block for which RestEffect returned false skips ProcessEffect but is still
        // copied and counted, so RestEffect must have filled both records itself.
        if (!resting)
            ProcessEffect(synthOutput, mixL, mixR, outputRecords[0].data, outputRecords[1].data);
        std::memcpy(outputLeft, outputRecords[0].data, sizeof(outputLeft));
        std::memcpy(outputRight, outputRecords[1].data, sizeof(outputRight));
        ++outputWrites;
    }
    return 0;
}

} // namespace Norvane::Quillon
