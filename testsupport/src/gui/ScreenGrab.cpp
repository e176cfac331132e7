/*
 * Copies a rectangle of the X root window into a JUCE software image, over a display connection
 * opened and closed within the call.
 */
#include "ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace Norvane::Test {

juce::Image GrabScreen(juce::Rectangle<int> area)
{
    // Cleared at creation, so both failure paths return a black image of the full size.
    juce::Image image(juce::Image::RGB, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
    Display* display = XOpenDisplay(std::getenv("DISPLAY"));
    if (!display)
        return image;
    XImage* grab =
        XGetImage(display, DefaultRootWindow(display), area.getX(), area.getY(), static_cast<unsigned>(area.getWidth()),
                  static_cast<unsigned>(area.getHeight()), AllPlanes, ZPixmap);
    if (grab) {
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x) {
                // Red is taken from bits 16 to 23, green from 8 to 15, blue from 0 to 7: 0x1abc9c
                // gives 26, 188, 156.
                const unsigned long pixel = XGetPixel(grab, x, y);
                image.setPixelAt(x, y,
                                 juce::Colour(static_cast<juce::uint8>((pixel >> 16) & 0xff),
                                              static_cast<juce::uint8>((pixel >> 8) & 0xff),
                                              static_cast<juce::uint8>(pixel & 0xff)));
            }
        // Frees the pixel data along with the XImage.
        XDestroyImage(grab);
    }
    XCloseDisplay(display);
    return image;
}

} // namespace Norvane::Test
