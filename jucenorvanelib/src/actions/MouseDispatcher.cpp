/*
 * Builds a dispatcher from its skin node and replays the mask's mouse events on the targets whose
 * button matches. Create looks up the mask and GetDispatcherTargets adds one target per child, so
 * these components must already stand in the view. The three mouse handlers go through Dispatch,
 * which reads the buttons from the event's modifiers, and then Forward, which walks the targets.
 * Handlers run by Forward can change or destroy what it is walking, which is why it works with a
 * copied list and life watches.
 */
#include "actions/MouseDispatcher.h"

#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/ViewComp.h"

#include "CException.h"
#include "xml_tools.h"

#include <memory>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kCreate = "Norvane::JuceNorvaneLib::MouseDispatcher::Create";
constexpr const char* kGetTargets = "Norvane::JuceNorvaneLib::MouseDispatcher::GetDispatcherTargets";

// Gives null when the context has no view component; both callers turn null into an exception that
// names the component.
SmartComponent* FindInView(const std::string& name, UIBuilderContext& context)
{
    return context.mViewComponent ? context.mViewComponent->GetChildComponent(name, true, 0) : nullptr;
}

} // namespace

MouseDispatcher* MouseDispatcher::Create(const XmlNode* node, const std::string& title, UIBuilderContext& context)
{
    const XmlAttribute* maskName = node->first_attribute("mask-name");
    XmlTools::RequireAttribute(maskName, __FILE__, __LINE__, "mask-name", "");
    const std::string written = XmlTools::AttributeValue(maskName);
    SmartComponent* mask = FindInView(ResolveConstant(written, context.mConstants), context);
    if (!mask)
        throw CException("Maskcomponent " + written + " not found for MouseDispatcher " + title, kCreate, __LINE__);
    // Held by a unique_ptr because GetDispatcherTargets can throw: the half-built dispatcher is
    // then destroyed, which also takes it off the mask's listeners.
    auto dispatcher = std::make_unique<MouseDispatcher>(title, mask);
    GetDispatcherTargets(node, context, *dispatcher);
    return dispatcher.release();
}

void MouseDispatcher::GetDispatcherTargets(const XmlNode* node, UIBuilderContext& context, MouseDispatcher& dispatcher)
{
    for (const XmlNode* child = node->first_node(); child; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string element = ElementName(child);
        if (element != "smartcomponent")
            throw CException("[MOUSE DISPATCHER] Unknown node " + element, kGetTargets, __LINE__);
        const XmlAttribute* title = child->first_attribute("title");
        XmlTools::RequireAttribute(title, __FILE__, __LINE__, "title", "");
        const std::string written = XmlTools::AttributeValue(title);
        SmartComponent* target = FindInView(ResolveConstant(written, context.mConstants), context);
        if (!target)
            NV_THROW("The MouseDispatcher target component " + written + " has not been found.");
        const XmlAttribute* eventType = child->first_attribute("event_type");
        XmlTools::RequireAttribute(eventType, __FILE__, __LINE__, "event_type", "");
        // Only the exact text "right_click" selects the right button; other values, even unknown
        // ones, give the left.
        dispatcher.AddTarget(target, XmlTools::AttributeValue(eventType) == "right_click" ? kRightButton : kLeftButton);
    }
}

MouseDispatcher::MouseDispatcher(const std::string& title, SmartComponent* mask)
    : ISmartComponentListener(title), mMaskComponent(mask)
{
    if (mask)
        mask->AddListener(this);
}

MouseDispatcher::~MouseDispatcher()
{
    EndLife();
    // The mask may outlive the dispatcher and would keep a pointer to a dead listener. Get gives
    // null when the mask went first.
    if (SmartComponent* mask = mMaskComponent.Get())
        mask->RemoveListener(this);
}

// Duplicates are kept: a component added once for each button receives the events of both.
void MouseDispatcher::AddTarget(SmartComponent* component, int button)
{
    mTargets.push_back({WatchedPointer<SmartComponent>(component), button});
}

void MouseDispatcher::Dispatch(Kind kind, const juce::MouseEvent& event)
{
    // Two separate tests, not an either-or: with both buttons held, the right-button targets get
    // the event first, then the left-button ones.
    if (event.mods.isRightButtonDown())
        Forward(kind, kRightButton, event);
    if (event.mods.isLeftButtonDown())
        Forward(kind, kLeftButton, event);
}

void MouseDispatcher::Forward(Kind kind, int button, const juce::MouseEvent& event)
{
    const LifeWatch self = GetLifeWatch();
    // A target's handler may change the list: walk a copy.
    const std::vector<DispatcherTarget> targets = mTargets;
    for (const DispatcherTarget& target : targets) {
        // An earlier target's handler may have destroyed the dispatcher. The local copy outlives
        // it, but the members used below do not.
        if (!self.IsAlive())
            return;
        SmartComponent* component = target.mComponent.Get();
        if (!component || target.mButton != button)
            continue;
        switch (kind) {
        case Kind::kDown:
            component->mouseDown(event);
            break;
        case Kind::kUp:
            component->mouseUp(event);
            break;
        case Kind::kDrag:
            // Raises the target with keyboard focus. That can run other code, so the watch is
            // asked again before the drag is delivered.
            component->toFront(true);
            if (target.mComponent.Get())
                component->mouseDrag(event);
            // A target left on top would catch the next press itself instead of the mask. The mask
            // is raised without taking the focus from the target.
            if (SmartComponent* mask = mMaskComponent.Get(); mask && self.IsAlive())
                mask->toFront(false);
            break;
        }
    }
}

void MouseDispatcher::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    Dispatch(Kind::kDown, event);
}

void MouseDispatcher::onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent& event)
{
    Dispatch(Kind::kUp, event);
}

void MouseDispatcher::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event)
{
    Dispatch(Kind::kDrag, event);
}

// Registered on the mask alone, so a deleted target is not reported here; Forward skips it by its
// watch. Resetting the mask keeps the destructor from calling RemoveListener on it, and without a
// mask no event will need the targets.
void MouseDispatcher::onSmartComponentDeleted(SmartComponent* component)
{
    if (!mMaskComponent.PointsTo(component))
        return;
    mMaskComponent.Reset();
    mTargets.clear();
}

} // namespace Norvane::JuceNorvaneLib
