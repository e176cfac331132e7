// Computes the sampling workstation's factory samples, the sources its
// factory presets play: every one rendered here from a small model (additive
// partials, frequency modulation, a plucked-string loop, filtered noise), at
// 44100 Hz, mono 32-bit float, peak at 0.8 (about -2 dBFS). Nothing is
// recorded. Pitched samples sound exactly at the root note their presets give;
// the sustained ones are periodic over their whole length, so that they loop
// without a seam. Run by the build:
//   make_factory_samples <output folder>
#include "FloatWav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 44100.0;
constexpr double kPi = 3.14159265358979323846;

double NoteHz(int note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// Uniform noise in -1..1 from a fixed seed: the same samples on every build.
class Noise {
  public:
    explicit Noise(uint32_t seed) : mState(seed) {}
    double Next()
    {
        mState = mState * 1664525u + 1013904223u;
        return static_cast<double>(mState >> 8) / 8388608.0 - 1.0;
    }

  private:
    uint32_t mState;
};

// One-pole low-pass and high-pass filters at a cutoff in Hz.
struct OnePole {
    explicit OnePole(double hz) : a(std::exp(-2.0 * kPi * hz / kRate)) {}
    double LowPass(double x) { return y = (1.0 - a) * x + a * y; }
    double HighPass(double x) { return x - LowPass(x); }
    double a, y = 0.0;
};

// A two-pole resonator (band-pass) at f Hz with the given bandwidth in Hz.
struct Resonator {
    Resonator(double f, double bandwidth)
    {
        const double r = std::exp(-kPi * bandwidth / kRate);
        b1 = 2.0 * r * std::cos(2.0 * kPi * f / kRate);
        b2 = -r * r;
        gain = 1.0 - r;
    }
    double Run(double x)
    {
        const double y = gain * x + b1 * y1 + b2 * y2;
        y2 = y1;
        y1 = y;
        return y;
    }
    double b1, b2, gain, y1 = 0.0, y2 = 0.0;
};

std::vector<float> Render(double seconds, const std::function<double(double, size_t)>& sample)
{
    std::vector<float> out(static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(sample(static_cast<double>(i) / kRate, i));
    return out;
}

void Normalise(std::vector<float>& x)
{
    float peak = 0.0f;
    for (float v : x)
        peak = std::max(peak, std::fabs(v));
    if (peak > 0.0f)
        for (float& v : x)
            v *= 0.8f / peak;
}

// A soft start, so that no sample begins with a step.
void FadeIn(std::vector<float>& x, double seconds)
{
    const size_t n = std::min(x.size(), static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < n; ++i)
        x[i] *= static_cast<float>(i) / static_cast<float>(n);
}

// The end faded to silence.
void FadeOut(std::vector<float>& x, double seconds)
{
    const size_t n = std::min(x.size(), static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < n; ++i)
        x[x.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(n);
}

// A one-shot sample made ready: faded in and out, then normalised.
std::vector<float> Finished(std::vector<float> x, double fadeIn, double fadeOut)
{
    FadeIn(x, fadeIn);
    FadeOut(x, fadeOut);
    Normalise(x);
    return x;
}

// Electric piano: a sine carrier under a sine modulator at the same
// frequency whose index falls from 1.6 to 0.25, a short bright tine partial
// (14 times the fundamental) at the strike, and a long decay.
std::vector<float> TinePiano()
{
    const double f = NoteHz(60);
    return Finished(Render(3.0,
                           [f](double t, size_t) {
                               const double index = 0.25 + 1.35 * std::exp(-t / 0.3);
                               const double body = std::sin(2.0 * kPi * f * t + index * std::sin(2.0 * kPi * f * t));
                               const double tine = 0.18 * std::sin(2.0 * kPi * 14.0 * f * t) * std::exp(-t / 0.04);
                               return (body + tine) * std::exp(-t / 1.3);
                           }),
                    0.002, 0.05);
}

// Piano: 28 partials of a slightly stiff string (stretched upwards), rolled
// off by the felt hammer; the upper partials die sooner, each decays in two
// stages (the prompt sound and the long aftersound), and two strings a
// fraction of a cent apart beat slowly. A short thump of filtered noise
// marks the hammer. The string is tuned as a tuner sets a stiff string by
// ear: the partials that carry the pitch heard (the second to the fifth) lie
// evenly about the note's harmonics, so the fundamental sits a few cents
// below the note. Tuned by its fundamental instead, the note sounded 3 cents
// sharp at its root and over 5 cents sharp two octaves down, where the
// voice's filter leaves all of those partials.
std::vector<float> FeltPiano()
{
    const double stiffness = 0.0003;
    double stretch = 0.0;
    for (int n = 2; n <= 5; ++n)
        stretch += std::log2(std::sqrt(1.0 + stiffness * n * n)) / 4.0;
    const double f = NoteHz(60) * std::exp2(-stretch);
    Noise noise(7);
    OnePole thump(900.0);
    return Finished(
        Render(4.0,
               [&](double t, size_t) {
                   double sum = 0.0;
                   for (int n = 1; n <= 28; ++n) {
                       const double fn = n * f * std::sqrt(1.0 + stiffness * n * n);
                       if (fn > 0.45 * kRate)
                           break;
                       const double amplitude = std::pow(n, -1.1) * std::exp(-n / 7.0);
                       const double prompt = std::exp(-t * (1.2 + 0.35 * n)), after = std::exp(-t * (0.35 + 0.05 * n));
                       const double decay = 0.7 * prompt + 0.3 * after;
                       const double detune = 1.0 + 0.0004 * (n % 3 == 0 ? 1.0 : 0.5);
                       sum += amplitude * decay *
                              (std::sin(2.0 * kPi * fn * t) + 0.7 * std::sin(2.0 * kPi * fn * detune * t + 0.3 * n));
                   }
                   return sum + 0.25 * thump.LowPass(noise.Next()) * std::exp(-t / 0.012);
               }),
        0.001, 0.1);
}

// Plucked nylon string: a loop of the string's length (a delay line with a
// fractional all-pass section for the exact pitch) fed with a short noise
// burst, losing a little of its brightness on every round trip.
std::vector<float> NylonPluck()
{
    const double f = NoteHz(48);
    const double loop = kRate / f; // samples per round trip
    const double averaging = 0.5;  // delay of the loss filter
    const double whole = std::floor(loop - averaging - 0.5);
    const double fraction = loop - averaging - whole; // left to the all-pass section
    const double c = (1.0 - fraction) / (1.0 + fraction);
    std::vector<double> line(static_cast<size_t>(whole), 0.0);
    Noise noise(11);
    OnePole soften(700.0), softer(1400.0);
    // A soft fingertip: the burst filtered twice, and plucked a fifth of the
    // way along the string (the comb takes out every fifth harmonic).
    std::vector<double> burst(line.size());
    for (double& v : burst)
        v = softer.LowPass(soften.LowPass(noise.Next()));
    const size_t position = line.size() / 5;
    for (size_t i = 0; i < line.size(); ++i)
        line[i] = burst[i] - burst[(i + line.size() - position) % line.size()];
    size_t at = 0;
    double previous = 0.0, allpassIn = 0.0, allpassOut = 0.0;
    return Finished(Render(3.0,
                           [&](double, size_t) {
                               const double y = line[at];
                               const double lossy = 0.995 * (averaging * y + (1.0 - averaging) * previous);
                               previous = y;
                               const double tuned = c * lossy + allpassIn - c * allpassOut;
                               allpassIn = lossy;
                               allpassOut = tuned;
                               line[at] = tuned;
                               at = (at + 1) % line.size();
                               return y;
                           }),
                    0.001, 0.1);
}

// The length, a whole number of 128-sample segments between the two
// durations, over which a whole number of cycles comes closest to the note.
size_t LoopLength(int note, double shortest, double longest)
{
    size_t best = 128;
    double bestError = 1e9;
    for (size_t n = static_cast<size_t>(shortest * kRate / 128.0); n * 128 <= longest * kRate; ++n) {
        const double cycles = NoteHz(note) * static_cast<double>(n * 128) / kRate;
        const double error = std::fabs(std::log2(std::round(cycles) / cycles));
        if (error < bestError) {
            bestError = error;
            best = n * 128;
        }
    }
    return best;
}

// A periodic sound near `note`, between the two durations long: every
// partial is a whole number of cycles of the length (and the length a whole
// number of the engine's 128-sample segments), so the sample loops without
// a seam. Each detune adds a voice that many cycles per length apart;
// `partial` gives the amplitude of harmonic n (0 stops the series).
std::vector<float> Periodic(int note, double shortest, double longest, const std::vector<double>& detunes,
                            const std::function<double(int)>& partial)
{
    const size_t length = LoopLength(note, shortest, longest);
    const double base = std::round(NoteHz(note) * static_cast<double>(length) / kRate);
    std::vector<float> x(length, 0.0f);
    for (size_t d = 0; d < detunes.size(); ++d) {
        const double cycles = base + detunes[d];
        for (int n = 1; n * cycles * kRate / static_cast<double>(length) < 0.45 * kRate; ++n) {
            const double amplitude = partial(n);
            if (amplitude <= 0.0)
                break;
            const double phase = 0.7 * n * (d + 1);
            for (size_t i = 0; i < length; ++i)
                x[i] += static_cast<float>(amplitude * std::sin(2.0 * kPi * n * cycles * i / length + phase));
        }
    }
    Normalise(x);
    return x;
}

// Two saw-like voices a few cents apart with their upper harmonics rolled off.
std::vector<float> WarmPad()
{
    return Periodic(48, 2.0, 3.0, {-1.0, 1.0}, [](int n) { return n > 60 ? 0.0 : std::exp(-n / 12.0) / n; });
}

// Three voices singing "ah": a glottal series (falling 12 dB per octave)
// shaped by the vowel's three formants.
std::vector<float> ChoirAah()
{
    return Periodic(48, 2.0, 3.0, {-1.0, 0.0, 1.0}, [](int n) {
        const double hz = n * NoteHz(48);
        if (hz > 8000.0)
            return 0.0;
        const auto formant = [hz](double centre, double width, double gain) {
            const double d = (hz - centre) / width;
            return gain / (1.0 + d * d);
        };
        return (formant(700.0, 110.0, 1.0) + formant(1220.0, 140.0, 0.5) + formant(2600.0, 220.0, 0.25) + 0.02) /
               (1.0 + 0.15 * n * n / 4.0);
    });
}

// A plain sine, the starting point of a new voice.
std::vector<float> Sine()
{
    return Periodic(60, 0.5, 1.0, {0.0}, [](int n) { return n == 1 ? 1.0 : 0.0; });
}

// Marimba bar: the fundamental and the tuned overtones near 4 and 10 times
// it, the higher ones dying first, with a soft mallet.
std::vector<float> Marimba()
{
    const double f = NoteHz(60);
    return Finished(Render(2.0,
                           [f](double t, size_t) {
                               return std::sin(2.0 * kPi * f * t) * std::exp(-t / 0.55) +
                                      0.3 * std::sin(2.0 * kPi * 3.99 * f * t) * std::exp(-t / 0.12) +
                                      0.1 * std::sin(2.0 * kPi * 9.95 * f * t) * std::exp(-t / 0.04);
                           }),
                    0.0015, 0.05);
}

// Kick: a sine whose pitch falls from 135 to 45 Hz, with a short click.
std::vector<float> Kick()
{
    double phase = 0.0;
    Noise noise(3);
    OnePole click(2500.0);
    return Finished(Render(0.8,
                           [&](double t, size_t) {
                               phase += 2.0 * kPi * (45.0 + 90.0 * std::exp(-t / 0.035)) / kRate;
                               return std::sin(phase) * std::exp(-t / 0.28) +
                                      0.3 * click.LowPass(noise.Next()) * std::exp(-t / 0.003);
                           }),
                    0.0005, 0.05);
}

// Snare: two drum-head modes and a burst of bright noise (the wires).
std::vector<float> Snare()
{
    Noise noise(5);
    OnePole low(1200.0);
    return Finished(Render(0.6,
                           [&](double t, size_t) {
                               const double head =
                                   (std::sin(2.0 * kPi * 185.0 * t) + 0.5 * std::sin(2.0 * kPi * 330.0 * t)) *
                                   std::exp(-t / 0.06);
                               const double wires = low.HighPass(noise.Next()) * std::exp(-t / 0.13);
                               return 0.6 * head + wires;
                           }),
                    0.0005, 0.05);
}

// Hi-hat: six detuned square waves (a metal cluster) and noise, both above
// 7 kHz; `decay` sets closed or open.
std::vector<float> HiHat(double seconds, double decay, uint32_t seed)
{
    Noise noise(seed);
    OnePole first(7000.0), second(7000.0);
    const double tones[] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    return Finished(Render(seconds,
                           [&](double t, size_t) {
                               double metal = 0.0;
                               for (double hz : tones)
                                   metal += std::sin(2.0 * kPi * hz * 1.3 * t) > 0.0 ? 1.0 : -1.0;
                               const double bright = second.HighPass(first.HighPass(0.15 * metal + noise.Next()));
                               return bright * std::exp(-t / decay);
                           }),
                    0.0005, 0.02);
}

// Clap: three quick bursts of band-passed noise and a short tail.
std::vector<float> Clap()
{
    Noise noise(9);
    Resonator band(1300.0, 900.0);
    return Finished(Render(0.5,
                           [&](double t, size_t) {
                               double envelope = std::exp(-t / 0.09) * 0.6;
                               for (double start : {0.0, 0.011, 0.022})
                                   if (t >= start)
                                       envelope += std::exp(-(t - start) / 0.005);
                               return band.Run(noise.Next()) * envelope;
                           }),
                    0.0005, 0.05);
}

// Sub bass: a sine and a softer octave, periodic for looping.
std::vector<float> SubBass()
{
    return Periodic(36, 0.5, 1.0, {0.0}, [](int n) { return n == 1 ? 1.0 : n == 2 ? 0.35 : n == 3 ? 0.12 : 0.0; });
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const struct {
        const char* name;
        std::function<std::vector<float>()> make;
    } samples[] = {
        {"Sine C4.wav", Sine},
        {"Tine Piano C4.wav", TinePiano},
        {"Felt Piano C4.wav", FeltPiano},
        {"Nylon Pluck C3.wav", NylonPluck},
        {"Warm Pad C3.wav", WarmPad},
        {"Choir Aah C3.wav", ChoirAah},
        {"Marimba C4.wav", Marimba},
        {"Sub Bass C2.wav", SubBass},
        {"Kick.wav", Kick},
        {"Snare.wav", Snare},
        {"Closed Hat.wav", [] { return HiHat(0.25, 0.04, 13); }},
        {"Open Hat.wav", [] { return HiHat(0.9, 0.3, 17); }},
        {"Clap.wav", Clap},
    };
    for (const auto& sample : samples) {
        const std::string path = folder + "/" + sample.name;
        if (!halvextools::WriteFloatWav(path, sample.make(), static_cast<uint32_t>(kRate))) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
