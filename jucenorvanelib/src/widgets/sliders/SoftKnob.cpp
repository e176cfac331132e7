/*
 * Draws a slider as a ring with the value as an arc and a triangular pointer inside it. GetAngle
 * maps positions to angles and GetRadius gives the scale, so arcs, pointer and thumb bounds agree
 * at the current size. PaintRing draws the arcs, for the track, the value, feature ranges and
 * overlays alike. BuildPointer supplies the same shape to painting and to repainting.
 */
#include "widgets/sliders/SliderSkin.h"
#include "widgets/sliders/SliderViews.h"

#include "Params/XmlDocument.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

void SoftKnob::ReadViewAttributes(const XmlNode* node, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const XmlNode* style = SliderSkin::StyleOf(node, builder);
    constexpr double kFloatMaximum = std::numeric_limits<float>::max();
    const auto read = [&](const char* key, float& field) {
        // The field's present value is handed over as the default, so an absent attribute leaves
        // the initial value from the class. The maximum keeps the double within what a float can
        // hold.
        field =
            static_cast<float>(GetDoubleAttribute(key, node, style, field, context.mNumericConstants, kFloatMaximum));
    };
    read("angle", mAngle);
    read("ring-thickness", mRingThickness);
    read("inner-ring-thickness", mInnerRingThickness);
    const XmlAttribute* bipolar = FindAttribute("bipolar", node, style);
    mBipolar = bipolar ? XmlTools::ReadBoolAttribute(bipolar, "bipolar", &context.mConstants) : false;
}

float SoftKnob::GetRadius() const
{
    return static_cast<float>(std::min(getWidth() / 2, getHeight() / 2) - 2);
}

float SoftKnob::GetAngle(float position) const
{
    // Position 0 gives -mAngle, 0.5 gives 0 and 1 gives mAngle; with the default sweep, 0.75 lies
    // at 76.5 degrees. mAngle must not be negative, as std::clamp needs its lower bound not above
    // the upper.
    return std::clamp(mAngle * (2.0f * position - 1.0f), -mAngle, mAngle);
}

void SoftKnob::PaintRing(juce::Graphics& g, float start, float length, juce::Colour colour, float radiusFactor,
                         float thickness)
{
    // Guards the division by radiusFactor below; written this way round, the test also turns away
    // NaN.
    if (!(radiusFactor > 0.0f))
        return;
    // Bipolar values below the middle arrive with a negative length: 0.5 with -0.2 becomes 0.3
    // with 0.2.
    if (length < 0.0f) {
        start += length;
        length = -length;
    }
    const float r = GetRadius() * radiusFactor;
    const float from = GetAngle(start);
    const float to = GetAngle(start + length);
    g.setColour(colour);
    juce::Path path;
    // JUCE wants the hole as a proportion of the segment's own radius, while thickness is a
    // fraction of the full radius, hence the division. With factor 0.8665 and thickness 0.133 the
    // band runs from 0.7335 to 0.8665 of the full radius.
    path.addPieSegment(static_cast<float>(getWidth()) * 0.5f - r, static_cast<float>(getHeight()) * 0.5f - r, 2.0f * r,
                       2.0f * r, from, to, 1.0f - thickness / radiusFactor);
    g.fillPath(path);
}

void SoftKnob::PaintComponent(juce::Graphics& g)
{
    float v = GetPaintedController().GetValue();
    if (mReverse)
        v = 1.0f - v;
    PaintRing(g, 0.0f, 1.0f, mBgColour, 1.0f, mRingThickness);
    if (mBipolar)
        PaintRing(g, 0.5f, v - 0.5f, mForegroundColour, 1.0f, mRingThickness);
    else
        PaintRing(g, 0.0f, v, mForegroundColour, 1.0f, mRingThickness);
    // Tints the whole ring, not just the value arc, and comes last so that it lies over both.
    if (const MidiAssignable* state = GetPaintedMidiAssignable()) {
        const juce::Colour overlay = state->GetOverlayColour();
        if (overlay.getAlpha() != 0)
            PaintRing(g, 0.0f, 1.0f, overlay, 1.0f, mRingThickness);
    }
}

void SoftKnob::PaintValueRange(juce::Graphics& g, float start, float length, juce::Colour colour,
                               juce::Colour overlayColour)
{
    // Centres the thinner band within the ring. The defaults 0.4 and 0.133 give 0.8665, which
    // leaves 0.1335 of the radius free on either side.
    const float radiusFactor = 1.0f - (mRingThickness - mInnerRingThickness) * 0.5f;
    PaintRing(g, start, length, colour, radiusFactor, mInnerRingThickness);
    if (overlayColour.getAlpha() != 0)
        PaintRing(g, start, length, overlayColour, radiusFactor, mInnerRingThickness);
}

void SoftKnob::BuildPointer(float value, juce::Path& path, juce::AffineTransform& transform) const
{
    const float r = GetRadius();
    path.clear();
    // The triangle is built around the origin pointing up, its tip touching the ring's inner edge:
    // 0.6 of the radius at the default thickness. The transform must rotate first and move to the
    // centre second, or the pointer would swing around the component's corner.
    path.startNewSubPath(-0.125f * r, -0.35f * r);
    path.lineTo(0.0f, -(1.0f - mRingThickness) * r);
    path.lineTo(0.125f * r, -0.35f * r);
    path.closeSubPath();
    transform = juce::AffineTransform::rotation(GetAngle(value))
                    .translated(static_cast<float>(getWidth()) * 0.5f, static_cast<float>(getHeight()) * 0.5f);
}

void SoftKnob::PaintThumb(juce::Graphics& g, float position, juce::Colour colour, juce::Colour overlayColour)
{
    juce::Path path;
    juce::AffineTransform transform;
    BuildPointer(position, path, transform);
    g.setColour(colour.overlaidWith(overlayColour));
    g.fillPath(path, transform);
}

void SoftKnob::RepaintValueArea(float from, float to)
{
    for (const float value : {from, to}) {
        juce::Path path;
        juce::AffineTransform transform;
        BuildPointer(value, path, transform);
        // The bounds are taken after the transform, so they enclose the pointer where it is drawn,
        // at the old value and at the new.
        path.applyTransform(transform);
        repaint(path.getBounds().getSmallestIntegerContainer());
    }
}

juce::Rectangle<float> SoftKnob::GetThumbBounds(float position, int thumbSize)
{
    const float theta = GetAngle(position);
    // A fixed share of the radius: the middle of the ring at the default thickness of 0.4, and not
    // adjusted for other thicknesses.
    const float distance = 0.8f * GetRadius();
    const float cx = static_cast<float>(getWidth()) * 0.5f + distance * std::sin(theta);
    // The cosine is subtracted because y grows downwards; position 0.5 has angle 0 and so lies
    // straight above the centre.
    const float cy = static_cast<float>(getHeight()) * 0.5f - distance * std::cos(theta);
    const auto half = static_cast<float>(thumbSize / 2);
    return {cx - half, cy - half, static_cast<float>(thumbSize), static_cast<float>(thumbSize)};
}

} // namespace Norvane::JuceNorvaneLib
