#include "CastorQuillonProcessor.h"

#include "CLog.h"

#include "SilentStage.h"
#include "QuillonModules.h"
#include "QuillonParameterTable.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace Norvane::Quillon {
namespace {

constexpr uint32_t kFloatBlockVersion = 11;
constexpr uint32_t kDataBlockVersion = 10;
constexpr uint32_t kMaxBlockBytes = 100000;
constexpr uint32_t kAssignValue = 24;
// Where the state chunk keeps the random seed (in its leading 16 bytes, which
// readers skip).
constexpr uint32_t kSeedOffset = 8;
// More than the part's start takes (a few steps of its state machine).
constexpr int kStartPasses = 64;

void PutWord(uint8_t* p, uint32_t w)
{
    std::memcpy(p, &w, 4);
}

uint32_t DataBytes(uint32_t id)
{
    return (id >= 162 && id <= 167) ? 512u : id == 361 ? 256u : 4u;
}

} // namespace

const Processor::WrapperlibV1Layout CastorQuillonProcessor::kLayout = [] {
    Processor::WrapperlibV1Layout layout;
    layout.hostCount = kHostCount;
    layout.internalCount = kParameterCount - kHostCount;
    layout.panicId = kPanicId;
    layout.presetLoadingId = kPresetLoadingId;
    layout.lastReadableInternalId = kParameterCount - 1;
    layout.resourcesFolder = nullptr;
    return layout;
}();

void CastorQuillonProcessor::KernelHost::PostNotification(const uint32_t* words, uint32_t bytes)
{
    // Board notices are 8 bytes, note notices 12.
    if (owner && words && bytes >= 8) {
        uint8_t message[12] = {};
        std::memcpy(message, words, bytes < 12 ? bytes : 12);
        try {
            owner->ReceiveKernelMessage(message);
        } catch (const std::exception&) {
            // An unknown notice is dropped: the block goes on.
        }
    }
}

CastorQuillonProcessor::CastorQuillonProcessor() : WrapperlibV1Processor(kLayout)
{
    mTable.Fill();
    mKernelHost.owner = this;
    mQKernel = std::make_unique<QuillonSoftwareAudioKernel>(&mKernelHost);
    QuillonPotardMappingFactory::Instance();
    InstallQuillonModules(mQKernel->QGlobals().routines);
    QuillonKernelGlobals& g = mQKernel->QGlobals();
    mQKernel->SetSampleRate(48000.0f);
    mPresetGenerator.Generate({g.GlobalBlock(true), g.ProgramBlock(true)});
    // Start the program, then tell the kernel it is ready.
    const uint32_t start = 0x8021u;
    mQKernel->Post(&start, 1);
    mQKernel->ProcessKernelBlock(nullptr);
    const uint32_t ready[2] = {0x81A3u, 0};
    mQKernel->Post(ready, 2);
    mQKernel->ProcessKernelBlock(nullptr);
    // The part steps through its start one state per pass: run the passes
    // here until it plays, so a note in the first block is taken at once
    // rather than dropped while the part is still muted.
    for (int pass = 0; pass < kStartPasses && !mQKernel->Playing(); ++pass)
        mQKernel->ProcessKernelBlock(nullptr);
    mQMapper = std::make_unique<Quillon2KelmParamMapper>(&mTable, mQKernel.get());
    mDescriptors = &mTable;
    mMapper = mQMapper.get();
    mReplyPacket.mId = 0xFFFFFFFFu;
    mReplyPacket.mSize = 0;
}

CastorQuillonProcessor::~CastorQuillonProcessor()
{
    mMapper = nullptr;
    mQMapper.reset();
    mQKernel.reset();
}

bool CastorQuillonProcessor::Setup(float* sampleRate)
{
    if (sampleRate && *sampleRate > 0.0f)
        mQKernel->SetSampleRate(*sampleRate);
    return true;
}

bool CastorQuillonProcessor::GetParameter(uint32_t id, float* value)
{
    if (!value || id >= kParameterCount)
        return false;
    *value = 0.0f;
    if (id < kHostCount)
        *value = mQMapper->RawHost(id);
    else
        mQMapper->RawInternal(id).CopyTo(value, 4);
    return true;
}

bool CastorQuillonProcessor::InterceptParameter(uint32_t id, float value)
{
    if (id == kTooltipUpdateId && value >= 0.0f) {
        mDataPending = true;
        std::memset(mReply, 0, sizeof(mReply));
        // A value that names no parameter (past the table, NaN) gets an empty text.
        if (value < static_cast<float>(kParameterCount))
            mQMapper->GetParamDisplayText(static_cast<uint32_t>(value), reinterpret_cast<char*>(mReply), kReplyBytes);
        return false;
    }
    if (id == kPresetLoadingId && value > 0.0f) {
        const int32_t assign = static_cast<int32_t>(kAssignValue);
        for (uint32_t first : {169u, 187u})
            for (uint32_t p = first; p < first + 6; ++p)
                mQMapper->SetInternalParamSpecialized(0, p, 4, &assign);
        return true;
    }
    return false;
}

bool CastorQuillonProcessor::SetParameter(uint32_t id, float value)
{
    if (id >= kParameterCount)
        return false;
    try {
        return SetParameterUnguarded(id, value);
    } catch (const std::exception&) {
        return false;
    }
}

bool CastorQuillonProcessor::SetParameterUnguarded(uint32_t id, float value)
{
    InterceptParameter(id, value);
    if (id >= kHostCount)
        return mQMapper->SetDataValue(0, id, 4, &value) >= 0;
    // Panic is a trigger: a press is a value above 0. A state or preset
    // carries it at rest (0), and that must not stop the program: while it
    // fades out and starts again the kernel drops connection changes, so the
    // state's modulation amounts, posted before, would be lost.
    if (id == kPanicId && value > 0.0f)
        mQKernel->AllNotesOff(0);
    if (!mQMapper->MapFloat(id, value))
        return false;
    return mQMapper->SetVstParamSpecialized(0, id, mQMapper->ConvertedHost(id)) >= 0;
}

bool CastorQuillonProcessor::SetParameterData(uint32_t id, const void* data, uint32_t* size)
{
    if (!size || !data || id < kHostCount || id >= kParameterCount)
        return false;
    try {
        return mQMapper->SetDataValue(0, id, *size, data) >= 0;
    } catch (const std::exception&) {
        return false;
    }
}

bool CastorQuillonProcessor::GetParameterInfo(uint32_t id, ParamInfo* info)
{
    uint32_t ignored = 0;
    return GetParameterInfoByIndex(id, &ignored, info);
}

bool CastorQuillonProcessor::GetParameterInfoByIndex(uint32_t index, uint32_t* id, ParamInfo* info)
{
    if (index >= kParameterCount || !info)
        return false;
    if (id)
        *id = index;
    return FillParameterInfo(mTable, index, *info);
}

bool CastorQuillonProcessor::ProcessMidiEvent(const Processor::NorvaneMIDIPacket* packet)
{
    if (!packet)
        return true;
    const uint8_t status = packet->mStatus;
    const uint8_t kind = status >> 4, channel = status & 0x0F;
    if (kind == 0x8 || kind == 0x9) {
        // A note-on of velocity 0 is a note-off.
        mEvents.Append(kind == 0x9 && packet->mData2 != 0 ? (0x90 | channel) : (0x80 | channel), packet->mData1,
                       packet->mData2);
    } else if (kind == 0xA || kind == 0xD) {
        // Both pressures reach the kernel as polyphonic pressure.
        mEvents.Append(static_cast<uint8_t>(0xA0 | channel), packet->mData1, packet->mData2);
    } else if (kind == 0xB || kind == 0xE) {
        // The controllers the kernel reads and pitch bend go to it as they
        // are; anything else only leaves a log record.
        mEvents.Append(status, packet->mData1, packet->mData2);
    } else {
        NV_LOG("midi", kLogNotice, "Receive another MIDI event : ", static_cast<unsigned>(status));
    }
    return true;
}

bool CastorQuillonProcessor::ProcessBlock(ProcessData_V3* data)
{
    if (!data)
        return false;
    return Run(*data, data->mOutputs, data->mOutputs ? data->mNumOutputs : 0);
}

void CastorQuillonProcessor::SkipBlock(const ProcessData_V3* data)
{
    if (!data)
        return;
    ProcessData_V3 record = *data;
    // The kernel writes whole blocks of 32 frames, the skipped ones too; its
    // program output is judged where the kernel keeps it, so no block is
    // copied anywhere. A run keeps one header for all of its blocks.
    const uint32_t frames = std::min<uint32_t>(record.mNumSamples, Processor::kMaxBlockFrames);
    record.mNumSamples = std::min<uint32_t>(frames, kBlockFrames);
    Run(record, nullptr, 0, true);
    for (uint32_t done = kBlockFrames; done + kBlockFrames <= frames; done += kBlockFrames)
        Run(record, nullptr, 0, true);
}

bool CastorQuillonProcessor::KernelResting()
{
    const int32_t needed =
        kQuietFrames + (mQKernel->ChorusHeard() ? QuillonSoftwareAudioKernel::kChorusLineFrames : 0);
    return mPendingSeed.load(std::memory_order_acquire) == 0 && mQMapper->SentMessages() == mSentAtLastBlock &&
           mOutputQuietFrames >= needed && mQKernel->Resting();
}

bool CastorQuillonProcessor::Run(const ProcessData_V3& data, float* const* outs, uint32_t outputCount, bool skipped)
{
    QuillonKernelGlobals& g = mQKernel->QGlobals();
    g.tempo = data.mHeaderV3.mTempo;
    bool resting = skipped;
    if (data.mHeaderV3.mSampleRate > 0.0f && data.mHeaderV3.mSampleRate != g.sampleRate) {
        mQKernel->SetSampleRate(data.mHeaderV3.mSampleRate);
        resting = false;
    }
    // Read before it is taken: a block with no seed waiting writes nothing.
    const uint32_t seed =
        mPendingSeed.load(std::memory_order_acquire) != 0 ? mPendingSeed.exchange(0, std::memory_order_acq_rel) : 0u;
    if (seed)
        g.SeedRandom(seed);
    const uint32_t outputs = outs ? outputCount : 0;
    for (uint32_t c = 0; c < outputs && c < 2; ++c)
        if (outs[c])
            std::memset(outs[c], 0, sizeof(float) * data.mNumSamples);
    // The kernel writes whole blocks of 32 frames.
    if (data.mNumSamples < kBlockFrames) {
        mEvents.Clear();
        return false;
    }
    const bool events = seed != 0 || mEvents.count > 0 || mQMapper->SentMessages() != mSentAtLastBlock;
    resting = resting && !events;
    KernelBlockRecord record;
    record.packets = mEvents.events.get();
    record.packetCount = mEvents.count;
    record.outputs = const_cast<float**>(outs);
    record.outputCount = static_cast<int32_t>(outputs < 32 ? outputs : 32);
    try {
        // Parameter changes since the last block reach the modules before
        // this block renders: the kernel runs its messages after its audio,
        // so the block would still play the old values and a note that comes
        // with its preset would start with the ones it replaces.
        if (mQMapper->SentMessages() != mSentAtLastBlock)
            mQKernel->ProcessMessages();
        mSentAtLastBlock = mQMapper->SentMessages();
        mQKernel->ProcessKernelBlock(&record, resting);
    } catch (...) {
        mEvents.Clear();
        throw std::runtime_error("Unknown error in BaseProcessr DoProcessing");
    }
    if (mEvents.count > 0)
        mEvents.Clear();
    const float* left = mQKernel->GetProgramOutputBuffers(0);
    const float* right = mQKernel->GetProgramOutputBuffers(1);
    // The same buffers, not written since they were looked at, give the same answer.
    const uint32_t writes = mQKernel->MainProgram().outputWrites;
    if (!mSilenceKnown || left != mSilenceLeft || right != mSilenceRight || writes != mSilenceWrites) {
        mOutputSilent =
            (!left || dsp::BlockIsSilent(left, kBlockFrames)) && (!right || dsp::BlockIsSilent(right, kBlockFrames));
        mSilenceKnown = true;
        mSilenceLeft = left;
        mSilenceRight = right;
        mSilenceWrites = writes;
    }
    const bool quiet = !events && mOutputSilent;
    constexpr int32_t kMostQuiet = kQuietFrames + QuillonSoftwareAudioKernel::kChorusLineFrames;
    mOutputQuietFrames = quiet ? std::min(mOutputQuietFrames + static_cast<int32_t>(kBlockFrames), kMostQuiet) : 0;
    return true;
}

void CastorQuillonProcessor::Queue(uint32_t id, float value)
{
    // A full queue drops what comes after; the host drains it each block.
    if (mQueueCount >= kQueueCapacity)
        return;
    mQueue[mQueueCount].mId = id;
    mQueue[mQueueCount].mSampleOffset = 0;
    mQueue[mQueueCount].mValue = value;
    ++mQueueCount;
    mParametersPending = true;
}

bool CastorQuillonProcessor::ReceiveKernelMessage(const uint8_t* message)
{
    if (!message)
        return false;
    uint16_t type;
    std::memcpy(&type, message, 2);
    if (type == 0) {
        uint16_t index;
        std::memcpy(&index, message + 6, 2);
        if (index == 0xFFFF)
            return true;
        Queue(kFirstBoardId + index, 1.0f);
        if (mLastLit >= 0)
            Queue(static_cast<uint32_t>(mLastLit), 0.0f);
        mLastLit = static_cast<int32_t>(kFirstBoardId + index);
        return true;
    }
    if (type == 1) {
        uint32_t word;
        std::memcpy(&word, message + 8, 4);
        const uint32_t status = (word >> 8) & 0xFF;
        const uint32_t note = (word >> 16) & 0xFF;
        const uint32_t velocity = word >> 24;
        if (note > 127)
            return true;
        Queue(kProgramTriggerId, ((status & 0xF0) == 0x90 && velocity > 0) ? 1.0f : 0.0f);
        return true;
    }
    throw std::out_of_range("code de message inconnu");
}

bool CastorQuillonProcessor::GetOutputParameters(ParameterPacket** list, int32_t* count)
{
    if (!mParametersPending || !list || !count)
        return false;
    *list = mQueue;
    *count = mQueueCount;
    mParametersPending = false;
    mQueueCount = 0;
    return true;
}

bool CastorQuillonProcessor::GetOutputParamData(ParamDataPacket** list, int32_t* count)
{
    mReplyPacket.mId = kTooltipTextId;
    mReplyPacket.mSize = kReplyBytes;
    mReplyPacket.mData = mReply;
    if (!mDataPending || !list || !count)
        return false;
    mDataPending = false;
    *list = &mReplyPacket;
    *count = 1;
    return true;
}

bool CastorQuillonProcessor::GetState(void* buffer, uint64_t* size)
{
    if (!size)
        return false;
    if (*size == 0) {
        *size = kStateBytes;
        return true;
    }
    if (*size != kStateBytes || !buffer) {
        *size = kStateBytes;
        return false;
    }
    uint8_t* out = static_cast<uint8_t*>(buffer);
    std::memset(out, 0, kStateBytes);
    // The random seed in the leading bytes, which readers skip: older chunks
    // hold 0 there, read as the seed a new instance has.
    PutWord(out + kSeedOffset, mQKernel->QGlobals().randomSeed);
    PutWord(out + 16, kFloatBlockVersion);
    PutWord(out + 20, kFloatBlockBytes);
    uint8_t* p = out + 24;
    for (uint32_t id = 0; id < kHostCount; ++id, p += 4) {
        const float raw = mQMapper->RawHost(id);
        std::memcpy(p, &raw, 4);
    }
    PutWord(p, kDataBlockVersion);
    PutWord(p + 4, kDataBlockBytes);
    p += 8;
    for (uint32_t id = kHostCount; id < kParameterCount; ++id) {
        const uint32_t n = DataBytes(id);
        mQMapper->RawInternal(id).CopyTo(p, n);
        p += n;
    }
    return true;
}

bool CastorQuillonProcessor::SetState(const void* data, uint64_t size)
{
    if (!data || size < 24)
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint32_t floatVersion, floatSize;
    std::memcpy(&floatVersion, bytes + 16, 4);
    std::memcpy(&floatSize, bytes + 20, 4);
    // A block larger than the read buffers or than the chunk is refused.
    if (floatVersion > kFloatBlockVersion || floatSize > kMaxBlockBytes || floatSize > size - 24)
        return false;
    const uint64_t dataHeader = 24 + static_cast<uint64_t>(floatSize);
    // The data block's version and size must be there.
    if (size - dataHeader < 8)
        return false;
    uint32_t dataVersion, dataSize;
    std::memcpy(&dataVersion, bytes + dataHeader, 4);
    std::memcpy(&dataSize, bytes + dataHeader + 4, 4);
    if (dataVersion > kDataBlockVersion || dataSize > kMaxBlockBytes || dataSize > size - dataHeader - 8)
        return false;
    uint8_t floats[kFloatBlockBytes] = {};
    uint8_t dataBlock[kDataBlockBytes] = {};
    if (floatVersion == kFloatBlockVersion)
        std::memcpy(floats, bytes + 24, floatSize < kFloatBlockBytes ? floatSize : kFloatBlockBytes);
    if (dataVersion == kDataBlockVersion)
        std::memcpy(dataBlock, bytes + dataHeader + 8, dataSize < kDataBlockBytes ? dataSize : kDataBlockBytes);
    uint32_t seed;
    std::memcpy(&seed, bytes + kSeedOffset, 4);
    // The next block starts the random choices again from the state's seed,
    // so a restored project plays them as it did.
    mPendingSeed.store(seed != 0 ? seed : QuillonKernelGlobals::kDefaultRandomSeed, std::memory_order_release);
    return ApplyState(floats, dataBlock, kDataBlockBytes);
}

bool CastorQuillonProcessor::ApplyState(const uint8_t* floats, const uint8_t* data, uint32_t)
{
    bool ok = true;
    const uint8_t* p = data;
    for (uint32_t id = kHostCount; id < kParameterCount; ++id) {
        const uint32_t n = DataBytes(id);
        try {
            if (mQMapper->SetDataValue(1, id, n, p) < 0)
                ok = false;
        } catch (const std::exception&) {
            ok = false;
        }
        p += n;
    }
    for (uint32_t id = 0; id < kHostCount; ++id) {
        float position;
        std::memcpy(&position, floats + 4 * id, 4);
        try {
            if (!mQMapper->MapFloat(id, position) ||
                mQMapper->SetVstParamSpecialized(1, id, mQMapper->ConvertedHost(id)) < 0)
                ok = false;
        } catch (const std::exception&) {
            ok = false;
        }
    }
    return ok;
}

IProcessor* CastorQuillonProcessorFactory::CreateProcessor()
{
    return new CastorQuillonProcessor();
}

} // namespace Norvane::Quillon
