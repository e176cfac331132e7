/*
 * Drives the two-output preamp model with sines, silence and noise, and checks both the samples it
 * returns and the working values it reports. The helpers build an input vector and push it through
 * the model in blocks of 32. The tests set the rate and controls before the first block, because
 * that block takes the controls at once while later changes glide. Filter state lives in the
 * model, so consecutive runs on one object continue the same signal, and a fresh object is built
 * where a clean start matters.
 */
#include "CircuitControls.h"
#include "PreampVibratoModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Norvane::circuits;

namespace {

// A linear congruential generator with a fixed seed, so a failure repeats with the same samples.
// The unsigned state wraps modulo 2^32, is read as signed and scaled by about 2^-31, which gives
// -1 to 1. From 777 the first state is 2307240148, read as -1987727148, so the first sample is
// about -0.926.
struct Noise {
    uint32_t state = 777u;
    float operator()()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<int32_t>(state)) * 4.656613e-10f;
    }
};

struct Stereo {
    std::vector<float> l, r;
};

// Runs whole blocks only: a tail shorter than 32 samples is not processed and stays zero in the
// output. Callers therefore pass lengths that are multiples of 32.
Stereo RunPreamp(PreampVibratoModel& p, const std::vector<float>& in)
{
    Stereo out{std::vector<float>(in.size()), std::vector<float>(in.size())};
    for (size_t i = 0; i + 32 <= in.size(); i += 32)
        p.Process(in.data() + i, out.l.data() + i, out.r.data() + i, 32);
    return out;
}

std::vector<float> Sine(size_t n, float hz, float fs, float amplitude)
{
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = amplitude * std::sin(6.2831853f * hz * i / fs);
    return v;
}

// Measures from index `from` to the end, so callers can leave out the start-up. `from` must be
// less than the size, otherwise the mean divides by zero. The sum is a double because tens of
// thousands of small squares would lose precision in a float.
float Rms(const std::vector<float>& v, size_t from)
{
    double s = 0;
    for (size_t i = from; i < v.size(); ++i)
        s += double(v[i]) * v[i];
    return static_cast<float>(std::sqrt(s / (v.size() - from)));
}

} // namespace

TEST(PreampVibratoModel, VibratoOffGivesEqualOutputsAndOnPansThem)
{
    const float fs = 48000.0f;
    // With the vibrato off, the intensity must not unbalance the outputs at either end of its
    // range or in the middle.
    for (float intensity : {0.0f, 0.5f, 1.0f}) {
        PreampVibratoModel p;
        p.SetSampleRate(fs);
        p.Control(PreampVibratoModel::kVibratoOn) = 0.0f;
        p.Control(PreampVibratoModel::kVibratoSpeed) = 0.7f;
        p.Control(PreampVibratoModel::kVibratoIntensity) = intensity;
        p.Control(PreampVibratoModel::kVolume) = 0.8f;
        p.Control(PreampVibratoModel::kBass) = 0.5f;
        p.Control(PreampVibratoModel::kTreble) = 0.5f;
        const auto in = Sine(96000, 440.0f, fs, 0.5f);
        const auto out = RunPreamp(p, in);
        // Exact equality from the first sample on, so the start-up has to match as well as the
        // settled signal.
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ(out.l[i], out.r[i]) << intensity << " @" << i;
        // Two silent outputs would also be equal; a level over the second half shows that signal
        // came through.
        EXPECT_GT(Rms(out.l, 48000), 0.01f);
    }
    // Vibrato on: the two outputs differ and their levels move against each other.
    PreampVibratoModel p;
    p.SetSampleRate(fs);
    p.Control(PreampVibratoModel::kVibratoOn) = 1.0f;
    p.Control(PreampVibratoModel::kVibratoSpeed) = 0.5f;
    p.Control(PreampVibratoModel::kVibratoIntensity) = 1.0f;
    p.Control(PreampVibratoModel::kVolume) = 0.8f;
    p.Control(PreampVibratoModel::kBass) = 0.5f;
    p.Control(PreampVibratoModel::kTreble) = 0.5f;
    // Four seconds of input; the first is left out of the comparison below so that the start-up
    // does not count as panning.
    const auto in = Sine(4 * 48000, 440.0f, fs, 0.5f);
    const auto out = RunPreamp(p, in);
    float maxDiff = 0.0f;
    for (size_t i = 48000; i < in.size(); ++i)
        maxDiff = std::max(maxDiff, std::fabs(out.l[i] - out.r[i]));
    // The limit is one percent of the left output's own level, so it does not depend on the gain
    // of the preamp.
    EXPECT_GT(maxDiff, 0.01f * Rms(out.l, 48000));
}

// The resistance runs against the speed: full speed gives 0, speed zero gives 100000. The
// parameters are updated directly, without audio, and the result is read back within 1.
TEST(PreampVibratoModel, SpeedSetsTheSeriesResistance)
{
    struct Case {
        float speed;
        double rs;
    };
    for (const Case c : {Case{1.0f, 0.0}, Case{0.0f, 100000.0}}) {
        PreampVibratoModel p;
        p.Control(PreampVibratoModel::kVibratoSpeed) = c.speed;
        p.UpdateParameters(false);
        EXPECT_NEAR(p.SeriesResistance(), c.rs, 1.0) << c.speed;
    }
}

// A reset takes the controls at once in the next block: a note there is not
// faded in.
TEST(PreampVibratoModel, TheFirstBlockAfterAResetTakesTheControlsAtOnce)
{
    PreampVibratoModel p;
    p.SetSampleRate(48000.0f);
    p.Control(PreampVibratoModel::kVolume) = 0.8f;
    p.Control(PreampVibratoModel::kBass) = 0.3f;
    p.Control(PreampVibratoModel::kTreble) = 0.9f;
    // Silence is enough here, since only the working values are read and not the output.
    std::vector<float> in(32, 0.0f), l(32), r(32);
    p.Process(in.data(), l.data(), r.data(), 32);
    // The volume reaches the circuit through its taper, while the bass is compared with the
    // control value itself.
    EXPECT_NEAR(p.WorkingVolume(), TaperVt(0.8f), 1e-6);
    EXPECT_NEAR(p.WorkingBass(), 0.3, 1e-6);
    p.Control(PreampVibratoModel::kVolume) = 0.1f;
    // Without the reset, the step from 0.8 to 0.1 would glide and the next block would end far
    // from its target.
    p.Reset();
    p.Process(in.data(), l.data(), r.data(), 32);
    EXPECT_NEAR(p.WorkingVolume(), TaperVt(0.1f), 1e-6);
}

TEST(PreampVibratoModel, VolumeBassAndTrebleGlideOverTwoTenthsOfASecond)
{
    const float fs = 44100.0f;
    PreampVibratoModel p;
    p.SetSampleRate(fs);
    std::vector<float> in(32, 0.0f), l(32), r(32);
    // The first block takes the controls as they stand (all at 0 here); a
    // change after it glides.
    p.Process(in.data(), l.data(), r.data(), 32);
    EXPECT_EQ(p.WorkingVolume(), 0.0);
    p.Control(PreampVibratoModel::kVolume) = 1.0f;
    p.Control(PreampVibratoModel::kBass) = 1.0f;
    p.Control(PreampVibratoModel::kTreble) = 1.0f;
    int blocks = 0;
    // The loop ends only once all three values have reached 1.0, so a glide that stopped just
    // short would run into the 1000-block limit.
    while (p.WorkingVolume() < 1.0 || p.WorkingBass() < 1.0 || p.WorkingTreble() < 1.0) {
        // Halfway, all three have moved by the same step.
        if (blocks == 100) {
            EXPECT_NEAR(p.WorkingBass(), p.WorkingTreble(), 1e-12);
            // 100 blocks are 3200 of the 8820 samples in 0.2 s, so a straight glide stands near
            // 0.36.
            EXPECT_GT(p.WorkingBass(), 0.3);
            EXPECT_LT(p.WorkingBass(), 0.9);
        }
        p.Process(in.data(), l.data(), r.data(), 32);
        ASSERT_LT(++blocks, 1000);
    }
    const double seconds = blocks * 32.0 / fs;
    // 0.2 s at 44100 Hz is 275.6 blocks. The tolerance of one block accepts 275 or 276.
    EXPECT_NEAR(seconds, 0.2, 32.0 / fs + 1e-9);
}

TEST(PreampVibratoModel, ToneNetworkKeepsItsNormalisingPolynomial)
{
    for (float fs : {44100.0f, 96000.0f}) {
        PreampVibratoModel p;
        p.SetSampleRate(fs);
        const double f = fs;
        const double expected = 1 + 0.605112 * f + 0.029208636292 * f * f + 4.88000757844e-5 * f * f * f +
                                2.06972869124e-8 * f * f * f * f + 2.3207754e-12 * f * f * f * f * f;
        // Compared as a ratio because the polynomial is of fifth degree in the rate: at 44100 it
        // is about 4.7e11, where an absolute tolerance would mean little.
        EXPECT_NEAR(p.NormalisingConstant() / expected, 1.0, 1e-6) << fs;
    }
    // Bass and treble shape the ends of the band, not its middle.
    PreampVibratoModel p;
    p.SetSampleRate(48000.0f);
    p.Control(PreampVibratoModel::kVolume) = 1.0f;
    std::vector<float> in(32, 0.0f), l(32), r(32);
    // 400 blocks are 12800 samples, about 0.27 s at 48000 Hz, which outlasts the 0.2 s glide. The
    // response is read from the model, so silent input will do.
    auto settle = [&](float bass, float treble) {
        p.Control(PreampVibratoModel::kBass) = bass;
        p.Control(PreampVibratoModel::kTreble) = treble;
        for (int i = 0; i < 400; ++i)
            p.Process(in.data(), l.data(), r.data(), 32);
    };
    settle(0.0f, 0.0f);
    // The volume stays at 1 for both settings, so the ratios below show the effect of bass and
    // treble alone.
    const double lowCut = p.ToneResponse(80.0), highCut = p.ToneResponse(8000.0), midCut = p.ToneResponse(1000.0);
    settle(1.0f, 1.0f);
    const double lowBoost = p.ToneResponse(80.0), highBoost = p.ToneResponse(8000.0), midBoost = p.ToneResponse(1000.0);
    EXPECT_GT(lowBoost / lowCut, 5.0);
    EXPECT_GT(highBoost / highCut, 5.0);
    EXPECT_LT(midBoost / midCut, 4.0);
}

TEST(PreampVibratoModel, StableForFullScaleNoise)
{
    for (float fs : {11025.0f, 44100.0f, 96000.0f, 192000.0f}) {
        for (float value : {0.0f, 0.5f, 1.0f}) {
            for (float on : {0.0f, 1.0f}) {
                PreampVibratoModel p;
                p.SetSampleRate(fs);
                for (int i = 0; i < PreampVibratoModel::kNumControls; ++i)
                    p.Control(i) = value;
                // Set after the loop, which also writes this control; the other way round, the
                // vibrato would follow `value`.
                p.Control(PreampVibratoModel::kVibratoOn) = on;
                Noise noise;
                // Rounded down to whole blocks: 11025 becomes 11008, so no unprocessed tail is
                // left.
                std::vector<float> in(static_cast<size_t>(fs) / 32 * 32);
                for (float& v : in)
                    v = noise();
                const auto out = RunPreamp(p, in);
                float peak = 0.0f;
                for (size_t i = 0; i < in.size(); ++i) {
                    // Checked before the peak, because std::max can drop a NaN and the peak would
                    // then look normal.
                    ASSERT_TRUE(std::isfinite(out.l[i]) && std::isfinite(out.r[i])) << fs << " " << value;
                    peak = std::max({peak, std::fabs(out.l[i]), std::fabs(out.r[i])});
                }
                EXPECT_LT(peak, 20.0f) << fs << " " << value << " " << on;
                EXPECT_TRUE(std::isfinite(p.LdrA()) && std::isfinite(p.LdrB()));
            }
        }
    }
}

TEST(PreampVibratoModel, NoSubnormalsAfterTheSignalStops)
{
    for (float fs : {44100.0f, 192000.0f}) {
        for (float on : {0.0f, 1.0f}) {
            PreampVibratoModel p;
            p.SetSampleRate(fs);
            for (int i = 0; i < PreampVibratoModel::kNumControls; ++i)
                p.Control(i) = 0.6f;
            p.Control(PreampVibratoModel::kVibratoOn) = on;
            Noise noise;
            std::vector<float> in(static_cast<size_t>(fs) / 32 * 32);
            for (float& v : in)
                v = noise();
            // Only fills the model's filters with energy; the output is not needed.
            RunPreamp(p, in);
            std::fill(in.begin(), in.end(), 0.0f);
            // Four passes of about a second each continue from the same state, long enough for
            // slow decays to reach very small values.
            for (int k = 0; k < 4; ++k) {
                const auto out = RunPreamp(p, in);
                for (size_t i = 0; i < in.size(); ++i) {
                    // Exact zero passes. Subnormal values are rejected because arithmetic on them
                    // can be many times slower on common processors.
                    ASSERT_NE(std::fpclassify(out.l[i]), FP_SUBNORMAL) << fs << " " << on << " @" << i;
                    ASSERT_NE(std::fpclassify(out.r[i]), FP_SUBNORMAL) << fs << " " << on << " @" << i;
                }
            }
        }
    }
}
