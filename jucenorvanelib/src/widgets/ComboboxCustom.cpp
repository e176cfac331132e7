/*
 * Runs a combo box whose list is a skin panel looked up in the root view, with one button per
 * parameter item. Create reads the skin attributes and finds the panel, so the panel must be built
 * before the box. UpdateAfterChildrenLoading then checks the position once and turns it into
 * fractions, which PlacePanel multiplies by the parent's current size. A press sets mOpen, and the
 * click handlers act only while that flag is set. The box holds plain pointers to panel and
 * buttons, which onSmartComponentDeleted clears when one of them goes.
 */
#include "widgets/ComboboxCustom.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/ViewComp.h"
#include "widgets/ElementReader.h"

#include "CException.h"
#include "CLog.h"
#include "xml_tools.h"

#include <cmath>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kPlacementLocation = "Norvane::JuceNorvaneLib::ComboboxCustom::UpdateAfterChildrenLoading";

} // namespace

ComboboxCustom::ComboboxCustom(const std::string& name, IParameterControllerGenerator* generator,
                               const std::vector<uint32_t>& paramIds, SmartComponent* panel, float x, float y,
                               bool relative)
    : Combobox(name, generator, paramIds), ISmartComponentListener(name + "_Listener"), mPanel(panel), mX(x), mY(y),
      mRelative(relative)
{
    if (!mPanel)
        NV_THROW("The window associated to ComboboxCustom " + name +
                 " has not been found. It needs to be defined in the root XML");
    // The box hears about clicks, visibility and deletion of the panel through this registration,
    // so the destructor has to undo it for a panel that outlives the box.
    mPanel->AddListener(this);
    const std::string closeName = mPanel->getName().toStdString() + "_Close";
    mCloseButton = dynamic_cast<Button*>(mPanel->GetChildComponent(closeName, true, 0));
    // The close button is optional: a missing component and one that is not a Button both leave
    // the pointer null.
    if (mCloseButton)
        mCloseButton->AddListener(this);
    RegisterSlot<void()>("CloseCustomComp", [this] { ClosePanel(); });
    CollectItems();
}

ComboboxCustom::~ComboboxCustom()
{
    EndLife();
    // Timer and listener registrations end here because panel and buttons are not owned; a later
    // tick or click would otherwise reach a destroyed box.
    stopTimer();
    ForgetItems();
    if (mPanel)
        mPanel->RemoveListener(this);
    if (mCloseButton)
        mCloseButton->RemoveListener(this);
}

ComboboxCustom* ComboboxCustom::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ElementReader read{node, ElementReader::StyleOf(node, context), context};
    const XmlAttribute* panelAttribute = read.Find("custom-comp");
    XmlTools::RequireAttribute(panelAttribute, __FILE__, __LINE__, "custom-comp", "");
    const std::string panelName = XmlTools::AttributeValue(panelAttribute);
    SmartComponent* root = builder.GetRootView();
    // An empty root means the panel cannot have been built yet, which gets its own message, apart
    // from the one for a panel name that is simply unknown.
    if (!root || root->GetChildComponentCount() == 0)
        NV_THROW("The RootComponent has not yet loaded its children so the custom component " + panelName +
                 " cannot be found. \nPlease move the custom component definition outside of this component");
    SmartComponent* panel = root->GetChildComponent(panelName, true, 0);
    if (!panel)
        NV_THROW("The custom component " + panelName + " has not been found.");

    // Both coordinates left at -1 select the default place above the box in
    // UpdateAfterChildrenLoading.
    float x = -1.0f;
    float y = -1.0f;
    bool relative = false;
    // Fractions of a pixel are cut towards zero: 12.7 gives 12 and -3.5 gives -3.
    const auto integer = [&](const char* attribute) { return std::trunc(static_cast<float>(read.Number(attribute))); };
    if (read.Has("custom-comp-x-rel")) {
        x = integer("custom-comp-x-rel");
        relative = true;
    }
    if (read.Has("custom-comp-x"))
        x = integer("custom-comp-x");
    if (read.Has("custom-comp-y-rel")) {
        y = integer("custom-comp-y-rel");
        relative = true;
    }
    if (read.Has("custom-comp-y"))
        y = integer("custom-comp-y");

    std::unique_ptr<ComboboxCustom> box =
        CreateParamBoundWidget<ComboboxCustom>(node, name, builder, [&](const ParametersAttributes& params) {
            return std::make_unique<ComboboxCustom>(name, context.mParameterControllerGenerator, ParamIdsOf(params),
                                                    panel, x, y, relative);
        });
    // A missing attribute keeps the member's initial value (true here, false for the double
    // click); a present one switches the option on only when above zero.
    if (read.Has("close-on-click"))
        box->mCloseOnClick = read.Number("close-on-click") > 0.0;
    if (read.Has("close-on-double-click"))
        box->mCloseOnDoubleClick = read.Number("close-on-double-click") > 0.0;
    // Ownership passes to the caller; until this point an exception destroys the box.
    return box.release();
}

// ---------------------------------------------------------------------------
// Items

void ComboboxCustom::CollectItems()
{
    // Starting from an empty list lets mouseDown call this again without registering twice on the
    // same button or keeping stale entries.
    ForgetItems();
    if (!mPanel)
        return;
    const std::string prefix = mPanel->getName().toStdString() + "_Item";
    const int32_t count = ItemCount();
    // Names count from 1 but list positions from 0: for a panel "P", "P_Item1" lands at index 0,
    // which is also its display row and its parameter item.
    for (int32_t k = 1; k <= count; ++k) {
        const std::string itemName = prefix + std::to_string(k);
        auto* button = dynamic_cast<Button*>(mPanel->GetChildComponent(itemName, true, 0));
        // Buttons found before the missing one stay in mItems, so after a failed collection the
        // size still differs from the item count and the next press tries again.
        if (!button)
            NV_THROW("The item has not been defined " + itemName + " for component " + getName().toStdString());
        button->AddListener(this);
        mItems.push_back(button);
    }
}

void ComboboxCustom::ForgetItems()
{
    for (Button* button : mItems)
        button->RemoveListener(this);
    mItems.clear();
}

int32_t ComboboxCustom::ItemIndexOf(const SmartComponent* component) const
{
    for (size_t i = 0; i < mItems.size(); ++i)
        if (mItems[i] == component)
            return static_cast<int32_t>(i);
    return -1;
}

void ComboboxCustom::RefreshItemStates()
{
    const LifeWatch self = SmartComponent::GetLifeWatch();
    // A button's signals may run anything: the list is walked by index and
    // read again at every step.
    for (size_t i = 0; i < mItems.size(); ++i) {
        Button* button = mItems[i];
        // Only the button at mDisplayValue is switched on: with a value of 2, buttons 0 and 1 go
        // off and the third goes on.
        button->SetToggleState(static_cast<int32_t>(i) == mDisplayValue);
        if (!self.IsAlive())
            return;
        if (i < mItems.size())
            mItems[i]->setEnabled(!IsItemDisabled(static_cast<int32_t>(i)));
    }
    // The shown item is set once more, when it has a button.
    if (mDisplayValue >= 0 && static_cast<size_t>(mDisplayValue) < mItems.size())
        mItems[static_cast<size_t>(mDisplayValue)]->SetToggleState(true);
}

// ---------------------------------------------------------------------------
// Placement

void ComboboxCustom::UpdateAfterChildrenLoading()
{
    Combobox::UpdateAfterChildrenLoading();
    juce::Component* parent = mPanel ? mPanel->getParentComponent() : nullptr;
    // Both parents are needed: the box's position is converted into the coordinates of the panel's
    // parent, and the limits below come from that parent's size.
    if (!getParentComponent() || !parent)
        throw CException("Shoud never happened, a component has always a parent", kPlacementLocation, __LINE__);
    const juce::Point<int> corner = parent->getLocalPoint(this, juce::Point<int>());
    float x = mX;
    float y = mY;
    if (mX == -1.0f && mY == -1.0f) {
        x = static_cast<float>(corner.x);
        // The panel's bottom edge touches the box's top edge: a corner at y 200 and a panel 150
        // high give y 50.
        y = static_cast<float>(corner.y - mPanel->getHeight());
    } else if (mRelative) {
        x = static_cast<float>(corner.x) + mX;
        y = static_cast<float>(corner.y) + mY;
    }
    const int width = mPanel->getWidth();
    const int height = mPanel->getHeight();
    const int parentWidth = parent->getWidth();
    const int parentHeight = parent->getHeight();
    const std::string boxName = getName().toStdString();
    if (x < 0.0f)
        throw CException("Custom Component not well positionned - x:" + std::to_string(x), kPlacementLocation,
                         __LINE__);
    // Touching the edge is allowed: x 300 plus width 180 in a parent of 480 passes, x 301 throws.
    if (x + static_cast<float>(width) > static_cast<float>(parentWidth))
        throw CException("Custom Component too large - x:" + std::to_string(x) + " w:" + std::to_string(width) +
                             " pw:" + std::to_string(parentWidth) + " for component " + boxName,
                         kPlacementLocation, __LINE__);
    if (y < 0.0f)
        throw CException("Custom Component not well positionned - y:" + std::to_string(y), kPlacementLocation,
                         __LINE__);
    if (y + static_cast<float>(height) > static_cast<float>(parentHeight))
        throw CException("Custom Component too high - y:" + std::to_string(y) + " h:" + std::to_string(height) +
                             " ph:" + std::to_string(parentHeight) + " for component " + boxName,
                         kPlacementLocation, __LINE__);
    // From here on mX and mY are fractions, no longer pixels, as PlacePanel expects. An x of 120
    // in a parent of 480 becomes 0.25, so a parent grown to 960 puts the panel at 240. A parent
    // without size gives 0 instead of a division by zero.
    mX = parentWidth > 0 ? x / static_cast<float>(parentWidth) : 0.0f;
    mY = parentHeight > 0 ? y / static_cast<float>(parentHeight) : 0.0f;
}

void ComboboxCustom::PlacePanel()
{
    juce::Component* parent = mPanel ? mPanel->getParentComponent() : nullptr;
    if (!parent)
        return;
    // Rounded: the fractions are floats, and truncating 0.2604166 x 480 would
    // put the panel a pixel left of where the skin placed it.
    const int x = juce::roundToInt(static_cast<double>(parent->getWidth()) * mX);
    const int y = juce::roundToInt(static_cast<double>(parent->getHeight()) * mY);
    // Only the position follows the parent; the panel keeps its own width and height.
    mPanel->setBounds(x, y, mPanel->getWidth(), mPanel->getHeight());
}

void ComboboxCustom::ResizeSmartComponent()
{
    Combobox::ResizeSmartComponent();
    // A closed panel is left alone here, since mouseDown places it again at the next opening.
    if (mOpen)
        PlacePanel();
}

// ---------------------------------------------------------------------------
// Opening and closing

void ComboboxCustom::mouseDown(const juce::MouseEvent& event)
{
    if (!AcceptsPress(event))
        return;
    // The base class call, the button states and opening the panel can each run other code that
    // destroys the box or its panel, hence the repeated tests before members are used again.
    const LifeWatch self = SmartComponent::GetLifeWatch();
    mOpen = true;
    SmartComponent::mouseDown(event);
    if (!self.IsAlive() || !mPanel)
        return;
    // The parameter's item count may have changed since the last collection. The lower bound of 0
    // keeps a negative count from turning into a huge size_t.
    if (mItems.size() != static_cast<size_t>(std::max(ItemCount(), 0))) {
        try {
            CollectItems();
        } catch (const CException& e) {
            // A missing button is only logged, and the panel still opens with the buttons
            // collected so far.
            NV_LOG("gui", kLogError, e.what());
        }
    }
    RefreshItemStates();
    if (!self.IsAlive() || !mPanel)
        return;
    mPanel->Open({});
    if (!self.IsAlive() || !mPanel)
        return;
    PlacePanel();
    // Over its siblings, as a list would be.
    mPanel->toFront(false);
}

void ComboboxCustom::ClosePanel()
{
    // mOpen is not touched here; callers clear it themselves or leave that to
    // onSmartComponentVisibilityChanged.
    if (mPanel)
        mPanel->Close({});
}

void ComboboxCustom::ChooseItem(int32_t index)
{
    // The button index serves directly as display row because this box keeps identity order.
    // ApplyDisplayValue reads mDisplayValue, so it has to be set first.
    mDisplayValue = index;
    ApplyDisplayValue();
}

void ComboboxCustom::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    if (!mOpen)
        return;
    // Closing is tested before the item lookup, and it writes nothing to the parameter.
    if ((mCloseOnClick && component == mPanel) || (mCloseButton && component == mCloseButton)) {
        ClosePanel();
        mOpen = false;
        return;
    }
    const int32_t index = ItemIndexOf(component);
    if (index < 0)
        return;
    const LifeWatch self = SmartComponent::GetLifeWatch();
    ChooseItem(index);
    if (!self.IsAlive())
        return;
    // The item has already been written at this point. The panel stays open for the double click,
    // so the buttons must be updated to show the new choice.
    if (mCloseOnDoubleClick) {
        RefreshItemStates();
        return;
    }
    // The panel stays visible for kCloseDelayMs, but mOpen drops at once, so further clicks during
    // the delay are ignored.
    startTimer(kCloseDelayMs);
    mOpen = false;
}

void ComboboxCustom::onSmartComponentDoubleClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    if (!mOpen || !mCloseOnDoubleClick)
        return;
    const int32_t index = ItemIndexOf(component);
    if (index < 0)
        return;
    // Writing the parameter can destroy the box, so the timer and mOpen are touched only after the
    // check.
    const LifeWatch self = SmartComponent::GetLifeWatch();
    ChooseItem(index);
    if (!self.IsAlive())
        return;
    startTimer(kCloseDelayMs);
    mOpen = false;
}

void ComboboxCustom::timerCallback()
{
    // A juce::Timer repeats until stopped; stopping it makes the delayed close happen once.
    stopTimer();
    ClosePanel();
}

// Keeps mOpen in step when the panel is hidden by something other than the click handlers, such as
// the slot "CloseCustomComp".
void ComboboxCustom::onSmartComponentVisibilityChanged(SmartComponent* component, bool showing)
{
    // Its own flag: a panel inside a window not on screen is not showing either.
    if (component == mPanel && !component->isVisible() && mOpen)
        mOpen = false;
}

void ComboboxCustom::onSmartComponentDeleted(SmartComponent* component)
{
    // The panel goes with its buttons: forget them all (they no longer call).
    if (component == mPanel || component == mCloseButton || ItemIndexOf(component) >= 0) {
        // With the pointers null and the list empty, ClosePanel, PlacePanel and the destructor
        // skip them, and mouseDown returns before its panel steps.
        mPanel = nullptr;
        mCloseButton = nullptr;
        mItems.clear();
    }
}

} // namespace Norvane::JuceNorvaneLib
