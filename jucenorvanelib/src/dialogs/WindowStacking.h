#pragma once
// Stacking of the interface's own windows (file choosers) above the window
// they are for. The interface's window may sit inside another program's
// window (a plug-in's view inside a host's editor window, which the host may
// keep above its other windows): a window of its own is kept above the
// top-level window that holds it, the one the window manager manages.
//
// Message thread only.
#include <juce_gui_basics/juce_gui_basics.h>

namespace Norvane::JuceNorvaneLib {

// The window system's id of the top-level window that holds the component's
// window (the window manager's client window when there is a window
// manager, else the window right below the root); 0 when the component has
// no window.
unsigned long TopLevelWindowOf(const juce::Component& component);

// Where the component is on the screen, asked of the window system: the
// framework learns where a window inside another program's window sits only
// from some of its events, and until then places it at that window's origin.
juce::Rectangle<int> ScreenBoundsOf(const juce::Component& component);

// Marks the window of `window` (a desktop component) as transient for the
// top-level window that holds `owner`'s window, so that the window manager
// keeps it above that one; true when it was marked.
bool MakeTransientFor(juce::Component& window, const juce::Component& owner);

} // namespace Norvane::JuceNorvaneLib
