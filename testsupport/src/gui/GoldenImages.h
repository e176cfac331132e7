#pragma once
// Golden pictures: a snapshot compared with a PNG kept beside the tests
// (PV_GOLDEN_DIR, set per test program). Text looks different in every font,
// so a picture with text is compared only when it was drawn with the
// product's own fonts (the families the bundle ships, "Norvane ..."): the
// caller names the fonts it drew with. Pixels may differ by the tolerance in
// every channel, and up to maxDiffering pixels may differ more (antialiasing
// of another rasteriser version).
//
// Without a golden picture, or on a mismatch, the snapshot goes to the
// snapshots folder as <name>.png (with <name>_diff.png showing the pixels
// that differ in red); adopt it by copying it into the golden folder.
#include "ImageProbes.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <filesystem>
#include <initializer_list>
#include <string>

namespace Norvane::Test {

#if defined(PV_GOLDEN_DIR) && defined(PV_TEST_BINARY_DIR)
inline ::testing::AssertionResult MatchesGolden(const juce::Image& image, const std::string& name,
                                                std::initializer_list<juce::Font> fonts, int tolerance = 24,
                                                int maxDiffering = 0)
{
    for (const juce::Font& font : fonts)
        if (!font.getTypefaceName().startsWith("Norvane"))
            return ::testing::AssertionFailure()
                   << "golden compares need the product's fonts, not " << font.getTypefaceName();
    const std::string snapshot = WriteSnapshot(image, name);
    const std::filesystem::path golden = std::filesystem::path(PV_GOLDEN_DIR) / (name + ".png");
    const juce::Image expected = juce::ImageFileFormat::loadFrom(juce::File(golden.string()));
    if (!expected.isValid())
        return ::testing::AssertionFailure() << "no golden picture " << golden << "; the snapshot is " << snapshot;
    if (expected.getBounds() != image.getBounds())
        return ::testing::AssertionFailure() << "size " << image.getWidth() << "x" << image.getHeight()
                                             << " instead of " << expected.getWidth() << "x" << expected.getHeight();
    juce::Image diff = BlankImage(image.getWidth(), image.getHeight(), juce::Colours::black);
    int differing = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (!Near(image.getPixelAt(x, y), expected.getPixelAt(x, y), tolerance)) {
                ++differing;
                diff.setPixelAt(x, y, juce::Colours::red);
            }
    if (differing <= maxDiffering)
        return ::testing::AssertionSuccess();
    WriteSnapshot(diff, name + "_diff");
    return ::testing::AssertionFailure() << differing << " pixels differ from " << golden << " (at most "
                                         << maxDiffering << " may); the snapshot is " << snapshot;
}
#endif

} // namespace Norvane::Test
