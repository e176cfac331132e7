/*
 * Two flows meet here. Mouse edits go through the base curve editor, then SendPointsToParameters
 * copies the whole curve into the parameters between BeginGesture and EndGesture. Parameter
 * changes arrive at UpdateViewFromModel, which sorts them by their position in the id list: a note
 * lights a bar, the count rebuilds the points, a coordinate moves one point. The timer fades the
 * bars and PaintComponent draws them over the curve. The count has to be applied before the
 * coordinates, because a coordinate whose point does not exist yet is dropped.
 */
#include "widgets/VelocityCurveEditor.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"

#include "CException.h"

#include <algorithm>
#include <cmath>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// Runs while the base classes are being initialised, so a bad list throws before any member uses
// it. The size test comes first because the subtraction is unsigned and would wrap on a short
// list. 129 ids pass with no pair, 133 pass with two, 130 throw.
std::vector<uint32_t> CheckedIds(const std::vector<uint32_t>& ids)
{
    if (ids.size() <= static_cast<size_t>(VelocityCurveEditor::kCountPosition) ||
        (ids.size() - VelocityCurveEditor::kFirstPointPosition) % 2 != 0)
        NV_THROW("Velocity curve editor - Wrong number of curve parameters");
    return ids;
}

// Snaps to the nearest of 128 steps without clamping: 0.5 gives 63.5, rounded to 64, so 64/127 or
// about 0.504.
float Quantised(float value)
{
    return std::round(value * 127.0f) / 127.0f;
}

} // namespace

// The builder itself serves as the controller generator. The caller receives a raw pointer and
// takes over ownership.
VelocityCurveEditor* VelocityCurveEditor::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    const BasicCurveAttributes attributes = BasicCurveAttributes::Read(node, builder);
    return CreateParamBoundWidget<VelocityCurveEditor>(
               node, name, builder,
               [&](const ParametersAttributes& params) {
                   const std::vector<uint32_t> ids(params.mParamIds.begin(), params.mParamIds.end());
                   return std::make_unique<VelocityCurveEditor>(name, attributes, &builder, ids);
               })
        .release();
}

VelocityCurveEditor::VelocityCurveEditor(const std::string& name, const BasicCurveAttributes& attributes,
                                         IParameterControllerGenerator* generator, const std::vector<uint32_t>& paramIds)
    : BasicCurveEditor(name, attributes), IViewControlled(generator, CheckedIds(paramIds), this), mIds(paramIds)
{
    // Walking backwards lets the lowest position win when an id occurs twice, since later writes
    // overwrite earlier ones.
    for (int position = static_cast<int>(mIds.size()) - 1; position >= 0; --position)
        mPositionOfId[IdAt(position)] = position;
    // The pairs set the point limit: 149 ids leave 20 after the notes and the count, so 10 points.
    mPairCount = (static_cast<int>(mIds.size()) - kFirstPointPosition) / 2;
    SetMaximumPoints(mPairCount);
}

VelocityCurveEditor::~VelocityCurveEditor()
{
    // The timer stops and EndLife runs while the maps and arrays used by the callbacks still
    // exist.
    stopTimer();
    EndLife();
}

// An id without a controller reads as 0, so a point falls back to the left or bottom edge instead
// of failing.
float VelocityCurveEditor::ValueAt(int position)
{
    IParameterController* controller = FindBindingController(IdAt(position));
    return controller ? controller->GetValue() : 0.0f;
}

void VelocityCurveEditor::UpdateAfterChildrenLoading()
{
    BasicCurveEditor::UpdateAfterChildrenLoading();
    // Creates the right number of points first. The loop below is still needed, since the count
    // branch returns early when the number already matches.
    UpdateViewFromModel(IdAt(kCountPosition));
    for (int position = kFirstPointPosition; position < static_cast<int>(mIds.size()); ++position)
        UpdateViewFromModel(IdAt(position));
}

// May be called repeatedly: presses and drags both call it, and the flag lets one BeginEdit
// through per controller until EndGesture. The note parameters are left out because the editor
// only reads them.
void VelocityCurveEditor::BeginGesture()
{
    if (mInGesture)
        return;
    mInGesture = true;
    for (int position = kCountPosition; position < static_cast<int>(mIds.size()); ++position)
        if (IParameterController* controller = FindBindingController(IdAt(position)))
            controller->BeginEdit();
}

// Does nothing without an open gesture, so a second release cannot send an unmatched EndEdit.
void VelocityCurveEditor::EndGesture()
{
    if (!mInGesture)
        return;
    mInGesture = false;
    for (int position = kCountPosition; position < static_cast<int>(mIds.size()); ++position)
        if (IParameterController* controller = FindBindingController(IdAt(position)))
            controller->EndEdit();
}

void VelocityCurveEditor::SendPointsToParameters()
{
    // A size of at least 1 keeps the divisions below defined before the component is laid out.
    const float w = static_cast<float>(std::max(getWidth(), 1));
    const float h = static_cast<float>(std::max(getHeight(), 1));
    // The count is written as a fraction of the maximum: 5 points out of 10 give 0.5.
    if (IParameterController* count = FindBindingController(IdAt(kCountPosition)))
        count->SetValue(mMaximumPoints > 0 ? static_cast<float>(mPoints.size()) / static_cast<float>(mMaximumPoints)
                                           : 0.0f,
                        false);
    // Pairs past the last point keep their old values; the count tells which ones are in use.
    const int written = std::min(GetPointCount(), mPairCount);
    for (int i = 0; i < written; ++i) {
        const juce::Point<int> centre = mPoints[static_cast<size_t>(i)]->GetCentre();
        if (IParameterController* x = FindBindingController(IdAt(kFirstPointPosition + 2 * i)))
            x->SetValue(Quantised(static_cast<float>(centre.x) / w), false);
        // Pixels grow downwards and velocity upwards, hence the flip: at height 100 a centre at y
        // 25 gives 0.75, stored as 95/127.
        if (IParameterController* y = FindBindingController(IdAt(kFirstPointPosition + 2 * i + 1)))
            y->SetValue(Quantised(1.0f - static_cast<float>(centre.y) / h), false);
    }
}

void VelocityCurveEditor::mouseDown(const juce::MouseEvent& event)
{
    // The gesture opens before the base class handles the press, so the write that follows falls
    // inside it. It stays open until the release.
    const bool left = event.mods.isLeftButtonDown();
    if (left)
        BeginGesture();
    BasicCurveEditor::mouseDown(event);
    if (left)
        SendPointsToParameters();
}

void VelocityCurveEditor::mouseUp(const juce::MouseEvent& event)
{
    BasicCurveEditor::mouseUp(event);
    EndGesture();
}

void VelocityCurveEditor::PointDragged(DraggablePoint* point, int index, int x, int y, const juce::MouseEvent& event)
{
    if (index <= GetPointCount()) {
        ConstrainPoint(index, x, y);
        RebuildCurve();
    }
    // Has no effect when the press already opened the gesture; otherwise the drag opens it before
    // writing.
    BeginGesture();
    SendPointsToParameters();
}

void VelocityCurveEditor::PointPressed(DraggablePoint* point, int index, int x, int y, const juce::MouseEvent& event)
{
    BeginGesture();
    // A left press only opens the gesture; the values follow with the drag, and the release closes
    // it.
    if (!event.mods.isRightButtonDown())
        return;
    if (index < GetPointCount()) {
        RemovePoint(index);
        RebuildCurve();
    }
    SendPointsToParameters();
    // A removed point gets no release: the right click is a gesture of its own.
    EndGesture();
}

void VelocityCurveEditor::PointReleased(DraggablePoint* point, int index, int x, int y)
{
    EndGesture();
}

// Entry point for parameter changes, also called directly to reload the view. Ids outside the map
// are ignored.
void VelocityCurveEditor::UpdateViewFromModel(int32_t paramId)
{
    const auto found = mPositionOfId.find(paramId);
    if (found == mPositionOfId.end())
        return;
    const int position = found->second;
    if (position < kNoteCount) {
        const float v = ValueAt(position);
        // A zero, as when a note ends, leaves the bar to fade by itself. A value in range restarts
        // it at full strength.
        if (v > 0.0f && v <= 1.0f) {
            mActivity[static_cast<size_t>(position)] = kFullActivity;
            mVelocity[static_cast<size_t>(position)] = v;
            startTimer(kFadeMs);
        }
        return;
    }
    if (position >= kFirstPointPosition) {
        // Both coordinates of a pair lead to the same point: positions 131 and 132 give pair 1.
        // The point is then placed from both values, whichever one changed.
        const int pair = (position - kFirstPointPosition) / 2;
        const int count = GetPointCount();
        if (pair >= count)
            return;
        // The end points are pinned to the left and right edges whatever their x parameters hold,
        // so the curve spans the full width.
        const float x = pair == 0 ? 0.0f : pair == count - 1 ? 1.0f : ValueAt(kFirstPointPosition + 2 * pair);
        const float y = ValueAt(kFirstPointPosition + 2 * pair + 1);
        const juce::Point<int> target(static_cast<int>(static_cast<float>(getWidth()) * x),
                                      static_cast<int>(static_cast<float>(getHeight()) * (1.0f - y)));
        DraggablePoint& point = GetPoint(pair);
        // An unchanged pixel position skips the rebuild.
        if (point.GetCentre() == target)
            return;
        point.SetCentrePosition(target.x, target.y);
        RebuildCurve();
        return;
    }
    IParameterController* countController = FindBindingController(paramId);
    if (!countController)
        return;
    // The item index is taken directly as the number of points, capped at the maximum. Below 2
    // there is no segment to draw, so the present curve stays.
    const int n = std::min<int64_t>(countController->GetItemIndex(), mMaximumPoints);
    if (n == GetPointCount() || n < 2)
        return;
    // The loop adds n - 2 points, so it counts on ResetPoints leaving the two end points. Their
    // placement at (1, 1) is provisional.
    ResetPoints();
    for (int i = 0; i < n - 2; ++i)
        AddPoint(1.0f, 1.0f);
    RebuildCurve();
    // The new points go where their parameters hold them.
    for (int position = kFirstPointPosition; position < static_cast<int>(mIds.size()); ++position)
        UpdateViewFromModel(IdAt(position));
}

// One tick takes one step off each lit bar, so a bar lasts 20 ticks of 60 ms, about 1.2 s. The
// repaint also follows the last tick, which erases the final bar.
void VelocityCurveEditor::timerCallback()
{
    bool anyActive = false;
    for (int& counter : mActivity) {
        if (counter <= kFullActivity)
            counter = counter - 1 <= 0 ? 0 : counter - 1;
        anyActive = anyActive || counter > 0;
    }
    if (!anyActive)
        stopTimer();
    repaint();
}

void VelocityCurveEditor::PaintComponent(juce::Graphics& g)
{
    BasicCurveEditor::PaintComponent(g);
    const int count = GetPointCount();
    if (count < 2)
        return;
    const int w = getWidth();
    const int h = getHeight();
    const int s = mPointSize * h / mReferenceHeight;
    for (int note = 0; note < kNoteCount; ++note) {
        const int counter = mActivity[static_cast<size_t>(note)];
        if (counter <= 0)
            continue;
        // Maps velocity to the width less one point size, shifted by half a point: with w 200 and
        // s 10, velocity 1 lands at 195 and 0.5 at 100.
        const int bx = static_cast<int>(static_cast<float>(w - s) * mVelocity[static_cast<size_t>(note)] +
                                        static_cast<float>(s) / 2.0f);
        // Finds the segment under the bar, assuming points ordered by x. Stopping at count - 2
        // keeps j + 1 a valid index.
        int j = 0;
        while (j < count - 2 && bx >= GetPoint(j + 1).GetCentre().x)
            ++j;
        const juce::Point<int> a = GetPoint(j).GetCentre();
        const juce::Point<int> b = GetPoint(j + 1).GetCentre();
        // Linear interpolation gives the bar's top: from (0, 100) to (200, 0), bx 100 gives 50. A
        // vertical segment uses its first point, avoiding a division by zero.
        const float m = a.x == b.x ? static_cast<float>(a.y)
                                   : static_cast<float>(a.y) + static_cast<float>(bx - a.x) *
                                                                   static_cast<float>(b.y - a.y) /
                                                                   static_cast<float>(b.x - a.x);
        if (m >= static_cast<float>(h))
            continue;
        // Opacity follows the counter: 20 is opaque, 10 is half transparent.
        g.setColour(juce::Colour::fromRGB(0xD3, 0xD3, 0xD3).withAlpha(static_cast<float>(counter) * 0.05f));
        g.fillRect(static_cast<float>(bx), m, 1.0f, static_cast<float>(h) - m);
    }
}

} // namespace Norvane::JuceNorvaneLib
