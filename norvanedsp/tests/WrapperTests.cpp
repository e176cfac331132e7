/*
 * Checks the contract of the module wrappers around the effects: what the factory creates, which
 * blocks Process refuses, and how parameter values reach the effect. MakeBlock describes a Buffers
 * object as a block, a test spoils one property of it, and Status reads the reason for the refusal
 * from the concrete module type. Both the return value of Process and the status are checked,
 * because one kind of refusal leaves the status as it was.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace Norvane::dsp;
using namespace dsptest;

namespace {

// Inputs and outputs point at the same memory, so modules run in place here. A copy of this struct
// would still point into the original's data.
struct Buffers {
    float data[2][64] = {};
    const float* ins[2] = {data[0], data[1]};
    float* outs[2] = {data[0], data[1]};
};

// The block keeps pointers into b, so b has to outlive it.
BlockContext MakeBlock(Buffers& b, uint32_t channels, uint32_t frames = 64, float tempo = 120.0f)
{
    BlockContext block;
    block.inputs = b.ins;
    block.numInputs = channels;
    block.outputs = b.outs;
    block.numOutputs = channels;
    block.frames = frames;
    block.tempo = tempo;
    return block;
}

// The cast is unchecked: W must be the type that the module's id creates.
template <class W> int32_t StatusOf(UnitModule& m)
{
    return static_cast<W&>(m).GetStatus();
}

// GetStatus is reached through the concrete type, so the id selects the cast. Any id not listed is
// taken for a DelayModule; a new module needs its own branch here before the refusal test can run
// on it.
int32_t Status(UnitModule& m)
{
    const std::string& id = m.GetName();
    if (id == "TS808")
        return StatusOf<TubeScreamer808Module>(m);
    if (id == "mda-degrade")
        return StatusOf<MDADegradeModule>(m);
    if (id == "mda-dubdelay")
        return StatusOf<MDADubDelayModule>(m);
    if (id == "FlangerStereo")
        return StatusOf<FlangerStereoModule>(m);
    if (id == "compressor")
        return StatusOf<CompressorModule>(m);
    if (id == "param-eq")
        return StatusOf<ParamEqModule>(m);
    if (id == "teague-modular-chorus")
        return StatusOf<TeagueModularChorusModule>(m);
    if (id == "analog-dual-phaser")
        return StatusOf<AnalogDualPhaserModule>(m);
    if (id == "mda-detune")
        return StatusOf<MDADetuneModule>(m);
    if (id == "Limiter")
        return StatusOf<LimiterModule>(m);
    if (id == "mda-round-panner")
        return StatusOf<MDARoundPannerModule>(m);
    if (id == "mda-leslie")
        return StatusOf<MDALeslieModule>(m);
    return StatusOf<DelayModule>(m);
}

} // namespace

TEST(ModuleWrappers, FactoryKnowsEveryModuleAndItsParameters)
{
    // The full name is the id, an underscore and the parameter's own name. Checking the last one
    // together with the count catches a parameter added, removed or moved at the end of the list.
    const struct {
        const char* id;
        uint32_t channels;
        uint32_t parameters;
        const char* lastName;
    } cases[] = {
        {"TS808", 1, 3, "TS808_level"},
        {"mda-degrade", 2, 6, "mda-degrade_level"},
        {"mda-dubdelay", 2, 6, "mda-dubdelay_dry/wet"},
        {"FlangerStereo", 2, 5, "FlangerStereo_wet"},
        {"compressor", 2, 7, "compressor_gain_reduction"},
        {"param-eq", 2, 10, "param-eq_HS_gain"},
        {"teague-modular-chorus", 2, 7, "teague-modular-chorus_dry/wet"},
        {"analog-dual-phaser", 2, 14, "analog-dual-phaser_dry/wet"},
        {"delay", 2, 12, "delay_dry/wet"},
    };
    for (const auto& c : cases) {
        // No Prepare follows: names, channel counts and initial values must be there straight
        // after creation.
        auto m = CreateEffectModule(c.id);
        ASSERT_TRUE(m) << c.id;
        EXPECT_EQ(m->GetName(), c.id);
        EXPECT_EQ(m->GetNumInputs(), c.channels);
        EXPECT_EQ(m->GetNumOutputs(), c.channels);
        ASSERT_EQ(m->GetNumParameters(), c.parameters) << c.id;
        EXPECT_EQ(m->GetParameterFullName(c.parameters - 1), c.lastName);
        for (uint32_t i = 0; i < c.parameters; ++i) {
            EXPECT_EQ(m->GetParameterSlot(i).Curve(), kCurveRaw);
            EXPECT_EQ(m->GetParameter(i), 0.0f);
        }
        // A multiple of 16 has its low four bits clear, so the remainder is 0.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(m.get()) % 16, 0u) << "wrappers sit on 16-byte boundaries";
    }
    EXPECT_EQ(CreateEffectModule("no-such-effect"), nullptr);
}

TEST(ModuleWrappers, RefuseBlocksTheyCannotRun)
{
    for (auto id : kEffectModuleIds) {
        SCOPED_TRACE(std::string(id));
        auto m = CreateEffectModule(id);
        const uint32_t ch = m->GetNumInputs();
        Buffers b;
        // A marker value. The outputs share this memory, so it survives only if the refused call
        // writes nothing here.
        b.data[0][3] = 0.5f;

        auto block = MakeBlock(b, ch);
        EXPECT_FALSE(m->Process(block)) << "before preparation";
        EXPECT_EQ(Status(*m), kRunNotReady);
        EXPECT_EQ(b.data[0][3], 0.5f) << "outputs untouched";

        m->Prepare(48000.0f, 64);
        // Zero frames, or a tempo that is not both positive and finite. The layout is valid in
        // these rows, so the refusal comes from the values alone.
        const struct {
            uint32_t frames;
            float tempo;
        } notReady[] = {{0, 120.0f}, {64, 0.0f}, {64, -90.0f}, {64, NAN}, {64, INFINITY}};
        for (const auto& c : notReady) {
            auto bad = MakeBlock(b, ch, c.frames, c.tempo);
            EXPECT_FALSE(m->Process(bad)) << c.frames << " " << c.tempo;
            EXPECT_EQ(Status(*m), kRunNotReady);
        }

        // Wrong layouts.
        if (ch == 2) {
            // One channel offered to a stereo module is a layout error, and so is a null pointer
            // in the second output channel below.
            auto mono = MakeBlock(b, 1);
            EXPECT_FALSE(m->Process(mono));
            EXPECT_EQ(Status(*m), kRunBadLayout);
            float* outs[2] = {b.data[0], nullptr};
            auto nullChannel = MakeBlock(b, 2);
            nullChannel.outputs = outs;
            EXPECT_FALSE(m->Process(nullChannel));
            EXPECT_EQ(Status(*m), kRunBadLayout);
        } else {
            auto stereo = MakeBlock(b, 2);
            EXPECT_FALSE(m->Process(stereo)) << "more channels than the module: refused before the run";
            // The last attempt was the infinite tempo in the loop above, which left kRunNotReady;
            // reordering these steps would change the expected value.
            EXPECT_EQ(Status(*m), kRunNotReady) << "status of the last run attempt stays";
        }
        // Here the channel count is right and the pointer table itself is missing, which does
        // update the status, for mono modules too.
        auto noInputs = MakeBlock(b, ch);
        noInputs.inputs = nullptr;
        EXPECT_FALSE(m->Process(noInputs));
        EXPECT_EQ(Status(*m), kRunBadLayout);

        // A valid block runs at once after all the refusals, with no new Prepare.
        auto good = MakeBlock(b, ch);
        EXPECT_TRUE(m->Process(good));
        EXPECT_EQ(Status(*m), kRunOk);

        // Unusable sample rates: the module stays refused until a good Prepare.
        for (float rate : {0.0f, -44100.0f, NAN, INFINITY, 1e12f}) {
            // The module has just run well, so a bad rate must withdraw its readiness and not
            // leave the earlier rate in force. 1e12 is finite and positive but still refused.
            m->Prepare(rate, 64);
            auto again = MakeBlock(b, ch);
            EXPECT_FALSE(m->Process(again)) << rate;
            EXPECT_EQ(Status(*m), kRunNotReady);
        }
        m->Prepare(44100.0f, 64);
        auto last = MakeBlock(b, ch);
        EXPECT_TRUE(m->Process(last));
    }
}

// The effect holds pointers to the parameter values inside the wrapper's slots. Setting a
// parameter is therefore visible through mBinding at once, while mParams, the effect's own copy,
// is checked after a run.
TEST(ModuleWrappers, BindingReadsParametersAndSurvivesPrepare)
{
    DelayModule delay;
    delay.Prepare(44100.0f, 64);
    delay.SetParameter(5, 0.5f);
    EXPECT_EQ(*delay.GetEffect().mBinding[5], 0.5f);
    EXPECT_EQ(delay.GetEffect().mBindingIndex[5], 5);
    // A second Prepare at another rate must change the run rate but neither reset the values nor
    // leave the pointers aimed elsewhere.
    delay.Prepare(96000.0f, 64);
    EXPECT_EQ(delay.GetRunRate(), 96000.0f);
    EXPECT_EQ(delay.GetParameter(5), 0.5f) << "parameter values survive a new Prepare";
    EXPECT_EQ(delay.GetEffect().mBinding[5], &delay.GetParameterSlot(5).value);

    // The parameter reaches the module on the next run with no further call.
    Buffers b;
    // No SetParameter call comes after the second Prepare, so the 0.5 found in mParams must have
    // come through the binding.
    auto block = MakeBlock(b, 2);
    ASSERT_TRUE(delay.Process(block));
    EXPECT_EQ(delay.GetEffect().mParams[5], 0.5f);
}
