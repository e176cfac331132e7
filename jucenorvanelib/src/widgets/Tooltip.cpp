#include "widgets/Tooltip.h"

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/MessageManager.h"

#include "CLog.h"

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

// ---------------------------------------------------------------------------
// Tooltip

Tooltip::Tooltip()
{
    setAlwaysOnTop(true);
    setComponentEffect(nullptr);
    setVisible(false);
}

Tooltip::~Tooltip()
{
    stopTimer();
    juce::Desktop::getInstance().getAnimator().cancelAnimation(this, false);
}

void Tooltip::ShowAt(juce::Component* target, const juce::String& text)
{
    if (!target)
        return;
    juce::AttributedString string;
    string.setJustification(juce::Justification::centred);
    string.setWordWrap(juce::AttributedString::byWord);
    // A layout draws in the colours of its runs: the text is black on the
    // look's white bubble.
    string.append(text, juce::Font(kTextHeight), juce::Colours::black);
    mLayout.createLayout(string, kMaxWidth);

    if (juce::Component* parent = getParentComponent())
        setPosition(parent->getLocalArea(target->getParentComponent(), target->getBounds()));
    else
        setPosition(target->getScreenBounds());

    if (!getParentComponent() && !isOnDesktop())
        addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
    juce::Desktop::getInstance().getAnimator().cancelAnimation(this, false);
    setVisible(true);
    toFront(false);
    setAlpha(1.0f);
    repaint();
}

void Tooltip::HideAfter(int delayMs)
{
    mPendingHideTime = delayMs <= 0 ? 0u : juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(delayMs);
    if (!isTimerRunning())
        startTimer(kHideCheckMs);
}

void Tooltip::timerCallback()
{
    if (mPendingHideTime == 0 || juce::Time::getMillisecondCounter() <= mPendingHideTime)
        return;
    stopTimer();
    mPendingHideTime = 0;
    if (isShowing())
        juce::Desktop::getInstance().getAnimator().fadeOut(this, kFadeMs);
    setVisible(false);
}

void Tooltip::getContentSize(int& width, int& height)
{
    width = static_cast<int>(mLayout.getWidth()) + kContentMargin;
    height = static_cast<int>(mLayout.getHeight()) + kContentMargin;
}

void Tooltip::paintContent(juce::Graphics& g, int width, int height)
{
    g.setColour(findColour(juce::TooltipWindow::textColourId));
    mLayout.draw(g, juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)));
}

// ---------------------------------------------------------------------------
// TooltipManager<T>

template <typename T>
TooltipManager<T>::TooltipManager(juce::Component* displayTarget)
    : ISmartComponentListener("Tooltip_Listener"), mDisplayTarget(displayTarget)
{
}

template <typename T> TooltipManager<T>::~TooltipManager()
{
    EndLife();
    stopTimer();
    HideTooltip();
    for (auto& [component, entry] : mRecorded)
        if (entry.mComponentLife.IsAlive())
            component->RemoveListener(this);
    mRecorded.clear();
}

template <typename T> void TooltipManager<T>::RecordComponent(SmartComponent* component, T* source)
{
    if (!component)
        return;
    if (mRecorded.count(component)) {
        NV_LOG_LOC("gui", kLogError, "Component already recorded in tooltip manager",
                   component->getName().toStdString());
        return;
    }
    component->AddListener(this);
    mRecorded.emplace(component, Entry{source, component->GetLifeWatch()});
}

template <typename T> bool TooltipManager<T>::IsRecorded(const SmartComponent* component) const
{
    return mRecorded.count(const_cast<SmartComponent*>(component)) != 0;
}

template <typename T> T* TooltipManager<T>::FindSource(SmartComponent* component) const
{
    const auto found = mRecorded.find(component);
    return found == mRecorded.end() ? nullptr : found->second.mSource;
}

template <typename T> MessageManager* TooltipManager<T>::GetMessageManagerTarget() const
{
    return dynamic_cast<MessageManager*>(mDisplayTarget.getComponent());
}

template <typename T> Tooltip* TooltipManager<T>::GetBubbleTarget() const
{
    return dynamic_cast<Tooltip*>(mDisplayTarget.getComponent());
}

template <typename T> void TooltipManager<T>::timerCallback()
{
    if (mCurrent) {
        const auto found = mRecorded.find(mCurrent);
        if (found != mRecorded.end() && found->second.mComponentLife.IsAlive())
            ShowTooltip(found->second.mSource);
        else
            NV_LOG_LOC("gui", kLogError, "Component ", mCurrent->getName().toStdString(),
                       " not found in map, should never happened");
    }
    startTimer(kRefreshMs);
}

template <typename T> void TooltipManager<T>::HideTooltip()
{
    if (isTimerRunning())
        stopTimer();
    if (MessageManager* manager = GetMessageManagerTarget())
        manager->GetNotificationArea().setVisible(false);
    else if (Tooltip* bubble = GetBubbleTarget())
        bubble->HideAfter(kHideDelayMs);
    mCurrent = nullptr;
}

template <typename T> void TooltipManager<T>::ShowNow(SmartComponent* component)
{
    mCurrent = component;
    timerCallback();
}

template <typename T>
void TooltipManager<T>::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (!dynamic_cast<IHidesTooltipDisplayOnClick*>(component)) {
        ShowNow(component);
        return;
    }
    HideTooltip();
    if (juce::Component* target = mDisplayTarget.getComponent()) {
        target->setVisible(false);
        target->repaint();
    }
    mCurrent = nullptr;
}

template <typename T>
void TooltipManager<T>::onSmartComponentDoubleClicked(SmartComponent* component, const juce::MouseEvent&)
{
    ShowNow(component);
}

template <typename T>
void TooltipManager<T>::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    ShowNow(component);
}

template <typename T> void TooltipManager<T>::onSmartComponentMouseExit(SmartComponent*, const juce::MouseEvent&)
{
    HideTooltip();
}

template <typename T>
void TooltipManager<T>::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent&)
{
    if (isTimerRunning())
        return;
    mCurrent = component;
    startTimer(kRefreshMs);
}

template <typename T> void TooltipManager<T>::onSmartComponentDeleted(SmartComponent* component)
{
    HideTooltip();
    mRecorded.erase(component);
}

template class TooltipManager<SmartComponent>;
template class TooltipManager<IViewControlled>;

// ---------------------------------------------------------------------------
// TextTooltipManager

TextTooltipManager::TextTooltipManager(juce::Component* displayTarget) : TooltipManager(displayTarget) {}

TextTooltipManager::~TextTooltipManager()
{
    EndLife();
}

void TextTooltipManager::ShowTooltip(SmartComponent* source)
{
    if (!source)
        return;
    if (MessageManager* manager = GetMessageManagerTarget()) {
        manager->ShowNotification(source->mTooltip);
        return;
    }
    if (Tooltip* bubble = GetBubbleTarget())
        bubble->ShowAt(mCurrent, juce::String::fromUTF8(source->mTooltip.c_str()));
}

void TextTooltipManager::RegisterTooltipComponent(SmartComponent* component)
{
    RecordComponent(component, component);
}

void TextTooltipManager::onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&)
{
    HideTooltip();
}

void TextTooltipManager::onSmartComponentMouseDrag(SmartComponent*, const juce::MouseEvent&) {}

// ---------------------------------------------------------------------------
// ParamTooltipManager

ParamTooltipManager::ParamTooltipManager(juce::Component* displayTarget) : TooltipManager(displayTarget) {}

ParamTooltipManager::~ParamTooltipManager()
{
    EndLife();
}

void ParamTooltipManager::ShowTooltip(IViewControlled* source)
{
    MessageManager* manager = GetMessageManagerTarget();
    if (!manager || !source || !source->ShowsParamTooltip())
        return;
    manager->ShowNotification(source->GetTooltipText());
}

bool ParamTooltipManager::PresentParameter(SmartComponent* component)
{
    auto* manager = dynamic_cast<MessageManagerControlled*>(GetDisplayTarget());
    if (!manager)
        return false;
    IViewControlled* view = FindSource(component);
    if (view && view->ShowsParamTooltip()) {
        mCurrent = component;
        manager->WatchView(view);
    }
    return true;
}

void ParamTooltipManager::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent& event)
{
    if (!PresentParameter(component))
        TooltipManager::onSmartComponentMouseEnter(component, event);
}

void ParamTooltipManager::onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent& event)
{
    auto* manager = dynamic_cast<MessageManagerControlled*>(GetDisplayTarget());
    if (!manager) {
        HideTooltip();
        return;
    }
    IViewControlled* view = FindSource(component);
    if (component == mCurrent && view && view->ShowsParamTooltip()) {
        mCurrent = nullptr;
        manager->WatchView(nullptr);
    }
}

void ParamTooltipManager::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event)
{
    if (!PresentParameter(component))
        TooltipManager::onSmartComponentMouseDrag(component, event);
}

void ParamTooltipManager::onSmartComponentMouseMove(SmartComponent* component, const juce::MouseEvent&)
{
    PresentParameter(component);
}

// ---------------------------------------------------------------------------
// The builder's makers

namespace {

// The bubble outlives the manager that shows through it.
struct TextTooltipSetup {
    Tooltip mBubble;
    TextTooltipManager mManager{&mBubble};
};

} // namespace

std::shared_ptr<ITextTooltipManager> MakeTextTooltip(XmlNode*, UIBuilderContext&)
{
    auto setup = std::make_shared<TextTooltipSetup>();
    return std::shared_ptr<ITextTooltipManager>(setup, &setup->mManager);
}

SharedMessageManager MakeSharedMessageManager(XmlNode* element, const std::string& name, UIBuilderContext& context)
{
    SharedMessageManager made;
    MessageManager* manager = MessageManager::Create(element, name, context);
    made.mComponent.reset(manager);
    made.mParamTooltipManager = std::make_shared<ParamTooltipManager>(manager);
    made.mTextTooltipManager = std::make_shared<TextTooltipManager>(manager);
    return made;
}

} // namespace Norvane::JuceNorvaneLib
