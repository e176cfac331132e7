// The formant filter, driven directly with an input record.
#include "engine/EngineModules.h"
#include "engine/EngineParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace Norvane::Pelloran;

// A module with only voice 0 connected. Samples and data words lie in parallel buffers, both
// entered after the history, and the module holds pointers into this object, so it must not be
// copied or moved.
struct Formant {
    FormantModule m;
    std::vector<float> buffer = std::vector<float>(kHistoryAt44k + kBlock, 0.0f);
    std::vector<int32_t> words = std::vector<int32_t>(kHistoryAt44k + kBlock, 0);
    VoiceSignal in;
    const VoiceSignal* audio[kVoices] = {};
    FormantParameters p;
    Formant()
    {
        FormantConstruct(&m);
        EXPECT_EQ(FormantAllocate(&m, ModuleAllocation{}), 0);
        in.samples = buffer.data() + kHistoryAt44k;
        in.data = words.data() + kHistoryAt44k;
        in.historyLength = kHistoryAt44k;
        in.blockSize = kBlock;
        audio[0] = &in;
        m.audioInput = audio;
        m.active = 1;
        m.voiceState[0] = 16;
    }
    ~Formant() { FormantRelease(&m); }
    void Vowel(float v)
    {
        p.vowel = v;
        FormantSetParameter(&m, &p, 137);
    }
    const float* Out() const { return m.signals[0].samples; }
};

TEST(FormantModule, FlatBandsPassTheInput)
{
    Formant f;
    for (int32_t b = 0; b < 4; ++b) {
        // Command 135 sets one band at a time, chosen by p.band, so four calls are needed to
        // flatten the whole filter.
        f.p.band = b;
        f.p.frequency = 1000.0f;
        f.p.gain = 0.0f;
        f.p.resonance = 5.0f;
        FormantSetParameter(&f.m, &f.p, 135);
    }
    for (int32_t block = 0; block < 4; ++block) {
        for (int32_t i = 0; i < kBlock; ++i)
            f.in.samples[i] = std::sin(0.2f * static_cast<float>(block * kBlock + i));
        FormantRender(&f.m);
        // Output and input are compared at the same index and exactly: flat bands add neither
        // delay nor rounding.
        for (int32_t i = 0; i < kBlock; ++i)
            ASSERT_EQ(f.Out()[i], f.in.samples[i]);
    }
}

TEST(FormantModule, VowelsSelectTheirColumnAndStayInTheTable)
{
    struct Case {
        float vowel;
        int32_t index;
        float band1Frequency;
    };
    // Each fifth of the range 0 to 1 selects a column: 0.1 gives 0, 0.2 gives 1, 0.8 gives 4. A
    // full 1.0 would land on a sixth column and is held at 4, as are 7.5 and NaN; negative values
    // are held at 0.
    const Case cases[] = {{0.2f, 1, 410.0f},  {0.4f, 2, 2430.0f}, {0.6f, 3, 400.0f},
                          {0.8f, 4, 150.0f},  {1.0f, 4, 150.0f},  {0.1f, 0, 980.0f},
                          {-3.0f, 0, 980.0f}, {7.5f, 4, 150.0f},  {NAN, 4, 150.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vowel);
        Formant f;
        f.Vowel(0.5f); // a change, so the next one loads too
        f.Vowel(c.vowel);
        EXPECT_EQ(f.m.vowelIndex, c.index);
        EXPECT_EQ(f.m.bandFrequency[0], c.band1Frequency);
    }
}

TEST(FormantModule, ABellBoostsItsCentreAndAZeroGainBandStops)
{
    Formant f;
    f.p.band = 1;
    f.p.frequency = 1000.0f;
    f.p.gain = 12.0f;
    f.p.resonance = 2.0f;
    FormantSetParameter(&f.m, &f.p, 135);
    // The phase runs on across blocks, since a jump at a block border would add clicks to the
    // measured peak.
    double phase = 0.0;
    float peak = 0.0f;
    for (int32_t block = 0; block < 200; ++block) {
        for (int32_t i = 0; i < kBlock; ++i) {
            f.in.samples[i] = 0.1f * static_cast<float>(std::sin(phase));
            phase += 2.0 * M_PI * 1000.0 / 44100.0;
        }
        FormantRender(&f.m);
        // The peak is taken from the last 49 blocks only, after the bell has settled. With 12 dB
        // of gain the 0.1 sine should reach about 0.398.
        if (block > 150)
            for (int32_t i = 0; i < kBlock; ++i)
                peak = std::fmax(peak, std::fabs(f.Out()[i]));
    }
    EXPECT_NEAR(20.0 * std::log10(peak / 0.1), 12.0, 0.1);
    // To 0 dB: processed once more towards the identity, then skipped.
    f.p.gain = 0.0f;
    FormantSetParameter(&f.m, &f.p, 135);
    EXPECT_EQ(f.m.bandDue[1][0], 1);
    FormantRender(&f.m);
    // The due flag falls after that one render, with the target already at an exact pass-through.
    EXPECT_EQ(f.m.bandDue[1][0], 0);
    EXPECT_EQ(f.m.target[1][0][2], 1.0);
}

} // namespace
