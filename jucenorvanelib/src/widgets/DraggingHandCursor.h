#pragma once
// The closed-hand cursor shown over things that move with a drag (a ruler,
// an envelope's points, a key marker). The framework's own dragging-hand
// cursor is a GIF picture whose decoder reads before the start of its
// buffer; this one is drawn instead.
#include <juce_gui_basics/juce_gui_basics.h>

namespace Norvane::JuceNorvaneLib {

juce::MouseCursor DraggingHandCursor();

} // namespace Norvane::JuceNorvaneLib
