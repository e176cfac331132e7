// The panel switchers: the destination panel's value-to-zone table, its
// label and buttons, and its build errors; the envelope and MSEG panel
// managers' selector scheme with their incomplete schemes and selector
// values out of range; the tabbed group's pages and variant.
#include "OperonSkinFixture.h"

#include "EnvelopePanels.h"
#include "ModDestManager.h"

#include "widgets/Button.h"

namespace {

using namespace Norvane::Test;
using Norvane::JuceNorvaneLib::Button;
using Norvane::Operon::EnvelopePanelManager;
using Norvane::Operon::EnvelopeTabbedGroup;
using Norvane::Operon::ModDestManager;
using Norvane::Operon::MsegPanelManager;

// ------------------------------------------------------------ destination panel

std::string Box(const std::string& element, const std::string& title)
{
    // The boxes may all lie on the same spot, since these tests look at visibility and button
    // states and not at the layout.
    return "<" + element + " title=\"" + title + "\" x=\"0\" y=\"0\" w=\"20\" h=\"20\"/>";
}

// Builds a complete destination panel, less the one box whose full title equals skip. "Dest_Op4"
// leaves out that button but keeps "Dest_Op4Pitch", so each error case lacks exactly one part.
std::string DestPanel(const std::string& skip = {})
{
    // The label is added directly and cannot be skipped.
    std::string children = Box("smartcomponent", "Dest_DestLabel");
    const auto add = [&](const std::string& element, const std::string& name) {
        if (name != skip)
            children += Box(element, name);
    };
    // Each operator has three buttons and three zones: its own, one for pitch, named Coarse, and
    // one for the envelope.
    for (int k = 1; k <= 6; ++k) {
        const std::string op = "Dest_Op" + std::to_string(k);
        add("button", op);
        add("button", op + "Pitch");
        add("button", op + "Env");
        add("smartcomponent", op + "ZoneComp");
        add("smartcomponent", op + "CoarseZoneComp");
        add("smartcomponent", op + "EnvZoneComp");
    }
    for (int k = 1; k <= 2; ++k) {
        add("button", "Dest_Lfo" + std::to_string(k));
        add("smartcomponent", "Dest_Lfo" + std::to_string(k) + "ZoneComp");
    }
    add("button", "Dest_Seq");
    add("smartcomponent", "Dest_SeqResZoneComp");
    // The three combo boxes stand beside the panel and not inside it; the action names them on
    // their own.
    return R"(<smartcomponent title="Dest" x="0" y="0" w="400" h="300">)" + children + "</smartcomponent>" +
           Box("smartcomponent", "Combo1") + Box("smartcomponent", "Combo2") + Box("smartcomponent", "Combo3");
}

// There are always three parameters, so a count of combos other than 3 produces the mismatch that
// one of the error cases needs.
std::string DestAction(int combos = 3)
{
    std::string children = "<maincomp title=\"Dest\"/>";
    for (int i = 1; i <= combos; ++i)
        children += "<combobox title=\"Combo" + std::to_string(i) + "\"/>";
    return "<moddestmanager title=\"Dests\">" + Params({"D1", "D2", "D3"}) + children + "</moddestmanager>";
}

class ModDestTest : public OperonSkin {
  protected:
    void SetUp() override
    {
        OperonSkin::SetUp();
        AddParameters();
    }
    void AddParameters()
    {
        std::vector<std::string> items;
        // 150 items give the destination values 0 to 149, the range that the table test covers.
        for (int i = 0; i < 150; ++i)
            items.push_back(std::to_string(i));
        for (int i = 1; i <= 3; ++i)
            mBuilder->AddDiscrete(i, "D" + std::to_string(i), items);
    }
    // Aims at the middle of the value's slot: 20 becomes 20.5 / 150, about 0.137, which cannot
    // round to 19 or 21.
    void SetDest(int combo, int value) { mBuilder->SetValue(0, combo, (static_cast<float>(value) + 0.5f) / 150.0f); }
    // Pressing a combo box makes the panel show that box's destination, so a test sets the value
    // first and presses afterwards.
    void Press(int combo)
    {
        UI::SmartComponent* box = mBuilder->FindComponent("Combo" + std::to_string(combo));
        box->mouseDown(MakeMouseEvent(*box, {5, 5}));
    }
    // A zone counts as open only if it is both visible and enabled, so a zone with just one of the
    // two is reported as closed.
    bool Shown(const std::string& name)
    {
        UI::SmartComponent* c = mBuilder->FindComponent("Dest_" + name);
        return c->isVisible() && c->isEnabled();
    }
    bool On(const std::string& name) { return Component<Button>("Dest_" + name)->GetToggleState(); }
    // Open zones and buttons that are on, e.g. "Op6Zone Op6CoarseZone | Op6 Op6Pitch".
    std::string State()
    {
        std::string zones, buttons;
        // Short names are completed on the way: "Op6Zone" gets "Comp" here and "Dest_" in Shown,
        // which gives the title "Dest_Op6ZoneComp".
        const auto zone = [&](const std::string& n) {
            if (Shown(n + "Comp"))
                zones += (zones.empty() ? "" : " ") + n;
        };
        const auto button = [&](const std::string& n) {
            if (On(n))
                buttons += (buttons.empty() ? "" : " ") + n;
        };
        // The order is fixed, operators first, then LFOs, then the sequencer, so the result can be
        // compared as plain text. With nothing open and no button on it is " | ".
        for (int k = 1; k <= 6; ++k) {
            const std::string op = "Op" + std::to_string(k);
            zone(op + "Zone");
            zone(op + "CoarseZone");
            zone(op + "EnvZone");
            button(op);
            button(op + "Pitch");
            button(op + "Env");
        }
        for (int k = 1; k <= 2; ++k) {
            zone("Lfo" + std::to_string(k) + "Zone");
            button("Lfo" + std::to_string(k));
        }
        zone("SeqResZone");
        button("Seq");
        return zones + " | " + buttons;
    }
};

TEST_F(ModDestTest, EachDestinationValueOpensItsZone)
{
    ASSERT_TRUE(Build(DestPanel(), DestAction())) << mBuilder->GetErrorText();
    // The rows sit on the edges of the ranges: 5 still opens nothing and 6 the sequencer, 14 is
    // the last plain operator zone before the pitch ones start at 15, 32 is the last pitch value
    // and 33 a plain one again, 45 to 128 are the envelope zones, and 147 upwards opens nothing. A
    // change to the mapping should show at one of these edges.
    const struct {
        int mValue;
        const char* mState;
    } table[] = {
        {0, " | "},
        {5, " | "},
        {6, "SeqResZone | Seq"},
        {8, "SeqResZone | Seq"},
        {9, "Op1Zone | Op1"},
        {14, "Op6Zone | Op6"},
        {15, "Op1Zone Op1CoarseZone | Op1 Op1Pitch"},
        {20, "Op6Zone Op6CoarseZone | Op6 Op6Pitch"},
        {32, "Op6Zone Op6CoarseZone | Op6 Op6Pitch"},
        {33, "Op1Zone | Op1"},
        {44, "Op6Zone | Op6"},
        {45, "Op1Zone Op1EnvZone | Op1 Op1Env"},
        {128, "Op6Zone Op6EnvZone | Op6 Op6Env"},
        {129, "Op1Zone | Op1"},
        {140, "Op6Zone | Op6"},
        {141, "Lfo1Zone | Lfo1"},
        {142, "Lfo2Zone | Lfo2"},
        {143, "Lfo1Zone | Lfo1"},
        {146, "Lfo2Zone | Lfo2"},
        {147, " | "},
        {149, " | "},
    };
    // The panel is not rebuilt between rows, so each row also checks that the zones and buttons of
    // the row before are closed.
    for (const auto& row : table) {
        SetDest(2, row.mValue);
        Press(2);
        EXPECT_EQ(State(), row.mState) << row.mValue;
    }
    // The label follows the combo box pressed last, not the value: the loop pressed box 2 and the
    // next press is on box 3.
    EXPECT_EQ(mBuilder->FindComponent("Dest_DestLabel")->GetText(), "DESTINATION 2");
    SetDest(3, 20);
    Press(3);
    EXPECT_EQ(mBuilder->FindComponent("Dest_DestLabel")->GetText(), "DESTINATION 3");
}

TEST_F(ModDestTest, ButtonsOpenAndCloseOneZonePerGroup)
{
    ASSERT_TRUE(Build(DestPanel(), DestAction())) << mBuilder->GetErrorText();
    auto* manager = Action<ModDestManager>("Dests");
    // The toggle state is set before the manager is told, since the manager is called by hand here
    // and takes on or off from the button.
    const auto click = [&](const std::string& name, bool on) {
        Button* b = Component<Button>("Dest_" + name);
        b->SetToggleState(on);
        manager->ButtonClicked(b);
    };
    // Value 20 opens operator 6 with its pitch zone, which gives the first click something to
    // close.
    SetDest(1, 20);
    Press(1);
    // Choosing another operator closes both zones of operator 6 and opens only the plain zone of
    // operator 3.
    click("Op3", true);
    EXPECT_EQ(State(), "Op3Zone | Op3");
    click("Op3Env", true);
    EXPECT_EQ(State(), "Op3Zone Op3EnvZone | Op3 Op3Env");
    // Pitch and envelope exclude each other within an operator: opening the one closes the other,
    // while the operator's own zone and button stay on.
    click("Op3Pitch", true);
    EXPECT_EQ(State(), "Op3Zone Op3CoarseZone | Op3 Op3Pitch");
    // Switching the pitch button off takes its zone away but leaves the operator selected.
    click("Op3Pitch", false);
    EXPECT_EQ(State(), "Op3Zone | Op3");
    // An LFO leaves the operator zones as they are; the sequencer hides both.
    click("Lfo2", true);
    EXPECT_EQ(State(), "Op3Zone Lfo2Zone | Lfo2");
    click("Seq", true);
    EXPECT_EQ(State(), "SeqResZone | Seq");
    // Choosing an LFO switches the sequencer's button off but leaves its zone open, just as it
    // does with an operator's zone.
    click("Lfo2", true);
    EXPECT_EQ(State(), "Lfo2Zone SeqResZone | Lfo2");
    // Switching the sequencer off closes its zone without touching the LFO.
    click("Seq", false);
    EXPECT_EQ(State(), "Lfo2Zone | Lfo2");
    click("Op5", true);
    EXPECT_EQ(State(), "Op5Zone Lfo2Zone | Op5");
    // Only the zone of operator 5 closes. The LFO zone stays open although its button went off
    // when Op5 was chosen, so no button is on at the end.
    click("Op5", false);
    EXPECT_EQ(State(), "Lfo2Zone | ");
}

TEST_F(ModDestTest, BadSkinsAreRefusedWithTheirMessages)
{
    // Each case departs from the working skin in one respect that decides its message. The first
    // three pass a single parameter but fail on a child element, and their messages concern that
    // child rather than the number of combo boxes.
    const struct {
        std::string mComponents;
        std::string mAction;
        const char* mError;
    } cases[] = {
        {DestPanel(), "<moddestmanager title=\"Dests\">" + Params({"D1"}) + "<maincomp/></moddestmanager>",
         "Attribute (title) required not defined"},
        {DestPanel(),
         "<moddestmanager title=\"Dests\">" + Params({"D1"}) + "<maincomp title=\"Nope\"/></moddestmanager>",
         "The ModDestManager main component Nope has not been found."},
        {DestPanel(),
         "<moddestmanager title=\"Dests\">" + Params({"D1"}) + "<combobox title=\"Nope\"/></moddestmanager>",
         "The ModDestManager combobox Nope has not been found."},
        {DestPanel(), DestAction(2), "[ModDestManager] combobox number does not match param list size"},
        {DestPanel("Dest_Op4"), DestAction(), "ModDestManager: Op Button not found."},
        {DestPanel("Dest_Op2Pitch"), DestAction(), "ModDestManager: Coarse Button not found."},
        {DestPanel("Dest_Op2Env"), DestAction(), "ModDestManager: Env Button not found."},
        {DestPanel("Dest_Op6ZoneComp"), DestAction(), "ModDestManager: Op Zone not found."},
        {DestPanel("Dest_Op1CoarseZoneComp"), DestAction(), "ModDestManager: Coarse Zone not found."},
        {DestPanel("Dest_Op1EnvZoneComp"), DestAction(), "ModDestManager: Env Zone not found."},
        {DestPanel("Dest_Lfo2"), DestAction(), "ModDestManager: Lfo Button not found."},
        {DestPanel("Dest_Lfo1ZoneComp"), DestAction(), "ModDestManager: Lfo Zone not found."},
        {DestPanel("Dest_Seq"), DestAction(), "ModDestManager: SeqRes Button not found."},
        {DestPanel("Dest_SeqResZoneComp"), DestAction(), "ModDestManager: SeqRes Zone not found."},
    };
    // A new builder for each case keeps the components and the error text of one failed build out
    // of the next.
    for (const auto& c : cases) {
        Reset();
        AddParameters();
        EXPECT_FALSE(Build(c.mComponents, c.mAction)) << c.mError;
        // The message is searched for as a part of the text, so anything the builder puts around
        // it does not matter.
        EXPECT_NE(mBuilder->GetErrorText().find(c.mError), std::string::npos) << mBuilder->GetErrorText();
    }
}

// ------------------------------------------------------------ envelope panels

std::string Panels(int count, const std::string& prefix = "P")
{
    // The titles count from zero, P0 upwards, in step with the values that pick a panel.
    std::string text;
    for (int i = 0; i < count; ++i)
        text += Box("smartcomponent", prefix + std::to_string(i));
    return text;
}

// The selector comes first and the nine candidates follow, ten names in all, which is the number
// both panel managers insist on.
std::vector<std::string> ManagerParams()
{
    std::vector<std::string> names{"Which"};
    for (int i = 1; i <= 9; ++i)
        names.push_back("C" + std::to_string(i));
    return names;
}

class EnvelopePanelTest : public OperonSkin {
  protected:
    void SetUp() override
    {
        OperonSkin::SetUp();
        AddParameters();
    }
    void AddParameters()
    {
        // Twelve items let the selector take 0, 10 and 11, values that name none of the candidates
        // 1 to 9.
        mBuilder->AddDiscrete(1, "Which", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"});
        // Each candidate has three values, one for each envelope panel.
        for (int i = 1; i <= 9; ++i)
            mBuilder->AddDiscrete(10 + i, "C" + std::to_string(i), {"a", "b", "c"});
        // Only the tabbed group uses these two; the panel managers are not given them.
        mBuilder->AddDiscrete(30, "Page", {"0", "1", "2", "3"});
        mBuilder->AddContinuous(31, "Variant");
    }
    // Middle of the slot again: candidate 3 becomes 3.5 / 12, about 0.29.
    void Select(int candidate) { mBuilder->SetValue(0, 1, (static_cast<float>(candidate) + 0.5f) / 12.0f); }
    void SetCandidate(int candidate, int value)
    {
        // Three slots, so value 2 becomes 2.5 / 3, about 0.83.
        mBuilder->SetValue(0, 10 + candidate, (static_cast<float>(value) + 0.5f) / 3.0f);
    }
    // One character per panel, "o" for visible and "-" for hidden: "-o-" means that only the
    // second of three is shown.
    std::string Open(int count, const std::string& prefix = "P")
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += mBuilder->FindComponent(prefix + std::to_string(i))->isVisible() ? "o" : "-";
        return text;
    }
};

TEST_F(EnvelopePanelTest, TheSelectedCandidateOpensOneOfThreePanels)
{
    // Set before the build, so that the first Select(1) must find value 1 already stored and open
    // the second panel at once.
    SetCandidate(1, 1);
    ASSERT_TRUE(
        Build(Panels(3), "<envelopepanelmanager title=\"Env\">" + Params(ManagerParams()) +
                             "<panel name=\"P0\"/><panel name=\"P1\"/><panel name=\"P2\"/></envelopepanelmanager>"))
        << mBuilder->GetErrorText();
    // After the build, selector value 0 is out of range: nothing switched.
    EXPECT_EQ(Open(3), "ooo");
    Select(1);
    EXPECT_EQ(Open(3), "-o-");
    Select(3);
    // Candidate 3 is selected by now, so its own change switches the panel directly, without
    // another selector write.
    SetCandidate(3, 2);
    EXPECT_EQ(Open(3), "--o");
    // Changes of candidates that are not selected must leave the open panel alone.
    for (int other : {1, 2, 4, 9}) {
        SetCandidate(other, 0);
        EXPECT_EQ(Open(3), "--o") << other;
    }
    // Selector values outside 1..9 are ignored: candidate 3 stays watched.
    for (int outside : {0, 10, 11}) {
        Select(outside);
        SetCandidate(3, 0);
        EXPECT_EQ(Open(3), "o--") << outside;
        // Puts candidate 3 back to 2, so that the next round starts with the third panel open and
        // the switch to 0 is a real change.
        SetCandidate(3, 2);
    }
    EXPECT_EQ(Action<EnvelopePanelManager>("Env")->GetSelectedCandidate(), 2);
}

TEST_F(EnvelopePanelTest, IncompleteSchemesSwitchNothing)
{
    // Each manager lacks one part: the envelope manager has two of its three panels, and the MSEG
    // manager has one panel with two preset strips. The build succeeds all the same, and the
    // components stay as the skin made them.
    ASSERT_TRUE(Build(Panels(3) + Panels(2, "S"),
                      "<envelopepanelmanager title=\"Env\">" + Params(ManagerParams()) +
                          "<panel name=\"P0\"/><panel name=\"P1\"/></envelopepanelmanager>"
                          "<msegpanelmanager title=\"Mseg\">" +
                          Params(ManagerParams()) +
                          "<panel name=\"P2\"/><presets name=\"S0\"/><presets name=\"S1\"/></msegpanelmanager>"))
        << mBuilder->GetErrorText();
    Select(2);
    // The candidate really changes, to 1 and back to 0, so the panels stay visible because the
    // scheme is incomplete and not for want of an event.
    SetCandidate(2, 1);
    SetCandidate(2, 0);
    EXPECT_EQ(Open(3), "ooo");
    EXPECT_EQ(Open(2, "S"), "oo");

    // A tabbed group with three envelopes keeps its state but switches nothing.
    Reset();
    // Reset dropped the parameters along with the old builder, so the second skin needs them added
    // again.
    AddParameters();
    ASSERT_TRUE(Build(Panels(3, "E"), "<env_tabbed_group title=\"Tabs\">" + Params({"Page", "Variant"}) +
                                          "<envelope component=\"E0\"/><envelope component=\"E1\"/>"
                                          "<envelope component=\"E2\"/></env_tabbed_group>"))
        << mBuilder->GetErrorText();
    // With four items, 0.6 is page 2. The variant at 1.0 then turns the state into 3, although no
    // envelope is switched.
    mBuilder->SetValue(0, 30, 0.6f);
    mBuilder->SetValue(0, 31, 1.0f);
    EXPECT_EQ(Open(3, "E"), "ooo");
    EXPECT_EQ(Action<EnvelopeTabbedGroup>("Tabs")->GetPageState(), 3);
}

TEST_F(EnvelopePanelTest, TheMsegManagerOpensAPanelWithItsPresetStrip)
{
    ASSERT_TRUE(Build(Panels(2) + Panels(2, "S"),
                      "<msegpanelmanager title=\"Mseg\">" + Params(ManagerParams()) +
                          "<panel name=\"P0\"/><panel name=\"P1\"/><presets name=\"S0\"/><presets name=\"S1\"/>"
                          "</msegpanelmanager>"))
        << mBuilder->GetErrorText();
    // Candidate 5 still has its initial value 0, so selecting it opens the first panel together
    // with the first strip.
    Select(5);
    EXPECT_EQ(Open(2) + Open(2, "S"), "o-o-");
    // A candidate can reach 2 while there are only two panels; the value then shows the last one,
    // index 1.
    SetCandidate(5, 2);
    EXPECT_EQ(Open(2) + Open(2, "S"), "-o-o");
    EXPECT_EQ(Action<MsegPanelManager>("Mseg")->GetShownIndex(), 1);
}

TEST_F(EnvelopePanelTest, TheTabbedGroupSharesItsLastPageBetweenTwoEnvelopes)
{
    // A fifth envelope does not make the build fail. Open looks at E0 to E3 only, so what becomes
    // of P0 is not checked here.
    ASSERT_TRUE(Build(Panels(4, "E") + Panels(1), "<env_tabbed_group title=\"Tabs\">" + Params({"Page", "Variant"}) +
                                                      "<envelope component=\"E0\"/><envelope component=\"E1\"/>"
                                                      "<envelope component=\"E2\"/><envelope component=\"E3\"/>"
                                                      "<envelope component=\"P0\"/></env_tabbed_group>"))
        << mBuilder->GetErrorText();
    // After the build: page 0.
    EXPECT_EQ(Open(4, "E"), "o---");
    // Page 1, since 0.3 * 4 is 1.2; below, 0.6 gives page 2 and 0.9 gives page 3.
    mBuilder->SetValue(0, 30, 0.3f);
    EXPECT_EQ(Open(4, "E"), "-o--");
    // The variant is set while page 1 is showing. At 0.49 it is still below one half, so page 2
    // then opens E2 and not E3.
    mBuilder->SetValue(0, 31, 0.49f);
    mBuilder->SetValue(0, 30, 0.6f);
    EXPECT_EQ(Open(4, "E"), "--o-");
    // E0 is shown by hand to tell which envelopes a change of variant touches. At 0.5 the group
    // swaps E2 for E3 and leaves E0 visible, so it does not go over the whole set again.
    mBuilder->FindComponent("E0")->setVisible(true);
    mBuilder->SetValue(0, 31, 0.5f);
    EXPECT_EQ(Open(4, "E"), "o--o");
    EXPECT_EQ(Action<EnvelopeTabbedGroup>("Tabs")->GetPageState(), 3);
    mBuilder->SetValue(0, 30, 0.9f); // page 3: nothing changes
    EXPECT_EQ(Open(4, "E"), "o--o");
}

TEST_F(EnvelopePanelTest, BadSkinsAreRefusedWithTheirMessages)
{
    // The complete parameter list lets these cases pass the count check and reach the later
    // errors.
    const std::string ten = Params(ManagerParams());
    // The cases for too many panels or presets name components that exist, so it is the count that
    // fails. "X" exists nowhere and sets off the lookup errors.
    const struct {
        std::string mAction;
        const char* mError;
    } cases[] = {
        {"<envelopepanelmanager title=\"Env\">" + Params({"Which", "C1"}) + "</envelopepanelmanager>",
         "[Envelope Panel Manager] Wrong number of parameters, expected : 10, actual : 2"},
        {"<envelopepanelmanager title=\"Env\">" + ten +
             "<panel name=\"P0\"/><panel name=\"P1\"/><panel name=\"P2\"/><panel name=\"P3\"/></envelopepanelmanager>",
         "[Envelope Panel Manager] Trying to have more than 3 panels."},
        {"<envelopepanelmanager title=\"Env\">" + ten + "<panel name=\"X\"/></envelopepanelmanager>",
         "[Env Panel Manager] Component X does not exist."},
        {"<msegpanelmanager title=\"M\">" + Params({"Which"}) + "</msegpanelmanager>",
         "[Envelope Panel Manager] Wrong number of parameters, expected : 10, actual : 1"},
        {"<msegpanelmanager title=\"M\">" + ten +
             "<panel name=\"P0\"/><panel name=\"P1\"/><panel name=\"P2\"/></msegpanelmanager>",
         "[Envelope Panel Manager] Trying to have more than 2 panels."},
        {"<msegpanelmanager title=\"M\">" + ten +
             "<presets name=\"P0\"/><presets name=\"P1\"/><presets name=\"P2\"/></msegpanelmanager>",
         "[Envelope Panel Manager] Trying to have more than 2 presets."},
        {"<msegpanelmanager title=\"M\">" + ten + "<presets name=\"X\"/></msegpanelmanager>",
         "[Mseg Panel Manager] Component X does not exist."},
        {"<env_tabbed_group title=\"T\">" + Params({"Page"}) + "</env_tabbed_group>",
         "[Envelope tabbed group] Wrong number of parameters, expected : 2, actual : 1"},
        {"<env_tabbed_group title=\"T\">" + Params({"Page", "Variant"}) +
             "<envelope component=\"X\"/></env_tabbed_group>",
         "[EnvTabbedGroup] Component X does not exist."},
    };
    for (const auto& c : cases) {
        Reset();
        AddParameters();
        // Panels(4) supplies P0 to P3, enough for the largest case, the envelope manager with four
        // panels.
        EXPECT_FALSE(Build(Panels(4), c.mAction)) << c.mError;
        EXPECT_NE(mBuilder->GetErrorText().find(c.mError), std::string::npos) << mBuilder->GetErrorText();
    }
}

} // namespace
