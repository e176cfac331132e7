#pragma once
// Action "ms-component-animator": drives several components of one root
// component through a sequence of steps, forward or backward; each step moves
// and resizes a component from an initial to a final rectangle (fractions of
// the root's size) over its own time along its own easing curve, in 40 ms
// ticks. Started by the slots "animate" (int direction: 1 forward, 0
// backward) and "animateVoid" (forward), or by a bound parameter whose name
// holds "Position" (>= 0.5 forward). While a parameter whose name holds
// "Disable" is above 0 every start jumps to its end state.
//
// Signals: "mscompanim_isrunning" (int), "mscompanim_ended",
// "mscompanim_direction" (int). The components are watched: one that has gone
// is skipped. Time comes from the interface's steady clock. Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/LifeToken.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/UIBuilderContext.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

struct AnimationStep {
    // Fractions of the root component's width (x, width) and height (y, height).
    float mInitialX = 0.0f;
    float mInitialY = 0.0f;
    float mInitialWidth = 0.0f;
    float mInitialHeight = 0.0f;
    float mFinalX = 0.0f;
    float mFinalY = 0.0f;
    float mFinalWidth = 0.0f;
    float mFinalHeight = 0.0f;
    float mTimeMs = 0.0f;
    int mEasing = 0;
    bool mDrawAsImage = true;
    bool mToFront = false;
};

struct RunningStep {
    int mStepIndex = -1;
    // 1 forward, 0 backward.
    int mDirection = 1;
    // x, y, width, height in pixels.
    std::array<float, 4> mFrom{-1.0f, -1.0f, -1.0f, -1.0f};
    std::array<float, 4> mTo{-1.0f, -1.0f, -1.0f, -1.0f};
    float mTimeMs = 0.0f;
    int mEasing = 0;
    // Steady clock in ms; 0 until the first tick.
    int64_t mLastTick = 0;
    double mElapsedMs = 0.0;
    bool mActive = false;
};

class MultipleStepComponentAnimator : public DeclarativeUI::ISmartComponentListener,
                                      public DeclarativeUI::Slots,
                                      public DeclarativeUI::Signals,
                                      public DeclarativeUI::IViewControlled,
                                      public juce::Timer {
  public:
    static constexpr int kTickMs = 40;

    MultipleStepComponentAnimator(const std::string& name, DeclarativeUI::SmartComponent* root,
                                  DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId);
    MultipleStepComponentAnimator(const std::string& name, DeclarativeUI::SmartComponent* root,
                                  DeclarativeUI::IParameterControllerGenerator* generator,
                                  const std::vector<int32_t>& paramIds, const std::vector<std::string>& paramNames);
    ~MultipleStepComponentAnimator() override;

    static MultipleStepComponentAnimator* Create(DeclarativeUI::XmlNode* element, const std::string& name,
                                                 DeclarativeUI::UIBuilderContext& context);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void InitAfterAllGUILoaded() override;
    void UpdateViewFromModel(int32_t paramId) override;
    void timerCallback() override;

    void AddStep(DeclarativeUI::SmartComponent* component, const AnimationStep& step);
    void SetInitStep(DeclarativeUI::SmartComponent* component, uint64_t index);
    // Directions other than 0 and 1 are ignored.
    void Animate(int direction);
    void StartAnimationFor(DeclarativeUI::SmartComponent* component, int direction);
    void NextStep(DeclarativeUI::SmartComponent* component, int direction, int index);
    void StepTick(DeclarativeUI::SmartComponent* component, RunningStep& step, int64_t now);
    // The eased value between from and to after the step's elapsed time; a
    // duration of 0 or less gives the end.
    static int Interpolate(const RunningStep& step, int duration, int from, int to, int easing);

    const std::map<DeclarativeUI::SmartComponent*, RunningStep>& GetRunning() const { return mRunning; }
    int32_t GetDisableParamId() const { return mDisableParamId; }
    int32_t GetPositionParamId() const { return mPositionParamId; }
    bool IsDisabled() const { return mDisabled; }

  private:
    void RegisterNames();
    bool IsAlive(const DeclarativeUI::SmartComponent* component) const;
    // The step's initial (or final) rectangle in pixels of the root.
    std::array<float, 4> Rectangle(const AnimationStep& step, bool final) const;
    void Place(DeclarativeUI::SmartComponent* component, const std::array<float, 4>& rectangle);
    void SetSnapshotPainting(DeclarativeUI::SmartComponent* component, bool on);

    WatchedPointer<DeclarativeUI::SmartComponent> mRootComponent;
    std::map<DeclarativeUI::SmartComponent*, std::vector<AnimationStep>> mSteps;
    std::map<DeclarativeUI::SmartComponent*, LifeWatch> mWatches;
    std::map<DeclarativeUI::SmartComponent*, uint64_t> mInitSteps;
    std::map<DeclarativeUI::SmartComponent*, RunningStep> mRunning;
    int32_t mDisableParamId = -1;
    int32_t mPositionParamId = -1;
    bool mDisabled = false;
    bool mForceNext = true;
    bool mPosition = false;

    DeclarativeUI::Signal<void(int)> mIsRunningSignal;
    DeclarativeUI::Signal<void()> mEndedSignal;
    DeclarativeUI::Signal<void(int)> mDirectionSignal;
};

} // namespace Norvane::JuceNorvaneLib
