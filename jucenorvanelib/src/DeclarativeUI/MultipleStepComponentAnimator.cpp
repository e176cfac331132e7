/*
 * Moves components through lists of timed steps, each going from one rectangle to another given as
 * fractions of a root component's size. Animate, called by a slot or by a change of the position
 * parameter, prepares a run for each component, and timerCallback then advances the active runs
 * until none is left. Forward runs go from the first step to the last, backward runs from the last
 * to the first with each rectangle pair swapped. Components are kept by address beside a life
 * watch, which is checked before they are touched.
 */
#include "DeclarativeUI/MultipleStepComponentAnimator.h"

#include "DeclarativeUI/DesktopServices.h"
#include "DeclarativeUI/Easing.h"
#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/ViewComp.h"

#include "ArithmeticExpression.h"
#include "CException.h"
#include "CLog.h"
#include "xml_tools.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

std::vector<uint32_t> Unsigned(const std::vector<int32_t>& ids)
{
    return std::vector<uint32_t>(ids.begin(), ids.end());
}

} // namespace

MultipleStepComponentAnimator* MultipleStepComponentAnimator::Create(XmlNode* element, const std::string& name,
                                                                     UIBuilderContext& context)
{
    SmartComponent* view = context.mViewComponent;
    SmartComponent* root = view;
    if (const XmlAttribute* component = element->first_attribute("component")) {
        const std::string rootName = ResolveConstant(XmlTools::AttributeValue(component), context.mConstants);
        // Looks the name up from the view component; without the attribute, the view itself is the
        // root whose size scales the steps.
        root = view ? view->GetChildComponent(rootName, true, 0) : nullptr;
        if (!root)
            NV_THROW("The Animator root component " + rootName + " has not been found.");
    }
    const ParametersAttributes parameters(element, name, context);
    // Held by a unique_ptr until the end, so an exception thrown while reading the steps frees the
    // animator.
    std::unique_ptr<MultipleStepComponentAnimator> animator;
    if (parameters.mParamIds.empty())
        animator = std::make_unique<MultipleStepComponentAnimator>(name, root, context.mParameterControllerGenerator,
                                                                   parameters.mParamId);
    else
        animator = std::make_unique<MultipleStepComponentAnimator>(name, root, context.mParameterControllerGenerator,
                                                                   parameters.mParamIds, parameters.mParamNames);

    // Reads an attribute as an arithmetic expression, so a skin can use its numeric constants; a
    // missing attribute counts as 0.
    const auto number = [&](const XmlNode* step, const char* attribute) {
        const XmlAttribute* found = step->first_attribute(attribute);
        return found ? static_cast<float>(
                           ArithmeticExpression::evaluate(XmlTools::AttributeValue(found), context.mNumericConstants))
                     : 0.0f;
    };
    for (XmlNode* child = element->first_node("smartcomponent"); child; child = child->next_sibling("smartcomponent")) {
        const std::string title = GetMandatoryStringAttribute("title", child, nullptr, context.mConstants, "");
        SmartComponent* component = view ? view->GetChildComponent(title, true, 0) : nullptr;
        if (!component)
            throw CException("[MultipleStepComponentAnimator] Unknown component " + title,
                             "Norvane::JuceNorvaneLib::MultipleStepComponentAnimator::Create", __LINE__);
        for (XmlNode* stepNode = child->first_node("step"); stepNode; stepNode = stepNode->next_sibling("step")) {
            const XmlAttribute* time = stepNode->first_attribute("time-ms");
            // A step without a duration is left out altogether, so the indices used by init-step
            // count only the steps that were kept.
            if (!time)
                continue;
            AnimationStep step;
            // Text that is not a number reads as 0, which makes a step that ends on its first
            // tick.
            step.mTimeMs = static_cast<float>(std::atof(XmlTools::AttributeValue(time).c_str()));
            if (const XmlAttribute* easing = stepNode->first_attribute("easing"))
                step.mEasing = EasingTypeFromName(XmlTools::AttributeValue(easing));
            step.mInitialX = number(stepNode, "initial-pos-x");
            step.mInitialY = number(stepNode, "initial-pos-y");
            step.mInitialWidth = number(stepNode, "initial-width");
            step.mInitialHeight = number(stepNode, "initial-height");
            step.mFinalX = number(stepNode, "final-pos-x");
            step.mFinalY = number(stepNode, "final-pos-y");
            step.mFinalWidth = number(stepNode, "final-width");
            step.mFinalHeight = number(stepNode, "final-height");
            if (const XmlAttribute* front = stepNode->first_attribute("to-front"))
                step.mToFront = XmlTools::GetBoolAttribute(front, ElementName(stepNode));
            if (const XmlAttribute* image = stepNode->first_attribute("draw-as-image"))
                step.mDrawAsImage = XmlTools::ParseBool(XmlTools::AttributeValue(image), name, "draw-as-image");
            animator->AddStep(component, step);
        }
        if (child->first_attribute("init-step")) {
            const double index =
                GetDoubleAttribute("init-step", child, nullptr, 0.0, context.mNumericConstants, kNoMaximum);
            // Negative values become 0 before the cast, since converting a negative double to an
            // unsigned type is undefined. The fraction is dropped, so 1.9 selects step 1.
            animator->SetInitStep(component, static_cast<uint64_t>(std::max(0.0, index)));
        }
    }
    // Ownership passes to the caller.
    return animator.release();
}

MultipleStepComponentAnimator::MultipleStepComponentAnimator(const std::string& name, SmartComponent* root,
                                                             IParameterControllerGenerator* generator, int32_t paramId)
    : ISmartComponentListener(name), IViewControlled(generator, paramId, nullptr), mRootComponent(root)
{
    RegisterNames();
}

MultipleStepComponentAnimator::MultipleStepComponentAnimator(const std::string& name, SmartComponent* root,
                                                             IParameterControllerGenerator* generator,
                                                             const std::vector<int32_t>& paramIds,
                                                             const std::vector<std::string>& paramNames)
    : ISmartComponentListener(name), IViewControlled(generator, Unsigned(paramIds), nullptr), mRootComponent(root)
{
    // The two lists are matched by position, up to the end of the shorter one. A name containing
    // both words counts as "Disable", and when several names match, the last one wins.
    for (size_t i = 0; i < paramIds.size() && i < paramNames.size(); ++i) {
        if (paramNames[i].find("Disable") != std::string::npos)
            mDisableParamId = paramIds[i];
        else if (paramNames[i].find("Position") != std::string::npos)
            mPositionParamId = paramIds[i];
    }
    RegisterNames();
}

MultipleStepComponentAnimator::~MultipleStepComponentAnimator()
{
    // Ends the life first, so that calls through a watch are skipped while the members are
    // destroyed.
    EndLife();
    stopTimer();
}

void MultipleStepComponentAnimator::RegisterNames()
{
    RegisterSignal("mscompanim_isrunning", &mIsRunningSignal);
    RegisterSignal("mscompanim_ended", &mEndedSignal);
    RegisterSignal("mscompanim_direction", &mDirectionSignal);
    // Values above 1 count as forward, so 5 becomes 1; negative values pass through and Animate
    // ignores them.
    RegisterSlot<void(int)>("animate", [this](int direction) { Animate(std::min(direction, 1)); });
    RegisterSlot<void()>("animateVoid", [this] { Animate(1); });
}

// ---------------------------------------------------------------------------
// Steps

void MultipleStepComponentAnimator::AddStep(SmartComponent* component, const AnimationStep& step)
{
    if (!component)
        return;
    mSteps[component].push_back(step);
    // Taken anew at each call, so the watch belongs to the component now at that address.
    mWatches[component] = component->GetLifeWatch();
}

void MultipleStepComponentAnimator::SetInitStep(SmartComponent* component, uint64_t index)
{
    if (!component)
        return;
    mInitSteps[component] = index;
    mWatches[component] = component->GetLifeWatch();
}

bool MultipleStepComponentAnimator::IsAlive(const SmartComponent* component) const
{
    // The pointer serves only as a lookup key and is not dereferenced, so a destroyed component
    // can be asked about. One that was never registered counts as not alive.
    const auto found = mWatches.find(const_cast<SmartComponent*>(component));
    return found != mWatches.end() && found->second.IsAlive();
}

std::array<float, 4> MultipleStepComponentAnimator::Rectangle(const AnimationStep& step, bool final) const
{
    // The root's size is read at each call, so a resized root affects the steps that start
    // afterwards. For a root of 400 by 200, fractions 0.5, 0.25, 0.5 and 1 give 200, 50, 200 and
    // 200; without a root all four are 0.
    const SmartComponent* root = mRootComponent.Get();
    const float w = root ? static_cast<float>(root->getWidth()) : 0.0f;
    const float h = root ? static_cast<float>(root->getHeight()) : 0.0f;
    if (final)
        return {w * step.mFinalX, h * step.mFinalY, w * step.mFinalWidth, h * step.mFinalHeight};
    return {w * step.mInitialX, h * step.mInitialY, w * step.mInitialWidth, h * step.mInitialHeight};
}

void MultipleStepComponentAnimator::Place(SmartComponent* component, const std::array<float, 4>& r)
{
    // The casts drop the fraction, so 99.9 is placed at 99.
    const int x = static_cast<int>(r[0]);
    const int y = static_cast<int>(r[1]);
    const int width = static_cast<int>(r[2]);
    const int height = static_cast<int>(r[3]);
    // setBounds notifies others, which may destroy the component, so it is watched before the root
    // is told about its new bounds.
    const WatchedPointer<SmartComponent> watched(component);
    component->setBounds(x, y, width, height);
    if (SmartComponent* root = mRootComponent.Get(); root && watched.IsAlive())
        root->SetChildRelBounds(component, x, y, width, height);
}

void MultipleStepComponentAnimator::SetSnapshotPainting(SmartComponent* component, bool on)
{
    component->mUseCachedImage = on;
    // Set when switching either way, so an image kept from an earlier run is not reused as it is.
    component->mRefreshCachedImage = true;
}

// ---------------------------------------------------------------------------
// Starting

void MultipleStepComponentAnimator::InitAfterAllGUILoaded()
{
    for (const auto& [component, index] : mInitSteps) {
        if (!IsAlive(component))
            continue;
        const auto steps = mSteps.find(component);
        // An index beyond the component's steps is ignored and leaves the component where it is.
        if (steps == mSteps.end() || index >= steps->second.size())
            continue;
        // Uses the rectangle the step starts from, not the one it ends at.
        Place(component, Rectangle(steps->second[static_cast<size_t>(index)], false));
    }
    if (mPositionParamId != -1) {
        // The parameter's current position, without animation.
        const bool disabled = mDisabled;
        // While disabled, Animate places components directly at the end of their path. The flag is
        // borrowed for this one update and then restored.
        mDisabled = true;
        UpdateViewFromModel(mPositionParamId);
        mDisabled = disabled;
    }
}

void MultipleStepComponentAnimator::UpdateViewFromModel(int32_t paramId)
{
    if (paramId != mDisableParamId && paramId != mPositionParamId)
        return;
    IParameterController* controller = FindBindingController(paramId);
    if (!controller)
        return;
    // Limited to 0..1 before the comparisons: any value above 0 disables the animation, and 0.5 or
    // more selects the forward position.
    const float value = std::clamp(controller->GetValue(), 0.0f, 1.0f);
    if (paramId == mDisableParamId)
        mDisabled = value > 0.0f;
    if (paramId == mPositionParamId) {
        const bool position = value >= 0.5f;
        // Acts only when the value crosses the middle: going from 0.6 to 0.9 starts nothing, going
        // from 0.6 to 0.4 runs backward. mForceNext lets one update through without a change.
        if (position != mPosition || mForceNext) {
            mPosition = position;
            Animate(position ? 1 : 0);
            mForceNext = false;
        }
    }
}

void MultipleStepComponentAnimator::Animate(int direction)
{
    if (direction != 0 && direction != 1)
        return;
    // No tick may fall between the preparations below; timerCallback starts the timer again if a
    // run is active.
    stopTimer();
    const LifeWatch self = GetLifeWatch();
    // Works on a copy of the keys, since moving components can run other code that alters mSteps.
    std::vector<SmartComponent*> components;
    for (const auto& [component, steps] : mSteps)
        components.push_back(component);
    for (SmartComponent* component : components) {
        StartAnimationFor(component, direction);
        // Starting a component may bring it to the front or resize it, and a reaction to that can
        // destroy this animator; nothing of it may be read afterwards.
        if (!self.IsAlive())
            return;
    }
    mDirectionSignal(direction);
    // Makes the first tick at once instead of waiting for the timer. When every component was only
    // placed, nothing is running and the call just stops the timer.
    if (self.IsAlive())
        timerCallback();
}

void MultipleStepComponentAnimator::StartAnimationFor(SmartComponent* component, int direction)
{
    const auto found = mSteps.find(component);
    if (found == mSteps.end() || found->second.empty() || !IsAlive(component))
        return;
    const std::vector<AnimationStep>& steps = found->second;
    if (mDisabled) {
        // Jumps straight to where a full run would end: the last step's final rectangle going
        // forward, the first step's initial one going backward.
        const AnimationStep& step = direction != 0 ? steps.back() : steps.front();
        if (step.mToFront)
            component->toFront(false);
        Place(component, Rectangle(step, direction != 0));
        return;
    }
    const auto running = mRunning.find(component);
    if (running != mRunning.end()) {
        // An ended run waits for the others to end.
        RunningStep& step = running->second;
        if (step.mActive) {
            step.mDirection = 1 - step.mDirection;
            std::swap(step.mFrom, step.mTo);
            // Turns the step round from where it stands: what was still to run becomes the time
            // already elapsed. A 300 ms step reversed after 100 ms continues at 200 ms, and with a
            // linear curve one third of the way out is two thirds of the way back, so there is no
            // jump.
            step.mElapsedMs = std::max(0.0, static_cast<double>(step.mTimeMs) - step.mElapsedMs);
        }
        return;
    }
    // The first step's flag decides for the whole run, in both directions; NextStep reads the same
    // flag to switch it off.
    if (steps.front().mDrawAsImage)
        SetSnapshotPainting(component, true);
    // Starts just outside the list so that NextStep lands on the first step to play: with 3 steps,
    // forward goes from -1 to 0 and backward from 3 to 2.
    NextStep(component, direction, direction != 0 ? -1 : static_cast<int>(steps.size()));
}

void MultipleStepComponentAnimator::NextStep(SmartComponent* component, int direction, int index)
{
    const auto found = mSteps.find(component);
    if (found == mSteps.end())
        return;
    const std::vector<AnimationStep>& steps = found->second;
    const int next = direction == 1 ? index + 1 : index - 1;
    // Creates the entry on the first call. During a tick the entry already exists, so nothing is
    // inserted while timerCallback iterates over the map.
    RunningStep& running = mRunning[component];
    if (next >= 0 && next < static_cast<int>(steps.size()) && IsAlive(component)) {
        const AnimationStep& step = steps[static_cast<size_t>(next)];
        const bool forward = direction != 0;
        if (step.mToFront)
            component->toFront(false);
        running.mStepIndex = next;
        running.mDirection = direction;
        // Backward playback swaps the ends: the step starts at its final rectangle and goes to its
        // initial one.
        running.mFrom = Rectangle(step, !forward);
        running.mTo = Rectangle(step, forward);
        running.mTimeMs = step.mTimeMs;
        running.mEasing = step.mEasing;
        // 0 means not yet ticked: timerCallback stamps the time on the first tick, so waiting
        // before it does not count as elapsed time.
        running.mLastTick = 0;
        running.mElapsedMs = 0.0;
        running.mActive = true;
        return;
    }
    // Past either end of the list, or with the component gone, the run is over. The entry stays,
    // inactive and with equal rectangles, until timerCallback finds that no run is active and
    // clears them all.
    running.mStepIndex = next;
    running.mFrom = {-1.0f, -1.0f, -1.0f, -1.0f};
    running.mTo = running.mFrom;
    running.mTimeMs = 0.0f;
    running.mActive = false;
    // Goes back to normal painting once the run has ended.
    if (!steps.empty() && steps.front().mDrawAsImage && IsAlive(component))
        SetSnapshotPainting(component, false);
}

// ---------------------------------------------------------------------------
// Ticks

int MultipleStepComponentAnimator::Interpolate(const RunningStep& step, int duration, int from, int to, int easing)
{
    // The share of the duration that has passed, limited to 1: a tick at 350 ms of a 300 ms step
    // counts as the end. A duration of 0 gives 1 at once and avoids the division.
    const float fraction =
        duration > 0 ? std::min(static_cast<float>(step.mElapsedMs / static_cast<double>(duration)), 1.0f) : 1.0f;
    const float eased = ComputeEasing(fraction, easing);
    // From 100 to 200 with an eased value of 0.25 this gives 125; an eased value of 1.1 would give
    // 210, which the limit below cuts to 200.
    const int value = static_cast<int>(eased * static_cast<float>(to - from) + static_cast<float>(from));
    // Only the far side is limited: an overshooting curve may pass the start.
    return from <= to ? std::min(value, to) : std::max(value, to);
}

void MultipleStepComponentAnimator::StepTick(SmartComponent* component, RunningStep& step, int64_t now)
{
    // Adds the real time since the last tick, so late or uneven timer calls do not change how long
    // a step takes.
    step.mElapsedMs += static_cast<double>(now - step.mLastTick);
    step.mLastTick = now;
    // With equal ends there is nothing to move, but the time still counts, so such a step works as
    // a pause.
    if (step.mFrom != step.mTo && IsAlive(component)) {
        const int duration = static_cast<int>(step.mTimeMs);
        const auto at = [&](size_t k) {
            return Interpolate(step, duration, static_cast<int>(step.mFrom[k]), static_cast<int>(step.mTo[k]),
                               step.mEasing);
        };
        const int height = at(3);
        const int width = at(2);
        const int y = at(1);
        const int x = at(0);
        // Resizing may destroy the component, so it is checked again before the repaint and before
        // the root is told.
        const WatchedPointer<SmartComponent> watched(component);
        component->setBounds(x, y, width, height);
        if (watched.IsAlive()) {
            component->repaint();
            if (SmartComponent* root = mRootComponent.Get())
                root->SetChildRelBounds(component, x, y, width, height);
        }
    }
    // Also reached for a component that is gone; NextStep then ends its run, so it cannot keep the
    // timer going forever. Time beyond the step's end is not carried over, since the next step
    // starts at 0.
    if (step.mElapsedMs > static_cast<double>(step.mTimeMs) || step.mTimeMs <= 0.0f)
        NextStep(component, step.mDirection, step.mStepIndex);
}

void MultipleStepComponentAnimator::timerCallback()
{
    if (mRunning.empty()) {
        stopTimer();
        return;
    }
    const int64_t now = SteadyMilliseconds();
    const LifeWatch self = GetLifeWatch();
    for (auto& [component, step] : mRunning) {
        if (!step.mActive)
            continue;
        // The first tick of a step measures no elapsed time and so shows its starting rectangle,
        // unless its duration is 0.
        if (step.mLastTick == 0)
            step.mLastTick = now;
        StepTick(component, step, now);
        startTimer(kTickMs);
        // Sent once per active component at every tick, so a receiver must expect the value 1 many
        // times in one run.
        mIsRunningSignal(1);
        if (!self.IsAlive())
            return;
    }
    // Evaluated after all steps have advanced, because StepTick may have ended a run or moved it
    // on to its next step.
    const bool active =
        std::any_of(mRunning.begin(), mRunning.end(), [](const auto& entry) { return entry.second.mActive; });
    if (active)
        return;
    // Cleared and stopped before the signals, so that a slot calling Animate finds no ended
    // entries and starts new runs.
    mRunning.clear();
    stopTimer();
    mIsRunningSignal(0);
    // A slot of the previous signal may have destroyed the animator, so the second signal is sent
    // only if it still lives.
    if (self.IsAlive())
        mEndedSignal();
}

} // namespace Norvane::JuceNorvaneLib
