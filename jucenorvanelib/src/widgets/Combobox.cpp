/*
 * Shows a discrete parameter as a box of text and lets the user pick its value from a popup list
 * or step through it. Two tables translate between the parameter's item index and the row where
 * the skin shows that item, and mDisplayValue holds the current row. A parameter change runs from
 * the value to an item index, then to a row and the text; a pick in the list or a step sets the
 * row first and ApplyDisplayValue writes the matching value back. Signals and parameter writes can
 * delete the box, so a life watch is tested after them before members are used again.
 */
#include "widgets/Combobox.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "dialogs/Presenter.h"
#include "widgets/ElementReader.h"

#include "ArithmeticExpression.h"
#include "CException.h"
#include "CLog.h"
#include "FixedString256.h"
#include "PathTools.h"
#include "xml_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// Decodes the bytes as UTF-8; a plain conversion from std::string would leave that to
// juce::String's own constructor.
juce::String Utf8(const std::string& text)
{
    return juce::String::fromUTF8(text.c_str(), static_cast<int>(text.size()));
}

// The first count characters (not bytes) of a UTF-8 text.
std::string FirstCharacters(const std::string& text, int32_t count)
{
    // Cutting the bytes could split a character: "é" takes two bytes in UTF-8 but counts as one
    // here.
    const juce::String whole = Utf8(text);
    if (whole.length() <= count)
        return text;
    return whole.substring(0, count).toStdString();
}

// Spreads the items evenly over 0 to 1: with 5 items, index 3 gives 3 / 4 = 0.75 and index 4 gives
// 1. One item or none gives 0, which also avoids a division by zero. Callers must keep -1 out, as
// it would give a negative value.
float WrittenValue(int32_t paramIndex, int32_t count)
{
    if (count <= 1)
        return 0.0f;
    return static_cast<float>(paramIndex) / static_cast<float>(count - 1);
}

} // namespace

Combobox::Combobox(const std::string& name, IParameterControllerGenerator* generator,
                   const std::vector<uint32_t>& paramIds)
    : SmartComponent(name), IViewControlled(generator, paramIds, this)
{
    CheckParamIsDiscrete(-1);
    mClickOnMouseDown = true;
    RegisterSignal<void(int)>("SwitchIdx", &mSwitchIdx);
    RegisterSlot<void()>("SetNextItem", [this] { SetNextItem(); });
    RegisterSlot<void()>("SetPreviousItem", [this] { SetPreviousItem(); });
    RegisterSlot<void(int)>("SwitchToIdx", [this](int index) { SetParamFromIndex(index); });
    RegisterSlot<void(int, int)>("SetItemDisabled",
                                 [this](int index, int disabled) { SetItemDisabled(index, disabled); });
    // A negative item count is taken as 0; cast straight to size_t it would ask for a huge vector.
    mDisabledItems.assign(static_cast<size_t>(std::max(ItemCount(), 0)), false);
    // The tables must exist before UpdateViewFromModel looks up the row of the current value.
    ResetDisplayOrder();
    mDisplayValue = 0;
    UpdateViewFromModel(-1);
    // The box shows its value itself: the parameter tooltip manager leaves it alone.
    SetShowParamTooltip(false);
}

Combobox::~Combobox()
{
    EndLife();
}

// ---------------------------------------------------------------------------
// Skin

std::vector<uint32_t> Combobox::ParamIdsOf(const ParametersAttributes& params)
{
    // Without a list of ids, the single id becomes a list of one, so the constructor has one form
    // to deal with.
    if (params.mParamIds.empty())
        return {static_cast<uint32_t>(params.mParamId)};
    return std::vector<uint32_t>(params.mParamIds.begin(), params.mParamIds.end());
}

// Reads the skin into the finished box. The order matters: "display-order" restarts the row count
// and the sub-menus then add their rows behind it, so reading them the other way round would wipe
// the sub-menu rows from the tables. The closing update finds the row of the current item again
// once all rows are known.
Combobox* Combobox::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    std::unique_ptr<Combobox> box =
        CreateParamBoundWidget<Combobox>(node, name, builder, [&](const ParametersAttributes& params) {
            return std::make_unique<Combobox>(name, context.mParameterControllerGenerator, ParamIdsOf(params));
        });

    const ElementReader read{node, ElementReader::StyleOf(node, context), context};
    // Counted in characters. A negative number turns the cut off, 0 leaves the box without item
    // text.
    if (read.Has("nb-char-max"))
        box->mNbCharMax = std::atoi(read.Raw("nb-char-max").c_str());
    if (read.Has("item-height"))
        box->mItemHeight = static_cast<int32_t>(
            ArithmeticExpression::evaluate(read.Resolved("item-height"), context.mNumericConstants));
    box->mHeader = read.Bool("header", box->mHeader);
    if (read.Has("default-text"))
        box->mDefaultText = read.Raw("default-text");
    box->mUsesIcon = read.Bool("uses-icon", box->mUsesIcon);
    if (box->mUsesIcon)
        box->mBgActiveColour = read.Colour("bg-active-color", box->mBgActiveColour);
    if (read.Has("header-name"))
        box->mHeaderName = read.Raw("header-name");
    if (read.Has("display-order"))
        box->SetDisplayOrder(read.Resolved("display-order"));
    for (XmlNode* child = node->first_node("submenu"); child; child = child->next_sibling("submenu")) {
        const XmlAttribute* title = child->first_attribute("title");
        const XmlAttribute* order = child->first_attribute("display-order");
        // A sub-menu that lacks its title or its order is passed over without an error.
        if (!title || !order)
            continue;
        box->AddSubMenu(XmlTools::AttributeValue(title), XmlTools::AttributeValue(order));
    }
    box->mShowPopup = read.Bool("show-popup", box->mShowPopup);
    // The text follows nb-char-max and default-text from the start.
    box->UpdateViewFromModel(-1);
    return box.release();
}

void Combobox::UpdateAfterChildrenLoading()
{
    // Keeps the row height as a share of the box height, so icon rows grow with the box: 20 in a
    // box of 40 gives 0.5, and the same box resized to 60 gets rows of 30. Without a height there
    // is nothing to divide by and the ratio stays as it was.
    if (mItemHeight > 0 && getHeight() > 0)
        mItemHeightRatio = static_cast<float>(mItemHeight) / static_cast<float>(getHeight());
}

// ---------------------------------------------------------------------------
// Display tables

int32_t Combobox::ItemCount()
{
    return GetParameterController(-1).GetItemCount();
}

// Makes both tables the identity, item i on row i, and puts every item on the top level of the
// list.
void Combobox::ResetDisplayOrder()
{
    const auto count = static_cast<size_t>(std::max(ItemCount(), 0));
    mParamToDisplay.resize(count);
    mDisplayToParam.resize(count);
    for (size_t i = 0; i < count; ++i) {
        mParamToDisplay[i] = static_cast<int32_t>(i);
        mDisplayToParam[i] = static_cast<int32_t>(i);
    }
    // Rows that still exist keep their disabled flag; added ones start enabled.
    mDisabledItems.resize(count, false);
    mNbItemsShown = count;
}

std::vector<std::string> Combobox::SplitDisplayOrder(const std::string& text, const char* location)
{
    std::vector<std::string> tokens;
    SplitString(text, tokens, "_", false);
    // Fewer indices than items are fine. More would run past the end of mDisplayToParam, which
    // SetDisplayOrder fills by token position.
    if (tokens.size() > mParamToDisplay.size())
        throw CException("display-order " + text + " attribute on component " + getName().toStdString() +
                             " not well formed (idxVstX_idxVstY_...)",
                         location, __LINE__);
    return tokens;
}

// Shared by the callers' range checks, which rely on it not returning; the location names the
// caller in the exception.
void Combobox::ThrowOutOfOrder(const std::string& text, int64_t index, const char* location) const
{
    throw CException("display-order " + text + " attribute on component " + getName().toStdString() +
                         " out of order for indexParam " + std::to_string(index),
                     location, __LINE__);
}

// Position in the text is the row, the number is the item. With three items "2_0_1" puts item 2 on
// row 0, so mDisplayToParam becomes {2, 0, 1} and mParamToDisplay {1, 2, 0}. Items that are left
// out keep -1, which means that they have no row.
void Combobox::SetDisplayOrder(const std::string& text)
{
    static constexpr const char* kLocation = "Norvane::JuceNorvaneLib::Combobox::SetDisplayOrder";
    std::fill(mParamToDisplay.begin(), mParamToDisplay.end(), -1);
    std::fill(mDisplayToParam.begin(), mDisplayToParam.end(), -1);
    const std::vector<std::string> tokens = SplitDisplayOrder(text, kLocation);
    const auto count = static_cast<int64_t>(mParamToDisplay.size());
    mDisplayCount = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        // std::stoi throws its own standard exception for a token that does not start with a
        // number, not a CException.
        const int paramIndex = std::stoi(tokens[i], nullptr, 10);
        // A negative index would address outside the tables.
        if (paramIndex < 0 || paramIndex >= count)
            ThrowOutOfOrder(text, paramIndex, kLocation);
        mParamToDisplay[static_cast<size_t>(paramIndex)] = static_cast<int32_t>(i);
        mDisplayToParam[i] = paramIndex;
        ++mDisplayCount;
    }
    // Only these rows stand on the top level. Sub-menus added later raise mDisplayCount but not
    // this number.
    mNbItemsShown = mDisplayCount;
    UpdateViewFromModel(-1);
}

// Appends rows behind those already placed. With four items, "display-order" set to "0_1" and a
// sub-menu "3_2", item 3 gets row 2 and item 2 gets row 3; the sub-menu remembers rows {2, 3}.
void Combobox::AddSubMenu(const std::string& title, const std::string& text)
{
    static constexpr const char* kLocation = "Norvane::JuceNorvaneLib::Combobox::AddSubMenu";
    const std::vector<std::string> tokens = SplitDisplayOrder(text, kLocation);
    const auto count = static_cast<int64_t>(mParamToDisplay.size());
    ComboboxSubMenu subMenu{title, {}, true};
    for (const std::string& token : tokens) {
        const int paramIndex = std::stoi(token, nullptr, 10);
        // The token check alone is not enough here, since earlier rows already use up part of the
        // table.
        if (mDisplayCount >= count)
            ThrowOutOfOrder(text, mDisplayCount, kLocation);
        if (paramIndex < 0 || paramIndex >= count)
            ThrowOutOfOrder(text, paramIndex, kLocation);
        const auto slot = static_cast<int32_t>(mDisplayCount);
        subMenu.mDisplayIndices.push_back(slot);
        mParamToDisplay[static_cast<size_t>(paramIndex)] = slot;
        mDisplayToParam[static_cast<size_t>(slot)] = paramIndex;
        ++mDisplayCount;
    }
    mSubMenus.push_back(std::move(subMenu));
}

// Item index of the current row. Gives -1 when the current item has no row or the row lies outside
// the table, and 0 when there are no items at all.
int32_t Combobox::GetParamIdxDisplayed()
{
    if (mDisplayValue == -1)
        return -1;
    if (mDisplayToParam.empty())
        return 0;
    if (mDisplayValue < 0 || static_cast<size_t>(mDisplayValue) >= mDisplayToParam.size()) {
        NV_LOG_LOC("parameters", kLogError, "Combobox::UpdateTextValue failed - invalid mDisplayValue",
                   NV_LOG_WATCH(mDisplayValue), NV_LOG_WATCH(mDisplayToParam.size()));
        return -1;
    }
    return mDisplayToParam[static_cast<size_t>(mDisplayValue)];
}

// Takes a row, not an item index. Rows outside the table count as enabled.
bool Combobox::IsItemDisabled(int32_t displayIndex) const
{
    return displayIndex >= 0 && static_cast<size_t>(displayIndex) < mDisabledItems.size() &&
           mDisabledItems[static_cast<size_t>(displayIndex)];
}

// ---------------------------------------------------------------------------
// Parameter -> view

void Combobox::UpdateViewFromModel(int32_t paramId)
{
    const int32_t count = ItemCount();
    // A changed item count makes the old indices useless, so the tables go back to plain item
    // order before they are indexed below.
    if (mParamToDisplay.size() != static_cast<size_t>(std::max(count, 0)))
        ResetDisplayOrder();
    float value = GetParameterController(-1).GetValue();
    // NaN compares false: it counts as negative.
    if (!(value >= 0.0f)) {
        NV_LOG_LOC("gui", kLogError, "Combobox updated to a negative value",
                   "\n[LOG] ## getName() = ", getName().toStdString(), "\n[LOG] ## param_value = ", value);
        value = 0.0f;
    } else if (value > 1.0f) {
        NV_LOG_LOC("gui", kLogError, "Combobox updated to a > 1 value",
                   "\n[LOG] ## getName() = ", getName().toStdString(), "\n[LOG] ## param_value = ", value);
        value = 1.0f;
    }
    const int paramIndex = NormalizedToIndex(value, count);
    // Becomes -1 when the display order leaves the current item out; no row is then marked as
    // current in the list.
    mDisplayValue = mParamToDisplay.empty() ? 0 : mParamToDisplay[static_cast<size_t>(paramIndex)];
    UpdateTextValue();
}

void Combobox::UpdateTextValue(int32_t displayIndex, int32_t paramIndex)
{
    IParameterController& controller = GetParameterController(-1);
    const std::vector<std::string> texts = controller.GetItemNames();
    const auto count = static_cast<int>(texts.size());
    // Taken from the parameter and not from mDisplayValue, so an item without a row still shows
    // its text.
    const int itemIndex = NormalizedToIndex(controller.GetValue(), count);
    if (count >= 1 && itemIndex < count) {
        const std::string& full = texts[static_cast<size_t>(itemIndex)];
        // The cut affects the box only; the text signal below carries the full name.
        const std::string shown = mNbCharMax >= 0 ? FirstCharacters(full, mNbCharMax) : full;
        const LifeWatch self = SmartComponent::GetLifeWatch();
        // A default text hides the name of whichever item is current, but both signals still
        // report the real one.
        SetText(mDefaultText.empty() ? shown : mDefaultText);
        if (!self.IsAlive())
            return;
        Fire(mTextChangedSignal, full);
        if (!self.IsAlive())
            return;
        // Sends the item index, not the row.
        mSwitchIdx(itemIndex);
        if (!self.IsAlive())
            return;
    } else {
        NV_LOG_LOC("parameters", kLogError, "Combobox::UpdateTextValue failed", "\n[LOG] ## item_index = ", itemIndex,
                   "\n[LOG] ## getName() = ", getName().toStdString(),
                   "\n[LOG] ## GetParameterController().GetTextArray().size() = ", texts.size());
    }
    repaint();
}

// ---------------------------------------------------------------------------
// View -> parameter

void Combobox::EmitValueChanged(float value)
{
    mParameterValueChangedWithParamId(GetParameterController(-1).GetId(), value);
}

// Writes the item on the current row to the parameter. A row outside the table, or one without an
// item, ends the call before an edit is opened, so BeginEdit is not left without its EndEdit on
// those paths.
void Combobox::ApplyDisplayValue()
{
    int32_t paramIndex = 0;
    if (!mDisplayToParam.empty()) {
        if (mDisplayValue < 0 || static_cast<size_t>(mDisplayValue) >= mDisplayToParam.size())
            return;
        paramIndex = mDisplayToParam[static_cast<size_t>(mDisplayValue)];
    }
    if (paramIndex == -1)
        return;
    const LifeWatch self = SmartComponent::GetLifeWatch();
    GetParameterController(-1).BeginEdit();
    const float value = WrittenValue(paramIndex, ItemCount());
    // Picking the current item again writes nothing, yet the edit is still opened and closed and
    // the change is still reported.
    if (value != GetParameterController(-1).GetValue())
        SetAllParamValues(value, true);
    // The write may have deleted the box; closing the edit would then touch freed members.
    if (!self.IsAlive())
        return;
    GetParameterController(-1).EndEdit();
    EmitValueChanged(value);
}

// Takes an item index, unlike the list and the step slots, which work on rows, so it also reaches
// items that have no row.
void Combobox::SetParamFromIndex(int32_t paramIndex)
{
    const int32_t count = ItemCount();
    // An index past the items would write a value outside 0..1.
    const int32_t clamped = std::clamp(paramIndex, 0, std::max(count - 1, 0));
    const float value = WrittenValue(clamped, count);
    const LifeWatch self = SmartComponent::GetLifeWatch();
    SetAllParamValues(value, true);
    if (self.IsAlive())
        EmitValueChanged(value);
}

// Steps one row down and wraps: with four rows, 3 goes to (3 + 1) % 4 = 0. A current item without
// a row, at -1, goes to row 0. Sub-menu rows are part of the round because mDisplayCount includes
// them.
void Combobox::SetNextItem()
{
    // Without display order or sub-menus the rows are the items in their order.
    const int64_t rows = mDisplayCount != 0 ? static_cast<int64_t>(mDisplayCount) : ItemCount();
    if (rows <= 0)
        return;
    mDisplayValue = static_cast<int32_t>((static_cast<int64_t>(mDisplayValue) + 1) % rows);
    ApplyDisplayValue();
}

void Combobox::SetPreviousItem()
{
    const int64_t rows = mDisplayCount != 0 ? static_cast<int64_t>(mDisplayCount) : ItemCount();
    if (rows <= 0)
        return;
    int64_t previous = (static_cast<int64_t>(mDisplayValue) - 1) % rows;
    // The remainder keeps the sign of the left operand in C++: from row 0 of four, -1 % 4 is -1,
    // and adding 4 gives the last row, 3.
    if (previous < 0)
        previous += rows;
    mDisplayValue = static_cast<int32_t>(previous);
    ApplyDisplayValue();
}

// Any non-zero value disables the row, and rows outside the table are ignored. The flag is read
// when a list is built, so it shows the next time the list opens.
void Combobox::SetItemDisabled(int32_t displayIndex, int32_t disabled)
{
    if (displayIndex < 0 || static_cast<size_t>(displayIndex) >= mDisabledItems.size())
        return;
    mDisabledItems[static_cast<size_t>(displayIndex)] = disabled != 0;
}

// ---------------------------------------------------------------------------
// Mouse and list

bool Combobox::AcceptsPress(const juce::MouseEvent& event)
{
    IParameterController& controller = GetParameterController(-1);
    // Asked first and on every press, even on a disabled box, because the press may belong to
    // parameter learning instead of the list.
    const bool consumed = controller.SelectForLearn(event.mods.isRightButtonDown());
    if (isEnabled() && !consumed && controller.IsDefined() && !controller.GetItemNames().empty())
        return true;
    // A press taken by learning is a normal outcome and is not logged; the other refusals are.
    if (!consumed)
        NV_LOG_LOC("parameters", kLogError, "", "\n[LOG] ## isEnabled() = ", isEnabled() ? 1 : 0,
                   "\n[LOG] ## GetParameterController().IsValid() = ", controller.IsDefined() ? 1 : 0);
    return false;
}

// The base class handles the press first. That can delete the box, hence the check before the list
// opens. With "show-popup" off the press ends there.
void Combobox::mouseDown(const juce::MouseEvent& event)
{
    if (!AcceptsPress(event))
        return;
    const LifeWatch self = SmartComponent::GetLifeWatch();
    SmartComponent::mouseDown(event);
    if (self.IsAlive() && mShowPopup)
        ShowList();
}

void Combobox::AddIconRow(juce::PopupMenu& menu, int32_t displayIndex, const std::string& text,
                          std::vector<int32_t>& displayOfResult)
{
    auto row = std::make_unique<ComboboxIconItem>(text);
    const int width = getWidth();
    // Without an item height a row is as high as the box itself.
    const int height =
        mItemHeight >= 1 ? static_cast<int>(static_cast<float>(getHeight()) * mItemHeightRatio) : getHeight();
    row->setSize(width, height);
    row->UpdateDrawablesBounds();
    row->SetText(text);
    row->SetFont(GetFont());
    row->mJustification = mJustification;
    row->mTextColour = mTextColour;
    row->mHoverColour = mHoverColour;
    row->setRepaintsOnMouseActivity(mHoverColour.getAlpha() != 0);
    row->mNoAlphaHitTest = true;
    row->setEnabled(true);
    if (displayIndex == mDisplayValue) {
        row->mBgColour = mBgActiveColour;
        row->mActive = true;
    }
    // The id is the table's size after the push, so ids start at 1; JUCE keeps 0 for a menu closed
    // without a choice.
    displayOfResult.push_back(displayIndex);
    menu.addCustomItem(static_cast<int>(displayOfResult.size()), *row, width, height, true, nullptr, Utf8(text));
    // The menu only refers to the row component and does not own it, so mIconRows must keep it
    // alive while the list is open.
    mIconRows.push_back(std::move(row));
}

void Combobox::AddListItem(juce::PopupMenu& menu, int32_t displayIndex, const std::vector<std::string>& texts,
                           std::vector<int32_t>& displayOfResult)
{
    // A row without an item is still listed, with an empty text, so ids and rows stay in step.
    const int32_t paramIndex = static_cast<size_t>(displayIndex) < mDisplayToParam.size()
                                   ? mDisplayToParam[static_cast<size_t>(displayIndex)]
                                   : -1;
    const std::string text =
        paramIndex >= 0 && static_cast<size_t>(paramIndex) < texts.size() ? texts[static_cast<size_t>(paramIndex)] : "";
    const bool current = displayIndex == mDisplayValue;
    displayOfResult.push_back(displayIndex);
    // The current row stays selectable and ticked even when it is flagged as disabled.
    menu.addItem(static_cast<int>(displayOfResult.size()), Utf8(text), current || !IsItemDisabled(displayIndex),
                 current);
}

juce::PopupMenu Combobox::BuildList(std::vector<int32_t>& displayOfResult)
{
    IParameterController& controller = GetParameterController(-1);
    const std::vector<std::string> texts = controller.GetItemNames();
    juce::PopupMenu menu;
    menu.setLookAndFeel(&getLookAndFeel());
    if (mHeader)
        menu.addSectionHeader(Utf8(mHeaderName.empty() ? controller.GetName() : mHeaderName));
    // Drops the rows of the previous list. They are kept until here because that menu referred to
    // them after its BuildList had returned.
    mIconRows.clear();
    for (size_t d = 0; d < mNbItemsShown; ++d) {
        const auto displayIndex = static_cast<int32_t>(d);
        if (mUsesIcon) {
            const int32_t paramIndex = d < mDisplayToParam.size() ? mDisplayToParam[d] : -1;
            AddIconRow(menu, displayIndex,
                       paramIndex >= 0 && static_cast<size_t>(paramIndex) < texts.size()
                           ? texts[static_cast<size_t>(paramIndex)]
                           : std::string(),
                       displayOfResult);
        } else {
            AddListItem(menu, displayIndex, texts, displayOfResult);
        }
    }
    // Sub-menus write into the same displayOfResult as the top level, so ids do not repeat across
    // the nested menus. Their rows are plain text even when the box uses icons.
    for (const ComboboxSubMenu& subMenu : mSubMenus) {
        juce::PopupMenu list;
        for (const int32_t displayIndex : subMenu.mDisplayIndices)
            AddListItem(list, displayIndex, texts, displayOfResult);
        menu.addSubMenu(Utf8(subMenu.mTitle), list, subMenu.mEnabled);
    }
    return menu;
}

void Combobox::ShowList()
{
    // Result id r stands for display index displayOfResult[r - 1].
    std::vector<int32_t> displayOfResult;
    const juce::PopupMenu menu = BuildList(displayOfResult);
    juce::PopupMenu::Options options = juce::PopupMenu::Options().withTargetComponent(this);
    // One column at a fixed row height, scaled with the interface: an item height of 20 at scale
    // 1.5 gives 30.
    if (mItemHeight >= 1)
        options = options.withMinimumNumColumns(1).withMaximumNumColumns(1).withStandardItemHeight(
            static_cast<int>(static_cast<float>(mItemHeight) * GetScale()));
    // The table moves into the callback, so the answer does not depend on a local of this
    // function; the guard ties the call to the life of the box.
    GetPresenter().ShowMenu(menu, options,
                            GetLifeToken().Guard([this, displayOfResult = std::move(displayOfResult)](int result) {
                                OnListResult(result, displayOfResult);
                            }));
}

// Ignores a menu closed without a choice, which gives 0, and ids past the table. With two
// top-level rows and one sub-menu row in {0, 1, 2}, result 3 selects row 2.
void Combobox::OnListResult(int result, const std::vector<int32_t>& displayOfResult)
{
    if (result <= 0 || static_cast<size_t>(result) > displayOfResult.size())
        return;
    mDisplayValue = displayOfResult[static_cast<size_t>(result) - 1];
    ApplyDisplayValue();
}

// ---------------------------------------------------------------------------
// Painting

void Combobox::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    MidiAssignable* learn = GetMidiAssignable(-1);
    // Without an overlay to paint, only a disabled box gets a tint, laid over what the base class
    // has drawn.
    if (!learn || !learn->PaintOverlay(g)) {
        if (!isEnabled()) {
            g.setColour(mDisableColour);
            g.fillRect(getLocalBounds());
        }
        return;
    }
    // The last argument of drawImage uses the picture as a mask and fills it with the brush
    // current in g, so the overlay takes the shape of the background. Without a picture it fills
    // the whole rectangle.
    if (juce::Image* image = GetImageAttribute("bg-image"))
        g.drawImage(*image, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, true);
    else
        g.fillRect(getLocalBounds());
}

} // namespace Norvane::JuceNorvaneLib
