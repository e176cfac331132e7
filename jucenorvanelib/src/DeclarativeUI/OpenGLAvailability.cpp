// The X11 headers stay in this file: their macros clash with the interface's names.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "DeclarativeUI/OpenGLAvailability.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <GL/glx.h>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

bool IsOpenGLAvailable()
{
    ::Display* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (!display)
        return false;
    int errorBase = 0;
    int eventBase = 0;
    if (!glXQueryExtension(display, &errorBase, &eventBase))
        return false;
    int count = 0;
    const int attributes[] = {GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DOUBLEBUFFER, True, None};
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
    if (configs)
        XFree(configs);
    return count > 0;
}

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
