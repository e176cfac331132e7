#pragma once
// The screen's pixels as the X server holds them: what a user sees of the
// windows on the display, for tests that check what reached the screen.
#include <juce_graphics/juce_graphics.h>

namespace Norvane::Test {

// The area of the root window (screen coordinates), opaque; black where the
// display cannot be read.
juce::Image GrabScreen(juce::Rectangle<int> area);

} // namespace Norvane::Test
