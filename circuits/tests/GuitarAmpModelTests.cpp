#include "GuitarAmpModel.h"
#include "SpringImpulse.h"
#include "SpringResponse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Norvane::circuits;

namespace {

// Full-scale white noise from a fixed generator.
struct Noise {
    uint32_t state = 12345u;
    float operator()()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<int32_t>(state)) * 4.656613e-10f;
    }
};

std::vector<float> RunAmp(GuitarAmpModel& amp, const std::vector<float>& in, float fs)
{
    std::vector<float> out(in.size());
    CircuitBlock record{fs, 32, false};
    for (size_t i = 0; i + 32 <= in.size(); i += 32)
        amp.Process(in.data() + i, out.data() + i, record);
    return out;
}

void SetDefaults(GuitarAmpModel& amp)
{
    const float values[GuitarAmpModel::kNumControls] = {0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.3f,
                                                        0.5f, 0.5f, 0.0f, 0.8f, 0.0f};
    for (int i = 0; i < GuitarAmpModel::kNumControls; ++i)
        amp.Control(i) = values[i];
}

// The tremolo frequency seen in the LDR: rising crossings of its mean.
double LdrFrequency(GuitarAmpModel& amp, float fs, double seconds)
{
    const size_t n = static_cast<size_t>(seconds * fs) / 32 * 32;
    std::vector<float> in(32, 0.0f), out(32);
    std::vector<float> ldr;
    CircuitBlock record{fs, 32, false};
    for (size_t i = 0; i < n; i += 32) {
        amp.Process(in.data(), out.data(), record);
        ldr.push_back(amp.LdrResistance());
    }
    double lo = 1e30, hi = -1e30;
    for (size_t i = ldr.size() / 4; i < ldr.size(); ++i)
        lo = std::min<double>(lo, ldr[i]), hi = std::max<double>(hi, ldr[i]);
    const double mid = 0.5 * (lo + hi);
    std::vector<double> crossings;
    for (size_t i = ldr.size() / 4 + 1; i < ldr.size(); ++i)
        if (ldr[i - 1] >= mid && ldr[i] < mid)
            crossings.push_back(static_cast<double>(i) * 32.0 / fs);
    if (crossings.size() < 3)
        return 0.0;
    return (crossings.size() - 1) / (crossings.back() - crossings.front());
}

} // namespace

TEST(GuitarAmpModel, StableForFullScaleNoiseOverRatesAndControls)
{
    struct Case {
        float fs;
        float control; // every control at this value
        float axis;
    };
    const Case cases[] = {{11025, 0.0f, 0}, {11025, 1.0f, 1}, {44100, 0.0f, 1}, {44100, 1.0f, 0},
                          {44100, 0.5f, 0}, {96000, 1.0f, 1}, {96000, 0.3f, 0}, {192000, 0.0f, 0},
                          {192000, 1.0f, 1}, {192000, 0.7f, 0}};
    for (const Case& c : cases) {
        auto amp = std::make_unique<GuitarAmpModel>();
        amp->SetSampleRate(c.fs);
        for (int i = 0; i < GuitarAmpModel::kNumControls; ++i)
            amp->Control(i) = c.control;
        amp->Control(GuitarAmpModel::kOnAxis) = c.axis;
        Noise noise;
        std::vector<float> in(static_cast<size_t>(c.fs) / 32 * 32);
        for (float& v : in)
            v = noise();
        const auto out = RunAmp(*amp, in, c.fs);
        float peak = 0.0f;
        for (float v : out) {
            ASSERT_TRUE(std::isfinite(v)) << c.fs << " " << c.control;
            peak = std::max(peak, std::fabs(v));
        }
        EXPECT_LT(peak, 100.0f) << c.fs << " " << c.control;
        printf("fs %g ctl %g axis %g peak %g\n", c.fs, c.control, c.axis, peak);
    }
}
