// The sample player on its own: loops forward and back and forth, the end of
// a sample, start and length placement, and pitch ratios far outside the
// musical range.
#include "SamplePlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

using Norvane::PalmyreEngine::SamplePlayer;

namespace {

constexpr float kRate = 44100.0f;

// A ramp whose values tell the index read: sample i holds (i + 1) / 1024.
std::vector<float> Ramp(size_t n)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(i + 1) / 1024.0f;
    return x;
}

int IndexOf(float y)
{
    return static_cast<int>(std::lround(y * 1024.0f)) - 1;
}

struct Player {
    SamplePlayer player;
    std::vector<float> samples;

    // Plays at the buffer's own pitch (note = root, 12 steps of base 2), 16 bits,
    // the whole buffer from its start.
    explicit Player(std::vector<float> buffer) : samples(std::move(buffer))
    {
        player.Prepare(kRate, 32);
        player.SetSpan(samples.data(), samples.size());
        Set(SamplePlayer::kFs, 1.0f);
        Set(SamplePlayer::kBitDepth, 15.5f / 16.0f);
        Set(SamplePlayer::kOctave, 0.5f);
        Set(SamplePlayer::kSemitone, 0.5f);
        Set(SamplePlayer::kFine, 0.5f);
        Set(SamplePlayer::kTuning, 0.5f);
        Set(SamplePlayer::kPitchBend, 0.5f);
        Set(SamplePlayer::kRootNote, 60.5f / 128.0f);
        Set(SamplePlayer::kMidiNote, 60.0f / 127.0f);
        Set(SamplePlayer::kKeyboardRoot, 11.5f / 255.0f);
        Set(SamplePlayer::kKeyboardBaseInt, 1.5f / 7.0f);
        Set(SamplePlayer::kSampleStart, 0.0f);
        Set(SamplePlayer::kSampleLength, 1.0f);
        Set(SamplePlayer::kLoopStart, 0.0f);
        Set(SamplePlayer::kLoopLength, 0.0f);
    }
    void Set(uint32_t index, float position) { player.SetParameter(index, position); }
    void Start() { Set(SamplePlayer::kPlay, 1.0f); }

    std::vector<float> Run(uint32_t blocks)
    {
        std::vector<float> y;
        float out[32];
        float* o[1] = {out};
        for (uint32_t b = 0; b < blocks; ++b) {
            Norvane::dsp::BlockContext block;
            block.outputs = o;
            block.numOutputs = 1;
            block.frames = 32;
            EXPECT_TRUE(player.Process(block));
            y.insert(y.end(), out, out + 32);
        }
        return y;
    }
};

} // namespace

TEST(SamplePlayer, ForwardLoopRunsOnWithoutAGap)
{
    Player p(Ramp(512));
    p.Set(SamplePlayer::kLoopActive, 1.0f);
    p.Set(SamplePlayer::kLoopStart, 0.3f); // 153 rounded down to 128; 128 long
    p.Start();
    const std::vector<float> y = p.Run(40);
    EXPECT_EQ(IndexOf(y[0]), 2) << "two places ahead of the position";
    for (size_t i = 1; i < y.size(); ++i) {
        const int a = IndexOf(y[i - 1]), b = IndexOf(y[i]);
        ASSERT_TRUE(b == a + 1 || (a == 255 && b == 128)) << i << ": " << a << " then " << b;
    }
    EXPECT_EQ(p.player.GetValue(SamplePlayer::kPlay), 1.0f);
}

TEST(SamplePlayer, BackAndForthTurnsAtEachEndAndFinishLoopLeavesAtAForwardTurn)
{
    Player p(Ramp(512));
    p.Set(SamplePlayer::kLoopActive, 1.0f);
    p.Set(SamplePlayer::kBFLoop, 1.0f);
    p.Set(SamplePlayer::kLoopStart, 0.3f);
    p.Start();
    const std::vector<float> y = p.Run(40);
    // Each output is the sample two places ahead in the direction of travel,
    // so a turn steps over a few samples, but never to the loop's other end.
    int turns = 0, low = 1 << 20, high = 0;
    for (size_t i = 300; i < y.size(); ++i) {
        const int a = IndexOf(y[i - 1]), b = IndexOf(y[i]);
        ASSERT_LE(std::abs(b - a), 5) << i << ": " << a << " then " << b;
        low = std::min(low, b);
        high = std::max(high, b);
        const int z = IndexOf(y[i - 2]);
        turns += (a - z) * (b - a) < 0;
    }
    EXPECT_GE(turns, 6) << "one turn every 128 samples";
    EXPECT_GE(low, 126);
    EXPECT_LE(high, 259);

    // On: the loop is left at the next turn to forward travel, the rest of
    // the sample plays and dies away, and the player stops itself.
    p.Set(SamplePlayer::kFinishLoop, 1.0f);
    const std::vector<float> rest = p.Run(40);
    int last = -1;
    for (float v : rest)
        if (v != 0.0f)
            last = std::max(last, IndexOf(v));
    EXPECT_EQ(last, 511) << "played to the end";
    EXPECT_EQ(p.player.GetValue(SamplePlayer::kLoopActive), 0.0f);
    EXPECT_EQ(p.player.GetValue(SamplePlayer::kPlay), 0.0f);
}

TEST(SamplePlayer, EndOfSampleDecaysToSilenceAndStops)
{
    Player p(std::vector<float>(256, 0.5f));
    p.Start();
    const std::vector<float> y = p.Run(12);
    // 254 samples of 0.5, then 0.45, 0.405, ...
    ASSERT_NEAR(y[253], 0.5f, 2e-5f);
    float expected = 0.5f;
    size_t i = 254;
    for (; expected * 0.9f >= 1.0f / 65536.0f; ++i) {
        expected *= 0.9f;
        ASSERT_NEAR(y[i], expected, 2e-5f) << i;
    }
    for (size_t j = i + 1; j < y.size(); ++j)
        ASSERT_EQ(y[j], 0.0f) << j;
    EXPECT_EQ(p.player.GetValue(SamplePlayer::kPlay), 0.0f);
    // Stopped, it writes silence.
    const std::vector<float> after = p.Run(1);
    for (float v : after)
        EXPECT_EQ(v, 0.0f);
}

TEST(SamplePlayer, StartAndLengthPlacement)
{
    // "SampleStart" 1 on 16384 samples starts at 16383; "SampleLength" 0
    // plays one segment of 128.
    std::vector<float> tail(16384, 0.0f);
    tail.back() = 0.25f;
    Player p(tail);
    p.Set(SamplePlayer::kSampleStart, 1.0f);
    p.Start();
    std::vector<float> y = p.Run(1);
    EXPECT_NEAR(y[0], 0.25f * 0.9f * 0.9f, 2e-5f) << "16383, then two of the tail past the end";

    Player q(Ramp(1024));
    q.Set(SamplePlayer::kSampleLength, 0.0f);
    q.Start();
    y = q.Run(8);
    int last = -1;
    for (float v : y)
        if (std::fabs(v) > 1e-4f && IndexOf(v) <= 127)
            last = std::max(last, IndexOf(v));
    EXPECT_EQ(last, 127);
    EXPECT_EQ(q.player.GetValue(SamplePlayer::kPlay), 0.0f);
}

// However far the keyboard pushes the ratio, the position moves by at most
// one segment per output sample, so a sample costs a bounded number of reads.
TEST(SamplePlayer, ExtremePitchRatiosAreHeldToOneSegmentPerSample)
{
    const struct {
        bool loop;
        float loopLength;
    } cases[] = {{false, 0.0f}, {true, 0.0f}, {true, 1.0f}};
    for (const auto& c : cases) {
        Player p(Ramp(1 << 20));
        p.Set(SamplePlayer::kLoopActive, c.loop ? 1.0f : 0.0f);
        p.Set(SamplePlayer::kLoopLength, c.loopLength);
        p.Set(SamplePlayer::kMidiNote, 1.0f);
        p.Set(SamplePlayer::kRootNote, 0.0f);
        p.Set(SamplePlayer::kKeyboardRoot, 0.0f);    // one step per tuning base
        p.Set(SamplePlayer::kKeyboardBaseInt, 1.0f); // base 7.99: 7.99^127
        p.Set(SamplePlayer::kKeyboardBaseFrc, 1.0f);
        p.Set(SamplePlayer::kOctave, 1.0f);
        p.Start();
        p.Run(1);
        ASSERT_GT(p.player.GetPitchRatio(), 1e100);
        EXPECT_LE(p.player.GetPlayPosition(), 32.0 * 128.0) << c.loop << " " << c.loopLength;
        p.Run(1);
        if (c.loop) {
            // The loop (one segment, or the whole buffer) keeps the position.
            const double end = c.loopLength == 0.0f ? 128.0 : static_cast<double>(1 << 20);
            EXPECT_LE(p.player.GetPlayPosition(), end + 128.0);
        } else {
            EXPECT_LE(p.player.GetPlayPosition(), 64.0 * 128.0);
        }
    }
}

TEST(SamplePlayer, LoopMovesWithItsStartAndTheDepthQuantises)
{
    // Moving the loop while the position is inside it keeps the offset.
    Player p(Ramp(512));
    p.Set(SamplePlayer::kLoopActive, 1.0f);
    p.Set(SamplePlayer::kLoopStart, 0.3f); // [128, 256)
    p.Start();
    std::vector<float> y = p.Run(6);
    const int before = IndexOf(y.back());
    ASSERT_GE(before, 128);
    ASSERT_LT(before, 256);
    p.Set(SamplePlayer::kLoopStart, 0.6f); // 306 rounded down: [256, 384)
    y = p.Run(1);
    EXPECT_NEAR(IndexOf(y[0]), before + 128 + 1, 2);
    for (float v : y) {
        EXPECT_GE(IndexOf(v), 256);
        EXPECT_LT(IndexOf(v), 384);
    }

    // Depth 0: two levels, every sample that is not silent becomes +-0.5.
    std::vector<float> x(256);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (i % 2 ? -1.0f : 1.0f) * (0.001f + 0.003f * static_cast<float>(i));
    Player q(x);
    q.Set(SamplePlayer::kBitDepth, 0.0f);
    q.Start();
    y = q.Run(8);
    for (size_t i = 0; i < 250; ++i)
        ASSERT_EQ(std::fabs(y[i]), 0.5f) << i;
}

TEST(SamplePlayer, EachDepthSetsEverySampleAsTheRoundingRuleSays)
{
    // The rule: below the silence floor (2^-16) nothing; else the integer
    // part of the sample at 2^(depth + 1) levels, half a level away from zero
    // toward the sample's sign, held to -1..1. Values around the floor, the
    // levels, the clamps and far past 2^23 levels, of both signs.
    const float kValues[] = {0.0f,     -0.0f,     1.0f / 131072.0f, -1.0f / 131072.0f, 1.0f / 65536.0f,
                             -1.0f / 65536.0f, 0.3f, -0.3f, 0.25f, -0.25f, 0.49999f, -0.5f, 0.999f,
                             1.0f, -1.0f, 1.7f, -3.0f, 300.0f, -1e9f, 1e30f, 0.0078125f, -0.0078124f,
                             std::numeric_limits<float>::quiet_NaN()};
    constexpr size_t kCount = std::size(kValues);
    for (const int depth : {0, 3, 7, 15}) {
        // Read at the buffer's pitch, each output sample two places ahead.
        std::vector<float> x(256, 0.0f);
        for (size_t i = 0; i + 2 < x.size(); ++i)
            x[i + 2] = kValues[i % kCount] * (i / kCount % 2 ? 1.0f : 0.75f);
        Player p(x);
        p.Set(SamplePlayer::kBitDepth, (static_cast<float>(depth) + 0.5f) / 16.0f);
        p.Start();
        const std::vector<float> y = p.Run(6);
        const float a = std::ldexp(1.0f, depth + 1);
        for (size_t i = 0; i < y.size(); ++i) {
            const float v = x[i + 2];
            float expected = 0.0f;
            if (!(v > -1.0f / 65536.0f && v < 1.0f / 65536.0f)) {
                const float q = std::trunc(v * (a * 0.5f));
                expected = std::clamp(v > 0.0f ? q * (2.0f / a) + 1.0f / a : q * (2.0f / a) - 1.0f / a, -1.0f, 1.0f);
            }
            if (std::isnan(expected)) {
                EXPECT_TRUE(std::isnan(y[i])) << "depth " << depth << ", sample " << i;
                continue;
            }
            EXPECT_EQ(std::memcmp(&expected, &y[i], sizeof(float)), 0)
                << "depth " << depth << ", sample " << i << " (" << v << "): " << y[i] << " for " << expected;
        }
    }
}
