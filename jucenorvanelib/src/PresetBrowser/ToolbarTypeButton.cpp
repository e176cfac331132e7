/*
 * Puts a text on the type button from the selections in the browser's filter panes, and runs the
 * two menus that change those selections. Each menu works in two halves: a Show method switches
 * the button on and opens the menu, and a guarded completion switches it off and hands the result
 * to the matching OnChosen method. The main menu's result is read back from the shared preset
 * popup menu, while the simple menu's completion carries its own lists. The filter mode is written
 * when a simple menu choice is applied and decides the ticks the next time that menu is built.
 */
#include "PresetBrowser/ToolbarTypeButton.h"

#include "PresetBrowser/PresetBrowser.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "PresetBrowser/PresetPopupMenu.h"
#include "dialogs/Presenter.h"
#include "widgets/Button.h"

#include "CLog.h"

#include <optional>

namespace Norvane::JuceNorvaneLib {

namespace {

constexpr int32_t kMultiInstrumentHost = 1;

std::vector<std::string> SelectionOf(const PresetBrowserController& controller, EFilterPane pane)
{
    // A missing pane reads as an empty selection, so ComputeText takes it as not narrowing the
    // results.
    const IFilterPaneView* view = controller.GetFilterView(pane);
    return view ? view->GetSelectedItems() : std::vector<std::string>();
}

// The name of the playlist selected in the playlists pane, or nothing.
std::optional<std::string> SelectedPlaylistName(PresetBrowserController& controller)
{
    // The cast of a null view is null too, so an absent pane and one that is not a playlist pane
    // both end as "no playlist".
    const auto* pane = dynamic_cast<const IPlaylistPaneView*>(controller.GetFilterView(EFilterPane::kPlaylists));
    if (!pane || pane->GetSelectedPlaylist() < 0)
        return std::nullopt;
    // The pane reports a playlist's mIdx, which need not be its position in the list, hence the
    // search. A selected index that the list doesn't hold gives nothing, and the text then follows
    // from the filters.
    for (const PlaylistItem& playlist : controller.GetPlaylists())
        if (playlist.mIdx == pane->GetSelectedPlaylist())
            return playlist.mName;
    return std::nullopt;
}

} // namespace

ToolbarTypeButton::ToolbarTypeButton(Button& typeButton, PresetBrowser* browser, PresetBrowserController* controller,
                                     PresetPopupMenu& menu, ReloadStep reload)
    : mButton(typeButton), mBrowser(browser), mController(controller), mMenu(menu), mReload(std::move(reload))
{
}

ToolbarTypeButton::~ToolbarTypeButton()
{
    // Expired before the members are destroyed, because the completions capture this and touch the
    // button and the browser.
    mLife.Expire();
}

// Logs under the given operation name when there is no controller and still returns null, so
// callers have to test the result.
PresetBrowserController* ToolbarTypeButton::RequireController(const char* operation) const
{
    if (!mController)
        NV_LOG_LOC("preset", kLogError, operation, ": the preset browser controller hasn't been created yet");
    return mController;
}

void ToolbarTypeButton::SetButtonText(const std::string& text)
{
    mButton.SetText(text);
    mButton.repaint();
}

// ---------------------------------------------------------------------------
// Text

std::string ToolbarTypeButton::ComputeText() const
{
    if (!mController)
        return kAllTypesText;
    PresetBrowserController& controller = *mController;
    // A selected playlist wins over the search text and every filter.
    if (const std::optional<std::string> playlist = SelectedPlaylistName(controller))
        return *playlist;
    const bool searching = mBrowser && !mBrowser->GetMainSearchText().empty();
    const std::vector<std::string> types = SelectionOf(controller, EFilterPane::kTypes);
    // The variations live in one of two panes; category tab 1 uses the bottom one, so only the
    // pane of the current tab counts.
    const EFilterPane variations =
        controller.GetCategoryTab() == 1 ? EFilterPane::kVariationsBottom : EFilterPane::kVariations;
    const bool narrowed = !SelectionOf(controller, EFilterPane::kPacks).empty() ||
                          !SelectionOf(controller, EFilterPane::kCharacteristics).empty() ||
                          !SelectionOf(controller, variations).empty();
    // One selected type is named only when it stands alone: "Bass" by itself shows "Bass", "Bass"
    // with a search text or a pack shows "FILTER", and so do two types.
    if (searching || narrowed || types.size() > 1)
        return kFilterText;
    return types.empty() ? std::string(kAllTypesText) : types.front();
}

void ToolbarTypeButton::UpdateText()
{
    SetButtonText(ComputeText());
}

// ---------------------------------------------------------------------------
// Main menu

void ToolbarTypeButton::ShowMainMenu()
{
    if (!mBrowser)
        return;
    PresetBrowserController* controller = RequireController("ShowTypeMenu");
    if (!controller)
        return;
    // The popup menu belongs to the toolbar, so its anchor and current preset are set afresh
    // before it opens.
    mMenu.mAnchorComponent = &mButton;
    mMenu.mCurrentId = controller->GetCurrentPresetId();
    mButton.SetToggleState(true);
    const int shown =
        mMenu.ShowPopupMenu(PresetPopupMenu::kTypesMenu, true, mLife.Guard([this](int result) {
                                mButton.SetToggleState(false);
                                OnMainMenuChosen(result);
                            }));
    // A negative return counts as no menu opened, so the button is switched off here instead of in
    // the completion.
    if (shown < 0)
        mButton.SetToggleState(false);
}

void ToolbarTypeButton::OnMainMenuChosen(int result)
{
    // Besides a dismissed menu this catches a browser deleted while the menu was open, which turns
    // the safe pointer null.
    if (result < 1 || !mBrowser || !mController)
        return;
    PresetBrowser& browser = *mBrowser;
    PresetBrowserController& controller = *mController;
    // Held by value and taken before the filters change, since the type, the path and the
    // selection below all come from it.
    const PresetMenuEntry chosen = mMenu.GetSelectedEntry();
    const auto item = static_cast<size_t>(result);
    // The result is compared with the "ALL TYPES" group's item range. With a first index of 3 and
    // a count of 5 the group is items 4 to 8: those reset the filters, 9 and up filter by type,
    // and 1 to 3 leave the filters alone.
    const size_t groupFirst = mMenu.mAllTypesFirstIndex + 1;
    const size_t groupLast = mMenu.mAllTypesFirstIndex + mMenu.mAllTypesCount;
    if (item >= groupFirst && item <= groupLast) {
        SetButtonText(kAllTypesText);
        browser.ResetFilters(true);
    } else if (item > groupLast) {
        // A playlist left selected would win over the type the next time ComputeText runs.
        browser.ClearPlaylistSelection();
        browser.ResetFilters(true);
        if (IFilterPaneView* types = controller.GetFilterView(EFilterPane::kTypes))
            types->SetSelectedItems({chosen.mId.mType});
        browser.UpdateResults(true, true);
        SetButtonText(chosen.mId.mType);
    }
    const std::string path = controller.GetPresetFilePath(chosen.mId);
    // The reload step loads the pick; the browser must not ask for a load of its own.
    browser.SelectPresetByPath(chosen.mId, path, false);
    // Calling an empty std::function throws, so a button built without a reload step stops at the
    // selection.
    if (mReload)
        mReload(path);
}

// ---------------------------------------------------------------------------
// Simple menu

void ToolbarTypeButton::ShowSimpleMenu()
{
    if (!mBrowser)
        return;
    PresetBrowserController* controller = RequireController("ShowTypeMenu");
    if (!controller)
        return;
    IFilterPaneView* banksPane = controller->GetFilterView(EFilterPane::kPacks);
    IFilterPaneView* typesPane = controller->GetFilterView(EFilterPane::kTypes);
    if (!banksPane || !typesPane) {
        NV_LOG_LOC("preset", kLogDebug, "Failed to find Packs or Types smart filled component");
        return;
    }
    const int32_t host = controller->GetHostProductId();
    // The multi-instrument host's browser lists the presets of every instrument.
    const int32_t instrument = host == kMultiInstrumentHost ? kAllInstruments : host;
    std::vector<std::string> banks = controller->GetPackNames(kAllPacks);
    std::vector<std::string> types = controller->GetTypes(kAllModes, "", kAllPacks, instrument);
    const std::vector<std::string> selectedBanks = banksPane->GetSelectedItems();
    const std::vector<std::string> selectedTypes = typesPane->GetSelectedItems();
    // Looks at the first selected item only. The ticks also ask for the matching filter mode, so a
    // selection made outside this menu doesn't tick an item by itself.
    const auto isSelected = [](const std::vector<std::string>& selection, const std::string& name) {
        return !selection.empty() && selection.front() == name;
    };

    juce::PopupMenu menu;
    menu.addItem(1, kAllItem, true, mFilterMode == kAllPresets || (banks.empty() && types.empty()));
    menu.addSeparator();
    // One counter runs on through both submenus, and OnSimpleMenuChosen relies on that order. With
    // 3 banks and 2 types, the banks get ids 2 to 4 and the types 5 and 6.
    int nextId = 2;
    juce::PopupMenu banksMenu;
    for (const std::string& bank : banks)
        banksMenu.addItem(nextId++, juce::String::fromUTF8(bank.c_str()), true,
                          mFilterMode == kOneBank && isSelected(selectedBanks, bank));
    menu.addSubMenu(kBanksMenu, banksMenu, !banks.empty());
    juce::PopupMenu typesMenu;
    for (const std::string& type : types)
        typesMenu.addItem(nextId++, juce::String::fromUTF8(type.c_str()), true,
                          mFilterMode == kOneType && isSelected(selectedTypes, type));
    menu.addSubMenu(kTypesMenu, typesMenu, !types.empty());

    mButton.SetToggleState(true);
    const auto options = juce::PopupMenu::Options().withTargetComponent(&mButton);
    // The completion takes the lists along, so an id is resolved against the names the menu showed
    // even if the controller's lists change meanwhile.
    GetPresenter().ShowMenu(menu, options,
                            mLife.Guard([this, banks = std::move(banks), types = std::move(types)](int result) {
                                mButton.SetToggleState(false);
                                OnSimpleMenuChosen(result, banks, types);
                            }));
}

void ToolbarTypeButton::OnSimpleMenuChosen(int result, const std::vector<std::string>& banks,
                                           const std::vector<std::string>& types)
{
    if (result < 1 || !mBrowser || !mController)
        return;
    // Looked up again, because the completion runs after ShowSimpleMenu's own pointers may have
    // gone stale.
    IFilterPaneView* banksPane = mController->GetFilterView(EFilterPane::kPacks);
    IFilterPaneView* typesPane = mController->GetFilterView(EFilterPane::kTypes);
    if (!banksPane || !typesPane)
        return;
    // Undoes the numbering of ShowSimpleMenu: with 3 banks, result 4 gives index 2, the third
    // bank, and result 6 gives index 4, so 4 - 3 = 1, the second type. For result 1 the
    // subtraction wraps to a huge value, which is why "ALL" has to be tested before the index is
    // used.
    const auto index = static_cast<size_t>(result - 2);
    if (result == 1) {
        banksPane->ClearSelection();
        typesPane->ClearSelection();
        mFilterMode = kAllPresets;
    } else if (index < banks.size()) {
        // Bank and type exclude each other in this menu: selecting one clears the other pane, and
        // the mode records which of them is to be ticked.
        banksPane->SetSelectedItems({banks[index]});
        typesPane->ClearSelection();
        mFilterMode = kOneBank;
    } else if (index - banks.size() < types.size()) {
        typesPane->SetSelectedItems({types[index - banks.size()]});
        banksPane->ClearSelection();
        mFilterMode = kOneType;
    } else {
        NV_LOG_LOC("preset", kLogError, "no filter item of id ", result);
        return;
    }
    mBrowser->UpdateResults(true, true);
}

} // namespace Norvane::JuceNorvaneLib
