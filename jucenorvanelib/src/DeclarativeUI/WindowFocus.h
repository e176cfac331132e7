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

// Component took the keyboard focus by a click, or a menu of the interface
// opens over it. A window manager that focuses windows on a click may give
// the window around the interface's (the host's) the focus after that click,
// and the framework closes a menu, and a field its caret, as soon as the
// focus leaves the interface's windows: for a moment, such a loss is taken
// back (see KeepHeldFocus; the focus is also looked at every few milliseconds
// meanwhile, for a loss the framework missed), and one that came before is
// taken back at once.
void HoldFocusAMoment(juce::Component& component);

// Called by the root of the interface's window as soon as a component in it
// loses the keyboard focus (before a menu looks at the focus again): when a
// component of root took the focus by a click, or had a menu opened over it,
// a moment ago and the focus went to the window around root's, root's window
// takes it back; true when it did.
bool KeepHeldFocus(const juce::Component& root);

// Forgets the target (a field closed, the focus left on purpose) when it is component.
void ReleaseKeyTarget(const juce::Component& component);

// Offers the key to the target under root, then to its parents up to root,
// as the window system's own key would go; true when one of them took it.
bool DeliverKeyToTarget(juce::Component& root, const juce::KeyPress& key);

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
