#pragma once
// Mouse groups: a component and all its nested children taken as one hover
// area. Moving from the component onto a child, or between children, reports
// nothing; entering the area and leaving it are reported once each, after
// the pending mouse events (several in a row give one report of the state
// they end in).
//
// Message thread only.
#include "DeclarativeUI/SmartComponent.h"

#include <optional>

namespace Norvane::JuceNorvaneLib {

class MouseEnterGroup {
  public:
    // Watches the component (which must outlive the group) and its children.
    explicit MouseEnterGroup(DeclarativeUI::SmartComponent* watched);
    virtual ~MouseEnterGroup();
    MouseEnterGroup(const MouseEnterGroup&) = delete;
    MouseEnterGroup& operator=(const MouseEnterGroup&) = delete;

    // The mouse entered the area / left it; the event is relative to the
    // watched component.
    virtual void MouseEnteredGroup(const juce::MouseEvent& event) {}
    virtual void MouseExitedGroup(const juce::MouseEvent& event) {}

    bool IsInsideGroup() const { return mReportedState; }

    class Helper : public juce::MouseListener, public juce::AsyncUpdater {
      public:
        explicit Helper(MouseEnterGroup& group) : mGroup(group) {}
        void mouseEnter(const juce::MouseEvent& event) override;
        void mouseExit(const juce::MouseEvent& event) override;
        void handleAsyncUpdate() override;

      private:
        MouseEnterGroup& mGroup;
    };

  private:
    void Record(const juce::MouseEvent& event, bool inside);

    DeclarativeUI::SmartComponent* mWatched;
    Helper mHelper;
    bool mReportedState = false;
    bool mCurrentState = false;
    std::optional<juce::MouseEvent> mLastEvent;
};

namespace DeclarativeUI {

// A SmartComponent that is its own mouse group, reporting through the
// signals "MouseEnterVoid" and "MouseExitVoid" (skin element
// "smartcomponentmousegroup").
class SmartComponentMouseGroup : public SmartComponent, public MouseEnterGroup {
  public:
    explicit SmartComponentMouseGroup(const std::string& name);
    ~SmartComponentMouseGroup() override;

    void MouseEnteredGroup(const juce::MouseEvent& event) override;
    void MouseExitedGroup(const juce::MouseEvent& event) override;

  private:
    Signal<void()> mMouseEnterSignal;
    Signal<void()> mMouseExitSignal;
};

// A SmartComponent that paints itself over its children instead of under
// them (skin element "smartcomponentover"; base of file drop targets).
class SmartComponentOver : public SmartComponent {
  public:
    explicit SmartComponentOver(const std::string& name) : SmartComponent(name) {}

    void PaintComponent(juce::Graphics& g) override {}
    void PaintOverChildren(juce::Graphics& g) override;
};

} // namespace DeclarativeUI

} // namespace Norvane::JuceNorvaneLib
