#pragma once
// The browser's filter lists: the values of one preset attribute (types,
// packs, characteristics, variations, playlists) as a grid or a flowing row of
// toggle buttons. The browser controller fills a list through IFilterPaneView,
// reads its selection and its table and columns, and after every query tells
// it which values still match, so that the others are dimmed or hidden.
// Every condition and fill query is built by FilterQueries with the names
// bound: a list never writes a value name into SQL text.
//
// Signals: "UpdateListenersColor" (AARRGGBB text), "IsEmpty" (int),
// "SelectionChanged" (int count), "NewComponentAdded", "Reorganized",
// "OpenFilter". Slots: "update-filled-component" (text, ignored),
// "update-components-view", "clear-selection" (int), "clear-selection-void".
//
// Elements "smartfilledcomponent", "smartfilledbank",
// "editablesmartfilledcomponent", "filtercharacteristicsholder",
// "smartfilledicon". Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilderContext.h"
#include "PresetBrowser/BrowserRows.h"
#include "PresetBrowser/BrowserViews.h"
#include "PresetBrowser/EditableButton.h"
#include "widgets/Button.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class PresetBrowserController;
class MessagePopup;

namespace DeclarativeUI {
class UIBuilder;
}

enum class ENotMatching { kShow = 0, kObscure = 1, kHide = 2 };

struct SmartFilledAttributes {
    std::string mTable;
    std::string mColumn;
    std::string mDisplayName;
    std::string mFilterColumn;
    std::string mFilterValue;
    double mElemByRow = 0.0;
    double mPadding = 1.0;
    double mItemHeight = 0.0;
    juce::Colour mItemBgColour = NoColour;
    juce::Colour mItemActiveColour = NoColour;
    juce::Colour mItemHoverColour = NoColour;
    juce::Colour mItemDisableColour = NoColour;
    juce::Colour mTextColourActive = NoColour;
    juce::Colour mTextColourHover = NoColour;
    juce::Colour mTitleTextColour = NoColour;
    juce::Colour mTitleTextSelectedColour = NoColour;
    std::string mImageOn;
    std::string mImageOff;
    std::string mImageOnHover;
    std::string mImageOffHover;
    std::string mImageDisable;
    ENotMatching mNotMatching = ENotMatching::kObscure;
    std::string mDefaultSelected;
    bool mMultipleSelection = true;
    bool mMultipleSelectionUsingCommand = true;
    bool mDeleteItem = false;
    bool mEnableIcon = false;
    int mCharsBeforeEllipsis = 0;
    bool mLastElement = false;
    int mEditWidth = 100;
    ButtonIconAttributes mIcon;
};

// Throws CException: "item-h" missing, or only one of "filter-column" and
// "filter-value" given.
SmartFilledAttributes ReadSmartFilledAttributes(const DeclarativeUI::XmlNode* node,
                                                DeclarativeUI::UIBuilderContext& context);

class SmartFilledComponent : public DeclarativeUI::SmartComponent,
                             public DeclarativeUI::ISmartComponentListener,
                             public virtual IFilterPaneView {
  public:
    static constexpr const char* kNewItemLabel = " + ";
    static constexpr const char* kLastElementName = "Fake";

    // browser: may be null (no conditions, no deletion).
    SmartFilledComponent(const std::string& name, const SmartFilledAttributes& attributes,
                         PresetBrowserController* browser);
    ~SmartFilledComponent() override;

    // Every element of this family; the class follows the element's tag.
    static SmartFilledComponent* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                        DeclarativeUI::UIBuilder& builder);

    // ------------------------------------------------------------ IFilterPaneView
    void ClearSelection() override;
    std::vector<std::string> GetSelectedItems() const override;
    void SetSelectedItems(const std::vector<std::string>& names) override;
    // A fill by the controller: the values shown, all of them matching.
    void SetAvailableItems(const std::vector<std::string>& names) override { SetItems(names, true, false); }
    void SetMatchingItems(const std::vector<std::string>& names) override;
    void UpdateHeightToFit() override;
    // The skin's table and columns; the controller's own without a "table".
    std::optional<SFilterPaneSql> GetPaneSql() const override
    {
        return mAttributes.mTable.empty() ? std::nullopt : std::optional<SFilterPaneSql>(PaneSql());
    }
    // The frame that holds the list alone in the skin, else the list itself.
    void SetContainerVisible(bool visible) override;
    void OpenFilter() override { mOpenFilter(); }
    void RestrictEditableItems(size_t maxLength, const std::string& allowed) override;
    bool IsPaneVisible() const override { return isVisible(); }
    // Shown with its parent.
    bool IsContainerVisible() const override
    {
        return isVisible() && (!getParentComponent() || getParentComponent()->isVisible());
    }
    std::vector<int> GetNavigableIndices() const override { return GetMatchingIndices(); }
    void SetHardwareHighlight(int index) override { SetHoveredIndex(index); }
    int GetHardwareHighlight() const override { return mHoveredIndex; }
    void ToggleHighlightedItem() override { ToggleHoveredItem(); }
    ItemDescription DescribeHighlightedItem() const override { return GetHoveredItemInfo(); }

    // ------------------------------------------------------------ queries
    virtual SqlFragment BuildFillQuery(const SqlFragment& joins, const SqlFragment& where, const std::string& alias);
    virtual SqlFragment BuildFillQueryFactoryFirst(const SqlFragment& joins, const SqlFragment& where,
                                                   const std::string& alias);
    // The condition of the selection; the characteristics list adds its joins.
    virtual SqlFragment GetCondition(const std::string& separator, SqlFragment& joins);
    SqlFragment GetConditionOr(SqlFragment& joins) { return GetCondition(" OR ", joins); }
    SqlFragment GetConditionAnd(SqlFragment& joins) { return GetCondition(" AND ", joins); }
    SFilterPaneSql PaneSql() const;

    // ------------------------------------------------------------ values
    virtual void SetItems(const std::vector<std::string>& names, bool updateMatching, bool trackChanges);
    void SelectItem(const std::string& name);
    std::string SelectFirstItem();
    void SetInputRestriction(size_t maxLength);
    virtual std::string GetNewItemLabel() const { return kNewItemLabel; }
    // Throws std::out_of_range beyond the pool.
    virtual void UpdateItem(size_t index);
    virtual void OnItemUpdated(FilterItem& item, const std::string& name, bool selected, bool matching) {}

    // ------------------------------------------------------------ hardware navigation
    virtual void SetHoveredIndex(int index);
    virtual void ToggleHoveredItem();
    virtual std::vector<int> GetMatchingIndices() const;
    ItemDescription GetHoveredItemInfo() const;
    juce::Rectangle<int> GetItemBounds(int index) const;
    int GetHoveredIndex() const { return mHoveredIndex; }

    // ------------------------------------------------------------ deletion
    // The prompt of a right click on a list with "delete-item": a menu with
    // "Delete <kind> <name>", then the message popup's question.
    void OfferDeletion(FilterItem& item);
    void ConfirmDeletion(FilterItem& item);
    void DeletePendingItem();
    std::string GetDeletionKind() const;
    std::string GetDeletionQuestion(const std::string& name) const;

    // ------------------------------------------------------------ smart component
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(DeclarativeUI::SmartComponent* rootView) override;
    void ResizeSmartComponent() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDoubleClicked(DeclarativeUI::SmartComponent* component,
                                       const juce::MouseEvent& event) override;

    void SetBrowserController(PresetBrowserController* browser) { mBrowser = browser; }
    size_t GetUsedCount() const { return mUsedCount; }
    size_t GetPoolSize() const { return mItems.size(); }
    FilterItem* GetItem(size_t index) const { return index < mItems.size() ? mItems[index] : nullptr; }
    const std::set<std::string>& GetMatchingSet() const { return mMatching; }
    const SmartFilledAttributes& GetAttributes() const { return mAttributes; }
    float GetScaleFactor() const { return mScale; }
    struct SChange {
        std::string mName;
        bool mSelected = false;
    };
    const std::vector<SChange>& GetChangeLog() const { return mChangeLog; }

  protected:
    void EnsureItemCount(size_t count);
    void SetItemAt(size_t index, const std::string& name);
    void OnItemToggled(FilterItem& item, const std::string& name);
    void EmitListenersColor();
    void RecordChange(const std::string& name, bool selected);
    int LayoutGrid(int columns);
    int LayoutFlow();
    void ConfigureItem(FilterItem& item);
    bool IsMultiple() const { return mAttributes.mMultipleSelection; }

    SmartFilledAttributes mAttributes;
    PresetBrowserController* mBrowser;
    std::vector<FilterItem*> mItems;
    size_t mUsedCount = 0;
    std::set<std::string> mSelected;
    std::set<std::string> mMatching;
    int mHoveredIndex = -1;
    bool mClearOthersOnClick = true;
    bool mOrderByName = true;
    size_t mMaxInputLength = 0;
    std::string mInputAlphabet;
    bool mTrackChanges = false;
    std::vector<SChange> mChangeLog;
    std::string mPendingDelete;
    float mReferenceWidth = 0.0f;
    float mScale = 1.0f;
    bool mBuilt = false;
    bool mLayingOut = false;
    bool mUpdatingItem = false;
    std::vector<std::unique_ptr<IDrawable>> mDecorations;
    MessagePopup* mMessagePopup = nullptr;

    DeclarativeUI::Signal<void(const std::string&)> mUpdateListenersColor;
    DeclarativeUI::Signal<void(int)> mIsEmpty;
    DeclarativeUI::Signal<void(int)> mSelectionChanged;
    DeclarativeUI::Signal<void()> mNewComponentAdded;
    DeclarativeUI::Signal<void()> mReorganized;
    DeclarativeUI::Signal<void()> mOpenFilter;
};

// The playlists and save-popup lists: the trailing " + " item types a new value.
class EditableSmartFilledComponent : public SmartFilledComponent {
  public:
    EditableSmartFilledComponent(const std::string& name, const SmartFilledAttributes& attributes,
                                 PresetBrowserController* browser);

    virtual void AddItem(const std::string& name);
    virtual void AppendNewItemButton();
    void onSmartComponentToggled(DeclarativeUI::SmartComponent* button) override;
};

// The characteristics list: its values come through the presets'
// characteristic links, and a preset matches when it has any selected one.
class FilterCharacteristicsHolder : public SmartFilledComponent {
  public:
    using SmartFilledComponent::SmartFilledComponent;

    SqlFragment BuildFillQuery(const SqlFragment& joins, const SqlFragment& where, const std::string& alias) override;
    SqlFragment GetCondition(const std::string& separator, SqlFragment& joins) override;
};

// Each item shows the image file named by its value.
class SmartFilledIcon : public SmartFilledComponent {
  public:
    using SmartFilledComponent::SmartFilledComponent;

    void OnItemUpdated(FilterItem& item, const std::string& name, bool selected, bool matching) override;
};

// The packs list.
class SmartFilledBank : public SmartFilledComponent {
  public:
    using SmartFilledComponent::SmartFilledComponent;
};

} // namespace Norvane::JuceNorvaneLib
