#pragma once
// Layouts whose items slide to their new places on a timer instead of jumping.
//
//   GlidingLayout: the move machinery both share: a list of running moves,
//   each taking an item linearly from its old to its new position in mTimeMs,
//   and a container size that waits for the end of the moves when it shrinks.
//   ComponentAnimator (action "component-animator"): its slot "animate"
//   re-stacks the items along the main axis and slides each one there; an item
//   with named positions (initial and final, as fractions of the container
//   size) toggles between them on every "animate" instead. A second "animate"
//   during a move reverses it.
//
// Time comes from the interface's steady clock (SteadyMilliseconds). Message
// thread only.
#include "DeclarativeUI/Layout.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

struct AnimationRecord {
    // Positions relative to the item's parent.
    int mStartX = -1;
    int mStartY = -1;
    int mEndX = -1;
    int mEndY = -1;
    // -1 once finished.
    int mTickCount = -1;
    int mItemIndex = -1;
    // Steady clock in ms; 0 until the first tick.
    int64_t mLastTick = 0;
    double mElapsedMs = 0.0;

    bool IsFinished() const { return mTickCount < 0; }
};

class GlidingLayout : public Layout, public juce::Timer {
  public:
    GlidingLayout(const std::string& name, LayoutAttributes attributes);
    ~GlidingLayout() override;

    // Index of the first item whose component bears that name, -1 when none.
    int IndexOfItemNamed(const std::string& name) const;
    // Duration of every move, and the steps that set the timer's period. A
    // count below 1 counts as 1; a duration of 0 or less moves at once.
    void SetTiming(int timeMs, int nbStep);
    int GetTimeMs() const { return mTimeMs; }
    int GetNbStep() const { return mNbStep; }
    const std::vector<AnimationRecord>& GetAnimations() const { return mAnimations; }
    int GetPendingWidth() const { return mPendingWidth; }
    int GetPendingHeight() const { return mPendingHeight; }

    // Outside the building, a smaller size waits for the end of the moves.
    void SetLayoutSize(int width, int height) override;
    void timerCallback() override;

  protected:
    // Appends a move of the item at index and restarts the ticks at once.
    void StartMove(int itemIndex, juce::Point<int> from, juce::Point<int> to);
    // Restarts the ticks at once (the toolkit makes 0 ms one).
    void RestartTimer();
    void StepRecord(AnimationRecord& record, int64_t now);
    // The relative bounds of the items before a re-stack: x (or y) is the
    // length of the preceding visible "toolbarfile" items.
    void RecordRelativeBounds(DeclarativeUI::SmartComponent& container);
    // Stacks the items from the start along the main axis, each placed by
    // move; a hidden item takes its place without advancing it. Stops when a
    // move ended the layout's life.
    void StackItems(const std::function<void(DeclarativeUI::SmartComponent*, int, int, int, int)>& move);

    int mTimeMs = 500;
    int mNbStep = 10;
    int mPendingWidth = -1;
    int mPendingHeight = -1;
    std::vector<AnimationRecord> mAnimations;
};

class ComponentAnimator : public GlidingLayout {
  public:
    ComponentAnimator(const std::string& name, LayoutAttributes attributes);
    ~ComponentAnimator() override;

    static ComponentAnimator* Create(DeclarativeUI::XmlNode* element, const std::string& name,
                                     DeclarativeUI::UIBuilderContext& context);

    bool onSmartComponentVisibilityChanging(DeclarativeUI::SmartComponent* component, bool visible) override;
    void UpdateLayout(bool) override {}
    void ResizeLayout(DeclarativeUI::SmartComponent*) override {}
    int GetLayoutHeight() override;
    int GetLayoutWidth() override;

    // Timing (animator-wide) and the named positions of the items of that name.
    void SetAnimation(const std::string& title, int timeMs, int nbStep, float initialX, float initialY, float finalX,
                      float finalY);
    // The "animate" slot.
    void AnimateLayout();
    void AnimateComponentTo(DeclarativeUI::SmartComponent* component, int x, int y, int width, int height);

    // Initial x, initial y, final x, final y as fractions of the container size.
    const std::map<std::string, std::array<float, 4>>& GetPositions() const { return mPositions; }

  private:
    std::map<std::string, std::array<float, 4>> mPositions;
};

} // namespace Norvane::JuceNorvaneLib
