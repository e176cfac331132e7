#pragma once
// The browser toolbar's type button ("Toolbar_Preset_Type"): its text tells
// which type filter the browser shows, and a click opens one of two menus.
// The main toolbar's is the preset popup menu in its types form: a pick there
// filters the browser by the chosen preset's type and loads that preset
// through the toolbar's reload step. The simple toolbar's is a small filter
// menu that selects all presets, one bank or one type in the filter lists.
//
// Not a widget: the toolbar owns one and calls it; every object it is given
// belongs to the interface and outlives it. Menus go through the interface's
// presenter; the choice arrives in a completion, which does nothing once this
// object is gone. Message thread only.
#include "DeclarativeUI/LifeToken.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class Button;
class PresetBrowser;
class PresetBrowserController;
class PresetPopupMenu;

class ToolbarTypeButton {
  public:
    static constexpr const char* kAllTypesText = "ALL TYPES";
    static constexpr const char* kFilterText = "FILTER";
    static constexpr const char* kAllItem = "ALL";
    static constexpr const char* kBanksMenu = "Banks";
    static constexpr const char* kTypesMenu = "Types";

    // What the simple menu selects in the browser's filter lists.
    enum FilterMode : int32_t { kAllPresets = 0, kOneBank = 1, kOneType = 2 };

    // The toolbar's step after a previous/next press: shows the path's preset
    // on the toolbar and loads it once its delay has run out.
    using ReloadStep = std::function<void(const std::string& path)>;

    // browser: null on slot toolbars, where the menus do nothing. controller:
    // null while the preset manager has none (the menus log and do nothing).
    // menu: the toolbar's preset popup menu (mode 2, parts of multi presets
    // shown).
    ToolbarTypeButton(Button& typeButton, PresetBrowser* browser, PresetBrowserController* controller,
                      PresetPopupMenu& menu, ReloadStep reload);
    ~ToolbarTypeButton();
    ToolbarTypeButton(const ToolbarTypeButton&) = delete;
    ToolbarTypeButton& operator=(const ToolbarTypeButton&) = delete;

    // The text for the browser's filters: the selected playlist's name; the
    // single selected type, or "ALL TYPES" when nothing narrows the results;
    // "FILTER" otherwise.
    void UpdateText();
    std::string ComputeText() const;

    // Main toolbar: the types menu of the preset popup menu. A pick inside the
    // "ALL TYPES" group resets the filters, a pick under a type filters by that
    // type, a pick under "FILTER" keeps the filters; the chosen preset is then
    // selected in the browser and handed to the reload step.
    void ShowMainMenu();
    // Simple toolbar: "ALL", the banks and the types of the host product.
    void ShowSimpleMenu();

    int32_t GetFilterMode() const { return mFilterMode; }
    Button& GetButton() const { return mButton; }

  private:
    void OnMainMenuChosen(int result);
    void OnSimpleMenuChosen(int result, const std::vector<std::string>& banks, const std::vector<std::string>& types);
    void SetButtonText(const std::string& text);
    PresetBrowserController* RequireController(const char* operation) const;

    Button& mButton;
    juce::Component::SafePointer<PresetBrowser> mBrowser;
    PresetBrowserController* mController;
    PresetPopupMenu& mMenu;
    ReloadStep mReload;
    int32_t mFilterMode = kAllPresets;
    LifeToken mLife;
};

} // namespace Norvane::JuceNorvaneLib
