// Writes the amp head's 32 cabinet impulse responses as a C++ source file of
// float tables: 16 responses for rates below 76 kHz (371 samples, response 8
// has 370) and 16 for the double rate (741 samples).
//
// Each response is a speaker cabinet heard through one of four microphones
// (index = cabinet * 4 + microphone): a short pressure pulse where the sound
// reaches the microphone, the cabinet's box and cone resonances ringing after
// it, a reflection off the floor and a little diffuse noise. The pulse is the
// largest sample and sits where the table below puts it; the tail's level is
// solved so that the response's energy (sum of squares, after scaling the
// peak to 0.966) is the table's. Everything is deterministic: the noise comes
// from a fixed linear congruential generator seeded by the index.
//
// Usage: brisant_make_cabinet_responses <output.cpp> [--report]
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kPeak = 0.966;
// Every sample but the peak stays below this fraction of it.
constexpr double kOthersCeiling = 0.95;

struct Cabinet {
    double boxHz;      // low box resonance
    double boxDecayMs; // its decay time constant
    double coneHz[3];  // cone resonances, low mid to presence
    double coneDecayMs[3];
};

struct Microphone {
    double coneLevel[3]; // on axis bright, off axis dull
    double boxLevel;
    double reflectionMs; // floor reflection after the direct sound
    double reflectionGain;
    double noiseLevel;
};

// Four cabinets: open-back small, closed 2x12 and a second unit of the same
// model (its resonances a hair apart), closed 4x12, and a small bright combo.
const Cabinet kCabinets[4] = {
    {118.0, 3.2, {720.0, 1850.0, 3300.0}, {1.6, 0.9, 0.5}},
    {96.0, 4.1, {610.0, 1520.0, 2850.0}, {1.9, 1.0, 0.55}},
    {96.5, 4.1, {611.0, 1523.0, 2855.0}, {1.9, 1.0, 0.55}},
    {142.0, 2.6, {880.0, 2250.0, 3900.0}, {1.2, 0.7, 0.42}},
};

const Microphone kMicrophones[4] = {
    {{0.55, 0.50, 0.40}, 0.22, 1.10, 0.30, 0.05}, // dynamic, on axis
    {{0.60, 0.35, 0.18}, 0.28, 1.45, 0.26, 0.04}, // dynamic, off axis
    {{0.45, 0.42, 0.30}, 0.32, 2.30, 0.34, 0.06}, // condenser, a step back
    {{0.50, 0.25, 0.10}, 0.38, 0.85, 0.22, 0.03}, // ribbon, dark
};

struct Target {
    int basePeak;
    double baseEnergy;
    int doublePeak;
    double doubleEnergy;
};

// Peak positions (samples) and energies of every response. Responses 8, 10
// and 11 repeat 4, 6 and 7 through the twin cabinet.
const Target kTargets[16] = {
    {27, 10.35, 54, 20.49}, // 0
    {25, 9.10, 50, 18.30},  // 1
    {19, 8.20, 38, 16.50},  // 2
    {13, 6.24, 27, 12.09},  // 3
    {21, 11.00, 42, 22.10}, // 4
    {22, 12.40, 43, 24.88}, // 5
    {17, 7.60, 34, 15.20},  // 6
    {15, 6.90, 30, 13.90},  // 7
    {21, 10.98, 42, 22.06}, // 8
    {26, 11.60, 52, 23.20}, // 9
    {17, 7.585, 34, 15.17}, // 10
    {15, 6.886, 30, 13.872}, // 11
    {24, 6.15, 101, 17.61}, // 12
    {20, 7.00, 40, 14.10},  // 13
    {18, 6.40, 36, 12.90},  // 14
    {16, 5.71, 51, 12.69},  // 15
};

// Twin cabinet responses share their partner's noise so the pair stays close.
int NoiseSeedIndex(int index)
{
    switch (index) {
    case 8:
        return 4;
    case 10:
        return 6;
    case 11:
        return 7;
    default:
        return index;
    }
}

class Lcg {
  public:
    explicit Lcg(uint32_t seed) : mState(seed * 2654435761u + 12345u) {}
    double Next() // -1..1
    {
        mState = mState * 1664525u + 1013904223u;
        return static_cast<double>(mState >> 8) / 8388608.0 - 1.0;
    }

  private:
    uint32_t mState;
};

// The shape of the response before its tail level is solved: the pulse at
// the peak (exactly 1) and the tail (unscaled).
struct Shape {
    std::vector<double> pulse;
    std::vector<double> tail;
};

Shape MakeShape(int index, double rate, int length, int peak)
{
    const Cabinet& cab = kCabinets[index / 4];
    const Microphone& mic = kMicrophones[index % 4];
    const double perMs = rate / 1000.0;
    const double scale = rate / 44100.0;

    Shape s;
    s.pulse.assign(length, 0.0);
    s.tail.assign(length, 0.0);

    // Pressure pulse: a narrow bump with a shallow negative lobe after it.
    // Its width sets the cabinet's top-end roll-off (about -6 dB at 8 kHz).
    const double width = 2.0 * scale;
    for (int n = 0; n < length; ++n) {
        const double d = (n - peak) / width;
        double v = std::exp(-d * d);
        const double after = (n - peak - 4.5 * scale) / (3.0 * scale);
        v -= 0.3 * std::exp(-after * after);
        s.pulse[n] = v;
    }
    s.pulse[peak] = 1.0;

    // The tail starts a little before the peak and swells in.
    const double onset = peak - 2.0 * scale;
    const double rise = 0.12 * perMs;
    Lcg noise(static_cast<uint32_t>(NoiseSeedIndex(index) + 1));
    double lp = 0.0, hpIn = 0.0, hpOut = 0.0;
    const double lpCoef = 1.0 - std::exp(-2.0 * kPi * 4000.0 / rate);
    const double hpCoef = std::exp(-2.0 * kPi * 160.0 / rate);
    const double reflectionAt = mic.reflectionMs * perMs;
    for (int n = 0; n < length; ++n) {
        const double white = noise.Next();
        lp += (white - lp) * lpCoef;
        hpOut = hpCoef * (hpOut + lp - hpIn);
        hpIn = lp;
        const double t = n - onset;
        if (t < 0)
            continue;
        const double ms = t / perMs;
        const double swell = 1.0 - std::exp(-t / rise);
        // The box mode starts in the phase that leaves it no DC of its own.
        const double boxW = 2.0 * kPi * cab.boxHz / 1000.0;
        const double boxPhase = -std::atan(boxW * cab.boxDecayMs);
        double v = mic.boxLevel * std::exp(-ms / cab.boxDecayMs) * std::sin(boxW * ms + boxPhase);
        for (int k = 0; k < 3; ++k)
            v += mic.coneLevel[k] * std::exp(-ms / cab.coneDecayMs[k]) *
                 std::sin(2.0 * kPi * cab.coneHz[k] * ms / 1000.0 + 0.9 * k);
        v += mic.noiseLevel * 6.0 * hpOut * std::exp(-ms / 2.5);
        s.tail[n] = swell * v;
    }
    // Floor reflection: the pulse again, weaker and softened.
    for (int n = 0; n < length; ++n) {
        const double d = (n - peak - reflectionAt) / (2.0 * width);
        s.tail[n] += mic.reflectionGain * std::exp(-d * d) / 0.6;
    }
    // A short fade keeps the cut at the end quiet.
    const int fade = length / 12;
    for (int j = 0; j < fade; ++j)
        s.tail[length - 1 - j] *= 0.5 - 0.5 * std::cos(kPi * j / fade);
    // A speaker passes no DC: a broad raised-cosine swell over the tail takes
    // out its sum, so the whole response sums to about the pulse's small sum.
    const int first = static_cast<int>(std::ceil(onset));
    const int span = length - first;
    double sum = 0.0, windowSum = 0.0;
    std::vector<double> window(length, 0.0);
    for (int n = first; n < length; ++n) {
        window[n] = 0.5 - 0.5 * std::cos(2.0 * kPi * (n - first + 0.5) / span);
        sum += s.tail[n];
        windowSum += window[n];
    }
    for (int n = first; n < length; ++n)
        s.tail[n] -= sum / windowSum * window[n];
    return s;
}

std::vector<double> Combine(const Shape& s, double tailGain, int peak)
{
    std::vector<double> h(s.pulse.size());
    for (size_t n = 0; n < h.size(); ++n) {
        const double v = s.pulse[n] + tailGain * s.tail[n];
        h[n] = kOthersCeiling * std::tanh(v / kOthersCeiling);
    }
    h[peak] = 1.0;
    return h;
}

double Energy(const std::vector<double>& h)
{
    double e = 0.0;
    for (double v : h)
        e += kPeak * kPeak * v * v;
    return e;
}

std::vector<float> MakeResponse(int index, double rate, int length, int peak, double energy, double& gainOut)
{
    const Shape s = MakeShape(index, rate, length, peak);
    double lo = 0.0, hi = 64.0;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (Energy(Combine(s, mid, peak)) < energy ? lo : hi) = mid;
    }
    gainOut = 0.5 * (lo + hi);
    const std::vector<double> h = Combine(s, gainOut, peak);
    std::vector<float> out(length);
    // Values far below the noise floor (the pulse's far flanks) become zero,
    // so no table holds denormals.
    for (int n = 0; n < length; ++n)
        out[n] = std::fabs(h[n]) < 1e-9 ? 0.0f : static_cast<float>(kPeak * h[n]);
    out[peak] = static_cast<float>(kPeak);
    return out;
}

void WriteTable(FILE* f, const char* name, const std::vector<float>& v)
{
    std::fprintf(f, "const float %s[%zu] = {\n", name, v.size());
    for (size_t i = 0; i < v.size(); ++i)
        std::fprintf(f, "%s%#.9gf,%s", i % 8 == 0 ? "    " : " ", static_cast<double>(v[i]), i % 8 == 7 ? "\n" : "");
    std::fprintf(f, "\n};\n\n");
}

int ResponseLength(int set, int index)
{
    return set == 0 ? (index == 8 ? 370 : 371) : set == 1 ? 741 : 1482;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output.cpp> [--report]\n", argv[0]);
        return 2;
    }
    const bool report = argc > 2 && std::strcmp(argv[2], "--report") == 0;
    const std::string tmp = std::string(argv[1]) + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f) {
        std::perror(tmp.c_str());
        return 1;
    }
    std::fprintf(f, "// Generated by brisant/tools/make_cabinet_responses.cpp. Do not edit.\n");
    std::fprintf(f, "#include \"amphead/CabinetResponses.h\"\n\nnamespace Norvane::Brisant {\nnamespace {\n\n");
    // The quadruple-rate set (176.4 kHz and up) is the double-rate shape at
    // twice its samples: its peak twice as far in and twice the energy.
    static const char* const kSetNames[3] = {"Base", "Double", "Quad"};
    for (int set = 0; set < 3; ++set) {
        const double rate = set == 0 ? 44100.0 : set == 1 ? 88200.0 : 176400.0;
        for (int i = 0; i < 16; ++i) {
            const Target& t = kTargets[i];
            const int length = ResponseLength(set, i);
            const int peak = set == 0 ? t.basePeak : set == 1 ? t.doublePeak : 2 * t.doublePeak;
            const double energy = set == 0 ? t.baseEnergy : set == 1 ? t.doubleEnergy : 2.0 * t.doubleEnergy;
            double gain = 0.0;
            const std::vector<float> h = MakeResponse(i, rate, length, peak, energy, gain);
            if (report) {
                double e = 0.0, m = 0.0;
                int at = 0;
                for (int n = 0; n < length; ++n) {
                    e += double(h[n]) * h[n];
                    if (std::fabs(h[n]) > m) {
                        m = std::fabs(h[n]);
                        at = n;
                    }
                }
                std::fprintf(stderr, "%-6s %2d: len %d peak %.4f at %d energy %.4f tail gain %.3f\n",
                             kSetNames[set], i, length, m, at, e, gain);
            }
            char name[32];
            std::snprintf(name, sizeof name, "k%s%d", kSetNames[set], i);
            WriteTable(f, name, h);
        }
    }
    std::fprintf(f, "} // namespace\n\n");
    for (int set = 0; set < 3; ++set) {
        std::fprintf(f, "const CabinetResponse k%sRateResponses[kCabinetResponseCount] = {\n", kSetNames[set]);
        for (int i = 0; i < 16; ++i)
            std::fprintf(f, "    {k%s%d, %d},\n", kSetNames[set], i, ResponseLength(set, i));
        std::fprintf(f, "};\n\n");
    }
    std::fprintf(f, "} // namespace Norvane::Brisant\n");
    if (std::fclose(f) != 0 || std::rename(tmp.c_str(), argv[1]) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
