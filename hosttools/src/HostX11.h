#pragma once
// The host's part of the process-wide Xlib set-up. The window systems of
// plug-ins (and the host's own JUCE copy, which is not a standalone
// application) install no X error handler: the host does, so an X error
// (an atom a bare X server without window manager lacks) is reported
// instead of ending the process. Called once, before the first window.
namespace PvHost {

void PrepareX11();
// X errors reported since the start.
int X11ErrorCount();

} // namespace PvHost
