#pragma once
// A preset name field ("presetloader"): it shows the name of a preset and,
// pressed, opens the preset popup menu. It loads nothing itself: after a pick
// it shows the new name and fires "ComponentChanged" (its name) for whoever
// does the loading (the multi loader's part rows, a skin's own connection).
//
// Skin, read from the element itself (no predefined style, no constants):
// "mode" ("single", "multi" or "all"; anything else is "all"),
// "display-multi-child" and "display-preset-name" ("0" or "1", both "1" when
// absent; any other value stops the skin build).
//
// Signals: "PresetLoader_OpenPopup" (name) on a press, before the menu;
// "CurrentPresetNameHovered" (the current preset's name, with the part's label
// for a part of a multi preset; empty when the mouse leaves).
//
// Message thread only.
#include "DeclarativeUI/SmartComponent.h"
#include "PresetBrowser/PresetPopupMenu.h"

#include <string>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

class IPresetManager;

class PresetLoaderComponent : public DeclarativeUI::SmartComponent {
  public:
    enum Mode : int32_t { kSingle = 0, kMulti = 1, kAll = 2 };

    // presetManager: not owned, outlives the component.
    PresetLoaderComponent(const std::string& name, IPresetManager& presetManager, int32_t mode, bool displayMultiChild,
                          bool displayPresetName);
    ~PresetLoaderComponent() override;

    // Throws CException on a malformed boolean or without a preset manager.
    static DeclarativeUI::SmartComponent* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                                 DeclarativeUI::UIBuilder& builder);
    // "single" 0, "multi" 1, anything else 2 (case-sensitive).
    static int32_t ParseMode(const std::string& text);

    // The menu's current preset becomes id (its part is kept); with notify,
    // "ComponentChanged" fires when something is connected to it.
    void SetPreset(const PresetDataId& id, bool notify);
    // Appends the preset manager's modified marker unless the text ends with it.
    void ShowModifiedMarker();
    void ClearPreset();
    PresetMenuEntry GetSelectedEntry() const { return mMenu.GetSelectedEntry(); }
    // The name, and for a part of a multi preset one blank and the part's label.
    std::string HoverText() const;

    PresetPopupMenu& GetPopupMenu() { return mMenu; }
    int32_t GetMode() const { return mMode; }
    bool DisplaysPresetName() const { return mDisplayPresetName; }
    // Transparent white while enabled; the disabled colour over everything otherwise.
    juce::Colour GetOverlayColour() const { return mOverlayColour; }

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void enablementChanged() override;
    void PaintComponent(juce::Graphics& g) override;

  private:
    void ShowCurrentName();

    IPresetManager& mPresetManager;
    int32_t mMode;
    bool mDisplayPresetName;
    juce::Colour mOverlayColour = NoColour;
    PresetPopupMenu mMenu;
    DeclarativeUI::Signal<void(const std::string&)> mOpenPopupSignal;
    DeclarativeUI::Signal<void(const std::string&)> mHoveredSignal;
};

} // namespace Norvane::JuceNorvaneLib
