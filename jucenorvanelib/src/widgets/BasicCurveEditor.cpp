/*
 * Edits a curve made of draggable points joined by straight lines, with a glowing line and a
 * gradient fill below it. The points are child components kept in order of x, and each one's index
 * equals its place in mPoints. Adding, dragging, removing and resizing change the centres, and
 * RebuildCurve then derives from them the two paths that PaintComponent draws.
 * UpdateAfterChildrenLoading must come first, because it sets the reference height and point size
 * that the scaling relies on.
 */
#include "widgets/BasicCurveEditor.h"

#include "DeclarativeUI/UIBuilder.h"
#include "LookAndFeel/ALookAndFeel.h"
#include "widgets/ElementReader.h"

#include <algorithm>
#include <cmath>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// Gives the located image for the attribute, or an empty string when the component has no such
// attribute.
std::string ImageOf(const SmartComponent& component, const std::string& attribute)
{
    for (const auto& [name, located] : component.GetImageAttributes())
        if (name == attribute)
            return located;
    return {};
}

} // namespace

BasicCurveAttributes BasicCurveAttributes::Read(XmlNode* node, UIBuilder& builder)
{
    const ElementReader reader{node, ElementReader::StyleOf(node, builder.GetContext()), builder.GetContext()};
    // The number is cut to an integer before the test, so 1 and 1.5 switch the flag on, while 0, 2
    // or an absent attribute leave it off.
    const auto flag = [&](const char* name) { return reader.Has(name) && static_cast<int>(reader.Number(name)) == 1; };
    BasicCurveAttributes attributes;
    attributes.mSeqXAxisConstraint = flag("seqxaxisconstraint");
    attributes.mFirstXAxisFixed = flag("firstxaxisfixed");
    attributes.mLastXAxisFixed = flag("lastxaxisfixed");
    attributes.mGapSize = reader.Has("gap-size") ? static_cast<int32_t>(reader.Number("gap-size")) : 0;
    return attributes;
}

BasicCurveEditor* BasicCurveEditor::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    return new BasicCurveEditor(name, BasicCurveAttributes::Read(node, builder));
}

BasicCurveEditor::BasicCurveEditor(const std::string& name, const BasicCurveAttributes& attributes)
    : SmartComponent(name),
      mSeqXAxisConstraint(attributes.mSeqXAxisConstraint),
      mFirstXAxisFixed(attributes.mFirstXAxisFixed),
      mLastXAxisFixed(attributes.mLastXAxisFixed),
      mGapSize(attributes.mGapSize)
{
}

BasicCurveEditor::~BasicCurveEditor()
{
    RemoveAllPoints();
}

void BasicCurveEditor::RemoveAllPoints()
{
    for (auto& point : mPoints)
        removeChildComponent(point.get());
    mPoints.clear();
    mDragIndex = -1;
}

void BasicCurveEditor::Renumber(size_t from)
{
    // A point hands its index back in the drag and press callbacks, so an outdated one would move
    // or remove the wrong point.
    for (size_t i = from; i < mPoints.size(); ++i)
        mPoints[i]->SetIndex(static_cast<int>(i));
}

void BasicCurveEditor::UpdateAfterChildrenLoading()
{
    // At least 1, because the scaling code divides by it.
    mReferenceHeight = std::max(getHeight(), 1);
    mLastBounds = getBounds();
    if (ImageOf(*this, "bg-image").empty()) {
        mPointSize = kDefaultPointSize;
    } else {
        const juce::Image* image = GetImageAttribute("bg-image");
        // An image that is named but not valid gives a size of 0.
        mPointSize = image && image->isValid() ? image->getHeight() : 0;
    }
    ResetPoints();
}

void BasicCurveEditor::ResetPoints()
{
    RemoveAllPoints();
    // Two points are the least the editor works with: RemovePoint refuses the first and the last.
    AddPoint(0.0f, 1.0f);
    AddPoint(1.0f, 0.0f);
    RelayoutPoints();
}

int BasicCurveEditor::AddPoint(float x, float y)
{
    // Multiplying before the integer division keeps the fraction of the scale: 20 * 150 / 100
    // gives 30, whereas 150 / 100 alone would be cut to 1.
    const int size = mPointSize * getHeight() / mReferenceHeight;
    const std::string pointName = getName().toStdString() + std::to_string(mPoints.size());
    std::unique_ptr<DraggablePoint> point(
        MakeCurveEditorPoint(pointName, this, static_cast<int>(mPoints.size()), {0, 0}));
    point->mShape = 1;
    point->setSize(size, size);
    point->SetCentrePosition(static_cast<int>(x), static_cast<int>(y));
    point->LoadImageStripAttribute("bg-image", ImageOf(*this, "bg-image"), false);
    point->LoadImageStripAttribute("bg-image-hover", ImageOf(*this, "bg-image-hover"), false);
    point->setVisible(true);
    addChildComponent(point.get());
    point->toFront(false);

    const int ix = static_cast<int>(x);
    // The new point goes before the first one further right, so it lands after points with the
    // same x. With points at 0, 50 and 100, a new one at 50 gets position 2; with none further
    // right it becomes the last.
    const auto at = std::find_if(mPoints.begin(), mPoints.end(),
                                 [&](const std::unique_ptr<DraggablePoint>& p) { return p->GetCentre().x > ix; });
    const auto position = static_cast<size_t>(at - mPoints.begin());
    mPoints.insert(at, std::move(point));
    // This also corrects the new point's own index, which was the old count until now. Points to
    // its left keep theirs.
    Renumber(position);
    return static_cast<int>(position);
}

void BasicCurveEditor::RemovePoint(int index)
{
    // Refuses both end points as well as indices outside the list.
    if (index <= 0 || index >= GetPointCount() - 1)
        return;
    const auto at = mPoints.begin() + index;
    removeChildComponent(at->get());
    // The drag index must go on naming the same point: removing 2 while 4 is dragged turns it into
    // 3, and removing the dragged point ends the drag.
    if (mDragIndex == index)
        mDragIndex = -1;
    else if (mDragIndex > index)
        --mDragIndex;
    mPoints.erase(at);
    Renumber(static_cast<size_t>(index));
    RebuildCurve();
}

void BasicCurveEditor::ConstrainPoint(int index, int x, int y)
{
    const int count = GetPointCount();
    if (index < 0 || index >= count)
        return;
    const int width = getWidth();
    int low = 0;
    int high = width;
    if (index == 0) {
        // A fixed end is pinned to its edge, because low and high then coincide. A free end may
        // move as far as its neighbour.
        high = mFirstXAxisFixed || count < 2 ? 0 : mPoints[1]->GetCentre().x;
    } else if (index == count - 1) {
        low = mLastXAxisFixed ? width : mPoints[static_cast<size_t>(index - 1)]->GetCentre().x;
    } else {
        // An inner point stays between its neighbours, which keeps the list sorted by x; sharing
        // an x is allowed. Between neighbours at 40 and 90, a drag to 120 stops at 90.
        low = mPoints[static_cast<size_t>(index - 1)]->GetCentre().x;
        high = mPoints[static_cast<size_t>(index + 1)]->GetCentre().x;
    }
    // Should low ever exceed high, this form gives high, where std::clamp would be undefined.
    x = std::min(std::max(x, low), high);
    y = std::min(std::max(y, 0), getHeight());
    mPoints[static_cast<size_t>(index)]->SetCentrePosition(x, y);
}

void BasicCurveEditor::RelayoutPoints()
{
    // Goes from left to right, so each point is limited by a left neighbour that has already been
    // placed.
    for (int i = 0; i < GetPointCount(); ++i) {
        const juce::Point<int> centre = mPoints[static_cast<size_t>(i)]->GetCentre();
        ConstrainPoint(i, centre.x, centre.y);
    }
    RebuildCurve();
}

void BasicCurveEditor::RebuildCurve()
{
    if (mPoints.empty())
        return;
    std::vector<juce::Point<float>> centres;
    centres.reserve(mPoints.size());
    for (const auto& point : mPoints)
        centres.push_back(point->GetCentre().toFloat());
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    // The outline runs from the bottom left up to the first point's height, through the centres,
    // and down at the right edge. The strips beside the end points are therefore filled at those
    // points' heights.
    const auto buildFill = [&] {
        mFillPath.clear();
        mFillPath.startNewSubPath(0.0f, h);
        mFillPath.lineTo(0.0f, centres.front().y);
        for (const juce::Point<float>& c : centres)
            mFillPath.lineTo(c);
        mFillPath.lineTo(w, centres.back().y);
        mFillPath.lineTo(w, h);
    };

    if (mGapSize < 1) {
        mLinePath.clear();
        mLinePath.startNewSubPath(centres.front());
        for (size_t i = 1; i < centres.size(); ++i)
            mLinePath.lineTo(centres[i]);
        buildFill();
        repaint();
        return;
    }

    // The gap scales with the height and is cut to whole pixels: 5 at one and a half times the
    // reference height is 7.5, so 7.
    const float gap = static_cast<float>(
        static_cast<int>(static_cast<float>(mGapSize) * h / static_cast<float>(mReferenceHeight)));
    juce::Path segments;
    bool any = false;
    for (size_t i = 0; i + 1 < centres.size(); ++i) {
        const juce::Point<float> a = centres[i];
        const juce::Point<float> b = centres[i + 1];
        const float t = a.getDistanceFrom(b);
        // Coinciding centres have no direction, and the division below would be by zero.
        if (t == 0.0f)
            continue;
        // This is a vector of length gap along the segment. From (0, 0) to (30, 40) the distance
        // is 50, so a gap of 5 gives (3, 4) and the line runs from (3, 4) to (27, 36).
        const juce::Point<float> step = (b - a) * (gap / t);
        const juce::Point<float> from = a + step;
        const juce::Point<float> to = b - step;
        segments.startNewSubPath(std::trunc(from.x), std::trunc(from.y));
        segments.lineTo(std::trunc(to.x), std::trunc(to.y));
        any = true;
    }
    // With no segment to draw, both earlier paths stay as they are.
    if (!any)
        return;
    mLinePath = segments;
    buildFill();
    repaint();
}

void BasicCurveEditor::ResizeSmartComponent()
{
    // Before the points exist there is nothing to scale.
    if (mPoints.empty())
        return;
    const juce::Rectangle<int> bounds = getBounds();
    int edge = static_cast<int>(static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight) *
                                static_cast<float>(mPointSize));
    // An even edge has a whole half, so the point can sit exactly around its centre: 20 at a scale
    // of 1.25 gives 25, which becomes 26.
    if (edge % 2 != 0)
        ++edge;
    // Positions scale from the previous bounds, not from the reference size: going from 200 to 300
    // wide moves x from 50 to 75. An empty previous size leaves them unscaled.
    const float sx = mLastBounds.getWidth() > 0
                         ? static_cast<float>(bounds.getWidth()) / static_cast<float>(mLastBounds.getWidth())
                         : 1.0f;
    const float sy = mLastBounds.getHeight() > 0
                         ? static_cast<float>(bounds.getHeight()) / static_cast<float>(mLastBounds.getHeight())
                         : 1.0f;
    for (auto& point : mPoints) {
        const juce::Point<int> old = point->GetCentre();
        point->setSize(edge, edge);
        point->SetCentrePosition(static_cast<int>(static_cast<float>(old.x) * sx),
                                 static_cast<int>(static_cast<float>(old.y) * sy));
    }
    // Must be updated at each resize, or the next one would apply this factor again.
    mLastBounds = bounds;
    RelayoutPoints();
}

void BasicCurveEditor::mouseDown(const juce::MouseEvent& event)
{
    SmartComponent::mouseDown(event);
    if (!event.mods.isLeftButtonDown() || static_cast<int64_t>(mPoints.size()) >= mMaximumPoints)
        return;
    const int index = AddPoint(event.position.x, event.position.y);
    mDragIndex = index;
    DraggablePoint& point = *mPoints[static_cast<size_t>(index)];
    // JUCE keeps sending the drags of this gesture to the editor, where the button went down. The
    // press is passed on here and the drags in mouseDrag, each converted to the point's
    // coordinates, so a new point can be dragged at once.
    point.mouseDown(event.getEventRelativeTo(&point));
    // Brings the new point within its limits and adds it to the curve.
    RelayoutPoints();
}

void BasicCurveEditor::mouseDrag(const juce::MouseEvent& event)
{
    SmartComponent::mouseDrag(event);
    // The index is -1 when no drag started on the editor.
    if (mDragIndex >= 0 && mDragIndex < GetPointCount()) {
        DraggablePoint& point = *mPoints[static_cast<size_t>(mDragIndex)];
        point.mouseDrag(event.getEventRelativeTo(&point));
    }
}

void BasicCurveEditor::mouseUp(const juce::MouseEvent& event)
{
    SmartComponent::mouseUp(event);
    mDragIndex = -1;
}

void BasicCurveEditor::PointDragged(DraggablePoint* point, int index, int x, int y, const juce::MouseEvent& event)
{
    if (index > GetPointCount())
        return;
    ConstrainPoint(index, x, y);
    RebuildCurve();
}

void BasicCurveEditor::PointPressed(DraggablePoint* point, int index, int x, int y, const juce::MouseEvent& event)
{
    // Only the right button removes a point.
    if (!event.mods.isRightButtonDown() || index >= GetPointCount())
        return;
    RemovePoint(index);
    RebuildCurve();
}

void BasicCurveEditor::PaintComponent(juce::Graphics& g)
{
    // Sizes are given for the reference height: at twice that height, 3 and 30 become 6 and 60.
    const float s = static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight);
    const juce::Colour colour = mForegroundColour;
    ALookAndFeel::GetInstance().DrawGlowingPath(g, mLinePath, 3.0f * s, 30.0f * s, colour);
    if (g.getClipBounds().isEmpty() || mFillPath.isEmpty())
        return;
    // The fill fades from half the colour's own alpha at the top to nothing at the bottom; an
    // alpha of 0.8 starts at 0.4.
    g.setGradientFill(juce::ColourGradient(colour.withMultipliedAlpha(0.0f), 0.0f, static_cast<float>(getHeight()),
                                           colour.withMultipliedAlpha(0.5f), 0.0f, 0.0f, false));
    g.fillPath(mFillPath);
}

} // namespace Norvane::JuceNorvaneLib
