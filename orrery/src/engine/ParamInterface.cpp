/*
 * Turns parameter changes into module settings and signal links for the 32 voices and the shared
 * engine parts. Value operations limit or convert their argument, then write it to each voice
 * through EachVoice, or once to the LFOs, chorus, echoes or note assigner that the voices share.
 * Link operations acquire an output's signal, connect it to a numbered input, and undo this in
 * reverse: disconnect first, then release. Per-voice flags and slots record which links stand, so
 * a repeated switch does not acquire an output twice. Attach must come first, since operations
 * return without effect while the core or engine they use is null. SetupVoicePatch then makes the
 * fixed links whose amounts later calls, such as SetBendRange, change.
 */
#include "engine/ParamInterface.h"

#include "engine/PatchRouting.h"
#include "engine/PolyEngine.h"

#include <algorithm>
#include <cmath>

namespace Norvane::Orrery {

namespace {

// Coarse tune in semitones above and below the centre of the knob.
constexpr int32_t kCoarseUp[64] = {0,  0,  1,  1,  1,  2,  2,  3,  3,  3,  4,  4,  4,  5,  5,  6,
                                   6,  6,  7,  7,  7,  8,  8,  9,  9,  9,  10, 10, 10, 11, 11, 12,
                                   12, 12, 13, 13, 13, 14, 14, 15, 15, 15, 16, 16, 16, 17, 17, 18,
                                   18, 18, 19, 19, 19, 20, 20, 21, 21, 21, 22, 22, 22, 23, 23, 24};
// Runs from 24 down to 0 because the index grows towards the centre of the knob; the caller
// negates the entry.
constexpr int32_t kCoarseDown[64] = {24, 24, 23, 23, 23, 22, 22, 21, 21, 21, 20, 20, 20, 19, 19, 18,
                                     18, 18, 17, 17, 17, 16, 16, 15, 15, 15, 14, 14, 14, 13, 13, 12,
                                     12, 12, 11, 11, 11, 10, 10, 9,  9,  9,  8,  8,  8,  7,  7,  6,
                                     6,  6,  5,  5,  5,  4,  4,  3,  3,  3,  2,  2,  2,  1,  1,  0};

int32_t TableIndex(float x)
{
    // Written as a negated comparison so that NaN also gives index 0, as negative values do.
    if (!(x >= 0.0f))
        return 0;
    return std::min(static_cast<int32_t>(x), 63);
}

// Frequency ratio of an interval: 12 semitones give 2.0, -12 give 0.5 and 0 gives 1.0.
float Semitones(float semis)
{
    return std::pow(2.0f, semis / 12.0f);
}

} // namespace

const int32_t kMatrixSource[kMatrixLines] = {96, 97, 105, 104, 100, 70, 71, 106, 95, 63, 62};
// Input codes in the order of the destination index. MatrixScale tests these positions, not the
// codes, so moving an entry here means changing its tests too.
const int32_t kMatrixDestination[kMatrixDestinations] = {29, 31, 33,  35,  116, 117, 41, 87, 120, 119, 122, 121,
                                                         96, 89, 98,  0,   4,   3,   7,  1,  5,   123, 38,  92};

// Full-scale amount of a matrix cell; both arguments are positions in the two tables above.
float MatrixScale(int line, int destination)
{
    const bool pointLine = line == 5 || line == 6;
    // Positions 0 to 3 are input codes 29, 31, 33 and 35.
    if (destination >= 0 && destination <= 3)
        return pointLine ? 24.0f : 7.0f;
    // Positions 6 and 22 are input codes 41 and 38; 38 is also the input used by filter key
    // tracking and the filter envelope amount.
    if (destination == 6 || destination == 22)
        return 48.0f;
    if (destination == 15 || destination == 16)
        return pointLine ? 24.0f : 12.0f;
    return 1.0f;
}

CParamInterface::CParamInterface()
{
    // In the slot arrays -1 means that no link stands, because output ids start at 0; the on/off
    // flags start at 0 for the same reason. A slot left at 0 would be taken for a link from output
    // 0 and disconnected on the first change.
    for (int v = 0; v < kVoices; ++v) {
        mArchitecture[v] = -1;
        mFilterKeyTrack[v] = mOsc2KeyTrack[v] = mSync[v] = 0;
        for (auto& f : mWheelMod)
            f[v] = 0;
        for (auto& f : mPolyMod)
            f[v] = 0;
        mNoiseToFilter0[v] = mOsc0ToFilter0[v] = mOsc1ToFilter0[v] = mMixerToFilter0[v] = -1;
        mFilterSeriesSlot[v] = mNoiseToFilter1[v] = mMixerToFilter1[v] = -1;
        for (int i = 0; i < 4; ++i) {
            mMixerSource[i][v] = 6;
            mMixerSourceSlot[i][v] = -1;
        }
        mFilterMix[0][v] = mFilterMix[1][v] = 0;
        mNoiseSwitch[0][v] = mNoiseSwitch[1][v] = 0;
        mFilterSeries[v] = 0;
        mHybrid[0][v] = mHybrid[1][v] = 0;
        mLevelA[v] = mLevelB[v] = mLevelNoise[v] = 0.0f;
        mVsFilterAmount[v] = 0.0f;
        mFilterEnvAmount[v] = 192.0f;
        for (int l = 0; l < kMatrixLines; ++l) {
            for (int d = 0; d < kMatrixDestinations; ++d)
                mMatrixSlot[v][l][d] = -1;
            mMatrixCode[v][l] = 0;
            mMatrixValue[v][l] = 1.0f;
        }
    }
}

// Keeps plain pointers without taking ownership, so both objects must outlive their use here.
void CParamInterface::Attach(CSynthCore* core, CPolyEngine* engine)
{
    mCore = core;
    mEngine = engine;
}

// Checks neither the core pointer nor the index; callers do both first.
CPolyVoice& CParamInterface::Voice(int voice)
{
    return mCore->mVoice[voice];
}

// ---------------------------------------------------------------- values

void CParamInterface::SetOscCoarse(int index, int kind, float v)
{
    EachVoice([&](CPolyVoice& voice, int) {
        if (kind == 0) {
            // The return leaves the lambda, not the method; as the index is the same for each
            // voice, a bad one changes nothing.
            if (index < 0 || index >= CPolyVoice::kAnalogOscs)
                return;
            float ratio;
            // The knob splits at 64/127 and each half has its own 64-step table. For example, v =
            // 0.25 gives 31.75, index 31, 12 semitones down and ratio 0.5; v = 0.75 gives index 31
            // of the upper table, 12 semitones up and ratio 2.0. The other activity modes use 48
            // even steps around v = 0.5.
            if (voice.mActivityMode == CPolyVoice::kActivityEnvelopes)
                ratio = v >= 0.503937f ? Semitones(static_cast<float>(
                                             kCoarseUp[TableIndex((v - 0.503937f) * 127.00009f)]))
                                       : Semitones(-static_cast<float>(kCoarseDown[TableIndex(v * 127.00009f)]));
            else
                ratio = Semitones(static_cast<float>(static_cast<int32_t>(48.0f * v) - 24));
            voice.mAnalogTuning[index].ratio = ratio;
        } else {
            if (index < 0 || index >= CPolyVoice::kWaveOscs)
                return;
            // Unison lies at v = 0.75 here: 48 * 0.75 - 36 is 0. The range runs from 36 semitones
            // down to 12 up.
            voice.mWaveTuning[index].ratio = Semitones(static_cast<float>(static_cast<int32_t>(48.0f * v) - 36));
        }
        // The stored ratio takes part in the pitch through this recalculation, so it has to follow
        // the write.
        voice.UpdateOscFrequency(index, kind == 0 ? 0 : 1);
    });
}

void CParamInterface::SetOscWaves(int osc, bool saw, bool pulse, bool triangle)
{
    if (osc != 0 && osc != 1)
        return;
    EachVoice([&](CPolyVoice& voice, int) { voice.mAnalogOsc[osc].SetSwitches(saw, pulse, triangle); });
}

void CParamInterface::SetOsc2OctaveMode(int32_t mode)
{
    EachVoice([&](CPolyVoice& voice, int) {
        voice.mAnalogTuning[1].octave = mode;
        voice.UpdateOscFrequency(1, 0);
    });
}

// The factor is a frequency multiplier. It goes to the filters as well as to both oscillator
// kinds, so cutoffs move together with the pitch.
void CParamInterface::SetTune(float factor)
{
    EachVoice([&](CPolyVoice& voice, int) {
        voice.mTune = factor;
        for (int i = 0; i < CPolyVoice::kAnalogOscs; ++i)
            voice.UpdateOscFrequency(i, 0);
        for (int j = 0; j < CPolyVoice::kWaveOscs; ++j)
            voice.UpdateOscFrequency(j, 1);
        for (CVoiceFilter& filter : voice.mFilter)
            filter.SetCutoffMultiplier(factor);
    });
}

void CParamInterface::SetDetune(float x)
{
    EachVoice([&](CPolyVoice& voice, int) {
        voice.SetVoiceDetune(x);
        for (CVoiceFilter& filter : voice.mFilter) {
            // The added constants keep a little jitter at zero detune: x = 0 gives depth 0.001 and
            // smoothing 0.0001, x = 1 gives 0.101 and 0.0101.
            filter.SetJitterDepth(0.1 * x + 0.001);
            filter.SetJitterSmoothing(0.01 * x + 0.0001);
        }
    });
}

void CParamInterface::SetBendRange(float semitones)
{
    EachVoice([&](CPolyVoice& voice, int) {
        // These are the inputs SetupVoicePatch links to the pitch wheel with 7 semitones. The list
        // must match the one there, and running the set-up again puts a voice back to 7.
        for (int32_t code : {0, 4, 29, 31, 33, 35})
            SetInputAmount(voice, kOutPitchWheel, 0, semitones, 0, kSourceSignal, code);
    });
}

void CParamInterface::SetFilterCutoff(int filter, float hz)
{
    if (filter != 0 && filter != 1)
        return;
    // Keeps the cutoff at 6 Hz or above, so zero and negative requests end at 6.
    const double cutoff = std::max(static_cast<double>(hz), 6.0);
    EachVoice([&](CPolyVoice& voice, int) { voice.mFilter[filter].SetCutoff(cutoff); });
}

void CParamInterface::SetFilterResonance(int filter, float r)
{
    if (filter != 0 && filter != 1)
        return;
    // Limits resonance from above only; lower values pass unchanged.
    const double resonance = std::min(static_cast<double>(r), 4.5);
    EachVoice([&](CPolyVoice& voice, int) { voice.mFilter[filter].SetResonance(resonance); });
}

void CParamInterface::SetEnvAttack(int env, float ms)
{
    if (env != 0 && env != 1)
        return;
    EachVoice([&](CPolyVoice& voice, int) { voice.mAdsr[env].SetAttackTime(ms); });
}

void CParamInterface::SetEnvDecay(int env, float ms)
{
    if (env != 0 && env != 1)
        return;
    EachVoice([&](CPolyVoice& voice, int) { voice.mAdsr[env].SetDecayTime(ms); });
}

void CParamInterface::SetEnvRelease(int env, float ms)
{
    if (env != 0 && env != 1)
        return;
    EachVoice([&](CPolyVoice& voice, int) { voice.mAdsr[env].SetReleaseTime(ms); });
}

void CParamInterface::SetEnvSustain(int env, float level)
{
    if (env != 0 && env != 1)
        return;
    EachVoice([&](CPolyVoice& voice, int) { voice.mAdsr[env].SetSustain(level); });
}

// Levels are numbered 0 to 4 while the times below are numbered 1 to 5. A change of level 4 also
// marks the envelope dirty.
void CParamInterface::SetPointEnvLevel(int env, int k, float level)
{
    if ((env != 0 && env != 1) || k < 0 || k > 4)
        return;
    EachVoice([&](CPolyVoice& voice, int) {
        voice.mPointEnv[env].SetLevel(k, level);
        if (k == 4)
            voice.mPointEnv[env].MarkDirty();
    });
}

void CParamInterface::SetPointEnvTime(int env, int k, float ms)
{
    if ((env != 0 && env != 1) || k < 1 || k > 5)
        return;
    EachVoice([&](CPolyVoice& voice, int) { voice.mPointEnv[env].SetTime(k, ms); });
}

void CParamInterface::SetPointEnvLoopMode(int env, float x)
{
    if (env != 0 && env != 1)
        return;
    EachVoice([&](CPolyVoice& voice, int) { voice.mPointEnv[env].SetLoopMode(static_cast<int32_t>(x)); });
}

void CParamInterface::SetPointEnvLoopRepeat(int env, float x)
{
    if (env != 0 && env != 1)
        return;
    EachVoice([&](CPolyVoice& voice, int) { voice.mPointEnv[env].SetLoopRepeat(static_cast<int32_t>(x)); });
}

// A negative voice means all voices. The amount becomes the offset of point envelope 0 and is also
// kept per voice in mVsFilterAmount.
void CParamInterface::SetVsFilterAmount(int voice, float x)
{
    EachVoice([&](CPolyVoice& v, int i) {
        if (voice >= 0 && voice != i)
            return;
        mVsFilterAmount[i] = x;
        v.mPointEnv[0].SetOffset(x);
    });
}

// Same voice selection as SetVsFilterAmount, but on point envelope 1 and without a remembered
// copy.
void CParamInterface::SetVcaVolume(int voice, float x)
{
    EachVoice([&](CPolyVoice& v, int i) {
        if (voice < 0 || voice == i)
            v.mPointEnv[1].SetOffset(x);
    });
}

void CParamInterface::SetKeyboardHold(bool on)
{
    EachVoice([&](CPolyVoice& voice, int) {
        for (CEnvelopeADSR& env : voice.mAdsr)
            env.SetHold(on);
        for (CPointEnvelope& env : voice.mPointEnv)
            env.SetHold(on);
        voice.mMixer.SetHold(on);
    });
}

// Reaches just the ADSR envelopes, unlike SetKeyboardHold, which also holds the point envelopes
// and the mixer.
void CParamInterface::SetSustainPedal(bool on)
{
    EachVoice([&](CPolyVoice& voice, int) {
        for (CEnvelopeADSR& env : voice.mAdsr)
            env.SetFootSwitch(on);
    });
}

void CParamInterface::SetJoystick(float x, float y)
{
    EachVoice([&](CPolyVoice& voice, int) { voice.mMixer.SetPosition(x, y); });
}

void CParamInterface::SetMixerEnvPoint(int k, float x, float y)
{
    if (k < 0 || k > 4)
        return;
    EachVoice([&](CPolyVoice& voice, int) { voice.mMixer.SetPoint(k, x, y); });
}

void CParamInterface::SetMixerEnvTime(int k, float ms)
{
    if (k < 0 || k > 4)
        return;
    // Callers count the times from 0, the mixer from 1, so k = 0 to 4 sets times 1 to 5.
    EachVoice([&](CPolyVoice& voice, int) { voice.mMixer.SetTime(k + 1, ms); });
}

void CParamInterface::SetMixerEnvLoopMode(float x)
{
    // The inner clamp runs before the cast because converting a float beyond the integer range is
    // undefined. The outer one then limits the result to an existing mode.
    const int32_t mode = std::clamp(static_cast<int32_t>(std::clamp(x, -1.0f, 64.0f)), 0, kLoopModes - 1);
    EachVoice([&](CPolyVoice& voice, int) { voice.mMixer.SetLoopMode(mode); });
}

void CParamInterface::SetMixerEnvLoopRepeat(float x)
{
    const int32_t repeat = std::clamp(static_cast<int32_t>(std::clamp(x, -1.0f, 64.0f)), 0, kLoopRepeats - 1);
    EachVoice([&](CPolyVoice& voice, int) { voice.mMixer.SetLoopRepeat(repeat); });
}

// Takes a single voice; -1 is ignored here and does not mean all voices.
void CParamInterface::SetVoicePan(int voice, float x)
{
    if (mCore && voice >= 0 && voice < kVoices)
        Voice(voice).mPan.SetPanBase(x);
}

void CParamInterface::SetVoicePressure(int voice, float x)
{
    if (!mCore)
        return;
    // Writes the target and leaves mPressure alone, so the assigner can glide to the new value.
    // Here -1 does address all voices.
    CNoteAssigner& a = mCore->mAssigner;
    if (voice == -1) {
        for (float& t : a.mPressureTarget)
            t = x;
    } else if (voice >= 0 && voice < kVoices) {
        a.mPressureTarget[voice] = x;
    }
}

void CParamInterface::SetLfoRate(int lfo, float hz, float division)
{
    if (!mCore || lfo < 0 || lfo >= CSynthCore::kEngineLfos)
        return;
    CLfo& l = mCore->mLfo[lfo];
    // The free rate is stored as half the given frequency, so 4 Hz becomes 2.0, with a small floor
    // that keeps it above zero. The dirty mark comes after both the rate and the ratio are in
    // place.
    l.SetFreeRate(std::max(hz * 0.5f, 0.00001f));
    l.SetSyncRatio(division);
    l.MarkRateDirty();
}

void CParamInterface::SetLfoWaves(bool saw, bool square, bool triangle)
{
    if (!mCore)
        return;
    // Acts on LFO 0 alone and gives the same result as SetLfoWaveFlags with a falling saw. Switch
    // 4 is on exactly when at least one of the three waves is.
    CLfo& l = mCore->mLfo[0];
    l.SetSwitch(CLfo::kSine, 0);
    l.SetSwitch(CLfo::kSaw, saw);
    l.SetSwitch(CLfo::kSquare, square);
    l.SetSwitch(CLfo::kTriangle, triangle);
    l.SetSawScale(-1.0f);
    l.SetSwitch(4, saw || square || triangle);
}

// Steps 0 to 3 select triangle, square, rising saw and falling saw. Step 4 and any unknown step
// end with all waves off.
void CParamInterface::SetVsLfoWave(int lfo, int step)
{
    switch (step) {
    case 0:
        SetLfoWaveFlags(lfo, false, false, false, true, false);
        break;
    case 1:
        SetLfoWaveFlags(lfo, false, false, true, false, false);
        break;
    case 2:
        SetLfoWaveFlags(lfo, true, false, false, false, false);
        break;
    case 3:
        SetLfoWaveFlags(lfo, true, true, false, false, false);
        break;
    case 4:
        SetLfoWaveFlags(lfo, false, false, false, false, true);
        break;
    default:
        SetLfoWaveFlags(lfo, false, false, false, false, false);
        break;
    }
}

void CParamInterface::SetLfoWaveFlags(int lfo, bool saw, bool sawFalling, bool square, bool triangle, bool random)
{
    if (!mCore || lfo < 0 || lfo >= CSynthCore::kEngineLfos)
        return;
    // The oscillator has no random waveform; that choice leaves it silent.
    (void)random;
    CLfo& l = mCore->mLfo[lfo];
    l.SetSwitch(CLfo::kSine, 0);
    l.SetSwitch(CLfo::kSaw, saw);
    l.SetSwitch(CLfo::kSquare, square);
    l.SetSwitch(CLfo::kTriangle, triangle);
    // The sign of the scale sets the direction of the saw, so it is written even when the saw is
    // off.
    l.SetSawScale(sawFalling ? -1.0f : 1.0f);
    l.SetSwitch(4, saw || square || triangle);
}

void CParamInterface::SetChorus(float type, float mix, float depth, float rate)
{
    if (!mEngine)
        return;
    // Splits the range into three choices: 0.2 gives 0, 0.5 gives 1 and 0.6 gives 2.
    const int32_t voices = type < 0.23333333f ? 0 : (type < 0.56666666f ? 1 : 2);
    mEngine->mChorus.SetChorus(mix, voices, depth, rate);
}

void CParamInterface::SetDelayTime(int channel, bool synced, float value, float tempo)
{
    if (!mEngine || (channel != 0 && channel != 1))
        return;
    CEchoDelay& echo = mEngine->mEcho[channel];
    float time;
    if (!synced) {
        time = value;
    } else {
        // Without a tempo there is no beat length, so the previous delay time stays.
        if (tempo == 0.0f)
            return;
        const float beat = 60000.0f / tempo;
        // Beat length is in milliseconds, and a negative value acts as a divisor. At tempo 120 a
        // beat is 500 ms, so 0.5 gives 250 ms and -4 gives 125 ms.
        time = value >= 0.0f ? beat * value : -(beat / value);
    }
    // The limit applies once the echo reports a maximum above zero; otherwise the time goes
    // through unlimited.
    if (echo.MaxDelayMs() > 0.0f)
        time = std::min(time, echo.MaxDelayMs());
    echo.SetDelay(time);
}

// ---------------------------------------------------------------- links

void CParamInterface::AddLink(int voice, int32_t output, int32_t code)
{
    if (!mCore || voice < 0 || voice >= kVoices || output < 0)
        return;
    CPolyVoice& v = Voice(voice);
    PortSignal* source = output < kOutputIds ? AcquireOutput(v, output) : nullptr;
    if (!source)
        return;
    if (code <= 117)
        ConnectInput(v, code, source, output + kLinkOffset);
    else
        ConnectEngineInput(*mCore, voice, code, source, output + kLinkOffset);
}

// Takes code before output, the reverse of AddLink; both are plain integers, so a swap compiles.
// The identifier must use the same offset as AddLink to find the link.
void CParamInterface::RemoveLink(int voice, int32_t code, int32_t output)
{
    if (!mCore || voice < 0 || voice >= kVoices || output < 0)
        return;
    CPolyVoice& v = Voice(voice);
    if (code <= 117) {
        if (code < 0)
            return;
        DisconnectInput(v, code, output + kLinkOffset);
    } else {
        DisconnectEngineInput(*mCore, voice, code, output + kLinkOffset);
    }
    // Released after the disconnect, so the input no longer refers to the signal when the output
    // is given back.
    ReleaseOutput(v, output);
}

// The slot holds the output id now linked to this input, or -1. Going from 70 to 71 disconnects
// and releases 70, stores 71 and connects it; an output of -1 just removes the old link. An
// unchanged output returns early, which leaves the running link untouched.
void CParamInterface::ReplaceLink(int voice, int32_t output, int32_t& slot, int32_t code)
{
    if (!mCore || voice < 0 || voice >= kVoices || slot == output)
        return;
    CPolyVoice& v = Voice(voice);
    if (slot >= 0 && code >= 0) {
        DisconnectInput(v, code, slot);
        ReleaseOutput(v, slot);
    }
    slot = output;
    if (output >= 0 && output < kOutputIds)
        if (PortSignal* source = AcquireOutput(v, output))
            ConnectInput(v, code, source, output);
}

// The caller must have checked the core and the voice index; an empty slot is left as it is.
void CParamInterface::RemoveSlot(int voice, int32_t& slot, int32_t code)
{
    if (slot < 0)
        return;
    CPolyVoice& v = Voice(voice);
    DisconnectInput(v, code, slot);
    ReleaseOutput(v, slot);
    slot = -1;
}

void CParamInterface::SetOscSync(bool on)
{
    EachVoice([&](CPolyVoice& voice, int v) {
        // Acting on changes alone keeps each acquire of output 11 paired with one release.
        if (mSync[v] == static_cast<int32_t>(on))
            return;
        mSync[v] = on;
        if (on) {
            ConnectOutputToInput(voice, 11, 0, 2);
            voice.mAnalogOsc[0].SetSyncFlag(true);
        } else {
            // Sync is undone on the oscillator itself: flag off, then reset source cleared, and
            // output 11 released last, so nothing points at its signal by then.
            voice.mAnalogOsc[0].SetSyncFlag(false);
            voice.mAnalogOsc[0].SetResetSource(nullptr);
            ReleaseOutput(voice, 11);
        }
    });
}

// The set-up links key pitch to input 0 but not to input 4, so the second analogue oscillator
// follows the keys only while this is on. The amount of 48 matches the one for input 0.
void CParamInterface::SetOsc2KeyTrack(bool on)
{
    EachVoice([&](CPolyVoice& voice, int v) {
        if (mOsc2KeyTrack[v] == static_cast<int32_t>(on))
            return;
        mOsc2KeyTrack[v] = on;
        if (on) {
            ConnectOutputToInput(voice, kOutKeyPitch, 0, 4);
            SetInputAmount(voice, kOutKeyPitch, 0, 48.0f, 0, kSourceControl, 4);
        } else {
            DisconnectInput(voice, 4, kOutKeyPitch);
            ReleaseOutput(voice, kOutKeyPitch);
        }
    });
}

// Zero removes the link and any other amount, negative included, keeps it. The link is built or
// removed on a change between the two, while a nonzero amount is written on each call.
void CParamInterface::SetFilterKeyTrack(float amount)
{
    const int32_t on = amount != 0.0f;
    EachVoice([&](CPolyVoice& voice, int v) {
        if (mFilterKeyTrack[v] != on) {
            mFilterKeyTrack[v] = on;
            if (on) {
                ConnectOutputToInput(voice, kOutKeyPitch, 0, 38);
            } else {
                DisconnectInput(voice, 38, kOutKeyPitch);
                ReleaseOutput(voice, kOutKeyPitch);
            }
        }
        if (on)
            SetInputAmount(voice, kOutKeyPitch, 0, amount, 0, kSourceControl, 38);
    });
}

void CParamInterface::SetFilterEnvAmount(float amount)
{
    EachVoice([&](CPolyVoice& voice, int v) {
        // Remembered per voice as well as written to the input amount.
        mFilterEnvAmount[v] = amount;
        SetInputAmount(voice, 63, 0, amount, 0, 0, 38);
    });
}

// ---------------------------------------------------------------- patch set-up

void CParamInterface::SetupVoicePatch(int v)
{
    if (!mCore || v < 0 || v >= kVoices)
        return;
    CPolyVoice& voice = Voice(v);
    voice.mAdsrCount = 2;
    voice.mPointEnvCount = 2;
    voice.mAmpCount = 2;
    voice.mWaveOscCount = 4;
    voice.mAnalogOscCount = 2;
    voice.mLfoCount = 0;
    voice.mFilterCount = 2;
    voice.mMixerCount = 1;
    voice.mPanCount = 1;
    // The LFO count and the noise switch belong to the core, so setting up each voice writes the
    // same values again.
    mCore->mLfoCount = 3;
    mCore->mNoiseOn = 1;

    voice.SetVoiceMode();
    voice.mFilter[1].SetVariant(5);

    ConnectOutputToInput(voice, kOutGate, 0, 115);
    ConnectOutputToInput(voice, kOutKeyPitch, 0, 0);
    // Each amount names the output, identifier and input code of the link made just before it.
    SetInputAmount(voice, kOutKeyPitch, 0, 48.0f, 0, kSourceControl, 0);
    ConnectOutputToInput(voice, kOutPitchWheel, 0, 0);
    SetInputAmount(voice, kOutPitchWheel, 0, 7.0f, 0, kSourceSignal, 0);
    // Input 4 gets the pitch wheel but no key pitch; SetOsc2KeyTrack adds that.
    ConnectOutputToInput(voice, kOutPitchWheel, 0, 4);
    SetInputAmount(voice, kOutPitchWheel, 0, 7.0f, 0, kSourceSignal, 4);
    for (int32_t code : {29, 31, 33, 35}) {
        ConnectOutputToInput(voice, kOutKeyPitch, 0, code);
        SetInputAmount(voice, kOutKeyPitch, 0, 48.0f, 0, kSourceControl, code);
        ConnectOutputToInput(voice, kOutPitchWheel, 0, code);
        SetInputAmount(voice, kOutPitchWheel, 0, 7.0f, 0, kSourceSignal, code);
    }

    mSync[v] = mFilterKeyTrack[v] = mOsc2KeyTrack[v] = 0;

    for (CAnalogOsc& osc : voice.mAnalogOsc) {
        osc.SetKind(15);
        osc.SetWaveScales(1.0f, -1.0f);
        osc.SampleRateChanged();
    }
    for (int i = 0; i < 2; ++i) {
        // The octave is stored first, then the frequency is recalculated from it.
        voice.mAnalogTuning[i].octave = 3;
        voice.UpdateOscFrequency(i, 0);
    }

    // The LFOs are shared, so this repeats for each voice with the same result. LFO 0 gets
    // unipolar saw and square waves, LFOs 1 and 2 bipolar ones.
    CLfo& lfo0 = mCore->mLfo[0];
    lfo0.SetShape(0.5f);
    lfo0.MarkRateDirty();
    lfo0.SetRecomputeAtWrap(true);
    lfo0.SetSawUnipolar(true);
    lfo0.SetSquareUnipolar(true);
    for (int i = 1; i < 3; ++i) {
        mCore->mLfo[i].SetSawUnipolar(false);
        mCore->mLfo[i].SetSquareUnipolar(false);
    }

    for (auto& f : mWheelMod)
        f[v] = 0;
    for (auto& f : mPolyMod)
        f[v] = 0;
    // Marks the four mixer sources as unlinked, so a later ReplaceLink on them connects without
    // first disconnecting.
    for (auto& slot : mMixerSourceSlot)
        slot[v] = -1;
}

} // namespace Norvane::Orrery
