// The mono synthesizer's modules per block of 44 frames at 44.1 kHz, with 1
// and 32 voices sounding: the voice filter at 4x oversampling with some
// resonance on a per-frame input, its cutoff moved every frame by an
// envelope; one oscillator with its pulse, sawtooth
// and triangle all in use; and the mixer (four channels into one bus), the
// voice amplifier and both envelope banks together.
//
// Reference in the same run: a one-pole low-pass over one stereo block
// ("Tessaly/reference_block"). The summary gives the share of one core per
// second of audio (limits: the filter 2 % and 30 %, the oscillator 0.33 %
// and 5 %, mixer, amplifier and envelopes 0.2 % and 3 %).
//
// The whole engine: polyphonic, three oscillators into the mixer, the
// filter with its envelope and the LFO on the cutoff, chorus and delay on,
// with 1 and 32 keys held (limits 3 % and 50 %); and one per-lane parameter
// change, 32 commands, at most 5 us.
//
// The processor library as the plug-in loads it (dlopen, its one export), at
// 48 kHz from the default chunk with POLY_ON, 32 voices, chorus and delay:
// no note, one voice and all 32 voices sounding (limits: each voice 2 % of a
// core, all 32 under 65 %, no note 1 %); a whole SetState (at most 5 ms) and
// the costliest single SetParameter, a mixer level of 160 commands (50 us).
#include "BenchSummary.h"
#include "LoadedProcessorBench.h"

#include <Processor/IProcessor.h>

#include <dlfcn.h>

#include "engine/ModuleCatalogue.h"
#include "engine/Tessaly.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Tessaly;

constexpr double kBlocksPerSecond = 44100.0 / kBlock;
constexpr int32_t kHistory = 9;

ModuleInit Init44()
{
    ModuleInit init;
    init.history = kHistory;
    return init;
}

// A per-frame source port of its own.
struct Source {
    std::vector<float> buffer = std::vector<float>(kHistory + kBlock);
    SignalPort port;
    GateRecord gate;
    Source()
    {
        port.data = buffer.data() + kHistory;
        port.history = kHistory;
        port.block = kBlock;
        for (int32_t i = 0; i < kBlock; ++i)
            port.data[i] = 0.3f * std::sin(0.37f * static_cast<float>(i));
    }
};

void FilterBench(benchmark::State& state)
{
    const int32_t voices = static_cast<int32_t>(state.range(0));
    auto m = std::make_unique<TessalyModules>();
    m->filter.Init(Init44());
    std::vector<Source> in(kVoices), envelope(kVoices);
    FilterCommand c;
    c.envelopeAmount = 0.3f;
    for (int32_t v = 0; v < kVoices; ++v) {
        m->AcquireSource(5, v);
        m->AttachInput(18, &in[static_cast<size_t>(v)].port, v, 9);
        // A per-frame envelope moves the cutoff every frame.
        for (int32_t i = 0; i < kBlock; ++i)
            envelope[static_cast<size_t>(v)].port.data[i] = 0.8f - 0.01f * static_cast<float>(i);
        m->AttachInput(15, &envelope[static_cast<size_t>(v)].port, v, 7);
        c.voice = v;
        m->filter.Command(c, 3);
        c.voice = v;
        c.gateState = v < voices ? kGateSounding : kGateSilent;
        m->filter.Command(c, 1);
        c.cutoff = 800.0f + 50.0f * static_cast<float>(v);
        c.resonance = 0.6f;
        m->filter.Command(c, 0);
    }
    for (auto _ : state) {
        m->filter.Process();
        benchmark::ClobberMemory();
    }
    m->filter.Free();
}

void OscillatorBench(benchmark::State& state)
{
    const int32_t voices = static_cast<int32_t>(state.range(0));
    auto m = std::make_unique<TessalyModules>();
    TessalyOscillator& o = m->oscillators[0];
    OscillatorCommand c;
    o.Init(1, c);
    c.pulseGain = c.sawGain = c.triangleGain = 0.5f;
    for (int32_t v = 0; v < voices; ++v) {
        m->AcquireSource(0, v);
        c.voice = v;
        o.Command(c, kOscWave);
    }
    auto commands = [&] {
        for (int32_t v = 0; v < voices; ++v) {
            c.voice = v;
            c.frequency = 55.0f * std::pow(2.0f, static_cast<float>(v) / 7.0f);
            c.width = 0.35f;
            c.gateState = kGateSounding;
            o.Command(c, kOscVoice);
        }
    };
    for (int32_t b = 0; b < 10; ++b) {
        commands();
        o.Process();
    }
    for (auto _ : state) {
        commands();
        o.Process();
        benchmark::ClobberMemory();
    }
}

void VoiceStagesBench(benchmark::State& state)
{
    const int32_t voices = static_cast<int32_t>(state.range(0));
    auto m = std::make_unique<TessalyModules>();
    m->mixer.Init(Init44());
    m->amplifier.Init(Init44());
    for (int32_t k = 0; k < 2; ++k) {
        EnvelopeInit e;
        e.kind = k + 1;
        e.history = kHistory;
        m->envelopes[k].Init(e);
        m->envelopes[k].SetSampleRate(44100.0f);
    }
    std::vector<Source> in(4);
    std::vector<Source> gates(kVoices);
    MixerCommand mc;
    EnvelopeCommand ec;
    ec.attackMs = 200.0f;
    ec.decayMs = 500.0f;
    ec.sustain = 0.6f;
    for (int32_t ch = 1; ch < 4; ++ch) {
        mc.channel = ch;
        mc.switchOn = 1;
        m->mixer.Command(mc, 121);
    }
    for (int32_t v = 0; v < voices; ++v) {
        for (int32_t ch = 0; ch < 4; ++ch) {
            m->AttachInput(19 + ch, &in[static_cast<size_t>(ch)].port, v, ch);
            mc.voice = v;
            mc.channel = ch;
            mc.level = 0.3f;
            m->mixer.Command(mc, 119);
        }
        mc.gateState = kGateSounding;
        m->mixer.Command(mc, 118);
        SignalPort* bus = m->AcquireSource(9, v);
        m->AttachInput(31, bus, v, 9);
        m->AttachInput(32, m->AcquireSource(8, v), v, 8);
        m->AcquireSource(7, v);
        m->AcquireSource(6, v);
        m->amplifier.SetGate(v, kGateSounding);
        Source& g = gates[static_cast<size_t>(v)];
        g.port.kind = kPortGate;
        g.port.gateRecord = &g.gate;
        g.gate.gate = 1;
        m->AttachInput(36, &g.port, v, 12);
        m->AttachInput(37, &g.port, v, 12);
        ec.voice = v;
        m->envelopes[0].Command(ec, 54);
        m->envelopes[1].Command(ec, 54);
    }
    for (auto _ : state) {
        m->envelopes[0].Process();
        m->envelopes[1].Process();
        m->mixer.Process();
        m->amplifier.Process();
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

// An engine with every lane patched as a held-note poly sound.
struct BenchEngine {
    std::unique_ptr<CTessaly> e = std::make_unique<CTessaly>();
    EngineCommand r;
    std::vector<float> left = std::vector<float>(kBlock), right = std::vector<float>(kBlock);
    BenchEngine()
    {
        r.voiceCount = 2;
        e->Init(r);
        r.sampleRate = 44100.0f;
        e->HandleMessage(r, 2);
        r.voiceCount = 32;
        e->HandleMessage(r, 21);
        r.voiceMode = 3;
        e->HandleMessage(r, 82);
        for (int32_t v = 0; v < kVoices; ++v) {
            r.voice = v;
            r.width = 0.4f;
            r.wave[0] = 1;
            r.wave[1] = 1;
            r.wave[2] = 1;
            r.wave[3] = 0;
            for (int32_t code : {16, 17, 18})
                e->HandleMessage(r, code);
            for (int32_t slot = 0; slot < 3; ++slot) {
                r.slot = slot;
                r.level = 0.5f;
                e->HandleMessage(r, 87);
            }
            for (int32_t env = 0; env < 2; ++env) {
                r.slot = env;
                r.envelope[0] = 5.0f;
                r.envelope[1] = 400.0f;
                r.envelope[2] = 400.0f;
                r.envelope[5] = 0.6f;
                e->HandleMessage(r, 55);
            }
            r.param1 = 0.4f;
            e->HandleMessage(r, 33);
            r.cutoff = 1500.0f;
            r.emphasis = 0.5f;
            e->HandleMessage(r, 3);
            e->Connect(18, 46, v);
            e->Connect(19, 16, v);
        }
        r.rate = 3.0f;
        r.waveCode = kLfoTriangle;
        e->HandleMessage(r, 262);
        r.flag = 1;
        r.param1 = 0.5f;
        r.param3 = 0.4f;
        r.rate = 0.6f;
        r.waveCode = 2;
        e->HandleMessage(r, 80);
        r.param1 = 0.3f;
        e->HandleMessage(r, 263);
        r.timeMs = 350.0f;
        r.level = 0.4f;
        e->HandleMessage(r, 264);
        e->HandleMessage(r, 265);
    }
};

void EngineBench(benchmark::State& state)
{
    BenchEngine b;
    const int32_t keys = static_cast<int32_t>(state.range(0));
    for (int32_t k = 0; k < keys; ++k) {
        b.r.value = kNoteOn;
        b.r.note = 40 + k;
        b.r.velocity = 100;
        b.e->HandleMessage(b.r, 1);
    }
    for (int32_t i = 0; i < 50; ++i)
        b.e->Render(nullptr, nullptr, b.left.data(), b.right.data());
    for (auto _ : state) {
        b.e->Render(nullptr, nullptr, b.left.data(), b.right.data());
        benchmark::ClobberMemory();
    }
}

void LaneCommandBench(benchmark::State& state)
{
    BenchEngine b;
    float cutoff = 1000.0f;
    for (auto _ : state) {
        cutoff = cutoff > 5000.0f ? 1000.0f : cutoff + 1.0f;
        for (int32_t v = 0; v < kVoices; ++v) {
            b.r.voice = v;
            b.r.cutoff = cutoff;
            b.e->HandleMessage(b.r, 3);
        }
        benchmark::ClobberMemory();
    }
}

// The processor from the built library: poly with 32 voices, chorus and delay on.
loadedbench::LoadedProcessor& Loaded()
{
    static loadedbench::LoadedProcessor loaded(PV_TESSALY_LIBRARY_PATH, "tessalyProcessor", kBlock,
                                               [](Norvane::Processor::IProcessor_V3& p) {
                                                   p.SetParameter(142, 1.0f); // POLY_ON
                                                   p.SetParameter(144, 1.0f); // NBR_VOIES: 32
                                                   p.SetParameter(113, 1.0f); // ON_CHORUS
                                                   p.SetParameter(11, 0.3f);  // DRY_WET_DELAI
                                               });
    return loaded;
}

// The processor on its default patch (mono: free-running oscillators into
// the filter), nothing changed.
loadedbench::LoadedProcessor& LoadedMono()
{
    static loadedbench::LoadedProcessor loaded(PV_TESSALY_LIBRARY_PATH, "tessalyProcessor", kBlock,
                                               [](Norvane::Processor::IProcessor_V3&) {});
    return loaded;
}

// No key, the patch of range(1) (0 mono, 1 poly with chorus and delay), 2 s
// after a released note when range(2) is 1: every block run (range(0) 0), or
// skipped whenever the processor says it rests, as a host that skips resting
// engines does (range(0) 1).
void RestBench(benchmark::State& state)
{
    loadedbench::LoadedProcessor& l = state.range(1) ? Loaded() : LoadedMono();
    if (!l.Loaded(state))
        return;
    const bool skip = state.range(0) != 0;
    auto* rest = dynamic_cast<Norvane::Processor::IProcessorRest*>(l.processor);
    l.processor->SetState(l.chunk.data(), l.chunk.size());
    const auto step = [&] {
        if (skip && rest && rest->IsResting())
            rest->SkipBlock(&l.data);
        else
            l.Block();
    };
    if (state.range(2)) {
        l.Keys(1, true);
        for (int32_t i = 0; i < 500; ++i)
            step();
        l.Keys(1, false);
    }
    for (int32_t i = 0; i < 2200; ++i)
        step();
    int64_t skipped = 0, blocks = 0;
    for (auto _ : state) {
        const bool resting = skip && rest && rest->IsResting();
        step();
        skipped += resting ? 1 : 0;
        ++blocks;
        benchmark::ClobberMemory();
    }
    state.counters["skipped_share"] = blocks > 0 ? static_cast<double>(skipped) / static_cast<double>(blocks) : 0.0;
}

void ProcessorBench(benchmark::State& state) { loadedbench::Run(state, Loaded()); }
void SetStateBench(benchmark::State& state) { loadedbench::SetState(state, Loaded()); }
void MixerLevelBench(benchmark::State& state) { loadedbench::SweepParameter(state, Loaded(), 18); }

BENCHMARK(ProcessorBench)->Name("Tessaly/processor_48k")->Arg(0)->Arg(1)->Arg(32);
BENCHMARK(RestBench)
    ->Name("Tessaly/rest_48k")
    ->ArgNames({"skip", "poly", "after_note"})
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({1, 0, 1})
    ->Args({0, 1, 0})
    ->Args({1, 1, 0})
    ->Args({1, 1, 1});
BENCHMARK(SetStateBench)->Name("Tessaly/set_state");
BENCHMARK(MixerLevelBench)->Name("Tessaly/set_parameter_mixer_level");
BENCHMARK(FilterBench)->Name("Tessaly/voice_filter_4x")->Arg(1)->Arg(32);
BENCHMARK(OscillatorBench)->Name("Tessaly/oscillator")->Arg(1)->Arg(32);
BENCHMARK(VoiceStagesBench)->Name("Tessaly/mixer_amp_envelopes")->Arg(1)->Arg(32);
BENCHMARK(ReferenceBlock)->Name("Tessaly/reference_block");
BENCHMARK(EngineBench)->Name("Tessaly/engine")->Arg(1)->Arg(32);
BENCHMARK(LaneCommandBench)->Name("Tessaly/lane_command");

} // namespace

int main(int argc, char** argv)
{
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& r) {
        const auto share = [&](const std::string& name, double limit) {
            const double seconds = r.Seconds(name);
            std::printf("%s: %.3f us per block, %.4f %% of one core (limit %.2f %%)\n", name.c_str(), seconds * 1e6,
                        seconds * kBlocksPerSecond * 100.0, limit);
            r.PrintRatio(name, "Tessaly/reference_block");
        };
        share("Tessaly/voice_filter_4x/1", 2.0);
        share("Tessaly/voice_filter_4x/32", 30.0);
        share("Tessaly/oscillator/1", 0.33);
        share("Tessaly/oscillator/32", 5.0);
        share("Tessaly/mixer_amp_envelopes/1", 0.2);
        share("Tessaly/mixer_amp_envelopes/32", 3.0);
        share("Tessaly/engine/1", 3.0);
        share("Tessaly/engine/32", 50.0);
        std::printf("Tessaly/lane_command: %.3f us per 32 commands (limit 5 us)\n",
                    r.Seconds("Tessaly/lane_command") * 1e6);
        const double perSecond48 = 48000.0 / kBlock * 100.0;
        const double none = r.Seconds("Tessaly/processor_48k/0") * perSecond48;
        const double one = r.Seconds("Tessaly/processor_48k/1") * perSecond48;
        const double all = r.Seconds("Tessaly/processor_48k/32") * perSecond48;
        std::printf("Tessaly/processor_48k: no note %.3f %% (limit 1 %%), one voice %.3f %%, 32 voices %.3f %% "
                    "(limit 65 %%) of one core\n",
                    none, one, all);
        std::printf("Tessaly/processor_48k: per voice %.3f %% over 32, %.3f %% for the first (limit 2 %%)\n",
                    (all - none) / 32.0, one - none);
        std::printf("Tessaly/set_state: %.3f ms (limit 5 ms); mixer level SetParameter: %.3f us (limit 50 us)\n",
                    r.Seconds("Tessaly/set_state") * 1e3, r.Seconds("Tessaly/set_parameter_mixer_level") * 1e6);
        for (const char* patch : {"0", "1"}) {
            const std::string base = std::string("Tessaly/rest_48k/skip:");
            const std::string tail = std::string("/poly:") + patch;
            const double run = r.Seconds(base + "0" + tail + "/after_note:0") * perSecond48;
            const double rested = r.Seconds(base + "1" + tail + "/after_note:0") * perSecond48;
            const double after = r.Seconds(base + "1" + tail + "/after_note:1") * perSecond48;
            std::printf("Tessaly/rest_48k %s, no key: every block run %.4f %%, skipped while resting %.4f %% "
                        "(%.3f of the run), 2 s after a note %.4f %% of one core\n",
                        *patch == '0' ? "mono default patch" : "poly, chorus and delay", run, rested,
                        run > 0.0 ? rested / run : 0.0, after);
            r.PrintRatio(base + "1" + tail + "/after_note:0", "Tessaly/reference_block");
        }
    });
}
