// Writes the basis table of time synthesis, "HarmonicCycles/Sine.wav": 32
// cycles of 128 samples one after the other, cycle k (k = 1..32) being
// sin(2 pi k n / 128), as one channel of 4096 32-bit floats at 44100 Hz.
// Run by the build: make_harmonic_cycles <output file>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

void Put32(std::vector<unsigned char>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void Put16(std::vector<unsigned char>& out, uint16_t v)
{
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

} // namespace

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

    const uint32_t bytes = static_cast<uint32_t>(table.size() * 4);
    std::vector<unsigned char> out;
    const char* riff = "RIFF";
    out.insert(out.end(), riff, riff + 4);
    Put32(out, 36 + bytes);
    const char* wave = "WAVEfmt ";
    out.insert(out.end(), wave, wave + 8);
    Put32(out, 16);
    Put16(out, 3); // IEEE float
    Put16(out, 1);
    Put32(out, kRate);
    Put32(out, kRate * 4);
    Put16(out, 4);
    Put16(out, 32);
    const char* data = "data";
    out.insert(out.end(), data, data + 4);
    Put32(out, bytes);
    for (float f : table) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        Put32(out, v);
    }

    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    const bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    return std::fclose(file) == 0 && ok ? 0 : 1;
}
