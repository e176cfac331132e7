/*
 * Lets the user shape a curve over a row of notes by adding, dragging and removing points and
 * bending the segments between them. The pixel positions of the child components, plus each
 * segment's bend, are the only copy of the curve here, and painting, storing and sampling read it
 * back from them. User edits move the components, then call PackCurveData to store the shape and
 * SendCurveToProcessor to store the sampled table. In the other direction UpdateViewFromModel
 * rebuilds the components through ConsumeGuiData, which skips both calls, so nothing is echoed.
 * Segment i joins points i and i + 1.
 */
#include "widgets/quillon/QuillonNoteCurveEditor.h"

#include "widgets/DraggingHandCursor.h"
#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "LookAndFeel/ALookAndFeel.h"
#include "widgets/ElementReader.h"
#include "widgets/NoteCurveEditor.h"

#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kSource = "jucenorvanelib/src/widgets/quillon/QuillonNoteCurveEditor";

// The base class is given unsigned ids while the editor keeps signed ones. Conversion wraps, so -1
// would become 4294967295.
std::vector<uint32_t> Unsigned(const std::vector<int32_t>& ids)
{
    return {ids.begin(), ids.end()};
}

// Both ends are included because PackCurveData stores the outer points as exactly 0 and 1.
bool InUnitRange(float v)
{
    return std::isfinite(v) && v >= 0.0f && v <= 1.0f;
}

} // namespace

// ------------------------------------------------------------------ point and handle

QuillonNoteCurveEditor::DraggablePoint::DraggablePoint(const std::string& name, QuillonNoteCurveEditor& owner,
                                                       int index)
    : SmartComponent(name), mIndex(index), mOwner(owner)
{
    setMouseCursor(Norvane::JuceNorvaneLib::DraggingHandCursor());
}

// The drag origin is the top-left corner in the editor's coordinates, the same form that MovePoint
// expects. A right press goes to RemovePoint, which ignores the two outer points.
void QuillonNoteCurveEditor::DraggablePoint::mouseDown(const juce::MouseEvent& event)
{
    SmartComponent::mouseDown(event);
    if (event.mods.isLeftButtonDown())
        mDragStart = getPosition();
    else if (event.mods.isRightButtonDown())
        mOwner.RemovePoint(mIndex);
}

// JUCE reports both event positions relative to the component where it stands now, so their
// difference is the whole travel since the press even though the point moves under the mouse.
// Adding it to the fixed start, not to the current position, keeps rounding and clamping from
// piling up: a point held at a limit leaves it only when the mouse comes back.
void QuillonNoteCurveEditor::DraggablePoint::mouseDrag(const juce::MouseEvent& event)
{
    SmartComponent::mouseDrag(event);
    if (event.mods.isLeftButtonDown())
        mOwner.MovePoint(mIndex, mDragStart.x + juce::roundToInt(event.position.x - event.mouseDownPosition.x),
                         mDragStart.y + juce::roundToInt(event.position.y - event.mouseDownPosition.y));
}

// The visible dot covers only the middle of the component: at a size of 60 it is a 24 pixel circle
// starting at 18, so the area that reacts to the mouse is much larger than the drawing.
void QuillonNoteCurveEditor::DraggablePoint::PaintComponent(juce::Graphics& g)
{
    const float s = static_cast<float>(getHeight());
    g.setColour(mOwner.GetCurveColour());
    g.drawEllipse(0.3f * s, 0.3f * s, 0.4f * s, 0.4f * s, 2.0f);
    g.setColour(mOwner.GetCurveColour().withAlpha(0.8f));
    g.fillEllipse(0.3f * s + 1.0f, 0.3f * s + 1.0f, 0.4f * s - 2.0f, 0.4f * s - 2.0f);
}

QuillonNoteCurveEditor::BendableSegment::BendableSegment(const std::string& name, QuillonNoteCurveEditor& owner,
                                                         int index)
    : SmartComponent(name), mIndex(index), mOwner(owner)
{
    setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
}

void QuillonNoteCurveEditor::BendableSegment::mouseDown(const juce::MouseEvent& event)
{
    SmartComponent::mouseDown(event);
    if (event.mods.isLeftButtonDown())
        mDragStart = getPosition();
}

// Only the vertical travel is passed on, since a handle stays midway between its two points.
void QuillonNoteCurveEditor::BendableSegment::mouseDrag(const juce::MouseEvent& event)
{
    SmartComponent::mouseDrag(event);
    if (event.mods.isLeftButtonDown())
        mOwner.MoveSegment(mIndex, mDragStart.y + juce::roundToInt(event.position.y - event.mouseDownPosition.y));
}

// Draws an upward and a downward arrow, centred as a pair. The integer halvings snap the edges to
// whole pixels: a 60 by 93 handle has tw = 21.6, so left is 38 >> 1 = 19, apex is 10 + 19 = 29 and
// top is (53 >> 1) + 1 = 27. Each tip is one pixel wide, which is why the shapes have four
// corners.
void QuillonNoteCurveEditor::BendableSegment::PaintComponent(juce::Graphics& g)
{
    g.setColour(mOwner.GetCurveColour().brighter(0.4f));
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float tw = w * 0.36f;
    const float th = h * 0.12f;
    const float gap = h * 0.18f;
    const float left = static_cast<float>(static_cast<int>(w - tw) >> 1);
    const float top = static_cast<float>((static_cast<int>(h - 2.0f * th - gap) >> 1) + 1);
    const float apex = static_cast<float>(static_cast<int>(tw) >> 1) + left;
    juce::Path up;
    up.startNewSubPath(apex - 1.0f, top);
    up.lineTo(apex, top);
    up.lineTo(left + tw - 1.0f, top + th - 1.0f);
    up.lineTo(left, top + th - 1.0f);
    up.closeSubPath();
    juce::Path down;
    down.startNewSubPath(left, top + th + gap);
    down.lineTo(left + tw - 1.0f, top + th + gap);
    down.lineTo(apex, top + 2.0f * th + gap - 1.0f);
    down.lineTo(apex - 1.0f, top + 2.0f * th + gap - 1.0f);
    down.closeSubPath();
    g.fillPath(up);
    g.fillPath(down);
}

// ------------------------------------------------------------------ editor

QuillonNoteCurveEditor* QuillonNoteCurveEditor::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ElementReader reader{node, ElementReader::StyleOf(node, context), context};
    // Both colours are checked before they are read, so the empty fallback colours below are not
    // used.
    for (const char* required : {"bg-color", "fg-color"})
        if (!reader.Has(required))
            NV_THROW(std::string("Attribute (") + required + ") required not defined");
    // The attribute names do not match the use: bg-color colours the curve, its points and the
    // glow, while fg-color colours the dotted octave lines.
    const juce::Colour curve = reader.Colour("bg-color", {});
    const juce::Colour grid = reader.Colour("fg-color", {});
    // The raw pointer that comes out of release() is owned by the caller.
    return CreateParamBoundWidget<QuillonNoteCurveEditor>(node, name, builder,
                                                          [&](const ParametersAttributes& params) {
                                                              return std::make_unique<QuillonNoteCurveEditor>(
                                                                  name, &builder, params.mParamIds, curve, grid);
                                                          })
        .release();
}

QuillonNoteCurveEditor::QuillonNoteCurveEditor(const std::string& name, IParameterControllerGenerator* generator,
                                               const std::vector<int32_t>& paramIds, juce::Colour curveColour,
                                               juce::Colour gridColour)
    : SmartComponent(name),
      IViewControlled(generator, Unsigned(paramIds), this),
      mGlowCounters(kNotes, 0),
      mGlowHeights(kNotes, 0),
      mCurveColour(curveColour),
      mGridColour(gridColour)
{
    // This has to come before the ids are split up: the lines below read up to index 129 and would
    // run past the end of a shorter list.
    if (paramIds.size() != static_cast<size_t>(kParameterCount))
        throw Norvane::CException("Note curve editor - Wrong number of parameters", kSource, __LINE__);
    mNoteParamIds.assign(paramIds.begin(), paramIds.begin() + kNotes);
    mGuiDataParamId = paramIds[kNotes];
    mCurveTableParamId = paramIds[kNotes + 1];
    setMouseCursor(juce::MouseCursor::CrosshairCursor);
}

QuillonNoteCurveEditor::~QuillonNoteCurveEditor()
{
    stopTimer();
    ClearCurve();
    EndLife();
}

// Does nothing when no controller is bound to the id. The callers pass buffers that live on their
// own stack or in a local vector, so the data pointer is good only for the duration of this call.
void QuillonNoteCurveEditor::Write(int32_t id, const void* data, size_t size)
{
    IParameterController* controller = FindBindingController(id);
    if (!controller)
        return;
    controller->BeginEdit();
    controller->SetData({data, static_cast<int32_t>(size)}, false);
    controller->EndEdit();
}

// A flat line at half height. The segment is added before the second point on purpose: AddSegment
// does not place its handle, and it is the second AddPoint that does so through
// UpdateSegmentPosition(0). Nothing is written to the parameters.
void QuillonNoteCurveEditor::BuildDefaultCurve()
{
    ClearCurve();
    AddPoint(0.0f, 0.5f, false);
    AddSegment(0, 0.0f);
    AddPoint(1.0f, 0.5f, false);
}

void QuillonNoteCurveEditor::UpdateAfterChildrenLoading()
{
    // The references are set to the present size first, so that the ResizeSmartComponent call
    // below works with a scale of 1 and leaves the point size at 60. The handle sizes must also be
    // known before the default curve creates its segment.
    mReferenceHeight = std::max(getHeight(), 1);
    mReferencePointSize = kDefaultPointSize;
    mPointSize = kDefaultPointSize;
    mHandleWidth = static_cast<int>(getHeight() * 0.1);
    mHandleHeight = static_cast<int>(mHandleWidth * 1.55);
    ResizeSmartComponent();
    BuildDefaultCurve();
    // A curve already stored (a preset loaded before the screen opened) is
    // shown at once; a parameter never written keeps the default silently.
    if (IParameterController* controller = FindBindingController(mGuiDataParamId)) {
        const DataBlock data = controller->GetDataValue();
        uint32_t count = 0;
        // The block starts with its point count. Fewer than four bytes leaves count at 0, and a
        // count under 2 is no curve, so neither case reaches the corruption check and its log
        // entry.
        if (data.mData && data.mSize >= 4)
            std::memcpy(&count, data.mData, 4);
        if (count >= 2)
            ConsumeGuiData(data.mData, data.mSize);
    }
}

// Scales relative to the previous size, not to the original one, so the references must be updated
// only after all points have been moved. For example, going from height 600 to 330 gives a scale
// of 0.55 and a point size of 33, rounded up to 34. The size is kept even so that half is exact
// and corner plus half is the true centre.
void QuillonNoteCurveEditor::ResizeSmartComponent()
{
    const double scale = static_cast<double>(getHeight()) / std::max(mReferenceHeight, 1);
    mPointSize = static_cast<int>(mReferencePointSize * scale);
    if (mPointSize % 2 != 0)
        ++mPointSize;
    const int half = mPointSize / 2;
    mHandleWidth = static_cast<int>(getHeight() * 0.1);
    mHandleHeight = static_cast<int>(mHandleWidth * 1.55);
    const int last = GetPointCount() - 1;
    for (int i = 0; i <= last; ++i) {
        DraggablePoint& point = *mPoints[static_cast<size_t>(i)];
        // The outer points are pinned to the edges and not scaled, so their centres stay at 0 and
        // at the full width whatever the rounding does to the inner ones.
        const int x = i == 0 ? -half : i == last ? getWidth() - half : static_cast<int>(point.getX() * scale);
        const int y = std::clamp(static_cast<int>(point.getY() * scale), -half, getHeight() - half);
        point.setBounds(x, y, mPointSize, mPointSize);
    }
    for (auto& segment : mSegments) {
        // Handles are recomputed from the moved points and the stored bend, so this loop has to
        // follow the one above.
        UpdateSegmentPosition(segment->mIndex);
        segment->setSize(mHandleWidth, mHandleHeight);
    }
    mReferenceHeight = std::max(getHeight(), 1);
    mReferencePointSize = mPointSize;
    repaint();
}

// Takes the centre as a fraction of the editor, with y = 0 at the top. Returns the index where the
// point landed, or -1 when 32 points exist already. It writes no parameters, which is what allows
// ConsumeGuiData to use it; callers acting for the user must store the curve themselves.
int QuillonNoteCurveEditor::AddPoint(float x, float y, bool withSegment)
{
    if (GetPointCount() >= kMaxPoints)
        return -1;
    auto point = std::make_unique<DraggablePoint>("Note Curve Editor Point " + std::to_string(GetPointCount()), *this,
                                                  GetPointCount());
    point->setBounds(static_cast<int>(getWidth() * x - mPointSize * 0.5f),
                     static_cast<int>(getHeight() * y - mPointSize * 0.5f), mPointSize, mPointSize);
    // The component tree only refers to the point; ownership goes to mPoints a few lines below.
    addAndMakeVisible(point.get());
    const int px = point->getX();
    // Inserting before the first point further right keeps mPoints sorted by x, which the
    // neighbour limits in MovePoint and the search in SendCurveToProcessor rely on. A point at the
    // same x as an existing one goes after it.
    const auto at = std::find_if(mPoints.begin(), mPoints.end(), [px](const auto& p) { return p->getX() > px; });
    const int index = static_cast<int>(at - mPoints.begin());
    mPoints.insert(at, std::move(point));
    // Points and segments pass mIndex back to the editor when dragged, so every entry from the
    // insertion place onward must be renumbered or a drag would move the wrong one.
    for (int i = index; i < GetPointCount(); ++i)
        mPoints[static_cast<size_t>(i)]->mIndex = i;
    // Splitting segment index - 1 leaves its bend on the left part, while the right part gets a
    // new straight segment.
    if (withSegment)
        AddSegment(index, 0.0f);
    if (index > 0)
        UpdateSegmentPosition(index - 1);
    if (index < GetSegmentCount())
        UpdateSegmentPosition(index);
    repaint();
    return index;
}

// Sets only the size of the handle. Its position depends on both neighbouring points, so the
// caller must see to it that UpdateSegmentPosition runs once they exist.
int QuillonNoteCurveEditor::AddSegment(int i, float bend)
{
    auto segment = std::make_unique<BendableSegment>("Note Curve Editor Segment " + std::to_string(i), *this, i);
    segment->mBend = bend;
    segment->setSize(mHandleWidth, mHandleHeight);
    addAndMakeVisible(segment.get());
    const int at = std::clamp(i, 0, GetSegmentCount());
    mSegments.insert(mSegments.begin() + at, std::move(segment));
    for (int k = at; k < GetSegmentCount(); ++k)
        mSegments[static_cast<size_t>(k)]->mIndex = k;
    return i;
}

void QuillonNoteCurveEditor::RemoveSegment(int i)
{
    if (i < 0 || i >= GetSegmentCount())
        return;
    removeChildComponent(mSegments[static_cast<size_t>(i)].get());
    mSegments.erase(mSegments.begin() + i);
    for (int k = i; k < GetSegmentCount(); ++k)
        mSegments[static_cast<size_t>(k)]->mIndex = k;
}

// The outer points cannot be removed, so a curve that has two points keeps at least two. Removing
// point i also drops segment i on its right; segment i - 1 keeps its bend and now reaches to the
// next point. With points 0, 1, 2, removing 1 leaves segment 0 joining the old points 0 and 2.
void QuillonNoteCurveEditor::RemovePoint(int i)
{
    if (i <= 0 || i >= GetPointCount() - 1)
        return;
    removeChildComponent(mPoints[static_cast<size_t>(i)].get());
    mPoints.erase(mPoints.begin() + i);
    for (int k = i; k < GetPointCount(); ++k)
        mPoints[static_cast<size_t>(k)]->mIndex = k;
    RemoveSegment(i);
    if (i > 0)
        UpdateSegmentPosition(i - 1);
    if (i < GetSegmentCount())
        UpdateSegmentPosition(i);
    repaint();
    PackCurveData();
    SendCurveToProcessor();
}

// Takes the wanted top-left corner, not the centre. The outer points move only vertically, and
// inner ones stop at their neighbours, so the order by x never changes during a drag. Limits are
// inclusive: two points may share an x and form a vertical step.
void QuillonNoteCurveEditor::MovePoint(int i, int x, int y)
{
    if (i < 0 || i >= GetPointCount())
        return;
    const int half = mPointSize / 2;
    const int last = GetPointCount() - 1;
    int lo, hi;
    if (i == 0) {
        lo = hi = -half;
    } else if (i == last) {
        lo = hi = getWidth() - half;
    } else {
        lo = mPoints[static_cast<size_t>(i - 1)]->getX();
        hi = mPoints[static_cast<size_t>(i + 1)]->getX();
    }
    x = std::min(std::max(x, lo), hi);
    // The centre may reach the top and bottom edges, so the corner ranges from -half to height -
    // half and the stored y stays within 0 and 1.
    y = std::clamp(y, -half, getHeight() - half);
    mPoints[static_cast<size_t>(i)]->setTopLeftPosition(x, y);
    if (i > 0)
        UpdateSegmentPosition(i - 1);
    if (i < GetSegmentCount())
        UpdateSegmentPosition(i);
    repaint();
    PackCurveData();
    SendCurveToProcessor();
}

// A segment with both ends at the same height has nothing to bend. Leaving early also protects
// UpdateSegmentBend, which divides by the height difference.
void QuillonNoteCurveEditor::MoveSegment(int i, int y)
{
    if (i < 0 || i >= GetSegmentCount() || i + 1 >= GetPointCount())
        return;
    int ya = mPoints[static_cast<size_t>(i)]->getY();
    int yb = mPoints[static_cast<size_t>(i + 1)]->getY();
    if (ya == yb)
        return;
    ya += mPointSize / 2;
    yb += mPointSize / 2;
    // The handle's centre is held between the heights of the two points, since the curve shape
    // used here never leaves that span.
    const int centre = std::clamp(y + mHandleHeight / 2, std::min(ya, yb), std::max(ya, yb));
    BendableSegment& segment = *mSegments[static_cast<size_t>(i)];
    segment.setTopLeftPosition(segment.getX(), centre - mHandleHeight / 2);
    UpdateSegmentBend(i);
}

// Turns the handle's height into a bend. f is the fraction of the way from the first point to the
// second, and 2 * ln(1 / f - 1) is the bend whose curve passes through that height halfway along.
// With ends at 100 and 200 and the handle at 125, f is 0.25 and the bend is 2 * ln 3, about 2.197;
// f = 0.5 gives 0, a straight line. Limiting f to 0.01 to 0.99 keeps the logarithm finite and the
// bend within about 9.19 either way.
void QuillonNoteCurveEditor::UpdateSegmentBend(int i)
{
    const BendableSegment& segment = *mSegments[static_cast<size_t>(i)];
    const float c = static_cast<float>(segment.getY() + mHandleHeight / 2);
    const float v = static_cast<float>(mPoints[static_cast<size_t>(i)]->getY() + mPointSize / 2);
    const float m = static_cast<float>(mPoints[static_cast<size_t>(i + 1)]->getY() + mPointSize / 2);
    const float f = std::clamp(1.0f - std::abs((c - m) / (v - m)), 0.01f, 0.99f);
    mSegments[static_cast<size_t>(i)]->mBend = 2.0f * std::log(1.0f / f - 1.0f);
    repaint();
    PackCurveData();
    SendCurveToProcessor();
}

// The inverse of UpdateSegmentBend: 1 / (1 + exp(bend / 2)) is the fraction reached at the middle
// of the segment, so the handle sits on the drawn curve. A bend of 2.197 between 100 and 200 gives
// 100 + 100 / 4 = 125. Must be called whenever either end point moves; an index without two end
// points is ignored.
void QuillonNoteCurveEditor::UpdateSegmentPosition(int i)
{
    if (i < 0 || i >= GetSegmentCount() || i + 1 >= GetPointCount())
        return;
    const int half = mPointSize / 2;
    const DraggablePoint& a = *mPoints[static_cast<size_t>(i)];
    const DraggablePoint& b = *mPoints[static_cast<size_t>(i + 1)];
    const int v = a.getY() + half;
    const int m = b.getY() + half;
    BendableSegment& segment = *mSegments[static_cast<size_t>(i)];
    const int x = (a.getX() + b.getX() + 2 * half) / 2 - mHandleWidth / 2;
    const int y = segment.mBend == 0.0f
                      ? (v + m) / 2 - mHandleHeight / 2
                      : static_cast<int>(v + (m - v) / (1.0f + std::exp(segment.mBend * 0.5f)) - mHandleHeight * 0.5f);
    segment.setTopLeftPosition(x, y);
}

// Destroys the components, so references obtained from GetPoint or GetSegment do not survive it.
void QuillonNoteCurveEditor::ClearCurve()
{
    for (auto& point : mPoints)
        removeChildComponent(point.get());
    for (auto& segment : mSegments)
        removeChildComponent(segment.get());
    mPoints.clear();
    mSegments.clear();
}

// Stores centres as fractions of the editor size, which makes the block independent of the current
// window size. An outer point with its corner at -30 and a half size of 30 is stored as x = 0.
void QuillonNoteCurveEditor::PackCurveData()
{
    NoteCurveEditor::CurveBlock block;
    block.mCount = GetPointCount();
    const float w = static_cast<float>(std::max(getWidth(), 1));
    const float h = static_cast<float>(std::max(getHeight(), 1));
    const int half = mPointSize / 2;
    for (int i = 0; i < GetPointCount() && i < kMaxPoints; ++i) {
        block.mX[static_cast<size_t>(i)] = static_cast<float>(mPoints[static_cast<size_t>(i)]->getX() + half) / w;
        block.mY[static_cast<size_t>(i)] = static_cast<float>(mPoints[static_cast<size_t>(i)]->getY() + half) / h;
        if (i < GetSegmentCount() && i < kMaxPoints - 1)
            block.mTension[static_cast<size_t>(i)] = mSegments[static_cast<size_t>(i)]->mBend;
    }
    const std::vector<uint8_t> bytes = NoteCurveEditor::SerialiseBlock(block);
    Write(mGuiDataParamId, bytes.data(), bytes.size());
}

// Expects a valid index with a point after it. The exponential form runs from 0 at t = 0 to 1 at t
// = 1: for a bend of 2.197 and t = 0.5 it is 2 / 8 = 0.25. A bend of 0 needs the linear branch
// because the quotient would be 0 / 0, and ends at the same x would make t divide by zero.
float QuillonNoteCurveEditor::CurveHeightAt(int segment, float x) const
{
    const int half = mPointSize / 2;
    const float x0 = static_cast<float>(mPoints[static_cast<size_t>(segment)]->getX() + half);
    const float y0 = static_cast<float>(mPoints[static_cast<size_t>(segment)]->getY() + half);
    const float x1 = static_cast<float>(mPoints[static_cast<size_t>(segment + 1)]->getX() + half);
    const float y1 = static_cast<float>(mPoints[static_cast<size_t>(segment + 1)]->getY() + half);
    const float b = segment < GetSegmentCount() ? mSegments[static_cast<size_t>(segment)]->mBend : 0.0f;
    if (x1 == x0)
        return y1;
    const float t = (x - x0) / (x1 - x0);
    return b == 0.0f ? y0 + (y1 - y0) * t : y0 + (y1 - y0) * std::expm1(b * t) / std::expm1(b);
}

// Samples the curve once per note, with note 0 at the left edge and the notes spread across the
// width in steps of 1 / 127.
void QuillonNoteCurveEditor::SendCurveToProcessor()
{
    if (GetPointCount() < 2)
        return;
    const int half = mPointSize / 2;
    const float h = static_cast<float>(std::max(getHeight(), 1));
    float table[kNotes];
    for (int j = 0; j < kNotes; ++j) {
        const float x = static_cast<float>(static_cast<int>(getWidth() * j * (1.0 / 127.0)));
        // Counts the points at or left of x, so the segment holding x is passed - 1. Where two
        // points share an x both are counted, and the later one decides the height.
        int passed = 0;
        while (passed < GetPointCount() && static_cast<float>(mPoints[static_cast<size_t>(passed)]->getX() + half) <= x)
            ++passed;
        float y;
        if (passed >= GetPointCount())
            y = static_cast<float>(mPoints.back()->getY() + half);
        else if (passed == 0)
            y = static_cast<float>(mPoints.front()->getY() + half);
        else
            y = CurveHeightAt(passed - 1, x);
        // Screen y grows downwards, so it is flipped: the top edge gives 1, the bottom 0, and the
        // default curve 0.5 for every note.
        table[j] = 1.0f - y / h;
    }
    Write(mCurveTableParamId, table, sizeof table);
}

// Replaces all points and segments, and leaves the stored parameters alone even when it falls back
// to the default curve.
bool QuillonNoteCurveEditor::ConsumeGuiData(const void* data, int32_t size)
{
    ClearCurve();
    bool corrupted = false;
    NoteCurveEditor::CurveBlock block = NoteCurveEditor::ParseBlock(data, size, corrupted);
    // Positions outside the editor or not numbers cannot come from a saved curve.
    for (int i = 0; !corrupted && i < block.mCount; ++i)
        corrupted = !InUnitRange(block.mX[static_cast<size_t>(i)]) || !InUnitRange(block.mY[static_cast<size_t>(i)]);
    if (corrupted) {
        NV_LOG_LOC("preset", kLogError, "Note curve editor : corrupted preset data");
        BuildDefaultCurve();
        return false;
    }
    // The entries past the stored count are the empty ones: a first point at (0, 0) is a point.
    for (int i = 0; i < block.mCount; ++i) {
        AddPoint(block.mX[static_cast<size_t>(i)], block.mY[static_cast<size_t>(i)], false);
        // The last point has no segment to its right. An unusable bend costs only that segment's
        // shape, which becomes straight, while a bad position rejects the whole block.
        if (i < block.mCount - 1 && i < kMaxPoints - 1) {
            const float bend = block.mTension[static_cast<size_t>(i)];
            AddSegment(i, std::isfinite(bend) ? bend : 0.0f);
        }
    }
    // Done again once everything exists: AddPoint sorts by x, so neighbours may have changed after
    // a handle was first placed.
    for (int i = 0; i < GetSegmentCount(); ++i)
        UpdateSegmentPosition(i);
    return true;
}

// Presses on a dot or handle go to that child component, so this one handles the free area and
// adds a point there.
void QuillonNoteCurveEditor::mouseDown(const juce::MouseEvent& event)
{
    SmartComponent::mouseDown(event);
    if (!event.mods.isLeftButtonDown())
        return;
    const float w = static_cast<float>(std::max(getWidth(), 1));
    const float h = static_cast<float>(std::max(getHeight(), 1));
    AddPoint(static_cast<float>(event.x) / w, static_cast<float>(event.y) / h, true);
    PackCurveData();
    SendCurveToProcessor();
}

void QuillonNoteCurveEditor::UpdateViewFromModel(int32_t paramId)
{
    if (paramId == mGuiDataParamId) {
        if (IParameterController* controller = FindBindingController(paramId)) {
            const DataBlock data = controller->GetDataValue();
            ConsumeGuiData(data.mData, data.mSize);
        }
        repaint();
        return;
    }
    const auto note = std::find(mNoteParamIds.begin(), mNoteParamIds.end(), paramId);
    if (note == mNoteParamIds.end())
        return;
    IParameterController* controller = FindBindingController(paramId);
    const float value = controller ? controller->GetValue() : 0.0f;
    // A value of zero starts no flash and does not cut short one that is running; the timer fades
    // it out.
    if (value == 0.0f)
        return;
    const size_t j = static_cast<size_t>(note - mNoteParamIds.begin());
    mGlowHeights[j] = getHeight() * static_cast<int>(value);
    // Twenty ticks of 60 ms let the glow last about 1.2 seconds. A repeated value for the same
    // note starts it again at full strength.
    mGlowCounters[j] = 20;
    startTimer(60);
    repaint();
}

void QuillonNoteCurveEditor::timerCallback()
{
    bool any = false;
    for (int& counter : mGlowCounters) {
        if (counter <= 20)
            counter = std::max(counter - 1, 0);
        any = any || counter > 0;
    }
    // The timer runs only while some note still glows; the next flash starts it again.
    if (!any)
        stopTimer();
    repaint();
}

// Paints from back to front: centre line, octave lines and labels, glows, then the curve. JUCE
// paints the child points and handles after this, on top.
void QuillonNoteCurveEditor::PaintComponent(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    if (w > 0) {
        g.setColour(mCurveColour);
        g.fillRect(juce::Rectangle<float>(0.0f, static_cast<float>(h / 2), static_cast<float>(w), 1.0f));
    }
    const juce::Font font = GetFont().withHeight(static_cast<float>(h) * 0.05f);
    for (int n = 0; n <= 120; n += 12) {
        const int x = static_cast<int>(n * (1.0 / 127.0) * w);
        if (n > 0) {
            g.setColour(mGridColour);
            for (int y = 0; y < h; y += 2)
                g.fillRect(x, y, 1, 1);
        }
        g.setColour(mTextColour);
        g.setFont(font);
        const int s = static_cast<int>(h * 0.083);
        // Each label names the C of its octave, with note 0 as C-2 and note 60 as C3. Note 0 gets
        // a label but no dotted line.
        g.drawText("C" + std::to_string(n / 12 - 2), static_cast<int>(w * 0.01 + x), static_cast<int>(h * 0.87), s, s,
                   juce::Justification::bottomLeft, false);
    }
    for (int j = 0; j < kNotes; ++j) {
        const int c = mGlowCounters[static_cast<size_t>(j)];
        if (c <= 0)
            continue;
        const int x = static_cast<int>(j * (1.0 / 127.0) * w);
        const float top = static_cast<float>(h - mGlowHeights[static_cast<size_t>(j)]) + 0.5f;
        // Nine one-pixel columns form the glow, strongest in the middle. At counter 20 the middle
        // has alpha 1 and the outermost 0.2, squared to 0.04; at counter 10 the middle is down to
        // 0.25. Squaring makes both the sides and the fade fall off faster.
        for (int k = -4; k <= 4; ++k) {
            const float alpha = static_cast<float>((5 - std::abs(k)) * c) * 0.05f * 0.2f;
            const juce::Colour colour = mCurveColour.withAlpha(std::min(alpha * alpha, 1.0f));
            const float column = static_cast<float>(x + k);
            if (top < static_cast<float>(h)) {
                g.setColour(colour);
                g.fillRect(juce::Rectangle<float>(column, top, 1.0f, static_cast<float>(h) - top));
            }
            if (top > 0.0f) {
                g.setGradientFill(juce::ColourGradient(colour, column, top, colour.withAlpha(0.0f), column, 0.0f, false));
                g.fillRect(juce::Rectangle<float>(column, 0.0f, 1.0f, top));
            }
        }
    }
    if (GetPointCount() >= 2)
        DrawCurve(g);
}

// Draws one pixel column's worth of curve, from y0 to y1 over a horizontal distance of 1, so s is
// the slope. Opacity depends on the distance at right angles to that line. For a flat step at y =
// 10, row 10 has d = 0.3 and is opaque, while rows 9 and 11 have d of about 1.43 and an opacity of
// about 0.21. It changes the opacity of the current colour, so the caller must set the colour
// first.
void QuillonNoteCurveEditor::DrawAntiAliasedStep(juce::Graphics& g, float x, float y0, float y1)
{
    const float s = y1 - y0;
    const float a = std::atan(s) + juce::MathConstants<float>::halfPi;
    const float hw = std::abs(std::cos(a)) * 0.7f;
    const float r = std::sin(a) * 0.7f;
    const float norm = std::sqrt(s * s + 1.0f) * 0.7f;
    for (float column = std::floor(x - hw); column <= std::ceil(x + hw + 1.0f); column += 1.0f)
        for (float row = std::floor(std::min(y0, y1) - r); row <= std::ceil(std::max(y0, y1) + r); row += 1.0f) {
            const float yc = y0 + s * (column - x);
            const float d = std::clamp(std::abs(yc - row) / norm, 0.3f, 2.4f);
            const float opacity = (2.4f - d) / 2.1f;
            g.setOpacity(opacity * opacity);
            g.fillRect(static_cast<int>(column), static_cast<int>(row), 1, 1);
        }
    g.setOpacity(1.0f);
}

// Draws the sharp line step by step and collects the same heights in a path, which is then used
// once for the glow around the whole curve.
void QuillonNoteCurveEditor::DrawCurve(juce::Graphics& g)
{
    const int half = mPointSize / 2;
    juce::Path path;
    path.startNewSubPath(static_cast<float>(mPoints.front()->getX() + half),
                         static_cast<float>(mPoints.front()->getY() + half));
    for (int i = 0; i < GetSegmentCount() && i + 1 < GetPointCount(); ++i) {
        const float x0 = static_cast<float>(mPoints[static_cast<size_t>(i)]->getX() + half);
        const float y0 = static_cast<float>(mPoints[static_cast<size_t>(i)]->getY() + half);
        const float x1 = static_cast<float>(mPoints[static_cast<size_t>(i + 1)]->getX() + half);
        const float y1 = static_cast<float>(mPoints[static_cast<size_t>(i + 1)]->getY() + half);
        // A float expm1 overflows at a little under 89 and would turn the quotient below into NaN.
        // Bends set with the handle stay within about 9.19, so the limit matters for loaded
        // values.
        const float b = std::clamp(mSegments[static_cast<size_t>(i)]->mBend, -40.0f, 40.0f);
        g.setColour(mCurveColour);
        // Two points at the same x would divide by zero below, so the step is drawn as a plain
        // vertical line.
        if (x0 == x1) {
            g.drawLine(x0, y0, x0, y1, 2.0f);
            continue;
        }
        float previous = y0;
        for (float x = x0; x <= x1; x += 1.0f) {
            const float t = (x - x0) / (x1 - x0);
            const float y = b == 0.0f ? y0 + (y1 - y0) * t : y0 + (y1 - y0) * std::expm1(b * t) / std::expm1(b);
            DrawAntiAliasedStep(g, x, previous, y);
            path.lineTo(x + 1.0f, y);
            previous = y;
        }
    }
    const float h = static_cast<float>(getHeight());
    ALookAndFeel::GetInstance().DrawGlowingPath(g, path, h * 0.01f, h * 0.07f, mCurveColour);
}

} // namespace Norvane::JuceNorvaneLib
