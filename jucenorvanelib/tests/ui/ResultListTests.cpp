// The result list and its header: the click resolver on a steady clock the
// test moves, selection and keys, the skin constants, painting only the
// visible rows of a long model inside a zoomable view, and the header's sort
// and choice buttons.
#include "EditorBaseDoubles.h"
#include "FixturePictures.h"
#include "ImageProbes.h"
#include "MessageLoop.h"
#include "ScriptedPresenter.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "LookAndFeel/Glyphs.h"
#include "widgets/Button.h"
#include "widgets/ResultList.h"
#include "widgets/ZoomableComponent.h"

#include "AFont.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;

// Builds a mouse release at a fixed x of 30 and the given y, in the component's own coordinates. A
// plain release carries no modifier flags; a right one carries the right button's flag.
juce::MouseEvent Release(juce::Component& component, int y, bool right = false)
{
    return MakeMouseEvent(component, {30, y},
                          right ? juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier) : juce::ModifierKeys());
}

// Keeps a copy of each callback in the order it came. As the tests below show, the kind in mClicks
// is 0 for a double click and 1 for a single one.
struct Recorder : ResultList::IListener {
    void OnRowClicked(int row, int kind) override { mClicks.emplace_back(row, kind); }
    void OnRemoveRows(const std::vector<int>& rows) override { mRemoved.push_back(rows); }
    void OnSelectionChanged(const std::vector<int>& rows) override { mSelections.push_back(rows); }
    std::vector<std::pair<int, int>> mClicks;
    std::vector<std::vector<int>> mRemoved;
    std::vector<std::vector<int>> mSelections;
};

// Finds a signal by name and counts how often it fires. The stored content must be a pointer to a
// signal without arguments, or any_cast throws. The counter is captured by reference and has to
// live as long as the signal can fire.
void ConnectCounter(UI::Signals& signals, const std::string& name, int& count)
{
    UI::TypedEntry entry;
    ASSERT_TRUE(signals.GetSignal(name, entry)) << name;
    boost::any_cast<UI::Signal<void()>*>(entry.mContent)->connect([&count] { ++count; });
}

// A list of ten rows, 300 wide, with a recorder and two signal counters attached. No message loop
// runs: the tests move the clock and fire the timer themselves, so the timed cases need no real
// waiting.
class ResultListClicks : public ::testing::Test {
  protected:
    void SetUp() override
    {
        mList = std::make_unique<TextResultList>("List");
        for (int i = 0; i < 10; ++i)
            mList->mRows.push_back({{"Preset " + std::to_string(i), "Type " + std::to_string(i % 3)}});
        // The height of 20 is only a start. The list sets its own height from its rows when it
        // lays itself out, to 11 * 20 = 220 here.
        mList->setBounds(0, 0, 300, 20);
        mList->UpdateAfterChildrenLoading();
        mList->AddListener(&mRecorder);
        ConnectCounter(*mList, "ListDoubleClicked", mDoubleClicks);
        ConnectCounter(*mList, "ListChanged", mListChanges);
    }
    // The current modifiers are a static of JUCE. Resetting them here keeps a held key from
    // leaking into the next test, even if this one stopped halfway.
    void TearDown() override { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }

    // Aims 5 pixels into the row, at a row height of 20: row 2 gives y = 45. It would miss its row
    // once the list is resized to another row height.
    void ReleaseOn(int row, bool right = false) { mList->mouseUp(Release(*mList, row * 20 + 5, right)); }
    // The resolver's timer, as the message loop would fire it after 400 ms.
    void Elapse(juce::ModifierKeys held = {})
    {
        // The order matters. The clock must be past the delay before the timer fires, and the
        // modifiers must be set by then, because the list reads them when the delay ends and not
        // at the release.
        mClock.Advance(ResultList::kClickDelayMs);
        juce::ModifierKeys::currentModifiers = held;
        FireTimer(*mList);
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    }

    // Declared before the list, so that the fake clock is already in place when the list is
    // created and is still there when it is destroyed.
    FakeSteadyClock mClock;
    std::unique_ptr<TextResultList> mList;
    Recorder mRecorder;
    int mDoubleClicks = 0;
    int mListChanges = 0;
};

TEST_F(ResultListClicks, LayoutFollowsTheWidth)
{
    EXPECT_EQ(mList->GetRowHeight(), 20);
    EXPECT_EQ(mList->getHeight(), 11 * 20) << "one empty row more than the rows";
    const std::vector<ResultListColumn>& columns = mList->GetColumns();
    // The columns join without a gap, 6 + 172 = 178, and the text of the second starts 5 pixels
    // further in, at 183.
    EXPECT_EQ(columns[0].mX, 6);
    EXPECT_EQ(columns[0].mWidth, 172);
    EXPECT_EQ(columns[1].mX, 178);
    EXPECT_EQ(columns[1].mTextX, 183);
    // Only the width is changed here, to double. The row height doubles with it, and the list
    // corrects its own height to 440.
    mList->setSize(600, mList->getHeight());
    EXPECT_EQ(mList->GetRowHeight(), 40);
    EXPECT_EQ(mList->getHeight(), 11 * 40);
    // With rows of 40, y = 439 falls in row 10, the empty one. 440 would be row 11, past the end,
    // and gives -1.
    EXPECT_EQ(mList->GetRowAtY(439), 10) << "the extra row";
    EXPECT_EQ(mList->GetRowAtY(440), -1);
    // Integer division makes -1 / 40 equal 0, so a point just above the list still counts as row
    // 0. Only from -40 on does the result turn negative.
    EXPECT_EQ(mList->GetRowAtY(-1), 0) << "truncated toward zero";
    EXPECT_EQ(mList->GetRowAtY(-40), -1);
}

// The steps share one list, so each starts from the selection that the one before it left. The
// clock is moved on by 1000 ms between them, so that a release does not pair up with the previous
// one.
TEST_F(ResultListClicks, TimedCases)
{
    // Two releases 0.3 s apart: one double click on the first row.
    ReleaseOn(2);
    // 300 ms is within the 400 ms delay, so the second release completes a double click. The row
    // reported is 2, from the first release, even though the second one fell on row 5.
    mClock.Advance(300);
    ReleaseOn(5);
    Elapse();
    ASSERT_EQ(mRecorder.mClicks.size(), 1u);
    EXPECT_EQ(mRecorder.mClicks[0], std::make_pair(2, 0));
    EXPECT_EQ(mDoubleClicks, 1);
    EXPECT_EQ(mList->GetSelection(), std::vector<int>{2});
    EXPECT_FALSE(mList->isTimerRunning());

    // A single click, 400 ms later.
    mClock.Advance(1000);
    // A single release starts the delay and reports nothing yet, since a second release could
    // still turn it into a double click.
    ReleaseOn(4);
    EXPECT_TRUE(mRecorder.mClicks.size() == 1u) << "nothing before the delay";
    Elapse();
    EXPECT_EQ(mRecorder.mClicks.back(), std::make_pair(4, 1));
    EXPECT_EQ(mDoubleClicks, 1);

    // Ctrl held when the delay ends toggles the row, with no click report.
    const size_t clicks = mRecorder.mClicks.size();
    mClock.Advance(1000);
    ReleaseOn(3);
    Elapse(juce::ModifierKeys(juce::ModifierKeys::ctrlModifier));
    // The selection is kept in the order the rows were added, not sorted: 4 was there first and 3
    // was toggled in after it.
    EXPECT_EQ(mList->GetSelection(), (std::vector<int>{4, 3}));
    mClock.Advance(1000);
    ReleaseOn(4);
    Elapse(juce::ModifierKeys(juce::ModifierKeys::ctrlModifier));
    // Toggling 4 a second time takes it out. Selection listeners hear about it, but the number of
    // reported clicks stays the same.
    EXPECT_EQ(mList->GetSelection(), std::vector<int>{3});
    EXPECT_EQ(mRecorder.mClicks.size(), clicks);
    EXPECT_EQ(mRecorder.mSelections.back(), std::vector<int>{3});

    // Shift extends from the last selected row.
    mClock.Advance(1000);
    ReleaseOn(6);
    Elapse(juce::ModifierKeys(juce::ModifierKeys::shiftModifier));
    // The range runs from 3, the row still selected, up to 6, with both ends included.
    EXPECT_EQ(mList->GetSelection(), (std::vector<int>{3, 4, 5, 6}));

    // A right click is left to the derived lists.
    mClock.Advance(1000);
    // The selection and the click count both stay as they were, so a derived list can act on the
    // right click with the selection intact.
    ReleaseOn(1, true);
    Elapse();
    EXPECT_EQ(mList->GetSelection(), (std::vector<int>{3, 4, 5, 6}));
    EXPECT_EQ(mRecorder.mClicks.size(), clicks);

    // A release on the extra empty row, or outside the list, does nothing.
    mClock.Advance(1000);
    // Row 10 is the empty row below the ten real ones, at y = 205, and 5000 is beyond the height
    // of 220. Neither may start the timer, or a row that does not exist would be reported later.
    ReleaseOn(10);
    mList->mouseUp(Release(*mList, 5000));
    EXPECT_FALSE(mList->isTimerRunning());
}

TEST_F(ResultListClicks, ShiftWithAnEmptySelectionSelectsOnlyThatRow)
{
    mClock.Advance(1000);
    ReleaseOn(4);
    // With no row to extend from, Shift has no effect of its own: the release is handled as a
    // plain single click, with its report.
    Elapse(juce::ModifierKeys(juce::ModifierKeys::shiftModifier));
    EXPECT_EQ(mList->GetSelection(), std::vector<int>{4});
    ASSERT_EQ(mRecorder.mClicks.size(), 1u);
    EXPECT_EQ(mRecorder.mClicks[0], std::make_pair(4, 1));
}

TEST_F(ResultListClicks, AReleaseRightAfterCreationIsASingleClick)
{
    // The clock has not moved since the list was made.
    ReleaseOn(1);
    Elapse();
    ASSERT_EQ(mRecorder.mClicks.size(), 1u);
    EXPECT_EQ(mRecorder.mClicks[0], std::make_pair(1, 1));
    EXPECT_EQ(mDoubleClicks, 0);
}

TEST_F(ResultListClicks, APendingClickOnARowThatIsGoneIsDropped)
{
    // Row 8 is valid at the release, but only rows 0 to 2 are left when the delay ends. The row
    // has to be checked again at that point, or a click on a missing row would be reported and
    // selected.
    ReleaseOn(8);
    mList->mRows.resize(3);
    mList->RowsChanged();
    EXPECT_EQ(mListChanges, 1);
    EXPECT_EQ(mList->getHeight(), 4 * 20);
    Elapse();
    EXPECT_TRUE(mRecorder.mClicks.empty());
    EXPECT_TRUE(mList->GetSelection().empty());
}

TEST_F(ResultListClicks, ArrowKeysWrapAndReportLater)
{
    const juce::KeyPress down(juce::KeyPress::downKey);
    const juce::KeyPress up(juce::KeyPress::upKey);
    // The arrows move relative to the selection, so without one the key is refused.
    EXPECT_FALSE(mList->keyPressed(down)) << "nothing selected";

    // Row 9 is the last of ten, so down wraps to 0. The selection moves at once, while the click
    // report waits for the delay.
    mList->SetSelection({9});
    EXPECT_TRUE(mList->keyPressed(down));
    EXPECT_EQ(mList->GetSelection(), std::vector<int>{0}) << "wrapped to the first row";
    EXPECT_TRUE(mRecorder.mClicks.empty());
    Elapse();
    ASSERT_EQ(mRecorder.mClicks.size(), 1u);
    EXPECT_EQ(mRecorder.mClicks[0], std::make_pair(0, 1));

    // Up from 0 wraps to 9, then goes on to 8. Both keys fall within one delay, so only the final
    // row is reported, as a single click.
    EXPECT_TRUE(mList->keyPressed(up));
    EXPECT_TRUE(mList->keyPressed(up));
    EXPECT_EQ(mList->GetSelection(), std::vector<int>{8});
    Elapse();
    ASSERT_EQ(mRecorder.mClicks.size(), 2u) << "held keys report only where they stop";
    EXPECT_EQ(mRecorder.mClicks[1], std::make_pair(8, 1));

    mList->mRows.clear();
    mList->RowsChanged();
    // Row 8 is still selected, but there is nothing to wrap around. The key is refused and no
    // timer is started, so no late report can follow.
    EXPECT_FALSE(mList->keyPressed(down)) << "a selection but no rows";
    EXPECT_FALSE(mList->isTimerRunning());
}

TEST_F(ResultListClicks, DeleteGoesToTheListeners)
{
    const juce::KeyPress del(juce::KeyPress::deleteKey);
    mList->SetSelection({2, 5});
    mList->mDeletionAllowed = false;
    // Returning false marks the key as unused, so JUCE can offer it to another component.
    EXPECT_FALSE(mList->keyPressed(del));
    EXPECT_TRUE(mRecorder.mRemoved.empty());
    mList->mDeletionAllowed = true;
    EXPECT_TRUE(mList->keyPressed(del));
    ASSERT_EQ(mRecorder.mRemoved.size(), 1u);
    // The whole selection goes out in a single call, so a listener can remove the rows together,
    // without the indices shifting between calls.
    EXPECT_EQ(mRecorder.mRemoved[0], (std::vector<int>{2, 5}));
    EXPECT_EQ(mList->ModelRowCount(), 10) << "the list removes nothing itself";
    EXPECT_FALSE(mList->keyPressed(juce::KeyPress('a')));
}

TEST_F(ResultListClicks, SelectionOperations)
{
    mList->AddToSelection(3);
    // Adding a row twice keeps one entry, and -1 and 10 lie outside the valid rows 0 to 9, so both
    // are dropped. Only the first call has an effect.
    mList->AddToSelection(3);
    mList->AddToSelection(-1);
    mList->AddToSelection(10);
    EXPECT_EQ(mList->GetSelection(), std::vector<int>{3});
    // The range also works upwards from the anchor. From 3 back to 1 it gives the rows in
    // ascending order.
    mList->SelectRangeTo(1);
    EXPECT_EQ(mList->GetSelection(), (std::vector<int>{1, 2, 3}));
    // Clearing the selection also resets the highlighted row to -1, so no highlight stays behind.
    mList->mHighlightedRow = 7;
    mList->ClearSelection();
    EXPECT_TRUE(mList->GetSelection().empty());
    EXPECT_EQ(mList->mHighlightedRow, -1);
    // Unlike a Shift click, which falls back to the clicked row, this direct call selects nothing
    // when there is no row to start from.
    mList->SelectRangeTo(4);
    EXPECT_TRUE(mList->GetSelection().empty()) << "no anchor";
}

TEST(ResultListAttributes, ReadFromTheSkinConstants)
{
    TestUIBuilder builder;
    UI::UIBuilderContext& context = builder.GetContext();
    // Nearly all values differ, so a colour read from the wrong constant would show up in the
    // checks below.
    const std::vector<std::pair<std::string, std::string>> colours = {
        {"RESULTLIST_BG_COLOR", "ff101010"},
        {"RESULTLIST_TITLE_COLOR", "ff202020"},
        {"RESULTLIST_TEXT_COLOR", "ff303030"},
        {"RESULTLIST_BAR_COLOR", "ff404040"},
        {"RESULTLIST_BG_HOVER_COLOR", "ff505050"},
        {"RESULTLIST_BG_ACTIVE_COLOR", "ff606060"},
        {"RESULTLIST_TEXT_HOVER_COLOR", "ff707070"},
        {"RESULTLIST_TEXT_ACTIVE_COLOR", "ff808080"},
        {"RESULTLIST_FONT", "RobotoCondensed-Regular.ttf"}};
    for (const auto& [name, value] : colours)
        context.mConstants[name] = value;
    XmlFromString plain("<resultlist/>");
    // The colours and the font are all present here, so the first missing numeric constant is the
    // one named in the exception.
    EXPECT_EQ(ThrownMessage([&] { ReadResultListAttributes(plain.Root(), context); }),
              "Font size constant is missing : RESULTLIST_PADDINGX_REL");
    context.mNumericConstants = {{"RESULTLIST_PADDINGX_REL", 0.05},
                                 {"RESULTLIST_ROW_HEIGHT", 22.0},
                                 {"RESULTLIST_SCROLLBAR_WIDTH", 8.0},
                                 {"RESULTLIST_FONTSIZE_TEXT", 13.0},
                                 {"RESULTLIST_FONTSIZE_TITLE", 18.0}};
    const ResultListAttributes a = ReadResultListAttributes(plain.Root(), context);
    EXPECT_EQ(a.mBgColour, juce::Colour(0xff101010));
    // The element has no attributes, so the defaults apply, and the one text colour constant fills
    // both the A and the B colour.
    EXPECT_EQ(a.mTextColourA, juce::Colour(0xff303030));
    EXPECT_EQ(a.mTextColourB, juce::Colour(0xff303030));
    EXPECT_EQ(a.mTextActiveColour, juce::Colour(0xff808080));
    EXPECT_EQ(a.mFontName, "RobotoCondensed-Regular.ttf");
    EXPECT_FLOAT_EQ(a.mRowHeight, 22.0f);
    EXPECT_FLOAT_EQ(a.mListTextFontSize, 13.0f);
    // The header's text size comes from the constant for text, 13, and not from the one for
    // titles, 18.
    EXPECT_FLOAT_EQ(a.mHeaderTextFontSize, 13.0f);
    EXPECT_FLOAT_EQ(a.mPaddingX, 0.05f);

    // An explicit 0 must win over the constant of 0.05, so a missing attribute and one set to zero
    // have to be told apart.
    XmlFromString noPadding(R"(<resultlist padding-x="0"/>)");
    EXPECT_FLOAT_EQ(ReadResultListAttributes(noPadding.Root(), context).mPaddingX, 0.0f);

    context.mConstants["RESULTLIST_BAR_COLOR"] = "purple-ish";
    EXPECT_EQ(ThrownMessage([&] { ReadResultListAttributes(plain.Root(), context); }),
              "Attribute color malformed purple-ish");
    context.mConstants.erase("RESULTLIST_TITLE_COLOR");
    EXPECT_EQ(ThrownMessage([&] { ReadResultListAttributes(plain.Root(), context); }),
              "Attribute color malformed purple-ish")
        << "the bar colour is read before the title colour";
    // Once the bar colour is readable again, reading gets as far as the erased title colour, and
    // that becomes the error.
    context.mConstants["RESULTLIST_BAR_COLOR"] = "ff404040";
    EXPECT_EQ(ThrownMessage([&] { ReadResultListAttributes(plain.Root(), context); }),
              "Color constant is missing : RESULTLIST_TITLE_COLOR");
}

TEST(ResultListSlots, ColourTextsRepaint)
{
    TextResultList list("List");
    // Slots are found by name together with their signature. The header registers its own set, so
    // it is asked separately from the list.
    const auto slot = SlotOf<void(const std::string&)>(list, "SetBgActiveColor");
    ASSERT_TRUE(slot);
    EXPECT_TRUE(SlotOf<void(const std::string&)>(list, "SetTextHoverColor"));
    EXPECT_TRUE(SlotOf<void(const std::string&)>(list, "SetTextActiveColor"));
    TextResultListHeader header("Header");
    EXPECT_TRUE(SlotOf<void(const std::string&)>(header, "SetTitleColor"));
    EXPECT_TRUE(SlotOf<void(const std::string&)>(header, "SetTextActiveColor"));
}

// ================================================================ on screen

// A zoomable view of 300 x 200 around a list, and the header above.
struct ListOnScreen {
    explicit ListOnScreen(ISRows* rows)
    {
        ZoomableComponent::Options options;
        // The view finds its content by this name, so it must equal the title given to the list
        // below.
        options.mAttached = "List";
        options.mShowHorizontal = false;
        mZoom = std::make_unique<ZoomableComponent>("Zoom", options);
        // The view is 310 wide, which leaves 10 for the scroll bar beside the 300 of the list.
        mZoom->setBounds(0, 60, 310, 200);
        mList = new TextResultList("List", TestResultListAttributes(), rows);
        mList->setBounds(0, 0, 300, 20);
        mZoom->addAndMakeVisible(mList);
        // Each child is added twice, once to JUCE's tree for painting and mouse events, and once
        // to the smart component's own list, where lookups by name find it.
        mZoom->AddChildComponent(mList);
        // The list goes first and takes the height for all its rows, so the view is then updated
        // with content of its final size.
        mList->UpdateAfterChildrenLoading();
        mZoom->UpdateAfterChildrenLoading();
        mZoom->SetScrollbarWidth(10);

        mHeader = std::make_unique<TextResultListHeader>("Header");
        mHeader->setBounds(0, 0, 310, 60);
        // The numbers in the button names start at 1, while columns count from 0: button 1 belongs
        // to column 0. The buttons must be in place before the header's own update.
        for (int i = 1; i <= 2; ++i) {
            auto* sort = new Button("Header Sort Button " + std::to_string(i), false);
            sort->setBounds(i == 1 ? 150 : 270, 34, 22, 22);
            sort->SetFont(AFont::GetInstance().GetTypeface(kUiFontFile).withPointHeight(14.0f));
            // Both start with the descending glyph. The test that finds the ascending one on the
            // first button thus knows that the header put it there.
            sort->SetText(kGlyphSortDescending);
            mHeader->addAndMakeVisible(sort);
            mHeader->AddChildComponent(sort);
        }
        // By the same numbering, this choice button belongs to column 1.
        auto* choice = new Button("Header Sel Button 2", false);
        choice->setBounds(186, 34, 80, 22);
        mHeader->addAndMakeVisible(choice);
        mHeader->AddChildComponent(choice);
        mHeader->UpdateAfterChildrenLoading();

        mGround.setSize(310, 260);
        mGround.addAndMakeVisible(*mHeader);
        mGround.addAndMakeVisible(*mZoom);
        // Runs last, when the list and the header both hang below mGround, so that each can find
        // its partners from the root.
        mList->InitAfterAllGUILoaded(&mGround);
        mHeader->InitAfterAllGUILoaded(&mGround);
    }

    // Takes the number in the button's name, from 1, and gives null if there is no such button.
    Button* SortButton(int i)
    {
        return dynamic_cast<Button*>(mHeader->GetChildComponent("Header Sort Button " + std::to_string(i), false, 0));
    }

    // Declared first and so destroyed last: the view and the header are gone before the component
    // that holds them.
    UI::SmartComponent mGround{"Ground"};
    std::unique_ptr<ZoomableComponent> mZoom;
    TextResultList* mList;
    std::unique_ptr<TextResultListHeader> mHeader;
};

TEST(ResultListOnScreen, PaintsOnlyTheVisibleRows)
{
    ScopedResourcesFolder resources(PV_BUNDLE_MODULE_DIR);
    // The row source counts the rows it is asked for. With 100000 rows, painting more than the
    // visible part would show at once.
    CountingRows rows(100000);
    ListOnScreen screen(&rows);
    TestWindow window("result list", screen.mGround, {60, 60});
    ASSERT_EQ(screen.mList->GetZoomView(), screen.mZoom.get());
    EXPECT_EQ(screen.mList->getHeight(), 100001 * 20);

    // Rows fetched during layout and loading do not count, so the record is emptied just before
    // painting.
    rows.mFetched.clear();
    screen.mList->SetSelection({3});
    // y = 5 * 20 + 4 = 104 falls in row 5, which makes it the hovered row next to the selected row
    // 3.
    screen.mList->mouseMove(MakeMouseEvent(*screen.mList, {40, 5 * 20 + 4}));
    EXPECT_EQ(screen.mList->GetHoveredRow(), 5);
    const juce::Image top = screen.mGround.createComponentSnapshot(screen.mGround.getLocalBounds(), true, 1.0f);
    WriteSnapshot(top, "result_list");
    EXPECT_LE(rows.mFetched.size(), 12u) << "ten visible rows and one on each side";
    // The view is 200 high, so 200 / 20 = 10 rows are in sight. The lower bound makes sure that
    // they really were fetched.
    EXPECT_GE(rows.mFetched.size(), 10u);
    const ResultListAttributes look = TestResultListAttributes();
    // The points lie 2 pixels into a row and far to the right, at x = 290. The 60 is the height of
    // the header above the view, so row 3 is sampled at y = 122.
    EXPECT_TRUE(Near(top.getPixelAt(290, 60 + 3 * 20 + 2), look.mBgActiveColour, 4)) << "the selected row";
    EXPECT_TRUE(Near(top.getPixelAt(290, 60 + 5 * 20 + 2), look.mBgHoverColour, 4)) << "the hovered row";
    EXPECT_TRUE(Near(top.getPixelAt(290, 60 + 7 * 20 + 2), look.mBgColour, 4)) << "a plain row";
    const juce::Rectangle<int> sort(150, 34, 22, 22);
    EXPECT_GT(CountDiffering(top, sort, look.mBgColour, 40), 4) << "the sort glyph";

    // Far down: still only the visible rows; a wrap back to row 0 scrolls the whole way.
    screen.mList->SetSelection({99999});
    rows.mFetched.clear();
    const juce::Image bottom = screen.mGround.createComponentSnapshot(screen.mGround.getLocalBounds(), true, 1.0f);
    EXPECT_LE(rows.mFetched.size(), 12u);
    EXPECT_TRUE(rows.mFetched.count(99999));
    // Down from the last row wraps to row 0, and the view has to follow it back to the very top.
    screen.mList->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_EQ(screen.mZoom->GetViewport().getViewPositionY(), 0);
    // This picture was taken before the key press. Near the lower edge lies either the selected
    // last row or the empty row after it, so either background is accepted.
    EXPECT_TRUE(Near(bottom.getPixelAt(290, 60 + 190), look.mBgColour, 40) ||
                Near(bottom.getPixelAt(290, 60 + 190), look.mBgActiveColour, 4));
}

// The brightest pixel's brightness in a row of the picture.
float Brightest(const juce::Image& image, int row)
{
    // Assumes a row height of 20 and a scale of 1, as in the pictures of lists 300 wide below.
    float best = 0.0f;
    for (int y = row * 20; y < row * 20 + 20; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            best = std::max(best, image.getPixelAt(x, y).getBrightness());
    return best;
}

TEST(ResultListPaint, DisabledRowsFadeAndNoColumnsMeansNoText)
{
    ScopedResourcesFolder resources(PV_BUNDLE_MODULE_DIR);
    TextResultList list("List");
    list.mRows = {{{"Enabled", "Pad"}}, {{"Disabled", "Pad"}}};
    list.setBounds(0, 0, 300, 20);
    list.UpdateAfterChildrenLoading();
    list.SetRowEnabled(1, false);
    const juce::Image image = list.createComponentSnapshot(list.getLocalBounds(), true, 1.0f);
    EXPECT_GT(Brightest(image, 0), 0.8f);
    // Checked from both sides: below 0.6 the row is clearly faded, and above 0.3 its text is still
    // drawn.
    EXPECT_LT(Brightest(image, 1), 0.6f) << "both colours at half alpha";
    EXPECT_GT(Brightest(image, 1), 0.3f);

    // No columns: backgrounds and the faint separators only.
    struct NoColumns : TextResultList {
        using TextResultList::TextResultList;
        void Clear() { mColumns.clear(); }
    };
    NoColumns empty("Empty");
    empty.mRows = list.mRows;
    // The columns are removed before the bounds are set and the list is updated, so the layout has
    // to cope with none as well, not just the painting.
    empty.Clear();
    empty.setBounds(0, 0, 300, 20);
    empty.UpdateAfterChildrenLoading();
    empty.SetSelection({0});
    const juce::Image plain = empty.createComponentSnapshot(empty.getLocalBounds(), true, 1.0f);
    const ResultListAttributes look = TestResultListAttributes();
    // Only 19 of the 20 pixels are compared, which leaves out the separator line, and 6 pixels are
    // left out at each side.
    EXPECT_EQ(CountDiffering(plain, {6, 0, 288, 19}, look.mBgActiveColour, 2), 0) << "the selected row, no text";
    EXPECT_EQ(CountDiffering(plain, {0, 20, 300, 19}, look.mBgColour, 2), 0);
}

// Records what the header reports. Column and choice are both indices from 0.
struct HeaderRecorder : ResultListHeader::IListener {
    void OnColumnChoiceChanged(size_t column, size_t choice) override { mChoices.emplace_back(column, choice); }
    void OnSortChanged(size_t column, size_t choice, bool ascending) override
    {
        mSorts.push_back({column, choice, ascending});
    }
    struct Sort {
        size_t mColumn;
        size_t mChoice;
        bool mAscending;
    };
    std::vector<std::pair<size_t, size_t>> mChoices;
    std::vector<Sort> mSorts;
};

TEST(ResultListOnScreen, HeaderSortAndChoiceButtons)
{
    // Created before anything is clicked, so that it takes the menu in place of the real one and
    // gives the queued answers.
    ScriptedPresenter presenter;
    ListOnScreen screen(nullptr);
    HeaderRecorder recorder;
    screen.mHeader->AddListener(&recorder);
    Button& first = *screen.SortButton(1);
    Button& second = *screen.SortButton(2);
    // Shows that the header linked the button to its column by name during loading. The clicks
    // below depend on that link.
    ASSERT_EQ(screen.mHeader->GetColumns()[0].mSortButton, &first);
    EXPECT_EQ(screen.mHeader->GetSortColumn(), 0u);
    // The same event is passed for each click, even for the other buttons. The header goes by the
    // component it is handed.
    const juce::MouseEvent click = MakeMouseEvent(first, {5, 5});

    // The list starts ascending: the first click turns it round.
    EXPECT_EQ(first.GetText(), kGlyphSortAscending);
    screen.mHeader->onSmartComponentClicked(&first, click);
    EXPECT_EQ(first.GetText(), kGlyphSortDescending);
    screen.mHeader->onSmartComponentClicked(&first, click);
    EXPECT_EQ(first.GetText(), kGlyphSortAscending) << "the second click";
    ASSERT_EQ(recorder.mSorts.size(), 2u);
    EXPECT_FALSE(recorder.mSorts[0].mAscending);
    EXPECT_TRUE(recorder.mSorts[1].mAscending);

    // Changing the column does not carry over or toggle a direction: the new column starts
    // ascending, even though its glyph was the descending one before.
    screen.mHeader->onSmartComponentClicked(&second, click);
    EXPECT_EQ(screen.mHeader->GetSortColumn(), 1u);
    EXPECT_EQ(second.GetText(), kGlyphSortAscending) << "another column starts ascending";
    EXPECT_EQ(recorder.mSorts.back().mColumn, 1u);

    // Menu answers count from 1, so 3 is the third item, or choice index 2 in the report for
    // column 1.
    presenter.QueueMenuAnswer(3);
    auto* choice = dynamic_cast<Button*>(screen.mHeader->GetChildComponent("Header Sel Button 2", false, 0));
    screen.mHeader->onSmartComponentClicked(choice, click);
    // The answer arrives through the message loop, so the loop has to run before the results are
    // checked.
    RunDispatchLoopFor(20);
    ASSERT_EQ(presenter.mMenus.size(), 1u);
    EXPECT_EQ(presenter.mMenus[0].getNumItems(), 3);
    ASSERT_EQ(recorder.mChoices.size(), 1u);
    EXPECT_EQ(recorder.mChoices[0], std::make_pair(size_t{1}, size_t{2}));
    EXPECT_EQ(screen.mHeader->GetColumns()[1].mTitle, "Designer");
    // 0 is the result JUCE gives for a menu closed without a choice.
    presenter.QueueMenuAnswer(0);
    screen.mHeader->onSmartComponentClicked(choice, click);
    RunDispatchLoopFor(20);
    EXPECT_EQ(recorder.mChoices.size(), 1u) << "a dismissed menu changes nothing";
}

TEST(ResultListOnScreen, HeaderLaysOutBeforeItsDesignWidthIsKnown)
{
    TextResultListHeader header("Header");
    header.setBounds(0, 0, 310, 60);
    header.UpdateAfterChildrenLoading();
    // Before the design width is known the scroll bar takes its plain 10 pixels: 310 - 10 = 300.
    EXPECT_EQ(header.GetUsableWidth(), 300) << "the skin's scroll-bar width";
    EXPECT_GT(header.GetColumns()[1].mX, 0);
    // This call fixes the current 310 as the design width. At 620 the factor is 2, so the scroll
    // bar takes 20 and 600 remain.
    header.InitAfterAllGUILoaded(&header);
    header.setSize(620, 60);
    EXPECT_EQ(header.GetUsableWidth(), 600) << "the scroll bar scales with the design width";
}

} // namespace
