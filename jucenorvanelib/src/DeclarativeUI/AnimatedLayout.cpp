/*
 * Builds a layout from its XML element and decides, at each re-stacking, which changes of size and
 * place take effect at once and which wait for a glide. A visibility change of an item leads to
 * ResizeLayout, which sizes the container and then passes each stacked item to SetItemBounds. Both
 * consult mInitialising, so nothing glides or stays pending while it is set.
 */
#include "DeclarativeUI/AnimatedLayout.h"

#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilderUtils.h"

#include "CException.h"
#include "CLog.h"
#include "xml_tools.h"

#include <cstdlib>
#include <memory>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

AnimatedLayout* AnimatedLayout::Create(XmlNode* element, const std::string& name, UIBuilderContext& context)
{
    // Held by a unique_ptr until the end, so the throw below for an unknown child frees the
    // half-built layout.
    auto layout = std::make_unique<AnimatedLayout>(name, GetLayoutAttribute(element, context));
    for (XmlNode* child = element->first_node(); child; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string childName = ElementName(child);
        if (childName != "smartcomponent")
            throw CException("[LAYOUT] Unknown node " + childName, "Norvane::JuceNorvaneLib::AnimatedLayout::Create",
                             __LINE__);
        const XmlAttribute* title = child->first_attribute("title");
        const XmlAttribute* time = child->first_attribute("time-ms");
        const XmlAttribute* steps = child->first_attribute("nb-step");
        if (!title || !time || !steps)
            continue;
        // SetTiming takes no item, so when several children match, the last one decides for the
        // whole layout.
        if (layout->IndexOfItemNamed(XmlTools::AttributeValue(title)) >= 0)
            layout->SetTiming(std::atoi(XmlTools::AttributeValue(time).c_str()),
                              std::atoi(XmlTools::AttributeValue(steps).c_str()));
    }
    return layout.release();
}

AnimatedLayout::AnimatedLayout(const std::string& name, LayoutAttributes attributes)
    : GlidingLayout(name, std::move(attributes))
{
}

AnimatedLayout::~AnimatedLayout()
{
    EndLife();
}

bool AnimatedLayout::onSmartComponentVisibilityChanging(SmartComponent* component, bool visible)
{
    if (!mListenComps)
        return true;
    if (!mTabbedGroup.Get()) {
        ResizeLayout(component);
        return true;
    }
    // In a tabbed group only the hiding of an item that is visible now is refused; showing, or
    // hiding one already hidden, passes.
    return !(!visible && component && component->isVisible());
}

void AnimatedLayout::ResizeLayout(SmartComponent*)
{
    SmartComponent* container = mComponent.Get();
    if (!container)
        return;
    const int main = mHorizontal ? GetLayoutWidth() : GetLayoutHeight();
    const int width = mHorizontal ? main : container->getWidth();
    const int height = mHorizontal ? container->getHeight() : main;
    container->SetSize(width, height);
    RecordRelativeBounds(*container);
    // With a MainSize of 300, a new length of 400 is applied here, while 200 is only stored as
    // pending.
    if (mInitialising || main >= MainSize(*container)) {
        container->SetComponentSize(width, height);
    } else {
        mPendingWidth = width;
        mPendingHeight = height;
    }
    StackItems([this](SmartComponent* component, int x, int y, int w, int h) {
        SetItemBounds(component, x, y, w, h);
    });
}

void AnimatedLayout::SetItemBounds(SmartComponent* component, int x, int y, int width, int height)
{
    // The comparison is with the current bounds, not with the target of a glide under way.
    if (!component || component->getBounds() == juce::Rectangle<int>(x, y, width, height))
        return;
    const int index = IndexOfItemNamed(component->getName().toStdString());
    // Index 0 and names that are not found fall through to the direct placement. For a gliding
    // item the size changes at once and only the position moves in steps.
    if (index > 0 && component->isVisible() && !mInitialising) {
        component->SetComponentSize(width, height);
        StartMove(index, component->getPosition(), {x, y});
        return;
    }
    component->setBounds(x, y, width, height);
}

} // namespace Norvane::JuceNorvaneLib
