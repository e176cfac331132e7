#pragma once
// One value button of a filter list: a toggle button that keeps the value's
// whole name apart from the caption it shows, and whether a click opens it
// for typing a new name. The filter lists reach their items only through this
// face, so a richer item (rename in place, side text) can take its place.
#include "widgets/Button.h"

#include <string>

namespace Norvane::JuceNorvaneLib {

class FilterListItem : public Button {
  public:
    explicit FilterListItem(const std::string& name) : Button(name, true) {}

    // The value's whole name; the caption shows it.
    virtual void SetFullLabel(const std::string& label)
    {
        mFullLabel = label;
        SetText(label);
    }
    const std::string& GetFullLabel() const { return mFullLabel; }
    void SetEditableOnClick(bool editable) { mEditableOnClick = editable; }
    bool IsEditableOnClick() const { return mEditableOnClick; }
    // Rename editors accept at most maxLength characters, each one of allowed.
    void SetInputRestriction(size_t maxLength, const std::string& allowed)
    {
        mMaxLength = maxLength;
        mAllowed = allowed;
    }
    size_t GetMaxLength() const { return mMaxLength; }

  private:
    std::string mFullLabel;
    bool mEditableOnClick = false;
    size_t mMaxLength = 0;
    std::string mAllowed;
};

} // namespace Norvane::JuceNorvaneLib
