#pragma once
// A vertical list whose rows are skin components declared as its children
// (element "sclist"): row n is the child "<list>_Item_<n>", found from 1 up to
// the first missing number, with an optional clean button "<row>_Clean". A
// click selects a row, Ctrl adds or removes one, Shift selects a range; the
// arrow and page keys move the selection. Selected rows take "active-color".
// With "fit-on-child-resize" the rows keep the list's width and are stacked
// again when one changes size.
//
// Signals: "SCList_LastActive" (list name, index), "SCList_CleanItem" (list
// name, row index). Slot: "SCList_UpdateLastActive" (index).
//
// Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilderContext.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

class SCList : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener {
  public:
    struct Options {
        bool mFitOnChildResize = false;
        bool mAllowEmptySelection = true;
        bool mAllowMultipleSelection = true;
        bool mMultiSelectOrder = false;
        juce::Colour mActiveColour = juce::Colour(0);
    };
    struct Row {
        bool mEnabled = true;
        DeclarativeUI::SmartComponent* mComponent = nullptr;
        DeclarativeUI::SmartComponent* mClean = nullptr;
    };

    static SCList* Create(DeclarativeUI::XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder);

    SCList(const std::string& name, const Options& options);
    ~SCList() override;

    void SetActiveIndex(int index, bool notify);
    void ClearSelection();
    void ReorganizeToFit(int index);
    void UpdateLastActive(int index);

    bool keyPressed(const juce::KeyPress& key) override;
    // The key as if it were held: the arrow and page keys of keyPressed.
    void HandleKey(int keyCode);
    void UpdateAfterChildrenLoading() override;
    void ResizeSmartComponent() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentResized(DeclarativeUI::SmartComponent* component) override;
    bool onSmartComponentVisibilityChanging(DeclarativeUI::SmartComponent* component, bool visible) override;
    // A click on a row or clean button with those modifiers.
    void Click(DeclarativeUI::SmartComponent* component, juce::ModifierKeys mods);

    const std::vector<Row>& GetRows() const { return mRows; }
    const std::vector<int32_t>& GetSelectionOrder() const { return mOrder; }
    int32_t GetLastActive() const { return mLastActive; }
    size_t GetVisibleCount() const { return mVisibleCount; }

  private:
    void HighlightItem(int index);
    void RestoreItemColour(int index);
    void ToggleItem(int index);
    int Clamped(int index) const;

    Options mOptions;
    int32_t mLastActive = -1;
    std::vector<int32_t> mOrder;
    bool mReorganizing = false;
    size_t mVisibleCount = 0;
    juce::Colour mSavedColour = juce::Colour(0);
    std::vector<Row> mRows;
    DeclarativeUI::Signal<void(const std::string&, int)> mLastActiveSignal;
    DeclarativeUI::Signal<void(const std::string&, int)> mCleanItemSignal;
};

} // namespace Norvane::JuceNorvaneLib
