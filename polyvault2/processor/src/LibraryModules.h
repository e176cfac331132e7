#pragma once
// Send-bus modules whose DSP comes from the shared effects library: the
// library effect (a ModulesT-style class with kParamNames, Open, Init,
// ResetState and Run) presented as an ISendModule.
#include "SendEffectTypes.h"
#include "SendModule.h"

#include <Delay.h>
#include <FlangerStereo.h>
#include <MDADegrade.h>
#include <ModulesT.h>
#include <ParamEq.h>
#include <TeagueModularChorus.h>
#include <TubeScreamer808.h>

namespace Norvane::Polyvault {

// How the processor drives a library effect.
enum class LibraryRate {
    // Told the rate at preparation (44100 Hz) and on every rate change.
    kSetByProcessor,
    // Reads the rate from each block record.
    kFromBlock,
};

template <class Effect, LibraryRate kRate> class LibraryEffect {
  public:
    int32_t BindParameter(const char* name, int32_t id, const float* source)
    {
        const int k = FindParameterName(Effect::kParamNames.data(), Effect::kParamNames.size(), name);
        if (k < 0)
            return kBindUnknownName;
        mEffect.mBinding[static_cast<size_t>(k)] = source;
        mEffect.mBindingIndex[static_cast<size_t>(k)] = id;
        return kBindOk;
    }
    void Prepare()
    {
        mEffect.Open();
        if constexpr (kRate == LibraryRate::kSetByProcessor)
            mEffect.Init(44100.0f);
    }
    void SetSampleRate(float sampleRate)
    {
        if constexpr (kRate == LibraryRate::kSetByProcessor)
            mEffect.Init(sampleRate);
    }
    void Reset() { mEffect.ResetState(); }
    bool IsReady() const { return mEffect.mReady; }
    void Run(const float* const* inputs, float* const* outputs, const BlockRecord& block)
    {
        dsp::RunInfo info;
        info.tempo = block.tempo;
        info.sampleRate = block.sampleRate;
        info.frames = block.frames;
        mEffect.Run(inputs, outputs, info);
    }

    Effect& Get() { return mEffect; }

  private:
    Effect mEffect;
};

// A stereo library effect.
template <class Effect, LibraryRate kRate> class LibraryModule : public ISendModule {
  public:
    int32_t BindParameter(const char* name, int32_t id, const float* source) override
    {
        return mEffect.BindParameter(name, id, source);
    }
    void Prepare() override { mEffect.Prepare(); }
    void SetSampleRate(float sampleRate) override { mEffect.SetSampleRate(sampleRate); }
    void Reset() override { mEffect.Reset(); }
    bool IsReady() const override { return mEffect.IsReady(); }
    void Process(const float* const* inputs, float* const* outputs, const BlockRecord& block) override
    {
        mEffect.Run(inputs, outputs, block);
    }

    Effect& Get() { return mEffect.Get(); }

  private:
    LibraryEffect<Effect, kRate> mEffect;
};

// One mono instance of a library effect, for DualMonoModule.
template <class Effect, LibraryRate kRate> class LibraryMonoEffect : public LibraryEffect<Effect, kRate> {
  public:
    void Process(const float* input, float* output, const BlockRecord& block)
    {
        const float* inputs[1] = {input};
        float* outputs[1] = {output};
        this->Run(inputs, outputs, block);
    }
};

using FlangerModule = LibraryModule<dsp::FlangerStereo, LibraryRate::kSetByProcessor>;
using ChorusModule = LibraryModule<dsp::TeagueModularChorus, LibraryRate::kFromBlock>;
using DelayModule = LibraryModule<dsp::Delay, LibraryRate::kFromBlock>;
using TS808Module = DualMonoModule<LibraryMonoEffect<dsp::TubeScreamer808, LibraryRate::kSetByProcessor>>;
using DegradeModule = LibraryModule<dsp::MDADegrade, LibraryRate::kFromBlock>;
using ParamEqModule = LibraryModule<dsp::ParamEq<2>, LibraryRate::kSetByProcessor>;

// Creators of the library-backed types, for the registry.
std::unique_ptr<ISendModule> CreateLibraryFlanger(const SendEffectType& type);
std::unique_ptr<ISendModule> CreateLibraryChorus(const SendEffectType& type);
std::unique_ptr<ISendModule> CreateLibraryDelay(const SendEffectType& type);
std::unique_ptr<ISendModule> CreateLibraryTS808(const SendEffectType& type);
std::unique_ptr<ISendModule> CreateLibraryDegrade(const SendEffectType& type);
std::unique_ptr<ISendModule> CreateLibraryParamEq(const SendEffectType& type);

} // namespace Norvane::Polyvault
