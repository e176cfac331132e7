// Effect slots: type choice per slot kind, bypass, dry/wet and the linked
// phaser feedback.
#include "EffectSlots.h"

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
        ASSERT_NE(slot.GetModule(c.type), nullptr);
        SlotRig rig;
        slot.SetParameter(BaseFx::kType, TypeValue(c.type));
        slot.SetParameter(InsertFx::kDryWet, 1.0f);
        for (const auto& [index, value] : c.settings)
            slot.SetParameter(index, value);
        for (int b = 0; b < 200; ++b)
            ASSERT_TRUE(rig.Run(slot));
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
