/*
 * Runs one software synthesiser in 32-frame blocks: MIDI comes in, voices and a program run their
 * modules, and stereo output is copied to the caller. Initialise builds the pools and publishes
 * raw pointers to them in the shared globals; Shutdown stops the users of those pools before
 * freeing them. ProcessBlock is the per-block path, and renders first and handles messages
 * afterwards, so patch edits fall between blocks. Each voice and the program keep a signal array
 * parallel to the connection table and a module array ordered by the manager's positions. The live
 * add and remove functions near the end must keep both arrays, the fan counts and the item
 * references in step with that table.
 */
#include "SoftwareAudioKernel.h"

#include "CLog.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace Norvane {

using namespace ProgramStateBits;

namespace {

// Flush-to-zero and denormals-are-zero stay set on the audio thread.
void SetDenormalMode()
{
#if defined(__SSE__) || defined(__x86_64__)
    // Bit 15 (0x8000) is flush-to-zero and bit 6 (0x0040) is denormals-are-zero. The value is
    // OR-ed in so that rounding mode and exception masks keep their settings. The register belongs
    // to the calling thread, which is why ProcessBlock sets it itself instead of leaving it to
    // Initialise.
    _mm_setcsr(_mm_getcsr() | 0x8040);
#endif
}

} // namespace

// --- Voices --------------------------------------------------------------

int32_t ModularVoice::CreateModules()
{
    // Both arrays are cleared before any return, so a voice without a program, or one whose
    // creation failed early, holds null and not stale pointers. The clear releases nothing:
    // instances from an earlier start must already have gone through ReleaseModules.
    std::memset(modules, 0, sizeof(modules));
    std::memset(signals, 0, sizeof(signals));
    if (!program || !globals)
        return 0;
    if (Wiring::CreateGroupModules(program->manager, Wiring::kVoiceGroup, *globals, modules) < 0) {
        globals->Fail(0xF0008);
        return -1;
    }
    // Binding needs the instances made just above, so the two calls cannot change places. Entry i
    // of signals belongs to connection i of the manager's table; entries still null afterwards are
    // filled from the program, which therefore has to be bound before its voices.
    if (Wiring::BindGroupSignals(program->manager, Wiring::kVoiceGroup, modules, program->modules, nullptr, *globals,
                                 signals) < 0) {
        globals->Fail(0xF0009);
        return -1;
    }
    // Program and global sources: the voice reads the items the program bound.
    for (int32_t i = 0; i < program->manager.connectionCount; ++i)
        if (!signals[i])
            signals[i] = program->signals[i];
    return 0;
}

// Position i in the module array maps through moduleOrder to a slot, and the slot gives the
// parameter block inside the program. A missing module or block ends the loop with -1, leaving the
// modules before it initialised and those after it untouched.
int32_t ModularVoice::InitModules(bool keepState)
{
    if (!program || !globals)
        return 0;
    const ModuleManager& manager = program->manager;
    for (int i = 0; i < manager.voiceModuleCount; ++i) {
        KernelModule* module = modules[i];
        const int slot = manager.moduleOrder[i];
        uint8_t* block = program->SlotBlock(static_cast<uint32_t>(slot));
        if (!module || !block) {
            globals->Fail(keepState ? 0x10000B : 0);
            return -1;
        }
        // Bit 0 carries keepState into the module and is written before InitialiseModule runs; the
        // other bits of the word are kept.
        module->stateWord = keepState ? module->stateWord | 1u : module->stateWord & ~1u;
        Wiring::InitialiseModule(module, block, Index(), *globals);
    }
    return 0;
}

void ModularVoice::ReleaseModules()
{
    // The loop takes each pointer by reference so it can be nulled once the instance is returned,
    // which makes a second call harmless to the pools. The signal entries are only forgotten here,
    // as plain pointers.
    if (globals)
        for (KernelModule*& module : modules) {
            if (module)
                Wiring::ReleaseModuleInstance(module, *globals);
            module = nullptr;
        }
    std::memset(signals, 0, sizeof(signals));
}

// Runs the voice for one block and then advances its state by at most one step. A delayed voice
// moves from kVoiceDelayedStart to kVoiceDelayedDue in one block, loads its note and becomes
// kVoiceBegins in the next, and first runs modules with that note in the block after.
int32_t ModularVoice::Process()
{
    if (flags & 0x80000000u)
        return 0;
    const uint32_t state = State();
    if (state == kVoiceFree || state == kVoiceReady)
        return 0;
    // The stored note replaces key and velocity before InitModules, so the modules are initialised
    // with the voice already holding the new note. The return skips processing for this block.
    if (state == kVoiceDelayedDue) {
        SetKey(deferredNote);
        SetVelocity(deferredVelocity);
        SetState(kVoiceBegins);
        return InitModules(false);
    }
    ++blockCounter;
    if (program && globals) {
        const ModuleManager& manager = program->manager;
        const SlotCatalogue& catalogue = manager.Catalogue();
        for (int i = 0; i < manager.voiceModuleCount; ++i) {
            KernelModule* module = modules[i];
            if (!module) {
                globals->Fail(0);
                return -1;
            }
            const int slot = manager.moduleOrder[i];
            const uint8_t* block = program->SlotBlock(static_cast<uint32_t>(slot));
            // The word at byte 8 of a block packs fan-in in bits 0 to 5 and fan-out in bits 6 to
            // 11. For 0xC2 that is fan-in 2 and fan-out 3. A module with fan-out 0, or without a
            // block, is skipped because no connection reads it. memcpy avoids any alignment demand
            // on the byte block.
            uint32_t fans = 0;
            if (block)
                std::memcpy(&fans, block + 8, 4);
            if (((fans >> 6) & 0x3F) == 0)
                continue;
            // A slot's incoming connections start at firstConnection, and the same offset is used
            // in signals because the two arrays run in parallel. A negative value means no
            // incoming connection, and the module then gets three null pointers.
            const int first = manager.firstConnection[slot];
            const SlotEntry& entry = catalogue.slots[slot];
            const int32_t* counts = entry.inputs ? manager.inputConnectionCounts + entry.firstInput : nullptr;
            Wiring::ProcessModule(module, first >= 0 ? manager.connections + first : nullptr,
                                  first >= 0 ? signals + first : nullptr, first >= 0 ? counts : nullptr);
            if (globals->aborting)
                return -1;
        }
    }
    // The transitions use the state read at the start of the block. A note whose release is
    // requested before its first block still runs that block, then goes from kVoiceBegins straight
    // to kVoiceReleased. One further block takes it to kVoiceFinished with the block counter back
    // at zero.
    const bool releaseRequested = options & (1u << 16);
    if (state == kVoiceBegins) {
        SetState(releaseRequested ? kVoiceReleased : kVoiceSounding);
    } else if (state == kVoiceReleaseAsked ||
               (releaseRequested && state != kVoiceReleased && state != kVoiceFinished)) {
        SetState(kVoiceReleased);
    } else if (state == kVoiceDelayedStart) {
        SetState(kVoiceDelayedDue);
    } else if (state == kVoiceReleased) {
        blockCounter = 0;
        SetState(kVoiceFinished);
    }
    return 0;
}

// --- Kernel --------------------------------------------------------------

SoftwareAudioKernel::SoftwareAudioKernel(const KernelConfig& config)
    : KernelBase(config), mDelayMemory(std::make_unique<DelayMemory>())
{
}

// If a derived destructor already ran Shutdown, mShutDown is set and nothing happens here. A null
// mPrograms[0] counts as the own program because MainProgram falls back to mProgram in that case.
SoftwareAudioKernel::~SoftwareAudioKernel()
{
    // A derived kernel's program is gone by now: only the base's own program is stopped here.
    if (!mShutDown)
        Shutdown(mPrograms[0] == nullptr || mPrograms[0] == &mProgram);
}

// Registers every voice object up to kKernelMaxVoices, although the voice pool is reset to the
// configured count only. The program pointer set here is provisional: Initialise replaces it with
// MainProgram() once the base has been initialised, since mPrograms[0] may then name another
// program.
void SoftwareAudioKernel::CreateVoices()
{
    for (int i = 0; i < kKernelMaxVoices; ++i) {
        mModularVoices[i].program = &mProgram;
        SetVoice(static_cast<uint32_t>(i), &mModularVoices[i]);
    }
}

// Builds everything that can fail inside one try block, so each failure ends the same way: logged,
// mFailed set, -1 returned. The pools and their pointers in the globals are in place before
// KernelBase::Initialise runs. Objects built before a failure stay owned by their unique_ptr
// members until Shutdown.
int32_t SoftwareAudioKernel::Initialise()
{
    mShutDown = false;
    try {
        KernelGlobals& g = *mGlobals;
        mSignalPool = std::make_unique<SignalPool>(&g);
        g.signalPool = mSignalPool.get();
        CreateVoices();
        g.voiceCount = mConfig.voiceCount;
        g.voicePool.Reset(mConfig.voiceCount);
        mInstancePools = std::make_unique<ModuleInstancePools>();
        g.instancePools = mInstancePools.get();
        g.sharedMode = 1;
        g.tempo = 120.0f;
        mSharedBuffer = std::make_unique<SharedBuffer>();
        // A false return is turned into an exception so that it shares the cleanup path of a
        // failed allocation.
        if (!mSharedBuffer->Initialise(&g, g.silentBlock))
            throw std::bad_alloc();
        g.sharedBuffer = mSharedBuffer.get();
        g.delayMemory = mDelayMemory.get();
        if (KernelBase::Initialise() < 0)
            throw std::runtime_error("kernel base");
        Program& program = MainProgram();
        program.manager.SetErrorSink(&g.errorStatus);
        program.manager.Attach(program.connectionTable);
        program.WriteBackReference();
        for (ModularVoice& voice : mModularVoices)
            voice.program = &program;
        mFailed = false;
        return 0;
    } catch (const std::bad_alloc&) {
        NV_LOG("audio_engine", kLogError, "Bad alloc in SoftwareAudioKernel PostConstruct");
    } catch (const std::out_of_range&) {
        NV_LOG("audio_engine", kLogError, "out of range in SoftwareAudioKernel PostConstruct");
    } catch (...) {
        NV_LOG("audio_engine", kLogError, "Unknown error in SoftwareAudioKernel PostConstruct");
    }
    mFailed = true;
    return -1;
}

// The program and the voices stop first, because their modules and signal items come from the
// pools freed below. The raw pointers in the globals are nulled before the owners are reset, so
// they never point at freed memory. Program or voices without globals were never attached and are
// skipped.
void SoftwareAudioKernel::Shutdown(bool stopProgram)
{
    if (stopProgram && MainProgram().globals)
        MainProgram().Stop(0);
    for (ModularVoice& voice : mModularVoices)
        if (voice.globals && voice.State() != kVoiceFree)
            voice.Stop();
    DeleteVoices();
    mGlobals->signalPool = nullptr;
    mGlobals->instancePools = nullptr;
    mGlobals->sharedBuffer = nullptr;
    mSignalPool.reset();
    mInstancePools.reset();
    mSharedBuffer.reset();
    mShutDown = true;
}

// Switch(0) takes over the whole image and happens once per arming: mWholePreset is cleared here
// and set again by a service-only block in ProcessBlock. Outside that case program 0 switches
// nothing, and a number from 1 up switches its own block. The base is called in every case, after
// the switch.
int32_t SoftwareAudioKernel::ProgramReady(uint32_t program, uint32_t flag, uint32_t data)
{
    // The non-audio side prepared the preset in the current bank; it is swapped in whole
    // when the whole kernel is starting, otherwise only this program's block.
    if (mWholePreset && mAllProgramsHold) {
        mGlobals->image.Switch(0);
        SetUpGlobalModules();
        mWholePreset = false;
    } else if (program >= 1) {
        mGlobals->image.Switch(static_cast<int32_t>(program));
    }
    return KernelBase::ProgramReady(program, flag, data);
}

// Sorts the incoming words: note-off and note-on (status kinds 8 and 9) go directly to the note
// handling, the rest into the message ring. The return value counts only ring words, not notes.
// When the ring is full the word is dropped with an error and draining goes on, so the input ring
// still ends empty. One Commit after the loop covers the whole batch.
int32_t SoftwareAudioKernel::DrainMidiInput()
{
    int32_t pushed = 0;
    while (mMidiRing.Used() > 0) {
        const uint32_t word = mMidiRing.ReadWord();
        const uint32_t kind = MidiStatusKind(word);
        if (kind == 8 || kind == 9) {
            PushNote(word);
            TrackKey(word);
            continue;
        }
        if (mRing.Append(&word, 1) < 0) {
            mGlobals->Fail(KernelError::MidiRingFull);
            continue;
        }
        ++pushed;
    }
    mRing.Commit();
    return pushed;
}

// Kind 0 edits one connection from three payload words, and kind 1 hands two words to
// ExtendedMessage; other kinds are ignored. The payload is read before the program is checked, so
// an edit for a program that is not running is dropped together with its words.
int32_t SoftwareAudioKernel::HandleMessage(uint32_t word)
{
    const uint32_t kind = MessageProgramByte(word);
    if (kind == 0) {
        if (!ReadPayload(3))
            return -1;
        const uint32_t w1 = mScratch[0];
        const uint32_t w2 = mScratch[1];
        const uint32_t w3 = mScratch[2];
        const uint32_t program = w1 & 0xFF;
        const uint32_t edit = (w1 >> 8) & 0xFF;
        // Numbers 0 and 1 both mean index 0, 2 means index 1, and so on.
        const uint32_t index = program == 0 ? 0 : program - 1;
        if (!ValidProgramIndex(index) || !ProgramActive(index) || !ProgramRunning(index))
            return 0;
        // Rebuilds the connection key from the message's different byte order. With w2 =
        // 0x02030105 and a low digit of 4 in w3, the parts are (3 * 16 + 2) << 16, 4 << 12 and 5 *
        // 16 + 1, giving 0x324051.
        const uint32_t key =
            ((w2 >> 16 & 0xFF) * 16 + (w2 >> 24)) * 65536 + (w3 & 0xF) * 4096 + (w2 & 0xFF) * 16 + ((w2 >> 8) & 0xFF);
        ModuleManager& manager = MainProgram().manager;
        for (int32_t i = 0; i < manager.connectionCount; ++i) {
            // Only the first connection with this key is edited: a removal returns at once, since
            // the table has shifted under i, and the other edits leave the loop. A key that
            // matches nothing is not an error.
            if (manager.connections[i].Key() != key)
                continue;
            const uint32_t value = w3 >> 8;
            switch (edit) {
            case 0:
                return LiveRemoveConnection(i) < 0 ? -1 : 0;
            case 1:
                // The low 16 bits are reinterpreted as signed, so w3 = 0x00FFFF04 gives the value
                // 0xFFFF and an amount of -1.
                manager.SetAmountAt(i, static_cast<int16_t>(value & 0xFFFF));
                break;
            case 2:
                manager.SetPolarityAt(i, value & 0x3);
                break;
            default:
                break;
            }
            break;
        }
        return 0;
    }
    if (kind == 1) {
        if (!ReadPayload(2))
            return -1;
        ExtendedMessage(mScratch[0], mScratch[1]);
        return 0;
    }
    return 0;
}

// Unlinking points both signal pointers at the silent block instead of null, so a reader still
// finds valid samples. Linking is all or nothing: the program is written only after both items
// were obtained. Callers derive oldState from sharedItems[0], which makes a repeated link or
// unlink a no-op.
int32_t SoftwareAudioKernel::LinkSharedSignals(uint32_t newState, uint32_t oldState)
{
    if (((newState ^ oldState) & 1) == 0)
        return 0;
    Program& program = MainProgram();
    if (!(newState & 1)) {
        for (int i = 0; i < 2; ++i) {
            if (program.sharedItems[i] && program.sharedItems[i]->FromPool())
                mSignalPool->Release(program.sharedItems[i]);
            program.sharedItems[i] = nullptr;
            program.sharedSignals[i] = mGlobals->silentBlock;
        }
        return 0;
    }
    SignalItem* a = mSignalPool->AllocateAudioItem();
    SignalItem* b = mSignalPool->AllocateAudioItem();
    if (!a || !b) {
        mSignalPool->Release(a);
        mSignalPool->Release(b);
        return Fail(0x5000F);
    }
    program.sharedItems[0] = a;
    program.sharedItems[1] = b;
    program.sharedSignals[0] = a->data;
    program.sharedSignals[1] = b->data;
    return 2;
}

// Restarts the program on its current table. The recount must sit between Stop and Start, because
// a voice skips modules whose fan-out is zero and stale counts would silence or run the wrong
// ones. Shared signals that are already linked are kept.
int32_t SoftwareAudioKernel::SetUpProgramModules(uint32_t programIndex)
{
    MainProgram().Stop(programIndex);
    // The blocks may have been cleared or swapped since the table came: their
    // fan counts follow the table the program is about to bind.
    if (MainProgram().RecountFans() < 0)
        return -1;
    const int32_t started = MainProgram().Start();
    if (started < 0)
        return -1;
    return LinkSharedSignals(1, MainProgram().sharedItems[0] ? 1 : 0) < 0 ? -1 : 0;
}

int32_t SoftwareAudioKernel::ModuleSetupStep(uint32_t programIndex)
{
    Program& program = MainProgram();
    LinkSharedSignals(0, program.sharedItems[0] ? 1 : 0);
    // The stop releases the modules and empties the manager; the manager then
    // takes its connections again from the program's own table, which the
    // clear of the module area below does not reach.
    program.KeepConnections();
    // Read before Stop, since the emptied manager would report no connections and Attach would
    // then take none.
    const int32_t count = program.manager.connectionCount;
    program.Stop(programIndex);
    program.manager.Attach(program.connectionTable, count);
    // What the program's modules will take from the instance pools.
    if (ValidProgramIndex(programIndex)) {
        ResourceUsage& usage = mRecords[programIndex].usage;
        for (int i = 0; i < 3; ++i)
            usage.costs[i] += program.manager.programPoolInstances[i];
    }
    program.flags |= Program::kFlagStopped;
    // The low four bits of flags hold the program index; the mask clears the old one and leaves
    // the other flags alone.
    program.flags = (program.flags & ~0xFu) | (programIndex & 0xF);
    if (program.programBlock) {
        std::memset(program.programBlock + kProgramModuleAreaStart, 0,
                    ProgramImage::kProgramBytes - kProgramModuleAreaStart);
        program.WriteBackReference();
    }
    return 0;
}

float* SoftwareAudioKernel::OutputBlock(uint32_t channel)
{
    float* left;
    float* right;
    MainProgram().GetOutputBuffers(&left, &right);
    return channel == 0 ? left : channel == 1 ? right : nullptr;
}

// The count is a reference into the caller's record, so zeroing it marks the packets as consumed
// and a record passed again does not replay them. It is zeroed even when the packet pointer is
// null.
void SoftwareAudioKernel::ProcessMidiPackets(KernelMidiPacket* packets, int32_t& count)
{
    for (int32_t i = 0; packets && i < count; ++i)
        if (packets[i].type == 18)
            MidiEvent(packets[i]);
    count = 0;
}

void SoftwareAudioKernel::MidiEvent(const KernelMidiPacket& packet)
{
    const uint32_t status = packet.status;
    if (status >= 0xF0)
        return;
    // The filter counts channels from 1, and 0 accepts all of them. Status 0x92 carries channel
    // digit 2 and so passes only filter 3 or filter 0.
    if (mChannelFilter != 0 && static_cast<int32_t>(status & 0xF) + 1 != mChannelFilter)
        return;
    const bool running = ProgramActive(0) && ProgramRunning(0);
    // Notes, channel pressure and pitch bend are passed on whatever the program's state.
    // Controllers and key pressure act on the program or its voices directly and so require it to
    // be running.
    switch (status & 0xF0) {
    case 0x80:
    case 0x90:
        PushNote(MakeMidiWord(packet.type, status, packet.data1, packet.data2));
        return;
    case 0xD0:
        SetChannelPressure(0xFFFF, packet.data1);
        return;
    case 0xB0:
        if (!running)
            return;
        // Controllers 1 and 33 are the coarse and fine modulation wheel. 120 (all sound off) and
        // 123 (all notes off) are treated alike.
        if (packet.data1 == 1 || packet.data1 == 33)
            MainProgram().ControlChange(packet.data1, packet.data2);
        else if (packet.data1 == 120 || packet.data1 == 123)
            AllNotesOff(0);
        return;
    case 0xE0:
        // Joins two 7-bit halves into a 14-bit value, low half first: data1 = 0 and data2 = 64
        // give 8192, the centre position.
        SetPitchBend(1, packet.data1 | packet.data2 << 7);
        return;
    case 0xA0:
        if (!running)
            return;
        // Every voice of program 0 holding this key gets the pressure, so doubled voices respond
        // together. The range 0 to 127 maps to -0.5 to 0.5; a value of 64 lands just above zero,
        // at about 0.004.
        for (int v = 0; v < mGlobals->voiceCount; ++v)
            if (mVoices[v]->ProgramIndex() == 0 && mVoices[v]->Key() == packet.data1)
                mGlobals->voicePressure[v] = static_cast<float>(packet.data2 / 127.0 - 0.5);
        return;
    default:
        return;
    }
}

// Walks the pool's list of used voices. The successor is looked up after Process returns, so
// processing a voice must not take it off that list.
void SoftwareAudioKernel::RenderVoices()
{
    VoicePool& pool = mGlobals->voicePool;
    for (uint8_t v = pool.FirstUsed(); v != VoicePool::kNone; v = pool.NextUsed(v)) {
        Voice* voice = mVoices[v];
        const uint32_t state = voice->State();
        const uint32_t program = voice->ProgramIndex();
        if (state >= kVoiceBegins && state <= kVoiceDelayedDue && program <= 1 && ProgramRunning(0))
            voice->Process();
    }
}

void SoftwareAudioKernel::ProcessProgram(uint32_t stage)
{
    if (ProgramActive(0) && ProgramRunning(0))
        MainProgram().Process(stage);
}

// Every output is zeroed first, so channels beyond the first two, or one whose source block is
// null, come out silent and not with old samples. Null output pointers are skipped.
void SoftwareAudioKernel::CollectOutputs(KernelBlockRecord& record)
{
    for (int32_t c = 0; c < record.outputCount; ++c)
        if (record.outputs && record.outputs[c])
            std::memset(record.outputs[c], 0, kKernelBlockFrames * sizeof(float));
    for (uint32_t c = 0; c < 2 && static_cast<int32_t>(c) < record.outputCount; ++c) {
        const float* block = OutputBlock(c);
        if (block && record.outputs && record.outputs[c])
            std::memcpy(record.outputs[c], block, kKernelBlockFrames * sizeof(float));
    }
}

// The sizes passed are bytes: 12 for three words and 8 for two. This class's own AllocateOutgoing
// returns null, so both messages are skipped unless a derived kernel supplies room.
void SoftwareAudioKernel::ReportStateStep(bool report, bool settled)
{
    // The host link gives the messages room or not; without one nothing leaves.
    if (report) {
        if (auto* message = static_cast<uint32_t*>(AllocateOutgoing(12, kStateReportCode))) {
            message[0] = kStateReportCode;
            message[1] = static_cast<uint32_t>(mGlobals->blockCounter);
            message[2] = 1;
        }
    }
    const uint32_t state = ProgramState(0);
    if (settled && (state == 11 || state == 1)) {
        if (auto* message = static_cast<uint32_t*>(AllocateOutgoing(8, kSettledReportCode))) {
            message[0] = kSettledReportCode;
            message[1] = static_cast<uint32_t>(mGlobals->blockCounter);
        }
    }
}

// Runs one block in one of two ways. A suspended kernel, or a call without a record, only steps
// the program state and handles messages, and leaves the record's packets and outputs untouched. A
// normal block takes MIDI first, so notes reach the voices before they render, and handles
// messages after rendering, so a patch edit is first heard in the next block.
int32_t SoftwareAudioKernel::ProcessBlock(KernelBlockRecord* record, bool realtime)
{
    SetDenormalMode();
    if (mFailed) {
        // An incomplete kernel runs nothing; its outputs stay silent.
        if (record)
            for (int32_t c = 0; c < record->outputCount; ++c)
                if (record->outputs && record->outputs[c])
                    std::memset(record->outputs[c], 0, kKernelBlockFrames * sizeof(float));
        return -1;
    }
    bool changed = false, report = false, settled = false;
    int32_t result = 0;
    const bool serviceOnly = mSuspended || !record;
    if (serviceOnly) {
        StartOfBlockOutgoing();
        StepPartState(changed, report, settled);
        ReportStateStep(report, settled);
        result = ProcessMessages();
    } else {
        ProcessMidiPackets(record->packets, record->packetCount);
        StartOfBlockOutgoing();
        // 32 frames times milliseconds per sample times 1000 gives microseconds, cut to an
        // integer. At 48 kHz that is 666.
        mGlobals->blockMicroseconds = static_cast<int64_t>(32.0f * mGlobals->millisecondsPerSample * 1000.0f);
        ++mGlobals->blockCounter;
        CountClockBlock();
        DrainMidiInput();
        if (ProgramActive(0) && ProgramRunning(0)) {
            // In modes 2 to 6 the granted voices are copied into the note state first, because
            // UpdateNoteVoices works on that same structure right after.
            const uint32_t mode = ReadProgramSettings(0).voiceMode;
            if (mode >= 2 && mode <= 6)
                MainProgram().notes.voiceMask = mRecords[0].grantedMask;
            UpdateNoteVoices(mode, MainProgram().notes);
        }
        // With rendering off the record's outputs are not written at all, while state steps,
        // messages and voice stepping continue.
        if (!mRenderOff) {
            BlockStartHook();
            ProcessProgram(0);
            // Cleared between program stage 0 and the voices, so each block's voice output starts
            // from zero and stage 1 finds only this block's sound.
            std::memset(MainProgram().outputLeft, 0, sizeof(MainProgram().outputLeft));
            std::memset(MainProgram().outputRight, 0, sizeof(MainProgram().outputRight));
            RenderVoices();
            ProcessProgram(1);
            BlockMiddleHook();
            CollectOutputs(*record);
        }
        StepPartState(changed, report, settled);
        ReportStateStep(report, settled);
        result = ProcessMessages();
        StepVoices();
        mSharedBuffer->Transfer();
    }
    // The state is read again because the messages handled above may have changed it since the
    // step.
    const uint32_t state = ProgramState(0);
    if (settled && (state == 11 || state == 1))
        ClearAllProgramsHold();
    // A service-only block outside a hold arms the full image swap, which ProgramReady carries out
    // once all programs hold.
    if (serviceOnly && !mAllProgramsHold)
        mWholePreset = true;
    EndOfBlockOutgoing();
    (void)realtime;
    return result;
}

} // namespace Norvane

namespace Norvane {

namespace {

// The module type of a voice destination that a live add must give an instance,
// and the error when it cannot.
constexpr uint8_t kDestinationInstanceType = 7;
constexpr uint32_t kNoDestinationInstance = 0xC000D;

// Changes the two 6-bit counts in place and keeps the upper 20 bits. From 0xC2 (in 2, out 3), a
// fanOut of -1 gives 0x82. The masks keep each count from spilling into its neighbour, and each
// call must match exactly one connection added or removed.
void AdjustFans(uint8_t* block, int fanIn, int fanOut)
{
    if (!block)
        return;
    uint32_t w;
    std::memcpy(&w, block + 8, 4);
    const uint32_t in = static_cast<uint32_t>(static_cast<int>(w & 0x3F) + fanIn) & 0x3F;
    const uint32_t out = static_cast<uint32_t>(static_cast<int>((w >> 6) & 0x3F) + fanOut) & 0x3F;
    w = (w & ~0xFFFu) | in | out << 6;
    std::memcpy(block + 8, &w, 4);
}

// Detaches a port from its item: audio ports become null, all others point to the shared default
// control item. Both values mean that the port has no item of its own, which is what the live add
// tests before allocating one.
void ResetPortItem(KernelModule* module, uint32_t port)
{
    uint32_t count = 0;
    SignalItem** ports = Wiring::PortArray(module, &count);
    if (!ports || port >= count)
        return;
    const ModuleOutputPorts shapes = TineSlotCatalogue().outputPorts(static_cast<uint8_t>(module->Type()));
    ports[port] = port < shapes.count && IsAudioSignalCode(shapes.codes[port])
                      ? nullptr
                      : const_cast<SignalItem*>(&DefaultControlItem());
}

} // namespace

// Selects the voices whose arrays must follow a live change. Free and stopped voices are left out;
// CreateModules rebuilds their arrays from the current table.
bool SoftwareAudioKernel::PlaysProgram(const ModularVoice& voice) const
{
    return voice.ProgramIndex() == 0 && voice.State() != kVoiceStopped && voice.State() != kVoiceFree;
}

// Positions number the voice modules first and the program modules after them, so entry j stood at
// j + previousVoiceModules. If a removal takes the voice modules from 5 to 4, entry 2 stood at 7,
// remap[7] is 6, and 6 - 4 puts it at entry 2 again. The manager must already hold the new layout,
// while the count passed in is the old one.
void SoftwareAudioKernel::RemapProgramModules(const int8_t* remap, int previousVoiceModules)
{
    Program& program = MainProgram();
    const ModuleManager& manager = program.manager;
    KernelModule* old[Program::kModules];
    std::memcpy(old, program.modules, sizeof(old));
    std::memset(program.modules, 0, sizeof(program.modules));
    for (int j = 0; j < Program::kModules; ++j) {
        if (!old[j])
            continue;
        const int oldPosition = j + previousVoiceModules;
        const int newPosition = oldPosition < kKernelMaxSlots ? remap[oldPosition] : -1;
        const int index = newPosition - manager.voiceModuleCount;
        if (newPosition >= 0 && index >= 0 && index < Program::kModules)
            program.modules[index] = old[j];
    }
    // Fixed modules are recognised by their block pointer and placed by their slot's current
    // position. This also seats one whose slot had no position before the change and so was not in
    // the old array. A null entry ends the list.
    for (int f = 0; f < Program::kFixed && program.fixedModules[f]; ++f)
        for (uint32_t slot = 0; slot < 19; ++slot)
            if (program.fixedModules[f]->block == program.SlotBlock(slot) && manager.modulePosition[slot] >= 0) {
                const int index = manager.modulePosition[slot] - manager.voiceModuleCount;
                if (index >= 0 && index < Program::kModules)
                    program.modules[index] = program.fixedModules[f];
            }
}

// Voice modules come first in the order, so positions index the array without an offset. A module
// whose remap entry is negative simply disappears from the array; the caller must have released it
// beforehand or its instance is lost to the pool.
void SoftwareAudioKernel::RemapVoiceModules(ModularVoice& voice, const int8_t* remap)
{
    KernelModule* old[Wiring::kVoiceModules];
    std::memcpy(old, voice.modules, sizeof(old));
    std::memset(voice.modules, 0, sizeof(voice.modules));
    for (int p = 0; p < Wiring::kVoiceModules; ++p) {
        const int position = old[p] ? remap[p] : -1;
        if (position >= 0 && position < Wiring::kVoiceModules)
            voice.modules[position] = old[p];
    }
}

// Works from the signals inward: references are dropped and signal arrays closed up while the old
// index and positions still apply, then the table changes, then orphaned modules are released and
// the rest moved. Releasing must precede the remaps, which forget modules without a new position.
int32_t SoftwareAudioKernel::LiveRemoveConnection(int32_t index)
{
    Program& program = MainProgram();
    ModuleManager& manager = program.manager;
    if (index < 0 || index >= manager.connectionCount)
        return Fail(KernelError::IndexOutOfRange);
    const ModuleConnection c = manager.connections[index];
    const uint32_t source = c.SourceSlot();
    const SlotCatalogue& catalogue = manager.Catalogue();
    const SlotKind kind = catalogue.slots[source].kind;
    const int position = manager.modulePosition[source];
    KernelGlobals& g = *mGlobals;

    // An item counts one reference per connection. With two connections on one port the first
    // removal only lowers the count to 1; the second resets the port and then returns the item, so
    // the module does not keep a pointer to a released item. The shared default item is never
    // counted.
    auto dropItem = [&](KernelModule* module, SignalItem* item) {
        if (!item || item == &DefaultControlItem())
            return;
        if (item->DropReference() == 0 && item->FromPool()) {
            if (module)
                ResetPortItem(module, c.SourcePort());
            g.signalPool->Release(item);
        }
    };

    for (ModularVoice& voice : mModularVoices) {
        if (!PlaysProgram(voice))
            continue;
        // A voice source has its own item in each voice, so each voice drops one. A program source
        // has a single item whose pointer the voices merely copy, so its one reference is dropped
        // once, after this loop.
        if (kind == SlotKind::Voice) {
            KernelModule* module = position >= 0 ? voice.modules[position] : nullptr;
            if (!module)
                return Fail(0x13000B);
            if (Wiring::PortItem(module, c.SourcePort()) != voice.signals[index])
                return Fail(0x3A003A);
            dropItem(module, voice.signals[index]);
        }
        std::memmove(voice.signals + index, voice.signals + index + 1,
                     sizeof(SignalItem*) * static_cast<size_t>(kKernelConnectionCapacity - index - 1));
        voice.signals[kKernelConnectionCapacity - 1] = nullptr;
    }
    if (kind == SlotKind::Program) {
        const int p = position - manager.voiceModuleCount;
        KernelModule* module = p >= 0 && p < Program::kModules ? program.modules[p] : nullptr;
        dropItem(module, program.signals[index]);
    }
    std::memmove(program.signals + index, program.signals + index + 1,
                 sizeof(SignalItem*) * static_cast<size_t>(kKernelConnectionCapacity - index - 1));
    program.signals[kKernelConnectionCapacity - 1] = nullptr;

    // Slots below 19 have parameter blocks here. When the source's fan-out reaches zero,
    // ModularVoice::Process stops running that module.
    if (source < 19)
        AdjustFans(program.SlotBlock(source), 0, -1);
    if (c.destinationSlot < 19)
        AdjustFans(program.SlotBlock(c.destinationSlot), -1, 0);

    // Saved before the removal, which may change the count; the old value is needed to turn array
    // indices into the old positions that remap is indexed by.
    const int previousVoiceModules = manager.voiceModuleCount;
    int8_t remap[kKernelMaxSlots];
    if (manager.RemoveConnectionAt(index, remap) < 0)
        return -1;
    // Modules left without a position are released; fixed modules stay with the program.
    for (int j = 0; j < Program::kModules; ++j) {
        KernelModule* module = program.modules[j];
        const int oldPosition = j + previousVoiceModules;
        if (!module || (oldPosition < kKernelMaxSlots && remap[oldPosition] >= 0))
            continue;
        bool fixed = false;
        for (int f = 0; f < Program::kFixed && program.fixedModules[f]; ++f)
            fixed = fixed || program.fixedModules[f] == module;
        if (!fixed)
            Wiring::ReleaseModuleInstance(module, g);
    }
    RemapProgramModules(remap, previousVoiceModules);
    for (ModularVoice& voice : mModularVoices) {
        if (!PlaysProgram(voice))
            continue;
        for (int p = 0; p < previousVoiceModules; ++p)
            if (voice.modules[p] && remap[p] < 0)
                Wiring::ReleaseModuleInstance(voice.modules[p], g);
        RemapVoiceModules(voice, remap);
    }
    mChangeFlags |= 1u << 17;
    return 0;
}

// Inserts the connection and returns its table index, or a negative value. The table, fan counts
// and program modules move to the new layout first, then every signal array opens a place at the
// index, and only then are the source's module and item found or created and stored there.
int32_t SoftwareAudioKernel::LiveAddConnection(const ModuleConnection& connection)
{
    Program& program = MainProgram();
    ModuleManager& manager = program.manager;
    KernelGlobals& g = *mGlobals;
    const SlotCatalogue& catalogue = manager.Catalogue();
    const uint32_t source = connection.SourceSlot();
    if (!catalogue.ValidSlot(static_cast<int>(source)))
        return Fail(KernelError::IndexOutOfRange);
    const uint32_t destination = connection.destinationSlot;
    if (!catalogue.ValidSlot(static_cast<int>(destination)))
        return Fail(KernelError::IndexOutOfRange);
    // A voice module that no connection used yet and whose block names type 7
    // needs an instance of its own in every voice that plays the program. No
    // instance pool holds type 7, so while voices play such an add is refused
    // before anything changes.
    if (catalogue.slots[destination].kind == SlotKind::Voice && destination != source &&
        manager.modulePosition[destination] < 0) {
        const uint8_t* block = program.SlotBlock(destination);
        bool voicesPlay = false;
        for (const ModularVoice& voice : mModularVoices)
            voicesPlay = voicesPlay || PlaysProgram(voice);
        if (block && block[10] == kDestinationInstanceType && voicesPlay)
            return Fail(kNoDestinationInstance);
    }
    // Must be sampled before the insertion, which gives an unused source its position.
    const bool sourceWasUsed = manager.modulePosition[source] >= 0;
    const int previousVoiceModules = manager.voiceModuleCount;
    int8_t remap[kKernelMaxSlots];
    uint8_t position = 255;
    if (!manager.InsertConnection(position, connection, remap))
        return -1;
    const int index = position;
    if (source < 19)
        AdjustFans(program.SlotBlock(source), 0, 1);
    if (connection.destinationSlot < 19)
        AdjustFans(program.SlotBlock(connection.destinationSlot), 1, 0);

    RemapProgramModules(remap, previousVoiceModules);
    const SlotKind kind = catalogue.slots[source].kind;
    const int newPosition = manager.modulePosition[source];
    const uint32_t type = catalogue.slots[source].type;

    // Returns the item behind the source port. A port that already feeds another connection keeps
    // its item, so all its readers share one; otherwise an audio or control item is allocated by
    // signal code. The caller adds the reference for the new connection.
    auto portItem = [&](KernelModule* module) -> SignalItem* {
        uint32_t count = 0;
        SignalItem** ports = Wiring::PortArray(module, &count);
        if (!ports || connection.SourcePort() >= count)
            return nullptr;
        SignalItem*& port = ports[connection.SourcePort()];
        if (!port || port == &DefaultControlItem()) {
            port = IsAudioSignalCode(connection.SignalCode()) ? g.signalPool->AllocateAudioItem()
                                                              : g.signalPool->AllocateControlItem();
            if (!port) {
                ResetPortItem(module, connection.SourcePort());
                g.Fail(0xD000F);
                return nullptr;
            }
        }
        return port;
    };
    // Moves entries from index upward by one, so inserting at 2 sends 2, 3 and 4 to 3, 4 and 5.
    // The opened place is nulled, because the move leaves a duplicate of the old pointer in it.
    auto openPlace = [&](SignalItem** signals) {
        std::memmove(signals + index + 1, signals + index,
                     sizeof(SignalItem*) * static_cast<size_t>(kKernelConnectionCapacity - index - 1));
        signals[index] = nullptr;
    };

    openPlace(program.signals);
    for (ModularVoice& voice : mModularVoices)
        if (PlaysProgram(voice))
            openPlace(voice.signals);

    if (kind == SlotKind::Program) {
        const int p = newPosition - manager.voiceModuleCount;
        if (p < 0 || p >= Program::kModules)
            return Fail(KernelError::IndexOutOfRange);
        if (!sourceWasUsed && !program.modules[p]) {
            KernelModule* created[1] = {};
            ModuleInstancePool* pool = g.instancePools->ForType(type);
            void* memory = pool ? pool->Allocate() : nullptr;
            if (!memory)
                return Fail(0xC000C);
            // Types 47 and 29 need their derived classes constructed in the pool memory; the rest
            // use the plain module. The type number then goes into the upper half of typeWord, so
            // type 29 with bit 28 set gives 0x101D0000.
            created[0] = type == 47   ? static_cast<KernelModule*>(new (memory) PerformanceModule())
                         : type == 29 ? static_cast<KernelModule*>(new (memory) TimedChannels())
                                      : new (memory) KernelModule();
            created[0]->typeWord = type << 16 | 1u << 28;
            program.modules[p] = created[0];
            Wiring::InitialiseModule(created[0], program.SlotBlock(source), 0, g);
        }
        SignalItem* item = portItem(program.modules[p]);
        if (!item)
            return -1;
        item->AddReference();
        program.signals[index] = item;
        for (ModularVoice& voice : mModularVoices)
            if (PlaysProgram(voice))
                voice.signals[index] = item;
    }
    for (ModularVoice& voice : mModularVoices) {
        if (!PlaysProgram(voice))
            continue;
        // Done even when the source is not a voice module, because the destination may have gained
        // a position and shifted the others. Only after it does newPosition index the right entry.
        RemapVoiceModules(voice, remap);
        if (kind != SlotKind::Voice)
            continue;
        // Bound by reference so that a newly built instance lands directly in the voice's array. A
        // null entry means this voice had no module for the source yet.
        KernelModule*& module = voice.modules[newPosition];
        if (!module) {
            ModuleInstancePool* pool = g.instancePools->ForType(type);
            void* memory = pool ? pool->Allocate() : nullptr;
            if (!memory)
                return Fail(0xC000C);
            module = new (memory) KernelModule();
            module->typeWord = type << 16 | 1u << 28;
            Wiring::InitialiseModule(module, program.SlotBlock(source), voice.Index(), g);
        }
        SignalItem* item = portItem(module);
        if (item) {
            item->AddReference();
            voice.signals[index] = item;
        }
    }
    mChangeFlags |= 1u << 17;
    return index;
}

// A running program has live module and signal arrays that must follow the table, so the change
// takes the live path and its index is reduced to 0 or -1. Otherwise the base handles it.
int32_t SoftwareAudioKernel::CompleteConnectionChange(uint32_t word, const uint32_t* change)
{
    uint16_t argument = 0;
    const ModuleConnection connection = UnpackConnectionChange(change, &argument);
    if (ProgramActive(0) && ProgramRunning(0))
        return LiveAddConnection(connection) < 0 ? -1 : 0;
    return KernelBase::CompleteConnectionChange(word, change);
}

} // namespace Norvane
