/*
 * These tests write XML preference files into the scratch folder, load them through
 * MidiConfigManager and compare the resulting tables, names and log lines. Saving is checked both
 * on the text itself and by reading it into a second model. Loading merges into what a model
 * already holds: a configuration with a known name is replaced, the others stay, and the
 * defaultmidiconfig element selects the current one. Several tests depend on this order, for
 * instance by loading a factory file before the user's file. Controller configurations take a
 * separate load call and end up in a list of their own.
 */
#include "CException.h"
#include "Midi/MidiConfigManager.h"
#include "MidiTestSupport.h"

#include "PathTools.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Norvane::JuceNorvaneLib;
using MidiTest::LogCapture;
using MidiTest::ReadFile;
using MidiTest::WriteFile;

namespace {

// Adds the declaration and the root element and leaves the body as it is, so a test can pass
// elements that the loader has to reject.
std::string ConfigFile(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n" + body + "</rootnode>\n";
}

// Same index rule as the model's table: controller 129 on channel 15 is 15 * 130 + 129 = 2079. The
// position is not range-checked, and the returned reference lives no longer than the configuration
// passed in.
const MidiCCAssignment& At(const MidiAssignmentConfig& config, int controller, int channel)
{
    return config.assignments[channel * 130 + controller];
}

// For unassigned positions only the flag is compared. A cleared position keeps its old record in
// memory, and that record does not come back from a file, so comparing it would report differences
// that mean nothing.
bool SameAssignments(const MidiAssignmentConfig& a, const MidiAssignmentConfig& b)
{
    for (int i = 0; i < MidiAssignmentConfig::kNbAssignableControllers; ++i) {
        const MidiCCAssignment& x = a.assignments[i];
        const MidiCCAssignment& y = b.assignments[i];
        if (x.assigned != y.assigned)
            return false;
        if (x.assigned && (x.paramId != y.paramId || x.relative != y.relative || x.min != y.min || x.max != y.max ||
                           x.takeover != y.takeover))
            return false;
    }
    return true;
}

} // namespace

TEST(MidiConfigFile, SavedConfigurationsReadBackTheSame)
{
    MidiConfigManager model;
    MidiAssignmentConfig config;
    config.SetName("Default");
    model.StoreMIDIConfig("Default", config);
    model.SetCurrentMIDIConfig("Default");
    ASSERT_TRUE(model.SetMIDICCAssigned(17, 1, 0));
    // The highest position of the table together with an identifier that has bit 31 set. As a
    // signed 32-bit number 0x80000003 is -2147483645, the form expected in the text below.
    ASSERT_TRUE(model.SetMIDICCAssigned(static_cast<int>(0x80000003u), 129, 15));
    // 0.5 is stored as 64 steps of 127, so the file shows 64/127 = 0.503937 and not 0.5.
    model.SetMIDICCRange(0.5f, 1.0f, 129, 15);
    model.SetMIDICCRelative(true, 129, 15);
    // A takeover mode, as a factory or imported file gives it.
    MidiAssignmentConfig withTakeover = model.GetCurrentMIDIConfig();
    withTakeover.assignments[1].takeover = kTakeoverHook;
    // Storing under an existing name replaces that configuration and leaves it current.
    model.StoreMIDIConfig("Default", withTakeover);
    config.SetName("Live");
    model.StoreMIDIConfig("Live", config);

    const std::string path = MidiTest::ScratchFolder() + "/roundtrip/plugin.prefmidi.xml";
    // An empty second argument saves all configurations; a name saves just that one. Nothing in
    // this test creates the "roundtrip" folder, so the save has to be able to do it.
    ASSERT_TRUE(model.SaveMIDIConfigs(path, ""));
    const std::string text = ReadFile(path);
    EXPECT_NE(text.find("<?xml version=\"1.0\" encoding=\"utf-8\"?>"), std::string::npos) << text;
    EXPECT_NE(text.find("<defaultmidiconfig name=\"Default\"/>"), std::string::npos) << text;
    // The takeover attribute is written for hook; the assignment checked next has no takeover mode
    // and its element ends without the attribute.
    EXPECT_NE(text.find("<assignment controller=\"1\" channel=\"0\" paramid=\"17\" min=\"0.000000\" "
                        "max=\"1.000000\" isrelative=\"0\" takeover=\"hook\"/>"),
              std::string::npos)
        << text;
    // Internal identifiers (bit 31) are written as negative numbers.
    EXPECT_NE(text.find("<assignment controller=\"129\" channel=\"15\" paramid=\"-2147483645\" min=\"0.503937\" "
                        "max=\"1.000000\" isrelative=\"1\"/>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<midiconfig name=\"Live\"/>"), std::string::npos) << text;
    // The text goes to a temporary file first, and none may be left under this name after a
    // successful save.
    EXPECT_FALSE(boost::filesystem::exists(path + ".tmp"));

    MidiConfigManager reread;
    ASSERT_TRUE(reread.LoadMIDIConfigs(path));
    EXPECT_EQ(reread.GetCurrentMIDIConfigName(), "Default");
    // Loading adds "Empty" after the configurations from the file, although it was never saved.
    EXPECT_EQ(reread.GetMIDIConfigNames(), (std::vector<std::string>{"Default", "Live", "Empty"}));
    EXPECT_TRUE(SameAssignments(reread.GetMIDIConfig("Default"), model.GetMIDIConfig("Default")));
    EXPECT_EQ(static_cast<uint32_t>(At(reread.GetMIDIConfig("Default"), 129, 15).paramId), 0x80000003u);
    EXPECT_EQ(At(reread.GetMIDIConfig("Default"), 1, 0).takeover, kTakeoverHook);

    // Export of one configuration, and of a name nobody has.
    ASSERT_TRUE(model.SaveMIDIConfigs(path, "Live"));
    // The closing bracket in the pattern matters: a defaultmidiconfig element that still names
    // "Default" ends in "/>" and must not count as an exported configuration.
    EXPECT_EQ(ReadFile(path).find("name=\"Default\">"), std::string::npos);
    EXPECT_NE(ReadFile(path).find("<midiconfig name=\"Live\"/>"), std::string::npos);
    // Exporting an unknown name still succeeds and writes a file without any midiconfig element.
    // The leading "<" in the pattern keeps defaultmidiconfig from matching.
    ASSERT_TRUE(model.SaveMIDIConfigs(path, "nobody"));
    EXPECT_EQ(ReadFile(path).find("<midiconfig"), std::string::npos);
}

TEST(MidiConfigFile, AssignmentAttributesAreReadWithTheirDefaultsAndLimits)
{
    const std::string path = WriteFile("attributes.prefmidi.xml", ConfigFile(R"(
  <midiconfig name="A">
    <assignment controller="1" channel="0" paramid="17"/>
    <assignment controller="2" channel="0" paramid="18" min="-0.5" max="2"/>
    <assignment controller="3" channel="0" paramid="19" min="0.5"/>
    <assignment controller="4" channel="0" paramid="20" min="0.6" max="0.4"/>
    <assignment controller="5" channel="0" paramid="21" isrelative="2"/>
    <assignment controller="6" channel="0" paramid="22" isrelative="yes"/>
    <assignment controller="7" channel="1" paramid="23" isrelative="1" takeover="scale"/>
    <assignment controller="8" channel="1"/>
    <assignment controller="7" channel="1" paramid="24" takeover="legacy_relative"/>
    <assignment controller="9" channel="2" paramid="2147483651"/>
  </midiconfig>
  <defaultmidiconfig name="A"/>
)"));
    MidiConfigManager model;
    ASSERT_TRUE(model.LoadMIDIConfigs(path));
    const MidiAssignmentConfig& a = model.GetCurrentMIDIConfig();
    // Missing bounds mean 0 and 1, stored as 0 and 127, and bounds outside 0..1 are limited, so
    // -0.5 and 2 give the same pair. A minimum of 0.5 becomes 64. The words "2" and "yes" do not
    // switch relative mode on. An assignment without paramid still occupies its position, with -1
    // as its parameter. The unsigned text 2147483651 gives the same identifier as the negative
    // form that saving writes.
    const struct {
        int controller, channel, paramId, relative, min, max, takeover;
    } expected[] = {
        {1, 0, 17, 0, 0, 127, kTakeoverNone},
        {2, 0, 18, 0, 0, 127, kTakeoverNone},
        {3, 0, 19, 0, 64, 127, kTakeoverNone},
        {4, 0, 20, 0, 76, 51, kTakeoverNone},
        {5, 0, 21, 0, 0, 127, kTakeoverNone},
        {6, 0, 22, 0, 0, 127, kTakeoverNone},
        // a later assignment of the same position replaces the earlier one
        {7, 1, 24, 0, 0, 127, kTakeoverLegacyRelative},
        {8, 1, -1, 0, 0, 127, kTakeoverNone},
        {9, 2, static_cast<int>(0x80000003u), 0, 0, 127, kTakeoverNone},
    };
    for (const auto& e : expected) {
        const MidiCCAssignment& position = At(a, e.controller, e.channel);
        EXPECT_EQ(position.assigned, 1) << e.controller;
        EXPECT_EQ(position.paramId, e.paramId) << e.controller;
        EXPECT_EQ(position.relative, e.relative) << e.controller;
        EXPECT_EQ(position.min, e.min) << e.controller;
        EXPECT_EQ(position.max, e.max) << e.controller;
        EXPECT_EQ(position.takeover, e.takeover) << e.controller;
    }
}

TEST(MidiConfigFile, AssignmentsWithoutAPositionAreSkippedNotWrittenOutOfTheTable)
{
    LogCapture log;
    // The first two lack a controller or a channel, and the next three lie outside the table.
    // Controller -1 on channel 1 would compute to index 129, a real position of channel 0, so
    // checking the index alone would not catch it.
    const std::string path = WriteFile("positions.prefmidi.xml", ConfigFile(R"(
  <midiconfig name="P">
    <assignment channel="0" paramid="1"/>
    <assignment controller="1" paramid="2"/>
    <assignment controller="130" channel="0" paramid="3"/>
    <assignment controller="0" channel="16" paramid="4"/>
    <assignment controller="-1" channel="1" paramid="5"/>
    <assignment controller="12" channel="3" paramid="6"/>
  </midiconfig>
  <defaultmidiconfig name="P"/>
)"));
    MidiConfigManager model;
    // Skipped assignments do not make the load fail; the valid one after them is still read.
    ASSERT_TRUE(model.LoadMIDIConfigs(path));
    const MidiAssignmentConfig& p = model.GetCurrentMIDIConfig();
    // Counts over the whole table, so a skipped assignment that had been written to some other
    // position would show as well.
    int assigned = 0;
    for (const MidiCCAssignment& a : p.assignments)
        assigned += a.assigned;
    EXPECT_EQ(assigned, 1);
    EXPECT_EQ(At(p, 12, 3).paramId, 6);
    EXPECT_TRUE(log.Contains("Assignment skipped in configuration P")) << log.All();
}

TEST(MidiConfigFile, FailuresAreReportedAndKeepWhatWasReadBefore)
{
    // Stands in for the plugin's parameter names: "Gain" is 42, and kUnknownParamId reports any
    // other name as not found.
    const ParamNameResolver resolver = [](const std::string& name) { return name == "Gain" ? 42u : kUnknownParamId; };
    // Each body starts with a valid configuration "First" and then fails. "First" has to survive,
    // while "X", which fails on one of its assignments, must not be stored even in part.
    const struct {
        const char* name;
        std::string body;
        bool withResolver;
        const char* logged; // nullptr: nothing expected
    } cases[] = {
        {"midiconfig without name", R"(<midiconfig name="First"/><midiconfig/><defaultmidiconfig name="First"/>)",
         false, nullptr},
        {"param and paramid",
         R"(<midiconfig name="First"/><midiconfig name="X"><assignment controller="1" channel="0" paramid="3" param="Gain"/></midiconfig>)",
         true, " Can't have both 'param' and 'paramid' attributes."},
        {"param without resolver",
         R"(<midiconfig name="First"/><midiconfig name="X"><assignment controller="1" channel="0" param="Gain"/></midiconfig>)",
         false, "Can't use a param name in that context. Please use paramid instead."},
        {"unknown param",
         R"(<midiconfig name="First"/><midiconfig name="X"><assignment controller="1" channel="0" param="Nope"/></midiconfig>)",
         true, "Can't load param name Nope"},
        {"takeover word with a capital",
         R"(<midiconfig name="First"/><midiconfig name="X"><assignment controller="1" channel="0" paramid="3" takeover="Hook"/></midiconfig>)",
         false, " Unknown takeover mode : Hook"},
        {"no defaultmidiconfig", R"(<midiconfig name="First"/>)", false, "[XML] Error on parse midi config file "},
        {"defaultmidiconfig without name", R"(<midiconfig name="First"/><defaultmidiconfig/>)", false,
         "Attribute (name) required not defined"},
    };
    for (const auto& c : cases) {
        // Log and model are made anew for each case, so a message or a configuration from one case
        // cannot satisfy the checks of the next.
        LogCapture log;
        MidiConfigManager model;
        model.SetCurrentMIDIConfig("");
        const std::string path = WriteFile("failing.prefmidi.xml", ConfigFile(c.body));
        // An empty ParamNameResolver means that the caller cannot resolve names, and a "param"
        // attribute then fails the load.
        EXPECT_FALSE(model.LoadMIDIConfigs(path, false, c.withResolver ? resolver : ParamNameResolver())) << c.name;
        EXPECT_TRUE(model.HasMIDIConfig("First")) << c.name;
        EXPECT_FALSE(model.HasMIDIConfig("X")) << c.name;
        // The first case does name a default, but reading stops at the faulty element before it,
        // so the current name stays empty.
        EXPECT_EQ(model.GetCurrentMIDIConfigName(), "") << c.name;
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.logged)) << c.name << "\n" << log.All();
        }
    }

    LogCapture log;
    MidiConfigManager model;
    EXPECT_FALSE(model.LoadMIDIConfigs(MidiTest::ScratchFolder() + "/missing.prefmidi.xml"));
    EXPECT_TRUE(log.Contains(" Error on opening XML file : filename_plug_prefmidi = ")) << log.All();
    // The configuration "A" is opened but the document ends before it is closed, so the file
    // counts as unreadable and "A" is not stored.
    EXPECT_FALSE(model.LoadMIDIConfigs(WriteFile("broken.prefmidi.xml", "<rootnode><midiconfig name=\"A\">")));
    EXPECT_TRUE(log.Contains("[XML] Error on parse midi config file ")) << log.All();
    EXPECT_FALSE(model.LoadMIDIConfigs(WriteFile("otherroot.prefmidi.xml", "<other/>")));
    // One model went through all three failures. Not even "Empty" was added, so that step belongs
    // to successful loads.
    EXPECT_EQ(model.GetMIDIConfigCount(), 0);

    // Names resolve through the caller's resolver.
    const std::string named = WriteFile(
        "named.prefmidi.xml",
        ConfigFile(
            R"(<midiconfig name="N"><assignment controller="4" channel="2" param="Gain"/></midiconfig><defaultmidiconfig name="N"/>)"));
    // The earlier failures leave nothing behind that would stop the same model from loading a good
    // file.
    ASSERT_TRUE(model.LoadMIDIConfigs(named, false, resolver));
    EXPECT_EQ(At(model.GetCurrentMIDIConfig(), 4, 2).paramId, 42);
}

TEST(MidiConfigFile, TheEmptyConfigurationIsAddedOnceAndStaysEmpty)
{
    const std::string onlyDefault =
        WriteFile("onlydefault.prefmidi.xml", ConfigFile(R"(<defaultmidiconfig name=""/>)"));
    MidiConfigManager model;
    ASSERT_TRUE(model.LoadMIDIConfigs(onlyDefault));
    EXPECT_EQ(model.GetMIDIConfigNames(), std::vector<std::string>{"Empty"});
    // After the first load into a model without configurations, "Empty" is current although the
    // file names an empty default. Loading the same file again, just below, adds no second "Empty"
    // but leaves the current name empty.
    EXPECT_EQ(model.GetCurrentMIDIConfigName(), "Empty");

    ASSERT_TRUE(model.LoadMIDIConfigs(onlyDefault));
    EXPECT_EQ(model.GetMIDIConfigCount(), 1);
    EXPECT_EQ(model.GetCurrentMIDIConfigName(), "");

    const std::string filledEmpty = WriteFile(
        "filledempty.prefmidi.xml",
        ConfigFile(
            R"(<midiconfig name="Empty"><assignment controller="1" channel="0" paramid="3"/></midiconfig><defaultmidiconfig name="Empty"/>)"));
    // A file may contain a configuration called "Empty" with assignments. The load succeeds, yet
    // the assignments do not reach the table, so users can rely on "Empty" to clear everything.
    ASSERT_TRUE(model.LoadMIDIConfigs(filledEmpty));
    EXPECT_EQ(At(model.GetMIDIConfig("Empty"), 1, 0).assigned, 0);

    // Assignments learned before any configuration existed live under the empty name, and stay current.
    MidiConfigManager unnamed;
    ASSERT_TRUE(unnamed.SetMIDICCAssigned(7, 1, 0));
    const std::string saved = MidiTest::ScratchFolder() + "/unnamed.prefmidi.xml";
    ASSERT_TRUE(unnamed.SaveMIDIConfigs(saved, ""));
    MidiConfigManager reread;
    ASSERT_TRUE(reread.LoadMIDIConfigs(saved));
    // The empty name is a name like any other here: it is saved, read back and listed apart from
    // "Empty".
    EXPECT_EQ(reread.GetMIDIConfigNames(), (std::vector<std::string>{"", "Empty"}));
    EXPECT_EQ(reread.GetCurrentMIDIConfigName(), "");
    EXPECT_EQ(At(reread.GetCurrentMIDIConfig(), 1, 0).paramId, 7);
}

TEST(MidiConfigFile, TheUsersSavedDefaultReplacesTheFactoryOne)
{
    const std::string factory = WriteFile(
        "factory/plugin.prefmidi.xml",
        ConfigFile(
            R"(<midiconfig name="Default"><assignment controller="1" channel="0" paramid="5"/></midiconfig><defaultmidiconfig name="Default"/>)"));
    MidiConfigManager session;
    ASSERT_TRUE(session.LoadMIDIConfigs(factory));
    // Learned into "Default" during a session, with a takeover mode, and saved at terminate.
    ASSERT_TRUE(session.SetMIDICCAssigned(6, 2, 0));
    // A copy, so setting the takeover mode in it changes nothing in the model until it is stored
    // back under the same name.
    MidiAssignmentConfig edited = session.GetCurrentMIDIConfig();
    edited.assignments[2].takeover = kTakeoverScale;
    session.StoreMIDIConfig("Default", edited);
    const std::string saved = MidiTest::ScratchFolder() + "/tmp/plugin.prefmidi.xml";
    ASSERT_TRUE(session.SaveMIDIConfigs(saved, ""));

    MidiConfigManager next;
    // The order decides the result: both files define "Default", and the one loaded later replaces
    // the earlier one. The saved file also carries the factory assignment, because the session
    // started from it, so controller 1 keeps parameter 5.
    ASSERT_TRUE(next.LoadMIDIConfigs(factory));
    ASSERT_TRUE(next.LoadMIDIConfigs(saved));
    const MidiAssignmentConfig& d = next.GetCurrentMIDIConfig();
    EXPECT_EQ(next.GetCurrentMIDIConfigName(), "Default");
    EXPECT_EQ(At(d, 1, 0).paramId, 5);
    EXPECT_EQ(At(d, 2, 0).paramId, 6);
    EXPECT_EQ(At(d, 2, 0).takeover, kTakeoverScale);
}

TEST(MidiConfigFile, AFailedWriteLeavesTheOldFileInPlace)
{
    LogCapture log;
    MidiConfigManager model;
    // The new text cannot be written beside the file: its temporary name would
    // be longer than the file system allows.
    const std::string path = WriteFile("keep/" + std::string(245, 'p') + ".xml", "old contents");
    EXPECT_FALSE(model.SaveMIDIConfigs(path, ""));
    // The old file may be replaced only once the new text is complete, so a failure before that
    // point leaves its contents as they were.
    EXPECT_EQ(ReadFile(path), "old contents");
    EXPECT_TRUE(log.Contains(" Failed to save midi config pref on file " + path)) << log.All();
    const std::string shorter = WriteFile("keep/plugin.prefmidi.xml", "old contents");
    ASSERT_TRUE(model.SaveMIDIConfigs(shorter, ""));
    // The model has no configurations, yet saving works and writes an empty default name.
    EXPECT_NE(ReadFile(shorter).find("<defaultmidiconfig name=\"\"/>"), std::string::npos);
    // Both files lie in the same folder, so this scan finds temporary files left by the failed
    // save as well as by the successful one.
    for (const auto& entry : boost::filesystem::directory_iterator(boost::filesystem::path(shorter).parent_path()))
        EXPECT_FALSE(IsProductTemporaryName(entry.path().filename().string())) << entry.path();
}

TEST(MidiConfigFile, ControllerConfigurationsGoToTheirOwnList)
{
    const std::string path =
        WriteFile("controllers/controllers.prefmidi.xml", ConfigFile(R"(<defaultcontroller name="Pad"/>
<midiconfig name="Pad"><assignment controller="74" channel="0" paramid="9"/></midiconfig>
<midiconfig name="Default"><assignment controller="75" channel="0" paramid="10"/></midiconfig>
<defaultmidiconfig name="Pad"/>)"));
    MidiConfigManager model;
    // The user's list gets a "Default" as well, the same name as one in the controller file. If
    // the two lists were mixed, controller 75 would turn up in it below.
    MidiAssignmentConfig user;
    user.SetName("Default");
    model.StoreMIDIConfig("Default", user);
    ASSERT_TRUE(model.LoadControllerMIDIConfigs(path, ParamNameResolver()));
    // The current controller configuration is kept apart from the user's current one and has its
    // own getter.
    EXPECT_EQ(model.GetCurrentControllerMIDIConfigName(), "Pad");
    EXPECT_EQ(At(model.GetCurrentControllerMIDIConfig(), 74, 0).paramId, 9);
    EXPECT_TRUE(model.HasControllerMIDIConfig("Default"));
    EXPECT_TRUE(model.HasControllerMIDIConfig("Empty"));
    // Loading controller configurations adds "Empty" to their list only; the user's list keeps its
    // single entry.
    EXPECT_EQ(model.GetMIDIConfigNames(), std::vector<std::string>{"Default"});
    EXPECT_EQ(At(model.GetMIDIConfig("Default"), 75, 0).assigned, 0);

    const std::string without =
        WriteFile("controllers/nodefault.prefmidi.xml", ConfigFile(R"(<midiconfig name="Q"/>)"));
    // Unlike LoadMIDIConfigs, which returns false, this load reports a file without a default by
    // throwing. FAIL() returns from the test at once, so the check after the block runs only when
    // the exception was caught.
    try {
        model.LoadControllerMIDIConfigs(without, ParamNameResolver());
        FAIL() << "no exception";
    } catch (const Norvane::CException& e) {
        EXPECT_NE(std::string(e.what()).find("Failed to load controller MIDI Config on file " + without),
                  std::string::npos);
    }
    // What was read before the failure stays, as with the user's configurations.
    EXPECT_TRUE(model.HasControllerMIDIConfig("Q"));
}
