#pragma once
// Helpers of the generator and reverb tests: seeded signals, a double-precision
// reference convolution and the real-time counters.
#include "RealTimeGuard.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace dsp2test {

// Counts allocations and mutex locks on this thread while a guard is alive.
struct AllocationGuard {
    Norvane::Test::RealTimeGuard mGuard;
    long Count() const { return mGuard.Allocations(); }
    long Locks() const { return mGuard.Locks(); }
};

inline std::vector<float> SeededNoise(size_t n, uint32_t seed, float amplitude = 1.0f)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-amplitude, amplitude);
    std::vector<float> x(n);
    for (auto& v : x)
        v = d(rng);
    return x;
}

// y[n] of x convolved with h, in double precision.
inline double ConvolveAt(const std::vector<float>& x, const std::vector<float>& h, size_t n)
{
    double sum = 0.0;
    const size_t kmax = std::min(n + 1, h.size());
    for (size_t k = 0; k < kmax; ++k)
        sum += static_cast<double>(h[k]) * x[n - k];
    return sum;
}

// Block sizes from 1 to maxBlock, drawn from a seeded generator, covering n frames.
inline std::vector<int> RandomBlockSizes(size_t n, int maxBlock, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(1, maxBlock);
    std::vector<int> sizes;
    size_t total = 0;
    while (total < n) {
        const int b = static_cast<int>(std::min<size_t>(d(rng), n - total));
        sizes.push_back(b);
        total += b;
    }
    return sizes;
}

} // namespace dsp2test
