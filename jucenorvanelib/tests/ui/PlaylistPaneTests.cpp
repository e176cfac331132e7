// The playlists pane over a real browser controller: labels and counts, the
// new-playlist entry, selection, rename, delete and renumber with their
// confirmations, and the drag and drop of presets and of playlists.
#include "../database/BrowserFixture.h"

#include "EditorBaseDoubles.h"
#include "MessageLoop.h"
#include "SkinTestKit.h"
#include "UIDrivers.h"

#include "LookAndFeel/GuiFramework.h"
#include "PresetBrowser/PlaylistComponent.h"
#include "PresetBrowser/PresetBrowserResultList.h"
#include "dialogs/MessagePopup.h"
#include "widgets/ComponentFlasher.h"
#include "widgets/TextBox.h"
#include "widgets/ZoomableComponent.h"

#include <boost/any.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace DbTest;
using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using Names = std::vector<std::string>;

// The text stops inside the components element; SetUp appends the popup element and the closing
// tags. Setting check-grand-grand-grand-parent to 0 lets the pane stand directly under the root,
// where the build would otherwise fail for want of a zoomable ancestor. The three item colours
// (ff1b232c at rest, ff1f6f8b active, ff2e86c1 hovered) are compared literally in the drag tests,
// so change them in both places.
const char* const kPaneSkin = R"xml(<rootnode>
  <components x="0" y="0" w="400" h="600" bg-color="ff161b21">
    <playlistcomponent title="Playlists Filter" x="10" y="10" w="300" item-h="24" elem-by-row="1" padding="2"
                       check-grand-grand-grand-parent="0" item-bg-color="ff1b232c" item-active-color="ff1f6f8b"
                       item-hover-color="ff2e86c1" text-color-active="fff4f7fa" text-color="ffc9d3dc" fontsize="13"/>
)xml";

// Puts a pane built from the skin in front of the fixture's real controller. The pane and popup
// pointers are looked up in the built tree and not owned here, so they must not be used once
// mBuilder is reset.
class PlaylistPaneTest : public BrowserFixture {
  protected:
    void SetUp() override
    {
        // Skipping returns before the base SetUp and before mBuilder exists; TearDown recognises
        // that state by the null builder.
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
        BrowserFixture::SetUp();
        StartGuiFramework();
        mBuilder = std::make_unique<SkinTestBuilder>();
        const std::string skin = std::string(kPaneSkin) + kMessagePopupElement + "  </components>\n</rootnode>\n";
        // A fatal assertion leaves only SetUp, and TearDown still runs. By then mBuilder is set,
        // so the framework and the base fixture are taken down as usual.
        ASSERT_TRUE(mBuilder->BuildUI(mFolder.Write("skin/pane_gui.xml", skin), "", true))
            << mBuilder->GetErrorText();
        mPane = dynamic_cast<PlaylistComponent*>(mBuilder->FindComponent("Playlists Filter"));
        mPopup = dynamic_cast<MessagePopup*>(mBuilder->FindComponent("MessagePopup"));
        ASSERT_TRUE(mPane && mPopup);
        // The link goes both ways: the pane reads its playlists from the controller, and the
        // controller refreshes the attached pane after a change. With this call alone, the counts
        // would not follow SetPlaylistEntry by themselves.
        mPane->SetBrowserController(&Controller());
        Controller().AttachPlaylistsFilter(mPane);
        UI::TypedEntry entry;
        ASSERT_TRUE(mPane->GetSignal("ShowOrHideRenumberPlaylists", entry));
        // The entry holds a pointer to the signal inside a boost::any, so the cast has to name the
        // exact signal type; another signature would throw bad_any_cast.
        boost::any_cast<UI::Signal<void(int)>*>(entry.mContent)->connect([this](int v) { mRenumberSignal.push_back(v); });
        ASSERT_TRUE(mPane->GetSignal("UpdatePresetInfo", entry));
        boost::any_cast<UI::Signal<void()>*>(entry.mContent)->connect([this] { ++mInfoUpdates; });
    }
    void TearDown() override
    {
        // Without a builder the base SetUp was not run either, so its TearDown is left out as
        // well.
        if (!mBuilder)
            return;
        // The controller goes back to the fixture's own filter while the pane still exists. In the
        // reverse order it would keep a pointer to a destroyed pane through the rest of the
        // teardown.
        Controller().AttachPlaylistsFilter(&mPlaylists);
        mBuilder.reset();
        StopGuiFramework();
        BrowserFixture::TearDown();
    }
    // The index counts from 0 while labels count from 1: index 5 shows as "6 - ...".
    void AddPlaylist(const std::string& name, int32_t index) { Controller().CreateOrRenamePlaylist(name, index); }
    Names Labels() const
    {
        Names labels;
        // The used count takes in the "+ New playlist" entry, even when that entry is hidden, so
        // the entry's text ends each list of labels.
        for (size_t i = 0; i < mPane->GetUsedCount(); ++i)
            labels.push_back(mPane->GetItem(i)->GetText());
        return labels;
    }
    FilterItem& Item(size_t i) { return *mPane->GetItem(i); }
    // Gives a point in the pane's coordinates, 5 pixels in from the item's left edge and y pixels
    // below its top. Items are 24 pixels high, so y = 2 lies in the upper third, 10 near the
    // middle and 20 in the lower part.
    juce::Point<int> PointIn(size_t i, int y) const
    {
        return mPane->GetItem(i)->getPosition() + juce::Point<int>(5, y);
    }
    // The presets of the result rows, by name.
    std::vector<std::string> SavePresets(int count)
    {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) {
            char name[16];
            // Two digits keep the order by name equal to the order by number, so that result row
            // 10 is "Preset 10" and belongs to paths[10]. The drop tests depend on this match
            // between rows and paths.
            std::snprintf(name, sizeof(name), "Preset %02d", i);
            paths.push_back(Save({name}));
        }
        // Runs once after the saves, so that the controller's results hold the new presets before
        // a test refers to them by row.
        Filter();
        return paths;
    }

    SkinFolder mFolder;
    std::unique_ptr<SkinTestBuilder> mBuilder;
    PlaylistComponent* mPane = nullptr;
    MessagePopup* mPopup = nullptr;
    // Values in the order they were raised: 1 when the playlist indexes have gaps, 0 once they are
    // contiguous.
    std::vector<int> mRenumberSignal;
    int mInfoUpdates = 0;
};

// JUCE looks for the drag container among the parents of the component a drag starts from, so a
// list that is to be dragged from has to sit inside one of these.
struct DragGround : juce::Component, juce::DragAndDropContainer {};

struct RenameListener : PlaylistComponent::IListener {
    void OnPlaylistRenamed(const std::string& name) override { mNames.push_back(name); }
    Names mNames;
};

} // namespace

TEST_F(PlaylistPaneTest, LabelsCountsAndRenumbering)
{
    const auto paths = SavePresets(2);
    AddPlaylist("Live", 0);
    AddPlaylist("Studio", 1);
    // Index 5 leaves 2, 3 and 4 free, which is the gap that the renumbering closes.
    AddPlaylist("Ideas", 5);
    // The arguments are the preset's path, the playlist's index and the position inside that
    // playlist. The 5 is therefore "Ideas", shown as the third item.
    Controller().SetPlaylistEntry(paths[0], 5, 0);
    mPane->setVisible(true);
    mPane->RefillFromController();
    EXPECT_EQ(Labels(), (Names{"1 - Live", "2 - Studio", "6 - Ideas", "+ New playlist"}));
    EXPECT_EQ(Item(2).GetOptionalText(), "(1)");
    EXPECT_EQ(Item(0).GetOptionalText(), "(0)");
    ASSERT_FALSE(mRenumberSignal.empty());
    EXPECT_EQ(mRenumberSignal.back(), 1) << "indexes 0, 1, 5 are not contiguous";
    // These are item positions, not playlist indexes: "Ideas" counts as 2 although its index is 5,
    // and the new-playlist entry is left out.
    EXPECT_EQ(mPane->GetMatchingIndices(), (std::vector<int>{0, 1, 2}));

    // A count that changes flashes.
    Controller().SetPlaylistEntry(paths[1], 5, 1);
    EXPECT_EQ(Item(2).GetOptionalText(), "(2)") << "the controller refreshes the counts after each change";
    ASSERT_NE(Item(2).GetOptionalTextFlasher(), nullptr);
    EXPECT_TRUE(Item(2).GetOptionalTextFlasher()->isTimerRunning());
    // The count of "Live" stayed at "(0)", so its flasher has no reason to run.
    EXPECT_FALSE(Item(0).GetOptionalTextFlasher()->isTimerRunning());

    // Renumbering asks first; "Ok" renumbers, and the selection follows its playlist.
    mPane->SetSelectedPlaylist(5);
    mPane->PromptRenumberPlaylists();
    EXPECT_EQ(mPopup->GetTitle()->GetText(), "Reset playlists indexes");
    EXPECT_EQ(mPopup->GetMessage()->GetText(),
              "This action will order playlist indexes contiguously.\nThis will affect related MSB / Program Change "
              "events.\n\nWARNING : This action cannot be undone.");
    EXPECT_EQ(mPopup->GetButton(0)->GetText(), "Ok");
    EXPECT_EQ(mPopup->GetButton(1)->GetText(), "Cancel");
    // Called directly instead of through the popup's "Ok" button. The prompt before it has changed
    // nothing yet; this call moves "Ideas" from index 5 to 2.
    mPane->ApplyRenumberPlaylists();
    std::vector<int32_t> indexes;
    for (const PlaylistItem& playlist : Controller().GetPlaylists())
        indexes.push_back(playlist.mIdx);
    EXPECT_EQ(indexes, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(Labels(), (Names{"1 - Live", "2 - Studio", "3 - Ideas", "+ New playlist"}));
    EXPECT_EQ(mRenumberSignal.back(), 0);
    // The selection is held as an index, so it has to move from 5 to 2 with the playlist; left at
    // 5 it would point at nothing.
    EXPECT_EQ(mPane->GetSelectedPlaylist(), 2);
    EXPECT_TRUE(Item(2).GetToggleState());
    EXPECT_EQ(mPane->GetSelectedPlaylistName(), "Ideas");
}

TEST_F(PlaylistPaneTest, TheNewPlaylistEntryAddsAndHidesWhenEveryIndexIsTaken)
{
    mPane->RefillFromController();
    EXPECT_EQ(Labels(), Names{"+ New playlist"});
    EXPECT_TRUE(Item(0).IsEditable());
    // A click opens an empty field; Escape leaves the entry as it was.
    Item(0).SetToggleState(true);
    EXPECT_TRUE(Item(0).IsEditorOpen());
    EXPECT_EQ(Item(0).GetTextBox().GetEditor().getText(), "");
    // Closing the editor without a validated text stands for Escape here, and the toggle state is
    // put back by hand.
    Item(0).CloseEditor();
    Item(0).SetToggleState(false);
    EXPECT_EQ(Labels(), Names{"+ New playlist"});
    EXPECT_TRUE(Controller().GetPlaylists().empty());
    // A typed name and Return.
    Item(0).SetToggleState(true);
    Item(0).GetTextBox().GetEditor().setText("Gig", false);
    Item(0).GetTextBox().GetEditor().keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    // Lets the message loop handle whatever the Return has posted before the result is checked.
    RunDispatchLoopFor(30);
    EXPECT_EQ(Labels(), (Names{"1 - Gig", "+ New playlist"})) << "added through the entry's editor";
    ASSERT_EQ(Controller().GetPlaylists().size(), 1u);
    EXPECT_EQ(Controller().GetPlaylists()[0].mName, "Gig");
    EXPECT_EQ(Item(0).GetOptionalText(), "(0)");
    // Items are filled by position: the one that was the editable entry now shows "Gig", and the
    // entry has moved on to position 1. The editable state has to be cleared along with the text.
    EXPECT_FALSE(Item(0).IsEditable());
    EXPECT_TRUE(Item(1).isVisible());

    // The store comes by value but works on the controller's own data, as the refill below shows.
    // Writing through it does not refresh the pane, so RefillFromController has to follow.
    PlaylistStore store = Controller().GetPlaylistStore();
    for (int32_t index = 1; index < 128; ++index)
        store.AddOrRenamePlaylist("P" + std::to_string(index), index);
    mPane->RefillFromController();
    // "Gig" at index 0 and the 127 added here fill indexes 0 to 127; the new-playlist entry is the
    // 129th item and still counts while hidden.
    ASSERT_EQ(mPane->GetUsedCount(), 129u);
    EXPECT_EQ(Item(127).GetText(), "128 - P127");
    EXPECT_FALSE(Item(128).isVisible()) << "no free index: \"+ New playlist\" is hidden";
}

TEST_F(PlaylistPaneTest, SelectionRenameAndDeletion)
{
    AddPlaylist("Live", 0);
    AddPlaylist("Studio", 2);
    mPane->RefillFromController();
    RenameListener listener;
    mPane->AddListener(&listener);

    // A click selects; a second click on the same item leaves none selected.
    Item(1).SetToggleState(true);
    mPane->onSmartComponentClicked(&Item(1), MakeMouseEvent(Item(1), {2, 2}, {}));
    EXPECT_EQ(mPane->GetSelectedPlaylist(), 2);
    // The selected items are given as label texts with the number, whereas GetSelectedPlaylist
    // gives the index: "3 - Studio" and 2 are the same playlist.
    EXPECT_EQ(mPane->GetSelectedItems(), Names{"3 - Studio"});
    Item(1).SetToggleState(false);
    mPane->onSmartComponentClicked(&Item(1), MakeMouseEvent(Item(1), {2, 2}, {}));
    EXPECT_EQ(mPane->GetSelectedPlaylist(), -1);
    // The renames below need a selected playlist: they check that it stays selected and that the
    // listeners hear of its new name.
    mPane->SetSelectedPlaylist(2);

    // Rename in place: the edit button opens the editor on the name alone.
    TextBox& editor = Item(1).GetTextBox();
    mPane->onSmartComponentClicked(Item(1).GetEditButton(), MakeMouseEvent(Item(1), {2, 2}, {}));
    EXPECT_TRUE(Item(1).IsEditorOpen());
    EXPECT_EQ(editor.GetEditor().getText().toStdString(), "Studio");
    // The text box tells the pane and the button of the Return in no set
    // order: the pane may hear of it first, the editor still open, or after
    // the button took the typed text and switched itself off.
    struct Case {
        // One end of an edit: the typed text, whether it was validated or abandoned, which side
        // hears of it first, and the name expected afterwards.
        const char* mTyped;
        bool mValidated;
        bool mButtonFirst;
        const char* mName;
    };
    // The cases build on each other because they edit the same playlist. "Studio" survives an
    // unchanged, a blank and an empty text, "Tour" replaces it, the abandoned "Stage" leaves
    // "Tour", and "Encore" ends the series.
    for (const Case& c : {Case{"Studio", true, true, "Studio"}, Case{"   ", true, true, "Studio"},
                          Case{"", true, false, "Studio"}, Case{"Tour", true, true, "Tour"},
                          Case{"Stage", false, false, "Tour"}, Case{"Encore", true, false, "Encore"}}) {
        SCOPED_TRACE(std::string(c.mTyped) + (c.mButtonFirst ? ", the button first" : ", the pane first"));
        // In the first case the editor is still open from the click above; the later ones have to
        // open it again, since each case ends with it closed.
        if (!Item(1).IsEditorOpen())
            mPane->onSmartComponentClicked(Item(1).GetEditButton(), MakeMouseEvent(Item(1), {2, 2}, {}));
        editor.GetEditor().setText(c.mTyped, false);
        // Imitates the button acting first: its label is now the bare typed text and it is
        // switched off. The pane has to repair both, so "Tour" becomes "3 - Tour" and the item is
        // switched on again.
        if (c.mButtonFirst) {
            Item(1).SetText(c.mTyped);
            Item(1).CloseEditor();
            Item(1).SetToggleState(false);
        }
        mPane->onSmartComponentTextValidated(&editor, c.mValidated);
        EXPECT_TRUE(Item(1).GetToggleState()) << "the selected playlist stays selected";
        // Here 1 is the place in the controller's list; the playlist found there has index 2.
        EXPECT_EQ(Controller().GetPlaylists()[1].mName, c.mName);
        EXPECT_EQ(Item(1).GetText(), "3 - " + std::string(c.mName));
        EXPECT_FALSE(Item(1).IsEditorOpen());
    }
    // Six edits give two notifications, because a kept or abandoned name is not announced.
    EXPECT_EQ(listener.mNames, (Names{"Tour", "Encore"})) << "the selected playlist's new name goes to the listeners";
    EXPECT_EQ(mPane->GetSelectedPlaylistName(), "Encore");

    // Delete asks first.
    mPane->onSmartComponentClicked(Item(0).GetDeleteButton(), MakeMouseEvent(Item(0), {2, 2}, {}));
    // The click merely records index 0 as pending and opens the popup; the playlist remains until
    // DeletePlaylist runs.
    EXPECT_EQ(mPane->GetPendingDeletion(), 0);
    EXPECT_EQ(mPopup->GetTitle()->GetText(), "Delete Playlist");
    EXPECT_EQ(mPopup->GetMessage()->GetText(), "Are you sure you want to delete the playlist 1 - Live ?");
    EXPECT_EQ(Controller().GetPlaylists().size(), 2u);

    // Deleting another playlist keeps the selection; deleting the selected one leaves none.
    mPane->DeletePlaylist();
    // The pending index returns to -1 once used, so that a repeated call cannot delete a second
    // playlist.
    EXPECT_EQ(mPane->GetPendingDeletion(), -1);
    EXPECT_EQ(Labels(), (Names{"3 - Encore", "+ New playlist"}));
    EXPECT_EQ(mPane->GetSelectedPlaylist(), 2);
    // "Encore" has moved up from position 1 to 0, and the toggle state has moved with it, while
    // its index is still 2.
    EXPECT_TRUE(Item(0).GetToggleState());
    // The argument is the playlist's index 2, although the playlist now stands at position 0.
    mPane->PromptDeletePlaylist(2);
    mPane->DeletePlaylist();
    EXPECT_EQ(mPane->GetSelectedPlaylist(), -1);
    EXPECT_TRUE(Controller().GetPlaylists().empty());
    mPane->DeletePlaylist();
    // Two deletions raised the signal once each. The third call had nothing pending and raised
    // nothing, and neither did the renames before.
    EXPECT_EQ(mInfoUpdates, 2) << "nothing without a pending deletion";
    // The listener is a local object and goes before TearDown destroys the pane, so it has to be
    // taken off here.
    mPane->RemoveListener(&listener);
}

TEST_F(PlaylistPaneTest, PresetsDropAtTheEndAndTheDragFlashesThePlaylistsWithRoom)
{
    // Ten presets fill the first playlist and the last three, rows 10 to 12, are the ones dropped.
    const auto paths = SavePresets(13);
    AddPlaylist("Full to 9", 0);
    AddPlaylist("Next 124", 1);
    AddPlaylist("Next 125", 2);
    PlaylistStore store = Controller().GetPlaylistStore();
    for (int32_t position = 0; position < 10; ++position)
        store.SetPlaylistEntry(paths[size_t(position)], 0, position);
    // An empty path clears position 4, which leaves nine presets while the highest position in use
    // is still 9.
    store.SetPlaylistEntry("", 0, 4); // a hole stays a hole
    // One preset placed far down is enough: the room is counted from the highest used position,
    // not from the number of presets. After 123 the next position is 124, and after 124 it is 125.
    store.SetPlaylistEntry(paths[0], 1, 123);
    store.SetPlaylistEntry(paths[0], 2, 124);
    mPane->RefillFromController();

    // Three presets dragged: 124 + 3 is below 128, 125 + 3 is not.
    mPane->HighlightAcceptingPlaylists(3);
    // One flag per item. The last belongs to the new-playlist entry, which takes no presets.
    EXPECT_EQ(mPane->GetAcceptingFlags(), (std::vector<bool>{true, true, false, false}));
    const juce::Colour active(0xff1f6f8b);
    // Long enough for the first flash step to be painted into the item colours, yet short enough
    // that the flashing has not moved on.
    RunDispatchLoopFor(40);
    EXPECT_EQ(Item(1).mBgColour, active) << "the first step at full strength";
    EXPECT_EQ(Item(2).mBgColour, juce::Colour(0xff1b232c));
    // The counter reaching 0 marks the end of the flashing, so the wait does not rest on a fixed
    // duration.
    EXPECT_TRUE(DbTest::RunLoopUntil([&] { return mPane->GetFlashCounter() == 0; }));
    EXPECT_EQ(Item(1).mBgColour, juce::Colour(0xff1b232c)) << "every item back to its state colour";

    // Dropped on the playlist of positions 0..9: 10, 11 and 12.
    mPane->DropPresetsOnPlaylist(PointIn(0, 10), {12, 10, 11});
    const auto entries = Controller().GetPlaylistEntries(0);
    EXPECT_EQ(entries[10].mText, paths[10]);
    EXPECT_EQ(entries[11].mText, paths[11]);
    EXPECT_EQ(entries[12].mText, paths[12]);
    // Dropped presets go after the highest used position and do not fill the gap.
    EXPECT_EQ(entries[4].mText, "");
    // Nine presets remained after the hole was made, and three came in.
    EXPECT_EQ(Item(0).GetOptionalText(), "(12)");

    // Hovering shows the target only where the presets fit.
    mPane->ShowPresetDropTarget(PointIn(2, 10), 3);
    // 125 + 3 reaches 128, so this playlist does not take on the hover colour.
    EXPECT_NE(Item(2).mBgColour, juce::Colour(0xff2e86c1));
    mPane->ShowPresetDropTarget(PointIn(1, 10), 3);
    EXPECT_EQ(Item(1).mBgColour, juce::Colour(0xff2e86c1));
    mPane->RestoreItemColours();
    EXPECT_EQ(Item(1).mBgColour, juce::Colour(0xff1b232c));
}

TEST_F(PlaylistPaneTest, ADragOutOfTheResultListDropsItsRows)
{
    const auto paths = SavePresets(3);
    AddPlaylist("Live", 0);
    mPane->RefillFromController();
    DragGround ground;
    ground.setBounds(0, 0, 400, 400);
    PresetBrowserResultList list("PRL", TestResultListAttributes());
    // Three rows in the order of the saved presets, so that row i stands for paths[i].
    list.mRows = {{"Preset 00", "Lead", false, false, false}, {"Preset 01", "Lead", false, false, false},
                  {"Preset 02", "Lead", false, false, false}};
    list.RowsChanged();
    list.setBounds(0, 0, 300, 60);
    list.UpdateAfterChildrenLoading();
    ground.addAndMakeVisible(list);
    // Selected in reverse order, to show that the dragged rows come out sorted as 1, 2.
    list.SetSelection({2, 1});
    const juce::MouseEvent start = MakeMouseEvent(list, {60, 30}); // on row 1
    // The 20-pixel move turns the press into a drag. It starts on row 1, which is selected, so the
    // whole selection goes along.
    list.mouseDrag(start.withNewPosition(juce::Point<int>(60, 50)));
    ASSERT_EQ(list.GetDraggedRows(), (std::vector<int>{1, 2}));

    // The pane's drop methods are called directly, with the details JUCE would pass: the
    // description that names the kind of drag, the source component and the position within the
    // pane. The pane gets the rows from the source list.
    const juce::DragAndDropTarget::SourceDetails drag{juce::var("ROW_PRESET_DRAG"), &list, PointIn(0, 10)};
    ASSERT_TRUE(mPane->isInterestedInDragSource(drag));
    mPane->itemDragMove(drag);
    EXPECT_EQ(Item(0).mBgColour, juce::Colour(0xff2e86c1)) << "the target playlist lights up";
    mPane->itemDropped(drag);
    const auto entries = Controller().GetPlaylistEntries(0);
    // The playlist was empty, so the drop starts at position 0 with the lowest dragged row.
    EXPECT_EQ(entries[0].mText, paths[1]);
    EXPECT_EQ(entries[1].mText, paths[2]);
    EXPECT_EQ(entries[2].mText, "");
    EXPECT_EQ(mInfoUpdates, 1);
    EXPECT_EQ(Item(0).mBgColour, juce::Colour(0xff1b232c));
    // Ends the drag while the list and its container still exist.
    list.mouseUp(start.withNewPosition(juce::Point<int>(60, 30)));
}

TEST_F(PlaylistPaneTest, APlaylistMovesIntoTheGapBeforeAnother)
{
    AddPlaylist("One", 1);
    AddPlaylist("Five", 5);
    AddPlaylist("Six", 6);
    mPane->RefillFromController();
    mPane->SetSelectedPlaylist(6);
    // Upper third of "Five" (previous index 1): index 2; lower part or no gap: nothing.
    EXPECT_EQ(mPane->GetFreeIndexAt(PointIn(1, 2)), 2);
    // 20 of 24 pixels down is well past the upper third, so the point no longer means "before this
    // item".
    EXPECT_EQ(mPane->GetFreeIndexAt(PointIn(1, 20)), -1);
    EXPECT_EQ(mPane->GetFreeIndexAt(PointIn(2, 2)), -1) << "6 follows 5";
    // Index 0 is free here, yet the first item offers no place before it.
    EXPECT_EQ(mPane->GetFreeIndexAt(PointIn(0, 2)), -1) << "never before the first";

    mPane->ShowPlaylistDropLine(PointIn(1, 2));
    EXPECT_TRUE(mPane->GetDraggingLine()->isVisible());
    // The line sits in the 2-pixel padding above the item, the skin's padding value.
    EXPECT_EQ(mPane->GetDraggingLine()->getY(), Item(1).getY() - 2);
    mPane->ShowPlaylistDropLine(PointIn(1, 20));
    EXPECT_FALSE(mPane->GetDraggingLine()->isVisible());

    // "Six" is dragged to the top of "Five" and takes index 2, the first free one after "One".
    // "Five" keeps index 5, so only the moved playlist changes its number.
    mPane->MovePlaylistToIndex(PointIn(1, 2), &Item(2));
    std::vector<int32_t> indexes;
    for (const PlaylistItem& playlist : Controller().GetPlaylists())
        indexes.push_back(playlist.mIdx);
    EXPECT_EQ(indexes, (std::vector<int32_t>{1, 2, 5}));
    EXPECT_EQ(Labels(), (Names{"2 - One", "3 - Six", "6 - Five", "+ New playlist"}));
    // The selection was index 6 and has to become 2; the old number no longer names a playlist.
    EXPECT_EQ(mPane->GetSelectedPlaylist(), 2) << "the moved playlist stays selected";
    EXPECT_TRUE(Item(1).GetToggleState());
    EXPECT_FALSE(mPane->GetDraggingLine()->isVisible());

    // Interest in the two kinds of drag only.
    EXPECT_TRUE(mPane->isInterestedInDragSource({juce::var("DRAG_PLAYLIST"), &Item(0), {0, 0}}));
    EXPECT_TRUE(mPane->isInterestedInDragSource({juce::var("ROW_PRESET_DRAG"), &Item(0), {0, 0}}));
    EXPECT_FALSE(mPane->isInterestedInDragSource({juce::var("OTHER"), &Item(0), {0, 0}}));
    // The description is accepted but the source is a playlist item rather than a result list, so
    // there are no rows to take.
    mPane->itemDropped({juce::var("ROW_PRESET_DRAG"), &Item(0), PointIn(0, 2)});
    EXPECT_EQ(mInfoUpdates, 1) << "a drop from another component adds nothing but still tells the info viewer";
}

TEST(PlaylistPaneSkin, TheZoomableAncestorScrollsToTheHardwareHighlight)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
    // The block below destroys the builders and their components before StopGuiFramework runs.
    StartGuiFramework();
    {
        // Without the check attribute the pane demands a zoomable ancestor, which the first
        // failing skin does not have.
        const std::string pane =
            R"xml(<playlistcomponent title="Playlists Filter" x="0" y="0" w="200" item-h="24" elem-by-row="1"
                  padding="2" item-bg-color="ff1b232c" item-active-color="ff1f6f8b" fontsize="13"/>)xml";
        // The pane lies in a group, the group in a column, and the column is what the zoomable
        // component scrolls. The pane has to climb through these levels to reach the viewport.
        const std::string zoomed = R"xml(<rootnode><components x="0" y="0" w="400" h="400">
  <zoomablecomponent title="Filter Viewport" x="0" y="0" w="220" h="100" attached_comp="Filter Column"
                     scrollbar-width="8" show-scrollbar="vertical" zooming="0">
    <smartcomponent title="Filter Column" x="0" y="0" w="220" h="100">
      <smartcomponent title="Playlists Group" x="0" y="0" w="220" h="100">)xml" +
                                   pane + "</smartcomponent></smartcomponent></zoomablecomponent>" +
                                   kMessagePopupElement + "</components></rootnode>";
        SkinFolder folder;
        struct Case {
            const char* mName;
            std::string mSkin;
            const char* mError;
        };
        // Each skin lacks one thing. The second switches the ancestor check off so that the build
        // gets as far as looking for the popup.
        const Case failing[] = {
            {"no zoomable ancestor",
             "<rootnode><components x=\"0\" y=\"0\" w=\"400\" h=\"400\">" + pane + kMessagePopupElement +
                 "</components></rootnode>",
             "Cannot found Zoomable Grand-Grand-Grand-Parent of  Playlists Filter"},
            {"no message popup",
             "<rootnode><components x=\"0\" y=\"0\" w=\"400\" h=\"400\">" +
                 std::string(R"xml(<playlistcomponent title="Playlists Filter" x="0" y="0" w="200" item-h="24"
                  check-grand-grand-grand-parent="0"/>)xml") +
                 "</components></rootnode>",
             "Mandatory component MessagePopup not found"},
        };
        for (const Case& c : failing) {
            SCOPED_TRACE(c.mName);
            SkinTestBuilder builder;
            EXPECT_FALSE(builder.BuildUI(folder.Write("skin/failing_gui.xml", c.mSkin), "", true));
            EXPECT_NE(builder.GetErrorText().find(c.mError), std::string::npos) << builder.GetErrorText();
        }
        // An instrument slot's builder skips the checks.
        SkinTestBuilder slot(1);
        // This is the same skin that has just failed with the default builder, so the
        // constructor's argument makes the difference.
        EXPECT_TRUE(slot.BuildUI(folder.Write("skin/slot_gui.xml", failing[0].mSkin), "", true)) << slot.GetErrorText();

        SkinTestBuilder builder;
        ASSERT_TRUE(builder.BuildUI(folder.Write("skin/zoomed_gui.xml", zoomed), "", true)) << builder.GetErrorText();
        auto* list = dynamic_cast<PlaylistComponent*>(builder.FindComponent("Playlists Filter"));
        auto* zoomable = dynamic_cast<ZoomableComponent*>(builder.FindComponent("Filter Viewport"));
        ASSERT_TRUE(list && zoomable);
        // The column grows with its panes.
        builder.FindComponent("Filter Column")->setSize(220, 900);
        // 21 items of 24 pixels plus padding need well over 500 pixels. Both levels are enlarged
        // to 900, while the viewport stays 100 high and has something to scroll.
        builder.FindComponent("Playlists Group")->setSize(220, 900);
        std::vector<std::string> names;
        for (int i = 0; i < 20; ++i)
            names.push_back("P" + std::to_string(i));
        list->SetItems(names, true, false);
        // Twenty names and the new-playlist entry.
        ASSERT_EQ(list->GetUsedCount(), 21u);
        EXPECT_EQ(zoomable->GetViewport().getViewPositionY(), 0);
        // Item 15 starts at least 15 x 24 = 360 pixels down, far below the 100 visible ones, so
        // the view has to move.
        list->SetHoveredIndex(15);
        const int top = list->GetItem(15)->getY();
        const int view = zoomable->GetViewport().getViewPositionY();
        EXPECT_GT(view, 0);
        EXPECT_LE(view, top);
        // Together with the check before it, this requires the whole item to be inside the view,
        // top and bottom. No message loop runs in between, so an animated scroll would fail here.
        EXPECT_GE(view + zoomable->GetViewport().getViewHeight(), top + list->GetItem(15)->getHeight())
            << "the item comes into view at once";
    }
    StopGuiFramework();
}
