#pragma once
// The skin's shared place for short texts ("messagemanager" among the shared
// components, named "Message Manager"): a notification line
// ("<name>_Notif", the tooltip texts of the widgets under the mouse and the
// values being edited) and, on request, a centred message window
// ("<name>_TopLevel") over a darkened interface.
//
// The manager's skin rectangle, font and text look are those of the
// notification line; both follow the width of the hosting component (the
// element's "parent", else the root view). Neither the manager nor the line
// takes mouse clicks.
//
// Slots: "show-msg-window" (text), "show-msg-notif" (text).
//
// MessageManagerControlled (the element with "multiple_params" children):
// binding 0 receives the engine's number of the parameter under the mouse
// every 20 ms (a parameter that goes to no engine shows its widget's tooltip
// instead), binding 1 carries the engine's text about it, shown as "<display name>:
// <text>". While the engine has not answered ("waitingforengine") other
// notifications are ignored; an answer ending with "@" is completed by the
// next notification.
//
// Texts before the manager is attached are dropped. Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/ATopLevelComponent.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class MessageManager : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener {
  public:
    static constexpr int kWindowTextMargin = 40;
    static constexpr int kWindowExtraHeight = 46;

    explicit MessageManager(const std::string& name);
    ~MessageManager() override;

    // A MessageManagerControlled when the element has "multiple_params"
    // children, else a plain manager; with the common attributes applied.
    static MessageManager* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                  DeclarativeUI::UIBuilderContext& context);

    // Attaches to the parent and takes the text look; throws CException when
    // the parent is not a smart component.
    void UpdateAfterChildrenLoading() override;
    void parentHierarchyChanged() override;
    // The manager itself draws nothing: its line does.
    void PaintComponent(juce::Graphics& g) override {}

    virtual void ShowNotification(const std::string& text);
    void ShowMessageWindow(const std::string& text);
    // Sets the text of the window and of the line (the line's font and bounds
    // follow the parent's width).
    void SetText(const std::string& text) override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;

    ATopLevelComponent& GetMessageWindow() { return mWindow; }
    DeclarativeUI::SmartComponent& GetNotificationArea() { return mNotification; }
    DeclarativeUI::SmartComponent* GetAttachedParent() const { return mParent.Get(); }
    float GetFontRatio() const { return mFontRatio; }

  protected:
    void AttachToParent();
    // Sets the text and shows the line (attached only).
    void ShowText(const std::string& text);

  private:
    // The line's font and bounds for the parent's current width.
    void PlaceNotification();

    ATopLevelComponent mWindow;
    DeclarativeUI::SmartComponent mNotification;
    WatchedPointer<DeclarativeUI::SmartComponent> mParent;
    float mFontRatio = 0.0f;
};

class MessageManagerControlled : public MessageManager, public DeclarativeUI::IViewControlled, public juce::Timer {
  public:
    static constexpr int kPollMs = 20;
    static constexpr const char* kWaitingText = "waitingforengine";

    MessageManagerControlled(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                             const std::vector<uint32_t>& paramIds);
    ~MessageManagerControlled() override;

    void ShowNotification(const std::string& text) override;
    // The widget under the mouse (null: none).
    void WatchView(DeclarativeUI::IViewControlled* view);
    void UpdateViewFromModel(int32_t paramId) override;
    void timerCallback() override;

    int32_t GetWatchedParamId() const { return mWatchedParamId; }
    const std::string& GetEngineText() const { return mEngineText; }

  private:
    int32_t mWatchedParamId = -1;
    // The engine's number of the watched parameter, the value of each request.
    int32_t mWatchedEngineId = -1;
    std::string mWatchedName;
    std::string mEngineText;
};

} // namespace Norvane::JuceNorvaneLib
