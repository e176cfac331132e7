/*
 * Checks the block objects against the rules a plug-in relies on: point order, refusal when full,
 * reuse after clearing, and valid channel pointers. The parameter and event tests work on the
 * objects alone, while the process data test needs a component from the fixture to learn the bus
 * layout. Calls meant for the audio thread run inside a guard that must count no allocation.
 * Refusals are checked through both the return value and the dropped count, which clearing does
 * not reset.
 */
#include "FixtureSupport.h"
#include "RealTimeGuard.h"
#include "Vst3HostObjects.h"

#include <gtest/gtest.h>

#include <vector>

#include <pluginterfaces/vst/ivstaudioprocessor.h>

using namespace Norvane::Vst3Host;
using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// One point together with its parameter id, used for the edits as well as for the expected
// contents.
struct Point {
    ParamID id;
    int32 offset;
    ParamValue value;
};

// What the changes hold, as (id, offset, value) in queue then point order.
std::vector<Point> Contents(ParameterChanges& changes)
{
    std::vector<Point> out;
    for (int32 i = 0; i < changes.getParameterCount(); ++i) {
        IParamValueQueue* queue = changes.getParameterData(i);
        for (int32 p = 0; p < queue->getPointCount(); ++p) {
            // getPoint fills in offset and value through references; the id comes from the queue,
            // since a point does not store it.
            Point point{queue->getParameterId(), 0, 0.0};
            queue->getPoint(p, point.offset, point.value);
            out.push_back(point);
        }
    }
    return out;
}

} // namespace

TEST(ParameterChanges, QueuesFollowTheHostingSemantics)
{
    struct Case {
        const char* what;
        int32 maxParameters;
        std::vector<Point> edits;
        std::vector<Point> expected;
        // Queues that exist afterwards, used or not. One edited id among 4 prepared queues leaves
        // 4, while a third id with 2 prepared queues makes 3.
        int32 queuesAfter;
    };
    const Case cases[] = {
        {"two edits of one id share one queue", 4, {{7, 0, 0.2}, {7, 10, 0.9}}, {{7, 0, 0.2}, {7, 10, 0.9}}, 4},
        {"a point at an existing offset replaces its value", 4, {{7, 0, 0.2}, {7, 0, 0.9}}, {{7, 0, 0.9}}, 4},
        {"points are kept in sample order",
         4,
         {{3, 40, 0.4}, {3, 5, 0.1}, {3, 20, 0.2}},
         {{3, 5, 0.1}, {3, 20, 0.2}, {3, 40, 0.4}},
         4},
        {"the (n+1)th id appends a queue",
         2,
         {{1, 0, 0.1}, {2, 0, 0.2}, {3, 0, 0.3}},
         {{1, 0, 0.1}, {2, 0, 0.2}, {3, 0, 0.3}},
         3},
        {"ids keep their first queue",
         3,
         {{5, 0, 0.5}, {6, 0, 0.6}, {5, 8, 0.55}},
         {{5, 0, 0.5}, {5, 8, 0.55}, {6, 0, 0.6}},
         3},
    };
    for (const auto& c : cases) {
        // The default object is growable and starts without queues, so setMaxParameters alone
        // decides the starting number.
        ParameterChanges changes;
        changes.setMaxParameters(c.maxParameters);
        EXPECT_EQ(changes.GetQueueCount(), c.maxParameters) << c.what;
        for (const auto& e : c.edits) {
            // Starts at -1, for which getParameterData returns null, so an index left unset fails
            // the comparison below.
            int32 index = -1;
            IParamValueQueue* queue = changes.addParameterData(e.id, index);
            ASSERT_NE(queue, nullptr) << c.what;
            EXPECT_EQ(changes.getParameterData(index), queue) << c.what;
            int32 point = -1;
            EXPECT_EQ(queue->addPoint(e.offset, e.value, point), kResultOk) << c.what;
        }
        const auto got = Contents(changes);
        // Stops on a size mismatch, so that the loop does not index past the expected points.
        ASSERT_EQ(got.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].id, c.expected[i].id) << c.what << " #" << i;
            EXPECT_EQ(got[i].offset, c.expected[i].offset) << c.what << " #" << i;
            EXPECT_DOUBLE_EQ(got[i].value, c.expected[i].value) << c.what << " #" << i;
        }
        EXPECT_EQ(changes.GetQueueCount(), c.queuesAfter) << c.what;
    }
}

TEST(ParameterChanges, ClearingFreesNothingAndFullRoomRefuses)
{
    // A fixed object refuses where a growable one would append a queue, so the limit of 8
    // parameters is firm.
    ParameterChanges changes(0, ParameterChanges::kDefaultPoints, ParameterChanges::Room::kFixed);
    changes.setMaxParameters(8);
    // Each round fills all 8 queues with 5 points, 40 in total. The later rounds succeed only if
    // clearing makes both queues and points available again.
    for (int round = 0; round < 3; ++round) {
        Norvane::Test::RealTimeGuard guard;
        changes.clearQueue();
        for (ParamID id = 0; id < 8; ++id)
            for (int32 offset = 0; offset < ParameterChanges::kDefaultPoints; ++offset)
                EXPECT_TRUE(changes.Add(id, offset, 0.5));
        EXPECT_EQ(guard.Allocations(), 0) << "round " << round;
        EXPECT_EQ(guard.Locks(), 0);
    }
    // A full queue refuses its sixth point; a full fixed object a ninth id.
    EXPECT_FALSE(changes.Add(3, 99, 1.0));
    // Id 42 has no queue and all 8 are in use. Id 3 above failed differently: it has a queue, but
    // that already holds 5 points.
    EXPECT_FALSE(changes.Add(42, 0, 1.0));
    int32 index = -1;
    EXPECT_EQ(changes.addParameterData(42, index), nullptr);
    // Only the two failed Add calls count; the direct addParameterData call is refused without
    // raising the number.
    EXPECT_EQ(changes.GetDropped(), 2u);
    EXPECT_EQ(changes.getParameterCount(), 8);
    // Ids were added from 0 to 7 after the clear, so queue 3 belongs to id 3.
    IParamValueQueue* queue = changes.getParameterData(3);
    EXPECT_EQ(queue->getPointCount(), ParameterChanges::kDefaultPoints);
    int32 point = 0;
    // Still replacing an existing offset works on a full queue.
    EXPECT_EQ(queue->addPoint(2, 0.25, point), kResultOk);
    // The queue holds offsets 0 to 4 in order, so offset 2 is at index 2 and the count stays at 5.
    EXPECT_EQ(point, 2);
    // 8 equals the used count and is therefore one past the last valid index.
    EXPECT_EQ(changes.getParameterData(8), nullptr);
    EXPECT_EQ(changes.getParameterData(-1), nullptr);

    changes.setMaxParameters(2); // the used count follows
    EXPECT_EQ(changes.getParameterCount(), 2);
    EXPECT_EQ(changes.GetQueueCount(), 2);
}

TEST(EventList, AFullListRefusesAndClearKeepsItsRoom)
{
    EventList list(3, 8);
    Event e{};
    e.type = Event::kNoteOnEvent;
    for (int32 i = 0; i < 3; ++i) {
        e.sampleOffset = i * 100;
        EXPECT_EQ(list.addEvent(e), kResultOk);
    }
    // A note-on is refused by a full list; a note-off may still get in, as the next test shows.
    EXPECT_EQ(list.addEvent(e), kResultFalse);
    EXPECT_EQ(list.getEventCount(), 3);
    EXPECT_EQ(list.GetDropped(), 1u);
    Event got{};
    EXPECT_EQ(list.getEvent(3, got), kResultFalse);
    EXPECT_EQ(list.getEvent(-1, got), kResultFalse);
    // The last offset inside 64 frames is 63, so the third event moves from 200 to 63.
    list.ClampOffsets(64);
    ASSERT_EQ(list.getEvent(2, got), kResultOk);
    EXPECT_EQ(got.sampleOffset, 63);

    const uint8 bytes[6] = {0xF0, 1, 2, 3, 4, 0xF7};
    // Takes 6 of the 8 bytes, which leaves 2 and makes the second request fail.
    EXPECT_NE(list.StoreBytes(bytes, 6), nullptr);
    EXPECT_EQ(list.StoreBytes(bytes, 6), nullptr); // 12 bytes do not fit in 8
    EXPECT_EQ(list.GetDropped(), 2u);

    // From here on nothing may allocate: clearing only resets the counts, so the same event slots
    // and the same 8 bytes serve again.
    Norvane::Test::RealTimeGuard guard;
    list.clear();
    EXPECT_EQ(list.getEventCount(), 0);
    EXPECT_EQ(list.addEvent(e), kResultOk);
    EXPECT_NE(list.StoreBytes(bytes, 6), nullptr);
    EXPECT_EQ(guard.Allocations(), 0);
    EXPECT_EQ(list.GetCapacity(), 3);
}

// A full list never loses a release: a note-off takes the place of the
// latest note-on of its note (else of any note), the later events moving
// up; a note-on, or a note-off with no note-on held, is refused. Each event
// given up counts as dropped.
TEST(EventList, AFullListKeepsEveryRelease)
{
    EventList list(4);
    // Fills only the union member that fits the event type, since a note-on and a note-off keep
    // their pitch in different structures.
    const auto note = [](bool on, int16 pitch, int32 offset) {
        Event e{};
        e.type = on ? Event::kNoteOnEvent : Event::kNoteOffEvent;
        e.sampleOffset = offset;
        if (on) {
            e.noteOn.pitch = pitch;
            e.noteOn.velocity = 0.8f;
        } else {
            e.noteOff.pitch = pitch;
        }
        return e;
    };
    // Fills all four places with note-ons, pitch 60 twice, so that the choice of the latest one
    // can be seen.
    for (int16 pitch : {60, 62, 60, 64}) {
        Event e = note(true, pitch, pitch);
        ASSERT_EQ(list.addEvent(e), kResultOk);
    }
    Event on = note(true, 65, 0);
    EXPECT_EQ(list.addEvent(on), kResultFalse);
    // Removes the second 60, giving 60, 62, 64, -60. The release of 61 finds no note-on of its own
    // and takes the place of 64, the latest one left.
    Event off60 = note(false, 60, 70);
    EXPECT_EQ(list.addEvent(off60), kResultOk);
    Event off61 = note(false, 61, 71);
    EXPECT_EQ(list.addEvent(off61), kResultOk);
    const auto pitches = [&] {
        std::vector<int> got;
        for (int32 i = 0; i < list.getEventCount(); ++i) {
            Event e{};
            list.getEvent(i, e);
            // Releases are shown as negative pitches, so one list of numbers gives both kind and
            // order.
            got.push_back(e.type == Event::kNoteOnEvent ? e.noteOn.pitch : -e.noteOff.pitch);
        }
        return got;
    };
    // The second 60 gave way to its release, 64 (the latest) to 61's.
    EXPECT_EQ(pitches(), (std::vector<int>{60, 62, -60, -61}));
    // Removes the 62, leaving 60, -60, -61, -62. The release of 99 then takes the place of the
    // last note-on, the first 60.
    Event off62 = note(false, 62, 72);
    EXPECT_EQ(list.addEvent(off62), kResultOk);
    Event off99 = note(false, 99, 73);
    EXPECT_EQ(list.addEvent(off99), kResultOk);
    EXPECT_EQ(pitches(), (std::vector<int>{-60, -61, -62, -99}));
    Event offAgain = note(false, 60, 74);
    // Only releases are left, and none of them may be given up for another.
    EXPECT_EQ(list.addEvent(offAgain), kResultFalse);
    // Two refused events, the 65 and the last release of 60, plus four note-ons that were
    // replaced.
    EXPECT_EQ(list.GetDropped(), 6u);
}

TEST(HostProcessData, EveryBusChannelPointsAtAValidBuffer)
{
    // This variant has two output buses of two channels each, and it writes zeros, which the
    // processing check below relies on.
    Vst3HostTest::FixtureEnv env("twobuses,quiet");
    Vst3HostTest::FixtureInstance fixture;
    ASSERT_TRUE(fixture.Create()) << fixture.mError;

    HostProcessData data;
    ASSERT_TRUE(data.Prepare(*fixture.mComponent, 512));
    ASSERT_EQ(data.numOutputs, 2);
    ASSERT_EQ(data.numInputs, 0);
    for (int32 b = 0; b < 2; ++b)
        ASSERT_EQ(data.outputs[b].numChannels, 2);

    // The host gives three channels for four: the fourth goes to the scratch buffer.
    std::vector<float> a(512), b(512), c(512);
    float* host[3] = {a.data(), b.data(), c.data()};
    {
        Norvane::Test::RealTimeGuard guard;
        // Channels are handed out across the buses in order: a and b go to bus 0, c to the first
        // channel of bus 1.
        EXPECT_TRUE(data.AssignOutputs(host, 3, 512));
        EXPECT_EQ(guard.Allocations(), 0);
    }
    EXPECT_EQ(data.outputs[0].channelBuffers32[0], a.data());
    EXPECT_EQ(data.outputs[0].channelBuffers32[1], b.data());
    EXPECT_EQ(data.outputs[1].channelBuffers32[0], c.data());
    EXPECT_EQ(data.outputs[1].channelBuffers32[1], data.GetScratch());
    EXPECT_EQ(data.numSamples, 512);

    // No host channel at all, and a block longer than prepared.
    EXPECT_TRUE(data.AssignOutputs(nullptr, 0, 256));
    for (int32 bus = 0; bus < 2; ++bus)
        for (int32 ch = 0; ch < 2; ++ch)
            EXPECT_EQ(data.outputs[bus].channelBuffers32[ch], data.GetScratch());
    // 513 is one frame over the prepared length. The refused call changes nothing, so numSamples
    // keeps the 256 of the call before.
    EXPECT_FALSE(data.AssignOutputs(host, 3, 513));
    EXPECT_EQ(data.numSamples, 256);

    // The plug-in writes every channel it was given; nothing lands past the host's array.
    IAudioProcessor* processor = nullptr;
    ASSERT_EQ(fixture.mComponent->queryInterface(IAudioProcessor::iid, reinterpret_cast<void**>(&processor)),
              kResultOk);
    // Assigning the same size keeps the vector's storage, so host[0] still points to it. The ones
    // make the zeros written by the plug-in visible.
    a.assign(512, 1.0f);
    // Only a is provided this time, so the other three channels share the scratch buffer.
    EXPECT_TRUE(data.AssignOutputs(host, 1, 512));
    EXPECT_EQ(processor->process(data), kResultOk);
    // The last sample shows that the block was written up to its end.
    EXPECT_EQ(a[511], 0.0f);
    // Returned before the fixture's destructor unloads the module.
    processor->release();

    // Afterwards even a block of 16 frames is refused until Prepare is called again, and no stale
    // bus pointer is left behind.
    data.Unprepare();
    EXPECT_FALSE(data.IsPrepared());
    EXPECT_EQ(data.outputs, nullptr);
    EXPECT_EQ(data.numOutputs, 0);
    EXPECT_FALSE(data.AssignOutputs(host, 3, 16));
}
