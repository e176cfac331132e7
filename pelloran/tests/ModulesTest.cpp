// The oscillator, envelope, VCA and clipper rules, each module driven
// through its own entry points or through the engine's commands and cables.
#include "engine/EngineCommand.h"
#include "engine/EngineRender.h"
#include "engine/PatchRouting.h"
#include "engine/PelloranEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

using namespace Norvane::Pelloran;

// A gate source of kind 2 that a test raises and lowers.
struct Gate {
    // The block is preceded by room for history, and both pointers are set past it, so index 0 is
    // the block's first sample and negative indices reach back in time. They point into this very
    // object, so a Gate must not be copied or moved.
    int32_t words[kHistoryAt44k + kBlock] = {};
    float samples[kHistoryAt44k + kBlock] = {};
    VoiceSignal signal;
    Gate()
    {
        signal.kind = kSignalTrigger;
        signal.data = words + kHistoryAt44k;
        signal.samples = samples + kHistoryAt44k;
        signal.historyLength = kHistoryAt44k;
        signal.blockSize = kBlock;
    }
    // Changes the gate level alone. The retrigger word stays as the test left it, so a test that
    // raises it must lower it again.
    void Set(int32_t level) { signal.data[kWordGate] = level; }
};

// Drives one envelope module without the engine, with the gate wired to voice 0 and the other
// slots null. The slot keeps the address of the member gate, so the struct has to stay where it
// was built.
struct Envelope {
    EnvelopeModule m;
    Gate gate;
    const VoiceSignal* slots[kVoices] = {};
    EnvelopeParameters p;
    std::vector<float> trace;
    std::vector<int32_t> states;

    Envelope()
    {
        EnvelopeConstruct(&m);
        ModuleAllocation a;
        EXPECT_EQ(EnvelopeAllocate(&m, a), 0);
        slots[0] = &gate.signal;
        m.gateInput = slots;
        m.active = 1;
        // The times are in milliseconds. A slope level of 1 means that, by default, the envelope
        // goes from the attack directly to the decay.
        p.attackTime = 1.0f;
        p.slopeTime = p.decayTime = 5.0f;
        p.releaseTime = 10.0f;
        p.slopeLevel = 1.0f;
        p.sustainLevel = 0.5f;
        Set();
    }
    ~Envelope() { EnvelopeRelease(&m); }
    // Changes to p have no effect until this sends them. 54 is the envelope's own settings; the
    // voice count and voice reset test further down uses 52 and 53 on the same structure.
    void Set() { EnvelopeSetParameter(&m, &p, 54); }
    void Blocks(int32_t n)
    {
        // The samples are collected one by one, but the state just once, after the block. A
        // segment entered and left within a block therefore does not show up in states.
        for (int32_t b = 0; b < n; ++b) {
            EnvelopeRender(&m);
            for (int32_t i = 0; i < kBlock; ++i)
                trace.push_back(m.signals[0].samples[i]);
            states.push_back(m.state[0]);
        }
    }
    bool Visited(int32_t state) const
    {
        for (int32_t s : states)
            if (s == state)
                return true;
        return false;
    }
};

TEST(EnvelopeModule, SegmentsLoopHoldAndRelease)
{
    {
        SCOPED_TRACE("attack 0 ms becomes 0.3 ms");
        Envelope env;
        env.p.attackTime = 0.0f;
        env.Set();
        // 0.3 ms at 44.1 samples per millisecond is 13.23 samples, and 1 - exp(-1 / 13.23) is
        // about 0.0728. Without the lower limit, a time of 0 would divide by zero here.
        EXPECT_NEAR(env.m.attackCoefficient, 1.0 - std::exp(-1.0 / (44.1 * 0.3)), 1e-6);
        EXPECT_NEAR(env.m.attackCoefficient, 0.0728f, 0.0001f);
        EXPECT_FLOAT_EQ(env.m.releaseTime, 10.0f);
    }
    {
        SCOPED_TRACE("slope level 1.0 skips the slope; any other enters it");
        Envelope skip;
        skip.gate.Set(1);
        skip.Blocks(40);
        EXPECT_FALSE(skip.Visited(kEnvelopeSlope));
        EXPECT_EQ(skip.m.state[0], kEnvelopeSustain);
        EXPECT_NEAR(skip.trace.back(), 0.5f, 0.002f);
        Envelope slope;
        slope.p.slopeLevel = 0.8f;
        slope.Set();
        slope.gate.Set(1);
        slope.Blocks(100);
        EXPECT_TRUE(slope.Visited(kEnvelopeSlope) || slope.Visited(kEnvelopeDecay));
        // The peak shows that the attack still reaches full level before falling towards the slope
        // level of 0.8, and the last sample shows that it ends at the sustain.
        float peak = 0.0f;
        for (float x : slope.trace)
            peak = std::fmax(peak, x);
        EXPECT_GT(peak, 0.99f);
        EXPECT_NEAR(slope.trace.back(), 0.5f, 0.002f);
    }
    {
        SCOPED_TRACE("a retrigger discharges to under 1 % in one block, then attacks");
        Envelope env;
        env.m.retriggerSetting = 1;
        env.p.retrigger = 1;
        // Full sustain puts the level near 1 before the retrigger, so the drop to under 1 % comes
        // from the discharge and not from a decay already under way.
        env.p.sustainLevel = 1.0f;
        env.Set();
        env.gate.Set(1);
        env.Blocks(30);
        const float before = env.trace.back();
        EXPECT_GT(before, 0.99f);
        env.gate.signal.data[kWordRetrigger] = 1;
        env.Blocks(1);
        // Nothing clears the one-block words in this setup. Left at 1, the word would ask for a
        // new retrigger in the next block as well.
        env.gate.signal.data[kWordRetrigger] = 0;
        EXPECT_LT(env.trace.back(), 0.01f * before);
        EXPECT_EQ(env.m.state[0], kEnvelopeAttack);
        env.Blocks(30);
        EXPECT_GT(env.trace.back(), 0.99f);
    }
    {
        SCOPED_TRACE("the loop runs attack to release and again while gated; a gate-off ends it");
        Envelope env;
        env.p.loop = 1;
        env.Set();
        env.gate.Set(1);
        env.Blocks(600);
        int32_t attacks = 0;
        // Counts steps from release back to attack between neighbouring blocks. The first attack
        // comes from the gate and is not counted, so 2 means that the cycle was started at least
        // three times.
        for (size_t i = 1; i < env.states.size(); ++i)
            if (env.states[i - 1] == kEnvelopeRelease && env.states[i] == kEnvelopeAttack)
                ++attacks;
        EXPECT_GE(attacks, 2);
        EXPECT_TRUE(env.Visited(kEnvelopeRelease));
        env.gate.Set(0);
        env.Blocks(100);
        EXPECT_EQ(env.m.state[0], kEnvelopeEnded);
    }
    {
        SCOPED_TRACE("hold keeps a released voice at its sustain level while the release counter counts");
        Envelope env;
        // Hold is set on the module directly, not through the parameters.
        env.m.noteHold = 1;
        env.gate.Set(1);
        env.Blocks(40);
        env.gate.Set(0);
        env.Blocks(40);
        EXPECT_EQ(env.m.state[0], kEnvelopeRelease);
        EXPECT_NEAR(env.trace.back(), 0.5f, 0.002f);
        // The counter goes up once per block from the first one after the gate-off, although the
        // level does not fall. Voice choice can therefore still rank a held voice by the length of
        // its release.
        EXPECT_EQ(env.m.releaseBlocks[0], 40);
        env.m.noteHold = 0;
        env.Blocks(100);
        EXPECT_EQ(env.m.state[0], kEnvelopeEnded);
    }
    {
        SCOPED_TRACE("the release rests near 0.0001 in state 72");
        Envelope env;
        env.gate.Set(1);
        env.Blocks(40);
        env.gate.Set(0);
        env.Blocks(200);
        EXPECT_EQ(env.m.state[0], kEnvelopeEnded);
        EXPECT_GT(env.trace.back(), 0.0f);
        EXPECT_LT(env.trace.back(), 0.0001f);
        env.Blocks(3);
        // Compares the last sample with the one exactly a block earlier: once ended, the output is
        // frozen at its small rest value rather than still creeping down.
        EXPECT_EQ(env.trace[env.trace.size() - 1], env.trace[env.trace.size() - 1 - kBlock]);
    }
}

// A constant float source for a VCA's inputs.
struct Constant {
    // The history is filled along with the block, so a reader that looks back finds the same
    // constant and no edge.
    float samples[kHistoryAt44k + kBlock];
    VoiceSignal signal;
    explicit Constant(float x = 0.0f, bool blockConstant = false)
    {
        signal.samples = samples + kHistoryAt44k;
        signal.historyLength = kHistoryAt44k;
        signal.blockSize = kBlock;
        signal.blockConstant = blockConstant ? 1 : 0;
        Fill(x);
    }
    void Fill(float x)
    {
        for (float& s : samples)
            s = x;
    }
};

// Drives one VCA module alone. All its voices read the same audio and envelope sources, so
// differences between their outputs come from the module. AM is unconnected until a test fills a
// slot.
struct Vca {
    VcaModule m;
    Constant audio, envelope{1.0f}, am{0.0f, true};
    const VoiceSignal* audioSlots[kVoices] = {};
    const VoiceSignal* gainSlots[kVoices] = {};
    const VoiceSignal* amSlots[kVoices] = {};

    explicit Vca(float x, bool withEnvelope = true, int32_t voices = 1)
        : audio(x)
    {
        VcaConstruct(&m);
        ModuleAllocation a;
        a.voiceCount = voices;
        EXPECT_EQ(VcaAllocate(&m, a), 0);
        for (int32_t v = 0; v < voices; ++v) {
            audioSlots[v] = &audio.signal;
            gainSlots[v] = withEnvelope ? &envelope.signal : nullptr;
            // There is no engine here to mark voices as sounding, so it is done by hand.
            m.voiceState[v] = kVoiceSounding;
        }
        m.audioInput = audioSlots;
        m.gainInput = gainSlots;
        m.amInput = amSlots;
        m.active = 1;
        m.gain = 1.0f;
        // The running volume starts equal to the target, so tests that do not study the glide see
        // no change of volume.
        m.volumeCurrent = 1.0f;
    }
    ~Vca() { VcaRelease(&m); }
    const float* Out(int32_t v) const { return m.signals[v].samples; }
    void Blocks(int32_t n)
    {
        for (int32_t b = 0; b < n; ++b)
            VcaRender(&m);
    }
};

TEST(EnvelopeModule, VoiceCountAndVoiceReset)
{
    Envelope env;
    for (const auto& [asked, kept] : {std::pair{8, 8}, {32, 32}, {40, 32}}) {
        // Counts up to 32 are kept, and 40 is cut to 32.
        env.p.voiceCount = asked;
        EnvelopeSetParameter(&env.m, &env.p, 52);
        EXPECT_EQ(env.m.voiceCount, kept) << asked;
    }
    env.p.voiceCount = 4;
    EnvelopeSetParameter(&env.m, &env.p, 52);
    // A slow attack, so that one block after the reset the voice is still rising and can be caught
    // in that state.
    env.p.attackTime = 20.0f;
    env.Set();
    env.gate.Set(1);
    env.Blocks(300);
    ASSERT_EQ(env.m.state[0], kEnvelopeSustain);
    // Voices 1 to 5 get values a reset would wipe. Voices 4 and 5 lie beyond the count of 4, so a
    // reset that did not limit its index would show there.
    for (int32_t v = 1; v < 6; ++v) {
        env.m.state[v] = kEnvelopeSustain;
        env.m.loop[v] = 1;
        env.m.previousGate[v] = 1;
    }
    // An index past the voices resets the last one, a negative one the first.
    for (int32_t voice : {9, -2}) {
        // With 4 voices, index 9 is limited to 3 and -2 to 0.
        env.p.voice = voice;
        EnvelopeSetParameter(&env.m, &env.p, 53);
    }
    for (int32_t v : {0, 3}) {
        EXPECT_EQ(env.m.state[v], kEnvelopeIdle) << v;
        EXPECT_EQ(env.m.loop[v], 0) << v;
        // With the previous gate cleared, a gate that is still held looks like a new one in the
        // next block, which restarts the attack.
        EXPECT_EQ(env.m.previousGate[v], 0) << v;
    }
    for (int32_t v : {1, 2, 4, 5}) {
        EXPECT_EQ(env.m.state[v], kEnvelopeSustain) << v;
        EXPECT_EQ(env.m.loop[v], 1) << v;
    }
    // With its gate still held, the reset voice attacks again from where
    // it stands, rising above its sustain.
    env.Blocks(1);
    EXPECT_EQ(env.m.state[0], kEnvelopeAttack);
    // The level stood at 0.5. Passing 0.51 one block into a 20 ms attack shows that the reset kept
    // the level and did not start again from zero.
    EXPECT_GT(env.trace.back(), 0.51f);
}

TEST(VcaModule, GainAmDcAndClip)
{
    {
        SCOPED_TRACE("no envelope: silent");
        Vca vca(0.5f, false);
        // Starting from silence makes the 0.5 a step, which the DC blocker would let through. The
        // zeros that follow are therefore due to the missing envelope.
        vca.audio.Fill(0.0f);
        vca.Blocks(1);
        vca.audio.Fill(0.5f);
        vca.Blocks(3);
        for (int32_t i = 0; i < kBlock; ++i)
            ASSERT_EQ(vca.Out(0)[i], 0.0f);
    }
    {
        SCOPED_TRACE("a constant AM of 0.5 settles at a factor of 10");
        Vca vca(0.0f);
        vca.amSlots[0] = &vca.am.signal;
        vca.am.Fill(0.5f);
        vca.m.amAmount = 1.0f;
        vca.Blocks(200);
        // The audio is silent, since this looks at the smoothed factor itself. Many blocks are
        // rendered because a voice may have to glide to its value.
        EXPECT_NEAR(vca.m.amState[0], 10.0f, 0.001f);
    }
    {
        SCOPED_TRACE("DC is removed");
        Vca vca(1.0f);
        vca.Blocks(2000); // 2 s
        EXPECT_LT(std::fabs(vca.Out(0)[kBlock - 1]), 1e-3f);
    }
    {
        SCOPED_TRACE("clipping applies to voices 0 and 1 only");
        Vca vca(0.0f, true, 4);
        vca.m.clip = 1;
        // A silent block first, so that 20 arrives as a step.
        vca.Blocks(1);
        // A step of 20 passes the DC blocker at once and decays slowly.
        vca.audio.Fill(20.0f);
        vca.Blocks(3);
        EXPECT_LT(vca.Out(0)[kBlock - 1], 1.5f);
        EXPECT_LT(vca.Out(1)[kBlock - 1], 1.5f);
        // Voices 2 and 3 get the same input and still carry most of the step, so the limit seen in
        // voices 0 and 1 is the clipper's doing.
        EXPECT_GT(vca.Out(2)[kBlock - 1], 15.0f);
        EXPECT_GT(vca.Out(3)[kBlock - 1], 15.0f);
    }
}

// A voice that starts from silence plays at its AM level and the volume set
// from its first sample; changes while it sounds glide.
TEST(VcaModule, AVoiceAfterSilenceStartsAtItsLevels)
{
    Vca vca(0.5f);
    vca.amSlots[0] = &vca.am.signal;
    vca.am.Fill(0.5f);
    vca.m.amAmount = 1.0f;
    vca.m.gain = 0.25f;
    vca.m.volumeCurrent = 0.0f; // as allocated
    vca.Blocks(1);
    // 0.5 through the DC blocker's first sample, times 10 and 0.25.
    EXPECT_NEAR(vca.Out(0)[0], 1.25f, 0.01f);
    // Exact equality: the volume was taken over at once, as a glide from 0 would still be on its
    // way.
    EXPECT_EQ(vca.m.volumeCurrent, 0.25f);
    vca.am.Fill(0.0f);
    vca.m.gain = 0.5f;
    vca.Blocks(1);
    // Now the voice is sounding, so one block is not enough: the factor is still on its way from
    // 10 to 1, and the volume from 0.25 to 0.5.
    EXPECT_GT(vca.m.amState[0], 1.0f);
    EXPECT_LT(vca.m.volumeCurrent, 0.5f);
    // Silent again (its envelope at zero), the voice's next note starts at the new levels.
    vca.envelope.Fill(0.0f);
    // This block lets the module see the voice fall silent. Without it the voice would go on
    // sounding, and the new levels would be approached by a glide.
    vca.Blocks(1);
    vca.envelope.Fill(1.0f);
    vca.Blocks(1);
    EXPECT_EQ(vca.m.amState[0], 1.0f);
    EXPECT_EQ(vca.m.volumeCurrent, 0.5f);
}

TEST(Clipper, SaturatesTwoChannelsThroughTheSharedTable)
{
    Clipper c;
    ClipperConstruct(&c);
    ASSERT_EQ(ClipperAllocate(&c), 0);
    std::vector<float> x(kBlock, 0.0f);
    ClipperProcess(&c, x.data(), kBlock, 0);
    for (float s : x)
        ASSERT_EQ(s, 0.0f);
    for (int32_t b = 0; b < 10; ++b) {
        // The clipper works in place, so the input has to be written again before each block.
        std::fill(x.begin(), x.end(), 20.0f);
        ClipperProcess(&c, x.data(), kBlock, 0);
    }
    EXPECT_NEAR(x.back(), 1.4804f, 0.0005f);
    std::fill(x.begin(), x.end(), 20.0f);
    // Channels 0 and 1 are processed; index 2 must leave the buffer untouched, so the 20 comes
    // back exactly.
    ClipperProcess(&c, x.data(), kBlock, 2);
    EXPECT_EQ(x.back(), 20.0f);
    // Every clipper reads one table, built once.
    Clipper other;
    ClipperConstruct(&other);
    ClipperAllocate(&other);
    // The same pointer, not just equal contents: the table is shared between the instances.
    EXPECT_EQ(c.table, other.table);
    EXPECT_EQ(c.table, ClipperTable());
    EXPECT_FLOAT_EQ(ClipperTable()[8192], 0.0f);
}

// A sample that is not a number (a voice whose patch blew up) is saturated
// to a finite value like any other, and the clipper plays on: it used to
// read far outside its table and bring the host down.
TEST(Clipper, ANonNumberIsSaturatedLikeAnyOtherSample)
{
    Clipper c;
    ClipperConstruct(&c);
    ASSERT_EQ(ClipperAllocate(&c), 0);
    std::vector<float> x(kBlock, std::numeric_limits<float>::quiet_NaN());
    x[0] = std::numeric_limits<float>::infinity();
    x[1] = -std::numeric_limits<float>::infinity();
    ClipperProcess(&c, x.data(), kBlock, 0);
    // Channel 0 again, so anything the bad block left in the clipper's state would spoil these
    // blocks. The result has to settle at the same 1.4804 as in the test above.
    for (int32_t b = 0; b < 4; ++b) {
        std::fill(x.begin(), x.end(), 20.0f);
        ClipperProcess(&c, x.data(), kBlock, 0);
    }
    EXPECT_NEAR(x.back(), 1.4804f, 0.0005f);
}

// The oscillator through the engine.
struct Engine {
    // The full engine for tests that read an oscillator's signals directly. The follower is set
    // once with slope 1 around note 60, so oscillators with the keyboard on follow the notes in
    // equal temperament.
    std::unique_ptr<PelloranEngine> owner = std::make_unique<PelloranEngine>();
    PelloranEngine& e = *owner;
    EngineMessage m;
    float left[kBlock], right[kBlock];
    Engine()
    {
        EngineConstruct(&e);
        EXPECT_EQ(EngineAllocate(&e), 0);
        m.slope = 1.0f;
        m.pivotNote = 60;
        EngineCommand(e, m, kCmdKeyboardFollower1);
    }
    ~Engine() { EngineRelease(&e); }
    void Oscillator(int32_t k, float tune, float width = 0.0f, int32_t keyboardOn = 1, int32_t sync = 0)
    {
        m.instance = k;
        m.keyboardTracking = 1;
        m.width = width;
        m.frequency = m.chord = 0.5f;
        m.chordRange = 0;
        m.range = 3;
        m.tune = tune;
        m.sync = sync;
        m.keyboardOn = keyboardOn;
        EngineCommand(e, m, kCmdOscillator);
    }
    void Note(int32_t note)
    {
        m.kind = 3;
        m.note = note;
        m.velocity = 100;
        EngineCommand(e, m, kCmdNote);
    }
    // The oscillator's output of voice 0 over some blocks.
    std::vector<float> Output(int32_t k, int32_t output, int32_t blocks)
    {
        std::vector<float> out;
        for (int32_t b = 0; b < blocks; ++b) {
            EngineRender(e, nullptr, nullptr, left, right);
            // Signals are grouped by output with kVoices entries each, so this is voice 0 of the
            // chosen output, taken before any VCA. The next block overwrites the buffer, hence the
            // copy.
            const float* x = e.oscillators[k].signals[output * kVoices].samples;
            out.insert(out.end(), x, x + kBlock);
        }
        return out;
    }
};

// Mean absolute difference of x against itself one period later.
double PeriodResidual(const std::vector<float>& x, size_t from, size_t period)
{
    // The difference is divided by the signal's own level, so 0 means an exact repeat, whatever
    // the loudness. A silent signal gives 0 / 0, and a NaN fails both kinds of comparison used
    // below.
    double d = 0.0, level = 0.0;
    for (size_t i = from; i + period < x.size(); ++i) {
        d += std::fabs(x[i + period] - x[i]);
        level += std::fabs(x[i]);
    }
    return d / level;
}

TEST(OscillatorModule, Rules)
{
    {
        SCOPED_TRACE("keyboard off: voice 0 runs at 500 Hz x factors, every voice reads it");
        Engine g;
        g.Oscillator(0, 0.882f, 0.0f, 0); // 441 Hz: 100 samples a period
        SetCable(g.e, 0.0f, kDestinationVca1);
        const std::vector<float> saw = g.Output(0, kOscSaw, 60);
        EXPECT_FLOAT_EQ(g.e.oscillators[0].frequency[0], 441.0f);
        // The first 1000 samples, ten periods, are left out so that the start does not count.
        EXPECT_LT(PeriodResidual(saw, 1000, 100), 0.01);
        // Voice 5 is flagged as shared: with the keyboard off, the voices do not run separately
        // but read voice 0.
        EXPECT_EQ(g.e.oscillators[0].signals[kOscSaw * kVoices + 5].shared, 1);
    }
    {
        SCOPED_TRACE("width 0: one tooth a period; width 0.5: two equal teeth and a square pulse");
        Engine g;
        g.Oscillator(0, 0.882f, 0.0f, 0);
        SetCable(g.e, 0.0f, 0);  // sawtooth read (by its own FM1, at amount 0)
        SetCable(g.e, 1.0f, 1);  // pulse read
        const std::vector<float> one = g.Output(0, kOscSaw, 60);
        // Shifted by half a period, a single tooth does not match itself. With two equal teeth, as
        // below, the same shift of 50 samples does.
        EXPECT_GT(PeriodResidual(one, 1000, 50), 0.5);
        Engine h;
        h.Oscillator(0, 0.882f, 0.5f, 0);
        SetCable(h.e, 0.0f, 0);
        SetCable(h.e, 1.0f, 1);
        const std::vector<float> two = h.Output(0, kOscSaw, 60);
        EXPECT_LT(PeriodResidual(two, 1000, 50), 0.01);
        // Rendering goes on from where the sawtooth's blocks stopped. The share of positive
        // samples does not depend on the starting phase.
        const std::vector<float> pulse = h.Output(0, kOscPulse, 60);
        double high = 0.0;
        for (size_t i = 0; i < pulse.size(); ++i)
            high += pulse[i] > 0.0f ? 1.0 : 0.0;
        EXPECT_NEAR(high / pulse.size(), 0.5, 0.02);
        // The pulse has one cycle per 100 samples, even though the sawtooth repeats after 50.
        EXPECT_LT(PeriodResidual(pulse, 1000, 100), 0.01);
    }
    {
        SCOPED_TRACE("hard sync follows every master wrap, soft only late in the own period");
        for (int32_t sync : {1, 0}) {
            Engine g;
            // Above 1500 Hz the steps do not shrink, so the master's period
            // does not jitter: 2205 Hz, 20 samples.
            g.Oscillator(0, 4.41f, 0.0f, 0);
            g.Oscillator(1, 6.8f, 0.0f, 1, sync); // slave, 2992 Hz
            // Source 4 is the first oscillator's positions, and the destination is input 7 in the
            // second oscillator's group of inputs, so the first becomes the master.
            SetCable(g.e, 4.0f, kOscInputs * 1 + 7);
            SetCable(g.e, 5.0f, kDestinationVca1);
            SetCable(g.e, 77.0f, kDestinationEnvelopeGate1);
            g.Note(69);
            const std::vector<float> slave = g.Output(1, kOscSaw, 100);
            // The slave's own period is about 14.7 samples, which does not divide 20. It can
            // repeat every 20 samples only if each wrap of the master restarts it; soft sync lets
            // some wraps pass and breaks the repeat.
            const double residual = PeriodResidual(slave, 2000, 20);
            if (sync)
                EXPECT_LT(residual, 0.02);
            else
                EXPECT_GT(residual, 0.1);
        }
    }
    {
        SCOPED_TRACE("the sine alone runs no ring synthesis and still follows the pitch");
        Engine g;
        g.Oscillator(0, 0.882f, 0.0f, 0);
        SetCable(g.e, 2.0f, kDestinationVca1);
        const std::vector<float> sine = g.Output(0, kOscSine, 60);
        // Only the sine is cabled, so no steps may have been queued for the sawtooth or pulse.
        EXPECT_EQ(g.e.oscillators[0].eventCount, 0);
        EXPECT_LT(PeriodResidual(sine, 1000, 100), 0.01);
        float peak = 0.0f;
        for (float x : sine)
            peak = std::fmax(peak, x);
        EXPECT_NEAR(peak, 1.0f, 0.01f);
    }
    {
        SCOPED_TRACE("a running voice keeps its phase; idle voices start at phases that differ by oscillator");
        Engine g;
        g.Oscillator(0, 1.0f);
        g.Oscillator(1, 1.0f);
        SetCable(g.e, 0.0f, kDestinationVca1);
        SetCable(g.e, 5.0f, kDestinationVca2);
        SetCable(g.e, 77.0f, kDestinationEnvelopeGate1);
        g.Note(60);
        g.Output(0, kOscSaw, 1);
        const OscillatorModule& a = g.e.oscillators[0];
        const OscillatorModule& b = g.e.oscillators[1];
        EXPECT_EQ(a.running[0], 1);
        EXPECT_NE(a.randomPhase, b.randomPhase);
        // Saved after the voice has started. An unchanged value after the second note shows that
        // no new starting phase was drawn for a voice already running.
        const double phase = a.randomPhase;
        g.Note(60); // retriggered while sounding
        g.Output(0, kOscSaw, 3);
        EXPECT_EQ(a.randomPhase, phase);
        EXPECT_EQ(a.running[0], 1);
    }
    {
        SCOPED_TRACE("above 1500 Hz every step has height 1; below 32 Hz steps shrink");
        // With the keyboard off the base is 500 Hz, so the factors 4 and 0.05 give the two
        // frequencies.
        for (float tune : {4.0f, 0.05f}) { // 2000 Hz and 25 Hz
            Engine g;
            g.Oscillator(0, tune, 0.3f, 0);
            SetCable(g.e, 1.0f, kDestinationVca1);
            g.Output(0, kOscPulse, 400);
            // A pulse made of steps of height 1 around zero sits at exactly 0.5 or -0.5. Shrunken
            // steps miss both values.
            const float level = g.e.oscillators[0].pulseLevel[0];
            if (tune > 1.0f)
                EXPECT_TRUE(level == 0.5f || level == -0.5f) << level;
            else
                EXPECT_FALSE(level == 0.5f || level == -0.5f) << level;
        }
    }
    {
        SCOPED_TRACE("the lowest frequency keeps the period in 32-bit ticks at 96 kHz");
        Engine g;
        for (OscillatorModule& o : g.e.oscillators)
            OscillatorSetSampleRate(&o, 96000.0f);
        // This asks for 0.005 Hz, which must be raised to the lowest frequency allowed.
        g.Oscillator(0, 0.00001f, 0.0f, 0);
        SetCable(g.e, 4.0f, 15); // the positions read
        const std::vector<float> saw = g.Output(0, kOscSaw, 4);
        const OscillatorModule& o = g.e.oscillators[0];
        // At 2048 ticks a sample, a period of 2147483647 ticks is about 1048576 samples, or
        // roughly 0.092 Hz at 96 kHz. The factor 0.999 leaves room for float rounding. A longer
        // period would overflow, which the next check would see as a negative position.
        EXPECT_GE(static_cast<double>(o.frequency[0]), 2048.0 * 96000.0 / 2147483647.0 * 0.999);
        EXPECT_GE(o.signals[kOscPositions * kVoices].data[kBlock - 1], 0);
    }
    {
        SCOPED_TRACE("consumed ring entries are cleared even for unconnected outputs");
        Engine g;
        g.Oscillator(0, 0.882f, 0.0f, 0);
        SetCable(g.e, 2.0f, kDestinationVca1); // sine only
        // The oscillator runs for many blocks with the sawtooth unread. Entries left in the ring
        // during that time would pile up and appear as a burst once it is connected.
        g.Output(0, kOscSine, 40);
        SetCable(g.e, 0.0f, 0); // the sawtooth joins
        const std::vector<float> saw = g.Output(0, kOscSaw, 4);
        // A clean sawtooth stays within this bound from its first sample, with no block skipped
        // beforehand.
        for (float x : saw)
            ASSERT_LE(std::fabs(x), 0.6f);
    }
}

} // namespace
