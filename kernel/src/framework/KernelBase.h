#pragma once
// The base of the software audio kernel of the older processor generation.
// It owns the message ring and the MIDI input ring, the state of its program
// (the program state word and its state machine), the note input path with its
// sustain delay, the held keys, controller, transport and clock handling, the
// voice table and the link to KernelGlobals.
//
// Everything runs on the audio thread inside the block entry of a derived
// kernel or inside the processor calls that precede it; nothing here locks or
// allocates after construction. Words from the ring are checked before they
// are used as indexes: a message whose declared payload is longer than the
// committed words is dropped with an internal error.

#include "DesignHooks.h"
#include "HeldKeySet.h"
#include "KernelGlobals.h"
#include "KernelRing.h"
#include "ModuleSlots.h"
#include "Program.h"
#include "Voice.h"

#include <cstdint>

namespace Norvane {

// The message ring. A kernel revision whose posters run on another thread than
// its loop builds these sources with NV_KERNEL_THREADED_RING.
#if defined(NV_KERNEL_THREADED_RING)
using KernelMessageRing = SpscKernelRing;
#else
using KernelMessageRing = KernelRing;
#endif

// Capacities and tables of one kernel revision.
struct KernelConfig {
    uint32_t messageRingWords = 131072;
    uint32_t midiRingWords = 32;
    int voiceCount = kKernelMaxVoices;
    int programCount = 1;
    const SlotCatalogue* catalogue = &TineSlotCatalogue();
};

// The settings of a program that the kernel core reads: the program header
// word (flag, polyphony limit, voice mode) and the note options.
struct ProgramSettings {
    uint32_t voiceMode = 1;
    uint32_t polyphonyLimit = 16;
    bool headerFlag = false;
    uint32_t keyPriority = 0;
    uint8_t channelByte = 0;
    bool perVoicePressure = false;
};

struct ResourceUsage {
    int32_t voices = 0;
    int32_t costs[3] = {};
};

// Records per program; only the first is used by a one-program kernel.
struct ProgramRecord {
    uint32_t state = 1u | 0x80u;
    uint32_t grantedMask = 0;
    int32_t sustain = 0;
    bool sustainChanged = false;
    uint32_t costValues[2] = {};
    ResourceUsage usage;
    ResourceUsage previousUsage;
    uint16_t snapshot[5] = {};
};

// The state word of a program.
namespace ProgramStateBits {
constexpr uint32_t kStateMask = 0xF;
constexpr uint32_t kLoaded = 1u << 4;
constexpr uint32_t kSetUpStep = 1u << 5;
constexpr uint32_t kLoadRequest = 1u << 6;
constexpr uint32_t kResetMarker = 1u << 7;
constexpr uint32_t kEnabled = 1u << 8;
constexpr uint32_t kVoiceMaskGiven = 1u << 24;
} // namespace ProgramStateBits

class KernelMessenger {
  public:
    virtual ~KernelMessenger() = default;
    // Reserves an outgoing message of size bytes; null when the channel is closed.
    virtual void* AllocateOutgoing(uint32_t size, uint32_t tag) = 0;
    // An 8-byte header {38, a, b, c, d, e, size} before size bytes; answers the
    // address behind the header, or null.
    virtual void* PostModuleEvent(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e, uint16_t size);
    virtual void EndOfBlockOutgoing() = 0;
    virtual void StartOfBlockOutgoing() = 0;
};

class KernelBase : public KernelMessenger {
  public:
    explicit KernelBase(const KernelConfig& config = KernelConfig());
    ~KernelBase() override;
    KernelBase(const KernelBase&) = delete;
    KernelBase& operator=(const KernelBase&) = delete;

    // Virtual operations after those of KernelMessenger, in order.
    virtual void IdleHook() {}
    virtual void ReleaseHook() {}
    virtual int32_t Initialise();
    virtual int32_t HandleNote(uint32_t word, int32_t unused);
    virtual int32_t AcceptMessage(uint32_t word) { return 0; }
    virtual int32_t Query() { return 0; }
    virtual void ProgramStartHook(uint32_t program, uint32_t flag, uint32_t data) {}
    virtual int32_t ProgramReady(uint32_t program, uint32_t flag, uint32_t data);
    // Answers true when the derived kernel took the module-data write itself.
    virtual bool ModuleDataHook(uint32_t word, uint32_t payload, const uint32_t* data, uint32_t words) { return false; }
    virtual void TimedValueHook(uint32_t id, float value) {}
    virtual void SetSampleRate(float rate);
    virtual int32_t KernelOperation() = 0;
    virtual void TransportStopHook() = 0;
    virtual void TransportContinueHook() = 0;
    virtual int32_t PushNote(uint32_t word);
    virtual void NoteHook() {}
    virtual int32_t DrainMidiInput() = 0;
    virtual Program* CreateProgram() = 0;
    virtual void BlockStartHook() = 0;
    virtual void BlockMiddleHook() = 0;
    virtual void BlockEndHook() = 0;
    virtual int32_t SetUpGlobalModules() = 0;
    virtual void* GlobalModuleAtSlot(uint32_t slot) = 0;
    virtual void SpareHook() {}
    virtual int32_t HandleMessage(uint32_t word) { return -1; }

    // Effects that lie in module blocks, wiring and programs: the module
    // layer overrides these. The bases do what the kernel core can do alone.
    // 13, 14, 44: a value of connection `index` (operation 8 amount, 9 polarity, 10 second value).
    virtual int32_t ConnectionValueChange(uint32_t operation, uint32_t index, uint32_t value, uint32_t data1);
    // 15, 16: new resource costs of the program (six words).
    virtual int32_t ReplanResources(uint32_t programIndex, const uint32_t* costs) { return 0; }
    // 25: byteCount bytes over the whole block of (kind, slot), then its header restored.
    virtual int32_t LoadModuleBlock(uint32_t kind, uint32_t slot, const uint32_t* words, uint32_t byteCount);
    // 71, 72: one data record of a module block; a type-50 record is a chunk
    // of the program's connection table.
    virtual int32_t WriteModuleData(uint32_t word, uint32_t payload, const uint32_t* data, uint32_t byteCount,
                                    bool direct);
    // 77: the program's module manager takes its new connections.
    virtual int32_t ModuleSetupStep(uint32_t programIndex) { return 0; }
    // 84: payload words (indices, values, terminator) for the block named by the word.
    virtual int32_t ApplyModuleParameters(uint32_t word, const uint32_t* payload, uint32_t count);
    // 94: the program builds its module instances; negative on failure.
    virtual int32_t SetUpProgramModules(uint32_t programIndex) { return 0; }
    // The sample-rate hook of one module, run by SetSampleRate for the global
    // and the program module of every slot.
    virtual void ModuleSampleRateHook(uint32_t slot, void* module) {}
    // 95: applies a connection change (three words) to the program's module manager.
    virtual int32_t CompleteConnectionChange(uint32_t word, const uint32_t* change);

    // The program's settings; the base reads the program header word from the
    // Multi record of the global block and the note options from noteOptions.
    virtual ProgramSettings ReadProgramSettings(uint32_t programIndex) const;

    // The parameter block of a slot: kind 0 the global block (slots 19-23),
    // kind 1 the program's module area (slots 0-18); null for anything else.
    uint8_t* ModuleBlock(uint32_t kind, uint32_t slot);
    // The module instance of a slot: kind 0 the kernel's global module, kind 1 the program's.
    void* ModuleInstance(uint32_t kind, uint32_t slot);
    uint32_t ModuleBlockBytes(uint32_t kind, uint32_t slot) const;
    // Owner, the kept run-time bits 0-11, the slot's type, the valid bit, kind, slot and program.
    void RestoreBlockHeader(uint8_t* block, uint32_t kind, uint32_t slot, uint32_t runtimeBits);
    // A data record of a type-49 block: copied into record r; a record with
    // the flag renews the instance's two signal items from the pool.
    int32_t WriteSignalPairRecord(uint32_t area, uint32_t slot, uint8_t* block, uint32_t runtime, const uint32_t* data,
                                  uint32_t byteCount, uint32_t record, uint32_t flag, bool direct);
    // Fan-in and fan-out counts of the program's module blocks from its connection table.
    int32_t RecountFans();

    int32_t ProcessMessages();
    bool Post(const uint32_t* words, uint32_t count);
    bool PostWord(uint32_t word) { return Post(&word, 1); }

    void TrackKey(uint32_t word);
    void SetPitchBend(uint32_t programMask, uint32_t value14);
    void SetChannelPressure(uint32_t programMask, uint32_t value7);
    void AllNotesOff(uint32_t program);
    int32_t StartProgram(uint32_t program, uint32_t flag, uint32_t data);
    void StepPartState(bool& changed, bool& report, bool& settled);
    // Hands the note-offs that waited for the pedal to the note path, oldest first.
    void ReleaseHeldNotes();

    int32_t UpdateNoteVoices(uint32_t mode, NoteList& list);
    // Grants up to `wanted` voices to the program: free entries first, then two
    // stealing passes over entries not held by a note. The mask of granted
    // entries goes to *mask.
    int32_t AllocateVoices(uint32_t programIndex, int wanted, bool held, uint8_t priorityClass, uint8_t noteReference,
                           uint32_t* mask);
    int32_t AssignVoices(uint32_t word, uint32_t mask, uint32_t code);
    void ReleaseVoice(uint32_t program, uint32_t voice);
    void ReleaseAllVoices(uint32_t programIndex);
    int32_t StartVoices(uint32_t programIndex);
    // The per-block voice steps: stopped and finished voices give their pool
    // entries back and their notes leave the note list.
    void StepVoices();
    // Called once per block by the block entry: the clock intervals count blocks.
    void CountClockBlock() { mClockAccumulator += 1.0f; }

    // Access for derived kernels and tests.
    KernelMessageRing& MessageRing() { return mRing; }
    KernelRing& MidiRing() { return mMidiRing; }
    KernelGlobals& Globals() { return *mGlobals; }
    const KernelGlobals& Globals() const { return *mGlobals; }
    ProgramRecord& Record(uint32_t programIndex) { return mRecords[programIndex]; }
    Program* ProgramAt(uint32_t programIndex)
    {
        return programIndex < kKernelProgramRecords ? mPrograms[programIndex] : nullptr;
    }
    Voice* VoiceAt(uint32_t voice) { return voice < kKernelMaxVoices ? mVoices[voice] : nullptr; }
    void SetVoice(uint32_t index, Voice* voice) { mVoices[index] = voice; }
    const HeldKeySet& HeldKeys() const { return mHeldKeys; }
    const KernelConfig& Config() const { return mConfig; }
    uint32_t ProgramState(uint32_t programIndex = 0) const { return mRecords[programIndex].state & 0xF; }
    bool ProgramActive(uint32_t programIndex = 0) const;
    bool ProgramRunning(uint32_t programIndex = 0) const;
    bool Holding() const { return mAllProgramsHold || mProgramHold; }
    void ClearAllProgramsHold() { mAllProgramsHold = 0; }
    int32_t Playing() const { return mPlaying; }
    float MeasuredTempo() const { return mTempo[0]; }
    uint32_t LastKey() const { return mLastKey; }
    uint32_t ReferenceKey() const { return mReferenceKey; }
    uint8_t SustainQueueCount() const { return mSustainCount; }
    int32_t StartRetries() const { return mStartRetries; }
    uint8_t SharedModeFlag() const { return mFlag90; }
    void StoreSnapshot(uint32_t programIndex);

    // Note options that the module blocks do not carry here.
    struct NoteOptions {
        uint32_t keyPriority = 0;
        uint8_t channelByte = 0;
        bool perVoicePressure = false;
    } noteOptions;

  protected:
    void AttachGlobals(KernelGlobals* globals) { mGlobals = globals; }
    // Records the error code and answers -1.
    int32_t Fail(uint32_t code)
    {
        mGlobals->Fail(code);
        return -1;
    }
    int32_t Dispatch(uint32_t word);
    int32_t HandleMidiWord(uint32_t code, uint32_t word);
    int32_t HandleOther(uint32_t word);
    int32_t QueueNote(uint32_t word);
    int32_t PushFrontOrFail(const uint32_t* words, uint32_t count, uint32_t error);
    int32_t AppendNoteMessage(uint32_t code, const NoteList& list, const NoteEntry& entry, uint32_t mask);
    int32_t HandleNoteMono(uint32_t mode, NoteList& list, bool noteOn, uint32_t key, uint32_t velocity, bool marker);
    int32_t HandleNotePoly(uint32_t mode, NoteList& list, const ProgramSettings& settings, bool noteOn, uint32_t key,
                           uint32_t velocity, bool marker);
    int32_t ReleaseNoteVoices(NoteList& list, NoteEntry& entry);
    int32_t SpreadVoices(NoteList& list);
    bool ValidProgramIndex(uint32_t index) const { return index < static_cast<uint32_t>(mConfig.programCount); }
    void SetState(uint32_t programIndex, uint32_t state)
    {
        mRecords[programIndex].state = (mRecords[programIndex].state & ~ProgramStateBits::kStateMask) | (state & 0xF);
    }
    void SetCountdown(uint32_t programIndex, uint32_t blocks)
    {
        mRecords[programIndex].state = (mRecords[programIndex].state & ~(0xFu << 20)) | (blocks & 0xF) << 20;
    }
    uint32_t StartCount(uint32_t programIndex) const { return (mRecords[programIndex].state >> 16) & 0xF; }
    void SetStartCount(uint32_t programIndex, uint32_t count)
    {
        mRecords[programIndex].state = (mRecords[programIndex].state & ~(0xFu << 16)) | (count & 0xF) << 16;
    }
    // Reads n committed payload words into the scratch buffer; false (and the
    // message dropped with an internal error) when fewer are there.
    bool ReadPayload(uint32_t n);
    void DropTruncated();

    KernelConfig mConfig;
    KernelGlobals* mGlobals = nullptr;
    Program* mPrograms[kKernelProgramRecords] = {};
    Voice* mVoices[kKernelMaxVoices] = {};
    ProgramRecord mRecords[kKernelProgramRecords];
    ResourceUsage mBaseline;
    ResourceUsage mBudget;

    int32_t mProgramNumber = 1;
    int32_t mPlaying = 0;
    int32_t mClockCounter = 0;
    float mClockHistory[4] = {60.0f, 60.0f, 60.0f, 60.0f};
    float mClockAccumulator = 0.0f;
    float mTempo[2] = {120.0f, 5.0f};
    float mSpareHalf = 0.5f;
    float mSpareTempo = 120.0f;

    uint8_t mSustainCount = 0;
    uint8_t mSustainWrite = 0;
    uint8_t mSustainRead = 0;
    uint8_t mSustainProgram = 0;
    uint32_t mSustainQueue[32] = {};

    KernelRing mMidiRing;
    KernelMessageRing mRing;

    uint8_t mAllProgramsHold = 0;
    uint8_t mProgramHold = 0;
    uint8_t mStartingProgram = 0;
    uint8_t mFlag90 = 0;
    int32_t mStartRetries = 0;

    HeldKeySet mHeldKeys;
    uint32_t mLastKey = 0;
    uint32_t mReferenceKey = 0;

    // Room for the largest payload one message carries: a whole module
    // block of up to 9,216 bytes (the expander's keyboard-follow curves take 8,280).
    static constexpr uint32_t kScratchWords = 2304;
    uint32_t mScratch[kScratchWords] = {};

  private:
    KernelGlobals mOwnGlobals;
    Voice mOwnVoices[kKernelMaxVoices];
    float mControlBuffers[kKernelMaxVoices][40] = {};
    float mAudioBuffers[kKernelMaxVoices][160] = {};
};

} // namespace Norvane
