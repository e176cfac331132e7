/*
 * Builds a knob transition from its XML element and runs it on a JUCE timer. Create reads the
 * numbers, constructs the mover and lets GetComponents put a hidden copy of each listed widget
 * into the target, which is hidden as well. StartAnimation gives the copies their start and end
 * states and starts the timer; timerCallback then advances them until the count in mStep reaches
 * its end. Widgets can be deleted between these calls, so the target is held through a watched
 * pointer that is asked again before use.
 */
#include "DeclarativeUI/KnobMover.h"

#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/ViewComp.h"
#include "widgets/FakeComponents.h"
#include "widgets/Slider.h"

#include "CException.h"
#include "xml_tools.h"

#include <algorithm>
#include <cstdlib>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

namespace {

constexpr const char* kGetComponents = "Norvane::JuceNorvaneLib::DeclarativeUI::KnobMover::GetComponents";

int32_t RequiredInt(const XmlNode* node, const char* name)
{
    const XmlAttribute* attribute = node->first_attribute(name);
    XmlTools::RequireAttribute(attribute, __FILE__, __LINE__, name, "");
    // atoi turns text that does not start with a number into 0. For nb-step the constructor then
    // rejects it; for time-ms it leads to the shortest period, 1 ms.
    return std::atoi(XmlTools::AttributeValue(attribute).c_str());
}

SmartComponent* FindByTitle(const XmlNode* child, UIBuilderContext& context)
{
    const XmlAttribute* title = child->first_attribute("title");
    XmlTools::RequireAttribute(title, __FILE__, __LINE__, "title", "");
    const std::string name = ResolveConstant(XmlTools::AttributeValue(title), context.mConstants);
    return context.mViewComponent ? context.mViewComponent->GetChildComponent(name, true, 0) : nullptr;
}

// Reads the title attribute directly, so it may be called only after FindByTitle has required that
// attribute on the same node.
[[noreturn]] void ThrowNotFound(const XmlNode* child, UIBuilderContext& context)
{
    const std::string name =
        ResolveConstant(XmlTools::AttributeValue(child->first_attribute("title")), context.mConstants);
    NV_THROW("The child component " + name + " has not been found.");
}

} // namespace

KnobMover* KnobMover::Create(const XmlNode* node, const std::string& name, SmartComponent* target,
                             UIBuilderContext& context)
{
    const int32_t timeMs = RequiredInt(node, "time-ms");
    const int32_t nbSteps = RequiredInt(node, "nb-step");
    const XmlAttribute* type = node->first_attribute("type");
    XmlTools::RequireAttribute(type, __FILE__, __LINE__, "type", "");
    // If GetComponents throws on a bad child, the unique_ptr destroys the half-built mover; only a
    // complete one is released to the caller.
    auto mover = std::make_unique<KnobMover>(name, target, timeMs, nbSteps, XmlTools::AttributeValue(type));
    mover->GetComponents(node, context);
    return mover.release();
}

KnobMover::KnobMover(const std::string& name, SmartComponent* target, int32_t timeMs, int32_t nbSteps,
                     const std::string& type)
    : ISmartComponentListener(name), mTarget(target), mTimeMs(timeMs), mNbSteps(nbSteps), mDirection(type)
{
    // Both checks come before AddListener, so a rejected mover has not yet been registered with
    // the target.
    if (type != "show" && type != "hide")
        NV_THROW("Invalid type for knob mover: valid types are 'show' and 'hide'.");
    // A run needs a tick to end it; zero steps would divide the period by zero.
    if (nbSteps < 1)
        NV_THROW("Invalid nb-step for knob mover " + name + ": at least 1 step is required.");
    if (target)
        target->AddListener(this);
    RegisterSlot("StartAnimation", this, &KnobMover::StartAnimation);
    RegisterSlot("StopAnimation", this, &KnobMover::StopAnimation);
    RegisterSignal<void()>("AnimationEnded", &mAnimationEnded);
    RegisterSignal<void()>("AnimationLastStep", &mAnimationLastStep);
}

KnobMover::~KnobMover()
{
    EndLife();
    stopTimer();
}

int32_t KnobMover::GetPeriodMs() const
{
    // Integer division: 500 ms in 30 steps gives 16 ms, while 20 ms in 50 steps gives 0 and is
    // raised to 1.
    return std::max(1, mTimeMs / mNbSteps);
}

void KnobMover::GetComponents(const XmlNode* node, UIBuilderContext& context)
{
    DropCopies();
    for (const XmlNode* child = node->first_node(); child; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string element = ElementName(child);
        if (element == "knob") {
            // A title that names a component of another type fails the cast and is reported as not
            // found too.
            auto* slider = dynamic_cast<Slider*>(FindByTitle(child, context));
            if (!slider)
                ThrowNotFound(child, context);
            slider->AddListener(this);
            mFakeSliders.push_back(std::make_unique<FakeSlider>(slider));
        } else if (element == "smartcomponent") {
            SmartComponent* source = FindByTitle(child, context);
            if (!source)
                ThrowNotFound(child, context);
            source->AddListener(this);
            mFakeComponents.push_back(std::make_unique<FakeComponent>(source));
        } else {
            throw CException("[Fake Animator] Unknown node " + element, kGetComponents, __LINE__);
        }
    }
    PlaceCopies();
}

void KnobMover::PlaceCopies()
{
    SmartComponent* target = mTarget.Get();
    const auto place = [target](SmartComponent& copy, SmartComponent* source) {
        // Bounds are relative to a component's parent, so a copy lies exactly over its widget only
        // when the target and the widget's parent share the same origin.
        if (source)
            copy.setBounds(source->getBounds());
        if (target) {
            target->addChildComponent(copy);
            target->AddChildComponent(&copy);
        }
        copy.setVisible(false);
    };
    for (const auto& copy : mFakeSliders)
        place(*copy, copy->GetSourceSlider());
    for (const auto& copy : mFakeComponents)
        place(*copy, copy->GetSourceComponent());
    if (target)
        target->setVisible(false);
}

void KnobMover::DropCopies()
{
    mFakeSliders.clear();
    mFakeComponents.clear();
}

void KnobMover::StartAnimation()
{
    stopTimer();
    const bool show = mDirection == "show";
    for (const auto& copy : mFakeSliders) {
        const float value = copy->GetSourceValue();
        copy->mStartValue = copy->mCurrentValue = show ? 0.5f : value;
        copy->mTargetValue = show ? value : 0.5f;
        // The widget may have moved or changed size since PlaceCopies, so its bounds are taken
        // again for each run.
        if (SmartComponent* source = copy->GetSourceSlider())
            copy->setBounds(source->getBounds());
        copy->setVisible(true);
    }
    // The widget copies are shown too, or their fade would never be seen.
    for (const auto& copy : mFakeComponents) {
        if (SmartComponent* source = copy->GetSourceComponent())
            copy->setBounds(source->getBounds());
        copy->setAlpha(show ? 0.0f : 1.0f);
        copy->setVisible(true);
    }
    SmartComponent* target = mTarget.Get();
    if (!target)
        return;
    target->setVisible(true);
    startTimer(GetPeriodMs());
}

void KnobMover::StopAnimation()
{
    stopTimer();
}

void KnobMover::timerCallback()
{
    // A handler of either signal may delete this mover. After each emission the watch is asked
    // before any member is touched.
    const LifeWatch self = GetLifeWatch();
    // With 4 steps, the ticks at mStep 0, 1 and 2 draw, the one at 2 also fires AnimationLastStep
    // first, and the one at 3 ends the run. With 1 step the first tick ends it and
    // AnimationLastStep does not fire.
    if (mStep >= mNbSteps - 1) {
        stopTimer();
        for (const auto& copy : mFakeSliders)
            copy->setVisible(false);
        for (const auto& copy : mFakeComponents)
            copy->setVisible(false);
        mAnimationEnded();
        if (!self.IsAlive())
            return;
        mStep = 0;
        if (SmartComponent* target = mTarget.Get())
            target->setVisible(false);
        return;
    }
    if (mStep == mNbSteps - 2) {
        mAnimationLastStep();
        if (!self.IsAlive())
            return;
    }
    const float steps = static_cast<float>(mNbSteps);
    // Each drawn tick adds an equal share: from 0.5 to 0.9 in 4 steps the copy shows 0.6, 0.7 and
    // 0.8.
    for (const auto& copy : mFakeSliders)
        copy->mCurrentValue += (copy->mTargetValue - copy->mStartValue) / steps;
    // The count is used before its increment, so 4 steps give alphas of 0, 0.25 and 0.5 for "show"
    // and 1, 0.75 and 0.5 for "hide".
    const float done = static_cast<float>(mStep) / steps;
    const float alpha = mDirection == "show" ? done : 1.0f - done;
    for (const auto& copy : mFakeComponents)
        copy->setAlpha(alpha);
    if (SmartComponent* target = mTarget.Get())
        target->repaint();
    ++mStep;
}

void KnobMover::onSmartComponentDeleted(SmartComponent* component)
{
    // Once the target is reset the mover stays idle: StartAnimation returns before it reaches
    // startTimer.
    stopTimer();
    DropCopies();
    mTarget.Reset();
}

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
