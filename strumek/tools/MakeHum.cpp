// Writes the pickups' hum recording: 617,400 mono float samples at 44,100 Hz
// (14 s, a whole number of mains cycles so the loop joins without a click):
// 50 Hz mains hum with its harmonics, the odd ones stronger as an iron-cored
// pickup gives them, and a little low-passed noise.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: strumek_make_hum <output file>\n");
        return 2;
    }
    constexpr int32_t kLength = 617400;
    constexpr double kRate = 44100.0;
    constexpr double kMains = 50.0;
    constexpr double kPi = 3.14159265358979323846;
    // Harmonic amplitudes (1 = fundamental) and phases.
    const double amplitudes[8] = {1.0, 0.35, 0.55, 0.12, 0.28, 0.06, 0.14, 0.04};
    const double phases[8] = {0.0, 0.7, 1.9, 2.4, 0.3, 4.1, 5.0, 1.2};
    std::vector<float> samples(kLength);
    uint32_t state = 22222u;
    double noise = 0.0;
    for (int32_t i = 0; i < kLength; ++i) {
        const double t = i / kRate;
        double hum = 0.0;
        for (int h = 0; h < 8; ++h)
            hum += amplitudes[h] * std::sin(2.0 * kPi * kMains * (h + 1) * t + phases[h]);
        state = state * 196314165u + 907633515u;
        const double white = static_cast<double>(state) / 4294967296.0 * 2.0 - 1.0;
        noise += (white - noise) * 0.2;
        // Peak about 0.02 (-34 dBFS) before the stage's gain.
        samples[static_cast<size_t>(i)] = static_cast<float>(0.0075 * hum + 0.002 * noise);
    }
    FILE* file = std::fopen(argv[1], "wb");
    if (!file) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    const size_t written = std::fwrite(samples.data(), sizeof(float), samples.size(), file);
    const bool closed = std::fclose(file) == 0;
    return (written == samples.size() && closed) ? 0 : 1;
}
