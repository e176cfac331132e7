// The wah circuit and the auto-wah: rate coefficients, the operating point,
// the omega function, the pedal slew, where the resonance sits, and the
// auto-wah's smoothing, threshold and pedal formula.
#include "ToneMeasure.h"
#include "strumekfx/AutoWah.h"
#include "strumekfx/CryBabyWah.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using Norvane::Strumek::AutoWah;
using Norvane::Strumek::CryBabyWah;

namespace {

std::unique_ptr<CryBabyWah> Wah(float fs, float pedal)
{
    auto w = std::make_unique<CryBabyWah>();
    w->Pedal() = pedal;
    w->SetSampleRate(fs);
    // Let the smoothed pedal arrive.
    std::vector<float> silence(static_cast<size_t>(fs / 5.0f), 0.0f);
    w->Process(silence.data(), silence.data(), static_cast<int32_t>(silence.size()));
    return w;
}

// Gain of the wah at f for a small sine, measured on the second half of 0.25 s.
double SineGain(float fs, float pedal, double f)
{
    auto w = Wah(fs, pedal);
    const size_t n = static_cast<size_t>(fs / 4.0f);
    std::vector<float> x(n), y(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(0.01 * std::sin(2.0 * M_PI * f * double(i) / fs));
    w->Process(x.data(), y.data(), static_cast<int32_t>(n));
    const size_t h = n / 2;
    return Norvane::Test::HannMagnitude(y.data() + h, n - h, fs, f) /
           Norvane::Test::HannMagnitude(x.data() + h, n - h, fs, f);
}

double PeakFrequency(float fs, float pedal)
{
    double best = 0.0, bestGain = -1.0;
    for (double f = 150.0; f < 5000.0; f *= 1.05) {
        const double g = SineGain(fs, pedal, f);
        if (g > bestGain) {
            bestGain = g;
            best = f;
        }
    }
    return best;
}

} // namespace

TEST(CryBabyWah, CoefficientsAndOperatingPointAt44100)
{
    CryBabyWah w;
    w.SetSampleRate(44100.0f);
    EXPECT_NEAR(w.K(1), 1.0963854e-4, 1e-11);
    EXPECT_NEAR(w.K(51), 0.99857727, 1e-8);
    EXPECT_NEAR(w.K(52), 2.0 * w.K(51) - 1.0, 1e-15);
    const double expected[6] = {12108.351, -12108.351, -0.063265082, 175.12963, -3.7612677, 4.4581797};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(w.X(i + 1), expected[i], std::fabs(expected[i]) * 1e-6) << "x" << i + 1;
    EXPECT_FLOAT_EQ(w.PedalMaxStep(), 20.0f / 88200.0f);
}

TEST(CryBabyWah, OmegaSolvesItsEquationAndIsZeroFarBelow)
{
    EXPECT_EQ(CryBabyWah::Omega(-30.0), 0.0);
    EXPECT_EQ(CryBabyWah::Omega(-1000.0), 0.0);
    EXPECT_EQ(CryBabyWah::Omega(std::numeric_limits<double>::quiet_NaN()), 0.0);
    EXPECT_NEAR(CryBabyWah::Omega(1.0), 1.0, 1e-9);
    // Every branch of the estimate: w + ln w = x after the refinement.
    for (double x : {-29.9, -20.0, -6.5, -6.0, -4.75, -4.0, -3.0,  -1.0,  -0.25, 0.0,
                     3.0,   6.0,   6.5,  20.0, 32.0,  33.0, 200.0, 350.0, 351.0, 5000.0}) {
        const double w = CryBabyWah::Omega(x);
        ASSERT_GT(w, 0.0) << x;
        EXPECT_NEAR(w + std::log(w), x, 1e-6 * std::max(1.0, std::fabs(x))) << x;
    }
}

TEST(CryBabyWah, SilenceStaysAtTheOperatingPoint)
{
    // The circuit starts where it rests on silence: no settling click at the
    // start (a loud amp after the wah, and its springs, would make one a
    // thump; the closed-form point alone gave 3e-6 to 4e-5), and the output
    // stays within 1e-6 of zero.
    for (float fs : {11025.0f, 44100.0f, 96000.0f, 192000.0f}) {
        for (float pedal : {0.0f, 0.5f, 1.0f}) {
            CryBabyWah w;
            w.Pedal() = pedal;
            w.SetSampleRate(fs);
            std::vector<float> x(static_cast<size_t>(fs), 0.0f), y(x.size());
            w.Process(x.data(), y.data(), static_cast<int32_t>(x.size()));
            float early = 0.0f, late = 0.0f;
            for (size_t i = 0; i < y.size(); ++i) {
                float& peak = i < y.size() / 5 ? early : late;
                peak = std::max(peak, std::fabs(y[i]));
            }
            EXPECT_LT(early, 1e-6f) << fs << " " << pedal;
            EXPECT_LT(late, 1e-6f) << fs << " " << pedal;
            // A reset returns it there.
            w.Reset();
            w.Process(x.data(), y.data(), static_cast<int32_t>(x.size() / 5));
            float again = 0.0f;
            for (size_t i = 0; i < y.size() / 5; ++i)
                again = std::max(again, std::fabs(y[i]));
            EXPECT_LT(again, 1e-6f) << fs << " " << pedal;
        }
    }
}

TEST(CryBabyWah, PedalJumpTakesATenthOfASecondLinearly)
{
    const float fs = 44100.0f;
    CryBabyWah w;
    w.SetSampleRate(fs);
    float pedal = 0.0f;
    w.BindByName("pedal", 100, &pedal);
    EXPECT_EQ(w.BindByName("cutoff", 101, &pedal), 3);
    pedal = 1.0f;
    std::vector<float> x(2, 0.0f);
    const int n = static_cast<int>(fs / 10.0f);
    // Linear steps of 10/fs; the float sum may need one step more to land.
    for (int i = 1; i < n; ++i) {
        w.Process(x.data(), x.data(), 1);
        if (i == n / 2) {
            EXPECT_NEAR(w.PedalSmoothed(), 0.5f, 1e-4f);
        }
    }
    EXPECT_LT(w.PedalSmoothed(), 1.0f);
    EXPECT_GT(w.PedalSmoothed(), 1.0f - 1.5f * w.PedalMaxStep());
    w.Process(x.data(), x.data(), 2);
    EXPECT_EQ(w.PedalSmoothed(), 1.0f);
}

TEST(CryBabyWah, ResonanceFollowsThePedal)
{
    for (float fs : {44100.0f, 96000.0f}) {
        const double heel = PeakFrequency(fs, 0.0f);
        const double toe = PeakFrequency(fs, 1.0f);
        EXPECT_GE(heel, 300.0) << fs;
        EXPECT_LE(heel, 800.0) << fs;
        EXPECT_GE(toe, 1200.0) << fs;
        EXPECT_LE(toe, 2500.0) << fs;
    }
}

TEST(CryBabyWah, ExtremePedalsAndRatesStayFinite)
{
    const float pedals[] = {0.0f, 1.0f, -3.0f, 7.0f, std::numeric_limits<float>::quiet_NaN()};
    for (float fs : {8000.0f, 11025.0f, 192000.0f, 384000.0f}) {
        for (float pedal : pedals) {
            CryBabyWah w;
            w.SetSampleRate(fs);
            w.Pedal() = pedal;
            unsigned seed = 3;
            std::vector<float> x(8192), y(x.size());
            for (float& v : x) {
                seed = seed * 1664525u + 1013904223u;
                v = static_cast<float>(static_cast<int32_t>(seed)) * (1.0f / 2147483648.0f);
            }
            w.Process(x.data(), y.data(), static_cast<int32_t>(x.size()));
            for (int i = 0; i < 6; ++i)
                ASSERT_TRUE(std::isfinite(w.M(36)) && std::isfinite(w.X(i + 1))) << fs << " " << pedal;
            for (float v : y)
                ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 100.0f) << fs << " " << pedal << " " << v;
            EXPECT_GE(w.PedalSmoothed(), 0.0f);
            EXPECT_LE(w.PedalSmoothed(), 1.0f);
        }
    }
}

TEST(AutoWah, CoefficientsAt44100)
{
    AutoWah a;
    a.SetSampleRate(44100.0f);
    EXPECT_NEAR(a.SmoothingCoef(), 0.014407694f, 1e-8f);
    EXPECT_NEAR(a.BlockTime(), 7.2562357e-4f, 1e-10f);
    EXPECT_NEAR(a.AttackCoef(), 0.0022649765f, 1e-9f);
    EXPECT_NEAR(a.ReleaseCoef(), 2.2673607e-4f, 1e-10f);
}

namespace {

// The pedal after `blocks` blocks of a constant level in dB.
float PedalAt(float sensitivity, float cutoff, float depth, float rate, float levelDb, int blocks)
{
    auto a = std::make_unique<AutoWah>();
    a->Value(AutoWah::kSensitivity) = sensitivity;
    a->Value(AutoWah::kCutoff) = cutoff;
    a->Value(AutoWah::kDepth) = depth;
    a->Value(AutoWah::kRate) = rate;
    a->SetSampleRate(44100.0f);
    const float amplitude = levelDb <= -200.0f ? 0.0f : std::pow(10.0f, levelDb / 20.0f);
    std::vector<float> x(32, amplitude);
    for (int b = 0; b < blocks; ++b) {
        std::vector<float> y = x;
        a->Process(y.data(), y.data(), 32);
        EXPECT_GE(a->LastPedal(), 0.0f);
        EXPECT_LE(a->LastPedal(), 1.0f);
    }
    return a->LastPedal();
}

} // namespace

TEST(AutoWah, PedalFromCutoffLfoAndEnvelope)
{
    // 8000 blocks (5.8 s): the smoothing and the follower have settled.
    constexpr int kSettled = 8000;
    // Sensitivity 1 puts the threshold at −50 dB: −25 dB adds half the range.
    EXPECT_NEAR(PedalAt(1.0f, 0.0f, 0.0f, 0.0f, -25.0f, kSettled), 0.5f, 1e-3f);
    EXPECT_NEAR(PedalAt(1.0f, 0.2f, 0.0f, 0.0f, -25.0f, kSettled), 0.7f, 1e-3f);
    // Silence reads −140 dB, below every threshold.
    EXPECT_EQ(PedalAt(1.0f, 0.3f, 0.0f, 0.0f, -300.0f, kSettled), 0.3f);
    // Sensitivity 0: a 0 dB threshold, no envelope term below full scale, and
    // none at or above it either (no division by zero).
    for (float db : {-6.0f, 0.0f, 6.0f, 20.0f})
        EXPECT_EQ(PedalAt(0.0f, 0.4f, 0.0f, 0.0f, db, kSettled), 0.4f) << db;
    // Everything at its top stays at 1.
    EXPECT_EQ(PedalAt(1.0f, 1.0f, 1.0f, 14.0f, 20.0f, 500), 1.0f);
}

TEST(AutoWah, LfoMovesOncePerBlockAndOnlyWithARate)
{
    auto a = std::make_unique<AutoWah>();
    a->Value(AutoWah::kDepth) = 1.0f;
    a->Value(AutoWah::kRate) = 2.0f;
    a->SetSampleRate(44100.0f);
    std::vector<float> x(32, 0.0f);
    float lowest = 1.0f, highest = 0.0f;
    for (int b = 0; b < 44100 / 32; ++b) {
        a->Process(x.data(), x.data(), 32);
        if (b > 400) { // depth smoothed in
            lowest = std::min(lowest, a->LastPedal());
            highest = std::max(highest, a->LastPedal());
        }
    }
    EXPECT_NEAR(a->LfoPhase(), std::fmod(1378.0 * 2.0 * 32.0 / 44100.0, 1.0), 1e-3);
    EXPECT_LT(lowest, 0.01f);
    EXPECT_GT(highest, 0.99f);

    a->Value(AutoWah::kRate) = 0.0f;
    for (int b = 0; b < 10; ++b)
        a->Process(x.data(), x.data(), 32);
    EXPECT_EQ(a->LastPedal(), 0.0f);
}
