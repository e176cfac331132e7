/*
 * Turns the host's calls into runs of one synthesizer engine. Setup accepts a sample rate and
 * prepares the engine; until then ProcessBlock writes silence. For each block the host calls
 * BeginBlock, which empties the MIDI queue, then sends events, then calls ProcessBlock, which cuts
 * the block at the events' frames. Parameter edits reach the engine at once, while data meant for
 * the screen waits in a short packet list until GetOutputParamData hands it over. Ids up to
 * kPresetLoadingId go to the engine, and the two tool-tip ids are handled here.
 */
#include "DovetailVProcessor.h"

#include "CLog.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Norvane::Processor {

using namespace DovetailEngine;

namespace {

const char* const kProcessorParameterNames[2] = {"ToolTipUpdate", "ToolTipText"};

// Both channel pointers have to be valid; ProcessBlock checks them before its first call.
void ClearOutputs(ProcessData_V3* data)
{
    for (uint32_t c = 0; c < 2; ++c)
        std::memset(data->mOutputs[c], 0, data->mNumSamples * sizeof(float));
}

} // namespace

DovetailVProcessorFactory::DovetailVProcessorFactory() : IProcessorFactory("?.?.?", "Norvane", "Dovetail V") {}

IProcessor* DovetailVProcessorFactory::CreateProcessor()
{
    try {
        return new DovetailVProcessor();
    } catch (...) {
        NV_LOG("dsp", kLogError, "The west-coast engine could not be created");
        return nullptr;
    }
}

DovetailVProcessor::DovetailVProcessor()
{
    // Stays 0 until Initialize fills in the real count.
    mInfo.mParameterNumber = 0;
    mInfo.mOutputNumber = 2;
    mInfo.mInputNumber = 2;
    mInfo.mFeedbackNumber = 0;
    mInfo.mBlockSize = 32;
    mInfo.mInterfaceVersion = kInterfaceVersion;
    for (ParamDataPacket& packet : mOutData)
        packet = {0xFFFFFFFFu, 0, 0, nullptr};
}

DovetailVProcessor::~DovetailVProcessor() = default;

// Renders nothing and reports failure: audio comes from ProcessBlock alone.
bool DovetailVProcessor::Process(ProcessData_V3*)
{
    return false;
}

bool DovetailVProcessor::Setup(float* sampleRate)
{
    if (!sampleRate)
        return false;
    const float rate = *sampleRate;
    // A refused rate, NaN included, also clears mReady, so blocks stay silent until a later Setup
    // succeeds. mSampleRate keeps the last accepted rate.
    mReady = rate >= kMinSampleRate && rate <= kMaxSampleRate;
    if (!mReady) {
        NV_LOG("dsp", kLogWarning, "Sample rate ", rate, " Hz is not supported (44100 to 192000 Hz)");
        return false;
    }
    mSampleRate = rate;
    mEngine.Prepare(rate, GetBlockSize(rate));
    return true;
}

bool DovetailVProcessor::Initialize(IProcessorHandler* handler, bool)
{
    mHandler = handler;
    mInfo.mParameterNumber = kProcessorParameterCount;
    // Prepares the engine at the stored rate but does not set mReady; only Setup does that.
    return Reset();
}

bool DovetailVProcessor::Terminate()
{
    return true;
}

bool DovetailVProcessor::SetState(const void*, uint64_t)
{
    return true;
}

bool DovetailVProcessor::GetState(void*, uint64_t*)
{
    return true;
}

bool DovetailVProcessor::GetParameter(uint32_t id, float* value)
{
    if (id <= kPresetLoadingId) {
        if (!value)
            return false;
        *value = mEngine.GetParameter(id);
        // -1 is the engine's answer for an unknown id. It is written to *value even though the
        // call then fails.
        return *value != -1.0f;
    }
    return id == kToolTipUpdateId;
}

bool DovetailVProcessor::SetParameter(uint32_t id, float value)
{
    if (id <= kPresetLoadingId)
        return mEngine.SetParameter(id, value);
    if (id != kToolTipUpdateId)
        return false;
    // The value is the identifier whose display text the screen wants.
    if (value < static_cast<float>(kProcessorParameterCount)) {
        mToolTipPending = true;
        const int32_t target = value > -1.0f ? static_cast<int32_t>(value) : -1;
        mEngine.GetDisplayText(target, mToolTipText);
    }
    return true;
}

bool DovetailVProcessor::GetParameterData(uint32_t id, void* buffer, uint32_t* size)
{
    if (id <= kPresetLoadingId)
        return mEngine.GetParameterData(id, buffer, size);
    // Accepts the id without writing anything; the text itself travels through GetOutputParamData.
    return id == kToolTipTextId;
}

bool DovetailVProcessor::SetParameterData(uint32_t id, const void* data, uint32_t* size)
{
    if (id == kToolTipTextId)
        return true;
    if (id > kPresetLoadingId)
        return false;
    const bool result = mEngine.SetParameterData(id, data, size);
    if (result && id == kGuiCommandId) {
        // The screen always gets the obstacle state the engine now holds.
        uint32_t stateSize = kGravityStateSize;
        mEngine.GetParameterData(kGravityStateId, mGravityState, &stateSize);
        // The packet points at mGravityState. Two commands before the next collection therefore
        // queue two packets that both show the newest state.
        AppendOutputData(kGravityStateId, stateSize, mGravityState);
    }
    return result;
}

bool DovetailVProcessor::GetParameterInfo(uint32_t id, ParamInfo* info)
{
    if (!info)
        return false;
    if (id == kPresetLoadingId) {
        std::snprintf(info->mName, sizeof(info->mName), "%s", "PresetLoading");
        info->mType = ParamInfo::kType_Float;
        return true;
    }
    if (id < kPresetLoadingId) {
        const std::string name = mEngine.GetParameterFullName(id);
        // snprintf cuts a long name to the field and still terminates it. An id without a name
        // gives an empty one, and the call succeeds.
        std::snprintf(info->mName, sizeof(info->mName), "%s", name.c_str());
        return true;
    }
    if (id == kToolTipUpdateId) {
        std::snprintf(info->mName, sizeof(info->mName), "%s", kProcessorParameterNames[0]);
        return true;
    }
    if (id == kToolTipTextId) {
        std::snprintf(info->mName, sizeof(info->mName), "%s", kProcessorParameterNames[1]);
        info->mType = ParamInfo::kType_Data;
        info->mDataSize = kToolTipTextSize;
        return true;
    }
    return false;
}

// Index and id are the same number here. A null info is allowed and still yields the id.
bool DovetailVProcessor::GetParameterInfoByIndex(uint32_t index, uint32_t* id, ParamInfo* info)
{
    if (index >= kProcessorParameterCount || !id)
        return false;
    *id = index;
    GetParameterInfo(index, info);
    return true;
}

bool DovetailVProcessor::ProcessMidiEvent(const NorvaneMIDIPacket* packet)
{
    if (!packet)
        return false;
    const EngineMidiEvent event{dsp::kEventMidi, 0, packet->mStatus, packet->mData1, packet->mData2};
    if (mMidiQueue.count >= kMaxMidiEvents) {
        // Full: a release takes the place of a note-on, with its frame.
        const int32_t given = mMidiQueue.NoteOnToGiveUpFor(event);
        if (given < 0)
            return false;
        // Entry i of mMidiOffsets belongs to event i of the queue, so both close the same gap.
        // With 4 events and given = 1, offsets 2 and 3 move to 1 and 2. This has to run before
        // Remove, while the count still includes the dropped event.
        std::copy(mMidiOffsets + given + 1, mMidiOffsets + mMidiQueue.count, mMidiOffsets + given);
        mMidiQueue.Remove(given);
    }
    // Each event plays at its own frame of the block: an offset below 0
    // counts as its first frame, one at or past its end as its last.
    mMidiOffsets[mMidiQueue.count] = packet->mSampleOffset > 0 ? static_cast<uint32_t>(packet->mSampleOffset) : 0u;
    // Comes after the offset is stored, because the offset goes in at the count before this event
    // is added.
    return mMidiQueue.Append(event);
}

bool DovetailVProcessor::Reset()
{
    try {
        mEngine.Prepare(mSampleRate, GetBlockSize(mSampleRate));
    } catch (...) {
        return false;
    }
    return true;
}

bool DovetailVProcessor::Release()
{
    return true;
}

bool DovetailVProcessor::BeginBlock()
{
    mMidiQueue.Clear();
    return true;
}

bool DovetailVProcessor::EndParameterChanges()
{
    return true;
}

bool DovetailVProcessor::GetOutputParameters(ParameterPacket** list, int32_t* count)
{
    const uint32_t n = mEngine.GetOutputParameterCount();
    if (list)
        *list = n ? mEngine.GetOutputParameters() : nullptr;
    if (count)
        *count = static_cast<int32_t>(n);
    // Runs even when both pointers are null, so such a call discards the pending values.
    mEngine.ClearOutputParameters();
    return true;
}

void DovetailVProcessor::AppendOutputData(uint32_t id, uint64_t size, const uint8_t* data)
{
    // A packet that finds the list full is dropped without notice. Packets hold the data pointer,
    // so the data has to stay alive until collected; the callers here pass member buffers.
    if (mOutDataCount >= kOutputDataCapacity)
        return;
    mOutData[mOutDataCount++] = {id, 0, size, data};
}

bool DovetailVProcessor::GetOutputParamData(ParamDataPacket** list, int32_t* count)
{
    // Checks for room itself: with a full list the text stays pending for the next call instead of
    // being dropped.
    if (mToolTipPending && mOutDataCount < kOutputDataCapacity) {
        AppendOutputData(kToolTipTextId, kToolTipTextSize, reinterpret_cast<const uint8_t*>(mToolTipText));
        mToolTipPending = false;
    }
    if (list)
        *list = mOutData;
    if (count)
        *count = static_cast<int32_t>(mOutDataCount);
    mOutDataCount = 0;
    return true;
}

bool DovetailVProcessor::GetOutputMidiEvents(NorvaneMIDIPacket** list, int32_t* count)
{
    if (list)
        *list = nullptr;
    if (count)
        *count = 0;
    return true;
}

uint32_t DovetailVProcessor::GetBlockSize(float sampleRate)
{
    // 34 frames at 44100 Hz, in proportion to the rate.
    const float frames = sampleRate * 0.000770975f;
    // Negated so that NaN gives 0 like the tiny rates. 48000 Hz gives 37.007 and so 37 frames.
    if (!(frames >= 0.5f))
        return 0;
    if (frames >= 4096.0f)
        return 4096;
    return static_cast<uint32_t>(std::lround(frames));
}

bool DovetailVProcessor::ProcessBlock(ProcessData_V3* data)
{
    // Without two output channels there is nothing to write into.
    if (!data || !data->mOutputs || data->mNumOutputs < 2 || !data->mOutputs[0] || !data->mOutputs[1])
        return false;
    // Silence goes in first, so that the early return below leaves defined output.
    ClearOutputs(data);
    if (!mReady)
        return true;

    const float* inputs[2] = {};
    const uint32_t numInputs = data->mInputs ? std::min<uint32_t>(data->mNumInputs, 2) : 0;
    for (uint32_t c = 0; c < numInputs; ++c)
        inputs[c] = data->mInputs[c];
    float* outputs[2] = {data->mOutputs[0], data->mOutputs[1]};

    dsp::BlockContext block;
    // Comes before the event queue is attached, because FillBlock sets both event pointers to
    // null.
    FillBlock(*data, block);
    block.inputs = inputs;
    block.numInputs = numInputs;
    block.outputs = outputs;
    block.numOutputs = 2;
    block.eventsIn = &mMidiQueue;

    // Offline, the host waits for us: an effect the parameters just chose
    // is prepared before the block, so the render does not depend on how
    // fast the worker was.
    if (data->mHeader.mOffline != 0 || data->mHeaderV3.mOffline != 0)
        mEngine.FinishPreparation(kOfflineWaitMs);

    bool result = false;
    try {
        Platform::ScopedDenormalFlush flush;
        result = ProcessAtEventFrames(block);
    } catch (...) {
        result = false;
    }
    // After a failure or an exception the outputs may be half written, so they are cleared again.
    if (!result)
        ClearOutputs(data);
    return result;
}

void DovetailVProcessor::FillBlock(const ProcessData_V3& data, dsp::BlockContext& block)
{
    block.eventsIn = nullptr;
    block.eventsOut = nullptr;
    block.frames = data.mNumSamples;
    block.tempo = data.mHeaderV3.mTempo;
    block.playing = data.mHeaderV3.mPlaying;
    block.position = data.mMusicalPosition;
}

bool DovetailVProcessor::IsResting()
{
    return mReady && mEngine.IsResting();
}

// Passes on only the block's length, tempo, play state and position, with no audio buffers or
// events. There is no result to report through, so exceptions end here.
void DovetailVProcessor::SkipBlock(const ProcessData_V3* data)
{
    if (!data || !mReady)
        return;
    dsp::BlockContext block;
    FillBlock(*data, block);
    try {
        mEngine.SkipBlock(block);
    } catch (...) {
    }
}

// A note sounds at its own frame, not at the start of the block that holds
// it: the engine runs up to each event's frame, then from there with the
// events of that frame. Where the engine's blocks fall in the host's time
// (which depends on when the engine was created) thus never moves a note.
bool DovetailVProcessor::ProcessAtEventFrames(dsp::BlockContext& block)
{
    const uint32_t count = std::min<uint32_t>(mMidiQueue.count, kMaxMidiEvents);
    const uint32_t frames = block.frames;
    bool later = false;
    // An offset matters only in a block of more than one frame. This also keeps an empty block
    // away from frames - 1 below, which would wrap around.
    for (uint32_t i = 0; i < count && !later; ++i)
        later = mMidiOffsets[i] > 0 && frames > 1;
    if (!later)
        return mEngine.Process(block);

    // The events in frame order (the arrival order kept within a frame).
    uint32_t order[kMaxMidiEvents];
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = std::min(mMidiOffsets[i], frames - 1);
        uint32_t j = i;
        // The strict comparison keeps arrival order among equals. In a 32-frame block, offsets 40,
        // 0, 40 count as 31, 0, 31 and give the order 1, 0, 2.
        while (j > 0 && std::min(mMidiOffsets[order[j - 1]], frames - 1) > at) {
            order[j] = order[j - 1];
            --j;
        }
        order[j] = i;
    }
    DovetailEngine::BlockPiece piece(block, mSampleRate);
    bool result = true;
    uint32_t next = 0;
    for (uint32_t start = 0; start < frames;) {
        mPieceQueue.Clear();
        while (next < count && std::min(mMidiOffsets[order[next]], frames - 1) <= start)
            mPieceQueue.Append(mMidiQueue.events[order[next++]]);
        // Events up to start are already taken, so end lies beyond start and the loop moves on.
        // Events at 0, 10 and 31 in 32 frames give pieces of 10, 21 and 1 frames.
        const uint32_t end = next < count ? std::min(mMidiOffsets[order[next]], frames - 1) : frames;
        // The engine call stands first so that later pieces still run after one has failed.
        result = mEngine.Process(piece.At(start, end - start, &mPieceQueue)) && result;
        start = end;
    }
    return result;
}

uint32_t DovetailVProcessor::GetExecutionOrder(int32_t* kinds, uint32_t capacity)
{
    const ExecutionOrder& order = mEngine.GetExecutionOrder();
    // With null kinds the call just asks for the length.
    if (kinds)
        for (uint32_t i = 0; i < order.count && i < capacity; ++i)
            kinds[i] = order.kinds[i];
    return order.count;
}

uint32_t DovetailVProcessor::GetOrderComputationCount()
{
    return mEngine.GetScheduler().GetComputationCount();
}

} // namespace Norvane::Processor
