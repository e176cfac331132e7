#include "VoiceTestKit.h"

#include "voice/NoiseSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Norvane::Orrery;
using namespace Norvane::Orrery::Test;

namespace {

// At 48 kHz the outputs are the generator's values themselves.
struct NoiseFixture {
    explicit NoiseFixture(float rate = 48000.0f) : scope(rate) { noise.InitNoise(pool.get()); }
    RateScope scope;
    std::unique_ptr<BufferPool> pool = std::make_unique<BufferPool>();
    CNoiseSource noise;
};

// The generator as an independent reference: x' = a x + c modulo 2^32.
float ReferenceWhite(uint32_t& seed)
{
    seed = static_cast<uint32_t>((uint64_t{seed} * 196314165u + 907633515u) & 0xffffffffu);
    return static_cast<float>(static_cast<int32_t>(seed)) / 2147483648.0f;
}

} // namespace

// From seed 0 the white output is the generator's sequence, the first value
// 907633515 / 2^31; the voice's seed gives another sequence.
TEST(NoiseSource, WhiteFollowsTheGeneratorFromItsSeed)
{
    for (const uint32_t seed : {0u, 10000000u}) {
        NoiseFixture f;
        f.noise.SetSeed(seed);
        const float* out = f.noise.AcquireNoiseOutput(CNoiseSource::kWhite)->buffer->s;
        uint32_t ref = seed;
        for (int block = 0; block < 3; ++block) {
            f.noise.RenderNoise(-1);
            for (int k = 0; k < kBlock; ++k)
                ASSERT_FLOAT_EQ(out[k], ReferenceWhite(ref)) << seed << " " << block << " " << k;
        }
        if (seed == 0) {
            NoiseFixture g;
            const float* first = g.noise.AcquireNoiseOutput(CNoiseSource::kWhite)->buffer->s;
            g.noise.RenderNoise(-1);
            EXPECT_NEAR(first[0], 0.42265f, 1e-5f);
        }
    }
}

// Gain is the product of main-list entries (value x amount), times the
// voice's list for the engine-wide instance; an empty list gives 1 and a zero
// source silences the output.
TEST(NoiseSource, GainIsTheProductOfItsLists)
{
    struct Case {
        float main;    // NaN: no main entry
        float voice;   // NaN: no voice entry
        int32_t index; // render index
        float expected;
    };
    const float none = std::nanf("");
    const Case cases[] = {
        {none, none, -1, 1.0f},  {0.5f, none, -1, 0.5f}, {0.5f, 0.25f, 3, 0.125f},
        {0.5f, 0.25f, -1, 0.5f}, {0.5f, 0.25f, 4, 0.5f}, {0.0f, none, -1, 0.0f},
    };
    for (const Case& c : cases) {
        NoiseFixture f;
        Source main(kSourceControl, c.main), voice(kSourceControl, c.voice);
        if (!std::isnan(c.main)) {
            ASSERT_EQ(f.noise.AddGainInput(&main.signal, 7, -1), 0);
            f.noise.SetGainAmount(7, 1.0f, -1);
        }
        if (!std::isnan(c.voice)) {
            ASSERT_EQ(f.noise.AddGainInput(&voice.signal, 8, 3), 0);
            f.noise.SetGainAmount(8, 1.0f, 3);
        }
        const float* out = f.noise.AcquireNoiseOutput(CNoiseSource::kWhite)->buffer->s;
        f.noise.RenderNoise(c.index);
        EXPECT_FLOAT_EQ(f.noise.Gain(), c.expected) << c.main << " " << c.voice << " " << c.index;
        uint32_t ref = 0;
        EXPECT_FLOAT_EQ(out[0], ReferenceWhite(ref) * c.expected);
        if (c.expected == 0.0f) {
            for (int k = 0; k < kBlock; ++k)
                EXPECT_EQ(out[k], 0.0f);
        }
    }
    // The list of four keeps at most three entries in use; an out-of-range voice index is refused.
    NoiseFixture f;
    Source s(kSourceControl, 1.0f);
    EXPECT_EQ(f.noise.AddGainInput(&s.signal, 1, -1), 0);
    EXPECT_EQ(f.noise.AddGainInput(&s.signal, 2, -1), 0);
    EXPECT_EQ(f.noise.AddGainInput(&s.signal, 3, -1), 0);
    EXPECT_EQ(f.noise.AddGainInput(&s.signal, 4, -1), 1);
    EXPECT_EQ(f.noise.AddGainInput(&s.signal, 4, 32), 1);
}

// A pink-only connection makes the source active and leaves white untouched;
// pink noise has more power low than high (about -3 dB per octave).
TEST(NoiseSource, PinkOnlyConnectionAndSpectralTilt)
{
    NoiseFixture f;
    const float* pink = f.noise.AcquireNoiseOutput(CNoiseSource::kPink)->buffer->s;
    EXPECT_TRUE(f.noise.Active());
    EXPECT_EQ(f.noise.WhiteOutput().signal.buffer, nullptr);
    // Power of a first difference against the power of the signal: for white
    // noise about 2, for pink noise much less.
    double power = 0.0, diffPower = 0.0;
    float previous = 0.0f;
    const int blocks = 4000;
    for (int b = 0; b < blocks; ++b) {
        f.noise.RenderNoise(-1);
        for (int k = 0; k < kBlock; ++k) {
            power += double(pink[k]) * pink[k];
            diffPower += double(pink[k] - previous) * (pink[k] - previous);
            previous = pink[k];
        }
    }
    const double rms = std::sqrt(power / (blocks * kBlock));
    EXPECT_GT(rms, 0.05);
    EXPECT_LT(rms, 0.5);
    EXPECT_LT(diffPower / power, 1.0);

    // Pink mode: the first output carries pink noise drawn from the same
    // generator, and the two outputs together draw 64 steps a block.
    NoiseFixture g;
    g.noise.SetFirstOutputPink(true);
    const float* first = g.noise.AcquireNoiseOutput(CNoiseSource::kWhite)->buffer->s;
    g.noise.RenderNoise(-1);
    uint32_t ref = 0;
    const float w = ReferenceWhite(ref);
    const float s4 = 0.5329522f * w, s3 = 0.3104856f * w, s2 = 0.153852f * w, s1 = 0.0750759f * w, s0 = 0.00555179f * w,
                s5 = -0.016898f * w;
    EXPECT_NEAR(first[0], (s0 + s1 + s2 + s3 + s4 + s5) * 0.25f + 0.13405f * w, 1e-6f);
}

// Releasing the last connection makes the source inactive and clears the
// outputs once; the buffers return to the pool; an empty pool leaves the
// source unconnected and its render harmless.
TEST(NoiseSource, ReleaseAndEmptyPool)
{
    NoiseFixture f;
    const int free = f.pool->FreeCount();
    f.noise.AcquireNoiseOutput(CNoiseSource::kWhite);
    f.noise.AcquireNoiseOutput(CNoiseSource::kWhite);
    f.noise.AcquireNoiseOutput(CNoiseSource::kPink);
    EXPECT_EQ(f.pool->FreeCount(), free - 2);
    f.noise.ReleaseNoiseOutput(CNoiseSource::kWhite);
    f.noise.ReleaseNoiseOutput(CNoiseSource::kPink);
    EXPECT_TRUE(f.noise.Active());
    f.noise.ReleaseNoiseOutput(CNoiseSource::kWhite);
    EXPECT_FALSE(f.noise.Active());
    EXPECT_EQ(f.pool->FreeCount(), free);
    f.noise.ReleaseNoiseOutput(CNoiseSource::kWhite); // extra release: no effect
    EXPECT_EQ(f.pool->FreeCount(), free);
    f.noise.RenderNoise(-1);

    EXPECT_EQ(f.noise.AcquireNoiseOutput(5), nullptr);
    std::vector<BlockBuffer*> taken;
    while (BlockBuffer* b = f.pool->Take())
        taken.push_back(b);
    EXPECT_EQ(f.noise.AcquireNoiseOutput(CNoiseSource::kWhite), nullptr);
    EXPECT_FALSE(f.noise.Active());
    f.noise.RenderNoise(-1);
    for (BlockBuffer* b : taken)
        f.pool->Give(b);
}

// Through a band of fixed Hz (a one-pole low-pass at 1 kHz) white and pink
// noise sound as loud at every rate as at 48 kHz.
TEST(NoiseSource, FilteredNoiseHasTheSameLevelAtEveryRate)
{
    for (const bool pink : {false, true}) {
        double at48 = 0.0;
        for (const float rate : {48000.0f, 44100.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f}) {
            NoiseFixture f(rate);
            f.noise.SetFirstOutputPink(pink);
            const float* out = f.noise.AcquireNoiseOutput(CNoiseSource::kWhite)->buffer->s;
            const double pole = std::exp(-2.0 * M_PI * 1000.0 / rate);
            double y = 0.0, power = 0.0;
            const int blocks = static_cast<int>(rate * 4.0 / kBlock);
            for (int b = 0; b < blocks; ++b) {
                f.noise.RenderNoise(-1);
                for (int k = 0; k < kBlock; ++k) {
                    y = pole * y + (1.0 - pole) * out[k];
                    power += y * y;
                }
            }
            const double level = 10.0 * std::log10(power / (blocks * kBlock));
            if (rate == 48000.0f)
                at48 = level;
            EXPECT_NEAR(level, at48, 0.5) << (pink ? "pink " : "white ") << rate;
        }
    }
}
