#include "DraggingHandCursor.h"

namespace Norvane::JuceNorvaneLib {

namespace {

// A fist seen from the back: four knuckles over a rounded palm, black
// outline on white so that it reads on light and dark skins alike.
juce::Image DrawClosedHand(int size)
{
    juce::Image image(juce::Image::ARGB, size, size, true);
    juce::Graphics g(image);
    const float u = static_cast<float>(size) / 16.0f;
    juce::Path hand;
    hand.addRoundedRectangle(3.5f * u, 6.0f * u, 9.5f * u, 8.0f * u, 2.5f * u);
    for (int finger = 0; finger < 4; ++finger)
        hand.addRoundedRectangle((3.5f + 2.4f * static_cast<float>(finger)) * u, 3.5f * u, 2.3f * u, 5.0f * u, 1.1f * u);
    hand.addRoundedRectangle(1.5f * u, 8.0f * u, 3.5f * u, 2.5f * u, 1.2f * u); // thumb
    g.setColour(juce::Colours::white);
    g.fillPath(hand);
    g.setColour(juce::Colours::black);
    g.strokePath(hand, juce::PathStrokeType(std::max(1.0f, 0.8f * u)));
    return image;
}

} // namespace

juce::MouseCursor DraggingHandCursor()
{
    constexpr int kSize = 16;
    return juce::MouseCursor(juce::ScaledImage(DrawClosedHand(2 * kSize), 2.0), juce::Point<int>(kSize / 2, kSize / 2));
}

} // namespace Norvane::JuceNorvaneLib
