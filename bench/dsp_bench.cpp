// Cost of one 512-frame stereo block at 48 kHz for each effect module, as a
// fraction of the block's duration on one core ("core_fraction"), and as a
// ratio to a reference stereo biquad run in the same process ("x_biquad").
#include "EffectModules.h"
#include "platform/Platform.h"

#include "BenchSummary.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Norvane::dsp;

namespace {

constexpr uint32_t kFrames = 512;
constexpr float kRate = 48000.0f;
// About 10.67 ms (512 / 48000), the real-time budget that core_fraction is measured against.
constexpr double kBlockSeconds = kFrames / double(kRate);

struct Signal {
    std::vector<float> in[2], out[2];
    Signal()
    {
        // The fixed seed gives every Signal the same noise, so the modules and the reference
        // filter are timed on identical input from run to run.
        std::mt19937 random(3);
        std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
        for (int c = 0; c < 2; ++c) {
            in[c].resize(kFrames);
            out[c].assign(kFrames, 0.0f);
            for (auto& x : in[c])
                x = noise(random);
        }
    }
};

// Reference kernel: one direct-form biquad low-pass per channel.
void Biquad(const Signal& s, Signal& o, float state[2][2])
{
    // Unity gain at DC: the b terms sum to 0.27, and so does 1 + a1 + a2, so the output keeps the
    // level of the input however many blocks run.
    const float b0 = 0.0675f, b1 = 0.135f, b2 = 0.0675f, a1 = -1.143f, a2 = 0.413f;
    for (int c = 0; c < 2; ++c) {
        float z1 = state[c][0], z2 = state[c][1];
        const float* x = s.in[c].data();
        float* y = o.out[c].data();
        for (uint32_t n = 0; n < kFrames; ++n) {
            const float v = b0 * x[n] + z1;
            // z1 takes the old z2, so it has to be updated before z2 is overwritten below.
            z1 = b1 * x[n] - a1 * v + z2;
            z2 = b2 * x[n] - a2 * v;
            y[n] = v;
        }
        // Written back so that the next block carries on from this one instead of restarting the
        // filter from silence.
        state[c][0] = z1;
        state[c][1] = z2;
    }
}

double ReferenceSecondsPerBlock()
{
    // Measured once, on the first call, over 20000 blocks; later calls return the stored figure,
    // so every x_biquad of a run shares one denominator.
    static const double seconds = [] {
        Signal s, o;
        float state[2][2] = {};
        constexpr int kBlocks = 20000;
        const int64_t start = Norvane::Platform::MonotonicNanoseconds();
        for (int i = 0; i < kBlocks; ++i) {
            Biquad(s, o, state);
            // Nothing reads the output, so without these two barriers the optimiser could drop the
            // filter's work from the timing.
            benchmark::DoNotOptimize(o.out[0].data());
            benchmark::ClobberMemory();
        }
        return (Norvane::Platform::MonotonicNanoseconds() - start) * 1e-9 / kBlocks;
    }();
    return seconds;
}

// Call it after the state loop, when iterations() holds the final count. With 1000 iterations in
// 106.67 ms, a block costs 106.67 us and core_fraction is 0.01.
void Report(benchmark::State& state, int64_t elapsedNs)
{
    const double perBlock = elapsedNs * 1e-9 / double(state.iterations());
    state.counters["core_fraction"] = perBlock / kBlockSeconds;
    state.counters["x_biquad"] = perBlock / ReferenceSecondsPerBlock();
}

void BM_ReferenceBiquad(benchmark::State& state)
{
    Signal s, o;
    float filter[2][2] = {};
    Norvane::Platform::ScopedDenormalFlush flush;
    const int64_t start = Norvane::Platform::MonotonicNanoseconds();
    for (auto _ : state) {
        Biquad(s, o, filter);
        benchmark::DoNotOptimize(o.out[0].data());
        benchmark::ClobberMemory();
    }
    Report(state, Norvane::Platform::MonotonicNanoseconds() - start);
}

void BM_Module(benchmark::State& state, const std::string& id)
{
    auto module = CreateEffectModule(id);
    module->Prepare(kRate, kFrames);
    // Mid settings with the effect fully mixed in, so every path runs.
    for (uint32_t p = 0; p < module->GetNumParameters(); ++p)
        module->SetParameter(p, 0.6f);
    Signal s;
    // Raw pointers into the vectors of s, which must not be resized while the blocks use them.
    const float* ins[2] = {s.in[0].data(), s.in[1].data()};
    float* outs[2] = {s.out[0].data(), s.out[1].data()};
    BlockContext block;
    block.inputs = ins;
    block.outputs = outs;
    block.numInputs = block.numOutputs = module->GetNumInputs();
    block.frames = kFrames;
    block.tempo = 120.0f;
    // The mono overdrive runs once per channel, as its owners use it.
    auto second = module->GetNumInputs() == 1 ? CreateEffectModule(id) : nullptr;
    // Copied once the counts, frames and tempo are set, so only the channel pointers need
    // replacing for the second instance.
    BlockContext right = block;
    const float* rightIn[1] = {s.in[1].data()};
    float* rightOut[1] = {s.out[1].data()};
    if (second) {
        second->Prepare(kRate, kFrames);
        for (uint32_t p = 0; p < second->GetNumParameters(); ++p)
            second->SetParameter(p, 0.6f);
        right.inputs = rightIn;
        right.outputs = rightOut;
    }
    Norvane::Platform::ScopedDenormalFlush flush;
    // 200 blocks are about 2.1 s of audio, run before the clock is read so that they stay out of
    // the result.
    for (int i = 0; i < 200; ++i) // let the smoothed controls settle
        module->Process(block);
    const int64_t start = Norvane::Platform::MonotonicNanoseconds();
    for (auto _ : state) {
        // For a mono module one iteration is two Process calls, left then right, so its figure
        // still stands for a stereo block.
        module->Process(block);
        if (second)
            second->Process(right);
        benchmark::DoNotOptimize(s.out[0].data());
        benchmark::ClobberMemory();
    }
    Report(state, Norvane::Platform::MonotonicNanoseconds() - start);
}

// The initialiser runs for its side effect: the benchmarks are registered before main starts the
// run. Each lambda holds its own copy of the name, as the loop's string is gone by the time the
// benchmark runs.
const int kRegistered = [] {
    benchmark::RegisterBenchmark("ReferenceBiquad", BM_ReferenceBiquad);
    for (auto id : kEffectModuleIds) {
        const std::string name(id);
        benchmark::RegisterBenchmark(("Module/" + name).c_str(), [name](benchmark::State& st) { BM_Module(st, name); });
    }
    return 0;
}();

} // namespace

int main(int argc, char** argv)
{
    return benchsummary::Main(argc, argv, 3, [](const benchsummary::MedianReporter& report) {
        std::printf("%s (share of the block period, %s):\n", "Effect modules, 512-frame stereo block at 48 kHz",
                    "x_biquad");
        // Both counters are set by Report, which the reference and the module benchmarks alike
        // call last, so each row has its two figures.
        for (const std::string& name : report.Names())
            std::printf("  %-40s %.5f  %8.2f\n", name.c_str(), report.Counter(name, "core_fraction"),
                        report.Counter(name, "x_biquad"));
    });
}
