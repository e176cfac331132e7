/*
 * Edits an envelope whose points are stored as durations, so a point's pixel position is the
 * running sum of the durations up to it. Mouse edits pass through the point overrides, which let
 * the base class act first and then keep the loop pair mLoop and the "Edited Rate" parameter in
 * step. Parameter changes enter through UpdateViewFromModel, which handles this editor's own roles
 * and leaves the rest to the base class. A request that cannot be met is corrected and the result
 * written back to its parameter. SetStatus decides whether points and pins take the mouse, and
 * InitFromXml must run before UpdateAfterChildrenLoading, which reads the roles it found.
 */
#include "OperonMultiSegmentEnvelope.h"

#include "ModDestManager.h"

#include "CLog.h"
#include "DeclarativeUI/UIBuilder.h"
#include "widgets/ElementReader.h"
#include "widgets/EnvelopeParamNames.h"

#include <algorithm>
#include <cmath>

namespace Norvane::Operon {

using JuceNorvaneLib::DraggablePoint;
using JuceNorvaneLib::DeclarativeUI::ElementReader;

namespace {

// Pin size in pixels at the first layout; later resizes scale it with the editor's height.
constexpr int kPinWidth = 22;
constexpr int kPinHeight = 19;

// Case-sensitive substring test, so a parameter name may carry a prefix or suffix around the
// role's words.
bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

// ---------------------------------------------------------------- pins

OperonMultiSegmentEnvelope::LooperPin::LooperPin(const std::string& name, OperonMultiSegmentEnvelope& owner, int index)
    : SmartComponent(name), mOwner(owner), mIndex(index)
{
}

void OperonMultiSegmentEnvelope::LooperPin::mouseDown(const juce::MouseEvent& event)
{
    // Measured in the owner's coordinates, because the pin moves under the mouse while it is
    // dragged and its own coordinates would shift with it.
    mDownX = event.getEventRelativeTo(&mOwner).x;
    mOwner.PinPressed(mIndex);
}

void OperonMultiSegmentEnvelope::LooperPin::mouseDrag(const juce::MouseEvent& event)
{
    // Pin position at the press plus the mouse travel since: a pin at 100 pressed at 110 and
    // dragged to 150 asks for 140. Using the stored start rather than the pin's current x keeps
    // the snapping in DragPin from adding up.
    mOwner.DragPin(mIndex, mOwner.mPinDownX + event.getEventRelativeTo(&mOwner).x - mDownX);
}

void OperonMultiSegmentEnvelope::LooperPin::mouseUp(const juce::MouseEvent&)
{
    mOwner.PinReleased(mIndex);
}

// ---------------------------------------------------------------- building

OperonMultiSegmentEnvelope::OperonMultiSegmentEnvelope(const std::string& name,
                                                       UI::IParameterControllerGenerator* generator,
                                                       const std::vector<uint32_t>& paramIds)
    : BasicMultiPointEnvelopEditor(name, generator, paramIds)
{
    // Durations: dragging a point moves only it, the next one keeps its place.
    mRelativeXMode = true;
    // The sender counts envelopes from 0 while mIndex counts from 1: envelope 0 addresses the
    // editor whose index is 1, and other editors ignore the call.
    RegisterSlot<void(int, int)>("Status", [this](int envelope, int status) {
        if (envelope + 1 == mIndex)
            SetStatus(status);
    });
    // Answers only while the editor shows in status 2 or 3 and has a point and a width to divide
    // by. A last point at x 292, 16 wide, in an editor 400 wide gives 308 / 400 = 0.77; a chain
    // running past the right edge gives more than 1.
    RegisterSlot<void()>("SendLastPtPosition", [this]() {
        if ((mStatus == 2 || mStatus == 3) && Showing() && mPointCount > 0 && getWidth() > 0) {
            const DraggablePoint* last = GetPoint(LastPoint());
            mLastPtPositionAsked(static_cast<double>(last->getX() + last->getWidth()) /
                                 static_cast<double>(getWidth()));
        }
    });
    RegisterSignal<void(double)>("LastPtPositionAsked", &mLastPtPositionAsked);
    // The pins exist from construction on, because SetStatus and SetLoopDisplay dereference them
    // without a null test. They become children only in UpdateAfterChildrenLoading.
    for (int pin = 0; pin < 2; ++pin)
        mPins[static_cast<size_t>(pin)] = std::make_unique<LooperPin>(pin == 0 ? "StartPin" : "EndPin", *this, pin);
}

OperonMultiSegmentEnvelope::~OperonMultiSegmentEnvelope()
{
    // mPins owns the pins and the child list only refers to them, so they are detached before the
    // array destroys them.
    for (auto& pin : mPins)
        removeChildComponent(pin.get());
    EndLife();
}

OperonMultiSegmentEnvelope* OperonMultiSegmentEnvelope::Create(UI::XmlNode* node, const std::string& name,
                                                               UI::UIBuilder& builder)
{
    return JuceNorvaneLib::CreateMultiPointEditor<OperonMultiSegmentEnvelope>(node, name, builder);
}

void OperonMultiSegmentEnvelope::InitFromXml(const UI::ParametersAttributes* parameters, const UI::XmlNode* node,
                                             UI::UIBuilderContext& context)
{
    // The base class reads its attributes first, so that the settings below override its results
    // and the colour copy is taken afterwards.
    BasicMultiPointEnvelopEditor::InitFromXml(parameters, node, context);
    // The end of a chain of durations is wherever they add up to: never the
    // right edge by rule.
    mConstrainedLastPoint = false;
    const ElementReader reader{node, ElementReader::StyleOf(node, context), context};
    if (reader.Has("index"))
        mIndex = static_cast<int>(std::trunc(reader.Number("index")));
    // The four colours fall back to transparent, so a missing attribute makes its element
    // invisible rather than wrongly coloured.
    mDisplayColour = reader.Colour("display-color", juce::Colours::transparentBlack);
    mHighlightColour = reader.Colour("hl-color", juce::Colours::transparentBlack);
    mPinColour = reader.Colour("pin-color", juce::Colours::transparentBlack);
    mLoopColour = reader.Colour("loop-color", juce::Colours::transparentBlack);
    if (reader.Has("unipolar-only")) {
        mUnipolarOnly = reader.Bool("unipolar-only", true);
        if (mUnipolarOnly)
            mBipolar = false;
    }
    // SetStatus overwrites mSegmentColour for statuses 0 to 2 and restores it from this copy for
    // status 3, so the copy has to be taken before the first SetStatus call.
    mSegmentColourCopy = mSegmentColour;

    const std::vector<std::string> names =
        JuceNorvaneLib::EnvelopeParamNames(*this, parameters ? parameters->mParamNames : std::vector<std::string>());
    // The position of a name is its binding index, which the roles store; a role not found stays
    // -1. If two names match the same role, the later one wins.
    for (size_t p = 0; p < names.size(); ++p) {
        const auto i = static_cast<int32_t>(p);
        if (Contains(names[p], "Sustain Point"))
            mSustainIndex = i;
        else if (Contains(names[p], "Loop Start"))
            mLoopStartIndex = i;
        else if (Contains(names[p], "Display Sust Point"))
            mDisplaySustainIndex = i;
        else if (Contains(names[p], "Edited Rate"))
            mEditedRateIndex = i;
        else if (Contains(names[p], "Bipolar Mode"))
            mBipolarModeIndex = i;
    }
    // "Bipolar Mode" is this editor's: the base's own "Bipolar" role must not
    // switch the display behind the unipolar-only rule.
    if (mBipolarIndex == mBipolarModeIndex)
        mBipolarIndex = -1;
}

void OperonMultiSegmentEnvelope::UpdateAfterChildrenLoading()
{
    BasicMultiPointEnvelopEditor::UpdateAfterChildrenLoading();
    // LayoutWidth reads this field, so it is set before SetStatus and PlacePin ask for point
    // positions.
    mLayoutWidth = getWidth();
    SetStatus(3);
    for (auto& pin : mPins) {
        pin->setSize(kPinWidth, kPinHeight);
        addAndMakeVisible(pin.get());
    }
    // Kept as ratios so that a resize can scale the pins: in an editor 190 high the height ratio
    // is 0.1, and at 380 the pins become about 38 high and 44 wide. The fallback avoids a division
    // by zero.
    mPinHeightRatio = getHeight() > 0 ? static_cast<float>(kPinHeight) / static_cast<float>(getHeight()) : 0.1f;
    mPinAspect = static_cast<float>(kPinWidth) / static_cast<float>(kPinHeight);
    // The order matters: LoopEndChanged branches on the display mode, and the loop start is
    // checked against the loop end, so mode, end and start are loaded in that sequence.
    for (const int32_t index : {mDisplaySustainIndex, mSustainIndex, mLoopStartIndex})
        if (At(index))
            UpdateViewFromModel(static_cast<int32_t>(GetParamIdFromIdx(index)));
    // Without a bound display parameter nothing has set the mode yet, so the pins are hidden and
    // the sustain mark is shown here.
    if (!At(mDisplaySustainIndex))
        SetLoopDisplay(false);
}

void OperonMultiSegmentEnvelope::ResizeSmartComponent()
{
    // Refreshed before the base class resizes, since PointXToPixel and PixelToX scale by it and
    // would otherwise still use the old width.
    mLayoutWidth = getWidth();
    BasicMultiPointEnvelopEditor::ResizeSmartComponent();
    const int height = static_cast<int>(static_cast<float>(getHeight()) * mPinHeightRatio);
    for (auto& pin : mPins)
        pin->setSize(static_cast<int>(static_cast<float>(height) * mPinAspect), height);
    PlacePin(0);
    PlacePin(1);
    repaint();
}

// ---------------------------------------------------------------- writes

void OperonMultiSegmentEnvelope::WriteIndex(int32_t bindingIndex, int index)
{
    // With 16 points at most, index 3 becomes 3 / 15 = 0.2. A maximum of 1 or less has no range to
    // divide by and gives 0.
    const float value = mMaxPoints <= 1 ? 0.0f : static_cast<float>(index) / static_cast<float>(mMaxPoints - 1);
    WriteAt(bindingIndex, std::clamp(value, 0.0f, 1.0f));
}

int OperonMultiSegmentEnvelope::IndexValue(int32_t bindingIndex)
{
    // An unbound role reads as index 0.
    JuceNorvaneLib::IParameterController* controller = At(bindingIndex);
    return controller ? IntegerValue(*controller) : 0;
}

void OperonMultiSegmentEnvelope::SendEditedRateToParam()
{
    // While EditedRateChanged is applying a request, intermediate durations must not overwrite the
    // parameter it is answering; it sends the final value itself once the flag is cleared.
    if (mInEditedRate || mSelectedPoint < 0 || mSelectedPoint >= mPointCount)
        return;
    WriteAt(mEditedRateIndex, std::clamp(mPointX[static_cast<size_t>(mSelectedPoint)], 0.0f, 1.0f));
}

void OperonMultiSegmentEnvelope::SendPointToParams(int point)
{
    // A change to the selected point also changes what "Edited Rate" stands for, so both are sent
    // together; other points leave the rate alone.
    BasicMultiPointEnvelopEditor::SendPointToParams(point);
    if (point == mSelectedPoint)
        SendEditedRateToParam();
}

void OperonMultiSegmentEnvelope::SetSelectedPoint(int point, bool sendEdited)
{
    BasicMultiPointEnvelopEditor::SetSelectedPoint(point, sendEdited);
    // A hidden editor may change its selection but does not touch the rate parameter, just as
    // UpdateViewFromModel ignores that parameter while hidden.
    if (Showing())
        SendEditedRateToParam();
}

// ---------------------------------------------------------------- coordinates

float OperonMultiSegmentEnvelope::PixelToX(int x, int previousPoint)
{
    const int width = LayoutWidth();
    if (width <= 0 || mPointCount <= 0)
        return 0.0f;
    // A negative previousPoint means the caller does not know it, so the segment under x supplies
    // its start point; left of the first segment, point 0 is used.
    if (previousPoint < 0)
        previousPoint = std::max(GetSegmentIndexAtX(x), 0);
    previousPoint = std::min(previousPoint, mPointCount - 1);
    // The result is the distance from the previous point, not from the left edge. With a layout
    // width of 400 and the previous point at 108, x = 208 gives 0.25; an x left of the previous
    // point gives 0.
    const float duration = static_cast<float>(x - PointXToPixel(previousPoint)) / static_cast<float>(width);
    return std::clamp(duration, 0.0f, 1.0f);
}

int OperonMultiSegmentEnvelope::PointXToPixel(int point)
{
    const int width = LayoutWidth();
    int x = InsetX();
    // The sum starts at 1, as point 0 stands on the inset whatever its stored value. Inset 8,
    // layout width 400 and durations 0.25 and 0.5 put point 2 at 8 + 100 + 200 = 308. Each step is
    // truncated on its own, so the pixel gaps are whole numbers.
    for (int k = 1; k <= point && k < static_cast<int>(mPointX.size()); ++k)
        x += static_cast<int>(static_cast<float>(width) * mPointX[static_cast<size_t>(k)]);
    return x;
}

int OperonMultiSegmentEnvelope::ClampPointX(int point, int x, bool keepLastInside)
{
    // Point 0 cannot move sideways. The last point is bounded by its predecessor and one full
    // duration beyond it, which may lie outside the editor; points in between follow the base
    // class.
    if (point <= 0)
        return InsetX();
    if (point == LastPoint()) {
        const int previous = PointXToPixel(point - 1);
        return std::clamp(x, previous, previous + LayoutWidth());
    }
    return BasicMultiPointEnvelopEditor::ClampPointX(point, x, keepLastInside);
}

void OperonMultiSegmentEnvelope::UpdatePointPosition(int point)
{
    if (point != 0) {
        BasicMultiPointEnvelopEditor::UpdatePointPosition(point);
        return;
    }
    // The first point stands one ring radius inside the left edge (the base
    // class puts it on the edge, where half its ring would be cut).
    JuceNorvaneLib::DraggablePoint* handle = GetPoint(0);
    if (!handle || mPointCount <= 0)
        return;
    handle->SetCentrePosition(InsetX(), PointYToPixel(0));
    // Segment 0 exists only once there is a second point, and its left end has to follow the
    // handle just placed.
    if (mPointCount > 1)
        UpdateSegment(0);
    // Calls the interface's version directly: going through BasicMultiPointEnvelopEditor would put
    // the handle back on the edge.
    IMultiPointEnvelopeEditor::UpdatePointPosition(0);
}

// ---------------------------------------------------------------- statuses

void OperonMultiSegmentEnvelope::SetStatus(int status)
{
    // Out-of-range values fall to the nearest status, so 7 becomes 3 and -1 becomes 0.
    mStatus = std::clamp(status, 0, 3);
    if (mStatus == 0)
        toBack();
    else
        toFront(false);
    const bool editable = mStatus == 3;
    mEditable = editable;
    // Handles take the mouse only in status 3, and segments only if they can also be bent.
    for (auto& point : mPoints)
        point->setInterceptsMouseClicks(editable, editable);
    for (auto& segment : mSegments)
        segment->setInterceptsMouseClicks(editable && mHasTension, editable && mHasTension);
    mGlow = editable;
    mDrawAlpha = mStatus != 0;
    switch (mStatus) {
    case 0:
        // Status 0 leaves mFillAlpha as it was, because mDrawAlpha is already false for it.
        mSegmentColour = mHighlightColour.withAlpha(0.2f);
        break;
    case 1:
        mSegmentColour = mDisplayColour;
        mFillAlpha = 0.2f;
        break;
    case 2:
        mSegmentColour = mHighlightColour;
        mFillAlpha = 0.2f;
        break;
    default:
        mSegmentColour = mSegmentColourCopy;
        mFillAlpha = 0.1f;
        break;
    }
    if (editable) {
        // Reapplies the current mode rather than changing it: SetLoopDisplay touches the
        // visibility of the pins and the sustain mark only in status 3, so what changed in another
        // status is caught up here.
        SetLoopDisplay(mLoopDisplay);
        if (mPointCount > 0 && getWidth() > 0) {
            const DraggablePoint* last = GetPoint(LastPoint());
            mLastPtPositionAsked(static_cast<double>(last->getX() + last->getWidth()) /
                                 static_cast<double>(getWidth()));
        }
    } else {
        for (auto& pin : mPins) {
            pin->setEnabled(false);
            pin->setVisible(false);
        }
    }
    // Outside status 3 clicks pass through to whatever lies behind, so a raised editor in status 1
    // or 2 does not block its siblings.
    setInterceptsMouseClicks(editable, editable);
    RebuildPath();
    repaint();
}

// ---------------------------------------------------------------- loop and sustain

void OperonMultiSegmentEnvelope::MarkSustain(int point)
{
    // The first and last points cannot be the sustain point. With five points, 1 to 3 are marked,
    // while 0 and 4 clear the mark.
    mSustainMarked = point > 0 && point < mPointCount - 1 ? point : -1;
    repaint();
}

void OperonMultiSegmentEnvelope::SetLoopDisplay(bool on)
{
    mLoopDisplay = on;
    if (on) {
        // Ring and pins are alternatives: the pins replace the ring when the loop is shown, and
        // the loop end takes the ring again when it is not.
        if (mStatus == 3)
            MarkSustain(-1);
        PlacePin(0);
        PlacePin(1);
        if (mStatus == 3)
            for (auto& pin : mPins) {
                pin->toFront(false);
                pin->setVisible(true);
                pin->setEnabled(true);
            }
    } else {
        if (mStatus == 3)
            MarkSustain(mLoop[1]);
        for (auto& pin : mPins) {
            pin->toBack();
            pin->setVisible(false);
            pin->setEnabled(false);
        }
    }
    repaint();
}

void OperonMultiSegmentEnvelope::PlacePin(int pin)
{
    LooperPin* component = GetPin(pin);
    if (!component)
        return;
    const int index = mLoop[static_cast<size_t>(pin)];
    // The start stands on any point, the end only on an inner one: with fewer
    // than three points there is none, and the pin goes off the left edge.
    const bool placed = pin == 0 ? index >= 0 && index < mPointCount : index > 0 && index < mPointCount - 1;
    if (!placed) {
        component->setTopLeftPosition(pin == 0 ? -1 : -component->getWidth() - 1, 0);
        return;
    }
    // The two pins face each other from their points: with the centre at 200 and a pin 22 wide, a
    // start pin is placed at x 200 and an end pin at 178.
    const int centre = GetPointCentre(index).x;
    component->setTopLeftPosition(pin == 0 ? centre : centre - component->getWidth(), 0);
}

void OperonMultiSegmentEnvelope::SetSustainPoint(int point, bool notify)
{
    if (point <= 0 || point >= mPointCount - 1)
        return;
    // The start has to stay below the end, so it gives way: start 4 with a new sustain point 3
    // becomes 2, and the parameter is told.
    if (mLoop[0] >= point && mLoop[0] > 0) {
        mLoop[0] = point - 1;
        WriteIndex(mLoopStartIndex, mLoop[0]);
    }
    mLoop[1] = point;
    if (!mLoopDisplay)
        MarkSustain(point);
    // Callers pass notify false when the parameter already holds the index or they have written it
    // themselves.
    if (notify)
        WriteIndex(mSustainIndex, point);
    repaint();
}

void OperonMultiSegmentEnvelope::LoopEndChanged()
{
    const int k = IndexValue(mSustainIndex);
    // Without pins the index is a plain sustain point. The last point is not allowed, so with five
    // points a request for 4 becomes 3 and is written back; SetSustainPoint drops other unusable
    // indices.
    if (!mLoopDisplay) {
        if (k == LastPoint())
            SetSustainPoint(k - 1, true);
        else
            SetSustainPoint(k, false);
        return;
    }
    // An end that already matches needs no work, which also covers this editor's own writes coming
    // back.
    if (k == mLoop[1])
        return;
    if (mLoop[0] >= k) {
        // The requested end lies at or before the start. If the start can move down it does: start
        // 3 and a request for 2 give the loop 1 to 2. A start at 0 has no room, so the end becomes
        // 1 instead and is written back.
        if (mLoop[0] > 0) {
            mLoop[1] = k;
            mLoop[0] = k - 1;
            WriteIndex(mLoopStartIndex, mLoop[0]);
            PlacePin(0);
        } else {
            mLoop[1] = 1;
            WriteIndex(mSustainIndex, mLoop[1]);
        }
    } else if (k < mPointCount - 1) {
        mLoop[1] = k;
    } else {
        // No inner point at or past the end: the last-but-one point (which
        // for fewer than three points is none, and the pin stays off).
        mLoop[1] = std::max(mPointCount - 2, 0);
        // The parameter asked for a point the end cannot stand on, so it is corrected: with five
        // points a request for 4 stores 3.
        WriteIndex(mSustainIndex, mLoop[1]);
        NV_LOG("gui", kLogWarning, "[MSEG] Pt ", mLoop[1]);
    }
    PlacePin(1);
    repaint();
}

void OperonMultiSegmentEnvelope::PinPressed(int pin)
{
    // One gesture at a time: while a pin is held, pressing the other has no effect.
    if (mDraggedPin != -1 || !GetPin(pin))
        return;
    mDraggedPin = pin;
    mPinDownX = GetPin(pin)->getX();
}

void OperonMultiSegmentEnvelope::PinReleased(int pin)
{
    if (pin == mDraggedPin)
        mDraggedPin = -1;
}

void OperonMultiSegmentEnvelope::DragPin(int pin, int x)
{
    // Drags from a pin that is not the held one are ignored, and below three points no inner point
    // exists for the end.
    if (pin != mDraggedPin || mPointCount < 3)
        return;
    // The end pin's anchor is its right edge.
    const int anchor = pin == 1 ? x + GetPin(1)->getWidth() : x;
    // The pin snaps to the nearest point instead of following the mouse, and parameters are
    // written only when that point changes.
    const int b = GetNearestPointIndex(anchor);
    if (b == mLoop[static_cast<size_t>(pin)])
        return;
    if (pin == 1) {
        // The end stays above the start and off the last point: with six points and start 2,
        // dragging to point 1 gives 3 and dragging to point 5 gives 4. The start is bounded in the
        // same way by 0 and the end less one.
        mLoop[1] = std::min(mPointCount - 2, std::max(b, mLoop[0] + 1));
        WriteIndex(mSustainIndex, mLoop[1]);
    } else {
        mLoop[0] = std::max(0, std::min(b, mLoop[1] - 1));
        WriteIndex(mLoopStartIndex, mLoop[0]);
    }
    PlacePin(pin);
    repaint();
}

// ---------------------------------------------------------------- points

int OperonMultiSegmentEnvelope::AddPoint(int x, int y, float leftTension, float rightTension, bool notify)
{
    const int r = BasicMultiPointEnvelopEditor::AddPoint(x, y, leftTension, rightTension, notify);
    // The last handle takes the click setting of the current status, so adding a point in a
    // display status does not make it clickable.
    if (r >= 0)
        if (DraggablePoint* point = GetPoint(mPointCount - 1))
            point->setInterceptsMouseClicks(mStatus == 3, mStatus == 3);
    if (r < 0 || !notify)
        return r;
    // Points from the new index on have moved up by one, so the loop moves with them: start 1, end
    // 2 and a point inserted at 1 give start 2, end 3. The end goes first to keep it above the
    // start. Without notify the loop is left alone.
    if (mLoop[1] >= r) {
        WriteIndex(mSustainIndex, mLoop[1] + 1);
        if (mLoopDisplay) {
            ++mLoop[1];
            PlacePin(1);
        } else {
            SetSustainPoint(mLoop[1] + 1, false);
        }
    }
    if (mLoop[0] >= r) {
        ++mLoop[0];
        WriteIndex(mLoopStartIndex, mLoop[0]);
        PlacePin(0);
    }
    return r;
}

void OperonMultiSegmentEnvelope::RemovePoint(int point, bool notify)
{
    // The count tells whether the base class really removed the point; if it refused, the loop
    // indices must not shift.
    const int before = mPointCount;
    BasicMultiPointEnvelopEditor::RemovePoint(point, notify);
    if (point <= 0 || !notify || mPointCount == before)
        return;
    // Reverse of AddPoint, with the start moved first so that it stays below the end: removing
    // point 2 from a loop 2 to 3 gives 1 to 2.
    if (mLoop[0] >= point) {
        mLoop[0] = std::max(mLoop[0] - 1, 0);
        WriteIndex(mLoopStartIndex, mLoop[0]);
        PlacePin(0);
    }
    if (mLoop[1] >= point) {
        WriteIndex(mSustainIndex, mLoop[1] - 1);
        if (mLoopDisplay) {
            --mLoop[1];
            PlacePin(1);
        } else {
            SetSustainPoint(mLoop[1] - 1, false);
        }
    }
}

void OperonMultiSegmentEnvelope::OnPointChanged(int point)
{
    if (point < 0 || point >= mPointCount)
        return;
    BasicMultiPointEnvelopEditor::OnPointChanged(point);
    if (point == mLoop[0])
        PlacePin(0);
    else if (point == mLoop[1])
        PlacePin(1);
    repaint();
}

void OperonMultiSegmentEnvelope::PointDoubleClicked(DraggablePoint*, int index, const juce::MouseEvent&)
{
    // While the pins are shown they set the loop end, so a double click has no effect; otherwise
    // it picks the sustain point.
    if (mLoopDisplay)
        return;
    SetSustainPoint(index, true);
    repaint();
}

// ---------------------------------------------------------------- the model

void OperonMultiSegmentEnvelope::EditedRateChanged()
{
    const int e = mSelectedPoint;
    if (e < 0 || e >= mPointCount)
        return;
    const float asked = ReadParamValue(mEditedRateIndex);
    // The first point has no duration, so any other request is answered with 0. Testing for 0
    // first keeps that answer from causing another write.
    if (e == 0) {
        if (asked != 0.0f)
            WriteAt(mEditedRateIndex, 0.0f);
        return;
    }
    mInEditedRate = true;
    float f = asked;
    const auto slot = static_cast<size_t>(e);
    if (e < LastPoint()) {
        // The next point gives up what this one gains, so it stays in place. Durations 0.2 and 0.3
        // with 0.4 asked become 0.4 and 0.1; with 0.6 asked the next would be -0.1, so the request
        // is cut to 0.5 and the next becomes 0.
        float g = mPointX[slot + 1] - (f - mPointX[slot]);
        if (g < 0.0f) {
            f += g;
            g = 0.0f;
        }
        mPointX[slot + 1] = g;
        SendPointToParams(e + 1);
    } else {
        // The last point has no neighbour to take from; it may only fill what the others leave of
        // 1. If they add up to 0.7, it gets at most 0.3.
        float others = 0.0f;
        for (int k = 0; k < mPointCount; ++k)
            if (k != e)
                others += mPointX[static_cast<size_t>(k)];
        f = std::max(0.0f, std::min(f, 1.0f - others));
    }
    mPointX[slot] = std::clamp(f, 0.0f, 1.0f);
    NotifyPointsMovedFrom(e);
    UpdateSegmentsFrom(e - 1);
    OnPointChanged(e);
    mInEditedRate = false;
    // Sent after the flag is cleared, so that "Edited Rate" also receives the value the point
    // really took.
    SendPointToParams(e);
}

void OperonMultiSegmentEnvelope::UpdateViewFromModel(int32_t paramId)
{
    if (IsAt(mSustainIndex, paramId)) {
        LoopEndChanged();
        return;
    }
    if (IsAt(mLoopStartIndex, paramId)) {
        const int k = IndexValue(mLoopStartIndex);
        if (k == mLoop[0])
            return;
        // The end gives way to a start at or past it if an inner point remains: with ten points,
        // end 3 and a request for 5 give the loop 5 to 6. Without that room the start goes to the
        // point before the end and is written back.
        if (k < mLoop[1]) {
            mLoop[0] = std::max(k, 0);
        } else if (mLoop[1] < mPointCount - 1 && k + 1 < mPointCount - 1) {
            mLoop[0] = k;
            mLoop[1] = k + 1;
            WriteIndex(mSustainIndex, mLoop[1]);
            PlacePin(1);
        } else {
            mLoop[0] = std::max(mLoop[1] - 1, 0);
            WriteIndex(mLoopStartIndex, mLoop[0]);
        }
        PlacePin(0);
        repaint();
        return;
    }
    if (IsAt(mDisplaySustainIndex, paramId)) {
        SetLoopDisplay(IndexValue(mDisplaySustainIndex) > 0);
        return;
    }
    if (IsAt(mBipolarModeIndex, paramId)) {
        const bool asked = IndexValue(mBipolarModeIndex) > 0;
        if (mUnipolarOnly && asked) {
            mBipolar = false;
            WriteAt(mBipolarModeIndex, 0.0f);
        } else {
            mBipolar = asked;
        }
        RebuildPath();
        repaint();
        return;
    }
    if (IsAt(mEditedRateIndex, paramId)) {
        if (Showing())
            EditedRateChanged();
        return;
    }
    BasicMultiPointEnvelopEditor::UpdateViewFromModel(paramId);
}

// ---------------------------------------------------------------- paint

void OperonMultiSegmentEnvelope::PaintOverChildren(juce::Graphics& g)
{
    // The base class paints first, so the loop and sustain marks lie on top of its drawing.
    BasicMultiPointEnvelopEditor::PaintOverChildren(g);
    const auto height = static_cast<float>(getHeight());
    if (!mLoopDisplay) {
        if (mStatus == 3 && mSustainMarked > 0 && mSustainMarked < mPointCount) {
            const juce::Point<float> centre = GetPointCentre(mSustainMarked).toFloat();
            const float r = static_cast<float>(PointSize()) * 0.3f;
            g.setColour(mPinColour);
            g.drawEllipse(centre.x - r, centre.y - r, 2 * r, 2 * r, 2.0f);
            g.drawLine(centre.x, centre.y + r, centre.x, height, 1.0f);
        }
        return;
    }
    const LooperPin* start = GetPin(0);
    const LooperPin* end = GetPin(1);
    // Pins are hidden outside status 3, which also keeps the loop area from being drawn there.
    if (!start->isVisible() || !end->isVisible())
        return;
    const auto a = static_cast<float>(start->getX());
    const auto w0 = static_cast<float>(start->getWidth());
    const auto h0 = static_cast<float>(start->getHeight());
    const auto d = static_cast<float>(end->getX());
    // Both pins have the same width, so the start pin's width also gives the end pin's right edge,
    // which is the loop end.
    const float right = d + w0;
    g.setColour(mLoopColour);
    g.fillRect(juce::Rectangle<float>(a, h0 / 2.0f, right - a, height));
    g.setColour(mPinColour);
    g.drawLine(a, 0.0f, a, height, 1.77f);
    g.drawLine(right, 0.0f, right, height, 1.77f);
    juce::Path triangles;
    // The triangles point into the loop: a start pin at 100, 22 wide and 19 high, has its tip at
    // (122, 9.5), and the end pin's tip is on its left edge.
    triangles.addTriangle(a, 0.0f, a + w0, h0 / 2.0f, a, h0);
    triangles.addTriangle(right, 0.0f, right, h0, d, h0 / 2.0f);
    g.fillPath(triangles);
}

} // namespace Norvane::Operon
