#pragma once
// Painting checks on juce::Image: software images to paint into, probes of
// pixels and of the bounds of what was painted, and PNG snapshots written
// beside the test program (its "snapshots" folder) to be looked at.
#include <juce_graphics/juce_graphics.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace Norvane::Test {

// A software ARGB image cleared to the colour (transparent by default).
inline juce::Image BlankImage(int width, int height, juce::Colour background = juce::Colours::transparentBlack)
{
    juce::Image image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    if (!background.isTransparent())
        image.clear(image.getBounds(), background);
    return image;
}

// Every channel within tolerance.
inline bool Near(juce::Colour a, juce::Colour b, int tolerance = 3)
{
    const auto close = [tolerance](int x, int y) { return std::abs(x - y) <= tolerance; };
    return close(a.getAlpha(), b.getAlpha()) && close(a.getRed(), b.getRed()) && close(a.getGreen(), b.getGreen()) &&
           close(a.getBlue(), b.getBlue());
}

// Pixels of the area that differ from the colour by more than the tolerance.
inline int CountDiffering(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 8)
{
    area = area.getIntersection(image.getBounds());
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += Near(image.getPixelAt(x, y), colour, tolerance) ? 0 : 1;
    return count;
}

// Bounds of the pixels that differ from the background: the ink of a text or
// the extent of a shape. Empty when nothing was painted.
inline juce::Rectangle<int> InkBounds(const juce::Image& image,
                                      juce::Colour background = juce::Colours::transparentBlack, int tolerance = 24)
{
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (!Near(image.getPixelAt(x, y), background, tolerance)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

// Writes the image as a PNG file, replacing what was there.
inline void WritePng(const juce::Image& image, const std::string& path)
{
    const juce::File file(juce::String::fromUTF8(path.c_str()));
    file.deleteFile();
    juce::FileOutputStream stream(file);
    if (stream.openedOk())
        juce::PNGImageFormat().writeImageToStream(image, stream);
}

#ifdef PV_TEST_BINARY_DIR
// Writes <test binary dir>/snapshots/<name>.png and returns its path.
inline std::string WriteSnapshot(const juce::Image& image, const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::path(PV_TEST_BINARY_DIR) / "snapshots";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / (name + ".png")).string();
    WritePng(image, path);
    return path;
}
#endif

} // namespace Norvane::Test
