#include "VoiceTestKit.h"

#include "voice/AdsrEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Norvane::Orrery;
using namespace Norvane::Orrery::Test;

namespace {

struct AdsrFixture {
    std::unique_ptr<BufferPool> pool = std::make_unique<BufferPool>();
    CEnvelopeADSR env;
    Source gate{kSourceSignal, 0.0f};
    const float* out = nullptr;

    AdsrFixture(float attack = 10.0f, float decay = 100.0f, float sustain = 0.5f, float release = 50.0f)
    {
        env.Init(pool.get());
        env.RecomputeCoefficients();
        env.SetAttackTime(attack);
        env.SetDecayTime(decay);
        env.SetSustain(sustain);
        env.SetReleaseTime(release);
        env.SetGateSource(&gate.signal);
        PortSignal* signal = env.AcquireOutput();
        out = signal->buffer->s;
    }
    int32_t Block() { return env.Process(); }
    // Runs blocks until the state is reached; false after the limit.
    bool RunUntil(int32_t state, int limit = 100000)
    {
        for (int b = 0; b < limit; ++b)
            if (Block() == state)
                return true;
        return false;
    }
};

} // namespace

TEST(AdsrEnvelope, ANoteFromSilenceStartsTwoBlocksLater)
{
    AdsrFixture f;
    EXPECT_EQ(f.Block(), CEnvelopeADSR::kIdle);
    const float* out = f.env.AcquireOutput()->buffer->s; // second consumer, same buffer
    ASSERT_EQ(out, f.out);

    f.gate.Set(1.0f);
    // Block n: the rising gate consumes the pending gate-off; the level holds.
    EXPECT_EQ(f.Block(), CEnvelopeADSR::kIdle);
    for (int k = 0; k < kBlock; ++k)
        ASSERT_EQ(out[k], 0.0f);
    // Block n+1: the rest level.
    EXPECT_EQ(f.Block(), CEnvelopeADSR::kAttack);
    for (int k = 0; k < kBlock; ++k)
        ASSERT_EQ(out[k], 0.0f);
    // Block n+2: the attack rises.
    EXPECT_EQ(f.Block(), CEnvelopeADSR::kAttack);
    EXPECT_GT(out[0], 0.0f);
    EXPECT_GT(out[31], out[0]);
}

TEST(AdsrEnvelope, ARetriggerInModeZeroRaisesThePeak)
{
    AdsrFixture f;
    f.env.SetHold(true);
    f.gate.Set(1.0f);
    ASSERT_TRUE(f.RunUntil(CEnvelopeADSR::kSustain));
    for (int b = 0; b < 200; ++b)
        f.Block();
    ASSERT_EQ(f.env.Level(), 0.5);

    // The key goes up under hold (the sustain stays), then down again.
    f.gate.Set(0.0f);
    EXPECT_EQ(f.Block(), CEnvelopeADSR::kSustain);
    f.gate.Set(1.0f);
    f.Block(); // the one-block wait after a gate-off
    EXPECT_FLOAT_EQ(f.env.Peak(), 1.0f);
    f.Block();
    EXPECT_FLOAT_EQ(f.env.Peak(), 1.225f);
    EXPECT_FLOAT_EQ(f.env.AttackTarget(), 1.28625f);
    // The attack goes on from where the level was, without a step.
    EXPECT_NEAR(f.out[0], 0.5f, 0.01f);

    // Mode 1 keeps the peak at 1.
    AdsrFixture g;
    g.env.SetMode(1);
    g.env.SetHold(true);
    g.gate.Set(1.0f);
    ASSERT_TRUE(g.RunUntil(CEnvelopeADSR::kSustain));
    g.gate.Set(0.0f);
    g.Block();
    g.gate.Set(1.0f);
    g.Block();
    g.Block();
    EXPECT_FLOAT_EQ(g.env.Peak(), 1.0f);
}

TEST(AdsrEnvelope, ReleaseCoefficientBySwitches)
{
    struct Case {
        int32_t mode;
        bool releaseSwitch;
        bool foot;
        float decay;
        float expectedMs; // 0: the stored release time
    };
    const Case cases[] = {
        {0, false, false, 2000.0f, 50.0f}, {0, false, false, 20.0f, 3.5f},    {0, false, false, 200.0f, 20.0f},
        {0, true, false, 2000.0f, 0.0f},   {1, false, false, 2000.0f, 10.0f}, {1, false, true, 2000.0f, 0.0f},
        {1, true, false, 20.0f, 0.0f},
    };
    for (const Case& c : cases) {
        AdsrFixture f(10.0f, c.decay, 0.5f, 300.0f);
        f.env.SetMode(c.mode);
        f.env.SetReleaseSwitch(c.releaseSwitch);
        f.env.SetFootSwitch(c.foot);
        f.gate.Set(1.0f);
        f.Block();
        f.Block();
        const float ms = c.expectedMs > 0.0f ? c.expectedMs : 300.0f;
        EXPECT_FLOAT_EQ(f.env.LiveReleaseCoefficient(), SampleCoefficient(ms))
            << "mode " << c.mode << " decay " << c.decay;
    }
}

TEST(AdsrEnvelope, TimesAreClampedAndAttackModulationHasAFloor)
{
    struct Case {
        int which; // 0 attack, 1 decay, 2 release
        float set;
        float stored;
    };
    const Case cases[] = {{2, 0.2f, 0.45f}, {2, 0.45f, 0.45f}, {2, 0.5f, 0.5f}, {0, 0.0f, 0.1f},
                          {1, 0.0f, 0.1f},  {0, 5.0f, 5.0f},   {2, NAN, 0.45f}};
    for (const Case& c : cases) {
        AdsrFixture f;
        if (c.which == 0)
            f.env.SetAttackTime(c.set);
        else if (c.which == 1)
            f.env.SetDecayTime(c.set);
        else
            f.env.SetReleaseTime(c.set);
        const float stored = c.which == 0 ? f.env.AttackTime() : c.which == 1 ? f.env.DecayTime() : f.env.ReleaseTime();
        EXPECT_FLOAT_EQ(stored, c.stored) << c.which << " " << c.set;
    }

    AdsrFixture f(100.0f);
    Source mod(kSourceControl, -0.5f);
    ASSERT_EQ(f.env.AttackMod().Add(&mod.signal, 3), 0);
    f.env.AttackMod().SetAmount(3, 1.0f);
    f.gate.Set(1.0f);
    f.Block();
    f.Block();
    EXPECT_FLOAT_EQ(f.env.LiveAttackCoefficient(), SampleCoefficient(0.3f));
}

// Every rate: the segments take the same time in ms, every step stays within
// what its one-pole allows, and the release ends at rest without a step.
TEST(AdsrEnvelope, ClickFreeAndRateStable)
{
    for (const float rate : kRates) {
        RateScope scope(rate);
        const double fsms = rate / 1000.0;
        AdsrFixture f(10.0f, 100.0f, 0.5f, 50.0f);
        const double attackCoef = SampleCoefficient(10.0f);
        std::vector<float> trace;
        f.gate.Set(1.0f);
        int peakSample = -1;
        for (int b = 0; b < static_cast<int>(400 * fsms / kBlock); ++b) {
            f.Block();
            for (int k = 0; k < kBlock; ++k) {
                trace.push_back(f.out[k]);
                if (peakSample < 0 && f.out[k] >= 1.0f)
                    peakSample = static_cast<int>(trace.size()) - 1;
            }
        }
        ASSERT_EQ(f.env.GetState(), CEnvelopeADSR::kSustain) << rate;
        // The attack ends at peak after tau x ln(1.05 / 0.051), counted from
        // the first block of the attack (two blocks after the gate).
        const double attackMs = (peakSample - 2 * kBlock) / fsms;
        EXPECT_NEAR(attackMs, 10.0 * std::log(1.05 / 0.051), 0.05) << rate;

        // A retrigger during the release, then the final release.
        f.gate.Set(0.0f);
        for (int b = 0; b < static_cast<int>(20 * fsms / kBlock); ++b) {
            f.Block();
            trace.insert(trace.end(), f.out, f.out + kBlock);
        }
        f.gate.Set(1.0f);
        for (int b = 0; b < static_cast<int>(100 * fsms / kBlock); ++b) {
            f.Block();
            trace.insert(trace.end(), f.out, f.out + kBlock);
        }
        f.gate.Set(0.0f);
        for (int b = 0; b < static_cast<int>(500 * fsms / kBlock); ++b) {
            f.Block();
            trace.insert(trace.end(), f.out, f.out + kBlock);
        }
        EXPECT_EQ(f.env.GetState(), CEnvelopeADSR::kIdle) << rate;
        EXPECT_EQ(trace.back(), 0.0f);

        double maxStep = 0.0, maxLevel = 0.0;
        for (size_t i = 1; i < trace.size(); ++i) {
            ASSERT_TRUE(std::isfinite(trace[i]));
            maxStep = std::max(maxStep, std::fabs(static_cast<double>(trace[i]) - trace[i - 1]));
            maxLevel = std::max(maxLevel, static_cast<double>(trace[i]));
        }
        // The steepest one-pole step is the attack's from 0 toward 1.05 x peak
        // (peak at most 1.45 on a retrigger); a segment snaps to its goal from
        // within the 0.001 threshold.
        EXPECT_LE(maxStep, attackCoef * 1.05 * 1.45 + 0.0011) << rate;
        EXPECT_LE(maxLevel, 1.45 + 1e-6) << rate;
    }
}
