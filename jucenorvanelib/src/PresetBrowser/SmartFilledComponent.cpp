/*
 * Shows a filterable list of values as clickable buttons, keeps track of which are selected, and
 * turns that selection into SQL conditions for the preset browser. Create reads the XML attributes
 * and picks the variant; SetItems then fills a reusable pool of buttons. The button faces are
 * derived in UpdateItem from three shared states, the selected names, the matching names and the
 * hovered index, so code that changes one of them refreshes the items afterwards. Clicks and
 * hardware toggles change the selected names and emit signals. Layout on resize waits until
 * InitAfterAllGUILoaded has run.
 */
#include "PresetBrowser/SmartFilledComponent.h"

#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/ViewComp.h"
#include "LookAndFeel/Glyphs.h"
#include "Preset/IPresetManager.h"
#include "PresetBrowser/FilterQueries.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "dialogs/MessagePopup.h"
#include "dialogs/NameRules.h"
#include "dialogs/Presenter.h"
#include "widgets/ElementReader.h"
#include "widgets/TextBox.h"

#include "CException.h"
#include "CLog.h"
#include "xml_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// Stands in when no item-hover-color is given; the leading 66 is the alpha, 102 of 255, so the
// item shows through at 60%.
constexpr juce::uint32 kDefaultHoverColour = 0x66FFFFFF;

// Writes alpha first, then red, green and blue, as eight upper-case digits: the default hover
// colour becomes "66FFFFFF". The buffer's ninth character is the terminator.
std::string ColourText(juce::Colour colour)
{
    char text[9];
    std::snprintf(text, sizeof(text), "%08X", static_cast<unsigned>(colour.getARGB()));
    return text;
}

} // namespace

SmartFilledAttributes ReadSmartFilledAttributes(const XmlNode* node, UIBuilderContext& context)
{
    const ElementReader read{node, ElementReader::StyleOf(node, context), context};
    SmartFilledAttributes a;
    a.mTable = read.Resolved("table");
    a.mColumn = read.Resolved("column");
    // The table name serves as the label until a display-name replaces it further down, so this
    // must stay ahead of that test.
    a.mDisplayName = a.mTable;
    // The height is required because row positions, minimum item widths and the height of the list
    // itself are computed from it.
    XmlTools::RequireAttribute(read.Find("item-h"), __FILE__, __LINE__, "item-h", "");
    a.mItemHeight = read.Number("item-h");
    // Comparing the two flags rejects an element that has just one of the pair; having both or
    // neither passes, and with neither the filter strings are read as absent attributes.
    if (read.Has("filter-column") != read.Has("filter-value"))
        throw CException("SmartFilledComponent: attribute filter-value is required if attribute filter-column is "
                         "present (and vice-versa)",
                         "Norvane::JuceNorvaneLib::ReadSmartFilledAttributes", __LINE__);
    a.mFilterColumn = read.Resolved("filter-column");
    a.mFilterValue = read.Resolved("filter-value");
    if (read.Has("display-name"))
        a.mDisplayName = read.Resolved("display-name");
    if (read.Has("elem-by-row"))
        a.mElemByRow = read.Number("elem-by-row");
    if (read.Has("padding"))
        a.mPadding = read.Number("padding");
    // NoColour marks a colour as not given. ConfigureItem, UpdateItem and EmitListenersColor test
    // for it and choose a fallback, so a new colour attribute should use the same marker.
    a.mItemBgColour = read.Colour("item-bg-color", NoColour);
    a.mItemActiveColour = read.Colour("item-active-color", NoColour);
    a.mItemHoverColour = read.Colour("item-hover-color", NoColour);
    a.mItemDisableColour = read.Colour("item-disable-color", NoColour);
    a.mTextColourActive = read.Colour("text-color-active", NoColour);
    a.mTextColourHover = read.Colour("text-color-hover", NoColour);
    a.mTitleTextColour = read.Colour("title-text-color", NoColour);
    a.mTitleTextSelectedColour = read.Colour("title-text-selected-color", NoColour);
    a.mImageOn = read.Resolved("item-bg-img-on");
    a.mImageOff = read.Resolved("item-bg-img-off");
    a.mImageOnHover = read.Resolved("item-bg-img-on-hover");
    a.mImageOffHover = read.Resolved("item-bg-img-off-hover");
    a.mImageDisable = read.Resolved("item-bg-img-disable");
    // A missing or unknown mode leaves the value the attributes object started with, without an
    // error.
    const std::string mode = read.Raw("not-matching");
    if (mode == "show")
        a.mNotMatching = ENotMatching::kShow;
    else if (mode == "hide")
        a.mNotMatching = ENotMatching::kHide;
    a.mDefaultSelected = read.Resolved("default-selected");
    a.mMultipleSelection = read.Bool("multiple-selection", true);
    a.mMultipleSelectionUsingCommand = read.Bool("multiple-selection-using-command", true);
    a.mDeleteItem = read.Bool("delete-item", false);
    a.mEnableIcon = read.Bool("enable-icon", false);
    // Text that is not a number reads as 0 through atoi, and a negative count is raised to 0: "12"
    // gives 12, "-5" gives 0.
    if (read.Has("nb-char-before-ellipsize"))
        a.mCharsBeforeEllipsis = std::max(0, std::atoi(read.Raw("nb-char-before-ellipsize").c_str()));
    if (read.Has("last-element"))
        a.mLastElement = read.Number("last-element") > 0.0;
    if (read.Has("edit-width"))
        a.mEditWidth = std::atoi(read.Raw("edit-width").c_str());
    a.mIcon = Button::GetIconAttribute(node, context);
    return a;
}

// ---------------------------------------------------------------------------
// Creation

SmartFilledComponent* SmartFilledComponent::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    const SmartFilledAttributes attributes = ReadSmartFilledAttributes(node, builder.GetContext());
    // The browser can be null when the builder has no preset manager. The list still works as a
    // plain selector then, but GetCondition returns nothing and DeletePendingItem does nothing.
    PresetBrowserController* browser =
        builder.GetPresetManager() ? builder.GetPresetManager()->FindPresetBrowserController() : nullptr;
    const std::string tag = ElementName(node);
    if (tag == "editablesmartfilledcomponent")
        return new EditableSmartFilledComponent(name, attributes, browser);
    if (tag == "filtercharacteristicsholder")
        return new FilterCharacteristicsHolder(name, attributes, browser);
    if (tag == "smartfilledicon")
        return new SmartFilledIcon(name, attributes, browser);
    if (tag == "smartfilledbank")
        return new SmartFilledBank(name, attributes, browser);
    // A tag that matches none of the names above gets the plain list, so a misspelt variant does
    // not fail here.
    return new SmartFilledComponent(name, attributes, browser);
}

SmartFilledComponent::SmartFilledComponent(const std::string& name, const SmartFilledAttributes& attributes,
                                           PresetBrowserController* browser)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mAttributes(attributes), mBrowser(browser)
{
    // The list starts one unscaled row high; UpdateHeightToFit replaces this height once there is
    // something to lay out.
    setBounds(getX(), getY(), getWidth(), static_cast<int>(mAttributes.mItemHeight));
    RegisterSignal<void(const std::string&)>("UpdateListenersColor", &mUpdateListenersColor);
    RegisterSignal<void(int)>("IsEmpty", &mIsEmpty);
    RegisterSignal<void(int)>("SelectionChanged", &mSelectionChanged);
    RegisterSignal<void()>("NewComponentAdded", &mNewComponentAdded);
    RegisterSignal<void()>("Reorganized", &mReorganized);
    RegisterSignal<void()>("OpenFilter", &mOpenFilter);
    RegisterSlot<void(const std::string&)>("update-filled-component",
                                           [this](const std::string&) { UpdateHeightToFit(); });
    RegisterSlot<void()>("update-components-view", [this] {
        for (size_t i = 0; i < mUsedCount; ++i)
            UpdateItem(i);
    });
    // The value acts as a condition, so a signal carrying 0 leaves the selection alone;
    // "clear-selection-void" below clears without asking.
    RegisterSlot<void(int)>("clear-selection", [this](int value) {
        if (value != 0)
            ClearSelection();
    });
    RegisterSlot<void()>("clear-selection-void", [this] { ClearSelection(); });
}

SmartFilledComponent::~SmartFilledComponent()
{
    EndLife();
}

// ---------------------------------------------------------------------------
// Items

void SmartFilledComponent::ConfigureItem(FilterItem& item)
{
    // Runs when EnsureItemCount creates a button, not when one is reused. A change to the font,
    // border or decorations after that point therefore does not reach existing buttons by way of
    // this method.
    const int height = static_cast<int>(mAttributes.mItemHeight * mScale);
    // The list places its items itself.
    item.SetResizeMode(false, false);
    item.setSize(height, height);
    item.SetFont(mFont.withHeight(mFont.getHeight() * mScale));
    if (mAttributes.mIcon.mHasIcon)
        item.SetIconAttributes(mAttributes.mIcon);
    ButtonToggleAttributes toggle;
    toggle.mImageOn = mAttributes.mImageOn;
    toggle.mImageOff = mAttributes.mImageOff;
    // Without a hover image the normal image of the same state is used, so the item keeps its
    // picture under the mouse.
    toggle.mImageHoverOn = mAttributes.mImageOnHover.empty() ? mAttributes.mImageOn : mAttributes.mImageOnHover;
    toggle.mImageHoverOff = mAttributes.mImageOffHover.empty() ? mAttributes.mImageOff : mAttributes.mImageOffHover;
    toggle.mImageDisable = mAttributes.mImageDisable;
    toggle.mTextColourActive = mAttributes.mTextColourActive;
    toggle.mTextColourHover = mAttributes.mTextColourHover;
    toggle.mBackgroundActive = mAttributes.mItemActiveColour;
    item.SetToggleAttributes(toggle);
    item.SetTextColorInactive(mForegroundColour == NoColour ? juce::Colours::white : mForegroundColour);
    // Switched off (also when it stops matching) it takes the items' face again.
    item.SetStateBackgrounds(mAttributes.mItemBgColour, mAttributes.mItemActiveColour);
    // The disabled colour is the face of an item that cannot be clicked,
    // never a veil over its label (which the obscure mode dims instead).
    item.mDisableColour = NoColour;
    // A fully transparent hover colour is not passed on, and the item keeps the hover colour it
    // was built with.
    if (mAttributes.mItemHoverColour.getAlpha() != 0)
        item.mHoverColour = mAttributes.mItemHoverColour;
    if (mBorder) {
        item.mBorder = true;
        item.mBorderColour = mBorderColour;
        // The thickness is handed over relative to the item's width, and the width is taken as at
        // least 1 so that an item of size 0 does not cause a division by zero.
        item.mBorderThickness = GetOutlineThickness() / std::max(1, item.getWidth());
    }
    item.mJustification = mJustification;
    item.mTextDisplay = mTextDisplay;
    // Until the owner restricts them, rename editors keep the item's own browser-name rule.
    if (mMaxInputLength > 0)
        item.GetTextBox().SetInputRestrictions(static_cast<int32_t>(mMaxInputLength), mInputAlphabet);
    item.SetEllipsisLength(mAttributes.mCharsBeforeEllipsis);
    // Items get copies because the list keeps the originals for buttons created later. The resize
    // after the loop lets the item place its new drawables.
    for (const auto& decoration : mDecorations)
        item.AddDrawable(CopyDrawable(decoration.get()));
    if (!mDecorations.empty())
        item.ResizeSmartComponent();
    // This registration brings the item's clicks and toggles back to the list.
    item.AddListener(this);
}

// Brings the number of shown buttons to count, reusing the pool. Going from 5 to 3 hides buttons 3
// and 4 and keeps them; going on to 6 creates one and shows 3, 4 and 5. Because of this mItems can
// be longer than mUsedCount, and loops over shown values must stop at mUsedCount.
void SmartFilledComponent::EnsureItemCount(size_t count)
{
    while (mItems.size() < count) {
        auto* item = new FilterItem(mAttributes.mTable + " filters button " + std::to_string(mItems.size()), false);
        ConfigureItem(*item);
        addAndMakeVisible(item);
        AddChildComponent(item);
        mItems.push_back(item);
    }
    for (size_t i = mUsedCount; i < count; ++i)
        mItems[i]->setVisible(true);
    for (size_t i = count; i < mUsedCount; ++i)
        mItems[i]->setVisible(false);
    // The old count is needed by both loops above, so it is replaced after them. Listeners of
    // IsEmpty get 1 for an empty list and 0 otherwise, even when the count did not change.
    mUsedCount = count;
    mIsEmpty(count == 0 ? 1 : 0);
}

// Gives a pool button its new value. The text has to be set before UpdateItem, which looks the
// item up by its text in the selected and matching names.
void SmartFilledComponent::SetItemAt(size_t index, const std::string& name)
{
    if (index >= mItems.size())
        throw std::out_of_range("SmartFilledComponent: index out of range");
    FilterItem& item = *mItems[index];
    item.SetText(name);
    item.SetEditable(name == GetNewItemLabel());
    // A reused button may have shown "Factory" before, with a glyph and left alignment; both are
    // reset here, and UpdateItem sets them again if the new value needs them.
    item.SetIconText("");
    item.mJustification = mJustification;
    UpdateItem(index);
}

// Replaces the shown values but keeps the selection where it still applies: with A and B selected,
// a new list of B and C leaves B selected, and SelectionChanged carries 1.
void SmartFilledComponent::SetItems(const std::vector<std::string>& names, bool updateMatching, bool trackChanges)
{
    std::vector<std::string> values = names;
    if (mAttributes.mLastElement)
        values.push_back(kLastElementName);
    EnsureItemCount(values.size());
    // Must come before the items are set, since SetItemAt reads mMatching to pick each face.
    // Without updateMatching the previous matching names stay in force for the new values.
    if (updateMatching)
        mMatching = std::set<std::string>(values.begin(), values.end());
    for (size_t i = 0; i < values.size(); ++i)
        SetItemAt(i, values[i]);
    const std::set<std::string> shown(values.begin(), values.end());
    // Selected names that are no longer shown are dropped, so they cannot go on restricting the
    // results through GetCondition unseen.
    for (auto it = mSelected.begin(); it != mSelected.end();)
        it = shown.count(*it) ? std::next(it) : mSelected.erase(it);
    EmitListenersColor();
    mSelectionChanged(static_cast<int>(mSelected.size()));
    ResizeSmartComponent();
    // Tracking is switched and the log emptied last, so the log starts from the list just filled.
    mTrackChanges = trackChanges;
    mChangeLog.clear();
}

// Changes which values match without changing the list. The resize afterwards is needed because
// hiding items in hide mode alters the number of rows.
void SmartFilledComponent::SetMatchingItems(const std::vector<std::string>& names)
{
    mMatching = std::set<std::string>(names.begin(), names.end());
    for (size_t i = 0; i < mUsedCount; ++i)
        UpdateItem(i);
    ResizeSmartComponent();
}

// Redraws one button from the shared state. It also takes an index beyond mUsedCount, as long as
// the pool has that button, which then counts as unused and is made invisible.
void SmartFilledComponent::UpdateItem(size_t index)
{
    if (index >= mItems.size())
        throw std::out_of_range("SmartFilledComponent: index out of range");
    // The flag tells EditableSmartFilledComponent::onSmartComponentToggled that a toggle comes
    // from this refresh and not from the user. The earlier value is put back at the end, so a
    // nested call does not lower the flag while an outer one is still running.
    const bool wasUpdating = mUpdatingItem;
    mUpdatingItem = true;
    FilterItem& item = *mItems[index];
    const std::string name = item.GetText();
    bool selected = mSelected.count(name) > 0;
    // The new-value item names no value: no query leaves it out, so it stays clickable.
    const bool matching = mMatching.count(name) > 0 || name == GetNewItemLabel();
    const bool used = index < mUsedCount;
    const bool hovered = static_cast<int>(index) == mHoveredIndex;
    const juce::Colour hover =
        mAttributes.mItemHoverColour == NoColour ? juce::Colour(kDefaultHoverColour) : mAttributes.mItemHoverColour;
    const juce::Colour text = mForegroundColour == NoColour ? juce::Colours::white : mForegroundColour;
    switch (mAttributes.mNotMatching) {
    case ENotMatching::kShow:
        item.setVisible(used);
        item.SetToggleState(selected);
        item.mBgColour = hovered ? hover : mAttributes.mItemBgColour;
        break;
    case ENotMatching::kObscure: {
        item.setVisible(used);
        item.SetToggleState(selected);
        // A selected item stays clickable even when it no longer matches, otherwise the user could
        // not deselect it.
        const bool active = matching || selected;
        item.SetTextColorInactive(active ? text : text.withAlpha(0.4f));
        item.setEnabled(active);
        const juce::Colour face = active || mAttributes.mItemDisableColour == NoColour
                                      ? mAttributes.mItemBgColour
                                      : mAttributes.mItemDisableColour;
        // Hover outranks selection, and selection outranks the plain or disabled face. An item
        // that is unselected and not matching shows the disabled colour if one was given, else the
        // normal background under its dimmed text.
        item.mBgColour = hovered ? hover : selected ? mAttributes.mItemActiveColour : face;
        break;
    }
    case ENotMatching::kHide:
        item.setVisible(used && matching);
        // An item that disappears also loses its selection, so a hidden value does not stay in the
        // condition. The local flag follows, because OnItemUpdated receives it below.
        if (!matching) {
            item.SetToggleState(false);
            mSelected.erase(name);
            selected = false;
        }
        break;
    }
    if (mAttributes.mEnableIcon && name == "Factory") {
        item.SetIconText(kGlyphFeatured);
        item.mJustification = juce::Justification::centredLeft;
    } else {
        item.SetIconText("");
    }
    // Hook for variants, called once the state is settled and before the repaint; SmartFilledIcon
    // uses it to swap the picture.
    OnItemUpdated(item, name, selected, matching);
    item.repaint();
    mUpdatingItem = wasUpdating;
}

// ---------------------------------------------------------------------------
// Layout

void SmartFilledComponent::UpdateHeightToFit()
{
    // Set while the bounds change, since ResizeSmartComponent would otherwise start another layout
    // from inside this one.
    mLayingOut = true;
    const int rows = mAttributes.mElemByRow > 0.0 ? LayoutGrid(static_cast<int>(mAttributes.mElemByRow)) : LayoutFlow();
    const double height = rows != 0 ? (rows * (mAttributes.mPadding + mAttributes.mItemHeight) +
                                       2.0 * mAttributes.mPadding) * mScale
                                    : 1.0 * mScale;
    setBounds(getX(), getY(), getWidth(), static_cast<int>(height));
    mReorganized();
    mLayingOut = false;
}

// Places the visible items in equal columns and returns the number of rows. Hidden items are
// skipped without leaving a hole, because positions come from the count of placed items and not
// from the index.
int SmartFilledComponent::LayoutGrid(int columns)
{
    double gap = std::max(mAttributes.mPadding * mScale, 1.0);
    const int width = getWidth();
    const int itemWidth = static_cast<int>((width - (columns - 1) * gap) / columns);
    // Rounding the item width down leaves spare pixels, which are spread over the gaps so that the
    // last column ends at the right edge. For width 202, 3 columns and a gap of 4, items are (202
    // - 8) / 3 = 64 wide and the gap grows to (202 - 192) / 2 = 5. A single column has no gap to
    // widen, and the test avoids dividing by zero.
    if (columns > 1)
        gap = static_cast<double>(width - columns * itemWidth) / (columns - 1);
    const double itemHeight = mAttributes.mItemHeight * mScale;
    int placed = 0;
    for (size_t i = 0; i < mUsedCount; ++i) {
        FilterItem& item = *mItems[i];
        if (!item.isVisible())
            continue;
        const int column = placed % columns;
        const int row = placed / columns;
        item.setBounds(static_cast<int>((itemWidth + gap) * column), static_cast<int>(row * itemHeight + row * gap),
                       itemWidth, static_cast<int>(itemHeight));
        ++placed;
    }
    // Rounds up: 7 items in 3 columns give (7 + 2) / 3 = 3 rows, and no items give 0.
    return (placed + columns - 1) / columns;
}

// Places items left to right at the width of their labels and wraps like text. With a list 100
// wide, a gap of 4 and items of 50, 40 and 40, the first two fit because 54 + 40 + 4 = 98, and the
// third starts the second row.
int SmartFilledComponent::LayoutFlow()
{
    const int rowHeight = static_cast<int>(mAttributes.mItemHeight * mScale);
    const int gap = static_cast<int>(std::max(mAttributes.mPadding * mScale, 1.0));
    int x = 0;
    int rows = 1;
    for (size_t i = 0; i < mUsedCount; ++i) {
        FilterItem& item = *mItems[i];
        const juce::Font font = item.GetFont();
        int width = static_cast<int>(std::ceil(font.getStringWidthFloat(item.GetText()))) + 10;
        // Decorations beside the label take one font height of room.
        if (!mDecorations.empty())
            width += static_cast<int>(font.getHeight());
        if (!item.GetIcon().mIconText.empty())
            width += item.GetIcon().mIconWidth + 8;
        // The new-value item may have been widened for typing; its present width is kept as a
        // minimum so that a layout does not shrink the editor back to its label.
        if (item.GetText() == GetNewItemLabel())
            width = std::max(width, item.getWidth());
        // A hidden item is given its size but takes no room in the row.
        if (!item.isVisible()) {
            item.setSize(width, rowHeight);
            continue;
        }
        width = std::max(width, 2 * rowHeight);
        // The test on x keeps an item wider than the list in the row it starts, where wrapping
        // would just leave an empty row above it.
        if (x + width + gap > getWidth() && x > 0) {
            ++rows;
            x = 0;
        }
        item.setBounds(x, (rowHeight + gap) * (rows - 1), width, rowHeight);
        x += width + gap;
    }
    return rows;
}

void SmartFilledComponent::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    // Before the list is built there is no reference width to scale from, so a SetItems call made
    // that early lays nothing out here; InitAfterAllGUILoaded catches up.
    if (!mBuilt || mLayingOut)
        return;
    // The scale is the current width over the width at loading time: a list loaded at 200 and now
    // 300 wide draws at 1.5.
    if (mReferenceWidth > 0.0f)
        mScale = static_cast<float>(getWidth()) / mReferenceWidth;
    const int height = static_cast<int>(mAttributes.mItemHeight * mScale);
    for (FilterItem* item : mItems)
        if (item->GetText() != GetNewItemLabel() || item->getWidth() < height)
            item->setSize(height, height);
    UpdateHeightToFit();
}

// Drawables declared inside the list's element are meant for the buttons: they move to
// mDecorations, from which ConfigureItem copies them, and are no longer among the list's own.
// Buttons created before this call do not get them.
void SmartFilledComponent::UpdateAfterChildrenLoading()
{
    mDecorations.clear();
    for (auto& drawable : mDrawables)
        mDecorations.push_back(std::move(drawable));
    mDrawables.clear();
}

void SmartFilledComponent::InitAfterAllGUILoaded(SmartComponent* rootView)
{
    mMessagePopup = rootView ? dynamic_cast<MessagePopup*>(rootView->GetChildComponent("MessagePopup", true, -1))
                             : nullptr;
    if (!mMessagePopup)
        throw std::runtime_error("Mandatory component MessagePopup not found");
    // The width at this moment becomes scale 1. It must be stored before mBuilt lets
    // ResizeSmartComponent use it, and is at least 1 because it serves as a divisor.
    mReferenceWidth = static_cast<float>(std::max(1, getWidth()));
    mBuilt = true;
    // The default value is selected before the results are refreshed, so the refresh can take it
    // into account.
    if (!mAttributes.mDefaultSelected.empty()) {
        SelectItem(mAttributes.mDefaultSelected);
        if (mBrowser && mBrowser->GetBrowserView())
            mBrowser->GetBrowserView()->UpdateResults(false, false);
    }
    ResizeSmartComponent();
    // Repeats the empty state at the end of loading, for a list that has not been filled and so
    // has not reported it through EnsureItemCount.
    mIsEmpty(mUsedCount == 0 ? 1 : 0);
}

void SmartFilledComponent::SetContainerVisible(bool visible)
{
    // A frame that holds this list alone goes with it; a parent shared with
    // other panes (or the root view) stays, and the list alone is shown or hidden.
    juce::Component* frame = getParentComponent();
    if (!frame || frame->getNumChildComponents() != 1 || dynamic_cast<DeclarativeUI::ViewComp*>(frame))
        frame = this;
    frame->setVisible(visible);
}

// Gives an empty rectangle for -1 or a position past the shown items, so the result of a cleared
// hover can be passed in.
juce::Rectangle<int> SmartFilledComponent::GetItemBounds(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= mUsedCount)
        return {};
    return mItems[size_t(index)]->getBounds();
}

// ---------------------------------------------------------------------------
// Selection

void SmartFilledComponent::EmitListenersColor()
{
    juce::Colour colour;
    if (!mSelected.empty())
        colour = mAttributes.mTitleTextSelectedColour != NoColour ? mAttributes.mTitleTextSelectedColour
                                                                  : mAttributes.mTextColourActive;
    else
        colour = mAttributes.mTitleTextColour != NoColour ? mAttributes.mTitleTextColour : mForegroundColour;
    mUpdateListenersColor(ColourText(colour));
}

// The set is emptied before the signals go out, so a listener that asks for the selection in
// response already gets none. The buttons are refreshed after the signals.
void SmartFilledComponent::ClearSelection()
{
    mSelected.clear();
    EmitListenersColor();
    mSelectionChanged(0);
    for (size_t i = 0; i < mUsedCount; ++i)
        UpdateItem(i);
}

// Names come back in the set's sorted order, not in display or click order. The new-value label is
// filtered out because ToggleHoveredItem, for one, can put it into the set, and it is no value to
// search for.
std::vector<std::string> SmartFilledComponent::GetSelectedItems() const
{
    std::vector<std::string> names;
    for (const std::string& name : mSelected)
        if (name != GetNewItemLabel())
            names.push_back(name);
    return names;
}

// Replaces the whole selection; in single mode the first name counts and the rest are ignored.
// Unlike SetItems it does not drop names that no item shows, so the count sent to listeners can
// include them.
void SmartFilledComponent::SetSelectedItems(const std::vector<std::string>& names)
{
    mSelected.clear();
    if (IsMultiple())
        mSelected.insert(names.begin(), names.end());
    else if (!names.empty())
        mSelected.insert(names.front());
    for (size_t i = 0; i < mUsedCount; ++i)
        UpdateItem(i);
    // Follows the item updates, since in hide mode they decide which items take up room.
    UpdateHeightToFit();
    EmitListenersColor();
    mSelectionChanged(static_cast<int>(mSelected.size()));
}

// Adds one name to the selection. In single mode the old one goes through ClearSelection first, so
// listeners of SelectionChanged hear 0 and then 1.
void SmartFilledComponent::SelectItem(const std::string& name)
{
    if (!IsMultiple() && !mSelected.empty())
        ClearSelection();
    // Read after the possible clearing: the title colour depends on whether something is selected,
    // so it is sent again just when the selection stops being empty.
    const bool wasEmpty = mSelected.empty();
    mSelected.insert(name);
    for (size_t i = 0; i < mUsedCount; ++i)
        if (mItems[i]->GetText() == name)
            UpdateItem(i);
    UpdateHeightToFit();
    if (wasEmpty)
        EmitListenersColor();
    mSelectionChanged(static_cast<int>(mSelected.size()));
}

// Returns an empty string for an empty list and leaves the selection untouched then.
std::string SmartFilledComponent::SelectFirstItem()
{
    if (mUsedCount == 0)
        return {};
    const std::string name = mItems[0]->GetText();
    SetSelectedItems({name});
    return name;
}

void SmartFilledComponent::SetInputRestriction(size_t maxLength)
{
    RestrictEditableItems(maxLength, NameAlphabet);
}

// Applies the limit to the existing buttons and stores it, so that ConfigureItem can give it to
// those created later.
void SmartFilledComponent::RestrictEditableItems(size_t maxLength, const std::string& allowed)
{
    mMaxInputLength = maxLength;
    mInputAlphabet = allowed;
    for (FilterItem* item : mItems)
        item->GetTextBox().SetInputRestrictions(static_cast<int32_t>(maxLength), allowed);
}

// Keeps the latest state per name: switching a value on and off again leaves a single entry with
// false, not two.
void SmartFilledComponent::RecordChange(const std::string& name, bool selected)
{
    if (!mTrackChanges)
        return;
    for (SChange& change : mChangeLog)
        if (change.mName == name) {
            change.mSelected = selected;
            return;
        }
    mChangeLog.push_back({name, selected});
}

// Here the button leads and the set follows: its toggle state is read as it stands.
// ToggleHoveredItem works the other way round, changing the set and letting UpdateItem carry it to
// the button.
void SmartFilledComponent::OnItemToggled(FilterItem& item, const std::string& name)
{
    if (name.empty())
        return;
    // The new-value item stays out of the selection even when toggled on, since it opens an editor
    // and stands for no value.
    if (item.GetToggleState() && name != GetNewItemLabel()) {
        if (!IsMultiple() && !mSelected.empty())
            ClearSelection();
        mSelected.insert(name);
        RecordChange(name, true);
    } else {
        mSelected.erase(name);
        RecordChange(name, false);
    }
    EmitListenersColor();
    mSelectionChanged(static_cast<int>(mSelected.size()));
}

void SmartFilledComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    // A mouse click ends navigation from the hardware, so the hover mark is removed from the other
    // filter panes too. Panes that are not lists of this kind fail the cast and are skipped.
    if (mBrowser) {
        mBrowser->ClearHardwareFocus();
        for (size_t i = 0; i < size_t(EFilterPane::kCount); ++i)
            if (auto* list = dynamic_cast<SmartFilledComponent*>(mBrowser->GetFilterView(EFilterPane(i))))
                list->SetHoveredIndex(-1);
    }
    auto* item = dynamic_cast<FilterItem*>(component);
    if (!item)
        return;
    const std::string name = item->GetText();
    // Where deletion is enabled a right click opens the menu and returns before the selection is
    // touched; elsewhere it selects like a left click.
    if (event.mods.isRightButtonDown() && mAttributes.mDeleteItem) {
        OfferDeletion(*item);
        return;
    }
    // Decides whether the click replaces the selection. With A and B selected, a plain click on C
    // switches both off and leaves C, while a Ctrl click keeps them. If multiple selection does
    // not use the command key, a plain click adds as well.
    if (mClearOthersOnClick &&
        (!IsMultiple() || (mAttributes.mMultipleSelectionUsingCommand && !event.mods.isCtrlDown()))) {
        // The copy is needed because the set is emptied before the loop asks which buttons were
        // on. The clicked item is left out so that its own new state survives for OnItemToggled.
        const std::set<std::string> previous = mSelected;
        mSelected.clear();
        for (size_t i = 0; i < mUsedCount; ++i)
            if (mItems[i] != item && previous.count(mItems[i]->GetText()))
                mItems[i]->SetToggleState(false);
    }
    OnItemToggled(*item, name);
    Fire(mMouseDownVoidSignal);
}

// Listeners get the list itself as the sender, not the button that was hit, so they need to know
// nothing of the items.
void SmartFilledComponent::onSmartComponentDoubleClicked(SmartComponent*, const juce::MouseEvent& event)
{
    NotifyListeners([this, &event](ISmartComponentListener* listener) {
        listener->onSmartComponentDoubleClicked(this, event);
    });
}

// ---------------------------------------------------------------------------
// Hardware navigation

void SmartFilledComponent::SetHoveredIndex(int index)
{
    const int previous = mHoveredIndex;
    mHoveredIndex = index;
    if (previous >= 0 && static_cast<size_t>(previous) < mItems.size())
        UpdateItem(size_t(previous));
    if (index >= 0 && static_cast<size_t>(index) < mItems.size())
        UpdateItem(size_t(index));
}

void SmartFilledComponent::ToggleHoveredItem()
{
    if (mHoveredIndex < 0 || static_cast<size_t>(mHoveredIndex) >= mUsedCount)
        return;
    FilterItem& item = *mItems[size_t(mHoveredIndex)];
    // Obscured items are disabled in UpdateItem, and this keeps the hardware from selecting what
    // the mouse cannot click.
    if (!item.isEnabled())
        return;
    const std::string name = item.GetText();
    if (!mSelected.count(name)) {
        if (!IsMultiple() && !mSelected.empty())
            ClearSelection();
        mSelected.insert(name);
    } else {
        mSelected.erase(name);
    }
    UpdateItem(size_t(mHoveredIndex));
    EmitListenersColor();
    mSelectionChanged(static_cast<int>(mSelected.size()));
}

// Returns display positions in ascending order, in the same numbering SetHoveredIndex takes. The
// new-value item is included just when its label is in mMatching, although UpdateItem treats it as
// matching anyway.
std::vector<int> SmartFilledComponent::GetMatchingIndices() const
{
    std::vector<int> indices;
    for (size_t i = 0; i < mUsedCount; ++i)
        if (mMatching.count(mItems[i]->GetText()))
            indices.push_back(static_cast<int>(i));
    return indices;
}

// The label is filled in even when nothing is hovered; the text is then empty and the selected
// flag keeps its initial value.
ItemDescription SmartFilledComponent::GetHoveredItemInfo() const
{
    ItemDescription info;
    info.mLabel = mAttributes.mDisplayName;
    if (mHoveredIndex >= 0 && static_cast<size_t>(mHoveredIndex) < mUsedCount) {
        info.mText = mItems[size_t(mHoveredIndex)]->GetText();
        info.mSelected = mSelected.count(info.mText) > 0;
    }
    return info;
}

// ---------------------------------------------------------------------------
// Deletion

std::string SmartFilledComponent::GetDeletionKind() const
{
    std::string kind = mAttributes.mDisplayName;
    if (!kind.empty() && kind.back() == 's')
        kind.pop_back();
    return kind;
}

std::string SmartFilledComponent::GetDeletionQuestion(const std::string& name) const
{
    const std::string kind = GetDeletionKind();
    return "Are you sure you want to delete " + kind + " " + name +
           (kind == "Bank" ? " ? This will delete any presets it contains. This process cannot be undone." : " ?");
}

void SmartFilledComponent::OfferDeletion(FilterItem& item)
{
    const std::string name = item.GetText();
    if (name == "Factory")
        return;
    juce::PopupMenu menu;
    menu.addItem(1, "Delete " + GetDeletionKind() + " " + name);
    const auto options =
        juce::PopupMenu::Options().withTargetComponent(&item).withMinimumWidth(item.getWidth());
    // The menu answers later, when the list or the button may be gone. The guard covers the list
    // and the watch covers the item, which must be tested before the captured reference is used.
    const LifeWatch itemLife = item.GetLifeWatch();
    GetPresenter().ShowMenu(menu, options, GetLifeToken().Guard([this, &item, itemLife](int result) {
        if (result == 1 && itemLife.IsAlive())
            ConfirmDeletion(item);
    }));
}

void SmartFilledComponent::ConfirmDeletion(FilterItem& item)
{
    NV_LOG("gui", kLogError, "Right-Click - Delete ", item.getName().toStdString());
    // The name is copied now, as the button can be given another value while the question is open;
    // the answer then still applies to the name that was asked about.
    mPendingDelete = item.GetText();
    if (!mMessagePopup)
        return;
    mMessagePopup->Reset();
    mMessagePopup->GetTitle()->SetText("Delete");
    mMessagePopup->SetMessage(GetDeletionQuestion(mPendingDelete));
    mMessagePopup->SetButton(0, "Ok", [this, life = GetLifeWatch()] {
                                 if (life.IsAlive())
                                     DeletePendingItem();
                                 return true;
                             }, true);
    mMessagePopup->SetButton(1, "Cancel", {}, true);
    mMessagePopup->Open("");
}

void SmartFilledComponent::DeletePendingItem()
{
    // Checked again at the point of deletion, so that "Factory" is refused here whatever set the
    // pending name.
    if (!mBrowser || mPendingDelete.empty() || mPendingDelete == "Factory")
        return;
    mBrowser->DeletePack(mPendingDelete);
    // Comes after the deletion so that the lists are filtered again without the removed pack.
    mBrowser->Refilter(true);
}

// ---------------------------------------------------------------------------
// Queries

SFilterPaneSql SmartFilledComponent::PaneSql() const
{
    return {mAttributes.mTable, mAttributes.mColumn, mAttributes.mFilterColumn, mAttributes.mFilterValue};
}

SqlFragment SmartFilledComponent::BuildFillQuery(const SqlFragment& joins, const SqlFragment& where,
                                                 const std::string& alias)
{
    return FilterQueries::BuildFillQuery(PaneSql(), joins, where, alias, mOrderByName);
}

SqlFragment SmartFilledComponent::BuildFillQueryFactoryFirst(const SqlFragment& joins, const SqlFragment& where,
                                                             const std::string& alias)
{
    // The flag outlasts this call: BuildFillQuery passes it on, so later queries of this list are
    // no longer asked to order by name.
    mOrderByName = false;
    return FilterQueries::BuildFillQueryFactoryFirst(PaneSql(), joins, where, alias);
}

// The joins argument is left untouched, as this condition adds none; FilterCharacteristicsHolder
// overrides the method and adds to it. Without a browser there is no database to ask and the
// condition is empty.
SqlFragment SmartFilledComponent::GetCondition(const std::string& separator, SqlFragment&)
{
    if (!mBrowser)
        return {};
    return FilterQueries::GetCondition(mBrowser->GetDatabase(), PaneSql(), GetSelectedItems(), separator);
}

SqlFragment FilterCharacteristicsHolder::BuildFillQuery(const SqlFragment& joins, const SqlFragment& where,
                                                        const std::string& alias)
{
    return FilterQueries::BuildCharacteristicsFillQuery(joins, where, alias);
}

SqlFragment FilterCharacteristicsHolder::GetCondition(const std::string&, SqlFragment& joins)
{
    SqlFragment condition;
    FilterQueries::GetCharacteristicsCondition(GetSelectedItems(), condition, joins);
    return condition;
}

// ---------------------------------------------------------------------------
// Variants

EditableSmartFilledComponent::EditableSmartFilledComponent(const std::string& name,
                                                           const SmartFilledAttributes& attributes,
                                                           PresetBrowserController* browser)
    : SmartFilledComponent(name, attributes, browser)
{
    // A click here adds or removes one value and leaves the others selected, without needing Ctrl.
    mClearOthersOnClick = false;
}

// Inserts a selected value just before the new-value item, which must already be the last one
// shown. From A, B and the new-value item, the count grows to 4, the name overwrites position 2
// and the label moves to position 3.
void EditableSmartFilledComponent::AddItem(const std::string& name)
{
    // Both sets are filled first because SetItemAt draws the item from them; the new value then
    // appears selected at once.
    mMatching.insert(name);
    mSelected.insert(name);
    EnsureItemCount(mUsedCount + 1);
    SetItemAt(mUsedCount - 2, name);
    SetItemAt(mUsedCount - 1, GetNewItemLabel());
    if (mTrackChanges)
        mChangeLog.push_back({name, true});
}

// Needed again after a SetItems call, whose names replace the shown values, including the entry
// added here.
void EditableSmartFilledComponent::AppendNewItemButton()
{
    EnsureItemCount(mUsedCount + 1);
    SetItemAt(mUsedCount - 1, GetNewItemLabel());
    UpdateHeightToFit();
}

void EditableSmartFilledComponent::onSmartComponentToggled(SmartComponent* button)
{
    auto* item = dynamic_cast<FilterItem*>(button);
    // Reacts just to the last shown item, and not to toggles made by UpdateItem; the ordinary
    // values are handled by the click path.
    if (mUpdatingItem || !item || mUsedCount == 0 || item != mItems[mUsedCount - 1])
        return;
    if (item->GetToggleState()) {
        // The room for typing is made and laid out before the editor opens in it.
        item->setSize(mAttributes.mEditWidth, item->getHeight());
        UpdateHeightToFit();
        // The value is typed into an empty field, not after the entry's label.
        if (item->IsEditable() && !item->IsEditorOpen()) {
            item->OpenEditor();
            item->GetTextBox().GetEditor().setText({}, false);
        }
        return;
    }
    // Switched off, the item holds what was typed. Spaces at both ends are cut: "  Warm pad " has
    // its first letter at 2 and its last at 9, giving 8 characters, "Warm pad". Text made of
    // spaces alone becomes empty.
    const std::string typed = item->GetText();
    const size_t first = typed.find_first_not_of(' ');
    const std::string label =
        first == std::string::npos ? std::string() : typed.substr(first, typed.find_last_not_of(' ') - first + 1);
    if (typed == GetNewItemLabel()) {
        UpdateHeightToFit();
    } else if (!label.empty()) {
        // AddItem writes the trimmed value over this same button and puts the label on the next
        // one, so the item must not be used as the new-value entry afterwards.
        AddItem(label);
        UpdateHeightToFit();
        mNewComponentAdded();
    } else {
        // Blank input adds nothing, and the label is put back so that the entry can be used again.
        item->SetText(GetNewItemLabel());
        UpdateHeightToFit();
    }
}

void SmartFilledIcon::OnItemUpdated(FilterItem& item, const std::string& name, bool, bool)
{
    // The value is the path of a picture. As UpdateItem runs on hover and selection changes too,
    // an unchanged path returns early and spares the file check and the reload.
    if (name == item.GetImageAttributeValue())
        return;
    std::error_code error;
    // With the error code argument a path that cannot be examined counts as not existing instead
    // of throwing, and the item loses its old picture.
    if (!name.empty() && std::filesystem::exists(name, error))
        item.SetImageStripAttribute("bg-image", name);
    else
        item.RemoveBackgroundImage();
}

} // namespace Norvane::JuceNorvaneLib
