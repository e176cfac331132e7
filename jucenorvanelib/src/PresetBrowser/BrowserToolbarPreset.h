#pragma once
// The bar above the preset browser ("browser_toolbar_preset") and above each
// slot's instrument screen: the current preset's name, previous and next over
// the browser's results, loads through the preset manager's loader with the
// refusals shown in the "MessagePopup", the save flows (a direct save, the
// save popup, the slot copy through a temporary file) and the preset-name
// popup with its optional "Delete current". It tells the rest of the interface
// about names and loading phases through named signals and takes requests
// through named slots that skins connect.
//
// The main toolbar (builder slot 0) needs the children "Toolbar_Preset_Type",
// "Toolbar_Preset_Preset", "Toolbar_Settings_Button", "Toolbar_Preset_Previous"
// and "Toolbar_Preset_Next" (buttons; "Toolbar_Preset_ShowLegacy" is optional)
// and, once the whole interface is built, "Smart_preset_browser",
// "PresetSavePopup" and "MessagePopup". Slot toolbars have none of them and
// skip every step that needs one.
//
// "simple_browser_toolbar_preset" makes the variant whose type button opens a
// filter menu. Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Preset/IPresetManager.h"
#include "PresetBrowser/PresetPopupMenu.h"
#include "PresetBrowser/PresetSavePopup.h"
#include "PresetBrowser/ToolbarSettingsMenu.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

class Button;
class ButtonControlled;
class MessagePopup;
class PresetBrowser;
class PresetBrowserController;
class ToolbarTypeButton;

// The skin attributes both toolbars read.
struct SToolbarAttributes {
    std::string mExtension;
    bool mInlineDelete = false;
    bool mShowPlaylistIO = true;
};

class BrowserToolbarPreset : public DeclarativeUI::SmartComponent,
                             public DeclarativeUI::ISmartComponentListener,
                             public IPresetManager::IListener,
                             public SavePopupListener,
                             public ToolbarSettingsMenu::Host,
                             public juce::Timer {
  public:
    static constexpr int kReloadDelayMs = 150;
    static constexpr const char* kTypeButton = "Toolbar_Preset_Type";
    static constexpr const char* kPresetButton = "Toolbar_Preset_Preset";
    static constexpr const char* kSettingsButton = "Toolbar_Settings_Button";
    static constexpr const char* kPreviousButton = "Toolbar_Preset_Previous";
    static constexpr const char* kNextButton = "Toolbar_Preset_Next";
    static constexpr const char* kShowLegacyButton = "Toolbar_Preset_ShowLegacy";
    static constexpr const char* kTmpFolder = "tmp";
    static constexpr const char* kNewMulti = "New Multi";
    static constexpr const char* kDeleteCurrent = "Delete current";
    static constexpr int kDeleteCurrentId = -1;
    static constexpr int kNothingAsked = -1;

    BrowserToolbarPreset(const std::string& name, IPresetManager& presetManager, int32_t builderSlot,
                         DeclarativeUI::UIBuilder& builder, const SToolbarAttributes& attributes);
    ~BrowserToolbarPreset() override;

    // Both elements; CException without a preset manager or on a malformed attribute.
    static DeclarativeUI::SmartComponent* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                                 DeclarativeUI::UIBuilder& builder, bool simple);
    static SToolbarAttributes ReadAttributes(DeclarativeUI::XmlNode* node, DeclarativeUI::UIBuilder& builder);

    // The type button's action: the types menu of the preset popup menu.
    virtual void ShowTypeMenu();
    // The settings button switched on.
    virtual void ShowSettingsMenu();
    // The type button's text after the browser's results changed.
    virtual void UpdateTypeButtonText();

    // Throws CException "Missing at least one mandatory button" (and the
    // connection and menu-image texts).
    void UpdateAfterChildrenLoading() override;
    // Throws std::runtime_error without the browser, the save popup or the message popup.
    void InitAfterAllGUILoaded(DeclarativeUI::SmartComponent* rootView) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;

    // IPresetManager::IListener
    void PresetChanged() override { OnCurrentPresetChanged(); }
    void PresetIdChanged(const PresetDataId& id, int32_t slot, int32_t child) override
    {
        OnCurrentPresetModified(id, slot, child);
    }
    void OnPresetManagerChanged();
    void OnCurrentPresetChanged();
    void OnCurrentPresetModified(const PresetDataId& id, int32_t slot, int32_t child);

    // SavePopupListener
    void PopupSaveOk(const PresetDataId& id) override;
    void PopupClosed() override;

    // ------------------------------------------------------------ loading
    void GetNext(double value);
    void GetPrevious(double value);
    // The reload step of previous and next: the browser controller's selected
    // preset is shown and loaded once no other step came for 150 ms.
    void StartReload(const std::string& path);
    // The loader's result (kNothingAsked for slot 0 without a path); refusals
    // are shown while the toolbar is visible.
    int LoadPreset(int32_t slot, const std::string& path, bool checkAgainstFileSystem);
    void NewPresetToLoad(const std::string& path, int32_t slot);
    void ConvertSingleToMultiUsingSlots();
    void ConvertMultiToSingleRemovingSlot(int32_t slot);
    void SetHotswappedSlot(int32_t slot);
    void UpdateNames();

    // ------------------------------------------------------------ save, copy, delete
    void Save(bool saveAs, int32_t slot);
    void CopySlot(int32_t slot);
    void ShowPresetNamePopup();
    // The preset-name popup's answer (a row number from 1, kDeleteCurrentId, 0 dismissed).
    void ApplyPresetNameChoice(int result);
    void DeleteCurrentPreset();
    // Which identifier and slot a save of requestedSlot takes from the current preset.
    static void FindIdentifierToSave(const PresetData& current, int32_t requestedSlot, PresetDataId& id, int32_t& slot);
    // The preset data that a save of the confirmed identifier on slot writes.
    // std::out_of_range for a slot outside the slot list.
    static PresetData AssemblePresetToSave(const PresetDataId& confirmed, const PresetData& current, int32_t slot,
                                           int32_t hostProductId);

    // ------------------------------------------------------------ ToolbarSettingsMenu::Host
    // The settings button: main toolbar only (slot toolbars open no menu).
    Button& GetSettingsButton() override { return *mSettingsButton; }
    // Null on slot toolbars, and before the whole interface is built.
    MessagePopup* GetMessagePopup() override { return mMessagePopup; }
    PresetBrowser* GetBrowser() override { return mBrowser; }
    IPresetManager& GetPresetManager() override { return mPresetManager; }
    std::vector<std::string> GetWindowSizeNames() const override;
    std::string GetCurrentWindowSize() const override;
    void SetResolution(const std::string& name) override;
    std::string GetExtension() const override { return mAttributes.mExtension; }
    bool ShowsPlaylistIO() const override { return mAttributes.mShowPlaylistIO; }
    bool IsAudioSettingsEnabled() const override { return mAudioSettingsEnabled; }
    Button* GetLegacyButton() override;
    void EmitSave() override { mSave(1); }
    void EmitOpenAudioSettings() override { mOpenAudioSettings(); }
    void EmitOpenAbout() override { mOpenAbout(); }
    void EmitImportSuccessful() override { mImportSuccessful(); }
    void SaveAs() override { Save(true, 0); }

    // ------------------------------------------------------------ state
    // Null when the preset manager has none.
    PresetBrowserController* GetBrowserController() const;
    DeclarativeUI::UIBuilder& GetBuilder() const { return mBuilder; }
    int32_t GetBuilderSlot() const { return mBuilderSlot; }
    bool IsMainToolbar() const { return mBuilderSlot == 0; }
    PresetSavePopup* GetSavePopup() const { return mSavePopup; }
    Button* GetTypeButton() const { return mTypeButton; }
    Button* GetPresetButton() const { return mPresetButton; }
    Button* FindSettingsButton() const { return mSettingsButton; }
    Button* GetPreviousButton() const { return mPreviousButton; }
    Button* GetNextButton() const { return mNextButton; }
    ButtonControlled* GetShowLegacyButton() const { return mShowLegacyButton; }
    PresetPopupMenu& GetPresetPopupMenu() { return mPresetPopupMenu; }
    const SToolbarAttributes& GetAttributes() const { return mAttributes; }
    bool IsInlineDelete() const { return mAttributes.mInlineDelete; }
    const std::string& GetSettingsImagePath() const { return mSettingsImagePath; }
    ToolbarSettingsMenu& GetSettingsMenu() { return *mSettingsMenu; }
    const std::string& GetReloadPath() const { return mReloadPath; }
    int32_t GetSaveSlot() const { return mSaveSlot; }
    int32_t GetCopyTargetSlot() const { return mCopyTargetSlot; }
    const std::string& GetTemporaryCopyName() const { return mTemporaryCopyName; }
    // The folder of the slot copy's temporary file.
    std::string GetTemporaryFolder() const;

  protected:
    void timerCallback() override;
    // Error title and text in the message popup, while the toolbar shows.
    void ShowError(const std::string& text);
    // The identifier this toolbar edits: its slot's on a slot toolbar.
    PresetDataId EditedPresetId() const;
    bool EditedPresetIsMulti() const;
    void SetHotSwapSlotEverywhere(uint32_t slot);
    void StopReloadTimer()
    {
        stopTimer();
        mReloadPending = false;
    }
    void RemoveTemporaryFolder();

    IPresetManager& mPresetManager;
    int32_t mBuilderSlot;
    DeclarativeUI::UIBuilder& mBuilder;
    SToolbarAttributes mAttributes;
    PresetPopupMenu mPresetPopupMenu;

    Button* mTypeButton = nullptr;
    Button* mPresetButton = nullptr;
    Button* mSettingsButton = nullptr;
    Button* mPreviousButton = nullptr;
    Button* mNextButton = nullptr;
    ButtonControlled* mShowLegacyButton = nullptr;
    PresetBrowser* mBrowser = nullptr;
    PresetSavePopup* mSavePopup = nullptr;
    MessagePopup* mMessagePopup = nullptr;

    std::string mReloadPath;
    int64_t mLastStepMs = 0;
    // A step within the wait after another: its load comes when the wait ends.
    bool mReloadPending = false;
    int32_t mSaveSlot = 0;
    int32_t mCopyTargetSlot = 0;
    std::string mTemporaryCopyName;
    bool mAudioSettingsEnabled = false;
    std::string mSettingsImagePath;
    std::unique_ptr<ToolbarSettingsMenu> mSettingsMenu;
    // The type button's text and menus; made once the browser is found (main toolbar).
    std::unique_ptr<ToolbarTypeButton> mTypeMenu;
    // The start signal chosen at the load, repeated by the stop signal.
    bool mLoadingMulti = false;
    // The question before leaving a modified preset is open; or it was
    // answered "Leave" and that step's load is under way.
    bool mAskingToLeave = false;
    bool mLeaving = false;

  private:
    // Logs which is missing.
    static bool IsMandatoryButtonsDefined(std::initializer_list<const Button*> buttons);
    void RegisterSignalsAndSlots();
    void DetachButtons();
    // False without a browser controller (logged) or while a hardware browse switch is down.
    bool IsSteppingAllowed() const;
    void Step(bool next, double value);
    // The step itself: the browser's next or previous row, loaded.
    void StepNow(bool next);
    // The edited preset has changes that are not saved.
    bool EditedPresetIsModified() const;
    // The question before a step leaves a modified preset: "Leave" steps, "Cancel" stays.
    void AskBeforeLeaving(bool next);
    // Next and previous are dimmed while there is nothing to step to that way.
    void UpdateStepButtons();

    DeclarativeUI::Signal<void()> mLoadPreset;
    DeclarativeUI::Signal<void()> mLoadPresetMulti;
    DeclarativeUI::Signal<void(const std::string&)> mChangeCurrentPresetName;
    DeclarativeUI::Signal<void(const std::string&)> mChangeCurrentPresetMultiName;
    DeclarativeUI::Signal<void(const std::string&)> mChangeCurrentInstrumentName;
    DeclarativeUI::Signal<void(const std::string&, int)> mSlotPresetNameChanged;
    DeclarativeUI::Signal<void(const std::string&, int)> mSlotInstrumentNameChanged;
    DeclarativeUI::Signal<void(int, int)> mSlotVariationChanged;
    DeclarativeUI::Signal<void(const std::string&, int)> mSlotVariationNameChanged;
    DeclarativeUI::Signal<void()> mStartLoadPreset;
    DeclarativeUI::Signal<void()> mStartLoadPresetMulti;
    DeclarativeUI::Signal<void()> mStopLoadPreset;
    DeclarativeUI::Signal<void()> mStopLoadPresetMulti;
    DeclarativeUI::Signal<void()> mStartLoadingOnAnotherInstrument;
    // The settings menu's.
    DeclarativeUI::Signal<void()> mOpenAudioSettings;
    DeclarativeUI::Signal<void()> mOpenAbout;
    DeclarativeUI::Signal<void()> mImportSuccessful;
    // Fired with 1 (true): the signal table has no boolean signature.
    DeclarativeUI::Signal<void(int)> mSave;
};

// The variant whose type button opens a filter menu of banks and types.
class SimpleBrowserToolbarPreset : public BrowserToolbarPreset {
  public:
    using BrowserToolbarPreset::BrowserToolbarPreset;

    void ShowTypeMenu() override;
    // ToolbarTypeButton::FilterMode: all presets until the menu chose otherwise.
    int32_t GetFilterMode() const;
};

} // namespace Norvane::JuceNorvaneLib
