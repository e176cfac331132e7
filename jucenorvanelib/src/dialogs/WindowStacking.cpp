// The X11 headers stay in this file: their macros clash with the interface's names.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "dialogs/WindowStacking.h"

namespace Norvane::JuceNorvaneLib {

namespace {

::Display* DisplayOfWindows()
{
    // A window system that does not exist yet is not started just for a question; the null display
    // then makes each function below take its fallback.
    juce::XWindowSystem* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    return windows ? windows->getDisplay() : nullptr;
}

} // namespace

unsigned long TopLevelWindowOf(const juce::Component& component)
{
    const juce::ComponentPeer* peer = component.getPeer();
    ::Display* display = DisplayOfWindows();
    if (!peer || !display)
        return 0;
    // Held for the whole climb, so no other thread uses the connection between two of its queries.
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    juce::X11Symbols* x = juce::X11Symbols::getInstance();
    // True asks for the atom only if it already exists: None means no program has named it on this
    // display, and the property test is skipped at each level.
    const ::Atom wmState = x->xInternAtom(display, "WM_STATE", True);
    ::Window at = reinterpret_cast<::Window>(peer->getNativeHandle());
    ::Window below = 0;
    ::Window client = 0;
    // Up from the component's window to the root: the highest window there
    // that the window manager manages (it carries WM_STATE), else the last
    // one below the root (no window manager, or one that never marked it).
    for (int depth = 0; depth < 64 && at != 0; ++depth) {
        if (wmState != None) {
            ::Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            // A length of 0 fetches no content, because the type alone answers the question: it
            // stays None on a window without the property.
            if (x->xGetWindowProperty(display, at, wmState, 0, 0, False, AnyPropertyType, &type, &format, &count,
                                      &after, &data) == Success &&
                type != None)
                client = at;
            // Xlib may allocate a buffer even for an empty result, so it is freed whether or not
            // the property was found.
            if (data)
                x->xFree(data);
        }
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int childCount = 0;
        if (!x->xQueryTree(display, at, &root, &parent, &children, &childCount))
            return 0;
        if (children)
            x->xFree(children);
        // With a view V in a client C in a frame F below the root, the climb visits V, C and F. If
        // C carries WM_STATE, C is returned; if none does, F is.
        below = at;
        if (parent == root || parent == 0)
            break;
        at = parent;
    }
    return client != 0 ? client : below;
}

juce::Rectangle<int> ScreenBoundsOf(const juce::Component& component)
{
    juce::ComponentPeer* peer = component.getPeer();
    ::Display* display = DisplayOfWindows();
    if (!peer || !display)
        return component.getScreenBounds();
    int x = 0, y = 0;
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols* symbols = juce::X11Symbols::getInstance();
        ::Window child = 0;
        const ::Window root = symbols->xRootWindow(display, symbols->xDefaultScreen(display));
        if (!symbols->xTranslateCoordinates(display, reinterpret_cast<::Window>(peer->getNativeHandle()), root, 0, 0,
                                            &x, &y, &child))
            return component.getScreenBounds();
    }
    // The window system answers in physical pixels, while JUCE works in logical ones: x = 300 at
    // scale 2 becomes 150. A scale of zero or less counts as 1.
    const double scale = peer->getPlatformScaleFactor() > 0.0 ? peer->getPlatformScaleFactor() : 1.0;
    const juce::Point<int> origin(juce::roundToInt(x / scale), juce::roundToInt(y / scale));
    // The component may be a child somewhere inside the peer's component. This offset is already
    // in logical units, so it is added after the division.
    const juce::Point<int> within = peer->getComponent().getLocalPoint(&component, juce::Point<int>());
    return {origin.x + within.x, origin.y + within.y, component.getWidth(), component.getHeight()};
}

bool MakeTransientFor(juce::Component& window, const juce::Component& owner)
{
    const juce::ComponentPeer* peer = window.getPeer();
    ::Display* display = DisplayOfWindows();
    const ::Window top = static_cast<::Window>(TopLevelWindowOf(owner));
    if (!peer || !display || top == 0)
        return false;
    const auto own = reinterpret_cast<::Window>(peer->getNativeHandle());
    // A window cannot be kept above itself, which would be asked for if the owner lives in the
    // same top-level window.
    if (own == top)
        return false;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    juce::X11Symbols* x = juce::X11Symbols::getInstance();
    // Xlib reads 32-bit format data as an array of longs, so the address of the unsigned long id
    // can be passed as it is.
    x->xChangeProperty(display, own, XA_WM_TRANSIENT_FOR, XA_WINDOW, 32, PropModeReplace,
                       reinterpret_cast<const unsigned char*>(&top), 1);
    // Xlib buffers requests; without the flush the hint could wait until some later call sends it.
    x->xFlush(display);
    return true;
}

} // namespace Norvane::JuceNorvaneLib
