/*
 * Draws a scrolling table of rows read from a row model, and a separate header with its column
 * titles, sort buttons and choice menus. Both take colours and sizes from ResultListAttributes,
 * and turn pixel sizes into fractions of their width once loaded, so that text and rows scale with
 * the component. A mouse release or arrow key only records a pending row; the timer then turns it
 * into a selection change and listener calls. The header holds no rows: it reports sort and choice
 * changes to its own listeners. Both lay out their columns with LayoutResultListColumns, so equal
 * fractions and inner widths give matching columns.
 */
#include "widgets/ResultList.h"

#include "DeclarativeUI/DesktopServices.h"
#include "DeclarativeUI/Drawable.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "LookAndFeel/AColour.h"
#include "LookAndFeel/Glyphs.h"
#include "dialogs/Presenter.h"
#include "widgets/Button.h"
#include "widgets/ElementReader.h"
#include "widgets/ZoomableComponent.h"

#include "AFont.h"
#include "CException.h"
#include "xml_tools.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace Norvane::JuceNorvaneLib {

namespace {

constexpr int64_t kTicksPerMs = 10000;
// Counted in the units of NowTicks, 10000 to the millisecond: 4000000 / 10000 = 400 ms between two
// releases.
constexpr int64_t kDoubleClickTicks = 4000000;

// Steady time rather than wall-clock time, so a change of the system clock can't stretch or
// shorten the double-click window.
int64_t NowTicks()
{
    return DeclarativeUI::SteadyMilliseconds() * kTicksPerMs;
}

juce::String Utf8(const std::string& text)
{
    // Cell texts and titles are UTF-8; building a juce::String straight from the char pointer
    // would not keep non-ASCII characters.
    return juce::String::fromUTF8(text.c_str());
}

void DrawCell(juce::Graphics& g, const std::string& text, juce::Rectangle<int> area, int justification)
{
    // A column whose inset takes up its whole width ends with a text width of 0 or less and is
    // skipped here.
    if (text.empty() || area.getWidth() <= 0)
        return;
    g.drawText(Utf8(text), area, juce::Justification(justification), false);
}

} // namespace

// An unknown typeface isn't an error for the caller: when the lookup throws CException, the
// default juce::Font stays in use at the requested height.
juce::Font ResultListNamedFont(const std::string& name, float pointHeight)
{
    juce::Font font;
    try {
        font = AFont::GetInstance().GetTypeface(name);
    } catch (const CException&) {
    }
    // Callers pass a fraction times the component's width, which is 0 before the component has a
    // size; the lower bound keeps the font height positive.
    return font.withPointHeight(std::max(pointHeight, 0.1f));
}

// ================================================================ attributes

ResultListAttributes ReadResultListAttributes(const DeclarativeUI::XmlNode* node,
                                              const DeclarativeUI::UIBuilderContext& context)
{
    const auto colour = [&](const char* name) { return AColour::ParseColour(GetConstStringAlias(context, name)); };
    const auto size = [&](const char* name) { return GetConstFloatAlias(context, name); };
    ResultListAttributes a;
    a.mTextColourB = colour("RESULTLIST_TEXT_COLOR");
    a.mTextActiveColour = colour("RESULTLIST_TEXT_ACTIVE_COLOR");
    a.mTextHoverColour = colour("RESULTLIST_TEXT_HOVER_COLOR");
    a.mBgActiveColour = colour("RESULTLIST_BG_ACTIVE_COLOR");
    a.mBgHoverColour = colour("RESULTLIST_BG_HOVER_COLOR");
    a.mFontName = GetConstStringAlias(context, "RESULTLIST_FONT");
    a.mBarColour = colour("RESULTLIST_BAR_COLOR");
    a.mTextColourA = colour("RESULTLIST_TEXT_COLOR");
    a.mTitleColour = colour("RESULTLIST_TITLE_COLOR");
    a.mBgColour = colour("RESULTLIST_BG_COLOR");
    a.mPaddingX = size("RESULTLIST_PADDINGX_REL");
    a.mRowHeight = size("RESULTLIST_ROW_HEIGHT");
    a.mScrollBarWidth = size("RESULTLIST_SCROLLBAR_WIDTH");
    a.mListTextFontSize = size("RESULTLIST_FONTSIZE_TEXT");
    a.mHeaderTextFontSize = size("RESULTLIST_FONTSIZE_TEXT");
    a.mTitleFontSize = size("RESULTLIST_FONTSIZE_TITLE");
    if (node) {
        // Only the padding can be set per node or through its style. Without a node, or without
        // the attribute, the RESULTLIST constant read above stays.
        const DeclarativeUI::XmlNode* style = DeclarativeUI::ElementReader::StyleOf(node, context);
        if (const DeclarativeUI::XmlAttribute* padding = DeclarativeUI::FindAttribute("padding-x", node, style))
            a.mPaddingX = static_cast<float>(std::strtol(XmlTools::AttributeValue(padding).c_str(), nullptr, 10));
    }
    return a;
}

// Resets the choice to the first entry and shows it as the column title. An empty list removes the
// choices but leaves the title and the chosen index alone.
void ResultListColumn::SetChoices(std::vector<std::string> choices)
{
    mChoices = std::move(choices);
    if (mChoices.empty())
        return;
    mChosenChoice = 0;
    mTitle = mChoices.front();
}

// Places the columns side by side from x, each taking its fraction of innerWidth. With x 10,
// innerWidth 400, a relative width of 0.5 and an inset of 0.125, the column is 200 wide, its text
// starts at 60 and is 150 wide, and the next column starts at 210. Widths are cut to whole pixels,
// so fractions that add up to 1 can leave a few pixels free on the right.
void LayoutResultListColumns(std::vector<ResultListColumn>& columns, int x, int innerWidth)
{
    for (ResultListColumn& column : columns) {
        column.mWidth = static_cast<int>(static_cast<float>(innerWidth) * column.mRelativeWidth);
        const int inset = static_cast<int>(static_cast<float>(innerWidth) * column.mRelativeTextInset);
        column.mX = x;
        column.mTextX = x + inset;
        column.mTextWidth = column.mWidth - inset;
        x += column.mWidth;
    }
}

// ================================================================ list

ResultList::ResultList(const std::string& name, const ResultListAttributes& attributes, ISRows* rows)
    : SmartComponent(name), mRowModel(rows), mLastClickTime(NowTicks()), mTextHoverColour(attributes.mTextHoverColour),
      mTextActiveColour(attributes.mTextActiveColour), mTextColourB(attributes.mTextColourB),
      mBgHoverColour(attributes.mBgHoverColour), mBgActiveColour(attributes.mBgActiveColour),
      mBarColour(attributes.mBarColour), mFontName(attributes.mFontName),
      mListTextFontSize(attributes.mListTextFontSize), mRowHeight(attributes.mRowHeight),
      mPaddingX(attributes.mPaddingX)
{
    mBgColour = attributes.mBgColour;
    mTextColour = attributes.mTextColourA;
    setWantsKeyboardFocus(true);
    RegisterSignal<void()>("ListChanged", &mListChanged);
    RegisterSignal<void()>("ListDoubleClicked", &mListDoubleClicked);
    // Each slot stores the new colour in the field given by the member pointer and repaints; one
    // helper serves the three colours that can be changed at run time.
    const auto colourSlot = [this](const char* slot, juce::Colour ResultList::*field) {
        RegisterSlot<void(const std::string&)>(slot, [this, field](const std::string& text) {
            this->*field = ParseColour(text);
            repaint();
        });
    };
    colourSlot("SetTextHoverColor", &ResultList::mTextHoverColour);
    colourSlot("SetTextActiveColor", &ResultList::mTextActiveColour);
    colourSlot("SetBgActiveColor", &ResultList::mBgActiveColour);
}

ResultList::~ResultList()
{
    // Stopped while the object is still complete, so a click that is still waiting can't reach
    // timerCallback during destruction.
    stopTimer();
}

int ResultList::ModelRowCount() const
{
    // A missing model counts as no rows, and a negative count becomes 0. The std::clamp calls
    // below rely on this: their upper bound must not fall below the lower one.
    return mRowModel ? std::max(mRowModel->GetRowCount(), 0) : 0;
}

// mRowHeight changes its meaning with mLoaded: pixels before, a fraction of the width after. A
// height of 20 at a loaded width of 400 becomes 0.05, which gives 40 pixels once the list is 800
// wide.
int ResultList::GetRowHeight() const
{
    return mLoaded ? static_cast<int>(static_cast<float>(getWidth()) * mRowHeight) : static_cast<int>(mRowHeight);
}

// Expects mListTextFontSize to be a fraction of the width already, so it is only of use after
// loading; PaintComponent returns early until then.
juce::Font ResultList::ListFont() const
{
    return ResultListNamedFont(mFontName, static_cast<float>(getWidth()) * mListTextFontSize);
}

// ---------------------------------------------------------------- set-up and layout

void ResultList::UpdateAfterChildrenLoading()
{
    // Must run once per list: a second call would divide the stored fractions by the width again.
    SmartComponent::UpdateAfterChildrenLoading();
    const float width = static_cast<float>(getWidth());
    if (width > 0.0f) {
        mRowHeight /= width;
        mListTextFontSize /= width;
    }
    // Set before the layout call, because ResizeSmartComponent does only the base class work while
    // mLoaded is false, and GetRowHeight has to read the height as a fraction from here on.
    mLoaded = true;
    ResizeSmartComponent();
}

void ResultList::InitAfterAllGUILoaded(DeclarativeUI::SmartComponent* rootView)
{
    SmartComponent::InitAfterAllGUILoaded(rootView);
    FindZoomView();
}

void ResultList::parentHierarchyChanged()
{
    SmartComponent::parentHierarchyChanged();
    // Looks again whenever the list gets a new place in the component tree, since the zoomable
    // view may become an ancestor only then.
    FindZoomView();
}

void ResultList::FindZoomView()
{
    // The zoomable view holds its attached component inside its viewport.
    auto* zoom = findParentComponentOfClass<ZoomableComponent>();
    // An ancestor that has some other component attached is ignored. Its viewport scrolls in that
    // component's coordinates, and row positions computed here would not fit them.
    if (zoom && zoom->GetAttached() == this)
        mZoomView = zoom;
}

void ResultList::ResizeSmartComponent()
{
    // setSize and the base class can lead back into this method; mInLayout then limits the inner
    // call to the base work and so ends the recursion.
    if (!mLoaded || mInLayout) {
        SmartComponent::ResizeSmartComponent();
        return;
    }
    mInLayout = true;
    const int h = GetRowHeight();
    // The list sets its own height from the rows, with one spare row at the end: 10 rows of 20
    // pixels give 220. It keeps its width, and the viewport shows a part of the height.
    setSize(getWidth(), std::max(ModelRowCount() + 1, 1) * h);
    SmartComponent::ResizeSmartComponent();
    // Keeps the first selected row, or the top, in view after a size change. INT_MAX lets the view
    // get there in one step.
    if (!mSuppressAutoScroll)
        ScrollToRow(mSelection.empty() ? 0 : mSelection.front(), 3 * h, INT_MAX);
    const int padding = static_cast<int>(static_cast<float>(getWidth()) * mPaddingX);
    LayoutResultListColumns(mColumns, padding, getWidth() - 2 * padding);
    mInLayout = false;
}

// Brings the list in line with a changed row count. Automatic scrolling is off meanwhile, so the
// user's scroll position isn't pulled back to the selection. The selection itself isn't touched,
// and ListChanged goes out last, when the new height and columns are in place.
void ResultList::ApplyRowsChanged()
{
    mHoveredRow = -1;
    mSuppressAutoScroll = true;
    ResizeSmartComponent();
    mSuppressAutoScroll = false;
    repaint();
    mListChanged();
}

// ---------------------------------------------------------------- geometry

int ResultList::GetRowAtY(int y) const
{
    const int h = GetRowHeight();
    if (h <= 0)
        return -1;
    const int row = y / h;
    // The spare row below the data counts as a hit, so the result can equal the row count and
    // callers must check before using it as a model index. With 10 rows of 20 pixels, y 205 gives
    // 10 and y 220 gives -1.
    return row >= 0 && row <= ModelRowCount() ? row : -1;
}

// Start of the half-open range that PaintComponent draws. It begins one row above the one at the
// top edge: with the view at 95 and rows of 20, row 4 is at the edge and the result is 3. Without
// a zoomable view the range covers all rows.
int ResultList::GetFirstVisibleRow() const
{
    if (!mZoomView)
        return 0;
    const int first = GetRowAtY(mZoomView->GetViewport().getViewPositionY()) - 1;
    return std::clamp(first, 0, ModelRowCount());
}

int ResultList::GetLastVisibleRow() const
{
    const int count = ModelRowCount();
    if (!mZoomView)
        return count;
    const juce::Viewport& viewport = mZoomView->GetViewport();
    // The last pixel in view, limited to the list's own height because the viewport can be taller
    // than a short list. With the view at 95 and 100 high it is 194, which is row 9 for rows of
    // 20, so the exclusive end becomes 10.
    const int bottom = std::min(viewport.getViewPositionY() + viewport.getViewHeight(), getHeight()) - 1;
    const int row = GetRowAtY(std::max(bottom, 0));
    return std::clamp(row + 1, 0, count);
}

// Scrolls only when the row is within border pixels of the viewport's edge or beyond it, and by at
// most maxStep pixels. A row outside the list stands for the top.
void ResultList::ScrollToRow(int row, int border, int maxStep)
{
    if (!mZoomView)
        return;
    juce::Viewport& viewport = mZoomView->GetViewport();
    const int y = (row >= 0 && row <= ModelRowCount()) ? row * GetRowHeight() : 0;
    // autoScroll expects a point relative to the viewport, so the view position is subtracted from
    // the list coordinates.
    viewport.autoScroll(-viewport.getViewPositionX(), y - viewport.getViewPositionY(), border, maxStep);
}

// ---------------------------------------------------------------- painting

void ResultList::PaintComponent(juce::Graphics& g)
{
    if (!mLoaded)
        return;
    const int h = GetRowHeight();
    const int padding = static_cast<int>(static_cast<float>(getWidth()) * mPaddingX);
    const int rowWidth = getWidth() - 2 * padding;
    g.setColour(mBgColour);
    g.fillRect(g.getClipBounds());
    if (h <= 0 || !mRowModel)
        return;
    const int first = GetFirstVisibleRow();
    const int last = GetLastVisibleRow();
    const auto selected = [this](int row) {
        return std::find(mSelection.begin(), mSelection.end(), row) != mSelection.end();
    };

    // The backgrounds are drawn first, then the lines, then the texts, so that no fill covers a
    // line or a text. A selected row keeps its active colour even under the pointer.
    for (int row = first; row < last; ++row) {
        const juce::Rectangle<int> area(padding, row * h, rowWidth, h);
        if (selected(row)) {
            g.setColour(mBgActiveColour);
            g.fillRect(area);
        } else if (row == mHoveredRow || row == mHighlightedRow) {
            g.setColour(mBgHoverColour);
            g.fillRect(area);
        }
    }
    g.setColour(mTextColour.withMultipliedAlpha(0.01f));
    for (int row = first; row < last; ++row)
        g.drawRect(padding, (row + 1) * h - 1, rowWidth, 1, 1);

    g.setFont(ListFont());
    for (int row = first; row < last; ++row) {
        juce::Colour firstColour = mTextColour;
        juce::Colour otherColour = mTextColourB;
        if (selected(row))
            firstColour = otherColour = mTextActiveColour;
        else if (row == mHoveredRow || row == mHighlightedRow)
            firstColour = otherColour = mTextHoverColour;
        // Halves the opacity of whichever colours were chosen above, so a disabled row still shows
        // whether it is selected or hovered.
        if (!IsRowEnabled(row)) {
            firstColour = firstColour.withMultipliedAlpha(0.5f);
            otherColour = otherColour.withMultipliedAlpha(0.5f);
        }
        for (size_t column = 0; column < mColumns.size(); ++column) {
            const ResultListColumn& c = mColumns[column];
            g.setColour(column == 0 ? firstColour : otherColour);
            DrawCell(g, mRowModel->GetCellText(row, static_cast<int>(column)), {c.mTextX, row * h, c.mTextWidth, h},
                     c.mJustification);
        }
    }
}

// ---------------------------------------------------------------- pointer and keys

void ResultList::mouseMove(const juce::MouseEvent& event)
{
    SmartComponent::mouseMove(event);
    const int row = GetRowAtY(event.y);
    // The pointer moves far more often than it changes rows; repainting only on a change avoids
    // needless drawing.
    if (row == mHoveredRow)
        return;
    mHoveredRow = row;
    repaint();
}

void ResultList::mouseExit(const juce::MouseEvent& event)
{
    SmartComponent::mouseExit(event);
    if (mHoveredRow == -1)
        return;
    mHoveredRow = -1;
    repaint();
}

// Doesn't act on the click yet: it stores the row and button and lets timerCallback decide after
// kClickDelayMs whether it was a single or a double click.
void ResultList::mouseUp(const juce::MouseEvent& event)
{
    SmartComponent::mouseUp(event);
    const int row = GetRowAtY(event.y);
    const int64_t now = NowTicks();
    // A second release while the first one waits makes a double click.
    if (isTimerRunning() && mPendingRow >= 0 && now - mLastClickTime < kDoubleClickTicks) {
        // Only the flag changes: the row of the first release stays the target, even if the second
        // one lands on another row, and the running timer isn't restarted.
        mPendingDouble = true;
        return;
    }
    // Drops releases on the spare row, which GetRowAtY reports as the row count, and outside the
    // list.
    if (row < 0 || row >= ModelRowCount())
        return;
    mLastClickTime = now;
    mPendingRow = row;
    mPendingRight = event.mods.isRightButtonDown();
    mPendingX = event.x;
    mPendingDouble = false;
    startTimer(kClickDelayMs);
}

void ResultList::timerCallback()
{
    // JUCE timers repeat until they are stopped; this one must fire once per click.
    stopTimer();
    const bool doubleClick = mPendingDouble;
    const int kind = doubleClick ? kDoubleClick : (mPendingRight ? kRightClick : kSingleClick);
    // The rows may have changed meanwhile: a click on a row that is gone is dropped.
    if (mPendingRow >= 0 && mPendingRow < ModelRowCount()) {
        // A listener may delete the list in response to the click. The watch is asked after each
        // round of calls, before any member is touched again.
        const auto self = GetLifeWatch();
        ProcessClick(kind);
        if (!self.IsAlive())
            return;
        if (doubleClick)
            mListDoubleClicked();
        if (!self.IsAlive())
            return;
    }
    mPendingDouble = false;
    mPendingRight = false;
    mPendingRow = -1;
    mPendingX = 0;
}

// Changes the selection for the pending row, then tells the listeners. A right click changes
// nothing and isn't reported. With multiple selection, a single click with the command or shift
// key reports only the new selection; other clicks also report the clicked row.
void ResultList::ProcessClick(int clickKind)
{
    const int row = mPendingRow;
    if (clickKind == kRightClick)
        return;
    if (clickKind == kSingleClick && mMultipleSelection) {
        // The keys held at the moment the timer fires count, not those at the mouse release.
        const juce::ModifierKeys keys = juce::ModifierKeys::currentModifiers;
        if (keys.isCommandDown()) {
            ToggleRow(row);
            NotifySelectionChanged(mSelection);
            return;
        }
        if (keys.isShiftDown() && !mSelection.empty()) {
            SelectRangeTo(row);
            NotifySelectionChanged(mSelection);
            return;
        }
    }
    ClearSelection();
    mHighlightedRow = -1;
    repaint();
    // The selection was emptied just before, so the toggle can only add: the clicked row ends up
    // as the only one selected.
    ToggleRow(row);
    NotifySelectionChanged(mSelection);
    NotifyListeners(row, clickKind == kDoubleClick ? kDoubleClick : kSingleClick);
}

bool ResultList::keyPressed(const juce::KeyPress& key)
{
    if (key.isKeyCode(juce::KeyPress::deleteKey)) {
        if (!mDeletionAllowed)
            return false;
        // The list removes nothing itself. Listeners get the selected rows, have to change the
        // model, and the new count takes effect through ApplyRowsChanged.
        NotifyRemoveRows(mSelection);
        return true;
    }
    const bool up = key.isKeyCode(juce::KeyPress::upKey);
    const bool down = key.isKeyCode(juce::KeyPress::downKey);
    const int count = ModelRowCount();
    if ((!up && !down) || mSelection.empty() || count <= 0)
        return false;
    // Moves on from the last selected row and wraps at both ends: with 5 rows, down from 4 gives
    // 5, then 0, and up from 0 gives -1, then 4. The clamp covers a selection left over from a
    // longer list: up from 12 gives 11, then 6, then 4.
    const int target = mSelection.back() + (up ? -1 : 1);
    int row = target;
    if (row < 0)
        row += count;
    if (row >= count)
        row -= count;
    row = std::clamp(row, 0, count - 1);
    Select({row});
    const int h = GetRowHeight();
    // A plain step may scroll up to 1.5 rows, a wrap as far as the rows it jumps. With 5 rows of
    // 20 pixels, the step from 4 to 0 has target 5 and row 0, so the limit is 100 pixels instead
    // of 30.
    ScrollToRow(row, 3 * h,
                static_cast<int>(static_cast<float>(h) * std::max(1.5f, static_cast<float>(std::abs(target - row)))));
    // The row is shown as selected at once, but listeners hear of it through the timer, as for a
    // single click. Each further key press starts the wait again, so holding an arrow key down
    // reports only the row where it stops.
    stopTimer();
    mPendingRight = false;
    mPendingDouble = false;
    mPendingRow = row;
    mPendingX = 0;
    startTimer(kClickDelayMs);
    repaint();
    return true;
}

// ---------------------------------------------------------------- selection

void ResultList::Select(std::vector<int> rows)
{
    if (rows == mSelection)
        return;
    // The order is part of the state: the first entry is the row kept in view on a resize, the
    // last one is where arrow keys and range selection start. Listeners aren't told here; that is
    // up to the caller.
    mSelection = std::move(rows);
    repaint();
}

void ResultList::AddToSelection(int row)
{
    // Keeps the selection free of duplicates and of rows the model doesn't have, so
    // RemoveFromSelection needs to erase only one entry.
    if (row < 0 || row >= ModelRowCount() || std::find(mSelection.begin(), mSelection.end(), row) != mSelection.end())
        return;
    mSelection.push_back(row);
    repaint();
}

void ResultList::RemoveFromSelection(int row)
{
    const auto found = std::find(mSelection.begin(), mSelection.end(), row);
    if (found == mSelection.end())
        return;
    mSelection.erase(found);
    repaint();
}

void ResultList::ToggleRow(int row)
{
    if (std::find(mSelection.begin(), mSelection.end(), row) != mSelection.end())
        RemoveFromSelection(row);
    else
        AddToSelection(row);
}

// Replaces the selection with all rows between its last entry and the given row. From {2}, row 5
// gives {2, 3, 4, 5}. The range is stored in ascending order, so 5 is the next starting point, and
// row 7 then gives {5, 6, 7}.
void ResultList::SelectRangeTo(int row)
{
    if (mSelection.empty())
        return;
    const int anchor = mSelection.back();
    std::vector<int> range;
    for (int r = std::min(anchor, row); r <= std::max(anchor, row); ++r)
        if (r >= 0 && r < ModelRowCount())
            range.push_back(r);
    Select(std::move(range));
}

void ResultList::ClearSelection()
{
    mHighlightedRow = -1;
    Select({});
}

// Sets the selection from outside, without telling listeners. An empty one moves the view back to
// the top, a single new row is scrolled into view, and several rows leave the view where it is.
void ResultList::SetSelection(const std::vector<int>& rows)
{
    if (rows.empty() && mZoomView)
        mZoomView->GetViewport().setViewPosition(0, 0);
    // Compares with the old selection, so it has to come before Select. Setting the same single
    // row again doesn't move the view.
    if (rows.size() == 1 && !(mSelection.size() == 1 && mSelection.front() == rows.front()))
        ScrollToRow(rows.front(), 3 * GetRowHeight(), INT_MAX);
    Select(rows);
    if (!rows.empty())
        mHighlightedRow = -1;
}

// ---------------------------------------------------------------- notifications

void ResultList::NotifyListeners(int row, int clickKind)
{
    // Goes through a copy, because a listener may add or remove listeners during the call. The
    // check against the live set skips those removed meanwhile; those added get their first call
    // next time.
    const std::set<IListener*> listeners = mListeners;
    for (IListener* listener : listeners)
        if (mListeners.count(listener))
            listener->OnRowClicked(row, clickKind);
}

void ResultList::NotifyRemoveRows(const std::vector<int>& rows)
{
    const std::set<IListener*> listeners = mListeners;
    for (IListener* listener : listeners)
        if (mListeners.count(listener))
            listener->OnRemoveRows(rows);
}

void ResultList::NotifySelectionChanged(const std::vector<int>& rows)
{
    const std::set<IListener*> listeners = mListeners;
    for (IListener* listener : listeners)
        if (mListeners.count(listener))
            listener->OnSelectionChanged(rows);
}

// ================================================================ header

ResultListHeader::ResultListHeader(const std::string& name, const ResultListAttributes& attributes)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mTitleColour(attributes.mTitleColour),
      mTextHoverColour(attributes.mTextHoverColour), mBarColour(attributes.mBarColour),
      mTextActiveColour(attributes.mTextActiveColour), mTextColourA(attributes.mTextColourA),
      mTextColourB(attributes.mTextColourB), mFontName(attributes.mFontName), mTitleFontSize(attributes.mTitleFontSize),
      mHeaderTextFontSize(attributes.mHeaderTextFontSize), mScrollBarWidth(attributes.mScrollBarWidth),
      mPaddingX(attributes.mPaddingX)
{
    mBgColour = attributes.mBgColour;
    const auto colourSlot = [this](const char* slot, juce::Colour ResultListHeader::*field) {
        RegisterSlot<void(const std::string&)>(slot, [this, field](const std::string& text) {
            this->*field = ParseColour(text);
            repaint();
        });
    };
    colourSlot("SetTitleColor", &ResultListHeader::mTitleColour);
    colourSlot("SetTextActiveColor", &ResultListHeader::mTextActiveColour);
}

ResultListHeader::~ResultListHeader()
{
    // Undoes the AddListener calls from UpdateAfterChildrenLoading, so no button is left with a
    // pointer to a header that is gone. The buttons must still exist at this point.
    for (ResultListColumn& column : mColumns)
        for (Button* button : {column.mSortButton, column.mChoiceButton})
            if (button)
                button->RemoveListener(this);
}

juce::Font ResultListHeader::HeaderFont(float size) const
{
    return ResultListNamedFont(mFontName, static_cast<float>(getWidth()) * size);
}

void ResultListHeader::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    const float width = static_cast<float>(getWidth());
    // From here on both font sizes are fractions of the header's width, which HeaderFont
    // multiplies by the current width.
    if (width > 0.0f) {
        mTitleFontSize /= width;
        mHeaderTextFontSize /= width;
    }
    const std::string name = getName().toStdString();
    for (size_t i = 0; i < mColumns.size(); ++i) {
        ResultListColumn& column = mColumns[i];
        const std::string number = std::to_string(i + 1);
        // Buttons are matched to columns by name, counted from 1: a header named "Results" looks
        // for "Results Sort Button 1" for its first column. A column may lack either button, so
        // every use checks for null.
        column.mSortButton = dynamic_cast<Button*>(GetChildComponent(name + " Sort Button " + number, false, 0));
        column.mChoiceButton = dynamic_cast<Button*>(GetChildComponent(name + " Sel Button " + number, false, 0));
        for (Button* button : {column.mSortButton, column.mChoiceButton})
            if (button)
                button->AddListener(this);
        // The list starts in ascending order: the first click on a sort button turns it round.
        column.mAscending = true;
        if (column.mSortButton)
            column.mSortButton->SetText(kGlyphSortAscending);
    }
    SetSortColumn(0);
    mLoaded = true;
    ResizeSmartComponent();
}

void ResultListHeader::InitAfterAllGUILoaded(DeclarativeUI::SmartComponent* rootView)
{
    SmartComponent::InitAfterAllGUILoaded(rootView);
    // Taken only once the whole GUI is loaded. The layout runs again because GetUsableWidth uses
    // this width as its scale from now on.
    mDesignWidth = static_cast<float>(getWidth());
    ResizeSmartComponent();
}

int ResultListHeader::GetUsableWidth() const
{
    // Until the design width is known the scroll bar keeps its skin width.
    const float scale = mDesignWidth > 0.0f ? static_cast<float>(getWidth()) / mDesignWidth : 1.0f;
    // Leaves room for the scroll bar, scaled with the header. With a design width of 400 and a bar
    // of 12, a header 800 wide has scale 2 and 800 - 24 = 776 usable pixels.
    return getWidth() - juce::roundToInt(scale * mScrollBarWidth);
}

void ResultListHeader::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    for (ResultListColumn& column : mColumns)
        for (Button* button : {column.mSortButton, column.mChoiceButton})
            if (button)
                button->ResizeSmartComponent();
    // The columns share the usable width, not the full one; PaintComponent computes the same
    // padding again and must stay in step with this.
    const int usable = GetUsableWidth();
    const int padding = static_cast<int>(static_cast<float>(usable) * mPaddingX);
    LayoutResultListColumns(mColumns, padding, usable - 2 * padding);
}

void ResultListHeader::PaintComponent(juce::Graphics& g)
{
    if (!mLoaded)
        return;
    const int height = getHeight();
    const int usable = GetUsableWidth();
    const int padding = static_cast<int>(static_cast<float>(usable) * mPaddingX);
    const int inner = usable - 2 * padding;
    const int quarter = height / 4;
    // With a title, the second quarter of the height holds it and the lower half the column
    // titles; without one, the column titles start after the first quarter. At height 80 they span
    // 40 to 80 or 20 to 80.
    const int titleBottom = mTitle.empty() ? quarter : 2 * quarter;

    g.setColour(mBgColour);
    g.fillRect(g.getClipBounds());
    if (!mTitle.empty()) {
        g.setFont(HeaderFont(mTitleFontSize));
        g.setColour(mTitleColour);
        DrawCell(g, mTitle, {padding, quarter, inner, titleBottom - quarter}, juce::Justification::centredLeft);
        if (!mSubtitle.empty()) {
            const int offset = static_cast<int>(static_cast<float>(inner) * 0.25f);
            g.setColour(mTextActiveColour);
            DrawCell(g, mSubtitle, {offset, quarter, inner - offset, titleBottom - quarter},
                     juce::Justification::centredLeft);
        }
    }
    g.setFont(HeaderFont(mHeaderTextFontSize));
    g.setColour(mTextHoverColour);
    for (const ResultListColumn& column : mColumns)
        DrawCell(g, column.mTitle, {column.mTextX, titleBottom, column.mTextWidth, height - titleBottom},
                 column.mJustification);
    if (titleBottom < height) {
        g.setColour(mBgColour);
        for (size_t i = 1; i < mColumns.size(); ++i)
            g.fillRect(mColumns[i].mX, titleBottom, 1, height - titleBottom);
    }
    if (padding < usable - padding) {
        g.setColour(mBarColour);
        g.fillRect(padding, height - 1, usable - 2 * padding, 1);
        g.fillRect(padding, height, usable - 2 * padding, 1);
    }
}

void ResultListHeader::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    for (size_t i = 0; i < mColumns.size(); ++i) {
        ResultListColumn& column = mColumns[i];
        // The null check matters: a null component would otherwise match the first column that has
        // no such button.
        if (component && component == column.mSortButton) {
            // Only a click on the current sort column turns the direction round. A click on
            // another column takes it over with the direction that column had last.
            if (i == mSortColumn)
                column.mAscending = !column.mAscending;
            column.mSortButton->SetText(column.mAscending ? kGlyphSortAscending : kGlyphSortDescending);
            column.mSortButton->UpdateTextLayout();
            // Listeners are called before SetSortColumn, so mSortColumn still names the previous
            // column during the call.
            NotifySortChanged(i, column.mChosenChoice, column.mAscending);
            SetSortColumn(i);
            return;
        }
        if (component && component == column.mChoiceButton) {
            ShowChoices(i);
            return;
        }
    }
}

void ResultListHeader::ShowChoices(size_t column)
{
    const ResultListColumn& c = mColumns[column];
    juce::PopupMenu menu;
    // Menu ids start at 1 because JUCE returns 0 for a menu closed without a choice. The second
    // entry comes back as 2 and is turned into index 1.
    for (size_t k = 0; k < c.mChoices.size(); ++k)
        menu.addItem(static_cast<int>(k) + 1, Utf8(c.mChoices[k]), true, k == c.mChosenChoice);
    const juce::PopupMenu::Options options = juce::PopupMenu::Options().withTargetComponent(c.mChoiceButton);
    // The answer arrives later, so the callback is tied to the header's life token and keeps the
    // column's index rather than a reference into mColumns.
    GetPresenter().ShowMenu(menu, options, GetLifeToken().Guard([this, column](int result) {
        if (result < 1)
            return;
        const auto choice = static_cast<size_t>(result - 1);
        SetColumnChoice(column, choice);
        NotifyColumnChoiceChanged(column, choice);
        repaint();
    }));
}

// Sets the choice without telling listeners; ShowChoices does that itself. An index beyond the
// choices is stored too, but the title then stays as it was.
void ResultListHeader::SetColumnChoice(size_t column, size_t choice)
{
    if (column >= mColumns.size())
        return;
    ResultListColumn& c = mColumns[column];
    c.mChosenChoice = choice;
    if (choice < c.mChoices.size())
        c.mTitle = c.mChoices[choice];
}

// Marks the sort column by button colour alone; it neither changes a direction nor tells
// listeners. An index past the columns is ignored, which also covers a header without any.
void ResultListHeader::SetSortColumn(size_t column)
{
    if (column >= mColumns.size())
        return;
    mSortColumn = column;
    for (size_t i = 0; i < mColumns.size(); ++i) {
        Button* button = mColumns[i].mSortButton;
        if (!button)
            continue;
        const juce::Colour colour = i == mSortColumn ? mTextColourA : mTextColourB;
        // Both states get the same colour, so the mark doesn't depend on whether the button is
        // active.
        button->SetTextColorActive(colour);
        button->SetTextColorInactive(colour);
        button->repaint();
    }
}

void ResultListHeader::NotifyColumnChoiceChanged(size_t column, size_t choice)
{
    // Uses a copy and a check of the live set, as the list does, so listeners may come and go
    // during the call.
    const std::set<IListener*> listeners = mListeners;
    for (IListener* listener : listeners)
        if (mListeners.count(listener))
            listener->OnColumnChoiceChanged(column, choice);
}

void ResultListHeader::NotifySortChanged(size_t column, size_t choice, bool ascending)
{
    const std::set<IListener*> listeners = mListeners;
    for (IListener* listener : listeners)
        if (mListeners.count(listener))
            listener->OnSortChanged(column, choice, ascending);
}

} // namespace Norvane::JuceNorvaneLib
