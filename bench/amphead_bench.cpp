// The reed piano's amp head at 48 kHz on stereo 32-frame blocks: the whole
// head (drive, tone stacks, stereo cabinet, limiter, reverb), the head while
// it sleeps, and the two cabinet convolvers alone. Each iteration renders one second of stereo
// noise. Counted: the calling thread's processor time per second of audio,
// as a percentage of one core ("core_percent"), and the ratio to a reference
// run in the same process ("x_direct"): the same cabinet response applied to
// both channels as a plain direct-form FIR, sample by sample.
#include "amphead/AmpHead.h"
#include "amphead/CImpulseDSP.h"
#include "platform/Platform.h"

#include "BenchSummary.h"

#include "CorePercent.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <random>
#include <vector>

using namespace Norvane::Brisant;

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 32;
constexpr int kBlocksPerSecond = kRate / kBlock;

double gDirectSeconds = 0.0; // reference CPU seconds per second of audio

using Noise = pvbench::StereoNoise;
using pvbench::ThreadCpuNanoseconds;

const Noise& Signal()
{
    static const Noise n(5, 0.5f, kRate);
    return n;
}

void Report(benchmark::State& state, int64_t cpuNs, bool reference)
{
    pvbench::ReportCorePercent(state, cpuNs, reference, gDirectSeconds, "x_direct");
}

void BM_DirectFir(benchmark::State& state)
{
    const CImpulseDSP dsp; // for the response table only
    const float* h = dsp.GetImpulse(0);
    const int n = dsp.GetImpulseLength(0);
    std::vector<float> historyL(n, 0.0f), historyR(n, 0.0f);
    std::vector<float> out(kBlock * 2);
    const Noise& s = Signal();
    int at = 0;
    Norvane::Platform::ScopedDenormalFlush flush;
    const int64_t start = ThreadCpuNanoseconds();
    for (auto _ : state) {
        for (int b = 0; b < kBlocksPerSecond; ++b) {
            for (int i = 0; i < kBlock; ++i) {
                const int frame = b * kBlock + i;
                historyL[at] = s.l[frame];
                historyR[at] = s.r[frame];
                float yl = 0.0f, yr = 0.0f;
                int k = at;
                for (int j = 0; j < n; ++j) {
                    yl += h[j] * historyL[k];
                    yr += h[j] * historyR[k];
                    k = k == 0 ? n - 1 : k - 1;
                }
                out[2 * i] = yl;
                out[2 * i + 1] = yr;
                at = at + 1 == n ? 0 : at + 1;
            }
            benchmark::DoNotOptimize(out.data());
        }
        benchmark::ClobberMemory();
    }
    Report(state, ThreadCpuNanoseconds() - start, true);
}

void BM_Convolvers(benchmark::State& state)
{
    CImpulseDSP left, right;
    for (CImpulseDSP* c : {&left, &right}) {
        c->SetWetGain(1.6f);
        c->SetSampleRate(float(kRate));
        c->LoadImpulses();
        c->SelectImpulse(0);
    }
    const Noise& s = Signal();
    float l[kBlock], r[kBlock];
    Norvane::Platform::ScopedDenormalFlush flush;
    const int64_t start = ThreadCpuNanoseconds();
    for (auto _ : state) {
        for (int b = 0; b < kBlocksPerSecond; ++b) {
            std::copy_n(s.l.data() + b * kBlock, kBlock, l);
            std::copy_n(s.r.data() + b * kBlock, kBlock, r);
            left.Process(l, l);
            right.Process(r, r);
            benchmark::DoNotOptimize(l);
            benchmark::DoNotOptimize(r);
        }
        benchmark::ClobberMemory();
    }
    Report(state, ThreadCpuNanoseconds() - start, false);
}

// state.range(0): 1 for the head asleep (the rack skips it while nothing
// sounds through it: only its controls and limiter move on), 0 for noise.
void BM_AmpHead(benchmark::State& state)
{
    const bool asleep = state.range(0) != 0;
    AmpHead amp;
    amp.SetSampleRate(float(kRate));
    const float controls[][2] = {{AmpHead::kAmpOn, 1},
                                 {AmpHead::kDrive, 0.6f},
                                 {AmpHead::kTreble, 0.6f},
                                 {AmpHead::kMid, 0.5f},
                                 {AmpHead::kBass, 0.4f},
                                 {AmpHead::kCabinetOn, 1},
                                 {AmpHead::kCabinetResponse, 0.4f},
                                 {AmpHead::kStereoCabinet, 1},
                                 {AmpHead::kReverb, 0.7f},
                                 {AmpHead::kVolume, 0.5f}};
    for (const auto& c : controls)
        amp.SetControl(int(c[0]), c[1]);
    const Noise& s = Signal();
    float l[kBlock], r[kBlock], ol[kBlock], orr[kBlock];
    float* in[2] = {l, r};
    float* out[2] = {ol, orr};
    Norvane::Platform::ScopedDenormalFlush flush;
    const int64_t start = ThreadCpuNanoseconds();
    for (auto _ : state) {
        for (int b = 0; b < kBlocksPerSecond; ++b) {
            if (asleep) {
                amp.Idle();
                continue;
            }
            std::copy_n(s.l.data() + b * kBlock, kBlock, l);
            std::copy_n(s.r.data() + b * kBlock, kBlock, r);
            amp.Process(in, out);
            benchmark::DoNotOptimize(ol);
            benchmark::DoNotOptimize(orr);
        }
        benchmark::ClobberMemory();
    }
    Report(state, ThreadCpuNanoseconds() - start, false);
}

BENCHMARK(BM_DirectFir)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convolvers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AmpHead)->ArgName("asleep")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        std::printf("Amp head, 48 kHz stereo, 32-frame blocks (%% of one core, x direct FIR):\n");
        for (const std::string& name : report.Names())
            std::printf("  %-20s %8.3f %%  %8.3f\n", name.c_str(), report.Counter(name, "core_percent"),
                        report.Counter(name, "x_direct"));
    });
}
