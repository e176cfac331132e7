// The control modules, each driven through the engine's commands and cables:
// noise, trigger delay, sample and hold, envelope followers, LFOs, mixer,
// sequencer.
#include "engine/EngineCommand.h"
#include "engine/EngineRender.h"
#include "engine/PatchRouting.h"
#include "engine/PelloranEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

namespace {

using namespace Norvane::Pelloran;

// The base of the fixtures below: an engine, one message and the output buffers. The message keeps
// its fields from command to command, so a test may change one field and send the rest again.
// owner has to stay declared ahead of e, which is bound to the object it holds.
struct Engine {
    std::unique_ptr<PelloranEngine> owner = std::make_unique<PelloranEngine>();
    PelloranEngine& e = *owner;
    EngineMessage m;
    float left[kBlock], right[kBlock];
    Engine()
    {
        EngineConstruct(&e);
        EXPECT_EQ(EngineAllocate(&e), 0);
    }
    // The release runs before the members are destroyed, so the engine it works on still exists.
    ~Engine() { EngineRelease(&e); }
    void Block() { EngineRender(e, nullptr, nullptr, left, right); }
    // Marks voices 0 to voices - 1 as sounding without playing a note. Envelope 1 is placed in
    // sustain along with the activity flag, so the voices hold for as long as a test renders. The
    // count must not exceed kVoices.
    void Sound(int32_t voices)
    {
        for (int32_t v = 0; v < voices; ++v) {
            e.voiceActivity[v] = kVoiceSounding;
            e.envelopes[0].state[v] = kEnvelopeSustain;
        }
    }
};

TEST(NoiseModule, VoicesDifferAndCutoffsGlideToTheirCoefficients)
{
    Engine g;
    SetCable(g.e, 45.0f, kDestinationVca1); // VCA1 in use, so voices sound
    SetCable(g.e, 88.0f, kDestinationNoiseLowPass); // white 1 into the low-pass
    SetCable(g.e, 92.0f, 100);              // the low-pass read by the mixer
    SetCable(g.e, 90.0f, 101);              // pink 1 read
    g.Sound(2);
    g.m.lowPassCutoff = 1000.0f;
    g.m.highPassCutoff = 50.0f;
    EngineCommand(g.e, g.m, kCmdNoise);
    // For 1 kHz this is (0.04535 - 1) squared, about 0.911; a lower cutoff moves it closer to 1.
    const float target = std::pow(2.0f * 1000.0f / 44100.0f - 1.0f, 2.0f);
    EXPECT_FLOAT_EQ(g.e.noise.lowPassTarget, target);
    // 5 ms smoothing per block: within 1e-4 in a few dozen blocks.
    for (int32_t b = 0; b < 50; ++b)
        g.Block();
    EXPECT_NEAR(g.e.noise.lowPassCurrent, target, 1e-4f);
    const NoiseModule& n = g.e.noise;
    // Signals are stored output by output with kVoices entries each, so output o of voice v sits
    // at o * kVoices + v. These two are the same output for voices 0 and 1.
    const float* a = n.signals[kNoiseWhite1 * kVoices + 0].samples;
    const float* b = n.signals[kNoiseWhite1 * kVoices + 1].samples;
    int32_t same = 0;
    double level = 0.0, pink = 0.0;
    for (int32_t i = 0; i < kBlock; ++i) {
        // Counts samples on which the two voices agree; a noise sequence shared between voices
        // would make this kBlock.
        same += a[i] == b[i];
        level = std::fmax(level, std::fabs(a[i]));
        pink = std::fmax(pink, std::fabs(n.signals[kNoisePink1 * kVoices].samples[i]));
    }
    EXPECT_EQ(same, 0);
    EXPECT_GT(level, 0.5);
    EXPECT_GT(pink, 0.01);
    EXPECT_LT(pink, 4.0);
    // The low-pass smooths the white noise it is patched with.
    double change = 0.0, whiteChange = 0.0;
    const float* low = n.signals[kNoiseLowPass * kVoices].samples;
    // The sum of sample-to-sample steps measures high-frequency content. It starts at 1 because
    // each step needs the sample before it.
    for (int32_t i = 1; i < kBlock; ++i) {
        change += std::fabs(low[i] - low[i - 1]);
        whiteChange += std::fabs(a[i] - a[i - 1]);
    }
    EXPECT_LT(change, 0.3 * whiteChange);
}

// Voices are computed side by side in groups; each voice must come out as it
// does when it sounds alone, whatever voices share its group.
TEST(NoiseModule, EachVoiceSoundsAsItDoesAlone)
{
    // Renders 20 blocks on a fresh engine, so each call starts from the same generator state.
    // Voice states are set on the noise module and NoiseRender is called directly, so the engine's
    // voice loop cannot change which voices sound. Voices outside the list come back as empty
    // vectors.
    const auto render = [](std::initializer_list<int32_t> sounding) {
        Engine g;
        g.m.voiceCount = kVoices;
        EngineCommand(g.e, g.m, kCmdVoiceCount);
        g.m.polyMode = 2;
        EngineCommand(g.e, g.m, kCmdPolyMode);
        SetCable(g.e, 88.0f, kDestinationNoiseLowPass);     // white 1 into the low-pass
        SetCable(g.e, 92.0f, kDestinationNoiseLowPass + 1); // the low-pass into the high-pass
        // The six noise outputs are sources 88 to 93; each gets its own mixer input, so all of
        // them are in use.
        for (int32_t o = 0; o < 6; ++o)
            SetCable(g.e, 88.0f + static_cast<float>(o), kDestinationMixer1 + o);
        g.m.lowPassCutoff = 2000.0f;
        g.m.highPassCutoff = 300.0f;
        EngineCommand(g.e, g.m, kCmdNoise);
        for (int32_t v : sounding)
            g.e.noise.voiceState[v] = kVoiceSounding;
        std::vector<float> out[kVoices];
        for (int32_t b = 0; b < 20; ++b) {
            NoiseRender(&g.e.noise);
            for (int32_t v : sounding)
                for (int32_t o = 0; o < 6; ++o) {
                    const float* x = g.e.noise.signals[o * kVoices + v].samples;
                    out[v].insert(out[v].end(), x, x + kBlock);
                }
        }
        return std::vector<std::vector<float>>(out, out + kVoices);
    };
    std::initializer_list<int32_t> all = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                          16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
    const auto together = render(all);
    // A mixed pattern: a voice by itself, two neighbours, and the last two voices. A group holding
    // sounding and idle voices must not let one affect another.
    const auto some = render({3, 9, 10, 30, 31});
    for (int32_t v : {0, 5, 9, 17, 31}) {
        const auto alone = render({v});
        // The comparison is bit for bit over all blocks and outputs, so grouped and single
        // computation must round alike.
        EXPECT_TRUE(alone[v] == together[v]) << v;
    }
    for (int32_t v : {3, 9, 10, 30, 31})
        EXPECT_TRUE(some[v] == together[v]) << v;
    // Every output of a sounding voice is heard.
    for (int32_t o = 0; o < 6; ++o) {
        float peak = 0.0f;
        // Each voice's samples are stored by block, then output. 19 * 6 * kBlock skips to the last
        // of the 20 blocks and o * kBlock to the output within it.
        for (int32_t i = 0; i < kBlock; ++i)
            peak = std::fmax(peak, std::fabs(together[31][static_cast<size_t>(19 * 6 * kBlock + o * kBlock + i)]));
        EXPECT_GT(peak, 1e-4f) << o;
    }
}

TEST(TriggerDelayModule, ModesCountPassesAndAnIdleModuleHoldsItsCounters)
{
    Engine g;
    // The key gate drives input 1; both outputs are read.
    SetCable(g.e, 77.0f, kDestinationTriggerDelay1);
    SetCable(g.e, 86.0f, kDestinationEnvelopeGate1 + 2);
    SetCable(g.e, 87.0f, kDestinationEnvelopeGate1 + 3);
    // Mode 2 chains the delays. The gate is high from pass 1, so output 1 rises after 5 passes, on
    // pass 6, and output 2 another 3 later, on pass 9. Counted from the gate itself, output 2
    // would have risen before output 1.
    g.m.triggerDelay1 = 5.0f;
    g.m.triggerDelay2 = 3.0f;
    g.m.triggerMode = 2;
    EngineCommand(g.e, g.m, kCmdTriggerDelay);
    g.e.signals[kKeyGate].voice[0].data[kWordGate] = 1;
    int32_t first1 = 0, first2 = 0;
    for (int32_t pass = 1; pass <= 12; ++pass) {
        g.Block();
        const int32_t* w1 = g.e.triggerDelay.signals[0].data;
        const int32_t* w2 = g.e.triggerDelay.signals[kVoices].data;
        if (w1[0] && !first1)
            first1 = pass;
        if (w2[0] && !first2)
            first2 = pass;
        // On passes 6 to 8 output 2's own gate word is still 0 while its any-voice word must
        // already be 1.
        if (w1[0]) {
            EXPECT_EQ(w2[1], 1); // the any-voice words follow output 1
        }
    }
    EXPECT_EQ(first1, 6);
    EXPECT_EQ(first2, 9);
    g.e.signals[kKeyGate].voice[0].data[kWordGate] = 0;
    // The fall of the gate is not delayed: one pass takes both outputs down.
    g.Block();
    EXPECT_EQ(g.e.triggerDelay.signals[0].data[0], 0);
    EXPECT_EQ(g.e.triggerDelay.signals[kVoices].data[0], 0);

    // Without an output cable every counter stays at 0.
    SetCable(g.e, -1.0f, kDestinationEnvelopeGate1 + 2);
    SetCable(g.e, -1.0f, kDestinationEnvelopeGate1 + 3);
    g.e.signals[kKeyGate].voice[0].data[kWordGate] = 1;
    for (int32_t pass = 0; pass < 4; ++pass)
        g.Block();
    EXPECT_EQ(g.e.triggerDelay.active, 0);
    EXPECT_EQ(g.e.triggerDelay.counter1[0], 0);
    EXPECT_EQ(g.e.triggerDelay.counter2[0], 0);
}

// Sample and hold 1 fed with white noise on one sounding voice, so each new sample shows up as a
// changed output value. The arguments pick the clock rate, triggered operation and glide.
struct SampleHold : Engine {
    explicit SampleHold(float rate, int32_t triggered = 0, float glide = 0.0f)
    {
        SetCable(e, 45.0f, kDestinationVca1);
        SetCable(e, 88.0f, kDestinationSampleHold1); // white noise sampled
        SetCable(e, 150.0f, 100);                    // its output read
        Sound(1);
        m.modulatorRate = rate;
        m.flag = triggered;
        m.glideTime = glide;
        m.amount[0] = 0.0f;
        EngineCommand(e, m, kCmdSampleHold1);
    }
    const VoiceSignal& Out() const { return e.sampleHolds[0].signals[0]; }
    // Samples at which the output changes, over some blocks.
    std::vector<int32_t> Changes(int32_t blocks)
    {
        std::vector<int32_t> at;
        // The comparison starts from 0, so the first non-zero held value counts as a change. last
        // is carried over block edges, which lets a step on the first sample of a block be seen.
        float last = 0.0f;
        for (int32_t b = 0; b < blocks; ++b) {
            Block();
            for (int32_t i = 0; i < kBlock; ++i) {
                if (Out().samples[i] != last)
                    at.push_back(b * kBlock + i);
                last = Out().samples[i];
            }
        }
        return at;
    }
};

TEST(SampleHoldModule, ClockedAndTriggered)
{
    {
        SCOPED_TRACE("10 Hz: a new value every 4410 samples, stepped with glide 0");
        SampleHold sh(10.0f);
        // 500 blocks of 44 samples are 22000 samples, nearly five periods of 4410. A period is not
        // a whole number of blocks, so the equal spacing also requires the clock to carry its
        // remainder from block to block.
        const std::vector<int32_t> at = sh.Changes(500);
        ASSERT_GE(at.size(), 4u);
        for (size_t i = 1; i < at.size(); ++i)
            EXPECT_EQ(at[i] - at[i - 1], 4410);
        EXPECT_EQ(sh.Out().blockConstant, 1);
    }
    {
        SCOPED_TRACE("above 250 Hz the output is not block-constant");
        SampleHold sh(300.0f);
        // At 300 Hz a period is 147 samples but the three blocks hold only 132, so the flag must
        // be 0 even for a block in which the output does not step.
        sh.Changes(3);
        EXPECT_EQ(sh.Out().blockConstant, 0);
    }
    {
        SCOPED_TRACE("triggered: a gate held high samples once");
        SampleHold sh(10.0f, 1);
        SetCable(sh.e, 77.0f, kDestinationSampleHold1 + 1);
        sh.e.signals[kKeyGate].voice[0].data[kWordGate] = 1;
        const std::vector<int32_t> at = sh.Changes(50);
        // The one change is the move from 0 to the held sample. Sampling again in each block while
        // the gate stays high would give many.
        EXPECT_EQ(at.size(), 1u);
    }
    {
        SCOPED_TRACE("triggered from a source that has no trigger words: low");
        SampleHold sh(10.0f, 1);
        SetCable(sh.e, 89.0f, kDestinationSampleHold1 + 1); // white noise 2, a float buffer
        // A float buffer must not be read as gate words, as its bits would look like triggers. The
        // input counts as low, nothing is sampled and the output stays at 0.
        EXPECT_TRUE(sh.Changes(50).empty());
    }
}

// Follower 1 listening to the mod wheel, whose constant level stands in for a signal of known
// size. The -6 dB threshold is a level of about 0.501.
struct Follower : Engine {
    Follower()
    {
        SetCable(e, 45.0f, kDestinationVca1);
        SetCable(e, 83.0f, kDestinationFollower1); // the mod wheel followed
        SetCable(e, 139.0f, 100);                  // its gate read
        Sound(2);
        m.attackTime = 0.001f; // a fast envelope
        m.startLevel = -6.0f;
        m.kind = 0;
        EngineCommand(e, m, kCmdEnvelopeFollower1);
    }
    // Target and smoothed value are set together so that the wheel jumps without a glide; five
    // blocks then let the fast envelope settle. The result is voice 0's gate word on the second
    // output.
    int32_t Gate(float level)
    {
        e.modWheelTarget = level;
        e.modWheelSmoothed = level;
        for (int32_t b = 0; b < 5; ++b)
            Block();
        return e.followerModules[0].signals[kVoices].data[kWordGate];
    }
};

TEST(EnvelopeFollowerModule, HysteresisAndTheModuleWideGate)
{
    Follower f;
    struct Step {
        float level;
        int32_t gate;
    };
    // The order matters, because the gate depends on its past: 0.5 holds an open gate but does not
    // open a closed one. The switching points lie between 0.55 and 0.57 and between 0.44 and 0.45,
    // which fits 1 dB either side of the threshold (0.562 and 0.447).
    const Step steps[] = {{0.3f, 0}, {0.55f, 0}, {0.57f, 1}, {0.5f, 1}, {0.45f, 1}, {0.44f, 0}, {0.5f, 0}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.level);
        f.m.modWheel = s.level;
        EXPECT_EQ(f.Gate(s.level), s.gate);
    }
    f.Gate(0.9f);
    const int32_t* words = f.e.followerModules[0].signals[kVoices].data;
    EXPECT_EQ(words[kWordAnyGate], 1);
    EXPECT_EQ(words[kWordAnyRetrigger], 1);
    EXPECT_EQ(f.e.followerModules[0].gateState, 1);
}

// LFO 1 on one sounding voice with its sawtooth and sine in use. Tempo sync is off, so the rate
// argument applies until a test turns sync on.
struct Lfo : Engine {
    explicit Lfo(float rate = 10.0f, float width = 0.5f, float delayMs = 0.0f, float fade = 0.0f)
    {
        SetCable(e, 45.0f, kDestinationVca1);
        SetCable(e, 95.0f, 100); // LFO1 sawtooth read
        SetCable(e, 94.0f, 101); // and its sine
        Sound(1);
        m.modulatorRate = rate;
        m.lfoWidth = width;
        m.lfoDelay = delayMs;
        m.lfoFade = fade;
        m.amount[0] = 0.0f;
        m.amount[1] = 1.0f;
        m.tempoSync = 0;
        EngineCommand(e, m, kCmdLfo1);
    }
    const LfoModule& L() const { return e.lfos[0]; }
};

TEST(LfoModule, RateWidthTriggerAndFade)
{
    {
        SCOPED_TRACE("tempo sync with ratio 0 gives 1e-5 Hz");
        Lfo l;
        l.m.tempoSync = 1;
        l.m.tempo = 120.0f;
        l.m.syncDivision[0] = 0;
        EngineCommand(l.e, l.m, kCmdLfo1);
        EXPECT_FLOAT_EQ(l.L().rate, 1e-5f);
        // At 120 beats per minute there are 2 beats a second; division -4 makes that one cycle per
        // four beats, 0.5 Hz.
        l.m.syncDivision[0] = -4;
        EngineCommand(l.e, l.m, kCmdLfo1);
        EXPECT_FLOAT_EQ(l.L().rate, 0.5f);
    }
    {
        SCOPED_TRACE("a parameter width applies at once, a PWM width at the next cycle start");
        Lfo l(10.0f, 0.5f);
        l.m.lfoWidth = 0.2f;
        EngineCommand(l.e, l.m, kCmdLfo1);
        EXPECT_FLOAT_EQ(l.L().width, 0.2f);
        SetCable(l.e, 83.0f, kDestinationLfo1 + 1); // the mod wheel modulates the width
        l.e.modWheelTarget = 0.4f;
        l.e.modWheelSmoothed = 0.4f;
        l.Block(); // the LFO runs before the engine's sources: it sees the wheel one pass later
        l.Block();
        EXPECT_FLOAT_EQ(l.L().width, 0.2f);
        EXPECT_EQ(l.L().widthPending, 1);
        // 200 blocks are about two cycles at 10 Hz, enough to meet a cycle start. The width is
        // checked before each block, while the change is still pending, so it may not creep
        // towards the new value.
        for (int32_t b = 0; b < 200 && l.L().widthPending; ++b) {
            EXPECT_FLOAT_EQ(l.L().width, 0.2f);
            l.Block();
        }
        // With the wheel at 0.4 the new width is 0.2 + 0.5 * 0.4 = 0.4.
        EXPECT_NEAR(l.L().width, 0.2f + 0.5f * l.e.modWheelSmoothed, 0.01f);
        EXPECT_EQ(l.L().squareState, 1); // applied where a cycle starts
    }
    {
        SCOPED_TRACE("a trigger held high restarts once");
        Lfo l(1.0f);
        SetCable(l.e, 77.0f, kDestinationLfo1 + 2);
        l.e.signals[kKeyGate].voice[0].data[kWordGate] = 1;
        l.Block();
        const float afterRestart = l.L().sinePhase;
        // A cycle is 8192 phase units, so one block at 1 Hz after a restart from 0 stands at about
        // 8.17.
        EXPECT_NEAR(afterRestart, 8192.0f * kBlock / 44100.0f, 0.01f);
        for (int32_t b = 0; b < 10; ++b)
            l.Block();
        // Eleven blocks of free running reach about 90, above the bound of 82. A restart in each
        // block would leave the phase at 8.17.
        EXPECT_GT(l.L().sinePhase, 10.0f * afterRestart);
    }
    {
        SCOPED_TRACE("fade 0: full level once the delay has passed");
        // 10 ms: 10 blocks, counted from the pass after the voice started
        // (the LFO runs before the voice loop hands it the voice's state).
        Lfo l(1.0f, 0.5f, 10.0f, 0.0f);
        // Eleven silent passes are the one before the voice is seen plus the ten of the delay; the
        // twelfth must jump straight to 1 as there is no fade.
        for (int32_t b = 0; b < 11; ++b) {
            l.Block();
            EXPECT_EQ(l.L().fade[0], 0.0f) << b;
        }
        l.Block();
        EXPECT_EQ(l.L().fade[0], 1.0f);
    }
}

// A mixer with one sounding voice. The level, kind and flag fields of the shared message take on a
// different meaning with each mixer command, so they must be set again before a command that reads
// them.
struct Mixer : Engine {
    Mixer()
    {
        SetCable(e, 45.0f, kDestinationVca1);
        Sound(1);
    }
    // Channel j (0-based) fed by the mod wheel at a constant value, or by
    // white noise; its output read.
    void Channel(int32_t j, float gainDb, int32_t clip = 0, int32_t invert = 0, bool wheel = true)
    {
        SetCable(e, wheel ? 83.0f : 88.0f, kDestinationMixer1 + j);
        SetCable(e, 57.0f + static_cast<float>(j), j); // read by an oscillator input
        m.channel = j;
        m.level = gainDb;
        m.kind = invert;
        m.flag = clip;
        EngineCommand(e, m, kCmdMixerChannel);
    }
    void Wheel(float x)
    {
        e.modWheelTarget = x;
        e.modWheelSmoothed = x;
    }
    // Reads voice 0, by default the last sample of the block, where a gliding gain has come
    // furthest.
    float Out(int32_t j, int32_t i = kBlock - 1) const { return e.mixer.signals[j * kVoices].samples[i]; }
    void Blocks(int32_t n)
    {
        for (int32_t b = 0; b < n; ++b)
            Block();
    }
};

TEST(MixerModule, GainLinksLimitAndAm)
{
    {
        SCOPED_TRACE("below -99.9 dB the channel is silent, inverted or not");
        Mixer x;
        x.Channel(0, -100.0f, 0, 1);
        x.Wheel(0.5f);
        x.Blocks(20);
        // -100 dB taken literally would be a gain of 0.00001 and leave a faint output; the
        // comparison with 0 is exact to rule that out.
        EXPECT_EQ(x.e.mixer.channelGain[0], 0.0f);
        EXPECT_EQ(x.Out(0), 0.0f);
    }
    {
        SCOPED_TRACE("links on channels 3 and 4 sum into channel 2");
        Mixer x;
        x.Wheel(0.25f);
        for (int32_t j : {1, 2, 3})
            x.Channel(j, 0.0f);
        for (int32_t j : {2, 3}) {
            x.m.channel = j;
            x.m.flag = 1;
            EngineCommand(x.e, x.m, kCmdMixerChannelLink);
        }
        x.Blocks(20);
        // Three times 0.25 arrives in channel 2. Channel 3 still puts out its own 0.25, so channel
        // 4 is added to the sum without showing in channel 3's output.
        EXPECT_FLOAT_EQ(x.Out(1), 0.75f);
        EXPECT_FLOAT_EQ(x.Out(2), 0.25f);
        EXPECT_FLOAT_EQ(x.Out(3), 0.25f);
    }
    {
        SCOPED_TRACE("clip off limits to 2 pi; clip on skips the clipper for a block-constant source");
        Mixer x;
        x.Wheel(10.0f);
        x.Channel(0, 0.0f, 0);
        x.Channel(1, 0.0f, 1);
        x.Blocks(20);
        EXPECT_EQ(x.Out(0), 6.2831855f);
        EXPECT_FLOAT_EQ(x.Out(1), 10.0f);
    }
    {
        SCOPED_TRACE("channel 14 with an AM depth of 0.25 and an AM input of -1 is silent");
        Mixer x;
        x.Wheel(-1.0f);
        x.Channel(13, 0.0f, 0, 0, false);
        // The AM inputs follow the kMixerChannels signal inputs, in the same channel order.
        SetCable(x.e, 83.0f, kDestinationMixer1 + kMixerChannels + 13);
        x.m.channel = 13;
        // For this command level carries the AM depth, not a gain in dB. A plain 1 + 0.25 * -1
        // would leave 0.75 of the signal, so silence shows that 0.25 is already full depth.
        x.m.level = 0.25f;
        EngineCommand(x.e, x.m, kCmdMixerChannelAm);
        x.Blocks(40);
        for (int32_t i = 0; i < kBlock; ++i)
            ASSERT_NEAR(x.Out(13, i), 0.0f, 1e-6f);
    }
}

// A sequencer with its clock and row 4 in use, smoothing off so that rows step at once, and steps
// 0 to 7 chained in a ring. It stands still until Run() is called.
struct Sequencer : Engine {
    explicit Sequencer(float rate = 2.0f, float gateMs = 50.0f, int32_t pendulum = 0, int32_t rowMode = 11)
    {
        SetCable(e, 108.0f, kDestinationEnvelopeGate1 + 2); // the clock read
        SetCable(e, 107.0f, 100);                          // and row 4
        m.modulatorRate = rate;
        m.sustainTime = gateMs;
        m.progression = pendulum;
        m.output4Type = rowMode;
        m.tempoSync = 0;
        m.amount[0] = 0.0f;
        for (float& x : m.smoothing)
            x = 0.0f;
        EngineCommand(e, m, kCmdSequencer);
        for (int32_t k = 0; k < 8; ++k)
            Step(k, k + 1 > 7 ? 0 : k + 1);
    }
    // Fills one step. The first row gets 0.1 * k, so its value tells which step is active. next is
    // a step from 0 to 7, 8 for a random one, or -1 to end the run.
    void Step(int32_t k, int32_t next, int32_t length = 1, int32_t tie = 0, int32_t repeat = 0)
    {
        m.step = k;
        m.stepOutput[0] = 0.1f * static_cast<float>(k);
        m.stepOutput[1] = -0.1f * static_cast<float>(k);
        m.stepOutput[2] = 0.5f;
        m.stepWait = length;
        m.nextStep = next;
        m.stepTie = tie;
        m.stepRepeat = repeat;
        EngineCommand(e, m, kCmdSequencerStep);
    }
    void Run() { EngineCommand(e, m, kCmdSequencerRun); }
    const SequencerModule& S() const { return e.sequencer; }
    // Outputs 0 to 3 are the rows, 4 is the clock and 5 to 12 are the gates of the eight steps.
    int32_t Clock() const { return S().signals[4 * kVoices].data[kWordGate]; }
    // The step after each tick, and the block of each tick.
    std::vector<int32_t> steps, ticks, pulses;
    // Notices a tick by the count changing across a block. Block numbers in ticks start at 0 with
    // each call, so distances between ticks hold only within a single call.
    void Blocks(int32_t n)
    {
        for (int32_t b = 0; b < n; ++b) {
            const int32_t before = S().tickCount;
            Block();
            if (S().tickCount != before) {
                steps.push_back(S().currentStep);
                ticks.push_back(b);
                pulses.push_back(S().pulse);
            }
        }
    }
};

TEST(SequencerModule, ClockStepsAndRules)
{
    {
        SCOPED_TRACE("default chain at 2 Hz: a tick about every 500 ms through steps 0..7");
        Sequencer q;
        q.Run();
        q.Blocks(9 * 501 + 10);
        ASSERT_GE(q.steps.size(), 9u);
        for (size_t i = 0; i < 9; ++i)
            EXPECT_EQ(q.steps[i], static_cast<int32_t>(i % 8));
        // A block of 44 samples lasts 44 / 44.1 ms, so 501 blocks are about 499.9 ms.
        for (size_t i = 1; i < q.ticks.size(); ++i)
            EXPECT_NEAR((q.ticks[i] - q.ticks[i - 1]) * 44.0 / 44.1, 500.0, 1.0);
        for (int32_t k = 0; k < 8; ++k)
            EXPECT_EQ(q.S().signals[(5 + k) * kVoices].data[kWordGate], k == q.S().currentStep ? 1 : 0);
    }
    {
        SCOPED_TRACE("step length 3 and the pulse rules");
        Sequencer q(20.0f);
        q.Step(2, 3, 3, 1, 1); // no end pulse, pulses while it repeats
        q.Run();
        q.Blocks(1200);
        size_t at = 0;
        while (at < q.steps.size() && q.steps[at] != 2)
            ++at;
        // Guards the reads up to at + 3 below, should step 2 be missing or come too late.
        ASSERT_LT(at + 3, q.steps.size());
        EXPECT_EQ(q.steps[at + 1], 2);
        EXPECT_EQ(q.steps[at + 2], 2);
        EXPECT_EQ(q.steps[at + 3], 3);
        EXPECT_EQ(q.pulses[at + 1], 1);
        EXPECT_EQ(q.pulses[at + 2], 1);
        EXPECT_EQ(q.pulses[at + 3], 0); // leaving step 2: its end pulse is off
        // The pulse on entering step 2 is the end pulse of step 1, which still has its default
        // setting. A tick's pulse thus belongs to the step being left.
        EXPECT_EQ(q.pulses[at], 1);
    }
    {
        SCOPED_TRACE("the end of a run returns to step 7 with zero targets");
        Sequencer q(20.0f);
        q.Step(3, -1);
        q.Run();
        q.Blocks(600);
        EXPECT_EQ(q.S().running, 0);
        EXPECT_EQ(q.S().currentStep, 7);
        // Ending the run is itself recorded as a tick, so the last entry is the resting step 7 and
        // not step 3.
        EXPECT_EQ(q.steps.back(), 7);
    }
    {
        SCOPED_TRACE("pendulum: 0 1 .. 7 6 .. 0 1, the turning steps once");
        Sequencer q(20.0f, 50.0f, 1);
        q.Run();
        q.Blocks(20 * 51);
        const int32_t expected[] = {0, 1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2, 1, 0};
        ASSERT_GE(q.steps.size(), 15u);
        for (size_t i = 0; i < 15; ++i)
            EXPECT_EQ(q.steps[i], expected[i]) << i;
    }
    {
        SCOPED_TRACE("a random successor stays in 0..7");
        Sequencer q(50.0f);
        for (int32_t k = 0; k < 8; ++k)
            q.Step(k, 8);
        q.Run();
        q.Blocks(2000);
        // Makes sure the range check below runs over enough steps; 2000 blocks at 50 Hz allow for
        // nearly a hundred.
        ASSERT_GT(q.steps.size(), 50u);
        for (int32_t s : q.steps) {
            EXPECT_GE(s, 0);
            EXPECT_LE(s, 7);
        }
    }
    {
        SCOPED_TRACE("row mode 0 moves row 4 on once per cycle");
        Sequencer q(50.0f, 50.0f, 0, 0);
        q.Run();
        std::vector<int32_t> rows;
        for (int32_t t = 0; t < 24; ++t) {
            const size_t before = q.steps.size();
            // Advances one block at a time until exactly one tick has been added, so each entry of
            // rows belongs to one tick. The loop ends only because the chain keeps running.
            while (q.steps.size() == before)
                q.Blocks(1);
            rows.push_back(q.S().row4Row);
        }
        // Ticks 0 to 7 give row 0, 8 to 15 row 1 and 16 to 23 row 2.
        for (int32_t t = 0; t < 24; ++t)
            EXPECT_EQ(rows[t], (t / 8) % 3) << t;
    }
    for (int32_t k = 0; k < 8; ++k) {
        SCOPED_TRACE(testing::Message() << "a set-step " << k + 1 << " trigger while stopped moves the gates");
        Sequencer q;
        SetCable(q.e, 77.0f, kDestinationSequencer + 7 + k); // the key gate into set-step k + 1
        // The sequencer is shared by all voices, so its trigger inputs look at the any-voice word;
        // the gate word of voice 0 is left alone here.
        q.e.signals[kKeyGate].voice[0].data[kWordAnyGate] = 1;
        q.Blocks(2);
        EXPECT_EQ(q.S().running, 0) << "the trigger starts nothing";
        EXPECT_EQ(q.S().currentStep, k);
        EXPECT_EQ(q.S().signals[(5 + k) * kVoices].data[kWordGate], 1);
        EXPECT_FLOAT_EQ(q.S().target[0], 0.1f * static_cast<float>(k));
    }
    {
        SCOPED_TRACE("gate time 0 still gives a pulse of 3 blocks");
        Sequencer q(2.0f, 0.0f);
        q.Run();
        q.Blocks(1);
        int32_t high = 0;
        for (int32_t b = 0; b < 20; ++b) {
            // The clock is read before the next block is rendered, so the block already run, in
            // which the pulse began, is counted. At 2 Hz the next tick is about 501 blocks away
            // and cannot add to the sum.
            high += q.Clock();
            q.Blocks(1);
        }
        EXPECT_EQ(q.S().gateLengthBlocks, 3);
        EXPECT_EQ(high, 3);
    }
    for (float fm : {0.0f, 1.0f}) {
        SCOPED_TRACE(testing::Message() << "clock FM of " << fm);
        Sequencer q;
        q.m.amount[0] = 1.0f;
        EngineCommand(q.e, q.m, kCmdSequencer);
        SetCable(q.e, 83.0f, kDestinationSequencer); // the mod wheel
        q.e.modWheelTarget = q.e.modWheelSmoothed = fm;
        q.Run();
        // The unmodulated clock needs over 1000 blocks for three ticks; the fast one manages them
        // in 60.
        q.Blocks(fm == 0.0f ? 1600 : 60);
        ASSERT_GE(q.ticks.size(), 3u);
        // The second interval is measured, leaving out the one that begins at the start of the
        // run. Full modulation shortens it from 501 blocks to 8, about 63 times.
        EXPECT_EQ(q.ticks[2] - q.ticks[1], fm == 0.0f ? 501 : 8);
    }
    {
        SCOPED_TRACE("its own gate into its own trigger input never fires");
        Sequencer q(50.0f);
        // Both cables lead from the sequencer back into itself and Run() is not called, so a
        // single tick would mean that one of its own gates had triggered it.
        SetCable(q.e, 109.0f, kDestinationSequencer + 3); // step 1's gate into next
        SetCable(q.e, 108.0f, kDestinationSequencer + 1); // the clock into start
        q.Blocks(500);
        EXPECT_TRUE(q.steps.empty());
        EXPECT_EQ(q.S().running, 0);
    }
}

} // namespace
