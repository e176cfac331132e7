#include "zephon/Modules.h"
#include "RealTimeGuard.h"
#include "ToneMeasure.h"
#include "ZephonFixture.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace Norvane::Zephon;
using Norvane::Zephon::Test::Source;
using Norvane::Tessaly::kGateSilent;
using Norvane::Tessaly::kGateSounding;

namespace {

ModuleInit OneVoice(int32_t voices = 1)
{
    ModuleInit s;
    s.voiceCount = voices;
    return s;
}

// Signal energy above and around the middle of the band, measured as the
// share of the first difference's energy in the signal's energy.
double HighShare(const std::vector<float>& x)
{
    double e = 0.0, d = 0.0;
    for (size_t i = 1; i < x.size(); ++i) {
        e += double(x[i]) * x[i];
        d += double(x[i] - x[i - 1]) * (x[i] - x[i - 1]);
    }
    return d / (e + 1e-30);
}

float Peak(const std::vector<float>& x)
{
    float p = 0.0f;
    for (float v : x)
        p = std::fmax(p, std::fabs(v));
    return p;
}

double Rms(const std::vector<float>& x)
{
    double e = 0.0;
    for (float v : x)
        e += double(v) * v;
    return std::sqrt(e / double(x.size()));
}

} // namespace

TEST(ZephonVcaBank, ChannelCases)
{
    struct Case {
        const char* name;
        float input0, input1; // NaN: channel unpatched
        float base0, base1;
        int32_t invert0, chain1, use1;
        float cv; // NaN: no control input on channel 0
        float depth;
        float expected0, expected1;
    };
    const float none = std::nanf("");
    const Case cases[] = {
        {"a plain channel scales by its base", 0.5f, none, 0.8f, 1.0f, 0, 0, 0, none, 1.0f, 0.4f, 0.0f},
        {"an unpatched channel is silent", none, none, 1.0f, 1.0f, 0, 0, 0, none, 1.0f, 0.0f, 0.0f},
        {"the sign inverts the gain", 0.5f, none, 1.0f, 1.0f, 1, 0, 0, none, 1.0f, -0.5f, 0.0f},
        {"a chained channel computes for its head", 0.5f, 0.25f, 1.0f, 2.0f, 0, 1, 0, none, 1.0f, 1.0f, 0.5f},
        {"a chained channel without input adds nothing", 0.5f, none, 1.0f, 1.0f, 0, 1, 0, none, 1.0f, 0.5f, 0.0f},
        {"an unchained channel without a reader stays off", 0.5f, 0.25f, 1.0f, 1.0f, 0, 0, 0, none, 1.0f, 0.5f,
         0.0f},
        {"control times depth plus base", 0.5f, none, 0.25f, 1.0f, 0, 0, 0, 0.5f, 1.0f, 0.375f, 0.0f},
        {"a negative sum gives gain 0", 0.5f, none, 0.5f, 1.0f, 0, 0, 0, -2.0f, 1.0f, 0.0f, 0.0f},
        {"a negative sum stays 0 when inverted", 0.5f, none, 0.5f, 1.0f, 1, 0, 0, -2.0f, 1.0f, 0.0f, 0.0f},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        auto bank = std::make_unique<VcaBank>();
        ASSERT_EQ(bank->Prepare(OneVoice()), 0);
        Source in0(std::isnan(t.input0) ? 0.0f : t.input0), in1(std::isnan(t.input1) ? 0.0f : t.input1);
        Source cv(std::isnan(t.cv) ? 0.0f : t.cv);
        if (!std::isnan(t.input0))
            bank->audio[0][0] = &in0.port;
        if (!std::isnan(t.input1))
            bank->audio[1][0] = &in1.port;
        if (!std::isnan(t.cv))
            bank->control[0][0] = &cv.port;
        bank->SetLevel(0, t.invert0, t.base0, 0);
        bank->SetLevel(1, 0, t.base1, 0);
        bank->SetDepth(0, t.depth);
        bank->SetChain(1, t.chain1);
        bank->uses[0] = 1;
        bank->uses[1] = t.use1;
        bank->SetGate(0, kGateSounding);
        for (int32_t b = 0; b < 100; ++b)
            bank->ProcessBlock();
        EXPECT_NEAR(bank->outputs[0][0].data[43], t.expected0, 1e-4f);
        if (t.chain1)
            EXPECT_NEAR(bank->outputs[1][0].data[43], t.expected1, 1e-4f);
        else
            EXPECT_TRUE(bank->Active(1) == (t.use1 > 0));
    }
}

TEST(ZephonVcaBank, LagSmoothsAndZeroLagPassesThrough)
{
    for (float lagMs : {0.0f, 10.0f}) {
        SCOPED_TRACE(lagMs);
        auto bank = std::make_unique<VcaBank>();
        ASSERT_EQ(bank->Prepare(OneVoice()), 0);
        Source in(1.0f);
        bank->audio[0][0] = &in.port;
        bank->uses[0] = 1;
        bank->SetGate(0, kGateSounding);
        bank->SetLag(0, lagMs);
        for (int32_t b = 0; b < 400; ++b) // gain and lag settle on 1
            bank->ProcessBlock();
        EXPECT_NEAR(bank->outputs[0][0].data[43], 1.0f, 1e-4f);
        in.Fill(0.0f);
        bank->ProcessBlock();
        const float after = bank->outputs[0][0].data[43];
        if (lagMs == 0.0f)
            EXPECT_EQ(after, 0.0f);
        else // 10 ms lag: one block of 1 ms keeps about 90 % of the level
            EXPECT_GT(after, 0.5f);
    }
}

TEST(ZephonNoise, LevelColourAndVoices)
{
    auto noise = std::make_unique<NoiseSource>();
    ASSERT_EQ(noise->Prepare(OneVoice(4)), 0);
    noise->inUse = noise->wasInUse = 1;
    for (int32_t v = 0; v < 4; ++v)
        noise->gateState[v] = kGateSounding;

    // The pole and the gain of a colour value.
    struct Pole {
        float colour, level, pole, gain;
    };
    for (const Pole& t : {Pole{0.0f, 0.5f, 0.0f, 1.0f}, Pole{0.5f, 1.0f, 0.5f, 3.0f},
                          Pole{0.99995f, 1.0f, 0.99999f, 3.9999f}, Pole{0.9999f, 0.25f, 0.9999f, 0.99995f}}) {
        SCOPED_TRACE(t.colour);
        noise->SetParams(t.colour, t.level);
        EXPECT_FLOAT_EQ(noise->pole, t.pole);
        EXPECT_NEAR(noise->gain, t.gain, 1e-4f);
        EXPECT_NEAR(noise->b / (1.0 - noise->a1 + noise->a2), 1.0, 1e-6); // unity at DC
    }

    // Colour 0 is the map itself, 2x - 1 times 2 x level.
    noise->SetParams(0.0f, 0.5f);
    double x = noise->x[0];
    const double r = noise->r[0];
    noise->ProcessBlock();
    for (int32_t j = 0; j < 44; ++j) {
        x = 4.0 * r * x * (1.0 - x);
        EXPECT_NEAR(noise->outputs[0].data[j], float(2.0 * x - 1.0), 1e-6f);
    }
    // Voices differ.
    EXPECT_NE(noise->outputs[0].data[20], noise->outputs[1].data[20]);
    EXPECT_NE(noise->outputs[1].data[20], noise->outputs[2].data[20]);

    // Level scales the output; a higher colour tilts the spectrum down.
    auto collect = [&](float colour, float level) {
        noise->SetParams(colour, level);
        std::vector<float> out;
        for (int32_t b = 0; b < 400; ++b) {
            noise->ProcessBlock();
            out.insert(out.end(), noise->outputs[0].data, noise->outputs[0].data + 44);
        }
        return out;
    };
    const std::vector<float> white = collect(0.0f, 0.5f);
    const std::vector<float> quiet = collect(0.0f, 0.125f);
    const std::vector<float> pink = collect(0.5f, 0.5f);
    const std::vector<float> low = collect(0.95f, 0.5f);
    EXPECT_NEAR(Rms(quiet) / Rms(white), 0.25, 0.03);
    EXPECT_GT(HighShare(white), 1.5);
    EXPECT_LT(HighShare(pink), 0.7 * HighShare(white));
    EXPECT_LT(HighShare(low), 0.1 * HighShare(pink));
    // The map does not blow up or stick.
    EXPECT_LT(Rms(white), 1.0);
    EXPECT_GT(Rms(white), 0.3);

    // Out of use it clears once.
    noise->inUse = 0;
    noise->ProcessBlock();
    EXPECT_EQ(noise->outputs[0].data[10], 0.0f);
}

namespace {

struct LfoRig {
    std::unique_ptr<VibratoLfo> lfo = std::make_unique<VibratoLfo>();
    LfoRig()
    {
        EXPECT_EQ(lfo->Prepare(OneVoice(2), nullptr), 0);
        for (int32_t& u : lfo->outputUses)
            u = 1;
        lfo->UpdateInUse();
        lfo->SetGate(0, kGateSounding);
    }
    // `seconds` of one output of voice 0, one value per block.
    std::vector<float> Take(int32_t output, double seconds)
    {
        std::vector<float> out;
        const int32_t blocks = int32_t(seconds * 44100.0 / 44.0);
        for (int32_t b = 0; b < blocks; ++b) {
            lfo->ProcessBlock();
            out.push_back(output < 4 ? lfo->outputs[output][0].data[0] : lfo->clock.data[0]);
        }
        return out;
    }
};

// Frequency from rising crossings of a level, per block of 44 samples.
double Frequency(const std::vector<float>& x, float level)
{
    int32_t first = -1, last = -1, count = 0;
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < level && x[i] >= level) {
            if (first < 0)
                first = int32_t(i);
            else
                ++count;
            last = int32_t(i);
        }
    if (count == 0)
        return 0.0;
    return count / ((last - first) * 44.0 / 44100.0);
}

} // namespace

TEST(ZephonLfo, RateSyncAndShape)
{
    struct Case {
        const char* name;
        float frequency;
        int32_t sync;
        float tempo;
        int32_t ratio;
        double expected;
    };
    const Case cases[] = {
        {"free 2 Hz", 2.0f, 0, 120.0f, 1, 2.0},
        {"frequency 0 is held at 1e-5 Hz", 0.0f, 0, 120.0f, 1, 1e-5},
        {"sync 120 BPM, ratio -2", 5.0f, 1, 120.0f, -2, 1.0},
        {"sync 120 BPM, ratio 2", 5.0f, 1, 120.0f, 2, 4.0},
        {"sync 90 BPM, ratio 1", 5.0f, 1, 90.0f, 1, 1.5},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        LfoRig rig;
        LfoSettings s;
        s.frequency = t.frequency;
        s.sync = t.sync;
        s.tempo = t.tempo;
        s.ratio = t.ratio;
        s.fadeTime = 0.0f; // full level at once
        rig.lfo->SetParams(s);
        EXPECT_NEAR(rig.lfo->frequency, t.expected, t.expected * 1e-5);
        if (t.expected < 0.5)
            continue;
        for (int32_t output : {int32_t(VibratoLfo::kSine), int32_t(VibratoLfo::kSaw), int32_t(VibratoLfo::kTriangle), 4}) {
            SCOPED_TRACE(output);
            LfoRig r2;
            r2.lfo->SetParams(s);
            const std::vector<float> x = r2.Take(output, 6.0);
            // The sawtooth restarts at each half of the period.
            const double expected = output == VibratoLfo::kSaw ? 2.0 * t.expected : t.expected;
            EXPECT_NEAR(Frequency(x, output == 4 ? 0.5f : 0.0f), expected, expected * 0.02);
        }
    }

    // Width: the square is high for that fraction of the period, and the
    // triangle spans -1..1.
    for (float width : {0.5f, 0.25f}) {
        SCOPED_TRACE(width);
        LfoRig rig;
        LfoSettings s;
        s.frequency = 1.0f;
        s.width = width;
        s.fadeTime = 0.0f;
        rig.lfo->SetParams(s);
        const std::vector<float> sq = rig.Take(VibratoLfo::kSquare, 4.0);
        double high = 0.0;
        for (float v : sq)
            high += v;
        EXPECT_NEAR(high / double(sq.size()), width, 0.02);
        const std::vector<float> tri = rig.Take(VibratoLfo::kTriangle, 2.0);
        float lo = 1e9f, hi = -1e9f;
        for (float v : tri) {
            lo = std::fmin(lo, v);
            hi = std::fmax(hi, v);
        }
        EXPECT_NEAR(lo, -1.0f, 0.02f);
        EXPECT_NEAR(hi, 1.0f, 0.02f);
    }
}

TEST(ZephonLfo, VibratoDelayFadeAndAm)
{
    // Delay 100 ms: nothing for about 100 blocks, then the level fades in.
    LfoRig rig;
    LfoSettings s;
    s.frequency = 5.0f;
    s.delayMs = 100.0f;
    s.fadeTime = 0.1f;
    rig.lfo->SetParams(s);
    EXPECT_EQ(rig.lfo->delayBlocks, 100);
    EXPECT_NEAR(rig.lfo->fade, 0.2029f, 1e-3f);
    for (int32_t b = 0; b < 100; ++b)
        rig.lfo->ProcessBlock();
    EXPECT_EQ(rig.lfo->level[0], 0.0f);
    for (int32_t b = 0; b < 30; ++b)
        rig.lfo->ProcessBlock();
    EXPECT_GT(rig.lfo->level[0], 0.99f);
    EXPECT_EQ(rig.lfo->level[1], 0.0f); // voice 1 never sounded
    // A new note restarts the vibrato.
    rig.lfo->RestartVoice(0);
    EXPECT_EQ(rig.lfo->level[0], 0.0f);

    // Delay 0: the level rises in the first block.
    LfoRig quick;
    s.delayMs = 0.0f;
    quick.lfo->SetParams(s);
    quick.lfo->ProcessBlock();
    EXPECT_GT(quick.lfo->level[0], 0.0f);

    // An AM input at 0 silences every output but the clock.
    LfoRig am;
    s.frequency = 1.0f;
    s.fadeTime = 0.0f;
    am.lfo->SetParams(s);
    Source zero(0.0f);
    zero.port.shared = 1;
    am.lfo->am[0] = am.lfo->am[1] = &zero.port;
    float clockSum = 0.0f, other = 0.0f;
    for (int32_t b = 0; b < 1500; ++b) {
        am.lfo->ProcessBlock();
        clockSum += am.lfo->clock.data[0];
        for (int32_t k = 0; k < VibratoLfo::kOutputs; ++k)
            other += std::fabs(am.lfo->outputs[k][0].data[0]);
    }
    EXPECT_GT(clockSum, 100.0f);
    EXPECT_EQ(other, 0.0f);
}

namespace {

struct HoldRig {
    std::unique_ptr<SampleHold> sh = std::make_unique<SampleHold>();
    explicit HoldRig(int32_t voices = 1)
    {
        EXPECT_EQ(sh->Prepare(OneVoice(voices)), 0);
        sh->SetParams(0.0f, 1.0f, 5.0f, 0, 120.0f, 1);
        sh->uses = sh->heldUses = 1;
        sh->inUse = sh->wasInUse = 1;
        for (int32_t v = 0; v < voices; ++v)
            sh->SetGate(v, kGateSounding);
    }
};

} // namespace

TEST(ZephonSampleHold, HysteresisOnBothEdges)
{
    // An external clock, one value per block; the signal is the block
    // number, so the held value tells which block was sampled.
    struct Case {
        const char* name;
        std::vector<float> clock;
        std::vector<float> held; // held value after each block
    };
    const Case cases[] = {
        {"the first fall below 0.4 samples", {0.45f, 0.3f, 0.3f, 0.6f, 0.6f}, {0, 1, 1, 3, 3}},
        {"between 0.4 and 0.5 nothing changes", {0.3f, 0.45f, 0.42f, 0.48f, 0.55f}, {0, 0, 0, 0, 4}},
        {"a rise to 0.5 is not above it", {0.3f, 0.5f, 0.51f, 0.39f, 0.41f}, {0, 0, 2, 3, 3}},
        {"both edges sample", {0.0f, 1.0f, 0.0f, 1.0f, 0.0f}, {0, 1, 2, 3, 4}},
        {"a fall to 0.42 is not below 0.4", {0.6f, 0.42f, 0.3f, 0.48f, 0.52f}, {0, 0, 2, 2, 4}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        HoldRig rig;
        Source clock(0.0f), signal(0.0f);
        rig.sh->clockIn[0] = &clock.port;
        rig.sh->signal[0] = &signal.port;
        for (size_t b = 0; b < t.clock.size(); ++b) {
            clock.Fill(t.clock[b]);
            signal.Fill(float(b));
            rig.sh->ProcessBlock();
            EXPECT_EQ(rig.sh->heldPorts[0].data[43], t.held[b]) << "block " << b;
        }
        // The internal clock does not run with the clock input patched.
        EXPECT_EQ(rig.sh->counter[0], 0.0f);
    }
}

TEST(ZephonSampleHold, InternalClockIsStaggeredAndHolds)
{
    // 5 Hz rate: sampling at 10 Hz, the clock output toggles every 4410
    // samples; voices start 100 samples apart.
    HoldRig rig(3);
    rig.sh->clockUses = 1;
    Source signal(0.0f, 0);
    for (int32_t v = 0; v < 3; ++v)
        rig.sh->signal[v] = &signal.port;
    int32_t firstToggle[3] = {-1, -1, -1};
    int32_t changes = 0;
    float last = 0.0f;
    for (int32_t b = 0; b < 1000; ++b) {
        for (int32_t j = 0; j < 44; ++j)
            signal.port.data[j] = float(b * 44 + j);
        rig.sh->ProcessBlock();
        for (int32_t v = 0; v < 3; ++v)
            for (int32_t j = 0; j < 44 && firstToggle[v] < 0; ++j)
                if (rig.sh->clockPorts[v].data[j] > 0.5f)
                    firstToggle[v] = b * 44 + j;
        const float* held = rig.sh->heldPorts[0].data;
        for (int32_t j = 0; j < 44; ++j) {
            if (held[j] != last)
                ++changes;
            last = held[j];
        }
    }
    // Voice v starts its count at 100 v, so it toggles 100 v samples early.
    EXPECT_EQ(firstToggle[0], 4409);
    EXPECT_EQ(firstToggle[1], 4309);
    EXPECT_EQ(firstToggle[2], 4209);
    // 44000 samples sampled 10 times a second: after the first sample (0)
    // nine new values, each held flat in between.
    EXPECT_EQ(changes, 9);

    // Output level 0 (before any command) is silent.
    auto silent = std::make_unique<SampleHold>();
    ASSERT_EQ(silent->Prepare(OneVoice()), 0);
    EXPECT_EQ(silent->level, 0.0f);
    EXPECT_NEAR(silent->coefficient, 0.896437f, 1e-5f);
    silent->SetParams(0.0f, 0.0f, 5.0f, 1, 120.0f, -2);
    EXPECT_EQ(silent->coefficient, 1.0f);
    EXPECT_FLOAT_EQ(silent->rate, 1.0f);
}

namespace {

struct SwitchRig {
    std::unique_ptr<SwitchModule> sw = std::make_unique<SwitchModule>();
    Source a{1.0f}, b{-1.0f}, control{0.0f};
    SwitchRig(bool withA = true, bool withB = true)
    {
        EXPECT_EQ(sw->Prepare(OneVoice()), 0);
        sw->uses = 1;
        sw->inUse = sw->wasInUse = 1;
        sw->SetGate(0, kGateSounding);
        if (withA)
            sw->inputA[0] = &a.port;
        if (withB)
            sw->inputB[0] = &b.port;
        sw->AttachControl(0, &control.port);
    }
    float Step(float c)
    {
        control.Fill(c);
        sw->ProcessBlock();
        return sw->outputs[0].data[43];
    }
};

} // namespace

TEST(ZephonSwitch, StepsHoldsAndResets)
{
    struct Case {
        const char* name;
        bool withA, withB, gate;
        std::vector<float> control;
        std::vector<float> out; // settled output after each block
    };
    // A note sounds from its first block: a control that has not moved yet
    // stands on A, and a clock's 0 or 1 chooses at once.
    const Case cases[] = {
        {"a constant control stands on A", true, true, false, {0.7f, 0.7f, 0.7f}, {1, 1, 1}},
        {"high picks A, low picks B", true, true, false, {0.0f, 1.0f, 0.0f, 1.0f}, {1, 1, -1, 1}},
        {"inside the band the last choice holds", true, true, false, {0.0f, 1.0f, 0.52f, 0.48f, 0.0f}, {1, 1, 1, 1, -1}},
        {"only B patched: high is silent", false, true, false, {0.0f, 1.0f, 0.0f}, {0, 0, -1}},
        {"only A patched: low is silent", true, false, false, {0.0f, 1.0f, 0.0f}, {1, 1, 0}},
        {"a clock low from the start picks B", true, true, true, {0.0f, 0.0f, 1.0f, 0.0f}, {-1, -1, 1, -1}},
        {"a clock high from the start picks A", true, true, true, {1.0f, 0.0f}, {1, -1}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        SwitchRig rig(t.withA, t.withB);
        if (t.gate)
            rig.control.port.kind = Norvane::Tessaly::kPortGate;
        for (size_t i = 0; i < t.control.size(); ++i)
            EXPECT_NEAR(rig.Step(t.control[i]), t.out[i], 1e-5f) << "block " << i;
    }

    // The threshold range widens with the control, and a new control cable
    // (destination 46) starts it over.
    SwitchRig rig;
    rig.Step(0.0f);
    rig.Step(4.0f);
    EXPECT_EQ(rig.sw->minimum[0], 0.0f);
    EXPECT_EQ(rig.sw->maximum[0], 4.0f);
    EXPECT_NEAR(rig.Step(1.0f), -1.0f, 1e-5f); // below the midpoint 2
    rig.sw->AttachControl(0, &rig.control.port);
    EXPECT_EQ(rig.sw->minimum[0], 1.0f);
    EXPECT_EQ(rig.sw->maximum[0], -1.0f);
    EXPECT_NEAR(rig.Step(1.0f), 1.0f, 1e-5f); // a fresh range that has not moved stands on A
    // A silent voice clears its output, and its next note starts on A.
    rig.sw->SetGate(0, kGateSilent);
    EXPECT_EQ(rig.Step(1.0f), 0.0f);
    rig.sw->SetGate(0, kGateSounding);
    EXPECT_NEAR(rig.Step(1.0f), 1.0f, 1e-5f);
}

TEST(ZephonModules, JoinTheEngineThroughItsHooks)
{
    auto engine = std::make_unique<ZephonEngine>();
    ZephonCommand c;
    ASSERT_EQ(engine->Init(c), 0);
    auto mods = std::make_unique<ZephonModules>();
    ASSERT_EQ(mods->Prepare(*engine), 0);
    EXPECT_EQ(engine->hooks, mods.get());

    // Commands reach the modules.
    c.amount1 = 0.5f;
    c.amount2 = 0.5f;
    engine->HandleMessage(c, kCmdNoise);
    EXPECT_FLOAT_EQ(mods->noise.gain, 1.5f);
    c.rate = 3.0f;
    c.syncOn = 0;
    engine->HandleMessage(c, kCmdLfo);
    EXPECT_FLOAT_EQ(mods->lfo.frequency, 3.0f);
    c.rate = 2.0f;
    c.amount1 = 0.7f;
    engine->HandleMessage(c, kCmdSampleHold);
    EXPECT_FLOAT_EQ(mods->sampleHold.rate, 4.0f);
    EXPECT_FLOAT_EQ(mods->sampleHold.level, 0.7f);
    c.channel = 3;
    c.value = 0.25f;
    c.mode = 1;
    c.range = 0;
    engine->HandleMessage(c, kCmdVpLevel);
    EXPECT_FLOAT_EQ(mods->bank.base[3], 0.25f);
    EXPECT_FLOAT_EQ(mods->bank.sign[3], -1.0f);
    c.channel = 12;
    c.flag2 = 1;
    engine->HandleMessage(c, kCmdVpLink);
    EXPECT_EQ(mods->bank.chained[7], 1);
    c.channel = 2;
    c.time1 = 0.0f;
    engine->HandleMessage(c, kCmdVpLag);
    EXPECT_EQ(mods->bank.lagCoefficient[2], 1.0f);
    // A voice-count change stops a running sequencer.
    engine->HandleMessage(c, kCmdSequencerOnOff);
    engine->Connect(kSrcSequencer0 + SequencerModule::kClockGate, kDstMixerLeft);
    std::vector<float> l0(44), r0(44);
    engine->Render(nullptr, l0.data(), r0.data());
    EXPECT_EQ(mods->sequencer.running, 1);
    engine->Disconnect(kDstMixerLeft);
    EXPECT_EQ(mods->sequencer.inUse, 0);
    c.voiceCount = 5;
    c.mode = 0;
    engine->HandleMessage(c, kCmdVoiceCount);
    EXPECT_EQ(mods->sequencer.running, 0);
    EXPECT_EQ(mods->noise.voiceCount, 5);
    EXPECT_EQ(mods->sampleHold.voiceCount, 5);

    // Patch points: the noise into the pan input, the LFO clock into the
    // switch's control, which starts its range over.
    engine->Connect(kSrcNoise, kDstMixerPan);
    EXPECT_EQ(mods->noise.uses, kVoices);
    EXPECT_EQ(mods->noise.inUse, 1);
    mods->switcher.minimum[4] = -3.0f;
    engine->Connect(kSrcLfoClock, kDstSwitchClock);
    EXPECT_EQ(mods->switcher.control[4], &mods->lfo.clock);
    EXPECT_EQ(mods->switcher.minimum[4], 1.0f);
    EXPECT_EQ(mods->lfo.inUse, 1);
    engine->Connect(kSrcGate, kDstBankControl0 + 3);
    EXPECT_NE(mods->bank.control[6][0], nullptr);
    EXPECT_EQ(mods->bank.control[7][0], nullptr);

    // Noise through voice 0 reaches the output without allocating.
    float l[44], r[44];
    double energy = 0.0;
    const long allocations = Norvane::Test::AllocationsOf([&] {
        for (int32_t b = 0; b < 50; ++b) {
            std::fill(l, l + 44, 0.0f);
            std::fill(r, r + 44, 0.0f);
            engine->Render(nullptr, l, r);
            for (float v : l)
                energy += double(v) * v;
        }
    });
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(energy, 1.0);

    engine->Disconnect(kDstMixerPan);
    engine->Disconnect(kDstSwitchClock);
    EXPECT_EQ(mods->noise.uses, 0);
    EXPECT_EQ(mods->noise.inUse, 0);
    EXPECT_EQ(mods->lfo.inUse, 0);
    EXPECT_EQ(mods->switcher.control[0], nullptr);
    mods->Free();
    EXPECT_EQ(engine->hooks, nullptr);
}

TEST(ZephonRingModulator, MixAndQuality)
{
    struct Case {
        const char* name;
        int32_t quality;
        float gain, mix;
        bool withB;
        float expected; // settled output for A = 0.5, B = -0.8
        float tolerance;
    };
    const Case cases[] = {
        {"direct, mix 1: the product", 0, 1.0f, 1.0f, true, -0.4f, 1e-6f},
        {"direct, mix 0: A", 0, 1.0f, 0.0f, true, 0.5f, 1e-6f},
        {"direct, half mix", 0, 2.0f, 0.5f, true, 0.1f, 1e-6f},
        {"B unpatched passes A whatever the mix", 0, 1.0f, 1.0f, false, 0.5f, 1e-6f},
        {"gains 0 before the first setting: silent", 0, 0.0f, 0.0f, true, 0.0f, 0.0f},
        // Up and down through the half-band filters: their DC gain, 1.006
        // each way, on the product.
        {"oversampled, mix 1: the product", 1, 1.0f, 1.0f, true, -0.4f * 1.0191f, 1e-3f},
        {"oversampled, mix 0: A", 1, 1.0f, 0.0f, true, 0.5f, 1e-6f},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        auto ring = std::make_unique<RingModulator>();
        ASSERT_EQ(ring->Prepare(OneVoice()), 0);
        EXPECT_EQ(ring->gainA, 0.0f);
        if (t.gain != 0.0f || t.mix != 0.0f)
            ring->SetParams(t.gain, t.mix, t.quality);
        Source a(0.5f), b(-0.8f);
        ring->inputA[0] = &a.port;
        if (t.withB)
            ring->inputB[0] = &b.port;
        ring->uses = ring->outputUses = 1;
        ring->inUse = ring->wasInUse = 1;
        ring->SetGate(0, kGateSounding);
        for (int32_t blk = 0; blk < 10; ++blk)
            ring->ProcessBlock();
        EXPECT_NEAR(ring->outputs[0].data[43], t.expected, t.tolerance);
    }

    // Oversampling keeps the difference tone of two high sines clean: 15 and
    // 13 kHz at 44.1 kHz multiply into 2 and 28 kHz; directly the 28 kHz
    // folds to 16.1 kHz, oversampled it is filtered out.
    auto alias = [](int32_t quality) {
        auto ring = std::make_unique<RingModulator>();
        EXPECT_EQ(ring->Prepare(OneVoice()), 0);
        ring->SetParams(1.0f, 1.0f, quality);
        Source a(0.0f, 0), b(0.0f, 0);
        ring->inputA[0] = &a.port;
        ring->inputB[0] = &b.port;
        ring->uses = ring->outputUses = 1;
        ring->inUse = ring->wasInUse = 1;
        ring->SetGate(0, kGateSounding);
        std::vector<float> out;
        for (int32_t blk = 0; blk < 200; ++blk) {
            for (int32_t j = 0; j < 44; ++j) {
                const double n = blk * 44.0 + j;
                a.port.data[j] = float(std::sin(2.0 * M_PI * 15000.0 * n / 44100.0));
                b.port.data[j] = float(std::sin(2.0 * M_PI * 13000.0 * n / 44100.0));
            }
            ring->ProcessBlock();
            out.insert(out.end(), ring->outputs[0].data, ring->outputs[0].data + 44);
        }
        const double folded = Norvane::Test::HannMagnitude(out.data(), out.size(), 44100.0, 16100.0);
        const double wanted = Norvane::Test::HannMagnitude(out.data(), out.size(), 44100.0, 2000.0);
        return folded / wanted;
    };
    EXPECT_GT(alias(0), 0.5);
    EXPECT_LT(alias(1), 0.05);
}

TEST(ZephonFollower, FollowsTheLevel)
{
    auto f = std::make_unique<EnvelopeFollower>();
    ASSERT_EQ(f->Prepare(OneVoice(2)), 0);
    f->uses = f->outputUses = 1;
    f->inUse = f->wasInUse = 1;
    f->SetGate(0, kGateSounding);
    Source in(-0.6f, 0);
    f->input[0] = f->input[1] = &in.port;
    // Coefficient 1 before the first setting: the output is |x|.
    EXPECT_EQ(f->coefficient, 1.0f);
    f->SetSampleRate(48000.0f);
    EXPECT_EQ(f->coefficient, 1.0f);
    f->SetSampleRate(44100.0f);
    f->ProcessBlock();
    EXPECT_FLOAT_EQ(f->outputs[0].data[0], 0.6f);
    EXPECT_EQ(f->outputs[0].constant, 1); // time 20 at set-up: a slow follower

    struct Case {
        float time;
        int32_t fast;
    };
    for (const Case& t : {Case{1.0f, 1}, Case{20.0f, 0}}) {
        SCOPED_TRACE(t.time);
        f->SetTime(t.time);
        EXPECT_FLOAT_EQ(f->coefficient, 1.0f - std::exp(-1.0f / (t.time * 441.0f)));
        EXPECT_EQ(f->fast, t.fast);
        // A silent voice restarts from 0; then a step of 0.6 rises with the
        // time constant: after t x 441 samples, 1 - 1/e of the step.
        f->SetGate(0, kGateSilent);
        f->ProcessBlock();
        EXPECT_EQ(f->y[0], 0.0f);
        f->SetGate(0, kGateSounding);
        const int32_t blocks = int32_t(t.time * 441.0f / 44.0f + 0.5f);
        for (int32_t b = 0; b < blocks; ++b)
            f->ProcessBlock();
        EXPECT_NEAR(f->y[0], 0.6f * (1.0f - std::exp(-1.0f)), 0.02f);
        EXPECT_EQ(f->outputs[0].constant, t.fast ? 0 : 1);
    }
}

namespace {

struct CurveRig {
    std::unique_ptr<CurveLfo> lfo = std::make_unique<CurveLfo>();
    float points[CurveLfo::kPoints];
    explicit CurveRig(float rate = 44100.0f)
    {
        EXPECT_EQ(lfo->Prepare(OneVoice(2)), 0);
        lfo->SetSampleRate(rate);
        lfo->uses = lfo->outputUses = 1;
        lfo->inUse = lfo->wasInUse = 1;
        lfo->SetGate(0, kGateSounding);
        lfo->SetGate(1, kGateSounding);
        // A ramp from -1 to 1 over the 255 points.
        for (int32_t i = 0; i < CurveLfo::kPoints; ++i)
            points[i] = -1.0f + 2.0f * float(i) / 254.0f;
    }
    float Out(int32_t v) const { return lfo->outputs[v].data[43]; }
};

} // namespace

TEST(ZephonCurveLfo, PositionDirectionAndSmoothing)
{
    // Before any setting the smoothing is 0: the output stays 0.
    {
        CurveRig rig;
        rig.lfo->SetCurve(rig.points);
        for (int32_t b = 0; b < 10; ++b)
            rig.lfo->ProcessBlock();
        EXPECT_EQ(rig.Out(0), 0.0f);
        // The curve table was allocated before and is only copied into.
        const float* table = rig.lfo->table;
        rig.points[0] = 0.5f;
        rig.lfo->SetCurve(rig.points);
        EXPECT_EQ(rig.lfo->table, table);
        EXPECT_EQ(table[0], 0.5f);
    }
    struct Case {
        const char* name;
        float rate, modulation; // NaN: no modulation input
        float expected;         // curve value of voice 0 after one block
        float display;
    };
    const float none = std::nanf("");
    const Case cases[] = {
        {"rate 0 reads the middle", 0.0f, none, 0.0f, 100.0f},
        {"a shift of +1 is half the curve, folded back", 0.0f, 1.0f, -1.0f, -1.0f - 100.0f},
        // The last position starts at 0: reading at 0 keeps the direction
        // (0), reading past three quarters counts as a backward wrap.
        {"a shift of -1 lands on the same point", 0.0f, -1.0f, -1.0f, -1.0f},
        {"a shift of +0.5 reads three quarters", 0.0f, 0.5f, 0.5f, 0.5f - 100.0f},
        {"at 7 Hz the display shows the direction", 7.0f, none, none, 100.0f},
        {"above 7 Hz the display has no direction", 7.5f, none, none, 0.0f},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        CurveRig rig;
        rig.lfo->SetCurve(rig.points);
        rig.lfo->SetParams(1.0f, 0.0f, t.rate, 0, 120.0f, 1); // smoothing 0: coefficient 1
        EXPECT_EQ(rig.lfo->smoothing, 1.0f);
        Source m(std::isnan(t.modulation) ? 0.0f : t.modulation);
        if (!std::isnan(t.modulation))
            rig.lfo->modulation[0] = rig.lfo->modulation[1] = &m.port;
        rig.lfo->ProcessBlock();
        EXPECT_EQ(rig.lfo->n, 254);
        if (!std::isnan(t.expected)) {
            EXPECT_NEAR(rig.Out(0), t.expected, 1e-5f);
        }
        const float display = rig.lfo->display;
        if (std::fabs(t.display) >= 99.0f && std::isnan(t.expected))
            EXPECT_GT(display, 98.0f);
        else if (std::isnan(t.expected))
            EXPECT_LT(std::fabs(display), 1.0f);
        else
            EXPECT_NEAR(display, t.display, 1e-4f);
    }

    // The rate is in hertz at every sample rate: at 1 Hz the ramp repeats
    // once a second.
    for (float rate : {44100.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        CurveRig rig(rate);
        rig.lfo->SetCurve(rig.points);
        rig.lfo->SetParams(1.0f, 0.0f, 1.0f, 0, 120.0f, 1);
        int32_t wraps = 0;
        float last = -2.0f;
        const int32_t blocks = int32_t(4.0f * rate / 44.0f);
        for (int32_t b = 0; b < blocks; ++b) {
            rig.lfo->ProcessBlock();
            if (rig.Out(0) < last - 1.0f)
                ++wraps;
            last = rig.Out(0);
        }
        EXPECT_NEAR(wraps, 4, 1);
    }
}

TEST(ZephonDelay, SettingsAndEchoes)
{
    struct Case {
        const char* name;
        float timeLeft, timeRight;
        int32_t ratioLeft, ratioRight, sync;
        float tempo;
        float expectedLeft, expectedRight;
    };
    const Case cases[] = {
        {"free times", 250.0f, 500.0f, 1, 1, 0, 120.0f, 250.0f, 500.0f},
        {"sync 120 BPM: ratio 2 and -4", 10.0f, 10.0f, 2, -4, 1, 120.0f, 1000.0f, 125.0f},
        {"sync 30 BPM, ratio 2: 4000 ms held at 3000", 10.0f, 10.0f, 2, 1, 1, 30.0f, 3000.0f, 2000.0f},
        {"sync with tempo 0 keeps the free times", 300.0f, 400.0f, 2, 1, 1, 0.0f, 300.0f, 400.0f},
        {"free times above 3000 ms are held", 5000.0f, 3000.0f, 1, 1, 0, 120.0f, 3000.0f, 3000.0f},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        auto d = std::make_unique<ZephonDelay>();
        ASSERT_EQ(d->Prepare(), 0);
        d->SetParams(t.timeLeft, t.ratioLeft, 0.5f, t.ratioRight, t.timeRight, 0.5f, t.sync, t.tempo, 0.5f);
        EXPECT_FLOAT_EQ(d->timeTarget[0], t.expectedLeft);
        EXPECT_FLOAT_EQ(d->timeTarget[1], t.expectedRight);
    }

    // The feedback is the knob's, at most 0.99, held under the gain that
    // loses 8 dB a second at the line's time: a short line keeps what it is
    // given, a long one at the top of the knob dies away.
    for (float ms : {10.0f, 250.0f, 1000.0f, 3000.0f}) {
        for (float feedback : {0.3f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << ms << " ms, feedback " << feedback);
            auto d = std::make_unique<ZephonDelay>();
            ASSERT_EQ(d->Prepare(), 0);
            d->SetParams(ms, 1, feedback, 1, ms, feedback, 0, 120.0f, 0.5f);
            EXPECT_LE(d->feedbackTarget[0], std::min(feedback, 0.99f));
            EXPECT_LE(20.0 * std::log10(d->feedbackTarget[1]) * 1000.0 / ms, -8.0 + 1e-3);
            if (ms <= 250.0f && feedback < 0.5f) {
                EXPECT_NEAR(d->feedbackTarget[0], feedback, 0.01f);
            }
        }
    }

    // An impulse comes back after the time, scaled by the wet level, and
    // each echo by the feedback.
    auto d = std::make_unique<ZephonDelay>();
    ASSERT_EQ(d->Prepare(), 0);
    d->SetParams(100.0f, 1, 0.5f, 1, 50.0f, 0.5f, 0, 120.0f, 0.8f);
    d->time[0] = d->timeTarget[0];
    d->time[1] = d->timeTarget[1];
    std::vector<float> in(44100, 0.0f), l(44100, 0.0f), r(44100, 0.0f);
    in[0] = 1.0f;
    for (int32_t b = 0; b + 44 <= 44100; b += 44)
        d->ProcessMono(in.data() + b, l.data() + b, r.data() + b, 44);
    EXPECT_NEAR(l[4410], 0.8f, 1e-3f);
    EXPECT_NEAR(l[8820], 0.4f, 1e-3f);
    EXPECT_NEAR(r[2205], 0.8f, 1e-3f);
    EXPECT_EQ(l[4409], 0.0f);
    EXPECT_EQ(l[4411], 0.0f);

    // The longest line with the knob at its top: the fourth echo, nine
    // seconds after the first, is more than 60 dB down (at 0.99 all of them
    // held for minutes).
    auto longest = std::make_unique<ZephonDelay>();
    ASSERT_EQ(longest->Prepare(), 0);
    longest->SetParams(3000.0f, 1, 1.0f, 1, 3000.0f, 1.0f, 0, 120.0f, 1.0f);
    longest->time[0] = longest->timeTarget[0];
    longest->time[1] = longest->timeTarget[1];
    const size_t length = 13 * 44100;
    std::vector<float> impulse(length, 0.0f), echoes(length, 0.0f), right(length, 0.0f);
    impulse[0] = 1.0f;
    for (size_t b = 0; b + 44 <= length; b += 44)
        longest->ProcessMono(impulse.data() + b, echoes.data() + b, right.data() + b, 44);
    const auto peak = [&](double from, double to) {
        float m = 0.0f;
        for (size_t i = static_cast<size_t>(from * 44100); i < static_cast<size_t>(to * 44100); ++i)
            m = std::max(m, std::fabs(echoes[i]));
        return m;
    };
    EXPECT_GT(peak(2.5, 3.5), 0.9f);
    EXPECT_LT(20.0 * std::log10(std::max(peak(11.5, 12.9), 1e-12f) / peak(2.5, 3.5)), -60.0);
}

TEST(ZephonChorus, SettingsAndDelay)
{
    auto c = std::make_unique<StereoChorus>();
    ASSERT_EQ(c->Prepare(44100.0f, 44), 0);
    c->SetParams(0.0f, 1.5f, 0.02f, 0.25f, 20.0f, 0.5f);
    EXPECT_EQ(c->depthTarget, 1.0f);
    EXPECT_FLOAT_EQ(c->modulationLfo.rate, 1e-6f);
    EXPECT_FLOAT_EQ(c->spread, 0.0625f);

    // An impulse appears on each side near the 20 ms base delay plus the
    // side's spread offset (up to 6.25 ms), at about the wet level.
    c->SetParams(0.5f, 0.0f, 0.02f, 0.25f, 20.0f, 0.5f);
    std::vector<float> in(4410, 0.0f), l(4410, 0.0f), r(4410, 0.0f);
    for (int32_t b = 0; b < 200; ++b) { // the smoothed values settle
        float z[44] = {}, zl[44] = {}, zr[44] = {};
        c->Process(z, zl, zr, 44);
    }
    in[0] = 1.0f;
    for (int32_t b = 0; b + 44 <= 4410; b += 44)
        c->Process(in.data() + b, l.data() + b, r.data() + b, 44);
    for (const std::vector<float>* side : {&l, &r}) {
        size_t at = 0;
        float peak = 0.0f, sum = 0.0f;
        for (size_t i = 0; i < side->size(); ++i) {
            sum += (*side)[i];
            if (std::fabs((*side)[i]) > peak) {
                peak = std::fabs((*side)[i]);
                at = i;
            }
        }
        EXPECT_GE(at, size_t(0.020 * 44100) - 2);
        EXPECT_LE(at, size_t(0.02625 * 44100) + 2);
        EXPECT_NEAR(sum, 0.5f, 0.01f);
    }
}

TEST(ZephonReverb, ImpulsePreDelayAndRestart)
{
    auto rev = std::make_unique<SpringReverb>();
    ASSERT_EQ(rev->Prepare(OneVoice()), 0);
    rev->Take();
    float impulse[44] = {}, silence[44] = {};
    impulse[0] = 1.0f;
    auto run = [&](int32_t blocks, bool withImpulse, std::vector<float>& l, std::vector<float>& r) {
        for (int32_t b = 0; b < blocks; ++b) {
            rev->Process(withImpulse && b == 0 ? impulse : silence);
            l.insert(l.end(), rev->left.data, rev->left.data + 44);
            r.insert(r.end(), rev->right.data, rev->right.data + 44);
        }
    };
    // Unconfigured (before the first mode-6 command): silence.
    std::vector<float> l, r;
    run(20, true, l, r);
    EXPECT_EQ(Peak(l), 0.0f);

    rev->SetMode(6);
    EXPECT_EQ(rev->preDelay, 445); // 10.1 ms
    rev->SetMode(3); // other modes change nothing
    EXPECT_EQ(rev->preDelay, 445);
    EXPECT_EQ(rev->configured, 1);
    l.clear();
    r.clear();
    run(200, true, l, r);
    for (int32_t i = 0; i < 445; ++i)
        ASSERT_EQ(l[i], 0.0f) << i;
    EXPECT_NE(l[445], 0.0f);
    EXPECT_EQ(l[445], r[445]); // the dry input section reaches both sides
    // The tanks differ in every delay: the sides decorrelate.
    double diff = 0.0, energy = 0.0;
    for (size_t i = 2000; i < l.size(); ++i) {
        diff += std::fabs(l[i] - r[i]);
        energy += std::fabs(l[i]);
    }
    EXPECT_GT(energy, 0.0);
    EXPECT_GT(diff, 0.3 * energy);
    // The tanks lose energy every round: the tail dies away.
    const float early = Peak(l);
    std::vector<float> tailL, tailR;
    run(6000, false, tailL, tailR); // 6 s
    EXPECT_LT(Peak(std::vector<float>(tailL.end() - 4410, tailL.end())), 1e-3f * early);

    // Used again after a pause, it starts from silence.
    rev->Release();
    EXPECT_EQ(rev->active, 0);
    rev->Process(silence); // the first call of the pause clears
    rev->Take();
    l.clear();
    r.clear();
    run(50, false, l, r);
    EXPECT_EQ(Peak(l), 0.0f);
    EXPECT_EQ(Peak(r), 0.0f);

    // At 96 kHz after a new mode command the pre-delay is still 10.1 ms.
    rev->SetSampleRate(96000.0f);
    EXPECT_EQ(rev->preDelay, 445); // counts follow at the next command
    rev->SetMode(6);
    EXPECT_EQ(rev->preDelay, 970);
}

// A tail let go under the floor leaves the reverb silent, and a sound after
// it rings as it does in a reverb that kept its tail, wherever the count of
// tiny samples that flushes the input section stands when it comes (the
// gaps take it through a whole round): the flush never takes a sound on its
// way through the pre-delay.
TEST(ZephonReverb, LetGoTailLeavesLaterSoundsAsTheyWere)
{
    for (int32_t gap = 0; gap < 23; ++gap) {
        SCOPED_TRACE(gap);
        auto kept = std::make_unique<SpringReverb>();
        auto let = std::make_unique<SpringReverb>();
        for (SpringReverb* rev : {kept.get(), let.get()}) {
            ASSERT_EQ(rev->Prepare(OneVoice()), 0);
            rev->Take();
            rev->SetMode(6);
        }
        float block[44] = {}, silence[44] = {};
        block[0] = 1e-3f;
        for (SpringReverb* rev : {kept.get(), let.get()}) {
            rev->Process(block);
            for (int32_t b = 0; b < 6000; ++b) // 6 s: the tail lies far under the floor
                rev->Process(silence);
        }
        let->LetGo();
        float quiet = 0.0f;
        for (int32_t b = 0; b < gap; ++b) {
            kept->Process(silence);
            let->Process(silence);
            for (int32_t i = 0; i < 44; ++i)
                quiet = std::fmax(quiet, std::fabs(let->left.data[i]) + std::fabs(let->right.data[i]));
        }
        EXPECT_EQ(quiet, 0.0f);
        float peak = 0.0f, worst = 0.0f;
        for (int32_t b = 0; b < 2000; ++b) {
            for (int32_t i = 0; i < 44; ++i)
                block[i] = b < 500 ? 0.5f * std::sin(0.0285f * static_cast<float>(b * 44 + i)) : 0.0f;
            kept->Process(block);
            let->Process(block);
            for (int32_t i = 0; i < 44; ++i) {
                peak = std::fmax(peak, std::fabs(kept->left.data[i]));
                worst = std::fmax(worst, std::fabs(kept->left.data[i] - let->left.data[i]));
                worst = std::fmax(worst, std::fabs(kept->right.data[i] - let->right.data[i]));
            }
        }
        EXPECT_GT(peak, 0.01f);
        EXPECT_LE(worst, 3e-5f * peak); // -90 dB
    }
}

TEST(ZephonModules, EffectsThroughTheEngine)
{
    // The A440 tone on the bus, with the reverb returns, chorus and delay.
    auto engine = std::make_unique<ZephonEngine>();
    ZephonCommand c;
    ASSERT_EQ(engine->Init(c), 0);
    auto mods = std::make_unique<ZephonModules>();
    ASSERT_EQ(mods->Prepare(*engine), 0);
    c.mode = 1;
    engine->HandleMessage(c, kCmdA440);
    c.amount1 = 0.0f;
    c.amount2 = 0.0f;
    c.amount3 = 0.5f;
    engine->HandleMessage(c, kCmdMixer);
    c.tune = 1.0f;
    c.value = 0.0f;
    engine->HandleMessage(c, kCmdMaster);
    float l[44], r[44];
    auto render = [&](int32_t blocks) {
        double e = 0.0;
        for (int32_t b = 0; b < blocks; ++b) {
            std::fill(l, l + 44, 0.0f);
            std::fill(r, r + 44, 0.0f);
            engine->Render(nullptr, l, r);
            for (int32_t j = 0; j < 44; ++j)
                e += double(l[j]) * l[j];
        }
        return e;
    };
    const double dry = render(100);
    EXPECT_GT(dry, 0.0);

    c.mode = 6;
    c.amount1 = 1.0f;
    c.amount2 = 0.5f;
    engine->HandleMessage(c, kCmdReverb);
    render(2);
    EXPECT_EQ(mods->reverb.heldLeft, 1);
    EXPECT_EQ(mods->reverb.heldRight, 1);
    EXPECT_EQ(mods->reverb.uses, 2);
    EXPECT_GT(render(100), 1.05 * dry);

    c.mode = 1;
    c.dryWet = 0.5f;
    c.chorusRate = 0.5f;
    c.chorusDepth = 0.15f;
    engine->HandleMessage(c, kCmdChorus);
    c.delayTimeLeft = c.delayTimeRight = 100.0f;
    c.feedbackLeft = c.feedbackRight = 0.5f;
    engine->HandleMessage(c, kCmdDelay);
    const long allocations = Norvane::Test::AllocationsOf([&] { render(100); });
    EXPECT_EQ(allocations, 0);
    // The modules' commands allocate nothing either.
    const int32_t codes[] = {kCmdVpLevel, kCmdVpAm,        kCmdVpLink,  kCmdVpLag,        kCmdNoise,
                             kCmdLfo,     kCmdSampleHold,  kCmdRingModulator, kCmdEnvelopeFollower,
                             kCmdTracking, kCmdDelay,      kCmdChorus,  kCmdReverb,       kCmdSequencer,
                             kCmdSequencerStepValue, kCmdSequencerStep, kCmdSequencerReset,
                             kCmdSequencerOnOff, kCmdSequencerStepSwitch, kCmdVoiceCount};
    ZephonCommand settings = c;
    settings.voiceCount = 8;
    const long commandAllocations = Norvane::Test::AllocationsOf([&] {
        for (int32_t code : codes)
            engine->HandleMessage(settings, code);
    });
    EXPECT_EQ(commandAllocations, 0);

    // The tone off: the delay still sounds; the reverb returns let go.
    c.mode = 0;
    engine->HandleMessage(c, kCmdA440);
    c.amount1 = c.amount2 = 0.0f;
    engine->HandleMessage(c, kCmdReverb);
    render(5);
    EXPECT_EQ(mods->reverb.uses, 0);
    EXPECT_EQ(mods->reverb.active, 0);
    EXPECT_GT(render(20), 0.0);
    mods->Free();
}

namespace {

struct SeqRig {
    std::unique_ptr<SequencerModule> seq = std::make_unique<SequencerModule>();
    SeqRig()
    {
        EXPECT_EQ(seq->Prepare(OneVoice()), 0);
        seq->uses = 1;
        for (int32_t& u : seq->outputUses)
            u = 1;
        seq->UpdateInUse();
        for (int32_t i = 0; i < SequencerModule::kSteps; ++i)
            seq->SetStepValue(i, float(i) / 16.0f, 1);
    }
    float Out(int32_t k) { return seq->outputs[k][0].data[43]; }
    // Blocks until the given time in milliseconds; returns the steps taken.
    int32_t Run(double ms)
    {
        int32_t steps = 0, last = seq->step;
        const int32_t blocks = int32_t(ms / seq->blockMs + 0.5);
        for (int32_t b = 0; b < blocks; ++b) {
            seq->ProcessBlock();
            if (seq->step != last)
                ++steps;
            last = seq->step;
        }
        return steps;
    }
};

} // namespace

TEST(ZephonSequencer, AdvanceStartAndRows)
{
    // Advance while stopped: one step at once, the gate held while the
    // advance is held, dropped in the first block without it.
    {
        SeqRig rig;
        rig.seq->SetAdvance(1);
        rig.seq->ProcessBlock();
        EXPECT_EQ(rig.seq->step, 1);
        EXPECT_EQ(rig.Out(SequencerModule::kClockGate), 1.0f);
        rig.seq->ProcessBlock();
        EXPECT_EQ(rig.seq->step, 1); // no second step while the gate is up
        EXPECT_EQ(rig.Out(SequencerModule::kClockGate), 1.0f);
        rig.seq->SetAdvance(0);
        rig.seq->ProcessBlock();
        EXPECT_EQ(rig.Out(SequencerModule::kClockGate), 0.0f);
        rig.seq->SetAdvance(1);
        rig.seq->ProcessBlock();
        EXPECT_EQ(rig.seq->step, 2);
    }
    // Start raises the gate without advancing: the current step plays first.
    {
        SeqRig rig;
        rig.seq->RequestToggle();
        rig.seq->ProcessBlock();
        EXPECT_EQ(rig.seq->running, 1);
        EXPECT_EQ(rig.seq->step, 0);
        EXPECT_EQ(rig.Out(SequencerModule::kClockGate), 1.0f);
        EXPECT_EQ(rig.Out(SequencerModule::kFirstStep), 1.0f);
    }
    // Two rows: the step wraps at 8, editing step 12 while stopped selects
    // 4, and the type flags read 0 while the outputs are off.
    {
        SeqRig rig;
        SequencerSettings s;
        s.sixteen = 0;
        s.rate = 10.0f; // 100 ms a step
        rig.seq->SetTiming(s);
        rig.seq->SetStepType(3, 0);
        rig.seq->SetStepType(11, 2);
        rig.seq->SetStepValue(12, 0.75f, 0);
        EXPECT_EQ(rig.seq->step, 4);
        rig.seq->SetStepValue(0, 0.0f, 0);
        rig.seq->RequestToggle();
        int32_t highest = 0;
        for (int32_t b = 0; b < 2000; ++b) {
            rig.seq->ProcessBlock();
            highest = std::max(highest, rig.seq->step);
            if (rig.seq->step == 3) {
                // Step 3 has type 0 and step 11 type 2: both flags, and the
                // type-2 mode 1 leaves the step alone.
                EXPECT_EQ(rig.Out(SequencerModule::kType0), 1.0f);
                EXPECT_EQ(rig.Out(SequencerModule::kType2), 1.0f);
                EXPECT_EQ(rig.seq->u2, rig.seq->values[11]);
            }
        }
        EXPECT_EQ(highest, 7);
        rig.seq->Stop();
        rig.seq->SetStepValue(3, 0.2f, 0); // stopped: selects step 3
        EXPECT_EQ(rig.seq->step, 3);
        rig.seq->ProcessBlock();
        EXPECT_EQ(rig.Out(SequencerModule::kType0), 0.0f);
        EXPECT_EQ(rig.Out(SequencerModule::kType2), 0.0f);
        EXPECT_EQ(rig.Out(SequencerModule::kFirstStep), 0.0f);
        // The quantized pitch of step 3 (0.2): round(4.8) / 48.
        for (int32_t b = 0; b < 5; ++b)
            rig.seq->ProcessBlock();
        EXPECT_NEAR(rig.Out(SequencerModule::kPitch1), 5.0f / 48.0f, 1e-6f);
        // Random order in two rows picks 0..7.
        s.random = 1;
        rig.seq->SetTiming(s);
        rig.seq->RequestToggle();
        highest = 0;
        for (int32_t b = 0; b < 5000; ++b) {
            rig.seq->ProcessBlock();
            highest = std::max(highest, rig.seq->step);
        }
        EXPECT_LE(highest, 7);
        EXPECT_GE(highest, 5);
    }
}

TEST(ZephonSequencer, ClockRates)
{
    struct Case {
        const char* name;
        float rate;
        int32_t sync;
        float tempo;
        int32_t ratio;
        float rateCv, rateInput; // NaN: unpatched
        double expectedSteps;    // in 4 seconds
    };
    const float none = std::nanf("");
    const Case cases[] = {
        {"free 2 Hz", 2.0f, 0, 120.0f, 1, 0.0f, none, 8.0},
        {"sync 120 BPM, ratio -2", 5.0f, 1, 120.0f, -2, 0.0f, none, 4.0},
        {"sync with ratio 0 almost stops", 5.0f, 1, 120.0f, 0, 0.0f, none, 0.0},
        {"amount on the x8 snap multiplies the clock", 1.0f, 0, 120.0f, 1, 0.5f, 1.0f, 32.0},
        {"amount on the x2 snap", 1.0f, 0, 120.0f, 1, 0.1666f, 1.0f, 8.0},
        {"below 1 a snapped amount modulates exponentially", 1.0f, 0, 120.0f, 1, 0.5f, 0.5f,
         4.0 * std::pow(64.0, 0.25)},
        {"off the snaps the input modulates exponentially", 1.0f, 0, 120.0f, 1, 0.45f, 1.0f,
         4.0 * std::pow(64.0, 0.45)},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        SeqRig rig;
        SequencerSettings s;
        s.rate = t.rate;
        s.sync = t.sync;
        s.tempo = t.tempo;
        s.ratio = t.ratio;
        s.rateCv = t.rateCv;
        rig.seq->SetTiming(s);
        if (t.ratio == 0 && t.sync) {
            EXPECT_NEAR(rig.seq->rate, 1e-5, 1e-9);
        }
        Source cv(std::isnan(t.rateInput) ? 0.0f : t.rateInput);
        cv.port.shared = 1;
        if (!std::isnan(t.rateInput))
            rig.seq->inputs[SequencerModule::kInRate][0] = &cv.port;
        rig.seq->RequestToggle();
        const int32_t steps = rig.Run(4000.0);
        EXPECT_NEAR(steps, t.expectedSteps, 1.0 + 0.03 * t.expectedSteps);
    }
    // The clock keeps time at other sample rates.
    SeqRig rig;
    rig.seq->SetSampleRate(96000.0f);
    SequencerSettings s;
    s.rate = 2.0f;
    rig.seq->SetTiming(s);
    rig.seq->RequestToggle();
    EXPECT_NEAR(rig.Run(4000.0), 8, 1);
}

TEST(ZephonModules, AFailedPrepareHoldsNothingAndStaysUnhooked)
{
    if (!Norvane::Test::AllocationFailure::Supported())
        GTEST_SKIP() << "the allocator cannot be made to fail here";
    auto engine = std::make_unique<ZephonEngine>();
    ZephonCommand c;
    ASSERT_EQ(engine->Init(c), 0);
    auto mods = std::make_unique<ZephonModules>();
    int32_t result = 0;
    {
        Norvane::Test::AllocationFailure fail;
        // Under a tool that brings its own allocator the failure does not
        // reach malloc.
        void* volatile probe = std::malloc(16);
        if (probe) {
            std::free(probe);
            GTEST_SKIP() << "malloc cannot be made to fail under this allocator";
        }
        result = mods->Prepare(*engine);
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(engine->hooks, nullptr);
    EXPECT_EQ(mods->bank.buffers[0][0], nullptr);
    EXPECT_EQ(mods->ring.down, nullptr);
    // The engine still renders without its modules, and a second try works.
    float l[44] = {}, r[44] = {};
    engine->Render(nullptr, l, r);
    EXPECT_EQ(mods->Prepare(*engine), 0);
    EXPECT_EQ(engine->hooks, mods.get());
    mods.reset(); // unhooks itself
    EXPECT_EQ(engine->hooks, nullptr);
    engine->Render(nullptr, l, r);
}
