/*
 * Keeps an envelope as arrays of normalised values and mirrors them in child components, from
 * whose pixel centres the curve is built. An edit by mouse changes the arrays first, then moves
 * handles and markers, rebuilds the path and sends values to the parameters. Changes from the
 * model take the other way, through CreatePoints or SetPointCount, which read the model into the
 * arrays. Slot k of the arrays belongs to component k, so inserting and removing shifts values
 * between slots and adds or drops components at the end. Segment k joins points k and k + 1, and
 * points must be placed before the segments between them.
 */
#include "widgets/IMultiPointEnvelopeEditor.h"

#include "LookAndFeel/ALookAndFeel.h"
#include "Params/XmlDocument.h"
#include "widgets/EditorFunctions.h"
#include "widgets/ElementReader.h"

#include "CException.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace Norvane::JuceNorvaneLib {

namespace {

constexpr const char* kSourceName = "jucenorvanelib/src/widgets/IMultiPointEnvelopeEditor";

// Marked noreturn, so the code after a check that calls it can rely on the attribute being there.
[[noreturn]] void ThrowRequired(const char* attribute, int line)
{
    throw CException(std::string("Attribute (") + attribute + ") required not defined", kSourceName, line);
}

} // namespace

// ================================================================ handle

IMultiPointEnvelopeEditor::BendableSegment::BendableSegment(const std::string& name, IMultiPointEnvelopeEditor* editor,
                                                            int index)
    : SmartComponent(name), mEditor(editor), mIndex(index)
{
    // The size at scale 1; AddSegmentComponent replaces it with the scaled size.
    setSize(26, 38);
    setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
    setRepaintsOnMouseActivity(true);
}

// Limits the tension to plus or minus the editor's maximum: with a maximum of 10, a tension of 12
// becomes 10. Without an editor the bound is 0, so the result is 0.
void IMultiPointEnvelopeEditor::BendableSegment::SetTension(float tension)
{
    const float bound = mEditor ? mEditor->GetMaxTension() : 0.0f;
    mTension = std::clamp(tension, -bound, bound);
}

void IMultiPointEnvelopeEditor::BendableSegment::PaintComponent(juce::Graphics& g)
{
    const bool hovered = isMouseOverOrDragging() || mForceHover;
    // A hover-only handle paints nothing until the pointer is on it, but it stays a visible
    // component and so still gets the mouse. The repaint on mouse activity, set in the
    // constructor, brings it into view.
    if ((mHoverOnly && !hovered) || !mEditor)
        return;
    juce::Colour colour = mEditor->mSegmentColour;
    if (!hovered)
        colour = colour.withAlpha(0.5f);
    g.setColour(colour.brighter(0.4f));
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // At the designed 26 by 38 pixels the gap is 8, so the upper triangle ends at y = 15 and the
    // lower one starts at y = 23.
    const float gap = 0.30769232f * w;
    juce::Path up;
    up.addTriangle(w / 2.0f, 0.0f, 0.8f * w, (h - gap) / 2.0f, 0.2f * w, (h - gap) / 2.0f);
    juce::Path down;
    down.addTriangle(0.2f * w, (h + gap) / 2.0f, 0.8f * w, (h + gap) / 2.0f, w / 2.0f, h);
    g.fillPath(up);
    g.fillPath(down);
}

void IMultiPointEnvelopeEditor::BendableSegment::mouseDown(const juce::MouseEvent& event)
{
    SmartComponent::mouseDown(event);
    // Lets the drag go on when the pointer would hit the edge of the screen.
    event.source.enableUnboundedMouseMovement(true, false);
    mDragY = static_cast<float>(juce::roundToInt(event.position.y - event.mouseDownPosition.y));
}

void IMultiPointEnvelopeEditor::BendableSegment::mouseDrag(const juce::MouseEvent& event)
{
    SmartComponent::mouseDrag(event);
    if (!mEditor || mIndex < 0 || mIndex + 1 >= mEditor->mPointCount)
        return;
    const float distance = static_cast<float>(juce::roundToInt(event.position.y - event.mouseDownPosition.y));
    // Works on the movement since the last event, not since the press. Pressing Ctrl in mid-drag
    // thus changes only the movement that follows, and a drag that ran into the tension limit
    // responds at once when it turns back.
    const float step = mDragY - distance;
    mDragY = distance;
    // Five pixels upwards give e = 0.1, or 0.01 in the fine mode with Ctrl or the right button.
    float e = step / ((event.mods.isCtrlDown() || event.mods.isRightButtonDown()) ? 500.0f : 50.0f);
    // On a segment that descends on screen, bending up means the other way.
    if (mEditor->mPoints[static_cast<size_t>(mIndex)]->getY() <
        mEditor->mPoints[static_cast<size_t>(mIndex) + 1]->getY())
        e = -e;
    const float t = mTension;
    // Works on the logarithm of 1 + |t|, so equal movements change it by equal ratios and strong
    // bends move faster than slight ones. With e = 0.1, a tension of 3 becomes 4 x 0.905 - 1 =
    // 2.62, 0 becomes -0.095 and -1 becomes 1 - 2 x 1.105 = -1.21.
    const float bent = t >= 0.0f ? std::expm1(std::log(t + 1.0f) - e) : -std::expm1(std::log(1.0f - t) + e);
    SetTension(bent);
    // Must run before UpdateSegment, which sets the handle's tension from the array: with the
    // calls swapped, the old array value would undo the bend.
    mEditor->OnSegmentTensionChanged(mIndex);
    mEditor->UpdateSegment(mIndex);
    if (!mEditor->mSetValueOnMouseUp)
        mEditor->SendSegmentTensionToParam(mIndex);
}

void IMultiPointEnvelopeEditor::BendableSegment::mouseUp(const juce::MouseEvent& event)
{
    SmartComponent::mouseUp(event);
    event.source.enableUnboundedMouseMovement(false, false);
    // The pointer went wherever the drag took it: back onto the handle.
    if (isShowing())
        juce::Desktop::setMousePosition(localPointToGlobal(getLocalBounds().getCentre()));
    // In the other mode each drag step has already sent its value.
    if (mEditor && mEditor->mSetValueOnMouseUp && mIndex + 1 < mEditor->mPointCount)
        mEditor->SendSegmentTensionToParam(mIndex);
}

void IMultiPointEnvelopeEditor::BendableSegment::mouseDoubleClick(const juce::MouseEvent&)
{
    if (!mEditor || mIndex < 0 || mIndex + 1 >= mEditor->mPointCount)
        return;
    // Back to a straight line. The value is sent at once, whether or not values otherwise wait for
    // the mouse button to be released.
    SetTension(0.0f);
    mEditor->OnSegmentTensionChanged(mIndex);
    mEditor->UpdateSegment(mIndex);
    mEditor->SendSegmentTensionToParam(mIndex);
    mEditor->RebuildPath();
}

// ================================================================ editor

IMultiPointEnvelopeEditor::IMultiPointEnvelopeEditor(const std::string& name) : SmartComponent(name)
{
    RegisterSignal<void(int)>("PointMoved", &mPointMoved);
    // Gives the arrays a valid size, two points and one segment, before a skin is read.
    SetMaxPoints(2);
}

IMultiPointEnvelopeEditor::~IMultiPointEnvelopeEditor()
{
    RemoveAllComponents();
}

// ---------------------------------------------------------------- sizes

int IMultiPointEnvelopeEditor::PointSize() const
{
    // 64 pixels at scale 1. Half of it is the vertical margin, which keeps a handle at either end
    // of the range wholly inside the component.
    return static_cast<int>(64.0f * GetScale());
}

int IMultiPointEnvelopeEditor::SegmentWidth() const
{
    return static_cast<int>(26.0f * GetScale());
}

int IMultiPointEnvelopeEditor::SegmentHeight() const
{
    return static_cast<int>(38.0f * GetScale());
}

int IMultiPointEnvelopeEditor::VerticalMargin() const
{
    return PointSize() / 2;
}

// Screen y grows downwards, so the top of the usable area is 1. With top 32 and 200 usable pixels,
// y = 82 gives 1 - 50 / 200 = 0.75. The result can leave 0..1 for a y outside the area, so callers
// clamp it.
float IMultiPointEnvelopeEditor::PixelToYWithin(int y, int top, int usable)
{
    if (usable <= 0)
        return 0.0f;
    return 1.0f - static_cast<float>(y - top) / static_cast<float>(usable);
}

// Maps 0..1 onto the width between the insets: at width 500 and inset 20, x = 0.25 lands on 20 +
// 115 = 135. Fractions of a pixel are cut off, so a trip through pixels and back may change x
// slightly.
int IMultiPointEnvelopeEditor::XToPixelWithin(float x) const
{
    const int inset = HorizontalInset();
    return inset + static_cast<int>(static_cast<float>(getWidth() - 2 * inset) * x);
}

float IMultiPointEnvelopeEditor::PixelToXWithin(int pixel) const
{
    const int inset = HorizontalInset();
    const int usable = getWidth() - 2 * inset;
    if (usable <= 0)
        return 0.0f;
    const float x = static_cast<float>(pixel - inset) / static_cast<float>(usable);
    // Clamped only when there is an inset; without one, a pixel outside the component gives an x
    // outside 0..1.
    return inset > 0 ? std::clamp(x, 0.0f, 1.0f) : x;
}

// The y at which the closed path meets its floor: the middle for a bipolar curve, otherwise the
// bottom edge or the centre height of a point at value 0.
int IMultiPointEnvelopeEditor::Baseline() const
{
    if (mBipolar)
        return getHeight() / 2;
    if (mFillBottom)
        return getHeight();
    return getHeight() - PointSize() / 2;
}

// ---------------------------------------------------------------- reading

DraggablePoint* IMultiPointEnvelopeEditor::GetPoint(int point) const
{
    // Null for an index outside the list, so -1 can stand for "no point" in mMousePoint. The
    // segment and marker getters behave alike.
    return point >= 0 && point < static_cast<int>(mPoints.size()) ? mPoints[static_cast<size_t>(point)].get() : nullptr;
}

IMultiPointEnvelopeEditor::BendableSegment* IMultiPointEnvelopeEditor::GetSegment(int segment) const
{
    return segment >= 0 && segment < static_cast<int>(mSegments.size()) ? mSegments[static_cast<size_t>(segment)].get()
                                                                        : nullptr;
}

RandomnessMarker* IMultiPointEnvelopeEditor::GetMarker(int point) const
{
    return point >= 0 && point < static_cast<int>(mMarkers.size()) ? mMarkers[static_cast<size_t>(point)].get()
                                                                   : nullptr;
}

juce::Point<int> IMultiPointEnvelopeEditor::GetPointCentre(int point) const
{
    const DraggablePoint* p = GetPoint(point);
    return p ? p->GetCentre() : juce::Point<int>();
}

// Read by RebuildPath from the handle, not from the array. A segment whose handle doesn't exist
// yet counts as straight.
float IMultiPointEnvelopeEditor::HandleTension(int segment) const
{
    const BendableSegment* handle = GetSegment(segment);
    return handle ? std::clamp(handle->GetTension(), -mMaxTension, mMaxTension) : 0.0f;
}

// ---------------------------------------------------------------- skin

void IMultiPointEnvelopeEditor::InitFromXml(const DeclarativeUI::ParametersAttributes*,
                                            const DeclarativeUI::XmlNode* node,
                                            DeclarativeUI::UIBuilderContext& context)
{
    const DeclarativeUI::ElementReader reader{node, DeclarativeUI::ElementReader::StyleOf(node, context), context};
    if (!reader.Has("segment-color"))
        ThrowRequired("segment-color", __LINE__);
    mSegmentColour = reader.Colour("segment-color", mSegmentColour);
    if (!reader.Has("max-points"))
        ThrowRequired("max-points", __LINE__);
    const int maxPoints = static_cast<int>(reader.Number("max-points"));
    // The default of 2 takes part in the check below: max-points = 1 is accepted only if
    // min-points is given as 1 or less.
    const int minPoints = reader.Has("min-points") ? static_cast<int>(reader.Number("min-points")) : 2;
    // The arrays are sized by max-points: a count that cannot hold min-points
    // would let a model write past them.
    if (maxPoints < 1 || maxPoints < minPoints)
        throw CException(getName().toStdString() + " : attribute (max-points) " + std::to_string(maxPoints) +
                             " must be at least 1 and at least min-points " + std::to_string(minPoints),
                         kSourceName, __LINE__);
    SetMaxPoints(maxPoints);
    mMinPoints = std::max(minPoints, 0);
    if (reader.Has("max-tension"))
        mMaxTension = static_cast<float>(reader.Number("max-tension"));
    mConstrainedLastPoint = reader.Bool("constrained-last-point", mConstrainedLastPoint);
    mDrawAlpha = reader.Bool("draw-alpha", mDrawAlpha);
    mFillBottom = reader.Bool("fill-bottom", mFillBottom);
    if (const auto* attribute = reader.Find("set-value-on-mouse-up"))
        mSetValueOnMouseUp = XmlTools::ReadBoolAttribute(attribute, reader.ElementName(), &context.mConstants);
}

// Keeps the values already stored and fills new slots with 0. The current point count is not
// touched here; CreatePoints clamps it to the new maximum. Room is reserved for one segment fewer
// than points.
void IMultiPointEnvelopeEditor::SetMaxPoints(int count)
{
    mMaxPoints = std::max(count, 1);
    const auto points = static_cast<size_t>(mMaxPoints);
    mPointX.resize(points, 0.0f);
    mPointY.resize(points, 0.0f);
    mPointRandomX.resize(points, 0.0f);
    mPointRandomY.resize(points, 0.0f);
    mSegmentTension.resize(points - 1, 0.0f);
    mPoints.reserve(points);
}

// ---------------------------------------------------------------- components

void IMultiPointEnvelopeEditor::RemoveAllComponents()
{
    for (auto& point : mPoints)
        removeChildComponent(point.get());
    for (auto& marker : mMarkers)
        removeChildComponent(marker.get());
    for (auto& segment : mSegments)
        removeChildComponent(segment.get());
    mPoints.clear();
    mMarkers.clear();
    mSegments.clear();
}

// Appends, so the index must equal the current number of points; otherwise component and array
// slot no longer match.
void IMultiPointEnvelopeEditor::AddPointComponents(int index, juce::Point<int> centre)
{
    std::unique_ptr<DraggablePoint> point(MakeEnvelopePoint("Point " + std::to_string(index), this, index, centre));
    // Size before centre: setSize keeps the top-left corner, so a later resize would move the
    // centre away.
    point->setSize(PointSize(), PointSize());
    point->SetCentrePosition(centre.x, centre.y);
    point->mColour = mSegmentColour;
    addAndMakeVisible(point.get());
    mPoints.push_back(std::move(point));
    // Without random values the marker list stays empty, GetMarker returns null and the marker
    // updates do nothing.
    if (!mShowRandom)
        return;
    std::unique_ptr<RandomnessMarker> marker(
        MakeRandomnessMarker("RandMarker " + std::to_string(index), index, centre));
    marker->setSize(getWidth() / 4, getHeight() / 2);
    marker->setCentrePosition(centre);
    marker->mColour = mSegmentColour;
    marker->mPointSize = PointSize();
    addAndMakeVisible(marker.get());
    mMarkers.push_back(std::move(marker));
}

void IMultiPointEnvelopeEditor::AddSegmentComponent(int index)
{
    std::unique_ptr<BendableSegment> segment = CreateSegment("Segment " + std::to_string(index), index);
    segment->setSize(SegmentWidth(), SegmentHeight());
    segment->SetTension(0.0f);
    addAndMakeVisible(segment.get());
    // Behind its siblings, so that where a segment handle and a point overlap, the point gets the
    // mouse.
    segment->toBack();
    mSegments.push_back(std::move(segment));
}

std::unique_ptr<IMultiPointEnvelopeEditor::BendableSegment>
IMultiPointEnvelopeEditor::CreateSegment(const std::string& name, int segment)
{
    return std::make_unique<BendableSegment>(name, this, segment);
}

// Copies the random values and takes the position from the point's component, so the point has to
// be in its place first.
void IMultiPointEnvelopeEditor::UpdateMarker(int point)
{
    RandomnessMarker* marker = GetMarker(point);
    if (!marker)
        return;
    marker->mRandomX = mPointRandomX[static_cast<size_t>(point)];
    marker->mRandomY = mPointRandomY[static_cast<size_t>(point)];
    marker->setCentrePosition(GetPointCentre(point));
    marker->repaint();
}

void IMultiPointEnvelopeEditor::CreatePoints(bool sendLastPoint)
{
    // A count from the model (a parameter or a preset's data block) never
    // exceeds the arrays.
    mPointCount = std::clamp(std::max(GetModelPointCount(), mMinPoints), 0, mMaxPoints);
    RemoveAllComponents();
    mPoints.reserve(static_cast<size_t>(mMaxPoints));
    for (int k = 0; k < mPointCount; ++k) {
        const auto slot = static_cast<size_t>(k);
        mPointRandomX[slot] = GetModelRandomX(k);
        mPointRandomY[slot] = GetModelRandomY(k);
        // Created at the origin; NotifyPointsMovedFrom below announces the points once all their
        // values have been read.
        AddPointComponents(k, {});
        UpdateMarker(k);
        mPointY[slot] = GetModelPointY(k);
        // A constrained last point sits at the right end whatever the model says. The model learns
        // of it only when the caller asks for that with sendLastPoint.
        mPointX[slot] = (k == mPointCount - 1 && mConstrainedLastPoint) ? 1.0f : GetModelPointX(k);
    }
    for (int k = 0; k + 1 < mPointCount; ++k) {
        AddSegmentComponent(k);
        mSegmentTension[static_cast<size_t>(k)] = GetModelSegmentTension(k);
    }
    if (sendLastPoint && mConstrainedLastPoint && mPointCount > 0)
        SendPointToParams(mPointCount - 1);
    SetSelectedPoint(0, true);
    NotifyPointsMovedFrom(0);
    // After the points, since a segment handle is placed between the centres of its two points.
    UpdateSegmentsFrom(0);
}

void IMultiPointEnvelopeEditor::SetBipolar(bool bipolar)
{
    if (mBipolar == bipolar)
        return;
    mBipolar = bipolar;
    // The values stay as they are; just the baseline of the path moves.
    RebuildPath();
}

// ---------------------------------------------------------------- adding and removing

int IMultiPointEnvelopeEditor::GetSegmentIndexAtX(int x) const
{
    // Returns the index of the last point at or left of x, taking the centres to be in ascending
    // order. With centres 0, 100 and 200, x = 100 and x = 150 give 1, x = 250 gives 2 and x = -3
    // gives -1.
    for (int k = 0; k < mPointCount; ++k)
        if (GetPointCentre(k).x > x)
            return k - 1;
    return mPointCount - 1;
}

int IMultiPointEnvelopeEditor::GetNearestPointIndex(int x) const
{
    if (mPointCount < 2)
        return 0;
    int nearest = 0;
    int best = std::abs(GetPointCentre(0).x - x);
    for (int k = 1; k < mPointCount; ++k) {
        const int distance = std::abs(GetPointCentre(k).x - x);
        // A strict comparison, so of two points equally far away the one with the lower index
        // wins.
        if (distance < best) {
            best = distance;
            nearest = k;
        }
    }
    return nearest;
}

int IMultiPointEnvelopeEditor::AddPointAt(int x, int y, bool notify)
{
    const int i = GetSegmentIndexAtX(x);
    // The new point splits segment i: the left part keeps its tension and the right part gets 0.5,
    // which is straight in the stored 0..1 form. Outside the segments both sides are straight.
    const float left = (i >= 0 && i < mPointCount - 1) ? mSegmentTension[static_cast<size_t>(i)] : 0.5f;
    return AddPoint(x, y, left, 0.5f, notify);
}

// Inserts a point behind the last one at or left of x and returns its slot, or -1 when the maximum
// is reached. The components are appended at the end while the values move up one slot, so the
// existing components keep their indices.
int IMultiPointEnvelopeEditor::AddPoint(int x, int y, float leftTension, float rightTension, bool notify)
{
    if (mPointCount >= mMaxPoints)
        return -1;
    const int i = GetSegmentIndexAtX(x);
    const int j = i + 1;
    ++mPointCount;
    const int n = mPointCount - 1;
    AddPointComponents(n, {x, y});
    if (n > 0)
        AddSegmentComponent(n - 1);

    // Runs downwards so that no value is overwritten before it is copied. Inserting at j = 1 among
    // three points copies slot 2 to 3 and then 1 to 2.
    for (int q = n; q > j; --q) {
        const auto to = static_cast<size_t>(q);
        mPointX[to] = mPointX[to - 1];
        mPointY[to] = mPointY[to - 1];
        mPointRandomX[to] = mPointRandomX[to - 1];
        mPointRandomY[to] = mPointRandomY[to - 1];
    }
    // Tensions move up in the same way. The lower limit of 1 keeps q - 1 from going below 0 when
    // the point is inserted at the front.
    for (int q = n - 1; q >= std::max(j, 1); --q)
        mSegmentTension[static_cast<size_t>(q)] = mSegmentTension[static_cast<size_t>(q) - 1];

    const auto slot = static_cast<size_t>(j);
    mPointX[slot] = PixelToX(x, i);
    mPointY[slot] = std::clamp(PixelToY(y), 0.0f, 1.0f);
    mPointRandomX[slot] = 0.0f;
    mPointRandomY[slot] = 0.0f;
    UpdateMarker(j);
    // In relative mode an x is the distance from the point before. If the next point was 0.5 away
    // and the new one sits at 0.2, the next keeps 0.3 and so stays where it was.
    if (mRelativeXMode && j != n)
        mPointX[slot + 1] -= mPointX[slot];
    if (i >= 0 && i < static_cast<int>(mSegmentTension.size()))
        mSegmentTension[static_cast<size_t>(i)] = leftTension;
    if (j < static_cast<int>(mSegmentTension.size()))
        mSegmentTension[slot] = rightTension;

    // Starts one point earlier, because the segment in front of the new point has changed too.
    const int from = std::max(i, 0);
    NotifyPointsMovedFrom(from);
    UpdateSegmentsFrom(from);
    if (notify) {
        SendAddedPointToParam(j);
        SendPointCountToParam();
        // All later values moved up a slot, so the parameters of each following slot are written
        // again, not just those of the new point.
        SendPointsToParamsFrom(j);
    }
    return j;
}

// Does nothing for an index out of range, at the minimum count, or for a last point that is
// constrained or may not be removed. Callers that need to know whether it worked must compare the
// count, as SetPointCount does.
void IMultiPointEnvelopeEditor::RemovePoint(int point, bool notify)
{
    const int last = mPointCount - 1;
    if (point < 0 || point > last || mPointCount <= mMinPoints)
        return;
    if (point == last && (mConstrainedLastPoint || !CanRemoveLastPoint()))
        return;
    // The reverse of the step in AddPoint: the next point takes over the removed distance, so 0.2
    // and 0.3 become 0.5 and the later points stay in place.
    if (mRelativeXMode && point != last)
        mPointX[static_cast<size_t>(point) + 1] += mPointX[static_cast<size_t>(point)];
    for (int q = point; q < last; ++q) {
        const auto to = static_cast<size_t>(q);
        mPointX[to] = mPointX[to + 1];
        mPointY[to] = mPointY[to + 1];
        mPointRandomX[to] = mPointRandomX[to + 1];
        mPointRandomY[to] = mPointRandomY[to + 1];
    }
    // The segment to the right of the removed point gives up its tension. Removing point 1 of four
    // copies tension 2 to slot 1, while tension 0 now bends the line from point 0 to the former
    // point 2.
    for (int q = point; q + 1 <= mPointCount - 2; ++q)
        mSegmentTension[static_cast<size_t>(q)] = mSegmentTension[static_cast<size_t>(q) + 1];

    // The last component goes, whichever point was removed, since the values have already moved
    // down.
    removeChildComponent(mPoints.back().get());
    mPoints.pop_back();
    if (!mSegments.empty()) {
        removeChildComponent(mSegments.back().get());
        mSegments.pop_back();
    }
    if (!mMarkers.empty()) {
        removeChildComponent(mMarkers.back().get());
        mMarkers.pop_back();
    }
    --mPointCount;
    // Ends a forwarded drag whose point index no longer exists.
    if (mMousePoint >= mPointCount)
        mMousePoint = -1;

    const int from = std::max(point - 1, 0);
    NotifyPointsMovedFrom(from);
    if (point < mPointCount)
        UpdateSegmentsFrom(from);
    if (notify) {
        SendRemovedPointToParam(point);
        SendPointCountToParam();
        // Removing the last point leaves no slot at its index, so sending starts at the new last
        // point instead.
        SendPointsToParamsFrom(std::min(point, mPointCount - 1));
    }
}

// Brings the editor to the model's count without rebuilding each component. Nothing is sent to the
// parameters, as the change comes from there. The arrays are read from the model again at the end,
// so values set while adding or removing are provisional.
void IMultiPointEnvelopeEditor::SetPointCount(int count)
{
    count = std::clamp(count, 0, mMaxPoints);
    if (count == mPointCount)
        return;
    const int m = PointSize() / 2;
    const int usable = getHeight() - 2 * m;
    if (count > mPointCount) {
        float left = mPointCount > 0 ? GetModelSegmentTension(mPointCount - 1) : 0.5f;
        for (int q = mPointCount; q < count; ++q) {
            const float right = q < static_cast<int>(mSegmentTension.size()) ? GetModelSegmentTension(q) : 0.5f;
            const int x = XToPixelWithin(GetModelPointX(q));
            // The inverse of PixelToYWithin: with a margin of 32 and 200 usable pixels, 0.75 gives
            // 0.25 x 200 + 32 = 82.
            const int y =
                static_cast<int>((1.0f - GetModelPointY(q)) * static_cast<float>(usable) + static_cast<float>(m));
            if (AddPoint(x, y, left, right, false) < 0)
                break;
            left = right;
        }
    } else {
        for (int removing = mPointCount - count; removing > 0 && mPointCount >= 2; --removing) {
            const int before = mPointCount;
            // Removes the last but one, because RemovePoint may refuse the last. Going from five
            // points to three removes index 3 and then index 2.
            RemovePoint(mPointCount - 2, false);
            // RemovePoint refuses at the minimum count, so the loop ends here and more points than
            // asked for may remain.
            if (mPointCount == before)
                break;
        }
    }
    for (int k = 0; k < mPointCount; ++k) {
        const auto slot = static_cast<size_t>(k);
        mPointX[slot] = GetModelPointX(k);
        mPointY[slot] = GetModelPointY(k);
        mPointRandomX[slot] = GetModelRandomX(k);
        mPointRandomY[slot] = GetModelRandomY(k);
        // Placed directly and before the loops below, which take the centres of the points to lay
        // out markers, path and segment handles.
        mPoints[slot]->SetCentrePosition(
            XToPixelWithin(mPointX[slot]),
            static_cast<int>((1.0f - mPointY[slot]) * static_cast<float>(usable) + static_cast<float>(m)));
        UpdateMarker(k);
    }
    for (int k = 0; k + 1 < mPointCount; ++k)
        mSegmentTension[static_cast<size_t>(k)] = GetModelSegmentTension(k);
    NotifyPointsMovedFrom(0);
    for (int k = 0; k + 1 < mPointCount; ++k)
        UpdateSegment(k);
}

// ---------------------------------------------------------------- points

void IMultiPointEnvelopeEditor::SetSelectedPoint(int point, bool)
{
    if (point < 0 || point >= mPointCount)
        return;
    if (DraggablePoint* previous = GetPoint(mSelectedPoint); previous && previous->mRinged) {
        previous->mRinged = false;
        previous->repaint();
    }
    if (RandomnessMarker* marker = GetMarker(mSelectedPoint); marker && marker->mHighlighted) {
        marker->mHighlighted = false;
        marker->repaint();
    }
    mSelectedPoint = point;
    if (DraggablePoint* selected = GetPoint(point); selected && !selected->mRinged) {
        selected->mRinged = true;
        selected->repaint();
    }
    if (RandomnessMarker* marker = GetMarker(point); marker && !marker->mHighlighted) {
        marker->mHighlighted = true;
        marker->repaint();
    }
}

// Keeps the points in order: x may go no further than the neighbours' centres, though it may equal
// them. The first point is fixed at the left end, and a constrained last point at the right end.
int IMultiPointEnvelopeEditor::ClampPointX(int point, int x, bool keepLastInside)
{
    const int last = mPointCount - 1;
    const int left = HorizontalInset();
    const int right = getWidth() - HorizontalInset();
    if (point <= 0)
        return left;
    if (point == last && mConstrainedLastPoint)
        return right;
    int upper;
    if (point >= last)
        upper = right;
    else if (keepLastInside)
        upper = GetPointCentre(point).x + (right - GetPointCentre(last).x);
    else
        upper = GetPointCentre(point + 1).x;
    if (x >= upper)
        return upper;
    return std::max(x, GetPointCentre(point - 1).x);
}

void IMultiPointEnvelopeEditor::PointDragged(DraggablePoint*, int index, int x, int y, const juce::MouseEvent& event)
{
    if (index < 0 || index >= mPointCount)
        return;
    // With Shift in relative mode the next distance is left alone, so all later points travel with
    // the dragged one.
    const bool linked = event.mods.isShiftDown() && mRelativeXMode;
    const int clamped = ClampPointX(index, x, linked);
    const auto slot = static_cast<size_t>(index);
    const float oldX = mPointX[slot];
    mPointX[slot] = PixelToX(clamped, index - 1);
    if (!event.mods.isShiftDown() && mRelativeXMode && index < mPointCount - 1) {
        // Without Shift the next distance takes up the change, so the later points stay: moving
        // this one from 0.2 to 0.25 turns a following 0.3 into 0.25.
        mPointX[slot + 1] -= mPointX[slot] - oldX;
        SendPointToParams(index + 1);
    }
    mPointY[slot] = std::clamp(PixelToY(y), 0.0f, 1.0f);
    UpdatePointPosition(index);
    OnPointChanged(index);
    // The later points keep their stored distances but get new pixel positions, so they and the
    // segments between them are updated as well.
    if (linked) {
        NotifyPointsMovedFrom(index);
        UpdateSegmentsFrom(index);
        for (int k = index; k < mPointCount - 1; ++k)
            OnPointChanged(k);
    }
    if (!mSetValueOnMouseUp)
        SendPointToParams(index);
}

void IMultiPointEnvelopeEditor::PointReleased(DraggablePoint*, int index, int, int)
{
    // Sends the final value first; a removal below changes what the slot at this index holds.
    if (mSetValueOnMouseUp && index >= 0 && index < mPointCount)
        SendPointToParams(index);
    // Set by PointPressed for the right button. The flag is cleared before the removal so it can't
    // carry over to the next release.
    if (mRemoveOnRelease) {
        mRemoveOnRelease = false;
        RemovePoint(index, true);
    }
}

void IMultiPointEnvelopeEditor::PointPressed(DraggablePoint*, int index, int, int, const juce::MouseEvent& event)
{
    // PointExited restores the saved selection, so storing the pressed point here makes it stay
    // selected after the pointer leaves, instead of the one selected before the hover.
    mSavedSelection = index;
    // The first point is left out, so a right click can't remove it.
    if (event.mods.isRightButtonDown() && index > 0 && index < mPointCount)
        mRemoveOnRelease = true;
}

void IMultiPointEnvelopeEditor::PointDoubleClicked(DraggablePoint*, int index, const juce::MouseEvent&)
{
    if (index < 0 || index >= mPointCount)
        return;
    // Resets to the resting level: the middle for a bipolar curve, the bottom otherwise.
    mPointY[static_cast<size_t>(index)] = mBipolar ? 0.5f : 0.0f;
    SendPointToParams(index);
    UpdatePointPosition(index);
    OnPointChanged(index);
}

void IMultiPointEnvelopeEditor::PointEntered(DraggablePoint*, int index, const juce::MouseEvent&)
{
    // Hovering selects for a while only: the former selection is put back on exit unless a press
    // replaces it.
    mSavedSelection = mSelectedPoint;
    SetSelectedPoint(index, true);
}

void IMultiPointEnvelopeEditor::PointExited(DraggablePoint*, int, const juce::MouseEvent&)
{
    SetSelectedPoint(mSavedSelection, true);
}

void IMultiPointEnvelopeEditor::UpdatePointPosition(int point)
{
    // The signal comes first because the marker and the path are computed from the point's current
    // centre. No component is moved by this method itself.
    mPointMoved(point);
    UpdateMarker(point);
    RebuildPath();
}

void IMultiPointEnvelopeEditor::OnPointChanged(int point)
{
    mPointMoved(point);
}

void IMultiPointEnvelopeEditor::NotifyPointsMovedFrom(int point)
{
    for (int k = std::max(point, 0); k < mPointCount; ++k)
        UpdatePointPosition(k);
}

void IMultiPointEnvelopeEditor::SendPointsToParamsFrom(int point)
{
    if (mPointCount <= 0)
        return;
    // The last point has no segment to its right, so it is sent after the loop without a tension.
    // It is sent even when the starting index lies behind it.
    for (int k = std::max(point, 0); k < mPointCount - 1; ++k) {
        SendPointToParams(k);
        SendSegmentTensionToParam(k);
        SendRandomToParams(k);
    }
    SendPointToParams(mPointCount - 1);
    SendRandomToParams(mPointCount - 1);
}

void IMultiPointEnvelopeEditor::SetPointsEnabled(bool enabled)
{
    // Also read by mouseDown, so a locked editor accepts no new points. The handles are hidden
    // too, while the curve is still painted.
    mEditable = enabled;
    const auto apply = [enabled](juce::Component& component) {
        component.setEnabled(enabled);
        component.setVisible(enabled);
    };
    for (auto& point : mPoints)
        apply(*point);
    for (auto& segment : mSegments)
        apply(*segment);
    for (auto& marker : mMarkers)
        apply(*marker);
}

// ---------------------------------------------------------------- segments

void IMultiPointEnvelopeEditor::OnSegmentTensionChanged(int segment)
{
    const BendableSegment* handle = GetSegment(segment);
    if (!handle || segment >= static_cast<int>(mSegmentTension.size()))
        return;
    // Maps the tension from -max..max to the stored 0..1: with a maximum of 10, -5 becomes 0.25
    // and 0 becomes 0.5. A maximum of 0 is handled apart to avoid dividing by zero.
    mSegmentTension[static_cast<size_t>(segment)] =
        mMaxTension == 0.0f ? 0.0f : (handle->GetTension() + mMaxTension) / (2.0f * mMaxTension);
}

void IMultiPointEnvelopeEditor::UpdateSegment(int segment)
{
    BendableSegment* handle = GetSegment(segment);
    if (segment < 0 || segment >= mPointCount - 1 || !handle) {
        std::cout << "out of bounds dragging" << std::endl;
        return;
    }
    const juce::Point<int> a = GetPointCentre(segment);
    const juce::Point<int> b = GetPointCentre(segment + 1);
    // The inverse of the mapping in OnSegmentTensionChanged: 0.25 with a maximum of 10 gives -5.
    const float t = mMaxTension * (2.0f * mSegmentTension[static_cast<size_t>(segment)] - 1.0f);
    const float xm = static_cast<float>(a.x + b.x) * 0.5f;
    // The handle sits on the curve halfway between the two points in x. A straight segment needs
    // no more than the mean of the two heights.
    const float ym = t == 0.0f ? static_cast<float>(a.y + b.y) * 0.5f
                               : InterpolateCurveSegment(static_cast<float>(a.x), static_cast<float>(a.y),
                                                         static_cast<float>(b.x), static_cast<float>(b.y), xm, t);
    handle->setTopLeftPosition(static_cast<int>(xm - static_cast<float>(SegmentWidth()) * 0.5f),
                               static_cast<int>(ym - static_cast<float>(SegmentHeight()) * 0.5f));
    // Before RebuildPath, which takes the tension from the handle and would otherwise draw the
    // former bend.
    handle->SetTension(t);
    RebuildPath();
}

void IMultiPointEnvelopeEditor::UpdateSegmentsFrom(int segment)
{
    if (segment + 1 >= mPointCount)
        return;
    for (int k = std::max(segment, 0); k + 1 < mPointCount; ++k)
        UpdateSegment(k);
}

// ---------------------------------------------------------------- the curve

void IMultiPointEnvelopeEditor::RebuildPath()
{
    if (mPointCount <= 0)
        return;
    const float baseline = static_cast<float>(Baseline());
    const float width = static_cast<float>(getWidth());
    juce::Path path;
    juce::Point<float> previous = GetPointCentre(0).toFloat();
    path.startNewSubPath(-5.0f, baseline);
    path.lineTo(-5.0f, previous.y);
    path.lineTo(previous);
    for (int k = 1; k < mPointCount; ++k) {
        const juce::Point<float> next = GetPointCentre(k).toFloat();
        // A negative centre ends the curve at the point before it; from there the line runs level
        // to the right end.
        if (previous.x < 0.0f || next.x < 0.0f)
            break;
        // Two points at the same x are joined by a single upright line, which keeps the
        // interpolation from working on a segment of zero width.
        if (previous.x != next.x) {
            const float t = HandleTension(k - 1);
            // Bent segments get about one vertex per pixel; one that is almost straight gets a
            // single line.
            if (std::abs(t) >= 0.0001f && previous.x < next.x)
                for (float x = previous.x; x < next.x; x += 1.0f)
                    path.lineTo(x + 1.0f, InterpolateCurveSegment(previous.x, previous.y, next.x, next.y, x, t));
        }
        path.lineTo(next);
        previous = next;
    }
    path.lineTo(width + 5.0f, previous.y);
    path.lineTo(width + 5.0f, baseline);
    path.closeSubPath();
    // An unchanged path causes no repaint. This matters because moving several points calls this
    // method once for each of them.
    if (path == mPath)
        return;
    mPath.swapWithPath(path);
    ++mPathChanges;
    repaint();
}

namespace {

// The path's vertices in order (the curve's paths hold lines only).
std::vector<juce::Point<float>> Vertices(const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it(path); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.emplace_back(it.x1, it.y1);
    return points;
}

// The curve between left and right: the vertices inside, and the crossing
// points of the lines that cross either edge.
juce::Path CutCopy(const juce::Path& full, float left, float right, float baseline)
{
    std::vector<juce::Point<float>> points = Vertices(full);
    // Without the closing baseline corners: the curve from the left edge on.
    if (points.size() >= 4)
        points = std::vector<juce::Point<float>>(points.begin() + 1, points.end() - 1);
    std::vector<juce::Point<float>> kept;
    for (size_t i = 0; i < points.size(); ++i) {
        const juce::Point<float> p = points[i];
        if (i > 0) {
            const juce::Point<float> q = points[i - 1];
            for (const float edge : {left, right})
                if ((q.x < edge && p.x > edge) || (q.x > edge && p.x < edge)) {
                    // The share of the line up to the edge: from (40, 100) to (60, 80) with the
                    // edge at 50, f is 0.5 and the crossing lies at y = 90.
                    const float f = (edge - q.x) / (p.x - q.x);
                    kept.emplace_back(edge, q.y + (p.y - q.y) * f);
                }
        }
        if (p.x >= left && p.x <= right)
            kept.push_back(p);
    }
    juce::Path cut;
    if (kept.empty())
        return cut;
    cut.startNewSubPath(left - 5.0f, baseline);
    cut.lineTo(left - 5.0f, kept.front().y);
    for (const juce::Point<float>& p : kept)
        cut.lineTo(p);
    cut.lineTo(right + 5.0f, kept.back().y);
    cut.lineTo(right + 5.0f, baseline);
    cut.closeSubPath();
    return cut;
}

} // namespace

void IMultiPointEnvelopeEditor::PaintEnvelope(juce::Graphics& g)
{
    if (mPointCount <= 0)
        return;
    // A height of zero when the children were loaded gives the designed widths.
    const float k = mHeightAtLoad > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mHeightAtLoad) : 1.0f;
    // Widens the cut by the reach of the stroke or glow, so the ends of the cut path fall outside
    // the area being repainted. If the height has grown from 200 to 300 since loading, k is 1.5
    // and the margin is 36 with glow or 5 without.
    const int margin = static_cast<int>(std::ceil((mGlow ? 24.0f : 3.0f) * k));
    const juce::Rectangle<int> clip = g.getClipBounds().expanded(margin);
    const juce::Path* drawn = &mPath;
    juce::Path cut;
    // A small repaint area gets a shortened path, which saves stroking or glowing the whole curve.
    if (!clip.toFloat().contains(mPath.getBounds())) {
        cut = CutCopy(mPath, static_cast<float>(clip.getX()), static_cast<float>(clip.getRight()),
                      static_cast<float>(Baseline()));
        drawn = &cut;
    }
    if (mGlow)
        ALookAndFeel::GetInstance().DrawGlowingPath(g, *drawn, 3.0f * k, 24.0f * k, mSegmentColour);
    else {
        g.setColour(mSegmentColour);
        g.strokePath(*drawn, juce::PathStrokeType(3.0f * k, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    if (mDrawAlpha) {
        g.setColour(mSegmentColour);
        if (mBipolar)
            g.fillRect(0, getHeight() / 2, getWidth(), 1);
        g.setColour(mSegmentColour.withAlpha(mFillAlpha));
        g.fillPath(*drawn);
    }
}

// ---------------------------------------------------------------- SmartComponent

void IMultiPointEnvelopeEditor::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // The reference for the line widths, so it must be taken before later resizes. The points are
    // created here because they need the skin's limits and the loaded size.
    mHeightAtLoad = getHeight();
    CreatePoints(false);
}

void IMultiPointEnvelopeEditor::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    for (auto& point : mPoints)
        point->setSize(PointSize(), PointSize());
    for (auto& segment : mSegments)
        segment->setSize(SegmentWidth(), SegmentHeight());
    for (auto& marker : mMarkers) {
        marker->setSize(getWidth() / 4, getHeight() / 2);
        marker->mPointSize = PointSize();
    }
    // The new sizes keep the old top-left corners, so all points are announced again, and the
    // segments follow once the points are in place.
    NotifyPointsMovedFrom(0);
    for (int k = 0; k + 1 < mPointCount; ++k)
        UpdateSegment(k);
}

void IMultiPointEnvelopeEditor::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    PaintEnvelope(g);
}

void IMultiPointEnvelopeEditor::mouseDown(const juce::MouseEvent& event)
{
    if (!isEnabled())
        return;
    SmartComponent::mouseDown(event);
    if (!mEditable || !event.mods.isLeftButtonDown() || mPointCount >= mMaxPoints)
        return;
    // Creates the point and passes the same press on to it, so one gesture both adds and drags.
    // JUCE goes on sending the drag and release to the editor, where the press began, which is why
    // they are forwarded below.
    const int j = AddPointAt(event.x, event.y, true);
    if (j < 0)
        return;
    mMousePoint = j;
    SetSelectedPoint(j, true);
    DraggablePoint* point = GetPoint(j);
    // The event is converted to the point's own coordinates; with the editor's, the offset of the
    // drag would be wrong.
    point->mouseDown(event.getEventRelativeTo(point));
}

void IMultiPointEnvelopeEditor::mouseDrag(const juce::MouseEvent& event)
{
    if (!isEnabled())
        return;
    SmartComponent::mouseDrag(event);
    // With no forwarded press the index is -1, GetPoint returns null and the drag has no effect
    // here.
    if (DraggablePoint* point = GetPoint(mMousePoint))
        point->mouseDrag(event.getEventRelativeTo(point));
}

void IMultiPointEnvelopeEditor::mouseUp(const juce::MouseEvent& event)
{
    if (!isEnabled())
        return;
    SmartComponent::mouseUp(event);
    if (!mEditable)
        return;
    if (DraggablePoint* point = GetPoint(mMousePoint); point && mMousePoint < mPointCount)
        point->mouseUp(event.getEventRelativeTo(point));
    // Cleared after the release has been passed on, so a later drag isn't sent to this point.
    mMousePoint = -1;
}

} // namespace Norvane::JuceNorvaneLib
