#pragma once
// Action "layout": stacks named children of one container along one axis
// (left to right, or top to bottom) and keeps container and children
// consistent when any of them is resized, shown or hidden. An item is
// flexible (it shares the free length in proportion to its length, within a
// minimum and a maximum), fixed (its build-time length times the interface
// scale) or keep-ratio (its length follows the container's cross size).
//
// Slots: "resizelayout" (re-stack on the container), "resize-end" (int: re-stack
// on the item of that index). With "tabbed-group", the group's
// "ChangeFinishedForComponent" drives "resize-end", the pages being the items.
//
// The container and the items are watched: one that goes away is never
// touched again. Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/LifeToken.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/UIBuilderContext.h"

#include <climits>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class TabbedGroup;

struct LayoutItem {
    WatchedPointer<DeclarativeUI::SmartComponent> mComponent;
    bool mFixed = false;
    bool mKeepRatio = false;
    // Main-axis limits in unscaled pixels.
    int mMinLength = 0;
    int mMaxLength = INT_MAX;
    // The item's current share of the main axis, in pixels.
    float mLength = 0.0f;
    // Unscaled fixed length (meaningful with mFixed).
    float mFixedLength = 0.0f;

    DeclarativeUI::SmartComponent* Get() const { return mComponent.Get(); }
};

struct LayoutAttributes {
    DeclarativeUI::SmartComponent* mComponent = nullptr;
    std::vector<LayoutItem> mItems;
    TabbedGroup* mTabbedGroup = nullptr;
    bool mHorizontal = false;
    bool mListenComps = true;
    // Read and kept; nothing acts on it.
    bool mFitToScreen = false;
    int mFixedHeight = -1;
    int mFixedWidth = -1;
};

class Layout : public DeclarativeUI::ISmartComponentListener, public DeclarativeUI::Slots {
  public:
    Layout(const std::string& name, LayoutAttributes attributes);
    ~Layout() override;

    // Reads a layout element (also used by the animated layouts); throws
    // CException on a skin error.
    static LayoutAttributes GetLayoutAttribute(DeclarativeUI::XmlNode* element,
                                               DeclarativeUI::UIBuilderContext& context);
    static Layout* Create(DeclarativeUI::XmlNode* element, const std::string& name,
                          DeclarativeUI::UIBuilderContext& context);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentResized(DeclarativeUI::SmartComponent* component) override;
    bool onSmartComponentVisibilityChanging(DeclarativeUI::SmartComponent* component, bool visible) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void InitAfterAllGUILoaded() override;

    virtual void UpdateLayout(bool stretchCross);
    virtual void ResizeLayout(DeclarativeUI::SmartComponent* trigger);
    virtual void SetItemBounds(DeclarativeUI::SmartComponent* component, int x, int y, int width, int height);
    virtual void SetLayoutSize(int width, int height);
    virtual int GetLayoutHeight();
    virtual int GetLayoutWidth();

    // The container while it lives and the layout is active.
    DeclarativeUI::SmartComponent* GetContainer() const { return mComponent.Get(); }
    const std::vector<LayoutItem>& GetItems() const { return mItems; }
    bool IsHorizontal() const { return mHorizontal; }

  protected:
    // The first item of that component; throws std::out_of_range otherwise.
    LayoutItem& FindItem(const DeclarativeUI::SmartComponent* component);
    // Main and cross sizes of a component along this layout's axes.
    int MainSize(const juce::Component& component) const;
    int CrossSize(const juce::Component& component) const;
    float VisibleLengthSum() const;
    void ResizeFromSlot(int index);
    // Stops listening to everything and forgets container and items.
    void Forget();

    WatchedPointer<DeclarativeUI::SmartComponent> mComponent;
    std::vector<LayoutItem> mItems;
    WatchedPointer<TabbedGroup> mTabbedGroup;
    bool mHorizontal = false;
    bool mListenComps = true;
    bool mFitToScreen = false;
    int mFixedHeight = -1;
    int mFixedWidth = -1;

    bool mInitialising = false;
    bool mLayingOut = false;
    bool mFitting = false;
};

} // namespace Norvane::JuceNorvaneLib
