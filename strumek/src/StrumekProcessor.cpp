/*
 * Routes parameters and notes to the base's engine, the hum and the effect chain, and runs those
 * three in that order for a block. SetParameter sorts ids by range: tone and amp values go to the
 * chain as received, the others are first put through a curve, though a few cases still use the
 * raw position. A pickup change loads a new engine state over the old one, so six engine values
 * are saved before it and written back after it, and the hammer values are worked out afresh from
 * what was loaded. The hum can be heard only once SetSampleRate has given it a table, and a block
 * gets through the stages in chunks that fit the member buffers.
 */
#include "StrumekProcessor.h"

#include "EmbeddedData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Norvane::Processor {

namespace {

// Indexed by id - kPickupC, so the order of the strings is the order of the ids: id 54 reads entry
// 9, "Tone Volume". The two null entries hold the places of ids 67 and 73; without them the names
// after each would slip by one.
constexpr const char* kInstrumentNames[] = {"Strumek Pickup C",
                                            "Strumek Pickup A",
                                            "Hammer Hardness",
                                            "Pickup Noise",
                                            "AfterTouch",
                                            "Tone Soft",
                                            "Tone Medium",
                                            "Tone Treble",
                                            "Tone Brillant",
                                            "Tone Volume",
                                            "Chorus Type",
                                            "Chorus Rate",
                                            "Chorus Amount",
                                            "Chorus Stereo Rate",
                                            "Chorus Stereo Width",
                                            "Chorus Delay",
                                            "Chorus Mix",
                                            "Chorus On/Off",
                                            "Flanger Rate",
                                            "Flanger Depth",
                                            "Flanger Res",
                                            "Flanger Delay",
                                            nullptr,
                                            "Flanger On/Off",
                                            "Phaser Rate",
                                            "Phaser Depth",
                                            "Phaser Feedback",
                                            "Phaser Stereo",
                                            nullptr,
                                            "Phaser On/Off",
                                            "Compressor Thresh",
                                            "Compressor Attack",
                                            "Compressor Release",
                                            "Compressor Ratio",
                                            "Compressor Input",
                                            "Compressor Makeup",
                                            "Compressor On/Off",
                                            "Overdrive Drive",
                                            "Overdrive Tone",
                                            "Overdrive Output",
                                            "Overdrive On/Off",
                                            "Delay Time",
                                            "Delay Feedback",
                                            "Delay FB Tone",
                                            "Delay LFO Depth",
                                            "Delay LFO Rate",
                                            "Delay Mix",
                                            "Delay On/Off",
                                            "Vocal Filter LFO",
                                            "Vocal Filter LFO rate",
                                            "Vocal Filter Resonance",
                                            "Vocal Filter Mix",
                                            "Vocal Filter Current X position",
                                            "Vocal Filter Current Y position",
                                            "Vocal Filter On/Off",
                                            "Wah Pedal",
                                            "Auto Wah Frequency",
                                            "Auto Wah Threshold",
                                            "Auto Wah Modulation Depth",
                                            "Auto Wah Auto Rate",
                                            "Auto Wah On/Off",
                                            "Guitar Amp Bass",
                                            "Guitar Amp Mid",
                                            "Guitar Amp Treble",
                                            "Guitar Amp Volume",
                                            "Guitar Amp Bright",
                                            "Guitar Amp Reverb",
                                            "Guitar Amp Speed",
                                            "Guitar Amp Intensity",
                                            "Guitar Amp MvPulled",
                                            "Guitar Amp Master Volume",
                                            "Guitar Amp On Axis",
                                            "Guitar Amp On",
                                            "Panic",
                                            "MIDI Channel",
                                            "FX in slot 1",
                                            "FX in slot 2",
                                            "FX in slot 3",
                                            "FX in slot 4",
                                            "FX in slot 5",
                                            "Vowel position 1 X",
                                            "Vowel position 2 X",
                                            "Vowel position 3 X",
                                            "Vowel position 4 X",
                                            "Vowel position 5 X",
                                            "Vowel position 1 Y",
                                            "Vowel position 2 Y",
                                            "Vowel position 3 Y",
                                            "Vowel position 4 Y",
                                            "Vowel position 5 Y",
                                            "Harmonic Profile",
                                            "Velocity Curve Nb Points",
                                            "Velocity Curve Point 1 Y",
                                            "Velocity Curve Point 2 Y",
                                            "Velocity Curve Point 3 Y",
                                            "Velocity Curve Point 4 Y",
                                            "Velocity Curve Point 5 Y",
                                            "Velocity Curve Point 2 X",
                                            "Velocity Curve Point 3 X",
                                            "Velocity Curve Point 4 X",
                                            "Preset Loading"};
// Ids 45 to 145 are 101 entries. This catches an entry added or dropped, but not two that changed
// places.
static_assert(sizeof(kInstrumentNames) / sizeof(kInstrumentNames[0]) == 101);

// Ids whose values go to the chain as received, with no curve on the way in or out: 50 to 54 and
// 106 to 116.
bool IsDirect(uint32_t id)
{
    return (id >= StrumekProcessor::kToneSoft && id <= StrumekProcessor::kToneVolume) ||
           (id >= StrumekProcessor::kFirstAmpControl && id <= StrumekProcessor::kLastAmpControl);
}

// Ids the chain takes through its own SetParameter, after the curve. The gap from 106 to 119 holds
// the direct amp controls and three ids that SetParameter handles in its switch: 117, 118 and 119.
bool IsFxId(uint32_t id)
{
    return (id >= 55 && id <= 105) || (id >= 120 && id <= 134);
}

} // namespace

IProcessor* StrumekProcessorFactory::CreateProcessor()
{
    // The constructor sets up an engine and may throw; the catch turns that into a null result, so
    // no exception crosses the processor interface.
    try {
        return new StrumekProcessor();
    } catch (...) {
        return nullptr;
    }
}

const char* StrumekProcessor::InstrumentParameterName(uint32_t id)
{
    // The range is tested before the subtraction because id is unsigned: id 44 minus 45 would wrap
    // to a huge index. A caller must also expect null inside the range, for the two gaps.
    if (id < kPickupC || id > kLastNamedId)
        return nullptr;
    return kInstrumentNames[id - kPickupC];
}

const std::array<StrumekProcessor::Curve, 11>& StrumekProcessor::InstrumentCurves()
{
    // Built on the first call and shared by all instances. Id 102 has its minimum above its
    // maximum, so its value falls as the position rises.
    static const std::array<Curve, 11> curves = {{
        {27, 0.03f, 0.84f, "Exp(3)"},
        {28, 1.0f, 80.0f, "linear"},
        {56, 0.0f, 1.0f, "Exp(3)"},
        {60, 0.0f, 1.0f, "Exp(1)"},
        {86, 0.0f, 1.0f, "X(2)"},
        {90, 0.0f, 1.0f, "Exp(6)"},
        {94, 0.01f, 9.99f, "Exp(6)"},
        {102, 1.0f, 0.0f, "linear"},
        {104, 0.0f, 14.0f, "linear"},
        {135, 0.0f, 5.0f, "linear"},
        {136, 0.0f, 5.0f, "linear"},
    }};
    return curves;
}

// The order matters: the resource packs go into the engine before a state is loaded into it, and
// the curve table is filled before any position is converted. The call to BuildParameterCurves
// reaches this class's own version, since the object under construction is already of this type.
StrumekProcessor::StrumekProcessor()
{
    mOutPackets[0].mId = static_cast<uint32_t>(-1);
    mOutPackets[1].mId = static_cast<uint32_t>(-1);

    const StrumekData::Blob pack0 = StrumekData::Pack(0);
    const StrumekData::Blob pack1 = StrumekData::Pack(1);
    SetUpEngine(pack0.data, pack0.size, pack1.data, pack1.size);
    BuildParameterCurves();
    // The velocity curve always spans 0 to 1: its first and last X are fixed here, and the X
    // parameters reach only the three points between them.
    mCurveX[0] = 0.0f;
    mCurveX[4] = 1.0f;
    const StrumekData::Blob state = StrumekData::PickupState(0);
    LoadEngineState(state.data, state.size, 0);
    // Written after the load, so that a value carried by the loaded state does not have the last
    // word.
    SetEngineParameter(kReverbOnIndex, 0.0f);

    // These packets also hold the position last reported. Starting at 0, 0 means that
    // GetOutputParameters stays quiet until the vocal filter leaves that point.
    mOutPackets[0] = {kVocalX, 0, 0.0f};
    mOutPackets[1] = {kVocalY, 0, 0.0f};
    mChannelCount = 2;
    // Run reads the rendered sound from mEngineOutput, so the engine's two channels have to point
    // there.
    mEngineChannels[0] = mEngineOutput[0];
    mEngineChannels[1] = mEngineOutput[1];
}

void StrumekProcessor::BuildParameterCurves()
{
    // The base's table comes first; the rows set afterwards replace its entries for their ids. In
    // the other order the base would overwrite them.
    VelmoraAbstractProcessor::BuildParameterCurves();
    for (const Curve& c : InstrumentCurves())
        SetCurve(c.id, c.minimum, c.maximum, c.curve);
}

void StrumekProcessor::FillParameterName(uint32_t id, ParamInfo* info)
{
    if (id < kEngineParameterCount) {
        VelmoraAbstractProcessor::FillParameterName(id, info);
        return;
    }
    // An id without a name (67, 73 and the reserved ones from 146) leaves mName as the caller
    // passed it. snprintf cuts a long name to the size of the field and still terminates it.
    if (const char* name = InstrumentParameterName(id))
        std::snprintf(info->mName, sizeof(info->mName), "%s", name);
}

bool StrumekProcessor::GetParameterInfo(uint32_t id, ParamInfo* info)
{
    if (id >= kParameterCount || !info)
        return false;
    // Switches and selectors are reported as floats too, since every parameter is exchanged as a
    // float position.
    info->mType = ParamInfo::kType_Float;
    FillParameterName(id, info);
    return true;
}

// Index and id are the same number here, from 0 to 273, so the index is handed back as the id.
bool StrumekProcessor::GetParameterInfoByIndex(uint32_t index, uint32_t* id, ParamInfo* info)
{
    if (index >= kParameterCount || !id || !info)
        return false;
    *id = index;
    info->mType = ParamInfo::kType_Float;
    FillParameterName(index, info);
    return true;
}

// Writes back only what was received. The flags tell a received 0 from a value that never came;
// for the latter the chain keeps what its own reset gave it.
void StrumekProcessor::ApplyDirectValues()
{
    for (int i = 0; i < 4; ++i)
        if (mToneReceived[i])
            mFx.ToneSwitch(i) = mToneValues[i];
    // Entry 4 is the tone volume, which the chain takes as a target and not as a switch.
    if (mToneReceived[4])
        mFx.ToneVolumeTarget() = mToneValues[4];
    for (int i = 0; i < 11; ++i)
        if (mAmpReceived[i])
            mFx.AmpControl(i) = mAmpValues[i];
}

// The order of the tests carries the logic: direct ids return before the curve, reserved ids
// return before it too, and only the rest are converted. False means an unknown id, a NaN or a
// refusal from the stage that took the value.
bool StrumekProcessor::SetParameter(uint32_t id, float value)
{
    if (id >= kParameterCount)
        return false;
    // A NaN would pass every curve's clamp and reach the engine or the chain.
    if (std::isnan(value))
        return false;
    // The chain's direct values and switch change what it sounds: it runs
    // again until its tail has passed.
    if (IsDirect(id) || id == kAmpOn)
        mFx.Wake();
    // A direct value is stored twice: in the chain, where it sounds, and here, from where Reset
    // can apply it again. Id 52 at 0.7 sets mToneValues[2], its flag and ToneSwitch(2).
    if (id >= kToneSoft && id < kToneVolume) {
        mToneValues[id - kToneSoft] = value;
        mToneReceived[id - kToneSoft] = true;
        mFx.ToneSwitch(static_cast<int>(id - kToneSoft)) = value;
        return true;
    }
    if (id == kToneVolume) {
        mToneValues[4] = value;
        mToneReceived[4] = true;
        mFx.ToneVolumeTarget() = value;
        return true;
    }
    if (id >= kFirstAmpControl && id <= kLastAmpControl) {
        mAmpValues[id - kFirstAmpControl] = value;
        mAmpReceived[id - kFirstAmpControl] = true;
        mFx.AmpControl(static_cast<int>(id - kFirstAmpControl)) = value;
        return true;
    }
    // Reserved ids are accepted without effect, so a host that sets every parameter sees no
    // failure.
    if (id > kLastNamedId)
        return true;
    // From here v is the value after the curve and value is still the position. Hum gain,
    // AfterTouch, MIDI channel and preset loading work from the position, the other cases from v.
    const float v = PositionToValue(id, value);
    // The bend is also kept here because AfterTouch is added on top of it.
    if (id == kPitchBend) {
        mPitchBend = v;
        return VelmoraAbstractProcessor::SetParameter(id, v);
    }
    if (id < kEngineParameterCount)
        return VelmoraAbstractProcessor::SetParameter(id, v);
    if (IsFxId(id))
        return mFx.SetParameter(id, v);
    if (id == kHarmonicProfile)
        return SelectHarmonicProfile(v);
    switch (id) {
    case kPickupC:
    case kPickupA:
        (id == kPickupC ? mPickupC : mPickupA) = v;
        // The snapshot has to come before the load, which overwrites the engine's values, and the
        // restore after it. The restore also writes the hammer values, and for that it needs the
        // spans SelectPickupState has just computed.
        SnapshotEngineParameters();
        SelectPickupState(false);
        RestoreEngineParameters();
        break;
    case kHammerHardness:
        // Kept as well as applied: after a pickup change the same hardness is applied to the new
        // state's spans.
        mHammerHardness = v;
        ApplyHammerHardness(v);
        break;
    case kPickupNoise:
        // The position spans a gain of 0 to 1.5, and GetParameter multiplies by two thirds to undo
        // it: 0.5 gives 0.75 and reads back as 0.5. Only the target is set; the hum smooths its
        // way there.
        mHum.TargetGain() = value * 1.5f;
        break;
    case kAfterTouch:
        // Up to 5 is added to the last bend received. With the bend at its initial 0.5, a position
        // of 0.4 writes 0.4 x 5 + 0.5 = 2.5.
        SetEngineParameter(kAfterTouchIndex, value * 5.0f + mPitchBend);
        break;
    case kAmpOn:
        mFx.AmpOn() = v > 0.0f;
        break;
    case kPanic:
        SendControl();
        break;
    case kMidiChannel:
        // The channel arrives as a plain number: 0 listens to all channels, 1 to 16 to one. The
        // clamp comes before the cast because converting a float outside the range of uint8_t is
        // undefined.
        mMidiChannel = static_cast<uint8_t>(std::clamp(value, 0.0f, 16.0f));
        break;
    case kCurvePoints:
        // The upper limit of 5 keeps CurveVelocity inside its five-element arrays.
        mCurvePoints = std::clamp(static_cast<int32_t>(v), 0, 5);
        break;
    case kPresetLoading:
        // Only a value above 0 acts here, while kPanic makes the same call for any value.
        if (value > 0.0f)
            SendControl();
        break;
    default:
        // Ids 137 to 141 are Y of points 1 to 5. Ids 142 to 144 are X of points 2 to 4, hence the
        // + 1: id 142 writes mCurveX[1].
        if (id >= kCurveY1 && id < kCurveX2)
            mCurveY[id - kCurveY1] = v;
        else if (id >= kCurveX2 && id < kPresetLoading)
            mCurveX[id - kCurveX2 + 1] = v;
        break;
    }
    return true;
}

bool StrumekProcessor::GetParameter(uint32_t id, float* value)
{
    if (id >= kParameterCount || !value)
        return false;
    // Direct ids are read from the chain itself, not from the stored copies, and return before the
    // curve, as they do in SetParameter.
    if (id >= kToneSoft && id < kToneVolume) {
        *value = mFx.ToneSwitch(static_cast<int>(id - kToneSoft));
        return true;
    }
    if (id == kToneVolume) {
        *value = mFx.ToneVolumeTarget();
        return true;
    }
    if (id >= kFirstAmpControl && id <= kLastAmpControl) {
        *value = mFx.AmpControl(static_cast<int>(id - kFirstAmpControl));
        return true;
    }
    // Stays 0 for ids that keep no value of their own, such as AfterTouch, panic, preset loading
    // and the reserved ones. What the stages return is an inner value, which the end of the method
    // turns back into a position.
    float r = 0.0f;
    if (IsFxId(id))
        mFx.GetParameter(id, &r);
    else if (id > kLastNamedId)
        r = 0.0f;
    else if (id < kEngineParameterCount)
        VelmoraAbstractProcessor::GetParameter(id, &r);
    else {
        switch (id) {
        case kPickupC:
            r = mPickupC;
            break;
        case kPickupA:
            r = mPickupA;
            break;
        case kHammerHardness:
            r = mHammerHardness;
            break;
        case kPickupNoise:
            r = mHum.TargetGain() * 0.6666667f;
            break;
        case kAmpOn:
            r = mFx.AmpOn() ? 1.0f : 0.0f;
            break;
        case kMidiChannel:
            r = mMidiChannel;
            break;
        case kHarmonicProfile:
            r = static_cast<float>(mProfileIndex);
            break;
        case kCurvePoints:
            r = static_cast<float>(mCurvePoints);
            break;
        default:
            if (id >= kCurveY1 && id < kCurveX2)
                r = mCurveY[id - kCurveY1];
            else if (id >= kCurveX2 && id < kPresetLoading)
                r = mCurveX[id - kCurveX2 + 1];
            break;
        }
    }
    // The received values of these ids bypass the curves, and so does their read-back.
    if (id == kPickupNoise || id == kMidiChannel) {
        *value = r;
        return true;
    }
    *value = ValueToPosition(id, r);
    return true;
}

// A straight line between neighbouring points. With points (0.4, 0.2) and (0.6, 0.6), velocity 64
// is about 0.504, the slope is 2 and the result 0.2 - 0.8 + 1.008 = 0.408. With fewer than two
// points, or beyond the last point in use, the scaled velocity is returned as it is.
float StrumekProcessor::CurveVelocity(uint8_t velocity) const
{
    // The factor is 1/127, so the highest MIDI velocity becomes 1.
    float v = static_cast<float>(velocity) * 0.007874016f;
    const int32_t n = mCurvePoints;
    if (n > 1) {
        // The first segment whose upper X reaches v is the right one, since the segments before it
        // ended below v.
        for (int32_t k = 0; k < n - 1; ++k) {
            if (v <= mCurveX[k + 1]) {
                const float dx = mCurveX[k + 1] - mCurveX[k];
                // Two equal X points: the upper point's Y (the slope is undefined there).
                if (!(dx > 0.0f)) {
                    v = mCurveY[k + 1];
                } else {
                    const float slope = (mCurveY[k + 1] - mCurveY[k]) / dx;
                    v = mCurveY[k] - mCurveX[k] * slope + slope * v;
                }
                // The loop must end after this: v now holds a Y and must not be compared with
                // further X points.
                v = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
                break;
            }
        }
    }
    return v;
}

// Answers true for everything, ignored messages included. Only note-on and note-off on an accepted
// channel reach the engine.
bool StrumekProcessor::ProcessMidiEvent(const NorvaneMIDIPacket* packet)
{
    if (!packet)
        return true;
    const uint8_t status = packet->mStatus;
    // The status byte counts channels from 0, the parameter from 1: status 0x92 is channel 3. A
    // setting of 0 skips the test.
    if (mMidiChannel != 0 && (status & 0x0F) + 1 != mMidiChannel)
        return true;
    const uint8_t kind = status & 0xF0;
    if (kind != 0x80 && kind != 0x90)
        return true;
    AudioEngineInstance* engine = GetEngineInstance();
    if (!engine)
        return true;
    EngineWoken();
    const float v = CurveVelocity(packet->mData2);
    const int32_t note = packet->mData1 & 0x7F;
    // A note-on with velocity 0 is a release in MIDI. A note-on that the curve takes down to 0 is
    // treated the same way, so it starts no silent note.
    if (kind == 0x90 && packet->mData2 != 0 && v != 0.0f)
        engine->NoteOn(note, v);
    else
        engine->NoteOff(note, v);
    return true;
}

bool StrumekProcessor::Reset()
{
    // The direct values are applied after the chain's reset, which would otherwise discard them.
    mFx.Reset();
    ApplyDirectValues();
    // The length is tested because the hum reads kSourceLength samples from the pointer and is
    // told no size. This only names the source; the table comes with SetSampleRate.
    if (!mHum.IsReady() && !mHum.HasSource() && StrumekData::HumLength() >= PickupNoise::kSourceLength)
        mHum.SetSource(StrumekData::Hum());
    return true;
}

bool StrumekProcessor::SetSampleRate(float rate)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative rates.
    if (!(rate > 0.0f))
        return false;
    VelmoraAbstractProcessor::SetSampleRate(rate);
    mFx.SetSampleRate(rate);
    // The source has to be known before the hum gets the rate, because its table is resampled from
    // that source.
    if (!mHum.HasSource() && StrumekData::HumLength() >= PickupNoise::kSourceLength)
        mHum.SetSource(StrumekData::Hum());
    mHum.SetSampleRate(rate);
    mTransport.sampleRate = rate;
    return true;
}

// Hands the engine's library the same two packs the constructor passes to SetUpEngine.
void StrumekProcessor::LoadResourcePacks()
{
    for (int i = 0; i < 2; ++i) {
        const StrumekData::Blob pack = StrumekData::Pack(i);
        GetEngineLibrary().LoadResource(pack.data, pack.size);
    }
}

// Loads the state that belongs to both pickup switches at 0, puts the fixed ends of the velocity
// curve back and turns the reverb off after the load, as the constructor does.
void StrumekProcessor::RestoreDefaultState()
{
    mCurveX[0] = 0.0f;
    mCurveX[4] = 1.0f;
    const StrumekData::Blob state = StrumekData::PickupState(0);
    LoadEngineState(state.data, state.size, 0);
    SetEngineParameter(kReverbOnIndex, 0.0f);
}

// Values are read in the order of kPreservedIndexes but stored by ascending index, so each one
// looks for its slot: index 10 is read first and lands in slot 1, index 35 is read next and lands
// in slot 4.
void StrumekProcessor::SnapshotEngineParameters()
{
    for (int32_t index : kPreservedIndexes) {
        const float value = ReadEngineParameter(index);
        for (int i = 0; i < kNumPreserved; ++i)
            if (mSnapshotIndexes[static_cast<size_t>(i)] == index)
                mSnapshotValues[static_cast<size_t>(i)] = value;
    }
    mSnapshotTaken = true;
}

void StrumekProcessor::RestoreEngineParameters()
{
    // Without a snapshot the stored values are only initial zeros, so they are not written. The
    // hammer values below are written in either case.
    if (mSnapshotTaken)
        for (int i = 0; i < kNumPreserved; ++i)
            SetEngineParameter(mSnapshotIndexes[static_cast<size_t>(i)], mSnapshotValues[static_cast<size_t>(i)]);
    for (size_t i = 0; i < kHammerIndexes.size(); ++i)
        SetEngineParameter(kHammerIndexes[i], mHammerHardness * mHammerSpans[i] + mHammerOffsets[i]);
}

// Loads the state of the two switches and then, unless keepProfile is set, the harmonic profile on
// top. The profile must come second to prevail over the pickup state.
void StrumekProcessor::SelectPickupState(bool keepProfile)
{
    // The state number is 2 x A + C, so A on and C off gives 2. The comparisons are exact: a
    // switch value between 0 and 1 leaves -1, and no pickup state is loaded.
    int state = -1;
    if (mPickupA == 0.0f && mPickupC == 0.0f)
        state = 0;
    else if (mPickupA == 0.0f && mPickupC == 1.0f)
        state = 1;
    else if (mPickupA == 1.0f && mPickupC == 0.0f)
        state = 2;
    else if (mPickupA == 1.0f && mPickupC == 1.0f)
        state = 3;
    if (state >= 0) {
        const StrumekData::Blob blob = StrumekData::PickupState(state);
        LoadEngineState(blob.data, blob.size, keepProfile ? 1 : 0);
    }
    // Profile 3 loads nothing of its own: it is the plain pickup state.
    if (!keepProfile && mProfileIndex != 3) {
        const StrumekData::Blob blob = StrumekData::Profile(mProfileIndex);
        LoadEngineState(blob.data, blob.size, 1);
    }
    ComputeHammerSpans();
}

// Makes hardness 0.5 give the engine's present value v, with equal room on both sides inside 0 to
// 2. For v = 1.5 the span is 1 and the offset 1, so hardness runs from 1 to 2; for v = 0.4 they
// are 0.8 and 0, so it runs from 0 to 0.8. As v is the centre, this has to run before the hardness
// is written over it.
void StrumekProcessor::ComputeHammerSpans()
{
    for (size_t i = 0; i < kHammerIndexes.size(); ++i) {
        const float v = ReadEngineParameter(kHammerIndexes[i]);
        mHammerSpans[i] = 2.0f * std::min(v, 2.0f - v);
        mHammerOffsets[i] = v - mHammerSpans[i] * 0.5f;
    }
}

void StrumekProcessor::ApplyHammerHardness(float h)
{
    for (size_t i = 0; i < kHammerIndexes.size(); ++i)
        SetEngineParameter(kHammerIndexes[i], h * mHammerSpans[i] + mHammerOffsets[i]);
}

bool StrumekProcessor::SelectHarmonicProfile(float value)
{
    // The fraction is cut off: position 0.5 becomes 2.5 on the linear curve from 0 to 5 and
    // selects profile 2.
    const int32_t n = static_cast<int32_t>(value);
    if (n >= 6 || n < 0)
        return false;
    // Choosing the current profile again loads nothing, so engine values changed since then
    // survive.
    if (n == mProfileIndex)
        return true;
    mProfileIndex = n;
    // Going to profile 3 means loading the pickup state without a profile over it; the other five
    // load their own blob over what the engine holds.
    if (n == 3) {
        SelectPickupState(true);
    } else {
        const StrumekData::Blob blob = StrumekData::Profile(n);
        LoadEngineState(blob.data, blob.size, 1);
    }
    SetEngineParameter(kReverbOnIndex, 0.0f);
    return true;
}

// Reports the vocal filter's position only when it has changed since the last report, and then
// both coordinates. The list points at this object's own packets, which a later call overwrites.
bool StrumekProcessor::GetOutputParameters(ParameterPacket** list, int32_t* count)
{
    float x = 0.0f;
    float y = 0.0f;
    mFx.TakeVocalFilterPosition(&x, &y);
    if (x == mOutPackets[0].mValue && y == mOutPackets[1].mValue)
        return false;
    mOutPackets[0].mValue = x;
    mOutPackets[1].mValue = y;
    if (list)
        *list = mOutPackets;
    if (count)
        *count = 2;
    return true;
}

bool StrumekProcessor::ProcessBlock(ProcessData_V3* data)
{
    // Without two output channels the block is not run at all, so neither the engine nor the
    // stages move on. SkipBlock is the way to run one without output.
    if (!data || !data->mOutputs || data->mNumOutputs < 2)
        return true;
    Run(*data, data->mOutputs);
    return true;
}

void StrumekProcessor::SkipBlock(const ProcessData_V3* data)
{
    if (data)
        Run(*data, nullptr);
}

// Both gains count: a current gain above 0 is still fading out, and a target above 0 is about to
// fade in.
bool StrumekProcessor::StagesResting()
{
    // The hum sounds while it has a gain; the chain keeps silence silent once asleep.
    return mHum.CurrentGain() == 0.0f && mHum.TargetGain() == 0.0f && mFx.Asleep();
}

// Shared by ProcessBlock and SkipBlock, so a skipped block takes the same path and leaves the
// stages where a heard one would.
void StrumekProcessor::Run(const ProcessData_V3& data, float* const* outputs)
{
    const float rate = data.mHeaderV3.mSampleRate;
    // A rate that changed between blocks reaches the engine before it renders.
    FollowSampleRate(rate);
    // Tempo and offline flag follow each block, but the transport's sample rate does not: it
    // changes in SetSampleRate, together with the chain and the hum.
    mTransport.tempo = data.mHeaderV3.mTempo;
    mTransport.offline = data.mHeaderV3.mOffline;

    const uint32_t total = data.mNumSamples;
    ProcessData_V3 chunk = data;
    for (uint32_t done = 0; done < total;) {
        // The stage buffers hold kMaxFrames, so a longer block is cut: two and a half times that
        // length runs as three chunks. An empty block runs none.
        const int32_t frames = static_cast<int32_t>(std::min<uint32_t>(total - done, kMaxFrames));
        chunk.mNumSamples = static_cast<uint32_t>(frames);
        // Called by its qualified name, since a virtual call would come back to this class's
        // ProcessBlock and recurse. It comes before the test below, which asks about the chunk
        // just rendered.
        VelmoraAbstractProcessor::ProcessBlock(&chunk);
        // The chain's Process takes no frame count of its own; it gets it through the transport,
        // so this must be set first.
        mTransport.frames = frames;
        if (!outputs && EngineChunkQuiet() && mHum.AddsNothing() && mFx.SleepsThroughSilence()) {
            // Silence through a hum that adds nothing into a chain asleep,
            // its output dropped: only what keeps time moves on.
            mHum.Skip(frames);
            mFx.SkipSilence(mTransport);
        } else {
            // The hum and the chain write every frame they are handed.
            mHum.Process(mEngineOutput[0], mEngineOutput[1], mHumStage[0], mHumStage[1], frames);
            // A heard block is written straight into the host's channels, moved on by the frames
            // already done. A skipped one goes into mFxStage, which nobody reads.
            mFx.Process(mHumStage[0], mHumStage[1], outputs ? outputs[0] + done : mFxStage[0],
                        outputs ? outputs[1] + done : mFxStage[1], mTransport);
        }
        done += static_cast<uint32_t>(frames);
    }
}

} // namespace Norvane::Processor
