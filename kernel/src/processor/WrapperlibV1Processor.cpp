/*
 * Bridges host calls to a software audio kernel. Parameter values go to the mapper as they arrive,
 * while MIDI packets wait in mEvents until ProcessBlock hands the list to the kernel and clears
 * it. The mapper, descriptor and kernel pointers start null, and each method that uses one returns
 * early until a derived class has set it. GetState and SetState exchange one chunk: 16 leading
 * bytes, then a host block and an internal block, each led by a kind word and a byte length.
 */
#include "WrapperlibV1Processor.h"

#include "CLog.h"
#include "ParameterDescriptors.h"
#include "Product2KelmParamMapper.h"
#include "Resources.h"
#include "platform/Platform.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace Norvane::Processor {

namespace {

// Guards gLiveCount. The destructor also holds it while the logger is destroyed, so a processor
// under construction cannot be counted between the zero test and the destruction.
std::mutex gLiveMutex;
int gLiveCount = 0;

// Writes in native byte order; memcpy lets p have any alignment.
void PutWord(uint8_t* p, uint32_t w)
{
    std::memcpy(p, &w, 4);
}

// Reads the state chunk without ever going past its end.
class ChunkReader {
  public:
    // Keeps only the pointer, so the chunk must outlive the reader. mPos never passes mSize, which
    // keeps the unsigned differences below from wrapping.
    ChunkReader(const uint8_t* data, uint64_t size) : mData(data), mSize(size) {}
    bool Skip(uint64_t n)
    {
        // Compares with what is left instead of testing mPos + n, which could overflow for a huge
        // n. A refused read leaves the position where it was.
        if (mSize - mPos < n)
            return false;
        mPos += n;
        return true;
    }
    bool Word(uint32_t& out)
    {
        if (mSize - mPos < 4)
            return false;
        std::memcpy(&out, mData + mPos, 4);
        mPos += 4;
        return true;
    }
    bool Bytes(uint8_t* out, uint64_t n)
    {
        if (mSize - mPos < n)
            return false;
        std::memcpy(out, mData + mPos, n);
        mPos += n;
        return true;
    }

  private:
    const uint8_t* mData;
    uint64_t mSize;
    uint64_t mPos = 0;
};

} // namespace

// --- KernelEventList ---------------------------------------------------------

KernelEventList::KernelEventList() : events(new KernelEvent[kCapacity]) {}

bool KernelEventList::Append(uint8_t status, uint8_t data1, uint8_t data2)
{
    if (count >= capacity)
        return false;
    KernelEvent& event = events[count++];
    event.type = 18;
    event.status = status;
    event.data1 = data1;
    event.data2 = data2;
    // The length is stored as an int32 in the first four bytes of reserved.
    const int32_t length = 4;
    std::memcpy(event.reserved, &length, 4);
    return true;
}

void KernelEventList::Clear()
{
    // Zeroes only the used slots, so it has to run before count is reset.
    std::memset(static_cast<void*>(events.get()), 0, sizeof(KernelEvent) * static_cast<size_t>(count));
    count = 0;
}

// --- WrapperlibV1Processor ---------------------------------------------------

int WrapperlibV1Processor::LiveCount()
{
    std::lock_guard<std::mutex> lock(gLiveMutex);
    return gLiveCount;
}

WrapperlibV1Processor::WrapperlibV1Processor(const WrapperlibV1Layout& layout)
    : mLayout(layout), mCommunicator(this)
{
    // Stays 0 until Initialize fills it in.
    mInfo.mParameterNumber = 0;
    mInfo.mOutputNumber = 2;
    mInfo.mInputNumber = 0;
    mInfo.mFeedbackNumber = 0;
    mInfo.mBlockSize = kBlockFrames;
    mInfo.mInterfaceVersion = kInterfaceVersion;
    {
        // Counted before the early return for a null resourcesFolder, so the destructor's
        // decrement always has its match. The inner scope drops the lock before the resource and
        // logger calls.
        std::lock_guard<std::mutex> lock(gLiveMutex);
        ++gLiveCount;
    }
    if (!mLayout.resourcesFolder)
        return;
    // The processor's own read-only resources come first in the search.
    Resources& resources = Resources::GetInstance();
    const std::string root = Platform::ProgramDataFolder();
    if (!root.empty())
        resources.AddNewResourcesPath(root + "/" + mLayout.resourcesFolder, Resources::PathPlacement::kFront);
    // The configuration of the bundle or the one $POLYVAULT_LOG_CONF names;
    // without one the library's logger keeps its default thresholds.
    std::string conf;
    CLog::FindConfFile(conf);
    CLog::GetInstance().LoadConfFile(conf, "");
}

WrapperlibV1Processor::~WrapperlibV1Processor()
{
    // The library's logger goes with its last processor.
    std::lock_guard<std::mutex> lock(gLiveMutex);
    if (--gLiveCount == 0)
        CLog::DestroyInstance();
}

// A null, zero, negative or NaN rate is ignored and still counts as success.
bool WrapperlibV1Processor::Setup(float* sampleRate)
{
    if (mKernel && sampleRate && *sampleRate > 0.0f)
        mKernel->SetSampleRate(*sampleRate);
    return true;
}

bool WrapperlibV1Processor::Initialize(IProcessorHandler* handler, bool)
{
    mHandler = handler;
    mInfo.mParameterNumber = GetParameterCount();
    return Reset();
}

// Each message is followed by a block without a record, so the kernel runs once after the start
// message and once more after the ready message. The communicator needs its kernel before the
// first Post.
void WrapperlibV1Processor::StartKernel(SpecifiedAudioThreadIOCommunicator& communicator, SoftwareAudioKernel* kernel)
{
    if (!kernel)
        return;
    communicator.kernel = kernel;
    // The low byte 0x21 is message 33 and the byte above it is the program byte 0x80.
    const uint32_t start = 0x8021u;
    communicator.Post(&start, 4);
    kernel->ProcessBlock(nullptr, true);
    const uint32_t ready[2] = {0x81A3u, 0};
    communicator.Post(ready, 8);
    kernel->ProcessBlock(nullptr, true);
}

bool WrapperlibV1Processor::SetParameter(uint32_t id, float value)
{
    if (id >= mLayout.ParameterCount() || !mMapper)
        return false;
    // Turns a standard exception from the mapper or kernel into a plain refusal; other exception
    // types pass through.
    try {
        return SetParameterUnchecked(id, value);
    } catch (const std::exception&) {
        return false;
    }
}

// With the default layout, ids 0-87 are host parameters and 88-105 go to the mapper as internal
// ones. Id 106 with value 1 only raises mOutputPending, while with value 0 it goes to the mapper;
// ids 107-234 are accepted without effect. With kNoPresetLoading neither special case can match,
// because ids stay below ParameterCount.
bool WrapperlibV1Processor::SetParameterUnchecked(uint32_t id, float value)
{
    if (id < mLayout.hostCount) {
        // Any value sent to the panic id stops the notes, 0 included, and the value is then mapped
        // like any other.
        if (id == mLayout.panicId && mKernel)
            mKernel->AllNotesOff(0);
        return mMapper->SetVstParam(0, id, value) >= 0;
    }
    if (id == mLayout.presetLoadingId && value > 0.0f) {
        mOutputPending = true;
        return true;
    }
    if (id > mLayout.presetLoadingId)
        return true;
    return mMapper->SetInternalParam(0, id, 4, &value) >= 0;
}

// The value is zeroed before the lookups, so a missing mapper or an id above
// lastReadableInternalId yields 0 and true. RawInternal takes the full id and subtracts the host
// count itself.
bool WrapperlibV1Processor::GetParameter(uint32_t id, float* value)
{
    if (!value || id >= mLayout.ParameterCount())
        return false;
    *value = 0.0f;
    if (!mMapper)
        return true;
    if (id < mLayout.hostCount)
        *value = mMapper->RawHost(id);
    else if (id <= mLayout.lastReadableInternalId)
        mMapper->RawInternal(id).CopyTo(value, 4);
    return true;
}

// Takes internal ids only. Unlike SetParameter, it passes ids from presetLoadingId upwards to the
// mapper too and never raises mOutputPending.
bool WrapperlibV1Processor::SetParameterData(uint32_t id, const void* data, uint32_t* size)
{
    if (!mMapper || !size || id < mLayout.hostCount || id >= mLayout.ParameterCount())
        return false;
    try {
        return mMapper->SetInternalParam(0, id, *size, data) >= 0;
    } catch (const std::exception&) {
        return false;
    }
}

bool WrapperlibV1Processor::GetParameterInfo(uint32_t id, ParamInfo* info)
{
    if (!info || !mDescriptors || id >= mLayout.ParameterCount())
        return false;
    try {
        const ParameterDescriptor& d = GetDescriptor(mDescriptors, id);
        std::snprintf(info->mName, sizeof(info->mName), "%s", d.mName.c_str());
        info->mType = ParamInfo::kType_Float;
        info->mDataSize = 4;
        // 0 marks a continuous parameter; a discrete one reports its number of values.
        info->mValuesNb = d.mIsDiscrete ? static_cast<uint32_t>(d.mValueCount) : 0;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool WrapperlibV1Processor::ProcessMidiEvent(const NorvaneMIDIPacket* packet)
{
    if (!packet)
        return true;
    const uint8_t status = packet->mStatus;
    const uint8_t nibble = status >> 4;
    if (nibble == 0x8 || nibble == 0x9) {
        // A note-on of velocity 0 is a note-off.
        const uint8_t channel = status & 0x0F;
        // For example, 0x93 with velocity 0 becomes 0x83, while 0x93 with velocity 64 stays 0x93.
        const uint8_t kernelStatus = (nibble == 0x9 && packet->mData2 != 0) ? (0x90 | channel) : (0x80 | channel);
        mEvents.Append(kernelStatus, packet->mData1, packet->mData2);
    } else if (nibble == 0xA || nibble == 0xB || nibble == 0xD || nibble == 0xE) {
        // Pressure, the controllers the kernel reads (the wheel, all notes
        // off) and pitch bend go to the kernel as they are; anything else
        // only leaves a log record.
        mEvents.Append(status, packet->mData1, packet->mData2);
    } else {
        NV_LOG("midi", kLogNotice, "Receive another MIDI event : ", static_cast<unsigned>(status));
    }
    return true;
}

bool WrapperlibV1Processor::GetOutputParamData(ParamDataPacket** list, int32_t* count)
{
    if (list)
        *list = nullptr;
    if (count)
        *count = 0;
    return true;
}

bool WrapperlibV1Processor::GetOutputMidiEvents(NorvaneMIDIPacket** list, int32_t* count)
{
    if (list)
        *list = nullptr;
    if (count)
        *count = 0;
    return true;
}

bool WrapperlibV1Processor::ProcessBlock(ProcessData_V3* data)
{
    if (!data || !mKernel)
        return false;
    KernelGlobals& globals = mKernel->Globals();
    globals.tempo = data->mHeaderV3.mTempo;
    if (data->mHeaderV3.mSampleRate > 0.0f && data->mHeaderV3.mSampleRate != globals.sampleRate)
        mKernel->SetSampleRate(data->mHeaderV3.mSampleRate);
    const uint32_t outputs = data->mOutputs ? data->mNumOutputs : 0;
    // Clearing comes before the length test, so a block that is too short returns false with these
    // channels silent. Its events stay queued for the next block.
    for (uint32_t c = 0; c < outputs && c < 2; ++c)
        if (data->mOutputs[c])
            std::memset(data->mOutputs[c], 0, sizeof(float) * data->mNumSamples);
    // The kernel writes whole blocks of 32 frames.
    if (data->mNumSamples < kBlockFrames)
        return false;
    KernelBlockRecord record;
    // The record points straight into mEvents, so the list must not change until the kernel
    // returns.
    record.packets = mEvents.events.get();
    record.packetCount = mEvents.count;
    record.outputs = const_cast<float**>(data->mOutputs);
    record.outputCount = static_cast<int32_t>(outputs < 32 ? outputs : 32);
    try {
        mKernel->ProcessBlock(&record, data->mHeaderV3.mOffline == 0);
    } catch (...) {
        // The list is emptied on failure as well, or the next block would replay the same events.
        // Whatever the kernel threw, the caller sees a runtime_error.
        mEvents.Clear();
        throw std::runtime_error("Unknown error in BaseProcessr DoProcessing");
    }
    mEvents.Clear();
    return true;
}

bool WrapperlibV1Processor::IsResting()
{
    return mEvents.count == 0 && KernelResting();
}

// Leaves the outputs and mEvents untouched, unlike ProcessBlock.
void WrapperlibV1Processor::SkipBlock(const ProcessData_V3* data)
{
    if (!data || !mKernel)
        return;
    KernelGlobals& globals = mKernel->Globals();
    globals.tempo = data->mHeaderV3.mTempo;
    if (data->mHeaderV3.mSampleRate > 0.0f && data->mHeaderV3.mSampleRate != globals.sampleRate)
        mKernel->SetSampleRate(data->mHeaderV3.mSampleRate);
    // A run block shorter than the kernel's does not reach the kernel either.
    if (data->mNumSamples < kBlockFrames)
        return;
    SkipKernelBlock(data->mHeaderV3.mOffline == 0);
}

bool WrapperlibV1Processor::GetState(void* buffer, uint64_t* size)
{
    if (!size)
        return false;
    const uint32_t bytes = mLayout.StateBytes();
    // A size of 0 asks for the length: 32 + 4 * 235 = 972 bytes with the default layout. Otherwise
    // the size must match exactly, and a refusal writes the needed one back.
    if (*size == 0) {
        *size = bytes;
        return true;
    }
    if (*size != bytes || !buffer || !mMapper) {
        *size = bytes;
        return false;
    }
    uint8_t* out = static_cast<uint8_t*>(buffer);
    // In the default layout the host header is at 16 and its 352 bytes of values at 24; the
    // internal header is at 376 and its 588 bytes at 384, ending at 972.
    std::memset(out, 0, 16);
    PutWord(out + 16, 1);
    PutWord(out + 20, 4 * mLayout.hostCount);
    uint8_t* p = out + 24;
    for (uint32_t id = 0; id < mLayout.hostCount; ++id, p += 4) {
        const float raw = mMapper->RawHost(id);
        std::memcpy(p, &raw, 4);
    }
    PutWord(p, 2);
    PutWord(p + 4, 4 * mLayout.internalCount);
    p += 8;
    for (uint32_t id = mLayout.hostCount; id < mLayout.ParameterCount(); ++id, p += 4) {
        // Anything CopyTo leaves unwritten is then 0 instead of the caller's old bytes.
        std::memset(p, 0, 4);
        mMapper->RawInternal(id).CopyTo(p, 4);
    }
    return true;
}

// Both blocks are read and checked before anything is applied, so a malformed chunk changes no
// parameter. An exception while applying, however, leaves the values already set in place.
bool WrapperlibV1Processor::SetState(const void* data, uint64_t size)
{
    if (!data || !mMapper)
        return false;
    ChunkReader reader(static_cast<const uint8_t*>(data), size);
    uint32_t kind1 = 0, length1 = 0, kind2 = 0, length2 = 0;
    if (!reader.Skip(16) || !reader.Word(kind1) || !reader.Word(length1) || length1 > kMaxStateBlockBytes)
        return false;
    // A block may be shorter than the layout asks for: a length of 40 fills ten values and the
    // rest stay 0.
    std::vector<uint8_t> host(kMaxStateBlockBytes, 0);
    if (!reader.Bytes(host.data(), length1) || kind1 > 1)
        return false;
    // The bytes of a kind 0 block are still read, to bring the reader to the second block, and
    // then dropped.
    if (kind1 == 0)
        std::fill(host.begin(), host.end(), 0);
    if (!reader.Word(kind2) || !reader.Word(length2) || length2 > kMaxStateBlockBytes)
        return false;
    std::vector<uint8_t> internal(kMaxStateBlockBytes, 0);
    if (!reader.Bytes(internal.data(), length2) || kind2 > 2)
        return false;
    if (kind2 < 2)
        std::fill(internal.begin(), internal.end(), 0);
    try {
        // Internal values first: the pedal choice gates some host parameters.
        for (uint32_t i = 0; i < mLayout.internalCount; ++i)
            mMapper->SetInternalParam(1, mLayout.hostCount + i, 4, internal.data() + 4 * i);
        if (mMapper->Bound()) {
            for (uint32_t id = 0; id < mLayout.hostCount; ++id) {
                float value;
                std::memcpy(&value, host.data() + 4 * id, 4);
                // Stored before the conversion, so the saved position is kept even when
                // ConvertVstParam refuses it. Only a converted value is routed, so no older
                // converted value is sent in its place.
                mMapper->SetRawHost(id, value);
                if (mMapper->ConvertVstParam(id, value))
                    mMapper->SetVstParamSpecialized(1, id, mMapper->ConvertedHost(id));
            }
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace Norvane::Processor
