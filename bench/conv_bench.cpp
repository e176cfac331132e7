// The library's zero-latency convolver against JUCE's convolution engine in
// its two zero-latency forms (uniform partitions, and non-uniform partitions
// with a head of 512 samples), on the same 4-second response (the
// convolution reverb's own, at 48 kHz) applied to both channels of a stereo
// signal, at the same block sizes. Each iteration renders one second of
// stereo noise as fast as the engine allows. Counted: the time spent inside
// the processing calls on the calling thread ("ns_per_frame"), and the
// processor time of every thread the engine uses ("cpu_ns_per_frame": the
// calling thread's, plus the library convolver's worker, whose share is also
// given as "worker_ns_per_frame"; JUCE computes everything on the calling
// thread). The summary gives the ratios of the medians for every block size
// (below 1: faster than JUCE).
#include "BenchSummary.h"

#include "platform/Platform.h"
#include "reverb/ConvolutionReverb.h"
#include "reverb/PartitionedConvolver.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr int kSecondFrames = 48000;
constexpr int kJuceHeadSize = 512;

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
    int64_t frames = 0, callingCpu = 0;
    const int64_t workerStart = conv.GetWorkerCpuNanoseconds();
    for (auto _ : state) {
        double seconds = 0.0;
        const int64_t cpuStart = Norvane::Platform::ThreadCpuNanoseconds();
        for (int pos = 0; pos + block <= kSecondFrames; pos += block) {
            const float* in[2] = {s.l.data() + pos, s.r.data() + pos};
            float* out[2] = {yl.data(), yr.data()};
            const auto t0 = Clock::now();
            conv.Process(in, out, 2, block);
            seconds += std::chrono::duration<double>(Clock::now() - t0).count();
            benchmark::DoNotOptimize(yl.data());
            frames += block;
        }
        callingCpu += Norvane::Platform::ThreadCpuNanoseconds() - cpuStart;
        state.SetIterationTime(seconds);
        total += seconds;
    }
    const double worker = static_cast<double>(conv.GetWorkerCpuNanoseconds() - workerStart);
    state.counters["late_blocks"] = static_cast<double>(conv.GetLateBlockCount());
    state.counters["ns_per_frame"] = 1e9 * total / static_cast<double>(frames);
    state.counters["worker_ns_per_frame"] = worker / static_cast<double>(frames);
    state.counters["cpu_ns_per_frame"] = (static_cast<double>(callingCpu) + worker) / static_cast<double>(frames);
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
    const int64_t workerStart = conv.GetWorkerCpuNanoseconds();
    int64_t frames = 0, callingCpu = 0;
    for (auto _ : state) {
        double seconds = 0.0;
        auto next = Clock::now();
        for (int pos = 0; pos + block <= kSecondFrames; pos += block) {
            const float* in[2] = {s.l.data() + pos, s.r.data() + pos};
            float* out[2] = {yl.data(), yr.data()};
            const auto t0 = Clock::now();
            const int64_t cpu0 = Norvane::Platform::ThreadCpuNanoseconds();
            conv.Process(in, out, 2, block);
            callingCpu += Norvane::Platform::ThreadCpuNanoseconds() - cpu0;
            seconds += std::chrono::duration<double>(Clock::now() - t0).count();
            frames += block;
            next += std::chrono::duration_cast<Clock::duration>(period);
            std::this_thread::sleep_until(next);
        }
        state.SetIterationTime(seconds);
    }
    const double worker = static_cast<double>(conv.GetWorkerCpuNanoseconds() - workerStart);
    state.counters["late_blocks"] = static_cast<double>(conv.GetLateBlockCount());
    state.counters["worker_ns_per_frame"] = worker / static_cast<double>(frames);
    state.counters["cpu_ns_per_frame"] = (static_cast<double>(callingCpu) + worker) / static_cast<double>(frames);
}

void BM_Juce(benchmark::State& state, bool nonUniform)
{
    const int block = static_cast<int>(state.range(0));
    auto conv = nonUniform ? std::make_unique<juce::dsp::Convolution>(juce::dsp::Convolution::NonUniform{kJuceHeadSize})
                           : std::make_unique<juce::dsp::Convolution>(); // zero latency
    juce::AudioBuffer<float> ir(1, static_cast<int>(Response().size()));
    ir.copyFrom(0, 0, Response().data(), ir.getNumSamples());
    conv->loadImpulseResponse(std::move(ir), kRate, juce::dsp::Convolution::Stereo::no,
                              juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
    conv->prepare({kRate, static_cast<juce::uint32>(block), 2});
    Signal s;
    juce::AudioBuffer<float> buffer(2, block);
    // The response is installed on the first blocks after preparation.
    for (int i = 0; i < 200 && conv->getCurrentIRSize() != static_cast<int>(Response().size()); ++i) {
        juce::dsp::AudioBlock<float> b(buffer);
        conv->process(juce::dsp::ProcessContextReplacing<float>(b));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    double total = 0.0;
    int64_t frames = 0, cpu = 0;
    for (auto _ : state) {
        double seconds = 0.0;
        const int64_t cpuStart = Norvane::Platform::ThreadCpuNanoseconds();
        for (int pos = 0; pos + block <= kSecondFrames; pos += block) {
            buffer.copyFrom(0, 0, s.l.data() + pos, block);
            buffer.copyFrom(1, 0, s.r.data() + pos, block);
            juce::dsp::AudioBlock<float> b(buffer);
            const auto t0 = Clock::now();
            conv->process(juce::dsp::ProcessContextReplacing<float>(b));
            seconds += std::chrono::duration<double>(Clock::now() - t0).count();
            frames += block;
        }
        cpu += Norvane::Platform::ThreadCpuNanoseconds() - cpuStart;
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["ir_size"] = conv->getCurrentIRSize();
    state.counters["latency"] = conv->getLatency();
    state.counters["ns_per_frame"] = 1e9 * total / static_cast<double>(frames);
    state.counters["cpu_ns_per_frame"] = static_cast<double>(cpu) / static_cast<double>(frames);
}

const int kBlockSizes[] = {64, 128, 256, 512, 1024};

void BlockSizes(benchmark::internal::Benchmark* b)
{
    for (int n : kBlockSizes)
        b->Arg(n);
    b->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
}

BENCHMARK(BM_Norvane)->Apply(BlockSizes);
BENCHMARK_CAPTURE(BM_Juce, uniform, false)->Apply(BlockSizes);
BENCHMARK_CAPTURE(BM_Juce, non_uniform, true)->Apply(BlockSizes);
BENCHMARK(BM_NorvaneRealTimePaced)->Arg(64)->Arg(1024)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchsummary::Main(argc, argv, 3, [](const benchsummary::MedianReporter& report) {
        std::printf("Library convolver / JUCE convolution (below 1 = faster), per block size:\n");
        std::printf("  %5s  %-29s  %-29s\n", "block", "calling thread: uniform, NU", "all threads: uniform, NU");
        for (int block : kBlockSizes) {
            const std::string suffix = "/" + std::to_string(block) + "/manual_time";
            const std::string ours = "BM_Norvane" + suffix;
            const std::string uniform = "BM_Juce/uniform" + suffix;
            const std::string nonUniform = "BM_Juce/non_uniform" + suffix;
            if (!report.Has(ours))
                continue;
            const double time = report.Counter(ours, "ns_per_frame");
            const double cpu = report.Counter(ours, "cpu_ns_per_frame");
            std::printf(
                "  %5d  %6.3f  %6.3f                %6.3f  %6.3f   (ours %.1f ns per frame, %.1f of it on "
                "the worker)\n",
                block, time / report.Counter(uniform, "ns_per_frame"),
                time / report.Counter(nonUniform, "ns_per_frame"), cpu / report.Counter(uniform, "cpu_ns_per_frame"),
                cpu / report.Counter(nonUniform, "cpu_ns_per_frame"), cpu, report.Counter(ours, "worker_ns_per_frame"));
        }
    });
}
