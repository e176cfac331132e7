#pragma once
// The toolbar widget that manages the named MIDI configurations of the
// controller's assignment model: a click on its child button
// "Toolbar_MidiConfig_MidiMenu" opens a menu to save the current assignments
// under a name (the skin's "MidiSavePopup", confirmed in its "MessagePopup"),
// delete the current configuration, import configurations from a file,
// export the current one, and switch between the saved ones. Every change is
// announced with the refresh record on "ParamIdMidiAssignmentChanged".
// Menus and choosers answer through the presenter, after the request has
// returned; an answer that arrives once the widget is gone does nothing.
// Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <string>

namespace Norvane::JuceNorvaneLib {

class Button;
class IMidiAssignmentManager;
class MessagePopup;
class TextBox;

namespace DeclarativeUI {
class UIBuilder;
}

class NorvaneToolbarMidiConfig : public DeclarativeUI::SmartComponent,
                                 public DeclarativeUI::IViewControlled,
                                 public DeclarativeUI::ISmartComponentListener {
  public:
    enum MenuId { kSaveId = 1, kDeleteId = 2, kImportId = 3, kExportId = 4, kFirstConfigId = 5 };

    NorvaneToolbarMidiConfig(const std::string& name, IMidiAssignmentManager* manager, const std::string& extension,
                             DeclarativeUI::IParameterControllerGenerator* generator, uint32_t paramId);
    ~NorvaneToolbarMidiConfig() override;

    // Reads "extension" (skin constants resolved).
    static NorvaneToolbarMidiConfig* Create(const std::string& name, IMidiAssignmentManager* manager,
                                            DeclarativeUI::XmlNode* node, DeclarativeUI::UIBuilder& builder);

    void UpdateAfterChildrenLoading() override;
    // Throws std::runtime_error when the skin lacks "MidiSavePopup" or "MessagePopup".
    void InitAfterAllGUILoaded(DeclarativeUI::SmartComponent* root) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void UpdateViewFromModel(int32_t) override {}

    // The menu of the current state of the model.
    juce::PopupMenu BuildMenu() const;
    void ShowMenu();
    void OnMenuResult(int id);
    // The save popup's OK: name checks, then the store.
    void SaveCurrentConfig();
    bool SaveCurrentConfigAs();
    bool DeleteCurrentConfig();
    // The refresh record on the assignment-changed parameter.
    void NotifyAssignmentsChanged();

    // "*.<extension>", "*" without one.
    std::string FilePattern() const;
    // The home folder with a trailing separator, where the export chooser starts.
    static std::string ExportStartFolder();

    Button* GetMenuButton() const { return mMenuButton; }
    DeclarativeUI::SmartComponent* GetSavePopup() const { return mSavePopup; }
    Button* GetSaveOkButton() const { return mSaveOkButton; }
    Button* GetSaveCancelButton() const { return mSaveCancelButton; }
    TextBox* GetNameEditor() const { return mNameEditor; }

  private:
    void AskInMessagePopup(const std::string& title, const std::string& message, const std::string& okText,
                           std::function<bool()> onOk, bool withCancel);

    std::string mExtension;
    IMidiAssignmentManager* mManager;
    Button* mMenuButton = nullptr;
    DeclarativeUI::SmartComponent* mSavePopup = nullptr;
    Button* mSaveCancelButton = nullptr;
    Button* mSaveOkButton = nullptr;
    TextBox* mNameEditor = nullptr;
    MessagePopup* mMessagePopup = nullptr;
};

} // namespace Norvane::JuceNorvaneLib
