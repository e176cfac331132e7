/*
 * Carries one press-and-drag gesture across a group of buttons and sliders by listening to them.
 * The press stores a value, the drag callback looks in the parent for the widget under the pointer
 * and feeds it, and the release ends the gesture. Buttons take over the stored value, while
 * sliders get a replayed press at the pointer. Widgets may go away while a callback writes to
 * them, so they are held by watched pointers and the selector checks its own life after such
 * calls.
 */
#include "widgets/ClickAndDragSelector.h"

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/ViewComp.h"
#include "widgets/Button.h"
#include "widgets/ButtonControlled.h"
#include "widgets/Slider.h"

#include "CException.h"
#include "CLog.h"
#include "xml_tools.h"

#include <cmath>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// Rounds halves away from zero, 2.5 to 3 and -2.5 to -3, so travel to the left and to the right of
// the press is treated alike.
int Nearest(float value)
{
    return static_cast<int>(std::lround(value));
}

} // namespace

// Holds the selector in a unique_ptr until the end: a throw on the way destroys it, and its
// destructor detaches the members already added.
ClickAndDragSelector* ClickAndDragSelector::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const XmlAttribute* parentName = node->first_attribute("parent-name");
    XmlTools::RequireAttribute(parentName, __FILE__, __LINE__, "parent-name", "");
    const std::string parentText = XmlTools::AttributeValue(parentName);
    SmartComponent* root = builder.GetRootView();
    SmartComponent* parent =
        root ? root->GetChildComponent(ResolveConstant(parentText, context.mConstants), true, 0) : nullptr;
    if (!parent)
        NV_THROW("Parentcomponent " + parentText + " not found for ClickAndDragSelector " + name);

    auto selector = std::make_unique<ClickAndDragSelector>(name, parent);
    // The member names may use the aliases of the element's own expansion.
    const TextConstants saved = context.mConstants;
    try {
        for (const AliasItem& item : ReplaceNodeGetListOfAliasMap(node, context.mNumericConstants)) {
            // Each expanded item starts from a fresh copy of the saved constants, so the aliases
            // of one item do not leak into the names of the next.
            TextConstants constants = saved;
            ReplaceNodeConstants(item, constants);
            for (XmlNode* child = item.mTarget->first_node("children"); child;
                 child = child->next_sibling("children")) {
                const XmlAttribute* component = child->first_attribute("component");
                XmlTools::RequireAttribute(component, __FILE__, __LINE__, "component", "");
                const std::string memberName = ResolveConstant(XmlTools::AttributeValue(component), constants);
                SmartComponent* member = parent->GetChildComponent(memberName, true, 0);
                if (!member)
                    NV_THROW("Child component " + memberName + " not found for ClickAndDragSelector " + name);
                selector->AddChild(member);
            }
        }
    } catch (...) {
        // The context belongs to the builder and outlives this call, so its constants are put back
        // on the error path too.
        context.mConstants = saved;
        throw;
    }
    context.mConstants = saved;
    return selector.release();
}

ClickAndDragSelector::ClickAndDragSelector(const std::string& name, SmartComponent* parent)
    : ISmartComponentListener(name), mParent(parent)
{
}

// Members that are already gone give null and are skipped. The others must drop the listener, or
// they would later call into a destroyed object.
ClickAndDragSelector::~ClickAndDragSelector()
{
    EndLife();
    for (const WatchedPointer<SmartComponent>& member : mMembers)
        if (SmartComponent* component = member.Get())
            component->RemoveListener(this);
}

void ClickAndDragSelector::AddChild(SmartComponent* member)
{
    // Checked before the member is stored, so a refusal leaves the selector unchanged. mValue is
    // taken in the click callback: with a click on release it would still be -1 during the drag,
    // and crossed buttons would be switched off.
    if (!member->ClicksOnMouseDown())
        NV_THROW("Button " + member->getName().toStdString() +
                 " should be trigonmousedown to be used on ClickAndDragSelector");
    mMembers.emplace_back(member);
    member->AddListener(this);
}

void ClickAndDragSelector::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (auto* button = dynamic_cast<Button*>(component)) {
        mValue = button->GetToggleState() ? 1.0f : 0.0f;
        NV_LOG_LOC("gui", kLogDebug, "Click on button ", component->getName().toStdString(),
                   " on the ClickAndDragSelector : ", mValue);
    } else if (auto* slider = dynamic_cast<Slider*>(component)) {
        // Undoes what an earlier hand-over may have left on this slider; the release does not
        // reset these two settings.
        slider->SetDragDisabled(false);
        slider->SetJumpOnlyOffCursor(true);
        // Forgets the slider of the previous gesture, which a drag with Shift would otherwise feed
        // at once.
        mCurrentSlider = WatchedPointer<Slider>();
        const float x = slider->GetParameterController(-1).GetValue();
        // A reversed slider counts from its other end: 0.3 is stored as 0.7.
        mValue = slider->IsStyleReverse() ? 1.0f - x : x;
        NV_LOG_LOC("gui", kLogDebug, "Click on slider ", component->getName().toStdString(),
                   " on the ClickAndDragSelector : ", mValue);
    }
}

void ClickAndDragSelector::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event)
{
    SmartComponent* parent = mParent.Get();
    if (!component || !parent)
        return;
    const LifeWatch self = GetLifeWatch();
    // Pointer in the parent's coordinates: a direct child at (40, 10) with the pointer at (25, 5)
    // inside it gives (65, 15).
    const juce::Point<int> at =
        parent->getLocalPoint(component->getParentComponent(), component->getPosition()) + event.getPosition();
    auto* target = dynamic_cast<SmartComponent*>(parent->getComponentAt(at));

    // Only a button whose state differs is written, so moving about on one button does not repeat
    // the write. A value above 0 counts as on, even one taken from a slider, such as 0.2.
    if (auto* button = dynamic_cast<Button*>(target); button && button->GetToggleState() != (mValue > 0.0f)) {
        NV_LOG("gui", kLogInfo, "Drag on button ", component->getName().toStdString(), "->",
               target->getName().toStdString(), " on the ClickAndDragSelector : ", mValue);
        // The virtual: a parameter button writes its parameter.
        const WatchedPointer<SmartComponent> watched(target);
        button->SetToggleState(mValue > 0.0f);
        if (!self.IsAlive() || !watched.IsAlive())
            return;
        if (auto* controlled = dynamic_cast<ButtonControlled*>(button))
            controlled->PushStateToParameter();
        if (!self.IsAlive())
            return;
    }

    // Buttons are painted whatever the drag began on; sliders take part only when it began on a
    // slider.
    auto* dragged = dynamic_cast<Slider*>(component);
    if (!dragged)
        return;
    auto* slider = dynamic_cast<Slider*>(target);
    if (event.mods.isShiftDown()) {
        if (Slider* current = mCurrentSlider.Get())
            slider = current;
        if (!slider)
            return;
    } else if (!slider) {
        const juce::MouseEvent inParent = event.getEventRelativeTo(parent);
        const juce::Point<float> down = inParent.mouseDownPosition;
        const juce::Point<float> now = inParent.position;
        juce::Point<int> row;
        // Follows the pointer along the row and pins the other axis to the press: vertical sliders
        // pressed at (10, 50), with the pointer now at (42, 120), are searched at (42, 50).
        if (dragged->IsVerticalStyle())
            row = {Nearest(now.x - down.x) + Nearest(down.x), Nearest(down.y)};
        else if (dragged->IsHorizontalStyle())
            row = {Nearest(down.x), Nearest(now.y - down.y) + Nearest(down.y)};
        slider = dynamic_cast<Slider*>(parent->getComponentAt(row));
        if (!slider)
            slider = mCurrentSlider.Get();
        if (!slider)
            return;
    }

    if (slider != dragged) {
        // Stays set until the release, so a pointer that comes back to the first slider makes it
        // jump too instead of resuming its own drag.
        mHandingOver = true;
        dragged->SetDragDisabled(true);
        dragged->SetShowParamTooltip(false);
        dragged->mouseExit(event);
        if (!self.IsAlive())
            return;
    }
    if (mHandingOver) {
        const WatchedPointer<Slider> target(slider);
        slider->SetDragDisabled(true);
        slider->SetJumpOnlyOffCursor(false);
        // The event keeps its coordinates relative to the dragged slider: the
        // target jumps to the pointer and does not follow the drag.
        slider->mouseDown(event);
        if (!self.IsAlive() || !target.IsAlive())
            return;
        // The jump is a whole edit: the release that would close it goes to the dragged slider.
        slider->GetParameterController(-1).EndEdit();
    }
    // Remembered for the Shift case and for gaps in the row where no slider is found.
    mCurrentSlider = WatchedPointer<Slider>(slider);
}

void ClickAndDragSelector::onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent&)
{
    mValue = -1.0f;
    mHandingOver = false;
    // Gives back the tooltip that the hand-over switched off on the slider where the drag began.
    if (auto* view = dynamic_cast<IViewControlled*>(component))
        view->SetShowParamTooltip(true);
}

} // namespace Norvane::JuceNorvaneLib
