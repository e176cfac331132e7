#pragma once
// The two steps that bracket the interface's life in a process. The plug-in
// controller's registry of users calls StartGuiFramework when its first user
// registers and StopGuiFramework when its last one leaves.
//
// Message thread, with JUCE's GUI set up.

namespace Norvane::JuceNorvaneLib {

// Creates the look-and-feel and makes it the JUCE desktop's default.
void StartGuiFramework();
// Deletes the look-and-feel (and with it the named colours and the font
// store), then the image manager; a later start makes fresh ones from the
// built-in defaults.
void StopGuiFramework();

} // namespace Norvane::JuceNorvaneLib
