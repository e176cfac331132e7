#pragma once
// The skin developer's colour picker: a desktop window with JUCE's colour
// selector over a list of named colours. Backspace and Space step to the
// previous and next colour (wrapping); every change of the picked colour is
// stored in the current entry, written with the whole list to "color.txt" in
// the user's desktop folder and announced by the signal "ColorChanged".
//
// The builder's shared element "color_selector" creates and opens it; the
// close button only hides the window.
//
// Message thread only.
#include "DeclarativeUI/Signals.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

struct ColourEntry {
    uint32_t mColour = 0;
    std::string mName;
};

class ColorSelector : public juce::DocumentWindow, public DeclarativeUI::Signals, public juce::ChangeListener {
  public:
    static constexpr const char* kTitle = "Color Selector";
    static constexpr const char* kFileName = "color.txt";
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 200;

    ColorSelector();
    ~ColorSelector() override;

    void SetColours(std::vector<ColourEntry> colours);
    const std::vector<ColourEntry>& GetColours() const { return mColours; }
    int GetCurrentIndex() const { return mCurrentIndex; }
    // Shows the window with the picker, on the current colour.
    void Open();
    void ShowCurrentColour();

    // Backspace steps back, Space forward (wrapping); then the current colour
    // is shown. Nothing changes with an empty list or without either key.
    void StepWithKeys(bool backspaceDown, bool spaceDown);
    // The colour file's text: "name : argb" lines, argb in lower-case
    // hexadecimal without leading zeros.
    std::string ColourFileText() const;
    // Writes the colour file into the desktop folder; false (logged) when
    // there is no desktop folder or the file could not be written.
    bool WriteColourFile() const;

    juce::ColourSelector& GetPicker() { return mPicker; }

    bool keyStateChanged(bool isKeyDown) override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void closeButtonPressed() override;

  private:
    bool HasCurrent() const { return mCurrentIndex >= 0 && mCurrentIndex < static_cast<int>(mColours.size()); }

    juce::ColourSelector mPicker;
    std::vector<ColourEntry> mColours;
    int mCurrentIndex = -1;
    DeclarativeUI::Signal<void()> mColorChanged;
};

} // namespace Norvane::JuceNorvaneLib
