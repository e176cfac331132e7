// The voice filter, the envelope banks, the LFO, the pan modulator and the
// attenuators.
#include "TessalyFixture.h"

#include <cmath>

namespace {

using namespace TessalyTest;

// One filter voice with a steady input of 0.001 and its output port. The modules have to be
// declared before f, because f refers into them and members are initialised in order of
// declaration.
struct FilterRig {
    std::unique_ptr<TessalyModules> m = std::make_unique<TessalyModules>();
    VoiceFilter& f = m->filter;
    FilterCommand c;
    TestPort in{0.001f};
    SignalPort* out;
    explicit FilterRig(float rate = 44100.0f)
    {
        EXPECT_EQ(f.Init(Init44()), 0);
        f.SetSampleRate(rate);
        out = m->AcquireSource(5, 0);
        m->AttachInput(18, &in.port, 0, 9);
        c.voice = 0;
        c.gateState = kGateSounding;
        // The second argument of Command selects which fields are taken over: 1 the gate state, 0
        // cutoff and resonance, 8 the drift. Changing c alone has no effect until the matching
        // Command is sent.
        f.Command(c, 1);
        c.cutoff = 2000.0f;
        c.resonance = 0.0f;
        f.Command(c, 0);
        c.driftAmount = 0.0f;
        f.Command(c, 8);
    }
    // Runs the filter until its start-up transient has died away and returns the last sample. The
    // default of 400 blocks is 17600 samples, about 0.4 s at 44.1 kHz.
    float Settle(int32_t blocks = 400)
    {
        for (int32_t b = 0; b < blocks; ++b)
            f.Process();
        return out->data[kBlock - 1];
    }
};

TEST(TessalyVoiceFilter, DcGainPerOversampling)
{
    struct Case {
        float rate;
        int32_t oversampling;
        float gain;
    };
    // The same at every rate: without oversampling the ladder plays at the
    // level the anti-alias filters leave the others.
    for (const Case& k : {Case{192000.0f, 1, 2.893f}, Case{96000.0f, 2, 2.893f}, Case{44100.0f, 4, 2.893f}}) {
        FilterRig r(k.rate);
        EXPECT_EQ(r.f.oversampling, k.oversampling);
        EXPECT_NEAR(r.Settle() / 0.001f, k.gain, 0.01f) << k.rate;
    }
}

TEST(TessalyVoiceFilter, CutoffLimitsNoiseFloorAndGate)
{
    FilterRig r;
    EXPECT_FLOAT_EQ(r.f.LimitedCutoff(-200.0f, 1000.0f), 20.0f);
    // The upper limit is an eighth of the oversampled rate: 176400 * 0.125 = 22050 Hz. The lower
    // limit is 20 Hz.
    EXPECT_FLOAT_EQ(r.f.LimitedCutoff(200.0f, 1000.0f), 44100.0f * 4 * 0.125f);
    EXPECT_FLOAT_EQ(SemitonesToRatio(0.0f), 1.0f);
    // The curve the ladder was tuned on: within 2 % of 2^(x/12).
    for (float x : {-100.0f, -60.0f, -12.0f, 12.0f, 30.0f, 60.0f, 72.0f, 110.0f})
        EXPECT_NEAR(SemitonesToRatio(x) / std::exp2(x / 12.0f), 1.0f, 0.02f) << x;
    // This is 2^-10, the ratio for -120, so the curve has a floor and does not go on falling at
    // -130.
    EXPECT_FLOAT_EQ(SemitonesToRatio(-130.0f), 0.0009765625f);
    // Silence in, silence out at resonance 0 (no noise floor), but noise
    // at high resonance.
    r.in.Fill(0.0f);
    // Nothing was processed with the rig's 0.001 input before it was zeroed, so no decaying tail
    // can disturb the comparison with exact zero.
    for (int32_t b = 0; b < 50; ++b) {
        r.f.Process();
        for (int32_t i = 0; i < kBlock; ++i)
            ASSERT_EQ(r.out->data[i], 0.0f);
    }
    r.c.resonance = 0.9f;
    r.f.Command(r.c, 0);
    r.Settle(50);
    float energy = 0.0f;
    for (int32_t i = 0; i < kBlock; ++i)
        energy += std::fabs(r.out->data[i]);
    EXPECT_GT(energy, 0.0f);
    // Gate off clears the voice at once and the voice is then skipped.
    r.c.gateState = kGateSilent;
    r.f.Command(r.c, 1);
    // The range starts at -kHistory because the port keeps earlier samples in front of data[0]. No
    // Process call comes between, so the gate command itself has to clear both parts.
    for (int32_t i = -kHistory; i < kBlock; ++i)
        EXPECT_EQ(r.out->data[i], 0.0f);
    r.in.Fill(0.5f);
    r.f.Process();
    EXPECT_EQ(r.out->data[kBlock - 1], 0.0f);
}

TEST(TessalyVoiceFilter, ResetRepeatsTheSameOutput)
{
    FilterRig r;
    r.c.resonance = 0.8f;
    r.f.Command(r.c, 0);
    r.c.driftAmount = 10.0f;
    r.f.Command(r.c, 8);
    auto run = [&] {
        std::vector<float> y;
        for (int32_t b = 0; b < 30; ++b) {
            for (int32_t i = 0; i < kBlock; ++i)
                r.in.data()[i] = (i % 10) < 5 ? 0.2f : -0.2f;
            r.f.Process();
            y.insert(y.end(), r.out->data, r.out->data + kBlock);
        }
        return y;
    };
    // Setting the rate again, even to the same value, resets the filter. It is done before both
    // runs so that they start from one state; drift and the noise at high resonance must repeat
    // too, since the outputs are compared exactly.
    r.f.SetSampleRate(44100.0f);
    const std::vector<float> a = run();
    r.f.SetSampleRate(44100.0f);
    EXPECT_EQ(run(), a);
}

TEST(TessalyVoiceFilter, ResonanceEmphasisesTheCutoffAndStaysBounded)
{
    // Gain of a sine through the filter, after it settles.
    auto gainAt = [](float resonance, float hz) {
        FilterRig r;
        r.c.cutoff = 1000.0f;
        r.c.resonance = resonance;
        r.f.Command(r.c, 0);
        double in = 0.0, out = 0.0;
        for (int32_t b = 0; b < 600; ++b) {
            for (int32_t i = 0; i < kBlock; ++i)
                r.in.data()[i] = 0.01f * std::sin(2.0f * 3.14159265f * hz * static_cast<float>(b * kBlock + i) / 44100.0f);
            r.f.Process();
            // The first 300 blocks, about 0.3 s, are left out of the sums so that the transient
            // does not count. The gain is the root of the energy ratio, which makes the filter's
            // phase shift irrelevant.
            if (b >= 300)
                for (int32_t i = 0; i < kBlock; ++i) {
                    in += r.in.data()[i] * r.in.data()[i];
                    out += r.out->data[i] * r.out->data[i];
                    EXPECT_TRUE(std::isfinite(r.out->data[i]));
                }
        }
        return std::sqrt(out / in);
    };
    // Dividing by the gain at 100 Hz removes the passband level, which is not 1, so only the shape
    // around the cutoff is compared.
    const double flat = gainAt(0.0f, 1000.0f) / gainAt(0.0f, 100.0f);
    const double peaked = gainAt(0.9f, 1000.0f) / gainAt(0.9f, 100.0f);
    EXPECT_LT(flat, 1.0);
    EXPECT_GT(peaked, 2.0 * flat);
    // 8 kHz is three octaves above the cutoff, where four ideal poles leave about 1/4000 of the
    // level; the bound of 0.05 is a loose one.
    EXPECT_LT(gainAt(0.0f, 8000.0f), 0.05 * gainAt(0.0f, 100.0f)); // four poles down
    for (float resonance : {1.0f, 2.0f})
        EXPECT_LT(gainAt(resonance, 1000.0f), 1000.0) << resonance;
}

// One envelope voice driven by a gate. The kind, 1 or 2, picks the bank as well as the matching
// source and input numbers, so the three have to change together.
struct EnvelopeRig {
    std::unique_ptr<TessalyModules> m = std::make_unique<TessalyModules>();
    EnvelopeBank& e;
    EnvelopeCommand c;
    GatePort gate;
    SignalPort* out;
    // The reference e is bound through m, which works because m is declared, and so built, before
    // it.
    explicit EnvelopeRig(int32_t kind = 2) : e(m->envelopes[kind - 1])
    {
        EnvelopeInit init;
        init.kind = kind;
        init.history = kHistory;
        EXPECT_EQ(e.Init(init), 0);
        e.SetSampleRate(44100.0f);
        out = m->AcquireSource(kind == 1 ? 7 : 8, 0);
        m->AttachInput(kind == 1 ? 36 : 37, &gate.port, 0, 12);
        Times(5.0f, 100.0f, 100.0f, 0.5f);
    }
    void Times(float attack, float decay, float release, float sustain)
    {
        c.voice = 0;
        c.attackMs = attack;
        c.decayMs = decay;
        c.releaseMs = release;
        c.sustain = sustain;
        e.Command(c, 54);
    }
    // Clears the retrigger after each block, so that a Set(1, 1) before the call starts the
    // envelope once. Tests that call Process directly have to clear it themselves.
    float Run(int32_t blocks)
    {
        for (int32_t b = 0; b < blocks; ++b) {
            e.Process();
            gate.gate.retrigger = 0;
        }
        return out->data[kBlock - 1];
    }
};

TEST(TessalyEnvelope, OneBlockOfZeroBeforeTheAttackAndRetriggerPeak)
{
    EnvelopeRig r;
    r.gate.Set(1, 1);
    r.e.Process();
    r.gate.gate.retrigger = 0;
    for (int32_t i = 0; i < kBlock; ++i)
        EXPECT_EQ(r.out->data[i], 0.0f);
    // The stage is already attack although the block just written is all zero; the rise shows from
    // the next block on.
    EXPECT_EQ(r.e.stage[0], kStageAttack);
    r.e.Process();
    EXPECT_GT(r.out->data[kBlock - 1], 0.0f);
    // Release down to 0.8, then a retrigger: the peak becomes 1.36.
    r.Run(200);
    r.Times(5.0f, 100.0f, 100.0f, 1.0f);
    r.Run(400);
    r.gate.Set(0);
    r.e.releaseFollowsDecay = 1;
    while (r.e.level[0] > 0.8)
        r.e.Process();
    // The loop stops at the first level at or below 0.8. The peak after a retrigger depends on the
    // level it starts from, so the level is set exactly before the gate returns.
    r.e.level[0] = 0.8;
    r.gate.Set(1, 1);
    r.e.Process();
    r.gate.gate.retrigger = 0;
    EXPECT_NEAR(r.e.peakFactor[0], 1.36f, 1e-6f);
    float peak = 0.0f;
    for (int32_t b = 0; b < 100; ++b) {
        r.e.Process();
        for (int32_t i = 0; i < kBlock; ++i)
            peak = std::fmax(peak, r.out->data[i]);
    }
    EXPECT_FLOAT_EQ(peak, 1.36f);
}

TEST(TessalyEnvelope, OvershootPerKindAndExactPeak)
{
    struct Case {
        int32_t kind;
        float overshoot;
    };
    for (const Case& k : {Case{1, 1.5f}, Case{2, 1.05f}}) {
        EnvelopeRig r(k.kind);
        EXPECT_FLOAT_EQ(r.e.overshoot, k.overshoot);
        r.gate.Set(1, 1);
        float peak = 0.0f;
        for (int32_t b = 0; b < 400; ++b) {
            r.e.Process();
            r.gate.gate.retrigger = 0;
            for (int32_t i = 0; i < kBlock; ++i)
                peak = std::fmax(peak, r.out->data[i]);
        }
        // The overshoot does not reach the output: both kinds top out at exactly 1, then decay to
        // the sustain of 0.5.
        EXPECT_FLOAT_EQ(peak, 1.0f);
        EXPECT_NEAR(r.out->data[kBlock - 1], 0.5f, 1e-3f);
    }
}

TEST(TessalyEnvelope, ReleaseFollowsTheSwitchAndNegativeReleaseHolds)
{
    // Time to fall from the sustain of 1 below 0.01, in blocks.
    auto releaseBlocks = [](int32_t follows, float decay) {
        EnvelopeRig r;
        r.Times(1.0f, decay, 100.0f, 1.0f);
        r.e.releaseFollowsDecay = follows;
        r.gate.Set(1, 1);
        r.Run(200);
        r.gate.Set(0);
        int32_t b = 0;
        // The block limit ends the loop even if the envelope never falls.
        while (r.out->data[kBlock - 1] > 0.01f && b < 100000) {
            r.e.Process();
            ++b;
        }
        return b;
    };
    const int32_t longRelease = releaseBlocks(1, 400.0f);
    // A tenth of the decay: 40 ms, aiming 0.2 below the floor, so 1 falls
    // below 0.01 after ln(1.2 / 0.21) = 1.74 time constants.
    const int32_t shortRelease = releaseBlocks(0, 400.0f);
    EXPECT_GT(longRelease, 5 * shortRelease);
    // The factor 44.1 / 44 turns milliseconds into blocks, at 44.1 samples a millisecond and 44 a
    // block: 1.74 * 40 ms is about 70 blocks.
    EXPECT_NEAR(shortRelease, 1.74 * 40.0 * 44.1 / 44.0, 3.0);
    // Held between 3.5 and 50 ms: a decay of 2 s still releases in 50 ms.
    EXPECT_NEAR(releaseBlocks(0, 2000.0f), 1.74 * 50.0 * 44.1 / 44.0, 3.0);

    EnvelopeRig r;
    r.Times(1.0f, 10.0f, -1.0f, 0.6f);
    r.gate.Set(1, 1);
    r.Run(100);
    r.gate.Set(0);
    r.Run(200);
    EXPECT_EQ(r.e.stage[0], kStageSustain);
    EXPECT_NEAR(r.out->data[kBlock - 1], 0.6f, 1e-4f);
    // Sending a positive release is enough to let the held voice go; the gate is already off and
    // is not touched again.
    r.Times(1.0f, 10.0f, 10.0f, 0.6f);
    r.Run(400);
    EXPECT_EQ(r.e.stage[0], kStageOff);
    EXPECT_EQ(r.out->data[kBlock - 1], 0.0f);
}

TEST(TessalyEnvelope, PedalAndASeventhSource)
{
    EnvelopeRig r;
    r.e.pedal = 1;
    r.gate.Set(1, 1);
    r.Run(100);
    r.gate.Set(0);
    r.Run(100);
    // With the pedal down the ended gate leaves the voice in sustain. Lifting the pedal starts the
    // release without another gate change.
    EXPECT_EQ(r.e.stage[0], kStageSustain);
    r.e.pedal = 0;
    r.Run(2);
    EXPECT_EQ(r.e.stage[0], kStageRelease);

    TestPort source(0.1f);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(r.m->AttachInput(39, &source.port, 0, 40 + i), 0);
    // An input has room for six sources. The seventh is refused with 1 and must not push out one
    // of those already attached.
    EXPECT_EQ(r.m->AttachInput(39, &source.port, 0, 99), 1);
    EXPECT_EQ(r.e.sustainInput[0].count, 6);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_NE(r.e.sustainInput[0].ids[i], 99);
    EXPECT_EQ(r.e.AddSource(6, &source.port, 0, 1), 1);
}

struct LfoRig {
    std::unique_ptr<TessalyModules> m = std::make_unique<TessalyModules>();
    ModLfo& l = m->lfo;
    SignalPort* out;
    LfoRig()
    {
        LfoInit init;
        init.history = kHistory;
        EXPECT_EQ(l.Init(init), 0);
        l.SetSampleRate(44100.0f);
        out = m->AcquireSource(18, 0);
    }
};

TEST(TessalyLfo, TriangleSpansAboutAThousandBlocksAndSquareStaysPositive)
{
    LfoRig r;
    r.l.wave = kLfoTriangle;
    r.l.baseRate = 1.0f;
    r.l.recalculate = 1;
    std::vector<float> y;
    for (int32_t b = 0; b < 3000; ++b) {
        r.l.Process();
        y.push_back(r.out->data[0]);
    }
    float lo = 1e9f, hi = -1e9f;
    std::vector<int32_t> tops;
    for (size_t i = 1; i + 1 < y.size(); ++i) {
        lo = std::fmin(lo, y[i]);
        hi = std::fmax(hi, y[i]);
        // The >= on one side and > on the other count a flat top of two equal samples once.
        if (y[i] >= y[i - 1] && y[i] > y[i + 1])
            tops.push_back(static_cast<int32_t>(i));
    }
    EXPECT_NEAR(lo, -1.0f, 0.01f);
    EXPECT_NEAR(hi, 1.0f, 0.01f);
    ASSERT_GE(tops.size(), 2u);
    // One sample is kept per block, and at 1 Hz a cycle lasts 44100 / 44 = 1002.3 blocks.
    EXPECT_NEAR(tops[1] - tops[0], 1002, 2);

    r.l.wave = kLfoSquare;
    r.l.recalculate = 1;
    bool sawLevel = false;
    for (int32_t b = 0; b < 3000; ++b) {
        r.l.Process();
        EXPECT_GE(r.out->data[0], 0.0f);
        sawLevel |= r.out->data[0] > 0.99f;
    }
    // Without this check an output stuck at 0 would pass the test for a square that stays
    // positive.
    EXPECT_TRUE(sawLevel);
}

TEST(TessalyLfo, TempoLockAndModulationInputs)
{
    struct Case {
        float factor, hz;
    };
    // 120 beats a minute are 2 a second. A positive factor of 1 keeps 2 Hz, while a negative one
    // divides: -4 gives 2 / 4 = 0.5 Hz.
    for (const Case& k : {Case{1.0f, 2.0f}, Case{-4.0f, 0.5f}}) {
        LfoRig r;
        r.l.tempoLock = 1;
        r.l.tempo = 120.0f;
        r.l.tempoFactor = k.factor;
        r.l.recalculate = 1;
        r.l.Process();
        EXPECT_FLOAT_EQ(r.l.rate, k.hz);
    }
    LfoRig r;
    TestPort rate(1.0f), level(-1.0f);
    r.l.voiceNormalisation = 1.0f;
    EXPECT_EQ(r.m->AttachInput(34, &rate.port, 0, 1), 0);
    EXPECT_EQ(r.m->AttachInput(35, &level.port, 0, 2), 0);
    for (int32_t b = 0; b < 2000; ++b)
        r.l.Process();
    EXPECT_NEAR(r.l.rate, 0.1f * 256.0f, 1e-3f);
    // A level input of -1 ends at a floor of 0.001, not at zero or below.
    EXPECT_NEAR(r.l.level, 0.001f, 1e-5f);
    // A full input still reports 0.
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(r.m->AttachInput(34, &rate.port, 0, 10 + i), 0);
}

TEST(TessalyPanAndAttenuators, PanSourcesAndGains)
{
    PanModulator pan;
    TestPort a(0.5f), b(-0.5f), one(1.0f);
    pan.state[0] = kGateSounding;
    pan.AddSource(&a.port, 0, 3);
    pan.AddSource(&b.port, 0, 4);
    pan.AddSource(&b.port, 0, 4); // the same id once only
    EXPECT_EQ(pan.connections, 2);
    pan.Process();
    // The sources cancel, 0.5 - 0.5 = 0, which is the centre position 0.5. Counting the repeated
    // id twice would move the pan off centre.
    for (int32_t j = 0; j < kBlock; ++j)
        EXPECT_FLOAT_EQ(pan.ramp[0][j], 0.5f);
    pan.RemoveSource(0, 3);
    pan.RemoveSource(0, 4);
    pan.AddSource(&one.port, 0, 5);
    pan.Process();
    EXPECT_FLOAT_EQ(pan.ramp[0][0], 0.5f);
    // A new target is reached by a straight ramp over one block, sample j being 0.5 + 0.5 * j /
    // 44. The last sample is therefore one step short, and the next block starts at exactly 1.
    EXPECT_NEAR(pan.ramp[0][kBlock - 1], 0.5f + 0.5f * 43.0f / 44.0f, 1e-5f);
    pan.Process();
    EXPECT_FLOAT_EQ(pan.ramp[0][0], 1.0f);

    auto m = std::make_unique<TessalyModules>();
    AttenuatorBank& at = m->attenuators;
    ASSERT_EQ(at.Init(Init44()), 0);
    TestPort in(0.8f);
    // Each channel has its own source and input number, counted up from 19 and 46, so channel 3
    // uses 22 and 49.
    SignalPort* out = m->AcquireSource(19 + 3, 2);
    m->AttachInput(46 + 3, &in.port, 2, 1);
    AttenuatorCommand c;
    c.voice = 2;
    c.channel = 3;
    c.gain = 0.5f;
    at.Command(c, 1);
    c.gateState = kGateSounding;
    at.Command(c, 2);
    at.Process();
    // A steady input gives an output marked as constant, at 0.8 * 0.5 = 0.4.
    EXPECT_EQ(out->constant, 1);
    EXPECT_FLOAT_EQ(out->data[0], 0.4f);
    m->DetachInput(46 + 3, 2, 1);
    at.Process();
    // Once its input is detached the output falls to zero; it does not keep the last 0.4.
    EXPECT_EQ(out->data[0], 0.0f);
}

} // namespace
