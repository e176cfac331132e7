#include "PalmyreProcessor.h"

#include "CLog.h"

#include <algorithm>
#include <cstring>

namespace Norvane::PalmyreEngine {

namespace {

const char* const kProcessorNames[] = {"ToolTipUpdate", "ToolTipText"};

} // namespace

PalmyreProcessor::PalmyreProcessor()
{
    mInfo = {};
    mInfo.mParameterNumber = 0;
    mInfo.mOutputNumber = 2;
    mInfo.mInputNumber = 0;
    mInfo.mFeedbackNumber = 0;
    mInfo.mBlockSize = kBlockSize;
    mInfo.mInterfaceVersion = Processor::kInterfaceVersion;
    mMidiEvents.count = 0;
    for (auto& e : mMidiEvents.events)
        e.kind = 0;
}

PalmyreProcessor::~PalmyreProcessor()
{
    // The sample worker may log: it ends before the logger does.
    mEngine.StopSampleWorker();
    // The library's logger goes with the processor; a later record makes a new one.
    CLog::DestroyInstance();
}

bool PalmyreProcessor::Process(Processor::ProcessData_V3* /*data*/)
{
    return false;
}

bool PalmyreProcessor::Setup(float* sampleRate)
{
    mEngine.Prepare(sampleRate ? *sampleRate : 0.0f, kBlockSize);
    return true;
}

bool PalmyreProcessor::Initialize(Processor::IProcessorHandler* handler, bool /*legacyInfo*/)
{
    mHandler = handler;
    mInfo.mParameterNumber = kParameterCount;
    return true;
}

bool PalmyreProcessor::SetState(const void* /*data*/, uint64_t /*size*/)
{
    return true;
}

bool PalmyreProcessor::GetState(void* /*buffer*/, uint64_t* /*size*/)
{
    return true;
}

bool PalmyreProcessor::GetParameter(uint32_t id, float* value)
{
    if (!value)
        return false;
    if (id == Id::kToolTipUpdate)
        return true;
    // The tooltip text is data and ids past the table have no value: both
    // fail without looking at what the caller left in *value.
    if (id >= Id::kEngineCount)
        return false;
    const float v = mEngine.GetParameter(id);
    if (v == -1.0f)
        return false;
    *value = v;
    return true;
}

bool PalmyreProcessor::SetParameter(uint32_t id, float value)
{
    if (id < Id::kEngineCount) {
        const bool taken = mEngine.SetParameter(id, value);
        Touch();
        return taken;
    }
    if (id == Id::kToolTipUpdate) {
        // The value carries the identifier of the parameter whose tooltip the
        // screen wants.
        if (value >= 0.0f && value < static_cast<float>(kParameterCount)) {
            mToolTipPending = true;
            mEngine.WriteTooltipText(static_cast<uint32_t>(value), mToolTipText);
            // The text goes out after a block that runs.
            Touch();
        }
        return true;
    }
    return false;
}

bool PalmyreProcessor::GetParameterData(uint32_t id, void* buffer, uint32_t* size)
{
    if (id < Id::kEngineCount)
        return mEngine.GetParameterData(id, buffer, size);
    return id == Id::kToolTipText;
}

bool PalmyreProcessor::SetParameterData(uint32_t id, const void* data, uint32_t* size)
{
    if (id < Id::kEngineCount) {
        const bool taken = mEngine.SetParameterData(id, data, size);
        Touch();
        return taken;
    }
    return id == Id::kToolTipText;
}

uint64_t PalmyreProcessor::DataSize(uint32_t id)
{
    if (id < Id::kTimeSynthOut || id == Id::kAddSynthPointsBuffer)
        return 1024;
    if (id >= Id::kAudioSamplePath && id < Id::kChain)
        return kPathSize;
    if (id == Id::kChainCurrentStepData || id == Id::kChainPositionInStepData)
        return 40;
    if (id == Id::kChainState)
        return PalmyreChain::kStateBytes;
    if (id >= Id::kPatterns && id < Id::kGlobals) {
        const uint32_t slot = (id - Id::kPatterns) % Id::kPatternParams;
        if (slot == PalmyreSequencer::kMatrixState || slot == PalmyreSequencer::kMatrixPitchState ||
            slot == PalmyreSequencer::kMatrixVelocityState)
            return 1280;
    }
    if (id == Id::kSampleUpdate || id == Id::kHarmonicSampleUpdate || id == Id::kHarmonicOutputUpdate)
        return sizeof(SampleView);
    if (id == Id::kToolTipText)
        return Palmyre::kTooltipSize;
    return 0;
}

bool PalmyreProcessor::GetParameterInfo(uint32_t id, Processor::ParamInfo* info)
{
    if (!info || id >= kParameterCount)
        return false;
    if (id >= Id::kToolTipUpdate) {
        std::snprintf(info->mName, sizeof(info->mName), "%s", kProcessorNames[id - Id::kToolTipUpdate]);
    } else {
        const std::string name = mEngine.GetParameterFullName(id);
        if (name.empty())
            return false;
        std::snprintf(info->mName, sizeof(info->mName), "%s", name.c_str());
    }
    if (const uint64_t size = DataSize(id)) {
        info->mType = Processor::ParamInfo::kType_Data;
        info->mDataSize = size;
    }
    return true;
}

bool PalmyreProcessor::GetParameterInfoByIndex(uint32_t index, uint32_t* id, Processor::ParamInfo* info)
{
    if (index >= kParameterCount || !id)
        return false;
    *id = index;
    return GetParameterInfo(index, info);
}

bool PalmyreProcessor::ProcessMidiEvent(const Processor::NorvaneMIDIPacket* packet)
{
    if (!packet)
        return false;
    mMidiEvents.AppendMidi(packet->mStatus, packet->mData1, packet->mData2);
    const bool handled = mEngine.HandleMidiEvent(packet->mStatus, packet->mData1, packet->mData2);
    Touch();
    return handled;
}

bool PalmyreProcessor::BeginBlock()
{
    mMidiEvents.count = 0;
    return true;
}

bool PalmyreProcessor::GetOutputParameters(Processor::ParameterPacket** list, int32_t* count)
{
    const int32_t n = static_cast<int32_t>(mEngine.GetOutputParameterCount());
    if (count)
        *count = n;
    if (list)
        *list = n > 0 ? mEngine.GetOutputParameters() : nullptr;
    mEngine.ClearOutputParameters();
    return n > 0;
}

bool PalmyreProcessor::GetOutputParamData(Processor::ParamDataPacket** list, int32_t* count)
{
    if (mToolTipPending) {
        mToolTipPacket = {Id::kToolTipText, 0, Palmyre::kTooltipSize, reinterpret_cast<const uint8_t*>(mToolTipText)};
        if (list)
            *list = &mToolTipPacket;
        if (count)
            *count = 1;
        mToolTipPending = false;
        return true;
    }
    const int32_t n = static_cast<int32_t>(mEngine.GetOutputDataCount());
    if (count)
        *count = n;
    if (list)
        *list = n > 0 ? mEngine.GetOutputData() : nullptr;
    mEngine.ClearOutputData();
    return n > 0;
}

bool PalmyreProcessor::GetOutputMidiEvents(Processor::NorvaneMIDIPacket** list, int32_t* count)
{
    if (list)
        *list = nullptr;
    if (count)
        *count = 0;
    return false;
}

uint32_t PalmyreProcessor::GetBlockSize(float /*sampleRate*/)
{
    return mInfo.mBlockSize;
}

bool PalmyreProcessor::ProcessBlock(Processor::ProcessData_V3* data)
{
    if (!data)
        return false;
    const uint32_t frames = data->mNumSamples;
    // The engine has no inputs and two outputs: host inputs are not read and
    // extra outputs stay cleared, so such a record still plays.
    const uint32_t numOutputs = data->mOutputs ? std::min(data->mNumOutputs, 2u) : 0u;
    for (uint32_t c = 0; c < numOutputs; ++c)
        if (data->mOutputs[c])
            std::memset(data->mOutputs[c], 0, sizeof(float) * frames);
    for (uint32_t c = 2; data->mOutputs && c < data->mNumOutputs; ++c)
        if (data->mOutputs[c])
            std::memset(data->mOutputs[c], 0, sizeof(float) * frames);

    // Offline, the host waits for us: a block that needs the voices'
    // samples gets them first, so the render does not depend on how fast
    // they were prepared.
    // A resting engine that nothing reached has nothing to prepare.
    bool touched = mTouched.exchange(false, std::memory_order_acquire);
    if (data->mHeader.mOffline != 0 || data->mHeaderV3.mOffline != 0) {
        if (touched || !mEngine.IsResting())
            mEngine.FinishPreparation(kOfflineWaitMs);
        else
            mEngine.NoPreparationNeeded();
    }

    // The engine runs in blocks of at most 32 frames; a longer record is
    // played in consecutive pieces, the block's MIDI list going with the
    // first. A piece with nothing new for an engine that rests is skipped.
    ForEachEngineBlock(*data, numOutputs, [&](dsp::BlockContext& block) {
        const bool quiet = !touched && (block.eventsIn == &mNoEvents || block.eventsIn->count == 0);
        if (mRestShortcut && quiet && mEngine.IsResting())
            mEngine.SkipBlock(block);
        else
            mEngine.Process(block);
        touched = false;
    });
    return true;
}

template <class F>
void PalmyreProcessor::ForEachEngineBlock(const Processor::ProcessData_V3& data, uint32_t numOutputs, F f)
{
    const uint32_t frames = data.mNumSamples;
    const float tempo = data.mHeaderV3.mTempo;
    const float rate = mEngine.GetSampleRate();
    const float quartersPerFrame = rate > 0.0f ? tempo / 60.0f / rate : 0.0f;
    uint32_t done = 0;
    do {
        const uint32_t length = std::min(frames - done, kBlockSize);
        float* outputs[2] = {nullptr, nullptr};
        for (uint32_t c = 0; c < numOutputs; ++c)
            outputs[c] = data.mOutputs[c] ? data.mOutputs[c] + done : nullptr;
        dsp::BlockContext block;
        block.inputs = nullptr;
        block.numInputs = 0;
        block.outputs = numOutputs > 0 ? outputs : nullptr;
        block.numOutputs = numOutputs;
        block.eventsIn = done == 0 ? &mMidiEvents : &mNoEvents;
        block.eventsOut = nullptr;
        block.frames = length;
        block.tempo = tempo;
        block.playing = data.mHeaderV3.mPlaying;
        block.position = data.mMusicalPosition + static_cast<float>(done) * quartersPerFrame;
        f(block);
        done += length;
    } while (done < frames);
}

bool PalmyreProcessor::IsResting()
{
    return !mTouched.load(std::memory_order_acquire) && mEngine.IsResting();
}

void PalmyreProcessor::SkipBlock(const Processor::ProcessData_V3* data)
{
    if (!data)
        return;
    // The record's MIDI list is not the skipped block's: it brings none.
    mMidiEvents.count = 0;
    ForEachEngineBlock(*data, 0, [this](dsp::BlockContext& block) { mEngine.SkipBlock(block); });
}

} // namespace Norvane::PalmyreEngine

namespace Norvane::Processor {

PalmyreProcessorFactory::PalmyreProcessorFactory() : IProcessorFactory("1.0.3", "Norvane", "Halvex V") {}

IProcessor* PalmyreProcessorFactory::CreateProcessor()
{
    return new PalmyreEngine::PalmyreProcessor();
}

} // namespace Norvane::Processor
