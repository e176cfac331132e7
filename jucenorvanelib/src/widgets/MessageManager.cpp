#include "widgets/MessageManager.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "LookAndFeel/AColour.h"

#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <cmath>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

// ---------------------------------------------------------------------------
// MessageManager

MessageManager::MessageManager(const std::string& name)
    : SmartComponent(name), ISmartComponentListener(name), mWindow(name + "_TopLevel", true, false, false, false),
      mNotification(name + "_Notif")
{
    setInterceptsMouseClicks(false, true);
    mNotification.setInterceptsMouseClicks(false, true);
    mNotification.setVisible(false);
    mWindow.mBgColour = AColour::GetInstance().GetColour("window-bg");
    RegisterSlot<void(const std::string&)>("show-msg-window",
                                           [this](const std::string& text) { ShowMessageWindow(text); });
    RegisterSlot<void(const std::string&)>("show-msg-notif",
                                           [this](const std::string& text) { ShowNotification(text); });
}

MessageManager::~MessageManager()
{
    EndLife();
}

MessageManager* MessageManager::Create(XmlNode* node, const std::string& name, UIBuilderContext& context)
{
    std::unique_ptr<MessageManager> manager;
    if (node->first_node("multiple_params")) {
        const ParametersAttributes params(node, name, context);
        auto controlled = std::make_unique<MessageManagerControlled>(
            name, context.mParameterControllerGenerator,
            std::vector<uint32_t>(params.mParamIds.begin(), params.mParamIds.end()));
        ApplyToViewControlled(node, name, context, params, *controlled, false);
        manager = std::move(controlled);
    } else {
        manager = std::make_unique<MessageManager>(name);
    }
    SmartComponent::GetSmartComponentAttribute(node, manager.get(), context);
    return manager.release();
}

void MessageManager::parentHierarchyChanged()
{
    SmartComponent::parentHierarchyChanged();
    AttachToParent();
}

void MessageManager::AttachToParent()
{
    auto* parent = dynamic_cast<SmartComponent*>(getParentComponent());
    if (!parent || parent == mParent.Get())
        return;
    if (SmartComponent* old = mParent.Get(); old && parent->getWidth() > 0)
        mFontRatio = mFontRatio * static_cast<float>(old->getWidth()) / static_cast<float>(parent->getWidth());
    mParent = WatchedPointer<SmartComponent>(parent);
    mWindow.setVisible(true);
    parent->addChildComponent(mWindow, -1);
    parent->addChildComponent(mNotification, -1);
    mWindow.UpdateAfterChildrenLoading();
}

void MessageManager::UpdateAfterChildrenLoading()
{
    AttachToParent();
    SmartComponent* parent = mParent.Get();
    if (!parent)
        throw CException("The parent component of toplevel " + getName().toStdString() + " should be a smartcomponent",
                         "Norvane::JuceNorvaneLib::MessageManager::UpdateAfterChildrenLoading", __LINE__);
    mWindow.setAlwaysOnTop(false);
    mNotification.setAlwaysOnTop(false);
    // The line shows the manager's look: its colours, text placement and font.
    static_cast<ADrawable&>(mNotification) = static_cast<const ADrawable&>(*this);
    mNotification.mName = mNotification.getName().toStdString();
    mNotification.mText.clear();
    mNotification.mResizeFont = false;
    mWindow.SetTextColour(mTextColour);
    mWindow.mJustification = juce::Justification::centred;
    mWindow.mResizeFont = false;
    mFontRatio = parent->getWidth() > 0 ? mFont.getHeight() / static_cast<float>(parent->getWidth()) : 0.0f;
    PlaceNotification();
}

void MessageManager::PlaceNotification()
{
    SmartComponent* parent = mParent.Get();
    const float fontHeight = mFont.getHeight();
    if (!parent || fontHeight <= 0.0f || mFontRatio <= 0.0f)
        return;
    const float height = static_cast<float>(parent->getWidth()) * mFontRatio;
    const float scale = height / fontHeight;
    const juce::Font font = mFont.withHeight(height);
    mNotification.SetFont(font);
    mWindow.SetFont(font);
    mNotification.setBounds(static_cast<int>(static_cast<float>(getX()) * scale),
                            static_cast<int>(static_cast<float>(getY()) * scale),
                            static_cast<int>(static_cast<float>(getWidth()) * scale),
                            static_cast<int>(static_cast<float>(getHeight()) * scale));
    mNotification.UpdateDrawablesBounds();
}

void MessageManager::SetText(const std::string& text)
{
    if (mWindow.GetText() != text) {
        mWindow.SmartComponent::SetText(text);
        mWindow.repaint();
    }
    if (mNotification.GetText() != text) {
        mNotification.SetText(text);
        PlaceNotification();
        mNotification.repaint();
    }
}

void MessageManager::ShowText(const std::string& text)
{
    if (!mParent.Get())
        return;
    SetText(text);
    mNotification.setVisible(true);
}

void MessageManager::ShowNotification(const std::string& text)
{
    ShowText(text);
}

void MessageManager::ShowMessageWindow(const std::string& text)
{
    SmartComponent* parent = mParent.Get();
    if (!parent)
        return;
    SetText(text);
    const int textWidth =
        static_cast<int>(std::ceil(mNotification.GetFont().getStringWidthFloat(juce::String::fromUTF8(text.c_str()))));
    const int width = std::min(parent->getWidth(), textWidth + kWindowTextMargin);
    const int height = static_cast<int>(mFont.getHeight()) + kWindowExtraHeight;
    mWindow.setBounds((parent->getWidth() - width) / 2, (parent->getHeight() - height) / 2, width, height);
    mWindow.UpdateDrawablesBounds();
    mWindow.GetTransparentPanel().mBgColour = juce::Colours::black.withAlpha(0.5f);
    mWindow.Open({});
}

void MessageManager::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    mWindow.onSmartComponentClicked(component, event);
}

// ---------------------------------------------------------------------------
// MessageManagerControlled

MessageManagerControlled::MessageManagerControlled(const std::string& name, IParameterControllerGenerator* generator,
                                                   const std::vector<uint32_t>& paramIds)
    : MessageManager(name), IViewControlled(generator, paramIds, this)
{
}

MessageManagerControlled::~MessageManagerControlled()
{
    EndLife();
    stopTimer();
}

void MessageManagerControlled::ShowNotification(const std::string& text)
{
    if (!mEngineText.empty() && mEngineText.back() == '@') {
        mEngineText.back() = text.empty() ? ' ' : ',';
        mEngineText += " " + text;
        ShowText(mEngineText);
        return;
    }
    // The engine's answer, or the wait for it, keeps the line.
    if (mWatchedParamId != -1 && !mEngineText.empty())
        return;
    ShowText(text);
}

void MessageManagerControlled::WatchView(IViewControlled* view)
{
    if (!view) {
        mWatchedParamId = -1;
        mWatchedEngineId = -1;
        mEngineText.clear();
        MessageManager::ShowNotification({});
        stopTimer();
        return;
    }
    IParameterController& controller = view->GetParameterController(-1);
    const int32_t id = controller.GetId();
    // A control that writes its value on the screen (a knob's value text, a
    // switch's word, an item's name) is named by that text, so that the line
    // reads as the screen does, in its unit; the engine is not asked. The text
    // is shown again at every call, and follows a drag.
    if (!view->GetShownValueText().empty()) {
        mWatchedParamId = id;
        mWatchedEngineId = -1;
        mEngineText.clear();
        stopTimer();
        ShowText(view->GetTooltipText());
        return;
    }
    if (id == mWatchedParamId && mWatchedEngineId >= 0)
        return;
    mWatchedParamId = id;
    mWatchedName = view->GetDisplayName(-1);
    // The engine knows its parameters by its own numbers, not by the
    // interface's ids; a parameter that goes to no engine gets no answer, so
    // its widget's own tooltip is shown instead of waiting for one.
    mWatchedEngineId = controller.GetProcessorParamId();
    if (mWatchedEngineId < 0) {
        mEngineText.clear();
        stopTimer();
        ShowText(view->GetTooltipText());
        return;
    }
    // The line held another control's text: it goes, so that nothing stale
    // stands beside this control while the engine is asked (and when the
    // engine has no text for it).
    mEngineText = kWaitingText;
    MessageManager::ShowNotification({});
    startTimer(kPollMs);
}

void MessageManagerControlled::timerCallback()
{
    std::vector<ParamBinding>& bindings = GetBindings();
    if (bindings.empty() || !bindings[0].mController || mWatchedEngineId < 0)
        return;
    bindings[0].mController->SetValue(static_cast<float>(mWatchedEngineId), false);
}

void MessageManagerControlled::UpdateViewFromModel(int32_t paramId)
{
    std::vector<ParamBinding>& bindings = GetBindings();
    // Only an answer while the engine is asked counts: a late one for a
    // control left since would stand beside another's name.
    if (mWatchedParamId == -1 || mWatchedEngineId < 0 || bindings.size() < 2 || !bindings[1].mController ||
        paramId != static_cast<int32_t>(bindings[1].mParamId))
        return;
    mEngineText = bindings[1].mController->GetValueString();
    if (mEngineText.empty() || mEngineText.back() == '@')
        return;
    ShowText(mWatchedName + ": " + mEngineText);
}

} // namespace Norvane::JuceNorvaneLib
