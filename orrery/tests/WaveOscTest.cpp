/*
 * Plays a wave oscillator block by block and checks its wave selection, its tuning and its pitch
 * glide. The fixture holds a pointer to the oscillator's output block, which each render
 * overwrites, so Run copies the blocks into one vector for the pitch reader. Tests at other rates
 * open a RateScope before they build the fixture, so the rate is restored only after the fixture
 * is gone.
 */
#include "VoiceTestKit.h"

#include "voice/WaveOsc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Norvane::Orrery;
using namespace Norvane::Orrery::Test;

namespace {

struct WaveFixture {
    // Declared before the oscillator that is handed a pointer to it, so the pool is destroyed
    // last.
    std::unique_ptr<BufferPool> pool = std::make_unique<BufferPool>();
    CWaveOsc osc;
    const float* out = nullptr;
    WaveFixture(float hz, float position)
    {
        osc.InitWaveOsc(1, pool.get());
        osc.SetDriftDepth(0.0);
        osc.SetBaseFrequency(hz);
        osc.SetWavePosition(position);
        out = osc.AcquireWaveOutput()->buffer->s;
        osc.Restart();
    }
    // Rounds up to whole blocks: with 32-sample blocks, a request for 22050 samples returns 22080.
    std::vector<float> Run(int samples)
    {
        std::vector<float> v;
        while (static_cast<int>(v.size()) < samples) {
            osc.RenderWaveOsc();
            v.insert(v.end(), out, out + kBlock);
        }
        return v;
    }
};

// The first rising crossing only opens the interval, so the count is of whole cycles; fewer than
// two crossings give 0.
double MeasuredPitch(const std::vector<float>& x, double rate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            // Both differences are negative, so the fraction is positive: -0.1 followed by 0.3
            // crosses a quarter of a sample after i - 1.
            const double at = (i - 1) + x[i - 1] / double(x[i - 1] - x[i]);
            if (first < 0.0)
                first = at;
            else
                ++crossings;
            last = at;
        }
    }
    return crossings > 0 ? crossings * rate / (last - first) : 0.0;
}

} // namespace

// Wave number from the position; 1.0 is the noise wave, 0.9947 wave 94; the
// frequency picks the read.
TEST(WaveOsc, WaveNumberAndReadBands)
{
    EXPECT_EQ(CWaveOsc::WaveNumber(1.0f), kNoiseWave);
    EXPECT_EQ(CWaveOsc::WaveNumber(0.9947f), 94);
    EXPECT_EQ(CWaveOsc::WaveNumber(0.0f), 0);
    const std::pair<float, CWaveOsc::Read> reads[] = {
        {257.0f, CWaveOsc::kCosSquared}, {258.0f, CWaveOsc::kSpline1}, {343.0f, CWaveOsc::kSpline1},
        {344.0f, CWaveOsc::kSpline2},    {687.0f, CWaveOsc::kSpline2}, {688.0f, CWaveOsc::kSpline4}};
    for (const auto& [hz, read] : reads)
        EXPECT_EQ(CWaveOsc::ReadFor(hz), read) << hz;

    // The noise wave: bounded by 0.6, not periodic.
    WaveFixture f(440.0f, 1.0f);
    const auto x = f.Run(4096);
    double power = 0.0;
    for (const float v : x) {
        ASSERT_LE(std::fabs(v), 0.6f);
        power += double(v) * v;
    }
    // Uniform noise within 0.6 either way has an RMS of 0.6 / sqrt(3), about 0.346.
    EXPECT_NEAR(std::sqrt(power / x.size()), 0.6 / std::sqrt(3.0), 0.02);
    // The first wave starts as a cosine-like cycle.
    EXPECT_NEAR(WaveBank()[0], 1.0f, 1e-6f);
    EXPECT_GT(WaveBank()[1], 0.99f);
}

// In tune over the keyboard at 44.1-96 kHz, across the four reads.
TEST(WaveOsc, InTuneOverTheKeyboard)
{
    for (const float rate : {44100.0f, 48000.0f, 96000.0f}) {
        RateScope scope(rate);
        for (int note = 21; note <= 108; note += 5) {
            const double hz = 440.0 * std::pow(2.0, (note - 69) / 12.0);
            WaveFixture f(static_cast<float>(hz), 0.0f);
            const auto x = f.Run(static_cast<int>(rate) / 2);
            EXPECT_NEAR(MeasuredPitch(x, rate), hz, 1.0) << rate << " note " << note;
        }
    }
}

// +12 semitones doubles the target; the sounding frequency glides to it with
// a 1 ms constant, once per block.
TEST(WaveOsc, PitchSumGlidesInOneMs)
{
    for (const float rate : {44100.0f, 96000.0f}) {
        RateScope scope(rate);
        WaveFixture f(300.0f, 0.2f);
        Source pitch(kSourceControl, 12.0f);
        f.osc.AddPitchInput(&pitch.signal, 1);
        f.osc.SetPitchAmount(1, 1.0f);
        f.osc.RenderWaveOsc();
        EXPECT_FLOAT_EQ(f.osc.Target(), 600.0f);
        // One block covers about 52 % of the distance at 44.1 kHz, from 300 to about 455 Hz.
        const double perBlock = 1.0 - std::exp(-kBlock / (rate / 1000.0));
        EXPECT_NEAR(f.osc.Smoothed(), 300.0 + 300.0 * perBlock, 0.01);
        // After ten time constants about 0.014 Hz of the 300 Hz step is left, inside the tolerance
        // below.
        const int blocks = static_cast<int>(std::ceil(10.0 * rate / 1000.0 / kBlock));
        for (int b = 0; b < blocks; ++b)
            f.osc.RenderWaveOsc();
        EXPECT_NEAR(f.osc.Smoothed(), 600.0f, 0.05f);
    }
}
