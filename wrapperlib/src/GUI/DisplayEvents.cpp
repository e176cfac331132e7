// The X11 headers stay in this file: their macros clash with the interface's names.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "GUI/DisplayEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace Norvane::WrapperLib {

bool DispatchQueuedDisplayEvents()
{
    // No window system is made here: a processor-only instance has none.
    juce::XWindowSystem* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    if (!windows)
        return false;
    ::Display* display = windows->getDisplay();
    if (!display)
        return false;
    int queued = 0;
    int connection = -1;
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols* x = juce::X11Symbols::getInstance();
        queued = x->xEventsQueued(display, QueuedAlready);
        connection = x->xConnectionNumber(display);
    }
    if (queued <= 0)
        return false;
    // The framework's own input callback: it takes every queued event, then
    // what the socket holds.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(connection);
    return true;
}

} // namespace Norvane::WrapperLib
