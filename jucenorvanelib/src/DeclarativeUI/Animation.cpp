/*
 * Plays a stepped fade or image sequence on a component when it is shown, hidden or, for a button,
 * toggled. As a listener it answers each visibility request: true lets the change go ahead, false
 * means the animation holds it back or carries it out itself. Requests pass through StartAnimation
 * and toggles through Restart, and both end in timerCallback, which draws one step per tick. mStep
 * is the shared state: -1 when idle, otherwise the next step to draw. Signal handlers may destroy
 * the animation or its component, so both are checked again after a signal.
 */
#include "DeclarativeUI/Animation.h"

#include "DeclarativeUI/Easing.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "LookAndFeel/NorvaneImageManager.h"
#include "widgets/Button.h"

#include "CException.h"
#include "CLog.h"
#include "xml_tools.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

namespace {

const XmlAttribute* Required(const XmlNode* element, const char* name)
{
    const XmlAttribute* attribute = element->first_attribute(name);
    XmlTools::RequireAttribute(attribute, __FILE__, __LINE__, name, "");
    return attribute;
}

// A missing attribute counts as off.
bool ReadSwitch(const XmlNode* element, const char* name)
{
    const XmlAttribute* attribute = element->first_attribute(name);
    return attribute && XmlTools::GetBoolAttribute(attribute, ElementName(element));
}

// Path "fade", number 3 and extension ".png" give "fade3.png".
std::string StepFile(const std::string& path, int number, const std::string& extension)
{
    return path + std::to_string(number) + extension;
}

} // namespace

AnimationAttributes Animation::GetAnimationAttributes(XmlNode* element, UIBuilderContext& context)
{
    AnimationAttributes attributes;
    attributes.mTimeMs = std::atoi(XmlTools::AttributeValue(Required(element, "time-ms")).c_str());
    // Fewer than two steps leave no interval and no fade fraction.
    attributes.mNbStep = std::max(2, std::atoi(XmlTools::AttributeValue(Required(element, "nb-step")).c_str()));
    attributes.mType = XmlTools::AttributeValue(Required(element, "type"));
    if (const XmlAttribute* path = element->first_attribute("img-path")) {
        attributes.mImgPath = ResolveConstant(XmlTools::AttributeValue(path), context.mConstants);
        // The extension is written without its dot in the XML, and it is read only when there is
        // an image path.
        if (const XmlAttribute* extension = element->first_attribute("img-ext"))
            attributes.mImgExt = "." + XmlTools::AttributeValue(extension);
    }
    attributes.mReverse = ReadSwitch(element, "reverse");
    attributes.mAlphaFading = ReadSwitch(element, "alpha-fading");
    attributes.mDrawAsImage = ReadSwitch(element, "draw-as-image");
    // The switch gives the defaults, 0 to 1 for "show" and 1 to 0 for the other types. The
    // explicit bounds are read afterwards so that they override these, and they also work without
    // alpha-fading.
    const bool show = attributes.mType == "show";
    if (attributes.mAlphaFading) {
        attributes.mAlphaBegin = show ? 0.0f : 1.0f;
        attributes.mAlphaEnd = show ? 1.0f : 0.0f;
    }
    if (const XmlAttribute* begin = element->first_attribute("alpha-begin"))
        attributes.mAlphaBegin = static_cast<float>(std::atof(XmlTools::AttributeValue(begin).c_str()));
    if (const XmlAttribute* end = element->first_attribute("alpha-end"))
        attributes.mAlphaEnd = static_cast<float>(std::atof(XmlTools::AttributeValue(end).c_str()));
    if (const XmlAttribute* easing = element->first_attribute("easing"))
        attributes.mEasing = EasingTypeFromName(XmlTools::AttributeValue(easing));
    attributes.mTrigOnSignal = ReadSwitch(element, "trig-on-signal");
    attributes.mTrigEvenOnFirstTime = ReadSwitch(element, "trig-even-on-first-time");

    if (!attributes.mImgPath.empty()) {
        NorvaneImageManager& images = NorvaneImageManager::GetInstance();
        // Looks up the file of each step now, so that a missing image stops the building of the
        // interface instead of showing up in the middle of an animation.
        for (int i = 1; i <= attributes.mNbStep; ++i) {
            const std::string file = StepFile(attributes.mImgPath, i, attributes.mImgExt);
            std::string located;
            if (!images.FindImageFile(file, located, false, false))
                throw CException("Can't find image " + file + " for animation. ",
                                 "Norvane::JuceNorvaneLib::DeclarativeUI::Animation::GetAnimationAttributes", __LINE__);
        }
    }
    return attributes;
}

Animation* Animation::Create(XmlNode* element, const std::string& name, SmartComponent* component,
                             UIBuilderContext& context)
{
    const AnimationAttributes attributes = GetAnimationAttributes(element, context);
    const char* operation = "Norvane::JuceNorvaneLib::DeclarativeUI::Animation::Create";
    // These two types are started by onSmartComponentToggled, which reacts only to a Button.
    if (attributes.mType == "on" || attributes.mType == "off") {
        if (!dynamic_cast<Button*>(component))
            throw CException(name + " should be a button to have access to type on or off", operation, __LINE__);
    } else if (attributes.mType != "show" && attributes.mType != "hide") {
        throw CException("Type not known for animation " + name + ". Enabled are show or hide", operation, __LINE__);
    }
    auto animation = std::make_unique<Animation>(name, component, attributes);
    animation->mDrawAsImage = attributes.mDrawAsImage;
    // The caller takes ownership of the raw pointer.
    return animation.release();
}

// The lower bound of two steps is applied again for attributes that did not come from
// GetAnimationAttributes, because timerCallback divides by mNbStep - 1. mTargetVisible starts from
// the component's present state, the base for telling a real change from a repeated request.
Animation::Animation(const std::string& name, SmartComponent* component, const AnimationAttributes& attributes)
    : ISmartComponentListener(name), mComponent(component), mTimeMs(attributes.mTimeMs),
      mNbStep(std::max(2, attributes.mNbStep)), mEasing(attributes.mEasing), mReverse(attributes.mReverse),
      mType(attributes.mType), mImgPath(attributes.mImgPath), mImgExt(attributes.mImgExt),
      mAlphaBegin(attributes.mAlphaBegin), mAlphaEnd(attributes.mAlphaEnd), mTrigOnSignal(attributes.mTrigOnSignal),
      mTrigEvenOnFirstTime(attributes.mTrigEvenOnFirstTime), mTargetVisible(component && component->isVisible())
{
    if (component) {
        component->AddListener(this);
        if (!mImgPath.empty())
            for (int i = 1; i <= mNbStep; ++i)
                component->LoadImageStripAttribute(StepImageKey(i - 1), StepImageFile(i), true);
    }
    RegisterSignal("AnimationStarted", &mAnimationStarted);
    RegisterSignal("AnimationEnded", &mAnimationEnded);
    RegisterSignal("AnimationLastStep", &mAnimationLastStep);
    RegisterSlot<void()>("TrigAnimation", [this] { TrigAnimation(); });
}

Animation::~Animation()
{
    EndLife();
    stopTimer();
    // Null once the component has been deleted, since onSmartComponentDeleted resets the
    // reference.
    if (SmartComponent* component = Component())
        component->RemoveListener(this);
}

std::string Animation::StepImageFile(int step) const
{
    // Reversing swaps only the files, not the steps: of 5 steps, step 1 loads file 5 and step 5
    // loads file 1.
    return StepFile(mImgPath, mReverse ? mNbStep - step + 1 : step, mImgExt);
}

std::string Animation::StepImageKey(int index) const
{
    // The animation's name is part of the key, so that differently named animations on one
    // component keep their images apart.
    return GetName() + "img-path" + std::to_string(index);
}

bool Animation::onSmartComponentVisibilityChanging(SmartComponent*, bool visible)
{
    if (!mFirstRequestSeen) {
        mFirstRequestSeen = true;
        // Unless asked otherwise, the first request is only recorded and let through, so the
        // component takes its initial state without an animation.
        if (!mTrigEvenOnFirstTime) {
            mTargetVisible = visible;
            return true;
        }
    }
    // A repeated request is refused, which also keeps a second hide from cutting short or
    // restarting a fade that is still running.
    if (visible == mTargetVisible)
        return false;
    if (!mTrigOnSignal)
        return StartAnimation(visible);
    mPendingVisible = visible;
    // While waiting for the signal, only the direction this animation does not play passes at
    // once. The other is held back with mTargetVisible unchanged, and TrigAnimation later starts
    // it from mPendingVisible.
    if ((mType == "hide" && visible) || (mType == "show" && !visible)) {
        mTargetVisible = visible;
        return true;
    }
    return false;
}

void Animation::TrigAnimation()
{
    if (mTrigOnSignal)
        StartAnimation(mPendingVisible);
}

// Returns what the visibility listener has to answer: true when the caller may carry out the
// change, false when it has been done here or will be done at the last tick.
bool Animation::StartAnimation(bool visible)
{
    SmartComponent* component = Component();
    mTargetVisible = visible;
    NV_LOG("gui", kLogNotice, "I'm visible ", visible ? 1 : 0, " :",
           component ? component->getName().toStdString() : std::string(), " for animation ", GetName());
    const bool wasRunning = mStep >= 0;
    mStep = 0;
    stopTimer();
    if (!component)
        return true;
    const bool animated = visible ? mType == "show" : mType == "hide";
    if (!animated) {
        // A change made at once ends a fade that was running: the component
        // does not stay half transparent.
        mStep = -1;
        if (wasRunning)
            EndRunningState(*component, visible);
    }
    if (visible) {
        // The qualified call bypasses any override in SmartComponent. The component has to be
        // visible before the first step, or a fade in would not be seen.
        component->juce::Component::setVisible(true);
        if (mType == "hide")
            return true;
        if (mType != "show")
            return false;
    } else if (mType != "hide") {
        return true;
    }
    // Undone when the last tick has run, or by EndRunningState if the animation is cut short.
    if (mDrawAsImage) {
        component->mUseCachedImage = true;
        component->mRefreshCachedImage = true;
    }
    const LifeWatch self = GetLifeWatch();
    mAnimationStarted();
    if (self.IsAlive())
        timerCallback();
    return false;
}

void Animation::EndRunningState(SmartComponent& component, bool visible)
{
    if (mDrawAsImage) {
        component.mUseCachedImage = false;
        component.mRefreshCachedImage = true;
    }
    component.ReleaseOffscreenImage();
    // Showing a component during a "hide" fade from 1 to 0 brings it back to the starting alpha,
    // here 1 before easing. When it is being hidden the alpha is left alone, as the next "show"
    // sets it again at step 0.
    if (visible && mAlphaBegin >= 0.0f && mAlphaEnd >= 0.0f)
        component.setAlpha(mType == "hide" ? ComputeEasing(mAlphaBegin, mEasing) : ComputeEasing(mAlphaEnd, mEasing));
    component.repaint();
}

// Plays from the first step without touching visibility: mTargetVisible stays as it is and
// AnimationStarted is not raised.
void Animation::Restart()
{
    mStep = 0;
    stopTimer();
    timerCallback();
}

void Animation::onSmartComponentToggled(SmartComponent* component)
{
    const auto* button = dynamic_cast<const Button*>(component);
    if (!button)
        return;
    const bool on = button->GetToggleState();
    if ((on && mType == "on") || (!on && mType == "off"))
        Restart();
}

void Animation::onSmartComponentResized(SmartComponent* component)
{
    if (mImgPath.empty() || !component)
        return;
    // Has the image manager load the images not loaded yet.
    for (int i = 0; i < mNbStep; ++i)
        component->GetImageAttribute(StepImageKey(i));
}

void Animation::onSmartComponentDeleted(SmartComponent*)
{
    // The timer must not tick for a component that is gone, and the destructor must not try to
    // remove itself from it.
    stopTimer();
    mComponent.Reset();
}

// Draws steps 0 to mNbStep - 1, then uses one more tick to finish. With 300 ms and 4 steps the
// interval is 100 ms: steps fall at 0, 100, 200 and 300 ms, and the end at about 400 ms.
void Animation::timerCallback()
{
    SmartComponent* component = Component();
    if (!component) {
        stopTimer();
        return;
    }
    const LifeWatch self = GetLifeWatch();
    if (mStep < mNbStep) {
        if (mStep == mNbStep - 1) {
            // Raised before the last step is drawn, so handlers run while the previous step is
            // still showing.
            mAnimationLastStep();
            if (!self.IsAlive() || !(component = Component()))
                return;
        }
        // A negative bound turns fading off and leaves the component's alpha untouched. The
        // divisor mNbStep - 1 makes the last step land exactly on mAlphaEnd before easing: 4 steps
        // give 0, 1/3, 2/3 and 1.
        if (mAlphaBegin >= 0.0f && mAlphaEnd >= 0.0f) {
            const float fraction = static_cast<float>(mStep) / static_cast<float>(mNbStep - 1);
            component->setAlpha(ComputeEasing(fraction * (mAlphaEnd - mAlphaBegin) + mAlphaBegin, mEasing));
        }
        if (!mImgPath.empty() && !mDrawAsImage) {
            // Has to come before the drawing, which goes through mFrameGraphics. The image is
            // stretched to the component's full size.
            component->CreateOffscreenImage();
            if (const juce::Image* image = component->GetImageAttribute(StepImageKey(mStep)); image && image->isValid())
                component->mFrameGraphics->drawImage(*image, 0, 0, component->getWidth(), component->getHeight(), 0, 0,
                                                     image->getWidth(), image->getHeight());
        }
        component->repaint();
        ++mStep;
        startTimer(mTimeMs / (mNbStep - 1));
        return;
    }
    // Handlers still find the component visible, even after a "hide", because it is hidden further
    // down.
    mAnimationEnded();
    if (!self.IsAlive())
        return;
    mStep = -1;
    stopTimer();
    if (!(component = Component()))
        return;
    if (mDrawAsImage) {
        component->mUseCachedImage = false;
        component->mRefreshCachedImage = true;
    }
    // Completes the hide that StartAnimation held back by returning false; hiding earlier would
    // have made the fade invisible.
    if (!mTargetVisible)
        component->juce::Component::setVisible(false);
    component->ReleaseOffscreenImage();
    component->repaint();
}

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
