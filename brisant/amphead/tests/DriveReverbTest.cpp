// The drive's three-band clip and side pass-through, and the amp reverb's
// combs, parameters and mix.
#include "amphead/CSVerb.h"
#include "amphead/fxFatDrive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Norvane::Brisant;

namespace {

// Both sides of the test share the drive's own block length, because Process takes no length
// argument and so works on exactly this many samples.
constexpr int B = fxFatDrive::kBlockSize;

// One block of stereo input (l, r) and output (ol, orr). The drive also uses the input arrays as
// scratch, so after Run they no longer hold the signal and must be refilled before the next block.
struct Stereo {
    float l[B] = {}, r[B] = {};
    float ol[B] = {}, orr[B] = {};
    void Run(fxFatDrive& d)
    {
        float* in[2] = {l, r};
        float* out[2] = {ol, orr};
        d.Process(in, out);
    }
};

} // namespace

TEST(fxFatDrive, InitialValuesAreTheFormulasAtHalfAmountAndTone)
{
    fxFatDrive d;
    // Hardness and gain are read before any SetDrive call, so the comparison pins the
    // constructor's values to those of amount 0.5 and tone 0.5.
    const float k = d.GetHardness(), g = d.GetOutputGain();
    d.SetDrive(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(d.GetHardness(), k);
    EXPECT_FLOAT_EQ(d.GetOutputGain(), g);
    // The amount enters the gain through its cube: 0.8 cubed is 0.512, and 0.3 * 10^2.048 *
    // 10^-0.4 comes to about 13.34.
    d.SetDrive(0.8f, 0.3f);
    EXPECT_NEAR(d.GetHardness(), 691.8f, 0.05f);
    EXPECT_NEAR(d.GetOutputGain(), 0.3 * std::pow(10.0, 4 * 0.512) * std::pow(10.0, -0.4), 1e-4);
}

TEST(fxFatDrive, SilenceGivesASmallEqualConstantOnBothOutputs)
{
    fxFatDrive d;
    Stereo s;
    // Forty blocks let the filters settle on the constant before it is measured. The zeros are
    // written again each time because Run overwrites the input.
    for (int block = 0; block < 40; ++block) {
        std::fill(std::begin(s.l), std::end(s.l), 0.0f);
        std::fill(std::begin(s.r), std::end(s.r), 0.0f);
        s.Run(d);
    }
    for (int i = 0; i < B; ++i) {
        EXPECT_EQ(s.ol[i], s.orr[i]);
        EXPECT_NEAR(s.ol[i], s.ol[0], 1e-10f);
        EXPECT_NEAR(s.l[i], s.ol[i] * 0.5f, 1e-12f); // the mono output in the scratch
    }
    EXPECT_GT(s.ol[0], 0.0f);
    EXPECT_LT(s.ol[0], 1e-4f);
}

// L = −R: no mono part, so only the offset's response rides on the doubled side.
TEST(fxFatDrive, SideOnlyInputPassesDoubled)
{
    for (const float amount : {0.0f, 0.4f, 0.8f}) {
        SCOPED_TRACE(amount);
        // Two drives with equal settings run side by side, one on silence. Subtracting its output
        // removes the offset's response and leaves just the side signal.
        fxFatDrive silent, driven;
        silent.SetDrive(amount, 0.45f);
        driven.SetDrive(amount, 0.45f);
        Stereo a, b;
        for (int block = 0; block < 8; ++block) {
            for (int i = 0; i < B; ++i) {
                const float side = 0.7f * std::sin(0.05f * (block * B + i));
                a.l[i] = a.r[i] = 0.0f;
                b.l[i] = side;
                b.r[i] = -side;
            }
            // The side signal is copied before Run, since the input arrays are scratch afterwards.
            const std::vector<float> sides(b.l, b.l + B);
            a.Run(silent);
            b.Run(driven);
            for (int i = 0; i < B; ++i) {
                EXPECT_NEAR(b.ol[i] - a.ol[i], 2.0f * sides[i], 1e-5f);
                EXPECT_NEAR(b.orr[i] - a.orr[i], -2.0f * sides[i], 1e-5f);
            }
        }
    }
}

TEST(fxFatDrive, HardDriveFlattensAFullScaleSine)
{
    fxFatDrive d;
    d.SetDrive(0.8f, 0.3f);
    Stereo s;
    float peak = 0.0f;
    for (int block = 0; block < 64; ++block) {
        // Both channels carry the same sine, so there is no side part to pass around the clipper
        // and raise the peak.
        for (int i = 0; i < B; ++i)
            s.l[i] = s.r[i] = 0.5f * std::sin(2.0f * 3.14159265f * 100.0f * (block * B + i) / 44100.0f);
        s.Run(d);
        for (float v : s.ol)
            peak = std::max(peak, std::fabs(v));
    }
    // Three bands each clipped to at most 1/k, times the output gain, doubled.
    EXPECT_LE(peak, 2.0f * 3.0f / d.GetHardness() * d.GetOutputGain() * 1.0001f);
    // The lower bound is half of what a single fully clipped band would give. With hardness 691.8
    // and gain 13.34 the peak must lie between about 0.019 and 0.116.
    EXPECT_GT(peak, 0.5f * 2.0f / d.GetHardness() * d.GetOutputGain());
}

TEST(CSVerb, CombLengthsFollowTheRateAndRateZeroFallsBackTo44100)
{
    struct Case {
        float rate;
        int lengths[8];
    };
    // NAN has its own row because it compares false with everything, so a plain "rate <= 0" test
    // would let it through. At 88200 the first comb is 2231 and not twice 1115, so the fraction
    // must survive until after scaling. At 400000 even the shortest comb would need about 10113
    // samples, so all eight are capped.
    const Case cases[] = {
        {0.0f, {1115, 1217, 1490, 1618, 1137, 1300, 1512, 1640}},
        {-5.0f, {1115, 1217, 1490, 1618, 1137, 1300, 1512, 1640}},
        {NAN, {1115, 1217, 1490, 1618, 1137, 1300, 1512, 1640}},
        {44100.0f, {1115, 1217, 1490, 1618, 1137, 1300, 1512, 1640}},
        {88200.0f, {2231, 2434, 2981, 3236, 2275, 2601, 3025, 3281}},
        // Above about 220 kHz the longest combs stop at the buffer.
        {400000.0f, {8191, 8191, 8191, 8191, 8191, 8191, 8191, 8191}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        CSVerb v;
        v.SetSampleRate(c.rate);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(v.GetCombLength(i), c.lengths[i]) << i;
    }
}

TEST(CSVerb, ParametersStoreTheirFieldsAndIgnoreOtherIndexes)
{
    CSVerb v;
    // Damping is stored reversed and scaled: both checks fit 0.4 * (1 - x), with 0.7 giving 0.12.
    v.SetParameter(CSVerb::kDamping, 1.0f);
    EXPECT_EQ(v.GetParameter(CSVerb::kDamping), 0.0f);
    v.SetParameter(CSVerb::kDamping, 0.7f);
    EXPECT_NEAR(v.GetParameter(CSVerb::kDamping), 0.12f, 1e-7f);
    v.SetParameter(CSVerb::kMix, 0.25f);
    // The mix is an equal-power fade, dry sqrt(0.75) and wet sqrt(0.25), so the squares of the two
    // gains add up to one.
    EXPECT_NEAR(v.GetDryGain(), 0.8660f, 1e-4f);
    EXPECT_NEAR(v.GetWetGain(), 0.5f, 1e-7f);
    v.SetParameter(CSVerb::kMix, 3.0f); // clamped
    EXPECT_EQ(v.GetParameter(CSVerb::kMix), 1.0f);
    v.SetParameter(CSVerb::kLowGain, 1.0f);
    EXPECT_EQ(v.GetParameter(CSVerb::kLowGain), 15.0f);
    v.SetParameter(CSVerb::kHighGain, 0.0f);
    EXPECT_EQ(v.GetParameter(CSVerb::kHighGain), -15.0f);
    // Besides reading back as 0, an unknown index must not disturb its neighbours, which the two
    // checks after the loop confirm.
    for (const int index : {7, 8, 100, -1}) {
        v.SetParameter(index, 0.9f);
        EXPECT_EQ(v.GetParameter(index), 0.0f) << index;
    }
    EXPECT_EQ(v.GetParameter(CSVerb::kMix), 1.0f);
    EXPECT_EQ(v.GetParameter(CSVerb::kRoom), 0.0f);
}

TEST(CSVerb, MixZeroPassesTheInputWhateverTheCombsHold)
{
    CSVerb v;
    v.SetParameter(CSVerb::kRoom, 0.8f);
    v.SetParameter(CSVerb::kMix, 1.0f);
    float out = 0.0f;
    for (int i = 0; i < 3000; ++i)
        v.Process(i & 1, std::sin(0.01f * i), &out);
    v.SetParameter(CSVerb::kMix, 0.0f);
    for (int i = 0; i < 100; ++i) {
        const float in = 0.3f * std::cos(0.2f * i);
        v.Process(i & 1, in, &out);
        // The comparison is exact, so the wet gain has to be truly zero at mix 0, not merely
        // small.
        EXPECT_EQ(out, in + 1e-18f);
    }
}

// The first echo of left comb 0 arrives after its length + 1 samples, a
// quarter of the input through the four combs' sum of one.
TEST(CSVerb, FirstEchoComesAfterTheShortestCombDelay)
{
    CSVerb v;
    // Full wet keeps the impulse itself out of the output. The next left comb is 1217 long, so its
    // echo falls outside the 1200 samples recorded.
    v.SetParameter(CSVerb::kMix, 1.0f);
    std::vector<float> out(1200);
    for (int i = 0; i < 1200; ++i)
        v.Process(0, i == 0 ? 1.0f : 0.0f, &out[i]);
    for (int i = 0; i < 1116; ++i)
        EXPECT_LT(std::fabs(out[i]), 1e-12f) << i;
    EXPECT_NEAR(out[1116], 0.25f, 1e-6f);
}

// The shelves around the combs: +15 dB of low shelf after the combs raises a
// low tone of the wet signal by nearly 15 dB; position 0.5 applies neither.
TEST(CSVerb, ShelvingPairAppliesOnlyWhenOnAndPlaced)
{
    // Returns the root of the summed squares, not a mean. That is enough because every run sums
    // the same samples and only ratios are compared. The first half second is left out so that the
    // combs can settle.
    auto wetLevel = [](float position, float eqOn) {
        CSVerb v;
        v.SetParameter(CSVerb::kMix, 1.0f);
        v.SetParameter(CSVerb::kEqOn, eqOn);
        v.SetParameter(CSVerb::kEqPosition, position);
        v.SetParameter(CSVerb::kLowGain, 1.0f);
        v.SetParameter(CSVerb::kHighGain, 0.5f);
        double sum = 0.0;
        float out = 0.0f;
        for (int i = 0; i < 44100; ++i) {
            v.Process(0, std::sin(2.0f * 3.14159265f * 40.0f * i / 44100.0f), &out);
            if (i > 22050)
                sum += double(out) * out;
        }
        return std::sqrt(sum);
    };
    // The reference run has the shelves placed but switched off, which shows that the switch alone
    // disables them.
    const double off = wetLevel(1.0f, 0.0f);
    EXPECT_NEAR(20 * std::log10(wetLevel(1.0f, 1.0f) / off), 15.0, 1.0);
    EXPECT_NEAR(20 * std::log10(wetLevel(0.0f, 1.0f) / off), 15.0, 1.0);
    EXPECT_NEAR(wetLevel(0.5f, 1.0f), off, 1e-9 * off);
}
