/*
 * These tests drive MidiConfigManager directly, without any file, and check what it stores and
 * what it answers. One group feeds controller values through ApplyMidiControllerValue and
 * MapControllerValue and compares the outcome with hand-computed numbers. The other edits
 * configurations by assigning, ranging, storing, selecting and deleting them, then reads the table
 * back. Both meet in the takeover state, which is remembered per position and goes back to -1 when
 * the current configuration changes or the position is assigned anew. A position is a controller
 * from 0 to 129 on a channel from 0 to 15, stored at channel * 130 + controller.
 */
#include "Midi/MidiConfigManager.h"
#include "MidiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace Norvane::JuceNorvaneLib;

namespace {

// Lets expected values be written as seven-bit steps: 64 * k127 is about 0.5039, the stored form
// of a half.
constexpr float k127 = MidiConfigManager::kOneOver127;

// One controller message and its outcome. When result is false, value is the parameter as it stood
// before the call, because a refused message must leave the in/out argument alone.
struct TakeoverStep {
    float incoming;
    float paramBefore; // < 0: the value the previous step left
    bool result;
    float value;
};

struct TakeoverCase {
    const char* name;
    int mode;
    float start;
    std::vector<TakeoverStep> steps;
};

} // namespace

TEST(MidiAssignmentModel, TakeoverDecisionsFollowTheControllerAsDescribed)
{
    // In the first hook case 0.2 and 0.45 both lie below 0.5, so nothing is picked up; 0.6 is on
    // the other side from 0.45, so the parameter follows. In the last step 0.65 and 0.7 both lie
    // above the moved value 0.3, so there is no crossing. In the scale cases the first message
    // only gives a reference: after 0.5, the message 0.6 lifts the parameter from 0.2 to 0.4, and
    // 0.8 reaches it. With the parameter ahead at 0.9, the same 0.1 of travel adds only about
    // 0.0133.
    const std::vector<TakeoverCase> cases = {
        {"hook waits for the controller to cross the parameter",
         kTakeoverHook,
         0.5f,
         {{0.2f, -1, false, 0.5f},
          {0.45f, -1, false, 0.5f},
          {0.6f, -1, true, 0.6f},
          {0.65f, -1, true, 0.65f},
          // the mouse moved the parameter: the pick-up is dropped
          {0.7f, 0.3f, false, 0.3f}}},
        {"hook picks up at once within 1/128", kTakeoverHook, 0.5f, {{0.505f, -1, true, 0.505f}}},
        {"scale moves the parameter toward the controller",
         kTakeoverScale,
         0.2f,
         {{0.5f, -1, false, 0.2f}, {0.6f, -1, true, 0.4f}, {0.8f, -1, true, 0.8f}, {0.85f, -1, true, 0.85f}}},
        {"scale creeps when the parameter is ahead",
         kTakeoverScale,
         0.9f,
         {{0.3f, -1, false, 0.9f}, {0.4f, -1, true, 0.9133333f}}},
        {"global behaves as none", kTakeoverGlobal, 0.9f, {{0.1f, -1, true, 0.1f}}},
        {"none follows at once", kTakeoverNone, 0.9f, {{0.1f, -1, true, 0.1f}}},
        {"an unknown mode never takes over from far", 7, 0.9f, {{0.1f, -1, false, 0.9f}, {0.2f, -1, false, 0.9f}}},
    };
    for (const TakeoverCase& c : cases) {
        // Takeover depends on the messages received earlier at a position, so each case needs its
        // own model; the steps within a case share it on purpose.
        MidiConfigManager model;
        float param = c.start;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const TakeoverStep& step = c.steps[i];
            if (step.paramBefore >= 0.0f)
                param = step.paramBefore;
            float value = param;
            // The position stays the same for all steps, since the last incoming value is
            // remembered per position. The variable value goes in as the current parameter and
            // comes out as the new one.
            const bool result = model.ApplyMidiControllerValue(3, 2, c.mode, step.incoming, value);
            EXPECT_EQ(result, step.result) << c.name << ", step " << i;
            EXPECT_NEAR(value, step.value, 1e-5f) << c.name << ", step " << i;
            if (result)
                param = value;
        }
    }
}

TEST(MidiAssignmentModel, LegacyRelativeTurnsSignedIncrementsAroundTheCentre)
{
    MidiConfigManager model;
    MidiCCAssignment legacy;
    legacy.assigned = 1;
    legacy.paramId = 4;
    legacy.min = 0;
    legacy.max = 127;
    legacy.takeover = kTakeoverLegacyRelative;
    // Values below 64 count upward from the centre and values above it count downward: 1 gives 64
    // + 1 = 65 and 63 gives 127, while 65 gives 128 - 65 = 63 and 127 gives 1. Both 0 and 64 mean
    // no movement and stay at 64.
    const struct {
        int controllerValue;
        int expected; // in steps of 1/127
    } cases[] = {{1, 65}, {63, 127}, {65, 63}, {127, 1}, {0, 64}, {64, 64}};
    for (const auto& c : cases) {
        float out = -1.0f;
        // The parameter's current value 0.3 is passed in but has no part in the expected results,
        // which depend on the controller value alone.
        EXPECT_TRUE(model.MapControllerValue(legacy, 10, 0, static_cast<float>(c.controllerValue) * k127, 0.3f, out));
        EXPECT_FLOAT_EQ(out, static_cast<float>(c.expected) * k127) << c.controllerValue;
    }
    // No takeover state is involved, not even a position in the table.
    float value = 0.0f;
    EXPECT_TRUE(model.ApplyMidiControllerValue(500, 99, kTakeoverLegacyRelative, 0.0f, value));
}

TEST(MidiAssignmentModel, MappedValuesFollowRangeAndRelativeRules)
{
    MidiConfigManager model;
    MidiCCAssignment a;
    a.assigned = 1;
    a.min = 0;
    a.max = 127;
    float out = 0.0f;
    // With the full range 0 to 127 and no relative flag the incoming value passes unchanged, and
    // the current value 0.9 is ignored.
    ASSERT_TRUE(model.MapControllerValue(a, 1, 0, 0.25f, 0.9f, out));
    EXPECT_FLOAT_EQ(out, 0.25f);

    a.min = 64;
    a.max = 127;
    // With a minimum of 64 the lowest controller value lands on the minimum, not on zero.
    ASSERT_TRUE(model.MapControllerValue(a, 1, 0, 0.0f, 0.9f, out));
    EXPECT_FLOAT_EQ(out, 64 * k127);

    // Relative: an increment around 64/127, kept inside the covered range.
    a.relative = 1;
    // The increment is 70 - 64 = 6 steps, scaled by the width of the range, 127 - 64 = 63 steps:
    // 0.6 + 0.0472 * 0.4961 is about 0.6234.
    ASSERT_TRUE(model.MapControllerValue(a, 1, 0, 70 * k127, 0.6f, out));
    EXPECT_NEAR(out, 0.6f + 6 * k127 * (63 * k127), 1e-6f);
    // A controller value of 0 is 64 steps down, which would take 0.55 to about 0.30. That is below
    // the minimum, so the result stops at 64/127.
    ASSERT_TRUE(model.MapControllerValue(a, 1, 0, 0.0f, 0.55f, out));
    EXPECT_FLOAT_EQ(out, 64 * k127);
}

TEST(MidiAssignmentModel, TakeoverOutsideTheTableIsRefusedWithoutTouchingAnyState)
{
    MidiConfigManager model;
    for (auto [controller, channel] : {std::pair{130, 0}, {-1, 1}, {0, 16}, {5, -1}}) {
        float value = 0.25f;
        // 0.26 is within 1/128 of 0.25, so hook would pick up at once at a valid position. The
        // refusal can therefore come only from the position.
        EXPECT_FALSE(model.ApplyMidiControllerValue(controller, channel, kTakeoverHook, 0.26f, value));
        EXPECT_EQ(value, 0.25f);
    }
    // -1 on channel 1 would have been position 129 of channel 0.
    EXPECT_EQ(model.GetTakeoverState(129, 0).lastIncoming, -1.0f);
}

TEST(MidiAssignmentModel, AssigningBuildsTheCurrentConfiguration)
{
    MidiConfigManager model;
    // Reading the current configuration is allowed while none exists: it gives an unnamed one with
    // nothing assigned.
    EXPECT_EQ(model.GetCurrentMIDIConfig().name[0], '\0');
    EXPECT_EQ(model.GetCurrentMIDIConfig().assignments[1].assigned, 0);

    // Without any configuration, the first assignment creates one with an empty name.
    ASSERT_TRUE(model.SetMIDICCAssigned(7, 1, 0));
    ASSERT_EQ(model.GetMIDIConfigCount(), 1);
    EXPECT_EQ(model.GetMIDIConfigNames().front(), "");
    const MidiCCAssignment& first = model.GetCurrentMIDIConfig().assignments[1];
    EXPECT_EQ(first.assigned, 1);
    EXPECT_EQ(first.paramId, 7);
    EXPECT_EQ(first.min, 0);
    EXPECT_EQ(first.max, 127);

    // A second position for the same parameter keeps the first.
    ASSERT_TRUE(model.SetMIDICCAssigned(7, 2, 0));
    // Both start at -2, a value no expectation uses, so an output that was not written would show
    // up.
    int controller = -2, channel = -2;
    // Two positions now hold parameter 7, and the lookup reports the one with the lower index.
    model.GetMIDICCAssigned(7, controller, channel);
    EXPECT_EQ(controller, 1);
    EXPECT_EQ(channel, 0);
    EXPECT_EQ(model.GetCurrentMIDIConfig().assignments[2].EffectiveTarget(), 7);

    // Unassigning clears the first position only, and keeps its record.
    ASSERT_TRUE(model.SetMIDICCAssigned(7, -1, -1));
    EXPECT_EQ(model.GetCurrentMIDIConfig().assignments[1].assigned, 0);
    EXPECT_EQ(model.GetCurrentMIDIConfig().assignments[1].paramId, 7);
    model.GetMIDICCAssigned(7, controller, channel);
    EXPECT_EQ(controller, 2);
    // Unassigning a parameter that has no position changes nothing and returns false.
    EXPECT_FALSE(model.SetMIDICCAssigned(99, -1, -1));

    // Unassigning -1 touches the first unassigned position only: nothing visible.
    ASSERT_TRUE(model.SetMIDICCAssigned(-1, -1, -1));
    EXPECT_EQ(model.GetCurrentMIDIConfig().assignments[2].EffectiveTarget(), 7);

    model.SetMIDICCRelative(true, 2, 0);
    EXPECT_EQ(model.GetCurrentMIDIConfig().assignments[2].relative, 1);
}

TEST(MidiAssignmentModel, RangesAreRoundedAndKeptWithinSevenBits)
{
    MidiConfigManager model;
    ASSERT_TRUE(model.SetMIDICCAssigned(3, 10, 4));
    // Each bound is limited to 0..1, multiplied by 127 and rounded: 0.5 gives 63.5 and is stored
    // as 64, while 0.0039 gives 0.495 and is stored as 0. A minimum above the maximum is kept as
    // given, so 0.6 and 0.4 become 76 and 51 without being swapped. NAN is stored as 0.
    const struct {
        float min, max;
        uint8_t storedMin, storedMax;
    } cases[] = {{0.5f, 1.0f, 64, 127},
                 {0.0f, 0.0039f, 0, 0},
                 {0.6f, 0.4f, 76, 51},
                 // would have wrapped to 125 and 192 in eight bits
                 {3.0f, -0.5f, 127, 0},
                 {NAN, 2.0f, 0, 127}};
    for (const auto& c : cases) {
        model.SetMIDICCRange(c.min, c.max, 10, 4);
        // Position 4 * 130 + 10 = 530. All cases write to it, so each must replace both bounds
        // left by the one before.
        const MidiCCAssignment& a = model.GetCurrentMIDIConfig().assignments[4 * 130 + 10];
        EXPECT_EQ(a.min, c.storedMin) << c.min;
        EXPECT_EQ(a.max, c.storedMax) << c.max;
    }
}

TEST(MidiAssignmentModel, PositionsOutsideTheTableFailTheModelChecks)
{
    MidiTest::LogCapture log;
    MidiConfigManager model;
    // The pair -1, -1 is left out because SetMIDICCAssigned takes it as a request to unassign.
    const std::pair<int, int> outside[] = {{130, 0}, {0, 16}, {-2, 0}, {-5, 3}};
    // The checks raise by default...
    for (auto [controller, channel] : outside) {
        EXPECT_THROW(model.SetMIDICCAssigned(7, controller, channel), std::logic_error) << controller;
        EXPECT_THROW(model.SetMIDICCRange(0.1f, 0.2f, controller, channel), std::logic_error);
        EXPECT_THROW(model.SetMIDICCRelative(true, controller, channel), std::logic_error);
    }
    EXPECT_TRUE(log.Contains("assert fail  => inMidiCC < MidiAssignmentConfig::kNbControllersPerChannel"));
    EXPECT_TRUE(log.Contains("out of range CC"));
    // A valid first assignment would have created a configuration, so a count of 0 shows that the
    // position is checked before anything is created.
    EXPECT_EQ(model.GetMIDIConfigCount(), 0);

    // ...and only report when "internal" is at the assertion level: nothing is written.
    MidiTest::ScopedLogThresholds thresholds("internal assert\n");
    for (auto [controller, channel] : outside) {
        EXPECT_FALSE(model.SetMIDICCAssigned(7, controller, channel));
        model.SetMIDICCRange(0.1f, 0.2f, controller, channel);
        model.SetMIDICCRelative(true, controller, channel);
        EXPECT_EQ(model.GetControllerIndex(controller, channel), -1);
    }
    EXPECT_EQ(model.GetMIDIConfigCount(), 0);
    // The last position of the table: 15 * 130 + 129 = 2079.
    EXPECT_EQ(model.GetControllerIndex(129, 15), 2079);
}

TEST(MidiAssignmentModel, CurrentConfigurationAndTakeoverStates)
{
    MidiConfigManager model;
    MidiAssignmentConfig config;
    config.SetName("A");
    model.StoreMIDIConfig("A", config);
    config.SetName("B");
    model.StoreMIDIConfig("B", config);
    model.SetCurrentMIDIConfig("A");

    // Sends 0.2 against a parameter at 0.5. Hook refuses it, but the model still remembers 0.2 as
    // the last incoming value, which gives the checks below a state other than -1 to watch.
    auto touch = [&] {
        float value = 0.5f;
        model.ApplyMidiControllerValue(5, 1, kTakeoverHook, 0.2f, value);
        return model.GetTakeoverState(5, 1).lastIncoming;
    };
    EXPECT_FLOAT_EQ(touch(), 0.2f);
    model.SetCurrentMIDIConfig("A");
    EXPECT_FLOAT_EQ(model.GetTakeoverState(5, 1).lastIncoming, 0.2f) << "same configuration keeps the states";
    // An unknown name is not kept: the current name becomes empty, and as this is a change of
    // configuration the takeover states are cleared.
    model.SetCurrentMIDIConfig("unknown");
    EXPECT_EQ(model.GetCurrentMIDIConfigName(), "");
    EXPECT_FLOAT_EQ(model.GetTakeoverState(5, 1).lastIncoming, -1.0f);

    model.SetCurrentMIDIConfig("A");
    // The state was cleared by the step before, so it has to be set again before the next check
    // can show that an assignment clears it.
    EXPECT_FLOAT_EQ(touch(), 0.2f);
    ASSERT_TRUE(model.SetMIDICCAssigned(9, 5, 1));
    EXPECT_FLOAT_EQ(model.GetTakeoverState(5, 1).lastIncoming, -1.0f) << "a new assignment starts afresh";

    // Deleting the current configuration moves on to the next one, or names nothing when it was last.
    model.DeleteMIDIConfig("A");
    EXPECT_EQ(model.GetCurrentMIDIConfigName(), "B");
    model.DeleteMIDIConfig("B");
    // The name of the last deleted configuration stays readable although nothing is stored under
    // it any more. Code that needs to know whether a configuration exists cannot go by this name.
    EXPECT_EQ(model.GetCurrentMIDIConfigName(), "B");
    EXPECT_EQ(model.GetCurrentMIDIConfig().name[0], '\0');
    EXPECT_EQ(model.GetMIDIConfigCount(), 0);
}

TEST(MidiAssignmentModel, LongNamesAreStoredAndFoundByTheSameRule)
{
    MidiConfigManager model;
    const std::string longName(140, 'n');
    MidiAssignmentConfig config;
    config.SetName(longName);
    // Names are cut to 127 bytes.
    EXPECT_EQ(config.Name().size(), 127u);
    model.StoreMIDIConfig(longName, config);
    // The lookup gets the full 140 characters while the stored name has 127, so this holds only if
    // lookups cut their argument in the same way as storing does.
    EXPECT_TRUE(model.HasMIDIConfig(longName));
    model.SetCurrentMIDIConfig(longName);
    EXPECT_EQ(model.GetCurrentMIDIConfigName(), std::string(127, 'n'));
    ASSERT_TRUE(model.SetMIDICCAssigned(2, 3, 0));
    EXPECT_EQ(model.GetMIDIConfigCount(), 1) << "the assignment went into the same configuration";
    EXPECT_EQ(model.GetMIDIConfig(longName).assignments[3].paramId, 2);

    // A cut never splits a character: 126 bytes and a two-byte character.
    const std::string accented = std::string(126, 'a') + "\xC3\xA9" + "tail";
    // Cutting at 127 would keep the first byte of the two-byte character and leave invalid UTF-8,
    // so the cut moves back to 126.
    EXPECT_EQ(NormalizeMidiConfigName(accented), std::string(126, 'a'));
}
