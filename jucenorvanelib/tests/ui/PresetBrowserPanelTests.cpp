// The browser screen end to end: the shipped browser skin built over a real
// browser controller and a small library in a window, its mandatory children,
// sorting and the column preferences, the row click and stepping, the
// re-selections that must not reload the loaded preset, playlist edits, and
// the information panel's editing rules.
#include "../database/BrowserFixture.h"

#include "ImageProbes.h"
#include "SkinTestKit.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "DeclarativeUI/ElementTables.h"
#include "DeclarativeUI/UIBuilder.h"
#include "LookAndFeel/GuiFramework.h"
#include "Preset/IPresetManager.h"
#include "PresetBrowser/BrowserCombobox.h"
#include "PresetBrowser/PresetBrowser.h"
#include "PresetBrowser/PresetInfoViewer.h"
#include "PresetBrowser/ProductCatalog.h"
#include "PresetBrowser/SmartFilledComponent.h"
#include "dialogs/MessagePopup.h"
#include "widgets/Button.h"
#include "widgets/TextBox.h"
#include "widgets/ZoomableComponent.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <fstream>
#include <sstream>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace DbTest;

// The preset manager the screens see: preferences in a map, the loaded preset settable.
class PanelPresetManager : public IPresetManager {
  public:
    // Leaves value untouched when the name is not stored, so a default that the caller put there
    // survives a false return.
    bool GetPreference(const std::string& name, float& value) override
    {
        const auto found = mPreferences.find(name);
        if (found == mPreferences.end())
            return false;
        value = found->second;
        return true;
    }
    void SetPreference(const std::string& name, float value) override { mPreferences[name] = value; }
    bool IsSoundDesignMode() const override { return mSoundDesign; }
    // Only writes the state and notifies nobody. A test that wants the screen to react has to call
    // the reaction itself, as the New Multi steps do with PresetChanged and
    // MatchSelectionToCurrentPreset.
    void SetLoaded(const PresetDataId& id, std::vector<PresetDataId> slots = {})
    {
        GetPresetState().mPresetData.mId = id;
        GetPresetState().mPresetData.mChildrenIds = std::move(slots);
    }

    // Lives in the fixture's manager rather than in a panel, so choices written by one panel can
    // be read by the next one built in the same test.
    std::map<std::string, float> mPreferences;
    bool mSoundDesign = false;
};

// The playlists pane as the panel and the controller drive it.
class PlaylistPaneDouble : public UI::SmartComponent, public IPlaylistPaneView {
  public:
    explicit PlaylistPaneDouble(const std::string& name) : SmartComponent(name) {}
    // Drops the playlist but keeps the entry, so the two values are independent: the entry may
    // still hold a position while no playlist is selected.
    void ClearSelection() override { mPlaylist = -1; }
    int SetSelectedPlaylist(int32_t index) override
    {
        mPlaylist = index;
        return 0;
    }
    void SetSelectedEntry(int32_t position) override { mEntry = position; }
    void UpdatePlaylistCounts() override {}
    int32_t GetSelectedPlaylist() const override { return mPlaylist; }
    int32_t GetSelectedEntry() const override { return mEntry; }
    // For both fields -1 means nothing is selected.
    int32_t mPlaylist = -1;
    int32_t mEntry = -1;
};

// WriteScreen copies these into the test's folder; a file that a test wants to change has to be
// listed here, because the changed text is matched by file name.
const char* const kScreenFiles[] = {"gui-preset-browser-generated.xml", "gui-preset-browser-common-generated.xml",
                                    "gui-preset-browser-with-info-generated.xml", "gui-preset-info-generated.xml"};

// A file that can't be opened gives an empty string, not an error.
std::string ReadShipped(const std::string& file)
{
    std::ifstream in(std::string(PV_SOURCE_DIR) + "/data/resources/gui_xml/" + file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again and the loop ends. The searched text must not be empty, as an empty one is
// found at each position and the loop would go on without end.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// One emission of NewPresetSelected. Tests count these to tell a real request to load from a
// selection that only changes the display.
struct Emitted {
    std::string mPath;
    int mSlot;
};

// Joins a real controller, a library of six stored presets and a screen built from the shipped
// skin. Tests call Build first, then act on the panel or the viewer, and compare three places: the
// rows of the controller, the rows of the list and the presets asked for in mSelected. Show is
// needed only where pixels, focus or layout matter.
class PanelFixture : public BrowserFixture {
  protected:
    // The base fixture comes first, then the GUI framework, then the controller that Store writes
    // through. The order of the Store calls is fixed because tests address presets by index in
    // mPaths: 0 is Amber Lead, 1 Brass Stab, 2 Cello Pad, 3 Deep Bass, 4 Echo Keys and 5 Full
    // Organ. That makes three synths, two pianos and one organ, the counts that the category tests
    // expect.
    void SetUp() override
    {
        BrowserFixture::SetUp();
        StartGuiFramework();
        mBrowser = HandControllerTo(mManager2, true, &mManager2);
        mPaths.push_back(Store({"Amber Lead", kSynth, "Bank", false, "Lead", "Zed"}));
        mPaths.push_back(Store({"Brass Stab", kSynth, "Bank", false, "Brass", "Ann", {"Bright"}}));
        mPaths.push_back(Store({"Cello Pad", kPiano, "Bank", false, "Pad", "Moe", {"Warm"}}));
        mPaths.push_back(Store({"Deep Bass", kSynth, "Bank", false, "Bass", "Ann", {}, true}));
        mPaths.push_back(Store({"Echo Keys", kPiano, "Bank", false, "Keys", "Bob"}));
        mPaths.push_back(Store({"Full Organ", kOrgan, "Factory", true, "Organ", "Kim"}));
    }
    // Takes things down from the outside in: the window that shows the host, the builder with its
    // screen, the manager's link to the controller, and last the base fixture. The screen works on
    // the controller, so it has to go while the controller is still there.
    void TearDown() override
    {
        mWindow.reset();
        mBuilder.reset();
        mManager2.SetPresetBrowserController(nullptr);
        BrowserFixture::TearDown();
    }

    // Returns the path in normalised form, so that it can be compared directly with the paths that
    // rows and signals carry.
    std::string Store(const SPresetSpec& spec)
    {
        return NormalizePresetPath(WriteAndRecord(*mBrowser, spec));
    }

    // The screen files in a folder of the test (one of them changed), searched first.
    std::string WriteScreen(const std::string& changedFile = {}, const std::string& changedText = {})
    {
        // An empty changedFile equals none of the names, so all the files are then copied as
        // shipped.
        for (const char* file : kScreenFiles)
            mFolder2.Write(std::string("gui_xml/") + file, file == changedFile ? changedText : ReadShipped(file));
        // The root skin names just the outer screen file, by a path relative to the resources
        // folder, which Build points at this test's folder. The message popup is added next to it
        // because the viewer's tests look it up by name.
        return mFolder2.Write("browser_gui.xml", std::string(R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode>
  <components x="0" y="0" w="1000" h="600" bg-color="ff11161c">
    <xmlfile_component title="Browser Screen" filename="gui_xml/gui-preset-browser-with-info-generated.xml"/>
)") + kMessagePopupElement + R"(
  </components>
</rootnode>)");
    }

    std::unique_ptr<SkinTestBuilder> MakeBuilder()
    {
        auto builder = std::make_unique<SkinTestBuilder>(0, &mManager2);
        // If the component table already knows the element, the builder uses that one; otherwise
        // the double is registered. Tests must therefore reach the pane through IPlaylistPaneView
        // and not rely on the double's type.
        if (!UI::StandardComponentTable().Find("playlistcomponent"))
            builder->mProductComponents["playlistcomponent"] = [](UI::XmlNode*, const std::string& title) {
                return new PlaylistPaneDouble(title);
            };
        return builder;
    }

    // On failure the builder is kept, so the caller can read the reason from GetErrorText. A true
    // result guarantees mPanel and mViewer; mPane is not checked here, so tests that use it check
    // it themselves.
    bool Build(const std::string& changedFile = {}, const std::string& changedText = {})
    {
        const std::string skin = WriteScreen(changedFile, changedText);
        // The old folder setting is released first. With a plain assignment the new object would
        // be constructed before the old one is destroyed, and the old destructor would run while
        // the new setting is in force.
        mResources.reset();
        mResources = std::make_unique<ScopedResourcesFolder>(mFolder2.Root());
        mBuilder = MakeBuilder();
        if (!mBuilder->BuildUI(skin, "", true))
            return false;
        // These pointers refer into the tree of the current builder and must be fetched again
        // after each build.
        mPanel = dynamic_cast<PresetBrowser*>(mBuilder->FindComponent("Smart_preset_browser"));
        mViewer = dynamic_cast<PresetInfoViewer*>(mBuilder->FindComponent("Preset Info Viewer"));
        mPane = dynamic_cast<IPlaylistPaneView*>(mBuilder->FindComponent("Playlists Filter"));
        if (!mPanel || !mViewer)
            return false;
        Listen(*mPanel);
        return true;
    }

    // The signal entry holds a pointer to the signal, whereas slot entries hold a std::function by
    // value, and any_cast must name exactly that type. The emissions add up in mSelected, which
    // the fixture does not clear, so a test counts from its start.
    void Listen(PresetBrowser& panel)
    {
        UI::TypedEntry entry;
        ASSERT_TRUE(panel.GetSignal("NewPresetSelected", entry));
        boost::any_cast<UI::Signal<void(const std::string&, int)>*>(entry.mContent)
            ->connect([this](const std::string& path, int slot) {
                mSelected.push_back({path, slot});
            });
    }

    // Needs a successful Build before it. The host has the 1000 by 600 of the root skin, so
    // positions in a snapshot match skin coordinates, and the dispatch loop gives the window time
    // to process its pending messages.
    void Show()
    {
        mHost.setSize(1000, 600);
        mBuilder->mView.AttachToHostComponent(&mHost);
        mWindow = std::make_unique<TestWindow>("browser", mHost, juce::Point<int>{30, 30});
        RunDispatchLoopFor(50);
    }

    // Reads the rows that the list displays, while RowOf searches those of the controller;
    // together they show whether a change reached the screen.
    std::vector<std::string> DisplayNames() const
    {
        std::vector<std::string> names;
        for (const SBrowserRow& row : mPanel->GetResultList()->mRows)
            names.push_back(row.mName);
        return names;
    }

    // Gives -1 when no row has the name, which tests also use to prove that a preset is gone.
    // Sorting, filtering and renaming change the rows, so the index has to be looked up again
    // afterwards. It also serves as an index into the list's mRows, which relies on both holding
    // the same order.
    int RowOf(const std::string& name) const
    {
        const auto& rows = mBrowser->GetResultRows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].mId.mName == name)
                return static_cast<int>(i);
        return -1;
    }

    // Aims at the middle of the row: if rows were 20 high, row 4 would be hit at y = 4 * 20 + 10 =
    // 90.
    void ClickRow(int row)
    {
        PresetBrowserResultList& list = *mPanel->GetResultList();
        const int h = list.GetRowHeight();
        list.mouseUp(MakeMouseEvent(list, {list.getWidth() / 3, row * h + h / 2}));
        // The list acts on a click only when its delay has passed. Moving the fake clock and
        // firing the timer by hand does this at once, without waiting in real time; the clock has
        // to move first, or the timer would find the delay still running.
        mClock.Advance(ResultList::kClickDelayMs);
        FireTimer(list);
    }

    FakeSteadyClock mClock;
    PanelPresetManager mManager2;
    PresetBrowserController* mBrowser = nullptr;
    std::vector<std::string> mPaths;
    // Declared before mResources, so it is destroyed after it: the folder outlives the setting
    // that points to it.
    SkinFolder mFolder2;
    std::unique_ptr<ScopedResourcesFolder> mResources;
    std::unique_ptr<SkinTestBuilder> mBuilder;
    juce::Component mHost;
    std::unique_ptr<TestWindow> mWindow;
    // This and the two pointers below don't own what they point to; once mBuilder is reset they
    // must not be used until Build has run again.
    PresetBrowser* mPanel = nullptr;
    PresetInfoViewer* mViewer = nullptr;
    IPlaylistPaneView* mPane = nullptr;
    std::vector<Emitted> mSelected;
};

} // namespace

// Goes from data to pixels: the rows and texts are checked first, then a snapshot shows that they
// were really painted.
TEST_F(PanelFixture, TheBrowserScreenBuildsAndShowsTheLibrary)
{
    ASSERT_TRUE(Build()) << mBuilder->GetErrorText();
    mPanel->UpdateResults(true, true);
    auto* typesTitle = mBuilder->FindComponent("Types Title");
    ASSERT_NE(typesTitle, nullptr);
    EXPECT_FALSE(typesTitle->isVisible()) << "every category: no types pane, no title";
    // The synths: their types and characteristics.
    mPanel->SelectCategoryTabControl(1);
    mPanel->UpdateResults(true, true);
    EXPECT_TRUE(typesTitle->isVisible());
    Show();
    EXPECT_EQ(mBrowser->GetBrowserView(), mPanel);
    EXPECT_EQ(mPanel->GetResultList()->mRows.size(), 3u);
    EXPECT_EQ(mPanel->GetHeader()->mSubtitle, "3 presets");
    auto* types = dynamic_cast<SmartFilledComponent*>(mBuilder->FindComponent("Types Filter"));
    ASSERT_NE(types, nullptr);
    // The three synths have the types Lead, Brass and Bass, hence at least three items.
    EXPECT_GE(types->GetUsedCount(), 3u);

    const juce::Image image = mHost.createComponentSnapshot(mHost.getLocalBounds(), true, 1.0f);
    WriteSnapshot(image, "preset_browser_screen");
    const juce::Colour listBg(0xff12171d);
    const juce::Colour paneBg(0xff171e26);
    // Text in the first rows of the list, none far below the last one.
    EXPECT_GT(CountDiffering(image, {280, 66, 200, 22}, listBg, 40), 20) << "the first row's name";
    EXPECT_EQ(CountDiffering(image, {280, 440, 200, 60}, listBg, 10), 0) << "nothing below the rows";
    // Filter items on the pane background, the header's count text.
    EXPECT_GT(CountDiffering(image, {10, 400, 240, 30}, paneBg, 20), 200) << "the types pane";
    EXPECT_GT(CountDiffering(image, {270, 30, 200, 28}, listBg, 40), 10) << "the header's texts";
}

// A skin without one of these children must fail to build and say which is absent. Each case
// starts from the shipped skin and renames one child, so the message belongs to that change.
TEST_F(PanelFixture, EveryMandatoryChildHasItsMessage)
{
    const struct {
        const char* mName;
        const char* mMessage;
    } cases[] = {
        {"Packs Filter", "Failed to load mandatory banks filters"},
        {"Types Filter", "Failed to load mandatory types filters"},
        {"Characteristics Filter", "Failed to load mandatory characteristcs filter"},
        {"Playlists Filter", "Failed to load mandatory playlists filter"},
        {"Variations Filter", "Failed to load mandatory variations filter"},
        {"VariationsBottom Filter", "Failed to load mandatory variations bottom filter"},
        {"Category Pianos", "Failed to load mandatory component Category Pianos"},
        {"clear_searchbar_button", "Failed to load mandatory component clear_searchbar_button to clear searchbar"},
        {"clear_filter_button", "Failed to load mandatory component clear_filter_button to clear filters"},
        {"PRL Body", "Failed to load mandatory component PRL Body"},
        {"PRL Header", "Failed to load mandatory component PRL Header"},
        {"searchbar", "Failed to load mandatory component searchbar"},
        {"searchbarSD", "Failed to load mandatory component searchbarSD"},
    };
    const std::string shipped = ReadShipped("gui-preset-browser-generated.xml");
    for (const auto& c : cases) {
        // Every name that starts with it changes, so that the element's own children stay consistent.
        const std::string renamed = ReplaceAll(shipped, std::string("\"") + c.mName, std::string("\"Gone ") + c.mName);
        EXPECT_FALSE(Build("gui-preset-browser-generated.xml", renamed)) << c.mName;
        EXPECT_NE(mBuilder->GetErrorText().find(c.mMessage), std::string::npos)
            << c.mName << ": " << mBuilder->GetErrorText();
        // Destroys the failed screen before the next one is made; otherwise Build would construct
        // the new builder while the old one still exists.
        mBuilder.reset();
    }

    // The capture must exist before Build, since the message is logged while the screen is built.
    // The viewport is optional, unlike the children above: the build succeeds and the pointer
    // stays null.
    LogCapture log;
    ASSERT_TRUE(Build("gui-preset-browser-generated.xml", ReplaceAll(shipped, "\"Filter Viewport\"", "\"Filters\"")))
        << mBuilder->GetErrorText();
    EXPECT_EQ(mPanel->GetFilterViewport(), nullptr);
    EXPECT_TRUE(log.Contains("No ZoomableComponent named 'Filter Viewport' found"));
    // Has no result to check; it must simply return without a viewport to scroll.
    mPanel->ScrollFilterViewportTo(100, 10, nullptr);
}

// The instrument column names each preset's instrument as the slots and the
// instruments pane do, whatever variation the preset plays.
TEST_F(PanelFixture, TheInstrumentColumnGivesTheInstrumentsOneName)
{
    // Both presets use the same instrument and differ in the Keyboard Model value, so a column
    // that named the variation would show two different texts. They are stored before Build, so
    // the screen starts with eight presets.
    Store({.mName = "Stage Keys", .mInstrument = kStage, .mType = "Keys", .mValues = {{"Keyboard Model", 0.0f}}});
    Store({.mName = "Suitcase Keys", .mInstrument = kStage, .mType = "Keys", .mValues = {{"Keyboard Model", 1.0f}}});
    ASSERT_TRUE(Build()) << mBuilder->GetErrorText();
    // The detail text of a row follows the second column's choice, so that column is set to the
    // instrument before the names are compared.
    mPanel->OnColumnChoiceChanged(1, OptionOfSortKind(kSortInstrument));
    ASSERT_EQ(mPanel->GetSecondarySortKind(), kSortInstrument);
    for (const char* name : {"Stage Keys", "Suitcase Keys", "Cello Pad"}) {
        const int row = RowOf(name);
        ASSERT_GE(row, 0) << name;
        // The first letter is enough to tell the cases apart: Cello Pad is the one piano among the
        // three.
        const int32_t instrument = name[0] == 'C' ? kPiano : kStage;
        EXPECT_EQ(mPanel->GetResultList()->mRows[static_cast<size_t>(row)].mDetail, ProductInfo::Name(instrument))
            << name;
    }
}

TEST_F(PanelFixture, SortKindsColumnsAndPreferences)
{
    const struct {
        size_t mColumn, mOption;
        // The kind that a pair of column and option stands for. The last two pairs are one past
        // the end of their column, as the first has two options and the second four.
        int32_t mKind;
    } table[] = {{0, 0, kSortFeatured}, {0, 1, kSortName},       {1, 0, kSortType}, {1, 1, kSortDesigner},
                 {1, 2, kSortBank},     {1, 3, kSortInstrument}, {0, 2, kSortNone}, {1, 4, kSortNone}};
    for (const auto& t : table) {
        EXPECT_EQ(SortKindOfOption(t.mColumn, t.mOption), t.mKind) << t.mColumn << "/" << t.mOption;
        // The way back from kind to option is checked for real kinds only, because kSortNone
        // belongs to no single option.
        if (t.mKind != kSortNone)
            EXPECT_EQ(OptionOfSortKind(t.mKind), t.mOption) << t.mKind;
    }

    ASSERT_TRUE(Build()) << mBuilder->GetErrorText();
    // No preference is stored yet, so these are the panel's own defaults.
    EXPECT_EQ(mPanel->GetPrimarySortKind(), kSortFeatured);
    EXPECT_EQ(mPanel->GetSecondarySortKind(), kSortType);
    mPanel->OnColumnChoiceChanged(0, 1);
    mPanel->OnColumnChoiceChanged(1, 1);
    EXPECT_EQ(mPanel->GetPrimarySortKind(), kSortName);
    EXPECT_EQ(mPanel->GetSecondarySortKind(), kSortDesigner);
    // Name then designer: text B is the designer, rows by name.
    EXPECT_EQ(DisplayNames(), (std::vector<std::string>{"Amber Lead", "Brass Stab", "Cello Pad", "Deep Bass",
                                                        "Echo Keys", "Full Organ"}));
    // Row 1 is Brass Stab, whose designer is Ann.
    EXPECT_EQ(mPanel->GetResultList()->mRows[1].mDetail, "Ann");

    // A click on the second column's sort swaps the roles with their directions.
    mPanel->OnSortChanged(0, 1, false);
    EXPECT_TRUE(mPanel->IsPrimaryDescending());
    mPanel->OnSortChanged(1, 1, true);
    EXPECT_EQ(mPanel->GetPrimarySortKind(), kSortDesigner);
    EXPECT_FALSE(mPanel->IsPrimaryDescending());
    EXPECT_EQ(mPanel->GetSecondarySortKind(), kSortName);
    EXPECT_TRUE(mPanel->IsSecondaryDescending());
    // Designers run Ann, Bob, Kim, Moe, Zed. Ann has two presets, and the descending name puts
    // Deep Bass before Brass Stab.
    EXPECT_EQ(DisplayNames(), (std::vector<std::string>{"Deep Bass", "Brass Stab", "Echo Keys", "Full Organ",
                                                        "Cello Pad", "Amber Lead"}))
        << "by designer, then by name descending";

    mPanel->OnFavouritesFirstChanged(true);
    EXPECT_EQ(DisplayNames().front(), "Deep Bass");
    EXPECT_EQ(mManager2.mPreferences[PresetBrowser::kFavoritesPreference], 1.0f);

    // The choices survive into a new panel.
    mBuilder.reset();
    PresetBrowser again("Smart_preset_browser", mManager2, *mBrowser, 0);
    // The name is primary again although the designer was primary before: what comes back is the
    // choice made in each column, not the swap of roles caused by the sort click.
    EXPECT_EQ(again.GetPrimarySortKind(), kSortName);
    EXPECT_EQ(again.GetSecondarySortKind(), kSortDesigner);
    EXPECT_TRUE(again.IsFavoritesFirst());
}

TEST_F(PanelFixture, ARowClickSelectsOnceAndSteppingStopsAtTheEnd)
{
    ASSERT_TRUE(Build()) << mBuilder->GetErrorText();
    // Sorting by name gives known row numbers: Cello Pad is row 2 and Full Organ, the last, row 5.
    mPanel->OnColumnChoiceChanged(0, 1);
    const int row = RowOf("Cello Pad");
    ClickRow(row);
    ASSERT_EQ(mSelected.size(), 1u);
    EXPECT_EQ(mSelected[0].mPath, mPaths[2]);
    EXPECT_EQ(mSelected[0].mSlot, 0);
    EXPECT_EQ(mBrowser->GetCurrentPresetPath(), mPaths[2]);

    mPanel->SelectPresetAtRow(5);
    // A refused step must return false and also leave the selection where it was.
    EXPECT_FALSE(mPanel->SelectNextPreset()) << "no wrap past the last row";
    EXPECT_EQ(mPanel->GetResultList()->GetSelection(), std::vector<int>{5});
    mPanel->SelectPresetAtRow(0);
    EXPECT_FALSE(mPanel->SelectPreviousPreset());
    EXPECT_TRUE(mPanel->SelectNextPreset());
    EXPECT_EQ(mPanel->GetResultList()->GetSelection(), std::vector<int>{1});
}

// The loaded preset is compared with the one being selected, so a reload is asked for only when
// they differ. Several routes to a selection are tried in a row, and none of them may emit.
TEST_F(PanelFixture, ReselectingTheLoadedPresetDoesNotReloadIt)
{
    ASSERT_TRUE(Build()) << mBuilder->GetErrorText();
    const PresetDataId loaded = mBrowser->GetPresetByFilePath(mPaths[1]);
    mManager2.SetLoaded(loaded);
    UI::TypedEntry slot;
    ASSERT_TRUE(mPanel->GetSlot("UpdateResultStr", slot));
    mPanel->UpdateResults(true, true);
    boost::any_cast<std::function<void(const std::string&)>>(slot.mContent)("");
    mPanel->OnSortChanged(0, 0, false);
    // The row is looked up after the sort, which may have moved the preset.
    mPanel->SelectPresetAtRow(RowOf("Brass Stab"));
    mPanel->SelectPresetByPath(loaded, mPaths[1]);
    EXPECT_TRUE(mSelected.empty()) << "refreshing, searching, sorting and re-selecting keep the loaded preset";
    EXPECT_EQ(mPanel->GetResultList()->GetSelection(), std::vector<int>{RowOf("Brass Stab")});

    // Another preset is still asked for; a New Multi is never selected.
    mPanel->SelectPresetAtRow(RowOf("Echo Keys"));
    ASSERT_EQ(mSelected.size(), 1u);
    EXPECT_EQ(mSelected[0].mPath, mPaths[4]);
    PresetDataId multi;
    multi.mName = "New Multi";
    multi.mInstrumentId = 1;
    multi.mMode = 1;
    mManager2.SetLoaded(multi);
    // Row -1 clears the selection, so that the matching below starts from nothing and would show
    // any row it picked.
    mPanel->SelectResultRow(-1);
    mPanel->MatchSelectionToCurrentPreset(false);
    EXPECT_TRUE(mPanel->GetResultList()->GetSelection().empty());
}

TEST_F(PanelFixture, PlaylistPositionsEditsAndEmptyClicks)
{
    ASSERT_TRUE(Build()) << mBuilder->GetErrorText();
    ASSERT_NE(mPane, nullptr);
    // Positions 0, 2 and 4 of playlist 0 are filled, which leaves gaps at 1 and 3 for the fold
    // button and the click on an empty row.
    mBrowser->CreateOrRenamePlaylist("Live", 0);
    mBrowser->SetPlaylistEntry(mPaths[0], 0, 0);
    mBrowser->SetPlaylistEntry(mPaths[2], 0, 2);
    mBrowser->SetPlaylistEntry(mPaths[4], 0, 4);
    mManager2.SetLoaded(mBrowser->GetPresetByFilePath(mPaths[2]));
    // The playlist and its entry are chosen before the mode is switched on, because entering the
    // mode takes both from the pane. The loaded preset is the one at position 2, so re-selecting
    // that entry must not emit.
    mPane->SetSelectedPlaylist(0);
    mPane->SetSelectedEntry(2);
    mBrowser->SetPlaylistMode(true);
    ASSERT_TRUE(mBrowser->IsPlaylistMode());
    // Playlist mode lists all 128 positions, the empty ones too, so a row number is a position in
    // the playlist.
    ASSERT_EQ(mBrowser->GetResultRows().size(), 128u);
    EXPECT_EQ(mPanel->GetHeader()->mSubtitle, "Live");
    EXPECT_TRUE(mSelected.empty()) << "the loaded entry is re-selected without a reload";
    auto* fold = dynamic_cast<Button*>(mBuilder->FindComponent("PRL Header Fold Button"));
    ASSERT_NE(fold, nullptr);
    EXPECT_TRUE(fold->isVisible()) << "gaps before filled positions";

    ClickRow(1);
    EXPECT_TRUE(mSelected.empty()) << "an empty position loads nothing";
    ClickRow(4);
    ASSERT_EQ(mSelected.size(), 1u);
    EXPECT_EQ(mPane->GetSelectedEntry(), 4);

    // The first argument is the destination and the second the source: the preset at position 4
    // arrives at position 1, and the selected entry changes from 4 to 1 with it.
    mPanel->OnResultRowMoved(1, 4, false);
    EXPECT_EQ(mBrowser->GetResultRows()[1].mFilePath, mPaths[4]);
    EXPECT_EQ(mPane->GetSelectedEntry(), 1) << "the selected entry follows its preset";
    mPanel->OnResultRowsCleared({4});
    // Closes the gaps and keeps the order, so the three presets end up at 0, 1 and 2. With no gap
    // left before a filled position, the fold button disappears.
    mPanel->OnConcatenatePlaylist();
    const auto& rows = mBrowser->GetResultRows();
    EXPECT_EQ(rows[0].mFilePath, mPaths[0]);
    EXPECT_EQ(rows[1].mFilePath, mPaths[4]);
    EXPECT_EQ(rows[2].mFilePath, mPaths[2]);
    EXPECT_TRUE(rows[3].mFilePath.empty());
    EXPECT_FALSE(fold->isVisible());
}

TEST_F(PanelFixture, TheInfoViewerEditsUserPresetsOnly)
{
    ASSERT_TRUE(Build()) << mBuilder->GetErrorText();
    mPanel->OnColumnChoiceChanged(0, 1);
    PresetBrowserResultList& list = *mPanel->GetResultList();
    auto* popup = dynamic_cast<MessagePopup*>(mBuilder->FindComponent("MessagePopup"));
    ASSERT_NE(popup, nullptr);

    // Two presets with different names.
    list.SetSelection({RowOf("Amber Lead"), RowOf("Brass Stab")});
    mViewer->LoadInfo();
    EXPECT_EQ(mViewer->GetNameEditor()->GetText(), "");
    EXPECT_FALSE(mViewer->GetNameEditor()->isEnabled());
    EXPECT_TRUE(mViewer->GetSaveButton()->isVisible());

    // A rename onto an existing preset of the same pack writes nothing.
    list.SetSelection({RowOf("Amber Lead")});
    mViewer->LoadInfo();
    EXPECT_EQ(mViewer->GetNameEditor()->GetText(), "Amber Lead");
    EXPECT_TRUE(mViewer->GetNameEditor()->isEnabled());
    // Both presets are in the pack "Bank", so the new name is already taken. ApplyChanges only
    // raises the question; as the popup is not answered, neither the database nor the file may
    // change.
    mViewer->GetNameEditor()->SetText("Brass Stab");
    mViewer->ApplyChanges();
    EXPECT_EQ(popup->GetTitle()->GetText(), "Overwriting");
    EXPECT_EQ(mBrowser->GetPresetByFilePath(mPaths[0]).mName, "Amber Lead");
    EXPECT_TRUE(fs::exists(mPaths[0]));

    // A blank name keeps the old one; a final "*" is dropped.
    mViewer->GetNameEditor()->SetText("   ");
    mViewer->ApplyChanges();
    EXPECT_EQ(mBrowser->GetPresetByFilePath(mPaths[0]).mName, "Amber Lead");
    // Loads the preset's values into the editors again, so the next edit starts from the stored
    // state and not from the blank text.
    list.SetSelection({RowOf("Amber Lead")});
    mViewer->LoadInfo();
    mViewer->GetNameEditor()->SetText("Amber Glow*");
    mViewer->ApplyChanges();
    EXPECT_EQ(RowOf("Amber Lead"), -1);
    ASSERT_GE(RowOf("Amber Glow"), 0);
    // The rename moves the file as well, so the path comes from the renamed row and no longer from
    // mPaths[0].
    EXPECT_TRUE(fs::exists(mBrowser->GetResultRows()[size_t(RowOf("Amber Glow"))].mFilePath));

    // A factory preset outside sound-design mode: no save, no delete.
    list.SetSelection({RowOf("Full Organ")});
    mViewer->LoadInfo();
    EXPECT_FALSE(mViewer->GetSaveButton()->isVisible());
    mViewer->DeletePresets(1);
    EXPECT_EQ(popup->GetMessage()->GetText(), "You are not allowed to delete the selected presets");
    // Both are user presets, so the question appears, in the plural. It is left unanswered, and
    // nothing is deleted.
    list.SetSelection({RowOf("Echo Keys"), RowOf("Deep Bass")});
    mViewer->LoadInfo();
    mViewer->DeletePresets(1);
    EXPECT_EQ(popup->GetMessage()->GetText(), "Are you sure you want to delete 2 presets ?");

    // The unsaved multi.
    PresetDataId multi;
    multi.mName = "New Multi";
    multi.mInstrumentId = 1;
    multi.mMode = 1;
    mManager2.SetLoaded(multi);
    // Called by hand because SetLoaded does not announce the change to the viewer.
    mViewer->PresetChanged();
    EXPECT_TRUE(mViewer->IsNewMultiShown());
    EXPECT_EQ(mViewer->GetPackSelector()->GetText(), "User");
    EXPECT_EQ(mViewer->GetDesignerEditor()->GetText(), "User");
    int saveAs = 0;
    UI::TypedEntry entry;
    ASSERT_TRUE(mViewer->GetSignal("SaveAs", entry));
    boost::any_cast<UI::Signal<void()>*>(entry.mContent)->connect([&] { ++saveAs; });
    // An unsaved multi has no preset of its own to write to, so saving passes the request on
    // through the SaveAs signal.
    mViewer->SavePreset(1);
    EXPECT_EQ(saveAs, 1);
}

TEST_F(PanelFixture, TheInfoViewerDeletesFavoursAndTakesItsShortcuts)
{
    ASSERT_TRUE(Build()) << mBuilder->GetErrorText();
    mPanel->OnColumnChoiceChanged(0, 1);
    Show();
    PresetBrowserResultList& list = *mPanel->GetResultList();
    auto* popup = dynamic_cast<MessagePopup*>(mBuilder->FindComponent("MessagePopup"));
    ASSERT_NE(popup, nullptr);

    // The playlists that hold the preset, numbered from 1.
    mBrowser->CreateOrRenamePlaylist("Live", 0);
    // The playlist has index 0 but is shown as "1 - Live": the displayed number is the index plus
    // one, and the position 3 within the playlist plays no part in it.
    mBrowser->SetPlaylistEntry(mPaths[0], 0, 3);
    list.SetSelection({RowOf("Amber Lead")});
    mViewer->LoadInfo();
    auto* playlists = dynamic_cast<SmartFilledComponent*>(mBuilder->FindComponent("Playlists Viewer"));
    ASSERT_NE(playlists, nullptr);
    ASSERT_EQ(playlists->GetUsedCount(), 1u);
    EXPECT_EQ(playlists->GetItem(0)->GetText(), "1 - Live");
    // Gives the window time to handle the pending updates before the snapshot is taken.
    RunDispatchLoopFor(30);
    const juce::Image image = mHost.createComponentSnapshot(mHost.getLocalBounds(), true, 1.0f);
    WriteSnapshot(image, "preset_browser_info");
    // The selected row, and the name in its editor.
    EXPECT_GT(CountDiffering(image, {760, 54, 228, 24}, juce::Colour(0xff0c1015), 40), 20) << "the name";

    // The favourite button marks the selection in the database and in the list.
    mViewer->GetFavoriteButton()->SetToggleState(true);
    mViewer->onSmartComponentClicked(mViewer->GetFavoriteButton(), MakeMouseEvent(*mViewer, {2, 2}));
    EXPECT_TRUE(mBrowser->GetPresetByFilePath(mPaths[0]).mIsFavorite);
    EXPECT_TRUE(list.mRows[size_t(RowOf("Amber Lead"))].mFavorite);

    // Confirmed deletion: file and row go, the first row is selected.
    list.SetSelection({RowOf("Echo Keys")});
    mViewer->LoadInfo();
    // DeletePresets only opens the question; the deletion happens when the popup's first button is
    // clicked.
    mViewer->DeletePresets(1);
    EXPECT_EQ(popup->GetMessage()->GetText(), "Are you sure you want to delete 1 preset ?");
    popup->onSmartComponentClicked(popup->GetButton(0), MakeMouseEvent(*popup->GetButton(0), {2, 2}));
    EXPECT_EQ(RowOf("Echo Keys"), -1);
    EXPECT_FALSE(fs::exists(mPaths[4]));
    // The deleted row was the selected one, so the selection falls back to row 0 instead of
    // pointing at a row that is gone.
    EXPECT_EQ(list.GetSelection(), std::vector<int>{0});

    // Sound-design mode: q edits, z applies and stops, d loads the next preset later.
    mManager2.mSoundDesign = true;
    list.SetSelection({RowOf("Cello Pad")});
    mViewer->LoadInfo();
    EXPECT_TRUE(mViewer->keyPressed(juce::KeyPress('q')));
    EXPECT_TRUE(mViewer->IsEditing());
    mViewer->GetDesignerEditor()->SetText("Lou");
    EXPECT_TRUE(mViewer->keyPressed(juce::KeyPress('z')));
    EXPECT_FALSE(mViewer->IsEditing());
    EXPECT_EQ(mBrowser->GetPresetByFilePath(mPaths[2]).mSoundDesigner, "Lou");
    EXPECT_TRUE(mViewer->keyPressed(juce::KeyPress('d')));
    // The next preset is only noted as pending at this point, so the test looks at the pending row
    // and not at a selection.
    EXPECT_GE(mBrowser->GetPendingRow(), 0);
    mManager2.mSoundDesign = false;
    EXPECT_FALSE(mViewer->keyPressed(juce::KeyPress('q')));
}

// Connects to the panel's signals before touching a control, so the vectors hold the exact
// sequence of emissions and would also reveal a repeated one.
TEST_F(PanelFixture, ControlsSlotsAndTheFilterViewport)
{
    ASSERT_TRUE(Build()) << mBuilder->GetErrorText();
    Show();
    std::vector<int> categories, hotswaps;
    UI::TypedEntry entry;
    ASSERT_TRUE(mPanel->GetSignal("SetInstrumentCategories", entry));
    boost::any_cast<UI::Signal<void(int)>*>(entry.mContent)->connect([&](int c) { categories.push_back(c); });
    ASSERT_TRUE(mPanel->GetSignal("Hotswap", entry));
    boost::any_cast<UI::Signal<void(int)>*>(entry.mContent)->connect([&](int s) { hotswaps.push_back(s); });

    // A category button narrows the results; the slot does the same; "All" stays enabled.
    auto* pianos = dynamic_cast<Button*>(mBuilder->FindComponent("Category Pianos"));
    ASSERT_NE(pianos, nullptr);
    // Category 2 holds the pianos, Cello Pad and Echo Keys, hence two rows; category 0 brings back
    // all six.
    mPanel->onSmartComponentClicked(pianos, MakeMouseEvent(*pianos, {2, 2}));
    mPanel->UpdateResults(true, true);
    EXPECT_EQ(categories, std::vector<int>{2});
    EXPECT_EQ(mBrowser->GetCategoryTab(), 2u);
    EXPECT_EQ(DisplayNames().size(), 2u);
    UI::TypedEntry slot;
    ASSERT_TRUE(mPanel->GetSlot("SwitchInstrumentCategories", slot));
    boost::any_cast<std::function<void(int)>>(slot.mContent)(0);
    mPanel->UpdateResults(true, true);
    EXPECT_EQ(DisplayNames().size(), 6u);
    EXPECT_TRUE(mBuilder->FindComponent("Category All")->isEnabled());
    mPanel->SelectPartControl(1);
    EXPECT_EQ(hotswaps, std::vector<int>{1});
    EXPECT_EQ(mBrowser->GetEditedPart(), 1u);
    mPanel->SelectPartControl(0);

    // The heart of a row writes the favourite; favourites first then leads with it.
    const int row = RowOf("Echo Keys");
    // A copy is marked, not the list's own row, so the favourite found in the database afterwards
    // must have been written by the handler.
    SBrowserRow marked = mPanel->GetResultList()->mRows[size_t(row)];
    marked.mFavorite = true;
    mPanel->OnResultFavouriteToggled(row, marked);
    EXPECT_TRUE(mBrowser->GetPresetByFilePath(mPaths[4]).mIsFavorite);
    mPanel->OnFavouritesFirstChanged(true);
    mPanel->ResetFilters(true);
    EXPECT_FALSE(mPanel->IsFavoritesFirst()) << "clearing the filters drops favourites first";

    // The sound designer search shows once asked and is never hidden again.
    auto* designer = mBuilder->FindComponent("SearchSD Item Componants");
    ASSERT_NE(designer, nullptr);
    EXPECT_FALSE(designer->isVisible());
    mPanel->SetSoundDesignerSearchVisible(true);
    EXPECT_TRUE(designer->isVisible());
    // Asking to hide it has no effect once it has been shown, so the test expects it to stay
    // visible.
    mPanel->SetSoundDesignerSearchVisible(false);
    EXPECT_TRUE(designer->isVisible());

    // The filter column scrolls towards a height of its content.
    mPanel->SelectCategoryTabControl(1);
    mPanel->UpdateResults(true, true);
    ZoomableComponent* viewport = mPanel->GetFilterViewport();
    ASSERT_NE(viewport, nullptr);
    EXPECT_EQ(viewport->GetViewport().getViewPositionY(), 0);
    // The column is as tall as its lists: it scrolls as far as they reach below the view.
    const int below = viewport->GetAttached()->getHeight() - viewport->GetViewport().getViewHeight();
    mPanel->ScrollFilterViewportTo(600, 20, nullptr);
    EXPECT_EQ(viewport->GetViewport().getViewPositionY() > 0, below > 0);
    EXPECT_LE(viewport->GetViewport().getViewPositionY(), std::max(below, 0));
}

// The hardware focus walks the screen's own buttons: the hovered look follows
// it, activating a category clicks its button, and the playlists pane shows
// only while it holds the focus.
TEST_F(PanelFixture, HardwareFocusOnTheScreensButtonsAndPanes)
{
    // Created before the screen is built, so that the playlists pane has an item for the focus to
    // reach.
    mBrowser->CreateOrRenamePlaylist("Live set", 0);
    ASSERT_TRUE(Build()) << mBuilder->GetErrorText();
    Show();
    mBrowser->Refilter(false);
    auto* clear = dynamic_cast<Button*>(mBuilder->FindComponent("clear_filter_button"));
    auto* synths = dynamic_cast<Button*>(mBuilder->FindComponent("Category Synths"));
    // The pane's interface is not a component itself; the dynamic_cast crosses over to the
    // component base of the same object.
    auto* pane = dynamic_cast<juce::Component*>(mPane);
    ASSERT_TRUE(clear && synths && pane);
    EXPECT_TRUE(mPanel->AreCategoryButtonsVisible());

    // The argument is a number of steps from the current item. Zero steps settles on the first
    // item, which belongs to the clear button; one step further is Synths.
    ItemDescription focused = mBrowser->MoveHardwareFocus(0);
    EXPECT_EQ(focused.mText, "All Sounds");
    EXPECT_TRUE(clear->IsHovered());
    focused = mBrowser->MoveHardwareFocus(1);
    EXPECT_EQ(focused.mText, "Synths");
    EXPECT_FALSE(clear->IsHovered());
    EXPECT_TRUE(synths->IsHovered());
    EXPECT_FALSE(pane->isVisible()) << "the playlists pane shows only while focused";

    focused = mBrowser->ActivateHardwareFocus(true);
    EXPECT_EQ(mBrowser->GetCategoryTab(), 1u) << "the button was clicked";
    // The panel's view of the category and the button's toggle have to agree after the click.
    EXPECT_TRUE(mPanel->IsCategoryEntryOn(1) == synths->GetToggleState());

    // Far forward: the last items are the playlists pane's.
    mBrowser->MoveHardwareFocus(1000);
    EXPECT_TRUE(pane->isVisible());
    mBrowser->MoveHardwareFocus(-1000);
    EXPECT_FALSE(pane->isVisible());
    EXPECT_TRUE(clear->IsHovered());
    mBrowser->ClearHardwareFocus();
    EXPECT_FALSE(clear->IsHovered());
}

// The panel resized step by step, as a window taken to one size after the
// other: every pane of the filter column takes the column's width at each
// size, and the panes stand in their order one below the other.
TEST_F(PanelFixture, TheFilterColumnsPanesFollowEverySize)
{
    ASSERT_TRUE(Build()) << mBuilder->GetErrorText();
    Show();
    const char* const panes[] = {"Packs Filter", "Playlists Filter", "Types Filter", "Characteristics Filter"};
    // The sizes go up, then below the original and back to it, so an error carried over from one
    // resize to the next would show in the later rounds.
    for (const double scale : {1.25, 1.5, 0.85, 1.0}) {
        SCOPED_TRACE(scale);
        // The panel measures 740 by 540 at scale 1. At 1.25 it is 925 by 675, and a pane is
        // expected at x = 12.5 with a width of 300; the tolerance of one pixel covers the
        // rounding.
        mPanel->setSize(static_cast<int>(740 * scale), static_cast<int>(540 * scale));
        RunDispatchLoopFor(20);
        int bottom = 0;
        for (const char* name : panes) {
            juce::Component* pane = mBuilder->FindComponent(name);
            ASSERT_NE(pane, nullptr) << name;
            EXPECT_NEAR(pane->getX(), 10 * scale, 1.0) << name;
            EXPECT_NEAR(pane->getWidth(), 240 * scale, 1.0) << name;
            // A hidden pane takes no room in the column, so it is left out of the stacking check,
            // although its x and width must still follow. Panes may touch but not overlap.
            if (pane->isVisible()) {
                EXPECT_GE(pane->getY(), bottom) << name;
                bottom = pane->getBottom();
            }
        }
    }
}
