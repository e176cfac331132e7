// Background jobs of the voices: the dispatcher that completes a finished
// job and starts the next one, the offline wait for them, and the job starts
// that fill the request for the sample worker. Everything here runs on the
// audio thread (the offline wait only where the host renders offline): buffers enter
// a voice only by exchange with the worker's, and the voice's old storage goes
// back to the worker, so nothing is allocated or freed here.
#include "HarmonicCycles.h"
#include "Palmyre.h"
#include "TimeSynthesis.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace Norvane::PalmyreEngine {

bool Palmyre::EffectsWantPreparation() const
{
    for (const auto& voice : mVoices)
        if (voice.insertFx.WantsPreparation())
            return true;
    return mAuxFx.WantsPreparation() || mMasterFx[0].WantsPreparation() || mMasterFx[1].WantsPreparation();
}

// The slots' modules are prepared and released on the worker, so that the
// audio thread neither allocates nor frees when a preset changes an effect.
bool Palmyre::StartEffectsJob()
{
    if (mJobPending || mEffectsJobPending || mWorker->GetState() != SampleWorker::kIdle)
        return false;
    bool any = false;
    ForEachEffectSlot([&any](BaseFx& slot) { any = slot.HandOut() || any; });
    if (!any)
        return false;
    if (mWorker->RequestTask(&Palmyre::RunEffectsJob, this) != SampleWorker::kIdle) {
        ForEachEffectSlot([](BaseFx& slot) { slot.CancelHandOut(); });
        return false;
    }
    mEffectsJobPending = true;
    return true;
}

void Palmyre::RunEffectsJob(void* engine)
{
    static_cast<Palmyre*>(engine)->ForEachEffectSlot([](BaseFx& slot) { slot.RunHandOut(); });
}

void Palmyre::CompleteEffectsJob()
{
    mEffectsJobPending = false;
    ForEachEffectSlot([](BaseFx& slot) { slot.CompleteHandOut(); });
}

void Palmyre::DispatchJobs()
{
    if (mWorker->IsBusy())
        return;
    // Before the job's results are taken: a clear that did not have to wait
    // also comes before them.
    RunClearsAfterJob();
    if (mEffectsJobPending)
        CompleteEffectsJob();
    if (mPolyJobPending)
        CompletePolyVoiceJob();
    bool skipped = false;
    if (mJobPending) {
        // The job's voice is still sounding: take its result in a later block.
        if (IsVoiceSounding(mWorker->GetVoiceIndex()))
            skipped = true;
        else
            CompleteJob();
    }
    if (!IsGated() && mWorkPending) {
        if (!AnyPendingWork()) {
            mWorkPending = false;
            if (mPreviewArmed && mPreviewTriggered && mPendingWork[kPreviewVoice] == 0)
                PlayPreview();
        }
    } else if (!IsGated() && mPreviewTriggered && PreviewMayPlay(true)) {
        // A preview asked for while its sound file was loading plays once the file is in.
        PlayPreview();
    }
    if (!skipped && !StartEffectsJob() && !StartPolyVoiceJob())
        StartNextJob();
}

bool Palmyre::HasPreparationStep() const
{
    if (IsGated())
        return false;
    if (mWorker->IsBusy() || mEffectsJobPending || mPolyJobPending)
        return true;
    // A result that waits for its voice to fall silent holds the jobs after
    // it: nothing more can be done until that voice ends.
    if (mJobPending && IsVoiceSounding(mWorker->GetVoiceIndex()))
        return false;
    if (EffectsWantPreparation() || PolyVoicesWanted())
        return true;
    if (mJobPending || mWorkPending)
        return true;
    return AnyPendingWork();
}

bool Palmyre::FinishPreparation(int limitMs)
{
    using Clock = std::chrono::steady_clock;
    if (!HasPreparationStep()) {
        mPreparationStalled = false;
        return true;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(mPreparationStalled ? 20 : limitMs);
    while (HasPreparationStep()) {
        if (mWorker->IsBusy())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        else
            DispatchJobs();
        if (Clock::now() >= deadline && HasPreparationStep()) {
            mPreparationStalled = true;
            mWorker->ReportPreparationTimeout();
            return false;
        }
    }
    mPreparationStalled = false;
    return true;
}

// Any poly voice of the voice, not only its current one: a player whose
// envelope still runs reads the buffers that a completion would hand back
// to the worker.
bool Palmyre::IsVoiceSounding(uint32_t v) const
{
    if (v >= kNumVoices)
        return false;
    if (mVoices[v].currentPolyVoice >= 0)
        return true;
    const uint32_t first = v * kPolyVoicesPerVoice;
    for (uint32_t p = first; p < first + mPolyCapacity[v]; ++p)
        if (mPolyVoices[p].envelope.GetState() != Envelope::kIdle)
            return true;
    return false;
}

void Palmyre::CompleteJob()
{
    SampleWorker& job = *mWorker;
    // Completed once: a block that starts no new job must not take the same
    // results again.
    mJobPending = false;
    const uint32_t v = job.GetVoiceIndex();
    if (v >= kNumVoices)
        return;
    VoiceParams& vp = mVoiceParams[v];
    VoiceChannel& voice = mVoices[v];
    mViews[v].ready.store(0);

    switch (job.GetJob()) {
    case SampleWorker::kJobCompute: {
        job.TakeLoadedSample(vp.GetLeftSample(), vp.GetRightSample());
        std::memset(voice.audioSamplePath, 0, kPathSize);
        char* result = job.GetComputedPath();
        std::memcpy(voice.audioSamplePath, result, strnlen(result, kPathSize - 1));
        std::memset(result, 0, kPathSize);
        vp.SetParameter(VoiceSlot::kEditMode, 0.0f);
        vp.SetParameter(VoiceSlot::kStereo, 0.0f);
        vp.SetParameter(VoiceSlot::kADHPOnOff, 0.0f);
        vp.SetParameter(VoiceSlot::kADLPOnOff, 0.0f);
        vp.SetParameter(VoiceSlot::kFs, vp.GetParameter(VoiceSlot::kTimeSynthesisFs));
        for (uint32_t slot : {VoiceSlot::kADHPOnOff, VoiceSlot::kADLPOnOff, VoiceSlot::kEditMode, VoiceSlot::kStereo})
            PushOutputParameter(VoiceParamId(v, slot), 0.0f);
        PushOutputParameter(VoiceParamId(v, VoiceSlot::kFs), vp.GetParameter(VoiceSlot::kFs));
        if (!IsGated())
            PushOutputData(Id::kAudioSamplePath + v, kPathSize, voice.audioSamplePath);
        PublishVoiceSample(v, 1, false, job.GetRate());
        break;
    }
    case SampleWorker::kJobAnalyse: {
        // The analysis results enter the voice here, on the audio thread,
        // rather than while the worker runs.
        job.TakeOutput(vp.GetComputedSample());
        job.TakeCoefficients(vp.GetHarmonicWeights());
        if (job.HasAnalysisPoints()) {
            std::copy(job.GetAnalysisPoints().begin(), job.GetAnalysisPoints().end(), vp.GetPoints(0));
            for (uint32_t h = 0; h < kNumHarmonics; ++h)
                vp.SetPlainValueSilently(VoiceSlot::kLastActivePoint + h, job.GetLastActivePoints()[h]);
        }
        vp.SetParameter(VoiceSlot::kEditMode, 0.5f);
        PushOutputParameter(VoiceParamId(v, VoiceSlot::kEditMode), 0.5f);
        vp.SetParameter(VoiceSlot::kTimeSynthesisFs, vp.GetParameter(VoiceSlot::kFs));
        PushOutputParameter(VoiceParamId(v, VoiceSlot::kTimeSynthesisFs), vp.GetParameter(VoiceSlot::kTimeSynthesisFs));
        for (uint32_t h = 0; h < kNumHarmonics; ++h)
            PublishHarmonic(v, h);
        QueueSegmentCount(v);
        std::memset(voice.wavetableVoicePath, 0, kPathSize);
        std::memcpy(voice.wavetableVoicePath, HarmonicCycles::kSineFile, std::strlen(HarmonicCycles::kSineFile) + 1);
        if (!IsGated())
            PushOutputData(Id::kWavetableVoicePath + v, kPathSize, voice.wavetableVoicePath);
        PublishAddSynthState();
        PublishVoiceSample(v, 1, true, -1.0f);
        break;
    }
    case SampleWorker::kJobWavetable:
        job.TakeBasisTable(vp.GetHarmonicCycles());
        RebuildEvolutionProfile(v, true);
        RepublishSampleView(v);
        PublishHarmonicView();
        PublishComputedSample(v);
        break;
    case SampleWorker::kJobClear:
    case SampleWorker::kJobScale: {
        const uint32_t before = vp.SegmentCount();
        job.TakeOutput(vp.GetComputedSample());
        job.TakeCoefficients(vp.GetHarmonicWeights());
        if (job.GetJob() == SampleWorker::kJobScale && vp.SegmentCount() > 0) {
            // The envelopes keep their place in time over the new length;
            // what now falls beyond the end is cut at time 1.
            TimeSynthesis::RescaleTimes(vp, static_cast<float>(before) / static_cast<float>(vp.SegmentCount()));
        }
        for (uint32_t h = 0; h < kNumHarmonics; ++h)
            PublishHarmonic(mEditVoice, h);
        if (v == mEditVoice)
            PublishAddSynthState();
        RepublishSampleView(v);
        vp.SetComputedChanged(true);
        mPendingWork[v] |= Work::kTimeSynthesis;
        break;
    }
    case SampleWorker::kJobTimeSynthesis:
        PublishComputedSample(v);
        break;
    default: {
        if (voice.audioSamplePath[0] == '\0')
            break;
        job.TakeLoadedSample(vp.GetLeftSample(), vp.GetRightSample());
        vp.SetParameter(VoiceSlot::kStereo, job.IsStereo() ? 1.0f : 0.0f);
        const uint32_t kind = job.GetJob();
        const VoiceFile::Image& image = job.GetVoiceImage();
        if (job.IsVoiceFile() && kind != SampleWorker::kJobReload && image.voiceOpened) {
            const VoiceFile::Context context{vp, mMainMixer, mAuxMixer, static_cast<int>(v)};
            if (VoiceFile::ApplyImage(image, context))
                PublishVoiceParameters(v);
        }
        PushOutputParameter(VoiceParamId(v, VoiceSlot::kStereo), vp.GetParameter(VoiceSlot::kStereo));
        // A combined load and reload is tuned like either of them: the sample
        // was brought to the detected rate, so "Fs" must follow.
        if (job.IsAutoset() && !job.IsVoiceFile()) {
            if (vp.GetParameterValue(VoiceSlot::kFs) != job.GetTargetRate())
                vp.SetParameterValue(VoiceSlot::kFs, job.GetTargetRate());
            PushOutputParameter(VoiceParamId(v, VoiceSlot::kFs), vp.GetParameter(VoiceSlot::kFs));
        }
        const bool computed = vp.GetStep(VoiceSlot::kEditMode) == 1;
        PublishVoiceSample(v, kind == SampleWorker::kJobReload ? 0 : 1, computed, job.GetRate());
        break;
    }
    }
    // Whatever the job, the view never stays closed or points at storage
    // that went back to the worker.
    if (mViews[v].ready.load() == 0)
        RepublishSampleView(v);
}

// The voice whose job goes first: one that notes wait for, then one that
// can play (it has a sample or computes its sound), then any other. Jobs are
// handed out one per engine block at most, so the order decides how soon a
// waiting note sounds.
uint32_t Palmyre::NextJobVoice() const
{
    for (uint32_t i = 0; i < mWaitingCount; ++i) {
        const int32_t v = mWaiting[i].voice;
        if (v >= 0 && mPendingWork[static_cast<uint32_t>(v)] != 0)
            return static_cast<uint32_t>(v);
    }
    uint32_t any = kNumVoices;
    for (uint32_t v = 0; v < kNumVoices; ++v) {
        if (mPendingWork[v] == 0)
            continue;
        if (mVoices[v].audioSamplePath[0] != '\0' || mVoiceParams[v].GetStep(VoiceSlot::kEditMode) != 0)
            return v;
        if (any == kNumVoices)
            any = v;
    }
    return any;
}

void Palmyre::StartNextJob()
{
    const uint32_t v = NextJobVoice();
    if (v == kNumVoices) {
        mJobPending = false;
        return;
    }
    VoiceChannel& voice = mVoices[v];
    uint32_t& w = mPendingWork[v];
    VoiceParams& vp = mVoiceParams[v];
    if (w & (Work::kLoadSample | Work::kReloadSample)) {
        const uint32_t kind = w & (Work::kLoadSample | Work::kReloadSample);
        w &= ~(Work::kLoadSample | Work::kReloadSample);
        if (voice.audioSamplePath[0] != '\0')
            StartSampleLoadJob(v, kind);
        else
            mJobPending = false;
    } else if (w & Work::kCompute) {
        w &= ~Work::kCompute;
        StartComputeJob(v);
    } else if (w & Work::kAnalyse) {
        w &= ~Work::kAnalyse;
        if (!IsGated()) {
            mWorker->RequestJob(SampleWorker::kJobAnalyse, v, &vp, mTempo, nullptr, 0, false, 0);
            mJobPending = true;
        }
    } else if (w & Work::kClearSegments) {
        w &= ~Work::kClearSegments;
        mWorker->RequestJob(SampleWorker::kJobClear, v, &vp, mTempo, nullptr, 0, false, voice.pendingSegments);
        mJobPending = true;
    } else if (w & Work::kScaleSegments) {
        w &= ~Work::kScaleSegments;
        mWorker->RequestJob(SampleWorker::kJobScale, v, &vp, mTempo, nullptr, 0, false, voice.pendingSegments);
        mJobPending = true;
    } else if (w & Work::kWavetable) {
        w &= ~(Work::kWavetable | Work::kTimeSynthesis);
        StartWavetableJob(v);
    } else if (w & Work::kTimeSynthesis) {
        w &= ~Work::kTimeSynthesis;
        StartTimeSynthesisJob(v);
    } else {
        w = 0;
    }
}

void Palmyre::StartSampleLoadJob(uint32_t k, uint32_t kind)
{
    VoiceParams& vp = mVoiceParams[k];
    auto on = [&vp](uint32_t slot) { return vp.GetNumParameters() <= slot || vp.GetStep(slot) != 0; };
    const float bitDepth = mBitCrushResample ? vp.GetParameterValue(VoiceSlot::kBitDepth) + 1.0f : 0.0f;
    mWorker->Request(mVoices[k].audioSamplePath, kPathSize, k, bitDepth, vp.GetParameter(VoiceSlot::kADLPCutoff),
                     vp.GetParameter(VoiceSlot::kADHPCutoff), vp.GetStep(VoiceSlot::kADLPOnOff) == 0,
                     vp.GetStep(VoiceSlot::kADHPOnOff) == 0, vp.GetParameterValue(VoiceSlot::kFs),
                     on(VoiceSlot::kAutoset), on(VoiceSlot::kReverse), on(VoiceSlot::kInvert),
                     vp.GetParameterValue(VoiceSlot::kGain), mResamplingQuality, kind);
    mJobPending = true;
}

void Palmyre::StartWavetableJob(uint32_t k)
{
    VoiceParams& vp = mVoiceParams[k];
    RenderVoiceHarmonics(k);
    const bool normalise =
        vp.GetNumParameters() <= VoiceSlot::kNormalizeTimeSynth || vp.GetStep(VoiceSlot::kNormalizeTimeSynth) != 0;
    mWorker->RequestJob(SampleWorker::kJobWavetable, k, &vp, mTempo, mVoices[k].wavetableVoicePath, kPathSize,
                        normalise, 0);
    mJobPending = true;
}

void Palmyre::StartComputeJob(uint32_t k)
{
    VoiceParams& vp = mVoiceParams[k];
    const int mode = vp.GetStep(VoiceSlot::kEditMode);
    if (IsGated() || (mode != 1 && mode != 2))
        return;
    mWorker->RequestJob(SampleWorker::kJobCompute, k, &vp, mTempo, nullptr, 0, false, 0);
    mJobPending = true;
}

void Palmyre::StartTimeSynthesisJob(uint32_t k)
{
    VoiceParams& vp = mVoiceParams[k];
    const uint32_t first = k * kPolyVoicesPerVoice;
    for (uint32_t p = first; p < first + mPolyCapacity[k]; ++p)
        ReleasePolyVoice(p, kReleaseShort, true);
    RenderVoiceHarmonics(k);
    const bool normalise =
        vp.GetNumParameters() <= VoiceSlot::kNormalizeTimeSynth || vp.GetStep(VoiceSlot::kNormalizeTimeSynth) != 0;
    mWorker->RequestJob(SampleWorker::kJobTimeSynthesis, k, &vp, mTempo, nullptr, 0, normalise, 0);
    mJobPending = true;
}

void Palmyre::RenderVoiceHarmonics(uint32_t voice)
{
    // Only the harmonics whose breakpoints were edited: the others keep the
    // weights the voice holds (from its voice file, an analysis or a resize).
    uint32_t& edited = mVoices[voice].editedHarmonics;
    if (edited == 0)
        return;
    VoiceParams& vp = mVoiceParams[voice];
    const uint32_t segments = vp.SegmentCount();
    for (uint32_t h = 0; h < kNumHarmonics; ++h)
        if (edited & (1u << h))
            TimeSynthesis::RenderHarmonic(vp, h, segments);
    edited = 0;
}

void Palmyre::PublishComputedSample(uint32_t v)
{
    if (v >= kNumVoices || mWorker->IsBusy())
        return;
    VoiceParams& vp = mVoiceParams[v];
    mViews[v].ready.store(0);
    mWorker->TakeOutput(vp.GetComputedSample());
    if (vp.GetStep(VoiceSlot::kEditMode) != 1) {
        RepublishSampleView(v);
        return;
    }
    PublishVoiceSample(v, vp.IsComputedChanged() ? 1 : 0, true, -1.0f);
    vp.SetComputedChanged(false);
}

void Palmyre::RepublishSampleView(uint32_t v)
{
    if (v > kPreviewVoice)
        return;
    const VoiceParams& vp = mVoiceParams[v];
    const bool computed = vp.GetStep(VoiceSlot::kEditMode) == 1;
    const std::vector<float>& samples = computed ? vp.GetComputedSample() : vp.GetLeftSample();
    SampleView& view = mViews[v];
    view.ready.store(0);
    view.reserved = 0;
    view.newContent = 0;
    view.count = static_cast<int64_t>(samples.size());
    view.samples = samples.data();
    view.lengthInSegments = static_cast<float>(samples.size()) / 128.0f;
    view.ready.store(1);
}

} // namespace Norvane::PalmyreEngine
