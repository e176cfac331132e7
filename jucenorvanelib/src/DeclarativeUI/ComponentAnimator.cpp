/*
 * Moves the items of a layout to new places over a set time instead of at once. GlidingLayout
 * keeps one record per move and a single timer that advances them all; the timing is shared by the
 * whole layout. ComponentAnimator builds on it: its slot "animate" stacks the items, and each
 * stacked place is turned into a new move, a reversal of a running one, or nothing. Moving and
 * resizing can call back into the layout or end its life, so the loops work by index and check a
 * life watch.
 */
#include "DeclarativeUI/ComponentAnimator.h"

#include "DeclarativeUI/DesktopServices.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilderUtils.h"

#include "ArithmeticExpression.h"
#include "CException.h"
#include "CLog.h"
#include "xml_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

// ---------------------------------------------------------------------------
// GlidingLayout

GlidingLayout::GlidingLayout(const std::string& name, LayoutAttributes attributes) : Layout(name, std::move(attributes))
{
}

GlidingLayout::~GlidingLayout()
{
    EndLife();
    stopTimer();
    mAnimations.clear();
}

// Gives the first match, or -1. Records refer to items by this index, so item names should be
// unique within a layout.
int GlidingLayout::IndexOfItemNamed(const std::string& name) const
{
    for (size_t i = 0; i < mItems.size(); ++i)
        if (const SmartComponent* component = mItems[i].Get(); component && component->getName().toStdString() == name)
            return static_cast<int>(i);
    return -1;
}

void GlidingLayout::SetTiming(int timeMs, int nbStep)
{
    mTimeMs = timeMs;
    // Kept at 1 or more because the number is used as a divisor. The time is stored as given.
    mNbStep = std::max(nbStep, 1);
}

void GlidingLayout::SetLayoutSize(int width, int height)
{
    SmartComponent* container = mComponent.Get();
    if (!container)
        return;
    // A size smaller in either direction is held back so that gliding items keep their room, and
    // StepRecord applies it when a move ends. In a container of 200 x 100, a request for 200 x 60
    // waits, while 200 x 140 is applied at once. During initialisation nothing waits.
    if (!mInitialising && (width < container->getWidth() || height < container->getHeight())) {
        mPendingWidth = width;
        mPendingHeight = height;
        return;
    }
    container->SetComponentSize(width, height);
}

void GlidingLayout::RestartTimer()
{
    stopTimer();
    // JUCE raises an interval of 0 to 1 ms, so the first step follows almost immediately.
    startTimer(0);
}

// The record carries no start time: the first callback that meets it sets its clock, so time spent
// waiting for the timer does not count as movement. A move added while the callback is looping is
// reached in the same pass.
void GlidingLayout::StartMove(int itemIndex, juce::Point<int> from, juce::Point<int> to)
{
    AnimationRecord record;
    record.mStartX = from.x;
    record.mStartY = from.y;
    record.mEndX = to.x;
    record.mEndY = to.y;
    record.mTickCount = 0;
    record.mItemIndex = itemIndex;
    mAnimations.push_back(record);
    RestartTimer();
}

// Along the layout's axis an item is recorded at the offset reached so far, not at its present
// place; across the axis it keeps its own position. Only an item named "toolbarfile" that is
// wanted visible advances the offset: with one of main size 30 in front, the items after it are
// recorded at 30.
void GlidingLayout::RecordRelativeBounds(SmartComponent& container)
{
    int offset = 0;
    for (const LayoutItem& item : mItems) {
        SmartComponent* component = item.Get();
        if (!component)
            continue;
        if (mHorizontal)
            container.SetChildRelBounds(component, offset, component->getY(), component->getWidth(),
                                        component->getHeight());
        else
            container.SetChildRelBounds(component, component->getX(), offset, component->getWidth(),
                                        component->getHeight());
        if (component->mWantedVisible && component->getName().toStdString() == "toolbarfile")
            offset += MainSize(*component);
    }
}

void GlidingLayout::timerCallback()
{
    if (mAnimations.empty()) {
        stopTimer();
        return;
    }
    const int64_t now = SteadyMilliseconds();
    // Taken before the first step, because a step can destroy this layout; after that no member
    // may be touched.
    const LifeWatch self = GetLifeWatch();
    // By index and by copy: a step may resize the container, whose re-stack
    // appends moves.
    for (size_t i = 0; i < mAnimations.size(); ++i) {
        AnimationRecord record = mAnimations[i];
        if (record.mLastTick == 0)
            record.mLastTick = now;
        StepRecord(record, now);
        if (!self.IsAlive())
            return;
        // The list may have changed during the step, so the copy goes back only if its place still
        // exists.
        if (i < mAnimations.size())
            mAnimations[i] = record;
    }
    // Finished records stay in the list until all have finished, which keeps the loop's indices
    // steady; then they are dropped together.
    const bool running =
        std::any_of(mAnimations.begin(), mAnimations.end(), [](const AnimationRecord& r) { return !r.IsFinished(); });
    if (!running) {
        mAnimations.clear();
        stopTimer();
        return;
    }
    if (!isTimerRunning())
        startTimer(std::max(1, mTimeMs / std::max(mNbStep, 1)));
}

// Places one item according to the time elapsed, not the number of calls, so late callbacks do not
// lengthen a move. The record is the caller's copy, which stays valid even when a resize below
// appends to the list.
void GlidingLayout::StepRecord(AnimationRecord& record, int64_t now)
{
    const AnimationRecord finished;
    if (record.IsFinished())
        return;
    SmartComponent* component = record.mItemIndex >= 0 && record.mItemIndex < static_cast<int>(mItems.size())
                                    ? mItems[static_cast<size_t>(record.mItemIndex)].Get()
                                    : nullptr;
    // An item that has gone, an index outside the list or a move of no length ends the record at
    // once.
    if (!component || (record.mStartX == record.mEndX && record.mStartY == record.mEndY)) {
        record = finished;
        return;
    }
    record.mElapsedMs += static_cast<double>(now - record.mLastTick);
    record.mLastTick = now;
    // A duration of 0 or less goes straight to the end.
    const double f = mTimeMs > 0 ? record.mElapsedMs / static_cast<double>(mTimeMs) : 1.0;
    // Clamped on the side of the end point, in either direction. From 100 to 20 in 250 ms, the
    // item is at 84 after 50 ms; after 300 ms the formula gives 4 and the clamp 20.
    const auto along = [f](int start, int end) {
        const int v = static_cast<int>((end - start) * f + start);
        return start <= end ? std::min(v, end) : std::max(v, end);
    };
    component->setTopLeftPosition(along(record.mStartX, record.mEndX), along(record.mStartY, record.mEndY));
    component->repaint();
    // A record that lands exactly on the duration has reached its end point but is closed only by
    // the next step.
    if (mTimeMs > 0 && record.mElapsedMs <= static_cast<double>(mTimeMs)) {
        ++record.mTickCount;
        return;
    }
    record = finished;
    if (mPendingWidth != -1 && mPendingHeight != -1) {
        const int width = mPendingWidth;
        const int height = mPendingHeight;
        // Cleared before resizing, since the resize may stack the items again and ask for a new
        // pending size, which must not be wiped afterwards.
        mPendingWidth = mPendingHeight = -1;
        if (SmartComponent* container = mComponent.Get())
            container->SetComponentSize(width, height);
    }
}

// ---------------------------------------------------------------------------
// ComponentAnimator

ComponentAnimator* ComponentAnimator::Create(XmlNode* element, const std::string& name, UIBuilderContext& context)
{
    // Held by a smart pointer until the end, so an unknown child node, which throws, does not leak
    // the animator. The caller owns what is returned.
    auto animator = std::make_unique<ComponentAnimator>(name, GetLayoutAttribute(element, context));
    for (XmlNode* child = element->first_node(); child; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string childName = ElementName(child);
        if (childName != "smartcomponent")
            throw CException("[ComponentAnimator] Unknown node " + childName,
                             "Norvane::JuceNorvaneLib::ComponentAnimator::Create", __LINE__);
        const XmlAttribute* title = child->first_attribute("title");
        const XmlAttribute* time = child->first_attribute("time-ms");
        const XmlAttribute* steps = child->first_attribute("nb-step");
        // A child lacking its title, time or step count is skipped without an error.
        if (!title || !time || !steps)
            continue;
        // Positions are expressions over the context's numeric constants; a missing one counts as
        // 0.
        const auto position = [&](const char* attribute) {
            const XmlAttribute* found = child->first_attribute(attribute);
            return found ? static_cast<float>(ArithmeticExpression::evaluate(XmlTools::AttributeValue(found),
                                                                             context.mNumericConstants))
                         : 0.0f;
        };
        animator->SetAnimation(XmlTools::AttributeValue(title), std::atoi(XmlTools::AttributeValue(time).c_str()),
                               std::atoi(XmlTools::AttributeValue(steps).c_str()), position("initial-pos-x"),
                               position("initial-pos-y"), position("final-pos-x"), position("final-pos-y"));
    }
    return animator.release();
}

ComponentAnimator::ComponentAnimator(const std::string& name, LayoutAttributes attributes)
    : GlidingLayout(name, std::move(attributes))
{
    // The items follow their container's size proportionally again.
    for (LayoutItem& item : mItems)
        if (SmartComponent* component = item.Get())
            component->SetResizeMode(true, false);
    RegisterSlot<void()>("animate", [this] { AnimateLayout(); });
}

ComponentAnimator::~ComponentAnimator()
{
    EndLife();
}

// Accepts only the title of an item already in the layout; other titles are ignored. A second call
// for the same title replaces its positions.
void ComponentAnimator::SetAnimation(const std::string& title, int timeMs, int nbStep, float initialX, float initialY,
                                     float finalX, float finalY)
{
    for (const LayoutItem& item : mItems)
        if (const SmartComponent* component = item.Get(); component && component->getName().toStdString() == title) {
            // Time and steps belong to the whole layout, so the last accepted call decides them
            // for every item.
            SetTiming(timeMs, nbStep);
            mPositions[title] = {initialX, initialY, finalX, finalY};
        }
}

// The size is that of the container, not a sum over the items, and 0 once the container has gone.
int ComponentAnimator::GetLayoutHeight()
{
    const SmartComponent* container = mComponent.Get();
    return container ? container->getHeight() : 0;
}

int ComponentAnimator::GetLayoutWidth()
{
    const SmartComponent* container = mComponent.Get();
    return container ? container->getWidth() : 0;
}

bool ComponentAnimator::onSmartComponentVisibilityChanging(SmartComponent* component, bool visible)
{
    // Answers false only for hiding a visible component while the layout listens to its components
    // and its tabbed group still exists; every other request is let through.
    return !(mListenComps && mTabbedGroup.Get() && !visible && component && component->isVisible());
}

void ComponentAnimator::AnimateLayout()
{
    SmartComponent* container = mComponent.Get();
    if (!container)
        return;
    const int width = container->getWidth();
    const int height = container->getHeight();
    // The container keeps its width and height. They are set again around the recording, so the
    // relative bounds are in place before the second call and before the items are stacked.
    container->SetSize(width, height);
    RecordRelativeBounds(*container);
    container->SetComponentSize(width, height);
    StackItems([this](SmartComponent* component, int x, int y, int w, int h) {
        AnimateComponentTo(component, x, y, w, h);
    });
}

// Hands each item its place along the axis and leaves the actual move to the callback. An item not
// wanted visible gets a place but takes no room: main sizes 30, 20 (not wanted) and 40 give the
// positions 0, 30 and 30.
void GlidingLayout::StackItems(const std::function<void(SmartComponent*, int, int, int, int)>& move)
{
    int pos = 0;
    // By index: a move may end the layout's life through a listener.
    const LifeWatch self = GetLifeWatch();
    for (size_t i = 0; i < mItems.size(); ++i) {
        SmartComponent* component = mItems[i].Get();
        if (!component)
            continue;
        if (mHorizontal)
            move(component, pos, component->getY(), component->getWidth(), component->getHeight());
        else
            move(component, component->getX(), pos, component->getWidth(), component->getHeight());
        if (!self.IsAlive())
            return;
        if (!component->mWantedVisible)
            continue;
        // Read after the move, which may have changed the item's size.
        pos += MainSize(*component);
        NV_LOG_LOC("gui", kLogError, mHorizontal ? "update width of layout " : "update height of layout ", pos,
                   " by adding component ", component->getName().toStdString());
    }
}

void ComponentAnimator::AnimateComponentTo(SmartComponent* component, int x, int y, int width, int height)
{
    if (!component)
        return;
    const std::string name = component->getName().toStdString();
    const int index = IndexOfItemNamed(name);
    // The size changes at once; only the position glides.
    component->SetComponentSize(width, height);

    for (AnimationRecord& record : mAnimations)
        if (!record.IsFinished() && record.mItemIndex == index) {
            // The running move simply continues backwards.
            std::swap(record.mStartX, record.mEndX);
            std::swap(record.mStartY, record.mEndY);
            // Mirroring the elapsed time avoids a jump. A move from 0 to 100 in 400 ms, turned
            // after 100 ms, stands at 25; from 100 to 0 with 300 ms elapsed it is again at 25. The
            // place passed in by the caller is not used here.
            record.mElapsedMs = std::max(0.0, static_cast<double>(mTimeMs) - record.mElapsedMs);
            RestartTimer();
            return;
        }

    juce::Point<int> from = component->getPosition();
    juce::Point<int> to{x, y};
    const auto named = mPositions.find(name);
    const SmartComponent* container = mComponent.Get();
    // An item with its own positions ignores the stacked place and switches between its two ends,
    // given as fractions of the container's size.
    if (named != mPositions.end() && container) {
        const float w = static_cast<float>(container->getWidth());
        const float h = static_cast<float>(container->getHeight());
        const auto& [ix, iy, fx, fy] = named->second;
        const juce::Point<int> initial{static_cast<int>(w * ix), static_cast<int>(h * iy)};
        const juce::Point<int> final{static_cast<int>(w * fx), static_cast<int>(h * fy)};
        // Within 10 pixels on both axes counts as being at the initial end; anywhere else is
        // treated as the final end. With ends at x = 0 and 200 and equal y, an item at 6 goes from
        // 0 to 200, and one at 120 starts from 200 and goes to 0.
        const bool atInitial =
            std::abs(component->getX() - initial.x) <= 10 && std::abs(component->getY() - initial.y) <= 10;
        from = atInitial ? initial : final;
        to = atInitial ? final : initial;
    }
    // Stacking again leaves items already in place without a record, so the timer is not started
    // for them.
    if (component->getPosition() == to)
        return;
    StartMove(index, from, to);
}

} // namespace Norvane::JuceNorvaneLib
