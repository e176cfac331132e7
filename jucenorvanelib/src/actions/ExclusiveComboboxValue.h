#pragma once
// Keeps a group of discrete parameters on distinct choices in the interface
// ("exclusive_combobox"): the item each parameter of the group uses is shown
// disabled in the lists of the group's combo boxes, so that the user cannot
// pick it for another member. Items of "non-excl-values" stay selectable. It
// only marks items; it never writes a parameter.
//
// Marks are not counted: when two parameters share an item and one leaves
// it, the mark goes although the other still uses it. A combo box offers its
// own current item whatever its mark.
//
// Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/UIBuilderContext.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class Combobox;

class ExclusiveComboboxValue : public DeclarativeUI::IViewControlled, public DeclarativeUI::ISmartComponentListener {
  public:
    // Throws CException on a skin error. The caller owns the result.
    static ExclusiveComboboxValue* Create(const DeclarativeUI::XmlNode* node, const std::string& name,
                                          DeclarativeUI::UIBuilderContext& context);

    // Throws CException when the parameters do not all have the same number of items.
    ExclusiveComboboxValue(const std::string& name, DeclarativeUI::IParameterControllerGenerator* builder,
                           const std::vector<uint32_t>& paramIds);
    ~ExclusiveComboboxValue() override;

    // Null is ignored.
    void AddCombobox(Combobox* combobox);
    void AddNonExclusiveValue(int32_t item) { mNonExclusiveValues.insert(item); }

    void UpdateViewFromModel(int32_t paramId) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    size_t GetComboboxCount() const { return mComboboxes.size(); }
    const std::set<int32_t>& GetNonExclusiveValues() const { return mNonExclusiveValues; }

  private:
    std::map<int32_t, int32_t> mLastIndexByParam;
    struct Entry {
        Combobox* mCombobox = nullptr;
        // Null once the combo box is deleted.
        WatchedPointer<DeclarativeUI::SmartComponent> mWatch;
        Combobox* Get() const { return mWatch.IsAlive() ? mCombobox : nullptr; }
    };
    std::vector<Entry> mComboboxes;
    std::set<int32_t> mNonExclusiveValues;
};

} // namespace Norvane::JuceNorvaneLib
