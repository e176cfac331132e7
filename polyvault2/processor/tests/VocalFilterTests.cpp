// The vocal formant filter: vowel weights, the orbit of the point, the dry
// end, the published point and blocks without a usable rate.
#include "ModuleRig.h"

#include "VocalFilter.h"

using namespace mixertest;
using namespace Norvane::Polyvault;

namespace {

using Rig = ModuleRig<VocalFilter>;
using V = VocalFilter;

void SetVowels(Rig& rig, const float (&xy)[5][2])
{
    for (int k = 0; k < 5; ++k) {
        rig.Set(V::kVowel1X + k, xy[k][0]);
        rig.Set(V::kVowel1Y + k, xy[k][1]);
    }
}

constexpr float kDefaultVowels[5][2] = {{0.5f, 0.1f}, {0.7f, 0.3f}, {0.6f, 0.7f}, {0.4f, 0.7f}, {0.3f, 0.3f}};

} // namespace

TEST(VocalFilterTest, WeightsOnAVowelAndFarFromIt)
{
    Rig rig;
    rig.Set(V::kDryWet, 1.0f);
    // The point on vowel 1; the others at distance 1, where the weight is the floor.
    const float far[5][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
    SetVowels(rig, far);
    rig.Set(V::kCurrentX, 0.0f);
    rig.Set(V::kCurrentY, 0.0f);
    rig.Silence(32);
    const float sum = 1.0f + 4e-7f;
    EXPECT_FLOAT_EQ(rig.module.Weight(0), 1.0f / sum);
    for (int k = 1; k < 5; ++k)
        EXPECT_FLOAT_EQ(rig.module.Weight(k), 1e-7f / sum);
    // The smoothed weights and so the formants move there at 0.9 per block.
    EXPECT_FLOAT_EQ(rig.module.SmoothedWeight(0), 0.9f / sum);
    rig.Silence(32 * 40);
    EXPECT_NEAR(rig.module.Formant(0), 800.0f, 0.1f);
    EXPECT_NEAR(rig.module.Formant(4), 4950.0f, 0.1f);
}

TEST(VocalFilterTest, OrbitKeepsTheDistanceAndTheCentreStays)
{
    Rig rig;
    rig.Set(V::kDryWet, 1.0f);
    SetVowels(rig, kDefaultVowels);
    rig.Set(V::kLfoOn, 1.0f);
    rig.Set(V::kLfoRate, 1.0f);
    rig.Set(V::kCurrentX, 0.8f);
    rig.Set(V::kCurrentY, 0.5f);
    float minX = 1.0f, maxX = 0.0f;
    for (int b = 0; b < 1400; ++b) { // a second at 1 Hz
        rig.Silence(32);
        float x, y;
        ASSERT_TRUE(rig.module.GetPoint(&x, &y));
        ASSERT_NEAR(std::hypot(x - 0.5f, y - 0.5f), 0.3f, 1e-4f) << b;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
    }
    EXPECT_LT(minX, 0.21f); // all the way round
    EXPECT_GT(maxX, 0.79f);

    rig.Set(V::kCurrentX, 0.5f);
    rig.Set(V::kCurrentY, 0.5f);
    for (int b = 0; b < 100; ++b)
        rig.Silence(32);
    float x, y;
    rig.module.GetPoint(&x, &y);
    EXPECT_EQ(x, 0.5f);
    EXPECT_EQ(y, 0.5f);
}

TEST(VocalFilterTest, DryEndPassesTheInputAndTheWetEndFilters)
{
    const Stereo noise = Noise(4096, 0.5f);
    Rig rig;
    SetVowels(rig, kDefaultVowels);
    rig.Set(V::kCurrentX, 0.3f);
    rig.Set(V::kCurrentY, 0.6f);
    rig.Set(V::kResonance, 0.5f);
    rig.Set(V::kDryWet, 0.0f);
    for (int i = 0; i < 40; ++i)
        rig.Run(noise); // the dry/wet glides 1 % per block from 0.5
    const Stereo dry = rig.Run(noise);
    for (size_t i = 0; i < noise.size(); ++i)
        ASSERT_NEAR(dry.l[i], noise.l[i], 1e-5f) << i;

    rig.Set(V::kDryWet, 1.0f);
    for (int i = 0; i < 40; ++i)
        rig.Run(noise);
    EXPECT_NEAR(rig.module.SmoothedDryWet(), 1.0f, 1e-5f);
    const Stereo wet = rig.Run(noise);
    double difference = 0.0;
    for (size_t i = 0; i < noise.size(); ++i)
        difference += std::fabs(wet.l[i] - noise.l[i]);
    EXPECT_GT(difference / double(noise.size()), 0.05);
}

TEST(VocalFilterTest, RateFromTheBlockAndBlocksWithoutOne)
{
    Rig rig;
    rig.Set(V::kDryWet, 1.0f);
    SetVowels(rig, kDefaultVowels);
    rig.Set(V::kCurrentX, 0.4f);
    rig.Set(V::kCurrentY, 0.4f);
    const Stereo noise = Noise(2048, 0.5f);

    // No usable rate before any other: 44100 Hz.
    for (float bad : {0.0f, -1.0f, NAN, INFINITY}) {
        rig.block.sampleRate = bad;
        for (float v : rig.Run(noise).l)
            ASSERT_TRUE(std::isfinite(v)) << bad;
        EXPECT_EQ(rig.module.SampleRate(), 44100.0f);
    }
    EXPECT_FLOAT_EQ(rig.module.SmoothingFactor(), 0.9f);
    // A new rate recomputes everything; one without a rate keeps the last.
    rig.block.sampleRate = 48000.0f;
    rig.Run(noise);
    EXPECT_FLOAT_EQ(rig.module.SmoothingFactor(), 39690.0f / 48000.0f);
    rig.block.sampleRate = 0.0f;
    rig.Run(noise);
    EXPECT_EQ(rig.module.SampleRate(), 48000.0f);
    // Low rates: the smoothing does not overshoot and the bands stay stable.
    for (float low : {22050.0f, 8000.0f, 4000.0f}) {
        rig.block.sampleRate = low;
        const Stereo out = rig.Run(Noise(16384, 0.5f));
        EXPECT_LE(rig.module.SmoothingFactor(), 1.0f);
        for (float v : out.l) {
            ASSERT_TRUE(std::isfinite(v)) << low;
            ASSERT_LT(std::fabs(v), 50.0f) << low;
        }
    }
}

TEST(VocalFilterTest, PreparationSetsThePointFromItsParametersEvenAtZero)
{
    Rig rig;
    rig.Set(V::kDryWet, 1.0f);
    SetVowels(rig, kDefaultVowels);
    rig.Set(V::kLfoOn, 1.0f); // with a rate of 0 the point stands still
    rig.Set(V::kCurrentX, 0.0f);
    rig.Set(V::kCurrentY, 0.0f);
    for (int b = 0; b < 10; ++b)
        rig.Silence(32);
    float x, y;
    rig.module.GetPoint(&x, &y);
    EXPECT_NEAR(x, 0.0f, 1e-6f);
    EXPECT_NEAR(y, 0.0f, 1e-6f);
    EXPECT_NEAR(rig.module.Distance(), std::sqrt(0.5f), 1e-6f);
}
