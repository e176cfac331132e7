// Cost of one 512-frame block at 48 kHz through the mixer processor, as a
// fraction of the block's duration on one core ("core_fraction"), and as a
// ratio to a plain stereo gain loop run in the same process ("x_gain"). For
// each effect type on bus 1, "bus_fraction" is what the type adds to the
// bypassed mixer (measured in the same process), as a fraction of real time.
#include "PolyvaultParameters.h"
#include "PolyvaultProcessor.h"
#include "SendEffectTypes.h"
#include "platform/Platform.h"

#include "BenchSummary.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace Norvane::Polyvault;
using Norvane::Processor::ProcessData_V3;

namespace {

constexpr uint32_t kFrames = 512;
constexpr float kRate = 48000.0f;
// 512 / 48000 is about 10.67 ms, the time in which a block has to be ready.
constexpr double kBlockSeconds = kFrames / double(kRate);

// Two stereo slots in and one stereo pair out. The pointer arrays refer to this object's own
// vectors, so a copy would still point into the original's buffers. The fixed seed gives each
// instance the same noise, which keeps runs comparable.
struct Signal {
    std::vector<float> in[4], out[2];
    const float* inputs[4];
    float* outputs[2];
    Signal()
    {
        std::mt19937 random(5);
        std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
        for (int c = 0; c < 4; ++c) {
            in[c].resize(kFrames);
            for (auto& x : in[c])
                x = noise(random);
            inputs[c] = in[c].data();
        }
        for (int c = 0; c < 2; ++c) {
            out[c].assign(kFrames, 0.0f);
            outputs[c] = out[c].data();
        }
    }
};

// Reference kernel: the two slots' left and right summed with one gain each.
void GainLoop(const Signal& s, Signal& o, float gain)
{
    // Inputs 0 and 1 are one slot's left and right, 2 and 3 the other's, so output 0 sums inputs 0
    // and 2.
    for (int c = 0; c < 2; ++c) {
        const float* a = s.in[c].data();
        const float* b = s.in[c + 2].data();
        float* y = o.out[c].data();
        for (uint32_t n = 0; n < kFrames; ++n)
            y[n] = (a[n] + b[n]) * gain;
    }
}

// Measured once, on the first call, and kept for the rest of the process, so every "x_gain"
// divides by the same figure. Report calls it with the elapsed time already taken, so the 200000
// blocks do not count towards the benchmark that triggers them.
double ReferenceSecondsPerBlock()
{
    static const double seconds = [] {
        Signal s, o;
        constexpr int kBlocks = 200000;
        const int64_t start = Norvane::Platform::MonotonicNanoseconds();
        for (int i = 0; i < kBlocks; ++i) {
            GainLoop(s, o, 0.7f);
            benchmark::DoNotOptimize(o.out[0].data());
            // Makes the compiler assume that memory was read and changed, so it can neither drop
            // the stores nor merge repeated passes over unchanged input.
            benchmark::ClobberMemory();
        }
        return (Norvane::Platform::MonotonicNanoseconds() - start) * 1e-9 / kBlocks;
    }();
    return seconds;
}

// Takes the time of the whole loop and divides it by the iterations. A block of 0.1067 ms, for
// example, gives a "core_fraction" of 0.01.
void Report(benchmark::State& state, int64_t elapsedNs)
{
    const double perBlock = elapsedNs * 1e-9 / double(state.iterations());
    state.counters["core_fraction"] = perBlock / kBlockSeconds;
    state.counters["x_gain"] = perBlock / ReferenceSecondsPerBlock();
}

void BM_ReferenceGain(benchmark::State& state)
{
    Signal s, o;
    const int64_t start = Norvane::Platform::MonotonicNanoseconds();
    for (auto _ : state) {
        GainLoop(s, o, 0.7f);
        benchmark::DoNotOptimize(o.out[0].data());
        benchmark::ClobberMemory();
    }
    Report(state, Norvane::Platform::MonotonicNanoseconds() - start);
}

// The mixer with both slots at unity, sends at half, and the given effect
// types on the two buses (0: bypassed), its controls settled.
struct MixerRun {
    PolyvaultProcessor engine;
    Signal s;
    ProcessData_V3 record;

    // The processor is initialised and given its rate before any parameter is set, and blocks are
    // run only once the record is complete.
    MixerRun(int32_t type1, int32_t type2)
    {
        engine.Initialize(nullptr, false);
        float rate = kRate;
        engine.Setup(&rate);
        for (uint32_t id = kBus1FirstModuleParameter; id <= kBus2LastModuleParameter; ++id)
            engine.SetParameter(id, 0.6f);
        const float unity = 70.0f / 76.0f;
        for (uint32_t id : {kSlot1Gain, kSlot2Gain, kMasterVolume, kSend1Gain, kSend2Gain})
            engine.SetParameter(id, unity);
        for (uint32_t id : {kSlot1Pan, kSlot2Pan, kSlot1Send1, kSlot1Send2, kSlot2Send1, kSlot2Send2})
            engine.SetParameter(id, 0.5f);
        // Types are sent as normalised values over 13: type 1 becomes about 0.077 and type 13
        // becomes 1. Type 0 also switches its bus off below.
        engine.SetParameter(kSend1FxType, static_cast<float>(type1) / 13.0f);
        engine.SetParameter(kSend2FxType, static_cast<float>(type2) / 13.0f);
        engine.SetParameter(kSend1Active, type1 ? 1.0f : 0.0f);
        engine.SetParameter(kSend2Active, type2 ? 1.0f : 0.0f);
        record.mHeader.mSampleRate = record.mHeaderV3.mSampleRate = kRate;
        // The record keeps pointers into this object's own signal, so a MixerRun has to stay where
        // it was built while blocks are processed.
        record.mInputs = s.inputs;
        record.mNumInputs = 4;
        record.mOutputs = s.outputs;
        record.mNumOutputs = 2;
        record.mNumSamples = kFrames;
        // 100 blocks are about 1.07 seconds of audio. Without them the first timed blocks would
        // include the transitions to the values set above.
        for (int i = 0; i < 100; ++i) // ramps, fader and smoothed controls settle
            engine.ProcessBlock(&record);
    }
    // Processes the same input each time while the processor's state carries on from the previous
    // block.
    void Block()
    {
        engine.ProcessBlock(&record);
        benchmark::DoNotOptimize(s.out[0].data());
        benchmark::ClobberMemory();
    }
};

// Measured once, with both buses off, and shared by all the effect runs. It builds a mixer of its
// own, so the state of the one under test is not disturbed.
double BypassedSecondsPerBlock()
{
    static const double seconds = [] {
        MixerRun run(0, 0);
        constexpr int kBlocks = 20000;
        const int64_t start = Norvane::Platform::MonotonicNanoseconds();
        for (int i = 0; i < kBlocks; ++i)
            run.Block();
        return (Norvane::Platform::MonotonicNanoseconds() - start) * 1e-9 / kBlocks;
    }();
    return seconds;
}

void BM_Mixer(benchmark::State& state, int32_t type1, int32_t type2)
{
    MixerRun run(type1, type2);
    const int64_t start = Norvane::Platform::MonotonicNanoseconds();
    for (auto _ : state)
        run.Block();
    // Taken before Report and the bypassed baseline, either of which may run its own long
    // measurement on first use.
    const int64_t elapsed = Norvane::Platform::MonotonicNanoseconds() - start;
    Report(state, elapsed);
    // The difference belongs to one effect only when bus 2 is off, so the run with two effects
    // gets no "bus_fraction". With 0.15 ms per block against 0.05 ms bypassed, the result is 0.1 /
    // 10.67, about 0.0094. Timing noise can make a cheap effect seem faster than bypass; the clamp
    // then reports 0.
    if (type1 != 0 && type2 == 0) {
        const double perBlock = elapsed * 1e-9 / double(state.iterations());
        state.counters["bus_fraction"] = std::max(perBlock - BypassedSecondsPerBlock(), 0.0) / kBlockSeconds;
    }
}

// Initialising this constant registers the runs before main starts, which is when the library
// needs to know them.
const int kRegistered = [] {
    benchmark::RegisterBenchmark("ReferenceGain", BM_ReferenceGain);
    benchmark::RegisterBenchmark("Mixer/bypassed", [](benchmark::State& st) { BM_Mixer(st, 0, 0); });
    // Type 0 is the bypassed run above, so the loop starts at 1. Every number below
    // kEffectTypeCount needs an entry in the lookup, whose result is dereferenced at once. The
    // lambda captures t by value because it runs long after the loop has ended.
    for (int32_t t = 1; t < kEffectTypeCount; ++t) {
        const std::string name = FindSendEffectType(t)->mIdentifier;
        benchmark::RegisterBenchmark(("Mixer/bus1/" + name).c_str(), [t](benchmark::State& st) { BM_Mixer(st, t, 0); });
    }
    benchmark::RegisterBenchmark("Mixer/delay+param-eq",
                                 [](benchmark::State& st) { BM_Mixer(st, kEffectDelay, kEffectParamEq); });
    return 0;
}();

} // namespace

int main(int argc, char** argv)
{
    // The table shows the share of the block period and the ratio to the gain loop for every run;
    // "bus_fraction" stays a counter of the effect runs and is not printed here.
    return benchsummary::Main(argc, argv, 3, [](const benchsummary::MedianReporter& report) {
        std::printf("%s (share of the block period, %s):\n", "Mixer processor, 512-frame block at 48 kHz", "x_gain");
        for (const std::string& name : report.Names())
            std::printf("  %-40s %.5f  %8.2f\n", name.c_str(), report.Counter(name, "core_fraction"),
                        report.Counter(name, "x_gain"));
    });
}
