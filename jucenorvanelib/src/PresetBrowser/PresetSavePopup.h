#pragma once
// The overlay in which the user names a preset before it is saved
// ("preset-save-popup"): name, author, pack, type, comment and
// characteristics. It checks the entries, asks in the interface's
// "MessagePopup" before overwriting a preset the database already holds, and
// hands the finished identifier to the listener that opened it.
//
// Required children: "Save Preset Name Editor", "Save Author Name Editor",
// "Save Comment Name Editor" (text boxes), "Save Pack Selector", "Save Type
// Selector" (browser comboboxes), "Save Viewer Characteristics" (an editable
// filled list), "Save Buttons Cancel", "Save Buttons Ok" and
// "Toolbar_Save_Title" (buttons). Message thread only.
#include "Preset/PresetData.h"
#include "widgets/ATopLevelComponent.h"

#include <string>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

class BrowserCombobox;
class Button;
class EditableSmartFilledComponent;
class IPresetManager;
class MessagePopup;
class TextBox;

// Whoever opens the save popup: told the confirmed identifier, and that the
// popup closed (after a save as after a cancel).
class SavePopupListener {
  public:
    virtual ~SavePopupListener() = default;
    virtual void PopupSaveOk(const PresetDataId& id) = 0;
    virtual void PopupClosed() {}
};

class PresetSavePopup : public ATopLevelComponent {
  public:
    static constexpr const char* kReservedName = "New Multi";
    static constexpr const char* kReservedPack = "factory";

    // presetManager: not owned. Without one (a skin built without the preset
    // side) the popup shows but refuses every save with an error record.
    PresetSavePopup(const std::string& name, IPresetManager* presetManager, bool darkening);
    ~PresetSavePopup() override;

    // Throws CException on a malformed "darkening-parent".
    static DeclarativeUI::SmartComponent* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                                 DeclarativeUI::UIBuilder& builder);

    // Throws CException "Missing mandatory button in PresetSavePopup".
    void UpdateAfterChildrenLoading() override;
    // Throws std::runtime_error without the interface's "MessagePopup".
    void InitAfterAllGUILoaded(DeclarativeUI::SmartComponent* rootView) override;

    // Fills the fields for a save of id on slot (0: the whole preset); the
    // caller opens the popup next. listener: not owned, may be null.
    void Prepare(const PresetDataId& id, SavePopupListener* listener, int32_t slot);
    // The Ok action: a refused entry is shown in the message popup and the
    // popup stays open.
    void Validate();
    PresetDataId BuildPresetId() const;
    // Opens the overlay; after a Prepare the name field takes the keys (the
    // overlay's own open takes them first).
    void Open(const std::string& unused) override;
    void Close(const std::string& unused) override;
    void ShowMessage(const std::string& subject, const std::string& title, const std::string& text);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentTextValidated(DeclarativeUI::SmartComponent* component, bool validated) override;

    const PresetDataId& GetStoredId() const { return mStoredId; }
    TextBox* GetNameEditor() const { return mNameEditor; }
    TextBox* GetAuthorEditor() const { return mAuthorEditor; }
    TextBox* GetCommentEditor() const { return mCommentEditor; }
    BrowserCombobox* GetPackSelector() const { return mPackSelector; }
    BrowserCombobox* GetTypeSelector() const { return mTypeSelector; }
    EditableSmartFilledComponent* GetCharacteristics() const { return mCharacteristics; }
    Button* GetCancelButton() const { return mCancelButton; }
    Button* GetOkButton() const { return mOkButton; }
    Button* GetTitle() const { return mTitle; }

  private:
    // The refusal of the entries as shown to the user; false when they pass.
    bool RefuseEntries();
    void ConfirmOverwrite();
    std::string PartName(int32_t slot) const;

    bool IsSoundDesignMode() const;

    IPresetManager* mPresetManager;
    SavePopupListener* mListener = nullptr;
    PresetDataId mStoredId;
    bool mEditNameOnOpen = false;
    MessagePopup* mMessagePopup = nullptr;

    TextBox* mNameEditor = nullptr;
    TextBox* mAuthorEditor = nullptr;
    TextBox* mCommentEditor = nullptr;
    BrowserCombobox* mPackSelector = nullptr;
    BrowserCombobox* mTypeSelector = nullptr;
    EditableSmartFilledComponent* mCharacteristics = nullptr;
    Button* mCancelButton = nullptr;
    Button* mOkButton = nullptr;
    Button* mTitle = nullptr;
};

} // namespace Norvane::JuceNorvaneLib
