#pragma once
// The type or pack chooser of the save popup and the information panel
// ("browsercombobox", "item-type" "Types" or "Packs"): a text box where a
// name can be typed and a button that opens a menu of the names the preset
// database holds. A typed name that is in no item is a new type or pack,
// which the browser controller creates when the preset is saved.
//
// Children: a TextBox whose name contains "text" and a Button whose name
// contains "button". Slots "SetEllipsis" and "SetNoEllipsis" move the border
// between them when the box shortens its text.
//
// Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"

#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

class Button;
class PresetBrowserController;
class TextBox;

class BrowserCombobox : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener {
  public:
    enum class Kind { kNone, kTypes, kPacks };

    // controller: not owned; without one the menus stay empty.
    BrowserCombobox(const std::string& name, Kind kind, PresetBrowserController* controller);
    ~BrowserCombobox() override;

    // Throws CException on a skin error.
    static DeclarativeUI::SmartComponent* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                                 DeclarativeUI::UIBuilder& builder);

    // Throws std::runtime_error for a "text" child that is no text box or a
    // "button" child that is no button.
    void UpdateAfterChildrenLoading() override;
    void enablementChanged() override;
    // A new size places the children by the skin's proportions; the text box
    // of a disabled box then takes the hidden button's place again.
    void ResizeSmartComponent() override;

    // The text in the box's editor.
    const std::string& GetText() const override;
    // The selected position when its item is the text, else the position of
    // the item that is the text, else 0.
    int GetSelectedIndex() const;
    void RefreshItems();
    void RefreshMenuItems();
    void SetText(const std::string& text) override;
    void SetCategory(int category) { mCategory = category; }
    // Opens the menu of the items through the presenter.
    void ShowMenu();

    void SetEllipsis();
    void SetNoEllipsis();

    const std::vector<std::string>& GetItems() const { return mItems; }
    Kind GetKind() const { return mKind; }
    TextBox* GetTextBox() const { return mTextBox; }
    Button* GetButton() const { return mButton; }

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDoubleClicked(DeclarativeUI::SmartComponent* component,
                                       const juce::MouseEvent& event) override;
    void onSmartComponentTextValidated(DeclarativeUI::SmartComponent* component, bool validated) override;

  private:
    void MenuChosen(int result);
    void MoveBorder(int textWidthChange);

    Kind mKind;
    PresetBrowserController* mController;
    TextBox* mTextBox = nullptr;
    Button* mButton = nullptr;
    int mCategory = 0;
    std::vector<std::string> mItems;
    int mSelectedIndex = -1;
    bool mEllipsized = false;
    mutable std::string mTextRead;
};

} // namespace Norvane::JuceNorvaneLib
