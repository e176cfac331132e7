// The filters: the 40-sample look-behind of every type, the pass-through
// designs, reciprocal bells, the cutoff limits and modulation range, the
// ladder's burst and feedback, the coupler's sum, and the voice-index guard.
#include "engine/EngineModules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <utility>
#include <vector>

namespace {

using namespace Norvane::Pelloran;

// One voice's input record over a flat buffer. The samples pointer starts kHistoryAt44k floats in,
// so negative indexes reach the history a filter looks back into. The record points into the
// object itself, so a copy would still refer to the original's buffer.
struct Source {
    float samples[kHistoryAt44k + kBlock] = {};
    VoiceSignal signal;
    explicit Source(bool blockConstant = false)
    {
        signal.samples = samples + kHistoryAt44k;
        signal.historyLength = kHistoryAt44k;
        signal.blockSize = kBlock;
        signal.blockConstant = blockConstant ? 1 : 0;
    }
    // Fills the history as well as the block, so a filter that looks back 40 samples reads x from
    // its first output on, not a step up from zero.
    void Fill(float x)
    {
        for (float& s : samples)
            s = x;
    }
};

// A module with voice 0 wired for rendering. Row 4 carries the audio and row 0, once Modulate
// connects it, the cutoff modulation; rows left null are unconnected inputs. The module keeps a
// pointer to rows, so the fixture must stay where it was built.
struct Filter {
    FilterModule m;
    const VoiceSignal* rows[kFilterInputs][kVoices] = {};
    Source audio, modulation{true};
    FilterParameters p;

    Filter(int32_t type, float cutoff, float resonance = 1.0f, float gain = 0.0f, float width = 0.0f)
    {
        FilterConstruct(&m);
        ModuleAllocation a;
        a.voiceCount = 1;
        EXPECT_EQ(FilterAllocate(&m, a), 0);
        rows[4][0] = &audio.signal;
        m.inputs = rows;
        m.active = 1;
        m.voiceState[0] = 16;
        Set(type, cutoff, resonance, gain, width);
    }
    ~Filter() { FilterRelease(&m); }
    // Resets p.voice to 0 and sends the whole record with command 3. The fields stay in p
    // afterwards, so a test can change p.voice alone and send the same settings to another voice.
    void Set(int32_t type, float cutoff, float resonance, float gain = 0.0f, float width = 0.0f)
    {
        p.voice = 0;
        p.filterType = type;
        p.cutoff = cutoff;
        p.resonance = resonance;
        p.gain = gain;
        p.width = width;
        FilterSetParameter(&m, &p, 3);
    }
    void Modulate(float x)
    {
        rows[0][0] = &modulation.signal;
        modulation.Fill(x);
    }
    // Renders blocks of the given input function of the sample index.
    template <class F> std::vector<float> Run(int32_t blocks, F&& input)
    {
        // The sample index restarts at 0 on each call, while the module's state carries on from
        // the call before. Only the block is written here, not the history in front of it.
        std::vector<float> out;
        int32_t n = 0;
        for (int32_t b = 0; b < blocks; ++b) {
            for (int32_t i = 0; i < kBlock; ++i)
                audio.signal.samples[i] = input(n++);
            FilterRender(&m);
            out.insert(out.end(), m.signals[0].samples, m.signals[0].samples + kBlock);
        }
        return out;
    }
};

TEST(FilterModule, EveryTypeLagsExactly40Samples)
{
    for (int32_t type = 4; type <= 15; ++type) {
        SCOPED_TRACE(type);
        Filter f(type, 1000.0f, 1.0f, 6.0f, 0.3f);
        const std::vector<float> out = f.Run(3, [](int32_t n) { return n == 0 ? 1.0f : 0.0f; });
        // Exact zeros, not small values: a single sample read too early would let the impulse
        // through before index 40.
        for (int32_t i = 0; i < 40; ++i)
            ASSERT_EQ(out[i], 0.0f) << i;
        EXPECT_NE(out[40], 0.0f);
        // Type 11 has to be a pure delay even with 6 dB of gain set: the impulse comes out whole
        // at 40 and leaves nothing at 41.
        if (type == 11) {
            EXPECT_EQ(out[40], 1.0f);
            EXPECT_EQ(out[41], 0.0f);
        }
    }
}

TEST(FilterModule, ZeroDecibelBellAndShelvesPassAndBellsAreReciprocal)
{
    for (int32_t type : {4, 8, 9, 11}) {
        SCOPED_TRACE(type);
        Filter f(type, 1000.0f, 1.0f, 0.0f);
        const std::vector<float> out = f.Run(6, [](int32_t n) { return std::sin(0.05f * n); });
        // The first 40 outputs are skipped because they come from before the sine began. Equality
        // is exact, so the 0 dB design must be a true identity, and comparing six blocks also
        // covers look-behind across block borders.
        for (int32_t i = 40; i < 6 * kBlock; ++i)
            ASSERT_EQ(out[i], std::sin(0.05f * (i - 40))) << i;
    }
    Filter f(4, 1000.0f);
    double up[5], down[5];
    FilterDesign(&f.m, 1000.0f, 1.0f, 6.0f, 4, up);
    FilterDesign(&f.m, 1000.0f, 1.0f, -6.0f, 4, down);
    // Evaluates a design at one frequency. Entries 0 and 1 are the feedback coefficients, with the
    // leading 1 implied, and 2 to 4 the feed-forward ones; z stands for a delay of one sample.
    auto response = [](const double* c, double hz) {
        const std::complex<double> z = std::polar(1.0, -2.0 * 3.14159265358979 * hz / 44100.0);
        return (c[2] + c[3] * z + c[4] * z * z) / (1.0 + c[0] * z + c[1] * z * z);
    };
    for (double hz : {50.0, 500.0, 1000.0, 3000.0, 15000.0}) {
        SCOPED_TRACE(hz);
        // Bells of +6 and -6 dB must undo each other at each frequency tried, not just at the
        // centre, so the product of their responses is 1.
        EXPECT_NEAR(std::abs(response(up, hz) * response(down, hz)), 1.0, 1e-6);
    }
    // 6 dB is a factor of 10^(6/20) = 1.995, hence 2.0 with a tolerance of 0.01.
    EXPECT_NEAR(std::abs(response(up, 1000.0)), 2.0, 0.01);
}

TEST(FilterModule, CutoffLimitAndNineOctavesOfModulation)
{
    struct Case {
        float cutoff, modulation, expected;
    };
    // The limits act on the modulated cutoff: 1000 Hz at +1 would be 512000 Hz and ends at 19845
    // Hz, while 30 Hz at +1 gives 15360 Hz and passes unlimited. The last case shows the lower
    // limit of 30 Hz.
    const Case cases[] = {
        {100000.0f, 0.0f, 0.45f * 44100.0f}, // limited to 0.45 x rate
        {30.0f, 1.0f, 30.0f * 512.0f},       // +1: nine octaves up
        {15360.0f, -1.0f, 30.0f},            // -1: nine octaves down
        {1000.0f, 1.0f, 0.45f * 44100.0f},
        {10.0f, 0.0f, 30.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cutoff << " Hz, modulation " << c.modulation);
        Filter f(6, c.cutoff);
        f.Modulate(c.modulation);
        f.Run(2, [](int32_t) { return 0.0f; });
        EXPECT_NEAR(f.m.designedCutoff[0], c.expected, c.expected * 0.002f);
    }
}

// A step of the cutoff glides the multimode's cutoff and coefficients over
// the same time at every rate: after 40 ms the same share of the step is
// still to go.
TEST(FilterModule, CoefficientsGlideOverTheSameTimeAtEveryRate)
{
    // Returns the share of a coefficient step still to go: 1 directly after the step, 0 on
    // arrival. The first half second lets the 200 Hz setting settle, so that from is a resting
    // value.
    auto remaining = [](float rate) {
        Filter f(6, 200.0f);
        FilterSetSampleRate(&f.m, rate);
        f.Run(int32_t(0.5f * rate) / kBlock, [](int32_t) { return 0.0f; });
        const double from = f.m.coefficients[0][2];
        f.Set(6, 5000.0f, 1.0f);
        // Time is turned into whole blocks for each rate, about 40 blocks at 44.1 kHz and 175 at
        // 192 kHz. This rounding is one reason the shares are compared with a tolerance.
        f.Run(int32_t(std::lround(0.04 * rate / kBlock)), [](int32_t) { return 0.0f; });
        const double to = f.m.targets[0][2];
        return (f.m.coefficients[0][2] - to) / (from - to);
    };
    const double reference = remaining(48000.0f);
    // Keeps the comparison meaningful: a coefficient that jumped at once or never moved would give
    // the same share at every rate.
    EXPECT_GT(reference, 0.05);
    EXPECT_LT(reference, 0.5);
    for (float rate : {44100.0f, 96000.0f, 192000.0f})
        EXPECT_NEAR(remaining(rate), reference, 0.02) << rate;
}

TEST(FilterModule, LadderBurstRingsAndFeedbackSettles)
{
    // Resonance 20 becomes 4 and, further down, 3 becomes 0.6: a fifth of the value set.
    Filter f(12, 100.0f, 20.0f); // k = 4
    EXPECT_FLOAT_EQ(f.m.resonance[0], 4.0f);
    int32_t bursting = 0;
    double late = 0.0;
    for (int32_t b = 0; b < 200; ++b) {
        // Read before the render, so the count is of blocks that start with burst left.
        if (f.m.burst[0] > 0.0f)
            ++bursting;
        const std::vector<float> out = f.Run(1, [](int32_t) { return 0.0f; });
        // The input is silent throughout and the burst is over after 31 blocks, so sound from
        // block 150 on can only be the ladder sustaining itself.
        if (b >= 150)
            for (float x : out)
                late += std::fabs(x);
    }
    EXPECT_EQ(bursting, 31);
    EXPECT_GT(late / (50.0 * kBlock), 0.01); // still ringing on silence
    EXPECT_NEAR(f.m.feedbackGain[0], 8.0f, 1e-4f);
    Filter soft(12, 100.0f, 3.0f);
    EXPECT_FLOAT_EQ(soft.m.resonance[0], 0.6f);
    EXPECT_EQ(soft.m.burst[0], 0.0f);
}

TEST(FilterModule, CouplerRejectSumsLowAndHighPass)
{
    // Returns the peak of the last 200 samples after 100 blocks, which keeps the start-up
    // transient out of the level.
    auto settle = [](int32_t type, auto input) {
        Filter f(type, 1000.0f, 1.0f, 0.0f, 0.0f);
        const std::vector<float> out = f.Run(100, input);
        double level = 0.0;
        for (size_t i = out.size() - 200; i < out.size(); ++i)
            level = std::fmax(level, std::fabs(out[i]));
        return level;
    };
    auto dc = [](int32_t) { return 1.0f; };
    // Alternating +1 and -1 is a tone at half the sample rate, the opposite end of the spectrum
    // from the constant input.
    auto nyquist = [](int32_t n) { return n % 2 ? -1.0f : 1.0f; };
    EXPECT_NEAR(settle(15, dc), 1.0, 0.01);      // the low-pass half
    EXPECT_GT(settle(15, nyquist), 0.5);         // the high-pass half
    EXPECT_LT(settle(14, dc), 0.01);             // band-pass: neither end
    EXPECT_LT(settle(14, nyquist), 0.05);
}

TEST(FilterModule, VoiceCountLimitsTheVoicesRendered)
{
    Filter f(6, 1000.0f);
    // A count above 32 is cut to 32, so 64 is accepted as 32 and not refused.
    for (const auto& [asked, kept] : {std::pair{3, 3}, {32, 32}, {64, 32}}) {
        f.p.voiceCount = asked;
        FilterSetParameter(&f.m, &f.p, 6);
        EXPECT_EQ(f.m.voiceCount, kept) << asked;
    }
    f.audio.Fill(0.5f);
    // Three voices share one audio record. Each gets the constructor's type 6 settings, since only
    // p.voice changes between the commands.
    for (int32_t v = 0; v < 3; ++v) {
        f.rows[4][v] = &f.audio.signal;
        f.m.voiceState[v] = 16;
        f.p.voice = v;
        FilterSetParameter(&f.m, &f.p, 3);
    }
    // Voice 2 sounds but lies beyond two voices: it stays silent until the
    // count takes it in.
    f.p.voiceCount = 2;
    FilterSetParameter(&f.m, &f.p, 6);
    // Renders directly because Run would overwrite the constant input. Type 6 lets a steady level
    // through, so a rendered voice ends well above 0.1.
    for (int32_t b = 0; b < 20; ++b)
        FilterRender(&f.m);
    EXPECT_GT(std::fabs(f.m.signals[1].samples[kBlock - 1]), 0.1f);
    EXPECT_EQ(f.m.signals[2].samples[kBlock - 1], 0.0f);
    // Raising the count is enough to start voice 2: its settings and state were given earlier and
    // are not sent again.
    f.p.voiceCount = 3;
    FilterSetParameter(&f.m, &f.p, 6);
    for (int32_t b = 0; b < 20; ++b)
        FilterRender(&f.m);
    EXPECT_GT(std::fabs(f.m.signals[2].samples[kBlock - 1]), 0.1f);
}

TEST(FilterModule, VoiceIndexOutsideTheVoicesIsIgnored)
{
    Filter f(6, 1000.0f);
    // 32 is the first index past the voices and -1 the one before them. Type 12 and activity 16
    // differ from the values expected below, so a stray write into another voice would show.
    for (int32_t voice : {32, 1000, -1}) {
        f.p.voice = voice;
        f.p.filterType = 12;
        f.p.activity = 16;
        FilterSetParameter(&f.m, &f.p, 3);
        FilterSetParameter(&f.m, &f.p, 4);
    }
    // Starts at 1 because the constructor has already set voice 0 to state 16.
    for (int32_t v = 1; v < kVoices; ++v) {
        EXPECT_EQ(f.m.type[v], 6);
        EXPECT_EQ(f.m.voiceState[v], 18);
    }
}

} // namespace
