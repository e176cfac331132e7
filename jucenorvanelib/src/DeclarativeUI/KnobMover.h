#pragma once
// A short transition over a panel ("knob-mover"): painted copies of some of
// its knobs turn from the middle to their values ("show") or from their
// values back to the middle ("hide") while painted copies of other widgets
// fade in or out. The copies lie in a target component that is shown while
// the transition runs and hidden at its end, so the real widgets appear from
// under it.
//
// A run of nb-step ticks, one every time-ms / nb-step milliseconds (at least
// 1): nb-step - 1 drawn steps, then a tick that ends it. "AnimationLastStep"
// fires on the tick before the last, "AnimationEnded" on the last. Slots
// "StartAnimation" (restarts the timer, keeping the tick count) and
// "StopAnimation" (pauses).
//
// The mover listens to its target and to the copied widgets; when any of
// them goes, it stops and drops its copies and its target. Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/UIBuilderContext.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

class FakeComponent;
class FakeSlider;

class KnobMover : public ISmartComponentListener, public Slots, public Signals, public juce::Timer {
  public:
    // Throws CException on a skin error. The caller owns the result.
    static KnobMover* Create(const XmlNode* node, const std::string& name, SmartComponent* target,
                             UIBuilderContext& context);

    // type: "show" or "hide"; nbSteps at least 1 (CException otherwise).
    KnobMover(const std::string& name, SmartComponent* target, int32_t timeMs, int32_t nbSteps,
              const std::string& type);
    ~KnobMover() override;

    // The copies of the element's "knob" (a Slider) and "smartcomponent"
    // children, found by title through the whole interface.
    void GetComponents(const XmlNode* node, UIBuilderContext& context);

    void StartAnimation();
    void StopAnimation();

    void timerCallback() override;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override {}
    void onSmartComponentDeleted(SmartComponent* component) override;

    SmartComponent* GetTarget() const { return mTarget.Get(); }
    int32_t GetStep() const { return mStep; }
    int32_t GetTimeMs() const { return mTimeMs; }
    int32_t GetNbSteps() const { return mNbSteps; }
    // The timer's period: time-ms / nb-step, at least 1 ms.
    int32_t GetPeriodMs() const;
    const std::vector<std::unique_ptr<FakeSlider>>& GetFakeSliders() const { return mFakeSliders; }
    const std::vector<std::unique_ptr<FakeComponent>>& GetFakeComponents() const { return mFakeComponents; }

  private:
    void DropCopies();
    void PlaceCopies();

    WatchedPointer<SmartComponent> mTarget;
    int32_t mTimeMs;
    int32_t mNbSteps;
    std::string mDirection;
    std::vector<std::unique_ptr<FakeSlider>> mFakeSliders;
    std::vector<std::unique_ptr<FakeComponent>> mFakeComponents;
    int32_t mStep = 0;
    Signal<void()> mAnimationEnded;
    Signal<void()> mAnimationLastStep;
};

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
