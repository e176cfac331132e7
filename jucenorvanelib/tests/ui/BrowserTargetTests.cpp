// The browser widgets that work on the controller's rows, over a real browser
// controller and preset files: the preset drop target (interest, highlight,
// drop, the fade after a drag starts) and the browser combo box (menus of
// types and packs through the presenter, typed names, selection).
#include "../database/BrowserFixture.h"

#include "ScriptedPresenter.h"
#include "UIDrivers.h"

#include "PresetBrowser/BrowserCombobox.h"
#include "PresetBrowser/DropPresetComponent.h"
#include "widgets/Button.h"
#include "widgets/ResultList.h"
#include "widgets/TextBox.h"

#include <boost/any.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace DbTest;
using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Looks a signal up by its name and connects f to it. Sig has to be written out at the call,
// because std::function cannot be deduced from a lambda, and it has to be the signal's exact type:
// the any_cast throws boost::bad_any_cast on another one. An unknown name is recorded as a failure
// first, then the cast decides what follows.
template <typename Sig> boost::signals2::connection Listen(Signals& source, const std::string& name, std::function<Sig> f)
{
    TypedEntry entry;
    EXPECT_TRUE(source.GetSignal(name, entry)) << name;
    return boost::any_cast<Signal<Sig>*>(entry.mContent)->connect(f);
}

// The row model the list is built on. It stays empty: the tests select indexes in the list, and
// the presets behind those indexes come from the controller's rows.
struct Rows : SRows<SBrowserRow> {
    void RowsChanged() override {}
};

// Holds three saved presets, one list that acts as the drag source, and the vectors in which the
// handlers of the targets record what was sent. One test may make several targets; they report
// into the same vectors, so the expected sizes are running totals.
class BrowserTargetTest : public BrowserFixture {
  protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        // The names are in alphabetical order so that the rows have fixed indexes: Alpha is 0,
        // Beta is 1 and the multi preset Stack is 2. The tests drag by these numbers, which is why
        // the order is asserted below before anything else runs.
        mAlpha = Save({"Alpha", kSynth, "Bank", false, "Lead"});
        mBeta = Save({"Beta", kSynth, "Works", true, "Pad"});
        SPresetSpec multi{"Stack", kHost, "Bank", false, "Split"};
        multi.mMode = 1;
        mStack = Save(multi);
        Filter();
        ASSERT_EQ(RowNames(), (std::vector<std::string>{"Alpha", "Beta", "Stack"}));
    }

    // The rows travel as the list's selection, not inside the returned details. A details object
    // kept from an earlier call therefore stands for whatever was selected last: after Drag({1})
    // and then Drag({2}), both results lead to row 2.
    juce::DragAndDropTarget::SourceDetails Drag(std::vector<int> rows, const char* description = "ROW_PRESET_DRAG")
    {
        mList.SetSelection(rows);
        return {juce::var(description), &mList, {5, 5}};
    }

    // Makes a target with known colours and listens to its three signals. The background is set
    // before UpdateAfterChildrenLoading, and the tests expect that colour back after an exit or a
    // drop.
    std::unique_ptr<DropPresetComponent> MakeTarget(int slot, bool dragOnly = false)
    {
        auto target = std::make_unique<DropPresetComponent>("Drop", &Controller(), slot, dragOnly, kHighlight);
        target->mBgColour = kNormal;
        target->UpdateAfterChildrenLoading();
        // The vector holds scoped connections, so they end with the fixture. The handler's slot is
        // the number sent with the signal and hides the parameter of MakeTarget, so a wrong number
        // from the target is noticed.
        mConnections.emplace_back(Listen<void(const std::string&, int)>(
            *target, "SlotToLoad", [this](const std::string& path, int slot) { mLoads.emplace_back(path, slot); }));
        mConnections.emplace_back(
            Listen<void(int)>(*target, "DragEnteredOnDragOnly", [this](int value) { mEntered.push_back(value); }));
        mConnections.emplace_back(Listen<void(const std::string&)>(
            *target, "DropRefused", [this](const std::string& reason) { mRefusals.push_back(reason); }));
        return target;
    }

    // The alpha byte C0 is 192 of 255, about 0.753. The fade test measures against it: a tenth of
    // it is about 0.075.
    const juce::Colour kHighlight{0xC04080FF};
    const juce::Colour kNormal{0xFF202020};
    std::string mAlpha, mBeta, mStack;
    Rows mRows;
    // The list is given a pointer to mRows, so it has to be declared after it and is destroyed
    // before it.
    ResultList mList{"Results", ResultListAttributes{}, &mRows};
    std::vector<std::pair<std::string, int>> mLoads;
    std::vector<int> mEntered;
    std::vector<std::string> mRefusals;
    // Declared last so that it is destroyed first: the connections end before the vectors their
    // handlers write to.
    std::vector<boost::signals2::scoped_connection> mConnections;
};

// Checks three kinds of target against the same drags. The drag-only target answers by the
// description and ignores the number of rows, hence its true for an empty selection; the other two
// want at least one row.
TEST_F(BrowserTargetTest, InterestBySlotAndRowCount)
{
    auto main = MakeTarget(0);
    auto slot2 = MakeTarget(2);
    auto dragOnly = MakeTarget(2, true);
    struct Case {
        std::vector<int> mRows;
        const char* mDescription;
        bool mMain, mSlot, mDragOnly;
    };
    // Refused drags of rows are taken too: their drop says why.
    for (const Case& c : std::vector<Case>{{{0}, "ROW_PRESET_DRAG", true, true, true},
                                           {{2}, "ROW_PRESET_DRAG", true, true, true},
                                           {{0, 1}, "ROW_PRESET_DRAG", true, true, true},
                                           {{}, "ROW_PRESET_DRAG", false, false, true},
                                           {{0}, "DRAG_PLAYLIST", false, false, false}}) {
        SCOPED_TRACE(c.mDescription + std::to_string(c.mRows.size()));
        const auto details = Drag(c.mRows, c.mDescription);
        EXPECT_EQ(main->isInterestedInDragSource(details), c.mMain);
        EXPECT_EQ(slot2->isInterestedInDragSource(details), c.mSlot);
        EXPECT_EQ(dragOnly->isInterestedInDragSource(details), c.mDragOnly);
    }
    // Another component as the source is never of interest.
    SmartComponent other("Other");
    // The description is the right one here, so it is the source component alone that makes the
    // target decline.
    EXPECT_FALSE(main->isInterestedInDragSource({juce::var("ROW_PRESET_DRAG"), &other, {0, 0}}));
}

// Follows one recorded history over several targets, so the order of the blocks matters: mLoads
// grows from 1 to 2 and mRefusals from 1 to 2, and later checks count on the earlier drops.
TEST_F(BrowserTargetTest, HighlightAndDrop)
{
    auto slot2 = MakeTarget(2);
    const auto single = Drag({1});
    slot2->itemDragEnter(single);
    EXPECT_EQ(slot2->mBgColour, kHighlight);
    slot2->itemDragExit(single);
    EXPECT_EQ(slot2->mBgColour, kNormal);
    // The drop comes without an exit before it, so the drop itself has to put the normal colour
    // back.
    slot2->itemDragEnter(single);
    slot2->itemDropped(single);
    EXPECT_EQ(slot2->mBgColour, kNormal);
    ASSERT_EQ(mLoads.size(), 1u);
    EXPECT_EQ(mLoads[0].second, 2);
    EXPECT_EQ(NormalizePresetPath(mLoads[0].first), mBeta);

    EXPECT_TRUE(mRefusals.empty());

    // A multi preset onto a slot target: no highlight, nothing sent, the reason told.
    const auto multi = Drag({2});
    slot2->itemDragEnter(multi);
    EXPECT_EQ(slot2->mBgColour, kNormal);
    slot2->itemDropped(multi);
    // Still 1 from the drop of Beta: the refused drop added a reason and no load.
    EXPECT_EQ(mLoads.size(), 1u);
    ASSERT_EQ(mRefusals.size(), 1u);
    EXPECT_NE(mRefusals[0].find("\"Stack\" holds presets for both slots"), std::string::npos) << mRefusals[0];
    // The slot-0 target takes it.
    auto main = MakeTarget(0);
    // No enter comes before this drop. The target works from the details of the drop and does not
    // depend on an earlier highlight.
    main->itemDropped(multi);
    ASSERT_EQ(mLoads.size(), 2u);
    EXPECT_EQ(NormalizePresetPath(mLoads[1].first), mStack);
    EXPECT_EQ(mLoads[1].second, 0);

    // Two rows: nothing loaded, the reason told.
    main->itemDropped(Drag({0, 1}));
    EXPECT_EQ(mLoads.size(), 2u);
    ASSERT_EQ(mRefusals.size(), 2u);
    EXPECT_EQ(mRefusals[1], "Drop one preset at a time.");

    // A drag-only target reports the entry and nothing else.
    auto dragOnly = MakeTarget(0, true);
    // Sets the colour once more after loading, so the comparison at the end is against a value set
    // right here.
    dragOnly->mBgColour = kNormal;
    dragOnly->itemDragEnter(single);
    dragOnly->itemDropped(single);
    // One entry for an enter and a drop: the enter reports, the drop adds nothing. Two rows are
    // selected by now, and the reported value is 1.
    EXPECT_EQ(mEntered, (std::vector<int>{1}));
    EXPECT_EQ(dragOnly->mBgColour, kNormal);
    EXPECT_EQ(mLoads.size(), 2u);
}

TEST_F(BrowserTargetTest, ADropWithoutAFileSendsNothing)
{
    // A row whose preset the database does not know (no file path).
    SPresetResultRow ghost;
    ghost.mId.mName = "Ghost";
    ghost.mId.mPack = "Nowhere";
    ghost.mId.mInstrumentId = kSynth;
    // The row goes straight into the results without a preset saved for it, so no path can be
    // found. It is the last row, hence the index size - 1.
    Controller().AppendRow(ghost);
    const int row = static_cast<int>(Controller().GetResultRows().size()) - 1;
    auto main = MakeTarget(0);
    main->itemDropped(Drag({row}));
    EXPECT_TRUE(mLoads.empty()) << "an empty path would empty the slot";
}

// Drives the fade by hand, tick by tick. The slot's argument tells what is dragged: 1 for a multi
// preset and 0 for a single one, as the slot targets at the end show.
TEST_F(BrowserTargetTest, FadeAfterADragStarts)
{
    auto main = MakeTarget(0);
    SlotOf<void(int)>(*main, "StartDraggingPreset")(1);
    EXPECT_EQ(main->getTimerInterval(), 10);
    std::vector<float> alphas;
    // The first wait is 10 ms and the later ones 100 ms. The loop ends when FireTimer finds no
    // running timer, so a fade that never stopped its timer would keep the test here.
    while (FireTimer(*main)) {
        alphas.push_back(main->mBgColour.getFloatAlpha());
        EXPECT_EQ(main->getTimerInterval() == 100 || !main->isTimerRunning(), true);
    }
    ASSERT_EQ(alphas.size(), 11u) << "ten steps, then the tick that finds the counter at 0";
    // The first tick shows the full highlight alpha, about 0.753, and the tenth shows a tenth of
    // it, about 0.075. The eleventh stops the timer and leaves the colour alone. The tolerance of
    // 0.01 covers alpha being stored in 8 bits.
    EXPECT_NEAR(alphas[0], kHighlight.getFloatAlpha(), 0.01f);
    EXPECT_NEAR(alphas[9], kHighlight.getFloatAlpha() * 0.1f, 0.01f);
    EXPECT_NEAR(alphas[10], alphas[9], 1e-6) << "a tenth stays until the next enter, exit or drop";

    // Slot targets ignore the drag of a multi preset; drag-only targets every drag.
    auto slot2 = MakeTarget(2);
    SlotOf<void(int)>(*slot2, "StartDraggingPreset")(1);
    EXPECT_FALSE(slot2->isTimerRunning());
    SlotOf<void(int)>(*slot2, "StartDraggingPreset")(0);
    EXPECT_TRUE(slot2->isTimerRunning());
    auto dragOnly = MakeTarget(0, true);
    SlotOf<void(int)>(*dragOnly, "StartDraggingPreset")(0);
    EXPECT_FALSE(dragOnly->isTimerRunning());
}

// ---------------------------------------------------------------------------
// Browser combo box

class BrowserComboboxTest : public BrowserTargetTest {
  protected:
    // Builds a combo box 200 wide from a text of 176 and a button of 24. A second call replaces
    // mCombo, so a reference from an earlier call must not be used after it.
    BrowserCombobox& MakeCombo(BrowserCombobox::Kind kind, bool ellipsize = false)
    {
        mCombo = std::make_unique<BrowserCombobox>("Combo", kind, &Controller());
        mCombo->setBounds(0, 0, 200, 24);
        TextBoxAttributes attributes;
        attributes.mEditable = true;
        attributes.mEllipsize = ellipsize;
        auto* text = new TextBox("Combo text", attributes);
        text->setBounds(0, 0, 176, 24);
        auto* button = Button::Make("Combo button", false).release();
        button->setBounds(176, 0, 24, 24);
        // Both calls are needed: the first makes a juce child, the second enters it in the
        // SmartComponent's own children. UpdateAfterChildrenLoading looks for the parts
        // afterwards, so it has to come last.
        for (SmartComponent* child : {static_cast<SmartComponent*>(text), button}) {
            mCombo->addAndMakeVisible(child);
            mCombo->AddChildComponent(child);
        }
        mCombo->UpdateAfterChildrenLoading();
        return *mCombo;
    }
    // Reads the texts of a recorded menu; index counts the menus shown since the test began. With
    // at(), a menu that was not shown throws instead of passing as an empty one. The ticks run
    // parallel to the texts.
    std::vector<std::string> MenuTexts(size_t index, std::vector<bool>* ticks = nullptr) const
    {
        std::vector<std::string> texts;
        for (juce::PopupMenu::MenuItemIterator it(mPresenter.mMenus.at(index)); it.next();) {
            texts.push_back(it.getItem().text.toStdString());
            if (ticks)
                ticks->push_back(it.getItem().isTicked);
        }
        return texts;
    }

    // Declared before the combo box, so it outlives it.
    ScriptedPresenter mPresenter;
    std::unique_ptr<BrowserCombobox> mCombo;
};

TEST_F(BrowserComboboxTest, PackMenuTypedNamesAndSelection)
{
    BrowserCombobox& combo = MakeCombo(BrowserCombobox::Kind::kPacks);
    combo.RefreshItems();
    const std::vector<std::string> all = combo.GetItems();
    const auto has = [](const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    ASSERT_TRUE(has(all, "Bank") && has(all, "Works"));

    // Outside the factory-editing mode the menu lists the user packs only.
    mPresenter.QueueMenuAnswer(0);
    // The answer has to be queued before the menu opens, and the message loop has to run before
    // the result is read. Answer 0 is juce's value for a dismissed menu.
    combo.ShowMenu();
    RunLoopFor(std::chrono::milliseconds(20));
    const std::vector<std::string> user = MenuTexts(0);
    EXPECT_TRUE(has(user, "Bank"));
    EXPECT_FALSE(has(user, "Works"));
    EXPECT_EQ(combo.GetText(), "") << "a dismissed menu changes nothing";

    Controller().SetSoundDesignMode(true);
    // Menu ids start at 1 because 0 means dismissed: the entry at index i has the id i + 1. The
    // selected index checked below is counted from 0 again.
    const int worksEntry = static_cast<int>(std::find(all.begin(), all.end(), "Works") - all.begin()) + 1;
    mPresenter.QueueMenuAnswer(worksEntry);
    combo.ShowMenu();
    RunLoopFor(std::chrono::milliseconds(20));
    EXPECT_EQ(MenuTexts(1), all);
    EXPECT_EQ(combo.GetText(), "Works");
    EXPECT_EQ(combo.GetSelectedIndex(), worksEntry - 1);
    std::vector<bool> ticks;
    // This menu is opened only to read its ticks; the answer 0 leaves the choice on Works.
    mPresenter.QueueMenuAnswer(0);
    combo.ShowMenu();
    RunLoopFor(std::chrono::milliseconds(20));
    MenuTexts(2, &ticks);
    EXPECT_TRUE(ticks.at(static_cast<size_t>(worksEntry - 1)));

    // Typing an existing pack's name selects it; one character more answers 0.
    combo.RefreshItems();
    const size_t bank = static_cast<size_t>(std::find(all.begin(), all.end(), "Bank") - all.begin());
    // The false sends no change message from the editor, and the index is right even so.
    combo.GetTextBox()->GetEditor().setText("Bank", false);
    EXPECT_EQ(combo.GetSelectedIndex(), static_cast<int>(bank));
    combo.GetTextBox()->GetEditor().setText("Banks", false);
    // 0 is also the index of the first entry, so a 0 by itself does not tell a match from a name
    // that is not in the list.
    EXPECT_EQ(combo.GetSelectedIndex(), 0);

    combo.SetText("Bank");
    EXPECT_EQ(combo.GetText(), "Bank");
    EXPECT_EQ(combo.GetSelectedIndex(), static_cast<int>(bank));
}

TEST_F(BrowserComboboxTest, TypeMenuAndAnUnknownKind)
{
    BrowserCombobox& types = MakeCombo(BrowserCombobox::Kind::kTypes);
    mPresenter.QueueMenuAnswer(0);
    // No RefreshItems call comes first here, unlike in the pack test: opening the menu is enough
    // to get the types.
    types.ShowMenu();
    RunLoopFor(std::chrono::milliseconds(20));
    const std::vector<std::string> names = MenuTexts(0);
    EXPECT_NE(std::find(names.begin(), names.end(), "Lead"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Pad"), names.end());

    // This destroys the combo box behind types; the names were copied out of its menu before. The
    // presenter is shared, so the next menu has index 1. It is still shown, with no entries in it.
    BrowserCombobox& none = MakeCombo(BrowserCombobox::Kind::kNone);
    mPresenter.QueueMenuAnswer(0);
    none.ShowMenu();
    RunLoopFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(MenuTexts(1).empty());
}

TEST_F(BrowserComboboxTest, TheButtonOpensTheMenuAndTheEllipsisSlotsMoveTheBorder)
{
    BrowserCombobox& combo = MakeCombo(BrowserCombobox::Kind::kPacks, true);
    mPresenter.QueueMenuAnswer(1);
    // Calls the click handler with the button as the source, as a click on that child would.
    // Answer 1 is the first entry, so its text must end up in the box.
    combo.onSmartComponentClicked(combo.GetButton(), MakeMouseEvent(*combo.GetButton(), {5, 5}));
    RunLoopFor(std::chrono::milliseconds(20));
    ASSERT_EQ(mPresenter.mMenus.size(), 1u);
    EXPECT_EQ(combo.GetText(), MenuTexts(0).at(0));

    const auto setEllipsis = SlotOf<void()>(combo, "SetEllipsis");
    const auto setNoEllipsis = SlotOf<void()>(combo, "SetNoEllipsis");
    setEllipsis();
    // The ellipsis takes the button's width off the text: 176 - 24 = 152, and the button moves to
    // x = 152. A second call must not go on to 128, and SetNoEllipsis restores 176.
    EXPECT_EQ(combo.GetTextBox()->getWidth(), 176 - 24);
    EXPECT_EQ(combo.GetButton()->getBounds(), juce::Rectangle<int>(152, 0, 24, 24));
    setEllipsis();
    EXPECT_EQ(combo.GetTextBox()->getWidth(), 152) << "once only";
    setNoEllipsis();
    EXPECT_EQ(combo.GetTextBox()->getWidth(), 176);
    EXPECT_EQ(combo.GetButton()->getWidth(), 24);

    // Without ellipsizing the slots do nothing.
    BrowserCombobox& plain = MakeCombo(BrowserCombobox::Kind::kPacks);
    SlotOf<void()>(plain, "SetEllipsis")();
    EXPECT_EQ(plain.GetTextBox()->getWidth(), 176);
}

// Gives a combo box one child with the right title and the wrong class. The other child is absent
// in both rounds and is not what the error names, so the error is about the kind of the child that
// was found by its title.
TEST_F(BrowserComboboxTest, ChildrenOfTheWrongKind)
{
    for (const char* name : {"Combo text", "Combo button"}) {
        SCOPED_TRACE(name);
        BrowserCombobox combo("Combo", BrowserCombobox::Kind::kPacks, &Controller());
        SmartComponent* child = std::string(name).find("text") != std::string::npos
                                    ? static_cast<SmartComponent*>(Button::Make(name, false).release())
                                    : new SmartComponent(name);
        combo.addAndMakeVisible(child);
        combo.AddChildComponent(child);
        // Written as try and catch because the text of the error is checked as well as its type.
        try {
            combo.UpdateAfterChildrenLoading();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), std::string(name).find("text") != std::string::npos ? "TextBox is nullptr"
                                                                                             : "button is nullptr");
        }
    }
}

} // namespace
