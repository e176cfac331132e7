#pragma once
// What the controller's parameter listener asks of the preset browser when a
// hardware controller's encoders and buttons browse presets and filters. The
// preset browser controller implements it beside IPresetBrowserFrontEnd; the
// controller finds it on the preset manager's browser by dynamic_cast.
// Message thread only.
#include <cstdint>
#include <string>

namespace Norvane::WrapperLib {

// One step of browsing, as the hardware display shows it.
struct BrowseResult {
    std::string mText;
    std::string mLabel;
    bool mMarked = false; // the current preset, or the active filter
};

class IHardwareBrowser {
  public:
    virtual ~IHardwareBrowser() = default;
    // Loads the preset `rows` rows away after `delayMs`.
    virtual void LoadNextPreset(int32_t rows, int32_t delayMs) = 0;
    // Moves the browsing cursor without loading.
    virtual BrowseResult FindNextPreset(int32_t rows) = 0;
    // Loads the preset that the cursor stands on after `delayMs`.
    virtual void StartDeferredLoad(int32_t delayMs) = 0;
    // The text of the current preset of the selected slot.
    virtual std::string GetCurrentPresetDisplayText() = 0;
    virtual BrowseResult MoveFilterSelection(int32_t steps) = 0;
    virtual BrowseResult ValidateFilter(bool on) = 0;
    // Refreshes the browser views (part 4: the multi filter, 0: all).
    virtual void RefreshViews(int32_t part) = 0;
    // Button 1.. of the hardware's category buttons; 0 clears the selection.
    virtual void SelectCategoryViaController(int32_t button) = 0;
    virtual void SetPreviousButtonState(bool down) = 0;
    virtual void SetNextButtonState(bool down) = 0;
    // Tab 1..3 of the controller tabs.
    virtual void SetControllerTabState(int32_t tab, bool down) = 0;
    virtual void ClearFiltersAndRefresh() = 0;
    // Finds the current preset again (step 0, pending load cleared).
    virtual BrowseResult FindCurrentPreset() = 0;
    virtual BrowseResult GetActiveCategory() = 0;
};

} // namespace Norvane::WrapperLib
