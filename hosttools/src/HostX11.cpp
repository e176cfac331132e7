#include "HostX11.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>

namespace PvHost {

namespace {

std::atomic<int> gErrors{0};

int ReportError(Display*, XErrorEvent* event)
{
    if (gErrors.fetch_add(1) < 8)
        std::fprintf(stderr, "X error %d (request %d.%d) ignored\n", event->error_code, event->request_code,
                     event->minor_code);
    return 0;
}

} // namespace

void PrepareX11()
{
    static const bool ready = [] {
        XInitThreads();
        XSetErrorHandler(ReportError);
        return true;
    }();
    (void)ready;
}

int X11ErrorCount()
{
    return gErrors.load();
}

} // namespace PvHost
