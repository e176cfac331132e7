// Audio-thread time of the library's zero-latency convolver against JUCE's
// zero-latency convolution engine, on the same 4-second response (the
// convolution reverb's own, at 48 kHz) applied to both channels of a stereo
// signal, at the same block sizes. Each iteration renders one second of
// stereo noise as fast as the engine allows; the time counted is the time
// spent inside the processing calls on the calling thread. The summary after
// the run gives the ratio of the two for every block size (below 1: faster
// than JUCE).
#include "reverb/ConvolutionReverb.h"
#include "reverb/PartitionedConvolver.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr int kSecondFrames = 48000;

// The convolution reverb's built-in response at 48 kHz (192,000 samples).
const std::vector<float>& Response()
{
    static const std::vector<float> h = [] {
        Norvane::dsp::ConvolutionReverb reverb;
        reverb.Prepare(static_cast<float>(kRate), 512);
        return reverb.GetSlot(0);
    }();
    return h;
}

struct Signal {
    std::vector<float> l, r;
    Signal()
    {
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> d(-0.5f, 0.5f);
        l.resize(kSecondFrames);
        r.resize(kSecondFrames);
        for (int i = 0; i < kSecondFrames; ++i) {
            l[i] = d(rng);
            r[i] = d(rng);
        }
    }
};

std::map<int, double>& Results(const char* engine)
{
    static std::map<std::string, std::map<int, double>> all;
    return all[engine];
}

using Clock = std::chrono::steady_clock;

void BM_Norvane(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    Norvane::dsp::PartitionedConvolver conv;
    const float* h[1] = {Response().data()};
    conv.SetResponse(h, 1, Response().size(), 2);
    Signal s;
    std::vector<float> yl(block), yr(block);
    double total = 0.0;
    int64_t frames = 0;
    for (auto _ : state) {
        double seconds = 0.0;
        for (int pos = 0; pos + block <= kSecondFrames; pos += block) {
            const float* in[2] = {s.l.data() + pos, s.r.data() + pos};
            float* out[2] = {yl.data(), yr.data()};
            const auto t0 = Clock::now();
            conv.Process(in, out, 2, block);
            seconds += std::chrono::duration<double>(Clock::now() - t0).count();
            benchmark::DoNotOptimize(yl.data());
            frames += block;
        }
        state.SetIterationTime(seconds);
        total += seconds;
    }
    Results("norvane")[block] = total / static_cast<double>(frames);
    state.counters["late_blocks"] = static_cast<double>(conv.GetLateBlockCount());
    state.counters["ns_per_frame"] = 1e9 * total / static_cast<double>(frames);
}

// The same convolver paced at real time, as a host's audio callback would
// call it: the worker has each block's time, so no block should be late.
void BM_NorvaneRealTimePaced(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    Norvane::dsp::PartitionedConvolver conv;
    const float* h[1] = {Response().data()};
    conv.SetResponse(h, 1, Response().size(), 2);
    Signal s;
    std::vector<float> yl(block), yr(block);
    const auto period = std::chrono::duration<double>(block / kRate);
    for (auto _ : state) {
        double seconds = 0.0;
        auto next = Clock::now();
        for (int pos = 0; pos + block <= kSecondFrames; pos += block) {
            const float* in[2] = {s.l.data() + pos, s.r.data() + pos};
            float* out[2] = {yl.data(), yr.data()};
            const auto t0 = Clock::now();
            conv.Process(in, out, 2, block);
            seconds += std::chrono::duration<double>(Clock::now() - t0).count();
            next += std::chrono::duration_cast<Clock::duration>(period);
            std::this_thread::sleep_until(next);
        }
        state.SetIterationTime(seconds);
    }
    state.counters["late_blocks"] = static_cast<double>(conv.GetLateBlockCount());
}

void BM_Juce(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    juce::dsp::Convolution conv; // zero latency
    juce::AudioBuffer<float> ir(1, static_cast<int>(Response().size()));
    ir.copyFrom(0, 0, Response().data(), ir.getNumSamples());
    conv.loadImpulseResponse(std::move(ir), kRate, juce::dsp::Convolution::Stereo::no, juce::dsp::Convolution::Trim::no,
                             juce::dsp::Convolution::Normalise::no);
    conv.prepare({kRate, static_cast<juce::uint32>(block), 2});
    Signal s;
    juce::AudioBuffer<float> buffer(2, block);
    // The response is installed on the first blocks after preparation.
    for (int i = 0; i < 200 && conv.getCurrentIRSize() != static_cast<int>(Response().size()); ++i) {
        juce::dsp::AudioBlock<float> b(buffer);
        conv.process(juce::dsp::ProcessContextReplacing<float>(b));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    double total = 0.0;
    int64_t frames = 0;
    for (auto _ : state) {
        double seconds = 0.0;
        for (int pos = 0; pos + block <= kSecondFrames; pos += block) {
            buffer.copyFrom(0, 0, s.l.data() + pos, block);
            buffer.copyFrom(1, 0, s.r.data() + pos, block);
            juce::dsp::AudioBlock<float> b(buffer);
            const auto t0 = Clock::now();
            conv.process(juce::dsp::ProcessContextReplacing<float>(b));
            seconds += std::chrono::duration<double>(Clock::now() - t0).count();
            frames += block;
        }
        state.SetIterationTime(seconds);
        total += seconds;
    }
    Results("juce")[block] = total / static_cast<double>(frames);
    state.counters["ir_size"] = conv.getCurrentIRSize();
    state.counters["latency"] = conv.getLatency();
    state.counters["ns_per_frame"] = 1e9 * total / static_cast<double>(frames);
}

void BlockSizes(benchmark::internal::Benchmark* b)
{
    for (int n : {64, 128, 256, 512, 1024})
        b->Arg(n);
    b->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
}

BENCHMARK(BM_Norvane)->Apply(BlockSizes);
BENCHMARK(BM_Juce)->Apply(BlockSizes);
BENCHMARK(BM_NorvaneRealTimePaced)->Arg(64)->Arg(1024)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nAudio-thread time, library convolver / JUCE convolution (below 1 = faster):\n");
    for (const auto& [block, ours] : Results("norvane")) {
        const auto it = Results("juce").find(block);
        if (it != Results("juce").end() && it->second > 0)
            std::printf("  block %5d: %.3f  (%.1f vs %.1f ns per frame)\n", block, ours / it->second, 1e9 * ours,
                        1e9 * it->second);
    }
    return 0;
}
