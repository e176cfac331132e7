// The built-in impulse response and the response resampler.
#include "reverb/BuiltInResponse.h"
#include "reverb/ResponseResampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace BIR = Norvane::dsp::BuiltInResponse;

namespace {

// Level in dB of the mean square over 50 ms around time t.
double LevelDb(const float* h, double t)
{
    // The window reaches 25 ms to each side of t. The start index is unsigned, so t must be at
    // least 0.025 or it wraps round; the end must also stay within the response. The calls here
    // use 0.06 to 3.9 s. A window of pure zeros would give minus infinity.
    const size_t half = static_cast<size_t>(0.025 * BIR::kSampleRate);
    const size_t mid = static_cast<size_t>(t * BIR::kSampleRate);
    double sum = 0;
    for (size_t i = mid - half; i < mid + half; ++i)
        sum += static_cast<double>(h[i]) * h[i];
    return 10.0 * std::log10(sum / (2 * half));
}

} // namespace

TEST(BuiltInResponse, PeakAndDecayFigures)
{
    const float* h = BIR::Samples();
    ASSERT_EQ(BIR::kLength, 176400u);
    size_t peak = 0;
    // The strict comparison keeps the first of several equal peaks.
    for (size_t i = 1; i < BIR::kLength; ++i)
        if (std::fabs(h[i]) > std::fabs(h[peak]))
            peak = i;
    EXPECT_EQ(peak, 13u);
    // Checked with its sign, which the search by magnitude drops.
    EXPECT_EQ(h[13], -0.99997f);

    // Against the start of the diffuse tail, after the early reflections.
    const double start = LevelDb(h, 0.06);
    // Differences from the start level, so the overall gain of the response cancels out.
    EXPECT_NEAR(LevelDb(h, 1.0) - start, -20.0, 3.0);
    EXPECT_NEAR(LevelDb(h, 3.2) - start, -40.0, 3.0);
    EXPECT_NEAR(LevelDb(h, 3.9) - start, -60.0, 3.0);
    EXPECT_EQ(h[BIR::kLength - 1], 0.0f);
    // A second call gives the same address, so the response is not built anew each time.
    EXPECT_EQ(BIR::Samples(), h);
}

TEST(ResponseResampler, KeepsTimeAndAmplitude)
{
    auto resampler = Norvane::dsp::CreateResponseResampler();
    // One resampler serves all three rates in turn, two upwards and one down to half, so nothing
    // may linger from the rate before.
    for (double rate : {48000.0, 96000.0, 22050.0}) {
        SCOPED_TRACE(rate);
        // A 1 kHz tone lasting 0.1 s.
        std::vector<float> src(4410);
        for (size_t i = 0; i < src.size(); ++i)
            src[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 1000.0 * i / 44100.0));
        // At 48 kHz the 4410 samples become 4800, and 500 more are asked for beyond the source.
        const size_t length = static_cast<size_t>(src.size() * rate / 44100.0 + 0.5) + 500;
        // Filled with ones, so a sample left unwritten shows up as an error.
        std::vector<float> dst(length, 1.0f);
        ASSERT_TRUE(resampler->Resample(src.data(), src.size(), 44100.0, rate, dst.data(), dst.size()));
        double worst = 0;
        const size_t end = static_cast<size_t>(0.1 * rate);
        // Only the middle half is compared, frames 1200 to 3599 at 48 kHz, because the tone starts
        // and stops abruptly and the edges deviate.
        for (size_t i = end / 4; i < end * 3 / 4; ++i)
            worst = std::max(worst, std::fabs(dst[i] - 0.5 * std::sin(2 * M_PI * 1000.0 * i / rate)));
        EXPECT_LT(worst, 2e-3);
        // What the source does not cover is silence.
        for (size_t i = end + 200; i < length; ++i)
            ASSERT_NEAR(dst[i], 0.0f, 1e-4) << i;
    }
    std::vector<float> dst(10);
    const float one = 1.0f;
    EXPECT_FALSE(resampler->Resample(&one, 1, 44100.0, 0.0, dst.data(), dst.size()));
    EXPECT_FALSE(resampler->Resample(&one, 1, 44100.0, std::nan(""), dst.data(), dst.size()));
    // An empty source is no error, even with a null pointer.
    EXPECT_TRUE(resampler->Resample(nullptr, 0, 44100.0, 48000.0, dst.data(), dst.size()));
    EXPECT_EQ(dst, std::vector<float>(10, 0.0f));
}
