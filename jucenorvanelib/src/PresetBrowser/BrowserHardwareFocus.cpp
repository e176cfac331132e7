// The hardware controller's browse mode: a focus that walks over the category
// entries of the browser screen and the items of the visible filter panes,
// highlights them, and activates them with the focus button.
#include "PresetBrowser/PresetBrowserController.h"

#include <algorithm>

namespace Norvane::JuceNorvaneLib {

namespace {

constexpr const char* kCategoryNames[] = {"Synths", "Pianos", "Organs", "Multi"};

bool SameGroup(const NavigationItem& a, const NavigationItem& b)
{
    // Each category entry is a group of its own, because different entries have different
    // addresses, while the items of one pane form one group. An entry and a pane item never match,
    // as one of the two mEntry pointers is null.
    if (a.mEntry || b.mEntry)
        return a.mEntry == b.mEntry;
    return a.mPane == b.mPane;
}

} // namespace

void PresetBrowserController::RebuildCategoryEntries()
{
    // Navigation items point into this vector, so a list built before this call must not be used
    // after it. The highlight flags start again as false.
    mCategoryEntries.clear();
    if (!mBrowserView)
        return;
    mCategoryEntries.push_back({0, "Clear", "All Sounds", false});
    // Button 0 is "All Sounds"; buttons 1 to 4 take names 0 to 3, so button 2 is "Pianos".
    if (mBrowserView->AreCategoryButtonsVisible())
        for (int32_t k = 1; k <= 4; ++k)
            mCategoryEntries.push_back({k, "Instruments", kCategoryNames[k - 1], false});
}

std::vector<NavigationItem> PresetBrowserController::GetCategoryItems()
{
    std::vector<NavigationItem> items;
    if (!mBrowserView)
        return items;
    // Taken by reference on purpose: the items store the address of the entry in mCategoryEntries,
    // where the highlight is kept.
    for (CategoryEntry& entry : mCategoryEntries)
        items.push_back({&entry, nullptr, -1});
    return items;
}

std::vector<IFilterPaneView*> PresetBrowserController::GetVisibleFilterPanes() const
{
    std::vector<IFilterPaneView*> panes;
    // With itselfToo the pane has to be visible as well as its container. The order of the calls
    // below is the order in which the focus walks.
    auto add = [&](EFilterPane which, bool itselfToo) {
        IFilterPaneView* pane = mFilterViews[size_t(which)];
        if (pane && pane->IsContainerVisible() && (!itselfToo || pane->IsPaneVisible()))
            panes.push_back(pane);
    };
    add(EFilterPane::kVariations, false);
    add(EFilterPane::kVariationsBottom, true);
    add(EFilterPane::kTypes, false);
    add(EFilterPane::kCharacteristics, true);
    add(EFilterPane::kPacks, false);
    // Shown only while it holds the focus, so it is always a place to go.
    if (mPlaylistPane)
        panes.push_back(mPlaylistPane);
    return panes;
}

// Lists the places the focus can go and finds the current one from the highlights, as no position
// is stored. With nothing highlighted the focus is 0, the first category entry.
void PresetBrowserController::BuildNavigationItems(std::vector<NavigationItem>& items, int32_t& focus)
{
    items = GetCategoryItems();
    focus = 0;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].mEntry && items[i].mEntry->mHighlighted)
            focus = static_cast<int32_t>(i);
    for (IFilterPaneView* pane : GetVisibleFilterPanes()) {
        const int highlighted = pane->GetHardwareHighlight();
        for (const int index : pane->GetNavigableIndices()) {
            // Runs before the push, so items.size() is the position of this item. If the
            // highlighted index can no longer be reached, the next higher one takes the focus:
            // highlight 4 with indices 0, 2, 5 gives 5. The test for 0 lets a highlighted later
            // category entry, or an earlier pane, win.
            if (focus == 0 && highlighted >= 0 && index >= highlighted)
                focus = static_cast<int32_t>(items.size());
            items.push_back({nullptr, pane, index});
        }
    }
}

void PresetBrowserController::UnhighlightItem(const NavigationItem& item)
{
    if (item.mPane) {
        item.mPane->SetHardwareHighlight(-1);
    } else if (item.mEntry) {
        item.mEntry->mHighlighted = false;
        if (mBrowserView)
            mBrowserView->SetCategoryEntryHovered(item.mEntry->mButton, false);
    }
}

void PresetBrowserController::HighlightItem(const NavigationItem& item)
{
    if (item.mPane) {
        item.mPane->SetHardwareHighlight(item.mIndex);
    } else if (item.mEntry) {
        item.mEntry->mHighlighted = true;
        if (mBrowserView)
            mBrowserView->SetCategoryEntryHovered(item.mEntry->mButton, true);
    }
}

void PresetBrowserController::ActivateItem(const NavigationItem& item)
{
    if (item.mPane) {
        // ToggleHighlightedItem takes no index and works on the highlight, which therefore has to
        // be set first.
        item.mPane->SetHardwareHighlight(item.mIndex);
        item.mPane->ToggleHighlightedItem();
    } else if (item.mEntry && mBrowserView) {
        mBrowserView->ClickCategoryEntry(item.mEntry->mButton);
    }
}

ItemDescription PresetBrowserController::DescribeItem(const NavigationItem& item) const
{
    // Describes what the pane has highlighted, not item.mIndex, so the two agree only after
    // HighlightItem.
    if (item.mPane)
        return item.mPane->DescribeHighlightedItem();
    if (!item.mEntry)
        return {};
    return {item.mEntry->mText, item.mEntry->mLabel,
            mBrowserView && mBrowserView->IsCategoryEntryOn(item.mEntry->mButton)};
}

// Moves the one focus to items[index], which must exist. Everything is unhighlighted first,
// because BuildNavigationItems reads the position back from the highlights and a leftover one
// could win.
ItemDescription PresetBrowserController::FocusItemAt(const std::vector<NavigationItem>& items, size_t index)
{
    for (const NavigationItem& item : items)
        UnhighlightItem(item);
    const NavigationItem& focused = items[index];
    HighlightItem(focused);
    if (mBrowserView) {
        if (focused.mEntry)
            mBrowserView->RevealCategoryEntry(focused.mEntry->mButton);
        else
            mBrowserView->RevealFilterItem(focused.mPane, focused.mIndex);
    }
    // The playlists are shown while the focus is on them and hidden as soon as it leaves. The null
    // test comes first, since a category entry's mPane is null too.
    const bool onPlaylists = mPlaylistPane && focused.mPane == mPlaylistPane;
    if (mPlaylistPane)
        mPlaylistPane->SetContainerVisible(onPlaylists);
    if (mBrowserView)
        mBrowserView->SetPlaylistsPanelVisible(onPlaylists);
    return DescribeItem(focused);
}

// Stops at both ends instead of wrapping: with 10 items and the focus on 8, a step of 5 gives 9
// and a step of -20 gives 0. Step 0 highlights and reveals the current place.
ItemDescription PresetBrowserController::MoveHardwareFocus(int32_t step)
{
    std::vector<NavigationItem> items;
    int32_t focus = 0;
    BuildNavigationItems(items, focus);
    if (items.empty())
        return {};
    const int64_t last = static_cast<int64_t>(items.size()) - 1;
    const auto index = static_cast<size_t>(std::clamp<int64_t>(int64_t(focus) + step, 0, last));
    return FocusItemAt(items, index);
}

// With pressed false this describes the focused item and changes nothing; with true it toggles the
// item.
ItemDescription PresetBrowserController::ActivateHardwareFocus(bool pressed)
{
    std::vector<NavigationItem> items;
    int32_t focus = 0;
    BuildNavigationItems(items, focus);
    if (focus < 0 || static_cast<size_t>(focus) >= items.size())
        return {};
    const NavigationItem item = items[size_t(focus)];
    if (!pressed)
        return DescribeItem(item);
    // Read before anything is cleared or toggled, as both change the answer.
    const bool switchingOn = !DescribeItem(item).mSelected;
    // The hardware selects one entry at a time in these panes.
    const bool singleChoice = item.mPane && (item.mPane == mFilterViews[size_t(EFilterPane::kTypes)] ||
                                             item.mPane == mFilterViews[size_t(EFilterPane::kVariations)] ||
                                             item.mPane == mFilterViews[size_t(EFilterPane::kVariationsBottom)] ||
                                             item.mPane == mFilterViews[size_t(EFilterPane::kPacks)]);
    if (switchingOn && singleChoice)
        item.mPane->ClearSelection();
    ActivateItem(item);
    // Highlighted again after the activation, since DescribeItem relies on the highlight of the
    // pane.
    HighlightItem(item);
    OnNavigationItemActivated(item);
    ItemDescription description = DescribeItem(item);
    description.mSelected = switchingOn;
    // Switching on a category other than "All Sounds" moves the focus to the first pane item after
    // it. The returned description is still that of the category.
    if (switchingOn && focus != 0 && item.mEntry) {
        // The panes of the chosen category come next; the lists may have changed.
        BuildNavigationItems(items, focus);
        for (size_t i = size_t(focus) + 1; i < items.size(); ++i)
            if (items[i].mPane) {
                FocusItemAt(items, i);
                break;
            }
    }
    return description;
}

void PresetBrowserController::OnNavigationItemActivated(const NavigationItem& item)
{
    // Activating any item outside the playlists pane leaves playlist mode.
    SetPlaylistMode(mPlaylistPane && item.mPane == mPlaylistPane);
}

ItemDescription PresetBrowserController::FocusNextGroup()
{
    // The first call shows where the focus is without moving it; ReselectCurrentPreset resets the
    // flag.
    if (!mBrowseFocusStarted) {
        mBrowseFocusStarted = true;
        return MoveHardwareFocus(0);
    }
    std::vector<NavigationItem> items;
    int32_t focus = 0;
    BuildNavigationItems(items, focus);
    if (items.empty())
        return {};
    // Jumps to the first item of another group, so from inside a pane the rest of that pane is
    // skipped. After the last group it starts over at item 0.
    for (size_t i = size_t(focus) + 1; i < items.size(); ++i)
        if (!SameGroup(items[i], items[size_t(focus)]))
            return FocusItemAt(items, i);
    return FocusItemAt(items, 0);
}

// The highlights are the only record of the position, so the next walk begins at the first
// category entry again.
void PresetBrowserController::ClearHardwareFocus()
{
    std::vector<NavigationItem> items;
    int32_t focus = 0;
    BuildNavigationItems(items, focus);
    for (const NavigationItem& item : items)
        UnhighlightItem(item);
}

} // namespace Norvane::JuceNorvaneLib
