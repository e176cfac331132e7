#pragma once
// Tabbed groups that also fit one other component, the base component, to the
// visible page (action "resizable_tabbed_group"; parameter-bound when its
// "default" child has a "param"). "resize-flags": 1 the width follows the
// page, 2 the height (the default), 3 both; "base-w" and "base-h" are added
// to the page's size.
//
// Message thread only.
#include "widgets/TabbedGroup.h"

namespace Norvane::JuceNorvaneLib {

class ResizableTabbedGroupBase {
  public:
    virtual ~ResizableTabbedGroupBase() = default;

    // A width or height that is not positive keeps the component's own.
    virtual void SetComponentToResize(DeclarativeUI::SmartComponent* component, int width, int height);
    // "base-component" (an unknown name leaves none), "base-w", "base-h", "resize-flags".
    void ReadAttributes(DeclarativeUI::XmlNode* node, DeclarativeUI::UIBuilder& builder);
    // Fits the base component to the page (null: the page's size counts as 0).
    void Resize(DeclarativeUI::SmartComponent* page);

    DeclarativeUI::SmartComponent* GetBaseComponent() const { return mBaseComponent; }
    DeclarativeUI::SmartComponent* GetCurrentPage() const { return mCurrentPage; }

  protected:
    // The off component when visible, else the first visible page.
    static DeclarativeUI::SmartComponent* VisiblePage(const TabbedGroup& group);

    DeclarativeUI::SmartComponent* mBaseComponent = nullptr;
    int32_t mBaseWidth = 0;
    int32_t mBaseHeight = 0;
    int32_t mResizeFlags = 2;
    DeclarativeUI::SmartComponent* mCurrentPage = nullptr;
};

class ResizableTabbedGroup : public TabbedGroup, public ResizableTabbedGroupBase {
  public:
    using TabbedGroup::TabbedGroup;
    ~ResizableTabbedGroup() override;

    void SetComponentToResize(DeclarativeUI::SmartComponent* component, int width, int height) override;
    void onSmartComponentResized(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void SetActive(int index, bool byClick) override;
    void OnButtonClicked(DeclarativeUI::SmartComponent* component) override;
    void SetSingle(bool on) override;
};

class ResizableTabbedGroupControlled : public TabbedGroupControlled, public ResizableTabbedGroupBase {
  public:
    using TabbedGroupControlled::TabbedGroupControlled;
    ~ResizableTabbedGroupControlled() override;

    void SetComponentToResize(DeclarativeUI::SmartComponent* component, int width, int height) override;
    void onSmartComponentResized(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void UpdateViewFromModel(int32_t paramId) override;
};

// The caller owns the result; failures throw CException.
TabbedGroup* CreateResizableTabbedGroup(DeclarativeUI::XmlNode* node, const std::string& name,
                                        DeclarativeUI::UIBuilder& builder);

} // namespace Norvane::JuceNorvaneLib
