#pragma once
// Writes the picture folders of the eight-position keyboard, so that tests,
// the gallery and the benchmarks draw them at run time and no key picture is
// kept in the repository.
//
// The folder holds "info.txt" and one sub-folder "key_<note>" per key. A white
// key has eight upper pictures "pos_<i>_x_<left>.png" (the top band, notched
// where black keys stand) and, unless asked otherwise, eight lower pictures
// "lower_pos_<i>_x_<left>.png" (the whole height, transparent over the top
// band); a black key has "pos_1" (up) and "pos_2" (down). The eight positions
// draw the key's own state and the shade of a pressed neighbour: position
// i - 1 = pressed + 2 x (black key just below pressed) + 4 x (previous white
// key pressed).
//
// No test framework here: benchmarks use it too.
#include <juce_graphics/juce_graphics.h>

#include <string>

namespace Norvane::Test {

struct KeyImageLayout {
    int mFirstNote = 60;
    int mKeyCount = 12;
    // Pitch of the white keys (each drawn one pixel narrower) and the picture height.
    int mWhiteWidth = 24;
    int mHeight = 120;
    bool mLowerParts = true;
};

// The look of the pictures, for probes of painted keyboards.
struct KeyImageColours {
    static constexpr juce::uint32 kWhiteUp = 0xfff4f1ea;
    static constexpr juce::uint32 kWhiteDown = 0xffb9d4ea;
    static constexpr juce::uint32 kBlackUp = 0xff15171b;
    static constexpr juce::uint32 kBlackDown = 0xff4a4f58;
    static constexpr juce::uint32 kEdge = 0xff9a968e;
    // The shade a pressed neighbour casts, over the face colour.
    static constexpr juce::uint32 kShade = 0x60000000;
};

// Geometry of the pictures, in picture pixels.
struct KeyImageGeometry {
    explicit KeyImageGeometry(const KeyImageLayout& layout);
    int BlackWidth() const { return mWhiteWidth * 6 / 10; }
    int BlackHeight() const { return mHeight * 62 / 100; }
    // Left edge of the key's picture.
    int Left(int note) const;
    // Width of the key's picture.
    int Width(int note) const;

    int mFirstNote;
    int mWhiteWidth;
    int mHeight;
};

// Writes the folder (made as needed) for the layout; returns its path.
std::string WriteKeyImageFolder(const std::string& folder, const KeyImageLayout& layout);

// One picture of a key: upper or lower part of position (1 to 8).
juce::Image DrawKeyImage(const KeyImageLayout& layout, int note, int position, bool lower);

} // namespace Norvane::Test
