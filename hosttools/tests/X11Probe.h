#pragma once
// The editor tests' own connection to the X server: screen pixels and input
// sent through the server (XTest), as a user's would arrive.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <optional>
#include <string>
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
    // A press where the pointer already rests, as a hand clicks a button that
    // shows only while the pointer is over its row: coming from the corner
    // would take the hover away and give it back just before the press, and
    // a busy plug-in may not have shown the button again by then.
    void ClickResting(int x, int y) const
    {
        XTestFakeMotionEvent(mDisplay, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(mDisplay, 1, True, 50);
        XTestFakeButtonEvent(mDisplay, 1, False, 50);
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

// Keys sent through the X server on a connection of the test's own, spaced as
// typing is. Each call returns once the server has sent its keys on: the
// test's clicks go through another connection and come after them.
class XKeys : private XConnection {
  public:
    // A click into a toolkit's window gives that window the focus; this
    // does the same without a click: the focus goes to the deepest window
    // under the point that listens to keys. A drawing surface inside it (the
    // OpenGL child window of the plug-in's view) listens to none, and the
    // server drops the keys of a focus window nobody listens on.
    void FocusAt(int atX, int atY) const
    {
        XTestFakeMotionEvent(mDisplay, -1, atX, atY, 30);
        const Window root = DefaultRootWindow(mDisplay);
        Window from = root, child = 0, listening = 0;
        int x = atX, y = atY;
        while (XTranslateCoordinates(mDisplay, root, from, atX, atY, &x, &y, &child) && child) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(mDisplay, child, &attributes) && (attributes.all_event_masks & KeyPressMask))
                listening = child;
            from = child;
        }
        if (listening)
            XSetInputFocus(mDisplay, listening, RevertToParent, CurrentTime);
        XSync(mDisplay, False);
    }
    // The top-level window under the point takes the focus, as a host's
    // window around a plug-in's takes it back, and the pointer leaves for the
    // screen's corner: keys then reach only the window that holds the focus.
    void FocusTopLevelAt(int atX, int atY) const
    {
        const Window root = DefaultRootWindow(mDisplay);
        int x = atX, y = atY;
        Window top = 0;
        if (XTranslateCoordinates(mDisplay, root, root, atX, atY, &x, &y, &top) && top)
            XSetInputFocus(mDisplay, top, RevertToParent, CurrentTime);
        XTestFakeMotionEvent(mDisplay, -1, 0, 0, 30);
        XSync(mDisplay, False);
    }
    void Press(KeySym key, bool control = false) const
    {
        Send(key, control ? XK_Control_L : NoSymbol);
        XSync(mDisplay, False);
    }
    // Lower-case letters, digits and spaces.
    void Type(const std::string& text) const
    {
        for (const char c : text)
            Send(c == ' ' ? static_cast<KeySym>(XK_space) : static_cast<KeySym>(c), NoSymbol);
        XSync(mDisplay, False);
    }
    // Printable ASCII (paths with capitals, "/", "_", "."), with Shift where
    // the keyboard map puts the character on a shifted level.
    void TypeText(const std::string& text) const
    {
        for (const char c : text) {
            const KeySym sym = static_cast<KeySym>(static_cast<unsigned char>(c));
            const KeyCode code = XKeysymToKeycode(mDisplay, sym);
            if (code)
                Send(sym, XkbKeycodeToKeysym(mDisplay, code, 0, 0) != sym ? XK_Shift_L : NoSymbol);
        }
        XSync(mDisplay, False);
    }

  private:
    // The key, held with the modifier key unless that is NoSymbol.
    void Send(KeySym key, KeySym modifier) const
    {
        const KeyCode code = XKeysymToKeycode(mDisplay, key);
        const KeyCode held = modifier == NoSymbol ? 0 : XKeysymToKeycode(mDisplay, modifier);
        if (held)
            XTestFakeKeyEvent(mDisplay, held, True, 20);
        XTestFakeKeyEvent(mDisplay, code, True, 20);
        XTestFakeKeyEvent(mDisplay, code, False, 20);
        if (held)
            XTestFakeKeyEvent(mDisplay, held, False, 20);
    }
};

// A screen rectangle.
struct ScreenArea {
    int x = 0, y = 0, w = 0, h = 0;
};

// A mapped top-level window of the display whose title starts with the text
// (a dialog the plug-in opens as a window of its own).
inline std::optional<ScreenArea> FindWindowTitled(const std::string& prefix)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return std::nullopt;
    std::optional<ScreenArea> found;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = count; i-- > 0 && !found;) {
            XWindowAttributes attributes{};
            if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
                continue;
            XTextProperty name{};
            if (!XGetWMName(display, children[i], &name) || !name.value)
                continue;
            const std::string title(reinterpret_cast<const char*>(name.value), name.nitems);
            XFree(name.value);
            if (title.rfind(prefix, 0) == 0)
                found = ScreenArea{attributes.x, attributes.y, attributes.width, attributes.height};
        }
        if (children)
            XFree(children);
    }
    XCloseDisplay(display);
    return found;
}

// The mapped top-level windows that bypass the window manager: the popup
// menus open now (each menu and submenu is one such window).
inline int CountPopupWindows()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return -1;
    int popups = 0;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
                attributes.override_redirect)
                ++popups;
        }
        if (children)
            XFree(children);
    }
    XCloseDisplay(display);
    return popups;
}

} // namespace pvtest
