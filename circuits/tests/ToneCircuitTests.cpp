/*
 * Checks the first-order tone filters, the soft clipper and its saturation curve, mostly through
 * their coefficients and partly through processed samples. A control change reaches the
 * coefficients gradually over repeated updates, so tests of final values first run enough updates
 * or start with a fresh filter's first block. The one-sample filter state belongs to the caller
 * and is passed to Process by reference, so each filter needs its own variable when its signal is
 * continued from block to block.
 */
#include "CircuitControls.h"
#include "SoftSaturation.h"
#include "ToneCircuits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Norvane::circuits;

namespace {
// Advances the glides without audio. Set the rate and controls first; 400 updates are enough for
// the working values to reach their targets.
template <class F> void Settle(F& filter, int updates = 400)
{
    for (int i = 0; i < updates; ++i)
        filter.Update(false);
}
// Gain of y = c0·x + c1·x1 - p·y1 for a constant input, where x1 and y1 are the previous samples.
// With c0 = c1 = 0.05 and p = -0.9 it is 0.1 / 0.1 = 1. At p = -1 it would divide by zero.
float DcGain(float c0, float c1, float p)
{
    return (c0 + c1) / (1.0f + p);
}
} // namespace

TEST(ToneCircuitFilter, DcGainIsTwoThirdsOfTheWorkingVolumeAtAnyTone)
{
    for (float fs : {44100.0f, 96000.0f}) {
        for (float tone : {0.0f, 0.25f, 0.6f, 1.0f}) {
            ToneCircuitFilter f;
            f.SetSampleRate(fs);
            f.Control(ToneCircuitFilter::kVolume) = 0.7f;
            f.Control(ToneCircuitFilter::kTone) = tone;
            // Also while the controls glide.
            for (int i = 0; i < 300; ++i) {
                f.Update(false);
                // Compared with the working volume and not the control, so the relation must hold
                // at each step of the glide, whatever the tone is doing.
                ASSERT_NEAR(DcGain(f.C0(), f.C1(), f.P()), 2.0f / 3.0f * f.WorkingVolume(), 2e-4f) << tone << " " << i;
            }
            EXPECT_NEAR(f.WorkingVolume(), TaperVt(0.7f), 1e-6f);
        }
    }
}

TEST(ToneCircuitFilter, ToneEndsAreALowPassAndAClampedTarget)
{
    ToneCircuitFilter f;
    f.SetSampleRate(48000.0f);
    f.Control(ToneCircuitFilter::kVolume) = 1.0f;
    f.Control(ToneCircuitFilter::kTone) = 0.0f;
    Settle(f);
    // ct = 1: numerator (1 + z⁻¹), a zero at the Nyquist frequency.
    EXPECT_EQ(f.WorkingTone(), 1.0f);
    EXPECT_NEAR(f.C0(), f.C1(), 1e-6f);
    // The pole sits at -p. Between 0 and 1 it is stable and favours low frequencies.
    EXPECT_GT(f.P(), -1.0f);
    EXPECT_LT(f.P(), 0.0f);
    std::vector<float> in(4800), out(4800);
    // Alternating signs are a signal at the Nyquist frequency, which equal coefficients cancel.
    // Only the last sample is checked, after the start-up has died away.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = (i & 1) ? 1.0f : -1.0f;
    float s = 0.0f;
    f.Process(in.data(), out.data(), static_cast<int32_t>(in.size()), s);
    EXPECT_LT(std::fabs(out.back()), 1e-3f);

    f.Control(ToneCircuitFilter::kTone) = 1.0f;
    Settle(f);
    // The tone control runs backwards: 0 gives a working value of 1, and 1 would give 0 but is
    // held at 0.0001.
    EXPECT_EQ(f.ToneTarget(), 0.0001f);
    EXPECT_EQ(f.WorkingTone(), 0.0001f);
}

TEST(VolumeBassToneFilter, BassRaisesTheLowShelfUnderTheVolume)
{
    for (float bass : {0.0f, 0.5f, 1.0f}) {
        VolumeBassToneFilter f;
        f.SetSampleRate(44100.0f);
        f.Control(VolumeBassToneFilter::kVolume) = 0.8f;
        f.Control(VolumeBassToneFilter::kBass) = bass;
        Settle(f);
        // At DC the bass gain multiplies the tapered volume. The check at Nyquist takes z = -1,
        // which turns the signs of c1 and p.
        EXPECT_NEAR(DcGain(f.C0(), f.C1(), f.P()), TaperVt(0.8f) * VolumeBassToneFilter::BassGain(bass), 1e-4f);
        // Nyquist gain: the volume alone.
        EXPECT_NEAR((f.C0() - f.C1()) / (1.0f - f.P()), TaperVt(0.8f), 1e-4f);
    }
}

TEST(SoftClipper, BlocksDcAndSaturates)
{
    SoftClipper c;
    c.SetSampleRate(48000.0f);
    std::vector<float> in(48000, 0.5f), out(48000);
    float s = 0.0f;
    c.Process(in.data(), out.data(), 48000, s);
    // The first sample meets an empty filter, so the step of 0.5 is only scaled by G. It is driven
    // by 7 into the curve and divided by 7 afterwards.
    EXPECT_NEAR(out[0], SoftSaturation(7.0f * 0.5f * c.G()) / 7.0f, 1e-6f);
    EXPECT_LT(std::fabs(out.back()), 1e-3f);
    // The curve is bounded by 1, so the division by 7 caps the output at about 0.143.
    for (float v : out)
        ASSERT_LE(std::fabs(v), 1.0f / 7.0f);
}

TEST(SoftSaturation, ValuesAndOddSymmetry)
{
    struct Case {
        float x, y;
    };
    // The values equal tanh at 1 and 2, where the pieces join, but not between or beyond them:
    // tanh(0.5) would be 0.4621.
    const Case cases[] = {{0.0f, 0.0f},        {0.5f, 0.45330029f}, {1.0f, 0.76159416f},
                          {1.5f, 0.90647634f}, {2.0f, 0.96402758f}, {3.0f, 0.98786356f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(SoftSaturation(c.x), c.y, 2e-5f) << c.x;
        EXPECT_EQ(SoftSaturation(-c.x), -SoftSaturation(c.x)) << c.x;
        EXPECT_EQ(SoftClip(c.x), SoftSaturation(c.x)) << c.x;
    }
    // Continuous at the joins, bounded, and silent for NaN.
    for (float x : {1.0f, 2.0f})
        EXPECT_NEAR(SoftSaturation(std::nextafter(x, 0.0f)), SoftSaturation(std::nextafter(x, 9.0f)), 1e-4f);
    EXPECT_LT(SoftSaturation(1e30f), 1.0f + 1e-6f);
    EXPECT_EQ(SoftSaturation(INFINITY), 1.0f);
    // Returning 0 for NaN keeps it from spreading into the states of filters that follow.
    EXPECT_EQ(SoftSaturation(NAN), 0.0f);
}

TEST(ToneCircuits, StableForFullScaleNoise)
{
    for (float fs : {11025.0f, 44100.0f, 96000.0f, 192000.0f}) {
        for (float value : {0.0f, 0.5f, 1.0f}) {
            ToneCircuitFilter t;
            VolumeBassToneFilter v;
            SoftClipper c;
            t.SetSampleRate(fs);
            v.SetSampleRate(fs);
            c.SetSampleRate(fs);
            t.Control(0) = t.Control(1) = value;
            v.Control(0) = v.Control(1) = value;
            uint32_t state = 99u;
            // Not rounded to whole blocks: at 11025 the loop runs 344 blocks and leaves the last
            // 17 samples out.
            std::vector<float> in(static_cast<size_t>(fs)), out(in.size());
            for (float& x : in) {
                state = state * 1664525u + 1013904223u;
                x = static_cast<float>(static_cast<int32_t>(state)) * 4.656613e-10f;
            }
            // One state per filter, carried across the blocks; a shared one would mix their
            // histories.
            float s1 = 0, s2 = 0, s3 = 0;
            for (size_t i = 0; i + 32 <= in.size(); i += 32) {
                t.Process(in.data() + i, out.data() + i, 32, s1);
                for (size_t j = i; j < i + 32; ++j)
                    ASSERT_TRUE(std::isfinite(out[j]) && std::fabs(out[j]) < 4.0f) << fs;
                v.Process(in.data() + i, out.data() + i, 32, s2);
                for (size_t j = i; j < i + 32; ++j)
                    ASSERT_TRUE(std::isfinite(out[j]) && std::fabs(out[j]) < 16.0f) << fs;
                // The limit of 0.15 lies just above the clipper's ceiling of 1/7.
                c.Process(in.data() + i, out.data() + i, 32, s3);
                for (size_t j = i; j < i + 32; ++j)
                    ASSERT_TRUE(std::isfinite(out[j]) && std::fabs(out[j]) < 0.15f) << fs;
            }
        }
    }
}

TEST(ToneCircuits, ControlsOutsideTheirRangeAreClamped)
{
    for (float bad : {-3.0f, 7.0f, NAN, INFINITY}) {
        ToneCircuitFilter t;
        VolumeBassToneFilter v;
        // NaN fails ordinary comparisons, so it can slip through a clamp that handles the other
        // three values.
        t.Control(0) = t.Control(1) = bad;
        v.Control(0) = v.Control(1) = bad;
        for (int i = 0; i < 400; ++i)
            t.Update(false), v.Update(false);
        for (float c : {t.C0(), t.C1(), t.P(), v.C0(), v.C1(), v.P()})
            EXPECT_TRUE(std::isfinite(c)) << bad;
        // A magnitude of 1 or more would put the pole on or outside the unit circle, and the
        // output would no longer decay.
        EXPECT_LT(std::fabs(t.P()), 1.0f);
        EXPECT_LT(std::fabs(v.P()), 1.0f);
    }
}

// The first block after the rate was set starts at the controls' values (a
// first note is not faded in); a later change of a control glides.
TEST(ToneCircuitFilter, TheFirstBlockStartsAtTheControlsAndLaterChangesGlide)
{
    std::vector<float> block(32, 1.0f), out(32);
    float state = 0.0f;
    ToneCircuitFilter tone;
    tone.SetSampleRate(48000.0f);
    tone.Control(ToneCircuitFilter::kVolume) = 0.7f;
    tone.Control(ToneCircuitFilter::kTone) = 0.4f;
    tone.Process(block.data(), out.data(), 32, state);
    EXPECT_NEAR(tone.WorkingVolume(), TaperVt(0.7f), 1e-6f);
    tone.Control(ToneCircuitFilter::kVolume) = 0.2f;
    tone.Process(block.data(), out.data(), 32, state);
    // Strictly between the old and new targets: one block has moved the volume but not finished
    // the glide.
    EXPECT_GT(tone.WorkingVolume(), TaperVt(0.2f));
    EXPECT_LT(tone.WorkingVolume(), TaperVt(0.7f));

    VolumeBassToneFilter bass, settled;
    for (VolumeBassToneFilter* f : {&bass, &settled}) {
        f->SetSampleRate(48000.0f);
        f->Control(VolumeBassToneFilter::kVolume) = 0.7f;
        f->Control(VolumeBassToneFilter::kBass) = 0.8f;
    }
    // Brings the second filter to its final coefficients by updates alone, as the reference for
    // the first block of the other.
    for (int i = 0; i < 300; ++i)
        settled.Update(false);
    state = 0.0f;
    bass.Process(block.data(), out.data(), 32, state);
    EXPECT_NEAR(bass.C0(), settled.C0(), 1e-6f);
    EXPECT_NEAR(bass.C1(), settled.C1(), 1e-6f);
}

// Skipping zeros moves a filter on as filtering them does: the same
// coefficients after every block (the controls moved mid-way, while they
// glide, at block lengths off the update grid), a state left at zero, and
// the same samples from both once a signal comes.
template <class F> void ExpectSkipLikeZerosFiltered()
{
    F filtered, skipped;
    for (F* f : {&filtered, &skipped}) {
        f->SetSampleRate(48000.0f);
        f->Control(0) = 0.6f;
        f->Control(1) = 0.2f;
    }
    const std::vector<float> zeros(80, 0.0f);
    std::vector<float> out(80);
    float state = 0.0f;
    uint32_t lcg = 1;
    for (int block = 0; block < 400; ++block) {
        // The controls move every 40 blocks, so the glides run most of the time.
        if (block % 40 == 5)
            for (F* f : {&filtered, &skipped}) {
                // Changes fall on blocks 5, 45, 85 and so on. The first control flips each time
                // and the second every other time, so all four pairs occur within 160 blocks.
                f->Control(0) = (block / 40) % 2 ? 0.9f : 0.2f;
                f->Control(1) = (block / 80) % 2 ? 0.1f : 0.8f;
            }
        lcg = lcg * 1103515245u + 12345u;
        // Uses the upper bits because the low bits of this generator repeat quickly. The first
        // state is 1103527590; shifted it is 16838, modulo 80 it is 38, so the block has 39
        // frames.
        const auto frames = static_cast<int32_t>(1 + (lcg >> 16) % 80); // on and off the update grid
        filtered.Process(zeros.data(), out.data(), frames, state);
        skipped.SkipZeros(frames);
        ASSERT_EQ(state, 0.0f) << block;
        // Exact equality: even a rounding difference would mean that skipping does not follow the
        // same update steps.
        ASSERT_EQ(filtered.C0(), skipped.C0()) << block;
        ASSERT_EQ(filtered.C1(), skipped.C1()) << block;
        ASSERT_EQ(filtered.P(), skipped.P()) << block;
    }
    std::vector<float> in(300), a(300), b(300);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = std::sin(0.05f * static_cast<float>(i));
    float sa = 0.0f, sb = 0.0f;
    filtered.Process(in.data(), a.data(), 300, sa);
    skipped.Process(in.data(), b.data(), 300, sb);
    // The 300 samples cross further updates, so equal output also needs both filters to stand at
    // the same place in the update grid.
    EXPECT_EQ(a, b);
    EXPECT_EQ(sa, sb);
}

TEST(ToneCircuits, SkippedZerosMoveTheFiltersOnAsFilteredOnes)
{
    ExpectSkipLikeZerosFiltered<ToneCircuitFilter>();
    ExpectSkipLikeZerosFiltered<VolumeBassToneFilter>();
}
