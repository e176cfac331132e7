// The X11 headers stay in this file: their macros clash with the interface's names.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "DeclarativeUI/WindowSystem.h"

#include "CLog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdlib>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

namespace {

// Every atom the framework's window code looks up "only if it exists".
constexpr const char* kWindowManagerAtoms[] = {
    "WM_PROTOCOLS",          "WM_TAKE_FOCUS",           "WM_DELETE_WINDOW",
    "_NET_WM_PING",          "WM_CHANGE_STATE",         "WM_STATE",
    "_NET_WM_WINDOW_TYPE",   "_NET_WM_STATE",           "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS",   "_NET_WORKAREA",
    "_MOTIF_WM_HINTS",       "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", "_NET_WM_ALLOWED_ACTIONS",
    "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_FULLSCREEN", "_NET_WM_ACTION_MINIMIZE",
    "_NET_WM_ACTION_CLOSE",  "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE"};

std::atomic<::Display*> gOurDisplay{nullptr};
std::atomic<XErrorHandler> gPreviousHandler{nullptr};
std::atomic<int> gErrors{0};

int HandleError(::Display* display, XErrorEvent* event)
{
    if (display && display == gOurDisplay.load()) {
        // Logged, never fatal: the window concerned goes on without what the
        // failed request asked for.
        if (gErrors.fetch_add(1) < 16)
            NV_LOG("gui", kLogWarning, "X error ", static_cast<int>(event->error_code), " on request ",
                   static_cast<int>(event->request_code), ".", static_cast<int>(event->minor_code), " ignored");
        return 0;
    }
    if (XErrorHandler previous = gPreviousHandler.load())
        return previous(display, event);
    return 0;
}

// Lives from the framework's display being opened to the framework's shut
// down (deleted before the window system, which was made before it), and puts
// the program's handler back then: the handler must not outlive this library.
class ErrorRoute : public juce::DeletedAtShutdown {
  public:
    explicit ErrorRoute(::Display* display)
    {
        gOurDisplay = display;
        gPreviousHandler = juce::X11Symbols::getInstance()->xSetErrorHandler(HandleError);
        sInstance = this;
    }
    ~ErrorRoute() override
    {
        if (juce::X11Symbols* x = juce::X11Symbols::getInstance()) {
            const XErrorHandler current = x->xSetErrorHandler(gPreviousHandler.load());
            // A handler installed after ours stays (it may call ours no more
            // than any stale pointer it keeps).
            if (current != HandleError)
                x->xSetErrorHandler(current);
        }
        gOurDisplay = nullptr;
        sInstance = nullptr;
    }
    static ErrorRoute* sInstance;
};

ErrorRoute* ErrorRoute::sInstance = nullptr;

} // namespace

void PrepareWindowSystem()
{
    if (ErrorRoute::sInstance)
        return;
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return;
    juce::X11Symbols* x = juce::X11Symbols::getInstance();
    if (!x->loadAllSymbols())
        return;
    // A connection of our own interns the atoms and stays open until the
    // framework's is open: a server whose last client leaves forgets them.
    ::Display* own = x->xOpenDisplay(name);
    if (!own) {
        NV_LOG("gui", kLogWarning, "cannot open the X display ", name);
        return;
    }
    if (juce::XWindowSystem::getInstanceWithoutCreating())
        NV_LOG("gui", kLogWarning, "the window system was opened before its atoms were interned");
    for (const char* atom : kWindowManagerAtoms)
        x->xInternAtom(own, atom, False);
    x->xSync(own, False);
    ::Display* display = juce::XWindowSystem::getInstance()->getDisplay();
    x->xCloseDisplay(own);
    if (display)
        new ErrorRoute(display);
}

int WindowSystemErrorCount()
{
    return gErrors.load();
}

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
