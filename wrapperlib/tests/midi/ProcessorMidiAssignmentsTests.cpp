/*
 * Exercises the MIDI assignment model from both of its sides: changes and configurations written
 * on one thread, and lookups and takeover done by the audio thread. Assignments are written with
 * ApplyMidiAssignmentChange or StoreMIDIConfig, then read back with ResolveMidiAssignment, which
 * falls back to the controller configuration where a position has no assignment of its own. The
 * later tests run both sides at once to look for half-written data, and count allocations, locks
 * and exceptions on the reading side.
 */
#include "Midi/ProcessorMidiAssignments.h"
#include "MidiTestSupport.h"
#include "RealTimeGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Norvane::JuceNorvaneLib;
using MidiTest::LogCapture;

namespace {

// Ranges are given as 0..1 floats, while the stored assignment holds 0..127 integers: 0.5 comes
// back as 64. Controller and channel both set to -1 remove the parameter's assignment.
MidiAssignmentChange Change(int32_t paramId, int32_t controller, int32_t channel, float min = 0.0f, float max = 1.0f,
                            uint8_t relative = 0)
{
    MidiAssignmentChange change;
    change.paramId = paramId;
    change.controller = controller;
    change.channel = channel;
    change.min = min;
    change.max = max;
    change.relative = relative;
    return change;
}

} // namespace

TEST(ProcessorMidiAssignments, ChangesFromTheControllerReachTheAudioSide)
{
    ProcessorMidiAssignments model;
    MidiCCAssignment a;
    EXPECT_FALSE(model.ResolveMidiAssignment(3, 1, a));

    ASSERT_TRUE(model.ApplyMidiAssignmentChange(Change(17, 3, 1, 0.5f, 1.0f, 1)));
    ASSERT_TRUE(model.ResolveMidiAssignment(3, 1, a));
    EXPECT_EQ(a.paramId, 17);
    EXPECT_EQ(a.min, 64);
    EXPECT_EQ(a.max, 127);
    EXPECT_EQ(a.relative, 1);

    // The refresh value leaves every assignment as it was.
    const MidiAssignmentChange refresh = MidiAssignmentChange::Refresh();
    ASSERT_TRUE(model.ApplyMidiAssignmentChange(&refresh, sizeof(refresh)));
    ASSERT_TRUE(model.ResolveMidiAssignment(3, 1, a));
    EXPECT_EQ(a.paramId, 17);

    ASSERT_TRUE(model.ApplyMidiAssignmentChange(Change(17, -1, -1)));
    EXPECT_FALSE(model.ResolveMidiAssignment(3, 1, a));
}

TEST(ProcessorMidiAssignments, MalformedChangesAreRefusedWithoutRaising)
{
    LogCapture log;
    ProcessorMidiAssignments model;
    // A channel holds controllers 0 to 129 and there are channels 0 to 15, so 130 and 16 are the
    // first values outside. The last case has only one of its two numbers at -1, which is not a
    // removal.
    for (const MidiAssignmentChange& change :
         {Change(17, 130, 0), Change(17, 2, 16), Change(17, -2, 0), Change(1, 5, -1)})
        EXPECT_FALSE(model.ApplyMidiAssignmentChange(change)) << change.controller << "," << change.channel;
    EXPECT_TRUE(log.Contains("MIDI assignment change refused")) << log.All();
    const uint8_t shortValue[20] = {};
    EXPECT_FALSE(model.ApplyMidiAssignmentChange(shortValue, sizeof(shortValue)));
    // A refused change must not leave an empty configuration behind.
    EXPECT_EQ(model.GetMIDIConfigCount(), 0);

    MidiCCAssignment a;
    // Lookups outside the table return false instead of reading beyond it.
    for (auto [controller, channel] : {std::pair{130, 0}, {-1, 1}, {0, 16}})
        EXPECT_FALSE(model.ResolveMidiAssignment(controller, channel, a));
}

TEST(ProcessorMidiAssignments, ThePositionFallsBackToTheControllerConfiguration)
{
    const std::string description = MidiTest::WriteFile("fallback/controllers.prefmidi.xml", R"(<rootnode>
<midiconfig name="Pad"><assignment controller="74" channel="0" paramid="9" takeover="hook"/>
<assignment controller="75" channel="0" paramid="10"/></midiconfig>
<defaultmidiconfig name="Pad"/></rootnode>)");
    ProcessorMidiAssignments model;
    // The description gives numeric parameter ids, so an empty name resolver is enough.
    ASSERT_TRUE(model.LoadControllerMIDIConfigs(description, ParamNameResolver()));
    ASSERT_TRUE(model.ApplyMidiAssignmentChange(Change(33, 75, 0)));
    MidiCCAssignment a;
    ASSERT_TRUE(model.ResolveMidiAssignment(74, 0, a));
    EXPECT_EQ(a.paramId, 9);
    EXPECT_EQ(a.takeover, kTakeoverHook);
    // The description assigns 75 to parameter 10, but the model's own assignment to 33 takes
    // precedence. Position 74 has none of its own and so came from the description.
    ASSERT_TRUE(model.ResolveMidiAssignment(75, 0, a));
    EXPECT_EQ(a.paramId, 33);

    // Takeover runs on the published assignment; a new current configuration starts it afresh.
    ASSERT_TRUE(model.ResolveMidiAssignment(74, 0, a));
    float value = 0.5f;
    // With hook takeover, 0.2 does not take over a parameter standing at 0.5, so nothing is
    // applied, but the position is remembered. A lastIncoming of -1 marks a state that has seen no
    // input yet.
    EXPECT_FALSE(model.MapControllerValue(a, 74, 0, 0.2f, 0.5f, value));
    EXPECT_FLOAT_EQ(model.GetTakeoverState(74, 0).lastIncoming, 0.2f);
    model.SetCurrentControllerMIDIConfig("Empty");
    EXPECT_FLOAT_EQ(model.GetTakeoverState(74, 0).lastIncoming, -1.0f);
    EXPECT_FALSE(model.ResolveMidiAssignment(74, 0, a));
}

TEST(ProcessorMidiAssignments, TheAudioThreadNeverSeesAHalfWrittenAssignment)
{
    ProcessorMidiAssignments model;
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    // Each change writes a parameter id together with a range derived from it.
    std::thread reader([&] {
        MidiCCAssignment a;
        while (!stop.load()) {
            for (int channel = 0; channel < 2; ++channel) {
                // The writer sends (id & 127) / 127 as the maximum, which is stored as id & 127
                // again: id 1000 goes with 104. A maximum that does not match its id therefore
                // mixes two writes. Mismatches are counted here and checked after the join.
                if (model.ResolveMidiAssignment(10, channel, a) && (a.max != (a.paramId & 127) || a.min != 0))
                    ++torn;
                float value = 0.5f;
                model.ApplyMidiControllerValue(10, channel, kTakeoverHook, 0.7f, value);
            }
            ++reads;
        }
    });
    for (int i = 0; i < 3000; ++i) {
        const int id = 1000 + i;
        model.ApplyMidiAssignmentChange(Change(id, 10, i % 2, 0.0f, static_cast<float>(id & 127) / 127.0f));
        // Switching to a new, empty configuration now and then makes the reader meet replaced
        // tables and takeover resets as well as single changes.
        if (i % 500 == 0) {
            MidiAssignmentConfig config;
            config.SetName("C" + std::to_string(i));
            model.StoreMIDIConfig(config.Name(), config);
            model.SetCurrentMIDIConfig(config.Name());
        }
    }
    // The writer may finish before the reader has started; without this wait the test could pass
    // with nothing read.
    while (reads.load() < 10)
        std::this_thread::yield();
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    MidiCCAssignment last;
    ASSERT_TRUE(model.ResolveMidiAssignment(10, 1, last));
    // The last step is i = 2999, which is odd and so writes id 3999 to channel 1.
    EXPECT_EQ(last.paramId, 3999);
}

TEST(ProcessorMidiAssignments, TheAudioThreadSideNeitherAllocatesNorLocks)
{
    ProcessorMidiAssignments model;
    ASSERT_TRUE(model.ApplyMidiAssignmentChange(Change(17, 3, 1)));
    MidiAssignmentConfig hooked = model.GetCurrentMIDIConfig();
    // Entries are indexed by channel * 130 + controller, so this is channel 1, controller 3.
    hooked.assignments[1 * 130 + 3].takeover = kTakeoverScale;
    model.StoreMIDIConfig(hooked.Name(), hooked);
    // Reset requests made on the message thread are carried out by the audio thread.
    model.SetCurrentMIDIConfig("elsewhere");
    model.SetCurrentMIDIConfig(hooked.Name());
    model.ResetTakeoverState(3, 1);

    // The guard starts only after the setup, which may allocate. Inside the loop mismatches are
    // counted instead of expected, because a failing expectation would itself allocate.
    Norvane::Test::RealTimeGuard guard;
    float applied = 0.0f;
    int mismatches = 0;
    for (int i = 0; i < 64; ++i) {
        MidiCCAssignment a;
        if (model.ResolveMidiAssignment(3, 1, a))
            model.MapControllerValue(a, 3, 1, static_cast<float>(i) / 63.0f, 0.9f, applied);
        // Controller 200 here and channel 20 below are out of range, so the refusing paths are
        // covered by the guard too.
        model.ResolveMidiAssignment(200, 1, a);
        const Norvane::WrapperLib::IMidiAssignmentTable& table = model;
        // GetEntry takes the channel before the controller, the reverse of ResolveMidiAssignment.
        if (!table.GetEntry(false, 1, 3).mAssigned || table.GetEntry(true, 1, 3).mAssigned)
            ++mismatches;
        model.ApplyMidiControllerValue(5, 20, kTakeoverHook, 0.5f, applied);
    }
    EXPECT_EQ(guard.Allocations(), 0);
    EXPECT_EQ(guard.Locks(), 0);
    EXPECT_EQ(guard.Throws(), 0);
    EXPECT_EQ(mismatches, 0);
}
