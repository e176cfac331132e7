// The expander synth through its loaded library (the bundle's copy) at
// 48 kHz in 32-frame blocks, with the default program's chorus and delay
// switched into the chain and the oscillators in tune: processor time of the
// rendering thread per second of audio ("cpu_per_audio_second") with no
// note, one voice and all voices (32 keys held, of which the content's
// largest polyphony, 24, sound), with the host's traffic of a second of
// audio (a cutoff change every 16 blocks, a pressure event every 8). The
// summary gives the cost per sounding voice, (all voices - no note) / 24,
// and one voice - no note, as a share of one core and against a one-pole
// low-pass over the same blocks run alongside. Then the control paths:
// one SetParameter, one keyboard-follow curve change (three block sends,
// its column on a destination with two secondary channels) and a whole
// SetState, each against copying a block of the state's size. And the block
// the host no longer runs: the default program at rest (no note, delay off),
// with its chorus off and on, rendered as the host ran it before it skipped
// resting engines and skipped as it now does, a second of blocks per
// iteration against the one-pole reference.
#include "BenchSummary.h"
#include "BundleProcessor.h"

#include <Processor/IProcessor.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Norvane::Processor;

namespace {

constexpr uint32_t kFrames = 32;
constexpr float kRate = 48000.0f;
constexpr int kBlocksPerSecond = static_cast<int>(kRate / kFrames);
constexpr uint32_t kStateBytes = 4788;

IProcessorFactory* Factory()
{
    static IProcessorFactory* const factory = pvbench::BundleFactory("Quillon Zorv2", "quillonProcessor.dll");
    return factory;
}

struct Player {
    std::vector<float> left = std::vector<float>(kFrames), right = std::vector<float>(kFrames);
    float* outputs[2] = {left.data(), right.data()};
    std::unique_ptr<IProcessor_V3> processor;
    int block = 0;

    explicit Player(int voices)
    {
        processor.reset(static_cast<IProcessor_V3*>(Factory()->CreateProcessor()));
        processor->Initialize(nullptr, false);
        float rate = kRate;
        processor->Setup(&rate);
        auto set = [&](uint32_t id, float value) { processor->SetParameter(id, value); };
        for (uint32_t id : {27u, 28u, 29u})
            set(id, 0.0f); // the envelopes as modulation sources...
        for (uint32_t id : {5u, 9u, 20u})
            set(id, 0.5f); // ...with no amount
        set(18, 0.1f);     // low-pass
        set(13, 1.0f);     // both envelopes held at full level
        set(16, 1.0f);
        set(221, 0.75f);   // poly
        set(222, 0.95f);   // 24 voices, the content's most
        set(58, 1.0f);     // chorus and delay in the chain
        set(70, 1.0f);
        for (int v = 0; v < voices; ++v) {
            Note(0x90, static_cast<uint8_t>(36 + v), 100);
            Run();
        }
        for (int i = 0; i < 50; ++i)
            Run();
    }

    void Note(uint8_t status, uint8_t key, uint8_t value)
    {
        NorvaneMIDIPacket note{};
        note.mStatus = status;
        note.mData1 = key;
        note.mData2 = value;
        note.mSize = 3;
        processor->ProcessMidiEvent(&note);
    }

    void Run()
    {
        // The host's traffic: automation and pressure.
        if (block % 16 == 0)
            processor->SetParameter(17, 0.6f + 0.2f * static_cast<float>((block / 16) % 2));
        if (block % 8 == 0)
            Note(0xD0, 64, static_cast<uint8_t>(block % 128));
        ++block;
        ProcessData_V3 data;
        data.mHeaderV3.mSampleRate = kRate;
        data.mHeaderV3.mTempo = 120.0;
        data.mOutputs = outputs;
        data.mNumOutputs = 2;
        data.mNumSamples = kFrames;
        processor->BeginBlock();
        processor->EndParameterChanges();
        processor->ProcessBlock(&data);
        benchmark::DoNotOptimize(left.data());
    }
};

void BM_Play(benchmark::State& state, int voices)
{
    if (!Factory()) {
        state.SkipWithError("the expander synth's library is missing");
        return;
    }
    Player player(voices);
    double cpu = 0.0;
    int64_t seconds = 0;
    for (auto _ : state) {
        const double start = pvbench::ThreadSeconds();
        for (int b = 0; b < kBlocksPerSecond; ++b)
            player.Run();
        cpu += pvbench::ThreadSeconds() - start;
        ++seconds;
    }
    state.counters["cpu_per_audio_second"] = cpu / double(std::max<int64_t>(seconds, 1));
}

// The default program with the delay off (and the chorus on when `chorus`),
// no note, played until it rests; then a second of its blocks, rendered or
// skipped through the resting interface.
void BM_Rest(benchmark::State& state, bool chorus, bool skipped)
{
    if (!Factory()) {
        state.SkipWithError("the expander synth's library is missing");
        return;
    }
    std::unique_ptr<IProcessor_V3> processor(static_cast<IProcessor_V3*>(Factory()->CreateProcessor()));
    auto* rest = dynamic_cast<IProcessorRest*>(processor.get());
    if (!rest) {
        state.SkipWithError("the expander synth cannot rest");
        return;
    }
    processor->Initialize(nullptr, false);
    float rate = kRate;
    processor->Setup(&rate);
    processor->SetParameter(58, chorus ? 1.0f : 0.0f);
    processor->SetParameter(70, 0.0f);
    std::vector<float> left(kFrames), right(kFrames);
    float* outputs[2] = {left.data(), right.data()};
    ProcessData_V3 data;
    data.mHeaderV3.mSampleRate = kRate;
    data.mHeaderV3.mTempo = 120.0;
    data.mOutputs = outputs;
    data.mNumOutputs = 2;
    data.mNumSamples = kFrames;
    auto render = [&] {
        processor->BeginBlock();
        processor->EndParameterChanges();
        processor->ProcessBlock(&data);
    };
    for (int b = 0; b < 20 * kBlocksPerSecond && !rest->IsResting(); ++b)
        render();
    if (!rest->IsResting()) {
        state.SkipWithError("the program does not rest");
        return;
    }
    double cpu = 0.0;
    int64_t seconds = 0;
    for (auto _ : state) {
        const double start = pvbench::ThreadSeconds();
        for (int b = 0; b < kBlocksPerSecond; ++b) {
            if (skipped)
                rest->SkipBlock(&data);
            else
                render();
            benchmark::ClobberMemory();
        }
        cpu += pvbench::ThreadSeconds() - start;
        ++seconds;
    }
    if (!rest->IsResting())
        state.SkipWithError("the program stopped resting");
    state.counters["cpu_per_audio_second"] = cpu / double(std::max<int64_t>(seconds, 1));
}

// The reference the voices' cost is taken against in the same run: a
// one-pole low-pass over a stereo block of 32 frames, a second of audio's
// worth of blocks per iteration, in the same unit.
void BM_ReferenceSecond(benchmark::State& state)
{
    std::vector<float> left(kFrames, 0.5f), right(kFrames, -0.5f);
    float zl = 0.0f, zr = 0.0f;
    double cpu = 0.0;
    int64_t seconds = 0;
    for (auto _ : state) {
        const double start = pvbench::ThreadSeconds();
        for (int b = 0; b < kBlocksPerSecond; ++b) {
            for (uint32_t i = 0; i < kFrames; ++i) {
                zl += (left[i] - zl) * 0.1f;
                zr += (right[i] - zr) * 0.1f;
                left[i] = zl;
                right[i] = zr;
            }
            benchmark::ClobberMemory();
        }
        cpu += pvbench::ThreadSeconds() - start;
        ++seconds;
    }
    state.counters["cpu_per_audio_second"] = cpu / double(std::max<int64_t>(seconds, 1));
}

void BM_ReferenceStateCopy(benchmark::State& state)
{
    std::vector<uint8_t> from(kStateBytes, 1), to(kStateBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kStateBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

// Each control change is followed by the block that takes its messages, as
// the plug-in interleaves them; the block is measured apart and taken away.
void BM_Control(benchmark::State& state, int what)
{
    if (!Factory()) {
        state.SkipWithError("the expander synth's library is missing");
        return;
    }
    Player player(1);
    // Keyboard-follow column 1 on destination 0 (two secondary channels):
    // the first value after creation only sets the column's flag.
    player.processor->SetParameter(187, 0.5f / 24.0f);
    player.processor->SetParameter(187, 0.5f / 24.0f);
    player.Run();
    std::vector<float> curve(128);
    std::vector<uint8_t> chunk(kStateBytes);
    uint64_t size = chunk.size();
    player.processor->GetState(chunk.data(), &size);
    int i = 0;
    for (auto _ : state) {
        switch (what) {
        case 0:
            player.processor->SetParameter(17, (i % 2) ? 0.6f : 0.7f);
            break;
        case 1: {
            for (size_t n = 0; n < curve.size(); ++n)
                curve[n] = static_cast<float>((n + static_cast<size_t>(i)) % 128) / 127.0f;
            uint32_t bytes = 512;
            player.processor->SetParameterData(162, curve.data(), &bytes);
            break;
        }
        default:
            player.processor->SetState(chunk.data(), chunk.size());
            break;
        }
        ++i;
        state.PauseTiming();
        player.Run();
        state.ResumeTiming();
    }
}

const int kRegistered = [] {
    for (int voices : {0, 1, 32}) {
        const std::string name = std::string("Quillon/") + (voices == 0   ? "no_note"
                                                            : voices == 1 ? "one_voice"
                                                                          : "all_voices");
        benchmark::RegisterBenchmark(name.c_str(), [voices](benchmark::State& st) { BM_Play(st, voices); })
            ->Unit(benchmark::kMillisecond);
    }
    for (const bool chorus : {false, true})
        for (const bool skipped : {false, true}) {
            const std::string name =
                std::string("Quillon/rest_") + (chorus ? "chorus_" : "") + (skipped ? "skipped" : "rendered");
            benchmark::RegisterBenchmark(name.c_str(), [chorus, skipped](benchmark::State& st) {
                BM_Rest(st, chorus, skipped);
            })->Unit(benchmark::kMillisecond);
        }
    benchmark::RegisterBenchmark("ReferenceSecond", BM_ReferenceSecond)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ReferenceStateCopy", BM_ReferenceStateCopy);
    benchmark::RegisterBenchmark("Quillon/SetParameter", [](benchmark::State& st) { BM_Control(st, 0); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Quillon/curve_change", [](benchmark::State& st) { BM_Control(st, 1); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Quillon/SetState", [](benchmark::State& st) { BM_Control(st, 2); })
        ->Unit(benchmark::kMicrosecond);
    return 0;
}();

} // namespace

int main(int argc, char** argv)
{
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        std::printf("Expander synth at 48 kHz in 32-frame blocks, chorus and delay on, share of one core:\n");
        const double none = report.Counter("Quillon/no_note", "cpu_per_audio_second");
        const double one = report.Counter("Quillon/one_voice", "cpu_per_audio_second");
        const double all = report.Counter("Quillon/all_voices", "cpu_per_audio_second");
        std::printf("  no note %.2f %%  one voice %.2f %%  all 24 voices %.2f %%  (limits 1 %%, -, 17 %%)\n",
                    none * 100.0, one * 100.0, all * 100.0);
        std::printf("  per voice %.3f %%  one - none %.3f %%  (limit 0.5 %%)\n", (all - none) / 24.0 * 100.0,
                    (one - none) * 100.0);
        const double reference = report.Counter("ReferenceSecond", "cpu_per_audio_second");
        if (reference > 0.0)
            std::printf("  per voice / ReferenceSecond = %.2f  one - none / ReferenceSecond = %.2f\n",
                        (all - none) / 24.0 / reference, (one - none) / reference);
        for (const char* rest : {"Quillon/rest_", "Quillon/rest_chorus_"}) {
            const double rendered = report.Counter(std::string(rest) + "rendered", "cpu_per_audio_second");
            const double skipped = report.Counter(std::string(rest) + "skipped", "cpu_per_audio_second");
            std::printf("  %s: rendered %.4f %%  skipped %.4f %% (%.3f of rendered)", rest, rendered * 100.0,
                        skipped * 100.0, skipped / rendered);
            if (reference > 0.0)
                std::printf("  skipped / ReferenceSecond = %.3f", skipped / reference);
            std::printf("\n");
        }
        const struct {
            const char* name;
            double limitMicroseconds;
        } rows[] = {{"Quillon/SetParameter", 20.0}, {"Quillon/curve_change", 50.0}, {"Quillon/SetState", 5000.0}};
        for (const auto& row : rows) {
            std::printf("  %-22s %.2f us (limit %.0f us)\n", row.name, report.Seconds(row.name) * 1e6,
                        row.limitMicroseconds);
            report.PrintRatio(row.name, "ReferenceStateCopy");
        }
    });
}
