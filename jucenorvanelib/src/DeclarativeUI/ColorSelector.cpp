/*
 * Lets a developer step through a list of named colours and edit each in a JUCE picker. Keys move
 * the current index and load that entry into the picker; the picker's change messages go the other
 * way, into the entry, then to the file and the signal. SetColours only fills the list, so Open or
 * ShowCurrentColour has to follow before the picker shows it.
 */
#include "DeclarativeUI/ColorSelector.h"

#include "DeclarativeUI/DesktopServices.h"

#include "CLog.h"
#include "PathTools.h"

#include <cstdio>

namespace Norvane::JuceNorvaneLib {

ColorSelector::ColorSelector()
    : juce::DocumentWindow(kTitle, juce::Colours::white, juce::DocumentWindow::allButtons, true)
{
    RegisterSignal<void()>("ColorChanged", &mColorChanged);
    mPicker.addChangeListener(this);
}

ColorSelector::~ColorSelector()
{
    EndLife();
    mPicker.removeChangeListener(this);
    // The picker is a member and is destroyed before the window base class, so the window must let
    // go of it here.
    clearContentComponent();
}

void ColorSelector::SetColours(std::vector<ColourEntry> colours)
{
    mColours = std::move(colours);
    // An empty list also gets index 0; HasCurrent then still answers false.
    mCurrentIndex = 0;
}

void ColorSelector::Open()
{
    mPicker.setSize(kWidth, kHeight * 2);
    // The window does not own the picker, and the false keeps it from taking the picker's size.
    setContentNonOwned(&mPicker, false);
    setResizable(true, true);
    setSize(kWidth, kHeight);
    setVisible(true);
    ShowCurrentColour();
}

void ColorSelector::ShowCurrentColour()
{
    if (!HasCurrent())
        return;
    const ColourEntry& entry = mColours[static_cast<size_t>(mCurrentIndex)];
    setName(juce::String(kTitle) + " : " + juce::String::fromUTF8(entry.mName.c_str()));
    // Showing a colour is not a change: nothing is written for it.
    mPicker.setCurrentColour(juce::Colour(entry.mColour), juce::dontSendNotification);
}

void ColorSelector::StepWithKeys(bool backspaceDown, bool spaceDown)
{
    if (mColours.empty() || (!backspaceDown && !spaceDown))
        return;
    const int count = static_cast<int>(mColours.size());
    // Backspace wins when both keys are down. With three colours, back from 0 gives 2 and forward
    // from 2 gives 0.
    if (backspaceDown)
        mCurrentIndex = mCurrentIndex <= 0 ? count - 1 : mCurrentIndex - 1;
    else
        mCurrentIndex = mCurrentIndex >= count - 1 ? 0 : mCurrentIndex + 1;
    ShowCurrentColour();
}

bool ColorSelector::keyStateChanged(bool)
{
    StepWithKeys(juce::KeyPress::isKeyCurrentlyDown(juce::KeyPress::backspaceKey),
                 juce::KeyPress::isKeyCurrentlyDown(juce::KeyPress::spaceKey));
    return true;
}

void ColorSelector::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (source != &mPicker)
        return;
    if (HasCurrent())
        mColours[static_cast<size_t>(mCurrentIndex)].mColour = mPicker.getCurrentColour().getARGB();
    // The file comes before the signal, so listeners are called after the write attempt; a failed
    // write does not hold the signal back.
    WriteColourFile();
    mColorChanged();
}

void ColorSelector::closeButtonPressed()
{
    setVisible(false);
}

std::string ColorSelector::ColourFileText() const
{
    std::string text;
    for (const ColourEntry& entry : mColours) {
        // A 32-bit value needs at most eight digits and the terminator, so it is not cut off.
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(entry.mColour));
        text += entry.mName + " : " + hex + "\n";
    }
    return text;
}

bool ColorSelector::WriteColourFile() const
{
    const std::string folder = DeclarativeUI::UserDesktopFolder();
    if (folder.empty()) {
        NV_LOG_LOC("gui", kLogWarning, "No desktop folder: the colours are not written to ", kFileName);
        return false;
    }
    const std::string path = folder + "/" + kFileName;
    std::string reason;
    if (!WriteFileReplacing(path, ColourFileText(), reason)) {
        NV_LOG_LOC("gui", kLogWarning, "Could not write the colours: ", reason);
        return false;
    }
    return true;
}

} // namespace Norvane::JuceNorvaneLib
