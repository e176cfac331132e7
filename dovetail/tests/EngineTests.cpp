// The engine's block: host channels, long blocks, the front modules'
// hand-overs and the modules that run only inside the execution order.
#include "TestSupport.h"

#include "modules/GravityGenerator.h"
#include "modules/Keyboard.h"
#include "modules/KeyboardPreset.h"
#include "modules/Sequencer.h"
#include "modules/VoltageSequencer.h"

using namespace dovetailtest;

TEST_F(PreparedEngine, HostChannels)
{
    // Host input 0 feeds the auxiliary input; no input, or a null channel, is silence.
    Block block(34);
    Norvane::dsp::BlockContext context = block.Context();
    ASSERT_TRUE(engine.Process(context));
    EXPECT_EQ(engine.GetGlobalBuffer(Dovetail::kAuxInput)[33], 0.25f);
    for (float s : block.left)
        ASSERT_EQ(s, 0.0f);

    context = block.Context(nullptr, false);
    ASSERT_TRUE(engine.Process(context));
    EXPECT_EQ(engine.GetGlobalBuffer(Dovetail::kAuxInput)[0], 0.0f);

    context = block.Context();
    const float* nullInputs[2] = {nullptr, nullptr};
    context.inputs = nullInputs;
    ASSERT_TRUE(engine.Process(context));
    EXPECT_EQ(engine.GetGlobalBuffer(Dovetail::kAuxInput)[0], 0.0f);

    // Channel layouts the engine cannot serve.
    context = block.Context();
    context.numOutputs = 1;
    EXPECT_FALSE(engine.Process(context));
    context = block.Context();
    context.numInputs = 3;
    EXPECT_FALSE(engine.Process(context));
    context = block.Context();
    float* missing[2] = {block.left.data(), nullptr};
    context.outputs = missing;
    EXPECT_FALSE(engine.Process(context));
}

// A skipped block leaves the auxiliary input and the returns of the
// preamplifier and the output section silent, as a silent block at rest
// would, however the processed blocks before it filled them and whatever the
// lengths of the skipped blocks.
TEST_F(PreparedEngine, SkippedBlocksLeaveTheAuxiliaryPathSilent)
{
    const uint32_t buffers[] = {Dovetail::kAuxInput, Dovetail::kPreampMain, Dovetail::kPreampSide,
                                Dovetail::kOutputReturn};
    const auto silentUpTo = [&](uint32_t frames) {
        for (uint32_t b : buffers)
            for (uint32_t i = 0; i < frames; ++i)
                if (engine.GetGlobalBuffer(b)[i] != 0.0f)
                    return false;
        return true;
    };
    for (uint32_t skipped : {34u, 20u, 500u, 34u}) {
        SCOPED_TRACE(skipped);
        // A processed block with the auxiliary input playing.
        Block played(500);
        Norvane::dsp::BlockContext context = played.Context();
        ASSERT_TRUE(engine.Process(context));
        ASSERT_FALSE(silentUpTo(500)) << "the input reached the auxiliary path";
        for (uint32_t frames : {skipped, skipped + 12}) {
            Block block(frames);
            engine.SkipBlock(block.Context(nullptr, false));
            EXPECT_TRUE(silentUpTo(frames));
        }
    }
}

TEST_F(PreparedEngine, BlocksBeyondTheBuffersRunInPieces)
{
    for (uint32_t frames : {511u, 512u, 513u, 1500u, 4096u}) {
        Block block(frames);
        Norvane::dsp::BlockContext context = block.Context();
        ASSERT_TRUE(engine.Process(context)) << frames;
        // Every frame was written (cleared, with the silent voices).
        for (uint32_t i = 0; i < frames; ++i)
            ASSERT_EQ(block.left[i], 0.0f) << frames << " " << i;
        // The last piece's input reached the auxiliary buffer.
        EXPECT_EQ(engine.GetGlobalBuffer(Dovetail::kAuxInput)[(frames - 1) % kEngineBufferFrames], 0.25f);
    }
}

TEST_F(PreparedEngine, TheFirstOrderIsInPlaceOncePrepared)
{
    // Preparing computes the first order, so the voices sound from the first
    // block even when blocks come faster than the worker polls.
    EXPECT_EQ(OrderOf(engine), kDefaultOrder);
    // The gravity generator and the keyboard's gate override run inside the
    // order. The generator runs free from the top border with the horizon
    // gate on, so each restart gives an impact in its first block.
    ASSERT_TRUE(engine.SetParameter(535, Step(2, 3))); // TrigMode: free running
    ASSERT_TRUE(engine.SetParameter(539, 1.0f));       // ProjStartY
    ASSERT_TRUE(engine.SetParameter(540, 0.125f));     // ProjStartAngle: upwards
    ASSERT_TRUE(engine.SetParameter(545, 1.0f));       // ImpactGateHorizon
    ASSERT_TRUE(engine.SetParameter(559, 1.0f));       // OnOff
    ASSERT_TRUE(RunBlock(engine));
    EXPECT_EQ(engine.GetKeyboard().GetParameterSlot(Keyboard::kGateOff).value, 1.0f);
    ASSERT_TRUE(WaitForOrder(engine));
    EXPECT_EQ(OrderOf(engine), kDefaultOrder);
    ASSERT_TRUE(engine.SetParameter(559, 0.0f));
    ASSERT_TRUE(RunBlock(engine));
    ASSERT_TRUE(engine.SetParameter(559, 1.0f));
    ASSERT_TRUE(RunBlock(engine));
    EXPECT_EQ(engine.GetGravity().GetParameterSlot(GravityGenerator::kImpactGateTrigOut).value, 1.0f);
    EXPECT_EQ(engine.GetKeyboard().GetParameterSlot(Keyboard::kGateOff).value, 1.0f);
}

TEST_F(PreparedEngine, VoltagePadReachesTheKeyboardPresetOnce)
{
    VoltageSequencer& sequencer = engine.GetVoltageSequencer();
    KeyboardPreset& preset = engine.GetKeyboardPreset();
    ASSERT_TRUE(RunBlock(engine));
    EXPECT_EQ(engine.GetOutputParameterCount(), 0u); // "VoltagePad" starts at 4: no pad

    // A running sequencer whose first step selects pad 2 (4 x 0.75 - 1).
    float pattern[32] = {};
    pattern[0] = 0.75f;
    ASSERT_TRUE(sequencer.SetOctaveState(pattern, sizeof(pattern)));
    sequencer.SetValue(SequencerSlot::kOnOff, 1.0f);
    sequencer.SetValue(SequencerSlot::kMode, 2.0f);
    ASSERT_TRUE(RunBlock(engine));
    EXPECT_EQ(preset.GetParameterSlot(KeyboardPreset::kPad).value, 2.0f);
    ASSERT_EQ(engine.GetOutputParameterCount(), 1u);
    EXPECT_EQ(engine.GetOutputParameters()[0].mId, 626u);
    EXPECT_EQ(engine.GetOutputParameters()[0].mValue, 0.5f);
    EXPECT_FLOAT_EQ(engine.GetParameter(626), 2.0f / 3.0f);
    engine.ClearOutputParameters();
    ASSERT_TRUE(RunBlock(engine));
    EXPECT_EQ(engine.GetOutputParameterCount(), 0u);

    // Back to "no pad": the preset keeps its pad.
    sequencer.SetValue(VoltageSequencer::kVoltagePad, 4.0f);
    ASSERT_TRUE(RunBlock(engine));
    EXPECT_EQ(preset.GetParameterSlot(KeyboardPreset::kPad).value, 2.0f);
    EXPECT_EQ(engine.GetOutputParameterCount(), 0u);

    // The queue holds 16 reports; later ones are dropped, the pad still moves.
    for (int i = 0; i < 20; ++i) {
        sequencer.SetValue(VoltageSequencer::kVoltagePad, static_cast<float>(i % 2));
        ASSERT_TRUE(RunBlock(engine));
    }
    EXPECT_EQ(engine.GetOutputParameterCount(), 16u);
    EXPECT_EQ(preset.GetParameterSlot(KeyboardPreset::kPad).value, 1.0f);
}

TEST_F(PreparedEngine, GravityTriggerFollowsTheSelectedSource)
{
    // The master voice is the keyboard's (voice 0 after a reset); the
    // keyboard reports a note from silence as 3.
    GravityGenerator& gravity = engine.GetGravity();
    static_cast<Sequencer*>(engine.GetVoiceModule(kSequencer, 2))->SetValue(Sequencer::kOutTrigger, 2.0f);
    static_cast<Sequencer*>(engine.GetVoiceModule(kSequencer, 0))->SetValue(Sequencer::kOutTrigger, 1.0f);

    ASSERT_TRUE(engine.SetParameter(536, Step(2, 3))); // TrigSource: sequencer
    ASSERT_TRUE(RunBlock(engine));
    EXPECT_EQ(gravity.GetParameterSlot(GravityGenerator::kTriggerStatus).value, 1.0f);
    ASSERT_TRUE(engine.SetParameter(536, 0.0f)); // TrigSource: keyboard
    EngineMidiQueue notes;
    notes.AppendMidi(0x90, 60, 100);
    Block block(34);
    Norvane::dsp::BlockContext context = block.Context(&notes);
    ASSERT_TRUE(engine.Process(context));
    EXPECT_EQ(gravity.GetParameterSlot(GravityGenerator::kTriggerStatus).value, 3.0f);
}
