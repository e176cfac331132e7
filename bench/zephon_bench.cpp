// The semi-modular synthesizer's voice modules per block of 44 frames at
// 44.1 kHz, with 1 and 32 voices sounding: one oscillator with all five
// outputs in use, and the voice filter in ladder mode with some resonance on
// a per-frame input, its cutoff held by a constant modulation or moved by an
// audio-rate one.
//
// The whole engine ("Zephon/engine") renders the cabled voice path: the
// keyboard into oscillator 1, its pulse through the ladder filter into the
// amplifier opened by envelope 1, into the mixer, with 0, 1 and 32 notes
// held (no limit of its own; the modules' limits hold).
//
// The processor library as the plug-in loads it (dlopen, its one export),
// at 48 kHz ("Zephon/processor_48k"): the default chunk with the keyboard
// trigger, the hold off, polyphony with 32 voices, the chorus, the delay and
// the spring reverb on; no note, one and 32 keys held. With it a full
// SetState and the voltage processor's SetParameter (eight commands and its
// cable), the worst of the parameter handlers.
//
// The factory Init panel at rest, no key ever pressed ("Zephon/rest_48k"):
// each block rendered (0, the reference of this case) and each block the
// host would skip skipped (1), as the host does once the processor says it
// rests.
//
// Reference in the same run: a one-pole low-pass over one stereo block
// ("Zephon/reference_block"). The summary gives the share of one core per
// second of audio (limits: 0.33 % and 5 % for each).
#include "BenchSummary.h"
#include "LoadedProcessorBench.h"

#include <Processor/IProcessor.h>

#include "zephon/Engine.h"
#include "zephon/Modules.h"
#include "zephon/PatchPoints.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#ifndef PV_ZEPHON_LIBRARY_PATH
#define PV_ZEPHON_LIBRARY_PATH "zephonProcessor.so"
#endif

namespace {

using namespace Norvane::Zephon;

constexpr int32_t kBlock = 44;
constexpr double kBlocksPerSecond = 44100.0 / kBlock;

struct Source {
    std::vector<float> buffer = std::vector<float>(64);
    SignalPort port;
    explicit Source(float scale)
    {
        port.data = buffer.data() + 9;
        port.history = 9;
        port.block = kBlock;
        for (int32_t i = -9; i < kBlock; ++i)
            port.data[i] = scale * std::sin(0.37f * static_cast<float>(i));
    }
};

void OscillatorBench(benchmark::State& state)
{
    const int32_t voices = static_cast<int32_t>(state.range(0));
    auto p = std::make_unique<PatchPoints>();
    p->Init();
    Oscillator& osc = p->oscillators[0];
    for (int32_t v = 0; v < kVoices; ++v) {
        for (int32_t w = 0; w < kOscOutputs; ++w)
            p->AcquireSource(w, v);
        OscillatorCommand c;
        c.voice = v;
        c.frequency = 110.0f * std::pow(2.0f, static_cast<float>(v) / 12.0f);
        c.width = 0.3f;
        osc.Command(c, kOscVoiceSettings);
        c.gateState = v < voices ? Norvane::Tessaly::kGateSounding : Norvane::Tessaly::kGateSilent;
        osc.Command(c, kOscGate);
    }
    for (int32_t i = 0; i < 20; ++i)
        osc.ProcessBlock();
    for (auto _ : state) {
        osc.ProcessBlock();
        benchmark::ClobberMemory();
    }
}

void LadderBench(benchmark::State& state)
{
    const int32_t voices = static_cast<int32_t>(state.range(0));
    const bool audioRate = state.range(1) != 0;
    auto p = std::make_unique<PatchPoints>();
    p->Init();
    MultimodeFilter& f = p->filter;
    std::vector<std::unique_ptr<Source>> in, fm;
    FilterParams fp;
    fp.audio[0] = 1.0f;
    f.SetParams(fp, kFilterAudioAmounts);
    fp.fm[0] = 1.0f;
    f.SetParams(fp, kFilterFmAmounts);
    for (int32_t v = 0; v < kVoices; ++v) {
        p->AcquireSource(kSrcFilter, v);
        in.push_back(std::make_unique<Source>(0.5f));
        fm.push_back(std::make_unique<Source>(0.01f));
        fm.back()->port.constant = audioRate ? 0 : 1;
        p->AttachInput(kDstFilterAudio1, &in.back()->port, v);
        p->AttachInput(kDstFilterFm1, &fm.back()->port, v);
        fp.voice = v;
        fp.type = kFilterLadder;
        fp.cutoff = 800.0f + 50.0f * static_cast<float>(v);
        fp.resonance = 12.0f;
        f.SetParams(fp, kFilterVoice);
        fp.gateState = v < voices ? Norvane::Tessaly::kGateSounding : Norvane::Tessaly::kGateSilent;
        f.SetParams(fp, kFilterGate);
    }
    for (int32_t i = 0; i < 20; ++i)
        f.ProcessBlock();
    for (auto _ : state) {
        f.ProcessBlock();
        benchmark::ClobberMemory();
    }
}

void EngineBench(benchmark::State& state)
{
    const int32_t notes = static_cast<int32_t>(state.range(0));
    const bool withModules = state.range(1) != 0;
    auto e = std::make_unique<ZephonEngine>();
    auto modules = std::make_unique<ZephonModules>();
    ZephonCommand c;
    if (e->Init(c) != 0 || (withModules && modules->Prepare(*e) != 0)) {
        state.SkipWithError("engine init failed");
        return;
    }
    c.sampleRate = 44100.0f;
    e->HandleMessage(c, kCmdSampleRate);
    c.oscIndex = 0;
    c.width = 0.499f;
    c.tune = 1.0f;
    c.coarse = 0.5f;
    c.range = 3;
    e->HandleMessage(c, kCmdOscillator);
    c.amount1 = 1.0f;
    c.amount2 = c.amount3 = c.amount4 = c.amount5 = 0.0f;
    e->HandleMessage(c, kCmdOscillatorModulation);
    c.filterType = kFilterLadder;
    c.cutoff = 2000.0f;
    c.resonance = 12.0f;
    c.notchRatio = 1.0f;
    e->HandleMessage(c, kCmdFilter);
    c.amount1 = 0.0f;
    c.amount2 = 1.0f;
    e->HandleMessage(c, kCmdFilterAudio);
    c.time1 = 5.0f;
    c.time2 = 200.0f;
    c.time3 = 300.0f;
    c.level = 0.7f;
    e->HandleMessage(c, kCmdEnvelope1);
    c.amount1 = 1.0f;
    c.amount2 = c.amount3 = 0.0f;
    c.amount4 = 1.0f;
    c.mode = 0;
    c.flag2 = 1;
    e->HandleMessage(c, kCmdVca);
    c.amount1 = 0.0f;
    c.amount2 = 1.0f;
    c.amount3 = 0.5f;
    e->HandleMessage(c, kCmdMixer);
    c.voiceMode = 2;
    e->HandleMessage(c, kCmdVoiceMode);
    c.voiceCount = 32;
    c.mode = 0;
    e->HandleMessage(c, kCmdVoiceCount);
    const int32_t cables[][2] = {{54, 0}, {3, 19}, {57, 26}, {15, 28}, {16, 31}, {18, 34}};
    for (const auto& cable : cables)
        e->Connect(cable[0], cable[1]);
    if (withModules) {
        // The vibrato LFO on the pitch, chorus, delay and reverb on.
        c.rate = 5.0f;
        c.lfoWidth = 0.5f;
        c.lfoFadeTime = 0.1f;
        c.vibratoDelay = 0.0f;
        c.amount3 = 1.0f;
        c.syncOn = 0;
        e->HandleMessage(c, kCmdLfo);
        c.amount1 = 0.02f;
        e->HandleMessage(c, kCmdVibratoDepth);
        e->Connect(kSrcLfoSine, kDstVibrato);
        c.mode = 1;
        c.dryWet = 0.3f;
        c.chorusRate = 0.5f;
        c.chorusDepth = 0.1f;
        e->HandleMessage(c, kCmdChorus);
        c.delayTimeLeft = 300.0f;
        c.delayTimeRight = 450.0f;
        c.feedbackLeft = c.feedbackRight = 0.4f;
        e->HandleMessage(c, kCmdDelay);
        c.mode = 6;
        c.amount1 = c.amount2 = 0.3f;
        e->HandleMessage(c, kCmdReverb);
    }
    for (int32_t k = 0; k < notes; ++k) {
        c.mode = kNoteOn;
        c.key = 36 + k;
        c.velocity = 100;
        e->HandleMessage(c, kCmdNote);
    }
    std::vector<float> left(kBlock), right(kBlock);
    for (int32_t i = 0; i < 20; ++i)
        e->Render(nullptr, left.data(), right.data());
    for (auto _ : state) {
        e->Render(nullptr, left.data(), right.data());
        benchmark::ClobberMemory();
    }
}

void ReferenceBlock(benchmark::State& state)
{
    std::vector<float> left(kBlock, 0.5f), right(kBlock, -0.5f);
    float zl = 0.0f, zr = 0.0f;
    for (auto _ : state) {
        for (int32_t i = 0; i < kBlock; ++i) {
            zl += (left[static_cast<size_t>(i)] - zl) * 0.1f;
            zr += (right[static_cast<size_t>(i)] - zr) * 0.1f;
            left[static_cast<size_t>(i)] = zl;
            right[static_cast<size_t>(i)] = zr;
        }
        benchmark::ClobberMemory();
    }
}

// The processor from the built library: keyboard trigger, hold off, in tune,
// poly with 32 voices, chorus, delay and spring reverb on.
loadedbench::LoadedProcessor& Loaded()
{
    static loadedbench::LoadedProcessor loaded(PV_ZEPHON_LIBRARY_PATH, "zephonProcessor", kBlock,
                                               [](Norvane::Processor::IProcessor_V3& p) {
                                                   p.SetParameter(126, 1.0f); // CHOIX_TRIGG_ENVELOPPES: the keyboard
                                                   p.SetParameter(172, 1.0f); // KEYBOARD_HOLD off
                                                   p.SetParameter(118, 0.7f); // RANGE_OSC1
                                                   p.SetParameter(253, 0.0f); // MONO_UNI_POLY: poly
                                                   p.SetParameter(254, 1.0f); // NBR_VOICES: 32
                                                   p.SetParameter(260, 1.0f); // TRAPPE_EFFETS
                                                   p.SetParameter(88, 0.3f);  // DRY_WET_CHORUS
                                                   p.SetParameter(91, 0.3f);  // DRY_WET_DELAY
                                                   p.SetParameter(49, 0.5f);  // AMOUNT_LEFT_REVERB
                                                   p.SetParameter(50, 0.5f);  // AMOUNT_RIGHT_REVERB
                                               });
    return loaded;
}

// The factory Init panel: oscillator 1's square through the open low-pass,
// eight voices, the keyboard on the envelopes, velocity on the level.
loadedbench::LoadedProcessor& InitPanel()
{
    static loadedbench::LoadedProcessor loaded(PV_ZEPHON_LIBRARY_PATH, "zephonProcessor", kBlock,
                                               [](Norvane::Processor::IProcessor_V3& p) {
                                                   const std::pair<uint32_t, float> values[] = {
                                                       {126, 1.0f},       // CHOIX_TRIGG_ENVELOPPES
                                                       {83, 0.0f},        // DEPTH_VIBRATO
                                                       {253, 0.0f},       // MONO_UNI_POLY
                                                       {254, 0.7777778f}, // NBR_VOICES
                                                       {118, 0.7f},       // RANGE_OSC1
                                                       {25, 0.8f},        // COARSE_TUNE_FILTER
                                                       {39, 0.4f},        // RELEASE_ENVELOPPE1
                                                       {223, 0.3125f},    // IN_1_VOLTAGE_PROCESSOR
                                                       {231, 0.9375f},    // IN_AM_1_VOLTAGE_PROCESSOR
                                                       {58, 0.5f},        // MIXE_1_2_VOLTAGE_PROCESSOR
                                                       {66, 0.95f},       // AMOUNT_AM_1_VOLTAGE_PROCESSOR
                                                       {210, 0.515625f},  // IN_AUDIO2_MIXER
                                                       {116, 0.616f},     // VOLUME_GENERAL
                                                       {172, 1.0f},       // KEYBOARD_HOLD, last
                                                   };
                                                   for (const auto& [id, value] : values)
                                                       p.SetParameter(id, value);
                                               });
    return loaded;
}

// No key: 200 blocks to settle into rest, then blocks rendered (range 0) or
// skipped whenever the processor rests (range 1).
void RestBench(benchmark::State& state)
{
    loadedbench::LoadedProcessor& l = InitPanel();
    if (!l.Loaded(state))
        return;
    auto* rest = dynamic_cast<Norvane::Processor::IProcessorRest*>(l.processor);
    if (!rest) {
        state.SkipWithError("the processor cannot rest");
        return;
    }
    const bool skip = state.range(0) != 0;
    l.processor->SetState(l.chunk.data(), l.chunk.size());
    for (int32_t i = 0; i < 200; ++i)
        l.Block();
    if (!rest->IsResting()) {
        state.SkipWithError("the Init panel does not rest");
        return;
    }
    int64_t rendered = 0;
    for (auto _ : state) {
        if (skip && rest->IsResting()) {
            rest->SkipBlock(&l.data);
            Norvane::Processor::ParameterPacket* params = nullptr;
            int32_t count = 0;
            l.processor->GetOutputParameters(&params, &count);
        } else {
            l.Block();
            ++rendered;
        }
        benchmark::ClobberMemory();
    }
    if (skip && rendered > 0)
        state.SkipWithError("the Init panel woke while resting");
}

void ProcessorBench(benchmark::State& state) { loadedbench::Run(state, Loaded()); }
void SetStateBench(benchmark::State& state) { loadedbench::SetState(state, Loaded()); }
// MIXE_1_2_VOLTAGE_PROCESSOR
void VoltageProcessorBench(benchmark::State& state) { loadedbench::SweepParameter(state, Loaded(), 58); }

BENCHMARK(ProcessorBench)->Name("Zephon/processor_48k")->Arg(0)->Arg(1)->Arg(32);
BENCHMARK(RestBench)->Name("Zephon/rest_48k")->Arg(0)->Arg(1);
BENCHMARK(SetStateBench)->Name("Zephon/set_state");
BENCHMARK(VoltageProcessorBench)->Name("Zephon/set_parameter_voltage_processor");
BENCHMARK(OscillatorBench)->Name("Zephon/oscillator")->Arg(1)->Arg(32);
// Second argument 1: the cutoff modulated at audio rate (per-sample coefficients).
BENCHMARK(LadderBench)->Name("Zephon/ladder_filter")->Args({1, 0})->Args({32, 0})->Args({1, 1})->Args({32, 1});
// Second argument 1: with the module set, the vibrato LFO, chorus, delay and reverb.
BENCHMARK(EngineBench)
    ->Name("Zephon/engine")
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({32, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({32, 1});
BENCHMARK(ReferenceBlock)->Name("Zephon/reference_block");

} // namespace

int main(int argc, char** argv)
{
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& r) {
        const auto share = [&](const std::string& name, double limit) {
            const double seconds = r.Seconds(name);
            std::printf("%s: %.3f us per block, %.4f %% of one core (limit %.2f %%)\n", name.c_str(), seconds * 1e6,
                        seconds * kBlocksPerSecond * 100.0, limit);
            r.PrintRatio(name, "Zephon/reference_block");
        };
        share("Zephon/oscillator/1", 0.33);
        share("Zephon/oscillator/32", 5.0);
        share("Zephon/ladder_filter/1/0", 0.33);
        share("Zephon/ladder_filter/32/0", 5.0);
        share("Zephon/ladder_filter/1/1", 0.33);
        share("Zephon/ladder_filter/32/1", 5.0);
        // The whole engine with the module set, vibrato, chorus, delay and reverb.
        share("Zephon/engine/0/1", 1.0);
        share("Zephon/engine/1/1", 2.0);
        share("Zephon/engine/32/1", 30.0);
        const double perSecond48 = 48000.0 / kBlock * 100.0;
        const double none = r.Seconds("Zephon/processor_48k/0") * perSecond48;
        const double one = r.Seconds("Zephon/processor_48k/1") * perSecond48;
        const double all = r.Seconds("Zephon/processor_48k/32") * perSecond48;
        std::printf("Zephon/processor_48k: no note %.3f %% (limit 1.5 %%), one voice %.3f %%, 32 voices %.3f %% "
                    "(limit 40 %%) of one core\n",
                    none, one, all);
        std::printf("Zephon/processor_48k: per voice %.3f %% over 32, %.3f %% for the first (limit 1.2 %%)\n",
                    (all - none) / 32.0, one - none);
        std::printf("Zephon/set_state: %.3f ms (limit 5 ms); voltage processor SetParameter: %.3f us (limit 20 us)\n",
                    r.Seconds("Zephon/set_state") * 1e3, r.Seconds("Zephon/set_parameter_voltage_processor") * 1e6);
        const double rendered = r.Seconds("Zephon/rest_48k/0") * perSecond48;
        const double skipped = r.Seconds("Zephon/rest_48k/1") * perSecond48;
        std::printf("Zephon/rest_48k: Init at rest, rendered %.4f %%, skipped %.4f %% of one core\n", rendered,
                    skipped);
        r.PrintRatio("Zephon/rest_48k/1", "Zephon/rest_48k/0");
        for (const char* name : {"Zephon/engine/0/0", "Zephon/engine/1/0", "Zephon/engine/32/0"}) {
            const double seconds = r.Seconds(name);
            std::printf("%s: %.3f us per block, %.4f %% of one core\n", name, seconds * 1e6,
                        seconds * kBlocksPerSecond * 100.0);
            r.PrintRatio(name, "Zephon/reference_block");
        }
    });
}
