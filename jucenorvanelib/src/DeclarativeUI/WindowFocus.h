#pragma once
// Keyboard focus of an interface whose window sits inside another program's
// window (a plug-in's view inside a host's). The host may keep or take back
// the window system's keyboard focus while a field of the interface shows its
// caret, and pass the keys on through the view instead: the interface then
// still knows which component the keys are for.
//
// Message thread only.
#include <juce_gui_basics/juce_gui_basics.h>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

// Whether the window of the component holds the window system's keyboard focus.
bool WindowHasKeyboardFocus(const juce::Component& component);

// Gives the component the keyboard focus and makes it the target of the keys
// a host passes on, also when its window does not hold the focus now.
void RequestKeyboardFocus(juce::Component& component);

// The component the keys typed into the interface under root are for: the
// one that had the keyboard focus last (or asked for it last), while it is
// showing inside root; null otherwise.
juce::Component* GetKeyTarget(const juce::Component& root);

// The window of the component lost the window system's focus: when the
// window that has it now belongs to the same top-level window (the host's
// window around the plug-in's, which some hosts and window managers give the
// focus after a click inside), the window takes the focus back, a few times
// per request at most; true when it did. A window of another program or
// another top-level window of the host keeps the focus.
bool ReclaimKeyboardFocus(juce::Component& component);

// Forgets the target (a field closed, the focus left on purpose) when it is component.
void ReleaseKeyTarget(const juce::Component& component);

// Offers the key to the target under root, then to its parents up to root,
// as the window system's own key would go; true when one of them took it.
bool DeliverKeyToTarget(juce::Component& root, const juce::KeyPress& key);

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
