// AAX MIDI packets into VST3 events, parameter points and editor values.
#include "AAXTestHost.h"
#include "LogCapture.h"
#include "vst3/CHandleMidi.h"

#include <public.sdk/source/vst/vsteditcontroller.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Norvane::AAXShell;
using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Channel 0: controller 1 -> 11, 7 -> 17, channel pressure -> 20, pitch bend
// -> 21; channel 1: controller 1 -> 31; channel 0's program parameter 40
// with 10 steps; nothing else is assigned.
struct Mapping {
    // An entry holds the parameter id the controller drives on that channel, or -1 where nothing
    // is assigned; the first index is the channel, the second the controller number or one of the
    // named extra entries.
    int32_t mTables[kMidiChannels][kMidiTableSize];
    int32_t mProgram[kMidiChannels];
    int32_t mSteps[kMidiChannels];
    ParamRing mRing{16};

    // The arrays have no initialisers, so both loops must run before the few real assignments; an
    // entry left out would hold an indeterminate id instead of -1.
    Mapping()
    {
        for (auto& table : mTables)
            for (int32_t& id : table)
                id = -1;
        for (int c = 0; c < kMidiChannels; ++c)
            mProgram[c] = -1, mSteps[c] = 0;
        mTables[0][1] = 11;
        mTables[0][7] = 17;
        mTables[0][kChannelPressureEntry] = 20;
        mTables[0][kPitchBendEntry] = 21;
        mTables[1][1] = 31;
        mProgram[0] = 40;
        mSteps[0] = 10;
    }
    // The view points into this object and copies nothing, so the Mapping has to outlive any use
    // of it. Passing false leaves the controller tables null, which drives the converter into its
    // "channel empty" branch while the program fields stay filled.
    MidiMapping View(bool withTables = true)
    {
        MidiMapping view;
        view.mControllers = withTables ? mTables : nullptr;
        view.mProgramParam = mProgram;
        view.mProgramSteps = mSteps;
        view.mProgramRing = &mRing;
        return view;
    }
};

// Keeps the calls in arrival order without the base class's parameter lookup, so a test can check
// the order and the values with no parameters registered.
class RecordingController : public EditController {
  public:
    tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) override
    {
        mSet.emplace_back(id, value);
        return kResultOk;
    }
    std::vector<std::pair<ParamID, ParamValue>> mSet;
};

// Filled by position in the case table, which is why parameter and program rows spell out -1, 0, 0
// before they reach the value and the id. Fields a row leaves off keep these defaults.
struct Expected {
    enum Kind { kNone, kEvent, kParam, kProgram } mKind;
    int32_t mType = -1;   // event type
    int32_t mChannel = 0; // event channel
    int32_t mPitch = 0;   // event pitch
    double mValue = 0.0;  // velocity, pressure, parameter or program value
    uint32_t mId = 0;     // parameter id
    uint16_t mFlags = 0;  // event flags
};

struct Case {
    const char* mName;
    uint8_t mStatus, mData1, mData2;
    bool mImmediate;
    Expected mExpected;
};

} // namespace

TEST(MidiConversion, EachMessageKindBecomesItsVst3Form)
{
    // The low nibble of the status is the channel, so 0x93 is channel 3. Data bytes count with
    // seven bits: 0xC5 becomes pitch 0x45 and 0xFF becomes 127, hence 1.0. Pitch bend joins both
    // bytes, low one first: 0x00, 0x40 gives 0x40 * 128 = 8192, and 8192 / 16383 is slightly above
    // one half. A program is divided by its step count, 5 / 10 = 0.5, and 11 exceeds the 10 steps,
    // so it yields nothing.
    const Case cases[] = {
        {"note on full velocity", 0x90, 60, 127, false, {Expected::kEvent, Event::kNoteOnEvent, 0, 60, 1.0}},
        {"note on velocity 0 stays a note on", 0x93, 61, 0, false, {Expected::kEvent, Event::kNoteOnEvent, 3, 61, 0.0}},
        {"note off", 0x85, 64, 64, false, {Expected::kEvent, Event::kNoteOffEvent, 5, 64, 64 / 127.0}},
        {"live note",
         0x90,
         62,
         100,
         true,
         {Expected::kEvent, Event::kNoteOnEvent, 0, 62, 100 / 127.0, 0, Event::kIsLive}},
        {"poly pressure masked", 0xA2, 0xC5, 0xFF, false, {Expected::kEvent, Event::kPolyPressureEvent, 2, 0x45, 1.0}},
        {"control change", 0xB0, 1, 64, false, {Expected::kParam, -1, 0, 0, 64 / 127.0, 11}},
        {"control change other channel", 0xB1, 1, 127, false, {Expected::kParam, -1, 0, 0, 1.0, 31}},
        {"unassigned control change", 0xB0, 2, 64, false, {Expected::kNone}},
        {"channel pressure", 0xD0, 0xFF, 0, false, {Expected::kParam, -1, 0, 0, 1.0, 20}},
        {"channel pressure unassigned channel", 0xD4, 0x40, 0, false, {Expected::kNone}},
        {"pitch bend top", 0xE0, 0x7F, 0x7F, false, {Expected::kParam, -1, 0, 0, 1.0, 21}},
        {"pitch bend centre", 0xE0, 0x00, 0x40, false, {Expected::kParam, -1, 0, 0, 8192 / 16383.0, 21}},
        {"program 5 of 10 steps", 0xC0, 5, 0, false, {Expected::kProgram, -1, 0, 0, 0.5, 40}},
        {"program 10 of 10 steps", 0xC0, 10, 0, false, {Expected::kProgram, -1, 0, 0, 1.0, 40}},
        {"program above the steps", 0xC0, 11, 0, false, {Expected::kNone}},
        {"program without a parameter", 0xC1, 1, 0, false, {Expected::kNone}},
        {"system message", 0xF8, 0, 0, false, {Expected::kNone}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // Fresh objects for each row, so that a value left in a ring or list by one message cannot
        // satisfy the check of the next.
        Mapping mapping;
        CHandleMidi midi;
        Norvane::Vst3Host::EventList events(2048);
        Norvane::Vst3Host::ParameterChanges changes(64, 16, Norvane::Vst3Host::ParameterChanges::Room::kFixed);
        Norvane::AAXTest::FakeMidiNode node;
        // A timestamp other than zero, so an offset that was never carried over shows up in the
        // checks below.
        node.Add(37, c.mStatus, c.mData1, c.mData2, c.mImmediate);
        midi.PushInputMidiEvents(&node, &events, &changes, mapping.View());

        const Expected& e = c.mExpected;
        // The three counts together prove that a message lands in its one destination and nowhere
        // else: a note in the event list, a controller in the changes, a program in the mapping's
        // own ring. They are assertions because the reads further down rely on the entry being
        // there.
        ASSERT_EQ(events.getEventCount(), e.mKind == Expected::kEvent ? 1 : 0);
        ASSERT_EQ(changes.getParameterCount(), e.mKind == Expected::kParam ? 1 : 0);
        ParamRingEntry ring;
        const bool programQueued = mapping.mRing.Pop(ring);
        ASSERT_EQ(programQueued, e.mKind == Expected::kProgram);
        ParamRingEntry gui;
        const bool guiQueued = midi.GetGuiRing().Pop(gui);
        // The editor's ring takes a copy of parameter and program values, but not of notes.
        EXPECT_EQ(guiQueued, e.mKind == Expected::kParam || e.mKind == Expected::kProgram);

        if (e.mKind == Expected::kEvent) {
            Event got{};
            ASSERT_EQ(events.getEvent(0, got), kResultOk);
            EXPECT_EQ(got.type, e.mType);
            EXPECT_EQ(got.sampleOffset, 37);
            EXPECT_EQ(got.busIndex, 0);
            EXPECT_EQ(got.flags, e.mFlags);
            if (got.type == Event::kNoteOnEvent) {
                EXPECT_EQ(got.noteOn.channel, e.mChannel);
                EXPECT_EQ(got.noteOn.pitch, e.mPitch);
                // The event stores a float, so the expected double is narrowed before comparing;
                // 100 / 127.0 has no exact float form.
                EXPECT_FLOAT_EQ(got.noteOn.velocity, static_cast<float>(e.mValue));
                // In VST3 a note id of -1 means that the note carries none.
                EXPECT_EQ(got.noteOn.noteId, -1);
            } else if (got.type == Event::kNoteOffEvent) {
                EXPECT_EQ(got.noteOff.channel, e.mChannel);
                EXPECT_EQ(got.noteOff.pitch, e.mPitch);
                EXPECT_FLOAT_EQ(got.noteOff.velocity, static_cast<float>(e.mValue));
            } else {
                EXPECT_EQ(got.polyPressure.channel, e.mChannel);
                EXPECT_EQ(got.polyPressure.pitch, e.mPitch);
                EXPECT_FLOAT_EQ(got.polyPressure.pressure, static_cast<float>(e.mValue));
            }
        }
        if (e.mKind == Expected::kParam) {
            IParamValueQueue* queue = changes.getParameterData(0);
            ASSERT_NE(queue, nullptr);
            EXPECT_EQ(queue->getParameterId(), e.mId);
            ASSERT_EQ(queue->getPointCount(), 1);
            int32 offset = 0;
            ParamValue value = 0;
            queue->getPoint(0, offset, value);
            EXPECT_EQ(offset, 37);
            EXPECT_DOUBLE_EQ(value, e.mValue);
            EXPECT_EQ(gui.mId, e.mId);
            EXPECT_DOUBLE_EQ(gui.mValue, e.mValue);
        }
        if (e.mKind == Expected::kProgram) {
            EXPECT_EQ(ring.mId, e.mId);
            EXPECT_DOUBLE_EQ(ring.mValue, e.mValue);
            EXPECT_EQ(ring.mOffset, 37);
            EXPECT_EQ(gui.mId, e.mId);
        }
    }
}

// Passes no event list throughout, which the converter has to accept.
TEST(MidiConversion, ControllerFailuresAreLoggedAndChangeNothing)
{
    // Must exist before the first push, since the messages looked for are logged during the calls.
    Norvane::Test::LogCapture log;
    Mapping mapping;
    CHandleMidi midi;
    Norvane::Vst3Host::ParameterChanges changes(64, 16, Norvane::Vst3Host::ParameterChanges::Room::kFixed);
    Norvane::AAXTest::FakeMidiNode node;
    // Controller 2 is unassigned on channel 0, so its table entry is -1. The node keeps this
    // packet for the second push, where the tables themselves are missing.
    node.Add(0, 0xB0, 2, 10);
    midi.PushInputMidiEvents(&node, nullptr, &changes, mapping.View());
    EXPECT_TRUE(log.Contains("CHandleMidi::PushInputMidiEvents Param not define"));
    midi.PushInputMidiEvents(&node, nullptr, &changes, mapping.View(false));
    EXPECT_TRUE(log.Contains("CHandleMidi::PushInputMidiEvents Input Controller Event - channel empty"));
    EXPECT_EQ(changes.getParameterCount(), 0);

    // No node, or a node without packets: nothing at all.
    midi.PushInputMidiEvents(nullptr, nullptr, &changes, mapping.View());
    node.Clear();
    midi.PushInputMidiEvents(&node, nullptr, &changes, mapping.View());
    EXPECT_EQ(changes.getParameterCount(), 0);
}

TEST(MidiConversion, TheEventListCapsAndWithoutOneNotesAreDropped)
{
    Mapping mapping;
    CHandleMidi midi;
    Norvane::Vst3Host::EventList events(2048);
    Norvane::Vst3Host::ParameterChanges changes(64, 16, Norvane::Vst3Host::ParameterChanges::Room::kFixed);
    Norvane::AAXTest::FakeMidiNode node;
    // 2100 notes against room for 2048 leave 52 to be counted as dropped. The modulo keeps the
    // pitch within its seven bits.
    for (uint32_t i = 0; i < 2100; ++i)
        node.Add(i % 512, 0x90, static_cast<uint8_t>(i % 128), 100);
    midi.PushInputMidiEvents(&node, &events, &changes, mapping.View());
    EXPECT_EQ(events.getEventCount(), 2048);
    EXPECT_EQ(events.GetDropped(), 52u);

    // A plug-in without an event input: notes go nowhere, controllers still arrive.
    node.Clear();
    node.Add(3, 0x90, 60, 100);
    node.Add(4, 0xB0, 7, 127);
    midi.PushInputMidiEvents(&node, nullptr, &changes, mapping.View());
    // The earlier push held notes alone, so the single parameter here comes from controller 7 and
    // the note before it left no trace.
    ASSERT_EQ(changes.getParameterCount(), 1);
    EXPECT_EQ(changes.getParameterData(0)->getParameterId(), 17u);
}

// Controllers arrive as 7, 1, 7. The processor's changes list parameter 17 first, by arrival,
// while the editor is given 11 before 17, and 17 just once with 100 / 127 in place of the older 10
// / 127.
TEST(MidiConversion, TheEditorGetsTheLatestValueOfEachParameterInIdOrder)
{
    Mapping mapping;
    CHandleMidi midi;
    Norvane::Vst3Host::ParameterChanges changes(64, 16, Norvane::Vst3Host::ParameterChanges::Room::kFixed);
    Norvane::AAXTest::FakeMidiNode node;
    node.Add(10, 0xB0, 7, 10);
    node.Add(20, 0xB0, 1, 30);
    node.Add(30, 0xB0, 7, 100);
    midi.PushInputMidiEvents(&node, nullptr, &changes, mapping.View());

    // The processor gets both points of controller 7.
    ASSERT_EQ(changes.getParameterCount(), 2);
    IParamValueQueue* seven = changes.getParameterData(0);
    ASSERT_EQ(seven->getParameterId(), 17u);
    EXPECT_EQ(seven->getPointCount(), 2);

    RecordingController controller;
    // Also empties the ring, which the overflow count further down depends on: with these three
    // values still queued, 75 would be dropped and not 72.
    midi.TimerWakeup(&controller);
    ASSERT_EQ(controller.mSet.size(), 2u);
    EXPECT_EQ(controller.mSet[0].first, 11u);
    EXPECT_DOUBLE_EQ(controller.mSet[0].second, 30 / 127.0);
    EXPECT_EQ(controller.mSet[1].first, 17u);
    EXPECT_DOUBLE_EQ(controller.mSet[1].second, 100 / 127.0);

    // The ring holds 128 values; what does not fit is lost to the editor only.
    node.Clear();
    // The low byte wraps after i = 127, so the value tells which packet survived: the last one
    // kept gives 8319 / 16383, whereas i = 199 would give 8263 / 16383. A full ring therefore
    // refuses new values and keeps the old ones.
    for (int i = 0; i < 200; ++i)
        node.Add(static_cast<uint32_t>(i), 0xE0, static_cast<uint8_t>(i & 0x7F), 0x40);
    midi.PushInputMidiEvents(&node, nullptr, &changes, mapping.View());
    EXPECT_EQ(midi.GetGuiRing().GetDropped(), 72u);
    controller.mSet.clear();
    midi.TimerWakeup(&controller);
    // The 128 queued values share one id and collapse into a single call.
    ASSERT_EQ(controller.mSet.size(), 1u);
    EXPECT_EQ(controller.mSet[0].first, 21u);
    EXPECT_DOUBLE_EQ(controller.mSet[0].second, (0x40 * 128 + 127) / 16383.0); // the 128th value, i = 127
}
