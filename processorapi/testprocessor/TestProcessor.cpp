// A processor library for tests and benchmarks, built once per interface level
// and block size (TESTPROC_LEVEL, TESTPROC_BLOCK, TESTPROC_NAME).
//
// The engine writes a ramp that counts its own samples: output 0 carries
// s + 1 and output 1 carries -(s + 1) at engine sample s, plus the inputs of
// the same parity; feedback channel k carries (k + 1) x (s + 1). A host can
// therefore read the exact delay and continuity of what it played. Every
// contract call is reported to the test's control block, when there is one.
// With the control block's mSounding, the ramp sounds only while notes play,
// and the engines of level 3 say when they rest.
#include "TestProcessorControl.h"

#include <Processor/IProcessor.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <xmmintrin.h>

#ifndef TESTPROC_LEVEL
#define TESTPROC_LEVEL 3
#endif
#ifndef TESTPROC_BLOCK
#define TESTPROC_BLOCK 32
#endif
#ifndef TESTPROC_NAME
#define TESTPROC_NAME "TestProcessor"
#endif

namespace {

using namespace Norvane::Processor;
using namespace Norvane::TestProcessor;

constexpr uint32_t kOutputs = 2;
constexpr uint32_t kMaxStages = 64;

std::atomic<uint32_t> gEngineSerial{0};

void Report(const Control* control, Event event)
{
    if (control && control->mOnEvent) {
        event.mLibrary = TESTPROC_NAME;
        control->mOnEvent(control->mContext, event);
    }
}

struct ParamSpec {
    uint32_t mId;
    const char* mName;
    uint32_t mValuesNb;
    uint32_t mType;
    uint64_t mDataSize;
};

constexpr ParamSpec kParams[kParameterCount] = {
    {kGainId, "Gain", 0, ParamInfo::kType_Float, 0},
    {kModeId, "Mode", kModeValues, ParamInfo::kType_Float, 0},
    {kLoadingId, "PresetLoading", 2, ParamInfo::kType_Float, 0},
    {kBlobId, "Blob", 0, ParamInfo::kType_Data, kBlobSize},
    {kUnnamedId, "", 0, ParamInfo::kType_Float, 0},
    {kTwinAId, "Twin", 0, ParamInfo::kType_Float, 0},
    {kTwinBId, "Twin", 0, ParamInfo::kType_Float, 0},
    {kWorkId, "Work", 0, ParamInfo::kType_Float, 0},
};

int FindParam(uint32_t id)
{
    for (uint32_t i = 0; i < kParameterCount; ++i)
        if (kParams[i].mId == id)
            return static_cast<int>(i);
    return -1;
}

// Everything the two engine shapes share.
class EngineCore {
  public:
    explicit EngineCore(const Control* control) : mControl(control), mSerial(++gEngineSerial) {}

    void Emit(Event event) const
    {
        event.mEngine = mSerial;
        Report(mControl, event);
    }

    bool GetParam(uint32_t id, float* value) const
    {
        const int i = FindParam(id);
        if (i < 0 || kParams[i].mType != ParamInfo::kType_Float)
            return false;
        *value = mValues[i];
        return true;
    }

    bool SetParam(uint32_t id, float value, int32_t blockIndex)
    {
        Emit({.mKind = EventKind::SetParameter, .mId = id, .mValue = value, .mBlockIndex = blockIndex});
        const int i = FindParam(id);
        if (i < 0 || kParams[i].mType != ParamInfo::kType_Float)
            return false;
        mValues[i] = value;
        if (id == kWorkId)
            mStages = static_cast<uint32_t>(std::lround(std::fmin(std::fmax(value, 0.0f), 1.0f) * kMaxStages));
        if (mOutParamCount < kMaxOutputPackets)
            mOutParams[mOutParamCount++] = {id, 0, value};
        return true;
    }

    bool SetData(uint32_t id, const void* data, uint32_t* size)
    {
        const uint32_t n = size ? *size : 0;
        Emit({.mKind = EventKind::SetParameterData,
              .mId = id,
              .mValue = (data && n) ? static_cast<float>(*static_cast<const uint8_t*>(data)) : -1.0f,
              .mNumSamples = n});
        if (id != kBlobId || !data || n > kBlobSize)
            return false;
        std::memset(mBlob, 0, sizeof(mBlob));
        std::memcpy(mBlob, data, n);
        if (mOutDataCount < kMaxOutputPackets)
            mOutData[mOutDataCount++] = {kBlobId, 0, n, mBlob};
        return true;
    }

    bool GetData(uint32_t id, void* buffer, uint32_t* size) const
    {
        if (id != kBlobId || !buffer || !size || *size < kBlobSize)
            return false;
        std::memcpy(buffer, mBlob, kBlobSize);
        *size = kBlobSize;
        return true;
    }

    bool Info(uint32_t index, uint32_t* id, ParamInfo* info) const
    {
        if (index >= kParameterCount)
            return false;
        const ParamSpec& spec = kParams[index];
        *id = spec.mId;
        std::snprintf(info->mName, sizeof(info->mName), "%s", spec.mName);
        info->mValuesNb = spec.mValuesNb;
        info->mType = spec.mType;
        info->mDataSize = spec.mDataSize;
        if (spec.mValuesNb > 1)
            info->mMax = static_cast<float>(spec.mValuesNb - 1);
        return true;
    }

    void Midi(const NorvaneMIDIPacket* packet)
    {
        Emit({.mKind = EventKind::ProcessMidiEvent, .mId = packet->mData1, .mOffset = packet->mSampleOffset});
        if (mOutMidiCount < kMaxOutputPackets)
            mOutMidi[mOutMidiCount++] = *packet;
        const uint8_t kind = packet->mStatus & 0xF0;
        if ((kind == 0x90 || kind == 0x80) && mNoteCount < kMaxNotes)
            mNotes[mNoteCount++] = {packet->mSampleOffset, kind == 0x90 && packet->mData2 > 0};
    }

    bool Sounding() const { return mControl && mControl->mSounding; }

    // Nothing held, no release left, no note waiting and the filter empty.
    bool Quiet() const
    {
        if (mHeld > 0 || mReleaseLeft > 0 || mNoteCount > 0)
            return false;
        for (const auto& channel : mFilter)
            for (uint32_t s = 0; s < mStages; ++s)
                if (channel[s] != 0.0f)
                    return false;
        return true;
    }

    // Audible flags of the block's samples, from the notes handed in for it.
    void PlayNotes(uint32_t n)
    {
        uint32_t next = 0;
        for (uint32_t i = 0; i < n; ++i) {
            for (; next < mNoteCount && mNotes[next].mOffset <= static_cast<int32_t>(i); ++next) {
                if (mNotes[next].mOn) {
                    ++mHeld;
                } else if (mHeld > 0 && --mHeld == 0) {
                    mReleaseLeft = kReleaseSamples;
                }
            }
            mAudible[i] = mHeld > 0 || mReleaseLeft > 0;
            if (mHeld == 0 && mReleaseLeft > 0)
                --mReleaseLeft;
        }
        for (; next < mNoteCount; ++next)
            mHeld += mNotes[next].mOn ? 1 : 0;
        mNoteCount = 0;
    }

    // Writes numSamples of the ramp (and the filter load) to the record's channels.
    void Render(const ProcessData_V3& data)
    {
        const uint32_t n = data.mNumSamples;
        const bool sounding = Sounding() && n <= kMaxBlock;
        if (sounding)
            PlayNotes(n);
        const float gain = (sounding ? mValues[0] : 1.0f) * (mControl ? mControl->mRampScale : 1.0f);
        for (uint32_t ch = 0; ch < data.mNumOutputs; ++ch) {
            float* out = data.mOutputs[ch];
            const float sign = (ch % 2 == 0) ? 1.0f : -1.0f;
            for (uint32_t i = 0; i < n; ++i)
                out[i] = sounding && !mAudible[i] ? 0.0f : sign * gain * static_cast<float>(mSample + i + 1);
            if (data.mInputs)
                for (uint32_t k = ch % 2; k < data.mNumInputs; k += 2)
                    for (uint32_t i = 0; i < n; ++i)
                        out[i] += data.mInputs[k][i];
            if (mStages > 0 && ch < kOutputs) {
                float* state = mFilter[ch];
                for (uint32_t i = 0; i < n; ++i) {
                    float x = out[i];
                    for (uint32_t s = 0; s < mStages; ++s) {
                        state[s] += 0.25f * (x - state[s]);
                        x = state[s];
                    }
                    out[i] = x;
                }
            }
        }
        if (mControl && mControl->mNonFiniteLibrary && std::strcmp(mControl->mNonFiniteLibrary, TESTPROC_NAME) == 0)
            for (uint32_t ch = 0; ch < data.mNumOutputs; ++ch)
                for (uint32_t i = 0; i < n; ++i) {
                    const auto h = static_cast<int64_t>(mSample + i);
                    if (h >= mControl->mNonFiniteFrom && h < mControl->mNonFiniteTo)
                        data.mOutputs[ch][i] = std::numeric_limits<float>::quiet_NaN();
                }
        for (uint32_t k = 0; k < data.mFeedbackCount; ++k)
            for (uint32_t i = 0; i < n; ++i)
                data.mFeedbacks[k][i] =
                    sounding && !mAudible[i] ? 0.0f : static_cast<float>(k + 1) * static_cast<float>(mSample + i + 1);
        mSample += n;
    }

    template <typename Packet> static bool HandOut(Packet* list, int32_t& count, Packet** outList, int32_t* outCount)
    {
        *outList = list;
        *outCount = count;
        count = 0;
        return true;
    }

    uint32_t BlockSize() const { return (mControl && mControl->mBlockSize) ? mControl->mBlockSize : TESTPROC_BLOCK; }

    uint32_t ParameterCount() const
    {
        return (mControl && mControl->mParameterCount >= 0) ? static_cast<uint32_t>(mControl->mParameterCount)
                                                            : kParameterCount;
    }

    const Control* mControl;
    const uint32_t mSerial;
    float mValues[kParameterCount] = {0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    uint8_t mBlob[kBlobSize] = {};
    uint32_t mStages = 0;
    float mFilter[kOutputs][kMaxStages] = {};
    uint64_t mSample = 0;
    static constexpr uint32_t kMaxNotes = 64;
    static constexpr uint32_t kMaxBlock = Norvane::Processor::kMaxBlockFrames;
    struct NoteEvent {
        int32_t mOffset;
        bool mOn;
    };
    NoteEvent mNotes[kMaxNotes] = {};
    uint32_t mNoteCount = 0;
    uint32_t mHeld = 0;
    uint32_t mReleaseLeft = 0;
    bool mAudible[kMaxBlock] = {};
    int32_t mBlockIndex = -1; // engine block opened by BeginBlock, -1 outside
    uint32_t mBlocks = 0;
    ParameterPacket mOutParams[kMaxOutputPackets];
    int32_t mOutParamCount = 0;
    ParamDataPacket mOutData[kMaxOutputPackets];
    int32_t mOutDataCount = 0;
    NorvaneMIDIPacket mOutMidi[kMaxOutputPackets];
    int32_t mOutMidiCount = 0;
};

#if TESTPROC_LEVEL >= 2
using EngineBase = IProcessor_V3;
#else
using EngineBase = IProcessor;
#endif

#if TESTPROC_LEVEL >= 3
class Engine final : public EngineBase, public IProcessorRest, public IProcessorSkipRuns {
#else
class Engine final : public EngineBase {
#endif
  public:
    explicit Engine(const Control* control) : mCore(control)
    {
        mInfo.mOutputNumber = kOutputs;
        mInfo.mInputNumber = control ? control->mInputs : 0;
        mInfo.mFeedbackNumber = control ? control->mFeedbacks : 1;
        mInfo.mBlockSize = TESTPROC_BLOCK;
        // The level-1 shape claims level 3: a host must go by the run-time type.
        mInfo.mInterfaceVersion = TESTPROC_LEVEL >= 2 ? TESTPROC_LEVEL : 3;
        mCore.Emit({.mKind = EventKind::EngineCreated});
    }

    ~Engine() override
    {
        mCore.Emit({.mKind = EventKind::EngineDestroyed});
    }

    bool Process(ProcessData_V3* data) override
    {
        mCore.Emit({.mKind = EventKind::Process,
                    .mId = data->mParamCount,
                    .mOffset = static_cast<int32_t>(data->mMidiCount),
                    .mNumSamples = data->mNumSamples,
                    .mTempo = data->mHeader.mTempo});
#if TESTPROC_LEVEL >= 3
        return false;
#else
        for (uint32_t i = 0; i < data->mParamCount; ++i)
            mCore.SetParam(data->mParamPackets[i].mId, data->mParamPackets[i].mValue, -1);
        for (uint32_t i = 0; i < data->mMidiCount; ++i)
            mCore.Midi(&data->mMidiPackets[i]);
        mCore.Render(*data);
        data->mOutParamCount = mCore.mOutParamCount;
        data->mOutParamPackets = mCore.mOutParams;
        data->mOutMidiCount = mCore.mOutMidiCount;
        data->mOutMidiPackets = mCore.mOutMidi;
        mCore.mOutParamCount = 0;
        mCore.mOutMidiCount = 0;
        return true;
#endif
    }

    bool Setup(float* sampleRate) override
    {
        mCore.Emit({.mKind = EventKind::Setup, .mValue = *sampleRate});
        return !(mCore.mControl && mCore.mControl->mSetupFails);
    }

    bool Initialize(IProcessorHandler* handler, bool legacyInfo) override
    {
        mCore.Emit({.mKind = EventKind::Initialize, .mValue = legacyInfo ? 1.0f : 0.0f});
        if (mCore.mControl && mCore.mControl->mInitializeFails)
            return false;
        mHandler = handler;
        mInfo.mParameterNumber = mCore.ParameterCount();
        mInfo.mBlockSize = mCore.BlockSize();
        return true;
    }

    bool Terminate() override
    {
        mCore.Emit({.mKind = EventKind::Terminate});
        return !(mCore.mControl && mCore.mControl->mTerminateFails);
    }

    bool SetState(const void* data, uint64_t size) override
    {
        mCore.Emit({.mKind = EventKind::SetState, .mNumSamples = static_cast<uint32_t>(size)});
        if (!data || size != kStateSize)
            return false;
        std::memcpy(mCore.mValues, data, kStateSize);
        return true;
    }

    bool GetState(void* buffer, uint64_t* size) override
    {
        if (*size == 0) {
            *size = kStateSize;
            return true;
        }
        if (!buffer || *size < kStateSize)
            return false;
        std::memcpy(buffer, mCore.mValues, kStateSize);
        return true;
    }

    bool GetParameter(uint32_t id, float* value) override
    {
        return mCore.GetParam(id, value);
    }
    bool SetParameter(uint32_t id, float value) override
    {
        return mCore.SetParam(id, value, mCore.mBlockIndex);
    }
    bool GetParameterData(uint32_t id, void* buffer, uint32_t* size) override
    {
        return mCore.GetData(id, buffer, size);
    }
    bool SetParameterData(uint32_t id, const void* data, uint32_t* size) override
    {
        return mCore.SetData(id, data, size);
    }

    bool GetParameterInfo(uint32_t id, ParamInfo* info) override
    {
        const int i = FindParam(id);
        uint32_t ignored = 0;
        return i >= 0 && mCore.Info(static_cast<uint32_t>(i), &ignored, info);
    }

    bool GetParameterInfoByIndex(uint32_t index, uint32_t* id, ParamInfo* info) override
    {
        if (mCore.mControl && mCore.mControl->mParamInfoFailsAt == static_cast<int32_t>(index))
            return false;
        return mCore.Info(index, id, info);
    }

#if TESTPROC_LEVEL >= 2
    bool ProcessMidiEvent(const NorvaneMIDIPacket* packet) override
    {
        mCore.Midi(packet);
        return true;
    }
    bool Reset() override
    {
        return true;
    }
    bool Release() override
    {
        return true;
    }

    bool BeginBlock() override
    {
        mCore.mBlockIndex = static_cast<int32_t>(mCore.mBlocks);
        mCore.Emit({.mKind = EventKind::BeginBlock, .mBlockIndex = mCore.mBlockIndex});
        return true;
    }

    bool EndParameterChanges() override
    {
        mCore.Emit({.mKind = EventKind::EndParameterChanges, .mBlockIndex = mCore.mBlockIndex});
        return true;
    }

    bool GetOutputParameters(ParameterPacket** list, int32_t* count) override
    {
        return EngineCore::HandOut(mCore.mOutParams, mCore.mOutParamCount, list, count);
    }
    bool GetOutputParamData(ParamDataPacket** list, int32_t* count) override
    {
        return EngineCore::HandOut(mCore.mOutData, mCore.mOutDataCount, list, count);
    }
    bool GetOutputMidiEvents(NorvaneMIDIPacket** list, int32_t* count) override
    {
        return EngineCore::HandOut(mCore.mOutMidi, mCore.mOutMidiCount, list, count);
    }

    uint32_t GetBlockSize(float sampleRate) override
    {
        mCore.Emit({.mKind = EventKind::GetBlockSize, .mValue = sampleRate});
        if (mCore.mControl && mCore.mControl->mBlockSizeAnswer >= 0)
            return static_cast<uint32_t>(mCore.mControl->mBlockSizeAnswer);
        return mCore.BlockSize();
    }

    bool ProcessBlock(ProcessData_V3* data) override
    {
        mCore.Emit({.mKind = EventKind::ProcessBlock,
                    .mId = (_mm_getcsr() & 0x8040u) == 0x8040u ? 1u : 0u,
                    .mValue = (data->mInputs && data->mNumInputs) ? data->mInputs[0][0] : 0.0f,
                    .mNumSamples = data->mNumSamples,
                    .mTempo = data->mHeader.mTempo,
                    .mTempoV3 = data->mHeaderV3.mTempo,
                    .mPosition = data->mMusicalPosition,
                    .mBlockIndex = mCore.mBlockIndex});
        mCore.Render(*data);
        ++mCore.mBlocks;
        mCore.mBlockIndex = -1;
        return true;
    }
#endif
#if TESTPROC_LEVEL >= 3
    bool IsResting() override
    {
        return mCore.Sounding() && mCore.Quiet();
    }
    void SkipBlock(const ProcessData_V3* data) override
    {
        mCore.Emit({.mKind = EventKind::SkipBlock,
                    .mNumSamples = data->mNumSamples,
                    .mTempoV3 = data->mHeaderV3.mTempo,
                    .mPosition = data->mMusicalPosition,
                    .mBlockIndex = static_cast<int32_t>(mCore.mBlocks)});
        mCore.mSample += data->mNumSamples;
        // A run stands for as many blocks as it holds.
        mCore.mBlocks += std::max<uint32_t>(1, data->mNumSamples / std::max<uint32_t>(1, mInfo.mBlockSize));
    }
    uint32_t GetSkipRunFrames() override
    {
        return mCore.mControl ? mCore.mControl->mSkipRunFrames : 0;
    }
#endif

  private:
    EngineCore mCore;
};

class Factory final : public IProcessorFactory {
  public:
    explicit Factory(const Control* control)
        : IProcessorFactory("1.0.3", "Norvane Test", TESTPROC_NAME), mControl(control)
    {
        Report(mControl, {.mKind = EventKind::FactoryCreated});
    }
    ~Factory() override { Report(mControl, {.mKind = EventKind::FactoryDestroyed}); }

    IProcessor* CreateProcessor() override { return new Engine(mControl); }

  private:
    const Control* mControl;
};

} // namespace

NV_PROCESSOR_EXPORT Norvane::Processor::IProcessorFactory* GetProcessorFactory()
{
    const Control* control = FindControl();
    if (control && control->mFactoryFails)
        return nullptr;
    return new Factory(control);
}
