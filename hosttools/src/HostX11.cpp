/*
 * Sets up Xlib for the process and gives a test host a bare window on a connection of its own.
 * HostWindow::Open calls PrepareX11 itself, while TransientForOf and FocusWindow do not, and each
 * of these two opens a short-lived connection per call. The errors ReportError receives go into
 * one process-wide counter.
 */
#include "HostX11.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cstdio>

namespace PvHost {

namespace {

std::atomic<int> gErrors{0};
bool gKeepXlibHandler = false;

int ReportError(Display*, XErrorEvent* event)
{
    // Every error is counted, but only the first eight are printed.
    if (gErrors.fetch_add(1) < 8)
        std::fprintf(stderr, "X error %d (request %d.%d) ignored\n", event->error_code, event->request_code,
                     event->minor_code);
    return 0;
}

} // namespace

void PrepareX11()
{
    // The initialiser runs once even with several threads, and gKeepXlibHandler is read only then.
    static const bool ready = [] {
        XInitThreads();
        if (!gKeepXlibHandler)
            XSetErrorHandler(ReportError);
        return true;
    }();
    (void)ready;
}

void KeepXlibErrorHandler()
{
    gKeepXlibHandler = true;
}

unsigned long TransientForOf(unsigned long window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    Window owner = 0;
    if (!XGetTransientForHint(display, window, &owner))
        owner = 0;
    XCloseDisplay(display);
    return owner;
}

void FocusWindow(unsigned long window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    // Waits for the server, so an error from the request is reported before the return.
    XSync(display, False);
    XCloseDisplay(display);
}

bool HostWindow::Open(int x, int y, int width, int height)
{
    PrepareX11();
    Close();
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const int screen = DefaultScreen(display);
    // X rejects a window of zero width or height, hence the minimum of 1.
    const Window window = XCreateSimpleWindow(
        display, RootWindow(display, screen), x, y, static_cast<unsigned>(width > 0 ? width : 1),
        static_cast<unsigned>(height > 0 ? height : 1), 0, BlackPixel(display, screen), BlackPixel(display, screen));
    XSelectInput(display, window, StructureNotifyMask | ExposureMask);
    XMapWindow(display, window);
    // The window must exist on the server before its id is used from another connection.
    XSync(display, False);
    mDisplay = display;
    mWindow = window;
    return true;
}

void HostWindow::Resize(int width, int height)
{
    if (!mDisplay || width <= 0 || height <= 0)
        return;
    XResizeWindow(static_cast<Display*>(mDisplay), mWindow, static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
    XFlush(static_cast<Display*>(mDisplay));
}

void HostWindow::Pump()
{
    auto* display = static_cast<Display*>(mDisplay);
    if (!display)
        return;
    while (XPending(display) > 0) {
        // Events are dropped; taking them off keeps the queue from growing.
        XEvent event;
        XNextEvent(display, &event);
    }
}

void HostWindow::Close()
{
    auto* display = static_cast<Display*>(mDisplay);
    if (!display)
        return;
    XDestroyWindow(display, mWindow);
    XCloseDisplay(display);
    mDisplay = nullptr;
    mWindow = 0;
}

int X11ErrorCount()
{
    return gErrors.load();
}

} // namespace PvHost
