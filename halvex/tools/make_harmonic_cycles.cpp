// Writes the basis table of time synthesis, "HarmonicCycles/Sine.wav": 32
// cycles of 128 samples one after the other, cycle k (k = 1..32) being
// sin(2 pi k n / 128), as one channel of 4096 32-bit floats at 44100 Hz.
// Run by the build: make_harmonic_cycles <output file>
#include "FloatWav.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.wav>\n", argv[0]);
        return 2;
    }
    constexpr uint32_t kCycle = 128, kCycles = 32, kRate = 44100;
    std::vector<float> table(kCycle * kCycles);
    for (uint32_t k = 1; k <= kCycles; ++k)
        for (uint32_t n = 0; n < kCycle; ++n)
            table[kCycle * (k - 1) + n] = static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * k * n / kCycle));

    if (!halvextools::WriteFloatWav(argv[1], table, kRate)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
