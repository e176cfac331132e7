// The west-coast engine at 48 kHz in 512-frame blocks: its real-time factor
// ("realtime_factor": seconds of audio per second of one core) playing one
// voice and all four voices, and the cost as a ratio to the reference run in
// the same process ("x_idle"): the same engine with one voice and no note.
// Every module of a voice runs whether or not it plays, so the ratios show
// the cost of a played note and of each further voice.
#include "Dovetail.h"
#include "platform/Platform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

using Norvane::DovetailEngine::Dovetail;
using Norvane::DovetailEngine::EngineMidiQueue;

namespace {

constexpr uint32_t kFrames = 512;
constexpr float kRate = 48000.0f;
constexpr double kBlockSeconds = kFrames / double(kRate);

struct Player {
    std::vector<float> left = std::vector<float>(kFrames), right = std::vector<float>(kFrames);
    float* outputs[2] = {left.data(), right.data()};
    Dovetail engine;

    explicit Player(int voices)
    {
        engine.Prepare(kRate, kFrames);
        // The minimal sounding patch of the voice tests, then the polyphony.
        for (const auto& [id, value] : {std::pair<uint32_t, float>{607, 1.0f},
                                        {603, 0.2f},
                                        {30, 1.0f},
                                        {710, 1.0f},
                                        {51, 1.0f},
                                        {635, (std::max(voices, 1) - 0.5f) / 4.0f}})
            engine.SetParameter(id, value);
        for (int i = 0; i < 2000 && engine.GetScheduler().GetComputationCount() == 0; ++i) {
            Run(nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EngineMidiQueue notes;
        for (int v = 0; v < voices; ++v)
            notes.AppendMidi(0x90, static_cast<uint8_t>(48 + 7 * v), 100);
        Run(voices > 0 ? &notes : nullptr);
        for (int i = 0; i < 50; ++i)
            Run(nullptr);
    }

    void Run(const EngineMidiQueue* events)
    {
        Norvane::Platform::ScopedDenormalFlush flush;
        Norvane::dsp::BlockContext block;
        block.outputs = outputs;
        block.numOutputs = 2;
        block.eventsIn = events;
        block.frames = kFrames;
        block.playing = true;
        engine.Process(block);
    }
};

double IdleSecondsPerBlock()
{
    static const double seconds = [] {
        Player idle(0);
        constexpr int kBlocks = 400;
        const int64_t start = Norvane::Platform::MonotonicNanoseconds();
        for (int i = 0; i < kBlocks; ++i) {
            idle.Run(nullptr);
            benchmark::DoNotOptimize(idle.left.data());
        }
        return (Norvane::Platform::MonotonicNanoseconds() - start) * 1e-9 / kBlocks;
    }();
    return seconds;
}

void BM_Engine(benchmark::State& state, int voices)
{
    Player player(voices);
    const int64_t start = Norvane::Platform::MonotonicNanoseconds();
    for (auto _ : state) {
        player.Run(nullptr);
        benchmark::DoNotOptimize(player.left.data());
        benchmark::ClobberMemory();
    }
    const double perBlock =
        (Norvane::Platform::MonotonicNanoseconds() - start) * 1e-9 / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["realtime_factor"] = kBlockSeconds / perBlock;
    state.counters["x_idle"] = perBlock / IdleSecondsPerBlock();
}

const int kRegistered = [] {
    benchmark::RegisterBenchmark("Dovetail/idle", [](benchmark::State& st) { BM_Engine(st, 0); });
    benchmark::RegisterBenchmark("Dovetail/one_voice", [](benchmark::State& st) { BM_Engine(st, 1); });
    benchmark::RegisterBenchmark("Dovetail/four_voices", [](benchmark::State& st) { BM_Engine(st, 4); });
    return 0;
}();

} // namespace

BENCHMARK_MAIN();
