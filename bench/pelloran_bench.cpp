// The modular engine's work per block of 44 frames at 44.1 kHz: an engine
// without cables, and the render pass with VCA1 patched, an oscillator into a
// filter into it, every voice in use sounding, with 1 and 32 voices (its
// limits were set for the pass's own bookkeeping, before the modules
// rendered: with 32 voices it now includes 32 oscillator and filter voices); and one note
// command (on and off) in poly mode with 32 voices.
//
// The full engine: three sawtooth oscillators (OSC2 and OSC3 into OSC1's FM
// inputs, LFO1 on a third), OSC1 through the ladder into VCA1, chorus and
// delay on path 1, poly mode, with 0, 1 and 32 notes held; and one
// sample-rate change.
//
// References in the same run: a one-pole low-pass over one stereo block
// ("Pelloran/reference_block") and one scan of 32 voices' key gates and
// activity ("Pelloran/reference_scan"). The summary gives the share of one core per
// second of audio (limits: 0.1 % without cables, 0.2 % with one voice, 1 %
// with 32; the oscillator and the ladder 0.2 % and 3 %, the VCA with its
// envelope 0.1 % and 1 %) and the note command in 32-voice scans (limit 3).
#include "BenchSummary.h"

#include "engine/EngineCommand.h"
#include "engine/EngineRender.h"
#include "engine/Keyboard.h"
#include "engine/PatchRouting.h"
#include "engine/PelloranEngine.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Pelloran;

constexpr double kBlocksPerSecond = 44100.0 / kBlock;

struct Engine {
    std::unique_ptr<PelloranEngine> owner = std::make_unique<PelloranEngine>();
    PelloranEngine& e = *owner;
    EngineMessage m;
    std::vector<float> left = std::vector<float>(kBlock), right = std::vector<float>(kBlock);

    Engine()
    {
        EngineConstruct(&e);
        EngineAllocate(&e);
    }
    ~Engine()
    {
        EngineRelease(&e);
        EngineDestruct(&e);
    }
    void Voices(int32_t count)
    {
        m.voiceCount = count;
        EngineCommand(e, m, kCmdVoiceCount);
        m.polyMode = 2;
        EngineCommand(e, m, kCmdPolyMode);
    }
};

void NoCables(benchmark::State& state)
{
    Engine engine;
    for (auto _ : state) {
        EngineRender(engine.e, nullptr, nullptr, engine.left.data(), engine.right.data());
        benchmark::ClobberMemory();
    }
}

void Bookkeeping(benchmark::State& state)
{
    Engine engine;
    PelloranEngine& e = engine.e;
    const int32_t voices = static_cast<int32_t>(state.range(0));
    engine.Voices(voices);
    SetCable(e, 0.0f, 84);                // OSC1 sawtooth into filter 1
    SetCable(e, 45.0f, kDestinationVca1); // filter 1 into VCA1
    for (int32_t v = 0; v < voices; ++v) {
        e.voiceActivity[v] = kVoiceSounding;
        e.envelopes[0].state[v] = 65;
        e.note[v] = 48 + v;
    }
    for (auto _ : state) {
        EngineRender(e, nullptr, nullptr, engine.left.data(), engine.right.data());
        benchmark::ClobberMemory();
    }
}

void NoteCommand(benchmark::State& state)
{
    Engine engine;
    PelloranEngine& e = engine.e;
    engine.Voices(32);
    SetCable(e, 45.0f, kDestinationVca1);
    for (int32_t v = 0; v < 31; ++v) {
        engine.m.kind = 3;
        engine.m.note = 30 + v;
        EngineCommand(e, engine.m, kCmdNote);
        e.voiceActivity[v] = kVoiceSounding;
        e.envelopes[0].state[v] = 65;
    }
    for (auto _ : state) {
        engine.m.kind = 3;
        engine.m.note = 100;
        EngineCommand(e, engine.m, kCmdNote);
        engine.m.kind = 4;
        EngineCommand(e, engine.m, kCmdNote);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

void ReferenceBlock(benchmark::State& state)
{
    std::vector<float> left(kBlock, 0.5f), right(kBlock, -0.5f);
    float zl = 0.0f, zr = 0.0f;
    for (auto _ : state) {
        for (int32_t i = 0; i < kBlock; ++i) {
            zl += (left[i] - zl) * 0.1f;
            zr += (right[i] - zr) * 0.1f;
            left[i] = zl;
            right[i] = zr;
        }
        benchmark::ClobberMemory();
    }
}

// One scan of 32 voices as the keyboard makes it: each voice's key-gate word
// and activity.
void ReferenceScan(benchmark::State& state)
{
    Engine engine;
    const PelloranEngine* e = &engine.e;
    benchmark::DoNotOptimize(e);
    for (auto _ : state) {
        int32_t found = -1;
        const VoiceSignal* gate = e->signals[kKeyGate].voice;
        for (int32_t v = 0; v < kVoices; ++v)
            if (gate[v].data[kWordGate] == 0 && e->voiceActivity[v] != kVoiceSounding)
                found = v;
        benchmark::DoNotOptimize(found);
    }
}

// One module's render alone, with 1 or 32 voices sounding: an oscillator with
// its sawtooth and pulse read, the ladder filter, and VCA1 with its envelope.
struct Patched : Engine {
    int32_t voices;
    explicit Patched(int32_t count) : voices(count)
    {
        Voices(count);
        SetCable(e, 0.0f, kDestinationVca1);        // OSC1 sawtooth into VCA1
        SetCable(e, 1.0f, 8);                       // OSC1 pulse into OSC2's FM1
        SetCable(e, 0.0f, kDestinationFilter1 + 4); // and into filter 1
        SetCable(e, 45.0f, kDestinationVca2);       // filter 1 read
        SetCable(e, 77.0f, kDestinationEnvelopeGate1);
        FilterParameters p;
        p.filterType = 12;
        p.cutoff = 1000.0f;
        p.resonance = 10.0f;
        for (int32_t v = 0; v < voices; ++v) {
            e.voiceActivity[v] = kVoiceSounding;
            e.oscillators[0].voiceState[v] = kVoiceSounding;
            e.oscillators[0].baseFrequency[v] = 110.0f * static_cast<float>(v + 1);
            e.filters[0].voiceState[v] = kVoiceSounding;
            e.vcas[0].voiceState[v] = kVoiceSounding;
            e.envelopes[0].state[v] = kEnvelopeSustain;
            p.voice = v;
            FilterSetParameter(&e.filters[0], &p, 3);
        }
        e.vcas[0].gain = 1.0f;
    }
};

void OscillatorBench(benchmark::State& state)
{
    Patched p(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        OscillatorRender(&p.e.oscillators[0]);
        benchmark::ClobberMemory();
    }
}

void LadderBench(benchmark::State& state)
{
    Patched p(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        FilterRender(&p.e.filters[0]);
        benchmark::ClobberMemory();
    }
}

void VcaEnvelopeBench(benchmark::State& state)
{
    Patched p(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        EnvelopeRender(&p.e.envelopes[0]);
        VcaRender(&p.e.vcas[0]);
        benchmark::ClobberMemory();
    }
}

// The control modules with every output read by a cable, each rendered
// alone, with 1 or 32 voices sounding.
struct Control : Engine {
    explicit Control(int32_t count)
    {
        Voices(count);
        for (int32_t v = 0; v < count; ++v)
            e.voiceActivity[v] = kVoiceSounding;
    }
    // Cables from the sources into the mixer's inputs, then the oscillators'.
    void Read(std::initializer_list<int32_t> sources)
    {
        int32_t d = kDestinationMixer1;
        for (int32_t s : sources)
            SetCable(e, static_cast<float>(s), d++);
    }
    static void Sound(ModuleBase& m, int32_t count)
    {
        for (int32_t v = 0; v < count; ++v)
            m.voiceState[v] = kVoiceSounding;
    }
};

template <class SetUp, class Render> void ControlBench(benchmark::State& state, SetUp&& setUp, Render&& render)
{
    const int32_t voices = static_cast<int32_t>(state.range(0));
    Control c(voices);
    ModuleBase& m = setUp(c);
    Control::Sound(m, voices);
    for (auto _ : state) {
        render(c.e);
        benchmark::ClobberMemory();
    }
}

void LfoBench(benchmark::State& state)
{
    ControlBench(
        state,
        [](Control& c) -> ModuleBase& {
            c.Read({94, 95, 96, 97, 98, 123});
            return c.e.lfos[0];
        },
        [](PelloranEngine& e) { LfoRender(&e.lfos[0]); });
}

void SequencerBench(benchmark::State& state)
{
    ControlBench(
        state,
        [](Control& c) -> ModuleBase& {
            c.Read({104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116});
            c.m.modulatorRate = 20.0f;
            EngineCommand(c.e, c.m, kCmdSequencer);
            EngineCommand(c.e, c.m, kCmdSequencerRun);
            c.e.sequencer.allVoices = 1;
            return c.e.sequencer;
        },
        [](PelloranEngine& e) { SequencerRender(&e.sequencer); });
}

void MixerBench(benchmark::State& state)
{
    ControlBench(
        state,
        [](Control& c) -> ModuleBase& {
            for (int32_t j = 0; j < kMixerChannels; ++j) {
                SetCable(c.e, 88.0f, kDestinationMixer1 + j);
                SetCable(c.e, 57.0f + static_cast<float>(j), j);
            }
            return c.e.mixer;
        },
        [](PelloranEngine& e) { MixerRender(&e.mixer); });
}

void NoiseBench(benchmark::State& state)
{
    ControlBench(
        state,
        [](Control& c) -> ModuleBase& {
            c.Read({88, 89, 90, 91, 92, 93});
            SetCable(c.e, 88.0f, kDestinationNoiseLowPass);
            SetCable(c.e, 89.0f, kDestinationNoiseLowPass + 1);
            return c.e.noise;
        },
        [](PelloranEngine& e) { NoiseRender(&e.noise); });
}

void SampleHoldBench(benchmark::State& state)
{
    ControlBench(
        state,
        [](Control& c) -> ModuleBase& {
            c.Read({150});
            SetCable(c.e, 88.0f, kDestinationSampleHold1);
            c.m.modulatorRate = 1000.0f;
            c.m.glideTime = 1.0f;
            EngineCommand(c.e, c.m, kCmdSampleHold1);
            return c.e.sampleHolds[0];
        },
        [](PelloranEngine& e) { SampleHoldRender(&e.sampleHolds[0]); });
}

void FollowerBench(benchmark::State& state)
{
    ControlBench(
        state,
        [](Control& c) -> ModuleBase& {
            c.Read({138, 139, 140});
            SetCable(c.e, 88.0f, kDestinationFollower1);
            return c.e.followerModules[0];
        },
        [](PelloranEngine& e) { EnvelopeFollowerRender(&e.followerModules[0]); });
}

void TriggerDelayBench(benchmark::State& state)
{
    ControlBench(
        state,
        [](Control& c) -> ModuleBase& {
            SetCable(c.e, 86.0f, kDestinationEnvelopeGate1 + 2);
            SetCable(c.e, 87.0f, kDestinationEnvelopeGate1 + 3);
            SetCable(c.e, 77.0f, kDestinationTriggerDelay1);
            return c.e.triggerDelay;
        },
        [](PelloranEngine& e) { TriggerDelayRender(&e.triggerDelay); });
}

// Oscillator, filter and effect commands as a patch sends them.
struct FullPatch : Engine {
    explicit FullPatch(int32_t notes)
    {
        Voices(32);
        for (int32_t k = 0; k < 3; ++k) {
            m.instance = k;
            m.keyboardTracking = 1;
            m.width = 0.0f;
            m.frequency = 0.5f;
            m.chord = 0.5f;
            m.chordRange = 0;
            m.range = 3;
            m.tune = 1.0f + 0.003f * static_cast<float>(k);
            m.sync = 0;
            m.keyboardOn = 1;
            EngineCommand(e, m, kCmdOscillator);
        }
        m.thresholdNote = 0;
        m.pivotNote = 60;
        m.slope = 1.0f;
        EngineCommand(e, m, kCmdKeyboardFollower1);
        SetCable(e, 5.0f, 0);                       // OSC2 sawtooth into OSC1 FM 1
        SetCable(e, 10.0f, 1);                      // OSC3 sawtooth into OSC1 FM 2
        SetCable(e, 94.0f, 2);                      // LFO1 sine into OSC1 FM 3
        SetCable(e, 0.0f, kDestinationFilter1 + 4); // OSC1 sawtooth into the ladder
        SetCable(e, 45.0f, kDestinationVca1);
        SetCable(e, 77.0f, kDestinationEnvelopeGate1);
        m.cutoff = 2000.0f;
        m.resonance = 1.0f;
        m.filterType = 12;
        EngineCommand(e, m, kCmdFilterTracking1);
        m.attackTime = 5.0f;
        m.slopeTime = m.decayTime = 100.0f;
        m.releaseTime = 200.0f;
        m.slopeLevel = m.sustainLevel = 0.8f;
        EngineCommand(e, m, kCmdEnvelopeVca1);
        m.volume = -12.0f;
        EngineCommand(e, m, kCmdVcaVolume1);
        m.panVca1 = m.panVca2 = 1.0f;
        EngineCommand(e, m, kCmdOutputPanLeft);
        EngineCommand(e, m, kCmdOutputPanRight);
        m.depth = 0.3f;
        m.center = 8.0f;
        m.rate = 0.5f;
        m.stereoRate = 0.2f;
        m.stereoDepth = 0.5f;
        m.effectType = 2;
        m.dry = 0.0f;
        m.wet = -3.0f;
        EngineCommand(e, m, kCmdChorus1);
        m.kind = 1;
        EngineCommand(e, m, kCmdChorusPhaserSelect);
        m.route = 1;
        EngineCommand(e, m, kCmdChorusRoute1);
        m.echoTime[0] = 250.0f;
        m.echoTime[1] = 375.0f;
        m.echoLevel[0] = m.echoLevel[1] = -6.0f;
        m.echoCross[0] = m.echoCross[1] = -12.0f;
        m.wet = -6.0f;
        EngineCommand(e, m, kCmdDelay1);
        for (int32_t k = 0; k < notes; ++k) {
            m.kind = 3;
            m.note = 36 + k;
            m.velocity = 100;
            EngineCommand(e, m, kCmdNote);
        }
        for (int32_t b = 0; b < 20; ++b)
            EngineRender(e, nullptr, nullptr, left.data(), right.data());
    }
};

void FullEngineBench(benchmark::State& state)
{
    FullPatch p(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        EngineRender(p.e, nullptr, nullptr, p.left.data(), p.right.data());
        benchmark::ClobberMemory();
    }
}

void SampleRateChangeBench(benchmark::State& state)
{
    FullPatch p(0);
    bool high = false;
    for (auto _ : state) {
        EngineSetSampleRate(p.e, high ? 48000.0f : 44100.0f);
        high = !high;
        benchmark::ClobberMemory();
    }
}

BENCHMARK(FullEngineBench)->Name("Pelloran/full_engine")->Arg(0)->Arg(1)->Arg(32);
BENCHMARK(SampleRateChangeBench)->Name("Pelloran/rate_change")->Unit(benchmark::kMillisecond);
BENCHMARK(LfoBench)->Name("Pelloran/lfo")->Arg(1)->Arg(32);
BENCHMARK(SequencerBench)->Name("Pelloran/sequencer")->Arg(1)->Arg(32);
BENCHMARK(MixerBench)->Name("Pelloran/mixer")->Arg(1)->Arg(32);
BENCHMARK(NoiseBench)->Name("Pelloran/noise")->Arg(1)->Arg(32);
BENCHMARK(SampleHoldBench)->Name("Pelloran/sample_hold")->Arg(1)->Arg(32);
BENCHMARK(FollowerBench)->Name("Pelloran/follower")->Arg(1)->Arg(32);
BENCHMARK(TriggerDelayBench)->Name("Pelloran/trigger_delay")->Arg(1)->Arg(32);
BENCHMARK(OscillatorBench)->Name("Pelloran/oscillator")->Arg(1)->Arg(32);
BENCHMARK(LadderBench)->Name("Pelloran/ladder")->Arg(1)->Arg(32);
BENCHMARK(VcaEnvelopeBench)->Name("Pelloran/vca_envelope")->Arg(1)->Arg(32);
BENCHMARK(NoCables)->Name("Pelloran/no_cables");
BENCHMARK(Bookkeeping)->Name("Pelloran/bookkeeping")->Arg(1)->Arg(32);
BENCHMARK(NoteCommand)->Name("Pelloran/note_on_off");
BENCHMARK(ReferenceBlock)->Name("Pelloran/reference_block");
BENCHMARK(ReferenceScan)->Name("Pelloran/reference_scan");

} // namespace

int main(int argc, char** argv)
{
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& r) {
        const auto share = [&](const std::string& name, double limit) {
            const double seconds = r.Seconds(name);
            std::printf("%s: %.3f us per block, %.4f %% of one core (limit %.1f %%)\n", name.c_str(), seconds * 1e6,
                        seconds * kBlocksPerSecond * 100.0, limit);
            r.PrintRatio(name, "Pelloran/reference_block");
        };
        share("Pelloran/no_cables", 0.1);
        share("Pelloran/bookkeeping/1", 0.2);
        share("Pelloran/bookkeeping/32", 1.0);
        share("Pelloran/oscillator/1", 0.2);
        share("Pelloran/oscillator/32", 3.0);
        share("Pelloran/ladder/1", 0.2);
        share("Pelloran/ladder/32", 3.0);
        share("Pelloran/vca_envelope/1", 0.1);
        share("Pelloran/vca_envelope/32", 1.0);
        // Every control module with all its outputs read: 0.1 % and 1 %.
        for (const char* name : {"lfo", "sequencer", "mixer", "noise", "sample_hold", "follower", "trigger_delay"}) {
            share(std::string("Pelloran/") + name + "/1", 0.1);
            share(std::string("Pelloran/") + name + "/32", 1.0);
        }
        // The full engine: 0.2 % with no notes, 1 % with one voice, 20 % with 32.
        share("Pelloran/full_engine/0", 0.2);
        share("Pelloran/full_engine/1", 1.0);
        share("Pelloran/full_engine/32", 20.0);
        std::printf("Pelloran/rate change: %.2f ms (limit 20 ms)\n", r.Seconds("Pelloran/rate_change") * 1e3);
        const double note = r.Seconds("Pelloran/note_on_off") / 2.0;
        const double scan = r.Seconds("Pelloran/reference_scan");
        std::printf("Pelloran/note command: %.1f ns, %.2f scans of 32 voices (limit 3)\n", note * 1e9, note / scan);
    });
}
