// The UI builder end to end: a fixture skin with constants, styles, an array,
// two included files, a shared message manager, actions and connections
// built into a root view hosted in a window (snapshot kept), the order of the
// builder's calls, the failures and their messages, the instrument-slot
// rules, positions written back into the skin, and the used-elements list.
#include "ImageProbes.h"
#include "MessageLoop.h"
#include "SkinTestKit.h"
#include "UIDrivers.h"

#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"
#include "LookAndFeel/GuiFramework.h"
#include "widgets/Tooltip.h"

#include "Resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Binary mode keeps the line ends as they are on disk, so a search in the text sees the file's
// real bytes. A file that cannot be opened gives an empty string.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives the place of the first matching call. A call that was not recorded gets calls.size(),
// which lies behind all recorded ones.
size_t IndexOf(const CallLog& calls, const std::string& call)
{
    return static_cast<size_t>(std::find(calls.begin(), calls.end(), call) - calls.begin());
}

// The array copies its panel for OSC = 1 to 3 and replaces the word in titles and texts as well as
// in formulas, so OscOSCPanel becomes Osc1Panel. The match keeps to upper case, which leaves the
// leading Osc alone. With PANEL_W = 148 the panels start at x = 12, 168 and 324. The message
// manager names Footer as its parent, a component that a file included further down declares.
const char* const kFixtureMain = R"xml(<?xml version="1.0" encoding="utf-8"?>
<!-- An oscillator section: three panels from an array, a filter and a footer from two included files. -->
<rootnode>
  <constants>
    <string name="SECTION" value="Oscillators"/>
    <string name="OSC" value="0"/>
    <double name="PANEL_W" value="148"/>
  </constants>
  <predefined-styles>
    <predefined-style title="panel" bg-color="ff262e38" border-color="ff4a5868" rounded-corners="1"
                      rounded-corners-size="6"/>
    <predefined-style title="caption" text-color="ffdfe6ee" fontsize="14" text-justify="l"/>
  </predefined-styles>
  <sharedcomponents>
    <messagemanager parent="Footer" x="4" y="70" w="136" h="20" fontsize="12"/>
  </sharedcomponents>
  <components x="0" y="0" w="480" h="280" bg-color="ff161b21">
    <recorder title="Header" x="0" y="0" w="480" h="40" bg-color="ff1f6f8b" text="SECTION"
              text-color="fff4f7fa" fontsize="18"/>
    <array title="Oscs">
      <replace src="OSC" from="1" to="3"/>
      <components>
        <recorder title="OscOSCPanel" x="12+(OSC-1)*(PANEL_W+8)" y="52" w="PANEL_W" h="110" predefined-style="panel">
          <label title="OscOSCCaption" x="10" y="8" w="120" h="20" predefined-style="caption" text="Osc OSC"/>
          <toggle title="OscOSCSwitch" x="10" y="70" w="40" h="24" bg-color="ff3fbf7f" rounded-corners="1"/>
        </recorder>
      </components>
    </array>
    <xmlfile_component title="FilterSection" filename="inc/filter.xml"/>
    <xmlfile_component title="FooterSection" filename="inc/footer.xml"/>
  </components>
  <actions>
    <recording_action title="Watcher"/>
    <connect title="Osc1Link" src="Osc1Switch" signal="ToggleOn" dest="Osc1Panel" slot="OpenComponentVoid"/>
    <signal_dispatcher title="OscCloser" slot_transfered="SignalAllVoid">
      <target title="Osc2Panel" slot="CloseComponentVoid"/>
      <target title="Osc3Panel" slot="CloseComponentVoid"/>
    </signal_dispatcher>
    <connect title="CloseLink" src="Osc1Switch" signal="ToggleOn" dest="OscCloser" slot="SignalAllVoid"/>
  </actions>
</rootnode>
)xml";

// Uses the styles panel and caption, which the main skin declares, next to a constant and a style
// of its own. Its components element has bounds, so the file becomes a component of its own,
// FilterSection, and the knobs' positions are relative to it.
const char* const kFixtureFilter = R"xml(<rootnode>
  <constants><string name="FILTER_TITLE" value="Filter"/></constants>
  <predefined-styles>
    <predefined-style title="knobcap" bg-color="ffd08a2e" rounded-corners="1" rounded-corners-size="14"/>
  </predefined-styles>
  <components x="12" y="172" w="300" h="96" predefined-style="panel">
    <label title="FilterCaption" x="10" y="8" w="200" h="20" predefined-style="caption" text="FILTER_TITLE"/>
    <recorder title="CutoffKnob" x="10" y="36" w="48" h="48" predefined-style="knobcap"/>
    <recorder title="ResonanceKnob" x="70" y="36" w="48" h="48" predefined-style="knobcap"/>
  </components>
  <actions><recording_action title="FilterWatcher"/></actions>
</rootnode>
)xml";

// The components element has no attributes here, so Footer goes straight into the parent and its
// position counts from the main view. Its x of 324 lines up with the third panel.
const char* const kFixtureFooter = R"xml(<rootnode>
  <components>
    <smartcomponent title="Footer" x="324" y="172" w="144" h="96" predefined-style="panel" text="Footer"
                    text-color="ff8f9bab"/>
  </components>
</rootnode>
)xml";

TEST(BuildUITest, AFixtureSkinBuildsIntoAHostedView)
{
    StartGuiFramework();
    SkinFolder folder;
    const std::string skin = folder.Write("skin/main_gui.xml", kFixtureMain);
    folder.Write("skin/inc/filter.xml", kFixtureFilter);
    folder.Write("skin/inc/footer.xml", kFixtureFooter);
    LogCapture log;
    {
        SkinTestBuilder builder;
        ASSERT_TRUE(builder.BuildUI(skin, "", true)) << builder.GetErrorText();
        juce::Component host;
        // The host and the window are declared after the builder and so are destroyed before it,
        // while the view they show still exists.
        builder.mView.AttachToHostComponent(&host);
        TestWindow window("fixture skin", host, {40, 40});

        // The names come sorted, and the list holds the root view and the message manager besides
        // the skin's own elements. FooterSection is absent, because that file builds into its
        // parent and makes no component for itself.
        const std::vector<std::string> names = {
            "CutoffKnob",  "FilterCaption", "FilterSection", "Footer",        "Header",        "Message Manager",
            "Osc1Caption", "Osc1Panel",     "Osc1Switch",    "Osc2Caption",   "Osc2Panel",     "Osc2Switch",
            "Osc3Caption", "Osc3Panel",     "Osc3Switch",    "ResonanceKnob", "View Component"};
        EXPECT_EQ(builder.GetComponentNames(), names);
        EXPECT_TRUE(log.Contains("[XML] Parse file OK. (17 Components)"));
        EXPECT_EQ(builder.mView.getWidth(), 480);
        // 12 + (2 - 1) * (148 + 8) = 168.
        EXPECT_EQ(builder.FindComponent("Osc2Panel")->getX(), 168) << "the array item's value is a number too";
        EXPECT_EQ(builder.FindComponent("Osc3Caption")->GetText(), "Osc 3");
        EXPECT_EQ(builder.FindComponent("CutoffKnob")->getParentComponent(), builder.FindComponent("FilterSection"));
        EXPECT_EQ(builder.FindComponent("Footer")->getParentComponent(), &builder.mView)
            << "a file whose components element has no attributes builds into the parent";
        EXPECT_EQ(builder.GetMessageManagerComponent()->getParentComponent(), builder.FindComponent("Footer"));
        EXPECT_NE(builder.Action("FilterWatcher"), nullptr) << "the included file's actions are built";

        // Children report loaded before their parents; every component hears
        // of the whole interface, then the actions, then the last call.
        const CallLog& calls = builder.mCalls;
        // A child comes before its parent, and siblings follow the order of the skin: the first
        // panel is finished before anything inside the second.
        EXPECT_LT(IndexOf(calls, "update:Osc1Switch"), IndexOf(calls, "update:Osc1Panel"));
        EXPECT_LT(IndexOf(calls, "update:Osc1Panel"), IndexOf(calls, "update:Osc2Switch"));
        // firstAction and firstAsync start behind the last index so that min can lower them.
        // Without a matching call they stay at calls.size().
        size_t lastInit = 0, firstAction = calls.size(), lastAction = 0, firstAsync = calls.size();
        for (size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].rfind("init:", 0) == 0)
                lastInit = i;
            if (calls[i].rfind("action:", 0) == 0) {
                firstAction = std::min(firstAction, i);
                lastAction = i;
            }
            if (calls[i].rfind("async:", 0) == 0)
                firstAsync = std::min(firstAsync, i);
        }
        EXPECT_LT(lastInit, firstAction);
        EXPECT_LT(lastAction, firstAsync);
        // One call for each recorder and toggle element: the header, three panels, two knobs and
        // three switches. The labels and the footer are plain widgets that record nothing.
        EXPECT_EQ(
            std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("init:", 0) == 0; }),
            9);
        // The knob comes from an included file read after the header, so the order of the skin
        // would put it second.
        EXPECT_LT(IndexOf(calls, "init:CutoffKnob"), IndexOf(calls, "init:Header")) << "in name order";
        EXPECT_EQ(dynamic_cast<RecordingComponent*>(builder.FindComponent("Header"))->mRootSeen, &builder.mView);

        // The connections: the switch opens its panel and closes the others.
        builder.FindComponent("Osc1Panel")->Close({});
        // Emitting the signal directly reaches both connections: one opens the first panel, the
        // other goes through OscCloser, which passes the call on to the second and third panels.
        dynamic_cast<RecordingToggle*>(builder.FindComponent("Osc1Switch"))->mToggleOn();
        EXPECT_TRUE(builder.FindComponent("Osc1Panel")->isVisible());
        EXPECT_FALSE(builder.FindComponent("Osc2Panel")->isVisible());
        EXPECT_FALSE(builder.FindComponent("Osc3Panel")->isVisible());
        // Opened again so that the snapshot below shows the three panels.
        builder.FindComponent("Osc2Panel")->Open({});
        builder.FindComponent("Osc3Panel")->Open({});

        // Gives messages still waiting in the queue time to be handled before the picture is
        // taken.
        RunDispatchLoopFor(100);
        const juce::Image snapshot = builder.mView.CreateSnapshot();
        WriteSnapshot(snapshot, "builder_fixture_skin");
        EXPECT_TRUE(Near(snapshot.getPixelAt(8, 8), juce::Colour(0xff1f6f8b), 8)) << "header";
        EXPECT_TRUE(Near(snapshot.getPixelAt(475, 275), juce::Colour(0xff161b21), 8)) << "ground";
        // The middle of the cutoff knob: section at 12, 172, plus knob at 10, 36, plus half of 48
        // is 46, 232. The switch below is found the same way: 12 + 10 + 20 = 42 and 52 + 70 + 12 =
        // 134.
        EXPECT_TRUE(Near(snapshot.getPixelAt(46, 232), juce::Colour(0xffd08a2e), 8)) << "included knob";
        EXPECT_TRUE(Near(snapshot.getPixelAt(42, 134), juce::Colour(0xff3fbf7f), 8)) << "switch";
        // The view gives up its OpenGL context while the window that hosts it is still there; both
        // are destroyed at the end of this block.
        builder.mView.DetachOpenGLContext();
    }
    StopGuiFramework();
}

// Each case: the main skin, what it includes, and the failure it ends with.
struct FailureCase {
    const char* mWhat;
    const char* mSkin;
    // Null where the skin includes nothing or names a file that must be missing; inc.xml is then
    // not written.
    const char* mIncluded;
    // A part of the expected error text. The word SKIN in it stands for the path of the skin,
    // which is known once the file has been written.
    const char* mError;
    int32_t mSlot;
};

const char* const kBox = R"( x="0" y="0" w="200" h="100")";

// Replaces each " BOX" with a set of bounds, which keeps the skins in the tables short. The search
// starts from the front again after each replacement and still ends, since the bounds do not
// contain the marker.
std::string WithBox(const std::string& text)
{
    std::string result = text;
    for (size_t at = result.find(" BOX"); at != std::string::npos; at = result.find(" BOX"))
        result.replace(at, 4, kBox);
    return result;
}

TEST(BuildUITest, FailuresEndTheBuildWithTheirMessage)
{
    // The rows cover the stages of a build: reading the file, constants and shared parts,
    // components, actions, and included files. The two rows for an unknown element show that the
    // message is indented by its depth, with "(0)" at the top and four more spaces and "(1)" one
    // level down. Two message managers give the same text as a manager beside a text tooltip. Of
    // the two broken texts, one ends in half of a four-byte sequence and the other is a lead byte
    // with nothing after it.
    const FailureCase cases[] = {
        {"too many closing brackets", "<rootnode><components BOX/></components></rootnode>", nullptr,
         "[XML] Error on parse file SKIN : expected element name", 0},
        {"no components", "<rootnode><constants/></rootnode>", nullptr, "Node (components) required not defined ", 0},
        {"no rootnode", "<skin><components BOX/></skin>", nullptr, "Node (rootnode) required not defined ", 0},
        {"message manager parent missing",
         "<rootnode><sharedcomponents><messagemanager parent=\"Nowhere\" BOX/></sharedcomponents>"
         "<components BOX/></rootnode>",
         nullptr, "Couldn't find component Nowhere (parent of messagemanager)", 0},
        {"duplicate title",
         "<rootnode><components BOX><label title=\"A\" BOX/><label title=\"A\" BOX/></components></rootnode>", nullptr,
         "Component A already found.", 0},
        {"unknown element", "<rootnode><components BOX><timesliceline title=\"T\"/></components></rootnode>", nullptr,
         "[XML] (0) Node not existing timesliceline title = T", 0},
        {"unknown element below",
         "<rootnode><components BOX><label title=\"P\" BOX><timesliceline title=\"T\"/></label></components>"
         "</rootnode>",
         nullptr, "[XML]     (1) Node not existing timesliceline title = T", 0},
        {"action titled like a component",
         "<rootnode><components BOX><label title=\"A\" BOX/></components>"
         "<actions><recording_action title=\"A\"/></actions></rootnode>",
         nullptr, "Name already used for component A.", 0},
        {"two connections of one title",
         "<rootnode><components BOX><label title=\"A\" BOX/><label title=\"B\" BOX/></components><actions>"
         "<connect title=\"L\" src=\"A\" signal=\"MouseDownVoid\" dest=\"B\" slot=\"OpenComponentVoid\"/>"
         "<connect title=\"L\" src=\"B\" signal=\"MouseDownVoid\" dest=\"A\" slot=\"OpenComponentVoid\"/>"
         "</actions></rootnode>",
         nullptr, "ComponentListener L already found.", 0},
        {"unknown action", "<rootnode><components BOX/><actions><wobbler title=\"W\"/></actions></rootnode>", nullptr,
         "Actions - Node not existing wobbler title = W", 0},
        {"both tooltip kinds",
         "<rootnode><sharedcomponents><text_tooltip/><messagemanager BOX/></sharedcomponents><components BOX/>"
         "</rootnode>",
         nullptr, "Can't have both \"text_tooltip\" and \"messagemanager\".", 0},
        {"two message managers",
         "<rootnode><sharedcomponents><messagemanager BOX/><messagemanager BOX/></sharedcomponents><components BOX/>"
         "</rootnode>",
         nullptr, "Can't have both \"text_tooltip\" and \"messagemanager\".", 0},
        {"refused shared element",
         "<rootnode><sharedcomponents><refused/></sharedcomponents><components BOX/></rootnode>", nullptr,
         "sharedcomponent - Node not existing refused", 0},
        {"included file without components",
         "<rootnode><components BOX><xmlfile_component title=\"I\" filename=\"inc.xml\"/></components></rootnode>",
         "<rootnode><constants/></rootnode>", "Node (components) required not defined ", 0},
        {"included file missing",
         "<rootnode><components BOX><xmlfile_component title=\"I\" filename=\"nowhere.xml\"/></components>"
         "</rootnode>",
         nullptr, "File not found nowhere.xml", 0},
        {"included file with children",
         "<rootnode><components BOX><xmlfile_component title=\"Inc\" filename=\"inc.xml\"><label/>"
         "</xmlfile_component></components></rootnode>",
         "<rootnode><components/></rootnode>", "XML File component Inc Should not have children", 0},
        // The framework's strings write a malformed sequence past their end.
        {"a title not well-formed UTF-8",
         "<rootnode><components BOX><label title=\"Cut\xF0\x9F\" BOX/></components></rootnode>", nullptr,
         "The skin holds a text that is not well-formed UTF-8", 0},
        {"an included text not well-formed UTF-8",
         "<rootnode><components BOX><xmlfile_component title=\"I\" filename=\"inc.xml\"/></components></rootnode>",
         "<rootnode><components BOX><label title=\"L\" text=\"\xC3\" BOX/></components></rootnode>",
         "The skin holds a text that is not well-formed UTF-8", 0},
        {"bounds beyond any screen",
         "<rootnode><components BOX><label title=\"Wide\" x=\"0\" y=\"0\" w=\"99999999\" h=\"10\" "
         "check-bounds=\"0\"/></components></rootnode>",
         nullptr, "Bounds out of range for component Wide", 0},
        {"array item without components",
         "<rootnode><components BOX><array><replace src=\"ITEM\" from=\"1\" to=\"2\"/></array></components>"
         "</rootnode>",
         nullptr, "Node (components) required not defined ", 0},
    };
    for (const FailureCase& c : cases) {
        // A folder of its own for each row, so an inc.xml from an earlier row cannot be picked up
        // by one that expects the file to be missing.
        SkinFolder folder(std::string("failure_") + c.mWhat);
        const std::string skin = folder.Write("main_gui.xml", WithBox(c.mSkin));
        if (c.mIncluded)
            folder.Write("inc.xml", WithBox(c.mIncluded));
        SkinTestBuilder builder(c.mSlot);
        // Makes the test builder turn down the shared element of this name, which the row for a
        // refused shared element relies on.
        builder.mRefusedShared = {"refused"};
        // The array row declares no constants, so the word its replace element names is put into
        // the context directly. The build can then get as far as the array's missing components
        // element.
        builder.GetContext().mConstants["ITEM"] = "0";
        LogCapture log;
        EXPECT_FALSE(builder.BuildUI(skin, "", true)) << c.mWhat;
        std::string expected = c.mError;
        const size_t at = expected.find("SKIN");
        if (at != std::string::npos)
            expected.replace(at, 4, skin);
        EXPECT_NE(builder.GetErrorText().find(expected), std::string::npos)
            << c.mWhat << ": " << builder.GetErrorText();
        // rfind with position 0 matches at the start alone, so this checks that the error text
        // begins with the common prefix and the path of the main skin, even where the failure lies
        // in an included file.
        EXPECT_EQ(builder.GetErrorText().rfind("[XML] Error on parse file " + skin + " : ", 0), 0u) << c.mWhat;
        EXPECT_TRUE(log.Contains(builder.GetErrorText())) << c.mWhat << ": the failure is logged";
    }
}

TEST(BuildUITest, MessagesAroundAFailedRead)
{
    SkinFolder folder;
    LogCapture log;
    SkinTestBuilder builder;
    const std::string missing = folder.Path("missing_gui.xml");
    // A missing file has its own message, compared in full here: it lacks the prefix that the
    // failures of a file that was read carry.
    EXPECT_FALSE(builder.BuildUI(missing, "", true));
    EXPECT_EQ(builder.GetErrorText(), "[XML] File not existing " + missing);

    // The components element closes itself, so the end tag after it is one too many. The hint
    // about brackets is looked for in the log, not in the error text.
    const std::string brackets = folder.Write("brackets_gui.xml", "<rootnode><components/></components></rootnode>");
    EXPECT_FALSE(builder.BuildUI(brackets, "", true));
    EXPECT_TRUE(log.Contains(" Error parsing the XML document, you might have too many closing brackets " + brackets));

    // An empty file exists but holds no document, and gets a different hint from the one for
    // brackets.
    const std::string empty = folder.Write("empty_gui.xml", "");
    EXPECT_FALSE(builder.BuildUI(empty, "", true));
    EXPECT_TRUE(log.Contains(" Error on opening XML document " + empty));
}

TEST(BuildUITest, WhatWasBuiltBeforeAFailureStays)
{
    SkinFolder folder;
    const std::string skin =
        folder.Write("main_gui.xml", WithBox("<rootnode><constants><int name=\"X\"/></constants>"
                                             "<components BOX><label title=\"Kept\" BOX/></components></rootnode>"));
    SkinTestBuilder builder;
    EXPECT_FALSE(builder.BuildUI(skin, "", true)) << "an unknown constant kind fails the build";
    // The return value is the sole sign of this failure: the error text stays empty, so a caller
    // must not judge a build by the text alone.
    EXPECT_TRUE(builder.GetErrorText().empty());
    EXPECT_NE(builder.FindComponent("Kept"), nullptr) << "and the components are still built";

    // The parent Nowhere does not exist, but the build gets through the components and the actions
    // before it finds that out.
    const std::string late = folder.Write(
        "late_gui.xml", WithBox("<rootnode><sharedcomponents><messagemanager parent=\"Nowhere\" BOX/></sharedcomponents>"
                                "<components BOX><label title=\"Early\" BOX/></components>"
                                "<actions><recording_action title=\"Act\"/></actions></rootnode>"));
    SkinTestBuilder second;
    EXPECT_FALSE(second.BuildUI(late, "", true));
    EXPECT_NE(second.FindComponent("Early"), nullptr);
    EXPECT_NE(second.Action("Act"), nullptr) << "the message manager's parent is looked for last";
}

TEST(BuildUITest, AnActionTitledLikeAComponentIsDeletedAtOnce)
{
    SkinFolder folder;
    const std::string skin =
        folder.Write("main_gui.xml", WithBox("<rootnode><components BOX><label title=\"A\" BOX/></components>"
                                             "<actions><recording_action title=\"A\"/></actions></rootnode>"));
    SkinTestBuilder builder;
    EXPECT_FALSE(builder.BuildUI(skin, "", false));
    // The name belongs to the label, so the action must not be found under it afterwards.
    EXPECT_EQ(builder.FindAction("A"), nullptr);
    // Exactly one deletion: none would mean that the refused action leaked, and two that it was
    // freed again later.
    EXPECT_EQ(std::count(builder.mCalls.begin(), builder.mCalls.end(), "deleted:A"), 1);
}

// A builder that counts the look-and-feel readings.
class CountingBuilder : public SkinTestBuilder {
  public:
    using SkinTestBuilder::SkinTestBuilder;
    // Counts the call and reports success without reading the element, so the empty lookandfeel in
    // the skin cannot fail the build.
    bool BuildLookAndFeelNode(XmlNode* element) override
    {
        ++mLookReads;
        return true;
    }
    int mLookReads = 0;
};

TEST(BuildUITest, InstrumentSlotsKeepTheHostOnlyPartsOut)
{
    SkinFolder folder;
    // The test's generated file, not the one the product ships.
    const ScopedResourcesFolder resources(folder.Root());
    folder.Write("gui_xml/gui-toolbar-generated.xml",
                 WithBox("<rootnode><components BOX><label title=\"GeneratedLabel\" BOX/></components>"
                         "<actions><recording_action title=\"GeneratedAction\"/></actions></rootnode>"));
    // Holds one of each part that an instrument slot treats in its own way: the look and feel, the
    // preset browser with a child, an included generated file, and connections from
    // Toolbar_Preset_Lib, a component that neither file declares.
    const std::string skin = folder.Write(
        "main_gui.xml",
        WithBox("<rootnode><lookandfeel/><components BOX>"
                "<presetbrowser title=\"Smart_preset_browser\" BOX><label title=\"Inner\" BOX/></presetbrowser>"
                "<label title=\"A\" BOX/><label title=\"D\" BOX/>"
                "<xmlfile_component title=\"Toolbar\" filename=\"gui_xml/gui-toolbar-generated.xml\"/>"
                "</components><actions>"
                "<connect title=\"Skipped\" src=\"Toolbar_Preset_Lib\" signal=\"MouseDownVoid\" dest=\"A\" "
                "slot=\"OpenComponentVoid\"/>"
                "<multi_connect title=\"Multi\" signal=\"MouseDownVoid\" slot=\"OpenComponentVoid\">"
                "<src name=\"A\"/><src name=\"Toolbar_Preset_Lib\"/><dest name=\"D\"/><dest name=\"A\"/>"
                "</multi_connect></actions></rootnode>"));

    CountingBuilder instrument(1);
    ASSERT_TRUE(instrument.BuildUI(skin, "", true)) << instrument.GetErrorText();
    EXPECT_EQ(instrument.mLookReads, 0) << "lookandfeel is the plug-in's own";
    SmartComponent* browser = instrument.FindComponent("Smart_preset_browser");
    ASSERT_NE(browser, nullptr);
    // typeid compares the exact class where a dynamic_cast would also accept a derived widget: the
    // browser's place is taken by a bare SmartComponent.
    EXPECT_EQ(typeid(*browser), typeid(SmartComponent));
    EXPECT_EQ(browser->GetChildComponentCount(), 0u);
    EXPECT_EQ(instrument.FindComponent("Inner"), nullptr) << "its children are ignored";
    // The skipped connection leaves its title in the registry with a null action behind it, so
    // code that walks mActions has to expect null values.
    EXPECT_EQ(instrument.GetContext().mActions.count("Skipped"), 1u) << "the title is still reserved";
    EXPECT_EQ(instrument.GetContext().mActions.at("Skipped"), nullptr);
    const auto connections = instrument.FindComponent("A")->GetConnections();
    // A goes to D and to A itself, which makes two pairs. The second source would add two more,
    // but it does not exist in this slot and is left out without failing the build.
    ASSERT_EQ(connections.size(), 2u) << "the first source's pairs stay";
    EXPECT_EQ(instrument.Action("GeneratedAction"), nullptr) << "a generated file's actions are skipped";
    // The skip concerns the actions alone; the components of the generated file are built as
    // usual.
    EXPECT_NE(instrument.FindComponent("GeneratedLabel"), nullptr);

    CountingBuilder product(0);
    EXPECT_FALSE(product.BuildUI(skin, "", true)) << "the browser has no widget yet in slot 0";
    // The look and feel is read once in slot 0, although the build as a whole fails.
    EXPECT_EQ(product.mLookReads, 1);
}

// Rows of the legacy product: which creator a slot gets.
TEST(BuildUITest, LegacySubstitutionsHappenInTheInstrumentSlotsOnly)
{
    SkinFolder folder;
    const std::string skin =
        folder.Write("main_gui.xml", WithBox("<rootnode><components BOX><param-eq title=\"Eq\" BOX/>"
                                             "<preset-save-popup title=\"Save\" BOX><label title=\"SaveInner\" BOX/>"
                                             "</preset-save-popup></components></rootnode>"));
    // The old creators apply when two things hold together: an instrument slot and the one product
    // name. The second row changes the slot and the third the product, and each falls back to the
    // current creators.
    const struct {
        int32_t mSlot;
        const char* mProduct;
        const char* mEq;
        bool mSaveIsWidget;
    } cases[] = {
        {2, "Vestrin", "legacy", false},
        {0, "Vestrin", "current", true},
        {2, "Other", "current", true},
    };
    for (const auto& c : cases) {
        SkinTestBuilder builder(c.mSlot);
        // Makes a creator whose component carries the tag as its text, so GetText tells afterwards
        // which creator ran. The lambda keeps the bare pointer, which is sound because the tags
        // are string literals.
        const auto tagged = [](const char* tag) {
            return [tag](const ComponentInputs& in) -> SmartComponent* {
                auto* component = new SmartComponent(in.mTitle);
                component->SetText(tag);
                return component;
            };
        };
        ComponentElementRow* eq = builder.GetComponentTable().Find("param-eq");
        ASSERT_NE(eq, nullptr);
        // One row of the table holds both creators, and the builder picks between them when it
        // meets the element. The change is made in this builder's table before the build.
        eq->mCreate = tagged("current");
        eq->mVestrinCreate = tagged("legacy");
        builder.GetComponentTable().Find("preset-save-popup")->mCreate = tagged("popup");
        ASSERT_TRUE(builder.BuildUI(skin, c.mProduct, false)) << builder.GetErrorText();
        EXPECT_EQ(builder.FindComponent("Eq")->GetText(), c.mEq) << c.mSlot << c.mProduct;
        // Where the popup is replaced its text is something other than the tag, so both sides of
        // the comparison turn false together.
        EXPECT_EQ(builder.FindComponent("Save")->GetText() == "popup", c.mSaveIsWidget) << c.mSlot << c.mProduct;
        // The children go with the widget: a label inside the popup is built when the popup itself
        // is, and ignored when it is replaced.
        EXPECT_EQ(builder.FindComponent("SaveInner") != nullptr, c.mSaveIsWidget) << c.mSlot << c.mProduct;
    }
}

TEST(BuildUITest, InstrumentResourceFoldersJoinTheSearch)
{
    SkinFolder folder;
    const std::string empty = WithBox("<rootnode><components BOX/></rootnode>");
    const std::string inData = folder.Write("data/skins/Tines/gui/tines_gui.xml", empty);
    const std::string inBundle = folder.Write("bundle/skins/Tines/gui/tines_gui.xml", empty);
    const ScopedLogThresholds thresholds("init debug\n");
    LogCapture log;
    // One builder in slot 1 builds both skins in turn, so the folders found for the first have to
    // be in the search list still after the second.
    SkinTestBuilder builder(1);
    ASSERT_TRUE(builder.BuildUI(inData, "Tines", true));
    ASSERT_TRUE(builder.BuildUI(inBundle, "Tines", true));
    // The instrument's resources lie beside the folder three levels up; outside
    // a "data" folder the copy two levels further up comes first.
    const std::string prefix = "[BuildUI Slot] Polyvault : instrument_resources_path : ";
    EXPECT_TRUE(log.Contains(prefix + folder.Path("data/skins/Tines/resources")));
    // The second skin lies in bundle/skins/Tines/gui. Two levels above its Tines folder is the
    // root of the test folder, which gives Tines/resources there.
    EXPECT_TRUE(log.Contains(prefix + folder.Path("Tines/resources")));
    const std::vector<std::string> search = Norvane::Resources::GetInstance().GetSearchFolders();
    // For the skin outside a data folder both places are added, the copy further up and the one
    // beside the skin. The entries end in a slash, which the logged paths do not. The test creates
    // none of these folders, so joining the search does not depend on their existence.
    for (const std::string& wanted : {folder.Path("data/skins/Tines/resources/"), folder.Path("Tines/resources/"),
                                      folder.Path("bundle/skins/Tines/resources/")})
        EXPECT_NE(std::find(search.begin(), search.end(), wanted), search.end()) << wanted;
}

TEST(BuildUITest, OptionsReachTheContextAndTheComponents)
{
    SkinFolder folder;
    const std::string skin =
        folder.Write("main_gui.xml", WithBox("<rootnode><components BOX><label title=\"A\" BOX/></components>"
                                             "</rootnode>"));
    SkinTestBuilder builder;
    // 6 is the bits 2 and 4 together. Going down to 2 later switches the recording off, so that
    // option hangs on the bit 4.
    builder.SetOptions(6);
    EXPECT_TRUE(builder.GetContext().mThrowOnUnknownParam);
    EXPECT_TRUE(builder.GetContext().mRecordUsedElements);
    // The whole number is handed on to the view as it is, before a skin has been built.
    EXPECT_EQ(builder.mView.mDebugFlags, 6);
    ASSERT_TRUE(builder.BuildUI(skin, "", true));
    EXPECT_EQ(builder.FindComponent("A")->mDebugFlags, 6);
    // Set after the build this time: the components that already exist must follow, not just those
    // built later.
    builder.SetOptions(2);
    EXPECT_FALSE(builder.GetContext().mRecordUsedElements);
    EXPECT_EQ(builder.FindComponent("A")->mDebugFlags, 2);
}

// Moves one listener onto every component, and off again.
TEST(BuildUITest, ComponentsListenerMovesOverTheRegistry)
{
    SkinFolder folder;
    const std::string skin = folder.Write(
        "main_gui.xml", WithBox("<rootnode><components BOX><label title=\"A\" BOX/><label title=\"B\" BOX/>"
                                "</components></rootnode>"));
    SkinTestBuilder builder;
    ASSERT_TRUE(builder.BuildUI(skin, "", true));
    // The log is declared ahead of the two actions that write into it, so it is destroyed after
    // them.
    CallLog calls;
    RecordingAction first("first", calls);
    RecordingAction second("second", calls);
    builder.SetComponentsListener(&first);
    EXPECT_TRUE(builder.FindComponent("A")->HasListener(&first));
    // The root view is part of the registry and gets the listener too, not just the components
    // named in the skin.
    EXPECT_TRUE(builder.mView.HasListener(&first));
    builder.SetComponentsListener(&second);
    // Setting a new listener takes the former one off, so a component has at most one listener
    // that came by this way.
    EXPECT_FALSE(builder.FindComponent("B")->HasListener(&first));
    EXPECT_TRUE(builder.FindComponent("B")->HasListener(&second));
    // The actions are destroyed before the builder, being declared after it. Passing null takes
    // the last one off while it still exists, so no component is left with a pointer to it.
    builder.SetComponentsListener(nullptr);
    EXPECT_FALSE(builder.FindComponent("A")->HasListener(&second));
}

TEST(BuildUITest, GetComponentNamesItsFailures)
{
    SkinFolder folder;
    const std::string skin =
        folder.Write("main_gui.xml", WithBox("<rootnode><constants><string name=\"WHO\" value=\"A\"/></constants>"
                                             "<components BOX><label title=\"A\" BOX/></components></rootnode>"));
    SkinTestBuilder builder;
    ASSERT_TRUE(builder.BuildUI(skin, "", true));
    XmlFromString xml(R"(<knob-mover component="WHO" other="Nobody"/>)");
    // The attribute's value goes through the constants first: WHO stands for A, and A is the
    // component found.
    EXPECT_EQ(builder.GetComponent(xml.Root()->first_attribute("component"), "component", "knob-mover", true),
              builder.FindComponent("A"));
    // The last argument says whether the attribute is required. Without it a missing attribute is
    // a plain null, and with it the same call throws.
    EXPECT_EQ(builder.GetComponent(nullptr, "component", "knob-mover", false), nullptr);
    EXPECT_EQ(ThrownMessage([&] { builder.GetComponent(nullptr, "component", "knob-mover", true); }),
              "Attribute (component) required not defined");
    // Here the attribute is present but names no component. The message gives the value and the
    // element, so the place can be found in the skin.
    EXPECT_EQ(
        ThrownMessage([&] { builder.GetComponent(xml.Root()->first_attribute("other"), "other", "knob-mover", true); }),
        "Widget (Nobody) not found on node knob-mover");
}

TEST(BuildUITest, TheMessageManagerLeavesTheRegistryWithItsElement)
{
    SkinFolder folder;
    const std::string with = folder.Write(
        "with_gui.xml", WithBox("<rootnode><sharedcomponents><messagemanager BOX/></sharedcomponents><components BOX>"
                                "<label title=\"Tipped\" BOX tooltip=\"Cutoff\"/></components></rootnode>"));
    const std::string without = folder.Write("without_gui.xml", WithBox("<rootnode><components BOX/></rootnode>"));
    SkinTestBuilder builder;
    ASSERT_TRUE(builder.BuildUI(with, "", true));
    ASSERT_NE(builder.FindComponent("Message Manager"), nullptr);
    // The messagemanager element names no parent, so the component goes into the root view.
    EXPECT_EQ(builder.GetMessageManagerComponent()->getParentComponent(), &builder.mView);
    auto* texts = dynamic_cast<TextTooltipManager*>(builder.GetTextTooltipManager());
    ASSERT_NE(texts, nullptr);
    // Two components come from this skin, but just the label has a tooltip attribute, and it alone
    // is recorded.
    EXPECT_EQ(texts->GetRecordedCount(), 1u);
    EXPECT_TRUE(texts->IsRecorded(builder.FindComponent("Tipped")));
    // The same builder builds a second skin without the element. The manager of the first build
    // must go from the registry and from the context, or the pointer kept there would outlive its
    // component.
    ASSERT_TRUE(builder.BuildUI(without, "", true));
    EXPECT_EQ(builder.FindComponent("Message Manager"), nullptr);
    EXPECT_EQ(builder.GetContext().mMessageManagerComponent, nullptr);
}

// Positions written back: into the element that declares the component,
// in the main skin or in a file it includes, keeping the rest of the file.
TEST(BuildUITest, SaveComponentBoundsInFileRewritesThePosition)
{
    SkinFolder folder;
    // OnlyX is placed with offset-y and has no y, while Both has the two of them. The comment and
    // the line breaks are there to show that saving keeps the rest of the file.
    const std::string skin = folder.Write(
        "main_gui.xml", "<rootnode>\n  <!-- layout -->\n  <components x=\"0\" y=\"0\" w=\"300\" h=\"200\">\n"
                        "    <label title=\"OnlyX\" x=\"10\" offset-y=\"0\" w=\"20\" h=\"20\"/>\n"
                        "    <label title=\"Both\" x=\"10\" y=\"30\" w=\"20\" h=\"20\"/>\n"
                        "    <xmlfile_component title=\"Inc\" filename=\"inc.xml\"/>\n  </components>\n</rootnode>\n");
    const std::string included =
        folder.Write("inc.xml", "<rootnode><components><label title=\"Deep\" x=\"1\" y=\"2\" w=\"20\" h=\"20\"/>"
                                "</components></rootnode>");
    SkinTestBuilder builder;
    ASSERT_TRUE(builder.BuildUI(skin, "", true)) << builder.GetErrorText();
    // This moves the widgets in memory; the files change with the save calls below.
    builder.FindComponent("OnlyX")->setTopLeftPosition(44, 55);
    builder.FindComponent("Both")->setTopLeftPosition(61, 72);
    builder.FindComponent("Deep")->setTopLeftPosition(90, 91);

    EXPECT_TRUE(builder.SaveComponentBoundsInFile(builder.FindComponent("OnlyX"), skin));
    // Saves into the file that the call before has just changed, so both new positions have to be
    // there when it is read back.
    EXPECT_TRUE(builder.SaveComponentBoundsInFile(builder.FindComponent("Both"), skin));
    const std::string text = ReadText(skin);
    EXPECT_NE(text.find("title=\"OnlyX\" x=\"44\" offset-y=\"0\""), std::string::npos) << text;
    EXPECT_EQ(text.find("y=\"55\""), std::string::npos) << "an absent y is not added";
    EXPECT_NE(text.find("title=\"Both\" x=\"61\" y=\"72\""), std::string::npos) << text;
    EXPECT_NE(text.find("<!-- layout -->"), std::string::npos) << "comments are kept";

    // The path given is still the main skin's. The builder finds Deep by going through the
    // included file, and it is that file which gets rewritten.
    EXPECT_TRUE(builder.SaveComponentBoundsInFile(builder.FindComponent("Deep"), skin));
    EXPECT_NE(ReadText(included).find("x=\"90\" y=\"91\""), std::string::npos) << ReadText(included);
    // The main skin must not gain an element for the included component.
    EXPECT_EQ(ReadText(skin).find("Deep"), std::string::npos);

    // The component is in the view but no skin file declares it, so there is nothing to rewrite
    // and the call answers false instead of throwing.
    auto* stray = new SmartComponent("Stray");
    builder.mView.AddChildComponent(stray);
    EXPECT_FALSE(builder.SaveComponentBoundsInFile(stray, skin)) << "no element of that name";
    std::error_code ec;
    std::filesystem::remove(skin, ec);
    // A folder now has the skin's name: the path exists, but no document can be read from it, and
    // the missing root element is what gets reported.
    std::filesystem::create_directory(skin, ec);
    EXPECT_EQ(ThrownMessage([&] { builder.SaveComponentBoundsInFile(builder.FindComponent("Both"), skin); }),
              "Node (rootnode) required not defined ")
        << "a skin that cannot be read";
}

TEST(BuildUITest, TheUsedElementsListIsWrittenBesideTheSkin)
{
    SkinFolder folder;
    const std::string skin = folder.Write(
        "skin/main_gui.xml",
        WithBox("<rootnode><components BOX><label title=\"A\" BOX bg-color=\"ff000000\"><graphics/></label>"
                "<smartcomponent title=\"B\" BOX/><label title=\"C\" BOX/></components>"
                "<actions><recording_action title=\"R\"/></actions></rootnode>"));
    SkinTestBuilder builder;
    builder.SetOptions(UIBuilder::kRecordUsedElements);
    LogCapture log;
    ASSERT_TRUE(builder.BuildUI(skin, "", true)) << builder.GetErrorText();
    // The name is made from the skin's own, main_gui.xml giving usedcomponents_main_gui.csv, so
    // lists of different skins in one folder do not overwrite one another.
    const std::string list = folder.Path("skin/usedcomponents_main_gui.csv");
    // The names are sorted, each once although two labels are built, and a comma follows the last
    // one too. Actions are listed among the components, and the two gradient entries are there
    // although the skin names neither.
    EXPECT_EQ(ReadText(list), "bg-gradient,fg-gradient,graphics,label,recording_action,smartcomponent,");
    EXPECT_TRUE(log.Contains("Record all used components on file " + list));

    // Where the list cannot be written beside the skin it goes to the user's data.
    std::filesystem::remove(list);
    // A folder in the list's place makes opening it for writing fail, whatever rights the user
    // running the test has.
    std::filesystem::create_directory(list);
    SkinTestBuilder again;
    again.SetOptions(UIBuilder::kRecordUsedElements);
    // The build still succeeds: a list that cannot be written beside the skin does not count as a
    // failure of the skin.
    ASSERT_TRUE(again.BuildUI(skin, "", true)) << again.GetErrorText();
    const std::string fallback =
        Norvane::Resources::GetInstance().GetProductDataFolder() + "usedcomponents_main_gui.csv";
    EXPECT_EQ(ReadText(fallback), "bg-gradient,fg-gradient,graphics,label,recording_action,smartcomponent,");
    // This file lies in the product's data folder, outside the test's own, so the test removes it
    // itself.
    std::filesystem::remove(fallback);
}

TEST(BuildUITest, OpenAboutBoxLogsWithoutAPanel)
{
    LogCapture log;
    SkinTestBuilder builder;
    // No skin has been built, so the panel cannot be found; the call has to come back normally and
    // leave a line in the log.
    builder.OpenAboutBox();
    EXPECT_TRUE(log.Contains("No component called AboutPanel"));
}

} // namespace
