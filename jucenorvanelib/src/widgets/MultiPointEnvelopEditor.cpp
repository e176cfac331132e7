/*
 * Edits an envelope whose points, segment tensions and point count each live in parameters of
 * their own, and runs a time cursor across it. InitFromXml splits the flat parameter list into
 * point and segment ids, which the later reads and writes index by point or segment number. The
 * GetModel methods read parameters, the Send methods write what the handles show, and
 * UpdateViewFromModel brings outside changes back into the cached values and handles. The cursor
 * is separate state: the trigger parameter starts and stops the timer, timerCallback advances the
 * position and PaintComponent draws it.
 */
#include "widgets/MultiPointEnvelopEditor.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "widgets/ElementReader.h"
#include "widgets/EnvelopeParamNames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

std::string Fixed(double value, int decimals)
{
    // snprintf cuts text that does not fit and still terminates it, so the buffer cannot overflow.
    char text[64];
    std::snprintf(text, sizeof(text), "%.*f", decimals, value);
    return text;
}

} // namespace

MultiPointEnvelopEditor::MultiPointEnvelopEditor(const std::string& name, IParameterControllerGenerator* generator,
                                                 const std::vector<uint32_t>& paramIds)
    : IMultiPointEnvelopeEditor(name), IViewControlled(generator, paramIds, this)
{
    mBipolar = true;
    setMouseCursor(juce::MouseCursor::CrosshairCursor);
}

MultiPointEnvelopEditor::~MultiPointEnvelopEditor()
{
    // Stops the ticks first, so timerCallback does not meet an object that is being taken apart.
    stopTimer();
    EndLife();
}

MultiPointEnvelopEditor* MultiPointEnvelopEditor::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    return CreateMultiPointEditor<MultiPointEnvelopEditor>(node, name, builder);
}

std::string MultiPointEnvelopEditor::TimeText(float seconds)
{
    // The unit is chosen before rounding: 9.9999 seconds is still below the limit and reads "10000
    // ms".
    if (seconds >= 10.0f)
        return Fixed(seconds, 3) + " s";
    return Fixed(static_cast<double>(seconds) * 1000.0, 0) + " ms";
}

// ---------------------------------------------------------------- skin

void MultiPointEnvelopEditor::InitFromXml(const ParametersAttributes* parameters, const XmlNode* node,
                                          UIBuilderContext& context)
{
    // The base class takes its attributes first; the split of the list below depends on
    // mMaxPoints.
    IMultiPointEnvelopeEditor::InitFromXml(parameters, node, context);
    std::vector<int32_t> ids;
    for (const auto& binding : GetBindings())
        ids.push_back(static_cast<int32_t>(binding.mParamId));
    const std::vector<std::string> names =
        EnvelopeParamNames(*this, parameters ? parameters->mParamNames : std::vector<std::string>());
    // Names and ids run in parallel, so the position of the name gives the id. If the name is
    // absent, mPointCountParamId keeps its previous value.
    for (size_t i = 0; i < names.size() && i < ids.size(); ++i)
        if (names[i] == "EnvelopLastActivePointIndex")
            mPointCountParamId = ids[i];

    // With max-points 4 and eight ids, ids 0 to 3 become points, 4 to 6 segments, and 7 is left
    // out. The min keeps a short list from being read past its end, so that the checks below can
    // report it.
    const auto points = static_cast<size_t>(mMaxPoints);
    mPointParamIds.assign(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(std::min(points, ids.size())));
    mSegmentParamIds.clear();
    // With points + 1 ids or fewer nothing remains between the points and the last id, and with
    // fewer still the iterator range would run backwards.
    if (ids.size() > points + 1)
        mSegmentParamIds.assign(ids.begin() + static_cast<std::ptrdiff_t>(points), ids.end() - 1);
    if (mPointParamIds.size() < 2)
        throw std::logic_error("MultiPointEnvelopEditor needs at least 2 points");
    if (mSegmentParamIds.empty())
        throw std::logic_error("MultiPointEnvelopEditor needs at least 1 segment");
    // The point and segment arrays are sized by max-points: a shorter list
    // would leave points without a parameter of their own.
    if (mPointParamIds.size() < points || mSegmentParamIds.size() < points - 1)
        throw std::logic_error("MultiPointEnvelopEditor needs " + std::to_string(points) + " point and " +
                               std::to_string(points - 1) + " segment parameters and one more, the list has " +
                               std::to_string(ids.size()));

    // The cursor attributes are optional and keep the member defaults when absent. Width and rate
    // may be expressions over the skin's constants; the width loses its fraction.
    if (const XmlAttribute* width = node->first_attribute("cursor-width"))
        mCursorWidth = static_cast<int32_t>(
            ArithmeticExpression::evaluate(XmlTools::AttributeValue(width), context.mNumericConstants));
    if (const XmlAttribute* rate = node->first_attribute("cursor-rate"))
        mCursorRate = static_cast<float>(
            ArithmeticExpression::evaluate(XmlTools::AttributeValue(rate), context.mNumericConstants));
    if (const XmlAttribute* colour = node->first_attribute("cursor-color"))
        mCursorColour = AColour::GetColourAttribute(colour, context);
}

void MultiPointEnvelopEditor::UpdateAfterChildrenLoading()
{
    IMultiPointEnvelopeEditor::UpdateAfterChildrenLoading();
    FindLabels();
}

// Looks the labels up by this component's name. The time label may also sit one level higher,
// under the grandparent; the other two are searched from the parent only. A label that is not
// found stays null, and the code that writes label text tests for that.
void MultiPointEnvelopEditor::FindLabels()
{
    const std::string name = getName().toStdString();
    auto* parent = dynamic_cast<SmartComponent*>(getParentComponent());
    if (!parent)
        return;
    mXLabel = parent->GetChildComponent(name + "_XLabel", true, 0);
    if (!mXLabel)
        if (auto* grandParent = dynamic_cast<SmartComponent*>(parent->getParentComponent()))
            mXLabel = grandParent->GetChildComponent(name + "_XLabel", true, 0);
    mYLabel = parent->GetChildComponent(name + "_YLabel", true, 0);
    mCursorLabel = parent->GetChildComponent(name + "_CursorLabel", true, 0);
}

// ---------------------------------------------------------------- model

float MultiPointEnvelopEditor::Value(int32_t paramId)
{
    // An id without a binding reads as 0, the same as a parameter at its minimum.
    IParameterController* controller = FindBindingController(paramId);
    return controller ? controller->GetValue() : 0.0f;
}

juce::Point<float> MultiPointEnvelopEditor::ReadPoint(int point)
{
    if (point < 0 || point >= static_cast<int>(mPointParamIds.size()))
        return {};
    IParameterController* controller = FindBindingController(mPointParamIds[static_cast<size_t>(point)]);
    if (!controller)
        return {};
    const DataBlock data = controller->GetDataValue();
    if (!data.mData || data.mSize < 8)
        return {};
    // Copies the bytes instead of casting the pointer, because a raw data block need not be
    // aligned for floats.
    float xy[2];
    std::memcpy(xy, data.mData, sizeof(xy));
    return {xy[0], xy[1]};
}

int MultiPointEnvelopEditor::GetModelPointCount()
{
    // The parameter holds the index of the last active point, scaled to 0..1. With max-points 5 a
    // value of 0.5 gives index 2, hence 3 points.
    return static_cast<int>(Value(mPointCountParamId) * static_cast<float>(mMaxPoints - 1)) + 1;
}

float MultiPointEnvelopEditor::GetModelPointX(int point)
{
    return ReadPoint(point).x;
}

float MultiPointEnvelopEditor::GetModelPointY(int point)
{
    return ReadPoint(point).y;
}

float MultiPointEnvelopEditor::GetModelSegmentTension(int segment)
{
    // The neutral answer is 0.5, since the 0..1 range maps to tensions from -mMaxTension to
    // mMaxTension and its middle is no bend.
    if (segment < 0 || segment >= static_cast<int>(mSegmentParamIds.size()))
        return 0.5f;
    return Value(mSegmentParamIds[static_cast<size_t>(segment)]);
}

float MultiPointEnvelopEditor::PixelToX(int x, int)
{
    return getWidth() > 0 ? static_cast<float>(x) / static_cast<float>(getWidth()) : 0.0f;
}

float MultiPointEnvelopEditor::PixelToY(int y)
{
    // Pixels count down from the top, values up from the bottom: in a height of 200, pixel 50 is
    // 0.75. A component without height gives 0 instead of dividing by zero.
    return getHeight() > 0 ? 1.0f - static_cast<float>(y) / static_cast<float>(getHeight()) : 0.0f;
}

void MultiPointEnvelopEditor::SendPointToParams(int point)
{
    if (point < 0 || point >= static_cast<int>(mPointParamIds.size()))
        return;
    IParameterController* controller = FindBindingController(mPointParamIds[static_cast<size_t>(point)]);
    DraggablePoint* handle = GetPoint(point);
    if (!controller || !handle)
        return;
    // The position comes from the handle, not from mPointX and mPointY, so the handle must already
    // be in place when this is called. X goes first and Y second, the order ReadPoint expects.
    const juce::Point<int> centre = handle->GetCentre();
    const float xy[2] = {getWidth() > 0 ? static_cast<float>(centre.x) / static_cast<float>(getWidth()) : 0.0f,
                         getHeight() > 0 ? 1.0f - static_cast<float>(centre.y) / static_cast<float>(getHeight())
                                         : 0.0f};
    controller->SetData({xy, static_cast<int32_t>(sizeof(xy))}, false);
}

void MultiPointEnvelopEditor::SendPointCountToParam()
{
    // Reverse of GetModelPointCount: 3 points of at most 5 are sent as 2 / 4 = 0.5. A maximum of 1
    // would divide by zero and sends 0.
    if (IParameterController* controller = FindBindingController(mPointCountParamId))
        controller->SetValue(
            mMaxPoints == 1 ? 0.0f : static_cast<float>(mPointCount - 1) / static_cast<float>(mMaxPoints - 1), false);
}

void MultiPointEnvelopEditor::SendSegmentTensionToParam(int segment)
{
    if (segment < 0 || segment >= static_cast<int>(mSegmentParamIds.size()))
        return;
    const BendableSegment* handle = GetSegment(segment);
    IParameterController* controller = FindBindingController(mSegmentParamIds[static_cast<size_t>(segment)]);
    if (!handle || !controller || mMaxTension == 0.0f)
        return;
    // Maps -mMaxTension..mMaxTension to 0..1. With a maximum of 4, tension 2 is sent as 6 / 8 =
    // 0.75, which UpdateViewFromModel turns back into 4 * (1.5 - 1) = 2. The test above keeps a
    // maximum of 0 out of the divisor.
    controller->SetValue((handle->GetTension() + mMaxTension) / (2.0f * mMaxTension), false);
}

// ---------------------------------------------------------------- view

void MultiPointEnvelopEditor::UpdatePointPosition(int point)
{
    DraggablePoint* handle = GetPoint(point);
    if (!handle || point >= mPointCount)
        return;
    const auto slot = static_cast<size_t>(point);
    // The end points ignore their stored X and are pinned to the two edges, so the curve spans the
    // whole width. Points between them scale: X 0.25 in a width of 400 lands at 100.
    const int x = point == 0                 ? 0
                  : point == mPointCount - 1 ? getWidth() + 1
                                             : static_cast<int>(static_cast<float>(getWidth()) * mPointX[slot]);
    handle->SetCentrePosition(x, static_cast<int>((1.0f - mPointY[slot]) * static_cast<float>(getHeight())));
    IMultiPointEnvelopeEditor::UpdatePointPosition(point);
}

void MultiPointEnvelopEditor::OnPointChanged(int point)
{
    if (point < 0 || point >= mPointCount)
        return;
    // Moving a point also bends the segment on its left, which has index point - 1. Point 0 has no
    // left neighbour and starts at segment 0.
    UpdateSegmentsFrom(point == 0 ? 0 : point - 1);
    mPointMoved(point);
}

void MultiPointEnvelopEditor::PaintComponent(juce::Graphics& g)
{
    IMultiPointEnvelopeEditor::PaintComponent(g);
    // -1 is the resting value that means no cursor. The bar is painted after the envelope and so
    // lies over it.
    if (mCursorPosition > -1.0f) {
        g.setColour(mCursorColour);
        g.fillRect(static_cast<int>(mCursorPosition), 0, mCursorWidth, getHeight());
    }
}

void MultiPointEnvelopEditor::mouseMove(const juce::MouseEvent& event)
{
    SmartComponent::mouseMove(event);
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    if (mXLabel) {
        // The full width stands for kSeconds: pixel 200 of 400 reads "Time: 20.000 s".
        mXLabel->SetText("Time: " + TimeText(w > 0.0f ? static_cast<float>(event.x) / w * kSeconds : 0.0f));
        mXLabel->repaint();
    }
    if (mYLabel) {
        // Top, middle and bottom of the editor read 1, 0 and -1.
        const float value = 1.0f - 2.0f * (h > 0.0f ? static_cast<float>(event.y) / h : 0.0f);
        mYLabel->SetText("Value: " + Fixed(value, 2));
        mYLabel->repaint();
    }
}

void MultiPointEnvelopEditor::UpdateViewFromModel(int32_t paramId)
{
    // Any positive trigger value restarts the cursor at the left edge, even while it is running;
    // zero or below hides it.
    if (paramId == mTriggerParamId && FindBindingController(paramId)) {
        if (Value(paramId) > 0.0f) {
            mCursorPosition = 0.0f;
            // The rate is also the timer interval in milliseconds, held to at least 1.
            startTimer(std::max(static_cast<int>(mCursorRate), 1));
        } else {
            mCursorPosition = -1.0f;
            stopTimer();
        }
        repaint();
    }
    if (paramId == mPointCountParamId) {
        // The target is the index of the last point, not the number of points, hence the
        // comparisons with mPointCount - 1.
        const int target = static_cast<int>(Value(paramId) * static_cast<float>(mMaxPoints - 1));
        while (mPointCount - 1 < target) {
            // New points start on top of the last one; their real positions come from their own
            // parameters. A refused add has to leave the loop, since the count would otherwise
            // stay below the target for ever.
            const DraggablePoint* last = GetPoint(mPointCount - 1);
            if (!last || AddPointAt(last->getX(), last->getY(), false) < 0)
                break;
        }
        // Takes away the point before the last, so the one pinned to the right edge survives. An
        // unchanged count means the removal was refused and ends the loop.
        while (mPointCount - 1 > target && mPointCount >= 2) {
            const int before = mPointCount;
            RemovePoint(mPointCount - 2, false);
            if (mPointCount == before)
                break;
        }
    }
    // Segment k joins points k and k + 1, so it is touched only when point k + 1 exists.
    // mSegmentTension caches the 0..1 parameter value, while the handle receives the signed
    // tension.
    for (size_t k = 0; k < mSegmentParamIds.size(); ++k)
        if (mSegmentParamIds[k] == paramId && static_cast<int>(k) + 1 < mPointCount) {
            const float value = Value(paramId);
            if (value == mSegmentTension[k])
                continue;
            mSegmentTension[k] = value;
            if (BendableSegment* handle = GetSegment(static_cast<int>(k)))
                handle->SetTension(mMaxTension * (2.0f * value - 1.0f));
            UpdateSegment(static_cast<int>(k));
        }
    for (size_t k = 0; k < mPointParamIds.size(); ++k)
        if (mPointParamIds[k] == paramId && static_cast<int>(k) < mPointCount) {
            const juce::Point<float> xy = ReadPoint(static_cast<int>(k));
            // An echo of the editor's own write, or automation sent again: nothing moves.
            if (xy.x == mPointX[k] && xy.y == mPointY[k])
                continue;
            // The cache must be filled before UpdatePointPosition, which computes the handle's
            // place from it. The segments follow last, once the handle has moved.
            mPointX[k] = xy.x;
            mPointY[k] = xy.y;
            UpdatePointPosition(static_cast<int>(k));
            OnPointChanged(static_cast<int>(k));
        }
}

void MultiPointEnvelopEditor::timerCallback()
{
    const float w = static_cast<float>(getWidth());
    // One tick covers mCursorRate / 40000 of the width and comes about every mCursorRate
    // milliseconds, so the crossing takes 40 seconds at any whole rate from 1 up. At the default
    // 50 it takes 800 ticks of 50 ms.
    mCursorPosition += w * mCursorRate * 0.000025f;
    if (mCursorLabel) {
        mCursorLabel->SetText("Cursor: " + TimeText(w > 0.0f ? mCursorPosition / w * kSeconds : 0.0f));
        mCursorLabel->repaint();
    }
    repaint();
}

} // namespace Norvane::JuceNorvaneLib
