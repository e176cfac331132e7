// The chorus and the stereo delay.
#include "TessalyFixture.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

using namespace TessalyTest;

// Index of the largest magnitude.
size_t PeakAt(const std::vector<float>& y)
{
    // On a tie the earlier index stays, as only a larger magnitude replaces it; an empty vector
    // gives 0.
    size_t at = 0;
    for (size_t i = 1; i < y.size(); ++i)
        if (std::fabs(y[i]) > std::fabs(y[at]))
            at = i;
    return at;
}

TEST(TessalyChorus, OneTapAtDepthZeroDelaysByTheBasePlusTheSpread)
{
    ChorusFx c;
    ASSERT_EQ(c.Init(44100.0f, kBlock), 0);
    ChorusCommand r;
    // Fully wet, so that the impulse itself does not reach the output at frame 0 and win the
    // search for the peak.
    r.mix = 1.0f;
    r.type = 0;
    r.depth = 0.0f;
    r.baseDelayMs = 20.0f;
    r.spread = 0.25f;
    r.spreadRate = 0.02f;
    c.SetParams(r);
    // Let the smoothed values settle on silence.
    std::vector<float> zl(44100, 0.0f), zr(44100, 0.0f), ol(44100), orr(44100);
    c.Process(zl.data(), zr.data(), ol.data(), orr.data(), 44100);
    EXPECT_NEAR(c.depth, 0.0f, 1e-6f);
    EXPECT_NEAR(c.f1, 1.0f, 1e-5f);
    // The offsets drift, so they are read straight before the impulse goes in; at this slow spread
    // rate they barely move while it travels through the line.
    const float spreadLeft = c.leftOffset, spreadRight = c.rightOffset;
    EXPECT_GE(spreadLeft, 0.0f);
    EXPECT_LE(spreadLeft, 6.25f);
    // Left and right move against each other and share 6.25 ms. With 2 ms on the left the right
    // has 4.25 ms, and the peaks fall near 22 x 44.1 = 970 and 24.25 x 44.1 = 1069 frames.
    EXPECT_NEAR(spreadLeft + spreadRight, 6.25f, 1e-4f);
    std::vector<float> il(4410, 0.0f), ir(4410, 0.0f);
    il[0] = ir[0] = 1.0f;
    ol.assign(4410, 0.0f);
    orr.assign(4410, 0.0f);
    c.Process(il.data(), ir.data(), ol.data(), orr.data(), 4410);
    EXPECT_NEAR(static_cast<double>(PeakAt(ol)), (20.0 + spreadLeft) * 44.1, 1.5);
    EXPECT_NEAR(static_cast<double>(PeakAt(orr)), (20.0 + spreadRight) * 44.1, 1.5);
    // A depth above 1 is held at 1; mix 0 leaves the input.
    r.depth = 3.0f;
    r.mix = 0.0f;
    c.SetParams(r);
    EXPECT_FLOAT_EQ(c.depthTarget, 1.0f);
    std::vector<float> one(44100, 0.25f);
    c.Process(one.data(), one.data(), ol.data(), orr.data(), 44100);
    EXPECT_NEAR(ol.back(), 0.25f, 1e-4f);
    c.Free();
}

TEST(TessalyChorus, DepthOneSwingsBetweenAQuarterAndFourTimesTheBase)
{
    ChorusFx c;
    ASSERT_EQ(c.Init(44100.0f, kBlock), 0);
    ChorusCommand r;
    r.type = 2;
    r.depth = 1.0f;
    r.rate = 5.0f;
    c.SetParams(r);
    std::vector<float> z(44100, 0.0f), l(44100), rr(44100);
    c.Process(z.data(), z.data(), l.data(), rr.data(), 44100);
    float lo = 1e9f, hi = 0.0f;
    // Blocks of one frame, so that the factors can be read after every frame and no extreme falls
    // unseen inside a block.
    for (int32_t b = 0; b < 44100; ++b) {
        c.Process(z.data(), z.data(), l.data(), rr.data(), 1);
        for (float f : {c.f1, c.f2, c.f3}) {
            lo = std::fmin(lo, f);
            hi = std::fmax(hi, f);
        }
    }
    // The factor swings two octaves each way about 1, so the same relative miss is larger at the
    // top, which has the wider tolerance.
    EXPECT_NEAR(lo, 0.25f, 0.01f);
    EXPECT_NEAR(hi, 4.0f, 0.1f);
    c.Free();
}

// Silence skipped leaves the chorus's oscillators and settings bit for bit
// where processing it would, for each number of taps, over blocks of several
// lengths and while the settings still glide.
TEST(TessalyChorus, SkippedSilenceMovesTheModulationAsProcessedSilence)
{
    for (const int32_t type : {0, 1, 2}) {
        SCOPED_TRACE(type);
        ChorusFx run, skipped;
        for (ChorusFx* c : {&run, &skipped}) {
            ASSERT_EQ(c->Init(44100.0f, kBlock), 0);
            ChorusCommand r;
            r.type = type;
            r.mix = 0.6f;
            r.depth = 0.7f;
            r.rate = 3.3f;
            r.spread = 0.4f;
            r.spreadRate = 0.7f;
            c->SetParams(r);
        }
        std::vector<float> silence(4096, 0.0f), l(4096), r(4096);
        // Both keep their state from one length to the next, so an error in an early block would
        // still show later. The short blocks catch the settings in mid-glide.
        for (const int32_t frames : {1, 7, 44, 44, 1000, 3, 4096, 44}) {
            run.Process(silence.data(), silence.data(), l.data(), r.data(), frames);
            skipped.Skip(frames);
            // All three tap oscillators are compared for each type, so a tap that the type does
            // not sound must move on as well.
            const WavetableOsc* a[] = {&run.taps[0], &run.taps[1], &run.taps[2], &run.spreadOsc};
            const WavetableOsc* b[] = {&skipped.taps[0], &skipped.taps[1], &skipped.taps[2], &skipped.spreadOsc};
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(std::bit_cast<uint32_t>(a[k]->phase), std::bit_cast<uint32_t>(b[k]->phase)) << k;
            for (const auto& [x, y] : {std::pair{run.f1, skipped.f1}, std::pair{run.f2, skipped.f2},
                                       std::pair{run.f3, skipped.f3}, std::pair{run.leftOffset, skipped.leftOffset},
                                       std::pair{run.rightOffset, skipped.rightOffset},
                                       std::pair{run.depth, skipped.depth}, std::pair{run.wet, skipped.wet}})
                ASSERT_EQ(std::bit_cast<uint32_t>(x), std::bit_cast<uint32_t>(y)) << frames;
        }
        run.Free();
        skipped.Free();
    }
}

TEST(TessalyDelay, FeedbackLimitAndTempoTimes)
{
    StereoDelay d;
    ASSERT_EQ(d.Init(kBlock), 0);
    DelayCommand r;
    // A feedback past the top is held at 0.99, and then to lose 8 dB per
    // second of the line's time: a 5 s echo at 0.99 held for many minutes.
    r.feedback = 1.2f;
    for (float ms : {10.0f, 1000.0f, 5000.0f}) {
        r.timeMs = ms;
        d.SetTime(r, kDelayLeft);
        // A loss of 8 dB per second is a factor of 10^-0.4 per second of delay. At 10 ms that is
        // 0.991, so 0.99 decides; at 1 s it is 0.398 and at 5 s 0.01.
        const float cap = std::fmin(0.99f, std::pow(10.0f, -0.4f * ms * 0.001f));
        EXPECT_LE(d.feedbackTarget[0], cap) << ms;
        EXPECT_GE(d.feedbackTarget[0], 0.9f * cap) << ms;
    }
    {
        // The echoes of an impulse through a 1 s line at the top of the knob.
        StereoDelay e;
        ASSERT_EQ(e.Init(kBlock), 0);
        r.timeMs = 1000.0f;
        e.SetTime(r, kDelayLeft);
        e.SetTime(r, kDelayRight);
        const int32_t frames = 44100 * 3 + kBlock;
        std::vector<float> in(static_cast<size_t>(frames), 0.0f), l(static_cast<size_t>(frames)),
            rr(static_cast<size_t>(frames));
        in[0] = 1.0f;
        for (int32_t at = 0; at + kBlock <= frames; at += kBlock)
            e.Process(&in[static_cast<size_t>(at)], &in[static_cast<size_t>(at)], &l[static_cast<size_t>(at)],
                      &rr[static_cast<size_t>(at)], kBlock);
        EXPECT_GT(l[44100], 0.5f);
        // The first echo has not passed the feedback yet, the second has passed it once and the
        // third twice, hence 8 and 16 dB. Measuring against the first echo also cancels the wet
        // level.
        EXPECT_LT(20.0f * std::log10(std::fabs(l[2 * 44100]) / l[44100]), -8.0f);
        EXPECT_LT(20.0f * std::log10(std::fabs(l[3 * 44100]) / l[44100]), -16.0f);
        e.Free();
    }
    r.timeMs = 1000.0f;
    struct Case {
        float factor, ms;
    };
    r.tempoLock = 1;
    r.tempo = 120.0f;
    // A beat at tempo 120 lasts 500 ms. A positive factor multiplies it, 0.5 giving 250 ms; a
    // negative one divides it, -4 giving 125 ms; 16 would give 8000 ms and is held to 5000.
    for (const Case& k : {Case{0.5f, 250.0f}, Case{-4.0f, 125.0f}, Case{16.0f, 5000.0f}}) {
        r.tempoFactor = k.factor;
        d.SetTime(r, kDelayRight);
        EXPECT_FLOAT_EQ(d.timeTarget[1], k.ms) << k.factor;
    }
    EXPECT_EQ(d.SetTime(r, 24), 0);
    // Full feedback never builds up without bound.
    r.tempoLock = 0;
    r.timeMs = 10.0f;
    d.SetTime(r, kDelayLeft);
    d.SetTime(r, kDelayRight);
    std::vector<float> in(kBlock, 0.5f), l(kBlock), rr(kBlock);
    float peak = 0.0f;
    for (int32_t b = 0; b < 20000; ++b) {
        d.Process(in.data(), in.data(), l.data(), rr.data(), kBlock);
        peak = std::fmax(peak, std::fabs(l[0]));
    }
    // A steady 0.5 fed back at 0.99 sums to 0.5 / 0.01 = 50, the limit of the series; 1 is added
    // as margin.
    EXPECT_LT(peak, 0.5f / (1.0f - 0.99f) + 1.0f);
    EXPECT_TRUE(std::isfinite(peak));
    d.Free();
}

TEST(TessalyDelay, ATimeChangeCrossFadesWithoutAPitchSweep)
{
    StereoDelay d;
    ASSERT_EQ(d.Init(kBlock), 0);
    DelayCommand r;
    r.timeMs = 1000.0f;
    // Without feedback an echo comes once, at the level of its impulse, which lets the checks
    // below expect 1. Repeats would fall on the same 100 ms grid and add to it.
    r.feedback = 0.0f;
    d.SetTime(r, kDelayLeft);
    d.SetTime(r, kDelayRight);
    const int32_t frames = 44100 * 3;
    std::vector<float> in(static_cast<size_t>(frames), 0.0f), out(static_cast<size_t>(frames));
    // Impulses every 100 ms; the time changes to 500 ms after 1.2 s.
    for (int32_t i = 0; i < frames; i += 4410)
        in[static_cast<size_t>(i)] = 1.0f;
    std::vector<float> other(static_cast<size_t>(frames));
    for (int32_t at = 0; at < frames; at += kBlock) {
        // The comparison is met only when 44088 is a whole multiple of kBlock. With a block length
        // that does not divide it the time would never change, and the checks after the loop would
        // fail.
        if (at == 44088) { // the block holding 1.0 s
            r.timeMs = 500.0f;
            d.SetTime(r, kDelayLeft);
        }
        d.Process(&in[static_cast<size_t>(at)], &in[static_cast<size_t>(at)], &out[static_cast<size_t>(at)],
                  &other[static_cast<size_t>(at)], std::min(kBlock, frames - at));
    }
    // Echoes land only where an impulse lies 500 or 1000 ms before: no
    // delay in between, so no sweep.
    for (int32_t i = 0; i < frames; ++i) {
        if (std::fabs(out[static_cast<size_t>(i)]) < 1e-6f)
            continue;
        // Both delays are whole steps of the impulse grid, 22050 = 5 x 4410 and 44100 = 10 x 4410.
        // A delay on its way between them, say 750 ms or 7.5 steps, would put an echo between the
        // impulses, where neither test holds.
        const bool old = i >= 44100 && in[static_cast<size_t>(i - 44100)] != 0.0f;
        const bool fresh = i >= 22050 && in[static_cast<size_t>(i - 22050)] != 0.0f;
        EXPECT_TRUE(old || fresh) << i;
    }
    EXPECT_FLOAT_EQ(d.time[0], 500.0f);
    EXPECT_FLOAT_EQ(d.crossFade, 1.0f);
    // Late in the run only the new time is heard, at full level.
    EXPECT_NEAR(out[static_cast<size_t>(2 * 44100 + 22050)], 1.0f, 1e-4f);
    // The right side kept its time: its echoes still come 1000 ms late.
    EXPECT_FLOAT_EQ(d.time[1], 1000.0f);
    EXPECT_NEAR(other[static_cast<size_t>(2 * 44100 + 4410)], 1.0f, 1e-4f);
    // Half way between two impulses of the grid (25.5 x 4410), so a delay of 1000 ms can put
    // nothing here.
    EXPECT_EQ(other[static_cast<size_t>(2 * 44100 + 22050 + 2205)], 0.0f);
    d.Free();
}

TEST(TessalyDelay, WetZeroPassesTheInput)
{
    StereoDelay d;
    ASSERT_EQ(d.Init(kBlock), 0);
    // This sets the target, and the 400 blocks give the wet level time to glide down to it; only
    // the last block is compared.
    d.wetTarget = 0.0f;
    std::vector<float> in(kBlock), l(kBlock), r(kBlock);
    for (int32_t b = 0; b < 400; ++b) {
        for (int32_t i = 0; i < kBlock; ++i)
            in[static_cast<size_t>(i)] = std::sin(0.01f * static_cast<float>(b * kBlock + i));
        d.Process(in.data(), in.data(), l.data(), r.data(), kBlock);
    }
    for (int32_t i = 0; i < kBlock; ++i)
        EXPECT_FLOAT_EQ(l[static_cast<size_t>(i)], in[static_cast<size_t>(i)]);
    EXPECT_EQ(d.SetSampleRate(48000.0f), 0);
    // 144 frames are 3 ms at 48000, and 240000 frames are the 5 s that the longest delay time
    // needs; both must follow the rate.
    EXPECT_NEAR(d.smoothing, 1.0f - std::exp(-1.0f / 144.0f), 1e-7f);
    EXPECT_EQ(d.left.length, 240000);
    d.Free();
}

} // namespace
