#pragma once
// Tooltips. A tooltip manager listens to the mouse notifications of the
// widgets recorded in it and shows the tooltip of the widget under the
// pointer in one display target: a floating bubble (Tooltip) or the skin's
// message manager (MessageManager, MessageManagerControlled).
//
//   TextTooltipManager   the fixed text of a widget's "tooltip" attribute;
//                        the builder records every widget that has one.
//   ParamTooltipManager  the text of a parameter-bound widget's view
//                        (display name and value text by default), shown
//                        while the view's parameter-tooltip flag is set;
//                        every creator of a bound widget records its widget
//                        (RegisterParamTooltip, or RecordComponent directly).
//
// While a tooltip is wanted the manager shows it again every 50 ms, so it
// follows a value being dragged. Leaving the widget hides it: the bubble
// after 50 ms at its next 77 ms check, with a 150 ms fade.
//
// Recording: RecordComponent(widget, source) with source = the widget itself
// (text) or its IViewControlled part (parameter). A recorded widget that is
// destroyed leaves the manager by itself; recording one twice is logged and
// keeps the first source.
//
// Message thread only.
#include "DeclarativeUI/ElementTables.h"
#include "DeclarativeUI/ISmartComponentListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <map>
#include <memory>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class IViewControlled;
class SmartComponent;
} // namespace DeclarativeUI

class MessageManager;

// The floating bubble: the text in the default typeface at height 14, wrapped
// within 256 pixels and centred, 8 pixels of margin on each side. It never
// takes mouse clicks.
class Tooltip : public juce::BubbleComponent, public juce::Timer {
  public:
    static constexpr float kTextHeight = 14.0f;
    static constexpr float kMaxWidth = 256.0f;
    static constexpr int kContentMargin = 16;
    static constexpr int kHideCheckMs = 77;
    static constexpr int kFadeMs = 150;

    // Hidden, always on top, without drop shadow.
    Tooltip();
    ~Tooltip() override;

    // Lays the text out and shows the bubble pointing at the target, on the
    // desktop as a temporary window that ignores keys.
    void ShowAt(juce::Component* target, const juce::String& text);
    // Hides the bubble once the delay has passed (checked every 77 ms).
    void HideAfter(int delayMs);

    void getContentSize(int& width, int& height) override;
    void paintContent(juce::Graphics& g, int width, int height) override;
    void timerCallback() override;

    const juce::TextLayout& GetLayout() const { return mLayout; }
    // Millisecond counter after which the bubble hides; 0: none pending.
    juce::uint32 GetPendingHideTime() const { return mPendingHideTime; }

  private:
    juce::TextLayout mLayout;
    juce::uint32 mPendingHideTime = 0;
};

// A widget whose click hides the tooltip's display target itself (a combo
// box, whose list would otherwise lie under it).
class IHidesTooltipDisplayOnClick {
  public:
    virtual ~IHidesTooltipDisplayOnClick() = default;
};

template <typename T> class TooltipManager : public juce::Timer, public DeclarativeUI::ISmartComponentListener {
  public:
    static constexpr int kRefreshMs = 50;
    static constexpr int kHideDelayMs = 50;

    // The display target is not owned; a target that goes away is left alone.
    explicit TooltipManager(juce::Component* displayTarget);
    ~TooltipManager() override;
    TooltipManager(const TooltipManager&) = delete;
    TooltipManager& operator=(const TooltipManager&) = delete;

    // Records the component with the source of its tooltip and listens to it.
    void RecordComponent(DeclarativeUI::SmartComponent* component, T* source);
    // Stops the refresh and hides whatever is shown.
    void HideTooltip();
    virtual void ShowTooltip(T* source) = 0;

    void timerCallback() override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDoubleClicked(DeclarativeUI::SmartComponent* component,
                                       const juce::MouseEvent& event) override;
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    bool IsRecorded(const DeclarativeUI::SmartComponent* component) const;
    size_t GetRecordedCount() const { return mRecorded.size(); }
    // The component whose tooltip is wanted; null when none.
    DeclarativeUI::SmartComponent* GetCurrentComponent() const { return mCurrent; }
    // Null once the target is gone.
    juce::Component* GetDisplayTarget() const { return mDisplayTarget.getComponent(); }

  protected:
    // Makes the component current and shows its tooltip at once.
    void ShowNow(DeclarativeUI::SmartComponent* component);
    MessageManager* GetMessageManagerTarget() const;
    Tooltip* GetBubbleTarget() const;
    // The recorded source of the component; null when it is not recorded.
    T* FindSource(DeclarativeUI::SmartComponent* component) const;

    DeclarativeUI::SmartComponent* mCurrent = nullptr;

  private:
    struct Entry {
        T* mSource = nullptr;
        LifeWatch mComponentLife;
    };

    juce::Component::SafePointer<juce::Component> mDisplayTarget;
    std::map<DeclarativeUI::SmartComponent*, Entry> mRecorded;
};

// The fixed tooltip texts; also the builder's text tooltip manager.
class TextTooltipManager : public TooltipManager<DeclarativeUI::SmartComponent>,
                           public DeclarativeUI::ITextTooltipManager {
  public:
    explicit TextTooltipManager(juce::Component* displayTarget);
    ~TextTooltipManager() override;

    void ShowTooltip(DeclarativeUI::SmartComponent* source) override;
    void RegisterTooltipComponent(DeclarativeUI::SmartComponent* component) override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
};

// The parameter tooltips. With a parameter-bound message manager as display
// target, entering or moving over a widget hands its view to the manager
// (WatchView), which asks the engine and shows the answer itself.
class ParamTooltipManager : public TooltipManager<DeclarativeUI::IViewControlled> {
  public:
    explicit ParamTooltipManager(juce::Component* displayTarget);
    ~ParamTooltipManager() override;

    void ShowTooltip(DeclarativeUI::IViewControlled* source) override;

    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseMove(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;

  private:
    // True when the target is a parameter-bound message manager: the event
    // was handled by presenting the parameter (or ignoring it).
    bool PresentParameter(DeclarativeUI::SmartComponent* component);
};

// The builder's makers of "text_tooltip" (a bubble and a text tooltip
// manager on it, deleted together) and of "messagemanager" (the manager with
// a parameter and a text tooltip manager reporting to it).
std::shared_ptr<DeclarativeUI::ITextTooltipManager> MakeTextTooltip(DeclarativeUI::XmlNode* element,
                                                                    DeclarativeUI::UIBuilderContext& context);
DeclarativeUI::SharedMessageManager MakeSharedMessageManager(DeclarativeUI::XmlNode* element, const std::string& name,
                                                             DeclarativeUI::UIBuilderContext& context);

} // namespace Norvane::JuceNorvaneLib
