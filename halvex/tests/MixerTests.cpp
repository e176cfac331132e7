// Voice mixers: gain slews, balance, solo and mute, and the meters.
#include "Mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

using namespace Norvane::PalmyreEngine;

namespace {

constexpr float kRate = 44100.0f;

template <class M> struct MixerRig {
    M mixer;
    std::vector<std::vector<float>> in;
    std::vector<const float*> inputs;
    std::vector<float> outL, outR;
    float* outputs[2];

    explicit MixerRig(uint32_t frames = 32)
        : in(M::kChannels * 2, std::vector<float>(frames, 0.0f)), outL(frames), outR(frames)
    {
        for (auto& c : in)
            inputs.push_back(c.data());
        outputs[0] = outL.data();
        outputs[1] = outR.data();
        mixer.Prepare(kRate, frames);
    }
    void SetDb(uint32_t kind, uint32_t ch, float dB)
    {
        auto& slot = mixer.GetParameterSlot(M::SlotIndex(kind, ch));
        mixer.SetParameter(M::SlotIndex(kind, ch), slot.PositionOf(dB));
    }
    void Block()
    {
        std::fill(outL.begin(), outL.end(), 0.0f);
        std::fill(outR.begin(), outR.end(), 0.0f);
        Norvane::dsp::BlockContext b;
        b.inputs = inputs.data();
        b.numInputs = static_cast<uint32_t>(inputs.size());
        b.outputs = outputs;
        b.numOutputs = 2;
        b.frames = static_cast<uint32_t>(outL.size());
        ASSERT_TRUE(mixer.Process(b));
    }
    void Settle()
    {
        for (int i = 0; i < 2000; ++i)
            Block();
    }
};

} // namespace

TEST(VoiceMixers, SlotsAndStartValues)
{
    MainMixer main;
    AuxSendMixer aux;
    EXPECT_EQ(main.GetNumParameters(), 77u);
    EXPECT_EQ(aux.GetNumParameters(), 70u);
    EXPECT_EQ(main.GetParameterFullName(0), "Mixer_MainLevel");
    EXPECT_EQ(main.GetParameterFullName(11), "Mixer_AuxLevel");
    EXPECT_EQ(main.GetParameterFullName(76), "Mixer_VuMeterR");
    EXPECT_EQ(main.GetParameterSlot(0).value, -70.0f);
    EXPECT_EQ(main.GetParameterSlot(11).value, 0.0f) << "AuxLevel at 0 dB";
    EXPECT_TRUE(main.IsChanged(11));
    EXPECT_NEAR(main.GetParameter(11), 0.921053f, 1e-5f);
    EXPECT_EQ(main.GetParameterSlot(22).value, -0.5f);
    EXPECT_NEAR(main.GetAuxGain(0), 0.921053f, 1e-5f);
    EXPECT_EQ(main.GetMainGain(0), 0.0f);
}

TEST(VoiceMixers, GainsMoveByOneStepPerBlock)
{
    MixerRig<MainMixer> rig;
    MainMixer& m = rig.mixer;
    const float step = 160.0f / kRate;
    EXPECT_FLOAT_EQ(m.GetStep(), step);

    // From 0 the main gain reaches -70 dB (not silence) in one block.
    rig.Block();
    EXPECT_FLOAT_EQ(m.GetMainGain(0), std::pow(10.0f, -3.5f));
    rig.SetDb(MainMixer::kMainLevel, 0, 6.0f);
    float previous = m.GetMainGain(0);
    const float target = std::pow(10.0f, 0.3f);
    int blocks = 0;
    while (m.GetMainGain(0) < target && blocks < 2000) {
        rig.Block();
        EXPECT_LE(m.GetMainGain(0) - previous, step * 1.0001f);
        previous = m.GetMainGain(0);
        ++blocks;
    }
    EXPECT_FLOAT_EQ(m.GetMainGain(0), target);
    EXPECT_NEAR(blocks, (target - std::pow(10.0f, -3.5f)) / step, 1.0);
    // Down again, one step at a time.
    rig.SetDb(MainMixer::kMainLevel, 0, -70.0f);
    rig.Block();
    EXPECT_FLOAT_EQ(m.GetMainGain(0), target - step);

    // The aux gain starts at the knob position of 0 dB and rises to 1.
    EXPECT_FLOAT_EQ(m.GetAuxGain(1), std::fmin(0.92105263f + (blocks + 2) * step, 1.0f));

    // SlewedGain: limited from a non-negative gain, at once from a negative one.
    EXPECT_FLOAT_EQ(m.SlewedGain(0.0f, 0.5f), 0.5f + step);
    EXPECT_FLOAT_EQ(m.SlewedGain(-70.0f, 0.5f), 0.5f - step);
    EXPECT_FLOAT_EQ(m.SlewedGain(0.0f, -1.0f), 1.0f);
    EXPECT_FLOAT_EQ(m.SlewedGain(0.0f, 1.0f + step * 0.5f), 1.0f);
}

TEST(VoiceMixers, BalanceSoloAndMute)
{
    MixerRig<MainMixer> rig;
    MainMixer& m = rig.mixer;
    for (uint32_t ch = 0; ch < MainMixer::kChannels; ++ch) {
        rig.SetDb(MainMixer::kMainLevel, ch, 0.0f);
        std::fill(rig.in[2 * ch].begin(), rig.in[2 * ch].end(), 0.1f * (ch + 1));
        std::fill(rig.in[2 * ch + 1].begin(), rig.in[2 * ch + 1].end(), 0.01f * (ch + 1));
    }
    rig.Settle();
    // Start "Paning" -0.5: the left input at full gain, nothing of the right.
    EXPECT_FLOAT_EQ(m.GetBalanceGain(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(m.GetBalanceGain(0, 1), 0.0f);
    float sum = 0.0f;
    for (uint32_t ch = 0; ch < MainMixer::kChannels; ++ch)
        sum += 0.1f * (ch + 1);
    EXPECT_NEAR(rig.outL[31], sum, 1e-4f);
    EXPECT_NEAR(rig.outR[31], 0.0f, 1e-6f);

    m.SetParameter(MainMixer::SlotIndex(MainMixer::kPaning, 2), 0.5f); // centre
    m.SetParameter(MainMixer::SlotIndex(MainMixer::kSolo, 2), 1.0f);
    m.SetParameter(MainMixer::SlotIndex(MainMixer::kMute, 2), 1.0f);
    rig.Settle();
    EXPECT_NEAR(m.GetBalanceGain(2, 0), std::cos(0.785398f), 1e-5f);
    EXPECT_NEAR(m.GetBalanceGain(2, 1), std::sin(0.785398f), 1e-5f);
    EXPECT_NEAR(rig.outL[0], 0.3f * std::cos(0.785398f), 1e-5f) << "only the soloed channel sounds, mute or not";
    EXPECT_NEAR(rig.outR[0], 0.03f * std::sin(0.785398f), 1e-5f);
    EXPECT_NEAR(m.GetMeter(0, 0), 0.1f, 1e-5f) << "silent channels are metered";

    m.SetParameter(MainMixer::SlotIndex(MainMixer::kSolo, 2), 0.0f);
    rig.Block();
    EXPECT_NEAR(rig.outL[0], sum - 0.3f, 1e-4f) << "with nothing soloed a muted channel is silent";
    EXPECT_GT(m.GetMeter(2, 0), 0.3f * std::cos(0.785398f)) << "metered while muted, still falling from 0.3";
    EXPECT_FLOAT_EQ(m.GetParameter(MainMixer::SlotIndex(MainMixer::kVuMeterL, 2)), m.GetMeter(2, 0));
}

TEST(VoiceMixers, MetersRiseAtOnceAndFallToAnExactZero)
{
    MixerRig<AuxSendMixer> rig;
    AuxSendMixer& m = rig.mixer;
    rig.SetDb(AuxSendMixer::kMainLevel, 0, 0.0f);
    rig.Settle();
    ASSERT_FLOAT_EQ(m.GetMainGain(0), 1.0f);
    ASSERT_FLOAT_EQ(m.GetAuxGain(0), 1.0f);
    std::fill(rig.in[0].begin(), rig.in[0].end(), 0.5f);
    rig.Block();
    EXPECT_FLOAT_EQ(m.GetMeter(0, 0), 0.5f);

    std::fill(rig.in[0].begin(), rig.in[0].end(), 0.0f);
    rig.Block();
    const float k = 1.0f / (0.7383006f * kRate);
    EXPECT_NEAR(m.GetMeter(0, 0), 0.5f * std::pow(std::exp(-k), 32.0f), 1e-6f);

    // Long after the input stopped the meter sits at 0, never a denormal.
    for (int block = 0; block < 40000; ++block) {
        rig.Block();
        const float meter = m.GetMeter(0, 0);
        ASSERT_TRUE(meter == 0.0f || std::fpclassify(meter) == FP_NORMAL) << block;
    }
    EXPECT_EQ(m.GetMeter(0, 0), 0.0f);
    EXPECT_EQ(m.GetParameter(AuxSendMixer::SlotIndex(AuxSendMixer::kVuMeterL, 0)), 0.0f);

    // A channel at rest wakes on a single sample at the end of a block.
    rig.in[0].back() = -0.25f;
    rig.Block();
    EXPECT_FLOAT_EQ(rig.outL.back(), -0.25f);
    EXPECT_EQ(rig.outL.front(), 0.0f);
    EXPECT_FLOAT_EQ(m.GetMeter(0, 0), 0.25f);
    EXPECT_FLOAT_EQ(m.GetParameter(AuxSendMixer::SlotIndex(AuxSendMixer::kVuMeterL, 0)), 0.25f);
}

// The owner's word that a channel is silent holds for one block: the gains
// settle and the meters fall as they would with its zeros read, and a later
// block reads the channel again. Over silent inputs the meters fall as a
// block with its zeros read would move them.
TEST(VoiceMixers, KnownSilentChannelsAndSilentMeterFall)
{
    constexpr uint32_t kLoud[] = {0u, 1u, 6u, 9u};
    MixerRig<MainMixer> rigs[2];
    for (MixerRig<MainMixer>& rig : rigs) {
        for (uint32_t ch : kLoud)
            rig.SetDb(MainMixer::kMainLevel, ch, 0.0f);
        for (uint32_t ch : kLoud)
            rig.mixer.SetParameter(MainMixer::SlotIndex(MainMixer::kPaning, ch), 0.5f);
        rig.Settle();
        EXPECT_TRUE(rig.mixer.GainsSettled());
        for (uint32_t i : {0u, 1u})
            std::fill(rig.in[i].begin(), rig.in[i].end(), 0.5f);
        rig.mixer.SetKnownSilent(1, true);
        rig.Block();
        EXPECT_EQ(rig.mixer.GetMeter(1, 0), 0.0f);
        EXPECT_GT(rig.outL[5], 0.3f) << "the other channel plays";
        EXPECT_TRUE(rig.mixer.GainsSettled());
        for (uint32_t i : {2u, 3u})
            std::fill(rig.in[i].begin(), rig.in[i].end(), 0.25f);
        // Two channels further on, apart from the first two and from each
        // other, at levels of their own.
        for (uint32_t i : {12u, 13u})
            std::fill(rig.in[i].begin(), rig.in[i].end(), 0.125f);
        for (uint32_t i : {18u, 19u})
            std::fill(rig.in[i].begin(), rig.in[i].end(), 0.375f);
        rig.Block();
        EXPECT_GT(rig.mixer.GetMeter(1, 0), 0.1f) << "the word was for one block";
        for (auto& c : rig.in)
            std::fill(c.begin(), c.end(), 0.0f);
    }
    for (int b = 0; b < 3; ++b) {
        rigs[0].Block();
        rigs[1].mixer.DecaySilentMeters(32);
    }
    for (uint32_t ch = 0; ch < MainMixer::kChannels; ++ch)
        for (uint32_t side = 0; side < 2; ++side) {
            const bool loud = std::find(std::begin(kLoud), std::end(kLoud), ch) != std::end(kLoud);
            EXPECT_EQ(rigs[0].mixer.GetMeter(ch, side) > 0.0f, loud) << ch << " " << side;
            EXPECT_EQ(rigs[1].mixer.GetMeter(ch, side), rigs[0].mixer.GetMeter(ch, side)) << ch << " " << side;
            EXPECT_EQ(rigs[1].mixer.GetParameter(
                          MainMixer::SlotIndex(side == 0 ? MainMixer::kVuMeterL : MainMixer::kVuMeterR, ch)),
                      rigs[0].mixer.GetParameter(
                          MainMixer::SlotIndex(side == 0 ? MainMixer::kVuMeterL : MainMixer::kVuMeterR, ch)))
                << ch << " " << side;
        }
    EXPECT_TRUE(rigs[1].mixer.GainsSettled());
    // The fall stores the meters' values as their positions: their slots
    // keep the raw curve.
    for (uint32_t ch = 0; ch < MainMixer::kChannels; ++ch)
        for (const uint32_t kind : {MainMixer::kVuMeterL, MainMixer::kVuMeterR})
            EXPECT_EQ(rigs[1].mixer.GetParameterSlot(MainMixer::SlotIndex(kind, ch)).Curve(), Norvane::dsp::kCurveRaw);
}
