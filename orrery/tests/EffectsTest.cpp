#include "VoiceTestKit.h"

#include "voice/Effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Norvane::Orrery;
using namespace Norvane::Orrery::Test;

namespace {

float Tone(int n, float rate)
{
    return 0.5f * std::sin(2.0f * static_cast<float>(M_PI) * 440.0f * n / rate);
}

} // namespace

// Mix 0 passes the dry signal unchanged once the mix has settled; mix 1 gives
// only the taps, of inverted polarity, delayed by about the chorus delay.
TEST(StereoChorus, MixZeroIsDryAndMixOneIsTheTaps)
{
    for (const float rate : {44100.0f, 96000.0f}) {
        for (const int voices : {0, 1, 2}) {
            auto chorus = std::make_unique<CStereoChorus>();
            ASSERT_EQ(chorus->InitChorus(rate), 0);
            chorus->SetChorus(0.0f, voices, 0.5f, 0.8f);
            float l[kBlock], r[kBlock];
            int n = 0;
            const int settle = static_cast<int>(rate); // one second: 25 time constants
            for (; n < settle; n += kBlock) {
                for (int k = 0; k < kBlock; ++k)
                    l[k] = r[k] = Tone(n + k, rate);
                chorus->ProcessChorus(l, r);
            }
            ASSERT_EQ(chorus->Wet(), 0.0f) << rate << " " << voices << " " << chorus->Dry() << " " << chorus->Delay();
            for (int b = 0; b < 10; ++b, n += kBlock) {
                for (int k = 0; k < kBlock; ++k) {
                    l[k] = Tone(n + k, rate);
                    r[k] = -0.5f * Tone(n + k, rate);
                }
                chorus->ProcessChorus(l, r);
                for (int k = 0; k < kBlock; ++k) {
                    ASSERT_FLOAT_EQ(l[k], Tone(n + k, rate)) << rate << " " << voices;
                    ASSERT_FLOAT_EQ(r[k], -0.5f * Tone(n + k, rate));
                }
            }
        }
    }

    // Mix 1, one pair, depth 0: an impulse returns inverted near base + 20 ms.
    auto chorus = std::make_unique<CStereoChorus>();
    chorus->InitChorus(48000.0f);
    chorus->SetChorus(1.0f, 0, 0.0f, 0.5f);
    float l[kBlock] = {}, r[kBlock] = {};
    for (int n = 0; n < 48000; n += kBlock)
        chorus->ProcessChorus(l, r); // settle on silence
    ASSERT_NEAR(chorus->Delay(), 20.0f, 0.01f);
    std::vector<float> outL;
    for (int b = 0; b < 100; ++b) {
        std::fill(l, l + kBlock, 0.0f);
        std::fill(r, r + kBlock, 0.0f);
        if (b == 0)
            l[0] = r[0] = 1.0f;
        chorus->ProcessChorus(l, r);
        outL.insert(outL.end(), l, l + kBlock);
    }
    EXPECT_EQ(outL[0], 0.0f); // no dry path at mix 1 (the tap at ~2.5 ms + 20 ms has not arrived)
    int peak = 0;
    for (size_t i = 0; i < outL.size(); ++i)
        if (std::fabs(outL[i]) > std::fabs(outL[peak]))
            peak = static_cast<int>(i);
    EXPECT_LT(outL[peak], 0.0f);
    EXPECT_NEAR(peak / 48.0, 20.0 + 0.05 * 50.0, 2.6); // base within 0..5 ms of spread
}

// Feedback 0: one repeat at the delay, then silence. A change of delay fades
// from the old tap to the new one over about 14 ms, not at once.
TEST(EchoDelay, SingleRepeatAndCrossfadedChange)
{
    for (const float rate : {44100.0f, 96000.0f}) {
        auto echo = std::make_unique<CEchoDelay>();
        ASSERT_EQ(echo->InitEcho(rate), 0);
        echo->SetDelay(10.0f);
        float buffer[kBlock] = {};
        for (int b = 0; b < 200; ++b)
            echo->ProcessEcho(buffer);
        ASSERT_EQ(echo->Position(), 1.0f);
        const int delay = static_cast<int>(rate / 100.0f);
        ASSERT_EQ(echo->DelaySamples(), delay);
        std::vector<float> out;
        for (int b = 0; b < 200; ++b) {
            std::fill(buffer, buffer + kBlock, 0.0f);
            if (b == 0)
                buffer[0] = 1.0f;
            echo->ProcessEcho(buffer);
            out.insert(out.end(), buffer, buffer + kBlock);
        }
        int nonZero = 0;
        for (size_t i = 0; i < out.size(); ++i)
            nonZero += out[i] != 0.0f;
        EXPECT_EQ(nonZero, 1) << rate;
        EXPECT_FLOAT_EQ(out[static_cast<size_t>(delay)], 1.0f);

        // A constant signal through wet 1: the echo output is the constant once
        // the line is full; change the delay and count blocks to settle.
        echo->SetFeedback(0.0f);
        for (int b = 0; b < 400; ++b) {
            std::fill(buffer, buffer + kBlock, 0.25f);
            echo->ProcessEcho(buffer);
        }
        echo->SetDelay(20.0f);
        int blocks = 0;
        do {
            std::fill(buffer, buffer + kBlock, 0.25f);
            echo->ProcessEcho(buffer);
            ++blocks;
        } while (echo->Position() != 1.0f && blocks < 1000);
        const double ms = blocks * kBlock / (rate / 1000.0);
        EXPECT_NEAR(ms, 14.0, 1.5) << rate;
        EXPECT_EQ(echo->DelaySamples(), static_cast<int>(rate / 50.0f));
    }
    // An out-of-range delay stays inside the line.
    CEchoDelay echo;
    echo.InitEcho(44100.0f);
    echo.SetDelay(1e9f);
    float buffer[kBlock] = {};
    for (int b = 0; b < 100; ++b)
        echo.ProcessEcho(buffer);
    EXPECT_LT(echo.DelaySamples(), CEchoDelay::kLineSize);
    echo.SetDelay(-5.0f);
    for (int b = 0; b < 100; ++b)
        echo.ProcessEcho(buffer);
    EXPECT_GE(echo.DelaySamples(), 1);
}

// The feedback knob at its top (the processor sends at most 0.99): the
// echoes of a long delay die away, 60 dB within ten seconds of the first
// (they held for minutes), while a short, moderate echo keeps its feedback.
TEST(EchoDelay, EchoesDieAwayAtTheTopOfTheFeedback)
{
    const float rate = 48000.0f;
    for (const float ms : {100.0f, 1000.0f, 5000.0f}) {
        SCOPED_TRACE(ms);
        auto echo = std::make_unique<CEchoDelay>();
        ASSERT_EQ(echo->InitEcho(rate), 0);
        echo->SetFeedback(0.99f);
        echo->SetDelay(ms);
        float buffer[kBlock] = {};
        for (int b = 0; b < 200; ++b)
            echo->ProcessEcho(buffer);
        std::vector<float> out;
        const float seconds = ms / 1000.0f + 11.0f;
        for (int b = 0; b < static_cast<int>(seconds * rate / kBlock); ++b) {
            std::fill(buffer, buffer + kBlock, 0.0f);
            if (b == 0)
                buffer[0] = 1.0f;
            echo->ProcessEcho(buffer);
            out.insert(out.end(), buffer, buffer + kBlock);
        }
        const auto peak = [&](float from, float to) {
            float m = 0.0f;
            for (size_t i = static_cast<size_t>(from * rate); i < std::min(out.size(), size_t(to * rate)); ++i)
                m = std::max(m, std::fabs(out[i]));
            return m;
        };
        const float first = peak(ms / 1000.0f - 0.01f, ms / 1000.0f + 0.01f);
        const float late = peak(ms / 1000.0f + 10.0f, seconds);
        EXPECT_GT(first, 0.99f);
        EXPECT_LT(late, 1e-3f * first);
    }
    CEchoDelay echo;
    ASSERT_EQ(echo.InitEcho(rate), 0);
    echo.SetDelay(350.0f);
    echo.SetFeedback(0.35f);
    float buffer[kBlock] = {};
    for (int b = 0; b < 200; ++b)
        echo.ProcessEcho(buffer);
    std::vector<float> out;
    for (int b = 0; b < static_cast<int>(0.8f * rate) / kBlock; ++b) {
        std::fill(buffer, buffer + kBlock, 0.0f);
        if (b == 0)
            buffer[0] = 1.0f;
        echo.ProcessEcho(buffer);
        out.insert(out.end(), buffer, buffer + kBlock);
    }
    const size_t d = static_cast<size_t>(0.35f * rate);
    EXPECT_NEAR(out[2 * d] / out[d], 0.35f, 0.002f);
}
