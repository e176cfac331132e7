/*
 * Checks the voice amplifier and the panner by feeding them constant or alternating blocks and
 * comparing gain state and output samples with closed-form values. Outputs are read through
 * pointers taken once at acquisition, so each render call overwrites what the test sees. Both
 * modules smooth their controls over time, which is why most checks first render many blocks to
 * let the value settle. Tests of timing repeat at several sample rates, with the modules built
 * inside the rate scope.
 */
#include "VoiceTestKit.h"

#include "voice/Panoramic.h"
#include "voice/VoiceAmp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Norvane::Orrery;
using namespace Norvane::Orrery::Test;

namespace {

// A running amplifier with its output acquired and a silent first input. The pool is declared
// before the amplifier so that it outlives it, and initialisation comes first because acquiring
// the output needs the pool.
struct AmpFixture {
    std::unique_ptr<BufferPool> pool = std::make_unique<BufferPool>();
    CVoiceAmp amp;
    Source input{kSourceSignal, 0.0f};
    float scratch[kBlock] = {};
    const float* out = nullptr;

    AmpFixture()
    {
        amp.InitVoiceAmp(pool.get());
        out = amp.AcquireAmpOutput()->buffer->s;
        amp.ConnectInput(1, &input.signal);
        amp.SetState(CVoiceAmp::kRunning);
    }
    // An alternating +1, -1 signal has no DC for the first input's blocker to remove, so the
    // output's magnitude shows the gain directly.
    void Nyquist()
    {
        for (int k = 0; k < kBlock; ++k)
            input.buffer.s[k] = k % 2 ? -1.0f : 1.0f;
    }
    void Render() { amp.RenderVoiceAmp(scratch); }
};

} // namespace

// A control step reaches 63 % in 5 ms at every rate; the output follows it.
TEST(VoiceAmp, AStepReaches63PercentIn5Ms)
{
    for (const float rate : kRates) {
        RateScope scope(rate);
        AmpFixture f;
        f.Nyquist();
        Source env(kSourceControl, 1.0f);
        ASSERT_EQ(f.amp.AddGainInput(&env.signal, 4), 0);
        f.amp.SetGainAmount(4, 1.0f, 0);
        const int target = static_cast<int>(std::lround(5.0 * rate / 1000.0));
        int samples = 0;
        float before = 0.0f;
        // Stops at the last block end before the block that reaches 5 ms. At 44.1 kHz the target
        // is 221 samples, so the loop ends at 192 with a gain near 0.581, and the next block ends
        // at 224 with 0.638, past 63 %.
        while (samples + kBlock < target) {
            before = f.amp.GainState();
            f.Render();
            samples += kBlock;
        }
        // The gain state at a block end follows 1 - exp(-n / (5 ms)).
        EXPECT_NEAR(f.amp.GainState(), 1.0 - std::exp(-samples / (5.0 * rate / 1000.0)), 1e-3) << rate;
        before = f.amp.GainState();
        f.Render();
        EXPECT_LT(before, 0.6321f) << rate;
        EXPECT_GE(f.amp.GainState(), 0.6321f) << rate;
        EXPECT_NEAR(std::fabs(f.out[kBlock - 1]), f.amp.GainState(), 0.01f) << rate;
    }
}

TEST(VoiceAmp, GainListCombinations)
{
    struct Case {
        int32_t combination;
        float a, b;
        int32_t mode;
        float expected;
    };
    // Combination 4 multiplies the entries, 0.5 x 0.8 = 0.4, and combination 0 adds them to 1.3.
    // Only the gain state is compared, so the constant input being DC-blocked does not matter.
    const Case cases[] = {
        {4, 0.5f, 0.8f, 0, 0.4f},
        {0, 0.5f, 0.8f, 0, 1.3f},
        // Exponential: 10^(0.5 x 8 - 8) for the one entry (the other is 1).
        {4, 0.5f, 1.0f, 1, 1e-4f},
    };
    for (const Case& c : cases) {
        AmpFixture f;
        f.input.Set(1.0f);
        Source a(kSourceControl, c.a), b(kSourceControl, c.b);
        f.amp.SetCombinationMode(c.combination);
        f.amp.AddGainInput(&a.signal, 1);
        f.amp.SetGainAmount(1, 1.0f, c.mode);
        f.amp.AddGainInput(&b.signal, 2);
        f.amp.SetGainAmount(2, 1.0f, 0);
        for (int i = 0; i < 4000; ++i)
            f.Render();
        EXPECT_NEAR(f.amp.GainState(), c.expected, c.expected * 1e-3f) << c.combination << " " << c.mode;
    }
}

TEST(VoiceAmp, RangedAndAudioEntries)
{
    AmpFixture f;
    f.Nyquist();
    Source ranged(kSourceControl, 0.75f);
    ranged.signal.ranged = 1;
    ranged.signal.low = 0.5f;
    ranged.signal.high = 1.0f;
    // An audio entry acts on the samples and stays out of the gain state, which is why the state
    // settles at 1.25 while the output reaches 0.625.
    Source audio(kSourceSignal, 0.5f);
    f.amp.AddGainInput(&ranged.signal, 1);
    f.amp.SetGainAmount(1, 2.0f, 0);
    f.amp.AddGainInput(&audio.signal, 2);
    f.amp.SetGainAmount(2, 1.0f, 0);
    for (int i = 0; i < 2000; ++i)
        f.Render();
    // T = R + 1 with R = (1 - 0.5) x (0.75 - 0.5) x 2; times the audio gain 0.5.
    EXPECT_NEAR(f.amp.GainState(), 1.25f, 1e-4f);
    // Sample 5 is an odd one and therefore negative in the alternating input, hence the absolute
    // value.
    EXPECT_NEAR(std::fabs(f.out[5]), 1.25f * 0.5f, 0.01f);
}

TEST(VoiceAmp, SecondInputAloneAndDisconnection)
{
    AmpFixture f;
    Source second(kSourceSignal, 1.0f);
    Source env(kSourceControl, 1.0f);
    f.amp.AddGainInput(&env.signal, 4);
    f.amp.SetAmpEntryUnit(4);
    f.amp.ConnectInput(2, &second.signal);
    f.amp.SetInputGain(1, 0.0f);
    f.amp.SetInputGain(2, 0.5f);
    for (int i = 0; i < 2000; ++i)
        f.Render();
    // A DC input passes: the second path has no DC removal.
    EXPECT_NEAR(f.out[31], 0.5f, 1e-4f);

    // The output is zeroed once when the last input goes, then left alone.
    f.amp.DisconnectInput(1);
    f.amp.DisconnectInput(2);
    EXPECT_FALSE(f.amp.Running());
    f.Render();
    for (int k = 0; k < kBlock; ++k)
        ASSERT_EQ(f.out[k], 0.0f);
    // A marker written into the output buffer shows whether the next render touches it; a second
    // clearing would erase the 0.25.
    float* out = const_cast<float*>(f.out);
    out[3] = 0.25f;
    f.Render();
    EXPECT_EQ(f.out[3], 0.25f);
}

TEST(VoiceAmp, TheFirstInputIsDcBlockedAndAnEmptyPoolStopsNothing)
{
    for (const float rate : kRates) {
        RateScope scope(rate);
        AmpFixture f;
        // The pole follows the rate so that the blocker's decay time stays about 7 ms; at 44.1 kHz
        // it is about 0.9968.
        EXPECT_NEAR(f.amp.DcPole(), std::pow(10.0, -61.2 / rate), 1e-7) << rate;
        f.input.Set(1.0f);
        // The gain must be open here, or silence at the output would prove nothing about the DC
        // blocker.
        Source env(kSourceControl, 1.0f);
        f.amp.AddGainInput(&env.signal, 4);
        f.amp.SetAmpEntryUnit(4);
        for (int i = 0; i < static_cast<int>(rate / kBlock); ++i) // one second
            f.Render();
        EXPECT_LT(std::fabs(f.out[31]), 1e-3f) << rate;
    }

    auto pool = std::make_unique<BufferPool>();
    // Take returns null once the pool is empty, so the amplifier below finds no buffer left.
    while (pool->Take()) {
    }
    CVoiceAmp amp;
    amp.InitVoiceAmp(pool.get());
    Source in(kSourceSignal, 1.0f);
    amp.ConnectInput(1, &in.signal);
    EXPECT_EQ(amp.AcquireAmpOutput(), nullptr);
    EXPECT_FALSE(amp.Running());
    float scratch[kBlock];
    amp.SetState(CVoiceAmp::kRunning);
    // Nothing is compared afterwards: the check is that rendering without an output buffer returns
    // normally.
    amp.RenderVoiceAmp(scratch);
}

TEST(Panorama, ALinearLawSmoothedOncePerBlock)
{
    for (const float rate : kRates) {
        RateScope scope(rate);
        auto pool = std::make_unique<BufferPool>();
        CPanoramic pan;
        pan.Init(pool.get());
        const float* right = pan.AcquirePanOutput(0)->buffer->s;
        const float* left = pan.AcquirePanOutput(1)->buffer->s;
        Source in(kSourceSignal, 0.8f);

        // No input: both sides silent.
        pan.RenderPanorama();
        EXPECT_EQ(right[0], 0.0f);
        EXPECT_EQ(left[0], 0.0f);

        pan.ConnectInput(&in.signal);
        pan.RenderPanorama();
        // The pan starts at the centre, so the first block already splits 0.8 into 0.4 and 0.4
        // with no fade-in.
        EXPECT_FLOAT_EQ(right[0], 0.4f);
        EXPECT_FLOAT_EQ(left[0], 0.4f);

        const float coef = static_cast<float>(1.0 - std::exp(-32.0 / (rate / 1000.0 * 5.0)));
        EXPECT_NEAR(pan.Coefficient(), coef, 1e-6f);
        if (rate == 44100.0f) {
            EXPECT_NEAR(coef, 0.135f, 5e-4f);
        }
        pan.SetPanBase(1.0f);
        pan.RenderPanorama();
        EXPECT_NEAR(pan.Pan(), 0.5f + 0.5f * coef, 1e-6f) << rate;
        // At 44.1 kHz the first step moves the pan to about 0.568, giving 0.454 right and 0.346
        // left; the two sides still add up to the input.
        EXPECT_NEAR(right[7], 0.8f * pan.Pan(), 1e-6f);
        EXPECT_NEAR(left[7], 0.8f * (1.0f - pan.Pan()), 1e-6f);

        // The move takes the same time in ms at every rate: 99 % in 5 ms x ln 100.
        int blocks = 1;
        // From 0.5 to 1, 99 % of the way is 0.995. The count starts at 1 for the block rendered
        // above, and the 0.8 ms tolerance covers one block at 44.1 kHz, about 0.73 ms.
        while (pan.Pan() < 0.995f) {
            pan.RenderPanorama();
            ++blocks;
        }
        EXPECT_NEAR(blocks * kBlock / (rate / 1000.0), 5.0 * std::log(100.0), 0.8) << rate;

        pan.SetPanBase(0.0f);
        for (int b = 0; b < 5000; ++b)
            pan.RenderPanorama();
        EXPECT_FLOAT_EQ(left[0], 0.8f);
        EXPECT_EQ(right[0], 0.0f);
    }
}

TEST(Panorama, ModulationListAndRemovingAnAbsentIdentifier)
{
    auto pool = std::make_unique<BufferPool>();
    CPanoramic pan;
    pan.Init(pool.get());
    pan.AcquirePanOutput(0);
    Source in(kSourceSignal, 1.0f);
    Source lfo(kSourceControl, 0.2f);
    pan.ConnectInput(&in.signal);
    ASSERT_EQ(pan.AddPanInput(&lfo.signal, 73), 0);
    pan.SetPanEntryUnit();
    // Identifier 0 was not added, so this must leave entry 73 in place; the pan then settles at
    // 0.5 + 0.2.
    pan.RemovePanInput(0);
    for (int b = 0; b < 5000; ++b)
        pan.RenderPanorama();
    EXPECT_NEAR(pan.Pan(), 0.7f, 1e-6f);
    pan.RemovePanInput(73);
    for (int b = 0; b < 5000; ++b)
        pan.RenderPanorama();
    EXPECT_NEAR(pan.Pan(), 0.5f, 1e-6f);
    // Output release gives the buffer back once.
    const int free = pool->FreeCount();
    pan.ReleasePanOutput(0);
    // The second release must do nothing, since giving the same buffer back twice would let the
    // pool hand it to two users.
    pan.ReleasePanOutput(0);
    EXPECT_EQ(pool->FreeCount(), free + 1);
}
