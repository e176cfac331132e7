/*
 * Draws and edits an envelope curve of draggable points joined by bendable segments, and mirrors
 * it in bound parameters. Parameter changes enter through UpdateViewFromModel, which moves points,
 * stores tensions, sets how many points are in use or runs the cursor timer. Mouse gestures on
 * points and handles call back into the editor, which changes its layout and then writes
 * parameters through the Send methods. Both directions share mPoints, mSegments and mLastActive,
 * the index of the last point in use. Points behind that index stay in the vector, hidden, for
 * reuse. Position in the vector selects the parameter, so adding or removing a point needs a sort
 * and a renumbering before anything is sent.
 */
#include "widgets/HollinMultiPointEnvelopEditor.h"

#include "widgets/DraggingHandCursor.h"
#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "LookAndFeel/ALookAndFeel.h"
#include "LookAndFeel/AColour.h"

#include "CException.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// 2 ln 99: the tension of the strongest bend.
const float kTensionRange = 2.0f * std::log(99.0f);

// The controlled-view base takes unsigned ids while the attributes deliver signed ones.
std::vector<uint32_t> Unsigned(const std::vector<int32_t>& ids)
{
    return {ids.begin(), ids.end()};
}

juce::Colour ColourOf(XmlNode* node, const char* name, juce::Colour fallback, UIBuilderContext& context)
{
    const XmlAttribute* attribute = node->first_attribute(name);
    return attribute ? AColour::GetColourAttribute(attribute, context) : fallback;
}

float NumberOf(XmlNode* node, const char* name, float fallback)
{
    const XmlAttribute* attribute = node->first_attribute(name);
    return attribute ? static_cast<float>(std::atof(attribute->value())) : fallback;
}

// Builds an alternating dash and gap pattern of 6 px pieces: a size of 120 gives 20, made odd as
// 21.
std::vector<float> Dashes(int size)
{
    int n = size / 6;
    // Rounding up to an odd count also turns a size of 0 into one entry, so the pattern is never
    // empty.
    if (n % 2 == 0)
        ++n;
    return std::vector<float>(static_cast<size_t>(n), 6.0f);
}

} // namespace

// ------------------------------------------------------------------ point

HollinDraggablePoint::HollinDraggablePoint(const std::string& name, Owner& owner, juce::Component& area, int index)
    : SmartComponent(name), mOwner(owner), mArea(area), mIndex(index)
{
    setSize(kSize, kSize);
}

// Places the point by its centre and remembers that centre as a fraction of the area, which
// UpdatePosition needs after a resize.
void HollinDraggablePoint::SetCentrePosition(int x, int y)
{
    setTopLeftPosition(x - kSize / 2, y - kSize / 2);
    // An area without size would divide by zero; the previous fractions are kept instead.
    if (mArea.getWidth() > 0 && mArea.getHeight() > 0) {
        mRelX = static_cast<float>(x) / static_cast<float>(mArea.getWidth());
        mRelY = static_cast<float>(y) / static_cast<float>(mArea.getHeight());
    }
}

// Works from the stored fractions and leaves them unchanged, so rounding to whole pixels does not
// add up over repeated resizes.
void HollinDraggablePoint::UpdatePosition()
{
    setTopLeftPosition(static_cast<int>(mRelX * static_cast<float>(mArea.getWidth())) - kSize / 2,
                       static_cast<int>(mRelY * static_cast<float>(mArea.getHeight())) - kSize / 2);
}

void HollinDraggablePoint::PaintComponent(juce::Graphics& g)
{
    const float size = static_cast<float>(getWidth());
    // The visible circle covers only 40% of the component, which leaves a wider invisible margin
    // for grabbing it.
    const float d = 0.4f * size;
    const juce::Rectangle<float> circle((size - d) / 2.0f, (size - d) / 2.0f, d, d);
    g.setColour(mColour.withAlpha(0.3f));
    g.fillEllipse(circle);
    g.setColour(mColour);
    g.drawEllipse(circle, size / 26.0f);
}

void HollinDraggablePoint::mouseDown(const juce::MouseEvent& event)
{
    // The centre is stored before the owner is told, because the owner may move this point during
    // the call.
    mPressCentre = {CentreX(), CentreY()};
    mOwner.PointPressed(this, mIndex, event);
}

void HollinDraggablePoint::mouseDrag(const juce::MouseEvent& event)
{
    // The pointer's whole travel since the press is added to the centre at the press, not to the
    // current one, so steps do not accumulate. From a centre of 50, a travel of 30 gives 80. The
    // clamp keeps the centre within the area, both edges included.
    const int x = std::clamp(mPressCentre.x + juce::roundToInt(event.position.x - event.mouseDownPosition.x), 0,
                             mArea.getWidth());
    const int y = std::clamp(mPressCentre.y + juce::roundToInt(event.position.y - event.mouseDownPosition.y), 0,
                             mArea.getHeight());
    mOwner.PointDragged(this, mIndex, x, y);
}

void HollinDraggablePoint::mouseDoubleClick(const juce::MouseEvent&)
{
    mOwner.PointDoubleClicked(this, mIndex);
}

void HollinDraggablePoint::mouseEnter(const juce::MouseEvent&)
{
    setMouseCursor(Norvane::JuceNorvaneLib::DraggingHandCursor());
    mOwner.PointEntered(this, mIndex);
}

void HollinDraggablePoint::mouseExit(const juce::MouseEvent&)
{
    setMouseCursor(juce::MouseCursor::NormalCursor);
    mOwner.PointExited(this, mIndex);
}

// ------------------------------------------------------------------ segment handle

HollinMultiPointEnvelopEditor::BendableSegment::BendableSegment(const std::string& name,
                                                                HollinMultiPointEnvelopEditor& editor, int index)
    : SmartComponent(name), mEditor(editor), mIndex(index)
{
    setSize(kWidth, kHeight);
    setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
}

void HollinMultiPointEnvelopEditor::BendableSegment::mouseDown(const juce::MouseEvent& event)
{
    if (event.mods.isLeftButtonDown())
        mPressTopLeft = getPosition();
}

void HollinMultiPointEnvelopEditor::BendableSegment::mouseDrag(const juce::MouseEvent& event)
{
    // Only the vertical travel is passed on, as a new top edge; the handle's x always follows from
    // its two points.
    if (event.mods.isLeftButtonDown())
        mEditor.MoveSegment(mIndex, mPressTopLeft.y + juce::roundToInt(event.position.y - event.mouseDownPosition.y));
}

void HollinMultiPointEnvelopEditor::BendableSegment::mouseDoubleClick(const juce::MouseEvent&)
{
    // Tension 0 is a straight segment. PlaceSegment then puts the handle back at half height, and
    // the editor is repainted because it, not the handle, draws the curve.
    mTension = 0.0f;
    mEditor.PlaceSegment(mIndex);
    mEditor.SendSegmentTension(mIndex);
    mEditor.repaint();
}

void HollinMultiPointEnvelopEditor::BendableSegment::PaintComponent(juce::Graphics& g)
{
    g.setColour(mEditor.mAttributes.mSegmentColour.brighter(0.4f));
    // Two small triangles, one pointing up and one down, at fixed coordinates within the handle.
    juce::Path up;
    up.addTriangle(7.0f, 14.0f, 14.0f, 14.0f, 10.5f, 10.5f);
    juce::Path down;
    down.addTriangle(7.0f, 21.0f, 14.0f, 21.0f, 10.5f, 24.5f);
    g.fillPath(up);
    g.fillPath(down);
}

// ------------------------------------------------------------------ editor

HollinMultiPointEnvelopEditor* HollinMultiPointEnvelopEditor::Create(XmlNode* node, const std::string& name,
                                                                     UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ParametersAttributes params(node, name, context);
    // The last-active parameter is the listed entry of that name.
    int32_t lastActive = -1;
    size_t index = 0;
    for (XmlNode* child = node->first_node("multiple_params"); child; child = child->next_sibling("multiple_params")) {
        const XmlAttribute* param = child->first_attribute("param");
        if (param && std::strcmp(param->value(), kLastActiveName) == 0 && index < params.mParamIds.size())
            lastActive = params.mParamIds[index];
        // Counted for entries that do not match as well, so the index stays in step with the id
        // list.
        ++index;
    }
    if (lastActive == -1)
        NV_THROW("hollin_multipointenvelopeditor " + name + " needs the parameter " + kLastActiveName);
    // An attribute absent from the node leaves the default of this structure in place.
    Attributes a;
    a.mSegmentColour = ColourOf(node, "segment-color", a.mSegmentColour, context);
    if (const XmlAttribute* width = node->first_attribute("cursor-width"))
        a.mCursorWidth = std::atoi(width->value());
    a.mCursorRate = NumberOf(node, "cursor-rate", a.mCursorRate);
    a.mCursorColour = ColourOf(node, "cursor-color", a.mCursorColour, context);
    a.mMinX = NumberOf(node, "min-x", a.mMinX);
    a.mMaxX = NumberOf(node, "max-x", a.mMaxX);
    a.mMinY = NumberOf(node, "min-y", a.mMinY);
    a.mMaxY = NumberOf(node, "max-y", a.mMaxY);
    a.mMaxTension = NumberOf(node, "max-tension", a.mMaxTension);
    const XmlAttribute* maxPoints = node->first_attribute("max-points");
    std::vector<int32_t> ids = params.mParamIds;
    // The trigger goes last because the constructor treats the final id as the trigger and divides
    // up only the ids before it.
    ids.push_back(params.mParamId);
    // Without "max-points", or with text that is not a number, the count is 0 and the constructor
    // throws. The unique_ptr frees the editor if the binding step throws; after that the caller
    // gets ownership.
    auto editor = std::make_unique<HollinMultiPointEnvelopEditor>(
        name, &builder, ids, maxPoints ? std::atoi(maxPoints->value()) : 0, params.mParamId, lastActive, a);
    // The binding covers the trigger too.
    ParametersAttributes bound = params;
    bound.mParamIds = ids;
    FinishParamBoundWidget(node, name, builder, bound, *editor, *editor);
    return editor.release();
}

HollinMultiPointEnvelopEditor::HollinMultiPointEnvelopEditor(const std::string& name,
                                                             IParameterControllerGenerator* generator,
                                                             const std::vector<int32_t>& paramIds, int maxPoints,
                                                             int32_t triggerParamId, int32_t lastActiveParamId,
                                                             const Attributes& attributes)
    : SmartComponent(name),
      IViewControlled(generator, Unsigned(paramIds), this),
      mTriggerParamId(triggerParamId),
      mAttributes(attributes),
      mLastActiveParamId(lastActiveParamId)
{
    // The ids are split by position: the first maxPoints are points, the rest are segments except
    // for the last-active id, and the final one is the trigger. With 10 ids and maxPoints 4, 9 are
    // listed: 4 points, 4 segments and the last-active parameter.
    const size_t listed = paramIds.empty() ? 0 : paramIds.size() - 1;
    // A negative maxPoints counts as 0 and one beyond the list is cut to its length, so the
    // iterator ranges below stay valid.
    const size_t points = std::min(static_cast<size_t>(std::max(maxPoints, 0)), listed);
    mPointParamIds.assign(paramIds.begin(), paramIds.begin() + static_cast<std::ptrdiff_t>(points));
    for (size_t i = points; i < listed; ++i)
        if (paramIds[i] != lastActiveParamId)
            mSegmentParamIds.push_back(paramIds[i]);
    setMouseCursor(juce::MouseCursor::CrosshairCursor);
    // The curve needs a point at each edge, and the last-active value is scaled by the number of
    // points minus one, which must not be 0.
    if (mPointParamIds.size() < 2)
        throw std::logic_error("HollinMultiPointEnvelopEditor needs at least 2 points");
    if (mSegmentParamIds.empty())
        throw std::logic_error("HollinMultiPointEnvelopEditor needs at least 1 segment");
    if (std::find(paramIds.begin(), paramIds.begin() + static_cast<std::ptrdiff_t>(listed), lastActiveParamId) ==
        paramIds.begin() + static_cast<std::ptrdiff_t>(listed))
        NV_THROW(std::string("HollinMultiPointEnvelopEditor needs the parameter ") + kLastActiveName);
    // Both values are used as divisors. Writing the test as a negated comparison makes it reject
    // NaN too.
    if (!(mAttributes.mMaxTension > 0.0f) || !(mAttributes.mMaxX > 0.0f))
        NV_THROW("HollinMultiPointEnvelopEditor needs a positive max-tension and max-x");
    // All handles are created here, hidden; they are shown once points exist to place them
    // between. Points are created later, when their parameters first deliver data.
    for (size_t i = 0; i < mSegmentParamIds.size(); ++i) {
        mSegments.push_back(std::make_unique<BendableSegment>("HollinMultiPointEnvelopEditorSegment" + std::to_string(i),
                                                              *this, static_cast<int>(i)));
        addChildComponent(mSegments.back().get());
    }
}

HollinMultiPointEnvelopEditor::~HollinMultiPointEnvelopEditor()
{
    // The timer stops and the children are detached before the vectors that own them are
    // destroyed.
    stopTimer();
    for (auto& segment : mSegments)
        removeChildComponent(segment.get());
    for (auto& point : mPoints)
        removeChildComponent(point.get());
    EndLife();
}

float HollinMultiPointEnvelopEditor::MaxTensionValue()
{
    return kTensionRange;
}

// The result can be null, so callers test it before use.
IParameterController* HollinMultiPointEnvelopEditor::Controller(int32_t id)
{
    return FindBindingController(id);
}

void HollinMultiPointEnvelopEditor::UpdateAfterChildrenLoading()
{
    // The height at loading is the reference for the glow width in DrawCurve. The minimum of 1
    // keeps that division valid.
    mReferenceHeight = std::max(getHeight(), 1);
    FindLabels();
    mVerticalDashes = Dashes(getHeight());
    mHorizontalDashes = Dashes(getWidth());
    // The curve shows the parameters' current values from the start.
    for (const int32_t id : mPointParamIds)
        UpdateViewFromModel(id);
    // Tensions are only stored at this stage; the last-active update that follows uses them to
    // place the handles.
    for (const int32_t id : mSegmentParamIds)
        UpdateViewFromModel(id);
    // Must come after the points: with fewer than two of them this update returns without doing
    // anything.
    UpdateViewFromModel(mLastActiveParamId);
    UpdateViewFromModel(mTriggerParamId);
}

// Looks for the labels by the editor's own name plus a suffix, first under the parent, then under
// the grandparent. "_XLabel" alone decides which of the two is searched for all three labels. A
// label not found stays null, and the code that writes to it checks for that.
void HollinMultiPointEnvelopEditor::FindLabels()
{
    const std::string name = getName().toStdString();
    const auto find = [&](SmartComponent* root, const char* suffix) {
        return root ? root->GetChildComponent(name + suffix, true, 0) : nullptr;
    };
    auto* parent = dynamic_cast<SmartComponent*>(getParentComponent());
    SmartComponent* root = parent;
    if (!find(root, "_XLabel") && parent)
        root = dynamic_cast<SmartComponent*>(parent->getParentComponent());
    mXLabel = find(root, "_XLabel");
    mYLabel = find(root, "_YLabel");
    mCursorLabel = find(root, "_CursorLabel");
}

void HollinMultiPointEnvelopEditor::FindLateLabels()
{
    // Labels placed after the editor in the skin exist only once the whole skin is built.
    if (mLabelsLookedUpLate)
        return;
    // Set before the search, so there is one late attempt at most, and none of the labels may have
    // been found earlier for it to run.
    mLabelsLookedUpLate = true;
    if (!mXLabel && !mYLabel && !mCursorLabel)
        FindLabels();
}

// Appends a hidden point at the bottom right corner. Its index is the count before it is added,
// and the editor serves as both its owner and its area.
void HollinMultiPointEnvelopEditor::AddPoint()
{
    const int index = GetPointCount();
    mPoints.push_back(std::make_unique<HollinDraggablePoint>("Point " + std::to_string(index), *this, *this, index));
    mPoints.back()->SetCentrePosition(getWidth(), getHeight());
    addChildComponent(mPoints.back().get());
}

// Orders the points from left to right. The stable sort keeps points at the same x in their
// previous order, so they do not swap parameters. The points' own indices are stale until
// ArrangePoints renumbers them.
void HollinMultiPointEnvelopEditor::SortPoints()
{
    std::stable_sort(mPoints.begin(), mPoints.end(),
                     [](const auto& a, const auto& b) { return a->CentreX() < b->CentreX(); });
}

// Restores the layout rules: the first point at the left edge, the last active one at the right
// edge, indices equal to vector positions, and only active points visible. Callers passing false
// must have sorted already, or the wrong point would be pinned to the right edge.
void HollinMultiPointEnvelopEditor::ArrangePoints(bool sort)
{
    if (mPoints.empty())
        return;
    const unsigned last = std::min<unsigned>(mLastActive, static_cast<unsigned>(GetPointCount() - 1));
    mPoints.front()->SetXPosition(0);
    mPoints[last]->SetXPosition(getWidth());
    if (sort)
        SortPoints();
    for (size_t i = 0; i < mPoints.size(); ++i) {
        mPoints[i]->SetIndex(static_cast<int>(i));
        mPoints[i]->setVisible(i <= last);
    }
}

// Places the first n handles and hides the others. The final handle stays hidden even if n would
// include it: with 4 handles and n = 4, only handles 0 to 2 are placed.
void HollinMultiPointEnvelopEditor::ShowSegments(int n)
{
    const int k = std::min(GetSegmentCount() - 1, n);
    for (int j = 0; j < k; ++j)
        PlaceSegment(j);
    for (int j = std::max(k, 0); j < GetSegmentCount(); ++j)
        mSegments[static_cast<size_t>(j)]->setVisible(false);
}

// Puts handle i on the curve, halfway between points i and i + 1. An index without a handle or a
// right-hand point is ignored, so callers need not check.
void HollinMultiPointEnvelopEditor::PlaceSegment(int i)
{
    if (i < 0 || i >= GetSegmentCount() || i + 1 >= GetPointCount())
        return;
    const HollinDraggablePoint& a = *mPoints[static_cast<size_t>(i)];
    const HollinDraggablePoint& b = *mPoints[static_cast<size_t>(i + 1)];
    const float t = mSegments[static_cast<size_t>(i)]->mTension;
    // This is DrawCurve's formula at half the width, where expm1(t/2) / expm1(t) reduces to 1 / (1
    // + exp(t/2)). For heights 100 and 200 and t = 2 ln 3, the share is 1/4 and the handle sits at
    // 125.
    const int ym = t == 0.0f ? (a.CentreY() + b.CentreY()) / 2
                             : static_cast<int>(static_cast<float>(a.CentreY()) +
                                                static_cast<float>(b.CentreY() - a.CentreY()) / (1.0f + std::exp(t / 2.0f)));
    BendableSegment& segment = *mSegments[static_cast<size_t>(i)];
    segment.setTopLeftPosition((a.CentreX() + b.CentreX()) / 2 - BendableSegment::kWidth / 2,
                               ym - BendableSegment::kHeight / 2);
    // With mLastActive = 3, segments 0 to 2 join active points; a later handle is positioned but
    // hidden.
    segment.setVisible(static_cast<unsigned>(i) < mLastActive);
}

// Point i ends segment i - 1 and starts segment i, so moving it affects just these two handles.
void HollinMultiPointEnvelopEditor::LayoutSegmentsAround(int i)
{
    if (i > 0)
        PlaceSegment(i - 1);
    if (i < GetSegmentCount())
        PlaceSegment(i);
    repaint();
}

// Applies one parameter to the view, choosing the case by its id: trigger, last active point,
// point position or segment tension. It writes nothing back to the parameters.
void HollinMultiPointEnvelopEditor::UpdateViewFromModel(int32_t paramId)
{
    if (paramId == mTriggerParamId) {
        IParameterController* trigger = Controller(paramId);
        if (trigger && trigger->GetValue() > 0.0f) {
            // Position 0 starts the cursor at the left edge and -1 means no cursor. The cursor
            // rate serves as the timer interval in milliseconds, at least 1.
            mCursorPosition = 0.0f;
            startTimer(std::max(static_cast<int>(mAttributes.mCursorRate), 1));
        } else {
            mCursorPosition = -1.0f;
            stopTimer();
        }
        repaint();
        return;
    }
    if (paramId == mLastActiveParamId) {
        IParameterController* controller = Controller(paramId);
        if (!controller || GetPointCount() < 2)
            return;
        const float value = std::clamp(controller->GetValue(), 0.0f, 1.0f);
        // Maps 0 to 1 onto an index into the point parameters, rounding down: with 5 of them, 0.5
        // gives 0.5 * 4 = 2, so points 0 to 2 are active. The index is also limited to points that
        // exist.
        mLastActive = std::min(static_cast<unsigned>(value * static_cast<float>(mPointParamIds.size() - 1)),
                               static_cast<unsigned>(GetPointCount() - 1));
        // The points are settled first, since the handles are placed from their positions.
        ArrangePoints(true);
        ShowSegments(static_cast<int>(mLastActive));
        repaint();
        return;
    }
    const auto point = std::find(mPointParamIds.begin(), mPointParamIds.end(), paramId);
    if (point != mPointParamIds.end()) {
        const int index = static_cast<int>(point - mPointParamIds.begin());
        IParameterController* controller = Controller(paramId);
        const DataBlock data = controller ? controller->GetDataValue() : DataBlock{};
        // A position is exactly two floats, x and y; data of any other size leaves the point as it
        // was.
        if (data.mData && data.mSize == 8) {
            float xy[2];
            std::memcpy(xy, data.mData, sizeof xy);
            // Creates the missing points up to this index, so positions may arrive in any order.
            while (GetPointCount() <= index)
                AddPoint();
            // NaN and infinity become 0, because converting them to int below would be undefined.
            const float dx = std::isfinite(xy[0]) ? std::clamp(xy[0], 0.0f, 1.0f) : 0.0f;
            const float dy = std::isfinite(xy[1]) ? std::clamp(xy[1], 0.0f, 1.0f) : 0.0f;
            int x = static_cast<int>(static_cast<float>(getWidth()) * dx);
            // Values grow upwards but pixels grow downwards, hence the inversion: a y of 1 is the
            // top edge.
            const int y = static_cast<int>(static_cast<float>(getHeight()) * (1.0f - dy));
            // A later point at x 0 would sort in among the first ones. It is parked one pixel
            // beyond the right edge instead, at 201 for a width of 200, and so sorts behind the
            // active points.
            if (index > 0 && x == 0)
                x = getWidth() + 1;
            mPoints[static_cast<size_t>(index)]->SetCentrePosition(x, y);
        }
        repaint();
        return;
    }
    const auto segment = std::find(mSegmentParamIds.begin(), mSegmentParamIds.end(), paramId);
    if (segment != mSegmentParamIds.end()) {
        IParameterController* controller = Controller(paramId);
        if (controller)
            mSegments[static_cast<size_t>(segment - mSegmentParamIds.begin())]->mTension =
                kTensionRange * controller->GetValue() / mAttributes.mMaxTension;
    }
}

void HollinMultiPointEnvelopEditor::ResizeSmartComponent()
{
    // Points move before the handles, which are placed between them.
    for (auto& point : mPoints)
        point->UpdatePosition();
    ShowSegments(static_cast<int>(mLastActive));
    SmartComponent::ResizeSmartComponent();
}

// Writes point i as fractions of the editor's size, with y inverted: in an editor of 200 by 100, a
// centre at (50, 25) is sent as 0.25 and 0.75. A side of length 0 sends 0 rather than dividing by
// it.
void HollinMultiPointEnvelopEditor::SendPointParameter(int i)
{
    if (i < 0 || i >= GetPointCount() || static_cast<size_t>(i) >= mPointParamIds.size())
        return;
    IParameterController* controller = Controller(mPointParamIds[static_cast<size_t>(i)]);
    if (!controller)
        return;
    const HollinDraggablePoint& point = *mPoints[static_cast<size_t>(i)];
    const float xy[2] = {getWidth() > 0 ? static_cast<float>(point.CentreX()) / static_cast<float>(getWidth()) : 0.0f,
                         getHeight() > 0 ? 1.0f - static_cast<float>(point.CentreY()) / static_cast<float>(getHeight())
                                         : 0.0f};
    controller->BeginEdit();
    controller->SetData({xy, static_cast<int32_t>(sizeof xy)}, false);
    controller->EndEdit();
}

void HollinMultiPointEnvelopEditor::SendSegmentTension(int i)
{
    if (i < 0 || i >= GetSegmentCount())
        return;
    IParameterController* controller = Controller(mSegmentParamIds[static_cast<size_t>(i)]);
    if (!controller)
        return;
    controller->BeginEdit();
    // The inverse of the scaling in UpdateViewFromModel: with a max-tension of 1, t = 2 ln 3 is
    // sent as about 0.239.
    controller->SetValue(mAttributes.mMaxTension * mSegments[static_cast<size_t>(i)]->mTension / kTensionRange, false);
    controller->EndEdit();
}

// Sends the active part of the curve. The last active point is sent after the loop, as no active
// segment starts there.
void HollinMultiPointEnvelopEditor::SendAllPoints()
{
    for (unsigned i = 0; i < mLastActive; ++i) {
        SendPointParameter(static_cast<int>(i));
        SendSegmentTension(static_cast<int>(i));
    }
    SendPointParameter(static_cast<int>(mLastActive));
}

// Starts at the last active point, not behind it, so that the tension of the segment just gone out
// of use is sent as well. Indices without a segment are ignored by SendSegmentTension.
void HollinMultiPointEnvelopEditor::SendInactivePoints()
{
    for (int i = static_cast<int>(mLastActive); i < GetPointCount(); ++i) {
        SendPointParameter(i);
        SendSegmentTension(i);
    }
}

void HollinMultiPointEnvelopEditor::WriteLastActive()
{
    if (IParameterController* controller = Controller(mLastActiveParamId)) {
        // Divides by the number of point parameters minus one, the same scale used for reading:
        // index 2 of 5 is written as 0.5.
        const float value = mPointParamIds.size() > 1
                                ? static_cast<float>(mLastActive) / static_cast<float>(mPointParamIds.size() - 1)
                                : 0.0f;
        controller->BeginEdit();
        controller->SetValue(value, false);
        controller->EndEdit();
    }
}

void HollinMultiPointEnvelopEditor::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    const int w = getWidth();
    const int h = getHeight();
    if (w > 0) {
        g.setColour(mAttributes.mSegmentColour);
        g.fillRect(0, h / 2, w, 1);
    }
    g.setColour(juce::Colour(0xFF737373));
    for (int i = 1; i <= 8; ++i) {
        // The fourth of the eight lines is left out because the solid centre line already marks
        // the middle.
        if (i == 4)
            continue;
        const float y = static_cast<float>(i * (h / 8));
        g.drawDashedLine({0.0f, y, static_cast<float>(w), y}, mHorizontalDashes.data(),
                         static_cast<int>(mHorizontalDashes.size()), 1.0f);
    }
    // One vertical line per whole unit inside the range: a max-x of 4 at a width of 400 gives
    // lines at 100, 200 and 300.
    if (mAttributes.mMaxX > 1.0f)
        for (int i = 1; static_cast<float>(i) < mAttributes.mMaxX; ++i) {
            const float x = static_cast<float>(i) * static_cast<float>(w) / mAttributes.mMaxX;
            g.drawDashedLine({x, 0.0f, x, static_cast<float>(h)}, mVerticalDashes.data(),
                             static_cast<int>(mVerticalDashes.size()), 1.0f);
        }
    if (mCursorPosition > -1.0f) {
        g.setColour(mAttributes.mCursorColour);
        g.fillRect(static_cast<int>(mCursorPosition), 0, mAttributes.mCursorWidth, h);
    }
    DrawCurve(g);
}

// Builds one path through the active points, strokes it with a glow and then closes it along the
// bottom for the gradient fill.
void HollinMultiPointEnvelopEditor::DrawCurve(juce::Graphics& g)
{
    if (mPoints.empty())
        return;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    juce::Path path;
    // The path begins left of the visible area, so its rising edge is not seen and the curve
    // enters at the first point's height.
    path.startNewSubPath(-100.0f, h);
    path.lineTo(-50.0f, static_cast<float>(mPoints.front()->CentreY()));
    g.setColour(mAttributes.mSegmentColour);
    for (unsigned j = 1; j <= mLastActive && j < mPoints.size() && mPoints[j]->isVisible(); ++j) {
        const float x0 = static_cast<float>(mPoints[j - 1]->CentreX());
        const float y0 = static_cast<float>(mPoints[j - 1]->CentreY());
        const float x1 = static_cast<float>(mPoints[j]->CentreX());
        const float y1 = static_cast<float>(mPoints[j]->CentreY());
        // The limit keeps expm1 finite for large tensions. A segment without a handle is drawn
        // straight.
        const float t = j - 1 < mSegments.size() ? std::clamp(mSegments[j - 1]->mTension, -40.0f, 40.0f) : 0.0f;
        if (x0 < 0.0f || x1 < 0.0f)
            break;
        // Points at the same x form a vertical step, which has no width to interpolate over and
        // would divide by zero.
        if (x0 == x1) {
            g.drawLine(x0, y0, x1, y1, 2.0f);
        } else if (x0 < x1) {
            // One vertex per pixel. The share of the height covered runs from 0 to 1; a positive
            // tension keeps it low at first, so from 0 to 100 with t = 2 ln 3 the midpoint is 25.
            // Tension 0 needs its own linear formula, since the other would be 0 / 0.
            for (float x = x0; x <= x1; x += 1.0f) {
                const float y = t == 0.0f ? y0 + (y1 - y0) * (x - x0) / (x1 - x0)
                                          : y0 + (y1 - y0) * std::expm1(t * (x - x0) / (x1 - x0)) / std::expm1(t);
                path.lineTo(x + 1.0f, y);
            }
        }
    }
    // Scales the glow with the height: an editor twice as high as when loaded uses 8 and 64
    // instead of 4 and 32.
    const float s = h / static_cast<float>(mReferenceHeight);
    ALookAndFeel::GetInstance().DrawGlowingPath(g, path, 4.0f * s, 32.0f * s, mAttributes.mSegmentColour);
    // Added only after the stroke, so that the closing edge is filled but not outlined.
    path.lineTo(w, h);
    g.setGradientFill(juce::ColourGradient(mAttributes.mSegmentColour.withAlpha(0.6f), 0.0f, 0.0f,
                                           mAttributes.mSegmentColour.withAlpha(0.05f), 0.0f, h, false));
    g.fillPath(path);
}

// Moves a point, then updates the labels, its parameter and the handles next to it. The first and
// last active points keep their x and move only vertically.
void HollinMultiPointEnvelopEditor::PointDragged(HollinDraggablePoint*, int index, int x, int y)
{
    if (index < 0 || index >= GetPointCount())
        return;
    HollinDraggablePoint& point = *mPoints[static_cast<size_t>(index)];
    if (index > 0 && static_cast<unsigned>(index) < mLastActive) {
        const int next = mPoints[static_cast<size_t>(index + 1)]->CentreX();
        const int previous = mPoints[static_cast<size_t>(index - 1)]->CentreX();
        // An inner point stops at its neighbours, so the order and the indices stay valid without
        // a sort. Between neighbours at 50 and 120, a drag to 130 ends at 120.
        if (x > next)
            x = next;
        else if (x < previous)
            x = previous;
        point.SetXPosition(x);
    }
    point.SetYPosition(y);
    UpdateLabels(point.CentreX(), point.CentreY());
    SendPointParameter(index);
    LayoutSegmentsAround(index);
}

// A right click removes an inner active point; the two end points cannot be removed. Removal
// shifts later points to other parameters, so both the active and the inactive ones are sent. The
// point object itself survives, which matters because this runs inside its own mouse handler.
void HollinMultiPointEnvelopEditor::PointPressed(HollinDraggablePoint*, int index, const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown() && index > 0 && static_cast<unsigned>(index) < mLastActive) {
        RemovePoint(index);
        SendAllPoints();
        SendInactivePoints();
    }
}

void HollinMultiPointEnvelopEditor::PointDoubleClicked(HollinDraggablePoint* point, int index)
{
    if (!point)
        return;
    // Returns the point to half height and keeps its x.
    point->SetCentrePosition(point->CentreX(), getHeight() / 2);
    SendPointParameter(index);
    LayoutSegmentsAround(index);
}

void HollinMultiPointEnvelopEditor::mouseMove(const juce::MouseEvent& event)
{
    UpdateLabels(event.x, event.y);
}

void HollinMultiPointEnvelopEditor::mouseDown(const juce::MouseEvent& event)
{
    SmartComponent::mouseDown(event);
    // A new point can be added only while an unused one is left behind the last active point.
    if (event.mods.isLeftButtonDown() && GetPointCount() > 0 && mLastActive + 1 < static_cast<unsigned>(GetPointCount())) {
        AddPointAt(event.x, event.y);
        SendAllPoints();
    }
}

// Brings the first unused point into use at the given position. It writes the new last-active
// value itself; the caller sends the points and tensions.
void HollinMultiPointEnvelopEditor::AddPointAt(int x, int y)
{
    if (mLastActive + 1 >= static_cast<unsigned>(GetPointCount()))
        return;
    ++mLastActive;
    mPoints[mLastActive]->SetCentrePosition(x, y);
    // Makes room for the new segment while the points are still in their old order. From the first
    // point right of x on, each tension moves up one place and the new segment starts straight.
    // With points at 0, 50, 100 and 200, tensions 1, 2, 3 and a click at 70, the result is 1, 2,
    // 0, 3.
    float carried = 0.0f;
    for (unsigned i = 0; i < mLastActive && i < mSegments.size(); ++i)
        if (mPoints[i]->CentreX() > x)
            std::swap(carried, mSegments[i]->mTension);
    SortPoints();
    ArrangePoints(false);
    WriteLastActive();
    // PlaceSegment shows or hides each handle by the new mLastActive; the final one is hidden
    // separately.
    for (int j = 0; j < GetSegmentCount() - 1; ++j)
        PlaceSegment(j);
    mSegments.back()->setVisible(false);
    repaint();
}

// Takes an inner active point out of use by parking it, without destroying it. The caller sends
// the resulting positions and tensions.
void HollinMultiPointEnvelopEditor::RemovePoint(int i)
{
    if (i <= 0 || static_cast<unsigned>(i) >= mLastActive)
        return;
    // The merged segment keeps the tension from the left of the removed point, and later tensions
    // move down one place. With tensions 1, 2, 3, 4, removing point 2 leaves 1, 2, 4 for the three
    // remaining segments. This needs mLastActive from before the decrement.
    for (unsigned s = static_cast<unsigned>(i); s + 2 <= mLastActive && s + 1 < mSegments.size(); ++s)
        mSegments[s]->mTension = mSegments[s + 1]->mTension;
    HollinDraggablePoint& point = *mPoints[static_cast<size_t>(i)];
    point.setVisible(false);
    const float span = mAttributes.mMaxY - mAttributes.mMinY;
    // The height for the parked point: a range of -1 to 1 gives half the editor's height. An empty
    // range gives 0 instead of a division by zero.
    const float zero = span == 0.0f ? 0.0f : static_cast<float>(getHeight()) * (-mAttributes.mMinY / span);
    // One pixel beyond the right edge, so that the sort puts it behind the last active point,
    // which sits on the edge.
    point.SetCentrePosition(getWidth() + 1, static_cast<int>(zero));
    --mLastActive;
    SortPoints();
    ArrangePoints(false);
    WriteLastActive();
    ShowSegments(static_cast<int>(mLastActive));
    repaint();
}

void HollinMultiPointEnvelopEditor::MoveSegment(int i, int top)
{
    if (i < 0 || i >= GetSegmentCount() || i + 1 >= GetPointCount())
        return;
    const int y0 = mPoints[static_cast<size_t>(i)]->CentreY();
    const int y1 = mPoints[static_cast<size_t>(i + 1)]->CentreY();
    // A flat segment has no bend to adjust, and SetTensionFromHandle would divide by this zero
    // difference.
    if (y0 == y1)
        return;
    // The handle's centre cannot leave the heights of its two points, because the curve stays
    // between them.
    const int centre = std::clamp(top + BendableSegment::kHeight / 2, std::min(y0, y1), std::max(y0, y1));
    BendableSegment& segment = *mSegments[static_cast<size_t>(i)];
    segment.setTopLeftPosition(segment.getX(), centre - BendableSegment::kHeight / 2);
    SetTensionFromHandle(i);
}

// Derives the tension from the handle's height, the inverse of PlaceSegment, then sends it. The
// two points must differ in height, which MoveSegment ensures.
void HollinMultiPointEnvelopEditor::SetTensionFromHandle(int i)
{
    const float y0 = static_cast<float>(mPoints[static_cast<size_t>(i)]->CentreY());
    const float y1 = static_cast<float>(mPoints[static_cast<size_t>(i + 1)]->CentreY());
    BendableSegment& segment = *mSegments[static_cast<size_t>(i)];
    const float centre = static_cast<float>(segment.getY() + BendableSegment::kHeight / 2);
    // The share of the way from the first point to the second. For heights 100 and 200 and a
    // centre at 125 it is 0.25, giving 2 ln 3. The limits avoid a division by zero and the
    // logarithm of zero, and cap the tension at plus or minus 2 ln 99.
    const float u = std::clamp(1.0f - std::abs((centre - y1) / (y0 - y1)), 0.01f, 0.99f);
    segment.mTension = 2.0f * std::log(1.0f / u - 1.0f);
    SendSegmentTension(i);
    repaint();
}

// Shows seconds with three decimals from 10 s upwards and whole milliseconds below: 12.5 becomes
// "12.500 s" and 0.25 becomes "250 ms".
std::string HollinMultiPointEnvelopEditor::TimeText(double seconds)
{
    if (seconds >= 10.0)
        return juce::String(seconds, 3).toStdString() + " s";
    return juce::String(juce::roundToInt(seconds * 1000.0)).toStdString() + " ms";
}

void HollinMultiPointEnvelopEditor::UpdateLabels(int x, int y)
{
    FindLateLabels();
    const double w = std::max(getWidth(), 1);
    const double h = std::max(getHeight(), 1);
    if (mXLabel) {
        mXLabel->SetText("Time: " + TimeText(mAttributes.mMinX + (mAttributes.mMaxX - mAttributes.mMinX) * x / w));
        mXLabel->repaint();
    }
    if (mYLabel) {
        // Negated because y grows downwards: with a range of -1 to 1, the top edge reads 1 and the
        // bottom edge -1.
        const double value = -(mAttributes.mMinY + (mAttributes.mMaxY - mAttributes.mMinY) * y / h);
        // Negating a zero gives -0.0, which could be printed with a minus sign; the test replaces
        // it with plain 0.
        mYLabel->SetText("Value: " + juce::String(value == 0.0 ? 0.0 : value, 2).toStdString());
        mYLabel->repaint();
    }
}

void HollinMultiPointEnvelopEditor::timerCallback()
{
    FindLateLabels();
    const float w = static_cast<float>(getWidth());
    // Advances by the share of max-x seconds that one timer interval represents. At a width of
    // 400, a rate of 20 and a max-x of 4, each tick moves 2 px, so the full width takes 200 ticks
    // or 4 seconds.
    mCursorPosition += w * mAttributes.mCursorRate * 0.001f / mAttributes.mMaxX;
    if (mCursorLabel) {
        const double position = w > 0.0f ? mCursorPosition / w : 0.0;
        mCursorLabel->SetText("Cursor: " + TimeText(mAttributes.mMinX + (mAttributes.mMaxX - mAttributes.mMinX) * position));
        mCursorLabel->repaint();
    }
    repaint();
}

} // namespace Norvane::JuceNorvaneLib
