/*
 * Moves a velocity curve between its on-screen handles and a list of bound parameters. The
 * handles' top-left pixels are what the parameter values are computed from, so precision follows
 * the widget's size. Mouse edits pass through the base editor first, then SendPointsToParameters
 * writes the count and coordinates. Parameter changes arrive in UpdateViewFromModel, which sorts
 * the id into velocity, point or count. A velocity id only charges a glow counter, which
 * timerCallback runs down and PaintComponent turns into a line.
 */
#include "widgets/vestrin1/DeprecatedVelocityCurveEditor.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "widgets/BasicCurveEditor.h"

#include "CException.h"

#include <algorithm>
#include <cmath>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kSource = "jucenorvanelib/src/widgets/vestrin1/DeprecatedVelocityCurveEditor";

// Runs while the base classes are initialised, before the members that index paramIds, so a short
// list throws before element 128 is read. With 145 ids, 129 are fixed and 16 make 8 points; 146
// ids leave an unpaired coordinate and throw.
const std::vector<int32_t>& CheckedIds(const std::vector<int32_t>& ids)
{
    const size_t fixed = DeprecatedVelocityCurveEditor::kVelocities + 1;
    if (ids.size() < fixed || (ids.size() - fixed) % 2 != 0)
        throw Norvane::CException("Velocity curve editor - Wrong number of curve parameters", kSource, __LINE__);
    return ids;
}

// Negative ids wrap modulo 2^32, so -1 becomes 0xFFFFFFFF.
std::vector<uint32_t> Unsigned(const std::vector<int32_t>& ids)
{
    return {ids.begin(), ids.end()};
}

} // namespace

DeprecatedVelocityCurveEditor* DeprecatedVelocityCurveEditor::Create(XmlNode* node, const std::string& name,
                                                                     UIBuilder& builder)
{
    // The factory builds the widget under a smart pointer; release() then hands the raw pointer,
    // and its ownership, to the caller.
    return CreateParamBoundWidget<DeprecatedVelocityCurveEditor>(
               node, name, builder,
               [&](const ParametersAttributes& params) {
                   const BasicCurveAttributes a = BasicCurveAttributes::Read(node, builder);
                   return std::make_unique<DeprecatedVelocityCurveEditor>(name, &builder, params.mParamIds,
                                                                          a.mSeqXAxisConstraint, a.mFirstXAxisFixed,
                                                                          a.mLastXAxisFixed, a.mGapSize);
               })
        .release();
}

DeprecatedVelocityCurveEditor::DeprecatedVelocityCurveEditor(const std::string& name,
                                                             IParameterControllerGenerator* generator,
                                                             const std::vector<int32_t>& paramIds,
                                                             bool xOrderConstraint, bool firstXAxisFixed,
                                                             bool lastXAxisFixed, int gapSize)
    : DeprecatedBasicCurveEditor(name, xOrderConstraint, firstXAxisFixed, lastXAxisFixed, gapSize),
      IViewControlled(generator, Unsigned(CheckedIds(paramIds)), this),
      mCountParamId(paramIds[kVelocities]),
      mPointParamIds(paramIds.begin() + kVelocities + 1, paramIds.end()),
      mVelocityParamIds(paramIds.begin(), paramIds.begin() + kVelocities),
      mGlowCounters(kVelocities, 0),
      mGlowValues(kVelocities, 0.0f)
{
    mMaximumPoints = static_cast<int>(mPointParamIds.size() / 2);
}

DeprecatedVelocityCurveEditor::~DeprecatedVelocityCurveEditor()
{
    stopTimer();
    EndLife();
}

// An id without a controller is skipped. Every value gets its own begin/end pair, so one drag step
// makes separate edits for the count and for each coordinate.
void DeprecatedVelocityCurveEditor::Write(int32_t id, float value)
{
    IParameterController* controller = FindBindingController(id);
    if (!controller)
        return;
    controller->BeginEdit();
    controller->SetValue(value, false);
    controller->EndEdit();
}

// The 0 returned for an unbound id lights no velocity line, as UpdateViewFromModel ignores values
// that are not above 0.
float DeprecatedVelocityCurveEditor::Read(int32_t id)
{
    IParameterController* controller = FindBindingController(id);
    return controller ? controller->GetValue() : 0.0f;
}

void DeprecatedVelocityCurveEditor::UpdateAfterChildrenLoading()
{
    DeprecatedBasicCurveEditor::UpdateAfterChildrenLoading();
    // The count goes first because coordinates of points that do not exist yet are dropped.
    UpdateViewFromModel(mCountParamId);
    for (const int32_t id : mPointParamIds)
        UpdateViewFromModel(id);
}

void DeprecatedVelocityCurveEditor::SendPointsToParameters()
{
    // Three points out of a maximum of eight are written as 0.375.
    Write(mCountParamId,
          mMaximumPoints > 0 ? static_cast<float>(GetPointCount()) / static_cast<float>(mMaximumPoints) : 0.0f);
    // Coordinates are fractions of the span a handle's top-left corner can travel. In a 210 pixel
    // square with a 10 pixel handle, a corner at (50, 150) gives x = 0.25 and y = 1 - 0.75 = 0.25.
    const int s = ScaledPointSize();
    const int w = Span(getWidth(), s);
    const int h = Span(getHeight(), s);
    // Pairs past the current count keep their last values; only the count tells that they no
    // longer apply.
    for (int i = 0; i < GetPointCount() && 2 * i + 1 < static_cast<int>(mPointParamIds.size()); ++i) {
        const DeprecatedBasicPoint& point = GetPoint(i);
        Write(mPointParamIds[static_cast<size_t>(2 * i)],
              w > 0 ? static_cast<float>(point.getX()) / static_cast<float>(w) : 0.0f);
        Write(mPointParamIds[static_cast<size_t>(2 * i + 1)],
              h > 0 ? 1.0f - static_cast<float>(point.getY()) / static_cast<float>(h) : 0.0f);
    }
}

void DeprecatedVelocityCurveEditor::mouseDown(const juce::MouseEvent& event)
{
    // The base editor must act first, so that the values sent are those of the curve it leaves
    // behind.
    DeprecatedBasicCurveEditor::mouseDown(event);
    if (event.mods.isLeftButtonDown())
        SendPointsToParameters();
}

void DeprecatedVelocityCurveEditor::OnPointDragged(int index, juce::Point<int> position)
{
    DeprecatedBasicCurveEditor::OnPointDragged(index, position);
    SendPointsToParameters();
}

void DeprecatedVelocityCurveEditor::OnPointPressed(int index, const juce::MouseEvent& event)
{
    if (!event.mods.isRightButtonDown())
        return;
    if (index < GetPointCount()) {
        RemovePoint(index);
        UpdateCurve();
    }
    SendPointsToParameters();
}

void DeprecatedVelocityCurveEditor::UpdateViewFromModel(int32_t paramId)
{
    const auto velocity = std::find(mVelocityParamIds.begin(), mVelocityParamIds.end(), paramId);
    if (velocity != mVelocityParamIds.end()) {
        // A value of 0 does not clear a lit line; it returns here and the line goes on fading.
        const float v = Read(paramId);
        if (v <= 0.0f || v > 1.0f)
            return;
        const auto j = static_cast<size_t>(velocity - mVelocityParamIds.begin());
        // Twenty ticks of 60 ms make a line fade in about 1.2 seconds.
        mGlowCounters[j] = kGlowTicks;
        mGlowValues[j] = v;
        startTimer(kTimerMs);
        return;
    }
    const auto pointId = std::find(mPointParamIds.begin(), mPointParamIds.end(), paramId);
    if (pointId != mPointParamIds.end()) {
        // Either id of a pair places the whole point: offsets 4 and 5 both give point 2, and both
        // coordinates are read again.
        const int k = static_cast<int>(pointId - mPointParamIds.begin());
        const int l = k / 2;
        if (l >= GetPointCount())
            return;
        const float x = Read(mPointParamIds[static_cast<size_t>(2 * l)]);
        const float y = Read(mPointParamIds[static_cast<size_t>(2 * l + 1)]);
        const int d = ScaledPointSize();
        const int tx = static_cast<int>(static_cast<float>(getWidth() - d) * x);
        const int ty = static_cast<int>(static_cast<float>(getHeight() - d) * (1.0f - y));
        DeprecatedBasicPoint& point = GetPoint(l);
        // Changes too small to move the handle by a pixel end here, without updating the curve.
        if (point.getX() == tx && point.getY() == ty)
            return;
        point.setTopLeftPosition(tx, ty);
        UpdatePointPositions();
        return;
    }
    if (paramId == mCountParamId) {
        IParameterController* controller = FindBindingController(paramId);
        if (!controller)
            return;
        const int n = controller->GetItemIndex();
        if (n == GetPointCount() || n < 2)
            return;
        // The loop starts at 2, counting on ResetPoints to leave two points. For n = 5 and a
        // maximum of 8 it adds three, all at the lower right corner until their own coordinate ids
        // are handled.
        ResetPoints();
        for (int i = 2; i < std::min(n, mMaximumPoints); ++i)
            AddPoint(1.0f, 1.0f);
        UpdateCurve();
    }
}

void DeprecatedVelocityCurveEditor::timerCallback()
{
    bool any = false;
    for (int& counter : mGlowCounters) {
        if (counter <= kGlowTicks)
            counter = std::max(counter - 1, 0);
        any = any || counter > 0;
    }
    if (!any)
        stopTimer();
    // The tick that stops the timer repaints as well, otherwise the last faint line would stay on
    // screen.
    repaint();
}

void DeprecatedVelocityCurveEditor::PaintComponent(juce::Graphics& g)
{
    DeprecatedBasicCurveEditor::PaintComponent(g);
    const int count = GetPointCount();
    // A line's height is interpolated between two neighbouring points, so fewer than two give
    // nothing to draw.
    if (count < 2)
        return;
    const int d = ScaledPointSize();
    const int w = getWidth();
    const int h = getHeight();
    const auto centre = [&](int i) {
        const DeprecatedBasicPoint& p = GetPoint(i);
        return juce::Point<float>(static_cast<float>(p.getX()) + static_cast<float>(d) * 0.5f,
                                  static_cast<float>(p.getY()) + static_cast<float>(d) * 0.5f);
    };
    for (size_t j = 0; j < mGlowCounters.size(); ++j) {
        const int c = mGlowCounters[j];
        if (c <= 0)
            continue;
        // Opacity follows the counter: 20 is opaque, 10 is half transparent.
        g.setColour(juce::Colour(0xFFD3D3D3).withAlpha(static_cast<float>(c) * 0.05f));
        const int x = static_cast<int>(static_cast<float>(w - d) * mGlowValues[j] + static_cast<float>(d / 2));
        int segment = 0;
        // Stops at the last segment at the latest, so centre(segment + 1) stays a valid index. The
        // search relies on points ordered by x.
        while (segment < count - 2 && centre(segment + 1).x <= static_cast<float>(x))
            ++segment;
        const juce::Point<float> a = centre(segment);
        const juce::Point<float> b = centre(segment + 1);
        // Between centres (5, 205) and (105, 105), x = 55 gives y = 155, and the line runs from
        // there to the bottom edge. Two points at the same x would divide by zero, so the first
        // one's height is taken.
        const float y = b.x == a.x ? a.y : a.y + (static_cast<float>(x) - a.x) * (b.y - a.y) / (b.x - a.x);
        if (y < static_cast<float>(h)) {
            const int top = static_cast<int>(y);
            g.fillRect(x, top, 1, h - top);
        }
    }
}

void DeprecatedVelocityCurveEditor::SetPoints(const std::vector<std::pair<float, float>>& points)
{
    // Both checks have to stay ahead of DeleteAllPoints, so that a rejected list leaves the
    // present curve alone.
    if (points.empty())
        throw Norvane::CException("Velocity curve editor - Trying to load an empty curve", kSource, __LINE__);
    if (static_cast<int>(points.size()) > mMaximumPoints)
        throw Norvane::CException("Velocity curve editor - Trying to load too many points", kSource, __LINE__);
    DeleteAllPoints();
    // AddPoint measures y downward, hence the flip: an incoming 0.75 is passed as 0.25.
    for (const auto& [x, y] : points)
        AddPoint(std::clamp(x, 0.0f, 1.0f), 1.0f - std::clamp(y, 0.0f, 1.0f));
    UpdatePointPositions();
    SendPointsToParameters();
}

// Values come back from whole pixels, so they can differ slightly from those given to SetPoints: a
// span of 200 pixels has steps of 0.005.
std::vector<std::pair<float, float>> DeprecatedVelocityCurveEditor::GetPoints() const
{
    const int d = ScaledPointSize();
    const int w = Span(getWidth(), d);
    const int h = Span(getHeight(), d);
    std::vector<std::pair<float, float>> points;
    for (int i = 0; i < GetPointCount(); ++i) {
        const DeprecatedBasicPoint& point = GetPoint(i);
        points.emplace_back(w > 0 ? static_cast<float>(point.getX()) / static_cast<float>(w) : 0.0f,
                            h > 0 ? 1.0f - static_cast<float>(point.getY()) / static_cast<float>(h) : 0.0f);
    }
    return points;
}

} // namespace Norvane::JuceNorvaneLib
