// The path effects (delay, chorus) and the engine's sample-rate change.
#include "engine/EngineCommand.h"
#include "engine/EngineMemory.h"
#include "engine/EngineRender.h"
#include "engine/PatchRouting.h"
#include "engine/PelloranEngine.h"

#include "RealTimeGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace Norvane::Pelloran;

// Owns a constructed and allocated engine for the length of one test. The destructor body runs
// before the members are destroyed, so EngineRelease still has a live object to work on.
struct Engine {
    std::unique_ptr<PelloranEngine> owner = std::make_unique<PelloranEngine>();
    // Members initialise in declaration order, so this reference has to stay below owner; placed
    // above it, it would be bound through a pointer that is not set yet.
    PelloranEngine& e = *owner;
    Engine()
    {
        EngineConstruct(&e);
        // EXPECT and not ASSERT, since gtest's fatal assertions cannot be used in a constructor: a
        // failed allocation is reported and the test body still runs.
        EXPECT_EQ(EngineAllocate(&e), 0);
    }
    ~Engine() { EngineRelease(&e); }
};

// Drives one DelayModule without an engine. Levels are in decibels: wet 0 dB is a gain of 1 and
// -400 dB a gain of 1e-20, so dry signal, feedback and cross vanish and the output is the bare
// delay line until a test raises something.
struct Delay {
    DelayModule d;
    DelayParameters p;
    Delay()
    {
        DelayConstruct(&d);
        EXPECT_EQ(DelayAllocate(&d, ModuleAllocation{}), 0);
        p.wet = 0.0f;
        p.dry = -400.0f;
        p.echoLevel[0] = p.echoLevel[1] = p.echoCross[0] = p.echoCross[1] = -400.0f;
    }
    ~Delay() { DelayRelease(&d); }
    void Set()
    {
        // Call Set after changing p and before rendering. Copying the targets skips the glide, so
        // a line set to 10 ms is read at 10 ms from the first sample. A test of the glide itself
        // calls DelaySetParameter directly.
        DelaySetParameter(&d, &p, 0);
        // Settle the gains and times before measuring.
        d.wetCurrent = d.wetTarget;
        d.dryCurrent = d.dryTarget;
        d.timeLeftCurrent = d.timeLeftTarget;
        d.timeRightCurrent = d.timeRightTarget;
    }
    // Where the left impulse comes out, in samples after the input.
    int32_t ImpulseLag(int32_t frames)
    {
        // frames must be at least 1, as the impulse goes into element 0. The impulse stays in the
        // lines afterwards, so a second call on the same Delay would not start from silence.
        std::vector<float> l(frames, 0.0f), r(frames, 0.0f);
        l[0] = 1.0f;
        // Input and output share their buffers. With the dry gain as good as zero, index 0 is
        // overwritten with near silence, and the scan below finds the echo and not the input.
        DelayRender(&d, l.data(), r.data(), l.data(), r.data(), frames);
        for (int32_t i = 0; i < frames; ++i)
            if (std::fabs(l[i]) > 0.5f)
                return i;
        return -1;
    }
};

TEST(DelayModule, TimesSyncAndLoopLimit)
{
    {
        // The lines are read before the block's sample is written, and the
        // three-point read lands one sample behind the newest: 0 ms is one
        // sample of line delay on top of that write order.
        SCOPED_TRACE("ratio 0 with sync: one sample behind the newest write");
        Delay t;
        t.p.tempoSync = 1;
        t.p.tempo = 120.0f;
        t.Set();
        EXPECT_EQ(t.d.timeLeftTarget, 0.0f);
        EXPECT_EQ(t.ImpulseLag(8), 2);
    }
    {
        SCOPED_TRACE("sync ratios: 2 beats and a quarter beat at 120 BPM");
        Delay t;
        t.p.tempoSync = 1;
        t.p.tempo = 120.0f;
        // A beat at 120 BPM lasts 500 ms. A positive division multiplies it, 2 * 500 = 1000 ms; a
        // negative one divides it, 500 / 4 = 125 ms.
        t.p.syncDivision[0] = 2;
        t.p.syncDivision[1] = -4;
        t.Set();
        EXPECT_FLOAT_EQ(t.d.timeLeftTarget, 1000.0f);
        EXPECT_FLOAT_EQ(t.d.timeRightTarget, 125.0f);
    }
    {
        SCOPED_TRACE("10 ms unsynchronised, and times above 3000 ms");
        Delay t;
        t.p.echoTime[0] = 10.0f;
        t.p.echoTime[1] = 5000.0f;
        t.Set();
        EXPECT_EQ(t.d.timeRightTarget, 3000.0f);
        EXPECT_EQ(t.ImpulseLag(1000), 443); // 441 samples, the read's one and the write order's one
    }
    {
        SCOPED_TRACE("maximum level plus maximum cross");
        Delay t;
        // 6 dB is a gain of about 2, so the left side asks for 2 + 2 = 4 and the right for 0.5 + 2
        // = 2.5. Both sums have to come down to 0.99, or the echoes would grow with each pass.
        t.p.echoLevel[0] = 6.0f;
        t.p.echoCross[1] = 6.0f;
        t.p.echoLevel[1] = -6.0f;
        t.p.echoCross[0] = 6.0f;
        t.Set();
        EXPECT_LE(t.d.feedbackLeftTarget + t.d.crossIntoLeftTarget, 0.99f);
        EXPECT_LE(t.d.feedbackRightTarget + t.d.crossIntoRightTarget, 0.99f);
        // Rules out a limiter that meets the two bounds above by muting the loop. With the sum
        // held to 0.99, own feedback above 0.9 leaves less than 0.09 for the cross.
        EXPECT_GT(t.d.feedbackLeftTarget, 0.9f) << "0.99 through the knee of a 0 ms loop";
    }
}

// Both levels and both crosses at the top, over lines of 0.5 and 1.5 s: the
// echoes of an impulse fall by 8 dB a second at least (they held for minutes
// with each line's own and cross gains summing to 0.99).
TEST(DelayModule, FullFeedbackAndCrossDieAway)
{
    Delay t;
    t.p.wet = 0.0f;
    t.p.echoTime[0] = 500.0f;
    t.p.echoTime[1] = 1500.0f;
    t.p.echoLevel[0] = t.p.echoLevel[1] = 0.0f;
    t.p.echoCross[0] = t.p.echoCross[1] = 0.0f;
    t.Set();
    const float weighedLeft = t.d.feedbackLeftTarget / std::pow(10.0f, -0.2f) +
                              t.d.crossIntoLeftTarget / std::pow(10.0f, -0.6f);
    EXPECT_LT(weighedLeft, 1.0f);
    std::vector<float> l(kBlock, 0.0f), r(kBlock, 0.0f);
    std::vector<float> peaks; // per second
    float peak = 0.0f;
    // n counts samples. The last block ends at or past 5 * 44100, so the fifth second is closed as
    // well and peaks gets its entry 4.
    for (int32_t n = 0; n < 5 * 44100; n += kBlock) {
        std::fill(l.begin(), l.end(), 0.0f);
        std::fill(r.begin(), r.end(), 0.0f);
        if (n == 0)
            l[0] = r[0] = 1.0f;
        DelayRender(&t.d, l.data(), r.data(), l.data(), r.data(), kBlock);
        for (int32_t i = 0; i < kBlock; ++i)
            peak = std::max({peak, std::fabs(l[i]), std::fabs(r[i])});
        // True for the block that reaches or crosses a whole second. That block counts wholly
        // towards the second that is ending.
        if ((n + kBlock) / 44100 != n / 44100) {
            peaks.push_back(peak);
            peak = 0.0f;
        }
    }
    ASSERT_GE(peaks.size(), 4u);
    // The 1.5 s line first sounds between 1 and 2 s, so a real echo has to show here. Without this
    // check a silent delay would leave the ratio below as zero over zero.
    EXPECT_GT(peaks[1], 0.1f);
    // Entry 1 to entry 4 spans three seconds, so 8 dB a second makes 24 dB.
    EXPECT_LT(20.0 * std::log10(peaks[4] / peaks[1]), -8.0 * 3.0);
}

TEST(DelayModule, ATimeChangeGlides)
{
    // With sound, and with silent lines whose blocks are skipped: the glide
    // moves the same.
    for (float level : {0.25f, 0.0f}) {
        SCOPED_TRACE(level);
        Delay t;
        t.p.echoTime[0] = t.p.echoTime[1] = 100.0f;
        t.Set();
        // The left time alone changes, and Set is not called again, so timeLeftCurrent starts at
        // 100 ms while its target is 200 ms.
        t.p.echoTime[0] = 200.0f;
        DelaySetParameter(&t.d, &t.p, 0);
        std::vector<float> l(kBlock), r(kBlock);
        for (int32_t b = 0; b < 10000 / kBlock; ++b) {
            std::fill(l.begin(), l.end(), level);
            std::fill(r.begin(), r.end(), level);
            DelayRender(&t.d, l.data(), r.data(), l.data(), r.data(), kBlock);
        }
        // One time constant: 1 - 1/e of the way.
        const float samples = static_cast<float>(10000 / kBlock * kBlock);
        // The distance left shrinks by a factor of e every 10000 samples: 100 + 100 * 0.632 is
        // about 163.2 ms. samples holds the whole blocks really rendered, so kBlock need not
        // divide 10000.
        EXPECT_NEAR(t.d.timeLeftCurrent, 100.0f + 100.0f * (1.0f - std::exp(-samples * 1e-4f)), 0.05f);
        EXPECT_FLOAT_EQ(t.d.timeRightCurrent, 100.0f);
    }
}

TEST(DelayModule, AnEchoOutlivesItsInput)
{
    // Silent blocks are skipped only once the lines hold nothing but zeros.
    Delay t;
    t.p.echoTime[0] = t.p.echoTime[1] = 10.0f;
    t.p.echoLevel[0] = -6.0f;
    t.Set();
    std::vector<float> l(kBlock, 0.0f), r(kBlock, 0.0f);
    l[0] = 1.0f;
    DelayRender(&t.d, l.data(), r.data(), l.data(), r.data(), kBlock);
    int32_t echoes = 0;
    // The input is silent from here on, so what comes out was held in the lines. A skip that
    // looked at the input alone would cut the echoes off.
    for (int32_t b = 1; b < 200; ++b) {
        std::fill(l.begin(), l.end(), 0.0f);
        std::fill(r.begin(), r.end(), 0.0f);
        DelayRender(&t.d, l.data(), r.data(), l.data(), r.data(), kBlock);
        for (float x : l)
            if (std::fabs(x) > 0.01f)
                ++echoes;
    }
    // Halving from 1, the seventh echo is 1/64 = 0.016 and the eighth, 0.008, falls under the 0.01
    // threshold, so asking for 6 leaves one to spare.
    EXPECT_GE(echoes, 6); // 1, 0.5, 0.25 ... every 443 samples
}

// The chorus counterpart of Delay: wet at 0 dB, dry at -400 dB and a centre of 10 ms, so the
// output is the taps alone.
struct Chorus {
    ChorusModule c;
    ChorusParameters p;
    Chorus()
    {
        ChorusConstruct(&c);
        EXPECT_EQ(ChorusAllocate(&c, ModuleAllocation{}), 0);
        p.wet = 0.0f;
        p.dry = -400.0f;
        p.center = 10.0f;
    }
    ~Chorus() { ChorusRelease(&c); }
    void Set()
    {
        // Depths and centre are settled along with the gains; a centre still gliding would move
        // the tap while its position is being measured.
        ChorusSetParameter(&c, &p, 0);
        c.dryCurrent = c.dryTarget;
        c.wetCurrent = c.wetTarget;
        c.depthCurrent = c.depthTarget;
        c.centreCurrent = c.centreTarget;
        c.stereoDepthCurrent = c.stereoDepthTarget;
    }
};

TEST(ChorusModule, OneCentredTapAndMonoWet)
{
    {
        SCOPED_TRACE("type 0, depth 0, stereo depth 0: one tap at the centre plus one sample");
        Chorus t;
        t.p.effectType = 0;
        t.p.depth = 0.0f;
        t.p.stereoDepth = 0.0f;
        t.Set();
        const int32_t n = 1000;
        std::vector<float> in(n, 0.0f), l(n, 0.0f), r(n, 0.0f);
        in[0] = 1.0f;
        ChorusRender(&t.c, in.data(), l.data(), r.data(), n);
        // The first sample still reads the allocation's zero modulation.
        int32_t peak = -1;
        // Keeps the last index above 0.5 and not the first, so a second strong tap further on
        // would change the result and fail the check.
        for (int32_t i = 1; i < n; ++i)
            if (l[i] > 0.5f)
                peak = i;
        EXPECT_EQ(peak, 442); // 441 samples for 10 ms, one for the read
        // Exact equality, with no tolerance: at stereo depth 0 both sides must come from the same
        // arithmetic.
        for (int32_t i = 0; i < n; ++i)
            ASSERT_EQ(l[i], r[i]) << i;
    }
    {
        SCOPED_TRACE("three taps swinging, stereo depth 0: still mono");
        Chorus t;
        t.p.effectType = 2;
        t.p.depth = 1.0f;
        t.p.rate = 3.0f;
        t.p.stereoDepth = 0.0f;
        t.Set();
        std::vector<float> in(4096), l(4096, 0.0f), r(4096, 0.0f);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = std::sin(0.05f * static_cast<float>(i));
        ChorusRender(&t.c, in.data(), l.data(), r.data(), 4096);
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ(l[i], r[i]) << i;
    }
    {
        SCOPED_TRACE("rate 0 leaves the tap LFOs running at 1e-6 Hz");
        Chorus t;
        t.p.rate = 0.0f;
        t.Set();
        // A rate of 0 is raised to a small floor and not taken as it stands. The stereo LFO has
        // the same floor, with stereoRate left at its default.
        EXPECT_EQ(t.c.lfo1.rate, 1e-6f);
        EXPECT_EQ(t.c.stereoLfo.rate, 1e-6f);
    }
}

TEST(SampleRateChange, FieldsLinesAndVoices)
{
    Engine x;
    PelloranEngine& e = x.e;
    EngineMessage m;
    m.sampleRate = 44100.0f;
    EngineCommand(e, m, kCmdSampleRate);
    SetCable(e, 0.0f, kDestinationVca1);
    SetCable(e, 77.0f, kDestinationEnvelopeGate1);
    m.attackTime = 10.0f;
    // Slope and sustain levels of 1 keep the envelope up while the key is held, so an idle state
    // later on comes from the rate change and not from the note dying away.
    m.slopeTime = m.decayTime = m.releaseTime = 100.0f;
    m.slopeLevel = m.sustainLevel = 1.0f;
    EngineCommand(e, m, kCmdEnvelopeVca1);
    m.note = 60;
    m.velocity = 100;
    // With kCmdNote, kind 3 presses the key and kind 4, further down, lets it go.
    m.kind = 3;
    EngineCommand(e, m, kCmdNote);
    // A sounding note: its voice and its VCA envelope busy.
    std::vector<float> l(kBlock), r(kBlock);
    EngineRender(e, nullptr, nullptr, l.data(), r.data());
    bool sounding = false;
    // Looks through the voices, as the test does not assume which one takes the note.
    for (int32_t v = 0; v < kVoices; ++v)
        sounding = sounding || e.envelopes[0].state[v] != kEnvelopeIdle;
    EXPECT_TRUE(sounding);
    // Dirty two lines and set a glide of 0 ms, so that the rate change has something to clear and
    // the coefficient meets its zero case, where it must be 1.
    e.delays[0].left.Write(0.5f);
    e.choruses[1].right.Write(0.5f);
    e.sampleHolds[0].glideMs = 0.0f;

    m.sampleRate = 48000.0f;
    EngineCommand(e, m, kCmdSampleRate);
    EXPECT_EQ(e.samplesPerMs, 48.0f);
    EXPECT_EQ(e.sampleRate, 48000.0f);
    // A delay line holds 3 s, 3 * 48000 = 144000, and its buffer is twice that; a chorus line
    // holds 1 s. The smoothing below has a time constant of 3 ms, 3 * 48 = 144 samples.
    EXPECT_EQ(e.delays[0].left.length, 144000);
    EXPECT_EQ(e.delays[1].right.size, 288000);
    EXPECT_EQ(e.choruses[0].left.length, 48000);
    EXPECT_FLOAT_EQ(e.sequencer.blocksPerMs, 48.0f / 44.0f);
    EXPECT_EQ(e.sampleHolds[0].glideCoefficient, 1.0f);
    EXPECT_FLOAT_EQ(e.delays[0].smoothing, static_cast<float>(1.0 - std::exp(-1.0 / 144.0)));
    for (int32_t v = 0; v < kVoices; ++v) {
        EXPECT_EQ(e.voiceActivity[v], kVoiceSilent);
        // An envelope may have fewer voices than kVoices, so the index stops at its last one and
        // never runs past its states.
        for (const EnvelopeModule& env : e.envelopes)
            EXPECT_EQ(env.state[v < env.voiceCount ? v : env.voiceCount - 1], kEnvelopeIdle);
    }

    // Held through the change, the key does not come back by itself; the
    // next note starts from idle.
    EngineRender(e, nullptr, nullptr, l.data(), r.data());
    for (int32_t v = 0; v < kVoices; ++v)
        EXPECT_EQ(e.envelopes[0].state[v < e.envelopes[0].voiceCount ? v : 0], kEnvelopeIdle);
    m.kind = 4;
    EngineCommand(e, m, kCmdNote);
    m.kind = 3;
    EngineCommand(e, m, kCmdNote);
    EngineRender(e, nullptr, nullptr, l.data(), r.data());
    sounding = false;
    // Asks for the attack state and not just a busy one: the new note has to begin at the start of
    // the envelope.
    for (int32_t v = 0; v < kVoices; ++v)
        sounding = sounding || e.envelopes[0].state[v] == kEnvelopeAttack;
    EXPECT_TRUE(sounding);

    // The same rate again still clears the lines.
    e.delays[0].left.Write(0.5f);
    EngineCommand(e, m, kCmdSampleRate);
    // Steps of 4099 look at 71 of the 288000 entries. They miss index length, where the second
    // half of the buffer begins, so that one is checked on its own.
    for (int32_t i = 0; i < e.delays[0].left.size; i += 4099)
        ASSERT_EQ(e.delays[0].left.buffer[i], 0.0f);
    EXPECT_EQ(e.delays[0].left.buffer[e.delays[0].left.length], 0.0f);

    // Refused rates change nothing.
    for (float bad : {0.0f, -44100.0f, NAN, INFINITY}) {
        m.sampleRate = bad;
        EXPECT_EQ(EngineSetSampleRate(e, bad), 1);
        EngineCommand(e, m, kCmdSampleRate);
        EXPECT_EQ(e.sampleRate, 48000.0f);
        EXPECT_EQ(e.delays[0].left.length, 144000);
    }
}

TEST(SampleRateChange, AFailedLineKeepsItsBuffer)
{
    Engine x;
    PelloranEngine& e = x.e;
    const float* old = e.delays[0].left.buffer;
    // Far beyond what can be had: the lines refuse and keep their buffers.
    EXPECT_EQ(EngineSetSampleRate(e, 1.0e12f), 1);
    EXPECT_EQ(e.delays[0].left.buffer, old);
    EXPECT_NE(e.choruses[0].left.buffer, nullptr);
    EXPECT_EQ(EngineSetSampleRate(e, 96000.0f), 0);
    EXPECT_EQ(e.delays[0].left.length, 288000);
}

TEST(SampleRateChange, EffectsRenderWithoutAllocatingAtEveryRate)
{
    for (float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
        SCOPED_TRACE(rate);
        Engine x;
        PelloranEngine& e = x.e;
        EngineMessage m;
        // Set the rate before the guard exists, because resizing the lines may allocate.
        EXPECT_EQ(EngineSetSampleRate(e, rate), 0);
        m.echoTime[0] = 300.0f;
        m.echoTime[1] = 450.0f;
        m.echoLevel[0] = m.echoLevel[1] = 0.0f; // feedback 1, limited
        m.echoCross[0] = m.echoCross[1] = 0.0f;
        m.wet = 0.0f;
        m.dry = 0.0f;
        m.route = 1;
        EngineCommand(e, m, kCmdDelay1);
        m.depth = 1.0f;
        m.center = 900.0f; // at full depth beyond the line
        m.rate = 5.0f;
        m.stereoRate = 0.5f;
        m.stereoDepth = 1.0f;
        m.effectType = 2;
        EngineCommand(e, m, kCmdChorus1);
        m.kind = 1;
        EngineCommand(e, m, kCmdChorusPhaserSelect);
        EngineCommand(e, m, kCmdChorusRoute1);
        std::vector<float> in(kBlock, 0.0f), l(kBlock), r(kBlock);
        std::vector<float> impulse(kBlock, 0.0f), zeros(kBlock, 0.0f);
        // Counts allocations from here to the end of the pass. The phaser and filter bank commands
        // below run under it too, so they must not allocate either.
        Norvane::Test::RealTimeGuard guard;
        float peak = 0.0f;
        for (int32_t b = 0; b < 2000; ++b) {
            std::fill(l.begin(), l.end(), 0.0f);
            std::fill(r.begin(), r.end(), 0.0f);
            if (b == 0)
                l[0] = r[0] = 1.0f;
            DelayRender(&e.delays[0], l.data(), r.data(), l.data(), r.data(), kBlock);
            ChorusRender(&e.choruses[0], in.data(), l.data(), r.data(), kBlock);
            EngineRender(e, zeros.data(), zeros.data(), l.data(), r.data());
            for (int32_t i = 0; i < kBlock; ++i) {
                // Check for finite values before taking the peak: fmax drops a NaN operand, so the
                // peak alone would hide one.
                ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i]));
                peak = std::fmax(peak, std::fabs(l[i]));
            }
        }
        EXPECT_LT(peak, 4.0f); // feedback below 1: the echoes die away
        // The phaser in the chorus's place, and the filter bank, at full resonance.
        m.kind = 0;
        EngineCommand(e, m, kCmdChorusPhaserSelect);
        m.resonance = 1.5f;
        m.effectType = 12;
        m.center = 15000.0f;
        EngineCommand(e, m, kCmdPhaser1);
        m.bandGain = 12.0f;
        m.bandQuality = 1.0f;
        m.route = 1;
        for (int32_t band = 0; band < 14; ++band) {
            m.instance = band;
            EngineCommand(e, m, kCmdFilterBankBand1);
        }
        for (int32_t b = 0; b < 500; ++b) {
            std::fill(l.begin(), l.end(), 0.0f);
            std::fill(r.begin(), r.end(), 0.0f);
            // A square wave with a period of 97 samples, 48 up and 49 down. Counting from b *
            // kBlock keeps its phase running across blocks.
            for (int32_t i = 0; i < kBlock; ++i)
                e.pathMix[0][i] = (b * kBlock + i) % 97 < 48 ? 0.3f : -0.3f;
            PhaserRender(&e.phasers[0], e.pathMix[0], l.data(), r.data(), kBlock);
            FilterBankRender(&e.filterBanks[0], l.data(), kBlock);
            EngineRender(e, zeros.data(), zeros.data(), l.data(), r.data());
            for (int32_t i = 0; i < kBlock; ++i)
                ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i]));
        }
        const int32_t allocations = guard.Allocations(); // before any failure message
        EXPECT_EQ(allocations, 0);
        // The resonance of 1.5 sent above is held at 0.99, and after 500 blocks the smoothed value
        // has landed exactly on that limit.
        EXPECT_EQ(e.phasers[0].resonanceCurrent, 0.99f);
    }
}

} // namespace
