/*
 * Draws a slider as a flat track, centred in the component, whose filled part shows the value.
 * ReadViewAttributes leaves the track size as pixels or negative margins, and
 * UpdateAfterChildrenLoading must turn it into fractions before GetTrackBounds can give a usable
 * rectangle. The painting, thumb and repaint methods take their geometry from that rectangle, so
 * they follow later size changes together. Horizontal positions grow to the right; vertical ones
 * grow upwards, against the y axis.
 */
#include "widgets/sliders/SliderSkin.h"
#include "widgets/sliders/SliderViews.h"

#include "Params/XmlDocument.h"

#include <algorithm>
#include <cmath>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

void SoftBar::ReadViewAttributes(const XmlNode* node, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const XmlNode* style = SliderSkin::StyleOf(node, builder);
    const auto pixels = [&](const char* key) {
        return TruncateToInt(GetDoubleAttribute(key, node, style, 0.0, context.mNumericConstants, kNoMaximum));
    };
    // Stores one side in a form whose sign tells the kinds apart: inner-width 50 gives 50,
    // margin-width 20 gives -20. Zero stands for an absent attribute, so the field then keeps its
    // default of 1, the full size.
    const auto readSide = [&](const char* innerKey, const char* marginKey, const char* message, int line,
                              float& field) {
        const int inner = pixels(innerKey);
        const int margin = pixels(marginKey);
        if (inner != 0) {
            if (margin != 0)
                SliderSkin::ThrowViewError(message + getName().toStdString(), line);
            field = static_cast<float>(inner);
        } else if (margin != 0) {
            field = static_cast<float>(-margin);
        }
    };
    readSide("inner-width", "margin-width", "Can't have both inner-width and margin-width for slider ", 209,
             mInnerWidth);
    readSide("inner-height", "margin-height", "Can't have both inner-height and margin-height for slider ", 220,
             mInnerHeight);
    const XmlAttribute* bipolar = FindAttribute("bipolar", node, style);
    mBipolar = bipolar ? XmlTools::ReadBoolAttribute(bipolar, "bipolar", &context.mConstants) : false;
    const XmlAttribute* full = FindAttribute("full-position", node, style);
    mFullPosition = full ? XmlTools::ReadBoolAttribute(full, "full-position", &context.mConstants) : true;
}

void SoftBar::UpdateAfterChildrenLoading()
{
    ISlider::UpdateAfterChildrenLoading();
    // The two steps chain: a total margin of 20 on a width of 100 goes from -20 to 80, then to
    // 0.8. Values from 0 to 1 pass unchanged, so the default stays full size and a finished
    // fraction survives a second call. A size of 0 gives 1 for a pixel count instead of dividing
    // by zero.
    const auto toFraction = [](float& field, int size) {
        if (field < 0.0f)
            field = static_cast<float>(size) + field;
        if (field > 1.0f)
            field = size > 0 ? field / static_cast<float>(size) : 1.0f;
    };
    toFraction(mInnerWidth, getWidth());
    toFraction(mInnerHeight, getHeight());
}

juce::Rectangle<float> SoftBar::GetTrackBounds() const
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const float innerW = w * mInnerWidth;
    const float innerH = h * mInnerHeight;
    const float left = mInnerWidth == 1.0f ? 0.0f : (w - innerW) * 0.5f;
    const float top = mInnerHeight == 1.0f ? 0.0f : (h - innerH) * 0.5f;
    return {left, top, innerW, innerH};
}

void SoftBar::PaintComponent(juce::Graphics& g)
{
    float v = GetPaintedController().GetValue();
    if (mReverse)
        v = 1.0f - v;
    const juce::Rectangle<float> track = GetTrackBounds();
    const float left = track.getX();
    const float top = track.getY();
    const float innerW = track.getWidth();
    const float innerH = track.getHeight();
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());

    g.setColour(mBgColour);
    g.fillRect(track);

    // The gradient is transparent at the low end of the track and reaches the full foreground
    // colour at the current value, so its end point moves with v.
    if (mFgGradient) {
        if (mOrientation == 0)
            g.setGradientFill(juce::ColourGradient(mForegroundColour, left + innerW * v, top,
                                                   juce::Colours::transparentWhite, left, top, false));
        else
            g.setGradientFill(juce::ColourGradient(mForegroundColour, left, top + innerH - innerH * v,
                                                   juce::Colours::transparentWhite, left, top + innerH, false));
    } else {
        g.setColour(mForegroundColour);
    }
    // A bipolar bar grows from the centre: with a track 200 wide, v = 0.75 fills 50 pixels to its
    // right and v = 0.25 fills 50 to its left. The component's centre can serve because the track
    // is centred in it. Vertically, values above 0.5 fill upwards.
    juce::Rectangle<float> part;
    if (mOrientation == 0) {
        if (!mBipolar) {
            part = {left, top, innerW * v, innerH};
        } else {
            const float pw = std::abs(v - 0.5f) * innerW;
            part = {v > 0.5f ? w * 0.5f : w * 0.5f - pw, top, pw, innerH};
        }
    } else {
        if (!mBipolar) {
            const float ph = innerH * v;
            part = {left, top + innerH - ph, innerW, ph};
        } else {
            const float ph = std::abs(v - 0.5f) * innerH;
            part = {left, v > 0.5f ? h * 0.5f - ph : h * 0.5f, innerW, ph};
        }
    }
    g.fillRect(part);

    // Drawn after the fill, which would otherwise cover the border's inner edge.
    if (mBorder)
        DrawOutline(g, mBorderColour, GetOutlineThickness(), track);

    if (MidiAssignable* state = GetPaintedMidiAssignable(); state && state->PaintOverlay(g))
        g.fillRect(track);
}

void SoftBar::PaintValueRange(juce::Graphics& g, float start, float length, juce::Colour colour,
                              juce::Colour overlayColour)
{
    g.setColour(colour);
    // Makes the length positive so that a stays at or below b: start 0.7 with length -0.4 becomes
    // 0.3 with 0.4.
    if (length < 0.0f) {
        start += length;
        length = -length;
    }
    const juce::Rectangle<float> track = GetTrackBounds();
    const float innerW = track.getWidth();
    const float innerH = track.getHeight();
    juce::Rectangle<float> range;
    // Each end is clamped separately, so a range that runs over is cut at the track's edge rather
    // than shifted. On a 100 pixel track, start 0.8 and length 0.5 cover 80 to 100 horizontally,
    // and the top 20 pixels vertically. mReverse plays no part here: start and length are
    // positions as drawn.
    if (mOrientation == 0) {
        const float a = std::clamp(innerW * start, 0.0f, innerW);
        const float b = std::clamp(innerW * (start + length), 0.0f, innerW);
        range = {track.getX() + a, track.getY(), b - a, innerH};
    } else {
        const float a = std::clamp(innerH * (1.0f - start - length), 0.0f, innerH);
        const float b = std::clamp(innerH * (1.0f - start), 0.0f, innerH);
        range = {track.getX(), track.getY() + a, innerW, b - a};
    }
    g.fillRect(range);
    if (overlayColour.getAlpha() != 0) {
        g.setColour(overlayColour);
        g.fillRect(range);
    }
}

// The one pixel line across the track at a value. PaintThumb and RepaintValueArea both use it, so
// the area invalidated matches the line drawn; change the marker's shape here, not in one of them.
juce::Rectangle<float> SoftBar::GetValueLineBounds(float value) const
{
    const float p = std::clamp(value, 0.0f, 1.0f);
    const juce::Rectangle<float> track = GetTrackBounds();
    if (mOrientation == 0)
        return {track.getX() + track.getWidth() * p, track.getY(), 1.0f, track.getHeight()};
    return {track.getX(), track.getY() + (1.0f - p) * track.getHeight(), track.getWidth(), 1.0f};
}

void SoftBar::PaintThumb(juce::Graphics& g, float position, juce::Colour colour, juce::Colour overlayColour)
{
    g.setColour(colour.overlaidWith(overlayColour));
    g.fillRect(GetValueLineBounds(position));
}

void SoftBar::RepaintValueArea(float from, float to)
{
    // Old and new lines are invalidated separately, so the old one is erased. Rounding outwards
    // covers partly touched pixels: a line from 40.3 to 41.3 repaints 40 to 42.
    repaint(GetValueLineBounds(from).getSmallestIntegerContainer());
    repaint(GetValueLineBounds(to).getSmallestIntegerContainer());
}

juce::Rectangle<float> SoftBar::GetThumbBounds(float position, int thumbSize)
{
    if (mFullPosition)
        return ISlider::GetThumbBounds(position, thumbSize);
    // Here the thumb stays inside the track: its travel is shortened by its own size. With a track
    // 200 wide and a thumb of 20, position 1 puts its left edge at 180 and its right edge at 200.
    const juce::Rectangle<float> track = GetTrackBounds();
    const auto size = static_cast<float>(thumbSize);
    if (mOrientation == 0)
        return {track.getX() + (track.getWidth() - size) * position, track.getY(), size, track.getHeight()};
    if (mOrientation == 1)
        return {track.getX(), track.getY() + (track.getHeight() - size) * (1.0f - position), track.getWidth(), size};
    return {};
}

} // namespace Norvane::JuceNorvaneLib
