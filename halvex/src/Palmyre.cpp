/*
 * Sets up the engine's parts, prepares and resets them, and keeps poly voices only for the voices
 * that need them. NeededPolyVoices states the demand and mPolyCapacity what is built.
 * StartPolyVoiceJob moves surplus poly voices into the shared record mPolyBuild and asks the
 * worker to run RunPolyVoiceJob, which frees and builds there; CompletePolyVoiceJob then installs
 * the results. While mPolyJobPending is set the record belongs to the job, so code that needs it
 * first calls WaitForTaskJobs. ResizePolyVoicesNow does the same work directly during preparation.
 */
#include "Palmyre.h"

#include "CLog.h"
#include "MeterTools.h"
#include "ParameterSlots.h"
#include "TimeSynthesisJob.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Norvane::PalmyreEngine {

namespace {

constexpr float kPi = 3.14159265f;

// A slot of count steps takes the values 0 to count - 1, so 17 gives 0 to 16.
void SetStepped(dsp::UnitModule& module, uint32_t index, int count)
{
    module.GetParameterSlot(index).SetCurve(dsp::kCurveStepped, 0.0f, static_cast<float>(count - 1), 1.0f);
}

// The engine's definitions of the generator base slots of its generators.
void DefineGeneratorSlots(VoiceGenerator& g)
{
    SetStepped(g, 0, 2);
    SetStepped(g, 1, 3);
    SetStepped(g, 2, 2);
    g.GetParameterSlot(3).SetCurve(dsp::kCurvePower, 0.1f, 20.0f, 5.0f);
    SetStepped(g, 4, 17);
    SetStepped(g, 5, 2);
    SetStepped(g, 7, 16);
}

// Slots 0 to 5 of the chain and of each pattern.
void DefineRunSlots(dsp::UnitModule& m)
{
    SetStepped(m, 0, 2);
    SetStepped(m, 1, 4);
    SetStepped(m, 2, 2);
    m.GetParameterSlot(3).SetCurve(dsp::kCurvePower, 40.0f, 300.0f, 3.0f);
    SetStepped(m, 4, 7);
    SetStepped(m, 5, 2);
}

void ClearPackets(std::array<Processor::ParameterPacket, Palmyre::kMaxOutputParameters>& params,
                  std::array<Processor::ParamDataPacket, Palmyre::kMaxOutputData>& data)
{
    for (auto& p : params)
        p = {0xFFFFFFFFu, 0, 0.0f};
    for (auto& d : data)
        d = {0xFFFFFFFFu, 0, 0, nullptr};
}

} // namespace

Palmyre::Palmyre()
    : dsp::Module("Palmyre", 0, 2), mProfiles(std::make_unique<HarmonicProfiles>()), mRandom(5489u),
      mPolyBuild(std::make_unique<PolyVoiceBuild>()), mMasterVolume(LevelSlot("master_volume_param")),
      mPreviewLevel(LevelSlot("Voice99_Mixer_MainLevel")), mPreviewPan(LinearSlot("Voice99_Mixer_Paning", -0.5f, 0.5f))
{
    ClearPackets(mOutParams, mOutData);

    for (auto& voice : mVoices)
        for (auto& g : voice.generators) {
            DefineGeneratorSlots(g);
            g.SetRandomGenerator(&mRandom);
        }
    // Instrument voices get their poly voices once they can play; the
    // preview voice's two are built with the engine.
    mPolyTargetLevel.fill(std::numeric_limits<float>::quiet_NaN());
    // Must be set before the first BuildPolyVoice, which hands this pointer to the new generators.
    // Later jobs find it in the same record.
    mPolyBuild->random = &mRandom;
    for (uint32_t p = kPreviewPolyVoice; p < kPreviewPolyVoice + 2; ++p) {
        mPolyVoices.Slot(p) = BuildPolyVoice(*mPolyBuild);
        mProfiles->SetPolyHarmonics(p, &mPolyVoices[p].harmonics);
    }
    // NeededPolyVoices also answers 2 for the preview voice, so its demand and capacity agree from
    // the start.
    mPolyCapacity[kPreviewVoice] = 2;
    DefineRunSlots(mChain);
    SetStepped(mChain, PalmyreChain::kCurrentSequencerEdited, 8);
    SetStepped(mChain, PalmyreChain::kSequencerNextToEdit, 8);
    for (uint32_t i = 0; i < kNumPatterns; ++i) {
        PalmyreSequencer& pattern = mChain.GetSequencer(i);
        DefineRunSlots(pattern);
        SetStepped(pattern, PalmyreSequencer::kCurrentStep, 32);
        pattern.GetParameterSlot(PalmyreSequencer::kPositionInStep).SetCurve(dsp::kCurveLinear, 0.0f, 1.0f, 1.0f);
        pattern.GetParameterSlot(PalmyreSequencer::kNbStepsBeforeReset).SetCurve(dsp::kCurveLinear, 1.0f, 512.0f, 1.0f);
        pattern.SetParameter(PalmyreSequencer::kOnOff, 1.0f);
    }
    // Defining the curves put the values at their minimum; the chain starts on.
    mChain.SetParameter(PalmyreChain::kOnOff, 1.0f);

    for (uint32_t v = 0; v < mViews.size(); ++v) {
        SampleView& view = mViews[v];
        view.self = &view;
        view.index = static_cast<uint8_t>(v <= kPreviewVoice ? v : 0);
        const bool harmonic = v > kPreviewVoice;
        view.ready.store(harmonic ? 1 : 0);
    }
    // Sets one bit per source, so that every source counts as changed at the start; three sources
    // would give binary 111.
    for (auto& voice : mVoices)
        voice.changedSources = (1u << kNumSources) - 1u;

    ForEachEffectSlot([](BaseFx& slot) { slot.SetDeferredPreparation(true); });
    mWorker = std::make_unique<SampleWorker>();
    mWorker->SetAnalysisFunction(&RunTimeSynthesisAnalysis, nullptr);
    mVoiceParams[kPreviewVoice].SetPreviewLock(true);
    // The observed voice is what lets a notifier accept changes, and its cycles are the ones the
    // wave is summed from.
    for (uint32_t v = 0; v < kNumInstrumentVoices; ++v) {
        MonoHarmonicsProfileNotifier& notifier = mProfiles->VoiceNotifier(v);
        notifier.SetObservedVoice(&mVoiceParams[v]);
        notifier.Attach(mVoiceParams[v].GetObservers());
    }
}

Palmyre::~Palmyre()
{
    // The worker goes first: its poly voice job reaches this engine and its build record through a
    // plain pointer.
    mWorker.reset();
    Disconnect();
}

void Palmyre::Disconnect()
{
    for (uint32_t p = 0; p < kNumPolyVoices; ++p)
        if (mPolyVoices.Has(p))
            DetachPolyVoice(p);
}

// Must run before a poly voice leaves its slot. It cuts the links in both directions, those its
// parts hold and those other observers hold to its parameters, and clears the store's pointer, so
// that Compute returns early instead of reaching into a poly voice that is gone.
void Palmyre::DetachPolyVoice(uint32_t p)
{
    PolyVoice& pv = mPolyVoices[p];
    pv.params.Detach();
    pv.params.GetObservers().DetachAll();
    pv.portamento.Detach();
    pv.vibrato.Detach();
    pv.players[0].Detach();
    pv.players[1].Detach();
    pv.envelope.Detach();
    pv.filters[0].Detach();
    pv.filters[1].Detach();
    for (auto& g : pv.generators)
        g.Detach();
    mProfiles->PolyNotifier(p).Detach();
    mProfiles->SetPolyHarmonics(p, nullptr);
}

uint32_t Palmyre::NeededPolyVoices(uint32_t k) const
{
    if (k == kPreviewVoice)
        return 2;
    if (k >= kNumVoices)
        return 0;
    const VoiceParams& vp = mVoiceParams[k];
    // In edit mode 0 a voice without a sample path needs no poly voices. In other modes the path
    // does not matter.
    if (vp.GetStep(VoiceSlot::kEditMode) == 0 && mVoices[k].audioSamplePath[0] == '\0')
        return 0;
    return std::min(vp.GetPolyphony(), kPolyVoicesPerVoice);
}

// Polyphony can change before the poly voices follow it: a polyphony of 8 with 4 built gives 4,
// and a polyphony of 2 with 4 built gives 2.
uint32_t Palmyre::UsablePolyVoices(uint32_t k) const
{
    return std::min(mVoiceParams[k].GetPolyphony(), mPolyCapacity[k]);
}

// A poly voice in the state the engine's set-up and reset leave one in.
std::unique_ptr<PolyVoice> Palmyre::BuildPolyVoice(const PolyVoiceBuild& build)
{
    // Rate, block size and state come from the record and not from the engine, so this can run on
    // the worker as well as during set-up.
    auto pv = std::make_unique<PolyVoice>();
    for (uint32_t g = 0; g < kNumGenerators; ++g) {
        DefineGeneratorSlots(pv->generators[g]);
        pv->generators[g].SetRandomGenerator(build.random);
        // These pointers lead into the same heap object. They stay valid because only the owning
        // pointer is moved between record and slot, not the poly voice itself.
        pv->generatorRefs[g] = &pv->generators[g];
    }
    // Preparation takes precedence over the reset; the reset branch serves an engine that was
    // reset but not yet prepared.
    if (build.prepare) {
        for (auto& g : pv->generators)
            g.Prepare(build.sampleRate, build.blockSize);
        for (auto& f : pv->filters)
            f.Prepare(build.sampleRate, build.blockSize);
        pv->envelope.Prepare(build.sampleRate, build.blockSize);
        pv->portamento.Prepare(build.sampleRate, build.blockSize);
        pv->vibrato.Prepare(build.sampleRate, build.blockSize);
        for (auto& player : pv->players)
            player.Prepare(build.sampleRate, build.blockSize);
    } else if (build.reset) {
        for (auto& g : pv->generators)
            g.Reset();
        pv->portamento.Reset();
        pv->vibrato.Reset();
        pv->envelope.Reset();
        for (auto& f : pv->filters)
            f.Reset();
        for (auto& player : pv->players)
            player.Reset();
    }
    return pv;
}

// What a poly voice built now must be prepared or reset for.
void Palmyre::SetBuildState(PolyVoiceBuild& build) const
{
    // Copies, so that a running job keeps the settings of its request even when OnPrepare stores a
    // new sample rate before waiting for it.
    build.sampleRate = mSampleRate;
    build.blockSize = mBlockSize;
    build.prepare = mPrepared;
    build.reset = mWasReset;
}

// Puts a built poly voice in its slot with the last level that slot was given.
void Palmyre::InstallPolyVoice(uint32_t p, std::unique_ptr<PolyVoice> pv)
{
    // The slot is filled first because the store is then given the address of the harmonics inside
    // it. A target level of NaN means none was given yet, and the poly voice keeps the one it was
    // built with.
    mPolyVoices.Slot(p) = std::move(pv);
    // A new poly voice's wave is computed before it is played.
    mProfiles->SetPolyHarmonics(p, &mPolyVoices[p].harmonics);
    mProfiles->PolyNotifier(p).MarkUpdate();
    if (!std::isnan(mPolyTargetLevel[p]))
        mPolyVoices[p].params.SetParameter(PolySlot::kTargetLevel, mPolyTargetLevel[p]);
}

// Poly voices of a voice beyond `keep` may go once none of them sounds or is
// followed by the voice.
bool Palmyre::MayRetirePolyVoices(uint32_t k, uint32_t keep) const
{
    // Poly voices of voice k are numbered from k x kPolyVoicesPerVoice. If that constant were 8,
    // voice 2 keeping 3 would have to be clear of everything from number 19 up.
    const uint32_t start = k * kPolyVoicesPerVoice;
    const VoiceChannel& voice = mVoices[k];
    if (voice.currentPolyVoice >= static_cast<int64_t>(start + keep))
        return false;
    for (uint32_t i = 0; i < voice.heldCount; ++i)
        if (voice.heldNotes[i].polyVoice >= static_cast<int64_t>(start + keep))
            return false;
    // Stops at the capacity because slots beyond it hold nothing. A poly voice that is no longer
    // active still blocks while its envelope has not reached idle.
    for (uint32_t p = start + keep; p < start + mPolyCapacity[k]; ++p)
        if (mPolyVoices[p].params.active || mPolyVoices[p].envelope.GetState() != Envelope::kIdle)
            return false;
    return true;
}

bool Palmyre::MayFreeReleasedSamples(uint32_t k) const
{
    // One filled channel is enough, but the voice must have stopped sounding before its released
    // samples are given up.
    const auto& released = mReleasedSamples[k];
    return (!released[0].empty() || !released[1].empty()) && !IsVoiceSounding(k);
}

// Looks for growth only; a surplus of poly voices alone does not count as wanted.
bool Palmyre::PolyVoicesWanted() const
{
    for (uint32_t k = 0; k < kNumInstrumentVoices; ++k)
        if (NeededPolyVoices(k) > mPolyCapacity[k])
            return true;
    return false;
}

bool Palmyre::StartPolyVoiceJob()
{
    // There is one worker and one build record, so a job starts only when nothing else is pending.
    // True is returned only if the worker took the task.
    if (mJobPending || mEffectsJobPending || mPolyJobPending || mWorker->GetState() != SampleWorker::kIdle)
        return false;
    PolyVoiceBuild& build = *mPolyBuild;
    // Kept for a refused request, because the loop lowers capacities before the worker is asked.
    std::array<uint32_t, kNumVoices> before = mPolyCapacity;
    bool any = false;
    for (uint32_t k = 0; k < kNumInstrumentVoices; ++k) {
        const uint32_t need = NeededPolyVoices(k);
        const uint32_t capacity = mPolyCapacity[k];
        // The job builds the range from..to, and equal ends mean nothing to build. A capacity of 2
        // and a need of 5 give 2..5, which fills the voice's poly voices 2, 3 and 4.
        build.from[k] = build.to[k] = capacity;
        if (need > capacity) {
            build.to[k] = need;
            any = true;
        } else if (need < capacity && MayRetirePolyVoices(k, need)) {
            const uint32_t start = k * kPolyVoicesPerVoice;
            for (uint32_t p = start + need; p < start + capacity; ++p) {
                // Links are cut on this thread, while moving the owning pointer leaves the
                // destruction to the worker.
                DetachPolyVoice(p);
                build.retired[p] = std::move(mPolyVoices.Slot(p));
            }
            // A smaller capacity holds at once, as the slots are already empty; a larger one waits
            // until the new poly voices are installed.
            mPolyCapacity[k] = build.from[k] = build.to[k] = need;
            any = true;
        }
        if (MayFreeReleasedSamples(k)) {
            // Exchanges with the record's empty vectors: nothing is freed here.
            for (uint32_t c = 0; c < 2; ++c)
                build.releasedSamples[k][c].swap(mReleasedSamples[k][c]);
            any = true;
        }
    }
    if (!any)
        return false;
    // Filled in before the request, since the worker may begin as soon as it accepts the task.
    SetBuildState(build);
    if (mWorker->RequestTask(&Palmyre::RunPolyVoiceJob, this) != SampleWorker::kIdle) {
        for (uint32_t p = 0; p < kNumPolyVoices; ++p)
            if (build.retired[p]) {
                mPolyVoices.Slot(p) = std::move(build.retired[p]);
                mProfiles->SetPolyHarmonics(p, &mPolyVoices[p].harmonics);
            }
        for (uint32_t k = 0; k < kNumInstrumentVoices; ++k)
            for (uint32_t c = 0; c < 2; ++c)
                mReleasedSamples[k][c].swap(build.releasedSamples[k][c]);
        mPolyCapacity = before;
        return false;
    }
    mPolyJobPending = true;
    return true;
}

// Runs on the worker and touches only the build record, not the slots or capacities. Freeing comes
// before building, so the retired poly voices do not take up memory beside the new ones.
void Palmyre::RunPolyVoiceJob(void* engine)
{
    PolyVoiceBuild& build = *static_cast<Palmyre*>(engine)->mPolyBuild;
    for (auto& retired : build.retired)
        retired.reset();
    for (auto& voice : build.releasedSamples)
        for (auto& samples : voice)
            std::vector<float>().swap(samples);
    // Results are stored under their final poly voice number, where CompletePolyVoiceJob picks
    // them up.
    for (uint32_t k = 0; k < kNumVoices; ++k)
        for (uint32_t i = build.from[k]; i < build.to[k]; ++i)
            build.built[k * kPolyVoicesPerVoice + i] = BuildPolyVoice(build);
}

void Palmyre::CompletePolyVoiceJob()
{
    mPolyJobPending = false;
    PolyVoiceBuild& build = *mPolyBuild;
    for (uint32_t k = 0; k < kNumVoices; ++k) {
        const uint32_t start = k * kPolyVoicesPerVoice;
        for (uint32_t i = build.from[k]; i < build.to[k]; ++i) {
            const uint32_t p = start + i;
            InstallPolyVoice(p, std::move(build.built[p]));
        }
        // Raised only after the slots are filled, so UsablePolyVoices does not offer an empty one.
        // Voices without new poly voices keep the capacity they have.
        if (build.to[k] > build.from[k])
            mPolyCapacity[k] = build.to[k];
        // Empties the range, so that a finished build is not installed twice.
        build.from[k] = build.to[k] = 0;
    }
}

// Set-up may allocate: the voices get what they need at once.
void Palmyre::ResizePolyVoicesNow()
{
    // Uses the same record as the worker's job, so no such job may be pending here; OnPrepare
    // waits for it first.
    PolyVoiceBuild& build = *mPolyBuild;
    SetBuildState(build);
    for (uint32_t k = 0; k < kNumInstrumentVoices; ++k) {
        const uint32_t need = NeededPolyVoices(k);
        const uint32_t start = k * kPolyVoicesPerVoice;
        if (need < mPolyCapacity[k] && MayRetirePolyVoices(k, need)) {
            for (uint32_t p = start + need; p < start + mPolyCapacity[k]; ++p) {
                DetachPolyVoice(p);
                mPolyVoices.Slot(p).reset();
            }
            mPolyCapacity[k] = need;
        }
        for (uint32_t p = start + mPolyCapacity[k]; p < start + need; ++p) {
            InstallPolyVoice(p, BuildPolyVoice(build));
        }
        // A surplus that could not be retired yet stays counted: with 4 built, a need of 2 and one
        // of the others still sounding, the capacity remains 4.
        mPolyCapacity[k] = std::max(mPolyCapacity[k], need);
        if (MayFreeReleasedSamples(k))
            for (auto& samples : mReleasedSamples[k])
                std::vector<float>().swap(samples);
    }
}

// Blocks the caller until the worker is idle, then installs what the finished jobs left. With
// neither kind of task pending it returns at once, even if the worker is busy with something else.
void Palmyre::WaitForTaskJobs()
{
    if (!mEffectsJobPending && !mPolyJobPending)
        return;
    while (!mWorker->WaitIdle(1000)) {
    }
    if (mEffectsJobPending)
        CompleteEffectsJob();
    if (mPolyJobPending)
        CompletePolyVoiceJob();
}

void Palmyre::OnPrepare(float sampleRate, uint32_t blockSize)
{
    // Written as a negated comparison so that NaN is caught along with zero and negative rates.
    if (!(sampleRate > 0.0f)) {
        NV_LOG("dsp", kLogWarning,
               "You're trying to set sample rate to 0, which is not supported. We automatically force sample rate to "
               "44100");
        sampleRate = 44100.0f;
    }
    mSampleRate = sampleRate;
    // The slots and poly voices are prepared here; a hand-out of theirs
    // still on the worker finishes first.
    WaitForTaskJobs();
    for (uint32_t p = 0; p < kNumPolyVoices; ++p) {
        if (!mPolyVoices.Has(p))
            continue;
        PolyVoice& pv = mPolyVoices[p];
        pv.params.Detach();
        pv.players[0].Detach();
        pv.players[1].Detach();
    }
    for (auto& voice : mVoices) {
        for (auto& g : voice.generators)
            g.Prepare(sampleRate, blockSize);
        voice.insertFx.Prepare(sampleRate, blockSize);
    }
    // Also reaches poly voices that the wait above has just installed; those were built for the
    // settings in force when their job was requested.
    for (uint32_t p = 0; p < kNumPolyVoices; ++p) {
        if (!mPolyVoices.Has(p))
            continue;
        PolyVoice& pv = mPolyVoices[p];
        for (auto& g : pv.generators)
            g.Prepare(sampleRate, blockSize);
        for (auto& f : pv.filters)
            f.Prepare(sampleRate, blockSize);
        pv.envelope.Prepare(sampleRate, blockSize);
        pv.portamento.Prepare(sampleRate, blockSize);
        pv.vibrato.Prepare(sampleRate, blockSize);
        for (auto& player : pv.players)
            player.Prepare(sampleRate, blockSize);
    }
    mAuxFx.Prepare(sampleRate, blockSize);
    for (auto& fx : mMasterFx)
        fx.Prepare(sampleRate, blockSize);
    mChain.Prepare(sampleRate, blockSize);
    for (uint32_t i = 0; i < kNumPatterns; ++i)
        mChain.GetSequencer(i).Prepare(sampleRate, blockSize);
    mMainMixer.Prepare(sampleRate, blockSize);
    mAuxMixer.Prepare(sampleRate, blockSize);

    // Per-sample meter step: at 48000 Hz the weight is about 0.0000282 and the decay about
    // 0.99997.
    mMeterWeight = 1.0f / (kMeterTimeConstant * sampleRate);
    mMeterDecay = std::exp(-mMeterWeight);
    // Coefficients of a one-pole high-pass at 1 Hz under the bilinear transform. At 48000 Hz they
    // are about 0.999935 and 0.999869, and the filter state starts again from zero.
    mDcB = sampleRate / (sampleRate + kPi);
    mDcA = (sampleRate - kPi) / (sampleRate + kPi);
    mDcState[0] = mDcState[1] = 0.0f;
    // This flag and the block size must be stored before the resize below, which copies them into
    // the build record; otherwise new poly voices would be built unprepared or for the old block
    // size.
    mPrepared = true;
    mBlockSize = blockSize;
    ResizePolyVoicesNow();
}

void Palmyre::OnReset()
{
    for (auto& voice : mVoices) {
        for (auto& g : voice.generators)
            g.Reset();
        voice.insertFx.Reset();
    }
    // Remembered for slots that are empty now: a poly voice built before the first preparation
    // then gets the same reset as those below.
    mWasReset = true;
    for (uint32_t p = 0; p < kNumPolyVoices; ++p) {
        if (!mPolyVoices.Has(p))
            continue;
        PolyVoice& pv = mPolyVoices[p];
        for (auto& g : pv.generators)
            g.Reset();
        pv.portamento.Reset();
        pv.vibrato.Reset();
        pv.envelope.Reset();
        for (auto& f : pv.filters)
            f.Reset();
        for (auto& player : pv.players)
            player.Reset();
    }
    mAuxFx.Reset();
    for (auto& fx : mMasterFx)
        fx.Reset();
    mMainMixer.Reset();
    mAuxMixer.Reset();
    mChain.Reset();
    for (uint32_t i = 0; i < kNumPatterns; ++i)
        mChain.GetSequencer(i).Reset();
}

} // namespace Norvane::PalmyreEngine
