/*
 * Runs the whole synth block by block and carries out the settings that affect every voice. Note
 * events wait in the core's ring until the next block, where RunCoreBlock routes them through the
 * assigner and moves the engine-wide modules before the voices render. RenderBlock then sums the
 * voices and applies chorus, echo, reference tone and master gain in that order. InitEngine must
 * succeed first: until then mReady keeps the output silent. mVoicesRest carries the finding of the
 * last rendered block to IsResting, which tells the caller when SkipBlock may take the place of a
 * render.
 */
#include "engine/PolyEngine.h"

#include "engine/PatchRouting.h"

#include <cmath>
#include <cstring>

namespace Norvane::Orrery {

// All values lie between -1 and 1. InitCore hands entry v to voice v, and SetVoiceDetune also
// picks entries from here for single oscillators, wrapping at kVoices.
const float kVoiceSpread[kVoices] = {-0.6813f, -0.3795f, 0.8318f,  -0.1934f, 0.7095f,  -0.4289f, -0.3046f, 0.1897f,
                                     0.1934f,  -0.6822f, -0.3028f, 0.5417f,  -0.1509f, 0.3412f,  0.6979f,  -0.3784f,
                                     0.86f,    0.8537f,  0.5936f,  0.4966f,  0.8998f,  0.8216f,  0.6449f,  -0.818f,
                                     -0.6602f, -0.342f,  0.5028f,  0.2897f,  0.3412f,  -0.5341f, 0.7271f,  -0.3093f};

// ---------------------------------------------------------------- core

void CSynthCore::InitCore()
{
    // The rate is left as it stands; the modules read it from here.
    mRing.Clear();
    // Comes before the modules, which are handed this pool as they are initialised.
    mPool.Init();
    for (CLfo& lfo : mLfo) {
        lfo.BindRate(&mRate);
        lfo.InitLfo(&mPool);
    }
    mNoise.BindRate(&mRate);
    mNoise.InitNoise(&mPool);
    mLfoCount = 0;
    mNoiseOn = 0;
    for (int v = 0; v < kVoices; ++v)
        mVoice[v].InitVoice(v, kVoiceSpread[v], this);
    // The voices' envelopes read the assigner's gates.
    mAssigner.InitNoteAssigner(mVoice, &mPool);
}

void CSynthCore::RunCoreBlock()
{
    int32_t key = 0, velocity = 0;
    // Emptying the ring first lets every event queued so far take effect in this block, in the
    // order it was pushed.
    while (mRing.Pop(key, velocity)) {
        NoteRecord record;
        record.velocity = velocity;
        // Tested before the sign, because -1 would otherwise read as the release of key 1. Other
        // values carry the key in their size: 60 starts key 60, -60 releases it, and 0 falls to
        // the last branch as a release of key 0.
        if (key == -1) {
            record.key = -1;
            record.on = 0;
            // Every voice stops at once, before the assigner sees the event.
            for (CPolyVoice& voice : mVoice)
                voice.HardStopVoice();
        } else if (key > 0) {
            record.key = key;
            record.on = 1;
        } else {
            record.key = -key;
            record.on = 0;
        }
        mAssigner.RouteNote(record);
    }
    mAssigner.RunNoteAssignerBlock();
    // Read after the assigner has run, so a note from this very block already counts.
    const int32_t voice = mAssigner.mLastTriggered;
    for (int i = 0; i < mLfoCount && i < kEngineLfos; ++i)
        mLfo[i].RenderLfo(voice);
    if (mNoiseOn)
        mNoise.RenderNoise(voice);
}

// ---------------------------------------------------------------- engine

CPolyEngine::CPolyEngine() = default;

int CPolyEngine::InitEngine()
{
    // Set back to true only at the end, so an early return leaves an engine that renders silence.
    mReady = false;
    mCore.InitCore();
    mParams.Attach(&mCore, this);
    mVoiceCount = 1;
    mUnison = 0;
    mAssignMode = 0;
    CNoteAssigner& assigner = mCore.mAssigner;
    // Zone 0 covers keys 0..127 and lists voice 0 alone, in step with mVoiceCount being 1.
    assigner.mLowKey[0] = 0;
    assigner.mHighKey[0] = 127;
    for (int z = 1; z < kZones; ++z)
        assigner.mLowKey[z] = assigner.mHighKey[z] = 0;
    assigner.mZone[0].AppendVoice(0);
    for (int v = 0; v < kVoices; ++v)
        mParams.SetupVoicePatch(v);
    for (int v = 0; v < kVoices; ++v) {
        CPolyVoice& voice = mCore.mVoice[v];
        // The addresses are fetched once, after the patch has been set up, and read in every
        // block. The address of output 73 is not kept, since the sum does not use it.
        mOut72[v] = AcquireOutput(voice, 72);
        AcquireOutput(voice, 73);
        mOut74[v] = AcquireOutput(voice, 74);
        mOut75[v] = AcquireOutput(voice, 75);
    }
    mGainTarget = mGain = 0.0f;
    mGainStarted = false;
    mReferenceTone = 0;
    mTonePhase = 0.0f;
    // The master glide is counted in samples (40 ms at 44.1 kHz) whatever the rate.
    mGainCoef = 1.0f - std::exp(-1.0f / (44.1f * 40.0f));
    if (mChorus.InitChorus(mCore.mRate.sampleRate) != 0)
        return 1;
    mChorusOn = 0;
    if (mEcho[0].InitEcho(mCore.mRate.sampleRate) != 0 || mEcho[1].InitEcho(mCore.mRate.sampleRate) != 0)
        return 1;
    mEchoOn = 0;
    mReady = true;
    return 0;
}

void CPolyEngine::RenderBlock(float* left, float* right)
{
    if (!left || !right)
        return;
    // Cleared before the readiness test, so a caller gets silence and not old data from an engine
    // that is not set up.
    std::memset(left, 0, sizeof(float) * kBlock);
    std::memset(right, 0, sizeof(float) * kBlock);
    if (!mReady)
        return;
    mCore.RunCoreBlock();
    // Inactive voices are rendered too, because it is their envelopes that notice a gate and set
    // mActive.
    for (CPolyVoice& voice : mCore.mVoice)
        voice.RenderVoice();

    bool anyActive = false;
    for (int v = 0; v < kVoices; ++v) {
        if (!mCore.mVoice[v].mActive)
            continue;
        anyActive = true;
        const float* o72 = Samples(mOut72[v]);
        const float* o74 = Samples(mOut74[v]);
        const float* o75 = Samples(mOut75[v]);
        if (!o72 || !o74 || !o75)
            continue;
        for (int i = 0; i < kBlock; ++i) {
            // Output 72 goes to both sides equally; 75 is the left and 74 the right side of the
            // panorama.
            left[i] += o75[i] + o72[i];
            right[i] += o74[i] + o72[i];
        }
    }
    if (mChorusOn)
        mChorus.ProcessChorus(left, right);
    if (mEchoOn) {
        mEcho[0].ProcessEcho(left);
        mEcho[1].ProcessEcho(right);
    }
    if (mReferenceTone == 1) {
        const float* sine = EngineSineTable();
        const float step = 8192.0f * 440.0f * mCore.mRate.samplePeriod;
        for (int i = 0; i < kBlock; ++i) {
            mTonePhase += step;
            // Wraps the phase below 8192 and keeps the fraction. At 44.1 kHz the step is about
            // 81.73 table entries. The interpolation reads sine[k + 1], so the table needs an
            // entry after index 8191.
            mTonePhase -= 8192.0f * std::trunc(mTonePhase / 8192.0f);
            const int k = static_cast<int>(mTonePhase);
            const float f = mTonePhase - static_cast<float>(k);
            const float s = ((1.0f - f) * sine[k] + f * sine[k + 1]) * 0.25f;
            left[i] += s;
            right[i] += s;
        }
    }
    GlideGain(left, right);
    mVoicesRest = !anyActive && VoicesAtRest();
}

// Null channels stand for a skipped block: the gain takes the same kBlock steps, so it ends where
// a rendered block would have left it.
void CPolyEngine::GlideGain(float* left, float* right)
{
    // The first block after a set-up or a reset starts the glide at the
    // setting, so a note there is as loud as later.
    if (!mGainStarted) {
        mGain = mGainTarget;
        mGainStarted = true;
    }
    if (!left) {
        // A skipped block: the glide alone, step by step as it runs.
        if (mGain != mGainTarget)
            for (int i = 0; i < kBlock; ++i)
                mGain -= (mGain - mGainTarget) * mGainCoef;
        return;
    }
    for (int i = 0; i < kBlock; ++i) {
        mGain -= (mGain - mGainTarget) * mGainCoef;
        left[i] *= mGain;
        right[i] *= mGain;
    }
}

// Each voice is given its own gate signal. AtRest accepts envelopes driven by that gate without
// looking at its level; IsResting adds the GatesLow test that completes the argument.
bool CPolyEngine::VoicesAtRest() const
{
    for (int v = 0; v < kVoices; ++v)
        if (!mCore.mVoice[v].AtRest(mCore.mAssigner.GateSignal(v)))
            return false;
    return true;
}

bool CPolyEngine::IsResting() const
{
    // An engine that failed to set up renders silence and moves nothing.
    if (!mReady)
        return true;
    // A queued note or the running tone would make the next block audible, so it has to be
    // rendered.
    if (!mVoicesRest || mCore.PendingNotes() != 0 || mReferenceTone == 1 || !mCore.mAssigner.GatesLow())
        return false;
    // The effects may still hold a tail after the last voice has ended; one that is switched off
    // does not count.
    if (mChorusOn && !mChorus.Rests())
        return false;
    return !mEchoOn || (mEcho[0].Rests() && mEcho[1].Rests());
}

void CPolyEngine::SkipBlock()
{
    if (!mReady)
        return;
    mCore.RunCoreBlock();
    for (CPolyVoice& voice : mCore.mVoice)
        voice.SkipVoiceBlock();
    if (mChorusOn)
        mChorus.SkipChorus();
    if (mEchoOn) {
        mEcho[0].SkipEcho();
        mEcho[1].SkipEcho();
    }
    GlideGain(nullptr, nullptr);
}

void CPolyEngine::SetSampleRate(float rate)
{
    // Written as a negation so that NaN, which fails every comparison, is refused too; isfinite
    // turns away infinity.
    if (!(rate > 0.0f) || !std::isfinite(rate))
        return;
    // Stored before UpdateSampleRate, which reads it, as do the modules through the pointers bound
    // at set-up.
    mCore.mRate = RateValues::For(rate);
    mVoicesRest = false;
    UpdateSampleRate();
}

void CPolyEngine::UpdateSampleRate()
{
    for (CPolyVoice& voice : mCore.mVoice)
        voice.UpdateVoiceRate();
    for (CLfo& lfo : mCore.mLfo)
        lfo.RecomputeLevelCoefficient();
    const float rate = mCore.mRate.sampleRate;
    mChorus.SetRate(rate);
    mEcho[0].SetRate(rate);
    mEcho[1].SetRate(rate);
}

void CPolyEngine::ResetPolyEngine()
{
    mVoicesRest = false;
    for (CPolyVoice& voice : mCore.mVoice)
        voice.ResetVoice();
    mGainStarted = false;
    mChorus.Reset();
    mEcho[0].Reset();
    mEcho[1].Reset();
}

void CPolyEngine::StopEveryVoice()
{
    mVoicesRest = false;
    // Silences the voices now and queues the stop as well, so that the assigner learns of it in
    // the next block. Notes already waiting are routed first and then ended by this event behind
    // them.
    mCore.PushNote(-1, 0);
    for (CPolyVoice& voice : mCore.mVoice)
        voice.HardStopVoice();
}

void CPolyEngine::AllNotesOff()
{
    StopEveryVoice();
}

void CPolyEngine::ListFirstVoices(int32_t count)
{
    CNoteZone& zone = mCore.mAssigner.mZone[0];
    // Emptying the list first makes the new order 0, 1, 2 and so on, whatever it was before. With
    // a count of 4, voices 4..31 also have their gates released.
    for (int32_t v = 0; v < kVoices; ++v)
        zone.RemoveVoiceFromZone(v);
    for (int32_t v = 0; v < count; ++v)
        zone.AppendVoice(v);
    for (int32_t v = count; v < kVoices; ++v) {
        zone.RemoveVoiceFromZone(v);
        mCore.mAssigner.ReleaseVoiceGate(v);
    }
}

void CPolyEngine::SetVoiceCount(int32_t n)
{
    // Limits the count to 1..kVoices: 0 becomes 1 and 40 becomes 32.
    mVoiceCount = n < 1 ? 1 : (n > kVoices ? kVoices : n);
    StopEveryVoice();
    // With a mode of 2 or more and no unison, the count is only stored and the zone's list stays
    // as it is; ApplyAssignMode reads it later.
    if (mAssignMode < 2 || mUnison)
        ListFirstVoices(mVoiceCount);
}

void CPolyEngine::ApplyAssignMode(int32_t unison)
{
    mUnison = unison ? 1 : 0;
    StopEveryVoice();
    CNoteZone& zone = mCore.mAssigner.mZone[0];
    const bool poly = mAssignMode < 2;
    // Without unison and with more than one voice, modes 0 and 1 list all mVoiceCount voices,
    // higher modes voice 0 alone. Otherwise modes 0 and 1 switch the zone to kLowNote and keep its
    // list, while higher modes list the full count: mode 3 in unison with 8 voices lists voices
    // 0..7.
    if (!mUnison && mVoiceCount != 1) {
        zone.mMode = mAssignMode;
        ListFirstVoices(poly ? mVoiceCount : 1);
        return;
    }
    if (poly) {
        zone.mMode = CNoteZone::kLowNote;
        return;
    }
    zone.mMode = mAssignMode;
    ListFirstVoices(mVoiceCount);
}

void CPolyEngine::TeardownEngine()
{
    mReady = false;
    mChorus.Free();
    mEcho[0].Free();
    mEcho[1].Free();
}

} // namespace Norvane::Orrery
