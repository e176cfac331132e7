#pragma once
// One value button of a filter list: a filter item whose label is the
// value's whole name, and which a click may open for typing a new name. The
// filter lists reach their items only through this face; the playlists pane
// adds the item's delete and edit buttons and its count text.
#include "PresetBrowser/EditableButton.h"
#include "widgets/TextBox.h"

#include <string>

namespace Norvane::JuceNorvaneLib {

class FilterListItem : public FilterItem {
  public:
    explicit FilterListItem(const std::string& name) : FilterItem(name, false) {}

    // The value's whole name; the caption shows it.
    virtual void SetFullLabel(const std::string& label) { SetText(label); }
    const std::string& GetFullLabel() const { return GetText(); }
    void SetEditableOnClick(bool editable) { SetEditable(editable); }
    bool IsEditableOnClick() const { return IsEditable(); }
    // Rename editors accept at most maxLength characters, each one of allowed.
    void SetInputRestriction(size_t maxLength, const std::string& allowed)
    {
        mMaxLength = maxLength;
        GetTextBox().SetInputRestrictions(static_cast<int32_t>(maxLength > 0 ? maxLength : kBrowserLabelMaxLength),
                                          allowed);
    }
    size_t GetMaxLength() const { return mMaxLength; }
    // The backgrounds that the toggle state gives the item from now on.
    void SetStateBackgrounds(juce::Colour off, juce::Colour on)
    {
        mBackgroundOff = off;
        mBackgroundOn = on;
        mCustomBackgroundColours = true;
        mBgColour = mToggleState ? on : off;
    }

  private:
    size_t mMaxLength = 0;
};

} // namespace Norvane::JuceNorvaneLib
