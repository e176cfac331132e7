#pragma once
// Send-bus modules whose DSP comes from the shared effects library: the
// library effect (a ModulesT-style class with kParamNames, Open, Init,
// ResetState and Run) presented as an ISendModule.
//
// The adapter pulls the mixer's values itself (bit for bit, as every bus
// module does) and hands the library its own copies: values limited to 0..1
// (a NaN to 0), and for the chorus and the delay the positions that give the
// library the behaviour the bus asks for.
#include "SendEffectTypes.h"
#include "SendModule.h"

#include <Delay.h>
#include <FlangerStereo.h>
#include <MDADegrade.h>
#include <MDADetune.h>
#include <MDARoundPanner.h>
#include <ModulesT.h>
#include <ParamEq.h>
#include <TeagueModularChorus.h>
#include <TubeScreamer808.h>

#include <algorithm>
#include <array>

namespace Norvane::Polyvault {

// How the processor drives a library effect.
enum class LibraryRate {
    // Told the rate at preparation (44100 Hz) and on every rate change.
    kSetByProcessor,
    // Reads the rate from each block record.
    kFromBlock,
};

// The library's inputs from the pulled values: each limited to 0..1.
struct PlainInputs {
    // Lowest rate the effect is told.
    static constexpr float kMinimumRate = 0.0f;

    template <size_t N> static void Adapt(const std::array<float, N>& values, std::array<float, N>& inputs)
    {
        for (size_t k = 0; k < N; ++k)
            inputs[k] = ClampUnit(values[k], 0.0f);
    }
};

// Controls whose middle is the neutral place (the panner's angle and its
// still zone): a NaN gives 0.5 rather than 0.
struct CentredInputs : PlainInputs {
    template <size_t N> static void Adapt(const std::array<float, N>& values, std::array<float, N>& inputs)
    {
        for (size_t k = 0; k < N; ++k)
            inputs[k] = ClampUnit(values[k], 0.5f);
    }
};

// The flanger's LFO (up to 2 Hz) wraps its phase once per sample at most, so
// it is never told a rate at or below its own.
struct FlangerInputs : PlainInputs {
    static constexpr float kMinimumRate = 4.0f;
};

// The bus chorus: "type" 0 gives one voice, 0.5 two and any other value three;
// "rate" is the LFO rate in Hz (the library maps its position to
// 8.46 x + 0.04 Hz, so the adapter gives it the position of that rate).
struct ChorusInputs : PlainInputs {
    using Chorus = dsp::TeagueModularChorus;
    static float TypePosition(float type);
    static float RatePosition(float hertz);
    static void Adapt(const std::array<float, Chorus::kNumParams>& values,
                      std::array<float, Chorus::kNumParams>& inputs);
};

// The bus delay: with "midi sync" on, each side's time parameter also picks
// its tempo division (32 repeats per beat at 0, then 16, 12, ... 0.25 over
// sixteen equal steps); the library reads the division from its sync inputs,
// which the bus does not offer, so the adapter derives them.
struct DelayInputs {
    using Line = dsp::Delay;
    // The library's sync position whose division the time position selects.
    static float SyncPosition(float time);
    static void Adapt(const std::array<float, Line::kNumParams>& values, std::array<float, Line::kNumParams>& inputs);
};

// The frames of silence in and out after which a library effect holds
// nothing above the floor (ISendModule::QuietFramesBeforeSleep); -1 for the
// effects with a clock of their own or whose memory is not known here.
template <class Effect> struct LibrarySleep {
    static int64_t Frames(float /*sampleRate*/) { return -1; }
};
// Filters: a tenth of a second of silence in and out.
template <> struct LibrarySleep<dsp::ParamEq<2>> {
    static int64_t Frames(float sampleRate) { return static_cast<int64_t>(0.1f * sampleRate); }
};
template <> struct LibrarySleep<dsp::TubeScreamer808> {
    static int64_t Frames(float sampleRate) { return static_cast<int64_t>(0.1f * sampleRate); }
};
// The feedback delay: its whole line, and its filters' tenth of a second.
template <> struct LibrarySleep<dsp::Delay> {
    static int64_t Frames(float sampleRate) { return dsp::Delay::kLength + static_cast<int64_t>(0.1f * sampleRate); }
};

template <class Effect, LibraryRate kRate, class Adapter = PlainInputs> class LibraryEffect {
  public:
    // The effect's tail, once half a second has passed since its settings
    // last changed (the library glides some of them); -1 until then.
    int64_t QuietFramesBeforeSleep(float sampleRate) const
    {
        return mFramesSinceChange >= static_cast<int64_t>(0.5f * sampleRate) ? LibrarySleep<Effect>::Frames(sampleRate)
                                                                             : -1;
    }
    bool SettingsUnchanged()
    {
        if (!mParams.Pull())
            return true;
        Adapter::Adapt(mParams.mValues, mInputs);
        mAdapted = true;
        mFramesSinceChange = 0;
        return false;
    }

    static constexpr size_t kCount = Effect::kNumParams;
    static constexpr float kMaxBlockRate = 384000.0f;

    int32_t BindParameter(const char* name, int32_t id, const float* source)
    {
        return mParams.Bind(Effect::kParamNames, name, id, source);
    }
    void Prepare()
    {
        mParams.Clear();
        mInputs.fill(0.0f);
        mEffect.Open();
        // The library reads every parameter from the adapter's copies.
        for (size_t k = 0; k < kCount; ++k) {
            mEffect.mBinding[k] = &mInputs[k];
            mEffect.mBindingIndex[k] = -1;
        }
        mAdapted = false;
        if constexpr (kRate == LibraryRate::kSetByProcessor)
            mEffect.Init(44100.0f);
    }
    void SetSampleRate(float sampleRate)
    {
        if constexpr (kRate == LibraryRate::kSetByProcessor)
            mEffect.Init(std::max(sampleRate, Adapter::kMinimumRate));
    }
    void Reset() { mEffect.ResetState(); }
    bool IsReady() const { return mEffect.mReady; }
    void Run(const float* const* inputs, float* const* outputs, const BlockRecord& block)
    {
        if (mParams.Pull() || !mAdapted) {
            Adapter::Adapt(mParams.mValues, mInputs);
            mAdapted = true;
            mFramesSinceChange = 0;
        }
        mFramesSinceChange += block.frames;
        dsp::RunInfo info;
        info.tempo = block.tempo;
        // Far above any host's rate the degrader's filter formula fails, so a
        // block's rate is taken as at most kMaxBlockRate.
        info.sampleRate = std::min(block.sampleRate, kMaxBlockRate);
        info.frames = block.frames;
        mEffect.Run(inputs, outputs, info);
    }

    Effect& Get() { return mEffect; }
    const ModuleParameters<kCount>& Parameters() const { return mParams; }
    // What the library is given.
    const std::array<float, kCount>& Inputs() const { return mInputs; }

  private:
    Effect mEffect;
    ModuleParameters<kCount> mParams;
    std::array<float, kCount> mInputs{};
    bool mAdapted = false;
    int64_t mFramesSinceChange = 0;
};

// A stereo library effect.
template <class Effect, LibraryRate kRate, class Adapter = PlainInputs> class LibraryModule : public ISendModule {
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
    int64_t QuietFramesBeforeSleep(float sampleRate) const override
    {
        return mEffect.QuietFramesBeforeSleep(sampleRate);
    }
    bool SettingsUnchanged() override { return mEffect.SettingsUnchanged(); }

    Effect& Get() { return mEffect.Get(); }
    LibraryEffect<Effect, kRate, Adapter>& Adapted() { return mEffect; }

  private:
    LibraryEffect<Effect, kRate, Adapter> mEffect;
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

using FlangerModule = LibraryModule<dsp::FlangerStereo, LibraryRate::kSetByProcessor, FlangerInputs>;
using ChorusModule = LibraryModule<dsp::TeagueModularChorus, LibraryRate::kSetByProcessor, ChorusInputs>;
using DelayModule = LibraryModule<dsp::Delay, LibraryRate::kFromBlock, DelayInputs>;
using TS808Module = DualMonoModule<LibraryMonoEffect<dsp::TubeScreamer808, LibraryRate::kSetByProcessor>>;
using DegradeModule = LibraryModule<dsp::MDADegrade, LibraryRate::kFromBlock>;
using ParamEqModule = LibraryModule<dsp::ParamEq<2>, LibraryRate::kSetByProcessor>;

// The pitch detuner of the send buses ("mda-detune"): the shared library's
// detuner on a bus, its values limited to 0..1 like every library effect.
class MDADetune final : public LibraryModule<dsp::MDADetune, LibraryRate::kFromBlock> {
  public:
    using Library = dsp::MDADetune;
    static constexpr auto kParamNames = Library::kParamNames;
    enum Param {
        kDetune = Library::kDetune,
        kLatency = Library::kLatency,
        kOutput = Library::kOutput,
        kMix = Library::kMix
    };

    // Window of "latency": 256, 512, 1024, 2048 or 4096 samples.
    static uint32_t WindowSize(float latency) { return Library::WindowSize(latency); }
    uint32_t CurrentWindowSize() { return Get().CurrentWindowSize(); }
    float Ratio() { return Get().Ratio(); }
    float SmoothedOutput() { return Get().SmoothedOutput(); }
    float SmoothedMix() { return Get().SmoothedMix(); }
};

// The auto-panner of the send buses ("mda-round-panner"): the shared
// library's panner, the mono sum placed at a pan angle that can rotate
// continuously in either direction.
class RoundPanner final : public LibraryModule<dsp::MDARoundPanner, LibraryRate::kFromBlock, CentredInputs> {
  public:
    using Library = dsp::MDARoundPanner;
    static constexpr auto kParamNames = Library::kParamNames;
    enum Param { kPan = Library::kPan, kAuto = Library::kAuto };

    float Angle() { return Get().GetAngle(); }
    float Increment() { return Get().GetIncrement(); }
};

// Creators of the library-backed types, for the registry.
std::unique_ptr<ISendModule> CreateLibraryFlanger(const SendEffectType& type);
std::unique_ptr<ISendModule> CreateLibraryChorus(const SendEffectType& type);
std::unique_ptr<ISendModule> CreateLibraryDelay(const SendEffectType& type);
std::unique_ptr<ISendModule> CreateLibraryTS808(const SendEffectType& type);
std::unique_ptr<ISendModule> CreateLibraryDegrade(const SendEffectType& type);
std::unique_ptr<ISendModule> CreateLibraryParamEq(const SendEffectType& type);

} // namespace Norvane::Polyvault
