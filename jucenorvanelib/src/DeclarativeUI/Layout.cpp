/*
 * Stacks the child components of a container in a row or a column and keeps their lengths in step
 * with the container's size. GetLayoutAttribute turns the XML element into items, and the
 * constructor subscribes to the items and the container. InitAfterAllGUILoaded then takes the real
 * sizes and does the first pass. After that, two passes share the work: UpdateLayout fits the
 * items to the container's length, and ResizeLayout fits the container to the items. Both move
 * components and so set off resize callbacks, which mLayingOut and mFitting keep from starting the
 * work again for an item. A listener may delete components during a pass, so pointers are asked
 * again after calls that can trigger one.
 */
#include "DeclarativeUI/Layout.h"

#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/ViewComp.h"
#include "Params/XmlDocument.h"
#include "widgets/TabbedGroup.h"

#include "ArithmeticExpression.h"
#include "CException.h"
#include "CLog.h"
#include "xml_tools.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kReadOperation = "Norvane::JuceNorvaneLib::Layout::GetLayoutAttribute";

// An absent attribute reads as false.
bool ReadFlag(const XmlNode* element, const char* name, const TextConstants& constants)
{
    const XmlAttribute* attribute = element->first_attribute(name);
    return attribute && XmlTools::ReadBoolAttribute(attribute, ElementName(element), &constants);
}

// The attribute text is an arithmetic expression that may use the numeric constants, not just a
// plain number.
int EvaluateInt(const XmlAttribute* attribute, const NumericConstants& constants)
{
    return TruncateToInt(ArithmeticExpression::evaluate(XmlTools::AttributeValue(attribute), constants));
}

// A visibility change is recorded before the listeners are asked.
bool IsWanted(const SmartComponent* component)
{
    return component && component->mWantedVisible;
}

} // namespace

// ---------------------------------------------------------------------------
// Reading

LayoutAttributes Layout::GetLayoutAttribute(XmlNode* element, UIBuilderContext& context)
{
    LayoutAttributes attributes;
    SmartComponent* root = context.mViewComponent;
    attributes.mComponent = root;
    const std::string nodeName = ElementName(element);

    // The result has no container and no items, so a layout built from it registers no component
    // listeners and its passes return at once.
    if (context.mIsHosted && ReadFlag(element, "ignore-if-hosted", context.mConstants)) {
        attributes.mComponent = nullptr;
        return attributes;
    }

    if (const XmlAttribute* component = element->first_attribute("component")) {
        const std::string name = ResolveConstant(XmlTools::AttributeValue(component), context.mConstants);
        // The search starts at the root view, so the container can lie at any depth of the
        // interface. Without the attribute the root itself is the container.
        attributes.mComponent = root ? root->GetChildComponent(name, true, 0) : nullptr;
        if (!attributes.mComponent)
            throw CException("The layout component " + name + " has not been found.", kReadOperation, __LINE__);
    }
    if (const XmlAttribute* group = element->first_attribute("tabbed-group")) {
        const std::string name = ResolveConstant(XmlTools::AttributeValue(group), context.mConstants);
        // The loop does not stop at a match: if several tabbed groups carry the name, the last one
        // in the map's order is kept. An action with that name but another type is passed over.
        for (const auto& [key, action] : context.mActions)
            if (action && action->GetName() == name)
                if (auto* tabbed = dynamic_cast<TabbedGroup*>(action))
                    attributes.mTabbedGroup = tabbed;
        if (!attributes.mTabbedGroup)
            throw CException("The layout component " + name + " has not been found.", kReadOperation, __LINE__);
    }

    attributes.mHorizontal = ReadFlag(element, "horizontal", context.mConstants);
    // Read apart from the other flags so that a missing attribute keeps the default of
    // LayoutAttributes instead of becoming false.
    if (const XmlAttribute* listen = element->first_attribute("listen-comps"))
        attributes.mListenComps = XmlTools::GetBoolAttribute(listen, nodeName);
    SmartComponent* container = attributes.mComponent;
    // The fixed size is the one the container has at this moment, while the element is being read.
    // Later container resizes replace it in onSmartComponentResized.
    if (ReadFlag(element, "fixed-height", context.mConstants) && container)
        attributes.mFixedHeight = container->getHeight();
    if (ReadFlag(element, "fixed-width", context.mConstants) && container)
        attributes.mFixedWidth = container->getWidth();
    attributes.mFitToScreen = ReadFlag(element, "fit-to-screen", context.mConstants);

    const bool horizontal = attributes.mHorizontal;
    for (const AliasItem& item : ReplaceNodeGetListOfAliasMap(element, context.mNumericConstants)) {
        // Each alias item starts from a fresh copy of the constants, so the replacements made for
        // one do not leak into the next.
        TextConstants constants = context.mConstants;
        ReplaceNodeConstants(item, constants);
        for (XmlNode* child = item.mTarget->first_node(); child; child = child->next_sibling()) {
            if (child->type() != rapidxml::node_element)
                continue;
            const std::string childName = ElementName(child);
            if (childName == "group" || childName == "replace")
                continue;
            if (childName != "smartcomponent")
                throw CException("[LAYOUT] Unknown node " + childName, kReadOperation, __LINE__);
            const XmlAttribute* titleAttribute = child->first_attribute("title");
            XmlTools::RequireAttribute(titleAttribute, __FILE__, __LINE__, "title", "");
            const std::string title = ResolveConstant(XmlTools::AttributeValue(titleAttribute), constants);
            SmartComponent* component = container ? container->GetChildComponent(title, true, 0) : nullptr;
            if (!component)
                throw CException("The layout child component " + title + " has not been found.", kReadOperation,
                                 __LINE__);

            LayoutItem layoutItem;
            layoutItem.mComponent = WatchedPointer<SmartComponent>(component);
            // The item's length along the stacking direction: its width in a horizontal layout,
            // its height in a vertical one.
            const int main = horizontal ? component->getWidth() : component->getHeight();
            // fixed-length works in both directions and takes precedence. fixed-width and
            // fixed-height are accepted only where they mean the same thing, the length along the
            // stacking direction; across it they are an error.
            if (const XmlAttribute* fixed = child->first_attribute("fixed-length")) {
                layoutItem.mFixed = XmlTools::ReadBoolAttribute(fixed, childName, &constants);
                layoutItem.mFixedLength = static_cast<float>(main);
            } else if (const XmlAttribute* fixedWidth = child->first_attribute("fixed-width")) {
                if (!horizontal)
                    throw CException("Can't have items with fixed-width in a vertical layout. Prefer to use "
                                     "fixed-length instead of fixed-width or fixed-height.",
                                     kReadOperation, __LINE__);
                layoutItem.mFixed = XmlTools::ReadBoolAttribute(fixedWidth, childName, &constants);
                layoutItem.mFixedLength = static_cast<float>(component->getWidth());
            } else if (const XmlAttribute* fixedHeight = child->first_attribute("fixed-height")) {
                if (horizontal)
                    throw CException("Can't have items with fixed-height in an horizontal layout. Prefer to use "
                                     "fixed-length instead of fixed-width or fixed-height.",
                                     kReadOperation, __LINE__);
                layoutItem.mFixed = XmlTools::ReadBoolAttribute(fixedHeight, childName, &constants);
                layoutItem.mFixedLength = static_cast<float>(component->getHeight());
            }
            if (const XmlAttribute* minLength = child->first_attribute("min-length"))
                layoutItem.mMinLength = EvaluateInt(minLength, context.mNumericConstants);
            if (const XmlAttribute* maxLength = child->first_attribute("max-length")) {
                layoutItem.mMaxLength = EvaluateInt(maxLength, context.mNumericConstants);
            } else if (const XmlAttribute* minWidth = child->first_attribute("min-width")) {
                if (!horizontal)
                    throw CException("Can't have items with min-width in a vertical layout. Prefer to use "
                                     "min-length instead of min-width or min-height.",
                                     kReadOperation, __LINE__);
                layoutItem.mMinLength = EvaluateInt(minWidth, context.mNumericConstants);
            } else if (const XmlAttribute* minHeight = child->first_attribute("min-height")) {
                if (horizontal)
                    throw CException("Can't have items with min-height in an horizontal layout. Prefer to use "
                                     "min-length instead of min-width or min-height.",
                                     kReadOperation, __LINE__);
                layoutItem.mMinLength = EvaluateInt(minHeight, context.mNumericConstants);
            }
            layoutItem.mKeepRatio = ReadFlag(child, "keep-ratio", constants);
            // UpdateLayout tests keep-ratio before fixed when it computes lengths but fixed before
            // keep-ratio when it places items. An item with both would get its length from one
            // rule and its bounds from the other, so the combination is refused here.
            if (layoutItem.mKeepRatio && (layoutItem.mFixed || layoutItem.mMinLength > 0))
                throw CException("Layout item  " + title +
                                     ": can't have both \"keep-ratio\" and (\"fixed-length\" or \"min-length\")",
                                 kReadOperation, __LINE__);
            layoutItem.mLength = static_cast<float>(main);
            attributes.mItems.push_back(std::move(layoutItem));
        }
    }
    return attributes;
}

Layout* Layout::Create(XmlNode* element, const std::string& name, UIBuilderContext& context)
{
    // The caller takes ownership of the returned layout.
    return new Layout(name, GetLayoutAttribute(element, context));
}

// ---------------------------------------------------------------------------
// Life

Layout::Layout(const std::string& name, LayoutAttributes attributes)
    : ISmartComponentListener(name), mComponent(attributes.mComponent), mItems(std::move(attributes.mItems)),
      mTabbedGroup(attributes.mTabbedGroup), mHorizontal(attributes.mHorizontal), mListenComps(attributes.mListenComps),
      mFitToScreen(attributes.mFitToScreen), mFixedHeight(attributes.mFixedHeight), mFixedWidth(attributes.mFixedWidth)
{
    for (LayoutItem& item : mItems)
        if (SmartComponent* component = item.Get()) {
            // The layout places the item: it must not follow its parent on its own.
            component->SetResizeMode(false, false);
            component->AddListener(this);
        }
    if (SmartComponent* container = mComponent.Get())
        container->AddListener(this);
    RegisterSlot<void()>("resizelayout", [this] { ResizeLayout(mComponent.Get()); });
    RegisterSlot<void(int)>("resize-end", [this](int index) { ResizeFromSlot(index); });
}

Layout::~Layout()
{
    EndLife();
    Forget();
}

// Unsubscribes from the components that are still alive and empties the layout. It may be called
// more than once, and also from a deletion callback in the middle of a pass, which is why the
// loops in UpdateLayout and ResizeLayout check the size of mItems on each round.
void Layout::Forget()
{
    for (LayoutItem& item : mItems)
        if (SmartComponent* component = item.Get())
            component->RemoveListener(this);
    if (SmartComponent* container = mComponent.Get())
        container->RemoveListener(this);
    mItems.clear();
    mComponent.Reset();
}

void Layout::ResizeFromSlot(int index)
{
    // The index comes from a signal, so one that matches no item is ignored. The chosen item then
    // gives the layout its size across the stacking direction.
    if (index < 0 || index >= static_cast<int>(mItems.size()))
        return;
    if (SmartComponent* component = mItems[static_cast<size_t>(index)].Get())
        ResizeLayout(component);
}

// ---------------------------------------------------------------------------
// Helpers

LayoutItem& Layout::FindItem(const SmartComponent* component)
{
    for (LayoutItem& item : mItems)
        if (component && item.mComponent.PointsTo(component))
            return item;
    throw std::out_of_range(component ? component->getName().toStdString() : std::string("nullptr"));
}

int Layout::MainSize(const juce::Component& component) const
{
    return mHorizontal ? component.getWidth() : component.getHeight();
}

int Layout::CrossSize(const juce::Component& component) const
{
    return mHorizontal ? component.getHeight() : component.getWidth();
}

// Sums the stored lengths, not the current component sizes, and counts an item by its wanted
// visibility. During a visibility change the sum therefore already reflects the new state.
float Layout::VisibleLengthSum() const
{
    float sum = 0.0f;
    for (const LayoutItem& item : mItems)
        if (IsWanted(item.Get()))
            sum += item.mLength;
    return sum;
}

// ---------------------------------------------------------------------------
// Building and stacking

void Layout::InitAfterAllGUILoaded()
{
    // Clears the flag on each way out, including the early return and the exception below.
    struct Flag {
        explicit Flag(bool& flag) : mFlag(flag) { mFlag = true; }
        ~Flag() { mFlag = false; }
        bool& mFlag;
    } initialising(mInitialising);

    if (TabbedGroup* group = mTabbedGroup.Get()) {
        SignalConnector connector(group, this);
        if (!connector.Connect("ChangeFinishedForComponent", "resize-end"))
            throw CException("Cannot connect signal ChangeFinishedForComponent from TabbedGroup to slot resize-end "
                             "from Layout",
                             "Norvane::JuceNorvaneLib::Layout::InitAfterAllGUILoaded", __LINE__);
    }
    // Lengths read from the XML stage may be out of date by now, so they are taken again from the
    // components, hidden ones included.
    for (LayoutItem& item : mItems)
        if (SmartComponent* component = item.Get())
            item.mLength = static_cast<float>(MainSize(*component));
    SmartComponent* container = mComponent.Get();
    if (!container)
        return;
    const int fixed = mHorizontal ? mFixedWidth : mFixedHeight;
    const int main = fixed > 0 ? fixed : static_cast<int>(VisibleLengthSum());
    if (mHorizontal)
        container->SetComponentSize(main, container->getHeight());
    else
        container->SetComponentSize(container->getWidth(), main);
    // Setting the size can run listeners that delete the container, so the pointer is fetched
    // again before use.
    if ((container = mComponent.Get()) == nullptr)
        return;
    ResizeLayout(container);
    UpdateLayout(true);
}

// Gives the items their lengths and positions inside the container's current size. With
// stretchCross the items fill the container across the stacking direction; without it each keeps
// its own size there.
void Layout::UpdateLayout(bool stretchCross)
{
    SmartComponent* container = mComponent.Get();
    if (!container)
        return;
    mLayingOut = true;
    const float total = static_cast<float>(MainSize(*container));
    const int cross = CrossSize(*container);

    // How much the visible items overrun the container; negative when there is room left. The
    // flexible items alone absorb it.
    float excess = VisibleLengthSum() - total;
    float flexibleSum = 0.0f;
    for (LayoutItem& item : mItems) {
        SmartComponent* component = item.Get();
        if (!component)
            continue;
        // A keep-ratio item scales with the container's cross size: an item 80 wide and 40 high in
        // a row 60 high becomes 80 * 60 / 40 = 120 wide, and the extra 40 is added to the excess.
        // A zero size is left out of the formula, as it would divide by zero or turn the length
        // into 0, which no later multiplication could bring back.
        if (item.mKeepRatio) {
            const float before = item.mLength;
            const int own = CrossSize(*component);
            float length = before;
            if (own != cross) {
                if (cross != 0)
                    length *= static_cast<float>(cross);
                if (own != 0)
                    length /= static_cast<float>(own);
            }
            item.mLength = length;
            if (IsWanted(component))
                excess += length - before;
        } else if (item.mFixed) {
            item.mLength = component->GetScale() * item.mFixedLength;
        } else if (IsWanted(component)) {
            flexibleSum += item.mLength;
        }
    }
    // In a container of 300 with a fixed item of 100 and flexible items of 100 and 200, the excess
    // is 100 and the flexible sum 300. This leaves 200, so the flexible lengths become 66.67 and
    // 133.33.
    const float free = std::max(flexibleSum - excess, 0.0f);
    // Hidden flexible items are scaled by the same factor, although they are not in the sum, so
    // they keep their proportion to the others. The floor of 1 keeps lengths above zero when no
    // room is left: 100 and 200 shrink to 0.33 and 0.67, still 1 to 2, and can grow back.
    for (LayoutItem& item : mItems)
        if (!item.mKeepRatio && !item.mFixed)
            item.mLength = item.mLength * std::max(free, 1.0f) / std::max(flexibleSum, 1.0f);

    int pos = 0;
    float sum = 0.0f;
    // The part of the exact lengths that whole pixels have not yet covered, handed to the next
    // flexible item. Following the example above, 66.67 is placed as 67, the carry becomes -0.33,
    // and 133.33 is placed as 133, so the row ends exactly at 300.
    float carry = 0.0f;
    for (size_t i = 0; i < mItems.size(); ++i) {
        // Placing an item may end the layout (a listener deleting components).
        if (i >= mItems.size() || !mComponent.Get())
            break;
        LayoutItem& item = mItems[i];
        SmartComponent* component = item.Get();
        if (!component)
            continue;
        const float scale = component->GetScale();
        int main = 0;
        if (item.mFixed) {
            main = static_cast<int>(scale * item.mFixedLength);
        } else if (item.mKeepRatio) {
            main = static_cast<int>(item.mLength);
        } else {
            // The limits are scaled like the component. A clamped item passes its difference on
            // through the carry: a length of 30 held at a minimum of 50 makes the next flexible
            // item 20 shorter. The maximum is applied last, so it wins if the two conflict.
            float rounded = std::round(item.mLength + carry);
            if (rounded <= static_cast<float>(item.mMinLength) * scale)
                rounded = static_cast<float>(item.mMinLength) * scale;
            if (rounded >= static_cast<float>(item.mMaxLength) * scale)
                rounded = static_cast<float>(item.mMaxLength) * scale;
            main = static_cast<int>(rounded);
        }
        const int itemCross = stretchCross ? cross : CrossSize(*component);
        const WatchedPointer<SmartComponent> watched(component);
        if (mHorizontal) {
            container->SetChildRelBounds(component, pos, 0, main, itemCross);
            SetItemBounds(component, pos, 0, main, itemCross);
        } else {
            container->SetChildRelBounds(component, 0, pos, itemCross, main);
            SetItemBounds(component, 0, pos, itemCross, main);
        }
        // Moving the component can run listeners that delete it or empty the layout. In both cases
        // the item reference and the component must not be used any more.
        if (!watched.IsAlive() || i >= mItems.size())
            continue;
        if (item.mFixed)
            item.mLength = static_cast<float>(MainSize(*component));
        // Hidden items are placed too but take no room, so the next item starts at the same
        // position. The position advances by the size the component really took, which may differ
        // from the one requested.
        if (IsWanted(component)) {
            sum += item.mLength;
            pos += MainSize(*component);
            carry = sum - static_cast<float>(pos);
        }
    }
    mLayingOut = false;
}

// Sizes the container to its items and stacks them at their current lengths. The trigger, an item
// or the container itself, supplies only the size across the stacking direction; the length comes
// from GetLayoutWidth or GetLayoutHeight.
void Layout::ResizeLayout(SmartComponent* trigger)
{
    SmartComponent* container = mComponent.Get();
    if (!container || !trigger)
        return;
    // While this is set, onSmartComponentResized ignores item resizes and does not refit the
    // container, so the changes made below do not start another fit.
    mFitting = true;
    const int w = mHorizontal ? GetLayoutWidth() : trigger->getWidth();
    const int h = mHorizontal ? trigger->getHeight() : GetLayoutHeight();
    container->SetSize(w, h);
    // Read back after SetSize, so the items are stretched to the size the container really has.
    const int containerWidth = container->getWidth();
    const int containerHeight = container->getHeight();
    int pos = 0;
    for (size_t i = 0; i < mItems.size(); ++i) {
        SmartComponent* component = mItems[i].Get();
        if (!component || !mComponent.Get())
            continue;
        const WatchedPointer<SmartComponent> watched(component);
        if (mHorizontal) {
            container->SetChildRelBounds(component, pos, 0, component->getWidth(), containerHeight);
            SetItemBounds(component, pos, 0, component->getWidth(), containerHeight);
        } else {
            container->SetChildRelBounds(component, 0, pos, containerWidth, component->getHeight());
            SetItemBounds(component, 0, pos, containerWidth, component->getHeight());
        }
        // A column with heights 30, 20 and 40 whose second item is hidden is placed at 0, 30 and
        // 30: the hidden item gets a position but does not move the next one.
        if (!watched.IsAlive() || !IsWanted(component))
            continue;
        pos += MainSize(*component);
        NV_LOG("gui", kLogInfo, mHorizontal ? "update width of layout " : "update height of layout ", pos,
               " by adding component ", component->getName().toStdString());
    }
    if (mComponent.Get())
        SetLayoutSize(w, h);
    mFitting = false;
}

void Layout::SetItemBounds(SmartComponent* component, int x, int y, int width, int height)
{
    component->setBounds(x, y, width, height);
}

void Layout::SetLayoutSize(int width, int height)
{
    SmartComponent* container = mComponent.Get();
    if (container && (mHorizontal || mFixedHeight < 1))
        container->SetComponentSize(width, height);
}

int Layout::GetLayoutWidth()
{
    // A value of 0 or more counts as a fixed width and is returned as it is; a negative one means
    // the width follows the items.
    if (mFixedWidth >= 0)
        return mFixedWidth;
    int width = 0;
    for (const LayoutItem& item : mItems) {
        const SmartComponent* component = item.Get();
        if (!component)
            continue;
        // Along the stacking direction only items wanted visible add up. Across it the widest item
        // decides, hidden or not, so showing an item does not change the width of a column.
        if (!mHorizontal)
            width = std::max(width, component->getWidth());
        else if (IsWanted(component))
            width += component->getWidth();
    }
    // Along the stacking direction the result is at least 1, even when no item is visible.
    return mHorizontal ? std::max(width, 1) : width;
}

int Layout::GetLayoutHeight()
{
    if (mFixedHeight >= 0)
        return mFixedHeight;
    int height = 0;
    for (const LayoutItem& item : mItems) {
        const SmartComponent* component = item.Get();
        if (!component)
            continue;
        if (mHorizontal)
            height = std::max(height, component->getHeight());
        else if (IsWanted(component))
            height += component->getHeight();
    }
    // The same floor as for the width, applied here to a vertical layout.
    return mHorizontal ? height : std::max(height, 1);
}

// ---------------------------------------------------------------------------
// Following the components

void Layout::onSmartComponentResized(SmartComponent* component)
{
    if (!mListenComps || !component)
        return;
    SmartComponent* container = mComponent.Get();
    // The container was resized: the items are fitted to it first. A fixed layout then remembers
    // the new size as its fixed one, while a free layout is brought back to the sum of its items,
    // since limits or fixed items may have kept them from filling it.
    if (container && component == container) {
        UpdateLayout(true);
        if ((container = mComponent.Get()) == nullptr)
            return;
        if (mHorizontal && mFixedWidth >= 0) {
            mFixedWidth = container->getWidth();
        } else if (!mHorizontal && mFixedHeight >= 0) {
            mFixedHeight = container->getHeight();
        } else if (!mFitting) {
            // SetComponentSize can lead back into this callback for the container; the flag lets
            // the nested call fit the items but not resize the container again.
            mFitting = true;
            const int main = static_cast<int>(VisibleLengthSum());
            if (mHorizontal)
                container->SetComponentSize(main, container->getHeight());
            else
                container->SetComponentSize(container->getWidth(), main);
            mFitting = false;
        }
        return;
    }
    // These item resizes come from the layout's own passes. Treating them as changes from outside
    // would redistribute the lengths in the middle of a pass.
    if (mLayingOut || mFitting)
        return;
    LayoutItem* found = nullptr;
    try {
        found = &FindItem(component);
    } catch (const std::out_of_range&) {
        return;
    }
    const float length = static_cast<float>(MainSize(*component));
    const bool mainFixed = mHorizontal ? mFixedWidth >= 0 : mFixedHeight >= 0;
    // With no fixed size the item simply takes its new length, and ResizeLayout below lets the
    // container grow or shrink with it.
    if (!mainFixed) {
        found->mLength = length;
    } else {
        float total = 0.0f;
        for (const LayoutItem& item : mItems)
            total += item.mLength;
        const float old = found->mLength;
        // The limit leaves the other items at least 1 in total, as long as the total itself is 1
        // or more, and the result is never negative.
        const float wanted = std::max(std::min(length, total - 1.0f), 0.0f);
        const float delta = wanted - old;
        found->mLength = wanted;
        // The others give up the difference in proportion to their lengths;
        // when they have no length together there is nothing to take from.
        const float others = total - old;
        // With lengths 100, 100 and 200, growing the first to 160 gives a delta of 60 and 300 for
        // the others. They lose 20 and 40 and end at 80 and 160, so the total stays 400.
        if (others > 0.0f)
            for (LayoutItem& item : mItems)
                if (&item != found)
                    item.mLength -= item.mLength * delta / others;
        // Items keep their own cross size here, because ResizeLayout then applies the cross size
        // of the component that changed.
        UpdateLayout(false);
    }
    ResizeLayout(component);
}

bool Layout::onSmartComponentVisibilityChanging(SmartComponent* component, bool)
{
    // With a tabbed group the layout does not react to single visibility changes; it waits for the
    // group's ChangeFinishedForComponent signal, which arrives through the "resize-end" slot.
    // Otherwise the change is handled like a resize of the item.
    if (!mTabbedGroup.Get() && mListenComps)
        onSmartComponentResized(component);
    return true;
}

void Layout::onSmartComponentDeleted(SmartComponent* component)
{
    if (mComponent.PointsTo(component))
        return;
    // The loss of one item ends the whole layout: once Forget has run, later slots and callbacks
    // find no container and no items, and return without effect.
    Forget();
}

} // namespace Norvane::JuceNorvaneLib
