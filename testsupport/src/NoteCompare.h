#pragma once
// Two notes compared as a sound designer compares them: the level and the
// shape of the spectrum over the first quarter second from the onset (the
// magnitudes of the first harmonics, each where it is strongest within a
// quarter tone of its place). Plain C++ over ToneMeasure.h: the test hosts
// use it to tell which preset played a note.
#include "ToneMeasure.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

namespace Norvane::Test {

struct NoteSound {
    double mLevelDb = -240.0;
    std::vector<double> mHarmonicsDb;
};

// The note of `pitch` that starts in samples (its onset: the first sample
// above -80 dBFS); a note without a quarter second of sound after its onset
// measures as silence.
inline NoteSound MeasureNote(const float* samples, size_t count, double rate, int pitch)
{
    NoteSound sound;
    size_t onset = 0;
    while (onset < count && std::fabs(samples[onset]) < 1e-4f)
        ++onset;
    const auto window = static_cast<size_t>(0.25 * rate);
    const size_t start = onset + static_cast<size_t>(0.01 * rate);
    if (start + window > count)
        return sound;
    const float* x = samples + start;
    double energy = 0.0;
    for (size_t i = 0; i < window; ++i)
        energy += static_cast<double>(x[i]) * x[i];
    sound.mLevelDb = 10.0 * std::log10(std::max(energy / static_cast<double>(window), 1e-24));
    const double fundamental = 440.0 * std::pow(2.0, (pitch - 69) / 12.0);
    double strongest = 1e-12;
    std::vector<double> magnitudes;
    for (int k = 1; k <= 8; ++k) {
        const auto score = [&](double f) { return HannMagnitude(x, window, rate, f); };
        const double f = StrongestFrequency(score, k * fundamental, 50.0, 1.003, 12);
        magnitudes.push_back(score(f));
        strongest = std::max(strongest, magnitudes.back());
    }
    for (const double m : magnitudes)
        sound.mHarmonicsDb.push_back(std::max(20.0 * std::log10(std::max(m, 1e-12) / strongest), -60.0));
    return sound;
}

inline NoteSound MeasureNote(const std::vector<float>& samples, double rate, int pitch)
{
    return MeasureNote(samples.data(), samples.size(), rate, pitch);
}

// How far apart two notes sound: the larger of the level difference and the
// mean difference of their harmonics, in dB (240 when either is silent).
inline double NoteDistanceDb(const NoteSound& a, const NoteSound& b)
{
    if (a.mHarmonicsDb.empty() || b.mHarmonicsDb.empty())
        return 240.0;
    double shape = 0.0;
    for (size_t k = 0; k < a.mHarmonicsDb.size(); ++k)
        shape += std::fabs(a.mHarmonicsDb[k] - b.mHarmonicsDb[k]);
    shape /= static_cast<double>(a.mHarmonicsDb.size());
    return std::max(std::fabs(a.mLevelDb - b.mLevelDb), shape);
}

inline std::string Describe(const NoteSound& sound)
{
    std::ostringstream text;
    text << sound.mLevelDb << " dB, harmonics";
    for (const double h : sound.mHarmonicsDb)
        text << " " << std::lround(h);
    return text.str();
}

} // namespace Norvane::Test
