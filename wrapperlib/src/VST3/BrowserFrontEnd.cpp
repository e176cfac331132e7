/*
 * Adapts hardware browsing and MIDI program calls to the preset browser controller, which is held
 * by reference and so must outlive this object. It keeps no state of its own. Requests are passed
 * straight on, while answers meant for a display are first reshaped, by RowResult for preset rows
 * and by FocusResult for filter items.
 */
#include "VST3/BrowserFrontEnd.h"

#include "PresetBrowser/PresetBrowserController.h"

namespace Norvane::WrapperLib {

using JuceNorvaneLib::ItemDescription;
using JuceNorvaneLib::PresetBrowserController;
using JuceNorvaneLib::PresetRowTexts;

bool BrowserFrontEnd::SelectPresetViaCC(int32_t program)
{
    return mBrowser.SelectPresetViaCC(program);
}

bool BrowserFrontEnd::IsUpdatingDatabase() const
{
    // Pending and running both count, so a caller waiting for the update is not told it is over
    // before the task has started.
    return mBrowser.IsUpdatePending() || mBrowser.IsUpdateTaskRunning();
}

std::vector<std::string> BrowserFrontEnd::GetProgramPresetNames()
{
    return mBrowser.GetProgramPresetNames();
}

void BrowserFrontEnd::SetProgramsWatcher(std::function<void()> watcher)
{
    mBrowser.SetProgramsWatcher(std::move(watcher));
}

bool BrowserFrontEnd::SelectPlaylistViaCC(uint32_t bank)
{
    return mBrowser.SelectPlaylistViaCC(static_cast<int32_t>(bank));
}

std::string BrowserFrontEnd::GetSlotDisplayName(int32_t slot) const
{
    return mBrowser.GetSlotDisplayName(slot);
}

// The mark is found by comparing text: with header "Keys" and name "Pad", mMarked is set only when
// the browser renders the row as "Keys:\n*Pad". A change to that rendering would silently clear
// the mark.
BrowseResult BrowserFrontEnd::RowResult(const PresetRowTexts& texts) const
{
    BrowseResult result;
    result.mText = texts.mName;
    result.mLabel = mBrowser.GetDisplayHeader(texts.mProduct);
    // The row display marks the preset being edited.
    result.mMarked = mBrowser.GetRowDisplayText(texts, texts.mProduct) == result.mLabel + ":\n*" + texts.mName;
    return result;
}

BrowseResult BrowserFrontEnd::FocusResult(const ItemDescription& description)
{
    return {description.mText, description.mLabel, description.mSelected};
}

void BrowserFrontEnd::LoadNextPreset(int32_t rows, int32_t delayMs)
{
    // The move comes first so that the deferred selection starts from the row just reached. The
    // row's texts are dropped, so the caller gets nothing to show.
    mBrowser.FindNextPreset(rows);
    mBrowser.StartDeferredSelection(delayMs);
}

BrowseResult BrowserFrontEnd::FindNextPreset(int32_t rows)
{
    return RowResult(mBrowser.FindNextPreset(rows));
}

void BrowserFrontEnd::StartDeferredLoad(int32_t delayMs)
{
    mBrowser.StartDeferredSelection(delayMs);
}

std::string BrowserFrontEnd::GetCurrentPresetDisplayText()
{
    return mBrowser.GetSlotDisplayName(static_cast<int32_t>(mBrowser.GetEditedPart()));
}

BrowseResult BrowserFrontEnd::MoveFilterSelection(int32_t steps)
{
    return FocusResult(mBrowser.MoveHardwareFocus(steps));
}

BrowseResult BrowserFrontEnd::ValidateFilter(bool on)
{
    return FocusResult(mBrowser.ActivateHardwareFocus(on));
}

void BrowserFrontEnd::RefreshViews(int32_t part)
{
    // Part 4 has a tab of its own; every other part number falls back to tab 0.
    const auto tab = static_cast<uint32_t>(part == 4 ? 4 : 0);
    if (JuceNorvaneLib::IPresetBrowserView* view = mBrowser.GetBrowserView())
        view->SelectCategoryTabControl(tab);
    else
        mBrowser.SelectCategoryTab(tab);
}

void BrowserFrontEnd::SelectCategoryViaController(int32_t button)
{
    mBrowser.SelectCategoryViaController(button);
}

void BrowserFrontEnd::SetPreviousButtonState(bool down)
{
    mBrowser.SetHardwareSwitch(PresetBrowserController::kPreviousSwitch, down);
}

void BrowserFrontEnd::SetNextButtonState(bool down)
{
    mBrowser.SetHardwareSwitch(PresetBrowserController::kNextSwitch, down);
}

void BrowserFrontEnd::SetControllerTabState(int32_t tab, bool down)
{
    // Tabs count from 1, so tab 3 becomes kFirstTabSwitch + 2. The range check also keeps tab 0
    // from wrapping round in the unsigned offset.
    if (tab >= 1 && tab <= 3)
        mBrowser.SetHardwareSwitch(PresetBrowserController::kFirstTabSwitch + static_cast<size_t>(tab - 1), down);
}

void BrowserFrontEnd::ClearFiltersAndRefresh()
{
    mBrowser.ResetSearch();
}

BrowseResult BrowserFrontEnd::FindCurrentPreset()
{
    return RowResult(mBrowser.ReselectCurrentPreset());
}

BrowseResult BrowserFrontEnd::GetActiveCategory()
{
    return FocusResult(mBrowser.FocusNextGroup());
}

} // namespace Norvane::WrapperLib
