// The effects of the sampling workstation's slots: three-band equaliser,
// limiter, detune, round panner and rotary speaker.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Norvane::dsp;
using namespace dsptest;

namespace {
constexpr float kFs = 48000.0f;

std::unique_ptr<UnitModule> Prepared(std::unique_ptr<UnitModule> m, float fs = kFs)
{
    m->Prepare(fs, 512);
    return m;
}

double Db(double gain)
{
    return 20.0 * std::log10(gain);
}

double SineGainDb(UnitModule& m, float frequency)
{
    const size_t n = size_t(kFs);
    Stereo in = Sine(n, frequency, kFs, 0.1f), out;
    EXPECT_TRUE(RunSignal(m, in, out, 256));
    return Db(Rms(out.l, n / 2) / Rms(in.l, n / 2));
}
} // namespace

TEST(ParamEq3, NeutralPassesAndEachBandActsAtItsFrequency)
{
    auto neutral = [](UnitModule& eq) {
        for (const char* gain : {"LS_gain", "P1_gain", "P2_gain", "P3_gain", "HS_gain"})
            Set(eq, gain, 0.5f);
    };
    auto eq = Prepared(std::make_unique<ParamEq3Module>());
    ASSERT_EQ(eq->GetNumParameters(), 13u);
    EXPECT_EQ(eq->GetParameterFullName(4), "param-eq_P3_cutoff");
    neutral(*eq);
    for (float f : {100.0f, 1000.0f, 8000.0f})
        EXPECT_NEAR(SineGainDb(*eq, f), 0.0, 0.01) << f;

    // The third peak is its own band: boosting it leaves the other two alone.
    const struct {
        const char* gain;
        const char* cutoff;
        float position;
        float frequency;
    } bands[] = {{"P1_gain", "P1_cutoff", 1.0f, 5000.0f},
                 {"P2_gain", "P2_cutoff", 0.0f, 250.0f},
                 {"P3_gain", "P3_cutoff", 1.0f, 5000.0f}};
    for (const auto& b : bands) {
        SCOPED_TRACE(b.gain);
        auto m = Prepared(std::make_unique<ParamEq3Module>());
        neutral(*m);
        Set(*m, b.gain, 1.0f);
        Set(*m, b.cutoff, b.position);
        EXPECT_NEAR(SineGainDb(*m, b.frequency), 18.0, 0.3);
    }
    auto cut = Prepared(std::make_unique<ParamEq3Module>());
    neutral(*cut);
    Set(*cut, "P3_gain", 0.0f);
    Set(*cut, "P3_cutoff", 0.0f);
    EXPECT_NEAR(SineGainDb(*cut, 250.0f), -18.0, 0.5);
}

TEST(Limiter, NeutralBelowTheCeilingAndHoldsPeaksAtIt)
{
    auto lim = Make("Limiter", kFs);
    Set(*lim, "level", 1.0f);
    Stereo quiet = Sine(4800, 440.0f, kFs, 0.5f), out;
    ASSERT_TRUE(RunSignal(*lim, quiet, out, 64));
    for (size_t i = 0; i < quiet.size(); ++i)
        ASSERT_FLOAT_EQ(out.l[i], quiet.l[i]) << i;
    EXPECT_EQ(static_cast<LimiterModule&>(*lim).GetEffect().GetGainReduction(), 0.0f);

    // +24 dB of drive on a 0.5 sine: the output stays at the ceiling and the
    // reduction reads about 18 dB.
    for (float knee : {0.0f, 1.0f}) {
        SCOPED_TRACE(knee);
        auto hot = Make("Limiter", kFs);
        Set(*hot, "level", 1.0f);
        Set(*hot, "gain", 1.0f);
        Set(*hot, "knee", knee);
        Stereo in = Sine(24000, 440.0f, kFs, 0.5f);
        ASSERT_TRUE(RunSignal(*hot, in, out, 64));
        EXPECT_LE(Peak(out.l), 1.0f + 1e-5f);
        EXPECT_GT(Peak(out.l, 12000), 0.9f);
        const float reduction = static_cast<LimiterModule&>(*hot).GetEffect().GetGainReduction();
        EXPECT_GT(reduction * Limiter::kReductionRangeDb, 10.0f);
        EXPECT_LT(reduction * Limiter::kReductionRangeDb, 19.0f);
    }
    // The soft knee starts half its width below the ceiling and meets it.
    EXPECT_EQ(Limiter::CurveDb(-6.01f, 12.0f), 0.0f);
    EXPECT_LT(Limiter::CurveDb(-3.0f, 12.0f), 0.0f);
    EXPECT_FLOAT_EQ(6.0f + Limiter::CurveDb(6.0f, 12.0f), 0.0f);
    EXPECT_FLOAT_EQ(10.0f + Limiter::CurveDb(10.0f, 12.0f), 0.0f);
}

TEST(MDADetune, DryAtNoMixAndTwoDetunedVoicesWhenWet)
{
    auto dt = Make("mda-detune", kFs);
    Set(*dt, "output", 1.0f);
    Set(*dt, "mix", 0.0f);
    Stereo settle(2 * size_t(kFs)), out; // the output gain glides up from 0
    RunSignal(*dt, settle, out, 512);
    Stereo in = Sine(9600, 440.0f, kFs, 0.5f);
    ASSERT_TRUE(RunSignal(*dt, in, out, 100));
    for (size_t i = 0; i < in.size(); i += 5)
        ASSERT_NEAR(out.l[i], in.l[i], 1e-5f) << i;

    // Fully wet with the most detune: left a little flat, right a little sharp.
    auto wet = Make("mda-detune", kFs);
    Set(*wet, "output", 1.0f);
    Set(*wet, "mix", 1.0f);
    Set(*wet, "detune", 1.0f);
    Set(*wet, "latency", 0.5f);
    EXPECT_EQ(MDADetune::WindowSize(0.5f), 1024u);
    const size_t n = size_t(kFs);
    Stereo tone = Sine(n, 1000.0f, kFs, 0.25f);
    ASSERT_TRUE(RunSignal(*wet, tone, out, 256));
    // Correlation with the dry tone drops: the pitch moved.
    double dot = 0, a = 0, b = 0;
    for (size_t i = n / 2; i < n; ++i) {
        dot += out.l[i] * tone.l[i];
        a += out.l[i] * out.l[i];
        b += tone.l[i] * tone.l[i];
    }
    EXPECT_GT(Rms(out.l, n / 2), 0.05);
    EXPECT_LT(std::fabs(dot) / std::sqrt(a * b), 0.5);
    EXPECT_NE(out.l[n - 1], out.r[n - 1]);
}

TEST(MDARoundPanner, PanPlacesTheMonoSumAndAutoTurnsIt)
{
    const struct {
        float pan;
        float left, right;
    } cases[] = {{0.5f, 0.70710677f, 0.70710677f}, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 1.0f}};
    for (const auto& c : cases) {
        auto p = Make("mda-round-panner", kFs);
        Set(*p, "pan", c.pan);
        Set(*p, "auto", 0.5f);
        Stereo in = Constant(256, 1.0f), out;
        ASSERT_TRUE(RunSignal(*p, in, out, 64));
        EXPECT_NEAR(out.l[255], c.left, 1e-5f) << c.pan;
        EXPECT_NEAR(out.r[255], c.right, 1e-5f) << c.pan;
    }
    // Turning: the channel levels swap over time, the power stays.
    auto p = Make("mda-round-panner", kFs);
    Set(*p, "pan", 0.5f);
    Set(*p, "auto", 1.0f);
    Stereo in = Constant(2 * size_t(kFs), 1.0f), out;
    ASSERT_TRUE(RunSignal(*p, in, out, 333));
    float lo = 1.0f, hi = 0.0f;
    for (size_t i = 0; i < in.size(); ++i) {
        lo = std::min(lo, out.l[i]);
        hi = std::max(hi, out.l[i]);
        ASSERT_NEAR(out.l[i] * out.l[i] + out.r[i] * out.r[i], 1.0f, 1e-4f);
    }
    EXPECT_LT(lo, -0.9f);
    EXPECT_GT(hi, 0.9f);
}

TEST(MDALeslie, StoppedRotorsAtUnityRebuildTheInputAndTurningOnesModulate)
{
    auto flat = [](UnitModule& m) {
        Set(m, "crossover_filter_coeff", 0.5f);
        Set(m, "output_gain", 0.5f);
        Set(m, "low_level", 0.5f);
        Set(m, "high_level", 0.5f);
    };
    // Stopped, no sweep, no throb: low band plus the delayed high band. A
    // low tone below the crossover comes through nearly unchanged.
    auto still = Make("mda-leslie", kFs);
    flat(*still);
    Stereo in = Sine(size_t(kFs), 60.0f, kFs, 0.5f), out;
    ASSERT_TRUE(RunSignal(*still, in, out, 128));
    EXPECT_NEAR(Db(Rms(out.l, 24000) / Rms(in.l, 24000)), 0.0, 0.3);
    EXPECT_EQ(static_cast<MDALeslieModule&>(*still).GetEffect().HighRate(), 0.0f);

    // Full speed with sweep and throb: the level of a high tone swings, the
    // channels differ, and the horn follows a drop to stop by its momentum.
    auto spin = Make("mda-leslie", kFs);
    flat(*spin);
    Set(*spin, "high_speed", 1.0f);
    Set(*spin, "high_depth", 1.0f);
    Set(*spin, "high_throb", 0.5f);
    Set(*spin, "high_width", 1.0f);
    Set(*spin, "discrete_speed", 1.0f);
    Stereo tone = Sine(size_t(kFs), 3000.0f, kFs, 0.5f);
    ASSERT_TRUE(RunSignal(*spin, tone, out, 128));
    auto& effect = static_cast<MDALeslieModule&>(*spin).GetEffect();
    EXPECT_FLOAT_EQ(effect.HighRate(), 9.0f);
    double lo = 1e9, hi = 0;
    for (size_t start = 24000; start + 480 <= out.size(); start += 480) {
        const double r = Rms(out.l, start, start + 480);
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    EXPECT_GT(Db(hi / lo), 3.0);
    EXPECT_GT(Rms(out.l, 24000), 0.1);
    double diff = 0;
    for (size_t i = 24000; i < out.size(); ++i)
        diff += std::fabs(out.l[i] - out.r[i]);
    EXPECT_GT(diff / 24000.0, 0.01);

    Set(*spin, "discrete_speed", 0.0f);
    Stereo shortBlock(4800);
    RunSignal(*spin, shortBlock, out, 128);
    EXPECT_GT(effect.HighRate(), 0.5f) << "slows down with inertia";
    EXPECT_LT(effect.HighRate(), 9.0f);
}
