// Resting: when the engine's next block would change nothing that is heard,
// and what a skipped block still moves on.
#include "Palmyre.h"

#include "MeterTools.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Norvane::PalmyreEngine {

// The preview's poly voices stay active after their note has died away (the
// next preview takes them again, resetting them). Such a poly voice rests
// while its envelope is idle and its generators do not run: a block then runs
// only its portamento and vibrato, which a skipped block runs too.
bool Palmyre::PreviewPolyVoicesRest() const
{
    for (uint32_t p = kPreviewPolyVoice; p < kPreviewPolyVoice + 2; ++p) {
        if (!mPolyVoices.Has(p))
            continue;
        const PolyVoice& pv = mPolyVoices[p];
        if (pv.params.active && (pv.envelope.GetState() != Envelope::kIdle || pv.params.generatorsRunning))
            return false;
    }
    return true;
}

// Nothing for the dispatcher to hand out or take in: the worker is idle, no
// job, effect preparation or poly-voice build is pending or wanted, and no
// voice has work or cleared samples to give back.
bool Palmyre::HasWorkOrJob() const
{
    if (mWorker->IsBusy() || mJobPending || mEffectsJobPending || mPolyJobPending || mWorkPending ||
        mClearsAfterJob != 0)
        return true;
    return AnyPendingWork();
}

bool Palmyre::JobsIdle() const
{
    if (HasWorkOrJob())
        return false;
    for (const VoiceChannel& voice : mVoices)
        if (voice.insertFx.WantsWork())
            return false;
    if (mAuxFx.WantsWork() || mMasterFx[0].WantsWork() || mMasterFx[1].WantsWork())
        return false;
    for (uint32_t k = 0; k < kNumInstrumentVoices; ++k) {
        if (NeededPolyVoices(k) != mPolyCapacity[k])
            return false;
        if (!mReleasedSamples[k][0].empty() || !mReleasedSamples[k][1].empty())
            return false;
    }
    return true;
}

bool Palmyre::RestsAfterBlock() const
{
    if (mWaitingCount != 0 || mGlobalChanged != 0)
        return false;
    for (uint32_t k = 0; k < kNumInstrumentVoices; ++k)
        if (mActivePolyVoices[k] != 0)
            return false;
    for (const VoiceChannel& voice : mVoices)
        if (voice.changedSources != 0)
            return false;
    if (!PreviewPolyVoicesRest())
        return false;
    // The chain sends notes only from a pattern with steps; one that waits
    // for keys starts only with a MIDI note.
    bool steps = false;
    for (uint32_t i = 0; i < PalmyreChain::kPatterns; ++i)
        steps = steps || mChain.GetSequencer(i).HasSteps();
    if (steps && !(mChain.GetMode() == 0 && !mChain.AnyNoteHeld() &&
                   mChain.GetParameterSlot(PalmyreChain::kIsRunning).value < 0.5f))
        return false;
    // The edit voice's harmonic wave is recomputed by the block that sees
    // its profile changed.
    if (mEditVoice < kNumInstrumentVoices && mVoiceParams[mEditVoice].GetStep(VoiceSlot::kEditMode) == 2 &&
        mProfiles->VoiceNotifier(mEditVoice).NeedsUpdate())
        return false;
    for (const VoiceChannel& voice : mVoices)
        if (!voice.insertFx.PassesSilence())
            return false;
    if (!mAuxFx.PassesSilence() || !mMasterFx[0].PassesSilence() || !mMasterFx[1].PassesSilence())
        return false;
    if (!mMasterSettled || !mMainMixer.GainsSettled() || !mAuxMixer.GainsSettled())
        return false;
    // The DC filter's state is what it adds to a silent output.
    if (!(std::fabs(mDcState[0]) < kRestFloor) || !(std::fabs(mDcState[1]) < kRestFloor))
        return false;
    return JobsIdle();
}

void Palmyre::SkipBlock(const dsp::BlockContext& block)
{
    mFrameClock += block.frames;
    if (mPresetLoading || !mReady || block.frames == 0)
        return;
    const uint32_t frames = std::min(block.frames, kEngineBlock);
    const bool transportMoved = block.tempo != mTempo || block.playing != mLastPlaying;
    mTempo = block.tempo;
    mLastPlaying = block.playing;

    // The chain keeps its own time; while it rests it sends nothing. One
    // that rested through the last skipped block rests through this one too
    // unless the transport changed.
    if (!mChainRested || transportMoved)
        mChainRested = mChain.RestThrough(block);
    if (!mChainRested) {
        RunChain(block, frames);
        if (mChainEvents.count > 0)
            mRestBroken = true;
    }
    // The voices' generators run on (a cycle started by the last note, or
    // one that follows the transport) and modulate what the next notes
    // start from; no poly voice's run while resting. Generators that all
    // rested through the last block rest through this one too unless the
    // transport changed; so does each generator on its own.
    if (!mGeneratorsRested || transportMoved) {
        for (uint32_t k = 0; k < kNumVoices; ++k)
            mRangeEnd[k] = k * kPolyVoicesPerVoice;
        mGeneratorsRested = RunVoiceGenerators(block, frames, !transportMoved);
    }

    // The preview's poly voices that stay active keep their glide and vibrato.
    const uint32_t preview = kPreviewVoice * kPolyVoicesPerVoice;
    const uint32_t n = UsablePolyVoices(kPreviewVoice);
    mRangeEnd[kPreviewVoice] = preview;
    for (uint32_t p = preview; p < preview + n; ++p)
        if (mPolyVoices[p].params.active)
            mRangeEnd[kPreviewVoice] = preview + n;
    bool result = true;
    RunGlidesAndVibratos(kPreviewVoice, frames, result);

    // Silent inputs: the meters fall as they would, and the DC filter's
    // state decays (its output, below the rest floor, is not written).
    mAuxMixer.DecaySilentMeters(frames);
    mMainMixer.DecaySilentMeters(frames);
    // The two master meters and the two DC states side by side; a DC state,
    // of either sign, has no floor.
    if (mMasterMeter[0] != 0.0f || mMasterMeter[1] != 0.0f || mDcState[0] != 0.0f || mDcState[1] != 0.0f) {
        constexpr float kNoFloor = -std::numeric_limits<float>::infinity();
        float values[4] = {mMasterMeter[0], mMasterMeter[1], mDcState[0], mDcState[1]};
        const float decays[4] = {mMeterDecay, mMeterDecay, mDcA, mDcA};
        const float floors[4] = {kMeterFloor, kMeterFloor, kNoFloor, kNoFloor};
        DecayLanes(values, decays, floors, frames);
        mMasterMeter[0] = values[0];
        mMasterMeter[1] = values[1];
        mDcState[0] = values[2];
        mDcState[1] = values[3];
    }

    if (mPreviewCountdown > 0 && --mPreviewCountdown == 0) {
        StopPreview();
        mRestBroken = true;
    }
}

} // namespace Norvane::PalmyreEngine
