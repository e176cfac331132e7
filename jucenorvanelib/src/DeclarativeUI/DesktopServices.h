#pragma once
// What the interface asks of the desktop, in one place: the metrics of the
// display a window stands on, the steady clock of its timed behaviours, the
// opening of web links and the user's desktop folder. Each has a seam for
// tests (a fixed clock, a recorder of opened links, a folder of the test's
// own); the product uses the defaults.
//
// Message thread only.
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <string>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

// The display under a point, as the interface sizes itself against it.
struct WindowMetrics {
    // The display's area without task bars and docks, in logical pixels.
    juce::Rectangle<int> mUserArea;
    // Physical pixels per logical pixel.
    double mScale = 1.0;
    // What the window frame takes around a hosted view: the padded border on
    // each side and the height of a caption button. X11 window managers draw
    // their frames outside the client area, so both are 0 here.
    int mPaddedBorder = 0;
    int mCaptionButtonHeight = 0;
};

// The metrics of the display that contains the point (screen coordinates),
// or of the main display when none does. Nothing else in the interface asks
// the window system for sizes of displays or frames.
WindowMetrics GetWindowMetrics(juce::Point<int> screenPoint);

// Milliseconds of a steady clock; the timed behaviours of the interface read
// their deadlines from it.
int64_t SteadyMilliseconds();
// Replaces the clock (an empty function restores the system's).
void SetSteadyClock(std::function<int64_t()> clock);

// Opens the link in the user's browser; false when it could not be handed over.
bool OpenUrl(const juce::URL& url);
// Replaces the opener (an empty function restores the browser).
void SetUrlOpener(std::function<bool(const juce::URL&)> opener);

// The user's desktop folder as the platform layer reports it, without
// trailing separator; empty when there is none.
std::string UserDesktopFolder();
// Replaces the folder (an empty function restores the platform's).
void SetDesktopFolderProvider(std::function<std::string()> provider);

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
