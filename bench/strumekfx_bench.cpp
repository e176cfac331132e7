// Cost of the clavichord's effect chain at 48 kHz in 32-frame blocks, as
// processor time per second of audio on one core ("core_fraction", the amp's
// reverb worker included), and as a ratio to a reference biquad run on the
// same signal in the same process ("x_biquad"). Chains: the wah alone; the wah
// with four effects (phaser, chorus, delay, overdrive) and the amp on; the
// auto-wah with the same.
#include "GuitarAmpModel.h"
#include "platform/Platform.h"
#include "strumekfx/FxProcessor.h"

#include "BenchSummary.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <vector>

using Norvane::Strumek::FxProcessor;
using Norvane::Strumek::FxTransport;

namespace {

constexpr float kRate = 48000.0f;
// Must stay a multiple of 32: BM_Chain walks the buffers 32 frames at a time, 4800 / 32 = 150
// blocks, and a remainder would send the last block past their end.
constexpr int kFrames = 4800; // 0.1 s per iteration, in blocks of 32
constexpr double kSeconds = kFrames / double(kRate);

// Input noise and output buffers for one run. The fixed seed gives the biquad and each chain the
// same samples, so their ratio doesn't hinge on differing input.
struct Signal {
    std::vector<float> left, right, outLeft, outRight;
    Signal() : left(kFrames), right(kFrames), outLeft(kFrames), outRight(kFrames)
    {
        std::mt19937 random(5);
        std::uniform_real_distribution<float> noise(-0.3f, 0.3f);
        for (int i = 0; i < kFrames; ++i) {
            left[i] = noise(random);
            right[i] = noise(random);
        }
    }
};

// Transposed direct form II low-pass over one channel, with a gain at DC of (0.0675 + 0.135 +
// 0.0675) / (1 - 1.143 + 0.413) = 1. The caller's state carries the filter on from one run to the
// next.
void Biquad(const std::vector<float>& in, std::vector<float>& out, float state[2])
{
    const float b0 = 0.0675f, b1 = 0.135f, b2 = 0.0675f, a1 = -1.143f, a2 = 0.413f;
    float z1 = state[0], z2 = state[1];
    for (int n = 0; n < kFrames; ++n) {
        const float x = in[n];
        const float v = b0 * x + z1;
        // z1 needs the previous sample's z2, so it is updated first.
        z1 = b1 * x - a1 * v + z2;
        z2 = b2 * x - a2 * v;
        out[n] = v;
    }
    state[0] = z1;
    state[1] = z2;
}

// Average time of one biquad run, measured on the first call and kept in the static. Measure makes
// that call after reading its own elapsed time, so these 2000 runs don't count towards a
// benchmark.
double ReferenceSeconds()
{
    static const double seconds = [] {
        Signal s;
        float state[2] = {};
        constexpr int kRuns = 2000;
        const int64_t start = Norvane::Platform::MonotonicNanoseconds();
        for (int i = 0; i < kRuns; ++i) {
            Biquad(s.left, s.outLeft, state);
            benchmark::DoNotOptimize(s.outLeft.data());
            benchmark::ClobberMemory();
        }
        return (Norvane::Platform::MonotonicNanoseconds() - start) * 1e-9 / kRuns;
    }();
    return seconds;
}

enum class Setup { kWah, kWahEffectsAmp, kAutoWahEffectsAmp };

// kAutoWahEffectsAmp takes both branches below, kWah neither.
std::unique_ptr<FxProcessor> MakeChain(Setup setup)
{
    auto fx = std::make_unique<FxProcessor>();
    fx->Reset();
    fx->SetSampleRate(kRate);
    fx->ToneSwitch(0) = 1.0f;
    fx->ToneSwitch(2) = 1.0f;
    fx->ToneVolumeTarget() = 1.0f;
    fx->SetParameter(100, 0.4f);
    if (setup == Setup::kAutoWahEffectsAmp) {
        fx->SetParameter(FxProcessor::kWahSlot, 1.0f);
        fx->SetParameter(105, 1.0f);
        for (uint32_t id : {101u, 102u, 103u})
            fx->SetParameter(id, 0.5f);
        fx->SetParameter(104, 3.0f);
    }
    if (setup != Setup::kWah) {
        const int types[4] = {FxProcessor::kPhaser, FxProcessor::kChorus, FxProcessor::kDelay, FxProcessor::kOverdrive};
        for (int s = 0; s < 4; ++s) {
            // The 0.01 keeps float rounding from landing the value just under type / 7; a type of
            // 3 would go out as about 0.439. The switch on the next line is looked up by effect
            // type, not by slot.
            fx->SetParameter(FxProcessor::kFirstSlotType + s, types[s] / 7.0f + 0.01f);
            fx->SetParameter(FxProcessor::kOnOffIds[types[s]], 1.0f);
        }
        // Puts ids 55 to 99 at half, leaving out the on/off ids so that the switches set above
        // stay at 1. Id 100 keeps its 0.4, and 101 to 104 keep what the auto-wah branch gave them.
        for (uint32_t id = 55; id <= 104; ++id) {
            bool onOff = false;
            for (uint32_t o : FxProcessor::kOnOffIds)
                onOff = onOff || o == id;
            if (!onOff && id != 100 && id < 101)
                fx->SetParameter(id, 0.5f);
        }
        fx->AmpOn() = true;
        for (int c = 0; c < Norvane::circuits::GuitarAmpModel::kNumControls; ++c)
            fx->AmpControl(c) = 0.6f;
    }
    return fx;
}

// Times run, which must process exactly kFrames frames, after five untimed runs. extraNs, if
// given, reads a running total of time spent outside this thread; its growth over the loop is
// added.
template <class Fn> void Measure(benchmark::State& state, Fn&& run, const std::function<int64_t()>& extraNs = {})
{
    Norvane::Platform::ScopedDenormalFlush flush;
    for (int i = 0; i < 5; ++i)
        run();
    const int64_t extraStart = extraNs ? extraNs() : 0;
    const int64_t start = Norvane::Platform::MonotonicNanoseconds();
    for (auto _ : state)
        run();
    const int64_t elapsed = Norvane::Platform::MonotonicNanoseconds() - start + (extraNs ? extraNs() - extraStart : 0);
    // With 1000 iterations, 2 s elapsed and 0.5 s extra, perRun is 2.5 ms, which over 0.1 s of
    // audio gives a core_fraction of 0.025.
    const double perRun = elapsed * 1e-9 / double(state.iterations());
    state.counters["core_fraction"] = perRun / kSeconds;
    state.counters["x_biquad"] = perRun / ReferenceSeconds();
}

// Goes through the same Measure as the chains, so its x_biquad should come out near 1 and shows
// how steady the reference is.
void BM_ReferenceBiquad(benchmark::State& state)
{
    Signal s;
    float filter[2] = {};
    Measure(state, [&] {
        Biquad(s.left, s.outLeft, filter);
        benchmark::DoNotOptimize(s.outLeft.data());
    });
}

template <Setup kSetup> void BM_Chain(benchmark::State& state)
{
    auto fx = MakeChain(kSetup);
    Signal s;
    FxTransport transport;
    transport.sampleRate = kRate;
    // Must equal the step of the loop below, since each Process call gets pointers 32 frames
    // further on.
    transport.frames = 32;
    Measure(
        state,
        [&] {
            for (int i = 0; i < kFrames; i += 32)
                fx->Process(s.left.data() + i, s.right.data() + i, s.outLeft.data() + i, s.outRight.data() + i,
                            transport);
            benchmark::DoNotOptimize(s.outLeft.data());
        },
        [&] { return fx->Amp().ReverbWorkerCpuNanoseconds(); });
}

BENCHMARK(BM_ReferenceBiquad);
BENCHMARK(BM_Chain<Setup::kWah>)->Name("Wah");
BENCHMARK(BM_Chain<Setup::kWahEffectsAmp>)->Name("WahFourEffectsAmp");
BENCHMARK(BM_Chain<Setup::kAutoWahEffectsAmp>)->Name("AutoWahFourEffectsAmp");

} // namespace

int main(int argc, char** argv)
{
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        std::printf("Clavichord effect chain, 48 kHz, 32-frame blocks (share of one core per second of audio, "
                    "x_biquad):\n");
        // Each benchmark listed here has to set both counters, which Measure does.
        for (const std::string& name : report.Names())
            std::printf("  %-40s %.5f  %8.2f\n", name.c_str(), report.Counter(name, "core_fraction"),
                        report.Counter(name, "x_biquad"));
    });
}
