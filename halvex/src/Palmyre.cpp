#include "Palmyre.h"

#include "CLog.h"
#include "MeterTools.h"
#include "ParameterSlots.h"
#include "TimeSynthesisJob.h"

#include <cmath>

namespace Norvane::PalmyreEngine {

namespace {

constexpr float kPi = 3.14159265f;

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
      mPolyVoices(std::make_unique<PolyVoice[]>(kNumPolyVoices)), mMasterVolume(LevelSlot("master_volume_param")),
      mPreviewLevel(LevelSlot("Voice99_Mixer_MainLevel")), mPreviewPan(LinearSlot("Voice99_Mixer_Paning", -0.5f, 0.5f))
{
    ClearPackets(mOutParams, mOutData);

    for (auto& voice : mVoices)
        for (auto& g : voice.generators) {
            DefineGeneratorSlots(g);
            g.SetRandomGenerator(&mRandom);
        }
    for (uint32_t p = 0; p < kNumPolyVoices; ++p) {
        PolyVoice& pv = mPolyVoices[p];
        for (uint32_t g = 0; g < kNumGenerators; ++g) {
            DefineGeneratorSlots(pv.generators[g]);
            pv.generators[g].SetRandomGenerator(&mRandom);
            pv.generatorRefs[g] = &pv.generators[g];
        }
    }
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
    for (auto& voice : mVoices)
        voice.changedSources = (1u << kNumSources) - 1u;

    ForEachEffectSlot([](BaseFx& slot) { slot.SetDeferredPreparation(true); });
    mWorker = std::make_unique<SampleWorker>();
    mWorker->SetAnalysisFunction(&RunTimeSynthesisAnalysis, nullptr);
    mVoiceParams[kPreviewVoice].SetPreviewLock(true);
    for (uint32_t v = 0; v < kNumInstrumentVoices; ++v) {
        MonoHarmonicsProfileNotifier& notifier = mProfiles->VoiceNotifier(v);
        notifier.SetObservedVoice(&mVoiceParams[v]);
        notifier.Attach(mVoiceParams[v].GetObservers());
    }
}

Palmyre::~Palmyre()
{
    mWorker.reset();
    Disconnect();
}

void Palmyre::Disconnect()
{
    for (uint32_t p = 0; p < kNumPolyVoices; ++p) {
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
        mProfiles->PolyNotifier(p).Detach();
    }
}

void Palmyre::OnPrepare(float sampleRate, uint32_t blockSize)
{
    if (!(sampleRate > 0.0f)) {
        NV_LOG("dsp", kLogWarning,
               "You're trying to set sample rate to 0, which is not supported. We automatically force sample rate to "
               "44100");
        sampleRate = 44100.0f;
    }
    mSampleRate = sampleRate;
    // The slots are prepared here; a hand-out of theirs still on the worker
    // finishes first.
    if (mEffectsJobPending) {
        while (!mWorker->WaitIdle(1000)) {
        }
        CompleteEffectsJob();
    }
    for (uint32_t p = 0; p < kNumPolyVoices; ++p) {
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
    for (uint32_t p = 0; p < kNumPolyVoices; ++p) {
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

    mMeterWeight = 1.0f / (kMeterTimeConstant * sampleRate);
    mMeterDecay = std::exp(-mMeterWeight);
    mDcB = sampleRate / (sampleRate + kPi);
    mDcA = (sampleRate - kPi) / (sampleRate + kPi);
    mDcState[0] = mDcState[1] = 0.0f;
}

void Palmyre::OnReset()
{
    for (auto& voice : mVoices) {
        for (auto& g : voice.generators)
            g.Reset();
        voice.insertFx.Reset();
    }
    for (uint32_t p = 0; p < kNumPolyVoices; ++p) {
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
