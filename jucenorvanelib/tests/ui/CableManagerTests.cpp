// The cable manager on built skins over the fake parameter layer: routing from
// the input parameters (none, hidden jacks, an item without a jack), the
// cable's reset and sag under the timer, hidden cables left alone, the three
// drag modes and their drops, the right-click menus with their ticks, enabled
// entries and writes, the enable slots, disconnection of hidden jacks, the
// skin errors, and a snapshot of a patched panel.
#include "BoundViewFixtures.h"
#include "ImageProbes.h"
#include "MessageLoop.h"
#include "ScriptedPresenter.h"
#include "SkinTestKit.h"
#include "UIDrivers.h"

#include "LookAndFeel/GuiFramework.h"
#include "widgets/CableManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Item 5 has no output jack; the "Default" jack is hidden.
const std::vector<std::string> kSources = {"Off", "Default", "LFO", "Env", "Velocity", "Spare"};
constexpr int32_t kCutoffMod = 41;
constexpr int32_t kPitchMod = 42;
constexpr int32_t kPanMod = 43;
// Six items span five steps, so Env, item 3, is written as 0.6. The divisor must stay one less
// than the size of kSources, or ValueOf and Item no longer agree with the parameters.
constexpr float kItemStep = 1.0f / 5.0f;

float ValueOf(int item)
{
    return static_cast<float>(item) * kItemStep;
}

// The defaults together give a skin that builds. A test replaces one field to change or break one
// thing, and Skin pastes the text in unchanged, so each field must be a complete piece of XML.
struct SkinOptions {
    std::string mManagerAttributes = R"(nb-inputs="3" nb-outputs="4" none-index="0")";
    // The numbers in an input sub-menu are parameter positions (0 is Cutoff Mod), while those in
    // an output sub-menu are item indexes into kSources, so 2_3_4 lists LFO, Env and Velocity.
    std::string mChildren = R"(<input-submenu title="Modulate" display-order="0_1_2"/>
      <output-submenu title="Sources" display-order="2_3_4"/>
      <output-submenu title="Other" display-order="1"/>)";
    // The order of these entries numbers the inputs, and their count has to equal nb-inputs.
    std::string mParams = R"(<multiple_params param="Cutoff Mod"/><multiple_params param="Pitch Mod"/>
      <multiple_params param="Pan Mod"/>)";
};

std::string Skin(const SkinOptions& options)
{
    // Jack titles are the manager's title plus "In n" or "Out n", counted from 1; that is how the
    // manager finds them. The jacks are 16 pixels wide, so Patch In 1 at (40, 160) has its centre
    // at (48, 168), a sum the expected cable ends rely on. Patch Out 2 names its target through
    // the SRC_LFO constant. Patch In 3 deliberately lacks a none-index, and only Patch In 1 has a
    // bypass-index.
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode>
  <constants><string name="SRC_LFO" value="LFO"/></constants>
  <predefined-styles>
    <predefined-style title="jack" w="16" h="16" bg-color="ff0f1318" border="1" border-color="ff8899aa"
                      rounded-corners="1" rounded-corners-size="8"/>
  </predefined-styles>
  <components x="0" y="0" w="420" h="220" bg-color="ff161b21">
    <cablemanager title="Patch" x="0" y="0" w="420" h="220" )" +
           options.mManagerAttributes + ">" + options.mParams + options.mChildren + R"(
      <cableinput title="Patch In 1" x="40" y="160" predefined-style="jack" param="Cutoff Mod" none-index="0"
                  bypass-index="1"/>
      <cableinput title="Patch In 2" x="120" y="160" predefined-style="jack" param="Pitch Mod" none-index="0"/>
      <cableinput title="Patch In 3" x="200" y="160" predefined-style="jack" param="Pan Mod"/>
      <cableoutput title="Patch Out 1" x="20" y="20" predefined-style="jack" out-target="Default" hide="1"/>
      <cableoutput title="Patch Out 2" x="100" y="20" predefined-style="jack" out-target="SRC_LFO"
                   cable-color="ffe67e22"/>
      <cableoutput title="Patch Out 3" x="220" y="20" predefined-style="jack" out-target="Env"
                   cable-color="ff3498db"/>
      <cableoutput title="Patch Out 4" x="340" y="20" predefined-style="jack" out-target="Velocity"
                   cable-color="ff2ecc71"/>
    </cablemanager>
  </components>
</rootnode>)";
}

class CableManagerTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        StartGuiFramework();
        NewBuilder();
    }
    // The start values give every test the same patch: Cutoff Mod on LFO, Pitch Mod unconnected,
    // Pan Mod on Env. The continuous variant exists to provoke the error for a parameter that has
    // no items.
    void NewBuilder(bool continuousPan = false)
    {
        mBuilder = std::make_unique<SkinTestBuilder>();
        mBuilder->AddDiscrete(kCutoffMod, "Cutoff Mod", kSources, ValueOf(2));
        mBuilder->AddDiscrete(kPitchMod, "Pitch Mod", kSources, 0.0f);
        if (continuousPan)
            mBuilder->AddContinuous(kPanMod, "Pan Mod", 0.5f);
        else
            mBuilder->AddDiscrete(kPanMod, "Pan Mod", kSources, ValueOf(3));
    }
    void TearDown() override
    {
        // The window holds a reference to the host, so it goes first. The host goes before the
        // builder whose view is attached to it, and the GUI framework stops only when no component
        // is left.
        mWindow.reset();
        mHost.reset();
        mBuilder.reset();
        StopGuiFramework();
    }

    CableManager& Build(const SkinOptions& options = {})
    {
        // The skin is written under the same file name for each build, so a test's options replace
        // the skin of the build before.
        const bool built = mBuilder->BuildUI(mFolder.Write("cables_gui.xml", Skin(options)), "", true);
        EXPECT_TRUE(built) << mBuilder->GetErrorText();
        auto* manager = dynamic_cast<CableManager*>(mBuilder->FindComponent("Patch"));
        EXPECT_NE(manager, nullptr);
        return *manager;
    }
    std::string BuildError(const SkinOptions& options, bool continuousPan = false)
    {
        // A fresh builder keeps the parameters and error text of an earlier attempt out of this
        // one, which lets a test call this in a loop.
        NewBuilder(continuousPan);
        // An unexpected success returns a marker that matches none of the expected messages, so
        // the caller's check fails and prints it.
        if (mBuilder->BuildUI(mFolder.Write("cables_gui.xml", Skin(options)), "", true))
            return "<built>";
        return mBuilder->GetErrorText();
    }
    // Attaches the built view to a host component and puts that in a window; the tests call it
    // after Build, since the view is filled there.
    void Show()
    {
        mHost = std::make_unique<juce::Component>();
        mBuilder->mView.AttachToHostComponent(mHost.get());
        mWindow = std::make_unique<TestWindow>("cables", *mHost, juce::Point<int>(40, 40));
    }
    // Takes the name without the manager's title: "In 1" finds "Patch In 1". The result is
    // dereferenced, so the jack must exist in the skin.
    SmartComponent& Jack(const std::string& name) { return *mBuilder->FindComponent("Patch " + name); }
    float Value(int32_t id) { return mBuilder->Find(id)->mValue; }
    // Rounds instead of truncating, because a float such as 0.6 divided by the step can land just
    // under 3 and would then read as item 2.
    int Item(int32_t id) { return static_cast<int>(std::lround(Value(id) / kItemStep)); }

    // A drag from the centre of one jack to the centre of another, as the
    // jacks report it to the manager.
    void Drag(CableManager& manager, SmartComponent& from, SmartComponent& to)
    {
        const juce::Point<int> centre(from.getWidth() / 2, from.getHeight() / 2);
        // Mouse events use the coordinates of the jack where the drag began, so the target is
        // converted into them. From Out 4 at (340, 20) to the centre of In 1 at (48, 168) this
        // gives (-292, 148).
        const juce::Point<int> target =
            from.getLocalPoint(&to, juce::Point<int>(to.getWidth() / 2, to.getHeight() / 2));
        // A first move of four pixels stays inside the jack and is enough to start the drag.
        manager.onSmartComponentMouseDrag(&from, MakeMouseEvent(from, centre + juce::Point<int>(4, 0)));
        // The mode and the cable's visibility are sampled in mid-drag because the release resets
        // the mode to kNoDrag and hides the cable.
        mDragModes.push_back(manager.GetDragMode());
        mCurrentShown = manager.GetCurrentCable().GetStyle().isVisible();
        manager.onSmartComponentMouseDrag(&from, MakeMouseEvent(from, (centre + target) / 2));
        manager.onSmartComponentMouseDrag(&from, MakeMouseEvent(from, target));
        // The release is still reported by the jack where the drag began; the manager has to work
        // out the jack under the pointer from the position.
        manager.onSmartComponentMouseUp(&from, MakeMouseEvent(from, target));
    }
    void RightClick(CableManager& manager, SmartComponent& jack)
    {
        manager.onSmartComponentClicked(&jack, MakeMouseEvent(jack, {8, 8}, juce::ModifierKeys::rightButtonModifier));
    }

    SkinFolder mFolder;
    std::unique_ptr<SkinTestBuilder> mBuilder;
    std::unique_ptr<juce::Component> mHost;
    std::unique_ptr<TestWindow> mWindow;
    std::vector<int> mDragModes;
    bool mCurrentShown = false;
};

// One row of a menu as the presenter received it.
struct Row {
    std::string mText;
    int mId = 0;
    // The defaults describe a plain enabled entry, so an expected row lists only what differs:
    // {"Env", 13} is enough. Equality compares every field, so a stray tick or flag fails the
    // comparison.
    bool mEnabled = true;
    bool mTicked = false;
    bool mHeader = false;
    bool mSubMenu = false;
    bool mSeparator = false;
    bool operator==(const Row&) const = default;
};

// GoogleTest prints rows through this operator when a comparison fails. Only flags that differ
// from the defaults are named, as in "{Pitch Mod id 11 disabled}".
std::ostream& operator<<(std::ostream& out, const Row& row)
{
    return out << "{" << row.mText << " id " << row.mId << (row.mEnabled ? "" : " disabled")
               << (row.mTicked ? " ticked" : "") << (row.mHeader ? " header" : "") << (row.mSubMenu ? " sub" : "")
               << (row.mSeparator ? " separator" : "") << "}";
}

std::vector<Row> RowsOf(const juce::PopupMenu& menu)
{
    std::vector<Row> rows;
    // The iterator starts before the first item, so next() comes before getItem(). It does not
    // descend into sub-menus; those are read separately through SubMenuOf.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const juce::PopupMenu::Item& item = it.getItem();
        rows.push_back({item.text.toStdString(), item.itemID, item.isEnabled, item.isTicked, item.isSectionHeader,
                        item.subMenu != nullptr, item.isSeparator});
    }
    return rows;
}

// Returns a reference into the given menu, which must therefore outlive the result.
const juce::PopupMenu& SubMenuOf(const juce::PopupMenu& menu, const std::string& title)
{
    // Static, so that the reference returned after a failed search stays valid. ADD_FAILURE does
    // not end the test, and the caller goes on to compare against an empty menu.
    static const juce::PopupMenu empty;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().text.toStdString() == title && it.getItem().subMenu)
            return *it.getItem().subMenu;
    ADD_FAILURE() << "no sub-menu " << title;
    return empty;
}

TEST_F(CableManagerTest, TheParametersRouteTheCables)
{
    CableManager& manager = Build();
    ASSERT_EQ(manager.GetCables().size(), 3u);
    const auto& cables = manager.GetCables();
    EXPECT_EQ(cables[0]->GetStyle().getName(), "Cable Input 1");
    EXPECT_TRUE(cables[0]->GetStyle().isVisible()) << "Cutoff Mod on LFO";
    EXPECT_FALSE(cables[1]->GetStyle().isVisible()) << "Pitch Mod unconnected";
    EXPECT_TRUE(cables[2]->GetStyle().isVisible()) << "Pan Mod on Env";
    // The cable takes the cable-color of the output jack it leads to, here that of Patch Out 2,
    // and shade 0 is that colour at half brightness.
    EXPECT_EQ(cables[0]->GetStyle().GetShade(0), juce::Colour(0xffe67e22).withMultipliedBrightness(0.5f));
    EXPECT_EQ(cables[0]->GetStyle().GetThickness(), 16) << "the width of the first input jack";
    EXPECT_FALSE(manager.GetCurrentCable().GetStyle().isVisible());

    // A reset lays the 40 points on the line from the input's centre to the output's.
    const std::vector<CablePoint>& points = cables[0]->GetPoints();
    ASSERT_EQ(points.size(), 40u);
    // Forty points leave 39 gaps, so point 0 is exactly the input's centre (48, 168) and point 39
    // the output's centre (108, 28).
    for (size_t i = 0; i < points.size(); ++i) {
        const double along = static_cast<double>(i) / 39.0;
        EXPECT_DOUBLE_EQ(points[i].mX, 48.0 + (108.0 - 48.0) * along);
        EXPECT_DOUBLE_EQ(points[i].mY, 168.0 + (28.0 - 168.0) * along);
    }

    // The connected Env case stands last on purpose: it leaves Pitch Mod on Env for the end point
    // check after the loop.
    const struct {
        int mItem;
        bool mShown;
        const char* mWhy;
    } cases[] = {{0, false, "the none-index"},
                 {1, false, "the Default jack is hidden"},
                 {4, true, "Velocity"},
                 {5, false, "no jack takes the item"},
                 {3, true, "Env"}};
    for (const auto& c : cases) {
        // Only the parameter changes here. The cable has to follow within the call, with no timer
        // tick in between.
        mBuilder->SetValue(2, kPitchMod, ValueOf(c.mItem));
        EXPECT_EQ(cables[1]->GetStyle().isVisible(), c.mShown) << c.mWhy;
    }
    // Patch Out 3 lies at x 220, plus 8 for its centre.
    EXPECT_EQ(cables[1]->GetPoints().back().mX, 228.0) << "reset onto the Env jack";
}

TEST_F(CableManagerTest, TheTimerSagsTheVisibleCablesBetweenFixedEndsAndLeavesHiddenOnesAlone)
{
    // Time moves only when the test advances it, so the cable's steps do not depend on the speed
    // of the machine.
    FakeSteadyClock clock;
    CableManager& manager = Build();
    Show();
    // Velocity stretches this cable from (208, 168) to (348, 28), the ends checked below.
    mBuilder->SetValue(2, kPanMod, ValueOf(4));
    // The pointer stays out of the way.
    manager.GetPhysics().mFingerActive = false;
    const auto& cables = manager.GetCables();
    const int pitchSteps = cables[1]->mLastStepTime;
    for (int tick = 0; tick < 40; ++tick) {
        clock.Advance(CableManager::kTimerMs);
        // The callback is called directly after each advance, which gives every tick exactly one
        // timer interval.
        manager.timerCallback();
    }
    EXPECT_EQ(cables[1]->mLastStepTime, pitchSteps) << "a hidden cable is not stepped";
    EXPECT_EQ(cables[2]->mLastStepTime, static_cast<int>(clock.Now()));
    EXPECT_EQ(manager.GetCurrentCable().mLastStepTime, static_cast<int>(clock.Now())) << "the dragged cable always is";

    const std::vector<CablePoint>& points = cables[2]->GetPoints();
    EXPECT_EQ(points.front().mX, 208.0);
    EXPECT_EQ(points.front().mY, 168.0);
    EXPECT_EQ(points.back().mX, 348.0);
    EXPECT_EQ(points.back().mY, 28.0);
    // Y grows downwards. The straight line passes point 20 at about 96.2, so the point must have
    // sunk below 101.2.
    EXPECT_GT(points[20].mY, 168.0 + (28.0 - 168.0) * 20.0 / 39.0 + 5.0) << "the middle hangs below the line";

    // Between two jacks at one height the sag is symmetric.
    Jack("Out 2").setTopLeftPosition(40, 60);
    Jack("In 1").setTopLeftPosition(360, 60);
    // Moving the jacks changes no parameter, so the cable is asked to take up the new positions.
    // Both centres are now at height 68, at x 368 for the input and 48 for the output.
    manager.UpdateCable(0);
    for (int tick = 0; tick < 40; ++tick) {
        clock.Advance(CableManager::kTimerMs);
        manager.timerCallback();
    }
    const std::vector<CablePoint>& hanging = cables[0]->GetPoints();
    EXPECT_GT(hanging[19].mY, 80.0);
    // Point i is compared with its mirror image 39 - i. The two ends are fixed and checked on
    // their own below; the tolerance leaves room for rounding in the simulation.
    for (size_t i = 1; i < 20; ++i)
        EXPECT_NEAR(hanging[i].mY, hanging[39 - i].mY, 1e-6) << i;
    EXPECT_EQ(hanging.front().mY, 68.0);
    EXPECT_EQ(hanging.back().mY, 68.0);
}

TEST_F(CableManagerTest, DragsConnectOnlyAJackOfTheOtherKind)
{
    CableManager& manager = Build();
    // Forgets earlier edits, so that the first one recorded comes from the drag.
    mBuilder->mEdits.clear();

    // Out of the connected Cutoff Mod: unplugged at once, then dropped on Pitch Mod.
    manager.onSmartComponentMouseDrag(&Jack("In 1"), MakeMouseEvent(Jack("In 1"), {12, 8}));
    EXPECT_EQ(manager.GetDragMode(), CableManager::kOutOfInput);
    EXPECT_EQ(Item(kCutoffMod), 0) << "disconnected at once";
    EXPECT_TRUE(manager.GetCurrentCable().GetStyle().isVisible());
    // The dragged cable keeps its output end (100 plus 8) while the input end is free.
    EXPECT_EQ(manager.GetCurrentCable().GetPoints().front().mX, 108.0) << "hanging from the LFO jack";
    // Since the cable still holds an output, inputs are marked as places to drop it and outputs
    // are not.
    EXPECT_TRUE(Jack("In 2").mEditHighlight);
    EXPECT_FALSE(Jack("Out 3").mEditHighlight);
    const juce::Point<int> overPitch = Jack("In 1").getLocalPoint(&Jack("In 2"), juce::Point<int>(8, 8));
    manager.onSmartComponentMouseUp(&Jack("In 1"), MakeMouseEvent(Jack("In 1"), overPitch));
    // The drop writes item 2, LFO, which the manager must have kept from before the unplugging,
    // because Cutoff Mod already reads 0 by then.
    EXPECT_EQ(Item(kPitchMod), 2) << "the same output";
    EXPECT_EQ(manager.GetDragMode(), CableManager::kNoDrag);
    EXPECT_FALSE(manager.GetCurrentCable().GetStyle().isVisible());
    EXPECT_FALSE(Jack("In 2").mEditHighlight);
    ASSERT_FALSE(mBuilder->mEdits.empty());
    EXPECT_EQ(mBuilder->mEdits.front().mKind, FakeEdit::kBeginEdit) << "each write is a host gesture";

    // The cases run in order on one patch and build on each other. They start with Cutoff Mod on
    // 0, Pitch Mod on 2 and Pan Mod on 3. The third case empties Pitch Mod, so dragging from the
    // same jack in the fourth starts as kFromInput instead of kOutOfInput. Reordering the rows
    // changes both the modes and the expected items.
    const struct {
        const char* mFrom;
        const char* mTo;
        int mMode;
        int32_t mId;
        int mItem;
        const char* mWhy;
    } cases[] = {
        {"Out 4", "In 1", CableManager::kFromOutput, kCutoffMod, 4, "output to input"},
        {"Out 3", "Out 4", CableManager::kFromOutput, kCutoffMod, 4, "output to output connects nothing"},
        {"In 2", "In 3", CableManager::kOutOfInput, kPanMod, 2, "pulled out and re-plugged"},
        {"In 2", "Out 4", CableManager::kFromInput, kPitchMod, 4, "unconnected input to output"},
        {"In 2", "In 1", CableManager::kOutOfInput, kCutoffMod, 4, "re-plugged onto Cutoff Mod"},
        {"In 2", "In 3", CableManager::kFromInput, kPanMod, 2, "unconnected input to input connects nothing"},
    };
    for (const auto& c : cases) {
        // Leaves only the mode of this drag in the list, which front() then reads.
        mDragModes.clear();
        Drag(manager, Jack(c.mFrom), Jack(c.mTo));
        EXPECT_EQ(mDragModes.front(), c.mMode) << c.mWhy;
        EXPECT_TRUE(mCurrentShown) << c.mWhy;
        EXPECT_EQ(Item(c.mId), c.mItem) << c.mWhy;
    }
    // Cutoff Mod already held item 4 before the fifth case, so the emptied Pitch Mod is what shows
    // that the cable was moved.
    EXPECT_EQ(Item(kPitchMod), 0) << "the pulled cable went to Cutoff Mod";

    // Released over empty space: left unplugged.
    manager.onSmartComponentMouseDrag(&Jack("In 1"), MakeMouseEvent(Jack("In 1"), {12, 8}));
    // In panel coordinates the release is at (140, 100), between the row of outputs and the row of
    // inputs.
    manager.onSmartComponentMouseUp(&Jack("In 1"), MakeMouseEvent(Jack("In 1"), {100, -60}));
    EXPECT_EQ(Item(kCutoffMod), 0);
    // A right-button drag does nothing.
    manager.onSmartComponentMouseDrag(&Jack("Out 2"),
                                      MakeMouseEvent(Jack("Out 2"), {12, 8}, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ(manager.GetDragMode(), CableManager::kNoDrag);
}

TEST_F(CableManagerTest, TheInputMenuTicksItsSourceAndOffersTheDefaultOnlyWhenUnconnected)
{
    // Collects each opened menu in order, so mMenus[n] is the menu of the right click number n,
    // counted from 0. AnswerMenu supplies the choice a user would make.
    ScriptedPresenter presenter;
    CableManager& manager = Build();

    RightClick(manager, Jack("In 1"));
    ASSERT_EQ(presenter.mMenus.size(), 1u);
    // A sub-menu carries the tick when it contains the connected item: LFO is in Sources, so Other
    // stays unticked.
    EXPECT_EQ(RowsOf(presenter.mMenus[0]),
              (std::vector<Row>{{"Cutoff Mod", 0, true, false, true},
                                {"Sources", 0, true, true, false, true},
                                {"Other", 0, true, false, false, true},
                                {"", 0, true, false, false, false, true},
                                {"Remove Connection", CableManager::kRemoveId}}));
    // An entry's id is kConnectBaseId plus the item index, not its row in the menu: LFO is item 2
    // and gets 12.
    EXPECT_EQ(RowsOf(SubMenuOf(presenter.mMenus[0], "Sources")),
              (std::vector<Row>{{"LFO", 12, true, true}, {"Env", 13}, {"Velocity", 14}}));
    presenter.AnswerMenu(CableManager::kRemoveId);
    EXPECT_EQ(Item(kCutoffMod), 0);

    RightClick(manager, Jack("In 1"));
    // With the input unconnected, the last entry offers the default connection in place of the
    // removal.
    EXPECT_EQ(RowsOf(presenter.mMenus[1]).back(), (Row{"Bypass Default Connection", CableManager::kBypassId}));
    EXPECT_EQ(RowsOf(presenter.mMenus[1]).size(), 5u) << "no Remove Connection for an unconnected input";
    presenter.AnswerMenu(CableManager::kBypassId);
    // This is the bypass-index of Patch In 1. Its jack is hidden, so the parameter counts as
    // connected although no cable is shown.
    EXPECT_EQ(Item(kCutoffMod), 1);

    RightClick(manager, Jack("In 1"));
    for (const Row& row : RowsOf(presenter.mMenus[2]))
        EXPECT_NE(row.mText, "Bypass Default Connection") << "connected to its default";
    EXPECT_TRUE(RowsOf(presenter.mMenus[2])[2].mTicked) << "Other holds the default";
    presenter.AnswerMenu(CableManager::kConnectBaseId + 3);
    EXPECT_EQ(Item(kCutoffMod), 3);

    // Pitch Mod has no bypass-index.
    RightClick(manager, Jack("In 2"));
    EXPECT_EQ(RowsOf(presenter.mMenus[3]).size(), 3u) << "header and two sub-menus";
    // JUCE reports 0 when a menu is closed without a choice, so no entry may use that id for an
    // action.
    presenter.AnswerMenu(0);
    EXPECT_EQ(Item(kPitchMod), 0) << "a dismissed menu changes nothing";

    // Pan Mod has no none-index of its own: removing writes the manager's, never a negative value.
    RightClick(manager, Jack("In 3"));
    presenter.AnswerMenu(CableManager::kRemoveId);
    EXPECT_EQ(Value(kPanMod), 0.0f);

    // A left click opens nothing.
    manager.onSmartComponentClicked(&Jack("In 3"), MakeMouseEvent(Jack("In 3"), {8, 8}));
    // Five right clicks came before: three on In 1 and one each on In 2 and In 3.
    EXPECT_EQ(presenter.mMenus.size(), 5u);
}

TEST_F(CableManagerTest, TheOutputMenuConnectsAndRemovesAndTheSlotsEnableEntries)
{
    ScriptedPresenter presenter;
    CableManager& manager = Build();
    // Puts Pan Mod on LFO beside Cutoff Mod, so that the output's menu has more than one
    // connection to remove.
    mBuilder->SetValue(2, kPanMod, ValueOf(2));
    auto itemEnabled = SlotOf<void(int, int)>(manager, "SetInputMenuItemEnabled");
    auto subMenuEnabled = SlotOf<void(int, int)>(manager, "SetOutputSubMenuEnabled");
    // The slots are looked up by name; the test stops here if one is not found, before it is
    // called.
    ASSERT_TRUE(itemEnabled && subMenuEnabled);
    itemEnabled(1, 0);
    // The only input sub-menu has items 0 to 2, so index 3 is just past the end. It must be
    // ignored like the negative index that follows.
    itemEnabled(3, 0);
    itemEnabled(-1, 0);
    subMenuEnabled(1, 0);
    subMenuEnabled(7, 0);
    EXPECT_FALSE(manager.GetInputSubMenus()[0].mEntries[1].mEnabled);
    EXPECT_TRUE(manager.GetInputSubMenus()[0].mEntries[2].mEnabled);
    EXPECT_FALSE(manager.GetOutputSubMenus()[1].mEnabled);
    EXPECT_TRUE(manager.GetOutputSubMenus()[0].mEnabled);
    // Counted through every sub-menu in order; one past the last sub-menu or item does nothing.
    const auto inputMenus = manager.GetInputSubMenus();
    SlotOf<void(int, int)>(manager, "SetInputSubMenuEnabled")(static_cast<int>(inputMenus.size()), 0);
    for (const CableSubMenu& menu : manager.GetInputSubMenus())
        EXPECT_TRUE(menu.mEnabled);
    // Held by reference, because the checks below must see the changes that later slot calls make.
    const auto& outputMenus = manager.GetOutputSubMenus();
    ASSERT_GE(outputMenus.size(), 2u);
    ASSERT_GE(outputMenus[1].mEntries.size(), 1u);
    auto outputItem = SlotOf<void(int, int)>(manager, "SetOutputMenuItemEnabled");
    // Item indexes run on across sub-menus: Sources has three entries, so index 3 is Default, the
    // first entry of Other.
    outputItem(static_cast<int>(outputMenus[0].mEntries.size()), 0);
    EXPECT_FALSE(outputMenus[1].mEntries[0].mEnabled) << "the first item of the second sub-menu";
    size_t outputItems = 0;
    int disabled = 0;
    for (const CableSubMenu& menu : outputMenus)
        outputItems += menu.mEntries.size();
    outputItem(static_cast<int>(outputItems), 0);
    outputItem(-1, 0);
    for (const CableSubMenu& menu : outputMenus)
        for (const CableSubMenuItem& item : menu.mEntries)
            disabled += item.mEnabled ? 0 : 1;
    // The one disabled item is the Default entry from above; the two calls out of range add none.
    EXPECT_EQ(disabled, 1) << "one past the last item and a negative index do nothing";
    // Enables the item again, so that the only thing still disabled among the outputs is the
    // sub-menu Other.
    outputItem(static_cast<int>(outputMenus[0].mEntries.size()), 1);

    RightClick(manager, Jack("Out 2"));
    EXPECT_EQ(RowsOf(presenter.mMenus[0]),
              (std::vector<Row>{{"LFO", 0, true, false, true},
                                {"Modulate", 0, true, false, false, true},
                                {"", 0, true, false, false, false, true},
                                {"Remove Connections", CableManager::kRemoveId}}));
    // In an output's menu the ids count parameters instead of items, so 11 is Pitch Mod. Connected
    // parameters get no tick here, unlike the source in an input's menu.
    EXPECT_EQ(RowsOf(SubMenuOf(presenter.mMenus[0], "Modulate")),
              (std::vector<Row>{{"Cutoff Mod", 10}, {"Pitch Mod", 11, false}, {"Pan Mod", 12}}));
    // The row of Pitch Mod is disabled, yet its id still connects: the flag governs how the entry
    // is offered, not how an answer is handled.
    presenter.AnswerMenu(CableManager::kConnectBaseId + 1);
    EXPECT_EQ(Item(kPitchMod), 2);
    RightClick(manager, Jack("Out 2"));
    // One removal clears every parameter on this output, including Pitch Mod, which was connected
    // a moment ago.
    presenter.AnswerMenu(CableManager::kRemoveId);
    EXPECT_EQ(Item(kCutoffMod), 0);
    EXPECT_EQ(Item(kPitchMod), 0);
    EXPECT_EQ(Item(kPanMod), 0);

    RightClick(manager, Jack("Out 4"));
    // With no parameter on Velocity, the separator is left out together with the removal entry.
    EXPECT_EQ(RowsOf(presenter.mMenus[2]).size(), 2u) << "nothing to remove";
    RightClick(manager, Jack("In 1"));
    EXPECT_FALSE(RowsOf(presenter.mMenus[3])[2].mEnabled) << "the disabled sub-menu";
    // An answer past the items changes nothing.
    const int cutoff = Item(kCutoffMod);
    RightClick(manager, Jack("In 1"));
    presenter.AnswerMenu(CableManager::kConnectBaseId + 99);
    EXPECT_EQ(Item(kCutoffMod), cutoff);
}

TEST_F(CableManagerTest, HidingAJackDisconnectsItAndShowingItRestoresNothing)
{
    CableManager& manager = Build();
    Show();
    // Pitch Mod joins Pan Mod on Env, so hiding that single output has to disconnect two inputs.
    mBuilder->SetValue(2, kPitchMod, ValueOf(3));
    Jack("In 1").setVisible(false);
    EXPECT_EQ(Item(kCutoffMod), 0);
    EXPECT_FALSE(manager.GetCables()[0]->GetStyle().isVisible());
    Jack("Out 3").setVisible(false);
    EXPECT_EQ(Item(kPitchMod), 0);
    EXPECT_EQ(Item(kPanMod), 0);
    Jack("In 1").setVisible(true);
    Jack("Out 3").setVisible(true);
    // Hiding wrote the none item into the parameter and the old source is not remembered, so a
    // jack that returns comes back unconnected.
    EXPECT_EQ(Item(kCutoffMod), 0);
    EXPECT_EQ(Item(kPanMod), 0);

    // While the panel is hidden, its jacks come and go without a write.
    mBuilder->SetValue(2, kPanMod, ValueOf(3));
    // Hiding the whole panel must not look like hiding its jacks, or closing a page would wipe the
    // patch.
    manager.setVisible(false);
    Jack("Out 3").setVisible(false);
    EXPECT_EQ(Item(kPanMod), 3);
}

TEST_F(CableManagerTest, SkinErrorsStopTheBuild)
{
    SkinOptions missingParam;
    // Two parameters stand against nb-inputs="3".
    missingParam.mParams = R"(<multiple_params param="Cutoff Mod"/><multiple_params param="Pitch Mod"/>)";
    SkinOptions badOrder;
    // The "x" reaches std::stoi, whose exception text becomes the build error.
    badOrder.mChildren = R"(<input-submenu title="Modulate" display-order="0_x"/>)";
    SkinOptions longOrder;
    longOrder.mChildren = R"(<output-submenu title="Sources" display-order="0_1_2_3"/>)";
    SkinOptions outOfOrder;
    // Inputs are numbered 0 to 2, so 3 is the first index out of range.
    outOfOrder.mChildren = R"(<input-submenu title="Modulate" display-order="0_3"/>)";
    SkinOptions negative;
    // This parses as a number, so it has to be caught by the range check and not by the
    // conversion.
    negative.mChildren = R"(<output-submenu title="Sources" display-order="-1"/>)";
    SkinOptions noNone;
    noNone.mManagerAttributes = R"(nb-inputs="3" nb-outputs="4")";
    SkinOptions badGravity;
    badGravity.mManagerAttributes = R"(nb-inputs="3" nb-outputs="4" none-index="0" gravity="heavy")";
    SkinOptions missingJack;
    missingJack.mManagerAttributes = R"(nb-inputs="3" nb-outputs="5" none-index="0")";
    const struct {
        // A reference suffices, as the options above live until the end of the test.
        const SkinOptions& mOptions;
        std::string mError;
    } cases[] = {
        {missingParam, "Cable Manager - The number of cable inputs does not match the number of parameters"},
        {badOrder, "invalid stoi argument"},
        {longOrder, "display-order 0_1_2_3 attribute on component Patch not well formed (idxVstX_idxVstY_...)"},
        {outOfOrder, "display-order 0_3 attribute on component Patch out of order for indexParam 3"},
        {negative, "display-order -1 attribute on component Patch out of order for indexParam -1"},
        {noNone, "Attribute (none-index) required not defined"},
        {badGravity, "invalid stof argument"},
        {missingJack, "Cable Manager - Cable output not found: Patch Out 5"},
    };
    for (const auto& c : cases) {
        const std::string error = BuildError(c.mOptions);
        // Looks for the message anywhere in the error text, so anything the builder adds around it
        // does not matter.
        EXPECT_NE(error.find(c.mError), std::string::npos) << error;
    }

    const std::string continuous = BuildError({}, true);
    EXPECT_NE(continuous.find("IViewControlled - The parameter Pan Mod(attached to Patch) should be discrete"),
              std::string::npos)
        << continuous;
}

TEST_F(CableManagerTest, ThePhysicsAttributesAreRead)
{
    SkinOptions options;
    // Gravity is left out on purpose: the other attributes must be read without it, and it must
    // keep its default of 500.
    options.mManagerAttributes =
        R"(nb-inputs="3" nb-outputs="4" none-index="0" finger_strength="80" finger_active="0" mass="0.02")";
    CablePhysics& physics = Build(options).GetPhysics();
    EXPECT_EQ(physics.mFingerStrength, 80.0) << "without a gravity attribute";
    EXPECT_FALSE(physics.mFingerActive);
    // The attribute is parsed as a float and then widened. The result differs slightly from the
    // double 0.02, so an exact comparison needs the same conversion.
    EXPECT_EQ(physics.mMass, static_cast<double>(0.02f));
    EXPECT_EQ(physics.mGravity, 500.0);
}

TEST_F(CableManagerTest, APatchedPanelDrawsItsCables)
{
    FakeSteadyClock clock;
    CableManager& manager = Build();
    // Connects the third input as well, so all three cables are in the picture.
    mBuilder->SetValue(2, kPitchMod, ValueOf(4));
    Show();
    // Lets the cables sag before the picture is taken, so the pixel check runs on a hanging cable
    // and not on the straight line of a reset.
    for (int tick = 0; tick < 60; ++tick) {
        clock.Advance(CableManager::kTimerMs);
        manager.timerCallback();
    }
    RunDispatchLoopFor(50);
    const juce::Image snapshot = mBuilder->mView.CreateSnapshot();
    WriteSnapshot(snapshot, "cable_manager");
    // The pixel is looked up from the simulated point itself, so the check follows the cable
    // wherever the physics put it.
    const CablePoint& middle = manager.GetCables()[0]->GetPoints()[20];
    const juce::Colour drawn =
        snapshot.getPixelAt(static_cast<int>(std::lround(middle.mX)), static_cast<int>(std::lround(middle.mY)));
    EXPECT_FALSE(Near(drawn, juce::Colour(0xff161b21), 20)) << "the LFO cable crosses its middle point";
    // The bare panel colour has more blue (21) than red (16, both hexadecimal), so this fails if
    // only the background was drawn there.
    EXPECT_GT(drawn.getRed(), drawn.getBlue()) << "in orange";
}

} // namespace
