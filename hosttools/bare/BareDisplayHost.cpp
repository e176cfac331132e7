// A host on the X display $DISPLAY names that leaves Xlib's default error
// handler in place, so that any X error ends it, as it ends many hosts: it
// loads the bundle, opens the editor in a plain X window of its own, and
// waits until the window shows the interface.
//
//   plugin_bare_display_host <bundle.vst3>
//
// Prints "drew <n> colours" and exits 0 once the editor's window holds more
// than a few colours; exits 2 when it never does within the time, 1 when the
// bundle or the editor cannot be opened.
#include "HostX11.h"
#include "StrictHost.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

// The distinct colours of the window's pixels (a sparse grid of them).
size_t ColoursOf(Display* display, unsigned long window)
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.width < 16 || attributes.height < 16)
        return 0;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return 0;
    std::set<unsigned long> colours;
    for (int y = 0; y < attributes.height; y += 7)
        for (int x = 0; x < attributes.width; x += 7)
            colours.insert(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return colours.size();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <bundle.vst3>\n", argv[0]);
        return 1;
    }
    PvHost::KeepXlibErrorHandler();
    PvStrict::Options options;
    options.mAudioQueries = false;
    options.mProbeGuard = false;
    PvStrict::StrictHost host(options);
    std::string error;
    if (!host.Load(argv[1], error)) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!host.OpenEditor(0, 0)) {
        std::fprintf(stderr, "no editor\n");
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    size_t colours = 0;
    host.PumpUntil(
        [&] {
            colours = ColoursOf(display, host.EditorWindow());
            return colours > 8;
        },
        20000);
    XCloseDisplay(display);
    host.CloseEditor();
    host.Unload();
    std::printf("drew %zu colours\n", colours);
    return colours > 8 ? 0 : 2;
}
