/*
 * Keeps a list of partials and a flat parameter list in step, in both directions. SelectPartial
 * writes the list's choice out as the active index and the selection flags; notifications come
 * back through UpdateViewFromModel, which maps the parameter's position to the items to redraw.
 * UpdateItem is the one place that decides an item's look, reading the parameters afresh, and
 * pointer moves, blinking and loading end there too. The colours designed in the skin must be
 * stored before its first call when alphas are used, as it overwrites them.
 */
#include "widgets/PartialSelector.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "widgets/ElementReader.h"

#include "CException.h"
#include "xml_tools.h"

#include <algorithm>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// Zero alpha with white channels: invisible, and the value that hides the foreground of items that
// are not active.
const juce::Colour kTransparentWhite{0x00ffffffu};

} // namespace

// The bases are positions in paramIds. With 12 partials, 0 is the active partial, 1 to 12 are
// selection flags, mute starts at 13 and solo at 25.
PartialSelector::PartialSelector(const std::string& name, IParameterControllerGenerator* generator,
                                 const std::vector<uint32_t>& paramIds, bool imageMode, bool usesAlphas,
                                 int32_t partials, const SCList::Options& options)
    : SCList(name, options), IViewControlled(generator, paramIds, this), mParamIds(paramIds), mMuteBase(partials + 1),
      mSoloBase(2 * partials + 1), mImageMode(imageMode), mUsesAlphas(usesAlphas), mPartials(partials)
{
    if (partials < 1)
        NV_THROW("Partial Selector " + name + ": nb-partial must be at least 1 (" + std::to_string(partials) + ")");
    // The active partial and every selection flag are read and written for each partial.
    if (paramIds.size() < static_cast<size_t>(partials) + 1)
        NV_THROW("Partial Selector " + name + ": " + std::to_string(partials + 1) +
                 " parameters expected (active partial and selection flags), " + std::to_string(paramIds.size()) +
                 " given");
    // The two vectors are sized only in this mode, so code that indexes them must check
    // mUsesAlphas and the partial count first, as UpdateItem does.
    if (usesAlphas) {
        mStoredForeground.assign(static_cast<size_t>(partials), juce::Colour(0));
        mStoredBackground.assign(static_cast<size_t>(partials), juce::Colour(0));
    }
    RegisterSignal<void(int, int)>("PartialSelect_ItemStatus", &mItemStatusSignal);
    RegisterSignal<void(int)>("PartialSelect_LastActiveSignal", &mLastActiveSignal);
    RegisterSlot<void(const std::string&, int)>("PartialSelect_LastActive",
                                                [this](const std::string&, int partial) { SelectPartial(partial); });
    RegisterSlot<void(int, int)>("PartialSelect_UpdateItemStatus", [this](int item, int) { UpdateItem(item); });
    RegisterSlot("PartialSelect_Blink", this, &PartialSelector::Blink);
    setWantsKeyboardFocus(false);
}

PartialSelector::~PartialSelector()
{
    // The timer stops before the object is torn down, so no tick reaches a half-destroyed
    // selector.
    stopTimer();
    EndLife();
}

PartialSelector* PartialSelector::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ElementReader reader{node, ElementReader::StyleOf(node, context), context};
    const bool imageMode = reader.Has("partial-img-path");
    // std::stoi throws on text that does not start with a number; a count below 1 is refused by
    // the constructor.
    const int32_t partials = reader.Has("nb-partial") ? std::stoi(reader.Raw("nb-partial")) : 12;
    const bool usesAlphas = reader.Bool("uses-alphas", false);
    SCList::Options options;
    options.mAllowEmptySelection = reader.Bool("allow-empty-selection", true);
    // Taken from the element's own attribute, not through the reader as the other two list rules
    // are.
    const XmlAttribute* multiple = node->first_attribute("allow-multiple-selection");
    options.mAllowMultipleSelection = multiple ? XmlTools::GetBoolAttribute(multiple, reader.ElementName()) : true;
    options.mMultiSelectOrder = reader.Bool("multi-select-order", true);

    std::unique_ptr<PartialSelector> selector =
        CreateParamBoundWidget<PartialSelector>(node, name, builder, [&](const ParametersAttributes& attributes) {
            const std::vector<uint32_t> ids(attributes.mParamIds.begin(), attributes.mParamIds.end());
            return std::make_unique<PartialSelector>(name, context.mParameterControllerGenerator, ids, imageMode,
                                                     usesAlphas, partials, options);
        });
    if (imageMode) {
        if (!reader.Has("partial-default-img"))
            NV_THROW("Partial Editor - Missing default image suffix");
        Suffixes suffixes;
        suffixes.mDefault = reader.Resolved("partial-default-img");
        // Only the default suffix is mandatory. A look without its own image falls back to the
        // default one, so ImageName has a suffix for each look.
        const auto suffix = [&](const char* attribute) {
            return reader.Has(attribute) ? reader.Resolved(attribute) : suffixes.mDefault;
        };
        suffixes.mSelected = suffix("partial-selected-img");
        suffixes.mDisabled = suffix("partial-disabled-img");
        suffixes.mActive = suffix("partial-active-img");
        selector->SetImageNames(reader.Resolved("partial-img-path"), suffixes);
    } else {
        // Colours left out of the skin keep the struct's initial value 0, which is fully
        // transparent.
        Colours colours;
        colours.mDefault = reader.Colour("partial-default-color", colours.mDefault);
        colours.mHover = reader.Colour("partial-hover-color", colours.mHover);
        colours.mSelected = reader.Colour("partial-selected-color", colours.mSelected);
        colours.mActive = reader.Colour("partial-active-color", colours.mActive);
        selector->SetColours(colours);
    }
    return selector.release();
}

void PartialSelector::SetImageNames(const std::string& folder, const Suffixes& suffixes)
{
    mImageFolder = folder;
    mSuffixes = suffixes;
}

std::string PartialSelector::ImageName(int item, const std::string& suffix) const
{
    return mImageFolder + "/" + std::to_string(item + 1) + suffix + ".png";
}

// ---------------------------------------------------------------------------
// Parameters

IParameterController* PartialSelector::ControllerAt(size_t position)
{
    // Mute and solo parameters may be left out of the list, so a position past its end is normal
    // and gives null.
    if (position >= mParamIds.size())
        return nullptr;
    return FindBindingController(static_cast<int32_t>(mParamIds[position]));
}

float PartialSelector::Flag(int32_t base, int item)
{
    // The groups lie next to each other, so without this check item N of the selection group would
    // read the first mute flag.
    if (item < 0 || item >= mPartials)
        return 0.0f;
    IParameterController* controller = ControllerAt(static_cast<size_t>(base + item));
    return controller ? controller->GetValue() : 0.0f;
}

SmartComponent* PartialSelector::Item(int item) const
{
    const std::vector<Row>& rows = GetRows();
    if (item < 0 || static_cast<size_t>(item) >= rows.size())
        return nullptr;
    return rows[static_cast<size_t>(item)].mComponent;
}

// Partial -1 is accepted and means none. The signal goes out before the parameters are written.
void PartialSelector::SelectPartial(int partial)
{
    if (partial >= mPartials || partial < -1)
        return;
    mLastActiveSignal(partial);
    if (IParameterController* active = ControllerAt(0)) {
        // The active index is partial + 1, normalised over count - 1. With 13 values, partial 5
        // writes 6 / 12 = 0.5 and partial -1 writes 0. Fewer than two values would make the
        // divisor zero or negative.
        const int32_t count = active->GetItemCount();
        // An active-partial parameter without at least two values has only "none" to show.
        active->SetValue(count < 2 ? 0.0f : static_cast<float>(partial + 1) / static_cast<float>(count - 1), true);
    }
    // Works on a copy of the selection, so a list change triggered by one of the writes below
    // cannot disturb the search. Unselected partials are written as 0, which clears flags left
    // from an earlier choice.
    const std::vector<int32_t> selection = GetSelectionOrder();
    for (int i = 0; i < mPartials; ++i)
        if (IParameterController* flag = ControllerAt(static_cast<size_t>(1 + i)))
            flag->SetValue(std::find(selection.begin(), selection.end(), i) != selection.end() ? 1.0f : 0.0f, true);
}

// The first matching look wins, in the order active, selected, disabled, hovered, normal. A
// selected item therefore stays drawn as selected while muted, and a disabled one does not react
// to the pointer.
void PartialSelector::UpdateItem(int item)
{
    SmartComponent* component = Item(item);
    if (!component)
        return;
    IParameterController* activeController = ControllerAt(0);
    // Index 0 means none and gives -1, as does a missing controller; no item matches it.
    const int active = activeController ? activeController->GetItemIndex() - 1 : -1;
    const bool selected = Flag(1, item) != 0.0f;
    const float mute = Flag(mMuteBase, item);
    const float solo = Flag(mSoloBase, item);
    // The list may hold more rows than there are partials, and the stored colours cover only the
    // partials.
    const bool stored = mUsesAlphas && item < mPartials;

    juce::Colour colour = mColours.mDefault;
    const std::string* suffix = &mSuffixes.mDefault;
    if (mUsesAlphas && item != active) {
        component->mForegroundColour = kTransparentWhite;
        component->mFgGradient = false;
        // The gradient belongs to the active look only.
        component->mBgGradient = false;
    }
    int status = kNormal;
    if (item == active) {
        status = kActive;
        // With alphas the active item is marked by its own designed foreground and a gradient at
        // 75 % of that alpha, so the background colour and the image stay the default ones.
        if (stored) {
            const juce::Colour foreground = mStoredForeground[static_cast<size_t>(item)];
            component->mForegroundColour = foreground;
            component->mFgGradient = true;
            component->mBgGradient = true;
            component->mGradientColour = foreground.withAlpha(foreground.getFloatAlpha() * 0.75f);
            component->mGradientSize = 1.0f;
            component->mGradInvertHover = false;
            component->mGradInvertDirection = false;
        } else {
            colour = mColours.mActive;
            suffix = &mSuffixes.mActive;
        }
    } else if (selected) {
        status = kSelected;
        colour = stored ? mStoredBackground[static_cast<size_t>(item)] : mColours.mSelected;
        // An item's own solo overrides its mute. Otherwise its mute or a solo elsewhere disables
        // it. The reported status stays normal and the colour stays the default; the suffix is
        // what changes.
        suffix = &mSuffixes.mSelected;
    } else if (solo == 0.0f && (mAnySolo || mute != 0.0f)) {
        suffix = &mSuffixes.mDisabled;
    } else if (component->IsHovered()) {
        status = kHovered;
        colour = mColours.mHover;
    }
    mItemStatusSignal(item, status);
    // The item is resized to the picture only when the strip attribute call reports success.
    if (mImageMode) {
        if (component->LoadImageStripAttribute("bg-image", ImageName(item, *suffix), false))
            component->FitToImage("bg-image");
    } else {
        component->mBgColour = colour;
    }
    component->repaint();
}

void PartialSelector::UpdateAfterChildrenLoading()
{
    IParameterController* active = ControllerAt(0);
    // Read before the base class sets up the list, so the index restored below is the one the
    // parameter held on entry.
    const int32_t index = active ? active->GetItemIndex() : 0;
    SCList::UpdateAfterChildrenLoading();
    // Saves the skin's colours while they are still untouched. Doing this after UpdateItem would
    // store the transparent foreground and a state colour instead.
    if (mUsesAlphas)
        for (int i = 0; i < mPartials; ++i)
            if (SmartComponent* item = Item(i)) {
                mStoredForeground[static_cast<size_t>(i)] = item->mForegroundColour;
                mStoredBackground[static_cast<size_t>(i)] = item->mBgColour;
                item->mForegroundColour = kTransparentWhite;
            }
    // The list gets its active row before SelectPartial, because that call derives the selection
    // flags from the list's selection.
    SetActiveIndex(index - 1, true);
    SelectPartial(index - 1);
    for (size_t i = 0; i < GetRows().size(); ++i)
        UpdateItem(static_cast<int>(i));
}

void PartialSelector::UpdateViewFromModel(int32_t paramId)
{
    const auto found = std::find(mParamIds.begin(), mParamIds.end(), static_cast<uint32_t>(paramId));
    if (found == mParamIds.end())
        return;
    // Turns the position back into an item. With 12 partials, position 3 is the selection flag of
    // item 2, and positions from 13 on are mute or solo flags.
    const auto position = static_cast<int32_t>(found - mParamIds.begin());
    if (position == 0) {
        if (IParameterController* active = ControllerAt(0))
            UpdateItem(active->GetItemIndex() - 1);
    } else if (position <= mPartials) {
        UpdateItem(position - 1);
    } else {
        // One solo flag changes the disabled look of the other items, so mAnySolo is rebuilt from
        // the whole group and each row is refreshed. It must be complete before the first
        // UpdateItem, which reads it.
        mAnySolo = false;
        for (int i = 0; i < mPartials; ++i)
            mAnySolo = mAnySolo || Flag(mSoloBase, i) == 1.0f;
        for (size_t i = 0; i < GetRows().size(); ++i)
            UpdateItem(static_cast<int>(i));
    }
    repaint();
}

// ---------------------------------------------------------------------------
// Pointer and blink

void PartialSelector::MouseOverItem(SmartComponent* component)
{
    // The last active row is skipped, since the pointer does not alter the active look.
    const std::vector<Row>& rows = GetRows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].mComponent == component && static_cast<int32_t>(i) != GetLastActive()) {
            UpdateItem(static_cast<int>(i));
            return;
        }
}

void PartialSelector::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    MouseOverItem(component);
}

void PartialSelector::onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent&)
{
    MouseOverItem(component);
}

void PartialSelector::Blink(int item)
{
    // The counters form a fixed array, so items from kBlinkItems on do not blink even when the
    // list has more rows.
    if (item < 0 || item >= kBlinkItems || static_cast<size_t>(item) >= GetRows().size())
        return;
    // A second call during a blink restarts the count at full length; a timer already running
    // keeps its rhythm.
    mBlinkCounters[static_cast<size_t>(item)] = kBlinkMs;
    if (!isTimerRunning())
        startTimer(kBlinkPeriodMs);
}

// A blink of 800 ms gives four ticks with the counter at 800, 600, 400 and 200, showing the
// disabled, active, disabled and active image. The fifth tick finds 0, so UpdateItem restores the
// real look, and the timer stops if no other item is running.
void PartialSelector::timerCallback()
{
    bool running = false;
    for (int i = 0; i < kBlinkItems; ++i) {
        int& counter = mBlinkCounters[static_cast<size_t>(i)];
        if (counter <= 0) {
            UpdateItem(i);
            continue;
        }
        running = true;
        if (SmartComponent* component = Item(i)) {
            // Only image mode swaps pictures; with colours the tick just repaints the item.
            if (mImageMode)
                component->LoadImageStripAttribute(
                    "bg-image", ImageName(i, counter % 400 == 0 ? mSuffixes.mDisabled : mSuffixes.mActive), false);
            component->repaint();
        }
        counter -= kBlinkPeriodMs;
    }
    // Stopping one tick after the last counter runs out is what lets the branch above restore that
    // item.
    if (!running)
        stopTimer();
}

} // namespace Norvane::JuceNorvaneLib
