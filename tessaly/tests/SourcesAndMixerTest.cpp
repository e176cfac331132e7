// The noise source, the mixer with its buses and overload stage, and the
// voice amplifier.
#include "TessalyFixture.h"

#include <cmath>
#include <complex>

namespace {

using namespace TessalyTest;

// Feeds constant or per-frame test ports into the noise source, the mixer and the voice amplifier,
// and checks their output ports and internal state. The rigs initialise a module and open the gate
// of voice 0; a test then attaches its ports, sets levels and calls Process often enough for
// smoothed gains to settle. Inputs are attached by pointer, so a port has to outlive the blocks
// that read it.
TEST(TessalyNoise, VoicesHearTheStreamDelayedByTheirIndex)
{
    auto m = std::make_unique<TessalyModules>();
    NoiseSource& n = m->noise;
    ASSERT_EQ(n.Init(Init44()), 0);
    SignalPort* v0 = m->AcquireSource(4, 0);
    SignalPort* v5 = m->AcquireSource(4, 5);
    ASSERT_TRUE(v0 && v5);
    std::vector<float> a, b;
    for (int32_t k = 0; k < 20; ++k) {
        n.Process();
        a.insert(a.end(), v0->data, v0->data + kBlock);
        b.insert(b.end(), v5->data, v5->data + kBlock);
    }
    // Exact equality, as both voices read one stream: b[5] is a[0]. Joining 20 blocks also tests
    // the delay across block borders.
    for (size_t i = 5; i < a.size(); ++i)
        ASSERT_EQ(b[i], a[i - 5]) << i;
    // Guards against a silent stream, which would pass the comparison above.
    EXPECT_GT(std::fabs(a[100]) + std::fabs(a[200]), 0.0f);
}

TEST(TessalyNoise, ColourSwitchKeepsPinkStatesAndTheHighPassRemovesDc)
{
    auto m = std::make_unique<TessalyModules>();
    NoiseSource& n = m->noise;
    ASSERT_EQ(n.Init(Init44()), 0);
    m->AcquireSource(4, 0);
    for (int32_t k = 0; k < 10; ++k)
        n.Process();
    float pink[7];
    std::copy(std::begin(n.k), std::end(n.k), pink);
    n.colour = kNoiseWhite;
    n.Process();
    // White noise must leave the seven filter states untouched, so that pink noise resumes from
    // where it stopped.
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(n.k[i], pink[i]);
    n.colour = kNoisePink;
    n.Process();
    EXPECT_NE(n.k[0], pink[0]);

    // The high-pass alone: a constant input decays to 0.
    NoiseSource h;
    ASSERT_EQ(h.Init(Init44()), 0);
    float y = 0.0f, previous = 0.0f;
    for (int32_t i = 0; i < 44100; ++i) {
        const float v = 1.0f;
        // The filter is worked out here from the module's own coefficients. The step to 1 gives y
        // = gain, and from then on each sample only multiplies y by pole.
        y = (v - previous) * h.gain + h.pole * y;
        previous = v;
    }
    EXPECT_LT(std::fabs(y), 1e-6f);
    // At Nyquist the input alternates between 1 and -1, so each difference is 2 and the response
    // is 2 x gain / (1 + pole).
    EXPECT_NEAR(h.gain * 2.0f / (1.0f + h.pole), 0.25f, 1e-3f); // the 0.25 scale at Nyquist
    // This source stands outside TessalyModules, so the test releases it itself.
    h.Free();
}

// A mixer at 44.1 kHz with voice 0 sounding. Command 121 sets a channel's switch, 118 the gate and
// 119 a level. Channel 5 starts with its switch at 0, which sends it to the modulation bus, source
// 10, instead of the audio bus, source 9.
struct MixerRig {
    std::unique_ptr<TessalyModules> m = std::make_unique<TessalyModules>();
    Mixer& x = m->mixer;
    MixerCommand c;
    MixerRig()
    {
        EXPECT_EQ(x.Init(Init44()), 0);
        x.SetSampleRate(44100.0f);
        const int32_t switches[7] = {0, 1, 1, 1, 1, 0, 1};
        // Channel 0 gets no switch command, so the first entry of the table is not used.
        for (int32_t ch = 1; ch < 7; ++ch) {
            c.channel = ch;
            c.switchOn = switches[ch];
            x.Command(c, 121);
        }
        c.voice = 0;
        c.gateState = kGateSounding;
        x.Command(c, 118);
    }
    void Level(int32_t channel, float level)
    {
        c.channel = channel;
        c.level = level;
        x.Command(c, 119);
    }
};

TEST(TessalyMixer, LevelsAndLevelModulation)
{
    MixerRig r;
    TestPort in(0.5f);
    r.m->AttachInput(19, &in.port, 0, 0);
    SignalPort* bus = r.m->AcquireSource(9, 0);
    r.Level(0, 1.0f);
    for (int32_t b = 0; b < 200; ++b)
        r.x.Process();
    EXPECT_NEAR(bus->data[kBlock - 1], 0.5f, 1e-4f);
    // A target of 0 silences at once.
    r.Level(0, 0.0f);
    r.x.Process();
    for (int32_t i = 0; i < kBlock; ++i)
        EXPECT_EQ(bus->data[i], 0.0f);
    // A change between nonzero targets fades.
    r.Level(0, 1.0f);
    for (int32_t b = 0; b < 200; ++b)
        r.x.Process();
    r.Level(0, 0.5f);
    r.x.Process();
    // The new target is 0.5 x 0.5 = 0.25. A first sample still above 0.26 shows a fade rather than
    // a jump, and a last sample below 0.5 shows that it has begun.
    EXPECT_GT(bus->data[0], 0.25f + 0.01f);
    EXPECT_LT(bus->data[kBlock - 1], 0.5f);

    struct Case {
        float sum, factor;
    };
    // Both cases fit a factor of 10^(2 x sum) with the sum held at -1.1: 0.5 gives 10, and -1.5
    // gives 10^-2.2, about 0.0063, instead of 10^-3.
    for (const Case& k : {Case{0.5f, 10.0f}, Case{-1.5f, std::pow(10.0f, -2.2f)}}) {
        TestPort mod(k.sum);
        r.Level(0, 0.01f);
        ASSERT_EQ(r.m->AttachInput(26, &mod.port, 0, 7), 0);
        for (int32_t b = 0; b < 400; ++b)
            r.x.Process();
        EXPECT_NEAR(bus->data[kBlock - 1] / (0.5f * 0.01f), k.factor, k.factor * 1e-3f) << k.sum;
        // mod ends with this pass while the mixer lives on, so it has to be unhooked here.
        r.m->DetachInput(26, 0, 7);
    }
}

TEST(TessalyMixer, ChannelFiveWithSwitchOneAddsIntoTheAudioBus)
{
    MixerRig r;
    TestPort a(0.25f), b(0.125f);
    r.m->AttachInput(19, &a.port, 0, 0);
    r.m->AttachInput(24, &b.port, 0, 3);
    SignalPort* audio = r.m->AcquireSource(9, 0);
    SignalPort* modulation = r.m->AcquireSource(10, 0);
    r.Level(0, 1.0f);
    r.Level(5, 1.0f);
    for (int32_t k = 0; k < 300; ++k)
        r.x.Process();
    EXPECT_NEAR(audio->data[0], 0.25f, 1e-4f);
    EXPECT_NEAR(modulation->data[0], 0.125f, 1e-4f);
    r.c.channel = 5;
    r.c.switchOn = 1;
    r.x.Command(r.c, 121);
    // One block is enough, because the switch acts without a fade: 0.25 + 0.125 = 0.375 from the
    // first sample.
    r.x.Process();
    EXPECT_NEAR(audio->data[0], 0.375f, 1e-4f);
}

TEST(TessalyMixer, ExternalChannelClampsAndSetsTheClipIndicator)
{
    MixerRig r;
    TestPort ext(5.0f, false);
    r.m->AttachInput(23, &ext.port, 0, 28);
    r.m->AcquireSource(9, 0);
    r.Level(4, 1.0f);
    for (int32_t k = 0; k < 300; ++k)
        r.x.Process();
    EXPECT_FLOAT_EQ(r.x.outputs[4][0].data[kBlock - 1], 4.0f);
    EXPECT_EQ(r.x.clipIndicator, 1);
    // Cleared by hand, so that a 0 after the next block shows that 0.5 did not set it.
    r.x.clipIndicator = 0;
    ext.Fill(0.5f);
    r.x.Process();
    EXPECT_EQ(r.x.clipIndicator, 0);
}

TEST(TessalyMixer, OverloadSaturatesPerFrameInputs)
{
    MixerRig r;
    TestPort in(0.0f, false);
    r.m->AttachInput(19, &in.port, 0, 0);
    SignalPort* bus = r.m->AcquireSource(9, 0);
    r.Level(0, 1.0f);
    r.c.channel = 0;
    r.c.overload = 1;
    r.x.Command(r.c, 128);
    float peak = 0.0f;
    for (int32_t k = 0; k < 400; ++k) {
        // The phase runs on from block to block; restarting it would add jumps to the sine.
        for (int32_t i = 0; i < kBlock; ++i)
            in.data()[i] = 20.0f * std::sin(0.05f * static_cast<float>(k * kBlock + i));
        r.x.Process();
        if (k > 100)
            for (int32_t i = 0; i < kBlock; ++i)
                peak = std::fmax(peak, std::fabs(bus->data[i]));
    }
    EXPECT_GT(peak, 1.0f);
    EXPECT_LT(peak, 1.9f); // the arctangent tops out near pi/2 x 0.89
    EXPECT_NEAR(FastAtan(1.0f), 0.7854f, 1e-3f);
    EXPECT_NEAR(FastAtan(-3.0f), -1.249f, 1e-2f);
}

// An amplifier with voice 0 sounding and a steady envelope of 0.5, which alone gives a gain of 2 x
// 0.5 = 1. The audio port is per-frame.
struct AmpRig {
    std::unique_ptr<TessalyModules> m = std::make_unique<TessalyModules>();
    VoiceAmplifier& a = m->amplifier;
    TestPort audio{0.0f, false}, control{0.5f};
    SignalPort* out;
    AmpRig()
    {
        EXPECT_EQ(a.Init(Init44()), 0);
        out = m->AcquireSource(6, 0);
        m->AttachInput(31, &audio.port, 0, 5);
        m->AttachInput(32, &control.port, 0, 8);
        a.SetGate(0, kGateSounding);
    }
};

TEST(TessalyAmplifier, GainIsTwiceTheEnvelopeShapedByTheLevelModulation)
{
    struct Case {
        float modulation;
        float gain;
    };
    for (const Case& k : {Case{0.0f, 1.0f}, Case{-1.1f, 0.0f}, Case{1.1f, 0.5f * 5.9193f}}) {
        AmpRig r;
        ASSERT_EQ(r.a.running, 1);
        TestPort mod(k.modulation);
        // The zero case leaves the input unattached, so it also covers a voice without level
        // modulation.
        if (k.modulation != 0.0f)
            r.m->AttachInput(33, &mod.port, 0, 9);
        for (int32_t b = 0; b < 100; ++b)
            r.a.Process();
        EXPECT_NEAR(r.a.Gain()[kBlock - 1], k.gain, 2e-3f) << k.modulation;
    }
}

TEST(TessalyAmplifier, ConstantInputGivesNoOutputAndTheLowPassCorner)
{
    AmpRig r;
    r.audio.Fill(0.7f);
    for (int32_t b = 0; b < 2000; ++b)
        r.a.Process();
    EXPECT_LT(std::fabs(r.out->data[kBlock - 1]), 1e-3f);
    EXPECT_FLOAT_EQ(r.a.lowM, -109.25f);
    // The second output: a one-pole low-pass with its corner near 127 Hz.
    const double m = r.a.lowM;
    auto gainAt = [&](double f) {
        const double w = 2.0 * 3.14159265358979 * f / 44100.0;
        const std::complex<double> z = std::polar(1.0, -w);
        // Here z is the one-sample delay. At 0 Hz it is 1 and the response is 2 / 2 = 1 whatever m
        // is. The corner lies where tan(w / 2) = 1 / (1 - m) = 1 / 110.25, which is about 127.3
        // Hz.
        return std::abs((1.0 + z) / ((2.0 - m) + m * z));
    };
    EXPECT_NEAR(gainAt(0.0), 1.0, 1e-9);
    EXPECT_NEAR(gainAt(127.0), std::sqrt(0.5), 0.02);
    // Volume command scale and silence on gate off.
    r.a.SetVolume(1.0f);
    EXPECT_FLOAT_EQ(r.a.volumeTarget, 0.5f);
    r.a.SetGate(0, kGateSilent);
    // No block is processed in between: closing the gate itself must clear the output, including
    // the history that readers may look back into.
    for (int32_t i = -kHistory; i < kBlock; ++i)
        EXPECT_EQ(r.out->data[i], 0.0f);
}

} // namespace
