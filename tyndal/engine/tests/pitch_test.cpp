// Key pitch, frequencies, portamento ticks and pan.
#include "CTyndalWorker.h"
#include "TyndalPitch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Tyndal;

namespace {

// Checks the pitch scale, in which an octave is 1024 units and key 69 lies at 4864, and the
// functions that turn pitch into frequency, glide ticks and stereo levels. KeyPitch reads its
// tuning from the block and the timbre, so those tests need an engine. The table, tick and pan
// functions are called without one.
struct Engine {
    std::unique_ptr<TyndalOverallBlock> block = std::make_unique<TyndalOverallBlock>();
    std::unique_ptr<CTyndalWorker> e = std::make_unique<CTyndalWorker>(block.get());
};

TEST(Pitch, KeysAndTuning)
{
    Engine e;
    EXPECT_EQ(KeyPitch(69, *e.block, e.e->timbre()), 4864.0f);
    EXPECT_NEAR(PitchToFrequency(4864.0f), 440.0f, 440.0f * 6e-7f);
    EXPECT_EQ(KeyPitch(60, *e.block, e.e->timbre()), 4096.0f);
    // Twelve keys make 1024 units, so a semitone is about 85.33.
    EXPECT_NEAR(KeyPitch(81, *e.block, e.e->timbre()) - KeyPitch(69, *e.block, e.e->timbre()), 1024.0f, 1e-3f);
    EXPECT_NEAR(PitchToFrequency(KeyPitch(57, *e.block, e.e->timbre())), 220.0f, 220.0f * 1e-6f);

    // The timbre's transposition moves every key; the octave stretch widens octaves around A 440.
    e.e->SetParameterValue(e.e->FindParameter("TimbreTran"), 0.5f + 12.0f / 48.0f);
    EXPECT_NEAR(KeyPitch(69, *e.block, e.e->timbre()), 4864.0f + 1024.0f, 1e-3f);
    e.e->SetParameterValue(e.e->FindParameter("TimbreTran"), 0.5f);
    e.e->SetParameterValue(e.e->FindParameter("TimbreOctRatioC"), 0.5f); // ratio 2
    // The stretch works on the distance from key 69: twelve keys up at ratio 2 give 2 * 1024,
    // while key 69 itself stays put.
    EXPECT_NEAR(KeyPitch(81, *e.block, e.e->timbre()), 4864.0f + 2048.0f, 1e-3f);
    EXPECT_EQ(KeyPitch(69, *e.block, e.e->timbre()), 4864.0f);
}

TEST(Pitch, QuantisedIntonationStaysNearEqualTemperament)
{
    int runs = 0;
    double worst = 0.0;
    for (int i = 0; i < kQuantisedTableSize; ++i) {
        const double equal = 440.0 * std::exp2((i - 4864.0) / 1024.0);
        const double cents = 1200.0 * std::log2(QuantisedEntry(i) / equal);
        worst = std::max(worst, std::fabs(cents));
        // Quantising lets neighbouring pitches share one frequency; at least one such pair must
        // exist, or the table would not be quantised.
        if (i > 0 && QuantisedEntry(i) == QuantisedEntry(i - 1))
            ++runs;
    }
    EXPECT_LE(worst, 6.7);
    EXPECT_GT(runs, 0);
    for (int i = 0; i < kTopOctaveTableSize; ++i) {
        // The top octave table starts at pitch 9 * 1024 = 9216.
        const double equal = 440.0 * std::exp2((9 * 1024 + i - 4864.0) / 1024.0);
        ASSERT_LE(std::fabs(1200.0 * std::log2(TopOctaveEntry(i) / equal)), 6.7) << i;
    }
    // Beyond the table, octaves of its entries.
    EXPECT_FLOAT_EQ(QuantisedFrequency(10240.0f + 1024.0f), TopOctaveEntry(0) * 4.0f);
    // Below the table the pitch is folded up by octaves and the result halved for each.
    EXPECT_FLOAT_EQ(QuantisedFrequency(-1024.0f), QuantisedEntry(0) * 0.5f);
    // A fractional pitch takes the entry itself, with no interpolation.
    EXPECT_FLOAT_EQ(QuantisedFrequency(4864.2f), QuantisedEntry(4864));
    // Not-a-number and huge pitches must still give a usable frequency, as a conversion to a table
    // index would otherwise be undefined.
    EXPECT_GT(QuantisedFrequency(std::nanf("")), 0.0f);
    EXPECT_TRUE(std::isfinite(QuantisedFrequency(1e30f)));
}

TEST(Pitch, PortamentoTicksAndPan)
{
    struct Case {
        float seconds;
        int ms;
    };
    for (Case c : {Case{0.0005f, 0}, Case{0.005f, 1}, Case{0.015f, 2}, Case{0.03f, 4}, Case{1.0f, 5}})
        EXPECT_EQ(PortamentoTick(c.seconds).milliseconds, c.ms) << c.seconds;
    // One 5 ms tick of a 1 s glide covers 5 / 1000 of the way.
    EXPECT_FLOAT_EQ(PortamentoTick(1.0f).linearFactor, 0.005f);

    // In the middle each side gets 1 / sqrt 2, so the summed power stays 0.8 squared.
    const TyndalStereoLevel centre = PanTargets(0.8f, 0.0f, 0.0f, 0.0f);
    EXPECT_NEAR(centre.left, 0.8f * 0.70710678f, 1e-6f);
    EXPECT_NEAR(centre.right, 0.8f * 0.70710678f, 1e-6f);
    // The pan amounts add: 0.5 + 0.5 reaches the right edge, where the left must be exactly 0.
    const TyndalStereoLevel hard = PanTargets(1.0f, 0.5f, 0.5f, 0.0f);
    EXPECT_EQ(hard.left, 0.0f);
    EXPECT_EQ(hard.right, 1.0f);
}

} // namespace
