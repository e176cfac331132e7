#pragma once
// Action "animation": animates one component when it is shown or hidden
// (types "show", "hide") or when a button is switched on or off ("on",
// "off"): a fade of its alpha along an easing curve, a sequence of step images
// drawn in its place, or both, in a fixed number of timed steps. Steps 0 to
// n - 1 come one per interval (time-ms / (n - 1)), the first at once; the end
// follows one interval after the last step.
//
// As a listener of the component it takes over a show (the component becomes
// visible at once and fades in) and holds a hide back until the fade-out has
// ended. The first request after building is not animated unless
// "trig-even-on-first-time"; with "trig-on-signal" a request waits for the
// slot "TrigAnimation".
//
// Signals: "AnimationStarted", "AnimationEnded", "AnimationLastStep". The
// component is watched: once it has gone the animation does nothing.
// Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/UIBuilderContext.h"

#include <juce_events/juce_events.h>

#include <string>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

class UIBuilder;

struct AnimationAttributes {
    int mTimeMs = 0;
    int mNbStep = 2;
    std::string mType;
    std::string mImgPath;
    std::string mImgExt = ".png";
    bool mReverse = false;
    bool mAlphaFading = false;
    bool mDrawAsImage = false;
    float mAlphaBegin = -1.0f;
    float mAlphaEnd = -1.0f;
    int mEasing = 0;
    bool mTrigOnSignal = false;
    bool mTrigEvenOnFirstTime = false;
};

class Animation : public ISmartComponentListener, public Slots, public Signals, public juce::Timer {
  public:
    Animation(const std::string& name, SmartComponent* component, const AnimationAttributes& attributes);
    ~Animation() override;

    // Throws CException for missing attributes and step images.
    static AnimationAttributes GetAnimationAttributes(XmlNode* element, UIBuilderContext& context);
    static Animation* Create(XmlNode* element, const std::string& name, SmartComponent* component,
                             UIBuilderContext& context);

    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentToggled(SmartComponent* component) override;
    void onSmartComponentResized(SmartComponent* component) override;
    bool onSmartComponentVisibilityChanging(SmartComponent* component, bool visible) override;
    void onSmartComponentDeleted(SmartComponent* component) override;
    void timerCallback() override;

    // The answer given to a visibility request.
    bool StartAnimation(bool visible);
    void TrigAnimation();

    int GetStep() const { return mStep; }
    int GetNbStep() const { return mNbStep; }
    // The file of step i (1 to nb-step) and the key it is registered under.
    std::string StepImageFile(int step) const;
    std::string StepImageKey(int index) const;

    bool mDrawAsImage = false;

  private:
    SmartComponent* Component() const { return mComponent.Get(); }
    void Restart();
    void EndRunningState(SmartComponent& component, bool visible);

    WatchedPointer<SmartComponent> mComponent;
    int mTimeMs;
    int mNbStep;
    int mEasing;
    bool mReverse;
    std::string mType;
    std::string mImgPath;
    std::string mImgExt;
    float mAlphaBegin;
    float mAlphaEnd;
    bool mTrigOnSignal;
    bool mTrigEvenOnFirstTime;
    bool mFirstRequestSeen = false;
    int mStep = -1;
    bool mTargetVisible;
    bool mPendingVisible = false;

    Signal<void()> mAnimationStarted;
    Signal<void()> mAnimationEnded;
    Signal<void()> mAnimationLastStep;
};

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
