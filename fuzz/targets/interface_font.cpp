// A font file of the "fonts/" resource folder, as the interface loads it when
// a skin names a font that is not installed, then used to lay out and draw a
// label.
#include "AFont.h"
#include "CException.h"
#include "FuzzSupport.h"
#include "Resources.h"

#include <boost/filesystem.hpp>
#include <juce_gui_basics/juce_gui_basics.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Norvane::Fuzz::Prepare();
    // Set up once and never shut down: the process ends with JUCE still up.
    static const bool gui = (juce::initialiseJuce_GUI(), true);
    (void)gui;
    static const bool folder = [] {
        boost::filesystem::create_directories(Norvane::Fuzz::ScratchFolder() + "fonts");
        Norvane::Resources::GetInstance().SetResourcesFolder(Norvane::Fuzz::ScratchFolder());
        return true;
    }();
    (void)folder;
    Norvane::Fuzz::WriteInput("fonts/fuzz.ttf", data, size);

    juce::Font font;
    try {
        font = Norvane::JuceNorvaneLib::AFont::GetInstance().LoadFont("fuzz.ttf").withHeight(14.0f);
    } catch (const Norvane::CException&) {
        return 0;
    }
    const juce::String text = juce::String::fromUTF8("Cutoff 12 dB \xc3\xa9\xe2\x99\xaf");
    font.getStringWidthFloat(text);
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText(font, text, 0.0f, 0.0f, 60.0f, 20.0f, juce::Justification::centred, 2);
    juce::Image canvas(juce::Image::ARGB, 64, 24, true);
    juce::Graphics g(canvas);
    g.setFont(font);
    g.drawText(text, canvas.getBounds(), juce::Justification::centredLeft);
    glyphs.draw(g);
    return 0;
}
