/*
 * Routes parameter, rate and render calls to one engine instance and keeps the little state needed
 * to ask the engine less. Parameter ids are looked up in a fixed table for the engine's own index,
 * and writes pass through SetEngineParameter, which compares before it sends. Audio goes into the
 * object's own stereo buffers, from which a derived processor can go on; the caller's outputs are
 * not touched here. SetUpEngine has to run before anything reaches the engine, and
 * BuildParameterCurves before positions convert to anything but 0.
 */
#include "VelmoraAbstractProcessor.h"

#include "SilentStage.h"

#include "CLog.h"
#include "math/mapping/PotardMappingUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane::Processor {

// Shared by all processors in the process. It counts only objects that did get an engine instance,
// so that the last of them can release the engine.
std::atomic<int32_t> VelmoraAbstractProcessor::sLiveInstances{0};

const std::array<VelmoraAbstractProcessor::EngineParameter, VelmoraAbstractProcessor::kEngineParameterCount>&
VelmoraAbstractProcessor::EngineParameters()
{
    // A row's position is the parameter id, while the second column is the engine's index, and the
    // two differ: id 9, "Volume", is engine index 8. Moving a row therefore renumbers parameters.
    // A range may run downwards, as Wah Sensitivity does from 0 to -32.
    static const std::array<EngineParameter, kEngineParameterCount> table = {{
        {"Sustain Pedal", 0, 0.0f, 1.0f, "linear"},
        {"Soft Pedal", 1, 0.0f, 1.0f, "linear"},
        {"Sostenuto Pedal", 2, 0.0f, 1.0f, "linear"},
        {"Harmonic Pedal", 3, 0.0f, 1.0f, "linear"},
        {"Rattle Pedal", 4, 0.0f, 1.0f, "linear"},
        {"Lute Pedal", 5, 0.0f, 1.0f, "linear"},
        {"Celeste Pedal", 6, 0.0f, 1.0f, "linear"},
        {"Pickup Distance", 29, 0.2f, 2.0f, "linear"},
        {"Pickup Axis", 28, 0.0f, 1.0f, "linear"},
        {"Volume", 8, -96.0f, 12.0f, "Exp(-3)"},
        {"Pitch Bend", 7, -200.0f, 200.0f, "linear"},
        {"Tuning", 10, 400.0f, 480.0f, "linear"},
        {"Octave Stretching", 11, 0.95f, 3.0f, "linear"},
        {"Unison", 12, 0.001f, 19.999f, "Exp(3)"},
        {"Impedance", 32, 0.3f, 3.0f, "linear"},
        {"Tremolo On/Off", 13, 0.0f, 1.0f, "linear"},
        {"Tremolo Depth", 14, 0.0f, 50.0f, "Exp(3)"},
        {"Tremolo Speed", 15, 0.0f, 50.0f, "Exp(3)"},
        {"Tremolo Mono", 16, 0.0f, 1.0f, "linear"},
        {"Wah On/Off", 17, 0.0f, 1.0f, "linear"},
        {"Wah Pedal", 18, 0.0f, 1.0f, "linear"},
        {"Wah Sensitivity", 19, 0.0f, -32.0f, "linear"},
        {"Wah Lfo Rate", 20, 0.0f, 20.0f, "Exp(3)"},
        {"Wah Depth", 21, 0.0f, 1.0f, "linear"},
        {"Mute Amount", 22, 0.0f, 1.0f, "linear"},
        {"Damper Position", 33, 0.0156f, 0.4844f, "Exp(3)"},
        {"Damper Noise", 34, -100.0f, 12.0f, "Exp(3)"},
        {"Damper Duration", 35, 0.03f, 9.97f, "Exp(3)"},
        {"Dynamics", 9, 1.0f, 100.0f, "linear"},
        {"Hammer Hardness Piano", 23, 0.0f, 2.0f, "linear"},
        {"Hammer Hardness Mezzo", 24, 0.0f, 2.0f, "linear"},
        {"Hammer Hardness Forte", 25, 0.0f, 2.0f, "linear"},
        {"Hammer Noise", 27, 0.2f, 3.0f, "linear"},
        {"Hammer Position", 26, 0.0f, 1.0f, "linear"},
        {"Strumek Mic A", 31, -1.0f, 1.0f, "linear"},
        {"Strumek Mic C", 30, -1.0f, 1.0f, "linear"},
        {"Key Noise", 36, -80.0f, 12.0f, "Exp(-3)"},
        {"Sustain Pedal Noise", 37, -80.0f, 12.0f, "Exp(-3)"},
        {"Sympathetic Res", 38, 0.0f, 5.0f, "Exp(3)"},
        {"Lid Position", 39, 0.0f, 1.0f, "linear"},
        {"Reverb On/Off", 40, 0.0f, 1.0f, "linear"},
        {"Reverb Weight", 41, -50.0f, 50.0f, "linear"},
        {"Reverb Duration", 42, 0.0f, 5.0f, "linear"},
        {"Maximum Polyphony", 44, 0.0f, 11.0f, "linear"},
        {"Multi Core", 46, 0.0f, 1.0f, "linear"},
    }};
    return table;
}

VelmoraAbstractProcessor::VelmoraAbstractProcessor()
{
    // Filled in by Initialize: a virtual GetParameterCount called from this constructor would give
    // the base's 45 even for a derived class with more.
    mInfo.mParameterNumber = 0;
    mInfo.mOutputNumber = 2;
    mInfo.mInputNumber = 0;
    mInfo.mFeedbackNumber = 0;
    mInfo.mBlockSize = kBlockSize;
    mInfo.mInterfaceVersion = kInterfaceVersion;
}

VelmoraAbstractProcessor::~VelmoraAbstractProcessor()
{
    // The instance has to go before the library is unloaded below, since destroying it is still a
    // call into the engine.
    if (mInstance) {
        mInstance->Destroy();
        mInstance.reset();
    }
    // fetch_sub returns the count before the subtraction, so 1 means this was the last one. Of two
    // processors, the first to go gets 2 and leaves the engine's shared data to the other. An
    // object that never got an instance has not been counted and must not subtract.
    if (mCounted && sLiveInstances.fetch_sub(1) == 1) {
        mLibrary.ReleaseAll();
        mLibrary.ReleaseAll();
    }
    mLibrary.Unload();
}

void VelmoraAbstractProcessor::SetUpEngine(const void* pack0, int32_t size0, const void* pack1, int32_t size1)
{
    // Prints the missing library or entry itself; nothing is sent without it.
    if (!mLibrary.Load(kClavichordEngineLibraryName, true))
        return;
    mLibrary.RegisterHost("Norvane", "VelmoraProcessor", "1.0.0", 5, 50, 60, &TraceCallback);
    mLibrary.LoadResource(pack0, size0);
    mLibrary.LoadResource(pack1, size1);
    mInstance.reset(mLibrary.CreateInstance());
    // NaN equals nothing, so the next FollowSampleRate is sure to ask the new instance for its
    // rate.
    mEngineRate = std::numeric_limits<float>::quiet_NaN();
    if (mInstance) {
        mCounted = true;
        sLiveInstances.fetch_add(1);
    }
}

// Static, so that it can be handed to the engine as a plain function pointer. Types other than 0,
// 1 and 2 are dropped, and a null text prints as empty.
void VelmoraAbstractProcessor::TraceCallback(int32_t type, const char* id, const char* message)
{
    int level = 0;
    switch (type) {
    case 0:
        level = kLogDebug;
        break;
    case 1:
        level = kLogWarning;
        break;
    case 2:
        level = kLogError;
        break;
    default:
        return;
    }
    NV_LOG("dsp", level, "TRACE MSG FROM THE ENGINE: ID ", id ? id : "", "    MSG ", message ? message : "", "\n");
}

bool VelmoraAbstractProcessor::Setup(float* sampleRate)
{
    if (!sampleRate)
        return false;
    const float given = *sampleRate;
    // NaN is replaced first because clamp would let it through, and converting it to an integer is
    // undefined.
    const float clamped = std::isnan(given) ? 11025.0f : std::clamp(given, 11025.0f, 192000.0f);
    const int32_t n = static_cast<int32_t>(clamped);
    // Comparing with the rate as given refuses out-of-range and fractional rates in one test: 8000
    // was clamped to 11025, and 44100.5 was cut to 44100. The log shows the adjusted number, not
    // the one passed in.
    if (static_cast<float>(n) != given) {
        NV_LOG("dsp", kLogError, "Invalid sample rate: ", n, "\n");
        return false;
    }
    const bool result = SetSampleRate(static_cast<float>(n));
    // The audio format is sent on the first accepted Setup only; later ones change the rate
    // through SetSampleRate alone.
    if (!mStarted) {
        mFormatSampleRate = n;
        if (mInstance)
            mInstance->SetAudioFormat(n, static_cast<int32_t>(mChannelCount), kBlockSize);
        mStarted = true;
    }
    return result;
}

bool VelmoraAbstractProcessor::Initialize(IProcessorHandler* handler, bool)
{
    mHandler = handler;
    mInfo.mParameterNumber = GetParameterCount();
    return Reset();
}

void VelmoraAbstractProcessor::FollowSampleRate(float rate)
{
    // Written as a negation so that a NaN rate is turned away too.
    if (!(rate > 0.0f) || rate == mEngineRate || !HasEngine())
        return;
    // The qualified call skips a derived override, so a rate change between blocks touches the
    // engine's settings and nothing else.
    if (ReadEngineParameter(kRateIndex) != rate)
        VelmoraAbstractProcessor::SetSampleRate(rate);
    // Keeps what the engine reports, not what was asked for. If it did not take the rate, the next
    // block differs again and retries.
    mEngineRate = ReadEngineParameter(kRateIndex);
}

float VelmoraAbstractProcessor::ReadEngineParameter(int32_t index)
{
    float value = 0.0f;
    if (mInstance)
        mInstance->GetParameter(index, &value);
    return value;
}

bool VelmoraAbstractProcessor::GetParameter(uint32_t id, float* value)
{
    // A derived class may report more ids than the table has rows, so both limits are needed.
    if (id >= GetParameterCount() || id >= kEngineParameterCount || !value)
        return false;
    if (id == kPolyphonyId) {
        *value = static_cast<float>(mPolyphonyIndex);
        return true;
    }
    *value = ReadEngineParameter(EngineParameters()[id].index);
    return true;
}

bool VelmoraAbstractProcessor::SetParameter(uint32_t id, float value)
{
    if (id >= GetParameterCount() || id >= kEngineParameterCount || std::isnan(value))
        return false;
    if (id == kPolyphonyId) {
        // The value is a position in voiceCountTable, cut to a whole number: 5.7 gives entry 5,
        // which is 24 voices, and 20 is held at entry 11, which is 256.
        const float top = static_cast<float>(voiceCountTable.size() - 1);
        mPolyphonyIndex = static_cast<uint64_t>(std::clamp(value, 0.0f, top));
        SetEngineParameter(kVoiceCountIndex, static_cast<float>(voiceCountTable[mPolyphonyIndex]));
        return true;
    }
    SetEngineParameter(EngineParameters()[id].index, value);
    return true;
}

void VelmoraAbstractProcessor::SetEngineParameter(int32_t index, float value)
{
    if (!mInstance || std::isnan(value))
        return;
    float current = 0.0f;
    mInstance->GetParameter(index, &current);
    if (current == value)
        return;
    // Forgotten before the write, so a rate set from elsewhere, say 22050, is noticed and put back
    // by the next block at 48000.
    if (index == kRateIndex)
        mEngineRate = std::numeric_limits<float>::quiet_NaN();
    mInstance->SetParameter(index, value);
}

bool VelmoraAbstractProcessor::GetParameterInfo(uint32_t id, ParamInfo* info)
{
    if (!info)
        return false;
    info->mType = ParamInfo::kType_Float;
    // For an id past the table the base leaves the caller's name as it was and still returns true.
    FillParameterName(id, info);
    return true;
}

bool VelmoraAbstractProcessor::GetParameterInfoByIndex(uint32_t index, uint32_t* id, ParamInfo* info)
{
    if (index >= GetParameterCount() || !id)
        return false;
    *id = index;
    return GetParameterInfo(index, info);
}

bool VelmoraAbstractProcessor::GetOutputParamData(ParamDataPacket** list, int32_t* count)
{
    if (list)
        *list = nullptr;
    if (count)
        *count = 0;
    return true;
}

bool VelmoraAbstractProcessor::ProcessBlock(ProcessData_V3* data)
{
    const int32_t frames = std::min<int32_t>(static_cast<int32_t>(data->mNumSamples), kMaxFrames);
    // Cleared first, so that without an engine the block is silence and not the previous block's
    // sound.
    std::memset(mEngineOutput[0], 0, sizeof(float) * frames);
    std::memset(mEngineOutput[1], 0, sizeof(float) * frames);
    if (mInstance && frames > 0)
        mInstance->Render(mEngineChannels, frames, data->mHeaderV3.mOffline == 0);
    const bool quiet = dsp::BlockIsSilent(mEngineOutput[0], frames) && dsp::BlockIsSilent(mEngineOutput[1], frames);
    // One block with sound in either channel restarts the count. It stops at kEngineQuietFrames,
    // which 64 silent blocks of 32 frames reach.
    mEngineQuietFrames = quiet ? std::min<int64_t>(mEngineQuietFrames + frames, kEngineQuietFrames) : 0;
    return true;
}

void VelmoraAbstractProcessor::SkipBlock(const ProcessData_V3* data)
{
    if (!data)
        return;
    ProcessData_V3 chunk = *data;
    for (uint32_t done = 0; done < data->mNumSamples;) {
        // Pieces fit the engine buffers: 5000 frames run as 2048, 2048 and 904.
        chunk.mNumSamples = std::min<uint32_t>(data->mNumSamples - done, kMaxFrames);
        // Qualified so that a derived ProcessBlock, with its own stages, does not run. The silence
        // count still moves on.
        VelmoraAbstractProcessor::ProcessBlock(&chunk);
        done += chunk.mNumSamples;
    }
}

int32_t VelmoraAbstractProcessor::SendControl()
{
    return mInstance ? mInstance->Control() : kVleNoEngine;
}

bool VelmoraAbstractProcessor::SetSampleRate(float rate)
{
    if (!(rate > 0.0f))
        return false;
    SetEngineParameter(kRateIndex, rate);
    SetEngineParameter(kBlockSizeIndex, static_cast<float>(kBlockSize));
    return true;
}

void VelmoraAbstractProcessor::SetCurve(uint32_t id, float minimum, float maximum, const char* curve)
{
    // Ids beyond the built list are ignored, so mCurves must have its size before a curve is set.
    if (id >= mCurves.size())
        return;
    mCurves[id] = MappingTools::Mapping(minimum, maximum, -1, -1, MappingTools::GetPotardMapping(curve));
}

void VelmoraAbstractProcessor::BuildParameterCurves()
{
    // Replaces the whole list, so curves a derived class sets itself must come after this call.
    // Ids from 45 up start with a default Mapping.
    mCurves.assign(GetParameterCount(), MappingTools::Mapping());
    for (uint32_t id = 0; id < kEngineParameterCount; ++id) {
        const EngineParameter& p = EngineParameters()[id];
        SetCurve(id, p.minimum, p.maximum, p.curve);
    }
}

float VelmoraAbstractProcessor::PositionToValue(uint32_t id, float position)
{
    if (id >= GetParameterCount() || id >= mCurves.size())
        return 0.0f;
    return mCurves[id].PositionToValue(position);
}

float VelmoraAbstractProcessor::ValueToPosition(uint32_t id, float value)
{
    if (id >= GetParameterCount() || id >= mCurves.size())
        return 0.0f;
    return mCurves[id].ValueToPosition(value);
}

void VelmoraAbstractProcessor::FillParameterName(uint32_t id, ParamInfo* info)
{
    if (id >= kEngineParameterCount)
        return;
    std::snprintf(info->mName, sizeof(info->mName), "%s", EngineParameters()[id].name);
}

void VelmoraAbstractProcessor::LoadEngineState(const void* blob, int32_t size, int32_t flag)
{
    if (!mInstance)
        return;
    // A loaded state may carry another rate, so the remembered one no longer holds.
    mEngineRate = std::numeric_limits<float>::quiet_NaN();
    // A refused state is only logged, and the status is still read; the caller gets no result.
    if (mInstance->LoadPreset(blob, size, flag) != kVleAccepted)
        NV_LOG("dsp", kLogError, "Could not load Instrument state");
    alignas(8) uint8_t status[kVleStatusRecordSize] = {};
    mInstance->GetStatus(status);
    int32_t upToDate = 0;
    // Copied out bytewise, since the record is a plain byte buffer; the flag is the 32-bit integer
    // at offset 4.
    std::memcpy(&upToDate, status + 4, sizeof(upToDate));
    if (upToDate != 1)
        NV_LOG("dsp", kLogError, "Engine status not up to date");
}

} // namespace Norvane::Processor
