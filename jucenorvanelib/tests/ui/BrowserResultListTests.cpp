// The browser's result list and header: the featured, favourite and multi
// marks on the screen, the heart and playlist click zones, the drag of presets
// out of the list (threshold, signals, the capped image), the playlist drops
// (move, swap, onto itself), and the header's count text and playlist mode.
#include "EditorBaseDoubles.h"
#include "FixturePictures.h"
#include "ImageProbes.h"
#include "MessageLoop.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "PresetBrowser/DropPresetComponent.h"
#include "PresetBrowser/PresetBrowserResultList.h"
#include "widgets/Button.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;

// Keeps the arguments of each callback in the order they arrive, so a test can check what was
// reported as well as that nothing was.
struct BrowserRecorder : PresetBrowserResultList::IListener {
    void OnResultRowClicked(int row, bool single) override { mClicks.emplace_back(row, single); }
    void OnResultRowsCleared(const std::vector<int>& rows) override { mCleared.push_back(rows); }
    void OnResultRowMoved(int target, int source, bool swap) override { mMoves.push_back({target, source, swap}); }
    void OnResultSelectionChanged(const std::vector<int>& rows) override { mSelections.push_back(rows); }
    // Stores the favourite state that the row has during the callback, which is the state after
    // the click.
    void OnResultFavouriteToggled(int row, const SBrowserRow& r) override { mFavourites.emplace_back(row, r.mFavorite); }

    // Target before source, in the same order as the callback's arguments.
    struct Move {
        int mTarget, mSource;
        bool mSwap;
    };
    std::vector<std::pair<int, bool>> mClicks;
    std::vector<std::vector<int>> mCleared;
    std::vector<Move> mMoves;
    std::vector<std::vector<int>> mSelections;
    std::vector<std::pair<int, bool>> mFavourites;
};

// A drag-and-drop container around the list.
struct DragGround : juce::Component, juce::DragAndDropContainer {
};

// A list of four rows, 20 pixels high each, inside a drag container. Mouse events are handed to
// the list directly, and delayed clicks depend on the fake clock, so no real pointer or waiting is
// involved.
class BrowserListTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        mList = std::make_unique<PresetBrowserResultList>("PRL", TestResultListAttributes());
        // Each row differs in one mark: Alpha is featured, Beta is a multi, Gamma is a favourite
        // and Delta has none. The tests below refer to these rows by index.
        mList->mRows = {{"Alpha", "Lead", false, false, true},
                        {"Beta", "Pad", true, false, false},
                        {"Gamma", "Bass", false, true, false},
                        {"Delta", "Keys", false, false, false}};
        // The height given here is that of one row. Row n then covers n * 20 to n * 20 + 19, which
        // the positions in all the tests rely on.
        mList->setBounds(0, 0, 300, 20);
        mList->UpdateAfterChildrenLoading();
        mList->AddBrowserListener(&mRecorder);
        mGround.setSize(300, 200);
        // The list has to sit inside the container before a drag starts, since JUCE looks for a
        // drag container among the parents of the dragged component.
        mGround.addAndMakeVisible(*mList);
        UI::TypedEntry entry;
        ASSERT_TRUE(mList->GetSignal("StartDraggingPresetList", entry));
        // The cast must name the exact signal type, as boost::any_cast throws on any other. The
        // connected functions write into members of the fixture.
        boost::any_cast<UI::Signal<void(int)>*>(entry.mContent)->connect([this](int n) { mDragCounts.push_back(n); });
        ASSERT_TRUE(mList->GetSignal("StartDraggingPreset", entry));
        boost::any_cast<UI::Signal<void(int)>*>(entry.mContent)->connect([this](int m) { mDragMulti.push_back(m); });
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order, so the recorder goes before the list. Without
        // this the list would be left with a pointer to a destroyed listener.
        mList->RemoveBrowserListener(&mRecorder);
        // Only detaches the list; the unique_ptr remains its owner.
        mGround.removeAllChildren();
    }

    // A drag from the middle of a row by dy pixels.
    void DragFrom(int row, int dy, juce::ModifierKeys mods = {})
    {
        // The middle of the row. Row 2 is pressed at y = 50, so a move of 7 pixels ends at 57 and
        // is still inside it.
        const juce::Point<int> down(60, row * 20 + 10);
        const juce::MouseEvent start = MakeMouseEvent(*mList, down, mods);
        // The new event keeps the position of the press and changes only the current one. The list
        // can therefore find both the distance and the pressed row in a single mouseDrag call,
        // with no mouseDown before it.
        const juce::MouseEvent moved = start.withNewPosition(down + juce::Point<int>(0, dy));
        mList->mouseDrag(moved);
    }
    void ClickAt(int x, int row)
    {
        mList->mouseUp(MakeMouseEvent(*mList, {x, row * 20 + 10}));
        // A click on a row is reported only after the delay, so the clock has to pass it before
        // the timer fires; in the other order the click would still be waiting.
        mClock.Advance(ResultList::kClickDelayMs);
        FireTimer(*mList);
    }
    juce::DragAndDropTarget::SourceDetails DropAt(int y)
    {
        // Drops differ only in y, which selects the row; x stays at 40.
        return {PresetBrowserResultList::kDragDescription, mList.get(), {40, y}};
    }

    // Declared first, so it exists before the list and is destroyed after it.
    FakeSteadyClock mClock;
    DragGround mGround;
    std::unique_ptr<PresetBrowserResultList> mList;
    BrowserRecorder mRecorder;
    std::vector<int> mDragCounts;
    std::vector<int> mDragMulti;
};

} // namespace

// Each mark is checked twice: enough pixels must differ from the background where it belongs, and
// none in the same place on a row without it.
TEST_F(BrowserListTest, MarksOnTheScreen)
{
    ScopedResourcesFolder resources(PV_BUNDLE_MODULE_DIR);
    const juce::Image image = mList->createComponentSnapshot(mList->getLocalBounds(), true, 1.0f);
    WriteSnapshot(image, "browser_result_list");
    const juce::Colour bg = TestResultListAttributes().mBgColour;
    const int h = 20;
    // Featured star of row 0 in (W/2 - H, 0, H, H).
    EXPECT_GT(CountDiffering(image, {150 - h, 0, h, h}, bg, 40), 6) << "the featured glyph";
    EXPECT_EQ(CountDiffering(image, {150 - h, 2 * h, h, h}, bg, 40), 0) << "no star on a plain row";
    // Heart of row 2 (a favourite), nothing on row 3.
    const int heart = mList->GetHeartX();
    const float padding = 300 * TestResultListAttributes().mPaddingX;
    // The position is cut to a whole pixel: with a padding of 15, for example, 300 - 15 - 19.4 =
    // 265.6 becomes 265.
    EXPECT_EQ(heart, static_cast<int>(300 - padding - 0.97f * 20));
    EXPECT_GT(CountDiffering(image, {heart, 2 * h, h, h}, bg, 40), 6) << "the heart";
    EXPECT_EQ(CountDiffering(image, {heart, 3 * h, h, h}, bg, 40), 0);
    // Two outlined squares of the multi row 1, left of the heart.
    const int squareX = static_cast<int>(300 - padding - 1.37f * 20);
    // With the same padding squareX is 257, so the probed area runs from 252 to 263 and ends
    // before the heart's column at 265. A heart could not be mistaken for the squares.
    EXPECT_GT(CountDiffering(image, {squareX - 5, h + 6, 12, 8}, bg, 40), 8) << "the multi squares";
    EXPECT_EQ(CountDiffering(image, {squareX - 5, 6, 12, 8}, bg, 40), 0) << "row 0 is a single preset";
}

// The horizontal position of a click decides its meaning: the heart toggles the favourite, the
// right end clears an entry in playlist mode, and the rest of the row selects.
TEST_F(BrowserListTest, HeartAndPlaylistClickZones)
{
    ClickAt(mList->GetHeartX() + 5, 3);
    ASSERT_EQ(mRecorder.mFavourites.size(), 1u);
    // Delta was no favourite before, so the reported state is already the new one.
    EXPECT_EQ(mRecorder.mFavourites[0], std::make_pair(3, true));
    EXPECT_TRUE(mList->mRows[3].mFavorite);
    EXPECT_TRUE(mRecorder.mClicks.empty()) << "the heart does not select";

    mList->SetPlaylistMode(true);
    ClickAt(295, 1);
    ASSERT_EQ(mRecorder.mCleared.size(), 1u);
    EXPECT_EQ(mRecorder.mCleared[0], std::vector<int>{1});
    // The entry is emptied, not removed, so the indices of the rows after it stay valid.
    EXPECT_TRUE(mList->mRows[1].mName.empty());
    EXPECT_EQ(mList->mRows[2].mName, "Gamma") << "the other entries keep their places";

    ClickAt(60, 2);
    ASSERT_EQ(mRecorder.mClicks.size(), 1u);
    EXPECT_EQ(mRecorder.mClicks[0], std::make_pair(2, true));
}

// A hand that leaves the pressed row before the drag is told from a click
// still drags that row, also when the pointer is below the last row by then;
// a drop target takes the dragged row, not the list's selection (a drag never
// selects).
TEST_F(BrowserListTest, AQuickDragCarriesThePressedRowToTheDropTarget)
{
    // Another row is selected on purpose: if the drag took the selection, the result would be 1
    // instead of the pressed row.
    mList->SetSelection({1});
    // The pointer goes from y = 10 to 35 and so ends over row 1, the selected one, while row 0 was
    // pressed.
    DragFrom(0, 25);
    EXPECT_TRUE(mList->IsDragging());
    EXPECT_EQ(mList->GetDraggedRows(), std::vector<int>{0});
    const juce::DragAndDropTarget::SourceDetails details{
        PresetBrowserResultList::kDragDescription, mList.get(), {40, 300}};
    // The drop position lies far below the rows, yet the result is still the pressed row: it comes
    // from the source list and not from the position.
    EXPECT_EQ(DropPresetComponent::DraggedRows(details), std::vector<int>{0});
    mList->mouseUp(MakeMouseEvent(*mList, {60, 35}));

    // Pressed at 70 and moved to 110, past the end of the last row at 80.
    DragFrom(3, 40);
    EXPECT_TRUE(mList->IsDragging()) << "the last row dragged below the list";
    EXPECT_EQ(mList->GetDraggedRows(), std::vector<int>{3});
    EXPECT_EQ(DropPresetComponent::DraggedRows(details), std::vector<int>{3});
    mList->mouseUp(MakeMouseEvent(*mList, {60, 110}));
}

// A drag begins at 7 pixels. Every drag sends the number of rows, and a drag of one row also tells
// whether that row is a multi.
TEST_F(BrowserListTest, DragThresholdAndSignals)
{
    DragFrom(0, 6);
    EXPECT_FALSE(mList->IsDragging()) << "6 pixels are not a drag";
    EXPECT_TRUE(mDragCounts.empty());

    DragFrom(2, 7);
    EXPECT_TRUE(mList->IsDragging());
    EXPECT_EQ(mList->GetDraggedRows(), std::vector<int>{2});
    EXPECT_EQ(mDragCounts, std::vector<int>{1});
    // Gamma is a single preset, hence 0; the last part drags Beta and expects 1.
    EXPECT_EQ(mDragMulti, std::vector<int>{0});
    mList->mouseUp(MakeMouseEvent(*mList, {60, 59}));
    EXPECT_FALSE(mList->IsDragging());
    // The click delay is passed on purpose, so that a click wrongly left waiting by the release
    // would show up here.
    mClock.Advance(ResultList::kClickDelayMs);
    FireTimer(*mList);
    EXPECT_TRUE(mRecorder.mClicks.empty()) << "the release after a drag neither selects nor loads";
    EXPECT_TRUE(mList->GetSelection().empty());

    // Several selected rows: only the count.
    mList->SetSelection({3, 1});
    // Upward this time: the distance counts, not the direction. The pressed row belongs to the
    // selection, so the whole selection is dragged, unlike a press on an unselected row.
    DragFrom(1, -8);
    // The dragged rows are in ascending order, although the selection was given as 3, 1 and keeps
    // that order.
    EXPECT_EQ(mList->GetDraggedRows(), (std::vector<int>{1, 3}));
    EXPECT_EQ(mDragCounts.back(), 2);
    EXPECT_EQ(mDragMulti.size(), 1u) << "no StartDraggingPreset for two rows";
    EXPECT_EQ(mList->GetSelection(), (std::vector<int>{3, 1})) << "the visible selection is unchanged";
    mList->mouseUp(MakeMouseEvent(*mList, {60, 30}));

    // A single multi preset.
    mList->SetSelection({});
    DragFrom(1, 9);
    EXPECT_EQ(mDragMulti.back(), 1);
}

// At 20 pixels per row, 10000 rows would need an image 200000 pixels high. The cap limits the
// number of bands, while a short list such as two rows keeps its full height of 40.
TEST_F(BrowserListTest, DragImageIsCapped)
{
    std::vector<int> rows;
    for (int i = 0; i < 10000; ++i)
        rows.push_back(i % 4);
    const juce::Image many = mList->BuildDragImage(rows);
    EXPECT_EQ(many.getHeight(), PresetBrowserResultList::kMaxDragImageBands * 20);
    EXPECT_EQ(many.getWidth(), 300 - 2 * 15);
    EXPECT_EQ(mList->BuildDragImage({0, 2}).getHeight(), 40);
    WriteSnapshot(many, "browser_result_list_drag");
}

// While the pointer moves, the list already shows the result in mRows as a preview. The drop then
// either confirms it and reports the move, or restores the rows when the target is the source
// itself.
TEST_F(BrowserListTest, PlaylistDrops)
{
    mList->SetPlaylistMode(true);
    // Empties Gamma's entry, so that row 2 can serve as the empty target.
    mList->mRows[2] = SBrowserRow();
    // The row is y divided by 20: 65 gives 3 and 85 gives 4, which is taken back to 3, while 105
    // gives 5 and falls to the first row, as does a position above the list.
    EXPECT_EQ(mList->GetDropRow(3 * 20 + 5), 3);
    EXPECT_EQ(mList->GetDropRow(4 * 20 + 5), 3) << "one row below the last targets the last";
    EXPECT_EQ(mList->GetDropRow(5 * 20 + 5), 0) << "further below targets the first";
    EXPECT_EQ(mList->GetDropRow(-25), 0);

    // Onto itself: restored, nothing reported.
    DragFrom(0, 8);
    ASSERT_TRUE(mList->isInterestedInDragSource(DropAt(10)));
    // y = 45 lies in row 2, the empty entry, so the preview takes Alpha out of row 0.
    mList->itemDragMove(DropAt(45));
    EXPECT_TRUE(mList->mRows[0].mName.empty()) << "the preview of a move onto an empty entry";
    // y = 5 is row 0 again, where the drag began, so the preview has to be undone.
    mList->itemDropped(DropAt(5));
    EXPECT_EQ(mList->mRows[0].mName, "Alpha");
    EXPECT_TRUE(mRecorder.mMoves.empty());
    // The release ends the drag, so the next DragFrom starts from a clean state.
    mList->mouseUp(MakeMouseEvent(*mList, {60, 5}));

    // Onto an empty entry: a move.
    DragFrom(0, 8);
    mList->itemDragMove(DropAt(45));
    mList->itemDropped(DropAt(45));
    ASSERT_EQ(mRecorder.mMoves.size(), 1u);
    EXPECT_EQ(mRecorder.mMoves[0].mTarget, 2);
    EXPECT_FALSE(mRecorder.mMoves[0].mSwap);
    EXPECT_EQ(mList->mRows[2].mName, "Alpha");
    EXPECT_TRUE(mList->mRows[0].mName.empty());
    // A move onto an empty entry leaves the source empty, and that is reported as a cleared row
    // next to the move.
    EXPECT_EQ(mRecorder.mCleared.back(), std::vector<int>{0});
    mList->mouseUp(MakeMouseEvent(*mList, {60, 45}));

    // Onto a filled entry: a swap.
    DragFrom(2, 8);
    // y = 65 lies in row 3, which holds Delta. Alpha has been in row 2 since the previous drop, so
    // the two change places.
    mList->itemDragMove(DropAt(65));
    mList->itemDropped(DropAt(65));
    ASSERT_EQ(mRecorder.mMoves.size(), 2u);
    EXPECT_TRUE(mRecorder.mMoves[1].mSwap);
    EXPECT_EQ(mList->mRows[3].mName, "Alpha");
    EXPECT_EQ(mList->mRows[2].mName, "Delta");
    mList->mouseUp(MakeMouseEvent(*mList, {60, 65}));

    // The drag itself still starts outside playlist mode; what the list refuses is to be its
    // target.
    mList->SetPlaylistMode(false);
    DragFrom(3, 8);
    EXPECT_FALSE(mList->isInterestedInDragSource(DropAt(10))) << "outside playlist mode";
}

// The header needs its two buttons, found by name, before it can be set up. After that its texts
// and the visibility of the buttons depend on playlist mode.
TEST(BrowserResultListHeader, CountTextAndPlaylistMode)
{
    PresetBrowserResultListHeader header("PRL Header", TestResultListAttributes());
    header.setBounds(0, 0, 300, 60);
    EXPECT_EQ(ThrownMessage([&] { header.UpdateAfterChildrenLoading(); }),
              "PRL component is missing : PRL Header Fav Button");
    for (const char* name : {"PRL Header Fav Button", "PRL Header Fold Button"}) {
        // Each button is added twice: to the JUCE parent, and with AddChildComponent as a named
        // child, which is how GetChildComponent is expected to find it later.
        auto* button = new Button(name, true);
        button->setBounds(0, 0, 20, 20);
        header.addAndMakeVisible(button);
        header.AddChildComponent(button);
    }
    // The failed call above does not spoil the header: the same call succeeds once the buttons are
    // there.
    header.UpdateAfterChildrenLoading();
    ASSERT_EQ(header.GetColumns().size(), 2u);
    EXPECT_EQ(header.GetColumns()[0].mChoices, (std::vector<std::string>{"Featured", "Name"}));
    EXPECT_EQ(header.GetColumns()[1].mChoices, (std::vector<std::string>{"Type", "Designer", "Bank", "Instrument"}));

    // The plural begins at 2, so zero reads "0 preset". The second argument of SetResultCount does
    // not appear in the text.
    for (const auto& [count, text] : std::vector<std::pair<size_t, std::string>>{
             {0, "0 preset"}, {1, "1 preset"}, {2, "2 presets"}, {10000, "10000 presets"}}) {
        header.SetResultCount(count, 20000);
        EXPECT_EQ(header.mSubtitle, text);
    }
    header.SetPlaylistMode(true, "Live set");
    EXPECT_EQ(header.mTitle, "Playlist");
    EXPECT_EQ(header.mSubtitle, "Live set");
    header.SetResultCount(5, 5);
    EXPECT_EQ(header.mSubtitle, "Live set") << "the count does not change in playlist mode";
    // The lookup goes by name and returns a general component, so the cast is needed to reach the
    // functions of Button.
    auto* fold = dynamic_cast<Button*>(header.GetChildComponent("PRL Header Fold Button", false, 0));
    auto* fav = dynamic_cast<Button*>(header.GetChildComponent("PRL Header Fav Button", false, 0));
    EXPECT_TRUE(fold->isVisible());
    // The two buttons take turns: in playlist mode the fold button shows and the favourite button
    // is hidden.
    EXPECT_FALSE(fav->isVisible());
    header.SetPlaylistMode(false, "");
    EXPECT_EQ(header.mTitle, "Results");
    EXPECT_FALSE(fold->isVisible());

    // Only the favourites callback is of interest here; the others are overridden with empty
    // bodies.
    struct Recorder : PresetBrowserResultListHeader::IListener {
        void OnColumnChoiceChanged(size_t, size_t) override {}
        void OnSortChanged(size_t, size_t, bool) override {}
        void OnFavouritesFirstChanged(bool on) override { mFavourites.push_back(on); }
        void OnConcatenatePlaylist() override {}
        std::vector<bool> mFavourites;
    } recorder;
    header.AddBrowserListener(&recorder);
    // The click handler is called directly, so the button does not toggle itself. Its state is set
    // first, because the header passes on the state it finds.
    fav->SetToggleState(true);
    header.onSmartComponentClicked(fav, MakeMouseEvent(*fav, {2, 2}));
    EXPECT_EQ(recorder.mFavourites, std::vector<bool>{true});
    // The recorder is declared after the header and destroyed before it, so it has to be removed
    // while both exist.
    header.RemoveBrowserListener(&recorder);
}
