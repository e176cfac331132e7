/*
 * Puts a multi-point envelope on a tempo grid by converting between pixels, ticks and steps, and
 * keeps grid length, points and loop end in agreement. A pixel goes through StepOfX to a step and
 * on to the fraction stored in mPointX; PointXToPixel adds those fractions up to place a point.
 * The conversions share mStepsPerBar and mTotalSteps, so both are set before points move.
 * UpdateGridLength settles mGridLength first, then the visible lines, the last point inside and
 * the loop end, because each later step reads the earlier ones.
 */
#include "SyncedOperonMultiSegmentEnvelope.h"

#include "DeclarativeUI/UIBuilder.h"
#include "widgets/BeatSubdivision.h"
#include "widgets/EnvelopeParamNames.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Norvane::Operon {

namespace {

// Indexed by the resolution parameter's integer, so the order is part of the parameter's meaning;
// 20 stands last, outside the descending run.
constexpr std::array<int, 8> kStepsPerBar{32, 24, 16, 12, 8, 6, 4, 20};

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

SyncedOperonMultiSegmentEnvelope::~SyncedOperonMultiSegmentEnvelope() = default;

SyncedOperonMultiSegmentEnvelope* SyncedOperonMultiSegmentEnvelope::Create(UI::XmlNode* node, const std::string& name,
                                                                           UI::UIBuilder& builder)
{
    return JuceNorvaneLib::CreateMultiPointEditor<SyncedOperonMultiSegmentEnvelope>(node, name, builder);
}

int SyncedOperonMultiSegmentEnvelope::StepsPerBarOf(int resolution)
{
    return kStepsPerBar[static_cast<size_t>(std::clamp(resolution, 0, static_cast<int>(kStepsPerBar.size()) - 1))];
}

void SyncedOperonMultiSegmentEnvelope::InitFromXml(const UI::ParametersAttributes* parameters, const UI::XmlNode* node,
                                                   UI::UIBuilderContext& context)
{
    OperonMultiSegmentEnvelope::InitFromXml(parameters, node, context);
    const std::vector<std::string> names =
        JuceNorvaneLib::EnvelopeParamNames(*this, parameters ? parameters->mParamNames : std::vector<std::string>());
    // The stored index is the name's position in the list. Matching is by substring, so a prefixed
    // name such as "Op3 Env Grid Length" is found; with two matches the later one wins.
    for (size_t p = 0; p < names.size(); ++p) {
        const auto i = static_cast<int32_t>(p);
        if (Contains(names[p], "Grid Length"))
            mGridLengthIndex = i;
        else if (Contains(names[p], "Grid Resolution"))
            mGridResolutionIndex = i;
        else if (Contains(names[p], "Last Point In Grid"))
            mLastInGridIndex = i;
    }
}

// ---------------------------------------------------------------- the grid

double SyncedOperonMultiSegmentEnvelope::PixelsPerStep() const
{
    // A quarter of the width is one bar: 768 pixels at 16 steps per bar give 12 pixels per step.
    return static_cast<double>(LayoutWidth()) * 0.25 / static_cast<double>(mStepsPerBar);
}

double SyncedOperonMultiSegmentEnvelope::StepOfX(int x) const
{
    const int width = LayoutWidth();
    if (width <= 0)
        return 0.0;
    // With a width of 768 and 16 steps per bar, 50 pixels past the inset are tick 25, or step
    // 4.17, which becomes 4; 52 pixels are tick 26, or step 4.33, which stays off the grid. An x
    // left of the inset gives a negative step.
    const double ticks =
        std::round(static_cast<double>(x - InsetX()) * kViewTicks / static_cast<double>(width));
    double step = ticks * static_cast<double>(mStepsPerBar) / kTicksPerBar;
    const double whole = std::round(step);
    if (std::abs(step - whole) <= 0.2)
        step = whole;
    return std::min(step, kMaxStep);
}

int SyncedOperonMultiSegmentEnvelope::SnapStepToVisibleLine(int step) const
{
    const auto shown = [this](int n) {
        const int level = std::clamp(Palmyre::BeatSubdivisionLevel(n, mStepsPerBar), 0, 4);
        return mGridFlags[static_cast<size_t>(level)];
    };
    if (step >= 0 && shown(step))
        return step;
    if (step < 0)
        return 0;
    // The search widens by one step on both sides and ends at the latest when down passes 0. With
    // lines on multiples of 4, step 6 meets 8 and 4 in the same round and gives 4.
    for (int up = step + 1, down = step - 1;; ++up, --down) {
        int result = -1;
        if (up >= mTotalSteps)
            result = mTotalSteps;
        else if (shown(up))
            result = up;
        // The lower line wins a tie.
        if (down < 0)
            result = 0;
        else if (shown(down))
            result = down;
        if (result >= 0)
            return result;
    }
}

double SyncedOperonMultiSegmentEnvelope::SnapXToGrid(int x) const
{
    const int n = static_cast<int>(std::lround(StepOfX(x)));
    return InsetX() + SnapStepToVisibleLine(n) * PixelsPerStep();
}

int SyncedOperonMultiSegmentEnvelope::GetLastPointInGrid() const
{
    int k = 0;
    // Stops at the first point beyond the length, so it relies on the points standing in order
    // from left to right.
    for (; k < mPointCount; ++k) {
        const JuceNorvaneLib::DraggablePoint* point = GetPoint(k);
        if (!point || std::lround(StepOfX(point->getX())) > mGridLength)
            break;
    }
    return k - 1;
}

int SyncedOperonMultiSegmentEnvelope::GridEndX() const
{
    const double x = InsetX() + 0.25 / mStepsPerBar * static_cast<double>(mGridLength) * LayoutWidth();
    // The comparison is made on the double before the cast, because a mGridLength still at INT_MAX
    // gives a product too large for an int.
    return x >= getWidth() ? getWidth() : static_cast<int>(x);
}

void SyncedOperonMultiSegmentEnvelope::ReadGrid()
{
    // Without a resolution parameter, index 6 gives 4 steps per bar, the same as the member's
    // initial value. Without a length parameter mGridLength is left as it was.
    mStepsPerBar = StepsPerBarOf(At(mGridResolutionIndex) ? IndexValue(mGridResolutionIndex) : 6);
    mTotalSteps = mStepsPerBar * 4;
    if (At(mGridLengthIndex))
        mGridLength = IndexValue(mGridLengthIndex) + 4;
}

void SyncedOperonMultiSegmentEnvelope::UpdateFlags()
{
    JuceNorvaneLib::UpdateGridFlags(mGridFlags, mStepsPerBar, mTotalSteps, LayoutWidth());
}

void SyncedOperonMultiSegmentEnvelope::WriteGridLength(int steps)
{
    JuceNorvaneLib::IParameterController* controller = At(mGridLengthIndex);
    if (!controller || !Showing())
        return;
    const int items = controller->GetItemCount();
    // Inverse of reading the index and adding 4: with 125 items, 64 steps are written as 60 / 124,
    // about 0.484. With fewer than two items that division has no use, so the controller's mapping
    // gives the position.
    const float value = items > 1 ? static_cast<float>(steps - 4) / static_cast<float>(items - 1)
                                  : controller->GetMapping().ValueToPosition(static_cast<float>(steps - 4));
    controller->SetValue(std::clamp(value, 0.0f, 1.0f), false);
}

void SyncedOperonMultiSegmentEnvelope::UpdateGridLength()
{
    if (mPointCount <= 0)
        return;
    int length = At(mGridLengthIndex) ? IndexValue(mGridLengthIndex) + 4 : mGridLength;
    // The last point's centre decides here, while GetLastPointInGrid goes by left edges.
    const double last = StepOfX(GetPointCentre(LastPoint()).x);
    if (length >= last) {
        if (length > mTotalSteps) {
            length = mTotalSteps;
            WriteGridLength(length);
        }
    } else {
        // Rounded up so that the point ends up inside: a last point at step 16.33 makes the length
        // 17.
        length = static_cast<int>(std::ceil(last));
        WriteGridLength(length);
    }
    mGridLength = length;
    UpdateFlags();

    const int inGrid = GetLastPointInGrid();
    // No point inside (-1) compares as 0, so an index already at 0 is not written again.
    if (At(mLastInGridIndex) && IndexValue(mLastInGridIndex) != std::max(inGrid, 0) && Showing()) {
        WriteIndex(mLastInGridIndex, inGrid);
        repaint();
    }
    // While the loop is displayed the end may equal inGrid at this check; otherwise it must lie
    // before it. With inGrid 5 and no loop display, a loop end of 6 is written as 4.
    const int end = mLoopDisplay ? inGrid : inGrid - 1;
    if (end < mLoop[1]) {
        if (Showing() && IndexValue(mSustainIndex) != std::max(end, 0))
            WriteIndex(mSustainIndex, end);
        LoopEndChanged();
    }
}

// ---------------------------------------------------------------- coordinates

float SyncedOperonMultiSegmentEnvelope::PixelToX(int x, int previousPoint)
{
    const int width = LayoutWidth();
    if (width <= 0 || mPointCount <= 0 || mTotalSteps <= 0)
        return 0.0f;
    // A negative previousPoint asks for the segment under x to be looked up.
    if (previousPoint < 0)
        previousPoint = std::max(GetSegmentIndexAtX(x), 0);
    previousPoint = std::min(previousPoint, mPointCount - 1);
    const double m = StepOfX(x);
    const double ticks =
        std::round(static_cast<double>(PointXToPixel(previousPoint) - InsetX()) * kViewTicks / width);
    const double v = std::min(ticks * mStepsPerBar / kTicksPerBar, kMaxStep);
    // The result is the distance from the previous point as a share of the four bars: from step 8
    // to step 16 of 64 it is 0.125. An x before the previous point gives 0.
    return std::clamp(static_cast<float>((m - v) / mTotalSteps), 0.0f, 1.0f);
}

int SyncedOperonMultiSegmentEnvelope::PointXToPixel(int point)
{
    const double perStep = PixelsPerStep();
    int x = InsetX();
    // Each mPointX entry is the distance from the point before, so the sum starts at 1 and point 0
    // stands at the inset. Every segment is rounded to whole pixels by itself.
    for (int k = 1; k <= point && k < static_cast<int>(mPointX.size()); ++k)
        x += static_cast<int>(std::lround(mTotalSteps * mPointX[static_cast<size_t>(k)] * perStep));
    return x;
}

float SyncedOperonMultiSegmentEnvelope::ReadParamValue(int32_t bindingIndex)
{
    const float value = ValueAt(bindingIndex);
    if (bindingIndex != mEditedRateIndex)
        return value;
    // The edited rate is rounded to whole ticks of the view, so 0.1 reads as 38 / 384; other
    // bindings pass unchanged.
    return std::round(value * static_cast<float>(kViewTicks)) / static_cast<float>(kViewTicks);
}

// ---------------------------------------------------------------- points and loop

void SyncedOperonMultiSegmentEnvelope::CreatePoints(bool sendLastPoint)
{
    // The grid is read first, so that positions computed while the points are created use the
    // current steps per bar.
    ReadGrid();
    OperonMultiSegmentEnvelope::CreatePoints(sendLastPoint);
}

void SyncedOperonMultiSegmentEnvelope::SendPointCountToParam()
{
    OperonMultiSegmentEnvelope::SendPointCountToParam();
    UpdateGridLength();
}

void SyncedOperonMultiSegmentEnvelope::RemovePoint(int point, bool notify)
{
    OperonMultiSegmentEnvelope::RemovePoint(point, notify);
    if (Showing())
        UpdateGridLength();
}

void SyncedOperonMultiSegmentEnvelope::OnPointChanged(int point)
{
    OperonMultiSegmentEnvelope::OnPointChanged(point);
    if (Showing())
        UpdateGridLength();
}

void SyncedOperonMultiSegmentEnvelope::LoopEndChanged()
{
    const int inGrid = GetLastPointInGrid();
    // Corrected before the base runs, so it works with a loop end inside the grid: with inGrid 3,
    // a stored 5 becomes 2.
    if (IndexValue(mSustainIndex) >= inGrid)
        WriteIndex(mSustainIndex, inGrid - 1);
    OperonMultiSegmentEnvelope::LoopEndChanged();
}

void SyncedOperonMultiSegmentEnvelope::SetSustainPoint(int point, bool notify)
{
    // A request at or past the last point inside the grid is dropped, not moved to the nearest
    // allowed point.
    if (point < GetLastPointInGrid())
        OperonMultiSegmentEnvelope::SetSustainPoint(point, notify);
}

// ---------------------------------------------------------------- the model and the view

void SyncedOperonMultiSegmentEnvelope::UpdateViewFromModel(int32_t paramId)
{
    if (IsAt(mGridLengthIndex, paramId)) {
        UpdateGridLength();
        repaint();
        return;
    }
    if (IsAt(mGridResolutionIndex, paramId)) {
        // Step counts come first, since points, segments and pins are placed from them. The grid
        // length stays the same number of steps: 16 steps are one bar at 16 per bar but two bars
        // at 8.
        mStepsPerBar = StepsPerBarOf(IndexValue(mGridResolutionIndex));
        mTotalSteps = mStepsPerBar * 4;
        NotifyPointsMovedFrom(0);
        UpdateSegmentsFrom(0);
        PlacePin(0);
        PlacePin(1);
        // Called here as well because UpdateGridLength returns before its own update when there
        // are no points.
        UpdateFlags();
        UpdateGridLength();
        repaint();
        return;
    }
    // This parameter is a result of UpdateGridLength, so a change to it moves nothing in the view.
    if (IsAt(mLastInGridIndex, paramId))
        return;
    OperonMultiSegmentEnvelope::UpdateViewFromModel(paramId);
}

void SyncedOperonMultiSegmentEnvelope::UpdateAfterChildrenLoading()
{
    OperonMultiSegmentEnvelope::UpdateAfterChildrenLoading();
    UpdateFlags();
}

void SyncedOperonMultiSegmentEnvelope::ResizeSmartComponent()
{
    OperonMultiSegmentEnvelope::ResizeSmartComponent();
    // The lines shown depend on the layout width, so a new size needs new flags.
    UpdateFlags();
}

void SyncedOperonMultiSegmentEnvelope::mouseDown(const juce::MouseEvent& event)
{
    // A click adds or picks a point on a shown grid line.
    const juce::Point<int> snapped(static_cast<int>(SnapXToGrid(event.x)), event.y);
    OperonMultiSegmentEnvelope::mouseDown(event.withNewPosition(snapped));
}

void SyncedOperonMultiSegmentEnvelope::PaintComponent(juce::Graphics& g)
{
    // The base paints first, so the half-transparent black also dims the curve and lines beyond
    // the grid length.
    OperonMultiSegmentEnvelope::PaintComponent(g);
    const int from = GridEndX();
    if (from < getWidth()) {
        g.setColour(juce::Colour(static_cast<juce::uint8>(0), 0, 0, static_cast<juce::uint8>(127)));
        g.fillRect(std::max(from, 0), 0, getWidth() - std::max(from, 0), getHeight());
    }
}

} // namespace Norvane::Operon
