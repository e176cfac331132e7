#include "LookAndFeel/GuiFramework.h"

#include "LookAndFeel/ALookAndFeel.h"
#include "LookAndFeel/NorvaneImageManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Norvane::JuceNorvaneLib {

void StartGuiFramework()
{
    juce::Desktop::getInstance().setDefaultLookAndFeel(&ALookAndFeel::GetInstance());
}

void StopGuiFramework()
{
    // The desktop lets go first, so that its components repaint with JUCE's own look.
    if (ALookAndFeel::HasInstance() && juce::MessageManager::getInstanceWithoutCreating() &&
        &juce::Desktop::getInstance().getDefaultLookAndFeel() == &ALookAndFeel::GetInstance())
        juce::Desktop::getInstance().setDefaultLookAndFeel(nullptr);
    ALookAndFeel::DestroyInstance();
    NorvaneImageManager::DestroyInstance();
}

} // namespace Norvane::JuceNorvaneLib
