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
