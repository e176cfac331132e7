#pragma once
// The skin's combo box ("combobox"): shows the item of a discrete parameter
// and lets the user pick another from a drop-down list.
//
// Two index spaces: the parameter's item index p (0 .. n - 1, value v = p /
// (n - 1)) and the display index d, the position of an item in the list as
// shown (top-level rows first, then the rows of each sub-menu in declaration
// order). "display-order" ("2_0_1") chooses which items the top level shows
// and in which order; "submenu" children group further items under a title.
// Two tables map one space to the other; -1 marks an item without a row or a
// row without an item.
//
// Signal: "SwitchIdx" (int p) after every shown text. Slots: "SetNextItem",
// "SetPreviousItem" (wrap around the display rows), "SwitchToIdx" (int p),
// "SetItemDisabled" (int d, int disabled).
//
// A press goes first to the parameter layer (MIDI learn); a press it does not
// take opens the list through the interface's presenter, which answers
// later: the choice is written in its completion, when the box still lives.
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
struct ParametersAttributes;
} // namespace DeclarativeUI

// One row of a list drawn with icons: a smart component the list shows in
// place of a plain entry; the row of the shown item is active.
class ComboboxIconItem : public DeclarativeUI::SmartComponent {
  public:
    explicit ComboboxIconItem(const std::string& name) : SmartComponent(name) {}

    bool mActive = false;
};

struct ComboboxSubMenu {
    std::string mTitle;
    // Display indices of the sub-menu's rows, in its "display-order".
    std::vector<int32_t> mDisplayIndices;
    bool mEnabled = true;
};

class Combobox : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled {
  public:
    // Throws CException for a parameter without item texts.
    Combobox(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
             const std::vector<uint32_t>& paramIds);
    ~Combobox() override;

    // Element "combobox". Throws CException on a skin error (and the standard
    // integer conversion's exceptions for a token of "display-order" that is
    // not a number).
    static Combobox* Create(DeclarativeUI::XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder);

    void UpdateViewFromModel(int32_t paramId) override;
    // Shows the text of the parameter's current item; both arguments are
    // ignored, the parameter is read.
    virtual void UpdateTextValue(int32_t displayIndex = -1, int32_t paramIndex = -1);

    void mouseDown(const juce::MouseEvent& event) override;
    void PaintComponent(juce::Graphics& g) override;
    void UpdateAfterChildrenLoading() override;

    // Every table entry back to identity (n rows shown).
    void ResetDisplayOrder();
    // "2_0_1": the top-level rows. Throws CException for more tokens than
    // items and for an index outside the items.
    void SetDisplayOrder(const std::string& text);
    // A sub-menu whose rows follow the rows defined so far.
    void AddSubMenu(const std::string& title, const std::string& text);

    // The item of the shown row: -1 for no row (or an invalid one, logged).
    int32_t GetParamIdxDisplayed();
    // Writes item p (clamped to the items) to every active binding.
    void SetParamFromIndex(int32_t paramIndex);
    // Writes the item of row mDisplayValue; nothing for a row without item.
    void ApplyDisplayValue();

    void SetNextItem();
    void SetPreviousItem();
    // Bit d of the disabled rows; ignored outside the items.
    void SetItemDisabled(int32_t displayIndex, int32_t disabled);

    int32_t GetDisplayValue() const { return mDisplayValue; }
    void SetDisplayValue(int32_t displayIndex) { mDisplayValue = displayIndex; }
    const std::vector<int32_t>& GetParamToDisplay() const { return mParamToDisplay; }
    const std::vector<int32_t>& GetDisplayToParam() const { return mDisplayToParam; }
    uint32_t GetDisplayCount() const { return mDisplayCount; }
    size_t GetNbItemsShown() const { return mNbItemsShown; }
    const std::vector<ComboboxSubMenu>& GetSubMenus() const { return mSubMenus; }
    bool IsItemDisabled(int32_t displayIndex) const;
    float GetItemHeightRatio() const { return mItemHeightRatio; }
    // The icon rows of the list shown last; kept until the next list or the box goes.
    const std::vector<std::unique_ptr<ComboboxIconItem>>& GetIconRows() const { return mIconRows; }

    // Skin attributes.
    int32_t mNbCharMax = -1;
    bool mHeader = true;
    bool mUsesIcon = false;
    juce::Colour mBgActiveColour = NoColour;
    int32_t mItemHeight = -1;
    std::string mDefaultText;
    std::string mHeaderName;
    bool mShowPopup = true;

  protected:
    // The ids a box binds: the element's parameter list, else its one parameter.
    static std::vector<uint32_t> ParamIdsOf(const DeclarativeUI::ParametersAttributes& params);
    // The press test shared with the custom box: the parameter layer first,
    // then enabled, a defined parameter with items. False when the press is
    // not the box's (logged unless the parameter layer took it).
    bool AcceptsPress(const juce::MouseEvent& event);
    // The parameter's item count.
    int32_t ItemCount();

    int32_t mDisplayValue = 0;
    std::vector<bool> mDisabledItems;

  private:
    void ShowList();
    void OnListResult(int result, const std::vector<int32_t>& displayOfResult);
    juce::PopupMenu BuildList(std::vector<int32_t>& displayOfResult);
    void AddListItem(juce::PopupMenu& menu, int32_t displayIndex, const std::vector<std::string>& texts,
                     std::vector<int32_t>& displayOfResult);
    void AddIconRow(juce::PopupMenu& menu, int32_t displayIndex, const std::string& text,
                    std::vector<int32_t>& displayOfResult);
    // The tokens of a display-order text; throws when there are more than
    // the items.
    std::vector<std::string> SplitDisplayOrder(const std::string& text, const char* location);
    void ThrowOutOfOrder(const std::string& text, int64_t index, const char* location) const;
    void EmitValueChanged(float value);

    std::vector<int32_t> mParamToDisplay;
    std::vector<int32_t> mDisplayToParam;
    uint32_t mDisplayCount = 0;
    size_t mNbItemsShown = 0;
    float mItemHeightRatio = 1.0f;
    std::vector<ComboboxSubMenu> mSubMenus;
    std::vector<std::unique_ptr<ComboboxIconItem>> mIconRows;
    DeclarativeUI::Signal<void(int)> mSwitchIdx;
};

} // namespace Norvane::JuceNorvaneLib
