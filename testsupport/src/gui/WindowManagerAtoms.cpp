/*
 * Creates a fixed set of X atoms on the server that DISPLAY names and holds the connection until
 * destruction, so the object has to exist before the code that looks the atoms up.
 */
#include "WindowManagerAtoms.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <initializer_list>

namespace Norvane::Test {

ScopedWindowManagerAtoms::ScopedWindowManagerAtoms()
{
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return;
    Display* display = XOpenDisplay(name);
    if (!display)
        return;
    // False lets the server create a missing atom, and XInternAtom waits for the reply, so the set
    // exists once the constructor returns.
    for (const char* atom : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                             "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                             "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS",
                             "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_RESIZE",
                             "_NET_WM_ACTION_FULLSCREEN", "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_CLOSE",
                             "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE_SKIP_TASKBAR",
                             "_NET_WM_STATE_ABOVE"})
        XInternAtom(display, atom, False);
    // Stays null after an early return, which leaves the destructor nothing to close.
    mConnection = display;
}

ScopedWindowManagerAtoms::~ScopedWindowManagerAtoms()
{
    if (mConnection)
        XCloseDisplay(static_cast<Display*>(mConnection));
}

} // namespace Norvane::Test
