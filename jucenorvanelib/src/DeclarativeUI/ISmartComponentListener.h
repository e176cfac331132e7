#pragma once
// What follows SmartComponents: layouts, animators, dispatchers, managers,
// tooltip managers, the skin editor's mover and container widgets. A listener
// registers on any number of components (SmartComponent::AddListener); every
// notification names the component it comes from and carries the mouse event
// relative to that component. A listener may refuse a visibility change.
//
// Lifetime: the listener carries the life token of the interface. A component
// calls a listener only while its token lives, and a listener that is
// destroyed leaves every component it still listens to. Derived listeners end
// their life (EndLife()) first in their destructor.
//
// Message thread only.
#include "DeclarativeUI/LifeToken.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

class SmartComponent;

class ISmartComponentListener : public virtual LifeTokenOwner {
  public:
    explicit ISmartComponentListener(std::string name) : mListenerName(std::move(name)) {}
    ISmartComponentListener(const ISmartComponentListener&) = delete;
    ISmartComponentListener& operator=(const ISmartComponentListener&) = delete;
    virtual ~ISmartComponentListener();

    std::string GetName() const { return mListenerName; }

    // A release (or, for components that report clicks on press, a press).
    virtual void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) = 0;
    virtual void onSmartComponentDoubleClicked(SmartComponent* component, const juce::MouseEvent& event) {}
    virtual void onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent& event) {}
    virtual void onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent& event) {}
    virtual void onSmartComponentMouseDown(SmartComponent* component, const juce::MouseEvent& event) {}
    virtual void onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent& event) {}
    virtual void onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event) {}
    virtual void onSmartComponentMouseMove(SmartComponent* component, const juce::MouseEvent& event) {}
    // A toggle button whose toggle state was set.
    virtual void onSmartComponentToggled(SmartComponent* button) {}
    // A text box whose committed text changed.
    virtual void onSmartComponentTextChanged(SmartComponent* textBox) {}
    // A text box: validated is true when the text was validated, false when an
    // edit was abandoned and the previous text restored.
    virtual void onSmartComponentTextValidated(SmartComponent* textBox, bool validated) {}
    // After the component's children were re-placed.
    virtual void onSmartComponentResized(SmartComponent* component) {}
    virtual void onSmartComponentMoved(SmartComponent* component) {}
    // Asked before a visibility change; every listener is asked and the change
    // happens only when all of them return true.
    virtual bool onSmartComponentVisibilityChanging(SmartComponent* component, bool visible) { return true; }
    // After the change; also sent for every visible descendant of its child list.
    virtual void onSmartComponentVisibilityChanged(SmartComponent* component, bool showing) {}
    // First thing in the component's destructor.
    virtual void onSmartComponentDeleted(SmartComponent* component) {}
    // Sent by the UI builder to its actions once every component exists.
    virtual void InitAfterAllGUILoaded() {}

  private:
    friend class SmartComponent;

    // Bookkeeping of SmartComponent::AddListener / RemoveListener.
    void Joined(SmartComponent* component);
    void Left(const SmartComponent* component);

    std::string mListenerName;
    // The components this listener is registered on.
    std::vector<WatchedPointer<SmartComponent>> mComponents;
};

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
