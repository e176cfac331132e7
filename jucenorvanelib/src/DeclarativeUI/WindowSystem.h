#pragma once
// The window system as this library's windows need it inside any program.
//
// The framework's window code looks the window manager's atoms up without
// creating them, and on an X server where no window manager made them (a
// bare server on a render machine or a kiosk) it then sets window properties
// with atom 0: the server answers with an error, and a host that left Xlib's
// default error handler in place exits on it. The framework of a plug-in also
// installs no error handler of its own, since the process is not its program.
//
// Message thread only.

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

// Called before the first window of the interface is made (a view, the
// standalone program's window): interns the atoms the framework's window
// code needs, opens the framework's display, and routes X errors raised on
// that display to a handler that logs them, every other error to whatever
// handler the program had. Costs nothing once done; done again after the
// framework shut down and came back. Does nothing without an X display.
void PrepareWindowSystem();

// X errors the framework's display raised since the process started.
int WindowSystemErrorCount();

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
