#pragma once
// The narrow faces of the screens and of the preset manager that the browser
// controller calls. The screens attach themselves to the controller and detach
// again; the controller tests every pointer before use.
#include "PresetBrowser/BrowserRows.h"
#include "PresetBrowser/FilterQueries.h"

#include "Preset/PresetData.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class IFilterPaneView;

// The browser screen.
class IPresetBrowserView {
  public:
    virtual ~IPresetBrowserView() = default;
    // Refills the result list from the controller's rows.
    virtual void UpdateResults(bool refresh, bool restoreSelection) = 0;
    // Makes the row the current preset through the controller (which loads it)
    // and selects it in the result list.
    virtual void SelectPresetRow(int32_t row) = 0;
    // Hardware highlight of the result list (-1: none), scrolled into view.
    virtual void ScrollResultListTo(int32_t row) = 0;
    // Through the screen's controls, which call SelectCategoryTab / SetMultiEditMode back.
    virtual void SelectCategoryTabControl(uint32_t tab) = 0;
    virtual void SelectPartControl(uint32_t part) = 0;

    // The result list's selection (-1: none).
    virtual void SelectResultRow(int32_t) {}
    virtual void ResetSorting() {}
    // The sound-design search bar's text.
    virtual std::string GetSearchText() const { return {}; }
    virtual void ClearSearchBar() {}
    // Category buttons "Category 0" .. "Category 4".
    virtual void SetCategoryButtonEnabled(uint32_t, bool) {}
    // Hosts other than the multi-instrument product: the category buttons'
    // group is hidden, its container shown when the product has variations.
    virtual void SetCategoryGroupVisible(bool /*buttons*/, bool /*container*/) {}

    // Hardware browsing over the category entries: entry 0 is the clear-filter
    // button, entries 1..4 the buttons "Category 1" .. "Category 4".
    virtual bool AreCategoryButtonsVisible() const { return false; }
    virtual void SetCategoryEntryHovered(int32_t /*entry*/, bool /*hovered*/) {}
    virtual void ClickCategoryEntry(int32_t /*entry*/) {}
    virtual bool IsCategoryEntryOn(int32_t /*entry*/) const { return false; }
    // Scrolls the filter column so that the item (its position and twice its
    // height) or the entry's button shows.
    virtual void RevealFilterItem(const IFilterPaneView* /*pane*/, int32_t /*index*/) {}
    virtual void RevealCategoryEntry(int32_t /*entry*/) {}
    // The zoomable panel that holds the playlists pane.
    virtual void SetPlaylistsPanelVisible(bool) {}
};

// A list filter pane ("Packs Filter", "Types Filter", ...).
class IFilterPaneView {
  public:
    virtual ~IFilterPaneView() = default;
    virtual void ClearSelection() = 0;
    virtual std::vector<std::string> GetSelectedItems() const { return {}; }
    // The selection becomes exactly the items of those names.
    virtual void SetSelectedItems(const std::vector<std::string>&) {}
    // The pane's available items (duplicates collapse).
    virtual void SetAvailableItems(const std::vector<std::string>&) {}
    // After a filter query: the items that the remaining presets still use.
    virtual void SetMatchingItems(const std::vector<std::string>& names) { SetAvailableItems(names); }
    virtual void UpdateHeightToFit() {}
    // The pane's table and columns when its skin names others than the usual ones.
    virtual std::optional<SFilterPaneSql> GetPaneSql() const { return std::nullopt; }
    virtual void SetContainerVisible(bool) {}
    virtual bool IsDisabled() const { return false; }
    // Emits the pane's "OpenFilter" signal.
    virtual void OpenFilter() {}
    // Editable items: at most maxLength characters, each one of allowed.
    virtual void RestrictEditableItems(size_t /*maxLength*/, const std::string& /*allowed*/) {}

    // Hardware browsing. The pane itself and its container are on screen.
    virtual bool IsPaneVisible() const { return false; }
    virtual bool IsContainerVisible() const { return false; }
    // The items the focus may stand on: those whose names are available.
    virtual std::vector<int> GetNavigableIndices() const { return {}; }
    // -1: none.
    virtual void SetHardwareHighlight(int /*index*/) {}
    virtual int GetHardwareHighlight() const { return -1; }
    // Toggles the highlighted item in the selection; nothing for a disabled item.
    virtual void ToggleHighlightedItem() {}
    // The highlighted item's name, the pane's title and whether it is selected.
    virtual ItemDescription DescribeHighlightedItem() const { return {}; }
};

// The "Playlists Filter" pane.
class IPlaylistPaneView : public virtual IFilterPaneView {
  public:
    virtual int SetSelectedPlaylist(int32_t index) = 0;
    virtual void SetSelectedEntry(int32_t position) = 0;
    // The selected playlist's index and the selected entry's position (-1: none).
    virtual int32_t GetSelectedPlaylist() const { return -1; }
    virtual int32_t GetSelectedEntry() const { return -1; }
    // Every label becomes the playlist name and its count of filled positions.
    virtual void UpdatePlaylistCounts() = 0;
};

// The preset loader that the preset manager owns.
class IPresetLoader {
  public:
    virtual ~IPresetLoader() = default;
    // 0 when it accepted the preset; it first clears its pending preset.
    virtual int InitPresetToLoad(int32_t slot, const std::string& path, uint32_t editedPart, int32_t hostProductId,
                                 int32_t flag) = 0;
    // One step of the loader's timer.
    virtual void Step() = 0;
    // A load is pending: its preset has a name and a pack.
    virtual bool HasPendingPreset() const = 0;
};

// The part of the preset manager (IPresetManager) that the browser controller calls.
class IBrowserPresetManager {
  public:
    virtual ~IBrowserPresetManager() = default;
    // The current preset is a multi preset.
    virtual bool IsMultiMode() const = 0;
    virtual PresetDataId GetCurrentPresetId() const = 0;
    // The identifiers of the current preset's slots, in slot order.
    virtual std::vector<PresetDataId> GetSlotPresetIds() const = 0;
    // The key of the first parameter whose display name is exactly the text; empty when none.
    virtual std::string GetParameterKey(const std::string& displayName) const = 0;
    virtual void SetCurrentPresetId(const PresetDataId& id, int32_t mode) = 0;
    virtual bool ConvertSingleOnSlot1ToMulti() = 0;
    virtual IPresetLoader* GetPresetLoader() = 0;
};

} // namespace Norvane::JuceNorvaneLib
