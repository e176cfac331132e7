/*
 * Takes messages from a word ring and turns them into changes of one program, its voices and its
 * connection table. ProcessMessages reads a header word, Dispatch consumes the payload that
 * belongs to it, and some handlers push a follow-up message to the front of the ring so that a
 * second step runs next. Starting, loading and silencing a program are spread over time: handlers
 * set state bits in the program record, and StepPartState moves the state on once the awaited
 * condition holds. MIDI words take the same road, with note-offs parked in a queue while sustain
 * is on. Initialise must run before messages are processed, because it creates the program the
 * handlers use.
 */
#include "KernelBase.h"

#include <cstring>

namespace Norvane {

using namespace ProgramStateBits;

namespace {

constexpr uint32_t kMultiRecordOffset = 32;
constexpr uint32_t kSettingsRecordOffset = 128;

// Copying the bytes avoids any alignment demand on the block; the value is in the machine's own
// byte order.
uint32_t ReadWord(const uint8_t* block, uint32_t byteOffset)
{
    uint32_t value;
    std::memcpy(&value, block + byteOffset, sizeof(value));
    return value;
}

void WriteFloat(uint8_t* block, uint32_t byteOffset, float value)
{
    std::memcpy(block + byteOffset, &value, sizeof(value));
}

// In modes 2 to 6 the voices are started as part of loading, and StepPartState passes through
// state 10 to wait for them.
bool SimpleMode(uint32_t mode)
{
    return mode >= 2 && mode <= 6;
}

// Payload words that a code takes before any length it declares itself.
uint32_t FixedPayload(uint32_t code, uint32_t word)
{
    switch (code) {
    case 12:
    case 13:
    case 14:
    case 44:
    case 26:
    case 51:
    case 78:
    case 99:
    case 27:
    case 34:
    case 35:
    case 36:
    case 69:
    case 71:
    case 72:
    case 82:
    case 98:
        return 1;
    case 15:
        return 11;
    case 16:
        return 7;
    case 25:
        return 2;
    // Code 84 has two words, plus as many as its second data value says when the header's top byte
    // is not zero.
    case 84:
        return 2 + (word >= 0x1000000 ? MessageData2(word) : 0);
    case 95:
        return 3;
    default:
        return 0;
    }
}

} // namespace

// Reserves the event and its 8-byte header in one piece and returns the address just behind the
// header, where the caller writes its size bytes. The size is stored low byte first: 300 becomes
// 0x2C, 0x01. A null result means nothing was reserved.
void* KernelMessenger::PostModuleEvent(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e, uint16_t size)
{
    auto* header = static_cast<uint8_t*>(AllocateOutgoing(static_cast<uint32_t>(size) + 8, 38));
    if (!header)
        return nullptr;
    header[0] = 38;
    header[1] = a;
    header[2] = b;
    header[3] = c;
    header[4] = d;
    header[5] = e;
    header[6] = static_cast<uint8_t>(size & 0xFF);
    header[7] = static_cast<uint8_t>(size >> 8);
    return header + 8;
}

KernelBase::KernelBase(const KernelConfig& config)
    : mConfig(config), mMidiRing(config.midiRingWords), mRing(config.messageRingWords)
{
    // The program count is pulled into 1..kKernelProgramRecords, whereas a voice count outside its
    // range, negative ones included, becomes the maximum. The arrays have fixed sizes, so later
    // loops rely on these limits.
    if (mConfig.programCount < 1)
        mConfig.programCount = 1;
    if (mConfig.programCount > kKernelProgramRecords)
        mConfig.programCount = kKernelProgramRecords;
    if (mConfig.voiceCount < 0 || mConfig.voiceCount > kKernelMaxVoices)
        mConfig.voiceCount = kKernelMaxVoices;
    mGlobals = &mOwnGlobals;
    mGlobals->voiceCount = mConfig.voiceCount;
    mGlobals->voicePool.Reset(mConfig.voiceCount);
    for (int i = 0; i < kKernelMaxVoices; ++i) {
        mVoices[i] = &mOwnVoices[i];
        mOwnVoices[i].Reset(static_cast<uint32_t>(i));
    }
    mBudget.voices = mConfig.voiceCount;
    // The largest int32 value stands for no limit until a real budget is set; ProgramReady
    // compares against it in 64 bits.
    for (int32_t& cost : mBudget.costs)
        cost = 0x7FFFFFFF;
}

KernelBase::~KernelBase() = default;

ProgramSettings KernelBase::ReadProgramSettings(uint32_t programIndex) const
{
    ProgramSettings settings;
    // The header word packs a flag in bit 16, the polyphony limit in bits 17-23 and the voice mode
    // in bits 24-27. 0x03090000 gives flag 1, limit 4 and mode 3. An index whose word would lie
    // beyond the global block leaves these three at their defaults, while the note options below
    // apply to any index.
    const uint32_t offset = kMultiRecordOffset + 32 + 32 * programIndex;
    if (offset + 4 <= KernelModuleTable::kGlobalBlockBytes) {
        const uint32_t header = ReadWord(mGlobals->moduleTable.globalBlock, offset);
        settings.headerFlag = (header >> 16) & 1;
        settings.polyphonyLimit = (header >> 17) & 0x7F;
        settings.voiceMode = (header >> 24) & 0xF;
    }
    settings.keyPriority = noteOptions.keyPriority;
    settings.channelByte = noteOptions.channelByte;
    settings.perVoicePressure = noteOptions.perVoicePressure;
    return settings;
}

// Needs both bits: the modules are loaded and notes are let in. The index is not checked here, so
// callers test it with ValidProgramIndex first or pass 0.
bool KernelBase::ProgramActive(uint32_t programIndex) const
{
    const uint32_t state = mRecords[programIndex].state;
    return (state & kLoaded) && (state & kEnabled);
}

// State 11 is where a start or an all-notes-off ends in StepPartState. It is separate from
// ProgramActive, which looks at the loaded and enabled bits.
bool KernelBase::ProgramRunning(uint32_t programIndex) const
{
    return (mRecords[programIndex].state & kStateMask) == 11;
}

// Entries 0-1 are the delay blocks and 2-4 the three pools; Initialise depends on this order when
// it takes its baseline from entry 2 onwards.
void KernelBase::StoreSnapshot(uint32_t programIndex)
{
    uint16_t* snapshot = mRecords[programIndex].snapshot;
    snapshot[0] = mGlobals->delayBlocksInUse[0];
    snapshot[1] = mGlobals->delayBlocksInUse[1];
    snapshot[2] = mGlobals->poolInUse[0];
    snapshot[3] = mGlobals->poolInUse[1];
    snapshot[4] = mGlobals->poolInUse[2];
}

int32_t KernelBase::Initialise()
{
    uint8_t* global = mGlobals->moduleTable.globalBlock;
    const float settings[6] = {0.0f, 1.0f, 1.0f, 120.0f, 1.0f, 0.0f};
    for (int i = 0; i < 6; ++i)
        WriteFloat(global, kSettingsRecordOffset + 16 + 4 * static_cast<uint32_t>(i), settings[i]);
    mGlobals->kernel = this;
    if (SetUpGlobalModules() < 0)
        return -1;
    // Taken after the global modules are set up and before the program exists, so the baseline
    // holds what the global modules alone use.
    StoreSnapshot(0);
    mBaseline.voices = 0;
    for (int i = 0; i < 3; ++i)
        mBaseline.costs[i] = mRecords[0].snapshot[2 + i];

    Program* program = CreateProgram();
    if (!program)
        return -1;
    mPrograms[0] = program;
    program->programBlock = mGlobals->moduleTable.programArea;
    mRecords[0].sustain = 0;
    program->Init(0, mGlobals);

    // Each voice gets its own control and audio buffer for good, and begins without a program.
    for (int i = 0; i < mGlobals->voiceCount; ++i) {
        Voice* voice = mVoices[i];
        voice->globals = mGlobals;
        voice->controlBuffer = mControlBuffers[i];
        voice->audioBuffer = mAudioBuffers[i];
        voice->Reset(static_cast<uint32_t>(i));
        mGlobals->voiceProgram[i] = static_cast<int32_t>(kNoProgram);
    }
    return 0;
}

void KernelBase::SetSampleRate(float rate)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative rates.
    // An unchanged rate returns early and spares the modules a needless update.
    if (!(rate > 0.0f) || rate == mGlobals->sampleRate)
        return;
    mGlobals->SetSampleRate(rate);
    for (uint32_t slot = 0; slot < static_cast<uint32_t>(mConfig.catalogue->slotCount); ++slot) {
        if (void* module = GlobalModuleAtSlot(slot))
            ModuleSampleRateHook(slot, module);
        // The program is still null before Initialise, so the rate may be set that early.
        if (mPrograms[0])
            if (void* module = mPrograms[0]->GetModuleAtSlot(slot))
                ModuleSampleRateHook(slot, module);
    }
}

bool KernelBase::Post(const uint32_t* words, uint32_t count)
{
    // Words become visible to the reader at Commit, so a message that does not fit is refused
    // whole and never seen in part.
    if (mRing.Append(words, count) < 0)
        return false;
    mRing.Commit();
    return true;
}

// The pushed message is the next one read, ahead of everything already waiting. Two-step
// operations depend on that: no queued message can come between the steps.
int32_t KernelBase::PushFrontOrFail(const uint32_t* words, uint32_t count, uint32_t error)
{
    if (mRing.PushFront(words, count) < 0)
        return Fail(error);
    mRing.Commit();
    return 0;
}

// Fills mScratch from its start, overwriting the previous payload. A handler that reads more from
// the ring must first copy out what it still needs.
bool KernelBase::ReadPayload(uint32_t n)
{
    if (n > kScratchWords || static_cast<uint32_t>(mRing.Used()) < n) {
        DropTruncated();
        return false;
    }
    mRing.Read(mScratch, n);
    return true;
}

void KernelBase::DropTruncated()
{
    // Messages are committed whole, so everything committed after a short
    // header belongs to it.
    mRing.Skip(static_cast<uint32_t>(mRing.Used()));
    mGlobals->Fail(KernelError::TruncatedMessage);
}

int32_t KernelBase::ProcessMessages()
{
    int32_t result = 0;
    while (mRing.Used() > 0) {
        uint32_t head = 0;
        mRing.Peek(head);
        // The header is only peeked at here, so a refused message stays in the ring and can be
        // tried again on a later call.
        if (AcceptMessage(head) < 0)
            return -2;
        const uint32_t word = mRing.ReadWord();
        result = Dispatch(word);
        // Leaves the loop at the first failure with later messages still queued. On success the
        // result of the last message is returned, which can be positive, as for code 27.
        if (mGlobals->fatal || result < 0)
            return -1;
        StoreSnapshot(0);
    }
    return result;
}

int32_t KernelBase::ConnectionValueChange(uint32_t operation, uint32_t index, uint32_t value, uint32_t data1)
{
    // A refused index records its error in the table; the loop goes on.
    ModuleManager& manager = mPrograms[0]->manager;
    const int32_t i = static_cast<int32_t>(index);
    switch (operation) {
    case 8:
        manager.SetAmountAt(i, static_cast<int16_t>(value & 0xFFFF));
        break;
    case 9:
        manager.SetPolarityAt(i, value);
        break;
    case 10:
        manager.SetSecondValueAt(i, static_cast<int16_t>(value & 0xFFFF));
        break;
    default:
        break;
    }
    return 0;
}

int32_t KernelBase::CompleteConnectionChange(uint32_t word, const uint32_t* change)
{
    uint16_t argument = 0;
    const ModuleConnection connection = UnpackConnectionChange(change, &argument);
    // 255 asks the table to search the sorted place itself. A full table or an equal key makes the
    // insertion fail, and Dispatch passes that on as -1.
    uint8_t position = 255;
    return mPrograms[0]->manager.InsertConnection(position, connection, nullptr) ? 0 : -1;
}

// Reads the fixed payload for the code, then acts on it or hands the word to another handler. A
// negative result stops ProcessMessages; zero or more lets it go on.
int32_t KernelBase::Dispatch(uint32_t word)
{
    const uint32_t code = MessageCode(word);
    const uint32_t g = MessageProgramByte(word);
    const uint32_t d1 = MessageData1(word);
    const uint32_t d2 = MessageData2(word);
    const uint32_t programNumber = g & 0x7F;
    // The kernel's one program answers to 0 (the program in general) and 1.
    const uint32_t programIndex = programNumber == 0 ? 0 : programNumber - 1;

    // No payload has been read for these codes, so the handler has to take its own words from the
    // ring.
    if (code < 12 || code > 101) {
        return HandleOther(word);
    }
    // The payload is consumed before any case can return early. Left in the ring, its words would
    // be read as the headers of the next messages.
    const uint32_t fixed = FixedPayload(code, word);
    if (fixed > 0 && !ReadPayload(fixed))
        return -1;
    // Meaningful only for codes with a payload; for the others it still holds words of an earlier
    // message.
    const uint32_t payload = mScratch[0];

    switch (code) {
    case 12: {
        float value;
        std::memcpy(&value, &payload, sizeof(value));
        TimedValueHook(word >> 8, value);
        return 0;
    }
    case 13:
    case 14:
    case 44:
        if (!ProgramActive(0))
            return 0;
        // The codes map to the operations of ConnectionValueChange: 13 sets the amount, 14 the
        // second value and 44 the polarity, each at table index d2.
        return ConnectionValueChange(code == 13 ? 8 : code == 14 ? 10 : 9, d2, payload, d1);
    // Adding a connection takes two steps. The 11 words hold the wire record, an argument in word
    // 4 and six costs in words 5-10. The resources are replanned here, and the insertion follows
    // as message 95, a header and three packed words, matching the 3 that FixedPayload gives for
    // 95. If replanning fails, the table is left untouched.
    case 15: {
        if (!ValidProgramIndex(programIndex))
            return Fail(KernelError::IndexOutOfRange);
        if (!ProgramActive(programIndex))
            return 0;
        ConnectionWireRecord record;
        std::memcpy(record.bytes, mScratch, sizeof(record.bytes));
        ModuleConnection connection;
        if (!DecodeConnection(record, *mConfig.catalogue, connection))
            return Fail(KernelError::IndexOutOfRange);
        uint32_t costs[6];
        std::memcpy(costs, mScratch + 5, sizeof(costs));
        const uint16_t argument = static_cast<uint16_t>(mScratch[4] & 0xFFFF);
        if (ReplanResources(programIndex, costs) < 0)
            return -1;
        uint32_t message[4];
        message[0] = MakeMessage(95, g, d1, d2);
        PackConnectionChange(connection, argument, message + 1);
        return PushFrontOrFail(message, 4, KernelError::ConnectionPushFront);
    }
    case 16:
        if (!ValidProgramIndex(programIndex))
            return Fail(KernelError::IndexOutOfRange);
        if (!ProgramActive(programIndex))
            return 0;
        return ReplanResources(programIndex, mScratch + 1);
    case 18:
    case 96:
    case 97:
    case 101:
        return HandleMidiWord(code, word);
    case 20:
        mRecords[0].state &= ~kEnabled;
        return 0;
    case 21:
        mRecords[0].state |= kEnabled;
        return 0;
    case 25: {
        // Slot and size are copied out first because the block itself is read over them in
        // mScratch.
        const uint32_t slot = mScratch[0];
        const uint32_t byteCount = mScratch[1];
        const uint32_t words = byteCount / 4;
        if (words > static_cast<uint32_t>(mRing.Used())) {
            DropTruncated();
            return -1;
        }
        // The block is skipped before failing, so the ring stands at the next header again.
        if (words > kScratchWords || !mConfig.catalogue->ValidSlot(static_cast<int>(slot))) {
            mRing.Skip(words);
            return Fail(KernelError::IndexOutOfRange);
        }
        mRing.Read(mScratch, words);
        return LoadModuleBlock(d1, slot, mScratch, byteCount);
    }
    case 26:
    case 51:
    case 78:
        return AssignVoices(word, payload, code);
    case 99:
        if (payload == 0)
            return 0;
        // Bit v of the payload stands for voice v, so 5 addresses voices 0 and 2. One 32-bit word
        // carries the mask, which means voice numbers must stay below 32.
        for (int v = 0; v < mGlobals->voiceCount; ++v)
            if (payload & (1u << v)) {
                mVoices[v]->SetKey(d1);
                mVoices[v]->SetVelocity(d2);
            }
        return 0;
    case 27: {
        // The nibble is used directly as an index, unlike programIndex, which counts from 1.
        const uint32_t index = (word >> 8) & 0xF;
        if (!ValidProgramIndex(index) || !ProgramRunning(index) || payload == 0)
            return 1;
        for (int v = 0; v < mGlobals->voiceCount; ++v)
            if (payload & (1u << v)) {
                mVoices[v]->SetState(kVoiceReleaseAsked);
                mVoices[v]->SetKey(d1);
            }
        return 1;
    }
    case 33: {
        if (!ValidProgramIndex(programIndex))
            return Fail(KernelError::IndexOutOfRange);
        const uint32_t state = mRecords[programIndex].state;
        // A start is possible when the program was reset or is loaded and enabled. Otherwise the
        // word goes back to the end of the ring, so messages already waiting can finish the load
        // first. Fifteen tries in a row are put back; the sixteenth gives up with
        // ProgramStartRetry.
        if ((state & kResetMarker) || ProgramActive(programIndex)) {
            mStartRetries = 0;
            return StartProgram(programNumber, g >> 7, d1 << 8 | d2);
        }
        ++mStartRetries;
        if (mStartRetries >= 16 || mRing.AppendWord(word) < 0) {
            mStartRetries = 0;
            return Fail(KernelError::ProgramStartRetry);
        }
        return 0;
    }
    case 34:
        return 0;
    case 35: {
        const int32_t result = ProgramReady(programNumber, g >> 7, d1);
        if (programNumber != 0 && ValidProgramIndex(programIndex)) {
            // Each 16-bit half is stored times 256: payload 0x00020001 gives 0x100 and 0x200.
            mRecords[programIndex].costValues[0] = (payload & 0xFFFF) << 8;
            mRecords[programIndex].costValues[1] = (payload >> 8) & 0xFFFF00;
        }
        return result;
    }
    case 36:
        if (d1 > 2)
            return Fail(KernelError::IndexOutOfRange);
        // Maps 0..16256, which is 127 * 128, to -0.5..0.5, so 8128 gives 0. The low half goes to
        // the first controller row and the high half to the second.
        mGlobals->programControllers[0][d1] = static_cast<float>((payload & 0xFFFF) / 16256.0 - 0.5);
        mGlobals->programControllers[1][d1] = static_cast<float>((payload >> 16) / 16256.0 - 0.5);
        return 0;
    case 45:
        AllNotesOff(programNumber);
        return 0;
    case 49:
        // Voices are asked to release rather than stopped, and free ones are left alone.
        for (int v = 0; v < mGlobals->voiceCount; ++v)
            if (!mVoices[v]->FreeBit())
                mVoices[v]->SetState(kVoiceReleaseAsked);
        return 0;
    case 66: {
        const uint32_t index = (word >> 8) & 0xF;
        if (ValidProgramIndex(index) && ProgramRunning(index) && mPrograms[index])
            mPrograms[index]->Notify(static_cast<int32_t>(d1));
        return 0;
    }
    case 69:
        mGlobals->globalController = static_cast<float>(payload / 16256.0 - 0.5);
        return 0;
    case 71:
    case 72: {
        // The length byte counts 4 units of overhead plus the 16-bit data units, two to a ring
        // word, rounded up. Length 9 leaves 5 units, which occupy 3 words and pass 10 bytes on.
        // Lengths under 4 mean no data.
        const uint32_t length = (payload >> 8) & 0xFF;
        const uint32_t units = length >= 4 ? length - 4 : 0;
        const uint32_t words = (units + 1) / 2;
        if (words > static_cast<uint32_t>(mRing.Used())) {
            DropTruncated();
            return -1;
        }
        mRing.Read(mScratch, words);
        // The hook sees the data first; when it returns true the ordinary write is skipped.
        if (ModuleDataHook(word, payload, mScratch, words))
            return 0;
        return WriteModuleData(word, payload, mScratch, units * 2, code == 72);
    }
    case 74:
        // The reset marker lets code 33 start the now unloaded program and sends StepPartState
        // from state 4 to state 1. The part of the program area ahead of the module area survives.
        mRecords[0].state = (mRecords[0].state | kResetMarker) & ~kLoaded;
        mRecords[0].usage = ResourceUsage{};
        std::memset(mGlobals->moduleTable.programArea + kProgramModuleAreaStart, 0,
                    KernelModuleTable::kProgramAreaBytes - kProgramModuleAreaStart);
        return 0;
    case 76:
        ReleaseVoice(g, d1);
        return 0;
    case 77: {
        mRecords[0].state |= kSetUpStep;
        const int32_t result = ModuleSetupStep(programIndex);
        // With the loaded bit gone the program is inactive, and state 9 waits until code 94 has
        // set the modules up and restored it.
        mRecords[0].state &= ~kLoaded;
        return result;
    }
    case 80:
        if (g == 1 && d1 < static_cast<uint32_t>(mGlobals->voiceCount))
            mVoices[d1]->Stop();
        return 0;
    case 82:
        // Here g itself is the index, with no step down by one.
        if (!ValidProgramIndex(g))
            return Fail(KernelError::IndexOutOfRange);
        mRecords[g].costValues[0] = (payload & 0xFFFF) << 8;
        mRecords[g].costValues[1] = (payload >> 8) & 0xFFFF00;
        return 0;
    case 84:
        return ApplyModuleParameters(word, mScratch, fixed);
    case 85: {
        const int32_t sustain = d1 != 0;
        // Acts on changes only. Letting go sends the parked note-offs on, oldest first.
        if (sustain != mRecords[0].sustain) {
            mRecords[0].sustain = sustain;
            mRecords[0].sustainChanged = true;
            if (!sustain)
                ReleaseHeldNotes();
        }
        return 0;
    }
    case 90:
        mFlag90 = g != 0;
        return 0;
    case 94: {
        const uint32_t index = d1 == 0 ? 0 : d1 - 1;
        if (!ValidProgramIndex(index))
            return Fail(KernelError::IndexOutOfRange);
        const int32_t result = SetUpProgramModules(index);
        if (result >= 0) {
            // The start count is cleared before StartVoices, since state 10 treats zero as all
            // voices started.
            mRecords[index].state |= kLoaded;
            SetStartCount(index, 0);
            if (SimpleMode(ReadProgramSettings(index).voiceMode) && StartVoices(index) < 0)
                return -1;
        }
        // Set even when the set-up failed, so StepPartState can leave state 4 for state 9; there
        // it waits for the loaded bit.
        mRecords[index].state |= kLoadRequest;
        return result < 0 ? -1 : 0;
    }
    case 95:
        return CompleteConnectionChange(word, mScratch) < 0 ? -1 : 0;
    case 98:
        if (!ValidProgramIndex(g))
            return Fail(KernelError::IndexOutOfRange);
        mRecords[g].grantedMask = payload;
        // The count is the number of granted voices: mask 0xB gives 3.
        SetStartCount(g, static_cast<uint32_t>(BitCount(payload)));
        mRecords[g].state |= kVoiceMaskGiven;
        return 0;
    case 100:
        if (!ValidProgramIndex(programIndex))
            return Fail(KernelError::IndexOutOfRange);
        return StartVoices(programIndex);
    // These codes are accepted and do nothing, whereas an unlisted code goes to HandleOther and
    // may be reported as unknown.
    case 59:
    case 67:
    case 68:
    case 75:
    case 81:
        return 0;
    default:
        return HandleOther(word);
    }
}

int32_t KernelBase::HandleOther(uint32_t word)
{
    // A handler that recorded its own error (a short payload) keeps it.
    const uint32_t before = mGlobals->errorStatus;
    if (HandleMessage(word) >= 0)
        return 0;
    if (mGlobals->errorStatus == before)
        mGlobals->Fail(KernelError::UnknownMessage);
    return -1;
}

int32_t KernelBase::HandleMidiWord(uint32_t code, uint32_t word)
{
    const uint32_t kind = MidiStatusKind(word);
    const uint32_t mask = MidiProgramMask(word);
    const uint32_t d1 = MessageData1(word);
    const uint32_t d2 = MessageData2(word);
    // Notes under code 101 are ignored altogether. For the other codes TrackKey runs even when
    // PushNote drops the note, so the held keys stay right while a program starts.
    if (code != 101 && (kind == 8 || kind == 9)) {
        PushNote(word);
        TrackKey(word);
    }
    const bool masked = mask & 1;
    switch (kind) {
    case 0xA:
        if (masked && ProgramActive(0) && mPrograms[0])
            mPrograms[0]->PolyPressure(d1, static_cast<float>(d2 * 0.007874016 - 0.5));
        return 0;
    case 0xB:
        switch (d1) {
        case 1:
        case 4:
        case 16:
        case 33:
        case 36:
        case 48:
            if (masked && ProgramRunning(0) && mPrograms[0])
                mPrograms[0]->ControlChange(d1, d2);
            return 0;
        case 49:
            if (masked && ProgramRunning(0) && mPrograms[0])
                mPrograms[0]->ApplyPerformanceInput(Program::kSlotEight,
                                                    static_cast<double>(static_cast<uint64_t>(d2) << 32));
            return 0;
        case 64:
            if (masked) {
                // Any value other than 0 counts as pedal down, so 1 sustains just as 127 does.
                const int32_t sustain = d2 != 0;
                if (sustain != mRecords[0].sustain) {
                    mRecords[0].sustain = sustain;
                    mRecords[0].sustainChanged = true;
                    if (!sustain)
                        ReleaseHeldNotes();
                }
            }
            return 0;
        case 120:
        case 123:
            AllNotesOff(0);
            return 0;
        default:
            return 0;
        }
    case 0xD:
        SetChannelPressure(mask, d1);
        return 0;
    case 0xE:
        // Joins two 7-bit halves, low half first: d1 = 0 and d2 = 64 give 8192, the centre.
        SetPitchBend(mask, d1 | d2 << 7);
        return 0;
    case 0xF:
        switch ((word >> 8) & 0xFF) {
        case 0xF8: {
            // MIDI sends 24 clocks per quarter note, so the counter returns to 0 once per quarter.
            mClockCounter = (mClockCounter + 1) % 24;
            // The time since the last clock enters a four-entry history, whose mean smooths the
            // jitter of single clocks.
            mClockHistory[0] = mClockHistory[1];
            mClockHistory[1] = mClockHistory[2];
            mClockHistory[2] = mClockHistory[3];
            mClockHistory[3] = mClockAccumulator;
            mClockAccumulator = 0.0f;
            const float sum = mClockHistory[0] + mClockHistory[1] + mClockHistory[2] + mClockHistory[3];
            if (sum > 0.0f && mGlobals->samplePeriod > 0.0f) {
                // With a mean of 31.25 and a period of 1/48000 s, a quarter lasts 31.25 * 768 /
                // 48000 = 0.5 s, which gives a tempo of 120.
                const float tempo = 60.0f / (sum * 0.25f * mGlobals->samplePeriod * 768.0f);
                mTempo[0] = mTempo[1] = tempo;
            }
            return 0;
        }
        case 0xFA:
            mPlaying = 1;
            return 0;
        case 0xFC:
            mPlaying = 0;
            TransportStopHook();
            return 0;
        case 0xFB:
            TransportContinueHook();
            return 0;
        default:
            return 0;
        }
    default:
        return 0;
    }
}

int32_t KernelBase::PushNote(uint32_t word)
{
    // While a program start holds notes they are dropped, not stored for later.
    if (mAllProgramsHold || mProgramHold)
        return 0;
    QueueNote(word);
    return 1;
}

int32_t KernelBase::QueueNote(uint32_t word)
{
    // A note-on with velocity 0 is a note-off, as MIDI defines it.
    const bool noteOff = MidiStatusKind(word) == 8 || MessageData2(word) == 0;
    if (!ProgramActive(0))
        return 0;
    const uint32_t filter = ReadProgramSettings(0).channelByte >> 4;
    // The upper nibble of the channel byte selects a channel counted from 1, and 0 lets all
    // through. 0x30 accepts words whose channel nibble is 2.
    if (filter != 0 && filter != ((word >> 8) & 0xF) + 1)
        return 0;
    if (!noteOff || !mRecords[0].sustain)
        return HandleNote(word, 0);
    uint32_t oldest = 0;
    // The queue has 32 places and holds at most 31 note-offs. When it is full the oldest leaves to
    // make room and is carried out at once, so no note-off is lost.
    const bool full = mSustainCount >= 31;
    if (full) {
        oldest = mSustainQueue[mSustainRead];
        mSustainRead = (mSustainRead + 1) & 31;
        --mSustainCount;
    }
    mSustainQueue[mSustainWrite] = word;
    mSustainWrite = (mSustainWrite + 1) & 31;
    ++mSustainCount;
    if (full)
        HandleNote(oldest, 0);
    return 0;
}

void KernelBase::ReleaseHeldNotes()
{
    // The entry is removed before its note is handled, so the queue is consistent during the call.
    // HandleNote is called directly because QueueNote could park the word again.
    while (mSustainCount > 0) {
        const uint32_t word = mSustainQueue[mSustainRead];
        mSustainRead = (mSustainRead + 1) & 31;
        --mSustainCount;
        HandleNote(word, 0);
    }
    mRecords[0].sustainChanged = false;
}

void KernelBase::TrackKey(uint32_t word)
{
    const uint32_t key = MessageData1(word);
    const bool noteOn = MidiStatusKind(word) == 9 && MessageData2(word) != 0;
    // A release of a key that is not held changes nothing, so the reference key stays too.
    if ((noteOn ? mHeldKeys.Add(key) : mHeldKeys.Remove(key)) < 0)
        return;
    const uint8_t newest = mHeldKeys.Newest();
    // After the last key is released mLastKey keeps its value. With 60 and then 64 held, releasing
    // 64 makes it 60 again.
    if (newest != HeldKeySet::kNone)
        mLastKey = newest;
    switch (ReadProgramSettings(0).keyPriority) {
    case 1:
        mReferenceKey = mHeldKeys.Lowest();
        break;
    case 2:
        mReferenceKey = mHeldKeys.Highest();
        break;
    default:
        mReferenceKey = mLastKey;
        break;
    }
}

void KernelBase::SetPitchBend(uint32_t programMask, uint32_t value14)
{
    // A build variant may take over the bend entirely; the default hook returns false.
    if (KernelVariant::RoutePitchBend(this, value14))
        return;
    if (!(programMask & 1) || !ProgramRunning(0) || !mPrograms[0])
        return;
    // 8192 becomes 0 and 0 becomes -0.5; the top value 16383 stays just under 0.5.
    if (mPrograms[0]->PerformanceInputsEnabled())
        mPrograms[0]->ApplyPerformanceInput(Program::kBend, (static_cast<double>(value14) - 8192.0) / 16384.0);
}

void KernelBase::SetChannelPressure(uint32_t programMask, uint32_t value7)
{
    const float x = static_cast<float>(value7 * 0.007874016 - 0.5);
    const ProgramSettings settings = ReadProgramSettings(0);
    const bool mono = settings.voiceMode >= 2 && settings.voiceMode <= 5;
    // Modes 2 to 5 match voices against the last key played, the others against the key chosen by
    // the priority setting.
    const uint32_t key = mono ? mLastKey : mReferenceKey;
    for (int v = 0; v < mGlobals->voiceCount; ++v) {
        const uint32_t program = mVoices[v]->ProgramIndex();
        // The index test comes first, as it keeps a voice without a program from reaching the
        // shift and the record lookup.
        if (!ValidProgramIndex(program) || !(programMask & (1u << program)) || !ProgramRunning(program))
            continue;
        if (settings.perVoicePressure && mVoices[v]->Key() == key)
            mGlobals->voicePressure[v] = x;
    }
    if ((programMask & 1) && ProgramRunning(0) && mPrograms[0]) {
        mPrograms[0]->channelPressure = x;
        if (mPrograms[0]->PerformanceInputsEnabled())
            mPrograms[0]->ApplyPerformanceInput(Program::kPressure, x);
    }
}

// Starts a fade instead of cutting the voices. Clearing the enabled bit shuts out new notes, and
// state 14 with a countdown of 4 lets StepPartState release the voices later and enable the
// program again. Program numbers 0 and 1 both mean the one program.
void KernelBase::AllNotesOff(uint32_t program)
{
    if (program > 1 || !ProgramActive(0))
        return;
    Program* p = mPrograms[0];
    if (p)
        p->Notify(0);
    mRecords[0].state &= ~kEnabled;
    if (p) {
        p->notes.Clear(0);
        p->flags |= Program::kFlagFading;
    }
    SetState(0, 14);
    SetCountdown(0, 4);
}

// Begins the change of program: holds incoming notes, starts the fade and enters state 2.
// StepPartState does the rest over later calls. It is accepted from states 1 and 11, so a change
// already under way is not restarted.
int32_t KernelBase::StartProgram(uint32_t program, uint32_t flag, uint32_t data)
{
    StoreSnapshot(0);
    const uint32_t index = program == 0 ? 0 : program - 1;
    if (!ValidProgramIndex(index))
        return Fail(KernelError::IndexOutOfRange);
    if (program == 0) {
        mAllProgramsHold = 1;
        mProgramHold = 0;
    } else {
        mProgramHold = 1;
        mAllProgramsHold = 0;
        mStartingProgram = static_cast<uint8_t>(index);
    }
    ProgramRecord& record = mRecords[index];
    record.state &= ~(kVoiceMaskGiven | 0x1F0u);
    record.sustain = 0;
    record.sustainChanged = false;
    // Parked note-offs are discarded; the voices they belong to are released together at the end
    // of the fade.
    mSustainCount = mSustainRead = mSustainWrite = 0;
    mSustainProgram = static_cast<uint8_t>(index);
    Program* p = mPrograms[index];
    if (p)
        p->flags |= Program::kFlagFading;
    const uint32_t state = record.state & kStateMask;
    if (state != 11 && state != 1)
        return Fail(program >= 1 ? KernelError::ProgramStartState : KernelError::ProgramStartStateAll);
    SetState(index, 2);
    SetCountdown(index, 4);
    if (p)
        p->flags = (p->flags & ~0xFu) | index;
    // Kept now, because state 3 clears the usage once the old program has stopped.
    record.previousUsage = record.usage;
    ProgramStartHook(program, flag, data);
    return 0;
}

// Makes at most one transition per call. A start runs 2, 6, 3, 4, 9 and then 11, or 10 and 11 in
// the simple modes; all-notes-off runs 14, 8 and then the same ending. changed tells that the
// state moved, report that the old usage was given up, and settled that the change has reached its
// end.
void KernelBase::StepPartState(bool& changed, bool& report, bool& settled)
{
    changed = report = settled = false;
    ProgramRecord& record = mRecords[0];
    Program* p = mPrograms[0];
    const uint32_t state = record.state & kStateMask;
    const bool simple = SimpleMode(ReadProgramSettings(0).voiceMode);
    const bool noEntries = mGlobals->voicePool.ProgramMask(0) == 0;
    switch (state) {
    case 2:
    case 12:
    case 14: {
        uint32_t countdown = (record.state >> 20) & 0xF;
        // A countdown of 4 reaches 0 on the fourth call, and the fade has until then to run.
        if (countdown > 0)
            --countdown;
        SetCountdown(0, countdown);
        if (countdown != 0)
            return;
        changed = true;
        if (p) {
            p->flags &= ~Program::kFlagFading;
            // Full gain is restored for whatever plays next, as the fade flag is dropped here as
            // well.
            p->fadeGain = 1.0f;
        }
        ReleaseAllVoices(0);
        SetState(0, state == 2 ? 6 : state == 12 ? 7 : 8);
        return;
    }
    case 3:
        // Waits for the program to report that it has stopped before its resources count as free.
        if (p && (p->flags & Program::kFlagStopped)) {
            changed = true;
            record.usage = ResourceUsage{};
            report = true;
            SetState(0, 4);
        }
        return;
    case 4:
        if (record.state & kResetMarker) {
            changed = settled = true;
            SetState(0, 1);
        } else if (record.state & kLoadRequest) {
            changed = true;
            SetState(0, 9);
        }
        return;
    case 6:
        // The pool must hold no voice of this program before its modules are set up anew. The low
        // byte of the word, 0x4D, is code 77.
        if (noEntries) {
            const uint32_t word = 0x1014D;
            // With no room in the ring the state stays 6, and the next call tries again.
            if (mRing.PushFront(&word, 1) < 0)
                return;
            mRing.Commit();
            changed = true;
            SetState(0, 3);
        }
        return;
    case 7:
    case 8:
        if (!noEntries)
            return;
        changed = true;
        if (simple) {
            // The low byte 0x64 is code 100, which starts the voices. The state moves to 10 only
            // after the push succeeded, or it would wait for voices nobody asked for.
            const uint32_t word = 0x164;
            if (mRing.PushFront(&word, 1) < 0) {
                changed = false;
                return;
            }
            mRing.Commit();
            SetState(0, 10);
        } else {
            record.state |= kEnabled;
            mProgramHold = 0;
            settled = true;
            SetState(0, 11);
        }
        return;
    case 9:
        if (!(record.state & kLoaded))
            return;
        changed = true;
        // No start message is needed here, as code 94 already started the voices when it loaded a
        // program in a simple mode.
        if (simple) {
            SetState(0, 10);
        } else {
            record.state |= kEnabled;
            mProgramHold = 0;
            settled = true;
            SetState(0, 11);
        }
        return;
    case 10:
        // Waits until every voice counted for the start has been dealt with, then lets notes in.
        if (StartCount(0) != 0)
            return;
        changed = true;
        record.state |= kEnabled;
        // Read before mProgramHold is cleared on the next line; afterwards a start of a single
        // program could not be told from an all-notes-off.
        settled = mAllProgramsHold || mProgramHold;
        mProgramHold = 0;
        SetState(0, 11);
        return;
    default:
        return;
    }
}

int32_t KernelBase::ProgramReady(uint32_t program, uint32_t flag, uint32_t data)
{
    if (program < 1)
        return 0;
    const uint32_t index = program - 1;
    if (!ValidProgramIndex(index) || !mPrograms[index])
        return Fail(KernelError::IndexOutOfRange);
    ResourceNeeds needs;
    mPrograms[index]->AddResourceNeeds(0, needs);
    ProgramRecord& record = mRecords[index];
    for (int i = 0; i < 3; ++i) {
        // Added in 64 bits, since the sum could overflow against a limit of 0x7FFFFFFF. All three
        // pools are checked before any is charged, so a refusal leaves the usage as it was.
        const int64_t total = static_cast<int64_t>(record.usage.costs[i]) + needs.counts[i];
        if (total > mBudget.costs[i])
            return Fail(KernelError::AllocateBudget);
    }
    for (int i = 0; i < 3; ++i)
        record.usage.costs[i] += needs.counts[i];
    // The program number is also sent as first data value, from which code 94 takes its index by
    // subtracting one.
    const uint32_t word = MakeMessage(94, program, program);
    if (PushFrontOrFail(&word, 1, KernelError::ProgramReadyPushFront) < 0)
        return -1;
    // Clears bits 1 and 2 and sets bits 0 and 3, so the low four bits read 9 whatever they were,
    // with the higher flags kept. State 9 then waits for the load.
    record.state = (record.state & ~0x6u) | 0x9u;
    return 0;
}

} // namespace Norvane
