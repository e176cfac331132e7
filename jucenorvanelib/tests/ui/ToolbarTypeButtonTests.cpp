// The toolbar's type button over a real browser panel built from a small
// skin, a real browser controller and a library of a few presets: the text
// for each kind of filter, each item range of the types menu with what it
// does to the filters and the one load it asks for, and the simple filter
// menu with its ticks and modes. Menus go through a scripted presenter.
#include "../database/BrowserFixture.h"

#include "ImageProbes.h"
#include "LogCapture.h"
#include "ScriptedPresenter.h"
#include "SkinTestKit.h"
#include "UITestKit.h"

#include "LookAndFeel/GuiFramework.h"
#include "Preset/IPresetManager.h"
#include "PresetBrowser/PresetBrowser.h"
#include "PresetBrowser/PresetPopupMenu.h"
#include "PresetBrowser/SmartFilledComponent.h"
#include "PresetBrowser/ToolbarTypeButton.h"
#include "widgets/Button.h"
#include "widgets/TextBox.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <fstream>
#include <sstream>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace DbTest;

// The type button above a browser panel that holds only what the panel
// requires, with the browser's shared look (its colour constants).
const char* const kSkin = R"xml(<?xml version="1.0" encoding="utf-8"?>
<rootnode>
  <components x="0" y="0" w="760" h="420" bg-color="ff11161c">
    <xmlfile_component title="Browser Look" filename="gui_xml/gui-preset-browser-common-generated.xml"/>
    <button title="Toolbar_Preset_Type" x="10" y="4" w="150" h="24" text="ALL TYPES" fontsize="13"
            text-color="ffe8edf2" bg-color="ff1f2a36" bg-active-color="ff1f6f8b"/>
    <presetbrowser title="Smart_preset_browser" x="0" y="32" w="760" h="388" bg-color="ff11161c"
                   highlight-color="BROWSER_ACCENT">
      <smartsearchbar title="searchbar" x="10" y="4" w="200" h="24" text-color="ffffffff" bg-color="ff0c1015"/>
      <button title="clear_searchbar_button" x="212" y="4" w="20" h="24" text="x" monostable="1"/>
      <button title="Category All" x="10" y="32" w="40" h="20" text="All"/>
      <button title="Category Synths" x="52" y="32" w="40" h="20" text="Synths"/>
      <button title="Category Pianos" x="94" y="32" w="40" h="20" text="Pianos"/>
      <button title="Category Organs" x="136" y="32" w="40" h="20" text="Organs"/>
      <button title="Category Multi" x="178" y="32" w="40" h="20" text="Multi"/>
      <button title="clear_filter_button" x="10" y="56" w="220" h="20" text="Clear" monostable="1"/>
      <textbox title="searchbarSD" x="10" y="80" w="220" h="20" editable="1" hide="1"/>
      <smartfilledbank title="Packs Filter" x="10" y="104" w="220" item-h="20" elem-by-row="2" table="Packs"
                       column="pi.pack"/>
      <smartfilledcomponent title="Types Filter" x="10" y="150" w="220" item-h="20" elem-by-row="3" table="Types"
                            column="pi.type"/>
      <filtercharacteristicsholder title="Characteristics Filter" x="10" y="200" w="220" item-h="20"
                                   table="Characteristics" column="c0.name"/>
      <smartfilledcomponent title="Variations Filter" x="10" y="250" w="220" item-h="20" elem-by-row="2"
                            table="Variations" column="pi.instrument_variation_key_id"/>
      <smartfilledcomponent title="VariationsBottom Filter" x="10" y="250" w="220" item-h="20" elem-by-row="2"
                            table="Variations" column="pi.instrument_variation_key_id" hide="1"/>
      <playlistcomponent title="Playlists Filter" x="10" y="300" w="220" h="80" item-h="20" table="Playlists"
                         check-grand-grand-grand-parent="0"
                         column="pl.key_id"/>
      <presetbrowserresultlistheader title="PRL Header" x="250" y="4" w="500" h="52">
        <button title="PRL Header Sel Button 1" x="12" y="30" w="160" h="20"/>
        <button title="PRL Header Sort Button 1" x="200" y="31" w="18" h="18"/>
        <button title="PRL Header Sel Button 2" x="243" y="30" w="160" h="20"/>
        <button title="PRL Header Sort Button 2" x="432" y="31" w="18" h="18"/>
        <button title="PRL Header Fav Button" x="460" y="5" w="22" h="20"/>
        <button title="PRL Header Fold Button" x="430" y="5" w="22" h="20" monostable="1"/>
      </presetbrowserresultlistheader>
      <presetbrowserresultlist title="PRL Body" x="250" y="60" w="500" h="320"/>
    </presetbrowser>
)xml";
const char* const kSkinEnd = R"xml(
  </components>
</rootnode>)xml";

std::string ReadShippedLook()
{
    std::ifstream in(std::string(PV_SOURCE_DIR) + "/data/resources/gui_xml/gui-preset-browser-common-generated.xml");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const juce::PopupMenu* SubMenu(const juce::PopupMenu& menu, const std::string& text)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().text.toStdString() == text)
            return it.getItem().subMenu.get();
    return nullptr;
}

// The plain items (id, text, ticked) of a menu, its sub-menus included.
struct MenuItem {
    int mId;
    std::string mText;
    bool mTicked;
};
std::vector<MenuItem> Items(const juce::PopupMenu& menu)
{
    std::vector<MenuItem> items;
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
        if (it.getItem().itemID != 0)
            items.push_back({it.getItem().itemID, it.getItem().text.toStdString(), it.getItem().isTicked});
    return items;
}

int IdOf(const juce::PopupMenu& menu, const std::string& text)
{
    for (const MenuItem& item : Items(menu))
        if (item.mText == text)
            return item.mId;
    return 0;
}

class TypeButtonFixture : public BrowserFixture {
  protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        StartGuiFramework();
        mBrowser = HandControllerTo(mPresets, true, &mPresets);
        for (const SPresetSpec& spec : std::initializer_list<SPresetSpec>{
                 {"Amber Lead", kSynth, "Night", false, "Lead"},
                 {"Brass Stab", kSynth, "Night", false, "Brass"},
                 {"Cello Pad", kPiano, "Night", false, "Pad", "Moe", {"Warm"}},
                 {"Deep Bass", kSynth, "Day", false, "Bass"},
                 {"Echo Lead", kPiano, "Day", false, "Lead"},
                 {"Full Organ", kOrgan, "Factory", true, "Organ"},
             }) {
            mPaths[spec.mName] = NormalizePresetPath(WriteAndRecord(*mBrowser, spec));
        }

        mSkinFolder.Write("gui_xml/gui-preset-browser-common-generated.xml", ReadShippedLook());
        const std::string skin = mSkinFolder.Write("type_button_gui.xml", std::string(kSkin) + kMessagePopupElement + kSkinEnd);
        mResources = std::make_unique<ScopedResourcesFolder>(mSkinFolder.Root());
        mBuilder = std::make_unique<SkinTestBuilder>(0, &mPresets);
        ASSERT_TRUE(mBuilder->BuildUI(skin, "", true)) << mBuilder->GetErrorText();
        mPanel = dynamic_cast<PresetBrowser*>(mBuilder->FindComponent("Smart_preset_browser"));
        mButton = dynamic_cast<Button*>(mBuilder->FindComponent("Toolbar_Preset_Type"));
        ASSERT_NE(mPanel, nullptr);
        ASSERT_NE(mButton, nullptr);
        mPanel->UpdateResults(true, true);
        ASSERT_EQ(mBrowser->GetResultRows().size(), 6u);

        UI::TypedEntry entry;
        ASSERT_TRUE(mPanel->GetSignal("NewPresetSelected", entry));
        boost::any_cast<UI::Signal<void(const std::string&, int)>*>(entry.mContent)
            ->connect([this](const std::string& path, int) { mLoadRequests.push_back(path); });

        mMenu = std::make_unique<PresetPopupMenu>(mPresets, 2, true);
        mType = std::make_unique<ToolbarTypeButton>(*mButton, mPanel, mBrowser, *mMenu,
                                                    [this](const std::string& path) { mReloads.push_back(path); });
    }
    void TearDown() override
    {
        mType.reset();
        mMenu.reset();
        mBuilder.reset();
        mResources.reset();
        mPresets.SetPresetBrowserController(nullptr);
        BrowserFixture::TearDown();
    }

    IFilterPaneView& PaneOf(EFilterPane pane) { return *mBrowser->GetFilterView(pane); }
    std::vector<std::string> Selected(EFilterPane pane) { return PaneOf(pane).GetSelectedItems(); }
    TextBox& SearchBar() { return *dynamic_cast<TextBox*>(mBuilder->FindComponent("searchbar")); }
    IPlaylistPaneView& Playlists()
    {
        return *dynamic_cast<IPlaylistPaneView*>(mBrowser->GetFilterView(EFilterPane::kPlaylists));
    }
    std::set<std::string> RowNames() const
    {
        std::set<std::string> names;
        for (const SPresetResultRow& row : mBrowser->GetResultRows())
            names.insert(row.mId.mName);
        return names;
    }
    void ClearAll()
    {
        for (size_t i = 0; i < size_t(EFilterPane::kCount); ++i)
            if (IFilterPaneView* pane = mBrowser->GetFilterView(EFilterPane(i)))
                pane->ClearSelection();
        SearchBar().SetText("");
    }

    IPresetManager mPresets;
    PresetBrowserController* mBrowser = nullptr;
    SkinFolder mSkinFolder;
    std::unique_ptr<ScopedResourcesFolder> mResources;
    std::unique_ptr<SkinTestBuilder> mBuilder;
    PresetBrowser* mPanel = nullptr;
    Button* mButton = nullptr;
    std::unique_ptr<PresetPopupMenu> mMenu;
    std::unique_ptr<ToolbarTypeButton> mType;
    ScriptedPresenter mPresenter;
    std::map<std::string, std::string> mPaths;
    std::vector<std::string> mLoadRequests;
    std::vector<std::string> mReloads;
};

} // namespace

TEST_F(TypeButtonFixture, TheTextFollowsTheFilters)
{
    mBrowser->CreateOrRenamePlaylist("Live Set", 0);
    const struct {
        const char* mCase;
        uint32_t mTab;
        std::vector<std::pair<EFilterPane, std::string>> mSelections;
        const char* mSearch;
        bool mPlaylist;
        const char* mText;
    } cases[] = {
        {"nothing", 0, {}, "", false, "ALL TYPES"},
        {"one type", 0, {{EFilterPane::kTypes, "Lead"}}, "", false, "Lead"},
        {"one type and a search", 0, {{EFilterPane::kTypes, "Lead"}}, "amb", false, "FILTER"},
        {"a search alone", 0, {}, "amb", false, "FILTER"},
        {"two types", 0, {{EFilterPane::kTypes, "Lead"}, {EFilterPane::kTypes, "Pad"}}, "", false, "FILTER"},
        {"a bank", 0, {{EFilterPane::kPacks, "Night"}}, "", false, "FILTER"},
        {"a characteristic", 0, {{EFilterPane::kCharacteristics, "Warm"}}, "", false, "FILTER"},
        {"a variation", 0, {{EFilterPane::kVariations, "Stage"}}, "", false, "FILTER"},
        {"a bottom variation outside tab 1", 0, {{EFilterPane::kVariationsBottom, "Stage"}}, "", false, "ALL TYPES"},
        {"a bottom variation on tab 1", 1, {{EFilterPane::kVariationsBottom, "Stage"}}, "", false, "FILTER"},
        {"a main variation on tab 1", 1, {{EFilterPane::kVariations, "Stage"}}, "", false, "ALL TYPES"},
        {"a playlist over everything", 0, {{EFilterPane::kTypes, "Lead"}, {EFilterPane::kPacks, "Day"}}, "amb", true,
         "Live Set"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mCase);
        mBrowser->SelectCategoryTab(c.mTab);
        ClearAll();
        std::map<EFilterPane, std::vector<std::string>> selections;
        for (const auto& [pane, name] : c.mSelections)
            selections[pane].push_back(name);
        for (const auto& [pane, names] : selections)
            PaneOf(pane).SetSelectedItems(names);
        SearchBar().SetText(c.mSearch);
        if (c.mPlaylist)
            Playlists().SetSelectedPlaylist(0);
        mButton->SetText("before");
        mType->UpdateText();
        EXPECT_EQ(mButton->GetText(), c.mText);
    }
}

TEST_F(TypeButtonFixture, EachItemRangeOfTheTypesMenu)
{
    // Sets the filters before the menu opens and picks the item pick(menu).
    const auto open = [this](const std::function<int(const juce::PopupMenu&)>& pick) {
        mPresenter.mMenus.clear();
        mReloads.clear();
        mLoadRequests.clear();
        mType->ShowMainMenu();
        EXPECT_TRUE(mButton->GetToggleState()) << "on while the menu is open";
        EXPECT_EQ(mMenu->mAnchorComponent, mButton);
        if (mPresenter.mMenus.size() != 1u)
            return false;
        mPresenter.AnswerMenu(pick(mPresenter.mMenus.back()));
        EXPECT_FALSE(mButton->GetToggleState());
        return true;
    };
    const auto narrow = [this] {
        ClearAll();
        PaneOf(EFilterPane::kPacks).SetSelectedItems({"Night"});
        mPanel->UpdateResults(true, true);
        mBrowser->CreateOrRenamePlaylist("Live Set", 0);
        Playlists().SetSelectedPlaylist(0);
        mButton->SetText("before");
    };
    const auto groupItem = [this](size_t position) {
        return [this, position](const juce::PopupMenu&) {
            return static_cast<int>(mMenu->mAllTypesFirstIndex + position);
        };
    };
    const struct {
        const char* mCase;
        std::function<int(const juce::PopupMenu&)> mPick;
        const char* mText;
        std::vector<std::string> mTypes;
        std::vector<std::string> mBanks;
        bool mPlaylistKept;
    } cases[] = {
        {"the first preset of ALL TYPES", groupItem(1), "ALL TYPES", {}, {}, false},
        {"the last preset of ALL TYPES", groupItem(6), "ALL TYPES", {}, {}, false},
        {"a preset under its type",
         [](const juce::PopupMenu& menu) { return IdOf(*SubMenu(menu, "Lead"), "Echo Lead"); }, "Lead", {"Lead"},
         {}, false},
        {"a preset of the results (FILTER)",
         [](const juce::PopupMenu& menu) { return IdOf(*SubMenu(menu, PresetPopupMenu::kFilterMenu), "Cello Pad"); },
         "before", {}, {"Night"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mCase);
        narrow();
        ASSERT_TRUE(open(c.mPick));
        const PresetMenuEntry chosen = mMenu->GetSelectedEntry();
        ASSERT_FALSE(chosen.mId.mName.empty());
        EXPECT_EQ(mButton->GetText(), c.mText);
        EXPECT_EQ(Selected(EFilterPane::kTypes), c.mTypes);
        EXPECT_EQ(Selected(EFilterPane::kPacks), c.mBanks);
        EXPECT_EQ(Playlists().GetSelectedPlaylist() == 0, c.mPlaylistKept);
        // One load, by the reload step; the browser asks for none of its own.
        EXPECT_EQ(mReloads, std::vector<std::string>{mPaths.at(chosen.mId.mName)});
        EXPECT_TRUE(mLoadRequests.empty());
        EXPECT_EQ(mBrowser->GetCurrentPresetPath(), mPaths.at(chosen.mId.mName));
        EXPECT_EQ(mPanel->GetResultList()->GetSelection().size(), 1u);
    }
    // The group's ends are the first and last presets of the whole library.
    EXPECT_EQ(mMenu->mAllTypesCount, 6u);
    ASSERT_TRUE(open(groupItem(6)));
    EXPECT_EQ(mMenu->GetSelectedEntry().mId.mName, "Full Organ");
    // Under a type the results are that type's presets, and the button shows the type.
    ASSERT_TRUE(open([](const juce::PopupMenu& menu) { return IdOf(*SubMenu(menu, "Pad"), "Cello Pad"); }));
    EXPECT_EQ(RowNames(), (std::set<std::string>{"Cello Pad"}));
    mButton->SetText(ToolbarTypeButton::kAllTypesText);
    const juce::Image image = mButton->createComponentSnapshot(mButton->getLocalBounds(), true, 1.0f);
    WriteSnapshot(image, "toolbar_type_button");
    const juce::Colour background(0xff1f2a36);
    EXPECT_GT(CountDiffering(image, {0, 0, image.getWidth(), image.getHeight()}, background, 40), 30) << "its text";
    EXPECT_EQ(CountDiffering(image, {0, 0, 12, image.getHeight()}, background, 40), 0) << "centred, not clipped";

    // Closed without a choice: the button goes off and nothing else changes.
    narrow();
    const auto rows = RowNames();
    ASSERT_TRUE(open([](const juce::PopupMenu&) { return 0; }));
    EXPECT_TRUE(mReloads.empty());
    EXPECT_EQ(mButton->GetText(), "before");
    EXPECT_EQ(Selected(EFilterPane::kPacks), std::vector<std::string>{"Night"});
    EXPECT_EQ(RowNames(), rows);
}

TEST_F(TypeButtonFixture, TheSimpleMenuSelectsAllABankOrAType)
{
    const auto show = [this]() -> const juce::PopupMenu& {
        mPresenter.mMenus.clear();
        mType->ShowSimpleMenu();
        EXPECT_TRUE(mButton->GetToggleState());
        EXPECT_EQ(mPresenter.mMenus.size(), 1u);
        return mPresenter.mMenus.back();
    };
    const auto ticked = [](const juce::PopupMenu& menu) {
        std::vector<std::string> names;
        for (const MenuItem& item : Items(menu))
            if (item.mTicked)
                names.push_back(item.mText);
        return names;
    };
    EXPECT_EQ(mType->GetFilterMode(), ToolbarTypeButton::kAllPresets);
    const struct {
        const char* mCase;
        const char* mSubMenu; // null: the "ALL" item
        const char* mItem;
        int32_t mMode;
        std::vector<std::string> mBanks;
        std::vector<std::string> mTypes;
        std::set<std::string> mRows;
        std::vector<std::string> mTicked; // in the next menu
    } cases[] = {
        {"a type", "Types", "Lead", ToolbarTypeButton::kOneType, {}, {"Lead"}, {"Amber Lead", "Echo Lead"}, {"Lead"}},
        {"a bank after a type", "Banks", "Day", ToolbarTypeButton::kOneBank, {"Day"}, {}, {"Deep Bass", "Echo Lead"},
         {"Day"}},
        {"another type", "Types", "Organ", ToolbarTypeButton::kOneType, {}, {"Organ"}, {"Full Organ"}, {"Organ"}},
        {"ALL", nullptr, "ALL", ToolbarTypeButton::kAllPresets, {}, {}, {}, {"ALL"}},
    };
    const juce::PopupMenu* menu = &show();
    EXPECT_EQ(ticked(*menu), std::vector<std::string>{"ALL"});
    const juce::PopupMenu* banks = SubMenu(*menu, "Banks");
    ASSERT_NE(banks, nullptr);
    const auto bankItems = Items(*banks);
    ASSERT_GE(bankItems.size(), 3u);
    EXPECT_EQ(bankItems.front().mId, 2) << "bank items follow ALL";
    ASSERT_NE(SubMenu(*menu, "Types"), nullptr);
    const auto typeItems = Items(*SubMenu(*menu, "Types"));
    ASSERT_EQ(typeItems.size(), 5u);
    EXPECT_EQ(typeItems.front().mId, bankItems.back().mId + 1) << "type items follow the banks";
    mPresenter.AnswerMenu(0);
    EXPECT_FALSE(mButton->GetToggleState());
    EXPECT_EQ(RowNames().size(), 6u) << "dismissed: no filter changes";
    menu = &show();

    for (const auto& c : cases) {
        SCOPED_TRACE(c.mCase);
        const int id = c.mSubMenu ? IdOf(*SubMenu(*menu, c.mSubMenu), c.mItem) : 1;
        ASSERT_GT(id, 0);
        mPresenter.AnswerMenu(id);
        EXPECT_FALSE(mButton->GetToggleState());
        EXPECT_EQ(mType->GetFilterMode(), c.mMode);
        EXPECT_EQ(Selected(EFilterPane::kPacks), c.mBanks);
        EXPECT_EQ(Selected(EFilterPane::kTypes), c.mTypes);
        if (!c.mRows.empty())
            EXPECT_EQ(RowNames(), c.mRows);
        else
            EXPECT_EQ(RowNames().size(), 6u);
        menu = &show();
        EXPECT_EQ(ticked(*menu), c.mTicked);
    }
    mPresenter.AnswerMenu(0);
    EXPECT_TRUE(mReloads.empty()) << "the filter menu loads nothing";

    // Without the bank list: one debug record and no menu.
    const ScopedLogThresholds thresholds("preset debug\n");
    LogCapture log;
    mBrowser->AttachFilterView(EFilterPane::kPacks, nullptr);
    mPresenter.mMenus.clear();
    mType->ShowSimpleMenu();
    EXPECT_TRUE(mPresenter.mMenus.empty());
    EXPECT_FALSE(mButton->GetToggleState());
    EXPECT_EQ(log.Count("Failed to find Packs or Types smart filled component"), 1u);
}

TEST_F(TypeButtonFixture, WithoutBrowserOrControllerTheMenusDoNothing)
{
    PresetPopupMenu menu(mPresets, 2, true);
    ToolbarTypeButton slotButton(*mButton, nullptr, mBrowser, menu, [this](const std::string& path) {
        mReloads.push_back(path);
    });
    slotButton.ShowMainMenu();
    slotButton.ShowSimpleMenu();
    ToolbarTypeButton noController(*mButton, mPanel, nullptr, menu, {});
    LogCapture log;
    noController.ShowMainMenu();
    noController.ShowSimpleMenu();
    EXPECT_TRUE(mPresenter.mMenus.empty());
    EXPECT_FALSE(mButton->GetToggleState());
    EXPECT_GE(log.Count("the preset browser controller hasn't been created yet"), 2u);
    // A menu still open when the button's owner goes answers into nothing.
    {
        ToolbarTypeButton gone(*mButton, mPanel, mBrowser, menu, [this](const std::string& path) {
            mReloads.push_back(path);
        });
        gone.ShowSimpleMenu();
    }
    EXPECT_TRUE(mPresenter.AnswerMenu(1));
    EXPECT_TRUE(mReloads.empty());
}
