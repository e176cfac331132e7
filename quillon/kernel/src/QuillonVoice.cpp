/*
 * Runs one voice's modules for a block and manages their loan from the shared pools. The modules
 * array is indexed by schedule position and the records array by connection index, so both hold
 * only for the schedule they were built against: CreateModules builds them at a start,
 * FollowSchedule rebuilds them after a change. Within a block RunSources goes first, then
 * FinishDeferredWork, then RunOutputs, which relies on the state and envelope stage that
 * RunSources stored. Problems are reported through the shared globals and as negative results.
 */
#include "QuillonVoice.h"

#include "QuillonGlobals.h"
#include "QuillonPools.h"
#include "QuillonProgram.h"

namespace Norvane::Quillon {

namespace {
constexpr uint32_t kVoiceMissingModules = 0xF0008;
constexpr uint32_t kVoiceMissingRecords = 0xF0009;
// The order here is the order in which RunSources runs these modules, whatever their schedule
// positions, and the index of each id is also its index in the deferred array.
constexpr uint8_t kDeferredIds[5] = {Id::Vco1, Id::Vco2, Id::SubOsc, Id::MiniMixer, Id::Filter};
} // namespace

int32_t QuillonVoice::Fault()
{
    if (qglobals)
        qglobals->Fail(Error::Internal);
    return -1;
}

// Goes through the schedule's current position for the id, so the answer is right only while the
// modules array matches that schedule.
QuillonModule* QuillonVoice::ModuleById(uint32_t id) const
{
    if (!program || id >= static_cast<uint32_t>(kVoiceModuleIds))
        return nullptr;
    const int p = program->schedule.Position(id);
    return p >= 0 && p < kVoiceModuleIds ? modules[p] : nullptr;
}

// Each instance is reset before it goes back to its pool. The records are cleared too, since they
// can point at signals belonging to the returned modules. A second call finds only null slots and
// returns nothing twice.
void QuillonVoice::ReleaseAllModules()
{
    for (QuillonModule*& m : modules) {
        if (m && qglobals) {
            ResetModule(*m, *qglobals);
            qglobals->pools->Return(m->pool, m);
        }
        m = nullptr;
    }
    for (SignalItem*& r : records)
        r = nullptr;
    hasModules = false;
}

// All or nothing: if one instance or signal record can't be had, everything taken so far goes back
// and the voice is left without modules.
int32_t QuillonVoice::CreateModules()
{
    if (!qglobals || !program || !qglobals->pools)
        return Fault();
    ReleaseAllModules();
    const QuillonModuleManager& s = program->schedule;
    for (int p = 0; p < s.voiceModuleCount && p < kVoiceModuleIds; ++p) {
        const uint32_t id = static_cast<uint32_t>(s.IdAt(p));
        const ModuleInfo* info = ModuleInfoOf(id);
        QuillonModule* m = info && info->pool >= 0 ? qglobals->pools->Take(static_cast<uint32_t>(info->pool)) : nullptr;
        if (!m) {
            ReleaseAllModules();
            qglobals->Fail(kVoiceMissingModules);
            return -1;
        }
        PrepareTakenModule(*m, *qglobals, id, static_cast<uint32_t>(info->pool));
        modules[p] = m;
    }
    hasModules = true;
    if (BindVoiceRecords() < 0) {
        ReleaseAllModules();
        qglobals->Fail(kVoiceMissingRecords);
        return -1;
    }
    return 0;
}

int32_t QuillonVoice::InitModules(bool keepState)
{
    if (!qglobals || !program)
        return Fault();
    // A voice whose modules went back with a program stop takes new ones.
    if (!hasModules && CreateModules() < 0)
        return -1;
    const QuillonModuleManager& s = program->schedule;
    for (int p = 0; p < s.voiceModuleCount && p < kVoiceModuleIds; ++p) {
        QuillonModule* m = modules[p];
        if (!m)
            return Fault();
        StartModule(*m, *qglobals, qglobals->Record(m->moduleId), m->moduleId, Index(), keepState);
        m->voiceIndex = Index();
        // Noting the key here keeps RunSources from taking the fresh note for a key change and
        // asking for a glide.
        if (m->Kind() == Kind::NoteInput && qglobals->routines.note) {
            qglobals->routines.note(*m, Key(), Velocity(), 0);
            noteKey = Key();
        }
    }
    for (int32_t& d : deferred)
        d = -1;
    return 0;
}

// Recounts readers from zero: an output feeding two connections ends with a count of 2. Outputs
// keep the signals they already hold, so a rebind takes new ones only where they are missing.
// Needs the modules array to be in the current schedule's order.
int32_t QuillonVoice::BindVoiceRecords()
{
    QuillonKernelGlobals& g = *qglobals;
    const QuillonModuleManager& s = program->schedule;
    for (QuillonModule* m : modules)
        if (m)
            for (SignalItem* out : m->outputs)
                if (out && out->FromPool())
                    out->flags &= ~0xFFFFu;
    for (int32_t i = 0; i < s.connectionCount; ++i) {
        records[i] = nullptr;
        const ModuleConnection& c = s.connections[i];
        const ModuleInfo* src = ModuleInfoOf(c.SourceSlot());
        if (!src || c.SourcePort() >= static_cast<uint32_t>(kMaxOutputs))
            continue;
        if (src->scope == kGlobalScope) {
            records[i] = &g.silentControl;
            continue;
        }
        // The program's own signals are shared by the voices, so they are borrowed here without
        // touching their reader count.
        if (src->scope == kProgramScope) {
            records[i] = program->records[i];
            continue;
        }
        QuillonModule* m = ModuleById(c.SourceSlot());
        if (!m) {
            g.Fail(Error::SourceInstance);
            return -1;
        }
        SignalItem*& out = m->outputs[c.SourcePort()];
        // An audio output without a signal is null, while a control output without one points at
        // the shared silent item. That item must be replaced before the module has readers, or its
        // values would show up wherever silence is expected.
        if (IsAudioSignalCode(c.SignalCode())) {
            if (!out && !(out = g.signals->TakeAudio())) {
                g.Fail(Error::NoAudioRecord);
                return -2;
            }
        } else if (!out || out == &g.silentControl) {
            out = g.signals->TakeControl();
            if (!out) {
                out = &g.silentControl;
                g.Fail(Error::NoControlRecord);
                return -3;
            }
        }
        if (out->FromPool())
            out->AddReference();
        records[i] = out;
    }
    // Outputs left with no reader give their signal back to the pool and return to their
    // unconnected form, null for audio and the silent item for control.
    for (QuillonModule* m : modules)
        if (m)
            for (SignalItem*& out : m->outputs)
                if (out && out->FromPool() && out->References() == 0) {
                    const bool audio = out->IsAudio();
                    g.signals->Return(out);
                    out = audio ? nullptr : &g.silentControl;
                }
    return 0;
}

// Instances whose ids stay scheduled are moved, not restarted, so a sounding note keeps its state.
// For example, if the id at old position 4 now stands at 3, the same instance moves from slot 4 to
// slot 3.
int32_t QuillonVoice::FollowSchedule(const int8_t* previousOrder, int previousVoiceCount)
{
    if (!hasModules || !qglobals || !program)
        return 0;
    QuillonKernelGlobals& g = *qglobals;
    const QuillonModuleManager& s = program->schedule;
    QuillonModule* next[kVoiceModuleIds] = {};
    for (int p = 0; p < previousVoiceCount && p < kVoiceModuleIds; ++p) {
        QuillonModule* m = modules[p];
        if (!m)
            continue;
        const int id = previousOrder[p];
        const int q = id >= 0 ? s.Position(static_cast<uint32_t>(id)) : -1;
        if (q >= 0 && q < s.voiceModuleCount) {
            next[q] = m;
        } else {
            ResetModule(*m, g);
            g.pools->Return(m->pool, m);
        }
    }
    int32_t result = 0;
    for (int q = 0; q < s.voiceModuleCount && q < kVoiceModuleIds; ++q) {
        if (next[q])
            continue;
        const uint32_t id = static_cast<uint32_t>(s.IdAt(q));
        const ModuleInfo* info = ModuleInfoOf(id);
        QuillonModule* m = info && info->pool >= 0 ? g.pools->Take(static_cast<uint32_t>(info->pool)) : nullptr;
        if (!m) {
            // A missing instance leaves its slot null and the loop goes on, so the other new ids
            // still get theirs; the failure is returned at the end.
            g.Fail(info && info->kind == Kind::OutputStage ? Error::LiveNoOutputStage : Error::LiveNoSource);
            result = -1;
            continue;
        }
        PrepareTakenModule(*m, g, id, static_cast<uint32_t>(info->pool));
        StartModule(*m, g, g.Record(id), id, Index(), false);
        m->voiceIndex = Index();
        next[q] = m;
    }
    // Has to come before the rebinding, which finds source modules by their new positions.
    for (int p = 0; p < kVoiceModuleIds; ++p)
        modules[p] = next[p];
    if (BindVoiceRecords() < 0) {
        g.Fail(Error::LiveNoRecord);
        return -1;
    }
    return result;
}

// The connections into a module lie next to each other in the schedule, so one offset serves both
// the connection table and the parallel records. A module with no incoming connection runs with
// the default inputs.
int32_t QuillonVoice::RunModule(int position)
{
    const QuillonModuleManager& s = program->schedule;
    QuillonModule* m = position >= 0 && position < kVoiceModuleIds ? modules[position] : nullptr;
    if (!m || !m->record)
        return Fault();
    const uint32_t id = m->moduleId;
    ModuleInputs in;
    const int first = s.FirstConnectionInto(id);
    if (first >= 0) {
        in.connections = s.connections + first;
        in.records = records + first;
        in.counts = s.InputCounts(id);
        in.inputCount = ModuleInfoOf(id)->inputs;
    }
    if (ProcessModule(*m, in) < 0 || qglobals->abort)
        return -1;
    return 0;
}

int32_t QuillonVoice::ProcessVoice(float* const* busPair)
{
    const int32_t sources = RunSources();
    if (sources <= 0)
        return sources;
    FinishDeferredWork(*qglobals);
    return RunOutputs(busPair);
}

// Schedule positions run in groups: note inputs, envelopes, output stages, then the rest. With 1,
// 2 and 1 of the first three, the envelopes are at 1 and 2, the output stage at 3 and the other
// modules from 4 on.
int32_t QuillonVoice::RunSources()
{
    const uint32_t state = State();
    if (FreeBit() || state == kVoiceFree || state == kVoiceReady || !program || !qglobals)
        return 0;
    const QuillonModuleManager& s = program->schedule;
    const int nN = s.noteInputCount;
    const int nE = s.envelopeCount;
    const int nO = s.outputStageCount;
    const int nV = s.voiceModuleCount < kVoiceModuleIds ? s.voiceModuleCount : kVoiceModuleIds;

    // Starts the waiting note: 0x643C gives key 60 and velocity 100. Nothing sounds in this block;
    // returning 0 skips RunOutputs, so the voice is still in kVoiceBegins when the next block runs
    // it.
    if (state == kVoiceDelayedDue) {
        SetKey(pendingNote & 0x7F);
        SetVelocity((pendingNote >> 8) & 0x7F);
        SetState(kVoiceBegins);
        if (InitModules(false) < 0)
            return -1;
        for (uint8_t id : {Id::OutputStage, Id::Lfo1, Id::MiniMixer, Id::Filter})
            if (QuillonModule* m = ModuleById(id))
                m->fadeFlag = 0;
        if (QuillonModule* note = ModuleById(Id::NoteInput); note && qglobals->routines.note) {
            qglobals->routines.note(*note, Key(), Velocity(), 5);
            noteKey = Key();
        }
        return 0;
    }

    ++blockCounter;
    if (Key() != noteKey && qglobals->routines.note)
        if (QuillonModule* note = ModuleById(Id::NoteInput)) {
            qglobals->routines.note(*note, Key(), Velocity(), kNoteGlide);
            noteKey = Key();
        }
    // A release asked for since the last block reaches the note input's gate.
    if (state == kVoiceReleaseAsked && qglobals->routines.note)
        if (QuillonModule* note = ModuleById(Id::NoteInput))
            qglobals->routines.note(*note, Key(), Velocity(), 7);
    if (nN > 0) {
        QuillonModule* note = modules[0];
        if (note && note->Active() && RunModule(0) < 0)
            return -1;
    }
    // Run ahead of the envelopes although its position is among the later modules; the loop over
    // those skips it so that it doesn't run twice.
    if (QuillonModule* vm = ModuleById(Id::VoiceModulator); vm && vm->Active()) {
        vm->voiceState = state;
        if (RunModule(s.Position(Id::VoiceModulator)) < 0)
            return -1;
    }
    const QuillonModule* env1 = ModuleById(Id::Env1);
    // The stage is read before the envelopes run, so an envelope that reaches idle during this
    // block ends the voice one block later, after its last output was heard. Without a first
    // envelope the stage counts as idle.
    blockState = state;
    blockStage = env1 ? env1->envelopeStage : kEnvelopeIdle;
    for (int p = nN; p < nN + nE && p < nV; ++p)
        if (modules[p] && modules[p]->Active() && RunModule(p) < 0)
            return -1;
    for (int32_t& d : deferred)
        d = -1;
    // The first pass runs the free-standing sources and only notes the positions of the deferred
    // modules. A null slot is a fault, an inactive module is just passed over.
    for (int p = nN + nE + nO; p < nV; ++p) {
        QuillonModule* m = modules[p];
        if (!m)
            return Fault();
        if (!m->Active())
            continue;
        bool isDeferred = false;
        for (int k = 0; k < 5; ++k)
            if (m->moduleId == kDeferredIds[k]) {
                deferred[k] = p;
                isDeferred = true;
            }
        if (isDeferred || m->moduleId == Id::VoiceModulator)
            continue;
        if (RunModule(p) < 0)
            return -1;
    }
    for (int k = 0; k < 5; ++k) {
        if (!s.Scheduled(kDeferredIds[k]))
            continue;
        const int p = s.Position(kDeferredIds[k]);
        QuillonModule* m = p < nV ? modules[p] : nullptr;
        if (!m)
            return Fault();
        if (!m->Active())
            continue;
        // An active module must have been noted by the first pass; one that wasn't is a fault.
        if (deferred[k] < 0)
            return Fault();
        if (RunModule(deferred[k]) < 0)
            return -1;
    }
    return 1;
}

// Works from the stored block state, not the current one, so both halves see the same state even
// when other voices' work runs between them.
int32_t QuillonVoice::RunOutputs(float* const* busPair)
{
    if (!program || !qglobals)
        return 0;
    const QuillonModuleManager& s = program->schedule;
    const int nN = s.noteInputCount;
    const int nE = s.envelopeCount;
    const int nO = s.outputStageCount;
    const int nV = s.voiceModuleCount < kVoiceModuleIds ? s.voiceModuleCount : kVoiceModuleIds;
    const uint32_t state = blockState;
    const uint32_t stage = blockStage;
    for (int p = nN + nE; p < nN + nE + nO && p < nV; ++p) {
        QuillonModule* m = modules[p];
        if (!m)
            return Fault();
        if (state == kVoiceDelayedStart)
            m->fadeFlag = 2;
        const uint32_t pair = ModuleInfoOf(m->moduleId)->instance; // one bus pair per output-stage instance
        // Instance 0 uses entries 0 and 1, instance 1 entries 2 and 3, so the caller's array must
        // cover each scheduled instance.
        m->bus[0] = busPair ? busPair[2 * pair] : nullptr;
        m->bus[1] = busPair ? busPair[2 * pair + 1] : nullptr;
        if (RunModule(p) < 0)
            return -1;
    }

    uint32_t next = state;
    // Tested before the envelope check, because the stage was read before the envelope's first run
    // and may still be idle; the other order could end a new note at once.
    if (state == kVoiceBegins)
        next = kVoiceSounding;
    else if (state == kVoiceReleaseAsked)
        next = kVoiceReleased;
    else if ((pendingNote & kEndWithEnvelope) && stage == kEnvelopeIdle)
        next = kVoiceReleased;
    else if (state == kVoiceDelayedStart) {
        // A delayed start is valid only with a retrigger pending. The flag is used up here, and
        // the next RunSources call starts the pending note.
        if (!retriggerPending)
            return Fault();
        retriggerPending = false;
        next = kVoiceDelayedDue;
    }
    SetState(next);
    // A released voice stays released until its first envelope is found idle. If it is idle
    // already when the release is taken up, the voice passes through released to finished in the
    // same block.
    if (next == kVoiceReleased && stage == kEnvelopeIdle) {
        SetState(kVoiceFinished);
        for (int p = nN + nE; p < nN + nE + nO && p < nV; ++p)
            if (modules[p])
                modules[p]->fadeFlag = 2;
        blockCounter = 0;
    }
    return 0;
}

} // namespace Norvane::Quillon
