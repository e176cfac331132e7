#pragma once
// The drop-down list of presets that opens from a preset name field: the
// presets of the database by pack and by type, the presets the browser shows
// now ("FILTER"), and the parts of multi presets. It remembers the current
// preset and part, so that its owner can step to the next or previous preset
// of the last built list without opening the menu.
//
// Not a widget: a member of the widgets that show it. Menus go through the
// interface's presenter; the choice arrives in a completion. Without a
// browser controller the menus and the stepping log an error and do nothing.
// Message thread only.
#include "DeclarativeUI/LifeToken.h"
#include "Preset/IPresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class PresetBrowserController;

// One selectable line of the last built menu. part: -1 for a preset of the
// browser's results, 0 for a plain preset, k for part k of a multi preset.
struct PresetMenuEntry {
    PresetDataId mId;
    int32_t mPartIndex = 0;
};

class PresetPopupMenu : public IPresetManager::IListener {
  public:
    enum Kind : int { kPackMenu = 0, kTypesMenu = 1 };
    static constexpr const char* kFilterMenu = "FILTER";
    static constexpr const char* kAllPacksMenu = "ALL PACKS";
    static constexpr const char* kAllTypesMenu = "ALL TYPES";

    // mode: 0 single presets (a multi preset opens its parts with
    // displayMultiChild), anything else every preset whole.
    PresetPopupMenu(IPresetManager& presetManager, int32_t mode, bool displayMultiChild);
    ~PresetPopupMenu() override;
    PresetPopupMenu(const PresetPopupMenu&) = delete;
    PresetPopupMenu& operator=(const PresetPopupMenu&) = delete;

    // Builds the menu of the kind; with show, hands it to the presenter and
    // answers 0 (the chosen id, or 0, reaches chosen once the menu closes);
    // without, answers -1.
    int ShowPopupMenu(int kind, bool show, std::function<void(int)> chosen = {});
    // Applies a menu answer: the entry of the id becomes current. Answers the
    // id, or 0 when dismissed or outside the entries.
    int ApplyMenuResult(int result);
    // Position in the entries of the new current entry, or the entries' count
    // when nothing changed.
    size_t SelectNextPreset();
    size_t SelectPreviousPreset();
    PresetMenuEntry GetSelectedEntry() const { return {mCurrentId, mCurrentPart}; }
    void ClearEntries() { mEntries.clear(); }

    // Parts of a multi preset of the instrument (0 for single-part ones).
    static int32_t PartCount(int32_t instrumentId);

    // IPresetManager::IListener: the current preset is set by the owner.
    void PresetChanged() override {}

    const std::vector<PresetMenuEntry>& GetEntries() const { return mEntries; }
    int32_t GetInstrumentId() const { return mInstrumentId; }
    int32_t GetModeFilter() const { return mModeFilter; }
    // The menu handed to the presenter last.
    const juce::PopupMenu& GetLastMenu() const { return mLastMenu; }

    PresetDataId mCurrentId;
    int32_t mCurrentPart = 0;
    bool mShowFilterMenu = true;
    size_t mAllTypesFirstIndex = 0;
    size_t mAllTypesCount = 0;
    juce::Component* mAnchorComponent = nullptr;

  private:
    PresetBrowserController* RequireController(const char* operation) const;
    void DeriveQueryScope();
    void BuildMenu(PresetBrowserController& controller, int kind, juce::PopupMenu& menu);
    bool AddPresetList(PresetBrowserController& controller, juce::PopupMenu& menu, const std::string& pack,
                       int32_t source, const std::string& type);
    bool AddFilterList(PresetBrowserController& controller, juce::PopupMenu& menu);
    bool BuildTypesMenu(PresetBrowserController& controller, juce::PopupMenu& menu, const std::string& pack,
                        int32_t source);
    void BuildPackMenu(PresetBrowserController& controller, juce::PopupMenu& menu);
    bool IsCurrent(const PresetDataId& id) const;
    // The pack menu's list when no menu was built yet; false without a controller.
    bool EnsureEntries();

    IPresetManager& mPresetManager;
    int32_t mMode;
    bool mDisplayMultiChild;
    int32_t mInstrumentId = 1;
    int32_t mModeFilter = 2;
    std::vector<PresetMenuEntry> mEntries;
    juce::PopupMenu mLastMenu;
    LifeToken mLife;
};

} // namespace Norvane::JuceNorvaneLib
