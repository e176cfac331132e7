/*
 * Owns the sound modules of one voice and runs them in signal order, block by block. InitVoice
 * ties them to the core's rate and buffer pool; the module counts, zero at first, then decide how
 * many of each kind are rendered. In the envelope mode set by SetVoiceMode, ADSR envelope 0 and
 * point envelope 1 decide whether the voice sounds, and the sound modules are stopped or restarted
 * only when that answer changes. AtRest and SkipVoiceBlock let the engine leave out blocks in
 * which nothing would be heard. Pitch is put together in UpdateOscFrequency from tuning, base
 * frequency and detune factors.
 */
#include "engine/PolyVoice.h"

#include "engine/PolyEngine.h"

#include <cmath>

namespace Norvane::Orrery {

namespace {
bool AdsrSilent(int32_t state)
{
    // Any other state counts as sounding and keeps the voice active.
    return state == CEnvelopeADSR::kIdle || state == CEnvelopeADSR::kCleared;
}
bool PointSilent(int32_t state)
{
    return state == CPointEnvelope::kFinished || state == CPointEnvelope::kCleared;
}
} // namespace

void CPolyVoice::InitVoice(int32_t index, float spread, CSynthCore* core)
{
    mSpread = spread;
    mIndex = index;
    mCore = core;
    // With every count at zero, RenderVoice touches no counted module until a patch raises them.
    mAdsrCount = mPointEnvCount = mAmpCount = mWaveOscCount = mAnalogOscCount = 0;
    mLfoCount = mFilterCount = mMixerCount = mPanCount = 0;
    mActive = 0;
    mActivityMode = 0;
    // A voice without a core passes null for both the pool and the rate.
    BufferPool* pool = core ? &core->mPool : nullptr;
    const RateValues* rate = core ? &core->mRate : nullptr;
    // Every module gets its rate before the Init calls below, so what those derive from it starts
    // out right. It is a pointer to the core's rate, so a later change needs no new binding.
    for (CAnalogOsc& osc : mAnalogOsc)
        osc.BindRate(rate);
    for (CWaveOsc& osc : mWaveOsc)
        osc.BindRate(rate);
    for (CEnvelopeADSR& env : mAdsr)
        env.BindRate(rate);
    for (CPointEnvelope& env : mPointEnv)
        env.BindRate(rate);
    for (CVoiceAmp& amp : mAmp)
        amp.BindRate(rate);
    for (CLfo& lfo : mLfo)
        lfo.BindRate(rate);
    for (CVoiceFilter& filter : mFilter)
        filter.BindRate(rate);
    mMixer.BindRate(rate);
    mPan.BindRate(rate);
    mNoise.BindRate(rate);

    for (int i = 0; i < kAnalogOscs; ++i)
        mAnalogOsc[i].InitAnalogOsc(index, i + 1, pool);
    for (int i = 0; i < kWaveOscs; ++i)
        mWaveOsc[i].InitWaveOsc(i + 1, pool);

    // With UpdateOscFrequency's factors, octave 4 at 0.5 gives mBase * 2 * 0.5 = mBase, while the
    // wave tuning below, octave 3 at 0.5, gives half of mBase.
    for (OscTuning& t : mAnalogTuning)
        t = {4, 0.5f, 1.0f};
    for (OscTuning& t : mWaveTuning)
        t = {3, 0.5f, 1.0f};
    for (float& d : mAnalogDetune)
        d = 1.0f;
    for (float& d : mWaveDetune)
        d = 1.0f;
    // A tiny offset per voice: a spread of 0.86 gives 1.000086. SetVoiceDetune later replaces it.
    mDetune = spread * 0.0001f + 1.0f;
    mTune = 1.0f;

    mNoise.InitNoise(pool);
    mPan.Init(pool);
    for (CVoiceAmp& amp : mAmp)
        amp.InitVoiceAmp(pool);
    for (CEnvelopeADSR& env : mAdsr) {
        env.Init(pool);
        env.RecomputeCoefficients();
    }
    for (CPointEnvelope& env : mPointEnv)
        env.Init(pool);
    for (CLfo& lfo : mLfo)
        lfo.InitLfo(pool);
    for (CVoiceFilter& filter : mFilter)
        filter.InitFilter(Rate().sampleRate, pool);
    mMixer.Init(pool);
    mBase = kBaseFrequency;
}

RateValues CPolyVoice::Rate() const
{
    // Falls back to the global engine rate when the voice has no core.
    return mCore ? mCore->mRate : EngineRate();
}

// Runs when the voice falls silent. Only modules in use, by their counts, are told; envelopes and
// LFOs are not, as they keep running while the voice is inactive.
void CPolyVoice::StopSoundModules()
{
    for (int i = 0; i < mAnalogOscCount; ++i)
        mAnalogOsc[i].Stop();
    for (int i = 0; i < mWaveOscCount; ++i)
        mWaveOsc[i].Stop();
    for (int i = 0; i < mAmpCount; ++i)
        mAmp[i].SetState(kStopped);
    for (int i = 0; i < mFilterCount; ++i)
        mFilter[i].Stop();
}

void CPolyVoice::RestartSoundModules()
{
    for (int i = 0; i < mAnalogOscCount; ++i)
        mAnalogOsc[i].Arm();
    for (int i = 0; i < mWaveOscCount; ++i)
        mWaveOsc[i].Restart();
    for (int i = 0; i < mAmpCount; ++i)
        mAmp[i].SetState(kRunning);
    for (int i = 0; i < mFilterCount; ++i)
        mFilter[i].Restart();
}

void CPolyVoice::RenderVoice()
{
    // In any other mode the envelopes are not processed here and mActive keeps its value.
    if (mActivityMode == kActivityEnvelopes) {
        // Envelopes first; they decide whether the voice sounds.
        int32_t adsr0 = CEnvelopeADSR::kIdle;
        // Both results start out as silent states, so an envelope missing from the patch cannot
        // hold the voice active.
        int32_t point1 = CPointEnvelope::kFinished;
        for (int i = 0; i < mAdsrCount && i < 2; ++i) {
            const int32_t s = mAdsr[i].Process();
            // Both ADSR envelopes are processed, but only the first has a say; of the point
            // envelopes it is the second. ADSR 1 still moving while these two are silent does not
            // keep the voice alive.
            if (i == 0)
                adsr0 = s;
        }
        for (int i = 0; i < mPointEnvCount && i < 2; ++i) {
            const int32_t s = mPointEnv[i].Process();
            if (i == 1)
                point1 = s;
        }
        const bool sounds = !AdsrSilent(adsr0) || !PointSilent(point1);
        if (!sounds) {
            // Only the change from sounding to silent stops the modules; likewise below, a voice
            // that already sounds is not restarted in the middle of a note.
            if (mActive)
                StopSoundModules();
            mActive = 0;
        } else {
            if (!mActive)
                RestartSoundModules();
            mActive = 1;
        }
    }

    // Placed before the activity test so that the LFOs keep their phase while the voice is silent.
    for (int i = 0; i < mLfoCount; ++i)
        mLfo[i].RenderLfo(-1);

    if (!mActive)
        return;
    // Scratch for the filters (input and cutoff) and the amplifiers' gain.
    float scratch[256];
    // Sources come before the mixer, then filters, amplifiers and panorama, so a module reading
    // from an earlier stage gets this block's samples. Moving a stage up would make it read a
    // buffer not yet refreshed.
    for (int i = 0; i < mAnalogOscCount; ++i)
        mAnalogOsc[i].RenderAnalogOsc();
    for (int i = 0; i < mWaveOscCount; ++i)
        mWaveOsc[i].RenderWaveOsc();
    mNoise.RenderNoise(-1);
    if (mMixerCount > 0)
        mMixer.Process();
    // The two halves must not overlap: the first kBlock floats and the next kBlock are used at the
    // same time. The amplifiers reuse the area once the filters are done.
    for (int i = 0; i < mFilterCount; ++i)
        mFilter[i].ProcessFilter(scratch, scratch + kBlock);
    for (int i = 0; i < mAmpCount; ++i)
        mAmp[i].RenderVoiceAmp(scratch);
    if (mPanCount > 0)
        mPan.RenderPanorama();
}

// Looks at the same envelopes that RenderVoice processes, at most two of each kind. Each has to be
// at rest itself and have nothing but the assigner's gate to start it.
bool CPolyVoice::AtRest(const PortSignal* gate) const
{
    if (mActive)
        return false;
    // Outside the envelope mode nothing makes an inactive voice sound.
    if (mActivityMode != kActivityEnvelopes)
        return true;
    // An envelope gated by some other signal could start without the assigner's gate rising, so
    // such a voice is never reported at rest unless it is outside the envelope mode.
    auto gated = [gate](const PortSignal* source) { return source == nullptr || source == gate; };
    for (int i = 0; i < mAdsrCount && i < 2; ++i)
        if (!mAdsr[i].AtRest() || !gated(mAdsr[i].GateSource()))
            return false;
    for (int i = 0; i < mPointEnvCount && i < 2; ++i)
        if (!mPointEnv[i].AtRest() || !gated(mPointEnv[i].GateSource()))
            return false;
    return true;
}

void CPolyVoice::SkipVoiceBlock()
{
    // The same call as in RenderVoice, so the LFOs stand where a rendered block would have left
    // them.
    for (int i = 0; i < mLfoCount; ++i)
        mLfo[i].RenderLfo(-1);
}

// Reaches all envelopes, used or not. mActive is left as it is; in the envelope mode the next
// RenderVoice derives it from the envelope states and stops the sound modules.
void CPolyVoice::HardStopVoice()
{
    for (CEnvelopeADSR& env : mAdsr)
        env.HardStop();
    for (CPointEnvelope& env : mPointEnv)
        env.HardStop();
    mMixer.HardStop();
}

void CPolyVoice::ResetVoice()
{
    for (int i = 0; i < mAdsrCount; ++i)
        mAdsr[i].RequestReset();
    for (CPointEnvelope& env : mPointEnv)
        env.ResetEnvelope();
    for (CAnalogOsc& osc : mAnalogOsc)
        osc.ResetOsc();
}

// Recomputes only what the modules derived from the rate, so the core's rate must be stored
// beforehand. It covers modules outside the counts too, which are then up to date if a patch
// starts using them.
void CPolyVoice::UpdateVoiceRate()
{
    const float rate = Rate().sampleRate;
    for (CAnalogOsc& osc : mAnalogOsc)
        osc.SampleRateChanged();
    mPan.RecomputeRate();
    for (CVoiceAmp& amp : mAmp)
        amp.RecomputeRate();
    for (CEnvelopeADSR& env : mAdsr)
        env.RecomputeCoefficients();
    for (CPointEnvelope& env : mPointEnv)
        env.Recompute();
    for (CLfo& lfo : mLfo)
        lfo.RecomputeLevelCoefficient();
    for (CVoiceFilter& filter : mFilter)
        filter.SetFilterRate(rate);
    mMixer.RecomputeRate();
    // The wave oscillators' 1 ms glide keeps its time at the new rate.
    for (CWaveOsc& osc : mWaveOsc)
        osc.RecomputeRate();
}

void CPolyVoice::SetVoiceMode()
{
    mActivityMode = kActivityEnvelopes;
    for (CEnvelopeADSR& env : mAdsr) {
        env.SetMode(4);
        env.SetOvershoot(1.5f);
        env.SetUndershoot(0.02f);
    }
    for (CVoiceFilter& filter : mFilter)
        filter.SetVariant(4);
    for (CVoiceAmp& amp : mAmp)
        amp.SetCombinationMode(4);
}

void CPolyVoice::UpdateOscFrequency(int index, int wave)
{
    // The limit depends on the kind of oscillator; an index outside it is ignored.
    if (index < 0 || (wave ? index >= kWaveOscs : index >= kAnalogOscs))
        return;
    const OscTuning& t = wave ? mWaveTuning[index] : mAnalogTuning[index];
    float f = 0.0f;
    bool lowFrequency = false;
    switch (t.octave) {
    case 0:
        // The low range does not follow mBase: a ratio times factor of 0.5 gives 3.859 - 1.8616 =
        // 1.9974. Octaves 1 to 5 scale mBase by 0.25, 0.5, 1, 2 and 4, with 3 handled by the
        // default case.
        f = t.ratio * 7.718f * t.factor - 1.8616f;
        lowFrequency = true;
        break;
    case 1:
        f = t.factor * mBase * 0.25f * t.ratio;
        break;
    case 2:
        f = t.factor * mBase * 0.5f * t.ratio;
        break;
    case 4:
        f = t.factor * mBase * 2.0f * t.ratio;
        break;
    case 5:
        f = t.factor * mBase * 4.0f * t.ratio;
        break;
    default:
        f = t.factor * mBase * t.ratio;
        break;
    }
    const float g = f * mDetune * mTune;
    if (wave) {
        mWaveOsc[index].SetBaseFrequency(g * mWaveDetune[index]);
        return;
    }
    mAnalogOsc[index].SetFrequency(g * mAnalogDetune[index]);
    // Written on every update, so an oscillator that leaves octave 0 has its switches set back to
    // 0.
    mAnalogOsc[index].SetLowFrequencySwitches(lowFrequency ? 2 : 0);
}

void CPolyVoice::SetVoiceDetune(float x)
{
    // At x = 0 every detune factor becomes exactly 1. At x = 1 a spread of 0.86 gives 1.000215 for
    // the whole voice.
    mDetune = x * mSpread * 0.00025f + 1.0f;
    for (int i = 0; i < kAnalogOscs; ++i) {
        mAnalogOsc[i].SetDriftSmoothing(2.5e-6f);
        mAnalogOsc[i].SetDriftDepth(0.5f);
        // Voice 1, oscillator 0 takes entry 9, -0.6822, which gives 0.993178 at x = 1. As 9 and 32
        // share no factor, a given oscillator gets a different entry in each of the 32 voices.
        mAnalogDetune[i] = 1.0f + 0.01f * x * kVoiceSpread[(9 * mIndex + i) % kVoices];
    }
    for (int j = 0; j < kWaveOscs; ++j) {
        mWaveOsc[j].SetDriftSmoothing(2e-5);
        mWaveOsc[j].SetDriftDepth(2.0);
        mWaveDetune[j] = 1.0f + 0.01f * x * kVoiceSpread[(9 * mIndex + j) % kVoices];
    }
    // The factors above take effect only through this recalculation, so it has to follow both
    // loops.
    for (int i = 0; i < kAnalogOscs; ++i)
        UpdateOscFrequency(i, 0);
    for (int j = 0; j < kWaveOscs; ++j)
        UpdateOscFrequency(j, 1);
    // The cutoff is spread far more widely than the pitch: x = 1 and a spread of 0.86 give 1.043,
    // times mTune.
    for (CVoiceFilter& filter : mFilter)
        filter.SetCutoffMultiplier((x * mSpread * 0.05f + 1.0f) * mTune);
}

void CPolyVoice::SetAmpEntryUnit(int amp, int32_t id)
{
    // Any other amplifier number is ignored, which keeps the index inside mAmp.
    if (amp == 0 || amp == 1)
        mAmp[amp].SetAmpEntryUnit(id);
}

void CPolyVoice::SetPanEntryUnit()
{
    mPan.SetPanEntryUnit();
}

} // namespace Norvane::Orrery
