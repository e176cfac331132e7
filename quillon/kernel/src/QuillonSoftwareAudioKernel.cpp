/*
 * Renders the synth in fixed blocks and applies messages, notes and live connection edits between
 * renders. A block feeds arpeggiator events and MIDI packets in, assigns voices, renders program
 * phase 0, the voices and program phase 1, then handles the message ring. Voices, program and
 * pools meet in the shared mQGlobals, so PostConstruct fills its pointers before use and
 * PreDestruct clears them before the owners go. A failed build leaves mFailed set, and the block
 * call then writes only silence. Live edits copy the old module order, change the table, correct
 * the connection counts, and let program and voices follow.
 */
#include "QuillonSoftwareAudioKernel.h"

#include "CLog.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>
#include <stdexcept>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace Norvane::Quillon {

namespace {

// Bit 15 of the SSE control register flushes denormal results to zero and bit 6 reads denormal
// inputs as zero, so decaying tails do not slow the arithmetic down. The register belongs to the
// thread, which is why every block sets it again instead of the constructor once. Other processors
// keep their mode.
void SetDenormalMode()
{
#if defined(__SSE__) || defined(__x86_64__)
    _mm_setcsr(_mm_getcsr() | 0x8040);
#endif
}

// memcpy allows a word at an unaligned address in a byte record; the word is taken in the
// machine's own byte order.
uint32_t ReadU32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void WriteU32(uint8_t* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}

// Raised when a word taken from the MIDI ring finds no room in the message ring; a full MIDI ring
// itself raises InputQueueFull instead.
constexpr uint32_t kInputEventRingFull = 0x4E0003;

} // namespace

// Evaluated as the argument of the base constructor, before any member of this class exists, so it
// may use constants and the catalogue only.
KernelConfig QuillonSoftwareAudioKernel::Config()
{
    KernelConfig c;
    c.messageRingWords = kRingWords;
    c.midiRingWords = 32;
    c.voiceCount = kKernelMaxVoices;
    c.programCount = 1;
    c.catalogue = &QuillonSlotCatalogue();
    return c;
}

QuillonSoftwareAudioKernel::QuillonSoftwareAudioKernel(QuillonKernelHost* host, const QuillonKernelOptions& options)
    : KernelBase(Config()), mOptions(options), mHost(host)
{
    // The base works on the same globals object as the voices and modules, so an error raised
    // through either side lands in one place.
    AttachGlobals(&mQGlobals);
    mQGlobals.voiceCount = kKernelMaxVoices;
    mQGlobals.voicePool.Reset(kKernelMaxVoices);
    mQGlobals.kernel = this;
    mQGlobals.host = host;
    for (int v = 0; v < kKernelMaxVoices; ++v)
        SetVoice(static_cast<uint32_t>(v), &mQuillonVoices[v]);
    // The host may be null. It receives the kernel pointer before PostConstruct runs, so SetKernel
    // must not expect pools, signals or delay memory yet.
    if (host)
        host->SetKernel(this);
    PostConstruct();
}

QuillonSoftwareAudioKernel::~QuillonSoftwareAudioKernel()
{
    // PreDestruct can throw, and an exception leaving a destructor ends the process, so it is
    // logged here instead.
    try {
        PreDestruct();
    } catch (const std::exception& e) {
        NV_LOG("audio_engine", kLogError, e.what());
    }
}

// Returns 0, or -1 with mFailed set. Exceptions stop here, so the constructor completes even when
// an allocation fails, and callers learn of it through mFailed.
int32_t QuillonSoftwareAudioKernel::PostConstruct()
{
    try {
        // The steady clock never runs backwards, so differences against this stamp are never
        // negative; it is no time of day.
        mQGlobals.startStamp = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                                         std::chrono::steady_clock::now().time_since_epoch())
                                                         .count());
        mModuleMemory.reset(new std::byte[mOptions.moduleMemoryBytes]);
        mQGlobals.moduleMemory = mModuleMemory.get();
        mQGlobals.moduleMemoryBytes = static_cast<uint32_t>(mOptions.moduleMemoryBytes);
        mSignals = std::make_unique<QuillonSignalPool>(&mQGlobals);
        mSignals->SetErrorSink(&mQGlobals.errorStatus);
        mQGlobals.signals = mSignals.get();
        // The voices share one program and one pair of bus buffers: each adds its output to the
        // same mix.
        for (int v = 0; v < kKernelMaxVoices; ++v) {
            QuillonVoice& voice = mQuillonVoices[v];
            voice.qglobals = &mQGlobals;
            voice.program = &mProgram;
            voice.bus[0] = mBus[0];
            voice.bus[1] = mBus[1];
        }
        mPools = std::make_unique<QuillonModulePools>();
        mQGlobals.pools = mPools.get();
        mQGlobals.modeValue = 1;
        mQGlobals.blockMicroseconds = 0;
        mQGlobals.voiceCount = kKernelMaxVoices;
        mQGlobals.tempo = 120.0f;
        mDelay = std::make_unique<QuillonDelayMemory>();
        mDelay->SetErrorSink(&mQGlobals.errorStatus);
        mQGlobals.delay = mDelay.get();
        // make_unique zeroes the array, so each voice's value starts at 0.
        mVoiceArrays = std::make_unique<float[]>(kKernelMaxVoices);
        mQGlobals.voiceValues = mVoiceArrays.get();
        mProgram.Bind(&mQGlobals);
        // Comes last because the globals must be complete by then. A negative result is turned
        // into an exception so that it takes the same path as the other failures.
        if (KernelBase::Initialise() < 0)
            throw std::out_of_range("kernel base");
        // Clears the low four state bits before setting the stopped flag; bits 4 to 7, which hold
        // the channel, stay as they are.
        mProgram.flags = (mProgram.flags & ~0xFu) | Program::kFlagStopped;
        return 0;
    } catch (const std::bad_alloc&) {
        NV_LOG("audio_engine", kLogError, "Bad alloc in SoftwareAudioKernel PostConstruct");
    } catch (const std::out_of_range&) {
        NV_LOG("audio_engine", kLogError, "out of range in SoftwareAudioKernel PostConstruct");
    } catch (...) {
        NV_LOG("audio_engine", kLogError, "Unknown error in SoftwareAudioKernel PostConstruct");
    }
    // Reached only from the catch blocks, since the successful path has already returned.
    mFailed = true;
    return -1;
}

// Gives modules back to the pools, then destroys the pools. The flag is set before the work
// starts, so a second call does nothing even if the first one threw.
void QuillonSoftwareAudioKernel::PreDestruct()
{
    if (mDestroyed)
        return;
    mDestroyed = true;
    try {
        // After a failed PostConstruct either pointer can be null, and there is then nothing to
        // give modules or signals back to.
        if (mPools && mSignals) {
            if (mProgram.flags & Program::kFlagRunning)
                mProgram.Stop(0);
            for (QuillonVoice& v : mQuillonVoices)
                v.ReleaseAllModules();
            mProgram.ReleaseProgramModules();
        }
        // Both effect modules are members of the program and outlive mDelay, so their slot numbers
        // are wiped to -1 before the delay memory goes.
        for (QuillonModule* m : {&mProgram.chorus, &mProgram.delay})
            for (int32_t& slot : m->delaySlots)
                slot = -1;
        // The shared pointers are cleared before their owners are destroyed, so code reached
        // during the destruction finds null instead of a dying object.
        mQGlobals.signals = nullptr;
        mQGlobals.pools = nullptr;
        mQGlobals.delay = nullptr;
        mSignals.reset();
        mPools.reset();
        mDelay.reset();
        mVoiceArrays.reset();
    } catch (...) {
        throw std::runtime_error("Unknown error in SoftwareAudioKernel PreDestruct");
    }
}

// ---- settings, messages -------------------------------------------------------

ProgramSettings QuillonSoftwareAudioKernel::ReadProgramSettings(uint32_t) const
{
    ProgramSettings s;
    // One word packs three settings: bits 24 to 27 the voice mode, bits 17 to 23 the polyphony
    // limit, bit 16 a flag. For example 0x03110000 gives mode 3, limit 8 and flag 1.
    const uint32_t part = mQGlobals.GlobalWord(kPartWordIndex);
    s.voiceMode = (part >> 24) & 0xF;
    s.polyphonyLimit = (part >> 17) & 0x7F;
    s.headerFlag = (part >> 16) & 1;
    s.keyPriority = noteOptions.keyPriority;
    // The channel stays in the upper half of the byte, as it lies in the flags: channel value 5
    // reads as 0x50.
    s.channelByte = static_cast<uint8_t>(mProgram.flags & 0xF0);
    s.perVoicePressure = noteOptions.perVoicePressure;
    return s;
}

// Returns -1 for a message that has to wait until the program is active, else 0. While the program
// is inactive, codes 15 and 16 wait, and code 83 waits only if its second byte is zero: 0x0053 is
// held, 0x0153 goes through.
int32_t QuillonSoftwareAudioKernel::MustDeferMessage(uint32_t word) const
{
    if (ProgramActive(0))
        return 0;
    const uint32_t code = word & 0x7F;
    if (code == 15 || code == 16)
        return -1;
    if (code == 83 && ((word >> 8) & 0xFF) == 0)
        return -1;
    return 0;
}

// Writes both copies of each global record, the edit copy included, so the headers agree whichever
// copy is read.
void QuillonSoftwareAudioKernel::WriteGlobalModuleHeaders()
{
    for (int edit = 0; edit < 2; ++edit)
        for (uint32_t id = kFirstGlobalId; id < static_cast<uint32_t>(kModuleIds); ++id)
            WriteRecordHeader(mQGlobals.Record(id, edit == 1), &mQGlobals, id, 0);
}

int32_t QuillonSoftwareAudioKernel::ProgramReady(uint32_t program, uint32_t flag, uint32_t data)
{
    // Commit of the parameter blocks; a running program's table is its own.
    mQGlobals.CommitBlocks();
    // The rewrite needs the hold: the flag is raised by a block call without a record and stays up
    // until a ProgramReady comes while the kernel holds.
    if (mGlobalHeadersPending && Holding()) {
        WriteGlobalModuleHeaders();
        mGlobalHeadersPending = false;
    }
    return KernelBase::ProgramReady(program, flag, data);
}

// Returns -1 for an unknown number. Switch settings take any nonzero value as on.
int32_t QuillonSoftwareAudioKernel::SetKernelSetting(uint32_t number, uint32_t value)
{
    const uint8_t on = value != 0 ? 1 : 0;
    switch (number) {
    case kChorusOn:
        mProgram.effectSwitches[QuillonProgram::kChorus] = on;
        return 0;
    case kOverdriveOn:
        mProgram.effectSwitches[QuillonProgram::kDistortion] = on;
        return 0;
    case kDelayOn:
        mProgram.effectSwitches[QuillonProgram::kDelay] = on;
        return 0;
    case kSustain:
        // Only a real change raises sustainChanged, because the next block releases the held notes
        // when it finds the pedal changed and off. A repeated value must not trigger that.
        if (on != mRecords[0].sustain) {
            mRecords[0].sustain = on;
            mRecords[0].sustainChanged = true;
        }
        return 0;
    case kMidiChannel:
        // The receive channel counts from 1, and 0 accepts every channel. Value 3 puts 0x30 into
        // the flags and lets status 0x92 through, whose channel bits are 2.
        mReceiveChannel = value;
        mProgram.flags = (mProgram.flags & ~0xF0u) | (value & 0xF) << 4;
        return 0;
    case kRenderOff:
        mRenderOff = on;
        return 0;
    default:
        return -1;
    }
}

// Handles three message shapes: code 86 carries its value in the header itself, second byte 0
// edits a connection with three payload words, and second byte 1 changes a setting with two.
// Anything else returns -1 without reading a payload.
int32_t QuillonSoftwareAudioKernel::ApplyKernelMessage(uint32_t header)
{
    const uint32_t code = header & 0x7F;
    const uint32_t partByte = (header >> 8) & 0xFF;
    if (code == 86) {
        const uint32_t id = (header >> 16) & 0xFF;
        const ModuleInfo* info = ModuleInfoOf(id);
        if (!info || info->scope != partByte || RecordBytes(id) < 44)
            return Fail(Error::IndexOutOfRange);
        // The top header byte becomes word 10 of the record, hence the 44-byte minimum above.
        // Header 0x05070156 writes 5 into module 7, provided that module has scope 1.
        WriteU32(mQGlobals.Record(id) + 40, header >> 24);
        return 0;
    }
    // Payload words follow the header in the ring. If fewer than n are there, the message is
    // dropped as truncated and nothing is copied to out.
    auto readPayload = [this](uint32_t n, uint32_t* out) {
        if (static_cast<uint32_t>(mRing.Used()) < n) {
            DropTruncated();
            return false;
        }
        mRing.Read(out, n);
        return true;
    };
    // True exactly when the second byte is zero. All three words are read before any other test,
    // so the ring stands at the next header however the edit ends.
    if ((header & 0xFFFF) < 256) {
        uint32_t w[3];
        if (!readPayload(3, w))
            return -1;
        const uint32_t operation = (w[0] >> 8) & 0xFF;
        // The connection is found by its identity (source slot and port, destination slot and
        // input, order field), not by a table index, because the table is sorted and indices move
        // with each insert or removal.
        const int32_t index = mProgram.schedule.connections
                                  ? [&] {
                                        for (int32_t i = 0; i < mProgram.schedule.connectionCount; ++i) {
                                            const ModuleConnection& c = mProgram.schedule.connections[i];
                                            if (c.SourceSlot() == (w[1] & 0xFF) && c.SourcePort() == ((w[1] >> 8) & 0xFF) &&
                                                c.destinationSlot == ((w[1] >> 16) & 0xFF) &&
                                                c.destinationInput == (w[1] >> 24) && c.OrderField() == (w[2] & 0xF))
                                                return i;
                                        }
                                        return -1;
                                    }()
                                  : -1;
        // A connection that is not in the table is no error: the edit returns 0 and the messages
        // after it go on.
        if (index < 0 || !ProgramActive(0))
            return 0;
        // The third word holds the order field in bits 0 to 3 and the value in bits 8 to 23.
        // 0x00FFF602 means order 2 and value 0xFFF6, which is -10 as a signed amount.
        const uint32_t value = (w[2] >> 8) & 0xFFFF;
        switch (operation) {
        case 0:
            if (RemoveConnectionLive(index) < 0)
                return -1;
            mChangeReport |= kChangeReportConnection;
            return 0;
        case 1:
            return mProgram.schedule.SetAmountAt(index, static_cast<int16_t>(value));
        case 2:
            return mProgram.schedule.SetPolarityAt(index, value & 3);
        default:
            return 0;
        }
    }
    if (partByte == 1) {
        uint32_t w[2];
        if (!readPayload(2, w))
            return -1;
        // The result is dropped, so an unknown setting number does not stop the messages behind
        // it; its two words are consumed by then.
        SetKernelSetting(w[0], w[1]);
        return 0;
    }
    return -1;
}

// Addresses the connection by its current table index, unlike the search in ApplyKernelMessage, so
// the index must come from the table as it stands now. Operation 8 sets the amount, 9 the
// polarity, and any other operation the second value.
int32_t QuillonSoftwareAudioKernel::ConnectionValueChange(uint32_t operation, uint32_t index, uint32_t value,
                                                          uint32_t)
{
    QuillonModuleManager& s = mProgram.schedule;
    if (index >= static_cast<uint32_t>(s.connectionCount))
        return Fail(Error::IndexOutOfRange);
    const int32_t i = static_cast<int32_t>(index);
    switch (operation) {
    case 8:
        return s.SetAmountAt(i, static_cast<int16_t>(value & 0xFFFF));
    case 9:
        return s.SetPolarityAt(i, value & 3);
    default:
        return s.SetSecondValueAt(i, static_cast<int16_t>(value & 0xFFFF));
    }
}

int32_t QuillonSoftwareAudioKernel::LoadModuleBlock(uint32_t scope, uint32_t id, const uint32_t* words,
                                                    uint32_t byteCount)
{
    // Scope 1 names the program's blocks, which hold the records of the
    // voice modules as well as the program's own.
    const ModuleInfo* info = ModuleInfoOf(id);
    const bool inScope = info && (info->scope == scope || (scope == kProgramScope && info->scope == kVoiceScope));
    // A block shorter than the record is accepted and leaves the rest of the record as it was; a
    // longer one would run into the memory behind it.
    if (!inScope || byteCount > RecordBytes(id))
        return Fail(Error::IndexOutOfRange);
    uint8_t* record = mQGlobals.Record(id);
    // The header is the kernel's: its connection counts say whether the
    // module runs, so a load keeps them.
    const uint32_t incoming = IncomingCount(record), outgoing = OutgoingCount(record);
    // Only whole words are copied: a byte count of 46 copies 44. The copy starts at the header,
    // which is why the header is written again and the saved counts are put back afterwards.
    std::memcpy(record, words, byteCount & ~3u);
    WriteRecordHeader(record, &mQGlobals, id,
                      info->scope == kGlobalScope ? 0 : static_cast<uint8_t>(mProgram.ProgramIndex() + 1));
    SetConnectionCounts(record, incoming, outgoing);
    return 0;
}

// Copies one chunk of data either into the connection area or into a module record. The flag in
// bits 16 to 23 of the payload word marks the chunk after which effects apply: for connections it
// closes the table, for records it triggers the side effects.
int32_t QuillonSoftwareAudioKernel::WriteModuleData(uint32_t word, uint32_t payload, const uint32_t* data,
                                                    uint32_t byteCount, bool)
{
    const uint32_t scope = (word >> 16) & 0xFF;
    const uint32_t kind = word >> 24;
    const uint32_t instance = payload & 0xFF;
    const bool sideEffects = (payload >> 16) & 0xFF;
    const uint32_t subBlock = payload >> 24;
    const int id = ResolveModule(scope, kind, instance);
    if (id < 0)
        return Fail(Error::IndexOutOfRange);
    if (kind == Kind::ConnectionArea) {
        // Packed connections into the connection area, chunk after chunk; the
        // flagged chunk ends the table. At most 80 records.
        ModuleConnection* area = mProgram.ConnectionArea();
        // Packed records are 16 bytes each, and a trailing part of a record is ignored: 40 bytes
        // give two records.
        const uint32_t records = byteCount / 16;
        int32_t result = 0;
        for (uint32_t r = 0; r < records; ++r) {
            ConnectionWireRecord packed;
            std::memcpy(packed.bytes, reinterpret_cast<const uint8_t*>(data) + 16 * r, 16);
            ModuleConnection decoded;
            // A record that does not decode is skipped and takes no place, so the table stays
            // without gaps.
            if (!DecodeConnection(packed, QuillonSlotCatalogue(), decoded))
                continue;
            // A full area ends the copying and reports the error, but a flagged chunk still goes
            // on to close the table below.
            if (mPackedCount >= static_cast<uint32_t>(kMaxConnections)) {
                result = Fail(Error::PackedOverflow);
                break;
            }
            area[mPackedCount++] = decoded;
        }
        if (sideEffects) {
            // Overwrites what a longer earlier table left behind the new one. Free entries are not
            // plain zero: their first eight bytes are all ones.
            for (uint32_t i = mPackedCount; i < static_cast<uint32_t>(kMaxConnections); ++i) {
                std::memset(static_cast<void*>(&area[i]), 0, sizeof(ModuleConnection));
                std::memset(static_cast<void*>(&area[i]), 0xFF, 8);
            }
            // mPackedCount lives across calls so that chunks append to each other. Without this
            // reset the next table would start behind the current one.
            mPackedCount = 0;
        }
        return result;
    }
    // Large records arrive in steps of 116 bytes: sub-block 0 starts at the header, sub-block 2 at
    // byte 232.
    const uint32_t offset = subBlock * 116;
    const uint32_t bytes = RecordBytes(static_cast<uint32_t>(id));
    if (offset + byteCount > bytes)
        return Fail(Error::IndexOutOfRange);
    uint8_t* record = mQGlobals.Record(static_cast<uint32_t>(id));
    // Word 4 is saved before the copy because the side effects compare its old and new values.
    // Records under 20 bytes have no such word and get no side effects.
    const uint32_t before = bytes >= 20 ? ReadU32(record + 16) : 0;
    // The header words are the kernel's: a load over them keeps them.
    uint8_t header[kRecordHeaderBytes];
    std::memcpy(header, record, sizeof(header));
    std::memcpy(record + offset, data, byteCount);
    if (subBlock == 0) {
        // The old header goes back first, so fields that WriteRecordHeader might leave alone do
        // not keep loaded data; the connection counts then come from the saved copy. Later
        // sub-blocks start beyond the header and skip this.
        std::memcpy(record, header, sizeof(header));
        WriteRecordHeader(record, &mQGlobals, static_cast<uint32_t>(id),
                          scope == kGlobalScope ? 0 : static_cast<uint8_t>(mProgram.ProgramIndex() + 1));
        SetConnectionCounts(record, IncomingCount(header), OutgoingCount(header));
    }
    if (sideEffects && bytes >= 20)
        ApplyModuleSideEffects(kind, 4, before, ReadU32(record + 16));
    return 0;
}

// Carries a changed parameter word into running state. index is the word's place in the record and
// oldValue what it held before; the cases that silence notes act only on a real change, so
// resending the same value does not cut anything off.
void QuillonSoftwareAudioKernel::ApplyModuleSideEffects(uint32_t kind, uint32_t index, uint32_t oldValue,
                                                        uint32_t value)
{
    switch (kind) {
    case Kind::Global10:
        // The low byte is a signed count of half units: 0xF4 is -12 and gives -6.0.
        mQGlobals.globalTranspose = static_cast<float>(static_cast<int8_t>(value & 0xFF)) * 0.5f;
        if (index == 4 && oldValue != value) {
            // Low seven bits 45, second byte 1. It goes to the front of the message ring so that
            // it is handled ahead of the messages already waiting, notes among them.
            const uint32_t allNotesOff = 0x12D;
            PushFrontOrFail(&allNotesOff, 1, KernelError::ModuleParameterPushFront);
        }
        break;
    case Kind::Multi:
        if (oldValue != value && ProgramActive(0)) {
            mProgram.notes.Clear(0);
            ReleaseAllVoices(0);
        }
        break;
    case Kind::ProgInputs:
        break;
    case Kind::Arpeggio: {
        // The switch is read from bit 0 of record word 6, not from the value passed in, so a
        // change to any word of the record arrives at the right state. Only a transition between
        // on and off does work below.
        const bool on = mQGlobals.Record(Id::Arpeggio) && (ReadU32(mQGlobals.Record(Id::Arpeggio) + 24) & 1u);
        ArpeggiatorState& a = mProgram.arpeggiator;
        if (on && !a.on) {
            if (mQGlobals.routines.arpeggiatorReset)
                mQGlobals.routines.arpeggiatorReset(a.storage, a.record);
            // The held notes must be fed to the arpeggiator before the note list is cleared, since
            // that list is where they are read from.
            RefeedArpeggiator();
            mProgram.notes.Clear(0);
        } else if (!on && a.on) {
            // The stop routine returns the note word that ends what the arpeggiator is still
            // playing, or 0 for none. It goes straight to the voices through AssignNote.
            if (mQGlobals.routines.arpeggiatorStop)
                if (const uint32_t off = mQGlobals.routines.arpeggiatorStop(a.storage, a.channel))
                    AssignNote(off, 0);
            // The held keys come back as note words through the input event queue.
            for (uint32_t k = 0; k < mProgram.arpeggiator.pendingCount; ++k)
                AppendInputEvent(mProgram.arpeggiator.pending[k]);
            mProgram.arpeggiator.pendingCount = 0;
        }
        // Comes last because both branches compare with the previous state. The words put back
        // above wait in the ring, so by the time they are handled the arpeggiator is off and
        // HandleNote does not queue them again.
        mProgram.arpeggiator.on = on;
        break;
    }
    case Kind::GlobalSettings:
        if (index == 4)
            mQGlobals.kernelSettingsWord = value;
        break;
    default:
        break;
    }
}

// Sets up to four words of one record. payload[0] holds the word indices, one per byte, the values
// follow, and the last word carries two cost values. With count 4 and payload[0] equal to 0x0605,
// word 5 takes payload[1] and word 6 takes payload[2].
int32_t QuillonSoftwareAudioKernel::ApplyModuleParameters(uint32_t word, const uint32_t* payload, uint32_t count)
{
    const uint32_t scope = (word >> 8) & 0x7F;
    const uint32_t id = (word >> 16) & 0xFF;
    const ModuleInfo* info = ModuleInfoOf(id);
    const uint32_t n = count >= 2 ? count - 2 : 0;
    if (!info || info->scope != scope || n > 4)
        return Fail(Error::IndexOutOfRange);
    uint8_t* record = mQGlobals.Record(id);
    const uint32_t words = RecordBytes(id) / 4;
    int32_t result = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t index = (payload[0] >> (8 * i)) & 0xFF;
        // Words 0 to 3 are the record header and cannot be set this way. A bad index is reported
        // but does not stop the remaining ones from being applied.
        if (index < 4 || index >= words) {
            result = Fail(Error::IndexOutOfRange);
            continue;
        }
        const uint32_t old = ReadU32(record + 4 * index);
        WriteU32(record + 4 * index, payload[1 + i]);
        ApplyModuleSideEffects(info->kind, index, old, payload[1 + i]);
    }
    // Both 16-bit halves are stored times 256: 0x00020001 gives 0x100 and 0x200.
    const uint32_t pair = payload[count - 1];
    mRecords[0].costValues[0] = (pair & 0xFFFF) << 8;
    mRecords[0].costValues[1] = (pair >> 8) & 0xFFFF00;
    return result;
}

int32_t QuillonSoftwareAudioKernel::SetUpProgramModules(uint32_t)
{
    // Voices that still hold modules follow the new schedule.
    int8_t previousOrder[kKernelMaxSlots];
    std::memcpy(previousOrder, mProgram.schedule.moduleOrder, sizeof(previousOrder));
    const int previousVoices = mProgram.schedule.voiceModuleCount;
    // The old order and voice count had to be copied before this call, which puts a new schedule
    // in place; the voices need the old one to match the modules they hold.
    const int32_t result = mProgram.StartProgram();
    // Without a valid new schedule the voices have nothing to follow, so they give up their
    // modules.
    if (result < 0) {
        for (QuillonVoice& v : mQuillonVoices)
            v.ReleaseAllModules();
        return result;
    }
    for (QuillonVoice& v : mQuillonVoices)
        if (v.hasModules && v.FollowSchedule(previousOrder, previousVoices) < 0)
            return -1;
    return 0;
}

// Empties the voices before stopping the program, so that no voice keeps modules of a schedule
// that is about to change.
int32_t QuillonSoftwareAudioKernel::ModuleSetupStep(uint32_t)
{
    for (QuillonVoice& v : mQuillonVoices)
        if (v.hasModules)
            v.ReleaseAllModules();
    mProgram.Stop(0);
    mProgram.flags |= Program::kFlagStopped;
    return 0;
}

// Called with an untyped module pointer, which must be a QuillonModule. Oscillators restart their
// time accumulators, as those were built up at the old rate; then the kind's own rate routine runs
// if there is one.
void QuillonSoftwareAudioKernel::ModuleSampleRateHook(uint32_t, void* module)
{
    auto* m = static_cast<QuillonModule*>(module);
    if (m->Kind() == Kind::Oscillator)
        m->timeAccumulators[0] = m->timeAccumulators[1] = 0.0f;
    if (m->Kind() < 128 && mQGlobals.routines.rate[m->Kind()])
        mQGlobals.routines.rate[m->Kind()](*m);
}

int32_t QuillonSoftwareAudioKernel::CompleteConnectionChange(uint32_t, const uint32_t* change)
{
    uint16_t argument = 0;
    const ModuleConnection c = UnpackConnectionChange(change, &argument);
    // A connection already in the table (two columns routed to the same
    // secondary destination add it twice) is where it should be. Refused, it
    // would end this block's message loop and hold every later message, the
    // notes behind them included, for a block.
    if (mProgram.schedule.Contains(c))
        return 0;
    // On success AddConnectionLive returns the position it was given, here 255, so only the sign
    // of its result matters.
    return AddConnectionLive(c, 255) < 0 ? -1 : 0;
}

// ---- notes ----------------------------------------------------------------------

int32_t QuillonSoftwareAudioKernel::HandleNote(uint32_t word, int32_t)
{
    // A note may start a voice, so the cached finding that all voices are quiet no longer holds.
    mVoicesQuiet = false;
    // While the arpeggiator runs, keys are only queued. ReleaseArpeggiatorEvents passes them on at
    // the start of the next rendered block.
    if (mProgram.arpeggiator.on && mProgram.Started()) {
        mProgram.arpeggiator.Queue(word);
        return 0;
    }
    return AssignNote(word, 0);
}

// Sends a note to the voices without going through the arpeggiator queue. The arpeggiator's own
// notes must come this way, or HandleNote would queue them again.
int32_t QuillonSoftwareAudioKernel::AssignNote(uint32_t word, uint32_t program)
{
    mVoicesQuiet = false;
    const int32_t result = KernelBase::HandleNote(word, static_cast<int32_t>(program));
    if (mHost) {
        // The host is told of the note whatever the assignment returned. The program number is
        // sent counting from 1, and 12 is the size of the three words in bytes.
        const uint32_t notification[3] = {0xC0001, program + 1, word};
        mHost->PostNotification(notification, 12);
    }
    return result;
}

int32_t QuillonSoftwareAudioKernel::DispatchVoices()
{
    const uint32_t mode = ReadProgramSettings(0).voiceMode;
    return UpdateNoteVoices(mode, mProgram.notes);
}

// Returns false with InputQueueFull raised when the ring is full; the word is then lost and the
// caller may carry on.
bool QuillonSoftwareAudioKernel::AppendInputEvent(uint32_t word)
{
    if (mMidiRing.Append(&word, 1) < 0) {
        mGlobals->Fail(Error::InputQueueFull);
        return false;
    }
    mMidiRing.Commit();
    return true;
}

// Moves the waiting input words into the message ring, in order. If that ring is full, the word
// just read is lost, the rest stay for the next block, and the result is -1.
int32_t QuillonSoftwareAudioKernel::TransferInputEvents()
{
    int32_t result = 0;
    while (mMidiRing.Used() > 0) {
        const uint32_t word = mMidiRing.ReadWord();
        if (!Post(&word, 1)) {
            mGlobals->Fail(kInputEventRingFull);
            result = -1;
            break;
        }
    }
    return result;
}

void QuillonSoftwareAudioKernel::RefeedArpeggiator()
{
    ArpeggiatorState& a = mProgram.arpeggiator;
    const ArpeggiatorNote note = mQGlobals.routines.arpeggiatorNote;
    if (!note)
        return;
    // The notes still held (not released), from the head of the list, as
    // note-ons; a word that came as message 101 keeps its code.
    const NoteList& list = mProgram.notes;
    uint8_t index = list.First();
    // Two limits end the walk: an index outside the table marks the end of the list, and the step
    // count stops a list that closes on itself.
    for (int n = 0; n < NoteList::kEntries && index < NoteList::kEntries; ++n) {
        const NoteEntry& e = list.Entry(index);
        if (e.inUse && e.state != kNoteReleased)
            note(a.storage, MakeMidiWord(e.marker ? 101u : 18u, 0x90u | (a.channel & 0xFu), e.key, e.velocity),
                 a.record);
        index = e.next;
    }
}

// Runs once per rendered block. Queued keys go into the arpeggiator, the tick advances it, and the
// notes it gives back go to the voices. With the arpeggiator off or the program inactive the queue
// is left untouched.
void QuillonSoftwareAudioKernel::ReleaseArpeggiatorEvents()
{
    ArpeggiatorState& a = mProgram.arpeggiator;
    if (!a.on || !ProgramActive(0))
        return;
    const uint32_t n = a.pendingCount;
    a.pendingCount = 0;
    const ModuleRoutines& r = mQGlobals.routines;
    if (!r.arpeggiatorNote || !r.arpeggiatorTick) {
        // Without a stepping arpeggiator its notes play as they came.
        for (uint32_t i = 0; i < n; ++i)
            AssignNote(a.pending[i], 0);
        return;
    }
    for (uint32_t i = 0; i < n; ++i) {
        // The channel follows the queued events, so the tick below plays on the channel of the
        // last key received.
        a.channel = MidiProgramMask(a.pending[i]);
        r.arpeggiatorNote(a.storage, a.pending[i], a.record);
    }
    uint32_t events[2] = {};
    // Ticks even when no key arrived, since the pattern moves with time. It can return two note
    // words per block, for instance the end of one note and the start of the next.
    r.arpeggiatorTick(a.storage, a.channel, a.record, mQGlobals.sampleRate, mQGlobals.tempo, events);
    // A note byte of 255 stands for no note.
    for (const uint32_t e : events)
        if (e != 0 && MessageData1(e) != 255)
            AssignNote(e, 0);
}

// ---- live connections --------------------------------------------------------

void QuillonSoftwareAudioKernel::AdjustConnectionCounts(const ModuleConnection& c, int delta)
{
    // Global modules keep no counts here, so ids from kFirstGlobalId on are passed over. The
    // destination's record is read after the source's was written, so a module connected to itself
    // gets both counts right. Counts stop at 0.
    const uint32_t source = c.SourceSlot();
    const uint32_t destination = c.destinationSlot;
    if (source < static_cast<uint32_t>(kFirstGlobalId)) {
        uint8_t* r = mQGlobals.Record(source);
        const int n = static_cast<int>(OutgoingCount(r)) + delta;
        SetConnectionCounts(r, IncomingCount(r), n < 0 ? 0u : static_cast<uint32_t>(n));
    }
    if (destination < static_cast<uint32_t>(kFirstGlobalId)) {
        uint8_t* r = mQGlobals.Record(destination);
        const int n = static_cast<int>(IncomingCount(r)) + delta;
        SetConnectionCounts(r, n < 0 ? 0u : static_cast<uint32_t>(n), OutgoingCount(r));
    }
}

// The program's modules follow before the voices' modules. A voice that fails sets the result to
// -1 but does not keep the remaining voices from following.
int32_t QuillonSoftwareAudioKernel::FollowSchedule(const int8_t* previousOrder, int previousVoiceCount,
                                                   int previousProgramCount)
{
    int32_t result = mProgram.FollowSchedule(previousOrder, previousVoiceCount, previousProgramCount);
    for (QuillonVoice& v : mQuillonVoices)
        if (v.hasModules && v.FollowSchedule(previousOrder, previousVoiceCount) < 0)
            result = -1;
    return result;
}

// Adds one connection while the program plays. Returns the position passed in, or -1, for instance
// when there is no table or the insert is refused.
int32_t QuillonSoftwareAudioKernel::AddConnectionLive(const ModuleConnection& descriptor, uint8_t position)
{
    QuillonModuleManager& s = mProgram.schedule;
    if (!s.connections)
        return -1;
    // Copied before the insert, which rewrites moduleOrder; the old order is what lets voices
    // match the modules they hold to the new places.
    int8_t previousOrder[kKernelMaxSlots];
    std::memcpy(previousOrder, s.moduleOrder, sizeof(previousOrder));
    const int previousVoices = s.voiceModuleCount;
    const int previousProgram = s.programModuleCount;
    int8_t remap[kKernelMaxSlots];
    if (!s.InsertConnection(position, descriptor, remap))
        return -1;
    // The counts say whether a module runs, so they change before the modules follow the new
    // schedule.
    AdjustConnectionCounts(descriptor, 1);
    if (FollowSchedule(previousOrder, previousVoices, previousProgram) < 0)
        return -1;
    return position;
}

int32_t QuillonSoftwareAudioKernel::RemoveConnectionLive(int32_t index)
{
    QuillonModuleManager& s = mProgram.schedule;
    if (!s.connections || index < 0 || index >= s.connectionCount)
        return Fail(Error::IndexOutOfRange);
    int8_t previousOrder[kKernelMaxSlots];
    std::memcpy(previousOrder, s.moduleOrder, sizeof(previousOrder));
    const int previousVoices = s.voiceModuleCount;
    const int previousProgram = s.programModuleCount;
    int8_t remap[kKernelMaxSlots];
    // A copy, not a reference: after the removal this index belongs to another connection or lies
    // past the end, and the counts still need the old source and destination.
    const ModuleConnection removed = s.connections[index];
    if (s.RemoveConnectionAt(index, remap) < 0)
        return -1;
    AdjustConnectionCounts(removed, -1);
    return FollowSchedule(previousOrder, previousVoices, previousProgram) < 0 ? -1 : 0;
}

// ---- MIDI ------------------------------------------------------------------------

void QuillonSoftwareAudioKernel::HandleMidiMessage(const KernelMidiPacket& packet)
{
    const uint32_t status = packet.status;
    // Drops system messages from 0xF0 up and stray data bytes below 0x80.
    if (status >= 0xF0 || status < 0x80)
        return;
    if (mReceiveChannel != 0 && (status & 0xF) + 1 != mReceiveChannel)
        return;
    const uint32_t kind = status >> 4;
    // Notes keep their channel for the program's channel test; everything else
    // is addressed to the kernel's one part.
    const uint32_t statusByte = kind == 8 || kind == 9 ? status : (status & 0xF0) | 1;
    // Control change 0xB2 becomes 0xB1 here, while note-on 0x92 stays as it is. Data bytes are cut
    // to seven bits, so a malformed packet cannot spill into the neighbouring fields of the word.
    HandleMidiWord(18, MakeMidiWord(18, statusByte, packet.data1 & 0x7F, packet.data2 & 0x7F));
}

// ---- block -----------------------------------------------------------------------

const float* QuillonSoftwareAudioKernel::GetProgramOutputBuffers(uint32_t channel) const
{
    // An inactive program yields the silent buffer for any channel, so a caller can copy without a
    // test. An active one has channels 0 and 1 only and returns null for others.
    if (!ProgramActive(0))
        return mSilent;
    if (channel == 0)
        return mProgram.outputLeft;
    if (channel == 1)
        return mProgram.outputRight;
    return nullptr;
}

void QuillonSoftwareAudioKernel::ProcessVoices()
{
    if (!mProgram.Started())
        return;
    // The sources of every voice first, then the work they left (the filters
    // side by side), then the output stages in voice order, so the bus adds
    // up as when each voice ran whole.
    bool due[kKernelMaxVoices] = {};
    // Deferring is switched on only if a routine exists to finish the work; otherwise the voices
    // have to do it themselves while their sources run.
    mQGlobals.deferredCount = 0;
    mQGlobals.deferring = mQGlobals.routines.finishDeferred != nullptr;
    uint32_t index = 0;
    for (QuillonVoice& v : mQuillonVoices) {
        const uint32_t state = v.State();
        if (index < kKernelMaxVoices && state >= kVoiceBegins && state <= kVoiceDelayedDue && v.ProgramIndex() == 0)
            due[index] = v.RunSources() > 0;
        ++index;
    }
    // Switched off before the finishing pass, so that nothing run there or in the output stages is
    // deferred again with no one left to finish it.
    mQGlobals.deferring = false;
    FinishDeferredWork(mQGlobals);
    index = 0;
    for (QuillonVoice& v : mQuillonVoices) {
        // Uses the answer remembered from the first pass, so the voices that get outputs are
        // exactly those whose sources ran.
        if (index < kKernelMaxVoices && due[index])
            v.RunOutputs(v.bus);
        ++index;
    }
}

void QuillonSoftwareAudioKernel::CopyProgramOutputs(KernelBlockRecord& record)
{
    // Copies at most two channels, which keeps GetProgramOutputBuffers from returning null here.
    // Outputs the host left null are skipped.
    for (uint32_t c = 0; c < 2 && static_cast<int32_t>(c) < record.outputCount; ++c)
        if (record.outputs && record.outputs[c])
            std::memcpy(record.outputs[c], GetProgramOutputBuffers(c), kKernelBlockFrames * sizeof(float));
}

// Tells whether the next block has nothing to play. The cheap tests come first, and the scan over
// the voices is remembered in mVoicesQuiet until something that could start a voice clears it.
bool QuillonSoftwareAudioKernel::Resting()
{
    if (mFailed)
        return true;
    if (MessageRing().Used() > 0 || MidiRing().Used() > 0)
        return false;
    // A held arpeggiator can go on playing with no key down and nothing pending, so it counts as
    // activity.
    if (mProgram.notes.Count() > 0 || mProgram.arpeggiator.pendingCount > 0 ||
        (mProgram.arpeggiator.on && mProgram.arpeggiator.hold))
        return false;
    if (!mVoicesQuiet) {
        for (const QuillonVoice& v : mQuillonVoices) {
            const uint32_t state = v.State();
            // A voice back at ready after its note waits for the next one, silent.
            if (state >= kVoiceBegins && state <= kVoiceDelayedDue)
                return false;
        }
        mVoicesQuiet = true;
    }
    // The delay's line reaches back ten seconds: what it holds is not proved
    // gone by a silent output, but by what its heads can read.
    if (mProgram.effectSwitches[QuillonProgram::kDelay] == 0 && mProgram.effectGains[QuillonProgram::kDelay] == 0.0f)
        return true;
    // A delay kind without a rest routine never counts as resting, because nothing can tell what
    // its line still holds.
    const uint32_t kind = mProgram.delay.Kind();
    const EffectRestsRoutine rests = kind < 128 ? QGlobals().routines.effectRests[kind] : nullptr;
    return rests && rests(mProgram.delay);
}

// The gain is tested as well as the switch, since a chorus just switched off can be heard until
// its gain reaches exactly 0.
bool QuillonSoftwareAudioKernel::ChorusHeard() const
{
    return mProgram.effectSwitches[QuillonProgram::kChorus] != 0 ||
           mProgram.effectGains[QuillonProgram::kChorus] != 0.0f;
}

// Processes one block, or only state and messages when record is null. Returns the result of the
// message pass, or -1 for a failed kernel. resting promises that the voices are as Resting found
// them, which lets the voice pass be skipped.
int32_t QuillonSoftwareAudioKernel::ProcessKernelBlock(KernelBlockRecord* record, bool resting)
{
    SetDenormalMode();
    if (mFailed) {
        // A kernel that could not be built renders silence and runs nothing.
        if (record && record->outputs)
            for (int32_t c = 0; c < record->outputCount; ++c)
                if (record->outputs[c])
                    std::memset(record->outputs[c], 0, kKernelBlockFrames * sizeof(float));
        return -1;
    }
    // Only a resting block keeps every voice as it was; any other may start one.
    if (!resting || !record)
        mVoicesQuiet = false;
    bool changed = false, report = false, unmute = false;
    // Captures unmute by reference, so it sees what StepPartState has just written and must be
    // called after it. The hold is lifted only in part states 1 and 11.
    auto liftMute = [&] {
        const uint32_t state = ProgramState(0);
        if (unmute && (state == 1 || state == 11))
            ClearAllProgramsHold();
    };
    if (!record) {
        StepPartState(changed, report, unmute);
        liftMute();
        const uint32_t state = ProgramState(0);
        // Outside a hold the global headers cannot be rewritten, so the need is noted here and
        // ProgramReady does it under the next hold.
        if (!Holding() && !mGlobalHeadersPending && (state == 1 || state == 11))
            mGlobalHeadersPending = true;
        return ProcessMessages();
    }
    // Runs before this block's input is taken in, so keys queued during this call reach the
    // arpeggiator at the next block.
    ReleaseArpeggiatorEvents();
    if (mRecords[0].sustainChanged && !mRecords[0].sustain)
        ReleaseHeldNotes();
    for (int32_t i = 0; i < record->packetCount && record->packets; ++i)
        HandleMidiMessage(record->packets[i]);
    // Marks the packets as consumed, so a record that is passed again does not play them twice.
    record->packetCount = 0;
    // The length of a 32-frame block in whole microseconds: at 48 kHz a sample lasts about
    // 0.020833 ms, which gives 666.
    mQGlobals.blockMicroseconds = static_cast<int64_t>(mQGlobals.millisecondsPerSample * 32.0f * 1000.0f);
    ++mQGlobals.blockCounter;
    CountClockBlock();
    TransferInputEvents();
    if (ProgramActive(0)) {
        const uint32_t mode = ReadProgramSettings(0).voiceMode;
        if (mode >= 2 && mode <= 6) {
            // The single-voice modes play on the part's voice set: the one
            // granted to it, or else the voice its first note took, for as
            // long as the part holds it. Dropping that voice at every block
            // gave each new key a voice of its own (a chord in a one-note
            // mode) and sent the releases to no voice at all.
            if (mRecords[0].state & ProgramStateBits::kVoiceMaskGiven)
                mProgram.notes.voiceMask = mRecords[0].grantedMask;
            else
                for (uint32_t v = 0; v < kKernelMaxVoices; ++v)
                    if ((mProgram.notes.voiceMask >> v & 1u) && mQuillonVoices[v].ProgramIndex() != 0)
                        mProgram.notes.voiceMask &= ~(1u << v);
        }
        // Follows the MIDI input and the voice mask update, because voices are chosen from the
        // notes and the mask as they now stand.
        DispatchVoices();
    }
    // With rendering off no output is written, but part state, messages and voice release go on,
    // so the kernel stays in step.
    if (!mRenderOff) {
        // Phase 0 runs while the bus still holds the previous block's mix. The bus is then cleared
        // because the voices add into it, and phase 1 takes the fresh mix; a different order would
        // lose or double a block.
        mProgram.ProcessPhase(0, mBus[0], mBus[1]);
        std::memset(mBus, 0, sizeof(mBus));
        // At rest no voice is due, and with no note held and no arpeggiator
        // none can start in the block: the voice pass would run none. A
        // running arpeggiator that has played no note since the voices were
        // last found quiet has started none either.
        if (!resting || mProgram.notes.Count() > 0 || (mProgram.arpeggiator.on && !mVoicesQuiet))
            ProcessVoices();
        mProgram.ProcessPhase(1, mBus[0], mBus[1], resting);
        CopyProgramOutputs(*record);
    }
    StepPartState(changed, report, unmute);
    liftMute();
    // Waiting messages may contain notes, so the voices cannot be taken as quiet once they are
    // handled.
    if (MessageRing().Used() > 0)
        mVoicesQuiet = false;
    // Messages are handled after rendering, so a parameter or connection change is heard from the
    // next block on.
    const int32_t result = ProcessMessages();
    ReleaseFinishedVoices();
    // mDelay exists here, because a kernel whose construction failed returned at the top.
    mDelay->Transfer();
    return result;
}

} // namespace Norvane::Quillon
