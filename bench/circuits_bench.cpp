// Cost of the tine piano's circuit models at 48 kHz, mono, in 32-frame
// blocks, as processor time per second of audio on one core ("core_fraction":
// the guitar amp's reverb worker included), and as a ratio to a reference
// biquad run in the same process ("x_biquad").
#include "GuitarAmpModel.h"
#include "PreampVibratoModel.h"
#include "ToneCircuits.h"
#include "platform/Platform.h"

#include "BenchSummary.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

using namespace Norvane::circuits;

namespace {

constexpr float kRate = 48000.0f;
// A multiple of 32, because the block loops below step by 32 and have no shorter last block: 4800
// frames make 150 blocks. Another count would let the last block run past the buffers.
constexpr int kFrames = 4800; // 0.1 s per iteration, in blocks of 32
constexpr double kSeconds = kFrames / double(kRate);

// The fixed seed gives every benchmark the same noise, within 0.3 of zero, so their times compare
// like with like. Only the stereo preamp writes the right buffer.
struct Signal {
    std::vector<float> in, out, right;
    Signal() : in(kFrames), out(kFrames), right(kFrames)
    {
        std::mt19937 random(5);
        std::uniform_real_distribution<float> noise(-0.3f, 0.3f);
        for (float& x : in)
            x = noise(random);
    }
};

// A transposed direct form II filter. The caller's state is worked on in locals and stored back at
// the end, so successive calls continue one signal. Its gain at DC is 0.27 / 0.27 = 1, which keeps
// the output bounded however often the same input is repeated.
void Biquad(const Signal& s, Signal& o, float state[2])
{
    const float b0 = 0.0675f, b1 = 0.135f, b2 = 0.0675f, a1 = -1.143f, a2 = 0.413f;
    float z1 = state[0], z2 = state[1];
    for (int n = 0; n < kFrames; ++n) {
        const float x = s.in[n];
        const float v = b0 * x + z1;
        z1 = b1 * x - a1 * v + z2;
        z2 = b2 * x - a2 * v;
        o.out[n] = v;
    }
    state[0] = z1;
    state[1] = z2;
}

// Measured on the first call and kept in the static, so all later ratios share one divisor. The
// 2000 runs stand for 200 s of audio, and the result is the mean seconds per run of kFrames.
double ReferenceSeconds()
{
    static const double seconds = [] {
        Signal s, o;
        float state[2] = {};
        constexpr int kRuns = 2000;
        const int64_t start = Norvane::Platform::MonotonicNanoseconds();
        for (int i = 0; i < kRuns; ++i) {
            Biquad(s, o, state);
            benchmark::DoNotOptimize(o.out.data());
            benchmark::ClobberMemory();
        }
        return (Norvane::Platform::MonotonicNanoseconds() - start) * 1e-9 / kRuns;
    }();
    return seconds;
}

void Report(benchmark::State& state, int64_t elapsedNs)
{
    // One iteration is one run of 0.1 s of audio, so 1 ms per run gives a core_fraction of 0.001 /
    // 0.1 = 0.01.
    const double perRun = elapsedNs * 1e-9 / double(state.iterations());
    state.counters["core_fraction"] = perRun / kSeconds;
    state.counters["x_biquad"] = perRun / ReferenceSeconds();
}

// Times the whole loop with its own clock. extraNs, when given, reads a running total of time
// spent on another thread; its growth over the loop is added to the elapsed time.
template <class Fn> void Measure(benchmark::State& state, Fn&& run, const std::function<int64_t()>& extraNs = {})
{
    // Stays in force until Report returns, so a reference first measured there runs under the same
    // floating-point mode as the models.
    Norvane::Platform::ScopedDenormalFlush flush;
    // Five untimed runs, half a second of audio, take the model past its start-up state.
    for (int i = 0; i < 5; ++i)
        run();
    const int64_t extraStart = extraNs ? extraNs() : 0;
    const int64_t start = Norvane::Platform::MonotonicNanoseconds();
    for (auto _ : state)
        run();
    const int64_t elapsed = Norvane::Platform::MonotonicNanoseconds() - start;
    Report(state, elapsed + (extraNs ? extraNs() - extraStart : 0));
}

void BM_ReferenceBiquad(benchmark::State& state)
{
    Signal s, o;
    float filter[2] = {};
    Measure(state, [&] {
        Biquad(s, o, filter);
        benchmark::DoNotOptimize(o.out.data());
    });
}

void BM_GuitarAmp(benchmark::State& state)
{
    auto amp = std::make_unique<GuitarAmpModel>();
    amp->Setup(kRate);
    amp->SetSampleRate(kRate);
    for (int i = 0; i < GuitarAmpModel::kNumControls; ++i)
        amp->Control(i) = 0.6f;
    Signal s;
    // The block length given here has to match the loop's step.
    const CircuitBlock record{kRate, 32, false};
    Measure(
        state,
        [&] {
            for (int i = 0; i < kFrames; i += 32)
                amp->Process(s.in.data() + i, s.out.data() + i, record);
            benchmark::DoNotOptimize(s.out.data());
        },
        [&] { return amp->ReverbWorkerCpuNanoseconds(); });
}

void BM_Preamp(benchmark::State& state)
{
    auto preamp = std::make_unique<PreampVibratoModel>();
    preamp->SetSampleRate(kRate);
    for (int i = 0; i < PreampVibratoModel::kNumControls; ++i)
        preamp->Control(i) = 0.6f;
    Signal s;
    Measure(state, [&] {
        for (int i = 0; i < kFrames; i += 32)
            preamp->Process(s.in.data() + i, s.out.data() + i, s.right.data() + i, 32);
        benchmark::DoNotOptimize(s.out.data());
    });
}

template <class F> void BM_Tone(benchmark::State& state)
{
    F filter;
    filter.SetSampleRate(kRate);
    filter.Control(0) = filter.Control(1) = 0.6f;
    Signal s;
    float st = 0.0f;
    Measure(state, [&] {
        for (int i = 0; i < kFrames; i += 32)
            filter.Process(s.in.data() + i, s.out.data() + i, 32, st);
        benchmark::DoNotOptimize(s.out.data());
    });
}

// Its x_biquad should come out near 1, a check on the measuring itself.
BENCHMARK(BM_ReferenceBiquad);
BENCHMARK(BM_GuitarAmp);
BENCHMARK(BM_Preamp);
BENCHMARK(BM_Tone<ToneCircuitFilter>);
BENCHMARK(BM_Tone<VolumeBassToneFilter>);

} // namespace

int main(int argc, char** argv)
{
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        std::printf("Circuit models, mono at 48 kHz (share of one core per second of audio, x_biquad):\n");
        // Relies on every benchmark ending in Report, which sets both counters.
        for (const std::string& name : report.Names())
            std::printf("  %-40s %.5f  %8.2f\n", name.c_str(), report.Counter(name, "core_fraction"),
                        report.Counter(name, "x_biquad"));
    });
}
