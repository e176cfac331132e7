// The algorithmic reverb's signal path: where its first wet samples fall, the
// pre-delay, width, mixes, tunings by sample rate and block independence.
#include "Dsp2Support.h"
#include "reverb/AlgoReverbCore.h"

#include <gtest/gtest.h>

#include <cmath>

using Norvane::dsp::AlgoReverbCore;
using namespace dsp2test;

namespace {

// Planar signal; Render walks both sides with one position, so they must be equally long.
struct Stereo {
    std::vector<float> l, r;
};

// Moves all four pointers along by the same position, so the core carries its state from block to
// block. The block sizes must add up to no more than the input length, as nothing here checks
// them; output past their sum stays zero.
Stereo Render(AlgoReverbCore& core, const Stereo& in, const std::vector<int>& blocks)
{
    Stereo out{std::vector<float>(in.l.size()), std::vector<float>(in.r.size())};
    size_t pos = 0;
    for (int b : blocks) {
        const float* i[2] = {in.l.data() + pos, in.r.data() + pos};
        float* o[2] = {out.l.data() + pos, out.r.data() + pos};
        core.Process(i, o, b);
        pos += b;
    }
    return out;
}

// A single 1.0 at sample 0 on the chosen sides and silence elsewhere. n must be at least 1,
// because sample 0 is written either way.
Stereo Impulse(size_t n, bool left = true, bool right = true)
{
    Stereo s{std::vector<float>(n), std::vector<float>(n)};
    s.l[0] = left ? 1.0f : 0.0f;
    s.r[0] = right ? 1.0f : 0.0f;
    return s;
}

// Returns the length of x when every sample is zero, so a silent signal shows up as an index one
// past the end.
size_t FirstNonZero(const std::vector<float>& x)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f)
            return i;
    return x.size();
}

// Wet only, full gain, open tone filters.
void WetOnly(AlgoReverbCore& core)
{
    core.SetDryWet(1.0f);
    core.SetGain(1.0f);
    core.SetTone(0.5f + 1e-6f);
    core.SetWidth(1.0f);
    core.SetRoomSize(0.8f);
}

} // namespace

TEST(AlgoReverbCore, FirstWetSamplesFallAtTheShortestCombs)
{
    struct Case {
        double rate;
        float preDelay;
        size_t left, right;
    };
    // The expected start is the comb length plus the pre-delay in samples. At 96 kHz, 1116 x
    // 96/44.1 = 2429.4 is cut to 2429; a pre-delay of 0.5 s at 48 kHz adds 24000.
    const Case cases[] = {
        {44100, 0.0f, 1116, 1139},
        {48000, 0.0f, 1214, 1239}, // trunc(1116 x 48/44.1), trunc(1139 x 48/44.1)
        {96000, 0.0f, 2429, 2479},
        {48000, 0.5f, 24000 + 1214, 24000 + 1239},
        {44100, 0.01f, 441 + 1116, 441 + 1139},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        SCOPED_TRACE(c.preDelay);
        AlgoReverbCore core;
        core.SetSampleRate(c.rate);
        WetOnly(core);
        core.SetPreDelay(c.preDelay);
        // 30000 samples reach past the latest expected start, 24000 + 1239 = 25239.
        const Stereo y = Render(core, Impulse(30000), RandomBlockSizes(30000, 500, 1));
        EXPECT_EQ(FirstNonZero(y.l), c.left);
        EXPECT_EQ(FirstNonZero(y.r), c.right);
    }
}

TEST(AlgoReverbCore, TuningsFollowTheSampleRate)
{
    AlgoReverbCore core;
    EXPECT_EQ(core.GetCombLength(0, 0), 1116u);
    EXPECT_EQ(core.GetCombLength(1, 9), 1771u);
    EXPECT_EQ(core.GetAllpassLength(0, 5), 153u);
    // Exactly twice 44.1 kHz, so the lengths double with nothing to cut off: 1116 becomes 2232 and
    // 1139 becomes 2278. The lengths above are read before any rate is set and are those of 44.1
    // kHz.
    core.SetSampleRate(88200);
    EXPECT_EQ(core.GetCombLength(0, 0), 2232u);
    EXPECT_EQ(core.GetCombLength(1, 0), 2278u);
    EXPECT_EQ(core.GetAllpassLength(1, 0), 1158u);
    core.SetSampleRate(96000);
    EXPECT_EQ(core.GetCombLength(0, 0), 2429u);
    EXPECT_EQ(core.GetMaxPreDelaySamples(), 48000);
    EXPECT_TRUE(core.HasPreDelayBuffer());
}

TEST(AlgoReverbCore, PreDelayIsLimitedToHalfASecond)
{
    AlgoReverbCore core;
    core.SetSampleRate(48000);
    WetOnly(core);
    core.SetPreDelay(2.0f);
    // The getter reports the request, 2 s x 48000, without the limit. The limit shows in the
    // rendered output, where the wet signal starts after 24000 samples plus the comb.
    EXPECT_EQ(core.GetPreDelaySamples(), 96000);
    const Stereo y = Render(core, Impulse(30000), {30000});
    EXPECT_EQ(FirstNonZero(y.l), 24000u + 1214u);
}

TEST(AlgoReverbCore, WidthSeparatesMergesOrSwapsTheSides)
{
    const Stereo in = Impulse(6000, true, false);
    struct Case {
        float width;
        // A start of 6000 is the signal length, which is FirstNonZero's answer for a side that
        // stays silent.
        size_t leftStart, rightStart;
    };
    // Left input only: its comb reaches the left output first (1116); the
    // right output hears it only through the crossfeed.
    for (const Case& c : {Case{1.0f, 1116, 6000}, Case{0.0f, 1116, 1116}, Case{-1.0f, 6000, 1116}}) {
        SCOPED_TRACE(c.width);
        AlgoReverbCore core;
        WetOnly(core);
        core.SetWidth(c.width);
        const Stereo y = Render(core, in, {6000});
        EXPECT_EQ(FirstNonZero(y.l), c.leftStart);
        EXPECT_EQ(FirstNonZero(y.r), c.rightStart);
        if (c.width == 0.0f) {
            EXPECT_EQ(y.l, y.r);
        }
    }
}

TEST(AlgoReverbCore, MixAndGain)
{
    const std::vector<float> noise = SeededNoise(5000, 3);
    const Stereo in{noise, noise};
    {
        AlgoReverbCore core; // Dry/Wet 0 and Gain 0 after construction
        core.SetGain(1.0f);
        // The comparison is exact: at Dry/Wet 0 the wet path must add nothing, even with its gain
        // open.
        EXPECT_EQ(Render(core, in, {5000}).l, noise);
    }
    {
        AlgoReverbCore core;
        WetOnly(core);
        core.SetGain(0.0f);
        const Stereo y = Render(core, in, {5000});
        EXPECT_EQ(y.l, std::vector<float>(5000, 0.0f)); // Dry/Wet 1: no dry, and no wet at Gain 0
    }
    AlgoReverbCore core;
    core.SetDryWet(0.5f);
    // Both gains are 0.75 at the midpoint, a sum of 1.5, so the mix is not a linear crossfade.
    EXPECT_DOUBLE_EQ(core.GetWetGain(), 0.75);
    EXPECT_DOUBLE_EQ(core.GetDryGain(), 0.75);
}

TEST(AlgoReverbCore, BlockSizesDoNotChangeTheOutput)
{
    const Stereo in{SeededNoise(20000, 1), SeededNoise(20000, 2)};
    AlgoReverbCore a, b;
    for (AlgoReverbCore* core : {&a, &b}) {
        core->SetSampleRate(48000);
        WetOnly(*core);
        core->SetDryWet(0.6f);
        core->SetPreDelay(0.03f);
    }
    // Both block lists add up to 20000 samples. The results are compared bit for bit, so state
    // that depended on where a block ends would show.
    const Stereo whole = Render(a, in, {300, 300, 19400});
    const Stereo pieces = Render(b, in, RandomBlockSizes(20000, 1000, 5));
    EXPECT_EQ(whole.l, pieces.l);
    EXPECT_EQ(whole.r, pieces.r);
}

TEST(AlgoReverbCore, ToneFiltersStayBelowNyquistAndStable)
{
    // At 22.05 kHz the open low-pass (20 kHz) lies above the Nyquist frequency.
    AlgoReverbCore core;
    core.SetSampleRate(22050);
    WetOnly(core);
    const Stereo y = Render(core, Impulse(40000), {40000});
    EXPECT_LT(core.GetLowPassCutoff(), 11025.0f);
    double tailEnergy = 0, peak = 0;
    for (size_t i = 0; i < y.l.size(); ++i) {
        ASSERT_TRUE(std::isfinite(y.l[i]));
        peak = std::max(peak, static_cast<double>(std::fabs(y.l[i])));
        // Sample 35000 is about 1.6 s in at 22.05 kHz. The tail must still ring there, so filters
        // that merely mute the signal do not pass.
        if (i > 35000)
            tailEnergy += y.l[i] * y.l[i];
    }
    EXPECT_LT(peak, 1.0);
    EXPECT_GT(tailEnergy, 0.0);

    // Tame at full tone: the gain and the cutoffs of the tamed mapping.
    AlgoReverbCore tamed;
    tamed.SetTame(true);
    tamed.SetTone(1.0f);
    Render(tamed, Impulse(10), {10});
    // Full tone enters the formulas as 0.85: the gain is 6.8 x 0.1275 + 1 = 1.867 and the
    // high-pass cutoff about 9381 Hz.
    EXPECT_NEAR(tamed.GetTameGain(), 1.7 * 4 * (0.85 - 0.85 * 0.85) + 1, 1e-9);
    EXPECT_NEAR(tamed.GetHighPassCutoff(), (std::exp(5 * 0.85) - 1) * 135.6052615770216 + 10, 0.01);
}
