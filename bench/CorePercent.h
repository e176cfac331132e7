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

} // namespace pvbench
