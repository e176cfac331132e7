#pragma once
// The local preset combo box: shows the name of the local preset loaded into
// its target block and, on a press, a menu of the factory and user presets of
// its LocalPresetManager (folder headers, a separator between the two lists,
// Save and Save As at the end when asked). Choosing a row loads it; a press
// on the delete mark at the right of a user row asks, through the message
// popup, whether to remove it; Save overwrites the current user preset; Save
// As opens the skin's save popup, whose OK saves under the typed name.
//
// The skin must hold "LocalPresetSavePopup" (with "Save LocalPreset Name
// Editor", "LocalPreset Save Buttons Ok" and "LocalPreset Save Buttons
// Cancel") and "MessagePopup". The menu goes through the presenter: its
// answer arrives after the press, and is dropped when the combo box has gone.
//
// The controlled variant takes its target block from a discrete parameter.
// Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "actions/LocalPresetManager.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

class Button;
class MessagePopup;
class TextBox;
struct LocalPresetPopupMenu;

// One row of the menu; its component name is the text it shows.
class LocalPresetPopupItem : public DeclarativeUI::SmartComponent {
  public:
    LocalPresetPopupItem(const std::string& text, bool deletable);
    ~LocalPresetPopupItem() override;

    // A press on the right 15 % of a deletable row asks to delete it.
    void mouseDown(const juce::MouseEvent& event) override;
    void PaintComponent(juce::Graphics& g) override;

    bool IsHighlightedInMenu() const;

    bool mDeletable;
    bool mCurrent = false;
    juce::Colour mHighlightTextColour{0};
    LocalPresetPopupMenu* mOwner = nullptr;
    juce::Font mIconFont;
};

// The menu and its rows, alive while the menu is shown.
struct LocalPresetPopupMenu {
    // The row, owned here, with the menu's look; a click on it chooses id.
    void AddItem(int id, const std::string& text, bool deletable, bool current);
    void ApplyLook(LocalPresetPopupItem& item) const;

    juce::PopupMenu mMenu;
    std::vector<std::unique_ptr<LocalPresetPopupItem>> mItems;
    bool mDeleteRequested = false;
    juce::Font mFont;
    juce::Colour mHighlightedBackgroundColour{0};
    juce::Colour mTextColour{0xffffffff};
    juce::Colour mHighlightedTextColour{0xffffffff};
    int mItemHeight = 1;
    int mItemWidth = 1;
};

class LocalPresetComboboxBrowser : public DeclarativeUI::SmartComponent,
                                   public DeclarativeUI::ISmartComponentListener,
                                   public LocalPresetManager::GuiHandler {
  public:
    static constexpr const char* kSavePopupName = "LocalPresetSavePopup";
    static constexpr const char* kNameEditorName = "Save LocalPreset Name Editor";
    static constexpr const char* kOkButtonName = "LocalPreset Save Buttons Ok";
    static constexpr const char* kCancelButtonName = "LocalPreset Save Buttons Cancel";
    static constexpr const char* kMessagePopupName = "MessagePopup";
    // Ids of Save and Save As when they are not shown.
    static constexpr int kNoEntry = 2147483647;

    explicit LocalPresetComboboxBrowser(const std::string& name);
    ~LocalPresetComboboxBrowser() override;

    // Element "localpresetcombobrowser".
    static LocalPresetComboboxBrowser* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                              DeclarativeUI::UIBuilder& builder);
    // Throws CException on a malformed colour, number or switch.
    void ReadAttributes(const DeclarativeUI::XmlNode* node, DeclarativeUI::UIBuilder& builder);

    void mouseDown(const juce::MouseEvent& event) override;
    void UpdateAfterChildrenLoading() override;
    // Throws when no manager is linked or a required popup is missing.
    void InitAfterAllGUILoaded(DeclarativeUI::SmartComponent* root) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void OnPresetNameChanged(size_t block, const std::string& name) override;

    // Slot "UnselectPreset": no preset is current and none is named for the target.
    void UnselectPreset();

    // The menu as a press shows it, after a scan of the folders.
    std::unique_ptr<LocalPresetPopupMenu> MakeMenu();
    // Fills the record's menu; gives the ids of Save and Save As (kNoEntry when not shown).
    void BuildMenu(LocalPresetPopupMenu& menu, int& saveId, int& saveAsId);
    // What the menu's answer r does (0: dismissed).
    void OnMenuResult(int result, const LocalPresetPopupMenu& menu, int saveId, int saveAsId);
    bool SaveLocalPreset(const std::string& name, bool refuseExisting);
    // The confirmed deletion of the pending preset; the request is used once.
    // The message popup's Ok runs it once the popup has closed, so that an
    // error can take the popup.
    bool DeletePendingPreset();
    void ShowLastError();
    void UpdateShownText();

    const std::string& GetShownText() const { return mShownText; }
    int GetCurrentIndex() const { return mCurrentIndex; }
    int GetPendingDeleteIndex() const { return mPendingDeleteIndex; }
    bool IsSaveAsPending() const { return mSaveAsPending; }
    size_t GetTarget() const { return mTarget; }
    const std::string& GetNoneText() const { return mNoneText; }
    bool ShowsPresetName() const { return mShowPresetName; }
    bool ShowsSaveEntries() const { return mShowSave; }
    const std::string& GetMenuHeader() const { return mMenuHeader; }

  protected:
    LocalPresetManager* Manager() const { return GetLocalPresetManager(); }
    size_t FactoryCount() const;
    void ShowText(const std::string& text);

    size_t mTarget = 0;

  private:
    std::string mShownText;
    int mCurrentIndex = -1;
    float mItemHeightFactor = 1.0f;
    juce::Colour mHighlightedTextColourOverride{0};
    juce::Colour mHighlightedBackgroundColourOverride{0};
    std::string mMenuHeader;
    bool mShowPresetName = false;
    bool mShowSave = false;
    std::string mNoneText = "None";
    float mItemFontSize = -1.0f;
    WatchedPointer<DeclarativeUI::SmartComponent> mSavePopup;
    WatchedPointer<Button> mCancelButton;
    WatchedPointer<Button> mOkButton;
    WatchedPointer<TextBox> mNameEditor;
    WatchedPointer<MessagePopup> mMessagePopup;
    int mPendingDeleteIndex = -1;
    bool mSaveAsPending = false;
};

// Its target is the discrete index of its parameter minus "target-id-offset"
// (0 below 1).
class LocalPresetComboboxBrowserControlled : public LocalPresetComboboxBrowser, public DeclarativeUI::IViewControlled {
  public:
    // Throws CException unless the parameter is discrete.
    LocalPresetComboboxBrowserControlled(const std::string& name,
                                         DeclarativeUI::IParameterControllerGenerator* generator,
                                         const std::vector<uint32_t>& paramIds);
    ~LocalPresetComboboxBrowserControlled() override;

    // Element "localpresetcombobrowser_controlled".
    static LocalPresetComboboxBrowserControlled* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                                        DeclarativeUI::UIBuilder& builder);

    // Starts on the block its parameter holds.
    void InitAfterAllGUILoaded(DeclarativeUI::SmartComponent* root) override;
    void UpdateViewFromModel(int32_t paramId) override;

    void SetTargetOffset(int32_t offset) { mTargetOffset = offset; }
    int32_t GetTargetOffset() const { return mTargetOffset; }

  private:
    void ReadTarget();

    int32_t mTargetOffset = 0;
};

} // namespace Norvane::JuceNorvaneLib
