// The sound check's pitch reader: a decaying tone, a layer that really
// sounds an octave below the key, partials whose common period lies below
// both, and a note over another's tail, each read at its true period.
#include "SoundMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kRate = 48000.0;

// Harmonics h = 1..count of f at the given levels, decaying over the stretch.
std::vector<float> Tone(double f, const std::vector<double>& levels, double decaySeconds = 0.3, double seconds = 0.26)
{
    std::vector<float> x(size_t(kRate * seconds));
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = double(i) / kRate;
        double v = 0.0;
        for (size_t h = 0; h < levels.size(); ++h)
            v += levels[h] * std::sin(2.0 * 3.14159265358979 * f * double(h + 1) * t);
        x[i] = float(v * std::exp(-t / decaySeconds));
    }
    return x;
}

double Cents(double hz, double expected)
{
    return 1200.0 * std::log2(hz / expected);
}

} // namespace

TEST(SoundMeasure, StrongestPitchReadsDecayingLayeredAndSparseTones)
{
    struct Case {
        const char* what;
        double f;
        std::vector<double> levels;
        double expected;
    };
    const Case cases[] = {
        // A fast decay weakens the repetition at every lag.
        {"decaying saw at E6", 1318.51, {1.0, 0.5, 0.33, 0.25}, 1318.51},
        {"saw at C2", 65.406, {1.0, 0.5, 0.33, 0.25, 0.2, 0.17, 0.14, 0.12}, 65.406},
        // A real layer an octave below: its odd harmonics sound, the reading stays low.
        {"note with a sub-octave layer", 329.63, {0.8, 1.0, 0.3, 0.5}, 329.63},
        // Two partials a fourth apart repeat only a twelfth below the lower one.
        {"partials at 3:4", 439.5, {0.0, 0.0, 1.0, 0.7}, 439.5},
    };
    for (const Case& c : cases) {
        const std::vector<float> x = Tone(c.f, c.levels, 0.05);
        EXPECT_NEAR(Cents(SoundMeasure::StrongestPitch(x, 0, x.size(), kRate), c.expected), 0.0, 1.0) << c.what;
    }
    {
        // A held E5 whose fundamental beats low, over the tail of the C5 before
        // it: both repeat best five E5 periods on, and four of them already
        // come within 10 % of that; the reading still climbs back to E5.
        std::vector<float> x = Tone(659.26, {0.6, 1.0, 0.6, 0.3}, 10.0, 0.76);
        const std::vector<float> tail = Tone(523.25, {1.0, 0.3, 0.1}, 1.0, 0.76);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += 0.7f * tail[i];
        EXPECT_NEAR(Cents(SoundMeasure::StrongestPitch(x, 0, x.size(), kRate), 659.26), 0.0, 1.0);
    }
    const std::vector<float> silence(12000, 0.0f);
    EXPECT_EQ(SoundMeasure::StrongestPitch(silence, 0, silence.size(), kRate), 0.0);
}

// A soft note during the long release of a loud one reads at its own level;
// under a steady drone nothing is taken out.
TEST(SoundMeasure, OwnRmsTakesOutOnlyADecayingTail)
{
    const int start = int(kRate), from = start + int(0.04 * kRate), to = start + int(0.8 * kRate);
    std::vector<float> note(size_t(to), 0.0f), decaying(note.size()), steady(note.size());
    for (size_t i = 0; i < note.size(); ++i) {
        const double t = double(i) / kRate;
        if (int(i) >= start)
            note[i] = float(0.1 * std::sin(2.0 * 3.14159265358979 * 330.0 * t));
        const double tail = 0.5 * std::sin(2.0 * 3.14159265358979 * 220.0 * t);
        decaying[i] = note[i] + float(tail * std::exp(-t / 0.8));
        steady[i] = note[i] + float(0.3 * tail);
    }
    const auto db = [](double x) { return SoundMeasure::Db(x); };
    const double own = db(SoundMeasure::OwnRms(note, start, from, to, kRate));
    EXPECT_NEAR(db(SoundMeasure::OwnRms(decaying, start, from, to, kRate)), own, 0.5);
    EXPECT_GT(db(SoundMeasure::OwnRms(decaying, 0, from, to, kRate)), own + 1.0) << "the plain level";
    const double whole = db(SoundMeasure::OwnRms(steady, 0, from, to, kRate));
    EXPECT_GT(whole, own + 1.0);
    EXPECT_NEAR(db(SoundMeasure::OwnRms(steady, start, from, to, kRate)), whole, 1e-9);
}
