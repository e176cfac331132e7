// The hardware controller's browse mode end to end: the focus encoder and
// button move through the controller's parameter listener into the browser
// front end and the preset browser controller, over a screen and filter panes
// that record what they are asked.
#include "HostMidiSupport.h"
#include "MessageLoop.h"

#include "PresetBrowser/PresetBrowserController.h"
#include "VST3/BrowserFrontEnd.h"

#include <chrono>
#include <filesystem>
#include <map>

using namespace CtrlTest;
using Norvane::JuceNorvaneLib::EFilterPane;
using Norvane::JuceNorvaneLib::IFilterPaneView;
using Norvane::JuceNorvaneLib::IPlaylistPaneView;
using Norvane::JuceNorvaneLib::IPresetBrowserView;
using Norvane::JuceNorvaneLib::ItemDescription;
using Norvane::JuceNorvaneLib::PresetBrowserController;
using Norvane::JuceNorvaneLib::SPresetBrowserControllerOptions;

namespace {

// A filter pane reduced to a title and a list of names. The hardware highlight is an index, -1 for
// none, and is kept apart from the selection, which holds names. Moving the focus therefore leaves
// the choices alone.
class NavPane : public virtual IFilterPaneView {
  public:
    NavPane(std::string title, std::vector<std::string> names) : mTitle(std::move(title)), mNames(std::move(names)) {}

    void ClearSelection() override { mSelected.clear(); }
    std::vector<std::string> GetSelectedItems() const override
    {
        // The set sorts, so the names come out alphabetically and not in pane order.
        return {mSelected.begin(), mSelected.end()};
    }
    void SetContainerVisible(bool visible) override { mVisible = visible; }
    // Both visibility queries read one flag, so a pane hidden by a test and one hidden through
    // SetContainerVisible look the same to the browser.
    bool IsPaneVisible() const override { return mVisible; }
    bool IsContainerVisible() const override { return mVisible; }
    std::vector<int> GetNavigableIndices() const override
    {
        std::vector<int> indices;
        for (size_t i = 0; i < mNames.size(); ++i)
            indices.push_back(static_cast<int>(i));
        return indices;
    }
    void SetHardwareHighlight(int index) override { mHighlight = index; }
    int GetHardwareHighlight() const override { return mHighlight; }
    void ToggleHighlightedItem() override
    {
        if (mHighlight < 0 || static_cast<size_t>(mHighlight) >= mNames.size())
            return;
        const std::string& name = mNames[size_t(mHighlight)];
        // erase returns the number removed: 1 means the name was selected and is now off, 0 means
        // it has to be added. Other names stay selected, so the single choice the test expects in
        // a pane has to come from the caller.
        if (!mSelected.erase(name))
            mSelected.insert(name);
    }
    ItemDescription DescribeHighlightedItem() const override
    {
        ItemDescription description;
        description.mLabel = mTitle;
        // Without a valid highlight just the title is filled in. With highlight 0 and "Bass"
        // selected, the pane "Types" gives what the display shows as "Types:\n*Bass".
        if (mHighlight >= 0 && static_cast<size_t>(mHighlight) < mNames.size()) {
            description.mText = mNames[size_t(mHighlight)];
            description.mSelected = mSelected.count(description.mText) > 0;
        }
        return description;
    }

    std::string mTitle;
    std::vector<std::string> mNames;
    std::set<std::string> mSelected;
    int mHighlight = -1;
    bool mVisible = true;
};

// The one pane that starts hidden, so a test can see the browser show it and hide it again. The
// playlist setters do nothing; the selection changes through the NavPane methods.
class NavPlaylists : public NavPane, public IPlaylistPaneView {
  public:
    NavPlaylists() : NavPane("Playlists", {"1 - Live set"}) { mVisible = false; }
    int SetSelectedPlaylist(int32_t) override { return 0; }
    void SetSelectedEntry(int32_t) override {}
    void UpdatePlaylistCounts() override {}
};

class NavScreen : public IPresetBrowserView {
  public:
    void UpdateResults(bool, bool) override {}
    void SelectPresetRow(int32_t) override {}
    void ScrollResultListTo(int32_t) override {}
    void SelectCategoryTabControl(uint32_t) override {}
    void SelectPartControl(uint32_t) override {}
    bool AreCategoryButtonsVisible() const override { return true; }
    void SetCategoryEntryHovered(int32_t entry, bool hovered) override { mHovered[entry] = hovered; }
    void ClickCategoryEntry(int32_t entry) override
    {
        mClicks.push_back(entry);
        // The map creates a missing entry as false, so the first click switches an entry on and
        // the second switches it off.
        mOn[entry] = !mOn[entry];
    }
    bool IsCategoryEntryOn(int32_t entry) const override
    {
        // Looks the entry up without creating it; an entry that was never clicked counts as off.
        const auto found = mOn.find(entry);
        return found != mOn.end() && found->second;
    }
    void RevealFilterItem(const IFilterPaneView*, int32_t index) override { mRevealed = index; }
    // Pane items and category entries share mRevealed. The offset keeps them apart: entry 1 is
    // stored as 101, item 1 of a pane as 1.
    void RevealCategoryEntry(int32_t entry) override { mRevealed = 100 + entry; }
    void SetPlaylistsPanelVisible(bool visible) override { mPlaylistsPanel = visible; }

    std::map<int32_t, bool> mHovered;
    std::map<int32_t, bool> mOn;
    std::vector<int32_t> mClicks;
    int32_t mRevealed = -1;
    bool mPlaylistsPanel = false;
};

// Puts a real browser controller and front end behind the test controller, with the panes and the
// screen as its views. The tests turn and press through parameters, then compare the display text
// with what the views recorded.
class HardwareBrowseMode : public MidiControllerFixture {
  protected:
    void SetUp() override
    {
        MidiControllerFixture::SetUp();
        const std::filesystem::path folder = std::filesystem::path(TestRoot()) / "browsemode";
        // A database left by an earlier run must not reach this one.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        SPresetBrowserControllerOptions options;
        options.mUpdateSteps = [](PresetBrowserController&) {};
        options.mIdleWatchMs = 600000;
        mBrowser = std::make_unique<PresetBrowserController>((folder / "db.db3").string(), nullptr,
                                                             std::vector<std::string>{}, options);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The dispatch loop has to keep running while the update task finishes. The deadline
        // bounds the wait to ten seconds.
        while (mBrowser->IsUpdateTaskRunning() && std::chrono::steady_clock::now() < deadline)
            Norvane::Test::RunDispatchLoopFor(5);
        mBrowser->AttachFilterView(EFilterPane::kTypes, &mTypes);
        mBrowser->AttachFilterView(EFilterPane::kPacks, &mPacks);
        mBrowser->AttachFilterView(EFilterPane::kVariations, &mHidden);
        mBrowser->AttachPlaylistsFilter(&mPlaylists);
        mBrowser->AttachBrowserView(&mScreen);
        mFrontEnd = std::make_unique<Norvane::WrapperLib::BrowserFrontEnd>(*mBrowser);
        // From here on the preset manager hands out the real front end instead of its own double.
        // The pointer does not own it.
        mController->mPresets->mFrontEnd = mFrontEnd.get();
    }
    void TearDown() override
    {
        // The order matters: the controller lets go of the front end before it is destroyed, and
        // the front end goes before the browser it was built on. The base class ends the
        // controller last.
        mController->mPresets->mFrontEnd = nullptr;
        mFrontEnd.reset();
        mBrowser->AttachBrowserView(nullptr);
        mBrowser.reset();
        MidiControllerFixture::TearDown();
    }
    // The focus encoder turned one detent per step; the display's text after it.
    std::string Turn(int steps)
    {
        // The encoder is relative around 64: 65/127 is one detent forward, 63/127 one back.
        // Turn(4) sends 65/127 four times, so a repeated equal value must still count as a step.
        const float value = (steps > 0 ? 65.0f : 63.0f) / 127.0f;
        for (int i = 0; i < std::abs(steps); ++i)
            mController->Set("Browse Filter", value, kOriginMidiLearn);
        return mController->DisplayText();
    }
    std::string Press()
    {
        mController->Set("Validate Filter", 1.0f, kOriginMidiLearn);
        // Read while the button is still down, because the release is a parameter change of its
        // own.
        const std::string shown = mController->DisplayText();
        mController->Set("Validate Filter", 0.0f, kOriginMidiLearn);
        return shown;
    }
    std::string NextGroup()
    {
        // The last call left the parameter at 1, so it goes to 0 first to make the 1 a fresh
        // press.
        mController->Set("Active Filter Category", 0.0f, kOriginMidiLearn);
        mController->Set("Active Filter Category", 1.0f, kOriginMidiLearn);
        return mController->DisplayText();
    }

    NavPane mTypes{"Types", {"Bass", "Lead"}};
    NavPane mPacks{"Banks", {"Factory", "Mine"}};
    NavPane mHidden{"Variations", {"Stage"}};
    NavPlaylists mPlaylists;
    NavScreen mScreen;
    std::unique_ptr<PresetBrowserController> mBrowser;
    std::unique_ptr<Norvane::WrapperLib::BrowserFrontEnd> mFrontEnd;
};

} // namespace

TEST_F(HardwareBrowseMode, TheFocusWalksTheEntriesThenThePaneItems)
{
    // With this pane hidden, none of the steps below may land on "Stage".
    mHidden.mVisible = false;
    // The first press of the group button starts at the clear-filter entry.
    EXPECT_EQ(NextGroup(), "Clear:\n All Sounds");
    EXPECT_TRUE(mScreen.mHovered[0]);
    EXPECT_EQ(Turn(1), "Instruments:\n Synths");
    EXPECT_FALSE(mScreen.mHovered[0]);
    EXPECT_TRUE(mScreen.mHovered[1]);
    // 100 plus entry 1.
    EXPECT_EQ(mScreen.mRevealed, 101);
    // From entry 1 the four detents pass entries 2, 3 and 4 and reach item 0 of the types.
    EXPECT_EQ(Turn(4), "Types:\n Bass") << "past the four category entries, the hidden pane skipped";
    EXPECT_FALSE(mScreen.mHovered[4]);
    EXPECT_EQ(mTypes.mHighlight, 0);
    EXPECT_EQ(mScreen.mRevealed, 0);

    // Activating a type clears the pane's other choice.
    EXPECT_EQ(Press(), "Types:\n*Bass");
    EXPECT_EQ(mTypes.mSelected, (std::set<std::string>{"Bass"}));
    EXPECT_EQ(Turn(1), "Types:\n Lead");
    EXPECT_EQ(Press(), "Types:\n*Lead");
    EXPECT_EQ(mTypes.mSelected, (std::set<std::string>{"Lead"}));
    EXPECT_FALSE(mBrowser->IsPlaylistMode());

    // The playlists pane shows only while it holds the focus.
    EXPECT_FALSE(mPlaylists.mVisible);
    // Three detents from "Lead": "Factory", "Mine", then the playlist.
    EXPECT_EQ(Turn(3), "Playlists:\n 1 - Live set");
    EXPECT_TRUE(mPlaylists.mVisible);
    EXPECT_TRUE(mScreen.mPlaylistsPanel);
    EXPECT_EQ(Turn(5), "Playlists:\n 1 - Live set") << "the focus stops at the last item";
    Press();
    EXPECT_TRUE(mBrowser->IsPlaylistMode());
    // One step back leaves the playlists for the last item of the pane before, index 1 of "Banks".
    EXPECT_EQ(Turn(-1), "Banks:\n Mine");
    EXPECT_FALSE(mPlaylists.mVisible);
    EXPECT_FALSE(mScreen.mPlaylistsPanel);
    EXPECT_EQ(mPacks.mHighlight, 1);
    // The pane that lost the focus has its highlight taken back to -1.
    EXPECT_EQ(mTypes.mHighlight, -1);

    // The group button goes to the next pane, then back to the first item.
    EXPECT_EQ(NextGroup(), "Playlists:\n*1 - Live set") << "chosen above";
    // The group button wraps around after the last group, whereas the encoder stopped there.
    EXPECT_EQ(NextGroup(), "Clear:\n All Sounds");
    EXPECT_EQ(NextGroup(), "Instruments:\n Synths") << "each entry is a group of its own";

    // An entry switched on moves the focus to the first pane item after it.
    EXPECT_EQ(Press(), "Instruments:\n*Synths");
    EXPECT_EQ(mScreen.mClicks, std::vector<int32_t>{1});
    // Switching on a category entry ends the playlist mode that the press above started.
    EXPECT_FALSE(mBrowser->IsPlaylistMode());
    EXPECT_EQ(mTypes.mHighlight, 0);
    EXPECT_FALSE(mScreen.mHovered[1]);

    // Finding the current preset again restarts the group button.
    mController->Set("Active Filter Preset", 1.0f, kOriginMidiLearn);
    EXPECT_FALSE(mBrowser->IsBrowseFocusStarted());
    // Resetting the group button is separate from the highlight; this call takes the highlight off
    // the pane.
    mBrowser->ClearHardwareFocus();
    EXPECT_EQ(mTypes.mHighlight, -1);
}
