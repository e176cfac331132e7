/*
 * Turns host calls into work for one CPolyEngine: parameters, patches, notes and audio blocks come
 * in, and changed parameters and display data are handed back when asked for. SetParameter is the
 * centre: it converts a value, stores it in the patch block mBlock, then passes it to the engine,
 * often together with related values read back from the block. ApplyState and a tempo change go
 * through it again, so the block must hold the new value before anything is derived from it.
 * Output changes only raise flags or reset mLastWave; the two GetOutput methods publish them
 * later.
 */
#include "OrreryProcessor.h"

#include "CLog.h"
#include "CSingleton.h"
#include "LegacyLog.h"
#include "voice/VoiceModule.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace Norvane::Processor {

using namespace Norvane::Orrery;

namespace {

// The display waves: a morph through sine, triangle, saw, square and pulse
// shapes in 96 steps, matching the wave oscillators' families. Wave 0 is a
// cosine-like hump starting near 1; wave 1 a ramp rising from 0 in steps of
// 1/64.
struct DisplayWaves {
    float wave[kDisplayWaves][kDisplayWaveLength];
    DisplayWaves()
    {
        constexpr double kPi = 3.14159265358979323846;
        for (int k = 0; k < kDisplayWaves; ++k) {
            for (int i = 0; i < kDisplayWaveLength; ++i) {
                const double t = static_cast<double>(i) / kDisplayWaveLength;
                double y;
                if (k == 0) {
                    // At i = 0 the cosine is about 0.9997, so the clamp at the end of the loop
                    // trims the first sample to 0.99951.
                    y = std::cos(2.0 * kPi * (t + 1.0 / 256.0));
                } else if (k == 1) {
                    // The ramp climbs to 63/64 at i = 63, drops to -1 at i = 64 and rises again,
                    // so it wraps in the middle rather than at the end.
                    y = i < 64 ? i * 0.015625 : (i - 128) * 0.015625;
                } else {
                    // Waves 0 and 1 stand outside the morph, so the morph position starts at k = 2
                    // (m = 0) and reaches exactly 1 at the last wave.
                    const double m = static_cast<double>(k - 2) / (kDisplayWaves - 3); // 0..1
                    const double sine = std::sin(2.0 * kPi * t);
                    const double tri = t < 0.25 ? 4 * t : (t < 0.75 ? 2 - 4 * t : 4 * t - 4);
                    const double saw = t < 0.5 ? 2 * t : 2 * t - 2;
                    // The pulse stays at half width up to m = 0.75, then narrows in a straight
                    // line to 0.05 at m = 1. At m = 0.875, for example, the width is 0.275.
                    const double width = 0.5 - 0.45 * std::max(0.0, m - 0.75) / 0.25;
                    const double pulse = t < width ? 1.0 : -1.0;
                    const double seg = m * 4.0;
                    // The cap at 3 matters for the last wave alone: there seg is 4, and s = 4
                    // would read shapes[5], past the end. With s = 3, f becomes 1 and the result
                    // is shapes[4] in full.
                    const int s = std::min(3, static_cast<int>(seg));
                    const double f = seg - s;
                    // Pulse is listed twice so that the last quarter of the morph blends pulse
                    // with itself; what changes there is the width alone.
                    const double shapes[5] = {sine, tri, saw, pulse, pulse};
                    y = (1.0 - f) * shapes[s] + f * shapes[s + 1];
                }
                wave[k][i] = static_cast<float>(std::clamp(y, -1.0, 0.99951));
            }
        }
    }
};
// Built once at start-up and never written again, so pointers into it can be given out by
// WaveDisplayTable and stay valid after the call.
const DisplayWaves kDisplay;

// Rounds halves away from zero.
int32_t RoundAway(float x)
{
    return static_cast<int32_t>(std::round(x));
}

// Switch parameters are stored as floats; exactly 0.5 counts as on.
bool On(float v)
{
    return v >= 0.5f;
}

float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// One row for each mixer source, one column for each setting. The last two sources have only two
// settings, so UpdateMixerSources never reads their third column, which is there to fill the row.
const int32_t kSourceCode[4][3] = {{2, 0, 6}, {3, 1, 6}, {4, 6, 6}, {5, 6, 6}};
// Indexed by the stored kModeJeux value. The codes do not follow the order of the settings: 0
// gives 1, 1 gives 0, and 2 to 4 give 3 to 5.
const int32_t kAssignCode[5] = {1, 0, 3, 4, 5};

} // namespace

const float* WaveDisplayTable(int index)
{
    // An index outside the table gives the first or last wave instead of reading beyond it.
    return kDisplay.wave[std::clamp(index, 0, kDisplayWaves - 1)];
}

int DisplayWaveIndex(float width)
{
    // Uses the same rounding to 95 steps as the width case in SetParameter, so the wave shown
    // matches the position played. A width of 0.5 gives 47.5, which rounds to 48.
    return std::clamp(RoundAway(width * 95.0f), 0, kDisplayWaves - 1);
}

IProcessor* OrreryProcessorFactory::CreateProcessor()
{
    // A failed allocation or a throwing constructor becomes a null result, so no exception leaves
    // the factory.
    try {
        return new OrreryProcessor();
    } catch (...) {
        return nullptr;
    }
}

// ---------------------------------------------------------------- lifecycle

OrreryProcessor::OrreryProcessor()
{
    // The engine has to exist first, because mParams is a plain pointer into it and is valid only
    // as long as mEngine lives.
    mEngine = std::make_unique<CPolyEngine>();
    // A failed start does not throw; it is remembered here and makes Initialize return false.
    mEngineReady = mEngine->InitEngine() == 0;
    mParams = &mEngine->Params();
    // An id of all ones marks a packet that has not been filled yet.
    for (ParameterPacket& p : mOutParams)
        p = ParameterPacket{static_cast<uint32_t>(-1), 0, 0.0f};
    for (ParamDataPacket& p : mOutData)
        p = ParamDataPacket{static_cast<uint32_t>(-1), 0, 0, nullptr};
    mBlock.Clear();
    // PlayNote reports keys through this pointer, which leads back to KeyState on this same
    // object.
    mEngine->Core().mKeyListener = this;
}

OrreryProcessor::~OrreryProcessor()
{
    // Teardown runs while the engine object still exists; mEngine frees it only after this body
    // has finished.
    mEngine->TeardownEngine();
    CSingleton<CLog>::DestroyInstance();
}

bool OrreryProcessor::Initialize(IProcessorHandler* handler, bool legacyInfo)
{
    // The base class is initialized even when the engine failed to start, and the result is true
    // only if both succeeded.
    const bool reset = ILegacyProcessor::Initialize(handler, legacyInfo);
    return reset && mEngineReady;
}

bool OrreryProcessor::Setup(float* sampleRate)
{
    // A negative or non-finite rate is as unusable as 0: logged, then 44100.
    float given = sampleRate ? *sampleRate : 0.0f;
    if (!std::isfinite(given) || given < 0.0f)
        given = 0.0f;
    // Works on the local copy, so the caller's sample rate is left as it was. The engine gets the
    // rate returned here, which may differ from the one asked for.
    mSampleRate = Legacy::SampleRateForSetup(&given);
    mEngine->SetSampleRate(mSampleRate);
    return true;
}

void OrreryProcessor::StopSound()
{
    mEngine->WakeUp();
    mEngine->ResetPolyEngine();
}

void OrreryProcessor::LoadDefaults()
{
    mBlock.LoadDefaults();
}

void OrreryProcessor::GetStateBlock(void** block, uint64_t* size)
{
    // Either pointer may be null when the caller wants only the other value. The block pointer
    // comes straight from mBlock.Data(), with no copy made here.
    if (block)
        *block = mBlock.Data();
    if (size)
        *size = kPatchBlockSize;
}

bool OrreryProcessor::SetState(const void* data, uint64_t size)
{
    // Null data is no patch: the defaults alone are loaded and applied.
    return ILegacyProcessor::SetState(data, data ? size : 0);
}

void OrreryProcessor::ApplyState()
{
    // The block already holds the patch; sending each value through SetParameter is what brings
    // the engine into line with it. Ids the block cannot supply are skipped. The width parameters
    // also clear mLastWave on the way, so the display waves are published again after a patch
    // load.
    for (uint32_t id = 0; id <= kNbrVoices; ++id) {
        float v = 0.0f;
        if (mBlock.GetParameter(id, &v))
            SetParameter(id, v);
    }
    // The block holds matrix lines as finished codes, whereas SetParameter would run the number
    // through MatrixCodeFromValue. They are therefore applied directly.
    for (uint32_t id = kMatrixLine1; id <= kMatrixLine11; ++id)
        ApplyMatrixLine(id, static_cast<int32_t>(S(id)));
}

// ---------------------------------------------------------------- parameters

bool OrreryProcessor::GetParameter(uint32_t id, float* value)
{
    return mBlock.GetParameter(id, value);
}

bool OrreryProcessor::GetParameterData(uint32_t, void*, uint32_t* size)
{
    // No parameter hands out data this way: the call succeeds with a size of 0 and leaves the
    // buffer alone.
    if (size)
        *size = 0;
    return true;
}

bool OrreryProcessor::SetParameterData(uint32_t id, const void*, uint32_t*)
{
    // The data itself is ignored; its arrival acts like setting the parameter to 1, which is
    // enough to fire a trigger such as kPanic. The result is true even if SetParameter refuses the
    // id.
    SetParameter(id, 1.0f);
    return true;
}

bool OrreryProcessor::GetParameterInfo(uint32_t id, ParamInfo* info)
{
    if (id >= kParamCount || !info)
        return false;
    // Clearing the whole field and copying one character less than its size keeps the name
    // terminated, however long it is.
    std::memset(info->mName, 0, sizeof(info->mName));
    std::strncpy(info->mName, ParamName(id), sizeof(info->mName) - 1);
    if (id == kTooltipText) {
        info->mType = ParamInfo::kType_Data;
        info->mDataSize = Legacy::kLegacyTextSize;
    }
    return true;
}

bool OrreryProcessor::GetParameterInfoByIndex(uint32_t index, uint32_t* id, ParamInfo* info)
{
    // Index and id are the same number, so the range check in GetParameterInfo covers both. On
    // failure the caller's id is not touched.
    if (!GetParameterInfo(index, info))
        return false;
    if (id)
        *id = index;
    return true;
}

void OrreryProcessor::FormatParameterText(uint32_t id)
{
    mBlock.FormatParameterValue(id, mParamText.data(), mParamText.size());
}

void OrreryProcessor::UpdateChorus()
{
    // All four settings are sent together, read from the block, so a caller must store its new
    // value before calling this.
    mParams->SetChorus(S(kChorusType), S(kDryWetChorus), ChorusDepthCurve(S(kDepthChorus)),
                       ChorusRateCurve(S(kRateChorus)));
}

void OrreryProcessor::UpdateDelayTimes()
{
    const bool synced = On(S(kSynchroDelay));
    const float tempo = static_cast<float>(mTempo);
    for (int c = 0; c < 2; ++c) {
        const float v = S(c == 0 ? kTimeLeftDelay : kTimeRightDelay);
        // With sync on, the knob selects a tempo division; with it off, the same value goes
        // through the time curve. The tempo is passed in both cases.
        mParams->SetDelayTime(c, synced, synced ? static_cast<float>(SyncDivision(v)) : DelayTimeCurve(v), tempo);
    }
}

void OrreryProcessor::UpdateMixerSources()
{
    int32_t codes[4];
    for (int k = 0; k < 4; ++k) {
        const int32_t steps = k < 2 ? 2 : 1;
        // The stored step is limited to the settings the source has before it is used as a column.
        // For the first source, step 1 gives code 0; for the fourth, steps 1 and above give code
        // 6. The four source ids must be consecutive.
        const int32_t s = std::clamp(static_cast<int32_t>(S(kSourceAudio1 + k)), 0, steps);
        codes[k] = kSourceCode[k][s];
    }
    mParams->SetMixerSources(codes[0], codes[1], codes[2], codes[3], On(S(kPadMixeFiltreKael)) ? 1 : 0,
                             On(S(kPadMixeFiltreVs)) ? 1 : 0);
}

void OrreryProcessor::UpdatePolyMod()
{
    mParams->SetPolyMod(On(S(kPolyFreqA)), On(S(kPolyPwA)), On(S(kPolyFiltre)), S(kPolyEnvFilter), S(kPolyOscB));
}

void OrreryProcessor::UpdateWheelMod()
{
    mParams->SetWheelMod(On(S(kWheelFreqA)), On(S(kWheelFreqB)), On(S(kWheelPwA)), On(S(kWheelPwB)),
                         On(S(kWheelFiltre)), S(kWheelLfoNoise), S(kModulationWheelControl));
}

void OrreryProcessor::ApplySyncedLfo(int lfo, float v)
{
    // Also called with an unchanged switch after a tempo change, to hand over the new tempo. The
    // rate is marked dirty only after both tempo and sync are set.
    CLfo& l = mEngine->Core().mLfo[lfo];
    l.SetTempo(static_cast<float>(mTempo));
    l.SetSync(On(v));
    l.MarkRateDirty();
}

void OrreryProcessor::ApplyMatrixLine(uint32_t id, int32_t code)
{
    // Stores the code itself, not the host's value, which is what lets ApplyState feed the stored
    // number straight back in.
    mBlock.Store(id, static_cast<float>(code));
    const int line = static_cast<int>(id - kMatrixLine1);
    float value;
    if (line <= 1)
        value = 1.0f;
    else if (line >= 6 && line <= 8)
        value = S(kMatrixAmount1 + static_cast<uint32_t>(line));
    else
        value = 2.0f * S(kMatrixAmount1 + static_cast<uint32_t>(line)) - 1.0f;
    mParams->SetMatrixLine(line, code, value);
}

bool OrreryProcessor::SetParameter(uint32_t id, float value)
{
    // NaN is turned away here, before it can reach the patch block or the engine.
    if (id >= kParamCount || id == kTooltipText || std::isnan(value))
        return false;
    // The wave tables are output only: setting one is accepted without effect, and their contents
    // leave through GetOutputParamData.
    if (id >= kWaveOscTable1 && id <= kWaveOscTable4)
        return true;

    CPolyEngine& engine = *mEngine;
    // Any change may move a voice: the next block judges the rest again.
    engine.WakeUp();
    CSynthCore& core = engine.Core();
    CParamInterface& p = *mParams;
    // Most cases work with this converted value. Panic, the tooltip trigger and the matrix lines
    // read the raw value instead, because they need the number exactly as the host sent it.
    const float v = ToStored(id, value);
    // Writes under the id being set. Cases that read S() afterwards, directly or through an Update
    // method, rely on this having run first.
    auto store = [&](float x) { mBlock.Store(id, x); };
    auto eachVoice = [&](auto&& fn) {
        for (CPolyVoice& voice : core.mVoice)
            fn(voice);
    };

    switch (id) {
    case kWidthOsc1:
    case kWidthOsc2: {
        store(v);
        const float width = 1.0f - WidthCurve(v);
        const int osc = id == kWidthOsc1 ? 0 : 1;
        eachVoice([&](CPolyVoice& voice) { voice.mAnalogOsc[osc].SetWidthNow(width); });
        break;
    }
    case kCoarseTuneOsc1:
    case kCoarseTuneOsc2:
        store(v);
        p.SetOscCoarse(id == kCoarseTuneOsc1 ? 0 : 1, 0, Clamp01(v));
        break;
    case kFineTuneOsc2:
        store(v);
        eachVoice([&](CPolyVoice& voice) {
            // 0.059463095 is the twelfth root of 2 less 1, so v = 1 raises the pitch by one
            // semitone and v = 0 leaves it alone. The factor must be set before the frequency is
            // worked out from it.
            voice.mAnalogTuning[1].factor = 1.0f + 0.059463095f * v;
            voice.UpdateOscFrequency(1, 0);
        });
        break;
    case kWidthOscTable1:
    case kWidthOscTable2:
    case kWidthOscTable3:
    case kWidthOscTable4: {
        const float c = Clamp01(v);
        store(c);
        // The ids of the four wave oscillators lie three apart, so the third one, 6 above the
        // first, gives n = 2.
        const int n = static_cast<int>((id - kWidthOscTable1) / 3);
        // Snaps the position to one of 96 steps and scales it back to 0..1 (the factor is 1/95). A
        // value of 0.5 becomes step 48, or about 0.505.
        const float position = static_cast<float>(RoundAway(95.0f * c)) * 0.010526316f;
        eachVoice([&](CPolyVoice& voice) { voice.mWaveOsc[n].SetWavePosition(position); });
        // A width set again sends its wave again, unchanged or not: the plug-in
        // sets every value of a slot it has made anew, whose copy of the wave
        // is still empty.
        mLastWave[static_cast<size_t>(n)] = -1;
        break;
    }
    case kFineTuneOscTable1:
    case kFineTuneOscTable2:
    case kFineTuneOscTable3:
    case kFineTuneOscTable4: {
        store(v);
        const int n = static_cast<int>((id - kFineTuneOscTable1) / 3);
        eachVoice([&](CPolyVoice& voice) {
            voice.mWaveTuning[n].factor = 1.0f + 0.059463095f * v;
            voice.UpdateOscFrequency(n, 1);
        });
        break;
    }
    case kCoarseTuneOscTable1:
    case kCoarseTuneOscTable2:
    case kCoarseTuneOscTable3:
    case kCoarseTuneOscTable4: {
        const float c = Clamp01(v);
        store(c);
        p.SetOscCoarse(static_cast<int>((id - kCoarseTuneOscTable1) / 3), 1, c);
        break;
    }
    case kCutoffFilter:
        store(v);
        // Cutoff and fine cutoff form one product. Each of the two cases takes its partner from
        // the block, so the result does not depend on which was set last.
        p.SetFilterCutoff(0, CutoffCurve(v) * (1.0f + 0.059463095f * S(kCutoffFineFilter)));
        break;
    case kCutoffFineFilter:
        store(v);
        p.SetFilterCutoff(0, CutoffCurve(S(kCutoffFilter)) * (1.0f + 0.059463095f * v));
        break;
    case kResonanceFilter:
        store(v);
        p.SetFilterResonance(0, ResonanceCurve(v));
        break;
    case kAmountEnveloppeFilter:
        store(v);
        p.SetFilterEnvAmount(EnvAmountCurve(v));
        break;
    case kKeybFilter:
        store(v);
        p.SetFilterKeyTrack(KeyTrackCurve(v));
        break;
    case kVsFilterCut:
        store(v);
        // Steps instead of sweeping: the value is cut to a whole number from 0 to 100, and each
        // step multiplies the cutoff by 1.084. A value of 0 gives 15.38; 0.5 gives step 50, about
        // 868, and 0.509 still gives the same.
        p.SetFilterCutoff(1, 15.38f * std::pow(1.084f, static_cast<float>(std::clamp(
                                                          static_cast<int32_t>(100.0f * Clamp01(v)), 0, 100))));
        break;
    case kVsFilterRez:
        store(v);
        p.SetFilterResonance(1, VsResonanceCurve(v));
        break;
    case kAttackEnvFilter:
    case kAttackEnvVca:
        store(v);
        // Envelope 1 belongs to the filter and 0 to the VCA, here and in the decay, sustain and
        // release cases. At the top of the range a fixed 7400 replaces the curve.
        p.SetEnvAttack(id == kAttackEnvFilter ? 1 : 0, v >= 1.0f ? 7400.0f : FilterAttackCurve(v));
        break;
    case kDecayEnvFilter:
    case kDecayEnvVca:
        store(v);
        p.SetEnvDecay(id == kDecayEnvFilter ? 1 : 0, DecayCurve(v) * 0.25f);
        break;
    case kSustainEnvFilter:
    case kSustainEnvVca:
        store(v);
        p.SetEnvSustain(id == kSustainEnvFilter ? 1 : 0, v);
        break;
    case kReleaseEnvFilter:
    case kReleaseEnvVca:
        store(v);
        p.SetEnvRelease(id == kReleaseEnvFilter ? 1 : 0, ReleaseCurve(v) * 0.25f);
        break;
    case kNiveauPoint0Env1:
    case kNiveauPoint1Env1:
    case kNiveauPoint2Env1:
    case kNiveauPoint3Env1:
    case kNiveauPoint4Env1: {
        const float c = Clamp01(v);
        store(c);
        // Level ids lie two apart, so dividing the distance by 2 gives the point number.
        p.SetPointEnvLevel(0, static_cast<int>((id - kNiveauPoint0Env1) / 2), c);
        break;
    }
    case kTempsPoint1Env1:
    case kTempsPoint2Env1:
    case kTempsPoint3Env1:
    case kTempsPoint4Env1:
    case kTempsPoint4aEnv1: {
        const float c = Clamp01(v);
        store(c);
        // Times are numbered from 1, as point 0 has a level but no time: kTempsPoint3Env1 is 4
        // above the first and gives 3. Point 4a is given slot 5 explicitly.
        const int k = id == kTempsPoint4aEnv1 ? 5 : static_cast<int>((id - kTempsPoint1Env1) / 2) + 1;
        p.SetPointEnvTime(0, k, VsEnvTimeCurve(c));
        break;
    }
    case kNiveauPoint0Env2:
    case kNiveauPoint1Env2:
    case kNiveauPoint2Env2:
    case kNiveauPoint3Env2: {
        const float c = Clamp01(v);
        store(c);
        p.SetPointEnvLevel(1, static_cast<int>((id - kNiveauPoint0Env2) / 2), c);
        break;
    }
    case kTempsPoint1Env2:
    case kTempsPoint2Env2:
    case kTempsPoint3Env2:
    case kTempsPoint4Env2:
    case kTempsPoint4aEnv2: {
        const float c = Clamp01(v);
        store(c);
        const int k = id == kTempsPoint4aEnv2 ? 5 : static_cast<int>((id - kTempsPoint1Env2) / 2) + 1;
        p.SetPointEnvTime(1, k, VsEnvTimeCurve(c));
        break;
    }
    case kSpeedLfo:
    case kVsLfo1Rate:
    case kVsLfo2Rate:
        store(v);
        // Sends both the free rate and the tempo division whatever the sync setting. The three
        // rate ids must be consecutive, with kSpeedLfo first.
        p.SetLfoRate(static_cast<int>(id - kSpeedLfo), LfoRateCurve(v), static_cast<float>(SyncDivision(v)));
        break;
    case kWheelLfoNoise:
        store(v);
        p.SetWheelModDepth(-1, v, S(kModulationWheelControl));
        break;
    case kPolyEnvFilter:
    case kPolyOscB:
    case kPolyFreqA:
    case kPolyPwA:
    case kPolyFiltre:
        store(v);
        UpdatePolyMod();
        break;
    case kPadX:
    case kPadY:
        store(v);
        p.SetJoystick(S(kPadX), S(kPadY));
        break;
    case kVsFilterAmount:
        store(v);
        p.SetVsFilterAmount(-1, v);
        break;
    case kMixerOsca:
        store(v);
        p.SetMixerLevelA(v, -1);
        break;
    case kMixerOscb:
        store(v);
        p.SetMixerLevelB(v, -1);
        break;
    case kMixerNoise:
        store(v);
        p.SetMixerLevelNoise(v, -1);
        break;
    case kVsVcaVol:
        store(v);
        p.SetVcaVolume(-1, v);
        break;
    case kVsVcaPan0:
        // Sets the pan of every voice at once. The value is stored under each voice's own pan id,
        // not under kVsVcaPan0, and the flag makes GetOutputParameters tell the host about the
        // individual pans.
        for (int k = 0; k < CParamInterface::kVoices; ++k) {
            mBlock.Store(kVsVcaPan1 + static_cast<uint32_t>(k), v);
            p.SetVoicePan(k, v);
        }
        mPansPending = true;
        break;
    case kRateChorus:
    case kDepthChorus:
    case kDryWetChorus:
    case kChorusType:
        store(v);
        UpdateChorus();
        break;
    case kFeedbackLeftDelay:
    case kFeedbackRightDelay:
        store(v);
        // Held below 1 so that each repeat is quieter than the last and the echo dies away.
        engine.mEcho[id == kFeedbackLeftDelay ? 0 : 1].SetFeedback(v > 0.99f ? 0.99f : v);
        break;
    case kDryWetDelay:
        store(v);
        engine.mEcho[0].SetWet(v);
        engine.mEcho[1].SetWet(v);
        break;
    case kPortamento: {
        store(v);
        const float ms = PortamentoCurve(v);
        // The rate is 12.7 divided by the curve's time, so 127 gives 0.1. A time of 0 is handled
        // apart, since it would divide by zero, and gives a rate of 1.
        core.mAssigner.mZone[0].mGlideRate = ms == 0.0f ? 1.0f : 0.1f / ms * 127.0f;
        break;
    }
    case kPitchWheelControl:
        store(v);
        // Maps 0..1 to -1..1, with the wheel at rest at 0.5.
        core.mAssigner.mPitchWheelTarget = 2.0f * v - 1.0f;
        break;
    case kModulationWheelControl:
        store(v);
        p.SetWheelModDepth(-1, S(kWheelLfoNoise), v);
        core.mAssigner.mModWheelTarget = v;
        break;
    case kAftertouchControl:
        store(v);
        p.SetVoicePressure(-1, v);
        break;
    case kVolumeGeneral:
        store(v);
        engine.SetMasterGain(VolumeCurve(v));
        break;
    case kTuneGeneral:
        store(v);
        p.SetTune(TuneCurve(v));
        break;
    case kSquareOsc1:
    case kSawOsc1:
        store(v);
        p.SetOscWaves(0, On(S(kSawOsc1)), On(S(kSquareOsc1)), false);
        break;
    case kSynchroOsc1:
        store(v);
        p.SetOscSync(On(v));
        break;
    case kSquareOsc2:
    case kSawOsc2:
    case kTriangleOsc2:
        store(v);
        p.SetOscWaves(1, On(S(kSawOsc2)), On(S(kSquareOsc2)), On(S(kTriangleOsc2)));
        break;
    case kLofreqOsc2: {
        store(v);
        const bool low = On(v);
        // Low frequency mode wins over key tracking: on gives 0, otherwise the mode is 3 with key
        // tracking and 1 without. The kKeybOsc2 case applies the same rule, so the order in which
        // the two switches are set does not matter.
        p.SetOsc2OctaveMode(low ? 0 : (On(S(kKeybOsc2)) ? 3 : 1));
        break;
    }
    case kKeybOsc2: {
        store(v);
        const bool low = On(S(kLofreqOsc2));
        p.SetOsc2KeyTrack(On(v));
        p.SetOsc2OctaveMode(low ? 0 : (On(v) ? 3 : 1));
        break;
    }
    case kSynchroLfo:
        store(v);
        ApplySyncedLfo(0, v);
        break;
    case kSawLfo:
    case kSquareLfo:
    case kTriangleLfo:
        store(v);
        p.SetLfoWaves(On(S(kSawLfo)), On(S(kSquareLfo)), On(S(kTriangleLfo)));
        break;
    case kVsLfo1Sync:
    case kVsLfo2Sync:
        store(v);
        ApplySyncedLfo(id == kVsLfo1Sync ? 1 : 2, v);
        break;
    case kWheelFreqA:
    case kWheelFreqB:
    case kWheelPwA:
    case kWheelPwB:
    case kWheelFiltre:
        store(v);
        UpdateWheelMod();
        break;
    case kOnChorus:
        store(v);
        engine.SetChorusOn(On(v));
        break;
    case kTimeLeftDelay:
    case kTimeRightDelay: {
        store(v);
        const bool synced = On(S(kSynchroDelay));
        // The same choice as in UpdateDelayTimes, made for the one side that changed.
        p.SetDelayTime(id == kTimeLeftDelay ? 0 : 1, synced,
                       synced ? static_cast<float>(SyncDivision(v)) : DelayTimeCurve(v), static_cast<float>(mTempo));
        break;
    }
    case kSynchroDelay:
        store(v);
        UpdateDelayTimes();
        break;
    case kOnDelay:
        store(v);
        engine.SetEchoOn(On(v));
        // Both echoes are reset when the delay is switched on and when it is switched off, so a
        // later switch-on does not start with old repeats.
        engine.mEcho[0].Reset();
        engine.mEcho[1].Reset();
        break;
    case kVoiceDetune:
        store(v);
        p.SetDetune(v);
        break;
    case kKeyboardHold:
        store(v);
        p.SetKeyboardHold(On(v));
        break;
    case kReleaseOn:
        store(v);
        eachVoice([&](CPolyVoice& voice) {
            for (CEnvelopeADSR& env : voice.mAdsr)
                env.SetReleaseSwitch(On(v));
        });
        break;
    case kPortamentoOn:
        store(v);
        // Divides the range into three equal parts: 0.2 gives mode 0, 0.5 gives mode 1 and 0.8
        // gives mode 2.
        core.mAssigner.mZone[0].mGlideMode =
            static_cast<double>(v) < 1.0 / 3.0 ? 0 : (static_cast<double>(v) < 2.0 / 3.0 ? 1 : 2);
        break;
    case kLegatoOn:
        store(v);
        core.mAssigner.mZone[0].mLegato = On(v) ? 1 : 0;
        break;
    case kUnisson:
        store(v);
        engine.ApplyAssignMode(On(v) ? 1 : 0);
        break;
    case kSelectA440:
        store(v);
        engine.SetReferenceTone(On(v));
        break;
    case kCoarseBenderOsc:
        store(v);
        break;
    case kPitchBendRange:
        store(v);
        // Gives a whole number from 1 to 12. The added 0.1 keeps a value that rounding left just
        // under a step from falling to the one below: 1/11 gives 1.1, cut to 1, and so a range of
        // 2.
        p.SetBendRange(static_cast<float>(std::clamp(static_cast<int32_t>(11.0f * Clamp01(v) + 0.1f), 0, 11) + 1));
        break;
    case kMatrixAmount1:
    case kMatrixAmount2: {
        const float c = Clamp01(v);
        store(c);
        // The first two amounts do not scale a matrix line; they set the base level of LFO 1 or 2,
        // which is why ApplyMatrixLine gives those lines a fixed value of 1.
        core.mLfo[id == kMatrixAmount1 ? 1 : 2].SetBaseLevel(c);
        break;
    }
    case kMatrixAmount3:
    case kMatrixAmount4:
    case kMatrixAmount5:
    case kMatrixAmount6:
    case kMatrixAmount7:
    case kMatrixAmount8:
    case kMatrixAmount9:
    case kMatrixAmount10:
    case kMatrixAmount11: {
        const float c = Clamp01(v);
        store(c);
        const int line = static_cast<int>(id - kMatrixAmount1);
        // Must use the same scaling as ApplyMatrixLine, or a line would change strength depending
        // on whether its code or its amount was set last.
        const bool plain = line >= 6 && line <= 8;
        p.SetMatrixLine(line, static_cast<int32_t>(S(kMatrixLine1 + static_cast<uint32_t>(line))),
                        plain ? c : 2.0f * c - 1.0f);
        break;
    }
    case kSynthMode:
        store(v);
        p.SetSynthMode(static_cast<int32_t>(v), -1);
        break;
    case kSourceAudio1:
    case kSourceAudio2:
    case kSourceAudio3:
    case kSourceAudio4:
    case kPadMixeFiltreVs:
    case kPadMixeFiltreKael:
        store(v);
        UpdateMixerSources();
        break;
    case kNoiseOnFilterVs:
    case kNoiseOnFilterKael:
        store(v);
        // These tests are strictly above 0.5, unlike On(), so exactly 0.5 is off here.
        p.SetNoiseRouting(S(kNoiseOnFilterKael) > 0.5f, S(kNoiseOnFilterVs) > 0.5f, -1, true);
        break;
    case kFiltreVsFiltreKael:
        store(v);
        p.SetFilterSeries(On(v));
        break;
    case kVsEnv1LoopMode:
    case kVsEnv2LoopMode:
        store(v);
        p.SetPointEnvLoopMode(id == kVsEnv1LoopMode ? 0 : 1, v);
        break;
    case kVsEnv1LoopRepeat:
    case kVsEnv2LoopRepeat:
        store(v);
        p.SetPointEnvLoopRepeat(id == kVsEnv1LoopRepeat ? 0 : 1, v);
        break;
    case kMixerEnvPx0:
    case kMixerEnvPy0:
    case kMixerEnvPx1:
    case kMixerEnvPy1:
    case kMixerEnvPx2:
    case kMixerEnvPy2:
    case kMixerEnvPx3:
    case kMixerEnvPy3:
    case kMixerEnvPx4:
    case kMixerEnvPy4: {
        store(v);
        // X and Y ids alternate, so kMixerEnvPy2, 5 above the first, gives point 2. Both
        // coordinates are then sent, the other one read from the block.
        const uint32_t k = (id - kMixerEnvPx0) / 2;
        p.SetMixerEnvPoint(static_cast<int>(k), S(kMixerEnvPx0 + 2 * k), S(kMixerEnvPy0 + 2 * k));
        break;
    }
    case kMixerEnvT1:
    case kMixerEnvT2:
    case kMixerEnvT3:
    case kMixerEnvT4:
    case kMixerEnvT4a:
        store(v);
        // Counts from 0, unlike the point envelope times, with T4a as the fifth entry.
        p.SetMixerEnvTime(static_cast<int>(id - kMixerEnvT1), MixerEnvTimeCurve(v));
        break;
    case kMixerEnvOn:
        store(v);
        eachVoice([&](CPolyVoice& voice) { voice.mMixer.SetEnvelopeOn(v > 0.5f); });
        break;
    case kMixerEnvLoopMode:
        store(v);
        p.SetMixerEnvLoopMode(v);
        break;
    case kMixerEnvLoopRepeat:
        store(v);
        p.SetMixerEnvLoopRepeat(v);
        break;
    case kVsLfo1Wave:
    case kVsLfo2Wave:
        store(v);
        p.SetVsLfoWave(id == kVsLfo1Wave ? 1 : 2, static_cast<int>(v));
        break;
    case kVsFilterType:
        store(v);
        eachVoice([&](CPolyVoice& voice) { voice.mFilter[1].SetType(static_cast<int32_t>(v)); });
        break;
    case kModeJeux:
        store(v);
        // The new mode takes effect through ApplyAssignMode, which is called with the unison
        // setting already in force so that this does not change.
        engine.mAssignMode = kAssignCode[std::clamp(static_cast<int32_t>(v), 0, 4)];
        engine.ApplyAssignMode(engine.mUnison);
        break;
    case kNbrVoices:
        store(v);
        engine.SetVoiceCount(VoiceCountForStep(static_cast<int32_t>(v)));
        // The engine keeps the zone's mode through a count change, so a poly
        // mode chosen while one voice was set would stay a unison. The mode is
        // applied again: a patch plays the same whatever came before it.
        engine.ApplyAssignMode(engine.mUnison);
        break;
    case kAllNotesOff:
        engine.AllNotesOff();
        break;
    case kPanic:
        // Only a raw value of exactly 1 triggers the panic; any other is accepted and ignored.
        // Nothing is stored, so loading a patch cannot replay it from here.
        if (value == 1.0f) {
            engine.AllNotesOff();
            engine.ResetPolyEngine();
        }
        break;
    case kFootWheelControl:
        store(v);
        // The pedal has two roles. With kLegacySustain off it works as keyboard hold; with it on,
        // it drives the release switch and the sustain pedal. The nested calls store their own
        // parameters, and the flag has the host told about both.
        if (S(kLegacySustain) <= 0.0f) {
            SetParameter(kKeyboardHold, v);
        } else {
            SetParameter(kReleaseOn, v);
            p.SetSustainPedal(v > 0.5f);
        }
        mOutParamsPending = true;
        break;
    case kLegacySustain:
        // The pedal is released before the new setting is stored, so the release goes through the
        // role that was active until now. In the other order, switching from hold to sustain would
        // clear the release switch and leave the keyboard hold on.
        SetParameter(kFootWheelControl, 0.0f);
        store(v > 0.5f ? 1.0f : 0.0f);
        break;
    case kAdaptProgramOn:
        store(v > 0.5f ? 1.0f : 0.0f);
        break;
    case kTooltipUpdate:
        // Only a parameter id of the table publishes a text.
        if (value >= 0.0f && value < static_cast<float>(kParamCount))
            UpdateTooltip(static_cast<uint32_t>(value));
        break;
    default:
        // The single pans and the matrix lines are whole ranges of ids, so they are tested here
        // instead of being listed as cases.
        if (id >= kVsVcaPan1 && id <= kVsVcaPan32) {
            store(v);
            p.SetVoicePan(static_cast<int>(id - kVsVcaPan1), v);
        } else if (id >= kMatrixLine1 && id <= kMatrixLine11) {
            ApplyMatrixLine(id, MatrixCodeFromValue(value));
        }
        break;
    }
    return true;
}

// ---------------------------------------------------------------- audio

bool OrreryProcessor::ProcessBlock(ProcessData_V3* data)
{
    if (!data || !data->mOutputs)
        return false;
    // The engine always renders its 32 frames into the processor's own
    // buffers; at most the record's frame count is copied out, and only
    // through outputs that are there.
    float* scratch[2] = {mScratch[0].data(), mScratch[1].data()};
    ProcessAudio(nullptr, scratch, 32, &data->mHeaderV3);
    const uint32_t frames = std::min<uint32_t>(data->mNumSamples, 32);
    for (int ch = 0; ch < 2; ++ch)
        if (float* out = data->mOutputs[ch])
            std::memcpy(out, scratch[ch], sizeof(float) * frames);
    return true;
}

bool OrreryProcessor::IsResting()
{
    return mEngine->IsResting();
}

void OrreryProcessor::SkipBlock(const ProcessData_V3* data)
{
    // A new tempo re-times the synced parameters at the start of the block:
    // that block is rendered (into the processor's buffers, the output
    // dropped), so that it moves on exactly as it would have.
    if (data && TempoChanges(&data->mHeaderV3)) {
        float* scratch[2] = {mScratch[0].data(), mScratch[1].data()};
        ProcessAudio(nullptr, scratch, 32, &data->mHeaderV3);
        return;
    }
    mEngine->SkipBlock();
}

// Compares exactly, so even the smallest change of tempo counts. A missing header means no change.
bool OrreryProcessor::TempoChanges(const ProcessHeader* header) const
{
    return header && static_cast<double>(header->mTempo) != mTempo;
}

void OrreryProcessor::ProcessAudio(const float* const*, float* const* outputs, int32_t, const ProcessHeader* header)
{
    if (TempoChanges(header)) {
        mTempo = std::clamp(static_cast<double>(header->mTempo), 1.0, 350.0);
        // std::clamp lets NaN through unchanged, so it is replaced afterwards by 120.
        if (std::isnan(header->mTempo))
            mTempo = 120.0;
        // Setting the switches to the values they already have recalculates the delay times and
        // the three LFOs from mTempo, which must therefore be updated first.
        SetParameter(kSynchroDelay, S(kSynchroDelay));
        SetParameter(kSynchroLfo, S(kSynchroLfo));
        SetParameter(kVsLfo1Sync, S(kVsLfo1Sync));
        SetParameter(kVsLfo2Sync, S(kVsLfo2Sync));
    }
    // Without both outputs nothing is rendered, though a new tempo has been applied by then. The
    // frame count is not looked at: the engine renders its fixed block, so both buffers need room
    // for 32 samples.
    if (outputs && outputs[0] && outputs[1])
        mEngine->RenderBlock(outputs[0], outputs[1]);
}

// ---------------------------------------------------------------- notes

bool OrreryProcessor::KeyState(int32_t key, bool on)
{
    // Keeps the low seven bits, so the key passed on is always between 0 and 127.
    return NotifyKeyState(static_cast<uint8_t>(key & 0x7F), on);
}

void OrreryProcessor::PlayNote(int32_t key, int32_t velocity, int32_t)
{
    CSynthCore& core = mEngine->Core();
    // A velocity of 0 or less is a note off. The key listener is told before a note on is queued,
    // but after a note off.
    if (velocity > 0) {
        if (key < 21 || key > 127)
            return;
        if (core.mKeyListener)
            core.mKeyListener->KeyState(key, true);
        core.PushNote(key, velocity);
        return;
    }
    // Key -1 is a message of its own and skips both the range check and the listener. It cannot be
    // mistaken for a released key, since those are queued as -21 or lower.
    if (key == -1) {
        core.PushNote(-1, 0);
        return;
    }
    if (key < 21 || key > 127)
        return;
    // The sign carries the release: key 60 goes in as 60 with its velocity and comes off as -60
    // with velocity 0.
    core.PushNote(-key, 0);
    if (core.mKeyListener)
        core.mKeyListener->KeyState(key, false);
}

void OrreryProcessor::PolyPressure(int32_t key, int32_t value)
{
    // The factor is 1/127, so the highest MIDI pressure, 127, becomes 1.
    const float scaled = static_cast<float>(value) * 0.007874016f;
    mBlock.SetFloatAt(716, scaled);
    int32_t voice = -1;
    const CNoteAssigner& assigner = mEngine->Core().mAssigner;
    // The search stops at the first voice assigned to the key; if there is none, voice stays at -1
    // and is passed on like that.
    for (int32_t v = 0; v < CParamInterface::kVoices; ++v) {
        if (assigner.mVoiceKey[v] == key) {
            voice = v;
            break;
        }
    }
    mParams->SetVoicePressure(voice, scaled);
}

// ---------------------------------------------------------------- outputs

bool OrreryProcessor::GetOutputParameters(ParameterPacket** list, int32_t* count)
{
    // With nothing pending, the caller's list and count are left untouched.
    if (!list || !count || (!mOutParamsPending && !mPansPending))
        return false;
    int32_t n = 0;
    auto report = [&](uint32_t id) {
        float v = 0.0f;
        mBlock.GetParameter(id, &v);
        // At most 34 packets are written, two switches and 32 pans, and mOutParams must have room
        // for them all.
        mOutParams[static_cast<size_t>(n++)] = ParameterPacket{id, 0, v};
    };
    if (mOutParamsPending) {
        report(kReleaseOn);
        report(kKeyboardHold);
    }
    if (mPansPending)
        for (uint32_t k = 0; k < 32; ++k)
            report(kVsVcaPan1 + k);
    // Clearing the flags means each change is reported once. The list points into this object and
    // is overwritten by the next report, so it has to be read before then.
    mOutParamsPending = false;
    mPansPending = false;
    *list = mOutParams.data();
    *count = n;
    return true;
}

bool OrreryProcessor::GetOutputParamData(ParamDataPacket** list, int32_t* count)
{
    if (!list || !count)
        return false;
    bool changed = false;
    for (int n = 0; n < 4; ++n) {
        const int k = DisplayWaveIndex(S(kWidthOscTable1 + 3 * static_cast<uint32_t>(n)));
        mOutData[static_cast<size_t>(n)] =
            ParamDataPacket{kWaveOscTable1 + static_cast<uint32_t>(n), 0, kDisplayWaveLength * sizeof(float),
                            reinterpret_cast<const uint8_t*>(WaveDisplayTable(k))};
        // One changed wave is enough to send all four. The index is never negative, so the -1 that
        // a width change leaves in mLastWave always counts as a difference.
        changed = changed || k != mLastWave[static_cast<size_t>(n)];
        mLastWave[static_cast<size_t>(n)] = k;
    }
    if (changed) {
        *list = mOutData.data();
        *count = 4;
        return true;
    }
    // A new tooltip waits while waves are being sent and goes out on a later call that finds them
    // unchanged. Its flag stays set until then, so the text is delayed, not lost.
    if (mTooltipChanged) {
        mTooltipChanged = false;
        // Uses the fifth slot, after the four waves. The packet points at mTooltipText itself, so
        // a later change of the text shows through it.
        mOutData[4] = ParamDataPacket{kTooltipText, 0, mTooltipText.size(),
                                      reinterpret_cast<const uint8_t*>(mTooltipText.data())};
        *list = &mOutData[4];
        *count = 1;
        return true;
    }
    return false;
}

} // namespace Norvane::Processor
