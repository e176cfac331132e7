/*
 * Checks that the processor's copy of the MIDI assignments stays equal to the controller's while
 * assignments are edited, configurations switched, deleted or left unset. The two are joined only
 * by the publish hook, which hands each change over as raw bytes; after the edits the tests
 * compare both sides at every position. The last test starts the hardware output from a controller
 * description, using fake ports and parameters, and shows that a description it can't use leaves
 * it without controllers instead of throwing.
 */
#include "Midi/ControllerHardwareOutput.h"
#include "Midi/ControllerMidiAssignments.h"
#include "Midi/ProcessorMidiAssignments.h"
#include "MidiTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Norvane::WrapperLib;
using Norvane::JuceNorvaneLib::kUnknownParamId;
using Norvane::JuceNorvaneLib::MidiAssignmentChange;
using Norvane::JuceNorvaneLib::MidiCCAssignment;
using Norvane::JuceNorvaneLib::MidiConfigManager;
using Norvane::JuceNorvaneLib::ParamNameResolver;
using Norvane::JuceNorvaneLib::ProcessorMidiAssignments;

namespace {

// One call of the publish hook. The tests compare these by index, so the order of sending is
// checked too.
struct Published {
    MidiAssignmentChange change;
    bool restart;
};

// Hooks that record each published change and hand it, as the data value of
// "ParamIdMidiAssignmentChanged", to the processor's copy.
ControllerMidiAssignments::Hooks LinkedTo(ProcessorMidiAssignments& processor, std::vector<Published>& published)
{
    // The hooks keep references to the processor and the list, so both must outlive the controller
    // that receives them. The tests declare them before it for that reason.
    ControllerMidiAssignments::Hooks hooks;
    hooks.mIsAssignModeOn = [] { return true; };
    hooks.mParamName = [](int id) { return "P" + std::to_string(id); };
    hooks.mPublish = [&](const MidiAssignmentChange& change, bool restart) {
        published.push_back({change, restart});
        // The processor takes untyped bytes with a size, so the struct is copied out whole and its
        // size goes along.
        uint8_t bytes[sizeof(MidiAssignmentChange)];
        std::memcpy(bytes, &change, sizeof(bytes));
        processor.ApplyMidiAssignmentChange(bytes, sizeof(bytes));
    };
    return hooks;
}

// The processor drives, from every position, what the controller's current configuration says.
void ExpectProcessorFollows(const ControllerMidiAssignments& controller, const ProcessorMidiAssignments& processor)
{
    for (uint32_t channel = 0; channel < 16; ++channel) {
        // Controllers 0 to 127 are followed by two more numbers, of which 128 is aftertouch;
        // stopping at 128 would leave both unchecked.
        for (uint32_t cc = 0; cc < 130; ++cc) {
            const MidiAssignmentEntry entry = controller.GetEntry(false, channel, cc);
            MidiCCAssignment a;
            const bool resolved = processor.ResolveMidiAssignment(static_cast<int>(cc), static_cast<int>(channel), a);
            // An entry can be assigned and still hold parameter -1. The processor must treat that
            // as nothing to drive, so it counts as unresolved here.
            ASSERT_EQ(resolved, entry.mAssigned && entry.mParam != -1) << cc << "," << channel;
            if (resolved) {
                EXPECT_EQ(a.paramId, entry.mParam) << cc << "," << channel;
                // Ranges are compared in the units of the entry, where a minimum of 0.5 is held as
                // 64.
                EXPECT_EQ(a.min, entry.mMin) << cc << "," << channel;
                EXPECT_EQ(a.max, entry.mMax) << cc << "," << channel;
                EXPECT_EQ(a.relative, entry.mRelative) << cc << "," << channel;
            }
        }
    }
}

} // namespace

// Each successful edit publishes exactly one change, and the refused one publishes none. The same
// table is then read through its interface and taken through a file.
TEST(ControllerMidiAssignments, ChangesArePublishedAndTheProcessorCopyFollows)
{
    std::vector<Published> published;
    ProcessorMidiAssignments processor;
    ControllerMidiAssignments controller(LinkedTo(processor, published));
    EXPECT_TRUE(controller.IsAftertouch(128));
    EXPECT_FALSE(controller.IsPitchBend(128));
    EXPECT_TRUE(controller.CheckMIDIAssignmentConfig(16, 130));
    EXPECT_FALSE(controller.CheckMIDIAssignmentConfig(16, 128));
    EXPECT_EQ(controller.GetMIDIAssignParamId(), 0x80000001u);
    EXPECT_EQ(controller.GetMIDIAssignmentChangedParamId(), 0x80000004u);
    EXPECT_EQ(controller.GetParamName(3), "P3");

    ASSERT_TRUE(controller.SetMIDICCAssigned(7, 3, 1));
    controller.SetMIDICCRange(0.5f, 1.0f, 3, 1);
    controller.SetMIDICCRelative(true, 3, 1);
    ASSERT_TRUE(controller.SetMIDICCAssigned(8, 4, 1));
    // Controller and channel -1 take the parameter's assignment away. Parameter 99 has none, so
    // the next call returns false and adds nothing to the list.
    ASSERT_TRUE(controller.SetMIDICCAssigned(8, -1, -1));
    EXPECT_FALSE(controller.SetMIDICCAssigned(99, -1, -1));

    // 0.5 of 127 is 63.5, stored as 64, which reads back as 64/127, about 0.504. The range change
    // carries the 0.5 it was given, while the later relative change carries the stored value.
    const float half = 64.0f * MidiConfigManager::kOneOver127;
    const struct {
        int paramId, controller, channel;
        float min, max;
        int relative;
        // Set when an assignment is made or removed, not when only its range or relative mode
        // changes.
        bool restart;
    } expected[] = {{7, 3, 1, 0.0f, 1.0f, 0, true},
                    {7, 3, 1, 0.5f, 1.0f, 0, false}, // the range as given
                    {7, 3, 1, half, 1.0f, 1, false}, // the entry's stored range
                    {8, 4, 1, 0.0f, 1.0f, 0, true},
                    {8, -1, -1, 0.0f, 1.0f, 0, true}};
    ASSERT_EQ(published.size(), std::size(expected));
    for (size_t i = 0; i < published.size(); ++i) {
        const MidiAssignmentChange& c = published[i].change;
        EXPECT_EQ(c.paramId, expected[i].paramId) << i;
        EXPECT_EQ(c.controller, expected[i].controller) << i;
        EXPECT_EQ(c.channel, expected[i].channel) << i;
        EXPECT_FLOAT_EQ(c.min, expected[i].min) << i;
        EXPECT_FLOAT_EQ(c.max, expected[i].max) << i;
        EXPECT_EQ(c.relative, expected[i].relative) << i;
        EXPECT_EQ(published[i].restart, expected[i].restart) << i;
    }

    ExpectProcessorFollows(controller, processor);

    IMidiAssignmentTable& table = controller;
    int32_t channel = -1, number = -1;
    ASSERT_TRUE(table.FindFirstAssignment(7, channel, number));
    EXPECT_EQ(number, 3);
    EXPECT_EQ(channel, 1);
    EXPECT_FALSE(table.FindFirstAssignment(8, channel, number));
    // Channel 16 and controller 130 lie just past the last valid positions; they read as
    // unassigned.
    EXPECT_FALSE(table.GetEntry(false, 16, 3).mAssigned);
    EXPECT_FALSE(table.GetEntry(false, 1, 130).mAssigned);
    float value = 0.5f;
    EXPECT_FALSE(table.ApplyControllerValue(3, 1, 1, 0.2f, value));

    const std::string path = MidiTest::ScratchFolder() + "/adapter/plugin.prefmidi.xml";
    ASSERT_TRUE(table.SaveMIDIConfigs(path));
    // Built without hooks, so loading must also work when there is nobody to publish to. The
    // stored minimum comes back as 64, so saving and loading don't shift it.
    ControllerMidiAssignments reread;
    ASSERT_TRUE(static_cast<IMidiAssignmentTable&>(reread).LoadMIDIConfigs(path));
    EXPECT_EQ(reread.GetEntry(false, 1, 3).mParam, 7);
    EXPECT_EQ(reread.GetEntry(false, 1, 3).mMin, 64);
}

TEST(ControllerMidiAssignments, SwitchingPublishesTheChangedPositionsAndTheProcessorFollows)
{
    // A and B share controller 7 and controller 20; B drops controller 10, moves its
    // parameter to controller 11, narrows controller 1 of channel 3 and gives 17 a
    // second position.
    const std::string path = MidiTest::WriteFile("adapter/switch.prefmidi.xml", R"(<rootnode>
<midiconfig name="A">
  <assignment controller="7" channel="0" paramid="17"/>
  <assignment controller="10" channel="0" paramid="18"/>
  <assignment controller="20" channel="0" paramid="21" isrelative="1"/>
  <assignment controller="1" channel="2" paramid="19" min="0.25" max="0.75"/>
</midiconfig>
<midiconfig name="B">
  <assignment controller="7" channel="0" paramid="17"/>
  <assignment controller="11" channel="0" paramid="18"/>
  <assignment controller="20" channel="0" paramid="21" isrelative="1"/>
  <assignment controller="30" channel="0" paramid="17"/>
  <assignment controller="1" channel="2" paramid="19" min="0.5" max="1"/>
</midiconfig>
<defaultmidiconfig name="A"/>
</rootnode>)");
    // Declared ahead of the controller because its hooks refer to them.
    std::vector<Published> published;
    ProcessorMidiAssignments processor;
    ControllerMidiAssignments controller(LinkedTo(processor, published));

    // Loading makes A current: its four positions reach the processor.
    ASSERT_TRUE(static_cast<IMidiAssignmentTable&>(controller).LoadMIDIConfigs(path));
    ASSERT_EQ(controller.GetCurrentMIDIConfigName(), "A");
    EXPECT_EQ(published.size(), 4u);
    ExpectProcessorFollows(controller, processor);

    const struct {
        int paramId, controller, channel;
        float min, max;
    } aToB[] = {{-1, 10, 0, 0.0f, 1.0f},
                {18, 11, 0, 0.0f, 1.0f},
                {17, 30, 0, 0.0f, 1.0f},
                {19, 1, 2, 64.0f / 127.0f, 1.0f}};
    published.clear();
    controller.SetCurrentMIDIConfig("B");
    ASSERT_EQ(published.size(), std::size(aToB));
    for (size_t i = 0; i < published.size(); ++i) {
        const MidiAssignmentChange& c = published[i].change;
        EXPECT_EQ(c.paramId, aToB[i].paramId) << i;
        EXPECT_EQ(c.controller, aToB[i].controller) << i;
        EXPECT_EQ(c.channel, aToB[i].channel) << i;
        EXPECT_FLOAT_EQ(c.min, aToB[i].min) << i;
        EXPECT_FLOAT_EQ(c.max, aToB[i].max) << i;
        EXPECT_EQ(c.relative, 0) << i;
        // The restart flag is on the last change alone, so a switch asks for one restart however
        // many positions it touches.
        EXPECT_EQ(published[i].restart, i + 1 == published.size()) << i;
    }
    ExpectProcessorFollows(controller, processor);
    MidiCCAssignment a;
    EXPECT_FALSE(processor.ResolveMidiAssignment(10, 0, a));
    ASSERT_TRUE(processor.ResolveMidiAssignment(30, 0, a));
    EXPECT_EQ(a.paramId, 17);

    // Back to A: 17 loses its second position only, its first one stays.
    published.clear();
    controller.SetCurrentMIDIConfig("A");
    // The way back has four differences as well: 10 is set, 11 and 30 are cleared, and controller
    // 1 gets its old range again.
    EXPECT_EQ(published.size(), std::size(aToB));
    ExpectProcessorFollows(controller, processor);
    // Clearing goes by position and not by parameter. Otherwise removing 17 from controller 30
    // would also take it off controller 7.
    ASSERT_TRUE(processor.ResolveMidiAssignment(7, 0, a));
    EXPECT_EQ(a.paramId, 17);
    EXPECT_FALSE(processor.ResolveMidiAssignment(30, 0, a));

    // The current configuration again: nothing differs, nothing is sent.
    published.clear();
    controller.SetCurrentMIDIConfig("A");
    EXPECT_TRUE(published.empty());

    // Deleting the current one makes the next current, and the processor follows it too.
    controller.DeleteMIDIConfig("A");
    ASSERT_EQ(controller.GetCurrentMIDIConfigName(), "B");
    EXPECT_EQ(published.size(), std::size(aToB));
    ExpectProcessorFollows(controller, processor);

    // An unknown name leaves no configuration current: every position is cleared there.
    published.clear();
    controller.SetCurrentMIDIConfig("Nowhere");
    // These are the five positions of B, which was current until now.
    EXPECT_EQ(published.size(), 5u);
    ExpectProcessorFollows(controller, processor);
}

TEST(ControllerHardwareOutput, StartsFromTheDescriptionOrRunsWithoutHardware)
{
    // Knows a single name, so the description can bind to nothing but parameter 7.
    const ParamNameResolver resolver = [](const std::string& name) { return name == "Volume" ? 7u : kUnknownParamId; };
    MidiTest::FakeParamManager params;
    params.Add(7, 0.25f);
    // Of the two described controllers only Keys has its port here. Start therefore returns Keys,
    // although the description names Pad as the default.
    auto ports = std::make_shared<MidiTest::FakeMidiPorts>(std::vector<std::string>{"Keys Out"});
    const std::string good = MidiTest::WriteFile("adapter/controllers.prefmidi.xml", R"(<rootnode>
<defaultcontroller name="Pad"/>
<controller name="Pad" midiname="Pad Out"><flags display_values="1"/></controller>
<controller name="Keys" midiname="Keys Out"><action type="set_value" version="1" param="Volume" itemid="3"/></controller>
<midiconfig name="Keys"><assignment controller="7" channel="0" param="Volume"/></midiconfig>
<defaultmidiconfig name="Pad"/>
</rootnode>)");

    ControllerMidiAssignments model;
    ControllerHardwareOutput output(&params, resolver, &model, ports);
    EXPECT_EQ(output.ParseControllerNames(good), (std::vector<std::string>{"Pad", "Keys"}));
    EXPECT_EQ(output.Start(good), "Keys");
    // The assignments follow the controller found connected: the default configuration in the file
    // is called Pad, yet Keys is current.
    EXPECT_EQ(model.GetCurrentControllerMIDIConfigName(), "Keys");
    EXPECT_EQ(model.GetEntry(true, 0, 7).mParam, 7);
    // Volume is used by the set_value action of Keys. Start leaves one listener on it, which Stop
    // has to take away again, as checked below.
    EXPECT_EQ(params.mParams.at(7).mListeners.size(), 1u);
    EXPECT_EQ(output.GetConfiguredControllerName(), "Pad") << "the default controller is selected first";
    EXPECT_TRUE(output.ShowsParameterValues());
    output.GetOutput().SelectControllerByName("Keys");
    // The flag belongs to the selected controller: Pad sets display_values and Keys has no flags.
    EXPECT_FALSE(output.ShowsParameterValues());
    output.Stop();
    EXPECT_TRUE(params.mParams.at(7).mListeners.empty());

    MidiTest::LogCapture log;
    // Has a controller but no default one, which the loader answers with an exception. The output
    // catches it in both calls, logs it and carries on empty.
    const std::string bad =
        MidiTest::WriteFile("adapter/bad.prefmidi.xml", "<rootnode><controller name=\"Pad\"/></rootnode>");
    ControllerMidiAssignments other;
    ControllerHardwareOutput broken(&params, resolver, &other, ports);
    std::vector<std::string> names;
    ASSERT_NO_THROW(names = broken.ParseControllerNames(bad));
    EXPECT_TRUE(names.empty());
    // Starts non-empty, so the comparison with "" proves that Start returned it.
    std::string started = "x";
    ASSERT_NO_THROW(started = broken.Start(bad));
    EXPECT_EQ(started, "");
    EXPECT_TRUE(broken.GetOutput().GetControllers().empty());
    EXPECT_TRUE(other.GetControllerConfigs().empty());
    EXPECT_TRUE(log.Contains("running without hardware controllers")) << log.All();
}
