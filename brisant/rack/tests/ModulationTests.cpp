/*
 * Checks the modulation effects of the rack against values worked out by hand. The first test
 * calls the table and delay-line reads directly. The others take a RackFixture, place parameters
 * through the mappers, initialise one module on its slot's record and run it in blocks of 32
 * frames. They then compare the module's public state or its output with the expected figure.
 * Smoothed values need many blocks before they can be compared, so the order is set, run, then
 * check.
 */
#include "Modulation.h"
#include "RackFixture.h"
#include "RackTables.h"

#include "ModulePools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace Norvane::Reed {
namespace {

using namespace Testing;

// Slots pick a record in the program block and are not the type numbers that Module and ModuleWord
// take: the phaser's record is slot 6, its messages go to type 40.
constexpr int kPhaserSlot = 6;
constexpr int kChorusSlot = 12;
constexpr int kFlangerSlot = 13;
constexpr int kPitchSlot = 15;

TEST(RackTables, FactorTableAndDelayReads)
{
    struct Case {
        float x, factor;
    };
    // Twelve steps double the factor, so 192 gives 2^16 = 65536. Past the ends the power law
    // stops: 193 gives 65534.88, and -121 stays just above the 1/1024 of -120. The tolerance is
    // relative, as the factors span eight decades.
    for (const Case c : {Case{0.0f, 1.0f}, Case{12.0f, 2.0f}, Case{-12.0f, 0.5f}, Case{192.0f, 65536.0f},
                         Case{193.0f, 65534.88f}, Case{-121.0f, 0.000977f}, Case{-120.0f, 0.0009765625f}})
        EXPECT_NEAR(TableFactor(c.x), c.factor, 1e-4f * c.factor) << c.x;
    // Between two entries the table interpolates linearly.
    EXPECT_NEAR(TableFactor(0.5f), 0.5f * (1.0f + std::pow(2.0f, 1.0f / 12.0f)), 1e-6f);

    // Each sample holds its own index, so a read returns the place it was taken from.
    float line[16];
    for (int i = 0; i < 16; ++i)
        line[i] = static_cast<float>(i);
    // newest sample at index 12; a delay of 2.25 samples.
    EXPECT_FLOAT_EQ(ReadDelay(4, line, 12, 2.25f, nullptr), 10.0f);
    // Modes 2 and 7 interpolate, 12 - 2.25 = 9.75, while mode 4 above drops the fraction and lands
    // on 10.
    EXPECT_FLOAT_EQ(ReadDelay(2, line, 12, 2.25f, nullptr), 9.75f);
    EXPECT_FLOAT_EQ(ReadDelay(7, line, 12, 2.25f, nullptr), 9.75f);
    // The three-point read delays by one sample more: exact on a ramp.
    EXPECT_NEAR(ReadDelay(3, line, 12, 2.25f, nullptr), 8.75f, 1e-5f);
    EXPECT_NEAR(ReadDelay(3, line, 12, 2.0f, nullptr), 9.0f, 1e-6f);
    // The all-pass read needs its last output. A fraction of 0.25 gives the weight 0.75 / 1.25 =
    // 0.6, so 9 moves to 9.6, which is stored for the next read.
    float state = 9.0f;
    const float allPass = ReadDelay(1, line, 12, 2.25f, &state);
    EXPECT_NEAR(allPass, 9.0f + (0.75f / 1.25f) * (10.0f - 9.0f), 1e-5f);
    EXPECT_EQ(state, allPass);
}

TEST(RackFlanger, SlowRateDecaysAndResonanceMapsToFeedback)
{
    EXPECT_FLOAT_EQ(Flanger::FeedbackGain(0.5f), 0.0f);
    EXPECT_FLOAT_EQ(Flanger::FeedbackGain(1.0f), 0.95f);
    // The ring grows with the rate: 2048 x 192000 / 44100 = 8916.46, taken up to 8917.
    EXPECT_EQ(Flanger::RingLength(44100.0f), 2048);
    EXPECT_EQ(Flanger::RingLength(192000.0f), 8917);

    RackFixture rig;
    rig.Host(21, 0.5f);
    rig.Host(22, 0.5f);
    rig.Host(23, 1.0f); // resonance 1
    Flanger flanger;
    flanger.Initialise(rig.Record(kFlangerSlot), 0, &rig.Globals());
    std::vector<float> in = Sine(32 * 300, 0.2f, 220.0f, 44100.0f), outL, outR;
    RunBlocks(flanger, in, in, outL, outR);
    EXPECT_NEAR(Flanger::FeedbackGain(flanger.resonance), 0.95f, 1e-3f);
    for (float v : outL)
        ASSERT_TRUE(std::isfinite(v));
    // Below 0.01 Hz the sweep stops and f falls by 0.999 per frame.
    rig.Module(91, 3, 0.005f);
    const float f = flanger.phase;
    // A value near zero would pass the decay check without decaying. From 1e-3, 32 frames take off
    // about 3e-5, well above the 1e-6 tolerance.
    ASSERT_GT(std::fabs(f), 1e-3f);
    float in32[32] = {}, o[2][32];
    flanger.Process(in32, in32, o[0], o[1]);
    EXPECT_NEAR(flanger.phase, f * std::pow(0.999f, 32.0f), 1e-6f);
}

TEST(RackPhaser, CentreFrequencySyncAndMissingBuffer)
{
    RackFixture rig;
    // Without depth the sweep has no width, so both channels must sit at the centre of 520 Hz.
    rig.Host(27, 0.0f); // depth 0
    Phaser phaser;
    phaser.Initialise(rig.Record(kPhaserSlot), 0, &rig.Globals());
    std::vector<float> in = Sine(32 * 50, 0.2f, 220.0f, 44100.0f), outL, outR;
    RunBlocks(phaser, in, in, outL, outR);
    EXPECT_NEAR(phaser.frequencies[0], 520.0f, 1e-3f);
    EXPECT_NEAR(phaser.frequencies[1], 520.0f, 1e-3f);

    // 120 beats per minute are 2 per second. A negative ratio divides, 2 / 4 = 0.5, and a positive
    // one multiplies, 2 x 2 = 4.
    EXPECT_FLOAT_EQ(Phaser::SyncedRate(-4.0f, 120.0f), 0.5f);
    EXPECT_FLOAT_EQ(Phaser::SyncedRate(2.0f, 120.0f), 4.0f);
    // Through the module mapper: sync index 12 is the ratio -4.
    rig.Globals().tempo = 120.0f;
    rig.ModuleWord(40, 8, 12);
    rig.ModuleWord(40, 14, 1);
    float in32[32] = {}, o[2][32];
    phaser.Process(in32, in32, o[0], o[1]);
    EXPECT_FLOAT_EQ(phaser.rates[0], 0.5f);

    // One absent input is enough to raise the error status, even with both outputs present.
    phaser.Process(in32, nullptr, o[0], o[1]);
    EXPECT_EQ(rig.Globals().errorStatus, Phaser::kMissingBuffer);
}

TEST(RackChorus, SingleVoiceWithoutModulationIsAPlainDelay)
{
    RackFixture rig;
    rig.Host(13, 0.0f); // one voice
    rig.Host(15, 0.0f); // amount 0
    rig.Host(17, 0.0f); // width 0
    rig.Host(18, 0.4f); // delay
    uint8_t* record = rig.Record(kChorusSlot);
    // Level and delay are read back from the record, so the expectations follow what the mapper
    // wrote.
    const float level = RackFixture::AsFloatWord(record, 10);
    const float seconds = RackFixture::AsFloatWord(record, 9);
    const uint32_t before = rig.Globals().delayMemory->BlocksInUse();
    Chorus chorus;
    ASSERT_TRUE(chorus.Initialise(record, 0, &rig.Globals()));
    EXPECT_EQ(rig.Globals().delayMemory->BlocksInUse(), before + 2 * Chorus::kLineBlocks);
    std::vector<float> silence(32 * 2000, 0.0f), outL, outR;
    RunBlocks(chorus, silence, silence, outL, outR); // the 20 ms smoothing settles
    // 3200 frames, about 73 ms, must outlast the delay or the impulse would never come out.
    std::vector<float> impulse(32 * 100, 0.0f);
    impulse[0] = 1.0f;
    RunBlocks(chorus, impulse, impulse, outL, outR);
    const float n = seconds * 44100.0f;
    const size_t at = static_cast<size_t>(std::max_element(outL.begin(), outL.end()) - outL.begin());
    EXPECT_NEAR(static_cast<float>(at), n + 1.0f, 1.0f);
    float sum = 0.0f;
    for (float v : outL)
        sum += v;
    // Interpolation can spread the impulse over neighbouring frames, so the sum shows the level
    // where the peak alone would not.
    EXPECT_NEAR(sum, level, 1e-3f);
    EXPECT_EQ(outL, outR);
    chorus.Release();
    EXPECT_EQ(rig.Globals().delayMemory->BlocksInUse(), before);
}

TEST(RackPitchChorus, WindowLengthsAndUnitRatio)
{
    // The lengths grow by ratio, 256 x 16^w at these points: half way gives 1024, not the mean of
    // the ends.
    EXPECT_EQ(PitchChorus::WindowLength(1.0f), 4096);
    EXPECT_EQ(PitchChorus::WindowLength(0.0f), 256);
    EXPECT_EQ(PitchChorus::WindowLength(0.5f), 1024);

    RackFixture rig;
    rig.Host(59, 0.0f); // detune 0 cents: ratio 1
    rig.Host(60, 0.5f);
    rig.Host(62, 0.0f); // window 0
    PitchChorus chorus;
    chorus.Initialise(rig.Record(kPitchSlot), 0, &rig.Globals());
    std::vector<float> in = Sine(32 * 400, 0.2f, 330.0f, 44100.0f), outL, outR;
    RunBlocks(chorus, in, in, outL, outR);
    EXPECT_EQ(chorus.length, 256);
    // At ratio 1 the taps keep their distance from the writer.
    const int32_t gap = (static_cast<int32_t>(chorus.read[0]) - chorus.write) & 255;
    // 320 frames carry the writer past the end of the 256-sample ring, so the masked distance is
    // tested across the wrap. A read at 10 and a write at 250 give -240 & 255 = 16.
    std::vector<float> more = Sine(32 * 10, 0.2f, 330.0f, 44100.0f);
    RunBlocks(chorus, more, more, outL, outR);
    EXPECT_EQ((static_cast<int32_t>(chorus.read[0]) - chorus.write) & 255, gap);
    EXPECT_EQ(outL, outR);
}

} // namespace
} // namespace Norvane::Reed
