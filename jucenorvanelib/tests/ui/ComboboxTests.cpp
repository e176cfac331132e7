// Combo boxes over the fake parameter layer: the item of a value and the
// value of an item, display orders and sub-menus with their errors, the list
// handed to a scripted presenter (header, ids, ticks, enabled rows, icon
// rows), the slots, the text options, the press gate with MIDI learn, the
// overlay and the disabled tint, and one list shown for real by the default
// presenter on the display.
#include "BoundViewFixtures.h"
#include "FixturePictures.h"
#include "ImageProbes.h"
#include "MessageLoop.h"
#include "ScriptedPresenter.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "LookAndFeel/GuiFramework.h"
#include "dialogs/Presenter.h"
#include "widgets/Combobox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Ids of the parameters that SetUp adds. Tests that need others add them from 20 on, so the ids
// don't collide.
constexpr int32_t kWave = 7;
constexpr int32_t kSingle = 8;
// A continuous parameter, there to show that a combo box refuses one.
constexpr int32_t kCutoff = 9;

// Four items: item i is written as i / 3, so the values below are 0, 1/3, 2/3 and 1.
const std::vector<std::string> kWaves = {"Sine", "Triangle", "Sawtooth", "Square"};

// One row of a list as the presenter received it.
struct Row {
    // The defaults describe a plain row, enabled and unticked, so an expected row names just what
    // differs: {"C", 1} is text and id alone.
    std::string mText;
    int mId = 0;
    bool mEnabled = true;
    bool mTicked = false;
    bool mHeader = false;
    bool mSubMenu = false;

    // Compares all the fields, so a stray tick or a wrong id fails a list comparison even when the
    // texts agree.
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Row& row)
{
    // Lets gtest print rows in a failed comparison; flags are written out where they differ from a
    // plain row.
    return out << "{" << row.mText << " id " << row.mId << (row.mEnabled ? "" : " disabled")
               << (row.mTicked ? " ticked" : "") << (row.mHeader ? " header" : "") << (row.mSubMenu ? " sub" : "")
               << "}";
}

std::vector<Row> RowsOf(const juce::PopupMenu& menu)
{
    std::vector<Row> rows;
    // The iterator starts ahead of the first item, so next() has to come before getItem(). It does
    // not descend: a sub-menu appears as one row with mSubMenu set.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const juce::PopupMenu::Item& item = it.getItem();
        rows.push_back({item.text.toStdString(), item.itemID, item.isEnabled, item.isTicked, item.isSectionHeader,
                        item.subMenu != nullptr});
    }
    return rows;
}

const juce::PopupMenu* SubMenuOf(const juce::PopupMenu& menu, const std::string& title)
{
    // The pointer leads into the given menu and is valid only as long as that menu. Null means
    // that no row has this title, or that the row has no sub-menu.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().text.toStdString() == title)
            return it.getItem().subMenu.get();
    return nullptr;
}

class ComboboxTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        mBuilder.AddDiscrete(kWave, "Wave", kWaves);
        mBuilder.AddDiscrete(kSingle, "Single", {"Only"});
        mBuilder.AddContinuous(kCutoff, "Cutoff", 0.5f);
        NewGround();
    }

    void NewGround()
    {
        // Cleared first, because replacing the ground deletes the box inside it and would leave
        // this pointer dangling.
        mBox = nullptr;
        mGround = std::make_unique<SmartComponent>("ground");
        mGround->setBounds(0, 0, 300, 120);
        mGround->mBgColour = juce::Colour(0xff202428);
        mGround->UpdateDrawablesBounds();
    }

    // The element built as the builder builds it, inside the ground.
    Combobox& Make(const std::string& xml)
    {
        // The old box goes before the XML it was built from is replaced. If a later step throws,
        // mBox stays null.
        NewGround();
        mXml = std::make_unique<XmlFromString>(xml);
        SmartComponent* made = Combobox::Create(mXml->Root(), "Box", mBuilder);
        // The box gets its parent before its attributes are read, so a parent is there when x, y,
        // w and h are taken up.
        mGround->addAndMakeVisible(made);
        SmartComponent::GetSmartComponentAttribute(mXml->Root(), made, mBuilder.GetContext());
        mGround->AddChildComponent(made);
        // Comes last, once attributes and children are in place; the tests look at the box just
        // after this step.
        made->UpdateAfterChildrenLoading();
        mBox = dynamic_cast<Combobox*>(made);
        return *mBox;
    }

    // Bound to Wave unless the attributes name another parameter.
    Combobox& MakeBox(const std::string& attributes, const std::string& children = {})
    {
        // Any "param=" in the attributes suppresses the default, so that the element never carries
        // the attribute twice.
        const std::string param = attributes.find("param=") == std::string::npos ? "param=\"Wave\" " : "";
        return Make("<combobox x=\"10\" y=\"10\" w=\"120\" h=\"24\" " + param + attributes + ">" + children +
                    "</combobox>");
    }

    std::string MakeError(const std::string& attributes, const std::string& children = {})
    {
        return ThrownMessage([&] { MakeBox(attributes, children); });
    }

    // A left press at the box's centre.
    void Press(bool right = false)
    {
        const juce::ModifierKeys keys(right ? juce::ModifierKeys::rightButtonModifier
                                            : juce::ModifierKeys::leftButtonModifier);
        // The handler is called directly, so these tests need neither a window nor a display.
        mBox->mouseDown(MakeMouseEvent(*mBox, {20, 10}, keys));
    }

    // The list the presenter got from a press, answered with result.
    std::vector<Row> OpenAndAnswer(int result)
    {
        // Queued before the press, because the answer is given while the list is being opened:
        // when Press() returns, the choice has already been handled. The answer is a row's id,
        // counted from 1, and 0 stands for a dismissed list.
        mPresenter.QueueMenuAnswer(result);
        const size_t before = mPresenter.mMenus.size();
        Press();
        EXPECT_EQ(mPresenter.mMenus.size(), before + 1) << "the press opens one list";
        // The guard keeps back() off an empty vector when the expectation above has failed without
        // ending the test.
        return mPresenter.mMenus.empty() ? std::vector<Row>() : RowsOf(mPresenter.mMenus.back());
    }

    // The value changes in the parameter layer and not through the box, so the box has to follow
    // it.
    void SetWave(float value) { mBuilder.SetValue(Norvane::WrapperLib::kOriginController, kWave, value); }
    float Wave() { return mBuilder.Find(kWave)->mValue; }

    // The order of the members matters: they are destroyed from the last to the first, so the
    // ground and its box go while the XML, the presenter and the builder still exist.
    TestUIBuilder mBuilder;
    ScriptedPresenter mPresenter;
    std::unique_ptr<XmlFromString> mXml;
    std::unique_ptr<SmartComponent> mGround;
    Combobox* mBox = nullptr;
};

TEST_F(ComboboxTest, TheItemOfAValueAndTheLogsOutsideTheRange)
{
    struct Case {
        float mValue;
        int32_t mItem;
        const char* mLog;
    };
    // The rows fit value times 4, rounded down and held at 3: 0.74 gives 2.96 and so item 2, 0.75
    // gives item 3, and 1 would give 4 but stays at 3. Values outside the range are held at the
    // nearest end and logged; NaN is handled like a negative value.
    const std::vector<Case> cases = {
        {0.0f, 0, nullptr},
        {0.74f, 2, nullptr},
        {0.75f, 3, nullptr},
        {1.0f, 3, nullptr},
        {-0.5f, 0, "Combobox updated to a negative value"},
        {1.5f, 3, "Combobox updated to a > 1 value"},
        {std::numeric_limits<float>::quiet_NaN(), 0, "Combobox updated to a negative value"},
    };
    Combobox& box = MakeBox("");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mValue);
        // A new capture for each row, so a record from an earlier value cannot satisfy or spoil
        // this check.
        LogCapture log;
        SetWave(c.mValue);
        EXPECT_EQ(box.GetDisplayValue(), c.mItem);
        EXPECT_EQ(box.GetParamIdxDisplayed(), c.mItem);
        EXPECT_EQ(box.GetText(), kWaves[static_cast<size_t>(c.mItem)]);
        if (!c.mLog) {
            EXPECT_FALSE(log.Contains("Combobox updated")) << log.All();
            continue;
        }
        // The record carries the box's name and the value, which is what tells one box from
        // another in a log.
        EXPECT_TRUE(log.Contains("[ Norvane::JuceNorvaneLib::Combobox::UpdateViewFromModel ] " + std::string(c.mLog)))
            << log.All();
        EXPECT_TRUE(log.Contains("\n[LOG] ## getName() = Box\n[LOG] ## param_value = ")) << log.All();
    }
}

TEST_F(ComboboxTest, ChoosingAnItemWritesItsValueInsideAnEdit)
{
    Combobox& box = MakeBox("");
    std::vector<std::pair<int, float>> changes;
    TypedEntry entry;
    // GetSignal fills the entry with a pointer to the signal. The cast below must name the exact
    // signature, otherwise any_cast throws.
    ASSERT_TRUE(box.GetSignal("ParameterValueChangedWithParamId", entry));
    // Disconnects at the end of the test; declared after changes, so the lambda cannot be called
    // once the vector is gone.
    boost::signals2::scoped_connection watch =
        boost::any_cast<Signal<void(int, float)>*>(entry.mContent)->connect([&](int id, float v) {
            changes.emplace_back(id, v);
        });

    mBuilder.mEdits.clear();
    // Id 3 is the third row, that is item 2, written as 2 / 3.
    OpenAndAnswer(3);
    EXPECT_FLOAT_EQ(Wave(), 2.0f / 3.0f) << "row 2 of 4 items";
    EXPECT_EQ(box.GetText(), "Sawtooth");
    // A value change has to lie between the begin and the end of an edit, so the order of the
    // records is checked along with their number.
    ASSERT_EQ(mBuilder.mEdits.size(), 4u);
    EXPECT_EQ(mBuilder.mEdits[0].mKind, FakeEdit::kSelectForLearn) << "the parameter layer sees the press first";
    EXPECT_EQ(mBuilder.mEdits[1].mKind, FakeEdit::kBeginEdit);
    EXPECT_EQ(mBuilder.mEdits[2].mKind, FakeEdit::kSetValue);
    EXPECT_TRUE(mBuilder.mEdits[2].mFlag);
    EXPECT_EQ(mBuilder.mEdits[3].mKind, FakeEdit::kEndEdit);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].first, kWave);
    EXPECT_FLOAT_EQ(changes[0].second, 2.0f / 3.0f);

    // The same item again writes nothing but still closes the edit.
    mBuilder.mEdits.clear();
    OpenAndAnswer(3);
    // The press, the begin and the end: the record of a set value is the one missing.
    EXPECT_EQ(mBuilder.mEdits.size(), 3u);
    // Dismissed: nothing.
    mBuilder.mEdits.clear();
    OpenAndAnswer(0);
    // Just the record of the press remains, so a dismissed list does not even open an edit.
    EXPECT_EQ(mBuilder.mEdits.size(), 1u);

    // The slot takes a parameter index, clamped to the items.
    const auto switchTo = SlotOf<void(int)>(box, "SwitchToIdx");
    ASSERT_TRUE(switchTo);
    switchTo(1);
    EXPECT_FLOAT_EQ(Wave(), 1.0f / 3.0f);
    // Index 9 is held at 3, the last item, and gives 1; -4 is held at 0.
    switchTo(9);
    EXPECT_FLOAT_EQ(Wave(), 1.0f);
    switchTo(-4);
    EXPECT_FLOAT_EQ(Wave(), 0.0f);

    // A one-item parameter writes 0.
    mBuilder.SetValue(Norvane::WrapperLib::kOriginController, kSingle, 0.5f);
    // With one item the usual i / (n - 1) would divide by zero, so this case needs a value of its
    // own. The parameter starts at 0.5 to make the write visible.
    Make("<combobox x=\"0\" y=\"0\" w=\"80\" h=\"20\" param=\"Single\"/>");
    EXPECT_EQ(mBox->GetText(), "Only");
    OpenAndAnswer(1);
    EXPECT_FLOAT_EQ(mBuilder.Find(kSingle)->mValue, 0.0f);
}

TEST_F(ComboboxTest, DisplayOrders)
{
    mBuilder.AddDiscrete(20, "Three", {"A", "B", "C"});
    // Doubled, leading and trailing underscores leave empty pieces, which are skipped: all three
    // texts mean the rows C, A, B.
    for (const char* order : {"2_0_1", "2__0_1", "_2_0_1_"}) {
        SCOPED_TRACE(order);
        // Set back for each order, as the pass before left the parameter at 1.
        mBuilder.SetValue(Norvane::WrapperLib::kOriginController, 20, 0.0f);
        Make(std::string("<combobox x=\"0\" y=\"0\" w=\"80\" h=\"20\" param=\"Three\" display-order=\"") + order +
             "\" header=\"0\"/>");
        // The two numbers count different things: the display value is a row, the parameter index
        // an item. Here item 0 sits in row 1.
        EXPECT_EQ(mBox->GetDisplayValue(), 1) << "item 0 is the second row";
        EXPECT_EQ(mBox->GetParamIdxDisplayed(), 0);
        const std::vector<Row> rows = OpenAndAnswer(1);
        // Ids follow the rows and not the items: C is item 2 but has id 1, because it comes first.
        const std::vector<Row> expected = {{"C", 1}, {"A", 2, true, true}, {"B", 3}};
        EXPECT_EQ(rows, expected);
        // From id to value: id 1 is row 0, row 0 holds item 2, and 2 / 2 gives 1.
        EXPECT_FLOAT_EQ(mBuilder.Find(20)->mValue, 1.0f) << "the first row is item 2";
        EXPECT_EQ(mBox->GetDisplayValue(), 0);
    }

    // Items without a row: the text still follows the parameter.
    Make("<combobox x=\"0\" y=\"0\" w=\"80\" h=\"20\" param=\"Wave\" display-order=\"0_1\"/>");
    SetWave(1.0f);
    // Item 3 is in neither row, so there is no row to report and both indices are -1.
    EXPECT_EQ(mBox->GetDisplayValue(), -1);
    EXPECT_EQ(mBox->GetParamIdxDisplayed(), -1);
    EXPECT_EQ(mBox->GetText(), "Square");
    EXPECT_EQ(mBox->GetNbItemsShown(), 2u);
    const std::vector<Row> rows = OpenAndAnswer(0);
    // Without header-name the header shows the parameter's name. It has id 0, the same as a
    // dismissed list, so it cannot be mistaken for a choice.
    const std::vector<Row> expected = {{"Wave", 0, true, false, true}, {"Sine", 1}, {"Triangle", 2}};
    EXPECT_EQ(rows, expected) << "nothing ticked";

    // An invalid row index is logged.
    LogCapture log;
    mBox->SetDisplayValue(7);
    EXPECT_EQ(mBox->GetParamIdxDisplayed(), -1);
    // The table's size is 4 although two rows are shown: it keeps one entry per item, so the row
    // index has to be checked for -1 as well as for its upper end.
    EXPECT_TRUE(log.Contains("Combobox::UpdateTextValue failed - invalid mDisplayValue\n[LOG] ## mDisplayValue = "
                             "7\n[LOG] ## mDisplayToParam.size() = 4"))
        << log.All();
}

TEST_F(ComboboxTest, DisplayOrderErrors)
{
    mBuilder.AddDiscrete(20, "Three", {"A", "B", "C"});
    struct Case {
        const char* mAttributes;
        const char* mChildren;
        std::string mMessage;
    };
    const std::string head = "display-order ";
    // More entries than the parameter has items is a malformed order; an index outside the items
    // is out of order and named in the message. With three items, 2_0_1_1 fails by its length and
    // 3_0 by its 3. The orders of sub-menus go through the same checks. A piece that is no number
    // lets the error of std::stoi through, whose text depends on the standard library.
    const std::vector<Case> cases = {
        {"param=\"Three\" display-order=\"2_0_1_1\"", "",
         head + "2_0_1_1 attribute on component Box not well formed (idxVstX_idxVstY_...)"},
        {"param=\"Three\" display-order=\"3_0\"", "",
         head + "3_0 attribute on component Box out of order for indexParam 3"},
        {"display-order=\"4_0\"", "", head + "4_0 attribute on component Box out of order for indexParam 4"},
        {"display-order=\"0_-1\"", "", head + "0_-1 attribute on component Box out of order for indexParam -1"},
        {"display-order=\"0_x\"", "", "stoi"},
        {"display-order=\"0_1\"", "<submenu title=\"More\" display-order=\"2_5\"/>",
         head + "2_5 attribute on component Box out of order for indexParam 5"},
        {"display-order=\"0_1_2\"", "<submenu title=\"More\" display-order=\"3_0\"/>",
         head + "3_0 attribute on component Box out of order for indexParam 4"},
        {"", "<submenu title=\"More\" display-order=\"0_1_2_3_0\"/>",
         head + "0_1_2_3_0 attribute on component Box not well formed (idxVstX_idxVstY_...)"},
        {"header=\"yes\"", "",
         "Invalid argument for attribute header in node combobox: required 0 or 1 instead of : yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mAttributes);
        EXPECT_EQ(MakeError(c.mAttributes, c.mChildren), c.mMessage);
    }
    // The location of the display-order errors.
    try {
        // Caught by hand, because ThrownMessage gives the bare message while the location stands
        // in what().
        MakeBox("display-order=\"4_0\"");
        // Without this line the test would pass if nothing were thrown.
        FAIL() << "no exception";
    } catch (const Norvane::CException& e) {
        EXPECT_NE(std::string(e.what()).find("Norvane::JuceNorvaneLib::Combobox::SetDisplayOrder"), std::string::npos)
            << e.what();
    }
    // A continuous parameter has no items to list, so building the box fails at once and the
    // message names both the parameter and the box.
    EXPECT_EQ(ThrownMessage([&] { Make("<combobox x=\"0\" y=\"0\" w=\"80\" h=\"20\" param=\"Cutoff\"/>"); }),
              "IViewControlled - The parameter Cutoff(attached to Box) should be discrete but isn't, maybe you "
              "forgot to assign an item list for this parameter.");
}

TEST_F(ComboboxTest, TheListWithHeaderDisabledRowsAndSubMenus)
{
    mBuilder.AddDiscrete(21, "Shape", {"S0", "S1", "S2", "S3", "S4", "S5"}, 0.0f);
    // Six items, so item i is i / 5. The rows run on through the sub-menus: S1, S0, then S3, S2
    // under More and S5 under Last. S4 stands in the sub-menu without a title and gets no row.
    Make("<combobox x=\"0\" y=\"0\" w=\"80\" h=\"20\" param=\"Shape\" display-order=\"1_0\" "
         "header-name=\"Pick a shape\"><submenu title=\"More\" display-order=\"3_2\"/>"
         "<submenu display-order=\"4\"/><submenu title=\"Last\" display-order=\"5\"/></combobox>");
    const auto disable = SlotOf<void(int, int)>(*mBox, "SetItemDisabled");
    ASSERT_TRUE(disable);
    // The index is a row and not an item, counted on into the sub-menus: 0 is S1, 1 is S0 and 2 is
    // S3, the first row of More.
    disable(0, 1);
    disable(1, 1); // the shown row stays enabled
    disable(2, 1);
    disable(6, 1); // beyond the items: ignored
    disable(-1, 1);
    // The value 0 is item S0, which the display order puts in row 1.
    EXPECT_EQ(mBox->GetDisplayValue(), 1);
    EXPECT_EQ(mBox->GetSubMenus().size(), 2u) << "a submenu without title is skipped";

    const std::vector<Row> rows = OpenAndAnswer(0);
    // The header and the titles of the sub-menus have id 0; they take no number away from the rows
    // that can be chosen.
    const std::vector<Row> expected = {{"Pick a shape", 0, true, false, true},
                                       {"S1", 1, false},
                                       {"S0", 2, true, true},
                                       {"More", 0, true, false, false, true},
                                       {"Last", 0, true, false, false, true}};
    EXPECT_EQ(rows, expected);
    const juce::PopupMenu* more = SubMenuOf(mPresenter.mMenus.back(), "More");
    // The pointer leads into the last stored menu, so it is used before the list is opened again.
    ASSERT_NE(more, nullptr);
    const std::vector<Row> moreRows = {{"S3", 3, false}, {"S2", 4}};
    EXPECT_EQ(RowsOf(*more), moreRows) << "the ids go on counting";
    const juce::PopupMenu* last = SubMenuOf(mPresenter.mMenus.back(), "Last");
    ASSERT_NE(last, nullptr);
    // S5 follows with id 5. One run of ids over all the menus lets a single number identify a row
    // wherever it stands.
    EXPECT_EQ(RowsOf(*last), std::vector<Row>({{"S5", 5}}));

    // A sub-menu row chosen.
    OpenAndAnswer(4);
    // Id 4 is row 3, which holds item 2: 2 / 5.
    EXPECT_FLOAT_EQ(mBuilder.Find(21)->mValue, 2.0f / 5.0f);
    EXPECT_EQ(mBox->GetDisplayValue(), 3);
    EXPECT_EQ(mBox->GetText(), "S2");
    disable(2, 0);
    const std::vector<Row> moreAgain = {{"S3", 3}, {"S2", 4, true, true}};
    // The list has to be opened again: the change shows up in a newly built menu, not in the one
    // already handed over. The tick now stands inside the sub-menu.
    OpenAndAnswer(0);
    EXPECT_EQ(RowsOf(*SubMenuOf(mPresenter.mMenus.back(), "More")), moreAgain);
}

TEST_F(ComboboxTest, NextAndPreviousWrapAroundTheRows)
{
    struct Case {
        const char* mOrder;
        float mStart;
        const char* mSlot;
        float mWritten;
    };
    // The slots step through rows, so with 3_1_2 the next one after item 3 is item 1. An item
    // without a row counts as row -1: one forward is row 0, item 3; one back is -2, which wraps
    // over three rows to row 1, item 1, and not to the last row.
    const std::vector<Case> cases = {
        // Without a display order the rows are the items.
        {nullptr, 1.0f, "SetNextItem", 0.0f},
        {nullptr, 0.0f, "SetPreviousItem", 1.0f},
        {nullptr, 1.0f / 3.0f, "SetNextItem", 2.0f / 3.0f},
        {nullptr, 1.0f / 3.0f, "SetPreviousItem", 0.0f},
        // Rows 3, 1, 2: from item 2 (last row) to item 3 (first row) and back.
        {"3_1_2", 2.0f / 3.0f, "SetNextItem", 1.0f},
        {"3_1_2", 1.0f, "SetPreviousItem", 2.0f / 3.0f},
        // Item 0 has no row: the next row is the first.
        {"3_1_2", 0.0f, "SetNextItem", 1.0f},
        {"3_1_2", 0.0f, "SetPreviousItem", 1.0f / 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mOrder ? c.mOrder : "identity") + " " + c.mSlot + " from " +
                     std::to_string(c.mStart));
        // Set before the box is made, so the box has to take its starting row from the parameter.
        SetWave(c.mStart);
        MakeBox(c.mOrder ? std::string("display-order=\"") + c.mOrder + "\"" : std::string());
        const auto slot = SlotOf<void()>(*mBox, c.mSlot);
        ASSERT_TRUE(slot);
        slot();
        // The result is read from the parameter: a slot that moved just the display would fail
        // here.
        EXPECT_FLOAT_EQ(Wave(), c.mWritten);
    }
}

TEST_F(ComboboxTest, TextOptions)
{
    mBuilder.AddDiscrete(22, "Osc", {"Sine", "Sawtooth"}, 0.0f);
    Make("<combobox x=\"0\" y=\"0\" w=\"80\" h=\"20\" param=\"Osc\" nb-char-max=\"3\"/>");
    EXPECT_EQ(mBox->GetText(), "Sin") << "cut from the start";
    std::vector<std::string> texts;
    std::vector<int> switches;
    TypedEntry entry;
    ASSERT_TRUE(mBox->GetSignal("TextChanged", entry));
    // The connection outlives the box, which Make() replaces further down. A scoped connection
    // whose signal is gone has nothing left to disconnect.
    boost::signals2::scoped_connection onText =
        boost::any_cast<Signal<void(const std::string&)>*>(entry.mContent)->connect([&](const std::string& text) {
            texts.push_back(text);
        });
    // The entry is used again; the first signal was already connected, so overwriting it does no
    // harm.
    ASSERT_TRUE(mBox->GetSignal("SwitchIdx", entry));
    boost::signals2::scoped_connection onSwitch =
        boost::any_cast<Signal<void(int)>*>(entry.mContent)->connect([&](int index) { switches.push_back(index); });

    mBuilder.SetValue(Norvane::WrapperLib::kOriginController, 22, 1.0f);
    EXPECT_EQ(mBox->GetText(), "Saw");
    // One change of value sends the signal twice: first with the shortened text, then with the
    // full one. A receiver must be ready for both.
    EXPECT_EQ(texts, std::vector<std::string>({"Saw", "Sawtooth"}));
    EXPECT_EQ(switches, std::vector<int>({1}));

    Make("<combobox x=\"0\" y=\"0\" w=\"80\" h=\"20\" param=\"Osc\" default-text=\"Wave\" nb-char-max=\"2\"/>");
    // A default text is fixed: it is not cut to two characters and does not follow the parameter.
    EXPECT_EQ(mBox->GetText(), "Wave");
    mBuilder.SetValue(Norvane::WrapperLib::kOriginController, 22, 0.0f);
    EXPECT_EQ(mBox->GetText(), "Wave");

    // No limit, and a multi-byte text is cut by characters.
    mBuilder.AddDiscrete(23, "Accents", {"\xC3\xA9t\xC3\xA9"}, 0.0f);
    Make("<combobox x=\"0\" y=\"0\" w=\"80\" h=\"20\" param=\"Accents\" nb-char-max=\"1\"/>");
    // The first character takes two bytes in UTF-8. Cutting after one byte would leave half a
    // character, which is no valid text.
    EXPECT_EQ(mBox->GetText(), "\xC3\xA9");
    Make("<combobox x=\"0\" y=\"0\" w=\"80\" h=\"20\" param=\"Osc\" nb-char-max=\"-1\"/>");
    // A negative limit means no limit; the full name of item 0 is shown.
    EXPECT_EQ(mBox->GetText(), "Sine");
}

TEST_F(ComboboxTest, ThePressGate)
{
    mBuilder.Find(kWave)->mMidiAssignable = true;
    // Declared before the box is made and alive to the end of the test, so the learn mode can be
    // switched while the box exists.
    FakeMidiLearn learn(mBuilder, mBuilder.mMidi);
    MakeBox("");

    // MIDI learn takes the press: no list, no log.
    learn.SetLearnMode(true);
    {
        LogCapture log;
        mBuilder.mEdits.clear();
        Press(true);
        EXPECT_TRUE(mPresenter.mMenus.empty());
        // The parameter layer was told of the press, but no edit was begun.
        ASSERT_EQ(mBuilder.mEdits.size(), 1u);
        EXPECT_EQ(mBuilder.mEdits[0].mKind, FakeEdit::kSelectForLearn);
        EXPECT_TRUE(mBuilder.mEdits[0].mFlag) << "the right button";
        // Learning is asked about before the box's own conditions, so a press it has taken must
        // not be logged as refused.
        EXPECT_FALSE(log.Contains("isEnabled()")) << log.All();
    }
    learn.SetLearnMode(false);

    // Disabled: no list, logged.
    mBox->setEnabled(false);
    {
        LogCapture log;
        Press();
        EXPECT_TRUE(mPresenter.mMenus.empty());
        // The record lists both conditions for a press, so the log shows which one refused it:
        // here the box is disabled and its parameter is valid.
        EXPECT_TRUE(log.Contains("[ Norvane::JuceNorvaneLib::Combobox::AcceptsPress ] \n[LOG] ## isEnabled() = 0\n"
                                 "[LOG] ## GetParameterController().IsValid() = 1"))
            << log.All();
    }
    mBox->setEnabled(true);

    // show-popup 0: the press is the box's, but no list.
    MakeBox("show-popup=\"0\"");
    // No list is expected here, so no answer may be queued: it would be left over for the next
    // one.
    Press();
    EXPECT_TRUE(mPresenter.mMenus.empty());
    MakeBox("");
    Press();
    // Nothing was queued for this list, so it stays open until it is answered by hand.
    EXPECT_EQ(mPresenter.mMenus.size(), 1u);
    mPresenter.AnswerMenu(0);

    // The answer after the box is gone does nothing.
    MakeBox("");
    Press();
    // Deletes the box while its list is still open. The answer that follows must find out that the
    // box is gone and not touch it; the value staying at 0 shows that nothing was written.
    NewGround();
    EXPECT_TRUE(mPresenter.AnswerMenu(3));
    EXPECT_FLOAT_EQ(Wave(), 0.0f);
}

TEST_F(ComboboxTest, TheOverlayAndTheDisabledTint)
{
    mBuilder.Find(kWave)->mMidiAssignable = true;
    FakeMidiLearn learn(mBuilder, mBuilder.mMidi);
    MakeBox("bg-color=\"ff204060\" disable-color=\"ff000000\"");
    // Paints the box into a new image without a window, so that each state is drawn from scratch
    // and nothing of an earlier state shines through.
    const auto paint = [&] {
        juce::Image image = BlankImage(mBox->getWidth(), mBox->getHeight());
        juce::Graphics g(image);
        mBox->paintEntireComponent(g, false);
        return image;
    };
    // The point lies far right and near the top edge, away from the text.
    EXPECT_TRUE(Near(paint().getPixelAt(110, 3), juce::Colour(0xff204060))) << "the background";
    learn.SetLearnMode(true);
    const juce::Image learning = paint();
    WriteSnapshot(learning, "combobox_learning");
    // The veil is half transparent (alpha 0x80), so the expected colour is the mixture of the veil
    // and the background, not the veil itself.
    const juce::Colour veil = juce::Colour(0xff204060).overlaidWith(juce::Colour(0x808a2be2u));
    EXPECT_TRUE(Near(learning.getPixelAt(110, 12), veil, 6)) << learning.getPixelAt(110, 12).toDisplayString(true);

    // With a background picture the veil takes the picture's shape: here its
    // left half, the right half being transparent.
    PictureTree pictures;
    // The picture has the size of the box, 120 by 24, so its pixels and those of the box match one
    // to one.
    juce::Image half = BlankImage(120, 24);
    half.clear({0, 0, 60, 24}, juce::Colour(0xff808080));
    pictures.WritePng("bitmap/half.png", half);
    {
        // The relative path of the picture is looked up in this folder, so the folder has to be
        // set before the box is made.
        ScopedResourcesFolder resources(pictures.Root());
        // Switched off while the new box is built and on afterwards, so the veil has to appear
        // through the change of mode.
        learn.SetLearnMode(false);
        MakeBox("bg-color=\"ff204060\" bg-image=\"bitmap/half.png\"");
        learn.SetLearnMode(true);
        const juce::Image shaped = paint();
        WriteSnapshot(shaped, "combobox_learning_picture");
        EXPECT_TRUE(Near(shaped.getPixelAt(110, 12), juce::Colour(0xff204060))) << "no veil outside the picture";
        // The left half shows the picture's grey with the veil on top; the background colour under
        // it plays no part.
        EXPECT_TRUE(Near(shaped.getPixelAt(5, 3), juce::Colour(0xff808080).overlaidWith(juce::Colour(0x808a2be2u)), 6))
            << shaped.getPixelAt(5, 3).toDisplayString(true);
    }
    learn.SetLearnMode(false);
    mBox->setEnabled(false);
    const juce::Image disabled = paint();
    WriteSnapshot(disabled, "combobox_disabled");
    // This box names no disable colour, so the default is used at an opacity of 0.83. The point at
    // x 110 lies outside the picture and is tinted all the same: the tint covers the whole box,
    // unlike the veil.
    const juce::Colour tinted = juce::Colour(0xff204060).overlaidWith(juce::Colour(0xff555555).withAlpha(0.83f));
    EXPECT_TRUE(Near(disabled.getPixelAt(110, 12), tinted, 4))
        << "the default disable colour tints the box: " << disabled.getPixelAt(110, 12).toDisplayString(true);
    // An opaque disable colour replaces the default and hides the background completely.
    MakeBox("bg-color=\"ff204060\" disable-color=\"ff000000\"");
    mBox->setEnabled(false);
    EXPECT_TRUE(Near(paint().getPixelAt(110, 12), juce::Colours::black)) << "the skin's disable colour covers the box";
}

TEST_F(ComboboxTest, IconRows)
{
    Make("<combobox x=\"0\" y=\"0\" w=\"120\" h=\"20\" param=\"Wave\" uses-icon=\"1\" bg-active-color=\"ff1abc9c\" "
         "item-height=\"30\" text-color=\"ffe8edf2\" header=\"0\"/>");
    // The height is kept as a ratio to the box's own: 30 / 20 = 1.5.
    EXPECT_FLOAT_EQ(mBox->GetItemHeightRatio(), 1.5f);
    SetWave(1.0f / 3.0f);
    // The box is made twice as high after it was built, so the rows must become 1.5 * 40 = 60 high
    // and not stay at 30.
    mBox->setSize(120, 40);
    OpenAndAnswer(0);
    // A reference to the box's own rows. They still exist after the list was answered and are read
    // before the next opening.
    const std::vector<std::unique_ptr<ComboboxIconItem>>& icons = mBox->GetIconRows();
    ASSERT_EQ(icons.size(), 4u);
    for (size_t i = 0; i < icons.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(icons[i]->getName().toStdString(), kWaves[i]);
        EXPECT_EQ(icons[i]->GetText(), kWaves[i]);
        EXPECT_EQ(icons[i]->getWidth(), 120);
        EXPECT_EQ(icons[i]->getHeight(), 60) << "the ratio follows the box's size";
        EXPECT_EQ(icons[i]->mActive, i == 1);
        // The active colour marks the shown item; the other rows have no background of their own.
        EXPECT_EQ(icons[i]->mBgColour, i == 1 ? juce::Colour(0xff1abc9c) : NoColour);
        EXPECT_TRUE(icons[i]->mNoAlphaHitTest);
    }
    int custom = 0;
    for (juce::PopupMenu::MenuItemIterator it(mPresenter.mMenus.back()); it.next();)
        custom += it.getItem().customComponent != nullptr ? 1 : 0;
    // Each row of the menu carries a component of the box in place of plain text.
    EXPECT_EQ(custom, 4);
    OpenAndAnswer(4);
    // A row made of a component is chosen by its id, just like a text row.
    EXPECT_FLOAT_EQ(Wave(), 1.0f);
}

// The menu window a press on the box opened, once it has been shown a while;
// null when none appeared or it closed by itself.
juce::Component* OpenForReal(Combobox& box, const juce::Component& window)
{
    box.mouseDown(MakeMouseEvent(box, {20, 10}, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier)));
    juce::Component* found = nullptr;
    // The menu is found from outside: a desktop window other than the test's own, showing and more
    // than 60 high, which leaves out small windows. It may take a while to appear, so the loop
    // runs for up to 3000 ms.
    RunDispatchLoopUntil(
        [&] {
            for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i) {
                juce::Component* c = juce::Desktop::getInstance().getComponent(i);
                if (c != &window && c->isShowing() && c->getHeight() > 60)
                    found = c;
            }
            return found != nullptr;
        },
        3000);
    // The menu may close and be deleted during the wait below; the safe pointer then becomes null
    // where a plain one would dangle.
    juce::Component::SafePointer<juce::Component> alive(found);
    RunDispatchLoopFor(200);
    return alive.getComponent();
}

// The menu window's rows (its item components) from top to bottom.
std::vector<juce::Rectangle<int>> MenuRows(juce::Component& menuWindow)
{
    std::vector<juce::Rectangle<int>> rows;
    for (juce::Component* child : menuWindow.getChildren())
        if (child->isVisible())
            rows.push_back(child->getBoundsInParent());
    // Sorted by height on the screen, since the order of the children is no promise of their order
    // in the list. The bounds are relative to the menu window and so match the pixels of its
    // snapshot.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.getY() < b.getY(); });
    return rows;
}

// The list shown by the default presenter as a real menu window, and chosen
// from with the mouse.
TEST(ComboboxOnScreen, TheListIsARealPopupMenu)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
    // The block that follows closes before StopGuiFramework, so the window, the box and the ground
    // are gone by the time the framework is stopped.
    StartGuiFramework();
    {
        TestUIBuilder builder;
        builder.AddDiscrete(kWave, "Wave", kWaves, 2.0f / 3.0f);
        SmartComponent ground("ground");
        ground.setSize(300, 200);
        ground.mBgColour = juce::Colour(0xff161b21);
        ground.UpdateDrawablesBounds();
        // This pointer owns the box and the ground does not. It is declared after the ground, so
        // the box is destroyed first.
        std::unique_ptr<Combobox> box;
        std::unique_ptr<XmlFromString> xml;
        const auto make = [&](const std::string& extra) {
            // The old box goes before its XML is replaced, and before another one takes its place
            // in the ground.
            box.reset();
            xml = std::make_unique<XmlFromString>(
                "<combobox x=\"10\" y=\"10\" w=\"140\" h=\"24\" param=\"Wave\" bg-color=\"ff34495e\" "
                "text-color=\"ffe8edf2\" fontsize=\"13\" item-height=\"24\" " +
                extra + "/>");
            box.reset(Combobox::Create(xml->Root(), "Box", builder));
            ground.addAndMakeVisible(box.get());
            SmartComponent::GetSmartComponentAttribute(xml->Root(), box.get(), builder.GetContext());
            box->UpdateAfterChildrenLoading();
        };
        make("");
        // Row 3 is Square. The setting belongs to this box and is gone when make() builds the next
        // one.
        SlotOf<void(int, int)>(*box, "SetItemDisabled")(3, 1);

        TestWindow window("combobox", ground, {60, 60});
        RunDispatchLoopFor(50);
        // A menu closes at once while no window of the program has the focus
        // (the user switched programs): the box's window takes it, as the
        // window a user clicks in has it.
        ASSERT_NE(window.getPeer(), nullptr);
        window.getPeer()->grabFocus();
        RunDispatchLoopFor(50);

        juce::Component* menuWindow = OpenForReal(*box, window);
        ASSERT_NE(menuWindow, nullptr) << "no menu window stayed open";
        // Taken at scale 1, so the bounds of the rows can be used as pixel coordinates.
        const juce::Image menu = menuWindow->createComponentSnapshot(menuWindow->getLocalBounds(), true, 1.0f);
        WriteSnapshot(menu, "combobox_menu");
        // The header, then Sine, Triangle, Sawtooth (ticked) and Square (disabled).
        const std::vector<juce::Rectangle<int>> rows = MenuRows(*menuWindow);
        ASSERT_EQ(rows.size(), 5u);
        // Both colours are asked of the menu's own look, so the checks hold whatever colours it
        // uses.
        const juce::Colour background = menuWindow->getLookAndFeel().findColour(juce::PopupMenu::backgroundColourId);
        const juce::Colour text = menuWindow->getLookAndFeel().findColour(juce::PopupMenu::textColourId);
        // The look draws the tick in the first 5/4 of the row's inner height.
        const auto tickWidth = [&](size_t row) { return (rows[row].getHeight() - 2) * 5 / 4; };
        const auto tickArea = [&](size_t row) { return rows[row].withWidth(tickWidth(row)); };
        const auto textArea = [&](size_t row) { return rows[row].withTrimmedLeft(tickWidth(row) + 1); };
        // Row 0 is the header here, so row 3 is Sawtooth, item 2.
        EXPECT_EQ(rows[3].getHeight(), 24) << "the skin's item height";
        EXPECT_GT(CountDiffering(menu, tickArea(3), background, 40), 10) << "the tick of Sawtooth";
        EXPECT_EQ(CountDiffering(menu, tickArea(2), background, 40), 0) << "no tick on Triangle";
        // A disabled row's text is drawn at reduced opacity: no pixel reaches the text colour.
        const auto strong = [&](juce::Rectangle<int> area) {
            int count = 0;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    count += Near(menu.getPixelAt(x, y), text, 40) ? 1 : 0;
            return count;
        };
        EXPECT_GT(strong(textArea(3)), 5) << "Sawtooth is drawn in the text colour";
        EXPECT_EQ(strong(textArea(4)), 0) << "Square is dimmed";
        // Needed beside the check above: a row with no text at all would also have no pixel in the
        // text colour.
        EXPECT_GT(CountDiffering(menu, textArea(4), background, 20), 5) << "but drawn";

        // Chosen with the mouse: Triangle.
        {
            // The mouse works on the menu window, which closes once a row is chosen, so it is kept
            // to this block.
            PeerMouse mouse(*menuWindow);
            mouse.MoveTo(*menuWindow, rows[2].getCentre());
            // Gives the menu time to notice the pointer and highlight the row before the button
            // goes down.
            RunDispatchLoopFor(100);
            mouse.Press();
            mouse.Release();
            // The answer arrives through the message loop some time after the release, so the test
            // waits for the value to leave its start.
            EXPECT_TRUE(RunDispatchLoopUntil([&] { return builder.Find(kWave)->mValue != 2.0f / 3.0f; }, 3000));
        }
        EXPECT_FLOAT_EQ(builder.Find(kWave)->mValue, 1.0f / 3.0f);
        EXPECT_EQ(box->GetText(), "Triangle");

        // Icon rows, the shown one on the active colour.
        make("uses-icon=\"1\" bg-active-color=\"ff1abc9c\" header=\"0\"");
        // Points to the second menu from here on; the first one closed when Triangle was chosen.
        menuWindow = OpenForReal(*box, window);
        ASSERT_NE(menuWindow, nullptr) << "no menu window stayed open";
        const juce::Image icons = menuWindow->createComponentSnapshot(menuWindow->getLocalBounds(), true, 1.0f);
        WriteSnapshot(icons, "combobox_menu_icons");
        const std::vector<juce::Rectangle<int>> iconRows = MenuRows(*menuWindow);
        ASSERT_EQ(iconRows.size(), 4u);
        EXPECT_EQ(iconRows[1].getHeight(), 24);
        // Near the row's corner, where neither text nor icon is expected, so the colour is that of
        // the row itself.
        EXPECT_TRUE(Near(icons.getPixelAt(iconRows[1].getX() + 4, iconRows[1].getY() + 3), juce::Colour(0xff1abc9c), 8))
            << "Triangle's row";
        // The row below must lack the active colour; otherwise a menu painted in it as a whole
        // would pass.
        EXPECT_FALSE(
            Near(icons.getPixelAt(iconRows[2].getX() + 4, iconRows[2].getY() + 3), juce::Colour(0xff1abc9c), 8));

        juce::PopupMenu::dismissAllActiveMenus();
        // The dismissal is also answered through the message loop, so the loop has to run before
        // the value says anything.
        RunDispatchLoopFor(100);
        EXPECT_FLOAT_EQ(builder.Find(kWave)->mValue, 1.0f / 3.0f) << "dismissed: nothing written";
        // The box goes while its parent, the window and the builder still exist.
        box.reset();
    }
    StopGuiFramework();
}

} // namespace
