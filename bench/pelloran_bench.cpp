// The modular engine's own work per block of 44 frames at 44.1 kHz, with the
// module renders stubbed: an engine without cables, and the voice
// bookkeeping of the render pass (VCA1 patched, an oscillator into a filter
// into it, every voice in use sounding) with 1 and 32 voices; and one note
// command (on and off) in poly mode with 32 voices.
//
// References in the same run: a one-pole low-pass over one stereo block
// ("Pelloran/reference_block") and one scan of 32 voices' key gates and
// activity ("Pelloran/reference_scan"). The summary gives the share of one core per
// second of audio (limits: 0.1 % without cables, 0.2 % with one voice, 1 %
// with 32) and the note command in 32-voice scans (limit 3).
#include "BenchSummary.h"

#include "engine/EngineCommand.h"
#include "engine/EngineRender.h"
#include "engine/Keyboard.h"
#include "engine/PatchRouting.h"
#include "engine/PelloranEngine.h"

#include <benchmark/benchmark.h>

#include <cstdio>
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
        const double note = r.Seconds("Pelloran/note_on_off") / 2.0;
        const double scan = r.Seconds("Pelloran/reference_scan");
        std::printf("Pelloran/note command: %.1f ns, %.2f scans of 32 voices (limit 3)\n", note * 1e9, note / scan);
    });
}
