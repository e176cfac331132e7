#pragma once
// Whether the display can give the interface an OpenGL context at all. JUCE
// expects a frame-buffer configuration it can render to and does not survive
// its absence, so the view asks before it makes a context.
//
// Message thread.

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

// The window system offers OpenGL rendering (on X11: the GLX extension).
bool IsOpenGLAvailable();

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
