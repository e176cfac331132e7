#pragma once
// The scrolling, multi-column, multi-select list of text rows and the row of
// column titles above it: building blocks of the browsers' lists, which
// derive from them, supply the rows (ISRows) and the columns, and react to
// clicks, selection, deletion and sorting through the listener interfaces.
//
// The list stores no texts: it asks its row model for the count and for the
// cells of the rows it paints (the visible ones and one on each side). It
// sits in a ZoomableComponent whose viewport scrolls it; it is always one
// empty row taller than its rows. Every size is a fraction of the widget's
// width once the children are loaded, so the list scales with the window.
//
// Clicks are resolved 400 ms after the release, so that a double click is
// never also reported as a single click. Kinds: 0 double, 1 single, 2 right.
//
// List signals "ListChanged" and "ListDoubleClicked"; slots (colour text)
// "SetTextHoverColor", "SetTextActiveColor", "SetBgActiveColor". Header
// slots "SetTitleColor" and "SetTextActiveColor".
//
// Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilderContext.h"
#include "PresetBrowser/BrowserRows.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class Button;
class ZoomableComponent;

// The look of a list and its header, from the "RESULTLIST_" skin constants.
struct ResultListAttributes {
    juce::Colour mBgColour;
    juce::Colour mTitleColour;
    juce::Colour mTextColourA;
    juce::Colour mBarColour;
    std::string mFontName;
    float mTitleFontSize = 0.0f;
    float mHeaderTextFontSize = 0.0f;
    float mListTextFontSize = 0.0f;
    float mScrollBarWidth = 0.0f;
    float mRowHeight = 0.0f;
    // A fraction of the width.
    float mPaddingX = 0.0f;
    juce::Colour mBgHoverColour;
    juce::Colour mBgActiveColour;
    juce::Colour mTextHoverColour;
    juce::Colour mTextActiveColour;
    juce::Colour mTextColourB;
};

// Reads the fourteen constants, then the node's "padding-x" (or its style's).
// A missing constant or a malformed colour throws CException.
ResultListAttributes ReadResultListAttributes(const DeclarativeUI::XmlNode* node,
                                              const DeclarativeUI::UIBuilderContext& context);

// One column; the list uses its geometry, the header all of it.
struct ResultListColumn {
    Button* mSortButton = nullptr;   // header only, not owned
    Button* mChoiceButton = nullptr; // header only, not owned
    bool mAscending = false;
    size_t mChosenChoice = 0;
    std::string mTitle;
    std::vector<std::string> mChoices;
    // Fractions of the inner width.
    float mRelativeWidth = 0.0f;
    float mRelativeTextInset = 0.0f;
    // JUCE justification flags of the text.
    int mJustification = juce::Justification::centredLeft;
    // Pixels, from the layout.
    int mWidth = 0;
    int mX = 0;
    int mTextX = 0;
    int mTextWidth = 0;

    // A non-empty list also chooses its first entry and takes it as title.
    void SetChoices(std::vector<std::string> choices);
};

// The font named by the skin at a point height; the default font when the
// skin names one that cannot be loaded (painting never throws).
juce::Font ResultListNamedFont(const std::string& name, float pointHeight);

// Lays the columns out over an inner width starting at x.
void LayoutResultListColumns(std::vector<ResultListColumn>& columns, int x, int innerWidth);

class ResultList : public DeclarativeUI::SmartComponent, public juce::Timer {
  public:
    class IListener {
      public:
        virtual ~IListener() = default;
        virtual void OnRowClicked(int row, int clickKind) = 0;
        virtual void OnRemoveRows(const std::vector<int>& rows) = 0;
        // For the derived lists; the base never calls it.
        virtual void OnRowMoved(int, int, bool) {}
        virtual void OnSelectionChanged(const std::vector<int>& rows) {}
    };

    enum ClickKind { kDoubleClick = 0, kSingleClick = 1, kRightClick = 2 };
    static constexpr int kClickDelayMs = 400;

    // rows: the derived list's own row model, not owned.
    ResultList(const std::string& name, const ResultListAttributes& attributes, ISRows* rows);
    ~ResultList() override;

    void mouseMove(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void parentHierarchyChanged() override;
    bool keyPressed(const juce::KeyPress& key) override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(DeclarativeUI::SmartComponent* rootView) override;
    void PaintComponent(juce::Graphics& g) override;
    void ResizeSmartComponent() override;
    void timerCallback() override;

    virtual void ProcessClick(int clickKind);
    virtual bool IsRowEnabled(int row) { return true; }

    void AddListener(IListener* listener) { mListeners.insert(listener); }
    void RemoveListener(IListener* listener) { mListeners.erase(listener); }

    void SetSelection(const std::vector<int>& rows);
    void AddToSelection(int row);
    void RemoveFromSelection(int row);
    void ToggleRow(int row);
    void SelectRangeTo(int row);
    void ClearSelection();
    const std::vector<int>& GetSelection() const { return mSelection; }

    // -1 outside 0 ... count (count is the empty extra row).
    int GetRowAtY(int y) const;
    int GetFirstVisibleRow() const;
    // One past the last row painted.
    int GetLastVisibleRow() const;
    void ScrollToRow(int row, int border, int maxStep);
    int GetRowHeight() const;
    int ModelRowCount() const;

    void NotifyListeners(int row, int clickKind);
    void NotifyRemoveRows(const std::vector<int>& rows);
    void NotifySelectionChanged(const std::vector<int>& rows);

    // What derived lists do when their rows changed: re-lay the list for the
    // new count without scrolling, repaint, emit "ListChanged".
    void ApplyRowsChanged();

    ZoomableComponent* GetZoomView() const { return mZoomView; }
    int GetHoveredRow() const { return mHoveredRow; }
    int GetPendingRow() const { return mPendingRow; }
    bool IsLoaded() const { return mLoaded; }
    const std::vector<ResultListColumn>& GetColumns() const { return mColumns; }

    // The owning screen marks a row (the item loaded); painted as hovered.
    int mHighlightedRow = -1;
    bool mMultipleSelection = true;
    bool mDeletionAllowed = true;

  protected:
    juce::Font ListFont() const;
    void FindZoomView();

    std::set<IListener*> mListeners;
    ISRows* mRowModel;
    bool mLoaded = false;
    // 100-nanosecond ticks of the steady clock.
    int64_t mLastClickTime = 0;
    bool mPendingRight = false;
    int mPendingRow = -1;
    int mPendingX = 0;
    bool mPendingDouble = false;
    juce::Colour mTextHoverColour;
    juce::Colour mTextActiveColour;
    juce::Colour mTextColourB;
    juce::Colour mBgHoverColour;
    juce::Colour mBgActiveColour;
    juce::Colour mBarColour;
    std::string mFontName;
    float mListTextFontSize;
    float mRowHeight;
    float mPaddingX;
    std::vector<int> mSelection;
    int mHoveredRow = -1;
    std::vector<ResultListColumn> mColumns;
    ZoomableComponent* mZoomView = nullptr;
    bool mSuppressAutoScroll = false;
    DeclarativeUI::Signal<void()> mListChanged;
    DeclarativeUI::Signal<void()> mListDoubleClicked;

  private:
    void Select(std::vector<int> rows);
    bool mInLayout = false;
};

class ResultListHeader : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener {
  public:
    class IListener {
      public:
        virtual ~IListener() = default;
        virtual void OnColumnChoiceChanged(size_t column, size_t choice) = 0;
        virtual void OnSortChanged(size_t column, size_t choice, bool ascending) = 0;
    };

    ResultListHeader(const std::string& name, const ResultListAttributes& attributes);
    ~ResultListHeader() override;

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(DeclarativeUI::SmartComponent* rootView) override;
    void PaintComponent(juce::Graphics& g) override;
    void ResizeSmartComponent() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;

    void AddListener(IListener* listener) { mListeners.insert(listener); }
    void RemoveListener(IListener* listener) { mListeners.erase(listener); }
    void NotifyColumnChoiceChanged(size_t column, size_t choice);
    void NotifySortChanged(size_t column, size_t choice, bool ascending);
    void SetColumnChoice(size_t column, size_t choice);
    void SetSortColumn(size_t column);

    size_t GetSortColumn() const { return mSortColumn; }
    const std::vector<ResultListColumn>& GetColumns() const { return mColumns; }
    float GetDesignWidth() const { return mDesignWidth; }
    // The width the columns share: the width less the scroll bar's.
    int GetUsableWidth() const;

    std::string mTitle = "Results";
    std::string mSubtitle;

  protected:
    juce::Font HeaderFont(float size) const;
    void ShowChoices(size_t column);

    std::set<IListener*> mListeners;
    bool mLoaded = false;
    juce::Colour mTitleColour;
    juce::Colour mTextHoverColour;
    juce::Colour mBarColour;
    juce::Colour mTextActiveColour;
    juce::Colour mTextColourA;
    juce::Colour mTextColourB;
    std::string mFontName;
    float mTitleFontSize;
    float mHeaderTextFontSize;
    float mScrollBarWidth;
    float mPaddingX;
    float mDesignWidth = 0.0f;
    size_t mSortColumn = 0;
    std::vector<ResultListColumn> mColumns;
};

} // namespace Norvane::JuceNorvaneLib
