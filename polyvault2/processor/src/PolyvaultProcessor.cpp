/*
 * Turns the host's calls into settings and audio for the effects processor, which does the mixing.
 * SetParameter stores every value in one table and translates the mixing values into fields of the
 * effects processor, while the bus modules and the fader read their table entries through
 * addresses bound in Reset. ProcessBlock cuts the host's block into pieces of at most 32 frames,
 * and copies each one in, runs it and copies it out. Report then writes meters and pad points back
 * into the same table. Initialize or Reset has to come before parameters and audio, because they
 * set up the names, value counts and bindings. IsResting and SkipBlock replace ProcessBlock during
 * silence, and share flags with it that tell whether the last resting answer still holds.
 */
#include "PolyvaultProcessor.h"

#include "CLog.h"
#include "FixedString256.h"
#include "math/mapping/PotardMappings.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

namespace Norvane::Polyvault {
namespace {

using Processor::kMaxBlockFrames;
using Processor::ParamInfo;
using Processor::ProcessData_V3;

constexpr float kGainCurveExponent = 0.5f;
// The gain range runs from -70 to +6 dB, 76 dB in all, so 0 dB lies 70/76 of the way up, about
// 0.921.
constexpr float kGainCurveCentre = 70.0f / 76.0f;

// A switch or type index from its parameter value; a NaN or huge value must
// not reach the integer conversion.
int32_t TruncateIndex(float v)
{
    // Written as a negated comparison so that NaN, which fails every comparison, ends here as 0
    // together with negative values.
    if (!(v > 0.0f))
        return 0;
    // Fractions are cut off, so 2.7 gives 2. Infinity gives 1000000, which callers still have to
    // limit to their own range.
    return v < 1.0e6f ? static_cast<int32_t>(v) : 1000000;
}

struct FixedName {
    uint32_t mId;
    const char* mName;
};

// The module parameters, the meters, the two fade parameters and the master volume are absent
// here; they get their names in BuildParameterNames and BindModuleParameters.
constexpr FixedName kFixedNames[] = {
    {kSlot1Gain, "SLOT1_GAIN"},
    {kSlot1Pan, "SLOT1_PAN"},
    {kSlot1Send1, "SLOT1_SEND1"},
    {kSlot1Send2, "SLOT1_SEND2"},
    {kSlot1Send1PrePost, "SLOT1_SEND1_PREPOST"},
    {kSlot1Send2PrePost, "SLOT1_SEND2_PREPOST"},
    {kSlot2Gain, "SLOT2_GAIN"},
    {kSlot2Pan, "SLOT2_PAN"},
    {kSlot2Send1, "SLOT2_SEND1"},
    {kSlot2Send2, "SLOT2_SEND2"},
    {kSlot2Send1PrePost, "SLOT2_SEND1_PREPOST"},
    {kSlot2Send2PrePost, "SLOT2_SEND2_PREPOST"},
    {kSend1Gain, "Send1_GAIN"},
    {kSend1FxType, "Send1_FXTYPE"},
    {kSend1Active, "Send1_ACTIVE"},
    {kSend2Gain, "Send2_GAIN"},
    {kSend2FxType, "Send2_FXTYPE"},
    {kSend2Active, "Send2_ACTIVE"},
    {kPanic, "PANIC"},
    {kPresetLoading, "PresetLoading"},
    {kEngineLoading, "EngineLoading"},
    {kSend1VocalX, "Send1_vocalfilter_current_x_gui"},
    {kSend1VocalY, "Send1_vocalfilter_current_y_gui"},
    {kSend2VocalX, "Send2_vocalfilter_current_x_gui"},
    {kSend2VocalY, "Send2_vocalfilter_current_y_gui"},
};

void WriteName(ParamInfo& info, const char* name)
{
    // snprintf cuts a name that is too long and still terminates it, so the descriptor's fixed
    // array cannot overflow.
    std::snprintf(info.mName, sizeof(info.mName), "%s", name);
}

} // namespace

Processor::IProcessor* PolyvaultProcessorFactory::CreateProcessor()
{
    // Nothing may leave the library as an exception: a processor that cannot
    // be built is a null answer.
    try {
        return new PolyvaultProcessor();
    } catch (...) {
        return nullptr;
    }
}

PolyvaultProcessor::PolyvaultProcessor(SendModuleCreator creator)
    : mGainMapping(std::make_unique<MappingTools::BipolarVariableCenterInvPowPotardMapping>(
          "MappingGain", kGainCurveExponent, kGainCurveCentre)),
      mEffects(std::make_unique<PolyvaultEffectsProcessor>(creator))
{
    // Zero parameters are announced until Initialize sets the real count, just before Reset fills
    // the descriptors.
    mInfo.mParameterNumber = 0;
    mInfo.mOutputNumber = kOutputs;
    mInfo.mInputNumber = kInputs;
    mInfo.mFeedbackNumber = 0;
    mInfo.mBlockSize = kBlockFrames;
    mInfo.mInterfaceVersion = Processor::kInterfaceVersion;
}

// Defined here and not in the header, where IPotardMapping is only forward-declared: the
// unique_ptr needs the complete type to delete it.
PolyvaultProcessor::~PolyvaultProcessor() = default;

// Refuses every call; audio goes through ProcessBlock.
bool PolyvaultProcessor::Process(ProcessData_V3* /*data*/)
{
    return false;
}

bool PolyvaultProcessor::Setup(float* sampleRate)
{
    // A null pointer is treated like a rate of 0 and ends up at the default rate.
    float r = sampleRate ? *sampleRate : 0.0f;
    if (!(r > 0.0f)) {
        NV_LOG("dsp", kLogWarning,
               "You're trying to set sample rate to 0, which is not supported. We automatically force sample "
               "rate to 44100");
        r = kDefaultSampleRate;
    } else if (r > kMaxSampleRate) {
        NV_LOG("dsp", kLogWarning,
               "You're trying to set sample rate too high, which is not supported. We automatically force "
               "sample rate to 110000");
        // A rate above the limit is lowered, not refused: 192000 becomes 110000 and Setup still
        // succeeds. The caller's variable keeps its own value.
        r = kMaxSampleRate;
    }
    try {
        mEffects->SetSampleRate(r);
    } catch (const std::exception& e) {
        NV_LOG_LOC("audio_engine", kLogError, "mixer set-up failed: ", e.what());
        return false;
    }
    return true;
}

// The result is that of Reset, so false means that names or bindings may be incomplete.
bool PolyvaultProcessor::Initialize(Processor::IProcessorHandler* handler, bool /*legacyInfo*/)
{
    mHandler = handler;
    mInfo.mParameterNumber = kParameterCount;
    return Reset();
}

bool PolyvaultProcessor::Terminate()
{
    return Release();
}

// The order matters: the effects processor's Reset drops its bindings, so binding comes after it.
// The value table is not cleared, so the parameters keep their values, except TrigFade.
bool PolyvaultProcessor::Reset()
{
    mChanged = true;
    try {
        mEffects->Reset();
        BuildParameterNames();
        BindModuleParameters();
        // This entry is the fader's bound target, so 1 opens the output.
        mParamValues[kTrigFade] = 1.0f;
        return true;
    } catch (const std::exception& e) {
        NV_LOG_LOC("audio_engine", kLogError, "mixer reset failed: ", e.what());
        return false;
    }
}

bool PolyvaultProcessor::Release()
{
    // Only the sound state is cleared. Parameter values and bindings stay, so GetState still
    // returns the same table afterwards.
    mEffects->ClearState();
    return true;
}

bool PolyvaultProcessor::SetState(const void* data, uint64_t size)
{
    // Tested before the pointer, so an empty state is accepted even with a null pointer and
    // changes nothing.
    if (size == 0)
        return true;
    if (!data)
        return false;
    // A short block replaces only the first values: 100 bytes set ids 0 to 24 and leave the rest.
    // Bytes beyond 864 are ignored.
    std::memcpy(mParamValues, data, static_cast<size_t>(std::min<uint64_t>(size, kStateSize)));
    mChanged = true;
    return true;
}

bool PolyvaultProcessor::GetState(void* buffer, uint64_t* size)
{
    if (!size)
        return false;
    // A size of 0 is a query: the caller learns the 864 bytes needed, allocates them and calls
    // again.
    if (*size == 0) {
        *size = kStateSize;
        return true;
    }
    // A buffer smaller than the block is refused rather than overrun.
    if (!buffer || *size < kStateSize) {
        *size = kStateSize;
        return false;
    }
    std::memcpy(buffer, mParamValues, kStateSize);
    return true;
}

// Meter and pad point ids return what Report last stored there.
bool PolyvaultProcessor::GetParameter(uint32_t id, float* value)
{
    if (id >= kParameterCount || !value)
        return false;
    *value = mParamValues[id];
    return true;
}

float PolyvaultProcessor::PositionToGain(float position) const
{
    // Positions outside 0..1 would leave the curve's domain (NaN) and stick in
    // the gain ramps for good.
    const float x = ClampUnit(position, 0.0f);
    if (x == 0.0f)
        return 0.0f;
    // The mapped value m gives 76m - 70 dB. With m = 1 that is +6 dB, a gain of about 1.995; with
    // m = 70/76 it is 0 dB, a gain of 1. Position 0 has returned already, because the formula
    // would give -70 dB there and not silence.
    return std::pow(10.0f, (76.0f * mGainMapping->PositionToValue(x) - 70.0f) / 20.0f);
}

bool PolyvaultProcessor::SetParameter(uint32_t id, float x)
{
    if (id >= kParameterCount)
        return false;
    // Read before the table is overwritten, since PresetLoading acts on the change from old to new
    // value.
    const float previous = mParamValues[id];
    mParamValues[id] = x;
    mChanged = true;
    // Module parameters are read from the table through their bindings, so storing them is enough.
    // The second range, 107 to 205, takes in the ten meters that follow the parameters of bus 2.
    if ((id >= kBus1FirstModuleParameter && id <= kBus1LastModuleParameter) ||
        (id >= kBus2FirstModuleParameter && id <= kLastMeter))
        return true;

    // The value counts come from BuildParameterNames. Parameters with a count (pre/post switches
    // and effect types) are turned into an index here, the others pass unchanged.
    const uint32_t n = mParamInfos[id].mValuesNb;
    const float v = n != 0 ? static_cast<float>(NormalizedToIndex(x, static_cast<int>(n))) : x;
    PolyvaultEffectsProcessor& fx = *mEffects;
    // A NaN send level would poison the bus's effect states.
    const float level = std::isnan(v) ? 0.0f : v;

    switch (id) {
    case kSlot1Gain:
        // Only the target is set here; mSlotGain, the strip's current gain, is left to the effects
        // processor.
        fx.mSlotGainTarget[0] = PositionToGain(v);
        break;
    case kSlot1Pan:
        fx.mSlotPan[0] = ClampUnit(v, 0.5f);
        break;
    case kSlot1Send1:
        fx.mSendLevel[0][0] = level;
        break;
    case kSlot1Send2:
        fx.mSendLevel[0][1] = level;
        break;
    case kSlot1Send1PrePost:
        fx.mPrePost[0][0] = TruncateIndex(v);
        break;
    case kSlot1Send2PrePost:
        fx.mPrePost[0][1] = TruncateIndex(v);
        break;
    case kSlot2Gain:
        fx.mSlotGainTarget[1] = PositionToGain(v);
        break;
    case kSlot2Pan:
        fx.mSlotPan[1] = ClampUnit(v, 0.5f);
        break;
    case kSlot2Send1:
        fx.mSendLevel[1][0] = level;
        break;
    case kSlot2Send2:
        fx.mSendLevel[1][1] = level;
        break;
    case kSlot2Send1PrePost:
        fx.mPrePost[1][0] = TruncateIndex(v);
        break;
    case kSlot2Send2PrePost:
        fx.mPrePost[1][1] = TruncateIndex(v);
        break;
    case kSend1Gain:
    case kSend2Gain:
        fx.mReturnGain[id == kSend1Gain ? 0 : 1] = PositionToGain(v);
        break;
    case kSend1FxType:
    case kSend2FxType: {
        const int32_t bus = id == kSend1FxType ? 0 : 1;
        // The type also indexes arrays of kEffectTypeCount entries, so it is held to the last
        // valid one. It must be stored before ResetModule, which resets the module of the current
        // type.
        fx.mEffectType[bus] = std::min(TruncateIndex(v), kEffectTypeCount - 1);
        fx.ResetModule(bus);
        break;
    }
    case kSend1Active:
    case kSend2Active: {
        const int32_t bus = id == kSend1Active ? 0 : 1;
        // NaN fails this test and therefore bypasses the bus.
        if (v > 0.0f) {
            fx.mBypass[bus] = 0;
        } else {
            fx.mBypass[bus] = 1;
            // Resetting on the way out keeps the old effect state from being heard when the bus is
            // switched on again.
            fx.ResetModule(bus);
        }
        break;
    }
    case kPanic:
        // Acts on every write of exactly 1, even when the value was 1 already. ClearState puts the
        // fader level at 0, so the target is set to 1 to bring the output back.
        if (x == 1.0f) {
            fx.ClearState();
            mParamValues[kTrigFade] = 1.0f;
        }
        break;
    case kPresetLoading:
        // Only a change acts. Going from 0 to 1 sends the fader towards 0; going from 1 to 0
        // clears the effects and opens the fader again. Writing 1 twice does nothing the second
        // time.
        if (previous == 0.0f && x == 1.0f) {
            mParamValues[kTrigFade] = 0.0f;
        } else if (previous == 1.0f && x == 0.0f) {
            fx.ClearState();
            mParamValues[kTrigFade] = 1.0f;
        }
        break;
    case kSend1VocalX:
        // The pad parameters lie outside the module range, so the value is copied to the entry the
        // vocal filter is bound to: 15 + 67 = 82 for x on bus 1, and 107 + 67 = 174 on bus 2.
        mParamValues[kBus1FirstModuleParameter + kVocalCurrentXOffset] = x;
        break;
    case kSend1VocalY:
        mParamValues[kBus1FirstModuleParameter + kVocalCurrentYOffset] = x;
        break;
    case kSend2VocalX:
        mParamValues[kBus2FirstModuleParameter + kVocalCurrentXOffset] = x;
        break;
    case kSend2VocalY:
        mParamValues[kBus2FirstModuleParameter + kVocalCurrentYOffset] = x;
        break;
    case kMasterVolume:
        // The master stage is bound to the address of mMasterGain, so the gain needs no further
        // call.
        mMasterGain = PositionToGain(v);
        break;
    default: // EngineLoading, TrigFade, FadeCurrent: stored only
        break;
    }
    return true;
}

bool PolyvaultProcessor::GetParameterData(uint32_t /*id*/, void* /*buffer*/, uint32_t* /*size*/)
{
    // Reports success without touching the buffer or the size.
    return true;
}

bool PolyvaultProcessor::SetParameterData(uint32_t /*id*/, const void* /*data*/, uint32_t* /*size*/)
{
    return true;
}

bool PolyvaultProcessor::GetParameterInfo(uint32_t id, ParamInfo* info)
{
    if (id >= kParameterCount || !info)
        return false;
    *info = mParamInfos[id];
    return true;
}

bool PolyvaultProcessor::GetParameterInfoByIndex(uint32_t index, uint32_t* id, ParamInfo* info)
{
    if (index >= kParameterCount || !id || !info)
        return false;
    *id = index;
    // Index and id are the same number, so the lookup by id does the rest.
    return GetParameterInfo(index, info);
}

bool PolyvaultProcessor::ProcessMidiEvent(const Processor::NorvaneMIDIPacket* /*packet*/)
{
    // Events are accepted and dropped.
    return true;
}

// There are no output packets: meters reach the host as parameter values. Either pointer may be
// null.
bool PolyvaultProcessor::GetOutputParameters(Processor::ParameterPacket** list, int32_t* count)
{
    if (list)
        *list = nullptr;
    if (count)
        *count = 0;
    return true;
}

bool PolyvaultProcessor::GetOutputParamData(Processor::ParamDataPacket** list, int32_t* count)
{
    if (list)
        *list = nullptr;
    if (count)
        *count = 0;
    return true;
}

bool PolyvaultProcessor::GetOutputMidiEvents(Processor::NorvaneMIDIPacket** list, int32_t* count)
{
    if (list)
        *list = nullptr;
    if (count)
        *count = 0;
    return true;
}

void PolyvaultProcessor::BuildParameterNames()
{
    for (const FixedName& fixed : kFixedNames)
        WriteName(mParamInfos[fixed.mId], fixed.mName);
    // These counts make SetParameter convert the value to an index, so they must be in place
    // before the first parameter arrives.
    for (uint32_t id : {kSlot1Send1PrePost, kSlot1Send2PrePost, kSlot2Send1PrePost, kSlot2Send2PrePost})
        mParamInfos[id].mValuesNb = 2;
    mParamInfos[kSend1FxType].mValuesNb = kEffectTypeCount;
    mParamInfos[kSend2FxType].mValuesNb = kEffectTypeCount;
    // Ids 196 to 205 become digitalPPM_1_level to digitalPPM_10_level.
    for (uint32_t m = 0; m < PolyvaultEffectsProcessor::kMeters; ++m)
        std::snprintf(mParamInfos[kFirstMeter + m].mName, sizeof(mParamInfos[0].mName), "%s_%d_%s", "digitalPPM",
                      static_cast<int>(m + 1), "level");
}

void PolyvaultProcessor::BindModuleParameters()
{
    PolyvaultEffectsProcessor& fx = *mEffects;
    // Comes before the bindings, since a null location below means the parameter's own entry in
    // this table.
    fx.SetValueTable(mParamValues);
    for (int32_t bus = 0; bus < PolyvaultEffectsProcessor::kBuses; ++bus) {
        // Both buses use the same list of 89 entries, with bus 2 at ids 92 higher: offset 63 is id
        // 78 on bus 1 and id 170 on bus 2.
        const uint32_t first = bus == 0 ? kBus1FirstModuleParameter : kBus2FirstModuleParameter;
        for (uint32_t offset = 0; offset < kBusModuleParameterCount; ++offset) {
            const ModuleParameterEntry& entry = kBusModuleParameters[offset];
            // The vocal filter on a send bus is always fully wet.
            const float* location = offset == kVocalDryWetOffset ? &mFullWet : nullptr;
            fx.BindBusParameter(bus, entry.mModuleId, entry.mName, first + offset, location, mParamInfos);
        }
    }
    fx.BindMasterVolume("mastervolume", &mMasterGain, mParamInfos);
    // The fader belongs to no bus; 0 is passed only because the call needs a valid one. Binding
    // also writes a name with a Send1 prefix into the descriptor, so the fixed name has to be
    // written after it.
    fx.BindBusParameter(0, SmoothFader::kModuleId, "target", kTrigFade, nullptr, mParamInfos);
    WriteName(mParamInfos[kTrigFade], "TrigFade");
    fx.BindBusParameter(0, SmoothFader::kModuleId, "current", kFadeCurrent, nullptr, mParamInfos);
    WriteName(mParamInfos[kFadeCurrent], "FadeCurrent");
}

void PolyvaultProcessor::ReadInputs(const ProcessData_V3& data, uint32_t offset, uint32_t frames)
{
    PolyvaultEffectsProcessor& fx = *mEffects;
    for (int slot = 0; slot < PolyvaultEffectsProcessor::kSlots; ++slot) {
        const auto buffer = slot == 0 ? PolyvaultEffectsProcessor::kSlot1Input : PolyvaultEffectsProcessor::kSlot2Input;
        const uint32_t first = static_cast<uint32_t>(slot) * 2;
        // A slot needs both channels. With three inputs, slot 2 (inputs 2 and 3) counts as missing
        // and is silent.
        const bool present =
            data.mInputs && data.mNumInputs >= first + 2 && data.mInputs[first] && data.mInputs[first + 1];
        for (uint32_t c = 0; c < 2; ++c) {
            float* to = fx.Channel(buffer, static_cast<int>(c));
            // A slot without its input pair is silent, not a repeat of its last block.
            if (present)
                std::memcpy(to, data.mInputs[first + c] + offset, frames * sizeof(float));
            else
                std::memset(to, 0, frames * sizeof(float));
        }
    }
}

void PolyvaultProcessor::WriteOutputs(const ProcessData_V3& data, uint32_t offset, uint32_t frames, bool silence)
{
    if (!data.mOutputs)
        return;
    for (uint32_t c = 0; c < data.mNumOutputs; ++c) {
        float* to = data.mOutputs[c];
        // Null channels are skipped, so a host may leave an output unconnected.
        if (!to)
            continue;
        // Channels beyond the stereo pair get zeros, so they never carry stale data. With silence
        // set, all channels do.
        if (c < kOutputs && !silence)
            std::memcpy(to + offset, mEffects->Channel(PolyvaultEffectsProcessor::kMaster, static_cast<int>(c)),
                        frames * sizeof(float));
        else
            std::memset(to + offset, 0, frames * sizeof(float));
    }
}

void PolyvaultProcessor::ReadHeader(const ProcessData_V3& data)
{
    mBlock.sampleRate = data.mHeaderV3.mSampleRate;
    mBlock.tempo = data.mHeaderV3.mTempo;
    // Either header can mark the block as offline.
    mBlock.offline = data.mHeaderV3.mOffline != 0 || data.mHeader.mOffline != 0;
}

bool PolyvaultProcessor::IsResting()
{
    // A skipped block keeps what Resting looks at as it was; a setting
    // changed since makes the next block run.
    if (mChanged)
        mRestKnown = false;
    else if (!mRestKnown)
        mRestKnown = mEffects->Resting(mBlock, mRestModules);
    // The answer is kept, so repeated calls during a silence do not examine the stages again until
    // a parameter changes or a block runs.
    return mRestKnown;
}

void PolyvaultProcessor::SkipBlock(const ProcessData_V3* data)
{
    const uint32_t frames = data ? data->mNumSamples : 0;
    // Nothing is returned, so a missing record or a frame count out of range leaves all state
    // untouched.
    if (frames == 0 || frames > kMaxBlockFrames)
        return;
    // The block as it would have run on silent inputs, its output unused:
    // the stages take their sleeping path, or run if the header no longer
    // lets them sleep.
    Platform::ScopedDenormalFlush flush;
    try {
        ReadHeader(*data);
        // Clears all 32 frames whatever the piece size, so the inputs stay valid for later skips.
        // ProcessBlock resets the flag because it fills these buffers again.
        if (!mInputsZero) {
            for (auto buffer : {PolyvaultEffectsProcessor::kSlot1Input, PolyvaultEffectsProcessor::kSlot2Input})
                for (int c = 0; c < 2; ++c)
                    std::memset(mEffects->Channel(buffer, c), 0, kBlockFrames * sizeof(float));
            mInputsZero = true;
        }
        // Nothing changed since the mixer said it rests but the header.
        const bool resting = mRestKnown && !mChanged && mEffects->MayRest(mBlock);
        // Once the header or a changed setting ends the rest, IsResting has to examine the stages
        // anew.
        mRestKnown = resting;
        // Once a skipped block has left every stage where more skipped
        // blocks would leave it (the master cleared by it), the skipped
        // blocks that follow run nothing.
        const bool still = resting && mSkipsSettled && mEffects->SkipChangesNothing(mRestModules);
        for (uint32_t offset = 0; offset < frames; offset += kBlockFrames) {
            mBlock.frames = static_cast<int32_t>(std::min<uint32_t>(kBlockFrames, frames - offset));
            // Only mBlock.frames still moves on, ending at the size of the last piece as it would
            // after a real run.
            if (still)
                continue;
            if (resting)
                mEffects->SkipResting(mBlock, mRestModules);
            else
                mEffects->ProcessBlock(mBlock);
        }
        // Tested after the pieces have run, so the first skipped block of a rest always does its
        // work and the next one can be the first to run nothing.
        mSkipsSettled = resting && (still || mEffects->SkipChangesNothing(mRestModules));
        // Counts calls, not pieces: a still skip of 4096 frames adds 1, not 128.
        mStillSkips += still ? 1 : 0;
        Report();
    } catch (...) {
    }
}

// Writes the table directly and not through SetParameter, which would set mChanged and end every
// rest.
void PolyvaultProcessor::Report()
{
    PolyvaultEffectsProcessor& fx = *mEffects;
    for (int m = 0; m < PolyvaultEffectsProcessor::kMeters; ++m)
        mParamValues[kFirstMeter + static_cast<uint32_t>(m)] = fx.GetMeter(m).Value();
    float x = 0.0f, y = 0.0f;
    // Without a vocal filter on the bus, the last reported point stays in the table.
    if (fx.GetVocalFilterPoint(0, &x, &y)) {
        mParamValues[kSend1VocalX] = x;
        mParamValues[kSend1VocalY] = y;
    }
    if (fx.GetVocalFilterPoint(1, &x, &y)) {
        mParamValues[kSend2VocalX] = x;
        mParamValues[kSend2VocalY] = y;
    }
}

bool PolyvaultProcessor::ProcessBlock(ProcessData_V3* data)
{
    if (!data)
        return false;
    const uint32_t frames = data->mNumSamples;
    if (frames == 0 || frames > kMaxBlockFrames)
        return false;
    Platform::ScopedDenormalFlush flush;
    // Cleared before the audio runs, since this block takes up the settings made so far. The three
    // flags after it end any rest, because real input may follow.
    mChanged = false;
    mRestKnown = false;
    mSkipsSettled = false;
    mInputsZero = false;
    try {
        ReadHeader(*data);
        // 100 frames run as pieces of 32, 32, 32 and 4. The effects processor's buffers hold one
        // piece, so each must be written out before the next is read.
        for (uint32_t offset = 0; offset < frames; offset += kBlockFrames) {
            const uint32_t n = std::min<uint32_t>(kBlockFrames, frames - offset);
            mBlock.frames = static_cast<int32_t>(n);
            ReadInputs(*data, offset, n);
            mEffects->ProcessBlock(mBlock);
            WriteOutputs(*data, offset, n, false);
        }
        Report();
        return true;
    } catch (...) {
        // Silences the whole block, including pieces already written, so a failed block gives no
        // partial sound.
        WriteOutputs(*data, 0, frames, true);
        return false;
    }
}

} // namespace Norvane::Polyvault
