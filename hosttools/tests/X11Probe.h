#pragma once
// The editor tests' own connection to the X server: screen pixels and input
// sent through the server (XTest), as a user's would arrive.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <vector>

namespace pvtest {

// The shipped main window at its default size, and where the editor tests put
// it: clear of the windows that the other test programs show on the same
// display, the whole window and the host's title bar above it inside the
// 1920 x 1080 screen.
inline constexpr int kEditorWidth = 1000;
inline constexpr int kEditorHeight = 684;
inline constexpr int kEditorX = 880;
inline constexpr int kEditorY = 350;

// The browser's probe colours in the main window: the screen behind its panels
// (between the result list and the information panel) and the margin of the
// filter column.
struct ProbePoint {
    int x, y;
    unsigned long rgb;
};
inline constexpr ProbePoint kScreenProbe{736, 344, 0x11161c};
inline constexpr ProbePoint kFilterPaneProbe{3, 344, 0x171e26};

// A connection of the test's own to the X server, closed with its owner.
class XConnection {
  public:
    XConnection() : mDisplay(XOpenDisplay(nullptr)) {}
    ~XConnection()
    {
        if (mDisplay)
            XCloseDisplay(mDisplay);
    }
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

  protected:
    Display* mDisplay;
};

// A connection of the test's own to the X server: screen grabs and input.
class XProbe : private pvtest::XConnection {
  public:
    bool IsOpen() const { return mDisplay != nullptr; }

    // The RGB of a screen pixel, or ~0 when it cannot be read.
    unsigned long Pixel(int x, int y) const
    {
        XImage* image = XGetImage(mDisplay, DefaultRootWindow(mDisplay), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return ~0ul;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }

    // The RGB of every pixel of a screen rectangle, row by row; empty when it cannot be read.
    std::vector<unsigned long> Grab(int x, int y, int w, int h) const
    {
        std::vector<unsigned long> pixels;
        XImage* image = XGetImage(mDisplay, DefaultRootWindow(mDisplay), x, y, static_cast<unsigned>(w),
                                  static_cast<unsigned>(h), AllPlanes, ZPixmap);
        if (!image)
            return pixels;
        pixels.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (int row = 0; row < h; ++row)
            for (int column = 0; column < w; ++column)
                pixels.push_back(XGetPixel(image, column, row) & 0xFFFFFF);
        XDestroyImage(image);
        return pixels;
    }

    // The pointer comes from a corner of the screen and the events are spaced
    // as a hand spaces them (the server holds each one back by its delay in
    // milliseconds): the window sees the pointer enter before the press, and a
    // click at the place of the one before is not taken for a double click.
    void Click(int x, int y) const
    {
        XTestFakeMotionEvent(mDisplay, -1, 0, 0, CurrentTime);
        XTestFakeMotionEvent(mDisplay, -1, x, y, 30);
        XTestFakeButtonEvent(mDisplay, 1, True, 50);
        XTestFakeButtonEvent(mDisplay, 1, False, 50);
        XTestFakeMotionEvent(mDisplay, -1, 0, 0, 30);
        XFlush(mDisplay);
    }
};

// The browser's probe colours at an editor whose top-left is at the screen point.
inline bool ShowsSkinAt(const XProbe& probe, int x, int y)
{
    for (const ProbePoint& point : {kScreenProbe, kFilterPaneProbe})
        if (probe.Pixel(x + point.x, y + point.y) != point.rgb)
            return false;
    return true;
}

} // namespace pvtest
