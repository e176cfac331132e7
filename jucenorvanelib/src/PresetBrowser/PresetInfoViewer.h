#pragma once
// The browser screen's information panel ("preset-viewer"): the record of the
// presets selected in the result list, or of the loaded preset when nothing
// is selected, with editors for name, sound designer, comment, type, bank,
// favourite and characteristics, the playlists holding the preset, and the
// deletion of the selection after confirmation. Only user presets may be
// edited, or every preset in sound-design mode. The record lives in the
// browser controller's edit state; the selection and the refresh come from
// the browser panel "Smart_preset_browser".
//
// Signals "Save" and "SaveAs". Slots "component-event" (text, int),
// "UpdatePresetInfo", "SavePreset" (int), "delete-preset" (int).
// Sound-design shortcuts: q edits, z applies, d loads the next preset.
// Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Preset/IPresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"

#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class BrowserCombobox;
class Button;
class MessagePopup;
class PresetBrowser;
class SmartFilledComponent;
class TextBox;

namespace DeclarativeUI {
class UIBuilder;
}

class PresetInfoViewer : public DeclarativeUI::SmartComponent,
                         public DeclarativeUI::ISmartComponentListener,
                         public IPresetManager::IListener {
  public:
    static constexpr const char* kMultipleSelection = "Multiple Selection";
    static constexpr const char* kBrowserName = "Smart_preset_browser";

    PresetInfoViewer(const std::string& name, IPresetManager& presetManager, PresetBrowserController& controller);
    ~PresetInfoViewer() override;

    // Throws CException without a preset manager that has a browser controller.
    static DeclarativeUI::SmartComponent* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                                 DeclarativeUI::UIBuilder& builder);

    // Missing children throw std::runtime_error.
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(DeclarativeUI::SmartComponent* rootView) override;
    void InitAsynchronouslyAtTheEnd() override;

    void LoadInfo();
    void ShowInfo(const SPresetEditInfo& record);
    void UpdateEditors();
    void ApplyChanges();
    void SavePreset(int flag);
    void DeletePresets(int flag);
    void ShowNewMulti();
    bool CheckNewMulti();
    bool IsEditable() const;

    // IPresetManager::IListener
    void PresetChanged() override;
    void PresetIdChanged(const PresetDataId& id, int32_t slot, int32_t child) override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentTextValidated(DeclarativeUI::SmartComponent* component, bool validated) override;
    bool keyPressed(const juce::KeyPress& key) override;

    const SPresetEditInfo& GetRecord() const { return mRecord; }
    bool IsNewMultiShown() const { return mNewMultiShown; }
    bool IsEditing() const { return mEditing; }
    TextBox* GetNameEditor() const { return mNameEditor; }
    TextBox* GetDesignerEditor() const { return mDesignerEditor; }
    TextBox* GetCommentEditor() const { return mCommentEditor; }
    BrowserCombobox* GetTypeSelector() const { return mTypeSelector; }
    BrowserCombobox* GetPackSelector() const { return mPackSelector; }
    Button* GetFavoriteButton() const { return mFavoriteButton; }
    Button* GetSaveButton() const { return mSaveButton; }
    Button* GetDeleteButton() const { return mDeleteButton; }
    SmartFilledComponent* GetCharacteristicsList() const { return mCharacteristics; }

  private:
    std::vector<int32_t> SelectedRows() const;
    void ShowCharacteristics(bool refill);
    void UpdateButtons(bool editable);
    void StopEditingAndRefresh();
    void ShowPlaylists(const SPresetEditInfo& record);
    void DeleteSelection();
    void ReselectKeys(const std::vector<std::string>& keys);
    void EmitName(const std::string& name);
    bool HasFactoryPreset() const { return mRecord.mIncludesFactoryPack; }
    void PopupMessage(const std::string& title, const std::string& text, bool withCancel, std::function<void()> onOk);

    IPresetManager& mPresetManager;
    PresetBrowserController& mController;
    PresetBrowser* mBrowser = nullptr;
    MessagePopup* mMessagePopup = nullptr;
    SPresetEditInfo mRecord;
    std::vector<std::string> mRecordCharacteristics;
    int32_t mInstrumentId = 0;
    bool mEditing = false;
    bool mNewMultiShown = false;

    SmartFilledComponent* mCharacteristics = nullptr;
    TextBox* mCommentEditor = nullptr;
    TextBox* mNameEditor = nullptr;
    TextBox* mDesignerEditor = nullptr;
    BrowserCombobox* mTypeSelector = nullptr;
    BrowserCombobox* mPackSelector = nullptr;
    Button* mFavoriteButton = nullptr;
    Button* mSaveButton = nullptr;
    Button* mDeleteButton = nullptr;
    SmartFilledComponent* mPlaylistsViewer = nullptr;
    std::vector<DeclarativeUI::SmartComponent*> mListened;

    DeclarativeUI::Signal<void()> mSave;
    DeclarativeUI::Signal<void()> mSaveAs;
};

} // namespace Norvane::JuceNorvaneLib
