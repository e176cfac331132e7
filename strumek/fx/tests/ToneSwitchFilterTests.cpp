// The tone switch filter: coefficients of the notch and of the switch filters,
// silence and pass-through, and the adoption of one switch per block.
#include "strumekfx/ToneSwitchFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using Norvane::Strumek::ToneSwitchFilter;

namespace {

std::unique_ptr<ToneSwitchFilter> Filter(float fs)
{
    auto f = std::make_unique<ToneSwitchFilter>();
    f->SetSampleRate(fs);
    return f;
}

void Set(ToneSwitchFilter& f, int mask)
{
    for (int i = 0; i < ToneSwitchFilter::kNumSwitches; ++i)
        f.SwitchValue(i) = (mask >> i) & 1 ? 1.0f : 0.0f;
}

std::vector<float> Noise(size_t n, unsigned seed)
{
    std::vector<float> x(n);
    for (float& v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(static_cast<int32_t>(seed)) * (1.0f / 2147483648.0f);
    }
    return x;
}

// Gain of the digital filter b/a at f.
double Gain(const ToneSwitchFilter::Coefficients& c, double f, double fs)
{
    const double w = 2.0 * M_PI * f / fs;
    double nr = 0, ni = 0, dr = 0, di = 0;
    for (int k = 0; k <= ToneSwitchFilter::kMaxOrder; ++k) {
        nr += c.b[k] * std::cos(w * k);
        ni -= c.b[k] * std::sin(w * k);
        dr += c.a[k] * std::cos(w * k);
        di -= c.a[k] * std::sin(w * k);
    }
    return std::hypot(nr, ni) / std::hypot(dr, di);
}

// Energy of the last tenth of a two-second impulse response against the whole.
double TailEnergyRatio(const ToneSwitchFilter::Coefficients& c, double fs)
{
    constexpr int N = ToneSwitchFilter::kMaxOrder;
    double s[N] = {};
    const size_t n = static_cast<size_t>(2.0 * fs);
    double total = 0.0, tail = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double x = i == 0 ? 1.0 : 0.0;
        const double y = c.b[0] * x + s[0];
        for (int k = 1; k < N; ++k)
            s[k - 1] = c.b[k] * x - c.a[k] * y + s[k];
        s[N - 1] = c.b[N] * x - c.a[N] * y;
        total += y * y;
        if (i >= n - n / 10)
            tail += y * y;
    }
    return tail / total;
}

} // namespace

TEST(ToneSwitchFilter, NotchAndSoftCoefficientsAt44100)
{
    auto f = Filter(44100.0f);
    const auto& n = f->NotchCoefficients();
    EXPECT_EQ(n.b0, n.b2);
    EXPECT_EQ(n.b1, n.a1);
    EXPECT_NEAR(n.b0, 0.99474f, 1e-5f);
    EXPECT_NEAR(n.b1, -1.72291f, 1e-5f);
    EXPECT_NEAR(n.a2, 0.98948f, 1e-5f);

    f->SwitchValue(ToneSwitchFilter::kSoft) = 1.0f;
    std::vector<float> x(32, 0.0f), y(32);
    f->Process(x.data(), y.data(), 32);
    const auto& w = f->Working();
    const double g = 8.1242058e-4;
    const double b[4] = {g, -g, -g, g};
    const double a[4] = {1.0, -2.9343175, 2.8693254, -0.93500725};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(w.b[k], b[k], 1e-10) << k;
        EXPECT_NEAR(w.a[k], a[k], 1e-7) << k;
    }
    for (int k = 4; k <= ToneSwitchFilter::kMaxOrder; ++k) {
        EXPECT_EQ(w.b[k], 0.0) << k;
        EXPECT_EQ(w.a[k], 0.0) << k;
    }
}

TEST(ToneSwitchFilter, EveryRateGivesStableSetsAndTheSameCoefficientsTwice)
{
    for (float fs : {11025.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
        auto f = Filter(fs);
        auto g = Filter(fs);
        g->SetSampleRate(fs);
        for (int mask = 1; mask <= ToneSwitchFilter::kNumSets; ++mask) {
            const auto& c = f->Set(mask);
            EXPECT_EQ(c.a[0], 1.0) << fs << " " << mask;
            for (int k = 0; k <= ToneSwitchFilter::kMaxOrder; ++k)
                EXPECT_EQ(c.b[k], g->Set(mask).b[k]);
            // Zeros at DC in every switch filter (the numerator sums to 0)
            // and a decaying impulse response.
            double sum = 0.0, magnitude = 0.0;
            for (double b : c.b)
                sum += b, magnitude += std::fabs(b);
            EXPECT_LT(std::fabs(sum), 1e-12 * magnitude) << fs << " " << mask;
            EXPECT_LT(TailEnergyRatio(c, fs), 1e-6) << fs << " " << mask;
            EXPECT_TRUE(std::isfinite(Gain(c, 1000.0, fs)));
        }
        // Section B's a1 is f itself, unlike section A's.
        const double f0 = 1.0 / (1.0 + fs * static_cast<double>(0.31830987f));
        // (computed as 1 − f·p·fs, so equal to f within rounding)
        EXPECT_NEAR(f->SectionB(2), f0, 1e-8 * f0);
        EXPECT_NEAR(f->SectionA(2), (1.0 - fs * static_cast<double>(0.31830987f)) * f0, 1e-12);
    }
}

// The notch and the switches' resonances lie close together near 3.7 kHz:
// a tone there, or the harmonic of a note, comes out at the same level at
// every rate as at 44.1 kHz.
TEST(ToneSwitchFilter, EveryRateHearsTheResonancesWhereTheyLie)
{
    auto gainDb = [](float fs, int mask, double hz) {
        auto f = Filter(fs);
        Set(*f, mask);
        const size_t n = static_cast<size_t>(fs) / 32 * 32;
        std::vector<float> x(n), y(n);
        for (size_t i = 0; i < n; ++i)
            x[i] = 0.1f * static_cast<float>(std::sin(2.0 * M_PI * hz * static_cast<double>(i) / fs));
        for (size_t i = 0; i < n; i += 32)
            f->Process(x.data() + i, y.data() + i, 32);
        double re = 0.0, im = 0.0;
        for (size_t i = n / 2; i < n; ++i) {
            re += y[i] * std::cos(2.0 * M_PI * hz * static_cast<double>(i) / fs);
            im += y[i] * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / fs);
        }
        return 20.0 * std::log10(std::hypot(re, im) * 4.0 / static_cast<double>(n) / 0.1);
    };
    for (int mask : {3, 6, 7, 14})
        for (double hz : {220.0, 1760.0, 3500.0, 3600.0, 3700.0, 3740.0, 3800.0}) {
            const double voiced = gainDb(44100.0f, mask, hz);
            for (float fs : {48000.0f, 96000.0f, 192000.0f})
                EXPECT_NEAR(gainDb(fs, mask, hz), voiced, 1.0) << fs << " Hz, switches " << mask << ", " << hz << " Hz";
        }
}

TEST(ToneSwitchFilter, AllOffIsSilenceAllOnPassesEveryCombinationIsBounded)
{
    const std::vector<float> x = Noise(8192, 7);
    for (float fs : {11025.0f, 44100.0f, 192000.0f}) {
        for (int mask = 0; mask < 16; ++mask) {
            auto f = Filter(fs);
            Set(*f, mask);
            std::vector<float> y(x.size());
            // Four blocks adopt up to four switches, one each.
            for (size_t i = 0; i < x.size(); i += 32)
                f->Process(x.data() + i, y.data() + i, 32);
            EXPECT_EQ(f->AppliedMask(), mask);
            float peak = 0.0f;
            for (size_t i = 128; i < y.size(); ++i) {
                ASSERT_TRUE(std::isfinite(y[i])) << fs << " " << mask;
                peak = std::max(peak, std::fabs(y[i]));
                if (mask == 0) {
                    ASSERT_EQ(y[i], 0.0f);
                } else if (mask == 15) {
                    ASSERT_EQ(y[i], x[i]);
                }
            }
            EXPECT_LT(peak, 1000.0f) << fs << " " << mask;
        }
    }
}

TEST(ToneSwitchFilter, TwoSwitchesInOneUpdateAreAdoptedOneBlockEach)
{
    auto f = Filter(48000.0f);
    std::vector<float> x(32, 0.25f), y(32);
    // The first block after the set-up adopts every switch set before it.
    f->SwitchValue(ToneSwitchFilter::kTreble) = 1.0f;
    f->Process(x.data(), y.data(), 32);
    EXPECT_EQ(f->AppliedMask(), 4);
    f->SwitchValue(ToneSwitchFilter::kTreble) = 0.0f;
    f->Process(x.data(), y.data(), 32);
    EXPECT_EQ(f->AppliedMask(), 0);
    f->SwitchValue(ToneSwitchFilter::kTreble) = 1.0f;
    f->SwitchValue(ToneSwitchFilter::kMedium) = 1.0f;
    f->Process(x.data(), y.data(), 32);
    // Medium is looked at before treble.
    EXPECT_EQ(f->AppliedMask(), 2);
    for (int k = 0; k <= ToneSwitchFilter::kMaxOrder; ++k)
        EXPECT_EQ(f->Working().b[k], f->Set(2).b[k]);
    f->Process(x.data(), y.data(), 32);
    EXPECT_EQ(f->AppliedMask(), 6);
    for (int k = 0; k <= ToneSwitchFilter::kMaxOrder; ++k)
        EXPECT_EQ(f->Working().a[k], f->Set(6).a[k]);
    // Soft goes first whatever else changed.
    f->SwitchValue(ToneSwitchFilter::kBrilliant) = 1.0f;
    f->SwitchValue(ToneSwitchFilter::kSoft) = 1.0f;
    f->Process(x.data(), y.data(), 32);
    EXPECT_EQ(f->AppliedMask(), 7);
    f->Process(x.data(), y.data(), 32);
    EXPECT_EQ(f->AppliedMask(), 15);
    EXPECT_EQ(y[5], x[5]);

    // A new rate forgets the applied switches and adopts them again, soft at
    // once and the others with the first block.
    f->SetSampleRate(44100.0f);
    EXPECT_EQ(f->AppliedMask(), 1);
    f->Process(x.data(), y.data(), 32);
    EXPECT_EQ(f->AppliedMask(), 15);
}

TEST(ToneSwitchFilter, BoundSourcesFeedTheSwitches)
{
    auto f = Filter(44100.0f);
    float soft = 1.0f;
    EXPECT_EQ(f->BindByName("soft", 50, &soft), 0);
    EXPECT_EQ(f->BindByName("brilliant", 53, &soft), 3);
    std::vector<float> x(32, 0.0f), y(32);
    f->Process(x.data(), y.data(), 32);
    EXPECT_EQ(f->AppliedMask(), 1);
    soft = 0.0f;
    f->Process(x.data(), y.data(), 32);
    EXPECT_EQ(f->AppliedMask(), 0);
}
