// Effect slots: type choice per slot kind, bypass, dry/wet and the linked
// phaser feedback; the modules a slot holds and their preparation through
// the engine's worker.
#include "EffectSlots.h"
#include "PalmyreProcessor.h"
#include "ParameterSlots.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Norvane::PalmyreEngine;

namespace {

constexpr uint32_t kFrames = 32;

struct SlotRig {
    float in[2][kFrames];
    float out[2][kFrames];
    const float* inputs[2] = {in[0], in[1]};
    float* outputs[2] = {out[0], out[1]};

    SlotRig()
    {
        for (uint32_t i = 0; i < kFrames; ++i) {
            in[0][i] = 0.5f * std::sin(0.3f * static_cast<float>(i));
            in[1][i] = in[0][i];
        }
    }

    // One block from cleared outputs; the slot's result.
    bool Run(BaseFx& slot)
    {
        for (auto& c : out)
            for (float& x : c)
                x = 0.0f;
        Norvane::dsp::BlockContext b;
        b.inputs = inputs;
        b.numInputs = 2;
        b.outputs = outputs;
        b.numOutputs = 2;
        b.frames = kFrames;
        return slot.Process(b);
    }

    bool Silent() const
    {
        for (const auto& c : out)
            for (float x : c)
                if (x != 0.0f)
                    return false;
        return true;
    }
    bool PassedThrough() const
    {
        for (uint32_t c = 0; c < 2; ++c)
            for (uint32_t i = 0; i < kFrames; ++i)
                if (out[c][i] != in[c][i])
                    return false;
        return true;
    }
};

float TypeValue(int type)
{
    return (static_cast<float>(type) + 0.5f) / 15.0f;
}

} // namespace

TEST(EffectSlots, TypesASlotKindDoesNotHoldWriteNothingBlockAfterBlock)
{
    InsertFx insert;
    AuxFx aux;
    insert.Prepare(44100.0f, kFrames);
    aux.Prepare(44100.0f, kFrames);
    SlotRig rig;
    insert.SetParameter(BaseFx::kType, 1.0f);
    EXPECT_EQ(insert.GetParameterSlot(BaseFx::kType).value, 14.0f);
    for (int b = 0; b < 3; ++b) {
        EXPECT_FALSE(rig.Run(insert));
        EXPECT_TRUE(rig.Silent());
    }
    for (int type : {9, 10, 11, 12, 13}) {
        aux.SetParameter(BaseFx::kType, TypeValue(type));
        EXPECT_FALSE(rig.Run(aux)) << type;
        EXPECT_TRUE(rig.Silent()) << type;
    }
    // Back to a held type: the slot plays again.
    aux.SetParameter(BaseFx::kType, 0.0f);
    EXPECT_TRUE(rig.Run(aux));
    EXPECT_TRUE(rig.PassedThrough());
    aux.SetParameter(BaseFx::kType, 1.0f);
    EXPECT_TRUE(rig.Run(aux));
    EXPECT_EQ(aux.GetCurrentType(), BaseFx::kReverb);
}

TEST(EffectSlots, BypassAndDryWetOnAnInsertSlot)
{
    InsertFx slot;
    slot.Prepare(44100.0f, kFrames);
    SlotRig rig;
    // Overdrive, fully wet: the signal changes.
    slot.SetParameter(BaseFx::kType, TypeValue(BaseFx::kOverdrive));
    slot.SetParameter(InsertFx::kDryWet, 1.0f);
    for (uint32_t i = 73; i < 76; ++i)
        slot.SetParameter(i, 1.0f);
    for (int b = 0; b < 4; ++b)
        ASSERT_TRUE(rig.Run(slot));
    EXPECT_FALSE(rig.PassedThrough());
    for (uint32_t i = 0; i < kFrames; ++i)
        EXPECT_EQ(rig.out[0][i], rig.out[1][i]) << "two instances with the same settings";

    slot.SetParameter(InsertFx::kDryWet, 0.3f);
    slot.SetParameter(BaseFx::kBypass, 0.5f);
    ASSERT_TRUE(rig.Run(slot));
    EXPECT_TRUE(rig.PassedThrough()) << "bypass ignores dry/wet";
    slot.SetParameter(BaseFx::kBypass, 0.49f);
    slot.SetParameter(InsertFx::kDryWet, 0.0f);
    ASSERT_TRUE(rig.Run(slot));
    EXPECT_TRUE(rig.PassedThrough()) << "dry/wet 0 gives the input exactly";
}

TEST(EffectSlots, SecondPhaserFeedbackFollowsTheFirst)
{
    InsertFx slot;
    slot.Prepare(44100.0f, kFrames);
    SlotRig rig;
    slot.SetParameter(BaseFx::kType, TypeValue(4));
    slot.SetParameter(32, 0.6f);
    rig.Run(slot);
    EXPECT_FLOAT_EQ(slot.GetParameter(37), 0.6f);
    slot.SetParameter(37, 0.2f);
    rig.Run(slot);
    EXPECT_FLOAT_EQ(slot.GetParameter(37), 0.6f) << "undone at the next block";
    EXPECT_FLOAT_EQ(slot.GetModule(4)->GetParameter(7), 0.6f) << "the module's feedback2";
}

TEST(EffectSlots, FormerlyPassingTypesChangeTheSignal)
{
    const struct {
        int type;
        std::vector<std::pair<uint32_t, float>> settings;
    } cases[] = {
        {5, {{45, 1.0f}, {47, 1.0f}, {48, 1.0f}}},                        // detune, output, mix
        {6, {{50, 0.724f}, {55, 0.5f}, {58, 0.5f}, {59, 0.5f}, {60, 1.0f}, {62, 1.0f}, {65, 0.5f}}}, // rotary, full speed
        {9, {{78, 1.0f}, {82, 0.5f}, {83, 1.0f}, {84, 0.5f}, {89, 0.5f}}}, // P1 boosted, others flat
        {11, {{99, 1.0f}, {102, 1.0f}}},                                  // +24 dB into the ceiling
        {13, {{112, 0.0f}, {113, 0.5f}}},                                 // hard left, still
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        InsertFx slot;
        slot.Prepare(44100.0f, kFrames);
        SlotRig rig;
        slot.SetParameter(BaseFx::kType, TypeValue(c.type));
        slot.SetParameter(InsertFx::kDryWet, 1.0f);
        for (const auto& [index, value] : c.settings)
            slot.SetParameter(index, value);
        for (int b = 0; b < 200; ++b)
            ASSERT_TRUE(rig.Run(slot));
        ASSERT_NE(slot.GetModule(c.type), nullptr);
        EXPECT_FALSE(rig.PassedThrough());
        EXPECT_FALSE(rig.Silent());
    }
    // The limiter's reduction is read back into its slot.
    InsertFx slot;
    slot.Prepare(44100.0f, kFrames);
    SlotRig rig;
    slot.SetParameter(BaseFx::kType, TypeValue(BaseFx::kLimiter));
    slot.SetParameter(99, 1.0f);
    slot.SetParameter(102, 1.0f);
    for (int b = 0; b < 10; ++b)
        rig.Run(slot);
    EXPECT_GT(slot.GetParameter(103), 0.1f);
}

TEST(EffectSlots, OnlyTheChosenTypeHoldsBuffersAndAHandOutPassesDryUntilItCompletes)
{
    InsertFx slot;
    slot.SetDeferredPreparation(true);
    slot.SetParameter(BaseFx::kType, TypeValue(2)); // delay, chosen before the set-up
    slot.Prepare(44100.0f, kFrames);
    for (int type = 1; type < 14; ++type) {
        EXPECT_EQ(slot.IsHolding(type), type == 2) << type;
        EXPECT_EQ(slot.GetModule(type) != nullptr, type == 2) << "only the chosen type's module is built: " << type;
    }
    EXPECT_FALSE(slot.WantsWork()) << "the set-up prepared what the slot plays";

    // A new type waits for the worker: nothing to prepare in the block, the
    // signal passes dry, then the hand-out prepares the overdrive and
    // releases the delay.
    SlotRig rig;
    slot.SetParameter(BaseFx::kType, TypeValue(BaseFx::kOverdrive));
    slot.SetParameter(InsertFx::kDryWet, 1.0f);
    for (uint32_t i = 73; i < 76; ++i)
        slot.SetParameter(i, 1.0f);
    ASSERT_TRUE(rig.Run(slot));
    EXPECT_TRUE(rig.PassedThrough());
    EXPECT_TRUE(slot.WantsPreparation());
    ASSERT_TRUE(slot.HandOut());
    EXPECT_FALSE(slot.HandOut()) << "one hand-out at a time";
    ASSERT_TRUE(rig.Run(slot));
    EXPECT_TRUE(rig.PassedThrough()) << "the audio thread leaves a handed-out module alone";
    slot.RunHandOut();
    slot.CompleteHandOut();
    EXPECT_TRUE(slot.IsHolding(BaseFx::kOverdrive));
    EXPECT_FALSE(slot.IsHolding(2)) << "released on the worker";
    EXPECT_EQ(slot.GetModule(2), nullptr) << "its module freed with its buffers";
    EXPECT_FALSE(slot.WantsWork());

    // It now plays what a slot that prepared the overdrive in its block plays.
    InsertFx inline_;
    inline_.Prepare(44100.0f, kFrames);
    inline_.SetParameter(BaseFx::kType, TypeValue(BaseFx::kOverdrive));
    inline_.SetParameter(InsertFx::kDryWet, 1.0f);
    for (uint32_t i = 73; i < 76; ++i)
        inline_.SetParameter(i, 1.0f);
    SlotRig reference;
    for (int b = 0; b < 50; ++b) {
        ASSERT_TRUE(rig.Run(slot));
        ASSERT_TRUE(reference.Run(inline_));
        for (uint32_t c = 0; c < 2; ++c)
            for (uint32_t i = 0; i < kFrames; ++i)
                ASSERT_EQ(rig.out[c][i], reference.out[c][i]) << b;
    }
    EXPECT_FALSE(rig.PassedThrough());

    // A hand-out the worker never ran is taken back as it was.
    slot.SetParameter(BaseFx::kType, TypeValue(3));
    ASSERT_TRUE(slot.HandOut());
    slot.CancelHandOut();
    EXPECT_TRUE(slot.IsHolding(BaseFx::kOverdrive));
    EXPECT_FALSE(slot.IsHolding(3));
    EXPECT_TRUE(slot.WantsPreparation());
}

namespace {

// An engine playing a sine on voice 1 offline, whose effect slots prepare
// through the worker or, as the reference, inside the block.
struct EffectEngine {
    Norvane::PalmyreEngine::PalmyreProcessor processor;
    Palmyre& engine = processor.GetEngine();
    halvextest::EngineBlock block{32, 44100.0f};

    explicit EffectEngine(bool deferred)
    {
        engine.SetDeferredEffectPreparation(deferred);
        processor.Initialize(nullptr, false);
        float rate = 44100.0f;
        processor.Setup(&rate);
        block.record.mHeader.mOffline = 1;
        block.record.mHeaderV3.mOffline = 1;
        Send({{Id::kPresetLoading, 1.0f}, {Id::kPresetLoading, 0.0f}});
        Send({{448 + VoiceSlot::kFs, 1.0f}, {448 + VoiceSlot::kBitDepth, 1.0f}});
        VoiceParams& vp = engine.GetVoiceParams(0);
        vp.GetLeftSample().assign(44100, 0.0f);
        for (size_t i = 0; i < vp.GetLeftSample().size(); ++i)
            vp.GetLeftSample()[i] = 0.5f * std::sin(0.0627f * static_cast<float>(i));
        vp.GetRightSample() = vp.GetLeftSample();
        const char path[] = "Samples/test/sine.wav";
        uint32_t size = sizeof(path);
        engine.SetParameterData(Id::kAudioSamplePath, path, &size);
        engine.CompleteSampleLoad(0);
        Send({{448 + VoiceSlot::kHighNote, 1.0f}});
    }

    void Send(std::initializer_list<std::pair<uint32_t, float>> params)
    {
        processor.BeginBlock();
        for (const auto& [id, v] : params)
            processor.SetParameter(id, v);
        processor.EndParameterChanges();
    }

    // Plays a note and, four blocks into it, sets the types of voice 1's
    // insert and of both master inserts, fully wet; renders the blocks (left
    // and right by block).
    void Play(int voiceType, int master1, int master2, int blocks, std::vector<float>& out)
    {
        for (int b = 0; b < blocks; ++b) {
            std::fill(block.left.begin(), block.left.end(), 0.0f);
            std::fill(block.right.begin(), block.right.end(), 0.0f);
            processor.BeginBlock();
            if (b == 4) {
                const std::pair<uint32_t, float> types[] = {
                    {Id::kVoiceFx + BaseFx::kType, TypeValue(voiceType)},
                    {Id::kVoiceFx + InsertFx::kDryWet, 1.0f},
                    {Id::kMasterFx + BaseFx::kType, TypeValue(master1)},
                    {Id::kMasterFx + InsertFx::kDryWet, 1.0f},
                    {Id::kMasterFx + Id::kInsertFxParams + BaseFx::kType, TypeValue(master2)},
                    {Id::kMasterFx + Id::kInsertFxParams + InsertFx::kDryWet, 1.0f}};
                for (const auto& [id, v] : types)
                    processor.SetParameter(id, v);
            }
            processor.EndParameterChanges();
            if (b == 0) {
                Norvane::Processor::NorvaneMIDIPacket on{0x90, 60, 100, 0, 0, 0, 0};
                processor.ProcessMidiEvent(&on);
            }
            processor.ProcessBlock(&block.record);
            Norvane::Processor::ParameterPacket* params = nullptr;
            Norvane::Processor::ParamDataPacket* data = nullptr;
            int32_t count = 0;
            processor.GetOutputParameters(&params, &count);
            while (processor.GetOutputParamData(&data, &count) && count > 0) {
            }
            out.insert(out.end(), block.left.begin(), block.left.end());
            out.insert(out.end(), block.right.begin(), block.right.end());
        }
    }
};

} // namespace

// Offline, a render does not depend on who prepares the effects: the worker's
// preparation gives the same bits as the one inside the block, type change
// after type change (the rotary speaker keeps its state when it comes back),
// and a slot holds only the module it plays.
TEST(EffectSlots, WorkerPreparedTypesRenderTheSameBitsOffline)
{
    const struct {
        int voice, master1, master2, blocks;
    } steps[] = {
        {1, 2, 10, 60}, {4, 7, 11, 40}, {6, 3, 9, 40}, {0, 0, 0, 10}, {6, 5, 12, 40}, {8, 13, 8, 40},
    };
    EffectEngine worker(true);
    EffectEngine reference(false);
    std::vector<float> a, b, dry;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.voice);
        worker.Play(step.voice, step.master1, step.master2, step.blocks, a);
        reference.Play(step.voice, step.master1, step.master2, step.blocks, b);
        ASSERT_EQ(a, b);
        InsertFx& voiceSlot = worker.engine.GetVoiceChannel(0).insertFx;
        for (int type = 1; type < 14; ++type) {
            if (type == step.voice) {
                EXPECT_TRUE(voiceSlot.IsHolding(type)) << type;
            } else if (type != BaseFx::kRotary) {
                EXPECT_FALSE(voiceSlot.IsHolding(type)) << type << " was released";
            }
        }
        EXPECT_TRUE(step.master1 == 0 || worker.engine.GetMasterFx(0).IsHolding(step.master1));
    }
    EffectEngine plain(true);
    for (const auto& step : steps)
        plain.Play(0, 0, 0, step.blocks, dry);
    EXPECT_NE(a, dry) << "the effects did play";
}
