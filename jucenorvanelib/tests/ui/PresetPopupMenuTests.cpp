// The preset popup menu over a real browser controller whose database the
// complete update filled from preset files: the ids of the items and their
// entries, the multi-preset parts, the instrument that lists only multi
// presets, the browser's results under "FILTER", stepping over the last list,
// and the menu without a controller. Menus go through a scripted presenter.
#include "../database/BrowserFixture.h"

#include "ScriptedPresenter.h"
#include "UITestKit.h"

#include "LookAndFeel/GuiFramework.h"
#include "Preset/IPresetManager.h"
#include "PresetBrowser/PresetPopupMenu.h"

#include <gtest/gtest.h>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace DbTest;

// Plain items (id, text) of a menu and its sub-menus, in menu order.
std::vector<std::pair<int, std::string>> Items(const juce::PopupMenu& menu)
{
    std::vector<std::pair<int, std::string>> items;
    // The iterator is told to descend, so items of nested sub-menus are gathered too. Separators
    // and the entries that merely open a sub-menu carry id 0 and are dropped, which leaves the
    // items that can be picked.
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
        if (it.getItem().itemID != 0)
            items.emplace_back(it.getItem().itemID, it.getItem().text.toStdString());
    return items;
}

const juce::PopupMenu* SubMenu(const juce::PopupMenu& menu, const std::string& text)
{
    // Looks at one level, unlike Items, so the caller names the path step by step. The first entry
    // with this text decides: a plain item gives null, just as a missing one does. The menu keeps
    // ownership of the result, so the pointer must not be used once that menu is rebuilt.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().text.toStdString() == text)
            return it.getItem().subMenu.get();
    return nullptr;
}

int IdOf(const juce::PopupMenu& menu, const std::string& text)
{
    for (const auto& [id, name] : Items(menu))
        if (name == text)
            return id;
    // 0 can stand for "not found" because Items leaves out id 0. If a text occurs more than once,
    // the id of the first in menu order is returned.
    return 0;
}

class PopupMenuFixture : public BrowserFixture {
  protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        StartGuiFramework();
        mBrowser = HandControllerTo(mPresets, false);

        const std::string synth = ProductTableAccess::GetProductLabel(kSynth);
        const std::string sampler = ProductTableAccess::GetProductLabel(kSampler);
        WriteAt(fs::path(synth) / "Factory" / "Night Drive" / "Amber Lead",
                {.mName = "Amber Lead", .mPack = "Night Drive", .mFactory = true, .mType = "Lead"});
        WriteAt(fs::path(synth) / "Factory" / "Night Drive" / "Blank",
                {.mName = "Blank", .mPack = "Night Drive", .mFactory = true, .mType = "Lead"});
        WriteAt(fs::path(synth) / "Factory" / "Night Drive" / "Cold Bass",
                {.mName = "Cold Bass", .mPack = "Night Drive", .mFactory = true, .mType = "Bass"});
        WriteAt(fs::path(synth) / "User" / "Mine" / "Dusk Pad", {.mName = "Dusk Pad", .mPack = "Mine", .mType = "Pad"});
        WriteAt(fs::path(sampler) / "User" / "Kits" / "Single Kit",
                {.mName = "Single Kit", .mInstrument = kSampler, .mPack = "Kits", .mType = "Drums"});
        WriteAt(fs::path(sampler) / "User" / "Kits" / "Multi Kit",
                {.mName = "Multi Kit", .mInstrument = kSampler, .mPack = "Kits", .mType = "Drums", .mMode = 1});
        // The update fills the database from the files, so it must follow the writes above and
        // precede the statement below, which needs the row to exist.
        mBrowser->RunCompleteUpdate();
        // A row whose name was lost: it keeps its place in the lists.
        mBrowser->GetDatabase().ExecuteBound("UPDATE Preset_Id SET name = '' WHERE name = ?", {std::string("Blank")});
        EditInstrument(kSynth);
    }
    void TearDown() override
    {
        // mPresets is a member and outlives TearDown, so it lets go of the controller before the
        // base fixture takes its part down.
        mPresets.SetPresetBrowserController(nullptr);
        BrowserFixture::TearDown();
    }

    void WriteAt(const fs::path& relative, const SPresetSpec& spec)
    {
        const fs::path path = mRoot / relative;
        // A fatal assertion in a helper leaves the helper alone: the test is marked as failed, but
        // SetUp runs on.
        ASSERT_TRUE(PresetData::WritePresetFile(path.string(), MakePreset(spec))) << path;
    }

    void EditInstrument(int32_t instrument)
    {
        // The whole id is replaced. No preset written by SetUp is called "Edited", so the edited
        // preset sets the instrument but matches none of the menu's entries.
        PresetDataId id;
        id.mName = "Edited";
        id.mInstrumentId = instrument;
        mPresets.GetPresetState().mPresetData.mId = id;
    }

    IPresetManager mPresets;
    PresetBrowserController* mBrowser = nullptr;
    ScriptedPresenter mPresenter;
};

} // namespace

TEST_F(PopupMenuFixture, EveryItemIdPointsAtItsOwnEntryPastUnnamedPresets)
{
    PresetPopupMenu menu(mPresets, 0, true);
    // Without the filter part the entries come from the edited instrument's own lists, which the
    // "Single Kit" check below depends on.
    menu.mShowFilterMenu = false;
    for (const int kind : {PresetPopupMenu::kTypesMenu, PresetPopupMenu::kPackMenu}) {
        SCOPED_TRACE(kind);
        // -1 says that no menu was shown, but the menu and its entries are built all the same and
        // can be read afterwards.
        ASSERT_EQ(menu.ShowPopupMenu(kind, false), -1);
        EXPECT_TRUE(mPresenter.mMenus.empty()) << "nothing shown";
        const auto items = Items(menu.GetLastMenu());
        ASSERT_FALSE(items.empty());
        size_t unnamed = 0;
        for (const PresetMenuEntry& entry : menu.GetEntries())
            unnamed += entry.mId.mName.empty() ? 1 : 0;
        // An unnamed preset takes an entry but gets no item, so the ids have gaps. In the pack
        // menu the unnamed row sorts first as entry 0, and "Amber Lead", entry 1, has id 2.
        EXPECT_EQ(items.size() + unnamed, menu.GetEntries().size());
        EXPECT_GT(unnamed, 0u);
        for (const auto& [id, name] : items) {
            ASSERT_GE(id, 1);
            ASSERT_LE(static_cast<size_t>(id), menu.GetEntries().size());
            // Ids are the entry index plus one, since JUCE returns 0 for a menu closed without a
            // choice.
            EXPECT_EQ(menu.GetEntries()[size_t(id - 1)].mId.mName, name) << id;
        }
        for (const auto& [id, name] : items)
            EXPECT_NE(name, "Single Kit") << "another instrument's preset";
    }
    // The pack menu: all packs first, then the factory pack, then the user pack.
    const juce::PopupMenu& packs = menu.GetLastMenu();
    ASSERT_NE(SubMenu(packs, PresetPopupMenu::kAllPacksMenu), nullptr);
    const juce::PopupMenu* night = SubMenu(packs, "Night Drive");
    ASSERT_NE(night, nullptr);
    EXPECT_NE(SubMenu(*night, "Bass"), nullptr);
    EXPECT_EQ(SubMenu(*night, "Pad"), nullptr) << "a type without presets of the pack";
    EXPECT_NE(SubMenu(packs, "Mine"), nullptr);

    // A pick through the presenter makes that entry current.
    mPresenter.QueueMenuAnswer(IdOf(*SubMenu(*night, "Bass"), "Cold Bass"));
    int chosen = -1;
    // The queued id was read from the menu built before. It still fits because nothing that feeds
    // the list changes in between.
    EXPECT_EQ(menu.ShowPopupMenu(PresetPopupMenu::kPackMenu, true, [&](int id) { chosen = id; }), 0);
    ASSERT_EQ(mPresenter.mMenus.size(), 1u);
    EXPECT_GT(chosen, 0);
    EXPECT_EQ(menu.GetSelectedEntry().mId.mName, "Cold Bass");
    EXPECT_EQ(menu.GetSelectedEntry().mPartIndex, 0);
    // An id past the entries changes nothing.
    EXPECT_EQ(menu.ApplyMenuResult(static_cast<int>(menu.GetEntries().size()) + 1), 0);
    // 0 is what a dismissed menu yields, so it must leave the selection alone as well.
    EXPECT_EQ(menu.ApplyMenuResult(0), 0);
    EXPECT_EQ(menu.GetSelectedEntry().mId.mName, "Cold Bass");
}

TEST_F(PopupMenuFixture, TheMultiOnlyInstrumentListsMultiPresetsWithTheirParts)
{
    EditInstrument(kSampler);
    PresetPopupMenu menu(mPresets, 0, true);
    menu.mShowFilterMenu = false;
    menu.ShowPopupMenu(PresetPopupMenu::kTypesMenu, false);
    EXPECT_EQ(menu.GetInstrumentId(), kSampler);
    // The menu was built with 0, yet for this instrument the filter comes out as 1, the mode
    // "Multi Kit" was written with.
    EXPECT_EQ(menu.GetModeFilter(), 1);
    const juce::PopupMenu* all = SubMenu(menu.GetLastMenu(), PresetPopupMenu::kAllTypesMenu);
    ASSERT_NE(all, nullptr);
    const juce::PopupMenu* parts = SubMenu(*all, "Multi Kit");
    ASSERT_NE(parts, nullptr);
    EXPECT_EQ(SubMenu(*all, "Single Kit"), nullptr);
    const auto items = Items(*parts);
    ASSERT_EQ(items.size(), size_t(PresetPopupMenu::PartCount(kSampler)));
    EXPECT_EQ(items.front().second, "Voice 1");
    // Counts entries, not presets: the one multi preset adds one entry for each of its parts.
    EXPECT_EQ(menu.mAllTypesCount, items.size());

    mPresenter.QueueMenuAnswer(items[3].first);
    menu.ShowPopupMenu(PresetPopupMenu::kTypesMenu, true);
    EXPECT_EQ(menu.GetSelectedEntry().mId.mName, "Multi Kit");
    EXPECT_EQ(menu.GetSelectedEntry().mPartIndex, 3);
    // Stepping moves past the multi preset's last part, back from its first.
    const size_t partCount = items.size();
    // With n parts, entries 0 to n-1 belong to the all-types list and the type's own list starts
    // at n. From part index 3 the step skips the remaining parts and lands on n.
    EXPECT_EQ(menu.SelectNextPreset(), partCount) << "the same preset again under its type";
    EXPECT_EQ(menu.GetSelectedEntry().mPartIndex, 0);
    // The way back is measured from the preset's first entry, index 0, not from n where the last
    // step landed. Nothing lies before it, and the list size is returned to say that no step was
    // made.
    EXPECT_EQ(menu.SelectPreviousPreset(), menu.GetEntries().size()) << "its first part opens the list";

    // Whole presets in the other mode; single-preset menus without parts leave them out.
    PresetPopupMenu whole(mPresets, 2, false);
    whole.ShowPopupMenu(PresetPopupMenu::kTypesMenu, false);
    // Here the preset is an item with an id of its own, where the menu with parts had a sub-menu.
    EXPECT_NE(IdOf(whole.GetLastMenu(), "Multi Kit"), 0);
    PresetPopupMenu singles(mPresets, 0, false);
    singles.ShowPopupMenu(PresetPopupMenu::kTypesMenu, false);
    EXPECT_TRUE(Items(singles.GetLastMenu()).empty());
}

TEST_F(PopupMenuFixture, APickUnderFilterIsAWholePresetOfTheResults)
{
    mBrowser->filterPresetList("", false, 2, 1, false, 0, false);
    // Keeps the checks below from running on an empty result; the filter part is filled from these
    // rows, so the search has to come first.
    ASSERT_FALSE(mBrowser->GetResultRows().empty());
    PresetPopupMenu menu(mPresets, 0, true);
    menu.ShowPopupMenu(PresetPopupMenu::kTypesMenu, false);
    const juce::PopupMenu* filter = SubMenu(menu.GetLastMenu(), PresetPopupMenu::kFilterMenu);
    ASSERT_NE(filter, nullptr);
    EXPECT_NE(IdOf(*filter, "Single Kit"), 0) << "the browser's results, whatever the instrument";
    // The results take the first entries, one per row and without parts: with 5 rows the all-types
    // list would start at index 5, whose id is 6.
    EXPECT_EQ(menu.mAllTypesFirstIndex, mBrowser->GetResultRows().size());
    // The id is looked up inside the filter sub-menu because the same preset is also listed under
    // its type, with another id.
    mPresenter.QueueMenuAnswer(IdOf(*filter, "Dusk Pad"));
    menu.ShowPopupMenu(PresetPopupMenu::kTypesMenu, true);
    EXPECT_EQ(menu.GetSelectedEntry().mId.mName, "Dusk Pad");
    // -1 marks a whole preset, where a pick from the pack menu gives part 0.
    EXPECT_EQ(menu.GetSelectedEntry().mPartIndex, -1);
}

TEST_F(PopupMenuFixture, SteppingWalksTheLastListWithoutWrapping)
{
    PresetPopupMenu menu(mPresets, 0, true);
    menu.mShowFilterMenu = false;
    // Never shown: the pack menu's list, which begins with all presets of all packs by name.
    const size_t unchanged = menu.SelectNextPreset();
    // Stepping builds the list itself when no menu has been built yet.
    ASSERT_FALSE(menu.GetEntries().empty());
    EXPECT_EQ(unchanged, menu.GetEntries().size()) << "no current preset among the entries";
    // A copy, so that the later steps are compared with the list as it was at the start.
    const std::vector<PresetMenuEntry> entries = menu.GetEntries();
    ASSERT_GE(entries.size(), 4u);
    EXPECT_EQ(entries[0].mId.mName, "");
    EXPECT_EQ(entries[1].mId.mName, "Amber Lead");
    // Set directly, since an unnamed entry has no item that could be picked.
    menu.mCurrentId = entries[0].mId;
    EXPECT_EQ(menu.SelectPreviousPreset(), entries.size()) << "no wrap at the start";
    EXPECT_EQ(menu.GetSelectedEntry().mId, entries[0].mId);
    // Each preset is listed again under its own pack further down; the low indexes show that the
    // steps stay in the leading all-packs list.
    EXPECT_EQ(menu.SelectNextPreset(), 1u) << "the unnamed row is a step too";
    EXPECT_EQ(menu.SelectNextPreset(), 2u);
    EXPECT_EQ(menu.GetSelectedEntry().mId.mName, "Cold Bass");
    EXPECT_EQ(menu.SelectPreviousPreset(), 1u);
    EXPECT_EQ(menu.GetSelectedEntry().mId.mName, "Amber Lead");
    EXPECT_EQ(menu.GetEntries().size(), entries.size()) << "stepping walks the list it has";
}

TEST_F(PopupMenuFixture, WithoutABrowserControllerNothingIsShownOrStepped)
{
    // A separate manager that was never handed a controller; the fixture's mPresets has one.
    IPresetManager bare;
    PresetPopupMenu menu(bare, 0, true);
    EXPECT_EQ(menu.ShowPopupMenu(PresetPopupMenu::kPackMenu, true), -1);
    EXPECT_TRUE(mPresenter.mMenus.empty());
    // 0 is again the size of the list, here empty, and so means "no step" rather than entry 0.
    EXPECT_EQ(menu.SelectNextPreset(), 0u);
    EXPECT_EQ(menu.SelectPreviousPreset(), 0u);
    EXPECT_EQ(menu.GetSelectedEntry().mId, PresetDataId());
}
