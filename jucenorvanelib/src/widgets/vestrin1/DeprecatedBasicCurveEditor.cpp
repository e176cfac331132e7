/*
 * Keeps a left-to-right chain of draggable handles and derives the painted line and fill from
 * their centres. Handles report presses and drags to the owner by index, so an index must match
 * the handle's place in mPoints. Changes go through AddPoint, MovePoint or RemovePoint, and
 * UpdateCurve then rebuilds the paths and asks for a repaint. Handle size and line width follow
 * the ratio of the current height to the one recorded in UpdateAfterChildrenLoading, which also
 * creates the first two handles. Until then mPoints is empty, and the resize, click and curve code
 * returns early.
 */
#include "widgets/vestrin1/DeprecatedBasicCurveEditor.h"

#include "LookAndFeel/ALookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

// ------------------------------------------------------------------ handle

DeprecatedBasicCurveEditor::DeprecatedBasicPoint::DeprecatedBasicPoint(const std::string& name,
                                                                       DeprecatedBasicCurveEditor& owner, int index)
    : SmartComponent(name), mOwner(owner), mIndex(index)
{
    mClickOnMouseDown = true;
}

void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::mouseDown(const juce::MouseEvent& event)
{
    // The position at the press is kept because mouseDrag adds the whole travel since then to it,
    // not the step since the last event.
    mDragOrigin = getPosition();
    mOwner.OnPointPressed(mIndex, event);
    mDragging = true;
}

void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::mouseDrag(const juce::MouseEvent& event)
{
    SmartComponent::mouseDrag(event);
    // Both event positions are relative to the handle where it is now, so their difference is the
    // full travel even though the handle has moved in the meantime.
    const int dx = juce::roundToInt(event.position.x - event.mouseDownPosition.x);
    const int dy = juce::roundToInt(event.position.y - event.mouseDownPosition.y);
    // This only keeps the target inside the editor; MovePoint narrows it further to the neighbours
    // and the handle size.
    const int x = std::clamp(mDragOrigin.x + dx, 0, std::max(mOwner.getWidth(), 0));
    const int y = std::clamp(mDragOrigin.y + dy, 0, std::max(mOwner.getHeight(), 0));
    mOwner.OnPointDragged(mIndex, {x, y});
}

void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::mouseUp(const juce::MouseEvent&)
{
    mDragging = false;
}

void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::mouseEnter(const juce::MouseEvent&)
{
    repaint();
}

void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::mouseExit(const juce::MouseEvent&)
{
    repaint();
}

void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::PaintComponent(juce::Graphics& g)
{
    // The hover image replaces the normal drawing only during a drag and only if it loaded;
    // otherwise the base class paints the handle as usual.
    if (mDragging)
        if (juce::Image* hover = GetImageAttribute("bg-image-hover"); hover && hover->isValid()) {
            g.drawImage(*hover, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
            return;
        }
    SmartComponent::PaintComponent(g);
}

// ------------------------------------------------------------------ editor

DeprecatedBasicCurveEditor::DeprecatedBasicCurveEditor(const std::string& name, bool xOrderConstraint,
                                                       bool firstXAxisFixed, bool lastXAxisFixed, int gapSize)
    : SmartComponent(name),
      mXOrderConstraint(xOrderConstraint),
      mFirstXAxisFixed(firstXAxisFixed),
      mLastXAxisFixed(lastXAxisFixed),
      mGapSize(gapSize)
{
}

DeprecatedBasicCurveEditor::~DeprecatedBasicCurveEditor()
{
    DeleteAllPoints();
}

std::string DeprecatedBasicCurveEditor::ImageFile(const std::string& attribute) const
{
    for (const auto& [name, located] : GetImageAttributes())
        if (name == attribute)
            return located;
    // An empty result means the attribute was not given, which callers use to skip loading.
    return {};
}

void DeprecatedBasicCurveEditor::DeleteAllPoints()
{
    // Each handle is detached from the editor while it still exists; clearing the deque then
    // destroys them all.
    for (auto& point : mPoints)
        removeChildComponent(point.get());
    mPoints.clear();
}

void DeprecatedBasicCurveEditor::Renumber()
{
    // Must follow every insertion or removal, since a handle passes its stored index back to the
    // owner and a stale one would move or remove a different point.
    for (size_t i = 0; i < mPoints.size(); ++i)
        mPoints[i]->SetIndex(static_cast<int>(i));
}

float DeprecatedBasicCurveEditor::HeightScale() const
{
    return static_cast<float>(getHeight()) / static_cast<float>(std::max(mReferenceHeight, 1));
}

int DeprecatedBasicCurveEditor::ScaledPointSize() const
{
    // Multiplies before dividing so the integer division loses less: size 40 at height 300 with
    // reference 200 gives 12000 / 200 = 60.
    return mPointSize * getHeight() / std::max(mReferenceHeight, 1);
}

void DeprecatedBasicCurveEditor::UpdateAfterChildrenLoading()
{
    // The reference height and point size have to be set before ResetPoints, because AddPoint
    // sizes and places the handles from them.
    mReferenceHeight = std::max(getHeight(), 1);
    mPreviousBounds = getBounds();
    mPointSize = kDefaultPointSize;
    // An image that does not load keeps the default handle size rather than a zero-sized handle.
    if (!ImageFile("bg-image").empty())
        if (const juce::Image* image = GetImageAttribute("bg-image"); image && image->isValid())
            mPointSize = image->getWidth();
    ResetPoints();
}

void DeprecatedBasicCurveEditor::MovePoint(int index, int x, int y)
{
    if (index < 0 || index >= GetPointCount())
        return;
    // The limits apply to left edges, so the largest x is the width less the handle size. With
    // width 500, size 40 and neighbours at 100 and 200, a request for x = 250 ends at 200. Equal x
    // values are allowed, which permits a vertical step.
    const int d = ScaledPointSize();
    const int w = getWidth();
    const int last = GetPointCount() - 1;
    int lo;
    int hi = w - d;
    if (index == 0) {
        lo = 0;
        // A fixed first point has 0 as both limits, so it moves only vertically; a lone free point
        // may use the whole width.
        hi = mFirstXAxisFixed ? 0 : (last > 0 ? mPoints[1]->getX() : w - d);
    } else if (index == last) {
        lo = mLastXAxisFixed ? w - d : mPoints[static_cast<size_t>(index - 1)]->getX();
    } else {
        lo = mPoints[static_cast<size_t>(index - 1)]->getX();
        hi = mPoints[static_cast<size_t>(index + 1)]->getX();
    }
    DeprecatedBasicPoint& point = *mPoints[static_cast<size_t>(index)];
    // The upper limit is applied last, so it wins if the two limits ever cross.
    const int nx = std::min(hi, std::max(lo, x));
    const int ny = std::min(getHeight() - d, std::max(0, y));
    point.setTopLeftPosition(nx, ny);
}

void DeprecatedBasicCurveEditor::UpdatePointPositions()
{
    // Asking each handle to move to where it already stands re-applies the limits. They run from
    // left to right, so a corrected handle is already in place when it limits the next one.
    for (int i = 0; i < GetPointCount(); ++i)
        MovePoint(i, mPoints[static_cast<size_t>(i)]->getX(), mPoints[static_cast<size_t>(i)]->getY());
    UpdateCurve();
}

void DeprecatedBasicCurveEditor::AddPoint(float nx, float ny)
{
    // Positions are spread over the space left beside the handle: width 500, size 40 and nx 0.5
    // give a left edge of 230 and a centre of 250. The curve is not rebuilt here, so callers
    // finish with UpdatePointPositions or UpdateCurve.
    const int d = ScaledPointSize();
    const int count = GetPointCount();
    auto point = std::make_unique<DeprecatedBasicPoint>(getName().toStdString() + std::to_string(count), *this, count);
    point->setBounds(static_cast<int>(static_cast<float>(getWidth() - d) * nx),
                     static_cast<int>(static_cast<float>(getHeight() - d) * ny), d, d);
    const std::string image = ImageFile("bg-image");
    if (!image.empty() && point->LoadImageStripAttribute("bg-image", image, false))
        point->FitToImage("bg-image");
    const std::string hover = ImageFile("bg-image-hover");
    if (!hover.empty())
        point->LoadImageStripAttribute("bg-image-hover", hover, false);
    addAndMakeVisible(point.get());
    const int x = point->getX();
    // Inserts before the first handle strictly further right, so a point with the same x goes
    // after the existing one. The index given at construction is provisional until Renumber runs.
    auto at = std::find_if(mPoints.begin(), mPoints.end(), [x](const auto& p) { return p->getX() > x; });
    mPoints.insert(at, std::move(point));
    Renumber();
}

void DeprecatedBasicCurveEditor::RemovePoint(int index)
{
    // The two end points are refused, so the curve keeps its ends.
    if (index <= 0 || index >= GetPointCount() - 1)
        return;
    removeChildComponent(mPoints[static_cast<size_t>(index)].get());
    mPoints.erase(mPoints.begin() + index);
    Renumber();
    UpdateCurve();
}

void DeprecatedBasicCurveEditor::ResetPoints()
{
    DeleteAllPoints();
    // y grows downwards, so 1.0 is the bottom: the pair makes a rising diagonal.
    AddPoint(0.0f, 1.0f);
    AddPoint(1.0f, 0.0f);
    UpdatePointPositions();
}

void DeprecatedBasicCurveEditor::UpdateCurve()
{
    if (mPoints.empty())
        return;
    std::vector<juce::Point<float>> centres;
    for (const auto& point : mPoints)
        centres.emplace_back(static_cast<float>(point->getX() + point->getWidth() / 2),
                             static_cast<float>(point->getY() + point->getHeight() / 2));
    if (mGapSize < 1) {
        mStrokePath.clear();
        mStrokePath.startNewSubPath(centres.front());
        for (size_t i = 1; i < centres.size(); ++i)
            mStrokePath.lineTo(centres[i]);
    } else {
        // The gap scales with the height and is cut from both ends of each segment. With gap 10
        // and centres at (0, 0) and (100, 0), the line runs from x = 10 to x = 90.
        const float gap = std::trunc(static_cast<float>(mGapSize) * HeightScale());
        juce::Path segments;
        for (size_t i = 1; i < centres.size(); ++i) {
            const juce::Point<float> a = centres[i - 1];
            const juce::Point<float> b = centres[i];
            const float length = a.getDistanceFrom(b);
            // Coinciding centres have no direction, and the division by length below would fail.
            if (length == 0.0f)
                continue;
            const juce::Point<float> u = (b - a) * (gap / length);
            segments.startNewSubPath(std::trunc(a.x + u.x), std::trunc(a.y + u.y));
            segments.lineTo(std::trunc(b.x - u.x), std::trunc(b.y - u.y));
        }
        // Every pair on one spot: the previous drawing stays.
        if (segments.isEmpty())
            return;
        mStrokePath = segments;
    }
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // The fill starts in the bottom-left corner, meets the first centre's height at the left edge,
    // follows the centres and runs level to the right edge, so it covers the full width even when
    // the end handles sit further in.
    mFillPath.clear();
    mFillPath.startNewSubPath(0.0f, h);
    mFillPath.lineTo(0.0f, centres.front().y);
    for (const juce::Point<float>& c : centres)
        mFillPath.lineTo(c);
    mFillPath.lineTo(w, centres.back().y);
    mFillPath.lineTo(w, h);
    mFillPath.closeSubPath();
    repaint();
}

void DeprecatedBasicCurveEditor::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    if (mPoints.empty())
        return;
    int size = static_cast<int>(HeightScale() * static_cast<float>(mPointSize));
    // An even size makes half of it a whole number, so the centres computed in UpdateCurve are
    // exact.
    if (size % 2 != 0)
        ++size;
    const float previousWidth = static_cast<float>(std::max(mPreviousBounds.getWidth(), 1));
    const float previousHeight = static_cast<float>(std::max(mPreviousBounds.getHeight(), 1));
    // All handles are rescaled before any limit is applied, because the limits come from the
    // neighbours' positions. A left edge at 230 in a width of 500 becomes 460 in a width of 1000.
    for (auto& point : mPoints) {
        const int x = static_cast<int>(static_cast<float>(point->getX()) / previousWidth * static_cast<float>(getWidth()));
        const int y =
            static_cast<int>(static_cast<float>(point->getY()) / previousHeight * static_cast<float>(getHeight()));
        point->setBounds(x, y, size, size);
    }
    // Recorded only after the loop, which still needs the old size as its divisor.
    mPreviousBounds = getBounds();
    UpdatePointPositions();
}

void DeprecatedBasicCurveEditor::PaintComponent(juce::Graphics& g)
{
    const float s = HeightScale();
    const juce::Colour colour = mForegroundColour;
    ALookAndFeel::GetInstance().DrawGlowingPath(g, mStrokePath, 3.0f * s, 30.0f * s, colour);
    if (g.getClipBounds().isEmpty() || mFillPath.isEmpty())
        return;
    const float h = static_cast<float>(getHeight());
    // Half opacity at the top fades to nothing at the bottom edge.
    g.setGradientFill(juce::ColourGradient(colour.withMultipliedAlpha(0.0f), 0.0f, h, colour.withMultipliedAlpha(0.5f),
                                           0.0f, 0.0f, false));
    g.fillPath(mFillPath);
}

void DeprecatedBasicCurveEditor::mouseDown(const juce::MouseEvent& event)
{
    SmartComponent::mouseDown(event);
    if (!event.mods.isLeftButtonDown() || GetPointCount() >= mMaximumPoints || mPoints.empty())
        return;
    // Subtracting half a handle puts the new handle's centre under the pointer: for a click at 250
    // with width 500 and handle 40, (250 - 20) / 460 = 0.5, which AddPoint turns into a left edge
    // of 230.
    const int b = mPoints.front()->getWidth();
    const float w = static_cast<float>(std::max(getWidth() - b, 1));
    const float h = static_cast<float>(std::max(getHeight() - b, 1));
    AddPoint((static_cast<float>(event.x) - static_cast<float>(b) / 2.0f) / w,
             (static_cast<float>(event.y) - static_cast<float>(b) / 2.0f) / h);
    mCurveChanged = true;
    UpdatePointPositions();
}

void DeprecatedBasicCurveEditor::OnPointDragged(int index, juce::Point<int> position)
{
    if (index > GetPointCount())
        return;
    MovePoint(index, position.x, position.y);
    UpdateCurve();
}

void DeprecatedBasicCurveEditor::OnPointPressed(int index, const juce::MouseEvent& event)
{
    // A left press passes through without effect here; it only begins a drag.
    if (!event.mods.isRightButtonDown() || index >= GetPointCount())
        return;
    RemovePoint(index);
    UpdateCurve();
}

} // namespace Norvane::JuceNorvaneLib
