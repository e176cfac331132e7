/*
 * Implements a round or square handle that its owner lets the user drag, and a passive marker that
 * shows a random spread around a point. The handle's mouse handlers work out a centre clamped to
 * the owner's area and report it with the handle's index; they do not place the handle themselves,
 * which is left to the position setters. Entering and leaving start a timer that grows or shrinks
 * the dot between two diameters, and painting uses whatever diameter the timer has reached.
 */
#include "widgets/DraggablePoint.h"

#include "widgets/IMultiPointEnvelopeEditor.h"

#include <algorithm>
#include <cmath>

namespace Norvane::JuceNorvaneLib {

namespace {

constexpr float kRestDiameter = 10.4f;
constexpr float kHoverDiameter = 15.6f;
constexpr float kRingDiameter = 23.4f;
constexpr int kFactorySize = 26;

} // namespace

DraggablePoint::DraggablePoint(const std::string& name, Owner* owner, int index, juce::Point<int> centre, int size)
    : SmartComponent(name), mOwner(owner), mIndex(index), mSize(size)
{
    // The size has to be set first, because SetCentrePosition takes half the width to find the top
    // left corner.
    setSize(size, size);
    SetCentrePosition(centre.x, centre.y);
    setRepaintsOnMouseActivity(true);
}

DraggablePoint::~DraggablePoint()
{
    stopTimer();
}

DeclarativeUI::SmartComponent* DraggablePoint::OwnerArea() const
{
    // Gives null for an owner that is no SmartComponent or has an empty area, which keeps the
    // setters from dividing by zero; they then leave the relative position as it was.
    auto* area = dynamic_cast<DeclarativeUI::SmartComponent*>(mOwner);
    return area && area->getWidth() > 0 && area->getHeight() > 0 ? area : nullptr;
}

void DraggablePoint::SetCentrePosition(int x, int y)
{
    if (const auto* area = OwnerArea()) {
        mRelativeX = static_cast<float>(x) / static_cast<float>(area->getWidth());
        mRelativeY = static_cast<float>(y) / static_cast<float>(area->getHeight());
    }
    // A width of 26 puts the left edge for centre 100 at 87. GetCentre adds the same truncated
    // half, so odd widths also give back the centre that was set.
    const int half = getWidth() / 2;
    setBounds(x - half, y - half, getWidth(), getHeight());
}

void DraggablePoint::SetXPosition(int x)
{
    if (const auto* area = OwnerArea())
        mRelativeX = static_cast<float>(x) / static_cast<float>(area->getWidth());
    setTopLeftPosition(x - getWidth() / 2, getY());
}

void DraggablePoint::SetYPosition(int y)
{
    if (const auto* area = OwnerArea())
        mRelativeY = static_cast<float>(y) / static_cast<float>(area->getHeight());
    // Half the width serves for y too, as in GetCentre; the constructor makes the handle square.
    setTopLeftPosition(getX(), y - getWidth() / 2);
}

juce::Point<int> DraggablePoint::GetCentre() const
{
    const int half = getWidth() / 2;
    return {getX() + half, getY() + half};
}

bool DraggablePoint::IsPointHovered() const
{
    return mForceHover || isMouseOverOrDragging();
}

juce::Point<int> DraggablePoint::Clamped(juce::Point<int> centre) const
{
    // The limits are inclusive, so a centre may lie on the right or bottom edge: in an area of 200
    // by 100, (230, -5) becomes (200, 0). An owner that is no SmartComponent gives limits of 0 and
    // so the origin.
    const auto* area = dynamic_cast<const DeclarativeUI::SmartComponent*>(mOwner);
    const int width = area ? area->getWidth() : 0;
    const int height = area ? area->getHeight() : 0;
    return {std::clamp(centre.x, 0, std::max(width, 0)), std::clamp(centre.y, 0, std::max(height, 0))};
}

float DraggablePoint::Scale() const
{
    // The ratio of the current height to the size given at construction: 39 against 26 gives 1.5.
    // A size of 0 counts as unscaled.
    return mSize > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mSize) : 1.0f;
}

void DraggablePoint::mouseDown(const juce::MouseEvent& event)
{
    if (!mOwner)
        return;
    SmartComponent::mouseDown(event);
    // Stored unclamped as the base for the whole drag; only the reported centre is clamped.
    mPressCentre = GetCentre();
    const juce::Point<int> centre = Clamped(mPressCentre);
    mOwner->PointPressed(this, mIndex, centre.x, centre.y, event);
}

void DraggablePoint::mouseDrag(const juce::MouseEvent& event)
{
    if (!mOwner)
        return;
    SmartComponent::mouseDrag(event);
    // This is the whole travel since the press, so it is added to the centre stored then and not
    // to the current one, which may have moved since. A press centre of 100 and a travel of 12.6
    // give 113.
    const juce::Point<float> offset = event.position - event.mouseDownPosition;
    const juce::Point<int> moved =
        mPressCentre + juce::Point<int>(juce::roundToInt(offset.x), juce::roundToInt(offset.y));
    const juce::Point<int> centre = Clamped(moved);
    mOwner->PointDragged(this, mIndex, centre.x, centre.y, event);
}

void DraggablePoint::mouseUp(const juce::MouseEvent& event)
{
    if (!mOwner)
        return;
    SmartComponent::mouseUp(event);
    // The release reports where the handle stands, not where the mouse is, so the owner gets the
    // old centre if it never moved the handle.
    const juce::Point<int> centre = Clamped(GetCentre());
    mOwner->PointReleased(this, mIndex, centre.x, centre.y);
}

void DraggablePoint::mouseDoubleClick(const juce::MouseEvent& event)
{
    if (mOwner)
        mOwner->PointDoubleClicked(this, mIndex, event);
}

void DraggablePoint::mouseEnter(const juce::MouseEvent& event)
{
    if (!mOwner)
        return;
    mOwner->PointEntered(this, mIndex, event);
    // Entering and leaving start the same timer; the callback reads the hover state to choose the
    // direction.
    startTimer(kAnimationMs);
}

void DraggablePoint::mouseExit(const juce::MouseEvent& event)
{
    if (!mOwner)
        return;
    mOwner->PointExited(this, mIndex, event);
    startTimer(kAnimationMs);
}

void DraggablePoint::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    // The dot jumps to its resting size at the new scale, even while hovered; a running timer
    // carries on from there.
    mDotDiameter = kRestDiameter * Scale();
}

void DraggablePoint::timerCallback()
{
    // Each tick changes the diameter by 1 pixel and the last one is cut to the limit: at scale 1,
    // growing from 10.4 to 15.6 takes six ticks. The hover state is read again on every tick, so
    // leaving midway turns the animation round.
    const float s = Scale();
    if (IsPointHovered()) {
        mDotDiameter += 1.0f;
        if (mDotDiameter >= kHoverDiameter * s) {
            mDotDiameter = kHoverDiameter * s;
            stopTimer();
        }
    } else {
        mDotDiameter -= 1.0f;
        if (mDotDiameter <= kRestDiameter * s) {
            mDotDiameter = kRestDiameter * s;
            stopTimer();
        }
    }
    repaint();
}

void DraggablePoint::PaintComponent(juce::Graphics& g)
{
    const bool hovered = IsPointHovered();
    if (mHoverOnly && !hovered)
        return;
    const float s = Scale();
    const float w = static_cast<float>(getWidth());
    const float r = mDotDiameter;
    const float o = (w - r) / 2.0f;
    const juce::Colour fill = mFilled ? mColour : mColour.withAlpha(hovered ? 0.6f : 0.3f);
    g.setColour(mColour);
    // Shape 0 is a circle and 1 a square; other values draw nothing.
    if (mShape != 0 && mShape != 1)
        return;

    if (juce::Image* image = GetImageAttribute("bg-image"); image && image->isValid()) {
        if (mShape == 0) {
            // The image is wider than the dot and snapped outwards to whole pixels: width 26, dot
            // 10.4 and scale 1 give side 14.4, origin 5 and box 15.
            const float side = r + 4.0f * s;
            const float origin = std::floor((w - side) / 2.0f);
            const float box = std::ceil(side);
            // Restores the clip when this block ends; otherwise the circle would cut off the
            // larger ring drawn below.
            juce::Graphics::ScopedSaveState state(g);
            juce::Path circle;
            circle.addEllipse(origin, origin, box, box);
            g.reduceClipRegion(circle);
            g.drawImage(*image, static_cast<int>(origin), static_cast<int>(origin), static_cast<int>(box),
                        static_cast<int>(box), 0, 0, image->getWidth(), image->getHeight());
        } else {
            g.drawImage(*image, static_cast<int>(o), static_cast<int>(o), static_cast<int>(r), static_cast<int>(r), 0,
                        0, image->getWidth(), image->getHeight());
        }
    } else if (mShape == 0) {
        g.drawEllipse(o, o, r, r, 2.0f * s);
        g.setColour(fill);
        g.fillEllipse(o, o, r, r);
    } else {
        g.drawRect(o, o, r, r, 2.0f * s);
        g.setColour(fill);
        g.fillRect(o, o, r, r);
    }

    if (mShape == 0 && mRinged) {
        // The ring follows the scale but not the animated dot, so it stays still while the dot
        // grows.
        const float ring = kRingDiameter * s;
        g.setColour(mColour.withAlpha(0.6f));
        g.drawEllipse((w - ring) / 2.0f, (static_cast<float>(getHeight()) - ring) / 2.0f, ring, ring,
                      2.0f * s * 2.0f / 3.0f);
    }
}

// ---------------------------------------------------------------- marker

RandomnessMarker::RandomnessMarker(const std::string& name, int index, juce::Point<int> centre)
    : SmartComponent(name), mIndex(index)
{
    setCentrePosition(centre);
    // Clicks pass through to whatever lies beneath the marker.
    setInterceptsMouseClicks(false, false);
}

void RandomnessMarker::PaintComponent(juce::Graphics& g)
{
    if (mRandomX == 0.0f && mRandomY == 0.0f)
        return;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float e = static_cast<float>(mPointSize);
    const juce::Point<float> middle(w / 2.0f, h / 2.0f);
    const float alpha = mHighlighted ? 0.5f : 0.3f;
    const float radius = e / 2.0f;
    const float quarter = juce::MathConstants<float>::halfPi / 2.0f;

    // Fills a shape running from the tip to an arc of the point's circle, then the same shape
    // moved by the given transform to the opposite side. The radial gradient is strongest in the
    // middle and fades to nothing at the tip.
    const auto wedge = [&](juce::Point<float> tip, float fromAngle, float toAngle, const juce::AffineTransform& copy) {
        juce::Path path;
        path.startNewSubPath(tip);
        // The final false continues the current subpath, so a straight edge joins the tip to the
        // start of the arc.
        path.addCentredArc(middle.x, middle.y, radius, radius, 0.0f, fromAngle, toAngle, false);
        path.closeSubPath();
        g.setGradientFill(juce::ColourGradient(mColour.withAlpha(alpha), middle, mColour.withAlpha(0.0f), tip, true));
        g.fillPath(path);
        juce::Path other(path);
        other.applyTransform(copy);
        const juce::Point<float> otherTip = tip.transformedBy(copy);
        g.setGradientFill(
            juce::ColourGradient(mColour.withAlpha(alpha), middle, mColour.withAlpha(0.0f), otherTip, true));
        g.fillPath(other);
    };

    // A spread no larger than the point is not drawn. With height 100, point size 26 and mRandomY
    // 0.4, the tip is at y 30 and its mirror image at 70; with 0.2 the spread is 20 and is
    // skipped.
    if (e < mRandomY * h)
        wedge({w / 2.0f, (h - mRandomY * h) / 2.0f}, -quarter, quarter, juce::AffineTransform::verticalFlip(h));
    // Angles run clockwise from the top, so this arc is centred on the left side, and the half
    // turn makes the copy on the right.
    if (e < mRandomX * w)
        wedge({(w - mRandomX * w) / 2.0f, h / 2.0f}, -3.0f * quarter, -quarter,
              juce::AffineTransform::rotation(juce::MathConstants<float>::pi, middle.x, middle.y));
}

// ---------------------------------------------------------------- factories

DraggablePoint* MakeCurveEditorPoint(const std::string& name, DraggablePoint::Owner* curveEditor, int index,
                                     juce::Point<int> centre)
{
    // The factories return a bare pointer from new, so the caller has to take ownership.
    return new DraggablePoint(name, curveEditor, index, centre, kFactorySize);
}

DraggablePoint* MakeEnvelopePoint(const std::string& name, IMultiPointEnvelopeEditor* envelopeEditor, int index,
                                  juce::Point<int> centre)
{
    return new DraggablePoint(name, envelopeEditor, index, centre, kFactorySize);
}

RandomnessMarker* MakeRandomnessMarker(const std::string& name, int index, juce::Point<int> centre)
{
    return new RandomnessMarker(name, index, centre);
}

} // namespace Norvane::JuceNorvaneLib
