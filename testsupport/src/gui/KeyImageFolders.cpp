/*
 * Draws the keys of a piano keyboard and saves them as PNG files, one sub-folder per key.
 * WriteKeyImageFolder walks the notes of a layout and takes from KeyImageGeometry the left edge
 * that goes into each file name. DrawKeyImage uses the same geometry for widths and notches, so
 * names and pictures agree. Nothing is kept between calls.
 */
#include "KeyImageFolders.h"

#include "ImageProbes.h"

#include <filesystem>
#include <fstream>

namespace Norvane::Test {

namespace {

bool IsBlack(int note)
{
    // The second modulo brings negative notes into 0 to 11: -11 % 12 is -11, plus 12 gives 1, a
    // black key.
    const int pitch = ((note % 12) + 12) % 12;
    return pitch == 1 || pitch == 3 || pitch == 6 || pitch == 8 || pitch == 10;
}

} // namespace

KeyImageGeometry::KeyImageGeometry(const KeyImageLayout& layout)
    : mFirstNote(layout.mFirstNote), mWhiteWidth(layout.mWhiteWidth), mHeight(layout.mHeight)
{
}

// Counts the white keys from the first note up to this one. A black key is centred on the boundary
// it straddles: with first note 60 and pitch 24, note 61 has one white key before it, so 24 - 14 /
// 2 = 17.
int KeyImageGeometry::Left(int note) const
{
    int whites = 0;
    for (int n = mFirstNote; n < note; ++n)
        if (!IsBlack(n))
            ++whites;
    const int x = whites * mWhiteWidth;
    return IsBlack(note) ? x - BlackWidth() / 2 : x;
}

int KeyImageGeometry::Width(int note) const
{
    return IsBlack(note) ? BlackWidth() : mWhiteWidth - 1;
}

juce::Image DrawKeyImage(const KeyImageLayout& layout, int note, int position, bool lower)
{
    const KeyImageGeometry geometry(layout);
    // Position minus one is a set of three bits: position 6 gives 5, so the key and the previous
    // white key are pressed and the black key below is not. A black key uses the first bit only.
    const int index = position - 1;
    const bool pressed = (index & 1) != 0;
    const bool blackBelowPressed = (index & 2) != 0;
    const bool previousWhitePressed = (index & 4) != 0;
    const int width = geometry.Width(note);
    const int height = layout.mHeight;
    const int band = geometry.BlackHeight();
    // The upper part reaches 2 rows into the lower one, so that no seam shows once scaled.
    const int upperHeight = band + 2;
    juce::Image image(juce::Image::ARGB, width, IsBlack(note) || lower ? height : upperHeight, true,
                      juce::SoftwareImageType());
    juce::Graphics g(image);
    if (IsBlack(note)) {
        // The playable top band; the rest stays transparent.
        g.setColour(juce::Colour(pressed ? KeyImageColours::kBlackDown : KeyImageColours::kBlackUp));
        g.fillRect(0, 0, width, band);
        g.setColour(juce::Colours::black);
        g.drawRect(0, 0, width, band, 1);
        return image;
    }
    const int notch = geometry.BlackWidth() / 2;
    // The layout's first and last keys get no notch on their outer side, because no black key is
    // drawn there to fill it.
    const bool blackLeft = note > layout.mFirstNote && IsBlack(note - 1);
    const bool blackRight = note + 1 < layout.mFirstNote + layout.mKeyCount && IsBlack(note + 1);
    const juce::Colour face(pressed ? KeyImageColours::kWhiteDown : KeyImageColours::kWhiteUp);
    const juce::Colour shade(KeyImageColours::kShade);
    const int left = blackLeft ? notch : 0;
    const int right = blackRight ? notch : 0;
    if (lower) {
        // Opaque a few rows into the upper part too (clear of the black keys),
        // so that the two parts overlap and no seam shows once scaled.
        const int overlap = band - 6;
        g.setColour(face);
        g.fillRect(left, overlap, width - left - right, band - overlap);
        g.fillRect(0, band, width, height - band);
        g.setColour(juce::Colour(KeyImageColours::kEdge));
        g.fillRect(0, height - (pressed ? 2 : 4), width, pressed ? 2 : 4);
        if (previousWhitePressed) {
            g.setColour(shade);
            // With a black key on the left, the notch above the band is transparent, so the shade
            // must start below it.
            const int top = blackLeft ? band : overlap;
            g.fillRect(0, top, 3, height - top - (pressed ? 2 : 4));
        }
        return image;
    }
    g.setColour(face);
    g.fillRect(left, 0, width - left - right, band);
    g.fillRect(0, band, width, upperHeight - band);
    g.setColour(shade);
    // Beside a black key the previous white key does not touch this one in the top band, so its
    // shade is left to the lower picture.
    if (previousWhitePressed && !blackLeft)
        g.fillRect(0, 0, 3, upperHeight);
    if (blackBelowPressed)
        g.fillRect(left, 0, 3, band);
    return image;
}

std::string WriteKeyImageFolder(const std::string& folder, const KeyImageLayout& layout)
{
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    std::ofstream(fs::path(folder) / "info.txt") << "eight-position key pictures\n";
    const KeyImageGeometry geometry(layout);
    for (int note = layout.mFirstNote; note < layout.mFirstNote + layout.mKeyCount; ++note) {
        const fs::path keyFolder = fs::path(folder) / ("key_" + std::to_string(note));
        fs::create_directories(keyFolder);
        const std::string x = std::to_string(geometry.Left(note));
        // Neighbours do not change a black key's look, so up and down are enough.
        const int positions = IsBlack(note) ? 2 : 8;
        for (int position = 1; position <= positions; ++position) {
            const std::string stem = "pos_" + std::to_string(position) + "_x_" + x + ".png";
            WritePng(DrawKeyImage(layout, note, position, false), (keyFolder / stem).string());
            if (!IsBlack(note) && layout.mLowerParts)
                WritePng(DrawKeyImage(layout, note, position, true), (keyFolder / ("lower_" + stem)).string());
        }
    }
    return folder;
}

} // namespace Norvane::Test
