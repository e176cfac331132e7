// Connections made by the skin: one source to one destination, to every
// destination whose name holds a text or to all of them, every listed source
// to every listed destination, the input and output of the discrete
// converters, and the refusals that end the build.
#include "SkinTestKit.h"

#include "DeclarativeUI/UIBuilder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// A skin of the given components ("title:element" each) and actions.
std::string Skin(const std::vector<std::string>& components, const std::string& actions)
{
    // The text before the first colon becomes the title and the rest the element, so
    // "Osc1Switch:toggle" gives a toggle element titled Osc1Switch. Without a colon, npos + 1
    // wraps to 0 and the whole text serves as both. Every component starts 40 wide and 20 high,
    // and the converter test relies on that width being changed.
    std::string text = R"(<rootnode><components x="0" y="0" w="400" h="300">)";
    for (const std::string& component : components) {
        const size_t colon = component.find(':');
        text += "<" + component.substr(colon + 1) + " title=\"" + component.substr(0, colon) +
                R"(" x="0" y="0" w="40" h="20"/>)";
    }
    return text + "</components><actions>" + actions + "</actions></rootnode>";
}

// The names of the destinations of every connection the source holds.
std::multiset<std::string> Destinations(const UIBuilder& builder, const std::string& source)
{
    // A multiset keeps duplicates, so a destination connected twice shows up twice and fails the
    // comparison. Components are tried first and actions second, and a destination that is neither
    // is left out. The source must exist, because the result of FindSignals is dereferenced
    // unchecked.
    std::multiset<std::string> names;
    for (const SignalConnection& connection : builder.FindSignals(source)->GetConnections()) {
        if (auto* component = dynamic_cast<SmartComponent*>(connection.mDestination))
            names.insert(component->getName().toStdString());
        else if (auto* action = dynamic_cast<ISmartComponentListener*>(connection.mDestination))
            names.insert(action->GetName());
    }
    return names;
}

// Both builds use the same components and the same link, and only the slot differs.
// OpenComponentVoid accepts ToggleOn and SetText doesn't, so the refusal can only come from the
// slot.
TEST(SkinConnections, ASlotOfAnotherSignatureEndsTheBuild)
{
    SkinFolder folder;
    const std::vector<std::string> components = {"Osc1Switch:toggle", "Osc1Panel:smartcomponent"};
    const auto link = [](const char* slot) {
        return std::string(R"(<connect title="Osc1Link" src="Osc1Switch" signal="ToggleOn" dest="Osc1Panel" slot=")") +
               slot + "\"/>";
    };
    SkinTestBuilder works;
    ASSERT_TRUE(works.BuildUI(folder.Write("works_gui.xml", Skin(components, link("OpenComponentVoid"))), "", false))
        << works.GetErrorText();
    EXPECT_EQ(Destinations(works, "Osc1Switch"), std::multiset<std::string>{"Osc1Panel"});
    EXPECT_EQ(works.GetContext().mActions.count("Osc1Link"), 1u) << "the title is reserved";
    // The panel is hidden first, so that its being visible afterwards proves that the signal
    // arrived.
    works.FindComponent("Osc1Panel")->setVisible(false);
    // Calling the signal member emits it directly, with no mouse or window needed.
    dynamic_cast<RecordingToggle*>(works.FindComponent("Osc1Switch"))->mToggleOn();
    EXPECT_TRUE(works.FindComponent("Osc1Panel")->isVisible());

    SkinTestBuilder refused;
    LogCapture log;
    EXPECT_FALSE(refused.BuildUI(folder.Write("refused_gui.xml", Skin(components, link("SetText"))), "", false));
    // The search is for the exact text, including the two spaces after "component", so a change of
    // spacing in the message breaks this test.
    EXPECT_NE(refused.GetErrorText().find("Cannot connect signal ToggleOn from component  (Osc1Switch) to slot "
                                          "SetText for component (Osc1Panel)"),
              std::string::npos)
        << refused.GetErrorText();
}

// "subname" matches parts of names: every component whose name holds the
// text, and the actions that hold it and already have the slot.
TEST(SkinConnections, PatternsReachEveryMatchingDestination)
{
    SkinFolder folder;
    // The names place the text at the start (Knob1, KnobCutoff) and at the end (MyKnob), and Other
    // lacks it.
    const std::vector<std::string> components = {"Trigger:toggle", "Knob1:smartcomponent", "KnobCutoff:smartcomponent",
                                                 "MyKnob:smartcomponent", "Other:smartcomponent"};
    // KnobWatcher and KnobDispatcher both hold the text "Knob" and Watcher doesn't. This separates
    // a match by name from the second condition for actions, that they have the slot.
    const std::string actions = R"(<recording_action title="KnobWatcher"/><recording_action title="Watcher"/>
        <signal_dispatcher title="KnobDispatcher" slot_transfered="SignalAllVoid">
          <target title="Other" slot="OpenComponentVoid"/></signal_dispatcher>)";
    // The extra argument carries further attributes, such as the one that turns dest from a full
    // name into a part of one.
    const auto connect = [](const char* dest, const char* extra, const char* slot) {
        return std::string(R"(<connect title="Link" src="Trigger" signal="ToggleOn" slot=")") + slot + "\" dest=\"" +
               dest + "\" " + extra + "/>";
    };

    SkinTestBuilder byPart;
    ASSERT_TRUE(byPart.BuildUI(
        folder.Write("part_gui.xml", Skin(components, actions + connect("Knob", "subname=\"1\"", "OpenComponentVoid"))),
        "", false))
        << byPart.GetErrorText();
    // KnobDispatcher is absent although its name matches, because it doesn't have the slot at this
    // point. It is passed over without failing the build.
    EXPECT_EQ(Destinations(byPart, "Trigger"),
              (std::multiset<std::string>{"Knob1", "KnobCutoff", "KnobWatcher", "MyKnob"}));
    dynamic_cast<RecordingToggle*>(byPart.FindComponent("Trigger"))->mToggleOn();
    // One emission opens the matching action exactly once, so it wasn't connected twice. Watcher
    // stays at 0, which shows that the part is looked for in the name and not the other way round.
    EXPECT_EQ(byPart.Action("KnobWatcher")->mOpens, 1);
    EXPECT_EQ(byPart.Action("Watcher")->mOpens, 0);

    SkinTestBuilder everyone;
    ASSERT_TRUE(everyone.BuildUI(
        folder.Write("all_gui.xml", Skin(components, actions + connect("*", "", "OpenComponentVoid"))), "", false))
        << everyone.GetErrorText();
    // The star also reaches the source itself and "View Component", which the skin doesn't list
    // among its components. KnobDispatcher is left out here for the same reason as above.
    EXPECT_EQ(Destinations(everyone, "Trigger"),
              (std::multiset<std::string>{"Knob1", "KnobCutoff", "KnobWatcher", "MyKnob", "Other", "Trigger",
                                          "View Component", "Watcher"}));

    SkinTestBuilder refused;
    // A wildcard doesn't skip a component whose slot has the wrong signature. The build ends, and
    // the error names the pair that didn't fit.
    EXPECT_FALSE(refused.BuildUI(
        folder.Write("refused_gui.xml", Skin(components, actions + connect("*", "", "SetText"))), "", false));
    EXPECT_NE(refused.GetErrorText().find(
                  "Cannot connect signal ToggleOn from component  (Trigger) to slot SetText for component (Knob1)"),
              std::string::npos)
        << refused.GetErrorText();
}

TEST(SkinConnections, MultiConnectPairsEverySourceWithEveryDestination)
{
    SkinFolder folder;
    const std::vector<std::string> components = {"A:smartcomponent", "B:smartcomponent", "D:smartcomponent"};
    // Sources A and B with destinations A and D give four pairs: A to A, A to D, B to A and B to
    // D. Only A to A is a self connection, so "0" removes A from the first set and never touches
    // the second. The empty row shows that leaving the attribute out means the same as "1".
    const struct {
        const char* mSelf;
        std::multiset<std::string> mFromA;
        std::multiset<std::string> mFromB;
    } cases[] = {
        {R"(self_connection="0")", {"D"}, {"A", "D"}},
        {"", {"A", "D"}, {"A", "D"}},
        {R"(self_connection="1")", {"A", "D"}, {"A", "D"}},
    };
    for (const auto& c : cases) {
        const std::string actions = std::string(R"(<multi_connect title="M" signal="MouseDownVoid" )") +
                                    R"(slot="OpenComponentVoid" )" + c.mSelf +
                                    R"(><src name="A"/><src name="B"/><dest name="A"/><dest name="D"/>)"
                                    "</multi_connect>";
        // A new builder for each case keeps the connections of one case out of the next, although
        // the file name is reused.
        SkinTestBuilder builder;
        ASSERT_TRUE(builder.BuildUI(folder.Write("multi_gui.xml", Skin(components, actions)), "", false))
            << builder.GetErrorText();
        EXPECT_EQ(Destinations(builder, "A"), c.mFromA) << c.mSelf;
        EXPECT_EQ(Destinations(builder, "B"), c.mFromB) << c.mSelf;
    }
}

// A converter's input and output are each optional, but come in pairs.
TEST(SkinConnections, ConvertersTakeTheirInputAndOutput)
{
    // The text begins with the last attribute and closes the opening tag, so it has to follow
    // directly after the other attributes. The order of the children matters: "narrow" is item 0
    // and "wide" is item 1.
    const std::string table = R"(type="string"><child string="narrow"/><child string="wide"/>)";
    const auto converter = [&](const std::string& attributes) {
        return "<discrete_signal_converter title=\"C\" " + attributes + " " + table + "</discrete_signal_converter>";
    };
    const std::vector<std::string> components = {"A:smartcomponent", "B:smartcomponent"};
    SkinFolder folder;

    // With both ends given, the converter stands between the components as a destination of A and
    // a source for B, under its own title each time.
    SkinTestBuilder both;
    ASSERT_TRUE(both.BuildUI(
        folder.Write("both_gui.xml", Skin(components, converter(R"(src="A" signal="WidthChanged" dest="B" )"
                                                                R"(slot="SetText")"))),
        "", false))
        << both.GetErrorText();
    EXPECT_EQ(Destinations(both, "A"), std::multiset<std::string>{"C"});
    EXPECT_EQ(Destinations(both, "C"), std::multiset<std::string>{"B"});
    // The width drops from 40 to 1, and the converter takes the new width as the index of an item.
    // Item 1 is "wide", which B receives as its text. The height stays at 20, so only the width
    // changes.
    both.FindComponent("A")->setSize(1, 20);
    EXPECT_EQ(both.FindComponent("B")->GetText(), "wide");

    SkinTestBuilder outputOnly;
    ASSERT_TRUE(outputOnly.BuildUI(
        folder.Write("output_gui.xml", Skin(components, converter(R"(dest="B" slot="SetText")"))), "", false))
        << outputOnly.GetErrorText();
    // Without src and signal nothing leads into the converter, yet its output is connected as
    // before.
    EXPECT_TRUE(Destinations(outputOnly, "A").empty());
    EXPECT_EQ(Destinations(outputOnly, "C"), std::multiset<std::string>{"B"});

    SkinTestBuilder unconnected;
    ASSERT_TRUE(unconnected.BuildUI(folder.Write("none_gui.xml", Skin(components, converter(""))), "", false))
        << unconnected.GetErrorText();
    // With neither end given the build still succeeds, and the converter simply holds no
    // connections.
    EXPECT_TRUE(Destinations(unconnected, "C").empty());

    // A converter over a parameter tells its receivers the current item once
    // the interface is built.
    SkinTestBuilder parameter;
    // With two items, 0.9 selects the second one. The parameter calls it "w" while the converter's
    // table says "wide", so the text found in B shows which of the two lists is used.
    parameter.AddDiscrete(3, "Width", {"n", "w"}, 0.9f);
    ASSERT_TRUE(parameter.BuildUI(
        folder.Write("param_gui.xml",
                     Skin(components, "<discrete_param_converter title=\"C\" param=\"Width\" dest=\"B\" "
                                      "slot=\"SetText\" " +
                                          table + "</discrete_param_converter>")),
        "", false))
        << parameter.GetErrorText();
    // The test emits nothing itself, so B can only have received this text during the build.
    EXPECT_EQ(parameter.FindComponent("B")->GetText(), "wide");
}

TEST(SkinConnections, FailuresNameWhatIsMissing)
{
    // Each row is a complete set of actions with one mistake, and a part of the message it must
    // give. L1 and L2 have different titles but link the same signal, slot and pair, and the
    // repeat is refused with the same message as a wrong signature. An unknown element and a src
    // without a name also share one message, which names the element found.
    const struct {
        const char* mActions;
        const char* mError;
    } cases[] = {
        {R"(<connect title="L" signal="MouseDownVoid" dest="A" slot="OpenComponentVoid"/>)",
         "Attribute (src) required not defined"},
        {R"(<connect title="L" src="A" dest="B" slot="OpenComponentVoid"/>)",
         "Attribute (signal) required not defined"},
        {R"(<connect title="L" src="Nobody" signal="MouseDownVoid" dest="A" slot="OpenComponentVoid"/>)",
         "Connector src (Nobody) not found on component or listener"},
        {R"(<connect title="L" src="A" signal="MouseDownVoid" dest="Nobody" slot="OpenComponentVoid"/>)",
         "Component dest (Nobody) not found on component or listener"},
        {R"(<connect title="L1" src="A" signal="MouseDownVoid" dest="B" slot="OpenComponentVoid"/>)"
         R"(<connect title="L2" src="A" signal="MouseDownVoid" dest="B" slot="OpenComponentVoid"/>)",
         "Cannot connect signal MouseDownVoid from component  (A) to slot OpenComponentVoid for component (B)"},
        {R"(<multi_connect title="M" slot="OpenComponentVoid"><src name="A"/><dest name="B"/></multi_connect>)",
         "Attribute (signal) required not defined"},
        {R"(<multi_connect title="M" signal="MouseDownVoid" slot="OpenComponentVoid"><src name="A"/></multi_connect>)",
         "[multi_connect] Missing sources or destinations"},
        {R"(<multi_connect title="M" signal="MouseDownVoid" slot="OpenComponentVoid"><source name="A"/>)"
         R"(<dest name="B"/></multi_connect>)",
         "[multi_connect] Unknown node source, or missing name attribute"},
        {R"(<multi_connect title="M" signal="MouseDownVoid" slot="OpenComponentVoid"><src/><dest name="B"/>)"
         R"(</multi_connect>)",
         "[multi_connect] Unknown node src, or missing name attribute"},
        {R"(<multi_connect title="M" signal="MouseDownVoid" slot="OpenComponentVoid"><src name="Nobody"/>)"
         R"(<dest name="B"/></multi_connect>)",
         "[multi_connect] Connector src (Nobody) not found on component or listener"},
        {R"(<multi_connect title="M" signal="MouseDownVoid" slot="OpenComponentVoid"><src name="A"/>)"
         R"(<dest name="Nobody"/></multi_connect>)",
         "[multi_connect] Component dest (Nobody) not found on component or listener"},
        {R"(<multi_connect title="M" signal="MouseDownVoid" slot="SetText"><src name="A"/><dest name="B"/>)"
         R"(</multi_connect>)",
         "[multi_connect] Cannot connect signal MouseDownVoid from component  (A) to slot SetText for component (B)"},
        {R"(<discrete_signal_converter title="C" type="int" src="A"/>)",
         "[discrete converter] can't have attribute src without attribute signal."},
        {R"(<discrete_signal_converter title="C" type="int" signal="WidthChanged"/>)",
         "[discrete converter] can't have attribute src without attribute signal."},
        {R"(<discrete_signal_converter title="C" type="int" slot="SetText"/>)",
         "[discrete converter] can't have attribute dest without attribute slot."},
        {R"(<discrete_signal_converter title="C" type="int" src="Nobody" signal="WidthChanged"/>)",
         "Connector src (Nobody) not found on component or listener"},
        {R"(<discrete_signal_converter title="C" type="int" src="A" signal="MouseDownVoid"/>)",
         "Cannot connect signal MouseDownVoid from component  (A) to discrete converter (C)"},
        {R"(<discrete_signal_converter title="C" type="int" dest="Nobody" slot="SetText"/>)",
         "Connector dest (Nobody) not found on component or listener"},
        {R"(<discrete_signal_converter title="C" type="int" dest="B" slot="SetText"/>)",
         "Cannot connect discrete converter (C) to slot SetText for component (B)"},
    };
    // Every row writes to the same file name and gets a new builder, so a failed build leaves
    // nothing behind for the next row.
    SkinFolder folder;
    for (const auto& c : cases) {
        SkinTestBuilder builder;
        // A and B exist in every row, so an error about a name can only concern "Nobody". The last
        // row fails because of type="int": the string converter of the previous test connects to
        // the same slot of B.
        EXPECT_FALSE(builder.BuildUI(
            folder.Write("main_gui.xml", Skin({"A:smartcomponent", "B:smartcomponent"}, c.mActions)), "", false))
            << c.mActions;
        // Only a part of the message is compared, so the builder may put more text around it. On a
        // failure both texts are printed side by side.
        EXPECT_NE(builder.GetErrorText().find(c.mError), std::string::npos)
            << c.mError << " <> " << builder.GetErrorText();
    }
}

} // namespace
