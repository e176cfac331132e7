/*
 * Checks the Zephon oscillator's outputs, sync, jitter, limits and block timing, and how it and
 * its sibling modules behave when rendered before any setup. Most tests build an oscillator,
 * acquire the outputs they need, start a voice with Play and then render, either block by block or
 * through Collect. Blocks are 44 frames long, and the results are judged from output samples, from
 * sync tick counts or from the voice state itself. Where oscillators are chained or compared, they
 * are advanced in step inside one loop, as their results depend on matching blocks.
 */
#include "ZephonFixture.h"
#include "zephon/MultimodeFilter.h"
#include "ToneMeasure.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace Norvane::Zephon;
using namespace Norvane::Zephon::Test;

namespace {

// The sample rate is set after Prepare. A failing Prepare is only recorded, because ASSERT macros
// need a function that returns void, so the caller still receives the object and goes on.
std::unique_ptr<Oscillator> Make(int32_t number = 1, float rate = 44100.0f)
{
    auto osc = std::make_unique<Oscillator>();
    EXPECT_EQ(osc->Prepare(kVoices, number), 0);
    osc->SetSampleRate(rate);
    return osc;
}

// Cycle-start times in ticks from a sync output: at a frame whose tick
// count dropped, the cycle began `ticks` before it.
std::vector<double> CycleStarts(Oscillator& osc, int32_t v, int32_t blocks)
{
    std::vector<double> starts;
    const double os = osc.step->oversampling;
    // Starting without a tick keeps the first frame from being taken for a drop.
    int32_t last = kNoTick;
    for (int32_t b = 0; b < blocks; ++b) {
        osc.ProcessBlock();
        const int32_t* t = osc.Sync(v)->ticks;
        for (int32_t i = 0; i < 44; ++i) {
            // With an oversampling of 8, a drop to 3 ticks at block 1, frame 6 gives (44 + 6) * 8
            // - 3 = 397, the start on the oversampled time line rather than the frame where it was
            // noticed. Frames without a tick are passed over on either side of the comparison, so
            // a gap does not count as a new cycle.
            if (last != kNoTick && t[i] != kNoTick && t[i] < last)
                starts.push_back((b * 44.0 + i) * os - t[i]);
            last = t[i];
        }
    }
    return starts;
}

} // namespace

TEST(ZephonOscillator, OutputsAndSwitches)
{
    // Only the sine: the phase machine stays off, the sine runs from phase 0.
    {
        auto osc = Make();
        osc->AcquireOutput(kOscSine, 0);
        Play(*osc, 0, 441.0f);
        const std::vector<float> out = Collect(*osc, kOscSine, 0, 4);
        EXPECT_EQ(osc->voices[0].ticks, 0);
        EXPECT_EQ(osc->voices[0].phaseStep, 0.0);
        // The first sample already lies one step past phase 0: 441 / 44100 is a hundredth of a
        // cycle. Sample 99 is therefore 100 steps in, exactly one whole cycle, and gets a wider
        // tolerance for the error gathered on the way.
        EXPECT_NEAR(out[0], std::sin(2.0 * M_PI * 441.0 / 44100.0), 1e-4);
        EXPECT_NEAR(out[99], std::sin(2.0 * M_PI * 100.0 * 441.0 / 44100.0), 1e-3);
    }
    // Saw polarity 0 rises, 1 falls: most steps go the polarity's way.
    for (float polarity : {0.0f, 1.0f}) {
        SCOPED_TRACE(polarity);
        auto osc = Make();
        OscillatorCommand c;
        c.sawPolarity = polarity;
        osc->Command(c, kOscMode);
        osc->AcquireOutput(kOscSaw, 0);
        Play(*osc, 0, 100.0f);
        const std::vector<float> out = Collect(*osc, kOscSaw, 0, 20);
        // Equal neighbours count as down. A 100 Hz cycle is 441 samples long, so the few samples
        // of its reset are far outnumbered by the ramp, and the factor of 10 leaves room for
        // ripple around the step.
        int32_t up = 0, down = 0;
        for (size_t i = 1; i < out.size(); ++i)
            (out[i] > out[i - 1] ? up : down)++;
        if (polarity == 0.0f)
            EXPECT_GT(up, 10 * down);
        else
            EXPECT_GT(down, 10 * up);
    }
    // The LFO flag of the voice settings marks the four outputs constant.
    {
        auto osc = Make();
        // The arguments after the frequency are the pulse width, the sync mode and the LFO flag.
        Play(*osc, 3, 2.0f, 0.5f, 0, 1);
        for (int32_t w = 0; w < 4; ++w)
            EXPECT_EQ(osc->outputs[w][3].constant, 1);
        Play(*osc, 3, 2.0f, 0.5f, 0, 0);
        EXPECT_EQ(osc->outputs[kOscSaw][3].constant, 0);
    }
}

TEST(ZephonOscillator, RestartTakesTheVoicesStartPhaseAndSteadyStateLagsOneBlock)
{
    // Two oscillators at one pitch (above the pitches that jitter), one
    // started afresh after a stop, the other restarted after running free
    // for a while: both play the voice's start alike. A low-frequency source
    // keeps its phase.
    auto a = Make(1), b = Make(2);
    // Drift is switched off so that the pitch is the same at every start; otherwise the waveforms
    // could not match to 1e-6.
    OscillatorCommand still;
    still.driftAmount = 0.0f;
    for (Oscillator* o : {a.get(), b.get()}) {
        o->Command(still, kOscDrift);
        o->AcquireOutput(kOscSaw, 1);
        Play(*o, 1, 1600.0f);
    }
    // This first start of a is the reference for both later ones. It covers three blocks, and
    // alike indexes it by the length of its argument, so no longer run may be passed in.
    const std::vector<float> first = Collect(*a, kOscSaw, 1, 3);
    const auto alike = [&](const std::vector<float>& x) {
        double worst = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
            worst = std::max(worst, std::fabs(static_cast<double>(x[i]) - first[i]));
        return worst;
    };
    Stop(*a, 1);
    // The voice state is read after one more block has been rendered following the stop: by then
    // started is cleared and reset is set, which makes the next Play begin at the start phase.
    a->ProcessBlock();
    EXPECT_EQ(a->voices[1].started, 0);
    EXPECT_EQ(a->voices[1].reset, 1);
    // Seven blocks are 308 samples, or about 11.17 cycles at 1600 Hz, so b is well away from its
    // start phase when it is restarted.
    Collect(*b, kOscSaw, 1, 7);
    Play(*a, 1, 1600.0f);
    b->RestartVoice(1);
    EXPECT_LT(alike(Collect(*a, kOscSaw, 1, 3)), 1e-6);
    EXPECT_LT(alike(Collect(*b, kOscSaw, 1, 3)), 1e-6);
    EXPECT_NE(Oscillator::StartPhase(0), Oscillator::StartPhase(1));

    auto lfo = Make(3);
    lfo->AcquireOutput(kOscSaw, 0);
    Play(*lfo, 0, 2.0f, 0.5f, 0, 1);
    Collect(*lfo, kOscSaw, 0, 20);
    const double running = lfo->voices[0].phase;
    lfo->RestartVoice(0);
    // For a low-frequency voice RestartVoice must not even request a reset, and the phase is
    // compared exactly, as no block is rendered in between.
    EXPECT_EQ(lfo->voices[0].reset, 0);
    EXPECT_EQ(lfo->voices[0].phase, running);

    // Two identical oscillators; one changes pitch at block 10. The outputs
    // differ from block 11 on (latency - N = 44 samples), but for the lead-in
    // of a band-limited step that comes right after the change.
    a = Make(2);
    b = Make(2);
    for (Oscillator* o : {a.get(), b.get()}) {
        o->AcquireOutput(kOscSaw, 0);
        Play(*o, 0, 220.0f);
    }
    EXPECT_EQ(a->latency - a->block, 44);
    for (int32_t k = 0; k < 12; ++k) {
        if (k == 10)
            Play(*b, 0, 330.0f);
        a->ProcessBlock();
        b->ProcessBlock();
        const float* x = a->outputs[kOscSaw][0].data;
        const float* y = b->outputs[kOscSaw][0].data;
        bool same = true;
        // In block 10 only the frames before the lead-in are compared, the last a->history frames
        // being left out. In block 11 a single differing frame is enough to clear the flag, which
        // is what the check below expects there.
        for (int32_t i = 0; i < (k == 10 ? 44 - a->history : 44); ++i)
            same = same && x[i] == y[i];
        EXPECT_EQ(same, k <= 10) << "block " << k;
    }
}

TEST(ZephonOscillator, SyncModesAndConsumedEvents)
{
    struct Case {
        const char* name;
        int32_t mode;
        float master, slave;
        double low, high; // bounds of the slave's cycle lengths, in master periods
        double thirdLow;  // lowest cycle length of the second slave, in its own periods
    };
    // The second slave hears only events the first let pass: in mode 2 those
    // that came while the first had an edge of its own pending.
    const Case cases[] = {
        {"mode 1 follows every master cycle", 1, 300.0f, 130.0f, 0.99, 1.01, 0.98},
        {"mode 2 only in the last quarter", 2, 1000.0f, 130.0f, 0.75 * 1000.0 / 130.0, 1000.0 / 130.0 * 1.01, 0.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = Make(1), s = Make(2), third = Make(3);
        m->AcquireOutput(kOscSync, 0);
        Play(*m, 0, c.master);
        // Both slaves are attached to the same master port, so what the first one consumes is gone
        // for the second.
        for (Oscillator* o : {s.get(), third.get()}) {
            o->AcquireOutput(kOscSync, 0);
            o->AcquireOutput(kOscSaw, 0);
            ASSERT_TRUE(o->AttachSync(0, m->Sync(0)));
            Play(*o, 0, c.slave, 0.5f, c.mode);
        }
        std::vector<double> starts, thirdStarts;
        const double os = m->step->oversampling;
        // The same drop detection as in CycleStarts, written out here because that helper renders
        // one oscillator by itself, while these three have to advance together.
        int32_t last = kNoTick, lastThird = kNoTick;
        for (int32_t b = 0; b < 200; ++b) {
            // The order matters: the master writes this block's events, s takes its share of them,
            // and third sees what is left. Rendering third before s would let it react to events
            // meant to be consumed.
            m->ProcessBlock();
            s->ProcessBlock();
            third->ProcessBlock();
            for (int32_t i = 0; i < 44; ++i) {
                const int32_t t = s->Sync(0)->ticks[i], u = third->Sync(0)->ticks[i];
                if (last != kNoTick && t != kNoTick && t < last)
                    starts.push_back((b * 44.0 + i) * os - t);
                if (lastThird != kNoTick && u != kNoTick && u < lastThird)
                    thirdStarts.push_back((b * 44.0 + i) * os - u);
                last = t;
                lastThird = u;
            }
        }
        const double masterTicks = os * 44100.0 / c.master;
        ASSERT_GT(starts.size(), 10u);
        // The first few cycles are skipped, as they include the start of the voices.
        for (size_t i = 5; i < starts.size(); ++i) {
            const double d = (starts[i] - starts[i - 1]) / masterTicks;
            EXPECT_GE(d, c.low - 0.01) << i;
            EXPECT_LE(d, c.high) << i;
        }
        // The second slave never saw an event: it runs at its own pitch.
        ASSERT_GT(thirdStarts.size(), 10u);
        const double own = os * 44100.0 / c.slave;
        for (size_t i = 5; i < thirdStarts.size(); ++i) {
            const double d = (thirdStarts[i] - thirdStarts[i - 1]) / own;
            EXPECT_GE(d, c.thirdLow - 0.01) << i;
            EXPECT_LE(d, 1.02) << i;
        }
    }
}

TEST(ZephonOscillator, StepJitterStopsAt1500Hz)
{
    struct Case {
        float f;
        bool jitter;
    };
    for (const Case c : {Case{1600.0f, false}, Case{3000.0f, false}, Case{200.0f, true}, Case{40.0f, true}}) {
        SCOPED_TRACE(c.f);
        auto osc = Make();
        osc->AcquireOutput(kOscSync, 0);
        osc->AcquireOutput(kOscSaw, 0);
        Play(*osc, 0, c.f);
        // With drift off, jitter is the only thing left that can spread the cycle lengths.
        OscillatorCommand d;
        d.driftAmount = 0.0f;
        osc->Command(d, kOscDrift);
        // 400 blocks are about 0.4 s, which gives some 16 cycles even at 40 Hz, enough for the
        // count required below.
        const std::vector<double> starts = CycleStarts(*osc, 0, 400);
        ASSERT_GT(starts.size(), 8u);
        double lo = 1e30, hi = -1e30;
        for (size_t i = 3; i < starts.size(); ++i) {
            const double d = starts[i] - starts[i - 1];
            lo = std::fmin(lo, d);
            hi = std::fmax(hi, d);
        }
        // Ticks are whole numbers, so a steady period that is not a whole number of ticks still
        // alternates between two neighbouring lengths. A spread of one tick is therefore allowed
        // without jitter, and jitter has to exceed two to count.
        if (c.jitter)
            EXPECT_GT(hi - lo, 2.0);
        else
            EXPECT_LE(hi - lo, 1.0);
    }
}

TEST(ZephonOscillator, SawtoothHasNoAliasAbove40dBBelow20kHz)
{
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        auto osc = Make(1, rate);
        OscillatorCommand d;
        d.driftAmount = 0.0f;
        osc->Command(d, kOscDrift);
        osc->AcquireOutput(kOscSaw, 0);
        Play(*osc, 0, 5000.0f);
        // The first ten blocks are rendered and dropped, so the start of the voice does not leak
        // into the spectrum.
        Collect(*osc, kOscSaw, 0, 10);
        const std::vector<float> out = Collect(*osc, kOscSaw, 0, 200);
        const double fundamental = Norvane::Test::HannMagnitude(out.data(), out.size(), rate, 5000.0);
        // Every alias is measured relative to this magnitude, so a silent or mistuned output has
        // to stop the test here.
        ASSERT_GT(fundamental, 100.0);
        for (int32_t k = 2; k < 60; ++k) {
            // Folds the harmonic back below half the rate. At 44100 Hz the fifth, 25000 Hz, lies
            // above 22050 and lands on 19100 Hz; the ninth, 45000 Hz, wraps to 900 Hz.
            double f = std::fmod(5000.0 * k, rate);
            if (f > rate / 2)
                f = rate - f;
            // Frequencies on a multiple of 5000 Hz are skipped, since a true harmonic there would
            // hide the alias. The remainder is tested at both ends, because a value just under a
            // multiple gives nearly 5000 instead of nearly 0.
            if (f > 20000.0 || f < 20.0 || std::fabs(std::fmod(f, 5000.0)) < 1.0 ||
                std::fabs(std::fmod(f, 5000.0) - 5000.0) < 1.0)
                continue;
            const double a = Norvane::Test::HannMagnitude(out.data(), out.size(), rate, f);
            EXPECT_LT(20.0 * std::log10(a / fundamental), -40.0) << "harmonic " << k << " at " << f;
        }
    }
}

TEST(ZephonOscillator, PeriodFits32BitsAtHighRates)
{
    struct Case {
        float rate, f;
    };
    for (const Case c : {Case{96000.0f, 0.03f}, Case{192000.0f, 0.0001f}, Case{44100.0f, 0.001f}}) {
        SCOPED_TRACE(c.rate);
        auto osc = Make(1, c.rate);
        osc->AcquireOutput(kOscSaw, 0);
        Play(*osc, 0, c.f, 0.5f, 0, 1);
        osc->ProcessBlock();
        const OscillatorVoice& v = osc->voices[0];
        // Requests of 0.0001 and 0.001 Hz lie below this floor, so the voice must have raised
        // them. The second bound ties the floor to the tick rate, as one period has to be
        // countable in a signed 32-bit integer.
        EXPECT_GE(v.frequency, 0.0107f);
        EXPECT_GE(v.frequency, osc->tickRate / 2147483647.0f);
        // A period too long for the integer would show up as zero or negative here. The half tick
        // in the next limit leaves room for rounding.
        EXPECT_GT(v.periodTicks, 0);
        EXPECT_LE(static_cast<double>(v.period) * osc->tickRate, 2147483647.5);
    }
}

TEST(ZephonOscillator, SyncInputTakesOnlySyncPorts)
{
    auto osc = Make(2);
    SyncPort plain;
    plain.port.kind = Norvane::Tessaly::kPortSignal;
    EXPECT_FALSE(osc->AttachSync(0, &plain));
    // A refused port must leave the voice without a sync source.
    EXPECT_EQ(osc->voices[0].sync, nullptr);
    // The output index comes first and the voice second; either one out of range yields null.
    EXPECT_EQ(osc->AcquireOutput(7, 0), nullptr);
    EXPECT_EQ(osc->AcquireOutput(0, 40), nullptr);
}

TEST(ZephonOscillator, AnEdgeLateInABlockIsAppliedInTheNext)
{
    auto osc = Make();
    osc->AcquireOutput(kOscSaw, 0);
    // At 97 Hz a cycle is about 454.6 samples, or 10.33 blocks, so its edges fall at changing
    // places in the block and some land in the last few samples.
    Play(*osc, 0, 97.0f);
    const int32_t kq = osc->step->quarter;
    int32_t carried = 0;
    for (int32_t b = 0; b < 400 && carried < 3; ++b) {
        osc->ProcessBlock();
        const OscillatorVoice& v = osc->voices[0];
        if (v.edge == 1) {
            // Detected within the last Kq samples: still pending at the block's end.
            EXPECT_GE(v.delay, 1);
            EXPECT_LE(v.delay, kq);
            ++carried;
            // Copied before the next render, because v refers to the live voice and ProcessBlock
            // changes it.
            const int32_t before = v.delay;
            osc->ProcessBlock();
            // Applied early in this block: no edge pending, or a newer one.
            EXPECT_TRUE(osc->voices[0].edge == 0 || osc->voices[0].delay < before);
        }
    }
    // Without this the test would pass even if no edge had ever been carried over.
    EXPECT_GE(carried, 1);
}

TEST(ZephonModules, ARenderBeforeSetUpLeavesEverythingUntouched)
{
    Oscillator osc;
    MultimodeFilter filter;
    Envelope env;
    Vca vca;
    Play(osc, 0, 440.0f);
    // Set by hand, so the modules count as in use although none was prepared or given a sample
    // rate. The envelope and the VCA only have to return from their render.
    osc.inUse = filter.inUse = env.inUse = vca.inUse = 1;
    osc.ProcessBlock();
    filter.ProcessBlock();
    env.ProcessBlock();
    vca.ProcessBlock();
    EXPECT_EQ(osc.outputs[kOscSaw][0].data, nullptr);
    EXPECT_EQ(filter.outputs[0].data, nullptr);
    EXPECT_EQ(osc.readPosition, 0);
}

TEST(ZephonOscillator, JitteredPulseKeepsItsCentre)
{
    // At 25 Hz every edge is jittered; over a minute the pulse's mean stays
    // where it started instead of wandering with the sum of the jitters.
    auto osc = Make();
    osc->AcquireOutput(kOscSquare, 0);
    Play(*osc, 0, 25.0f, 0.5f);
    // This makes 10022 blocks, about ten seconds and almost exactly 250 cycles of 1764 samples, so
    // the unfinished cycle at the end hardly moves the mean. At width 0.5 the two levels cancel.
    // Each segment is averaged separately, so a slow wander would show in the later ones.
    const int32_t blocks = 44100 * 10 / 44;
    for (int32_t segment = 0; segment < 6; ++segment) {
        SCOPED_TRACE(segment);
        double sum = 0.0;
        for (int32_t b = 0; b < blocks; ++b) {
            osc->ProcessBlock();
            for (int32_t i = 0; i < 44; ++i)
                sum += osc->outputs[kOscSquare][0].data[i];
        }
        EXPECT_NEAR(sum / (blocks * 44.0), 0.0, 0.01);
    }
}

TEST(ZephonOscillator, StepsWithoutRingsAsItsRenderMoves)
{
    // One oscillator renders, its twin moves without its rings: the phase
    // machines, drift, jitter and read position stay bit for bit alike
    // through pitch, width and modulation changes, and the twin's rings and
    // outputs keep what its last render left.
    struct Case {
        const char* name;
        std::vector<int32_t> outputs;
        int32_t lfoMode = 0;
        bool fm = false, pwm = false;
    };
    const Case cases[] = {
        {"saw", {kOscSaw}},
        {"square", {kOscSquare}},
        {"sine", {kOscSine}},
        {"all three", {kOscSaw, kOscSquare, kOscSine}},
        {"frequency and width modulated", {kOscSaw, kOscSquare}, 0, true, true},
        {"low-frequency mode", {kOscSaw, kOscTriangle, kOscSine}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rendered = Make(2), stepped = Make(2);
        // Both oscillators read these same two ports, so their modulation is identical in each
        // block.
        Source fm(0.0f, 0), pwm(0.0f, 1);
        for (Oscillator* o : {rendered.get(), stepped.get()}) {
            OscillatorCommand command;
            command.lfoMode = c.lfoMode;
            command.fm[0] = 0.4f;
            command.pwm = 0.3f;
            o->Command(command, kOscMode);
            o->Command(command, kOscFmAmounts);
            o->Command(command, kOscPwmAmount);
            for (int32_t v = 0; v < 6; ++v) {
                for (int32_t w : c.outputs)
                    o->AcquireOutput(w, v);
                if (c.fm)
                    o->AttachFm(0, v, &fm.port);
                if (c.pwm)
                    o->voices[v].pwm = &pwm.port;
            }
        }
        auto play = [&](int32_t block) {
            // Pitches from 20 Hz (the most jitter) to over 1500 Hz (none).
            for (int32_t v = 0; v < 6; ++v) {
                // The factor moves through 1.0, 1.1, 1.2 and 1.3, changing every 17 blocks.
                // Outside low-frequency mode voice 5 runs from about 2376 to 3089 Hz and is the
                // only one above 1500 Hz; voice 4 stays below 1200 Hz.
                const float f = (c.lfoMode ? 0.5f : 20.0f) * std::pow(2.6f, static_cast<float>(v)) *
                                (1.0f + 0.1f * static_cast<float>((block / 17 + v) % 4));
                // Widths run from 0.1 to 0.85 and change every 29 blocks. Pitch and width changes
                // would next coincide at block 17 * 29 = 493, beyond the run, so after block 0
                // each is met on its own.
                const float width = 0.1f + 0.15f * static_cast<float>((block / 29 + v) % 6);
                Play(*rendered, v, f, width);
                Play(*stepped, v, f, width);
            }
            // The nine samples before the block repeat the end of the previous one: index -9 of
            // block b is index 35 of block b - 1. This keeps the modulation continuous for code
            // that looks back.
            for (int32_t i = -9; i < 44; ++i)
                fm.port.data[i] = 0.5f * std::sin(0.05f * static_cast<float>(block * 44 + i));
            pwm.Fill(0.2f * static_cast<float>(block % 3));
        };
        // Both render the first four blocks, so the rings and buffers of the twin have been
        // written by real renders before they are copied.
        for (int32_t b = 0; b < 4; ++b) {
            play(b);
            rendered->ProcessBlock();
            stepped->ProcessBlock();
        }
        const size_t ringFloats = static_cast<size_t>(kVoices) * 4 * Oscillator::kRing;
        const size_t bufferFloats = static_cast<size_t>(kVoices) * 4 * stepped->length;
        // Copies, not pointers, so later writes by the twin can be detected. They span four
        // outputs for each voice, including those not acquired.
        const std::vector<float> rings(stepped->rings, stepped->rings + ringFloats);
        const std::vector<float> buffers(stepped->buffers, stepped->buffers + bufferFloats);
        int32_t edges = 0;
        for (int32_t b = 4; b < 400; ++b) {
            play(b);
            // Taken before the render, so that a flip of the square state within the block can be
            // counted below.
            int32_t high[6];
            for (int32_t v = 0; v < 6; ++v)
                high[v] = rendered->voices[v].squareHigh;
            rendered->ProcessBlock();
            stepped->AdvanceWithoutRings();
            for (int32_t v = 0; v < 6; ++v) {
                const OscillatorVoice& r = rendered->voices[v];
                const OscillatorVoice& s = stepped->voices[v];
                edges += r.squareHigh != high[v];
                // Comparisons are exact and stop at the first mismatch, since a difference in the
                // phase or chaos state would carry on into later blocks.
                ASSERT_EQ(r.phase, s.phase) << "block " << b << " voice " << v;
                ASSERT_EQ(r.ticks, s.ticks) << "block " << b << " voice " << v;
                ASSERT_EQ(r.writePosition, s.writePosition);
                ASSERT_EQ(r.frequency, s.frequency);
                ASSERT_EQ(r.period, s.period);
                ASSERT_EQ(r.width, s.width);
                ASSERT_EQ(r.smoothedWidth, s.smoothedWidth);
                ASSERT_EQ(r.periodTicks, s.periodTicks);
                ASSERT_EQ(r.squareHigh, s.squareHigh);
                ASSERT_EQ(r.squareLevel, s.squareLevel);
                ASSERT_EQ(r.lastJitter, s.lastJitter);
                ASSERT_EQ(r.delay, s.delay);
                ASSERT_EQ(r.edge, s.edge);
                ASSERT_EQ(r.sinePhase, s.sinePhase);
                ASSERT_EQ(r.sineHold, s.sineHold);
                ASSERT_EQ(r.lfoTriangle, s.lfoTriangle);
            }
            ASSERT_EQ(rendered->drift, stepped->drift);
            ASSERT_EQ(rendered->driftChaos, stepped->driftChaos);
            ASSERT_EQ(rendered->jitterChaos, stepped->jitterChaos);
            ASSERT_EQ(rendered->readPosition, stepped->readPosition);
        }
        // Shows that the voices really went through edges while they were compared. The sine-only
        // case is exempt, because its phase machine stays off.
        if (c.outputs[0] != kOscSine) {
            EXPECT_GT(edges, 40);
        }
        // After 396 steps without rings, the twin's storage must still equal the copies, even
        // though its read position has moved on along with the rendering oscillator's.
        EXPECT_TRUE(std::equal(rings.begin(), rings.end(), stepped->rings));
        EXPECT_TRUE(std::equal(buffers.begin(), buffers.end(), stepped->buffers));
    }
}
