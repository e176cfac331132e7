#pragma once
// What the benchmarks of one-block effect chains share: the calling thread's
// processor time, a second of fixed-seed stereo noise to feed them, and the
// report of a run as a percentage of one core with its ratio to the run that
// the benchmark names as its reference.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace pvbench {

inline int64_t ThreadCpuNanoseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct StereoNoise {
    std::vector<float> l, r;
    StereoNoise(unsigned seed, float peak, int frames)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> d(-peak, peak);
        l.resize(static_cast<size_t>(frames));
        r.resize(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i) {
            l[static_cast<size_t>(i)] = d(rng);
            r[static_cast<size_t>(i)] = d(rng);
        }
    }
};

// `cpuNs` is the processor time of all iterations, each one second of audio;
// the reference run stores its time in `referenceSeconds` for the others.
inline void ReportCorePercent(benchmark::State& state, int64_t cpuNs, bool reference, double& referenceSeconds,
                              const std::string& ratioName)
{
    const double perSecond = double(cpuNs) * 1e-9 / double(state.iterations());
    if (reference)
        referenceSeconds = perSecond;
    state.counters["core_percent"] = 100.0 * perSecond;
    state.counters[ratioName] = referenceSeconds > 0.0 ? perSecond / referenceSeconds : 0.0;
}

// The reference workload some benches divide by: one fixed biquad over both
// channels of `blocks` blocks of `Frames` frames, its memories in `h`.
template <int Frames>
void ReferenceBiquad(const float* left, const float* right, int blocks, float (&h)[2][4])
{
    const float c[5] = {0.2f, 0.4f, 0.2f, -0.6f, 0.2f};
    float out[2][Frames];
    for (int b = 0; b < blocks; ++b) {
        const float* in[2] = {left + b * Frames, right + b * Frames};
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < Frames; ++i) {
                const float x = in[ch][i];
                const float y = c[0] * x + c[1] * h[ch][0] + c[2] * h[ch][1] - c[3] * h[ch][2] - c[4] * h[ch][3];
                h[ch][1] = h[ch][0];
                h[ch][0] = x;
                h[ch][3] = h[ch][2];
                h[ch][2] = y;
                out[ch][i] = y;
            }
        benchmark::DoNotOptimize(out);
    }
}

} // namespace pvbench
