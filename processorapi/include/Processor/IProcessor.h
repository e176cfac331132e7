#pragma once
// The contract between the plug-in and every processor library.
//
// A processor library is built separately from the plug-in and loaded at run
// time; nothing crosses between them but what this header declares. Layout is
// the 64-bit little-endian one with natural alignment: pointers are 8 bytes,
// bool is one byte (0 or 1), float is IEEE single precision. Every size and
// offset below is checked at compile time, and the order of the virtual
// operations is part of the contract: never insert, remove or reorder one.
//
// Threads: "audio" is the host's audio thread (must not wait, allocate or do
// I/O); "control" is the host's control/message thread. No exception may cross
// the boundary in either direction: every failure is a false result.
//
// This header is self-contained on purpose: processor libraries include it and
// link nothing else from the plug-in.
#include <cstddef>
#include <cstdint>
#include <cstdio>

// The one symbol a processor library exports:
//   NV_PROCESSOR_EXPORT Norvane::Processor::IProcessorFactory* GetProcessorFactory();
#define NV_PROCESSOR_EXPORT extern "C" __attribute__((visibility("default")))

// Interfaces keep default visibility so that run-time type checks (the host's
// dynamic_cast to IProcessor_V2) work across separately loaded libraries.
#define NV_PROCESSOR_INTERFACE __attribute__((visibility("default")))

namespace Norvane::Processor {

class IProcessor;
class IProcessorFactory;

// ---------------------------------------------------------------------------
// Constants

inline constexpr uint32_t kInterfaceVersion = 3;      // what factories and engines report
inline constexpr uint32_t kMaxBlockFrames = 4096;     // longest host block a record describes
inline constexpr uint32_t kMaxEngineBlockSize = 4095; // GetBlockSize must answer below 4096
inline constexpr uint32_t kFeedbackFrames = 4096;     // host buffer per feedback channel
inline constexpr size_t kTextLength = 256;            // identity texts and parameter names
inline constexpr const char* kFactoryExportName = "GetProcessorFactory";

// Signature of the exported function. It allocates a new factory; the caller
// owns it and destroys it through its virtual destructor while the library is
// still loaded. Null means the library cannot serve.
using GetProcessorFactoryFunction = IProcessorFactory* (*)();

// ---------------------------------------------------------------------------
// Records

// ProcessorInfo, 24 bytes. Kept inside the engine (IProcessor::mInfo) and
// returned by GetInfo.
struct ProcessorInfo {
    uint32_t mParameterNumber = 0;  // +0  engine parameters; set in Initialize, 0 before
    uint32_t mOutputNumber = 0;     // +4  audio output channels written (2 in practice)
    uint32_t mInputNumber = 0;      // +8  audio input channels read (0 for instruments)
    uint32_t mFeedbackNumber = 0;   // +12 feedback channels (per-sample display streams)
    uint32_t mBlockSize = 0;        // +16 fixed engine block in samples (levels 2 and 3)
    uint32_t mInterfaceVersion = 0; // +20 interface level: 1, 2 or 3
};

// ParamInfo, 288 bytes. Filled by the engine for one parameter. The default
// member values are the ones the host sets before every query, so an engine
// that fills only some fields leaves these.
struct ParamInfo {
    static constexpr uint32_t kType_Data = 0;
    static constexpr uint32_t kType_Float = 1;

    char mName[kTextLength] = {}; // +0   NUL-terminated engine name; empty = unusable parameter
    float mMin = 0.0f;            // +256
    float mMax = 1.0f;            // +260
    uint32_t mValuesNb = 0;       // +264 discrete values; 0 = continuous
    int32_t mKind = 0;            // +268 engine-defined display kind; the host does not read it
    uint32_t mType = kType_Float; // +272 kType_Float or kType_Data
    uint32_t mPadding = 0;        // +276
    uint64_t mDataSize = 0;       // +280 bytes of a data parameter's value; 0 for floats
};

// ParameterPacket, 12 bytes: one float parameter change.
struct ParameterPacket {
    uint32_t mId = 0;          // +0 engine parameter id
    int32_t mSampleOffset = 0; // +4 relative to the first sample of the record's block
    float mValue = 0.0f;       // +8 continuous: normalized 0..1; discrete: value / (mValuesNb - 1)
};

// ParamDataPacket, 24 bytes: one data parameter change. Input data belongs to
// the host, output data to the engine; valid for the duration of the call.
struct ParamDataPacket {
    uint32_t mId = 0;               // +0
    uint32_t mPadding = 0;          // +4
    uint64_t mSize = 0;             // +8  bytes at mData
    const uint8_t* mData = nullptr; // +16
};

// NorvaneMIDIPacket, 16 bytes: one MIDI event.
struct NorvaneMIDIPacket {
    uint8_t mStatus = 0;       // +0  0x90|ch note on, 0x80|ch note off, 0xA0|ch poly pressure, 0xF0 sysex
    uint8_t mData1 = 0;        // +1  note number
    uint8_t mData2 = 0;        // +2  velocity or pressure, 0..127
    uint8_t mPadding1 = 0;     // +3
    int32_t mSampleOffset = 0; // +4  relative to the first sample of the record's block
    uint32_t mSize = 0;        // +8  3 for channel messages, the byte count for sysex
    uint32_t mPadding2 = 0;    // +12
};

// The transport part of a process record, 16 bytes. Appears twice in
// ProcessData_V3: at 0x00 for every level and at 0xA0 for level 3.
struct ProcessHeader {
    int32_t mOffline = 0;         // +0  1 when rendering offline
    float mSampleRate = 44100.0f; // +4  Hz; 44100 when the host gives no context
    float mTempo = 120.0f;        // +8  beats per minute; 120 when the host gives none
    bool mPlaying = false;        // +12 transport running
    uint8_t mPadding[3] = {};     // +13
};

// ProcessData_V3, 184 bytes: one block for one engine. The first 160 bytes
// serve every level; 0xA0..0xB7 is the level-3 extension.
//
// Input lists and channel arrays belong to the host and are valid for the
// call only. Output lists belong to the engine; the host copies what it needs
// before the engine's next block.
struct ProcessData_V3 {
    ProcessHeader mHeader;                           // 0x00
    float* const* mOutputs = nullptr;                // 0x10 numOutputs channels of numSamples floats
    const float* const* mInputs = nullptr;           // 0x18 numInputs channels, or null
    uint32_t mNumInputs = 0;                         // 0x20
    uint32_t mNumOutputs = 0;                        // 0x24
    uint32_t mNumSamples = 0;                        // 0x28 at most kMaxBlockFrames
    uint32_t mPadding0 = 0;                          // 0x2C
    uint32_t mMidiCount = 0;                         // 0x30
    uint32_t mPadding1 = 0;                          // 0x34
    const NorvaneMIDIPacket* mMidiPackets = nullptr; // 0x38
    uint32_t mParamCount = 0;                        // 0x40
    uint32_t mPadding2 = 0;                          // 0x44
    const ParameterPacket* mParamPackets = nullptr;  // 0x48
    uint32_t mDataCount = 0;                         // 0x50
    uint32_t mPadding3 = 0;                          // 0x54
    const ParamDataPacket* mDataPackets = nullptr;   // 0x58
    int32_t mOutParamCount = 0;                      // 0x60
    uint32_t mPadding4 = 0;                          // 0x64
    ParameterPacket* mOutParamPackets = nullptr;     // 0x68 engine-owned
    int32_t mOutDataCount = 0;                       // 0x70
    uint32_t mPadding5 = 0;                          // 0x74
    ParamDataPacket* mOutDataPackets = nullptr;      // 0x78 engine-owned
    int32_t mOutMidiCount = 0;                       // 0x80
    uint32_t mPadding6 = 0;                          // 0x84
    NorvaneMIDIPacket* mOutMidiPackets = nullptr;    // 0x88 engine-owned
    float* const* mFeedbacks = nullptr;              // 0x90 feedback channels of numSamples floats
    uint32_t mFeedbackCount = 0;                     // 0x98
    uint32_t mPadding7 = 0;                          // 0x9C
    ProcessHeader mHeaderV3;                         // 0xA0 level 3 only
    float mMusicalPosition = 0.0f;                   // 0xB0 level 3: first sample, in quarter notes
    uint32_t mPadding8 = 0;                          // 0xB4
};

// ---------------------------------------------------------------------------
// Callback interface the host hands to IProcessor::Initialize. The host owns
// it; it outlives the engine. Callable from any thread the engine runs on.

class NV_PROCESSOR_INTERFACE IProcessorHandler {
  public:
    static constexpr int32_t kLogTypeNotice = 0;
    static constexpr int32_t kLogTypeWarning = 1;
    static constexpr int32_t kLogTypeError = 2;

    // 0. Writes a NUL-terminated text to the host log: type 1 warning,
    //    2 error, anything else notice.
    virtual void Log(const char* text, int32_t type) = 0;
    // 1. Asks the host to write a block of bytes to a debug file. Control
    //    thread; the bytes stay the engine's.
    virtual void DumpBinary(const uint8_t* data, uint64_t size) = 0;
    // 2.
    virtual ~IProcessorHandler() = default;
};

// ---------------------------------------------------------------------------
// Factory, 776 bytes. Created by GetProcessorFactory, owned and destroyed by
// the host (control thread), after every engine it created.

class NV_PROCESSOR_INTERFACE IProcessorFactory {
  public:
    IProcessorFactory(const char* version, const char* vendor, const char* name)
    {
        std::snprintf(mVersion, sizeof(mVersion), "%s", version ? version : "");
        std::snprintf(mVendor, sizeof(mVendor), "%s", vendor ? vendor : "");
        std::snprintf(mName, sizeof(mName), "%s", name ? name : "");
    }
    IProcessorFactory(const IProcessorFactory&) = delete;
    IProcessorFactory& operator=(const IProcessorFactory&) = delete;

    // 0. Interface version of the library. The host logs the identity texts
    //    instead of asking.
    virtual uint32_t GetVersion() { return kInterfaceVersion; }
    // 1. A new, uninitialized engine, or null. The caller owns it and destroys
    //    it through its virtual destructor.
    virtual IProcessor* CreateProcessor() = 0;
    // 2.
    virtual ~IProcessorFactory() = default;

    char mVersion[kTextLength] = {}; // +8   e.g. "1.0.3"
    char mVendor[kTextLength] = {};  // +264
    char mName[kTextLength] = {};    // +520 the host names the slot after it
};

// ---------------------------------------------------------------------------
// Engine, level 1. Operations 0 to 13, in this order.
//
// Every engine begins with mInfo at +8 and mHandler at +32; the host reads both
// directly. Derived data follows from +40.

class NV_PROCESSOR_INTERFACE IProcessor {
  public:
    IProcessor() = default;
    IProcessor(const IProcessor&) = delete;
    IProcessor& operator=(const IProcessor&) = delete;

    // 0. Any thread. Always valid; the host reads mParameterNumber again at
    //    every step of its parameter enumeration.
    virtual const ProcessorInfo* GetInfo() { return &mInfo; }
    // 1. Audio. Whole-block processing for engines below level 2: consume the
    //    record's lists, write numSamples to every output, fill the output
    //    lists. Level-3 engines answer false.
    virtual bool Process(ProcessData_V3* data) = 0;
    // 2. Control. Prepares for the rate; false refuses it.
    virtual bool Setup(float* sampleRate) = 0;
    // 3. Control. Stores the handler in mHandler, sets mParameterNumber.
    //    legacyInfo: the host will read only the first three fields of mInfo.
    //    False: the engine cannot run.
    virtual bool Initialize(IProcessorHandler* handler, bool legacyInfo) = 0;
    // 4. Control. Never overlaps processing. False leaves the host's slot initialized.
    virtual bool Terminate() = 0;
    // 5. Control. Restores an opaque state chunk.
    virtual bool SetState(const void* /*data*/, uint64_t /*size*/) { return true; }
    // 6. Control. With *size 0: store the needed size in *size and write
    //    nothing. With a buffer of that size: write the chunk.
    virtual bool GetState(void* /*buffer*/, uint64_t* /*size*/) { return true; }
    // 7. Control. Current value of a float parameter (the wire form of ParameterPacket::mValue).
    virtual bool GetParameter(uint32_t id, float* value) = 0;
    // 8. Control, or audio between BeginBlock and EndParameterChanges.
    virtual bool SetParameter(uint32_t id, float value) = 0;
    // 9. Control. *size: buffer size in, byte count out.
    virtual bool GetParameterData(uint32_t /*id*/, void* /*buffer*/, uint32_t* /*size*/) { return false; }
    // 10. Control, or audio once per host block for data packets. *size: byte count.
    virtual bool SetParameterData(uint32_t /*id*/, const void* /*data*/, uint32_t* /*size*/) { return false; }
    // 11. Control. Fills the record of one parameter by id; false for an unknown id.
    virtual bool GetParameterInfo(uint32_t id, ParamInfo* info) = 0;
    // 12. Control. Enumerates 0..mParameterNumber-1; the returned id may be
    //     unrelated to the index and is what the host uses everywhere.
    virtual bool GetParameterInfoByIndex(uint32_t index, uint32_t* id, ParamInfo* info)
    {
        *id = index;
        return GetParameterInfo(index, info);
    }
    // 13. Control. Called only after Terminate was attempted.
    virtual ~IProcessor() = default;

    ProcessorInfo mInfo;                   // +8
    IProcessorHandler* mHandler = nullptr; // +32 set by Initialize
};

// Level 2 adds operations 14 to 20.
class NV_PROCESSOR_INTERFACE IProcessor_V2 : public IProcessor {
  public:
    // 14. 3 in every engine; the host reads mInfo.mInterfaceVersion instead.
    virtual uint32_t GetVersion() { return kInterfaceVersion; }
    // 15. Equal to mParameterNumber after Initialize.
    virtual uint32_t GetParameterCount() { return mInfo.mParameterNumber; }
    // 16. No purpose; answers false.
    virtual bool Reserved1() { return false; }
    // 17. Audio. One MIDI packet for the next ProcessBlock, offset relative to
    //     that engine block. The result is ignored.
    virtual bool ProcessMidiEvent(const NorvaneMIDIPacket* packet) = 0;
    // 18. Brings the engine to its initial state (called by the engine itself).
    virtual bool Reset() = 0;
    // 19. Releases what Reset prepared (called by the engine itself).
    virtual bool Release() = 0;
    // 20. No purpose; answers false.
    virtual bool Reserved2() { return false; }
};

// Level 3 adds operations 21 to 27: the fixed-block protocol. Per completed
// engine block the host calls, on the audio thread: BeginBlock, SetParameter
// for each packet, EndParameterChanges, ProcessMidiEvent for each packet,
// ProcessBlock; then once per host block the three GetOutput operations.
// Engines of level 2 implement this class as well; level 3 engines also read
// the record's level-3 extension.
class NV_PROCESSOR_INTERFACE IProcessor_V3 : public IProcessor_V2 {
  public:
    // 21. Audio. Opens one engine block; result ignored.
    virtual bool BeginBlock() = 0;
    // 22. Audio. Closes the block's parameter packets; result ignored.
    virtual bool EndParameterChanges() = 0;
    // 23. Audio. Hands out the parameter changes since the last call and
    //     empties the engine's list; the list stays engine-owned.
    virtual bool GetOutputParameters(ParameterPacket** list, int32_t* count) = 0;
    // 24. Audio. Same for data parameters.
    virtual bool GetOutputParamData(ParamDataPacket** list, int32_t* count) = 0;
    // 25. Audio. Same for MIDI output.
    virtual bool GetOutputMidiEvents(NorvaneMIDIPacket** list, int32_t* count) = 0;
    // 26. Control. The engine block for the rate; the host refuses 0 and
    //     anything above kMaxEngineBlockSize.
    virtual uint32_t GetBlockSize(float /*sampleRate*/) { return mInfo.mBlockSize; }
    // 27. Audio. Processes exactly numSamples (the engine block): reads inputs,
    //     writes outputs and feedback channels. Packets came through 8 and 17.
    virtual bool ProcessBlock(ProcessData_V3* data) = 0;
};

// ---------------------------------------------------------------------------
// Optional: an engine that can say when it rests. Not part of the numbered
// operations and not a base of IProcessor, so engines without it keep their
// layout; an engine class that offers it derives from it after its processor
// base, and the host finds it with a dynamic_cast from the engine's
// IProcessor_V3 (null: the engine is never skipped).
//
// Audio thread, both operations; neither may wait, allocate or do I/O.
class NV_PROCESSOR_INTERFACE IProcessorRest {
  public:
    // True when the engine's next block, given no MIDI, no parameter change
    // and silent inputs, would write nothing but zeros to every output and
    // feedback channel and would leave the engine in the state SkipBlock
    // brings it to. Asked between blocks (after ProcessBlock); an engine that
    // cannot tell answers false.
    virtual bool IsResting() = 0;
    // Stands for one engine block the host did not run because the engine
    // rested: data is the record the block would have had (header, musical
    // position, sample count; no packets, outputs not to be written). The
    // engine moves on whatever keeps time (clocks, positions, counters), so
    // that the next block it runs sounds as if every skipped one had run.
    virtual void SkipBlock(const ProcessData_V3* data) = 0;

    virtual ~IProcessorRest() = default;
};

// Optional, beside IProcessorRest and found the same way: an engine whose
// SkipBlock may also stand for a run of whole engine blocks. The host then
// skips the blocks of a rest that follow each other within one of its own
// blocks in a single call: data->mNumSamples is a multiple of the engine
// block, at most GetSkipRunFrames(); the header is the one of the block
// before the run (the run is only made while the header stays as it was),
// the musical position the run's first sample's. IsResting is asked before
// the run only: the engine must end as it would after one SkipBlock per
// block of the run, each asked IsResting first, and answer true to every one.
class NV_PROCESSOR_INTERFACE IProcessorSkipRuns {
  public:
    // Control thread, asked once the engine is initialised: the longest run
    // SkipBlock takes, in frames; below two engine blocks, blocks are skipped
    // one by one.
    virtual uint32_t GetSkipRunFrames() = 0;

    virtual ~IProcessorSkipRuns() = default;
};

// ---------------------------------------------------------------------------
// Layout checks. offsetof on classes with virtual functions is conditionally
// supported; g++ and clang give the Itanium layout these lines pin down.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

static_assert(sizeof(ProcessorInfo) == 24);
static_assert(offsetof(ProcessorInfo, mParameterNumber) == 0);
static_assert(offsetof(ProcessorInfo, mOutputNumber) == 4);
static_assert(offsetof(ProcessorInfo, mInputNumber) == 8);
static_assert(offsetof(ProcessorInfo, mFeedbackNumber) == 12);
static_assert(offsetof(ProcessorInfo, mBlockSize) == 16);
static_assert(offsetof(ProcessorInfo, mInterfaceVersion) == 20);

static_assert(sizeof(ParamInfo) == 288);
static_assert(offsetof(ParamInfo, mName) == 0);
static_assert(offsetof(ParamInfo, mMin) == 256);
static_assert(offsetof(ParamInfo, mMax) == 260);
static_assert(offsetof(ParamInfo, mValuesNb) == 264);
static_assert(offsetof(ParamInfo, mKind) == 268);
static_assert(offsetof(ParamInfo, mType) == 272);
static_assert(offsetof(ParamInfo, mDataSize) == 280);

static_assert(sizeof(ParameterPacket) == 12);
static_assert(offsetof(ParameterPacket, mId) == 0);
static_assert(offsetof(ParameterPacket, mSampleOffset) == 4);
static_assert(offsetof(ParameterPacket, mValue) == 8);

static_assert(sizeof(ParamDataPacket) == 24);
static_assert(offsetof(ParamDataPacket, mId) == 0);
static_assert(offsetof(ParamDataPacket, mSize) == 8);
static_assert(offsetof(ParamDataPacket, mData) == 16);

static_assert(sizeof(NorvaneMIDIPacket) == 16);
static_assert(offsetof(NorvaneMIDIPacket, mStatus) == 0);
static_assert(offsetof(NorvaneMIDIPacket, mData1) == 1);
static_assert(offsetof(NorvaneMIDIPacket, mData2) == 2);
static_assert(offsetof(NorvaneMIDIPacket, mSampleOffset) == 4);
static_assert(offsetof(NorvaneMIDIPacket, mSize) == 8);

static_assert(sizeof(ProcessHeader) == 16);
static_assert(offsetof(ProcessHeader, mOffline) == 0);
static_assert(offsetof(ProcessHeader, mSampleRate) == 4);
static_assert(offsetof(ProcessHeader, mTempo) == 8);
static_assert(offsetof(ProcessHeader, mPlaying) == 12);
static_assert(sizeof(bool) == 1);

static_assert(sizeof(ProcessData_V3) == 184);
static_assert(offsetof(ProcessData_V3, mHeader) == 0x00);
static_assert(offsetof(ProcessData_V3, mOutputs) == 0x10);
static_assert(offsetof(ProcessData_V3, mInputs) == 0x18);
static_assert(offsetof(ProcessData_V3, mNumInputs) == 0x20);
static_assert(offsetof(ProcessData_V3, mNumOutputs) == 0x24);
static_assert(offsetof(ProcessData_V3, mNumSamples) == 0x28);
static_assert(offsetof(ProcessData_V3, mMidiCount) == 0x30);
static_assert(offsetof(ProcessData_V3, mMidiPackets) == 0x38);
static_assert(offsetof(ProcessData_V3, mParamCount) == 0x40);
static_assert(offsetof(ProcessData_V3, mParamPackets) == 0x48);
static_assert(offsetof(ProcessData_V3, mDataCount) == 0x50);
static_assert(offsetof(ProcessData_V3, mDataPackets) == 0x58);
static_assert(offsetof(ProcessData_V3, mOutParamCount) == 0x60);
static_assert(offsetof(ProcessData_V3, mOutParamPackets) == 0x68);
static_assert(offsetof(ProcessData_V3, mOutDataCount) == 0x70);
static_assert(offsetof(ProcessData_V3, mOutDataPackets) == 0x78);
static_assert(offsetof(ProcessData_V3, mOutMidiCount) == 0x80);
static_assert(offsetof(ProcessData_V3, mOutMidiPackets) == 0x88);
static_assert(offsetof(ProcessData_V3, mFeedbacks) == 0x90);
static_assert(offsetof(ProcessData_V3, mFeedbackCount) == 0x98);
static_assert(offsetof(ProcessData_V3, mHeaderV3) == 0xA0);
static_assert(offsetof(ProcessData_V3, mMusicalPosition) == 0xB0);

static_assert(sizeof(IProcessorFactory) == 776);
static_assert(offsetof(IProcessorFactory, mVersion) == 8);
static_assert(offsetof(IProcessorFactory, mVendor) == 264);
static_assert(offsetof(IProcessorFactory, mName) == 520);

static_assert(sizeof(IProcessor) == 40);
static_assert(offsetof(IProcessor, mInfo) == 8);
static_assert(offsetof(IProcessor, mHandler) == 32);
static_assert(sizeof(IProcessor_V2) == 40 && sizeof(IProcessor_V3) == 40);
static_assert(sizeof(IProcessorHandler) == 8);

#pragma GCC diagnostic pop

} // namespace Norvane::Processor
