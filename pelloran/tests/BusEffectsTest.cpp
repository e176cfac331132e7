// The filter bank and the phaser of the output buses.
#include "engine/EngineModules.h"
#include "engine/EngineParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

using namespace Norvane::Pelloran;

struct Bank {
    FilterBankModule b;
    Bank()
    {
        FilterBankConstruct(&b);
        EXPECT_EQ(FilterBankAllocate(&b, ModuleAllocation{}), 0);
    }
    // Each call sends gain and width together, so leaving width out puts it back to 0.5, the
    // setting at which the quality is its base value.
    void Band(int32_t band, float gain, float width = 0.5f)
    {
        FilterBankParameters p;
        p.band = band;
        p.gain = gain;
        p.quality = width;
        FilterBankSetParameter(&b, &p, 0);
    }
    // Magnitude of a band's target design at f Hz.
    std::complex<double> Response(int32_t k, double f) const
    {
        // z is a delay of one sample, hence the negative angle: 1000 Hz at a rate of 44100 Hz
        // gives about -0.1425 radians. The target coefficients are read instead of the running
        // ones, so a response can be taken right after Band() with no render in between.
        const std::complex<double> z = std::polar(1.0, -2.0 * M_PI * f / b.sampleRate);
        return (b.targetNum0[k] + b.targetNum1[k] * z + b.targetNum2[k] * z * z) /
               (1.0 + b.targetDen1[k] * z + b.targetDen2[k] * z * z);
    }
};

TEST(FilterBankModule, FlatBandsPassAndPeaksAreReciprocal)
{
    {
        SCOPED_TRACE("all bands at 0 dB leave the bus untouched");
        Bank t;
        for (int32_t k = 0; k < 14; ++k)
            t.Band(k, 0.0f);
        std::vector<float> bus(64);
        for (size_t i = 0; i < bus.size(); ++i)
            bus[i] = std::sin(0.3f * static_cast<float>(i));
        // Rendering overwrites the bus in place, so the input is kept for the comparison. That
        // comparison is exact: a 0 dB band may not alter even the last bit of a sample.
        const std::vector<float> before = bus;
        FilterBankRender(&t.b, bus.data(), 64);
        EXPECT_EQ(bus, before);
    }
    {
        SCOPED_TRACE("band 8 at +12 dB and -12 dB");
        Bank up, down;
        up.Band(7, 12.0f);
        down.Band(7, -12.0f);
        EXPECT_NEAR(20.0 * std::log10(std::abs(up.Response(7, 1000.0))), 12.0, 0.05);
        // Cut has to mirror boost away from the centre as well, so the two responses are
        // multiplied on both sides of 1 kHz and must give 1.
        for (double f : {50.0, 700.0, 1000.0, 3000.0, 15000.0})
            EXPECT_NEAR(std::abs(up.Response(7, f) * down.Response(7, f)), 1.0, 1e-7) << f; // the gain is a float
        // And the bus itself, once the coefficients have glided: a 1 kHz sine
        // comes out 12 dB up.
        std::vector<float> bus(44100);
        for (size_t i = 0; i < bus.size(); ++i)
            bus[i] = 0.1f * static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * i / 44100.0));
        FilterBankRender(&up.b, bus.data(), static_cast<int32_t>(bus.size()));
        float peak = 0.0f;
        // Only the last 4100 samples count, about 93 cycles of the sine. With 44.1 samples per
        // cycle the highest sample lies at most some 0.02 dB under the true crest, well inside the
        // 0.1 dB tolerance.
        for (size_t i = 40000; i < bus.size(); ++i)
            peak = std::fmax(peak, std::fabs(bus[i]));
        EXPECT_NEAR(20.0 * std::log10(peak / 0.1), 12.0, 0.1);
    }
    {
        SCOPED_TRACE("widths: band 2's quality spans 1/11 to 11 times its base; shelves ignore it");
        Bank narrow, wide, base;
        narrow.Band(1, 6.0f, 1.0f);
        wide.Band(1, 6.0f, 0.0f);
        base.Band(1, 6.0f, 0.5f);
        // At the centre all give the full gain; an octave away the narrow band is flatter.
        const double atOctave[3] = {std::abs(narrow.Response(1, 250.0)), std::abs(base.Response(1, 250.0)),
                                    std::abs(wide.Response(1, 250.0))};
        // Quality 1 is the narrow end and 0 the wide one, so at 250 Hz the remaining boost must
        // grow from the first entry to the last.
        EXPECT_LT(atOctave[0], atOctave[1]);
        EXPECT_LT(atOctave[1], atOctave[2]);
        Bank s1, s2;
        s1.Band(13, 6.0f, 0.0f);
        s2.Band(13, 6.0f, 1.0f);
        // Opposite ends of the width range must yield the identical coefficient, since the last
        // band is a shelf.
        EXPECT_EQ(s1.b.targetNum0[13], s2.b.targetNum0[13]);
        EXPECT_NEAR(20.0 * std::log10(std::abs(s1.Response(13, 20000.0))), 6.0, 0.3);
    }
}

// A phaser with its parameter set kept beside it. The constructor fills the set but does not send
// it: a test changes the fields it cares about and then calls Set(), which sends all of them.
struct Phaser {
    PhaserModule p;
    PhaserParameters s;
    Phaser()
    {
        PhaserConstruct(&p);
        EXPECT_EQ(PhaserAllocate(&p, ModuleAllocation{}), 0);
        s.effectType = 6;
        s.center = 1000.0f;
        s.rate = 2.0f;
        s.depth = 1.0f;
        s.wet = 0.0f;
        s.dry = -400.0f;
    }
    ~Phaser() { PhaserRelease(&p); }
    void Set() { PhaserSetParameter(&p, &s, 0); }
};

TEST(PhaserModule, SweepStereoResonanceAndClear)
{
    {
        SCOPED_TRACE("depth 0: both channels at the centre");
        Phaser t;
        t.s.depth = 0.0f;
        t.Set();
        std::vector<float> in(4410, 0.5f), l(4410, 0.0f), r(4410, 0.0f);
        // The first two calls give the smoothed frequencies 4851 samples to arrive; the short
        // third call picks up the end values. The buffers must hold 4410 samples, the longest
        // call.
        PhaserRender(&t.p, in.data(), l.data(), r.data(), 441);
        PhaserRender(&t.p, in.data(), l.data(), r.data(), 4410);
        PhaserRender(&t.p, in.data(), l.data(), r.data(), 44); // settled: the targets are taken
        EXPECT_FLOAT_EQ(t.p.frequencyLeft, 1000.0f);
        EXPECT_FLOAT_EQ(t.p.frequencyRight, 1000.0f);
    }
    {
        SCOPED_TRACE("stereo 0.5: the right channel a quarter cycle behind");
        Phaser t;
        t.s.stereoDepth = 0.5f;
        t.Set();
        std::vector<float> in(1000, 0.1f), l(1000), r(1000);
        PhaserRender(&t.p, in.data(), l.data(), r.data(), 1000);
        const float phase = t.p.lfo.phase;
        float lag = phase - t.p.lfo.rightPhase;
        // Phases run from 0 to 8192 per cycle and wrap separately. With the left at 1000 and the
        // right at 7144 the difference is -6144, and adding 8192 gives the true lag of 2048, a
        // quarter cycle.
        if (lag < 0.0f)
            lag += 8192.0f;
        EXPECT_FLOAT_EQ(lag, 2048.0f);
        EXPECT_NEAR(t.p.lfo.valueRight, std::sin(2.0 * M_PI * (phase - 2048.0f) / 8192.0), 1e-3);
    }
    {
        SCOPED_TRACE("resonance 1.5 is held at 0.99 and the output stays bounded");
        Phaser t;
        t.s.resonance = 1.5f;
        t.s.effectType = 12;
        t.Set();
        // The input is a square wave with a period of 100 samples, 441 Hz, whose steps keep
        // exciting the feedback for the whole render.
        std::vector<float> in(44100), l(44100, 0.0f), r(44100, 0.0f);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = (i % 100) < 50 ? 0.5f : -0.5f;
        PhaserRender(&t.p, in.data(), l.data(), r.data(), 44100);
        EXPECT_EQ(t.p.resonanceCurrent, 0.99f);
        // The assertion stops at the first bad sample, so a runaway filter does not report
        // thousands of failures. A NaN fails through isfinite.
        for (float v : l)
            ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 100.0f);
    }
    {
        SCOPED_TRACE("thirteen zeros, spread out, clear the state once");
        Phaser t;
        t.Set();
        std::vector<float> in(40, 0.3f), l(40), r(40);
        // Zeros land at samples 0, 3, 6 up to 33, with 0.3 between them. The count must reach 12
        // all the same, so non-zero samples do not reset it.
        for (int32_t k = 0; k < 12; ++k)
            in[3 * k] = 0.0f;
        PhaserRender(&t.p, in.data(), l.data(), r.data(), 40);
        EXPECT_EQ(t.p.zeroCount, 12);
        EXPECT_NE(t.p.allpassOutLeft[0], 0.0);
        float zero = 0.0f, dummyL = 0.0f, dummyR = 0.0f;
        // This single zero is the thirteenth. It arrives in a separate call, so the count has to
        // survive between renders; reaching 13 clears the stages and starts the count again at 0.
        PhaserRender(&t.p, &zero, &dummyL, &dummyR, 1);
        EXPECT_EQ(t.p.zeroCount, 0);
        for (int32_t s = 0; s < 12; ++s)
            EXPECT_EQ(t.p.allpassOutLeft[s], 0.0);
    }
}

// The bank's coefficients glide only while sound passes: its first block,
// and a block after the bank has fallen silent, meet the bands as set.
TEST(FilterBankModule, CoefficientsGlideOnlyWhileTheBankSounds)
{
    Bank t;
    t.Band(7, 12.0f);
    std::vector<float> sine(64);
    // The render leaves its output in the buffer, so the sine has to be written afresh before each
    // use.
    const auto fill = [&] {
        for (size_t i = 0; i < sine.size(); ++i)
            sine[i] = 0.1f * std::sin(0.14f * static_cast<float>(i));
    };
    fill();
    FilterBankRender(&t.b, sine.data(), 64);
    EXPECT_EQ(t.b.num0[7], t.b.targetNum0[7]);
    t.Band(7, -12.0f);
    fill();
    FilterBankRender(&t.b, sine.data(), 64);
    EXPECT_NE(t.b.num0[7], t.b.targetNum0[7]) << "a change while sounding glides";
    // One second of zeros lets the filters ring out after the sine; the bank must count as silent
    // before the next change is made.
    std::vector<float> silence(44100, 0.0f);
    FilterBankRender(&t.b, silence.data(), static_cast<int32_t>(silence.size()));
    t.Band(7, 6.0f);
    std::vector<float> quiet(64, 0.0f);
    FilterBankRender(&t.b, quiet.data(), 64);
    EXPECT_EQ(t.b.num0[7], t.b.targetNum0[7]) << "a change over silence takes effect at once";
}

} // namespace
