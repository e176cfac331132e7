/*
 * Manages a column of child rows: which are selected, how keys move the selection, and how the
 * rows restack when one changes height. mOrder holds the selected indices in the order they were
 * picked, and mLastActive the current one, or -1 for none. Plain clicks, the slot and the keys all
 * replace the selection by calling ClearSelection and then SetActiveIndex, which colours the row,
 * records it and emits the signal. Layout is separate: mReorganizing marks the list's own changes
 * to its rows so that their resize callbacks are ignored.
 */
#include "widgets/SCList.h"

#include "DeclarativeUI/UIBuilder.h"
#include "LookAndFeel/AColour.h"
#include "widgets/ElementReader.h"

#include "CLog.h"

#include <algorithm>
#include <cmath>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

SCList* SCList::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    const ElementReader reader{node, nullptr, builder.GetContext()};
    Options options;
    options.mFitOnChildResize = reader.Bool("fit-on-child-resize", false);
    options.mAllowEmptySelection = reader.Bool("allow-empty-selection", true);
    options.mAllowMultipleSelection = reader.Bool("allow-multiple-selection", true);
    options.mMultiSelectOrder = reader.Bool("multi-select-order", false);
    // Colour 0 is the default and switches highlighting off altogether.
    options.mActiveColour = reader.Colour("active-color", juce::Colour(0));
    return new SCList(name, options);
}

SCList::SCList(const std::string& name, const Options& options)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mOptions(options)
{
    RegisterSignal<void(const std::string&, int)>("SCList_LastActive", &mLastActiveSignal);
    RegisterSignal<void(const std::string&, int)>("SCList_CleanItem", &mCleanItemSignal);
    RegisterSlot("SCList_UpdateLastActive", this, &SCList::UpdateLastActive);
    setWantsKeyboardFocus(true);
}

SCList::~SCList()
{
    EndLife();
    // The rows and their clean components were given this list as a listener, so it withdraws
    // before it goes.
    for (const Row& row : mRows) {
        if (row.mComponent)
            row.mComponent->RemoveListener(this);
        if (row.mClean)
            row.mClean->RemoveListener(this);
    }
}

void SCList::UpdateAfterChildrenLoading()
{
    // Names count from 1 while indices count from 0: "_Item_1" is mRows[0]. The search ends at the
    // first gap, so with items 1, 2 and 4 the fourth is not picked up.
    const std::string prefix = getName().toStdString() + "_Item_";
    for (int n = 1;; ++n) {
        SmartComponent* row = GetChildComponent(prefix + std::to_string(n), false, 0);
        if (!row)
            break;
        SmartComponent* clean = row->GetChildComponent(prefix + std::to_string(n) + "_Clean", false, 0);
        mRows.push_back({true, row, clean});
        ++mVisibleCount;
        row->AddListener(this);
        if (clean)
            clean->AddListener(this);
    }
}

int SCList::Clamped(int index) const
{
    // The inner max keeps the upper bound from becoming -1 in an empty list, where std::clamp
    // would be undefined; the result is then 0.
    return std::clamp(index, 0, std::max(static_cast<int>(mRows.size()) - 1, 0));
}

void SCList::HighlightItem(int index)
{
    if (mOptions.mActiveColour.getARGB() == 0 || index < 0 || index >= static_cast<int>(mRows.size()))
        return;
    SmartComponent* row = mRows[static_cast<size_t>(index)].mComponent;
    // One saved colour serves the whole list: it comes from a row about to be highlighted and is
    // later given back to whichever row is restored. The rows are therefore expected to share a
    // background.
    if (mSavedColour.getARGB() == 0)
        mSavedColour = row->mBgColour;
    row->mBgColour = mOptions.mActiveColour;
    row->repaint();
}

void SCList::RestoreItemColour(int index)
{
    if (mOptions.mActiveColour.getARGB() == 0 || index < 0 || index >= static_cast<int>(mRows.size()))
        return;
    SmartComponent* row = mRows[static_cast<size_t>(index)].mComponent;
    row->mBgColour = mSavedColour;
    row->repaint();
}

// Adds to the selection without clearing it or looking for duplicates; callers wanting a single
// row clear first, and ToggleItem checks that the row is absent.
void SCList::SetActiveIndex(int index, bool notify)
{
    HighlightItem(index);
    mLastActive = Clamped(index);
    mOrder.push_back(mLastActive);
    if (notify)
        mLastActiveSignal(getName().toStdString(), mLastActive);
}

void SCList::ClearSelection()
{
    // The colours must be restored before mOrder is emptied, since it is the record of which rows
    // were selected. No signal is sent.
    for (const int32_t index : mOrder)
        RestoreItemColour(index);
    mOrder.clear();
    mLastActive = -1;
}

void SCList::UpdateLastActive(int index)
{
    ClearSelection();
    // The signal goes out even when this row was already the selected one.
    SetActiveIndex(index, true);
}

void SCList::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    Click(component, event.mods);
}

void SCList::Click(SmartComponent* component, juce::ModifierKeys mods)
{
    for (size_t r = 0; r < mRows.size(); ++r) {
        const int i = static_cast<int>(r);
        // A click on the clean component reports its row and leaves the selection alone.
        if (mRows[r].mClean && component == mRows[r].mClean) {
            mCleanItemSignal(getName().toStdString(), i);
            return;
        }
        if (component != mRows[r].mComponent)
            continue;
        if (mods.isCtrlDown() && mOptions.mAllowMultipleSelection) {
            ToggleItem(i);
        } else if (mods.isShiftDown() && mOptions.mAllowMultipleSelection && mLastActive >= 0) {
            // Copied because ClearSelection resets mLastActive. The anchor is skipped in the loop
            // and added last: anchor 2 and a click on 5 give the order 3, 4, 5, 2 and one signal.
            // With 2 still the last active row, a further shift-click on 0 selects 0 to 2.
            const int a = mLastActive;
            ClearSelection();
            for (int j = std::min(i, a); j <= std::max(i, a); ++j) {
                if (j == a)
                    continue;
                HighlightItem(j);
                mLastActive = Clamped(j);
                mOrder.push_back(mLastActive);
            }
            SetActiveIndex(a, true);
        } else {
            ClearSelection();
            SetActiveIndex(i, true);
        }
        return;
    }
}

void SCList::ToggleItem(int index)
{
    const auto found = std::find(mOrder.begin(), mOrder.end(), index);
    if (found == mOrder.end()) {
        if (!mOptions.mMultiSelectOrder) {
            SetActiveIndex(index, true);
            return;
        }
        // In this mode a new pick joins mOrder while mLastActive and the row's colour stay as they
        // are; the signal carries the unchanged mLastActive.
        mOrder.push_back(index);
        mLastActiveSignal(getName().toStdString(), mLastActive);
        return;
    }
    // When an empty selection is not allowed, the last remaining row cannot be toggled off.
    if (mOrder.size() == 1 && !mOptions.mAllowEmptySelection)
        return;
    RestoreItemColour(index);
    mOrder.erase(found);
    if (mOrder.empty()) {
        ClearSelection();
        return;
    }
    // The most recent remaining pick takes over: removing 1 from 3, 5, 1 makes 5 active. With
    // multi-select-order, removing a row other than the active one changes nothing here and sends
    // no signal.
    if (index == mLastActive || !mOptions.mMultiSelectOrder) {
        mLastActive = mOrder.back();
        mLastActiveSignal(getName().toStdString(), mLastActive);
    }
}

bool SCList::keyPressed(const juce::KeyPress&)
{
    // The key argument is not used: the held keys are polled, and the first match in this order
    // wins. Returning true consumes every key press.
    for (const int code : {juce::KeyPress::upKey, juce::KeyPress::downKey, juce::KeyPress::pageUpKey,
                           juce::KeyPress::pageDownKey})
        if (juce::KeyPress::isKeyCurrentlyDown(code)) {
            HandleKey(code);
            break;
        }
    return true;
}

void SCList::HandleKey(int keyCode)
{
    const int a = mLastActive;
    const int m = static_cast<int>(std::min(mRows.size(), mVisibleCount));
    // A page is a tenth of the count, rounded up: with 25 rows it is 3, so page down from 20 goes
    // to 23 and then stops at 24. With nothing selected, a is -1, and both up and down lead to row
    // 0.
    const int page = static_cast<int>(std::ceil(m * 0.1));
    int next = 0;
    const char* text = nullptr;
    if (keyCode == juce::KeyPress::upKey) {
        next = std::max(a - 1, 0);
        text = "Upkey pressed on SCList ";
    } else if (keyCode == juce::KeyPress::downKey) {
        next = std::min(a + 1, m - 1);
        text = "Downkey pressed on SCList ";
    } else if (keyCode == juce::KeyPress::pageUpKey) {
        next = std::max(a - page, 0);
        text = "pageUpKey pressed on SCList ";
    } else if (keyCode == juce::KeyPress::pageDownKey) {
        next = std::min(a + page, m - 1);
        text = "pageDownKey pressed on SCList ";
    } else {
        return;
    }
    ClearSelection();
    SetActiveIndex(next, true);
    NV_LOG("gui", kLogNotice, text, getName().toStdString(), ", current idx = ", mLastActive);
}

bool SCList::onSmartComponentVisibilityChanging(SmartComponent* component, bool visible)
{
    // Runs before the change, so comparing with the present state keeps a repeated show or hide
    // from being counted twice. The count is unsigned, hence the test before decrementing.
    if (component && visible != component->isVisible()) {
        if (visible)
            ++mVisibleCount;
        else if (mVisibleCount > 0)
            --mVisibleCount;
    }
    return true;
}

void SCList::onSmartComponentResized(SmartComponent* component)
{
    // Moving or resizing rows from within this class can call back here; the flag stops that
    // recursion.
    if (!mOptions.mFitOnChildResize || mReorganizing)
        return;
    for (size_t i = 0; i < mRows.size(); ++i)
        if (mRows[i].mComponent == component) {
            ReorganizeToFit(static_cast<int>(i));
            return;
        }
}

// Restacks from row p downwards, leaving the rows above in place. With three rows 20 high, if row
// 1 grows to 50 then y starts at 20, row 2 moves to 70 and the list becomes 90 high. p may equal
// the row count, which only refits the list's height to the last row.
void SCList::ReorganizeToFit(int p)
{
    if (mReorganizing || p < 0)
        return;
    const auto size = static_cast<int>(mRows.size());
    if (p > size || (p > 0 && !mRows[static_cast<size_t>(p - 1)].mComponent)) {
        NV_LOG_LOC("gui", kLogError, "SCList: ReorganizeToFit called with invalid index ", p, " (size = ", size, ")");
        return;
    }
    mReorganizing = true;
    mVisibleCount = 0;
    int y = p == 0 ? 0 : mRows[static_cast<size_t>(p - 1)].mComponent->getBottom();
    for (size_t i = static_cast<size_t>(p); i < mRows.size(); ++i) {
        SmartComponent* row = mRows[i].mComponent;
        if (!row)
            continue;
        if (mRows[i].mEnabled && row->isVisible())
            ++mVisibleCount;
        if (row->getY() != y)
            row->setTopLeftPosition(row->getX(), y);
        y = row->getBottom();
    }
    setSize(getWidth(), y);
    mReorganizing = false;
}

void SCList::ResizeSmartComponent()
{
    if (!mOptions.mFitOnChildResize) {
        SmartComponent::ResizeSmartComponent();
        return;
    }
    // In fit mode the rows take just the list's width; their tops and heights are kept, because
    // the list's height follows from them. The flag keeps each setBounds from starting a restack.
    mReorganizing = true;
    for (const Row& row : mRows)
        if (row.mComponent)
            row.mComponent->setBounds(row.mComponent->getX(), row.mComponent->getY(), getWidth(),
                                      row.mComponent->getHeight());
    mReorganizing = false;
    UpdateDrawablesBounds();
}

} // namespace Norvane::JuceNorvaneLib
