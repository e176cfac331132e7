#pragma once
// The preset browser controller as the plug-in controller sees it: the MIDI
// entry points (Bank Select, Program Change, the part buttons) and the
// hardware controller's browsing, forwarded to the browser's navigation and
// its hardware browse mode. Message thread only.
#include "VST3/ControllerServices.h"
#include "VST3/HardwareBrowser.h"

#include <cstdint>
#include <string>

namespace Norvane::JuceNorvaneLib {
class PresetBrowserController;
struct ItemDescription;
struct PresetRowTexts;
} // namespace Norvane::JuceNorvaneLib

namespace Norvane::WrapperLib {

class BrowserFrontEnd : public IPresetBrowserFrontEnd, public IHardwareBrowser {
  public:
    explicit BrowserFrontEnd(JuceNorvaneLib::PresetBrowserController& browser) : mBrowser(browser) {}

    bool SelectPresetViaCC(int32_t program) override;
    bool SelectPlaylistViaCC(uint32_t bank) override;
    bool IsUpdatingDatabase() const override;
    std::vector<std::string> GetProgramPresetNames() override;
    void SetProgramsWatcher(std::function<void()> watcher) override;
    std::string GetSlotDisplayName(int32_t slot) const override;

    void LoadNextPreset(int32_t rows, int32_t delayMs) override;
    BrowseResult FindNextPreset(int32_t rows) override;
    void StartDeferredLoad(int32_t delayMs) override;
    std::string GetCurrentPresetDisplayText() override;
    BrowseResult MoveFilterSelection(int32_t steps) override;
    BrowseResult ValidateFilter(bool on) override;
    void RefreshViews(int32_t part) override;
    void SelectCategoryViaController(int32_t button) override;
    void SetPreviousButtonState(bool down) override;
    void SetNextButtonState(bool down) override;
    void SetControllerTabState(int32_t tab, bool down) override;
    void ClearFiltersAndRefresh() override;
    BrowseResult FindCurrentPreset() override;
    BrowseResult GetActiveCategory() override;

  private:
    BrowseResult RowResult(const JuceNorvaneLib::PresetRowTexts& texts) const;
    static BrowseResult FocusResult(const JuceNorvaneLib::ItemDescription& description);

    JuceNorvaneLib::PresetBrowserController& mBrowser;
};

} // namespace Norvane::WrapperLib
