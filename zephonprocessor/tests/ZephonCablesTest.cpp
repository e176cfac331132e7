#include <gtest/gtest.h>

#include "ZephonCables.h"
#include "ZephonParams.h"
#include "zephon/Engine.h"
#include "zephon/Modules.h"

#include <memory>

using namespace Norvane::Zephon;

namespace {

// The engine's patch table, counting the calls the cables make.
class FakePatch : public CablePatch {
public:
    FakePatch()
    {
        for (auto& s : source)
            s = -1;
    }
    int32_t ConnectedSource(int32_t input) const override { return source[input]; }
    void Connect(int32_t s, int32_t input) override
    {
        ++calls;
        source[input] = s;
    }
    void Disconnect(int32_t input) override
    {
        ++calls;
        source[input] = -1;
    }
    int32_t source[kPatchInputs];
    int calls = 0;
};

float Stored(float value)
{
    return 64.0f * value - 2.0f;
}

} // namespace

TEST(ZephonCables, CableValuesSelectUnpluggedNormalledOrASource)
{
    struct Row {
        uint32_t id; // cable parameter
        float value; // normalised
        float amount;
        int32_t source; // connected afterwards
    };
    const Row rows[] = {
        {178, 1.0f / 64.0f, 1.0f, 54},  // IN_FM1_OSC1 normalled
        {178, 0.0f, 1.0f, -1},          // unplugged
        {178, 12.0f / 64.0f, 1.0f, 10}, // source 10
        {178, 1.0f / 64.0f, 0.0f, -1},  // level at zero: not connected
        {178, 12.0f / 64.0f, 0.0f, -1},
        {182, 1.0f / 64.0f, 1.0f, -1},  // IN_PWM_OSC1 has no normalled source
        {182, 2.0f / 64.0f, 1.0f, 0},   // source 0
        {182, 1.0f, 1.0f, 62},          // the highest source a cable forms
        {213, 1.0f / 64.0f, 1.0f, -1},  // IN_PAN_MIXER
        {239, 1.0f / 64.0f, 1.0f, 39},  // IN_EXTERNE_VIBRATO
        {241, 1.0f / 64.0f, 1.0f, 54},  // IN_KEYBOARD_SEQUENCEUR
        {242, 1.0f / 64.0f, 1.0f, 44},
        {197, 1.0f / 64.0f, 0.5f, 27},  // IN_AUDIO5_FILTER: the noise
        {198, 1.0f / 64.0f, 1.0f, 55},  // IN_FM1_FILTER: the key pitch
    };
    for (const auto& r : rows) {
        FakePatch patch;
        const int32_t input = PatchInputOf(r.id);
        ASSERT_GE(input, 0) << r.id;
        patch.source[input] = 7; // something else plugged before
        UpdateCable(patch, Stored(r.value), r.amount, input);
        EXPECT_EQ(patch.source[input], r.source) << ParameterName(r.id) << " at " << r.value;
    }
}

TEST(ZephonCables, OnlyAChangeCallsThePatch)
{
    FakePatch patch;
    UpdateCable(patch, -1.0f, 1.0f, 0);
    EXPECT_EQ(patch.source[0], 54);
    const int afterFirst = patch.calls;
    UpdateCable(patch, -1.0f, 1.0f, 0); // normalled again
    UpdateCable(patch, 54.0f, 1.0f, 0); // a cable from the source already there
    EXPECT_EQ(patch.calls, afterFirst);

    // The level back from zero connects the normalled source again.
    UpdateCable(patch, -1.0f, 0.0f, 0);
    EXPECT_EQ(patch.source[0], -1);
    UpdateCable(patch, -1.0f, 0.7f, 0);
    EXPECT_EQ(patch.source[0], 54);

    // Nothing connected and nothing to connect: no call at all.
    patch.calls = 0;
    UpdateCable(patch, -2.0f, 1.0f, 4);
    UpdateCable(patch, -1.0f, 1.0f, 4);
    UpdateCable(patch, 3.0f, 0.0f, 4);
    EXPECT_EQ(patch.calls, 0);

    // Inputs outside the patch are ignored.
    UpdateCable(patch, 3.0f, 1.0f, 77);
    UpdateCable(patch, 3.0f, 1.0f, -1);
    EXPECT_EQ(patch.calls, 0);
}

TEST(ZephonCables, EnvelopeTriggersFollowTheTriggerChoice)
{
    struct Row {
        float choice;
        float adsr; // stored cables
        float all;
        int32_t input27;
        int32_t input26;
    };
    const Row rows[] = {
        // Sample-and-hold trigger.
        {0.0f, -1.0f, -1.0f, 28, 28},
        {0.0f, -1.0f, 12.0f, 12, 12}, // a cable into ALL moves both
        {0.0f, 5.0f, 12.0f, 12, 5},
        {0.0f, -1.0f, -2.0f, -1, -1},
        {0.0f, -2.0f, -1.0f, 28, -1},
        {0.4f, 3.0f, -2.0f, -1, 3},
        // Keyboard trigger: the ALL cable is not used.
        {0.5f, -1.0f, -1.0f, 57, 57},
        {1.0f, -1.0f, 12.0f, 57, 57},
        {1.0f, 5.0f, 12.0f, 57, 5},
        {1.0f, -2.0f, -1.0f, 57, -1},
    };
    for (const auto& r : rows) {
        FakePatch patch;
        patch.source[26] = 40;
        patch.source[27] = 41;
        UpdateEnvelopeTriggers(patch, r.choice, r.adsr, r.all);
        EXPECT_EQ(patch.source[27], r.input27) << r.choice << " " << r.adsr << " " << r.all;
        EXPECT_EQ(patch.source[26], r.input26) << r.choice << " " << r.adsr << " " << r.all;
    }
}

TEST(ZephonCables, NormalledTableHasASourceWhereTheSynthIsPrewired)
{
    int prewired = 0;
    for (int32_t input = 0; input < kPatchInputs; ++input) {
        EXPECT_GE(kNormalledSources[input], -1) << input;
        EXPECT_LE(kNormalledSources[input], 62) << input;
        prewired += kNormalledSources[input] >= 0;
    }
    EXPECT_EQ(prewired, 38);
    EXPECT_EQ(kNormalledSources[0], 54);
    EXPECT_EQ(kNormalledSources[60], 44);
    EXPECT_EQ(kNormalledSources[76], -1);
}

TEST(ZephonCables, ThroughTheEnginesPatch)
{
    // As the processor sets it up: the engine, then its modules.
    auto owned = std::make_unique<Norvane::Zephon::ZephonEngine>();
    auto& engine = *owned;
    Norvane::Zephon::ZephonCommand c;
    ASSERT_EQ(engine.Init(c), 0);
    auto modules = std::make_unique<Norvane::Zephon::ZephonModules>();
    ASSERT_EQ(modules->Prepare(engine), 0);
    EngineCablePatch patch(engine);
    // Every input normalled, as the default block holds them.
    for (int32_t input = 0; input < kPatchInputs; ++input)
        UpdateCable(patch, -1.0f, 1.0f, input);
    for (int32_t input = 0; input < kPatchInputs; ++input)
        EXPECT_EQ(engine.patch[input], kNormalledSources[input]) << input;
    UpdateCable(patch, 10.0f, 1.0f, 0);
    EXPECT_EQ(engine.patch[0], 10);
    UpdateCable(patch, -2.0f, 1.0f, 0);
    EXPECT_EQ(engine.patch[0], -1);
    UpdateEnvelopeTriggers(patch, 1.0f, -1.0f, -1.0f);
    EXPECT_EQ(engine.patch[26], 57);
    EXPECT_EQ(engine.patch[27], 57);
    modules.reset();
    engine.Free();
}
