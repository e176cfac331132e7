// The west-coast engine at 48 kHz in 512-frame blocks: the processor time of
// the engine's thread per second of audio ("cpu_per_audio_second", below 1 is
// faster than real time) playing one voice and all four voices, with the
// smallest sounding patch and with the reference patch that uses every
// module; the worst block as a share of the block period; and the cost as a
// ratio to two reference runs in the same process: the idle engine ("x_idle",
// one voice, no note) and a plain biquad over the block ("x_biquad"), which
// follows the machine's speed and load and so makes runs comparable.
//
// The no-key cases run with idle freezing on (the engine's default): their
// voices, never played, settle for half a second and are then held until a
// key; "..._never_frozen" is the same patch with freezing off, as before it
// existed.
//
// "Dovetail/envelope_patch_...": a patch whose notes end (an envelope opens
// the gate); "..._two_seconds_after_four_notes" plays four notes for two
// seconds and measures two seconds after their end.
//
// "..._resting": the same, with every block skipped while the engine says it
// rests (IsResting / SkipBlock), as the plug-in's host skips it.
// "..._after_one_of_four_voices_resting": one note of four voices, ended: once
// the played voice is frozen, the three voices never played hold their
// modulation oscillators with it, so this costs what a part that never
// played costs.
//
// "Dovetail/init_preset_...": the shipped Init preset, loaded as the plug-in
// loads it (the content file's defaults, then the preset's values, between
// the rise and the fall of the preset-loading flag). It costs more per voice
// than the smallest sounding patch: its oscillator passes both low-pass gates
// (gate 1 opened by the voice's envelope, gate 2 fed by gate 1 and following
// the velocity, on mixer channel B) where the smallest patch has gate 1 held
// open alone.
//
// "Dovetail/worst_block_60s" renders a minute of four voices and reports the
// worst block's processor time against the block period.
#include "BenchSummary.h"
#include "ReferencePatches.h"
#include "ShippedValues.h"

#include "Dovetail.h"
#include "platform/Platform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using Norvane::DovetailEngine::Dovetail;
using Norvane::DovetailEngine::EngineMidiQueue;

namespace {

constexpr uint32_t kFrames = 512;
constexpr float kRate = 48000.0f;
constexpr double kBlockSeconds = kFrames / double(kRate);

enum class Patch { kKeys, kFull, kEnvelope, kInit };

// Gate 1 opened by the voice's envelope, which the key pulse triggers: the
// notes end (the other two patches drone while no key is held).
std::vector<dovetailref::Setting> EnvelopePatch()
{
    return {{607, 1.0f},         {603, 0.2f}, {710, 1.0f}, {51, 1.0f},
            {28, 1.0f},          dovetailref::Route(656, 2), {661, 0.9f}, {663, 0.5f},
            {665, 0.9f},         {667, dovetailref::Step(2, 3)}, {668, dovetailref::Step(1, 3)}};
}

// The shipped Init preset's values by engine id, read once.
const std::vector<dovetailref::Setting>& InitPresetPatch()
{
    static const std::vector<dovetailref::Setting> settings = [] {
        Norvane::Processor::DovetailVProcessor names;
        std::vector<std::string> problems;
        std::vector<dovetailref::Setting> result;
        for (const auto& [id, value] : dovetailtest::FactoryPresetValues(names, "Init", problems))
            result.push_back({id, value});
        for (const std::string& problem : problems)
            std::fprintf(stderr, "%s\n", problem.c_str());
        return result;
    }();
    return settings;
}

struct Player {
    std::vector<float> left = std::vector<float>(kFrames), right = std::vector<float>(kFrames);
    float* outputs[2] = {left.data(), right.data()};
    Dovetail engine;

    // `polyphony` 0 follows the number of notes (at least one voice);
    // `released`: the notes end after their two seconds, two seconds pass.
    Player(Patch patch, int voices, int polyphony = 0, bool freezing = true, bool released = false)
    {
        engine.SetIdleVoiceFreezing(freezing);
        const auto settings = patch == Patch::kKeys       ? dovetailref::KeysPatch()
                              : patch == Patch::kFull     ? dovetailref::FullPatch()
                              : patch == Patch::kEnvelope ? EnvelopePatch()
                                                          : InitPresetPatch();
        if (patch == Patch::kInit)
            engine.SetParameter(Norvane::DovetailEngine::kPresetLoadingId, 1.0f);
        for (const dovetailref::Setting& s : settings)
            engine.SetParameter(s.id, s.value);
        if (patch == Patch::kInit)
            engine.SetParameter(Norvane::DovetailEngine::kPresetLoadingId, 0.0f);
        engine.SetParameter(635, dovetailref::Step(std::max(polyphony > 0 ? polyphony : voices, 1) - 1, 4));
        engine.Prepare(kRate, kFrames);
        EngineMidiQueue notes;
        for (int v = 0; v < voices; ++v)
            notes.AppendMidi(0x90, static_cast<uint8_t>(48 + 7 * v), 100);
        Run(voices > 0 ? &notes : nullptr);
        // Two seconds: past the settling time after which idle voices freeze.
        for (int i = 0; i < 200; ++i)
            Run(nullptr);
        if (!released)
            return;
        EngineMidiQueue ends;
        for (int v = 0; v < voices; ++v)
            ends.AppendMidi(0x80, static_cast<uint8_t>(48 + 7 * v), 0);
        Run(&ends);
        for (int i = 0; i < 188; ++i)
            Run(nullptr);
    }

    // `resting`: a block without events is skipped while the engine says it
    // rests, as the plug-in's host does.
    void Run(const EngineMidiQueue* events, bool resting = false)
    {
        Norvane::Platform::ScopedDenormalFlush flush;
        Norvane::dsp::BlockContext block;
        block.outputs = outputs;
        block.numOutputs = 2;
        block.eventsIn = events;
        block.frames = kFrames;
        block.tempo = 120.0f;
        block.playing = true;
        if (resting && !events && engine.IsResting())
            engine.SkipBlock(block);
        else
            engine.Process(block);
    }
};

// Processor seconds of the calling thread per block of `run`, over `blocks`.
template <class F> double CpuSecondsPerBlock(F&& run, int blocks)
{
    const int64_t start = Norvane::Platform::ThreadCpuNanoseconds();
    for (int i = 0; i < blocks; ++i)
        run();
    return (Norvane::Platform::ThreadCpuNanoseconds() - start) * 1e-9 / blocks;
}

double IdleSecondsPerBlock()
{
    static const double seconds = [] {
        Player idle(Patch::kKeys, 0);
        return CpuSecondsPerBlock(
            [&] {
                idle.Run(nullptr);
                benchmark::DoNotOptimize(idle.left.data());
            },
            400);
    }();
    return seconds;
}

double BiquadSecondsPerBlock()
{
    static const double seconds = [] {
        std::vector<float> x(kFrames), y(kFrames);
        for (uint32_t i = 0; i < kFrames; ++i)
            x[i] = static_cast<float>(i % 17) / 17.0f - 0.5f;
        float s1 = 0.0f, s2 = 0.0f;
        auto biquad = [&] {
            for (uint32_t i = 0; i < kFrames; ++i) {
                const float out = 0.2f * x[i] + s1;
                s1 = 0.4f * x[i] + 0.6f * out + s2;
                s2 = 0.2f * x[i] - 0.2f * out;
                y[i] = out;
            }
            benchmark::DoNotOptimize(y.data());
        };
        return CpuSecondsPerBlock(biquad, 200000);
    }();
    return seconds;
}

void BM_Engine(benchmark::State& state, Patch patch, int voices, int polyphony = 0, bool freezing = true,
               bool released = false, bool resting = false)
{
    Player player(patch, voices, polyphony, freezing, released);
    int64_t worst = 0;
    const int64_t start = Norvane::Platform::ThreadCpuNanoseconds();
    for (auto _ : state) {
        const int64_t before = Norvane::Platform::ThreadCpuNanoseconds();
        player.Run(nullptr, resting);
        worst = std::max(worst, Norvane::Platform::ThreadCpuNanoseconds() - before);
        benchmark::DoNotOptimize(player.left.data());
        benchmark::ClobberMemory();
    }
    const double perBlock =
        (Norvane::Platform::ThreadCpuNanoseconds() - start) * 1e-9 / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["cpu_per_audio_second"] = perBlock / kBlockSeconds;
    state.counters["realtime_factor"] = kBlockSeconds / perBlock;
    state.counters["worst_block_fraction"] = worst * 1e-9 / kBlockSeconds;
    state.counters["x_idle"] = perBlock / IdleSecondsPerBlock();
    state.counters["x_biquad"] = perBlock / BiquadSecondsPerBlock();
}

// A minute of four voices, with a chord change every two seconds.
void BM_WorstBlock(benchmark::State& state)
{
    for (auto _ : state) {
        Player player(Patch::kKeys, 4);
        const int blocks = static_cast<int>(60.0 / kBlockSeconds);
        int64_t worst = 0, total = 0;
        for (int b = 0; b < blocks; ++b) {
            EngineMidiQueue events;
            if (b % 188 == 0)
                for (int v = 0; v < 4; ++v) {
                    const uint8_t note = static_cast<uint8_t>(48 + 7 * v + (b / 188) % 5);
                    events.AppendMidi(0x80, static_cast<uint8_t>(note - 1), 0);
                    events.AppendMidi(0x90, note, 100);
                }
            const int64_t before = Norvane::Platform::ThreadCpuNanoseconds();
            player.Run(&events);
            const int64_t used = Norvane::Platform::ThreadCpuNanoseconds() - before;
            worst = std::max(worst, used);
            total += used;
        }
        state.counters["worst_block_fraction"] = worst * 1e-9 / kBlockSeconds;
        state.counters["cpu_per_audio_second"] = total * 1e-9 / 60.0;
    }
}

const int kRegistered = [] {
    benchmark::RegisterBenchmark("Dovetail/idle", [](benchmark::State& st) { BM_Engine(st, Patch::kKeys, 0); });
    benchmark::RegisterBenchmark("Dovetail/no_key_four_voice_patch",
                                 [](benchmark::State& st) { BM_Engine(st, Patch::kKeys, 0, 4); });
    benchmark::RegisterBenchmark("Dovetail/no_key_full_patch_four_voices",
                                 [](benchmark::State& st) { BM_Engine(st, Patch::kFull, 0, 4); });
    benchmark::RegisterBenchmark("Dovetail/no_key_full_patch_four_voices_never_frozen",
                                 [](benchmark::State& st) { BM_Engine(st, Patch::kFull, 0, 4, false); });
    benchmark::RegisterBenchmark("Dovetail/envelope_patch_four_voices",
                                 [](benchmark::State& st) { BM_Engine(st, Patch::kEnvelope, 4); });
    benchmark::RegisterBenchmark("Dovetail/envelope_patch_two_seconds_after_four_notes",
                                 [](benchmark::State& st) { BM_Engine(st, Patch::kEnvelope, 4, 0, true, true); });
    benchmark::RegisterBenchmark("Dovetail/no_key_four_voice_patch_resting",
                                 [](benchmark::State& st) { BM_Engine(st, Patch::kKeys, 0, 4, true, false, true); });
    benchmark::RegisterBenchmark("Dovetail/envelope_patch_two_seconds_after_four_notes_resting",
                                 [](benchmark::State& st) { BM_Engine(st, Patch::kEnvelope, 4, 0, true, true, true); });
    benchmark::RegisterBenchmark("Dovetail/envelope_patch_two_seconds_after_one_of_four_voices_resting",
                                 [](benchmark::State& st) { BM_Engine(st, Patch::kEnvelope, 1, 4, true, true, true); });
    benchmark::RegisterBenchmark("Dovetail/one_voice", [](benchmark::State& st) { BM_Engine(st, Patch::kKeys, 1); });
    benchmark::RegisterBenchmark("Dovetail/four_voices", [](benchmark::State& st) { BM_Engine(st, Patch::kKeys, 4); });
    benchmark::RegisterBenchmark("Dovetail/full_patch_one_voice",
                                 [](benchmark::State& st) { BM_Engine(st, Patch::kFull, 1); });
    benchmark::RegisterBenchmark("Dovetail/full_patch_four_voices",
                                 [](benchmark::State& st) { BM_Engine(st, Patch::kFull, 4); });
    benchmark::RegisterBenchmark("Dovetail/init_preset_no_key_four_voices",
                                 [](benchmark::State& st) { BM_Engine(st, Patch::kInit, 0, 4); });
    benchmark::RegisterBenchmark("Dovetail/init_preset_one_voice",
                                 [](benchmark::State& st) { BM_Engine(st, Patch::kInit, 1); });
    benchmark::RegisterBenchmark("Dovetail/init_preset_four_voices",
                                 [](benchmark::State& st) { BM_Engine(st, Patch::kInit, 4); });
    benchmark::RegisterBenchmark("Dovetail/worst_block_60s", BM_WorstBlock)->Iterations(1)->Unit(benchmark::kSecond);
    return 0;
}();

} // namespace

int main(int argc, char** argv)
{
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        std::printf("West-coast engine at 48 kHz, processor seconds per second of audio:\n");
        for (const char* name :
             {"Dovetail/no_key_four_voice_patch", "Dovetail/no_key_full_patch_four_voices",
              "Dovetail/no_key_full_patch_four_voices_never_frozen", "Dovetail/envelope_patch_four_voices",
              "Dovetail/envelope_patch_two_seconds_after_four_notes", "Dovetail/no_key_four_voice_patch_resting",
              "Dovetail/envelope_patch_two_seconds_after_four_notes_resting",
              "Dovetail/envelope_patch_two_seconds_after_one_of_four_voices_resting", "Dovetail/one_voice",
              "Dovetail/four_voices", "Dovetail/full_patch_one_voice", "Dovetail/full_patch_four_voices",
              "Dovetail/init_preset_no_key_four_voices", "Dovetail/init_preset_one_voice",
              "Dovetail/init_preset_four_voices"})
            if (report.Has(name))
                std::printf("  %-52s %.4f  (x_biquad %.1f, worst block %.2f of its period)\n", name,
                            report.Counter(name, "cpu_per_audio_second"), report.Counter(name, "x_biquad"),
                            report.Counter(name, "worst_block_fraction"));
        // What each sounding voice adds, as the hosted family bench gives it: four voices less no key, a quarter.
        for (const auto& [patch, four, none] :
             {std::tuple{"smallest patch", "Dovetail/four_voices", "Dovetail/no_key_four_voice_patch"},
              std::tuple{"Init preset", "Dovetail/init_preset_four_voices", "Dovetail/init_preset_no_key_four_voices"}})
            if (report.Has(four) && report.Has(none))
                std::printf("  per sounding voice, %-14s %.4f\n", patch,
                            (report.Counter(four, "cpu_per_audio_second") -
                             report.Counter(none, "cpu_per_audio_second")) /
                                4.0);
        if (report.Has("Dovetail/worst_block_60s"))
            std::printf("A minute of four voices: worst block %.2f of the block period, %.4f s per second\n",
                        report.Counter("Dovetail/worst_block_60s", "worst_block_fraction"),
                        report.Counter("Dovetail/worst_block_60s", "cpu_per_audio_second"));
    });
}
