// One block of audio through the mixer: gain and pan laws, sends before and
// after the fader, bus returns, the master sum, ramps, meters, the output
// fader with the loading and panic flags, and blocks of any length.
#include "TestSupport.h"

#include "PolyvaultParameters.h"

#include <cmath>

using namespace mixertest;
using namespace Norvane::Polyvault;

namespace {

constexpr float kSqrt2 = 1.4142135f;

// A started mixer. A tempo of 0 skips the master stage (it needs a tempo),
// so the output is the master sum times the fader level.
struct MixFixture : ::testing::Test {
    PolyvaultProcessor engine;
    Host host{&engine};
    void SetUp() override { ASSERT_TRUE(host.Start(44100.0f)); }
    void WithoutMasterStage() { host.mTempo = 0.0f; }
};

float GainOf(PolyvaultProcessor& engine, float position)
{
    return engine.PositionToGain(position);
}

} // namespace

TEST_F(MixFixture, PositionToGain)
{
    const struct {
        float position;
        float gain;
        float tolerance;
    } kCases[] = {
        {0.0f, 0.0f, 0.0f},           // exactly silent, not -70 dB
        {kUnity, 1.0f, 2e-6f},        // 0 dB
        {1.0f, 1.9952623f, 2e-6f},    // +6 dB
        {0.5f, 0.11988f, 1e-5f},      // -18.43 dB
        {0.75f, 0.45533f, 1e-5f},     // -6.83 dB
        {0.95f, 1.15147f, 1e-5f},     // +1.23 dB
        {1e-6f, 0.000316f, 0.00001f}, // -70 dB just above 0
        {1.5f, 1.9952623f, 2e-6f},    // beyond the knob: its end
        {-0.5f, 0.0f, 0.0f},          {NAN, 0.0f, 0.0f},
    };
    for (const auto& c : kCases)
        EXPECT_NEAR(GainOf(engine, c.position), c.gain, c.tolerance) << c.position;
}

TEST_F(MixFixture, SettingsReachTheMixingState)
{
    PolyvaultEffectsProcessor& fx = engine.Effects();
    host.Set(kSlot1Send1PrePost, 0.49f);
    EXPECT_EQ(fx.mPrePost[0][0], 0);
    host.Set(kSlot1Send1PrePost, 0.5f);
    EXPECT_EQ(fx.mPrePost[0][0], 1);
    host.Set(kSlot2Send2PrePost, 0.2f);
    EXPECT_EQ(fx.mPrePost[1][1], 0);
    host.Set(kSlot2Gain, 1.0f);
    EXPECT_NEAR(fx.mSlotGainTarget[1], 1.9952623f, 2e-6f);
    host.Set(kSlot2Pan, 0.25f);
    EXPECT_EQ(fx.mSlotPan[1], 0.25f);
    host.Set(kSlot2Pan, 7.0f); // outside the knob: kept inside the pan law's domain
    EXPECT_EQ(fx.mSlotPan[1], 1.0f);
    host.Set(kSlot2Pan, NAN);
    EXPECT_EQ(fx.mSlotPan[1], 0.5f);
    host.Set(kSlot1Send2, 0.3f);
    EXPECT_EQ(fx.mSendLevel[0][1], 0.3f);
    host.Set(kSlot1Send2, NAN);
    EXPECT_EQ(fx.mSendLevel[0][1], 0.0f);
    host.Set(kSend2Gain, kUnity);
    EXPECT_NEAR(fx.mReturnGain[1], 1.0f, 2e-6f);
    host.Set(kMasterVolume, 0.75f);
    EXPECT_NEAR(engine.MasterGain(), 0.45533f, 1e-5f);
    // Module parameters, meters and the fader values are stored only.
    host.Set(40, 0.9f);
    host.Set(209, 0.4f);
    EXPECT_EQ(host.Get(40), 0.9f);
    EXPECT_EQ(host.Get(209), 0.4f);
    // The vocal filter position mirrors.
    host.Set(kSend1VocalX, 0.3f);
    host.Set(kSend2VocalY, 0.6f);
    EXPECT_EQ(host.Get(82), 0.3f);
    EXPECT_EQ(host.Get(175), 0.6f);
}

// Constant inputs with the master stage skipped: the output is the master sum.
TEST_F(MixFixture, MasterSumOfSlotsAndBusesOnceSettled)
{
    WithoutMasterStage();
    const float a = 0.25f, b = -0.5f;
    const struct {
        float gain1, pan1, gain2, pan2;
        float send11, send12, send21, send22; // [slot][bus]
        float prepost11, prepost21;           // slot 1 and 2 taps for bus 1
        float return1, return2;
    } kCases[] = {
        {kUnity, 0.5f, kUnity, 0.5f, 0, 0, 0, 0, 1, 1, kUnity, kUnity},
        {kUnity, 0.0f, kUnity, 1.0f, 0, 0, 0, 0, 1, 1, kUnity, kUnity},
        {1.0f, 0.25f, 0.5f, 0.8f, 0, 0, 0, 0, 1, 1, kUnity, kUnity},
        {kUnity, 0.5f, 0.0f, 0.5f, 1, 0, 0, 0, 1, 1, kUnity, kUnity},  // post send of slot 1 to bus 1
        {0.0f, 0.5f, 0.0f, 0.5f, 1, 0, 0.5f, 0, 0, 0, kUnity, kUnity}, // pre sends still feed with the gains at 0
        {0.0f, 0.5f, kUnity, 0.3f, 0.4f, 0.7f, 0.2f, 0.9f, 0, 1, 0.8f, 0.6f},
    };
    for (const auto& c : kCases) {
        host.Set(kSlot1Gain, c.gain1);
        host.Set(kSlot1Pan, c.pan1);
        host.Set(kSlot2Gain, c.gain2);
        host.Set(kSlot2Pan, c.pan2);
        host.Set(kSlot1Send1, c.send11);
        host.Set(kSlot1Send2, c.send12);
        host.Set(kSlot2Send1, c.send21);
        host.Set(kSlot2Send2, c.send22);
        host.Set(kSlot1Send1PrePost, c.prepost11);
        host.Set(kSlot2Send1PrePost, c.prepost21);
        host.Set(kSend1Gain, c.return1);
        host.Set(kSend2Gain, c.return2);
        const Stereo in1(44100, a), in2(44100, b);
        host.Render(&in1, &in2, 44100);
        Stereo out;
        host.Run(32, &in1, &in2, &out);

        const float g1 = GainOf(engine, c.gain1), g2 = GainOf(engine, c.gain2);
        const float post1[2] = {a * g1 * std::sqrt(1 - c.pan1), a * g1 * std::sqrt(c.pan1)};
        const float post2[2] = {b * g2 * std::sqrt(1 - c.pan2), b * g2 * std::sqrt(c.pan2)};
        for (int ch = 0; ch < 2; ++ch) {
            const float src1bus1 = c.prepost11 != 0 ? post1[ch] : a;
            const float src2bus1 = c.prepost21 != 0 ? post2[ch] : b;
            const float bus1 = src1bus1 * c.send11 + src2bus1 * c.send21;
            const float bus2 = post1[ch] * c.send12 + post2[ch] * c.send22;
            const float returns = bus1 * GainOf(engine, c.return1) + bus2 * GainOf(engine, c.return2);
            const float expected = kSqrt2 * returns + 2.0f * (post1[ch] + post2[ch]);
            const std::vector<float>& o = ch == 0 ? out.l : out.r;
            EXPECT_NEAR(o[0], expected, 2e-6f) << "case " << (&c - kCases) << " channel " << ch;
            EXPECT_NEAR(o[31], expected, 2e-6f);
        }
    }
}

TEST_F(MixFixture, UnityMixEntersTheMasterAtRootTwoTimesTheSum)
{
    WithoutMasterStage();
    host.SetUnityMix();
    host.Settle();
    const Stereo s1 = Sine(512, 440.0, 44100.0, 0.3f), s2 = Sine(512, 1234.0, 44100.0, 0.2f);
    const Stereo out = host.Render(&s1, &s2, 512);
    for (size_t i = 0; i < 512; ++i)
        ASSERT_NEAR(out.l[i], kSqrt2 * (s1.l[i] + s2.l[i]), 2e-6f) << i;
}

TEST_F(MixFixture, SlotGainRampsByAtMostOneStepPerBlockLinearlyInside)
{
    PolyvaultEffectsProcessor& fx = engine.Effects();
    host.Settle(32); // after the start the strips stand at their settings at once
    fx.mSlotGainTarget[0] = 0.0f;
    fx.mSlotGain[0] = 0.0f;
    fx.mSlotPanGain[0][0] = fx.mSlotPanGain[0][1] = std::sqrt(0.5f);
    fx.mSlotGainTarget[0] = 1.0f;
    int blocks = 0;
    while (fx.mSlotGain[0] < 1.0f && blocks < 1000) {
        const float g = fx.mSlotGain[0];
        for (int i = 0; i < 32; ++i)
            fx.Channel(PolyvaultEffectsProcessor::kSlot1Input, 0)[i] = 1.0f;
        fx.ProcessBlock(BlockRecord{120.0f, 44100.0f, 32});
        ++blocks;
        const float g2 = fx.mSlotGain[0];
        EXPECT_LE(g2 - g, 0.014512472f + 1e-7f);
        const float* post = fx.Channel(PolyvaultEffectsProcessor::kSlot1Post, 0);
        const float a = g * std::sqrt(0.5f), b = g2 * std::sqrt(0.5f);
        for (int k = 0; k < 32; ++k)
            ASSERT_NEAR(post[k], a + static_cast<float>(k) * (b - a) / 32.0f, 1e-6f);
    }
    EXPECT_EQ(blocks, 69); // about 50 ms at 44100 Hz
    EXPECT_EQ(fx.mSlotGain[0], 1.0f);
}

TEST_F(MixFixture, PanLawOnceSettled)
{
    PolyvaultEffectsProcessor& fx = engine.Effects();
    const struct {
        float pan, left, right;
    } kCases[] = {{0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 1.0f}, {0.5f, 0.70710677f, 0.70710677f}, {0.25f, 0.8660254f, 0.5f}};
    for (const auto& c : kCases) {
        host.Set(kSlot1Gain, kUnity);
        host.Set(kSlot1Pan, c.pan);
        const Stereo one(44100, 1.0f);
        host.Render(&one, nullptr, 4410);
        EXPECT_NEAR(fx.Channel(PolyvaultEffectsProcessor::kSlot1Post, 0)[31], c.left, 2e-6f) << c.pan;
        EXPECT_NEAR(fx.Channel(PolyvaultEffectsProcessor::kSlot1Post, 1)[31], c.right, 2e-6f) << c.pan;
    }
}

TEST_F(MixFixture, MetersAreReportedRiseAtOnceAndFallTwentyDecibelsInOnePointSevenSeconds)
{
    host.Set(kSlot1Gain, kUnity);
    host.Set(kSlot1Pan, 0.0f);
    host.Set(kSlot1Send1, 1.0f);
    host.Set(kSlot2Send2, 1.0f);
    host.Set(kMasterVolume, kUnity);
    host.Set(200, 0.7f); // overwritten by the next block
    Stereo in(44100);
    for (size_t i = 0; i < in.size(); ++i)
        in.l[i] = 0.5f;
    host.Render(&in, nullptr, 4410);
    EXPECT_NEAR(host.Get(202), 0.5f, 1e-6f); // meter 7: slot 1 post-fader left
    EXPECT_EQ(host.Get(203), 0.0f);          // meter 8: right, panned away
    EXPECT_NEAR(host.Get(198), 0.5f, 1e-6f); // meter 3: bus 1 output left
    EXPECT_EQ(host.Get(200), 0.0f);          // meter 5: bus 2 carries slot 2 only
    EXPECT_GT(host.Get(196), 0.0f);          // meter 1: master left
    EXPECT_EQ(host.Get(205), 0.0f);

    host.Render(nullptr, nullptr, static_cast<size_t>(1.7 * 44100));
    EXPECT_NEAR(host.Get(202), 0.05f, 0.001f);
    // A new peak shows at once.
    Stereo spike(32);
    spike.l[31] = 0.9f;
    host.Run(32, &spike, nullptr, nullptr);
    EXPECT_NEAR(host.Get(202), 0.9f, 1e-6f);
}

TEST_F(MixFixture, MetersIgnoreNonFiniteSamples)
{
    host.Set(kSlot1Gain, kUnity);
    host.Settle(4410);
    Stereo bad(32, NAN);
    host.Run(32, &bad, nullptr, nullptr);
    for (uint32_t id = 196; id <= 205; ++id) {
        const float v = host.Get(id);
        EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << id << " " << v;
    }
    host.Set(kPanic, 1.0f); // and the master stage recovers from the NaN
    const Stereo one = Sine(44100, 440.0, 44100.0, 0.5f);
    const Stereo out = host.Render(&one, nullptr, 44100);
    EXPECT_FALSE(std::isnan(out.l.back()));
}

TEST_F(MixFixture, PresetLoadingFadesOutAndBackInFromSilence)
{
    host.SetUnityMix();
    const Stereo tone = Sine(44100 * 3, 440.0, 44100.0, 0.5f);
    host.Render(&tone, nullptr, 22050);
    EXPECT_EQ(host.Get(kTrigFade), 1.0f);

    host.Set(kPresetLoading, 1.0f);
    EXPECT_EQ(host.Get(kTrigFade), 0.0f);
    Stereo out = host.Render(&tone, nullptr, 13230 + 64); // 0.3 s and a little
    EXPECT_GT(Peak(out.l, 0, 32), 0.3f);
    EXPECT_EQ(Peak(out.l, 13230 + 32), 0.0f);

    // Loading ends: state cleared, TrigFade 1; a sound that is already there
    // rises from silence over 3 ms.
    host.Set(kPresetLoading, 0.0f);
    EXPECT_EQ(host.Get(kTrigFade), 1.0f);
    EXPECT_EQ(engine.Effects().Fader().Level(), 0.0f);
    out = host.Render(&tone, nullptr, 22050);
    EXPECT_LT(std::fabs(out.l[0]), 0.01f);
    EXPECT_LT(Peak(out.l, 0, 32), 0.5f * Peak(out.l, 13230, 22050));
    // At its level after the ramp (the master stage's DC blocker lets the
    // tone's start overshoot by about 1 %).
    EXPECT_NEAR(Peak(out.l, 441, 4410), Peak(out.l, 13230, 22050), 0.02f);

    // Only the two transitions act.
    host.Set(kPresetLoading, 0.5f);
    EXPECT_EQ(host.Get(kTrigFade), 1.0f);
    host.Set(kPresetLoading, 1.0f); // from 0.5: stored only
    EXPECT_EQ(host.Get(kTrigFade), 1.0f);
    host.Set(kPresetLoading, 1.0f); // 1 to 1: stored only
    EXPECT_EQ(host.Get(kTrigFade), 1.0f);
}

TEST_F(MixFixture, PanicSilencesAtOnceClearsStateAndRisesAgain)
{
    host.SetUnityMix();
    const Stereo tone = Sine(44100, 440.0, 44100.0, 0.5f);
    host.Render(&tone, nullptr, 22050);
    host.Set(kTrigFade, 0.5f);
    host.Set(kPanic, 0.5f); // not 1: stored only
    EXPECT_EQ(host.Get(kTrigFade), 0.5f);
    EXPECT_GT(engine.Effects().Fader().Level(), 0.0f);

    host.Set(kPanic, 1.0f);
    EXPECT_EQ(host.Get(kTrigFade), 1.0f);
    EXPECT_EQ(engine.Effects().Fader().Level(), 0.0f);
    const Stereo out = host.Render(&tone, nullptr, 22050);
    const float step = engine.Effects().Fader().RiseStep();
    for (size_t i = 0; i < 32; ++i)
        EXPECT_LE(std::fabs(out.l[i]), 2.0f * 0.5f * 1.5f * step * static_cast<float>(i + 1)) << i;
    EXPECT_NEAR(Peak(out.l, 441, 4410), Peak(out.l, 13230 + 441, 22050), 0.02f);
    EXPECT_EQ(engine.Effects().Fader().Level(), 1.0f);
}

// A note that arrives with its preset (an export that starts with a load, a
// program change followed by a note) sounds as loud as the same note played
// once everything has settled: after the load nothing ramps up under it (the
// output fader took 0.3 s, the strips 50 ms and the master volume about 50 ms
// to come up from silence, which took 10 to 25 dB off a plucked note).
TEST_F(MixFixture, ANoteArrivingWithItsPresetSoundsAtItsSettledLevel)
{
    // A plucked note: a sharp start and a 50 ms decay, on slot 1 and through
    // a send to the first bus, as a preset's strip plays it.
    Stereo pluck(44100);
    for (size_t i = 0; i < 4410; ++i)
        pluck.l[i] = pluck.r[i] = 0.5f * std::exp(-static_cast<float>(i) / 2205.0f) *
                                  static_cast<float>(std::sin(2.0 * 3.14159265 * 330.0 * static_cast<double>(i) / 44100.0));
    const auto notePeak = [&](size_t silenceBefore) {
        host.Render(nullptr, nullptr, silenceBefore);
        const Stereo out = host.Render(&pluck, nullptr, 4410);
        return 20.0f * std::log10(Peak(out.l));
    };
    host.SetUnityMix();
    host.Set(kSlot1Gain, 0.8f);
    host.Settle();
    const float settled = notePeak(0);
    for (size_t delay : {size_t{0}, size_t{32}, size_t{441}}) {
        host.Set(kPresetLoading, 1.0f);
        host.Render(nullptr, nullptr, 64);
        host.Set(kSlot1Gain, 0.8f); // the preset's values arrive while it loads
        host.Set(kPresetLoading, 0.0f);
        // A note in the very block of the load's end starts under the 3 ms
        // ramp that keeps a sound already there from clicking.
        EXPECT_NEAR(notePeak(delay), settled, delay == 0 ? 1.0f : 0.05f)
            << "the note " << delay << " frames after the load";
    }
    // Nothing else changed: once settled, the same note plays the same again.
    host.Settle();
    EXPECT_NEAR(notePeak(0), settled, 0.01f);
}

TEST_F(MixFixture, MasterVolumeScalesTheOutput)
{
    host.SetUnityMix();
    const Stereo tone = Sine(44100, 1000.0, 44100.0, 0.25f);
    Stereo out = host.Render(&tone, nullptr, 44100);
    const float unity = Peak(out.l, 22050);
    EXPECT_NEAR(unity, 2.0f * 0.25f * std::sqrt(0.5f), 0.01f);
    host.Set(kMasterVolume, 0.75f);
    out = host.Render(&tone, nullptr, 44100);
    EXPECT_NEAR(Peak(out.l, 22050) / unity, 0.45533f, 0.005f);
    host.Set(kMasterVolume, 0.0f);
    out = host.Render(&tone, nullptr, 44100);
    EXPECT_LT(Peak(out.l, 22050), 1e-6f);
}

TEST_F(MixFixture, VocalFilterPositionIsReportedAfterEachBlock)
{
    host.Set(kSend1Active, 1.0f);
    host.Set(kSend1FxType, 1.0f); // vocal filter
    host.Set(kSend1VocalX, 0.3f);
    host.Set(kSend1VocalY, 0.8f);
    EXPECT_EQ(host.Get(82), 0.3f);
    host.Run(32, nullptr, nullptr, nullptr);
    EXPECT_NEAR(host.Get(kSend1VocalX), 0.3f, 1e-6f);
    EXPECT_NEAR(host.Get(kSend1VocalY), 0.8f, 1e-6f);
    host.Set(kSend1VocalX, 1.7f); // the filter keeps its point on the pad
    host.Run(32, nullptr, nullptr, nullptr);
    EXPECT_EQ(host.Get(kSend1VocalX), 1.0f);
    EXPECT_EQ(host.Get(82), 1.7f);
}

TEST_F(MixFixture, AnyBlockLengthGivesTheSameSettledOutput)
{
    const Stereo tone = Sine(8192, 997.0, 44100.0, 0.4f), tone2 = Sine(8192, 321.0, 44100.0, 0.3f);
    auto render = [&](uint32_t block) {
        PolyvaultProcessor e;
        Host h(&e);
        EXPECT_TRUE(h.Start(44100.0f));
        h.SetUnityMix();
        h.Set(kSlot1Send1, 0.5f);
        h.Set(kSlot2Send2, 0.5f);
        h.Settle(8192);
        return h.Render(&tone, &tone2, 8192, block);
    };
    const Stereo reference = render(32);
    for (uint32_t block : {1u, 5u, 31u, 33u, 64u, 100u, 512u, 1000u, 4096u}) {
        const Stereo out = render(block);
        ASSERT_EQ(out.size(), reference.size());
        for (size_t i = 0; i < reference.size(); ++i) {
            ASSERT_NEAR(out.l[i], reference.l[i], 1e-6f) << block << " at " << i;
            ASSERT_NEAR(out.r[i], reference.r[i], 1e-6f) << block << " at " << i;
        }
    }
}

TEST_F(MixFixture, GainRampTakesTheSameTimeWithShortBlocks)
{
    PolyvaultEffectsProcessor& fx = engine.Effects();
    host.Settle(32); // after the start the strips stand at their settings at once
    fx.mSlotGain[0] = 0.0f;
    fx.mSlotGainTarget[0] = 1.0f;
    size_t frames = 0;
    while (fx.mSlotGain[0] < 1.0f && frames < 100000) {
        host.Run(5, nullptr, nullptr, nullptr);
        frames += 5;
    }
    EXPECT_NEAR(static_cast<double>(frames), 69.0 * 32.0, 32.0);
}

TEST_F(MixFixture, MissingInputsAreSilenceAndExtraOutputsAreCleared)
{
    WithoutMasterStage();
    host.SetUnityMix();
    host.Settle();
    const Stereo one(32, 1.0f);
    host.Run(32, &one, &one, nullptr);
    EXPECT_NEAR(host.mOutL[0], 2.0f * kSqrt2, 1e-5f);

    // Two inputs only: slot 2 falls silent instead of repeating its last block.
    std::vector<float> l(32, 1.0f), r(32, 1.0f), o0(32, 9.0f), o1(32, 9.0f), o2(32, 9.0f);
    const float* inputs[2] = {l.data(), r.data()};
    float* outputs[3] = {o0.data(), o1.data(), o2.data()};
    ProcessData_V3 record;
    record.mHeaderV3.mTempo = 0.0f;
    record.mInputs = inputs;
    record.mNumInputs = 2;
    record.mOutputs = outputs;
    record.mNumOutputs = 3;
    record.mNumSamples = 32;
    ASSERT_TRUE(engine.ProcessBlock(&record));
    EXPECT_NEAR(o0[0], kSqrt2, 1e-5f);
    EXPECT_EQ(o2, std::vector<float>(32, 0.0f));

    // No inputs at all, or a null channel: silence.
    record.mInputs = nullptr;
    ASSERT_TRUE(engine.ProcessBlock(&record));
    EXPECT_EQ(o0[0], 0.0f);
    const float* holey[4] = {l.data(), nullptr, l.data(), r.data()};
    record.mInputs = holey;
    record.mNumInputs = 4;
    ASSERT_TRUE(engine.ProcessBlock(&record));
    EXPECT_NEAR(o0[0], kSqrt2, 1e-5f); // slot 2 still plays
}
