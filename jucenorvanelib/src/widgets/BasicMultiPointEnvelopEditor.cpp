/*
 * Connects a multi-point envelope on screen to a flat list of bound parameters, which it addresses
 * by position. InitFromXml turns parameter names into positions and builds the index tables; until
 * then the optional positions are -1, and reads and writes through them fall back to 0 or do
 * nothing. User edits go into the inherited point, tension and randomness arrays first and are
 * then sent out by the Send methods. Parameter changes arrive in UpdateViewFromModel, which
 * compares point and tension values with those arrays, so a value that the editor wrote itself
 * stops there. Code that changes a level must therefore store it before sending it.
 */
#include "widgets/BasicMultiPointEnvelopEditor.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "Params/XmlDocument.h"
#include "widgets/EditorFunctions.h"
#include "widgets/ElementReader.h"
#include "widgets/EnvelopeParamNames.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// Matches the part anywhere in the text and is case-sensitive, so "LFO 1 Edited X" is recognised
// as well as plain "Edited X".
bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// n of "<prefix><n>", 0 when the name is not of that form.
int NumberAfter(const std::string& name, const std::string& prefix)
{
    // At most six digits are accepted, so n stays at or below 999999 and cannot overflow an int.
    if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size() || name.size() > prefix.size() + 6)
        return 0;
    int n = 0;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        // The cast matters because std::isdigit has undefined behaviour for negative char values,
        // which non-ASCII bytes can be.
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return 0;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

} // namespace

BasicMultiPointEnvelopEditor::NotBendableSegment::NotBendableSegment(const std::string& name,
                                                                     IMultiPointEnvelopeEditor* editor, int index)
    : BendableSegment(name, editor, index)
{
    // Neither the segment nor its children take the mouse, so clicks on the line reach whatever
    // lies behind it.
    setInterceptsMouseClicks(false, false);
}

BasicMultiPointEnvelopEditor::BasicMultiPointEnvelopEditor(const std::string& name,
                                                           IParameterControllerGenerator* generator,
                                                           const std::vector<uint32_t>& paramIds)
    : IMultiPointEnvelopeEditor(name), IViewControlled(generator, paramIds, this)
{
    setMouseCursor(juce::MouseCursor::CrosshairCursor);
    RegisterSlot<void(int)>("ShowRandom", [this](int value) {
        // Any non-zero value counts as on. A repeated value returns early, which avoids creating
        // the points again for nothing.
        if ((value != 0) == mShowRandom)
            return;
        mShowRandom = value != 0;
        CreatePoints(false);
    });
}

BasicMultiPointEnvelopEditor::~BasicMultiPointEnvelopEditor()
{
    EndLife();
}

BasicMultiPointEnvelopEditor* BasicMultiPointEnvelopEditor::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    return CreateMultiPointEditor<BasicMultiPointEnvelopEditor>(node, name, builder);
}

// ---------------------------------------------------------------- parameters by position

IParameterController* BasicMultiPointEnvelopEditor::At(int32_t index) const
{
    const auto& bindings = GetBindings();
    if (index < 0 || index >= static_cast<int32_t>(bindings.size()))
        return nullptr;
    return bindings[static_cast<size_t>(index)].mController.get();
}

float BasicMultiPointEnvelopEditor::ValueAt(int32_t index) const
{
    IParameterController* controller = At(index);
    return controller ? controller->GetValue() : 0.0f;
}

void BasicMultiPointEnvelopEditor::WriteAt(int32_t index, float value) const
{
    if (IParameterController* controller = At(index))
        controller->SetValue(value, false);
}

// Tells whether the parameter that changed is the one bound at this position. The bounds test
// makes an absent parameter (-1) match no id at all, so callers need no check of their own.
bool BasicMultiPointEnvelopEditor::IsAt(int32_t index, int32_t paramId) const
{
    const auto& bindings = GetBindings();
    return index >= 0 && index < static_cast<int32_t>(bindings.size()) &&
           static_cast<int32_t>(bindings[static_cast<size_t>(index)].mParamId) == paramId;
}

// ---------------------------------------------------------------- skin

void BasicMultiPointEnvelopEditor::InitFromXml(const ParametersAttributes* parameters, const XmlNode* node,
                                               UIBuilderContext& context)
{
    IMultiPointEnvelopeEditor::InitFromXml(parameters, node, context);
    const std::vector<std::string> names =
        EnvelopeParamNames(*this, parameters ? parameters->mParamNames : std::vector<std::string>());
    // The place of a name in this list is used directly as an index into the bindings, so both
    // must have the same order. If two names fit the same role, the later one wins.
    for (size_t p = 0; p < names.size(); ++p) {
        const std::string& name = names[p];
        const auto i = static_cast<int32_t>(p);
        // The order of these tests matters where names overlap: "Feedback Current Phase Position"
        // contains both phase texts and is taken as the feedback parameter because that test comes
        // first. The point count needs an exact match, unlike the substring tests after it.
        if (name == "EnvelopLastActivePointIndex")
            mPointCountIndex = i;
        else if (Contains(name, "Edited Point"))
            mEditedPointIndex = i;
        else if (Contains(name, "Edited X"))
            mEditedXIndex = i;
        else if (Contains(name, "Edited Y"))
            mEditedYIndex = i;
        else if (Contains(name, "Feedback Current Phase"))
            mFeedbackPhaseIndex = i;
        else if (Contains(name, "Current Phase Position"))
            mPhasePositionIndex = i;
        else if (Contains(name, "Bipolar"))
            mBipolarIndex = i;
        else if (Contains(name, "Added Point"))
            mAddedPointIndex = i;
        else if (Contains(name, "Removed Point"))
            mRemovedPointIndex = i;
        else if (Contains(name, "LinkFirstAndLast"))
            mLinkFirstLastIndex = i;
        else
            for (const int axis : {0, 1}) {
                const int n = NumberAfter(name, axis == 0 ? "RandX" : "RandY");
                // A name without this prefix is skipped. One that has the prefix but no usable
                // number, such as "RandX" alone, still passes and creates the table, though it
                // fills no entry.
                if (n == 0 && name.compare(0, 5, axis == 0 ? "RandX" : "RandY") != 0)
                    continue;
                // The table is created on the first randomness name with -1 in every slot, so
                // points without such parameters read as 0. It stays empty when there are none.
                if (mRandomParamIndexes.empty())
                    mRandomParamIndexes.assign(2 * static_cast<size_t>(mMaxPoints), -1);
                // X and Y alternate and the names count from 1: "RandX3" goes to entry 4 and
                // "RandY3" to entry 5. Numbers above mMaxPoints are ignored, which keeps the write
                // inside the table.
                if (n >= 1 && n <= mMaxPoints)
                    mRandomParamIndexes[2 * static_cast<size_t>(n - 1) + static_cast<size_t>(axis)] = i;
            }
    }

    // The attributes have to be read before BuildParamIndexTables, because has-tension decides
    // whether tension positions are part of the layout.
    const ElementReader reader{node, ElementReader::StyleOf(node, context), context};
    mHasTension = reader.Bool("has-tension", mHasTension);
    mLinkFirstLast = reader.Bool("link-first-last", mLinkFirstLast);
    mZeroFirstLast = reader.Bool("zero-first-last", mZeroFirstLast);
    mShowRandom = reader.Bool("show-random", mShowRandom);
    if (const XmlAttribute* invert = reader.Find("invert-link-param"))
        mInvertLinkParam = XmlTools::ReadBoolAttribute(invert, reader.ElementName(), &context.mConstants);
    BuildParamIndexTables();
}

// Lays out the positions for the largest possible number of points, not the current one. With
// mMaxPoints 4 and tension, the points take positions 0 to 7 and the segments 8 to 10, so at least
// 11 bindings are needed. The tables are cleared first, so a second call rebuilds them instead of
// appending.
void BasicMultiPointEnvelopEditor::BuildParamIndexTables()
{
    mPointParamIndexes.clear();
    for (int32_t i = 0; i < 2 * mMaxPoints; ++i)
        mPointParamIndexes.push_back(i);
    if (mMaxPoints < 2)
        throw std::logic_error("BasicMultiPointEnvelopEditor needs at least 2 points");
    mSegmentParamIndexes.clear();
    if (mHasTension) {
        for (int32_t k = 0; k + 1 < mMaxPoints; ++k)
            mSegmentParamIndexes.push_back(2 * mMaxPoints + k);
        if (mSegmentParamIndexes.empty())
            throw std::logic_error("BasicMultiPointEnvelopEditor needs at least 1 segment");
    }
    // A shorter list would bind the missing points to nothing, and their
    // writes would go to whatever the position lookup falls back to.
    const size_t needed = mPointParamIndexes.size() + mSegmentParamIndexes.size();
    if (GetBindings().size() < needed)
        throw std::logic_error("BasicMultiPointEnvelopEditor needs " + std::to_string(needed) +
                               " point and segment parameters, the list has " + std::to_string(GetBindings().size()));
}

// ---------------------------------------------------------------- model

int BasicMultiPointEnvelopEditor::GetModelPointCount()
{
    IParameterController* controller = At(mPointCountIndex);
    // The parameter holds the zero-based index of the last active point, hence the + 1: item 4
    // means five points. Without that parameter every possible point is active.
    return controller ? controller->GetItemIndex() + 1 : mMaxPoints;
}

float BasicMultiPointEnvelopEditor::GetXParamValue(int32_t paramId)
{
    IParameterController* controller = FindBindingController(paramId);
    return controller ? controller->GetValue() : 0.0f;
}

float BasicMultiPointEnvelopEditor::GetYParamValue(int32_t paramId)
{
    IParameterController* controller = FindBindingController(paramId);
    return controller ? controller->GetValue() : 0.0f;
}

float BasicMultiPointEnvelopEditor::GetModelPointX(int point)
{
    // X is looked up by parameter id through the virtual GetXParamValue, while GetModelPointY
    // reads by position. Overriding GetXParamValue therefore changes what is read here, but
    // overriding GetYParamValue does not affect GetModelPointY.
    return point >= 0 && point < mMaxPoints ? GetXParamValue(static_cast<int32_t>(GetParamIdFromIdx(2 * point))) : 0.0f;
}

float BasicMultiPointEnvelopEditor::GetModelPointY(int point)
{
    return point >= 0 && point < mMaxPoints ? ValueAt(2 * point + 1) : 0.0f;
}

float BasicMultiPointEnvelopEditor::GetModelSegmentTension(int segment)
{
    if (!mHasTension || segment < 0 || segment >= static_cast<int>(mSegmentParamIndexes.size()))
        return 0.5f;
    return ValueAt(mSegmentParamIndexes[static_cast<size_t>(segment)]);
}

float BasicMultiPointEnvelopEditor::GetModelRandomX(int point)
{
    const size_t entry = 2 * static_cast<size_t>(point);
    // The sign test must come before the entry is used, since a negative point turns into a huge
    // unsigned entry. An empty table, meaning no randomness parameters, gives 0.
    return point >= 0 && entry < mRandomParamIndexes.size() ? ValueAt(mRandomParamIndexes[entry]) : 0.0f;
}

float BasicMultiPointEnvelopEditor::GetModelRandomY(int point)
{
    const size_t entry = 2 * static_cast<size_t>(point) + 1;
    return point >= 0 && entry < mRandomParamIndexes.size() ? ValueAt(mRandomParamIndexes[entry]) : 0.0f;
}

// The second argument, the previous point, plays no part in this conversion.
float BasicMultiPointEnvelopEditor::PixelToX(int x, int)
{
    return PixelToXWithin(x);
}

float BasicMultiPointEnvelopEditor::PixelToY(int y)
{
    return PixelToYWithin(y, VerticalMargin(), getHeight() - PointSize());
}

int BasicMultiPointEnvelopEditor::PointXToPixel(int point)
{
    return XToPixelWithin(mPointX[static_cast<size_t>(point)]);
}

// Pixels grow downwards, so the level is inverted. With a height of 220, a point size of 20 and a
// margin of 10, level 1 lands at 10, level 0 at 210 and level 0.25 at 0.75 * 200 + 10 = 160. The
// fraction is cut off, not rounded.
int BasicMultiPointEnvelopEditor::PointYToPixel(int point)
{
    return static_cast<int>((1.0f - mPointY[static_cast<size_t>(point)]) *
                                static_cast<float>(getHeight() - PointSize()) +
                            static_cast<float>(VerticalMargin()));
}

// ---------------------------------------------------------------- writing

void BasicMultiPointEnvelopEditor::SendPointToParams(int point)
{
    if (point < 0 || point >= mMaxPoints)
        return;
    WriteAt(2 * point, mPointX[static_cast<size_t>(point)]);
    WriteAt(2 * point + 1, mPointY[static_cast<size_t>(point)]);
    // The Edited X and Edited Y parameters mirror the selected point, so they must follow whenever
    // that point is written.
    if (point == mSelectedPoint) {
        SendEditedXToParam();
        SendEditedYToParam();
    }
}

void BasicMultiPointEnvelopEditor::SendPointCountToParam()
{
    // Normalises the index of the last active point: 5 points out of 9 give 4 / 8 = 0.5. The test
    // for a single possible point avoids a division by zero.
    WriteAt(mPointCountIndex,
            mMaxPoints == 1 ? 0.0f : static_cast<float>(mPointCount - 1) / static_cast<float>(mMaxPoints - 1));
}

void BasicMultiPointEnvelopEditor::SendSegmentTensionToParam(int segment)
{
    const BendableSegment* handle = GetSegment(segment);
    if (!handle || segment >= static_cast<int>(mSegmentTension.size()))
        return;
    // Maps the handle's range of -mMaxTension to mMaxTension onto 0 to 1: with a maximum of 4, a
    // handle at 2 gives 6 / 8 = 0.75. UpdateViewFromModel uses the inverse, 4 * (2 * 0.75 - 1) =
    // 2, so the two formulas must change together.
    const float tension = mMaxTension == 0.0f ? 0.0f : (handle->GetTension() + mMaxTension) / (2.0f * mMaxTension);
    // Stored before the write, so that the resulting parameter change compares equal in
    // UpdateViewFromModel and is skipped.
    mSegmentTension[static_cast<size_t>(segment)] = tension;
    if (mHasTension && segment < static_cast<int>(mSegmentParamIndexes.size()))
        WriteAt(mSegmentParamIndexes[static_cast<size_t>(segment)], tension);
}

void BasicMultiPointEnvelopEditor::SendRandomToParams(int point)
{
    const size_t entry = 2 * static_cast<size_t>(point);
    // Both entries of the pair must exist, because X and Y are written together. With no
    // randomness table this returns without writing.
    if (point < 0 || point >= mMaxPoints || entry + 1 >= mRandomParamIndexes.size())
        return;
    WriteAt(mRandomParamIndexes[entry], mPointRandomX[static_cast<size_t>(point)]);
    WriteAt(mRandomParamIndexes[entry + 1], mPointRandomY[static_cast<size_t>(point)]);
}

void BasicMultiPointEnvelopEditor::SendAddedPointToParam(int point)
{
    // The index is shifted by one, unlike in SendEditedPointToParam: with 9 possible points,
    // adding point 3 writes 4 / 8 = 0.5, and point 0 writes 0.125 rather than 0.
    // SendRemovedPointToParam uses the same scale.
    WriteAt(mAddedPointIndex,
            mMaxPoints == 1 ? 0.0f : static_cast<float>(point + 1) / static_cast<float>(mMaxPoints - 1));
}

void BasicMultiPointEnvelopEditor::SendRemovedPointToParam(int point)
{
    WriteAt(mRemovedPointIndex,
            mMaxPoints == 1 ? 0.0f : static_cast<float>(point + 1) / static_cast<float>(mMaxPoints - 1));
}

void BasicMultiPointEnvelopEditor::SendEditedPointToParam()
{
    IParameterController* controller = At(mEditedPointIndex);
    if (!controller)
        return;
    // A parameter of fewer than two values has only the position 0.
    const int32_t n = controller->GetItemCount();
    // The scale comes from the parameter's own item count, not from mMaxPoints: point 2 of 5 items
    // is written as 0.5.
    controller->SetValue(n < 2 ? 0.0f : static_cast<float>(mSelectedPoint) / static_cast<float>(n - 1), false);
    // Reached only when an edited-point parameter is bound; without one, the early return skips
    // this signal too.
    mDiscreteParameterValueChanged(mSelectedPoint);
}

void BasicMultiPointEnvelopEditor::SendEditedXToParam()
{
    if (mSelectedPoint >= 0 && mSelectedPoint < mMaxPoints)
        WriteAt(mEditedXIndex, mPointX[static_cast<size_t>(mSelectedPoint)]);
}

void BasicMultiPointEnvelopEditor::SendEditedYToParam()
{
    if (mSelectedPoint >= 0 && mSelectedPoint < mMaxPoints)
        WriteAt(mEditedYIndex, mPointY[static_cast<size_t>(mSelectedPoint)]);
}

bool BasicMultiPointEnvelopEditor::CanRemoveLastPoint()
{
    // Each of these three settings gives the last point a fixed place or level, so it has to stay.
    return !mConstrainedLastPoint && !mLinkFirstLast && !mZeroFirstLast;
}

// ---------------------------------------------------------------- editing

void BasicMultiPointEnvelopEditor::SetBipolar(bool bipolar)
{
    // The base call comes before ZeroLevel(), which reads the inherited mBipolar: the baseline is
    // 0.5 when bipolar and 0 otherwise. Pinned ends must move to the new baseline at once, in the
    // parameters as well as on screen.
    IMultiPointEnvelopeEditor::SetBipolar(bipolar);
    if (!mZeroFirstLast || mPointCount <= 0)
        return;
    for (const int point : {0, LastPoint()}) {
        mPointY[static_cast<size_t>(point)] = ZeroLevel();
        SendPointToParams(point);
        UpdatePointPosition(point);
        OnPointChanged(point);
    }
}

void BasicMultiPointEnvelopEditor::SetSelectedPoint(int point, bool sendEdited)
{
    IMultiPointEnvelopeEditor::SetSelectedPoint(point, sendEdited);
    // The flag controls just the point index. Edited X and Edited Y are sent in either case,
    // because they must show the newly selected point even when the selection itself came from the
    // parameter.
    if (sendEdited)
        SendEditedPointToParam();
    SendEditedXToParam();
    SendEditedYToParam();
}

std::unique_ptr<IMultiPointEnvelopeEditor::BendableSegment>
BasicMultiPointEnvelopEditor::CreateSegment(const std::string& name, int segment)
{
    // Without tension the plain segment is used, so there is no handle to bend and no tension
    // position is needed.
    if (mHasTension)
        return std::make_unique<BendableSegment>(name, this, segment);
    return std::make_unique<NotBendableSegment>(name, this, segment);
}

void BasicMultiPointEnvelopEditor::OnSegmentTensionChanged(int segment)
{
    IMultiPointEnvelopeEditor::OnSegmentTensionChanged(segment);
    mSavedSelection = segment;
    // Bending segment n selects point n, the point at its left end.
    SetSelectedPoint(segment, true);
}

void BasicMultiPointEnvelopEditor::UpdatePointPosition(int point)
{
    DraggablePoint* handle = GetPoint(point);
    if (!handle || point >= mPointCount)
        return;
    // The first point, and a constrained last point, are placed at the edges whatever their stored
    // X says. Other points follow mPointX.
    const int x = point == 0                                      ? HorizontalInset()
                  : point == LastPoint() && mConstrainedLastPoint ? getWidth() - HorizontalInset()
                                                                  : PointXToPixel(point);
    handle->SetCentrePosition(x, PointYToPixel(point));
    // A point touches the segment before it and the one after it, so both are updated; the first
    // and last points have just one.
    if (point > 0)
        UpdateSegment(point - 1);
    if (point < LastPoint())
        UpdateSegment(point);
    IMultiPointEnvelopeEditor::UpdatePointPosition(point);
}

void BasicMultiPointEnvelopEditor::OnPointChanged(int point)
{
    if (point >= 0 && point < mPointCount)
        mPointMoved(point);
}

void BasicMultiPointEnvelopEditor::CopyLevelToOtherEnd(int point)
{
    const int other = point == 0 ? LastPoint() : 0;
    const float level = mPointY[static_cast<size_t>(point)];
    // Equal levels end the copying. Without this test, linked ends could keep answering each
    // other, since sending one end can lead back here through UpdateViewFromModel. With a single
    // point, both ends are the same and nothing is done.
    if (other == point || mPointY[static_cast<size_t>(other)] == level)
        return;
    mPointY[static_cast<size_t>(other)] = level;
    SendPointToParams(other);
    UpdatePointPosition(other);
    OnPointChanged(other);
}

void BasicMultiPointEnvelopEditor::PointDragged(DraggablePoint* point, int index, int x, int y,
                                                const juce::MouseEvent& event)
{
    const bool end = index == 0 || index == LastPoint();
    // A pinned end ignores the drag completely, in X as well as in Y, since the base is not
    // called.
    if (mZeroFirstLast && end)
        return;
    IMultiPointEnvelopeEditor::PointDragged(point, index, x, y, event);
    // The base handles the drag first, so the level copied here is the one it accepted, not the
    // raw mouse position. Just the Y parameter of the other end is written; its X is left alone.
    if (mLinkFirstLast && end && mPointCount > 1) {
        const int other = index == 0 ? LastPoint() : 0;
        mPointY[static_cast<size_t>(other)] = mPointY[static_cast<size_t>(index)];
        WriteAt(2 * other + 1, mPointY[static_cast<size_t>(other)]);
        UpdatePointPosition(other);
    }
}

void BasicMultiPointEnvelopEditor::PointDoubleClicked(DraggablePoint* point, int index, const juce::MouseEvent& event)
{
    IMultiPointEnvelopeEditor::PointDoubleClicked(point, index, event);
    // The copy follows the base call, so the other end gets whatever level the double click left
    // behind.
    if (mLinkFirstLast && (index == 0 || index == LastPoint()))
        CopyLevelToOtherEnd(index);
}

// ---------------------------------------------------------------- model changes

void BasicMultiPointEnvelopEditor::UpdateViewFromModel(int32_t paramId)
{
    if (IsAt(mPointCountIndex, paramId)) {
        SetPointCount(GetModelPointCount());
        repaint();
    }
    if (IsAt(mEditedPointIndex, paramId)) {
        const int k = At(mEditedPointIndex)->GetItemIndex();
        if (k >= 0 && k < mPointCount) {
            // Passes false because the index has just come from this parameter. An index beyond
            // the active points is refused instead, and the current selection is written back.
            SetSelectedPoint(k, false);
            mSavedSelection = k;
        } else {
            SendEditedPointToParam();
        }
    }
    const int k = mSelectedPoint;
    const bool selectedValid = k >= 0 && k < mPointCount;
    if (IsAt(mEditedXIndex, paramId) && selectedValid) {
        const float v = GetXParamValue(paramId);
        float x = v;
        if (k == 0)
            x = 0.0f;
        else if (k == LastPoint() && mConstrainedLastPoint)
            x = 1.0f;
        else
            x = std::clamp(v, mPointX[static_cast<size_t>(k) - 1],
                           k == LastPoint() ? 1.0f : mPointX[static_cast<size_t>(k) + 1]);
        mPointX[static_cast<size_t>(k)] = x;
        // A corrected value is sent back so that the control bound to Edited X shows where the
        // point really is.
        if (x != v)
            SendEditedXToParam();
        UpdatePointPosition(k);
        OnPointChanged(k);
        SendPointToParams(k);
    }
    if (IsAt(mEditedYIndex, paramId) && mZeroFirstLast && selectedValid) {
        const float v = GetYParamValue(paramId);
        const bool end = k == 0 || k == LastPoint();
        mPointY[static_cast<size_t>(k)] = end ? ZeroLevel() : v;
        if (!end || v != ZeroLevel())
            SendEditedYToParam();
        UpdatePointPosition(k);
        OnPointChanged(k);
        SendPointToParams(k);
    }
    if (IsAt(mFeedbackPhaseIndex, paramId) || IsAt(mPhasePositionIndex, paramId)) {
        // The old area has to be taken before the position changes; repainting it erases the dot
        // there, and the second repaint draws it at its new place.
        const juce::Rectangle<int> before = PhaseDotArea();
        if (IsAt(mFeedbackPhaseIndex, paramId))
            mPhasePoint = static_cast<uint64_t>(std::max(At(mFeedbackPhaseIndex)->GetItemIndex(), 0));
        else
            mPhasePosition = ValueAt(mPhasePositionIndex);
        repaint(before);
        repaint(PhaseDotArea());
    }
    if (IsAt(mBipolarIndex, paramId))
        SetBipolar(ValueAt(mBipolarIndex) > 0.0f);
    if (IsAt(mLinkFirstLastIndex, paramId)) {
        bool on = ValueAt(mLinkFirstLastIndex) > 0.0f;
        if (mInvertLinkParam)
            on = !on;
        // Runs just on the change from off to on. The first point's level and vertical randomness
        // win, and the last point takes them over.
        if (on && !mLinkFirstLast && mPointCount > 1) {
            const int last = LastPoint();
            if (mPointRandomY[static_cast<size_t>(last)] != mPointRandomY[0]) {
                mPointRandomY[static_cast<size_t>(last)] = mPointRandomY[0];
                SendRandomToParams(last);
            }
            CopyLevelToOtherEnd(0);
        }
        mLinkFirstLast = on;
    }
    for (size_t s = 0; s < mSegmentParamIndexes.size(); ++s)
        if (IsAt(mSegmentParamIndexes[s], paramId) && static_cast<int>(s) + 1 < mPointCount) {
            const float value = ValueAt(mSegmentParamIndexes[s]);
            if (value == mSegmentTension[s])
                continue;
            mSegmentTension[s] = value;
            if (BendableSegment* handle = GetSegment(static_cast<int>(s)))
                handle->SetTension(mMaxTension * (2.0f * value - 1.0f));
            UpdateSegment(static_cast<int>(s));
            RebuildPath();
        }
    for (size_t e = 0; e < mPointParamIndexes.size(); ++e) {
        const int point = static_cast<int>(e / 2);
        if (!IsAt(mPointParamIndexes[e], paramId) || point >= mPointCount)
            continue;
        const auto slot = static_cast<size_t>(point);
        // Both coordinates are read again whichever of the two changed, so the comparison below
        // covers the whole point.
        const float x = GetXParamValue(static_cast<int32_t>(GetParamIdFromIdx(mPointParamIndexes[2 * slot])));
        const float y = ValueAt(mPointParamIndexes[2 * slot + 1]);
        // An echo of the editor's own write, or automation sent again: nothing moves.
        if (x == mPointX[slot] && y == mPointY[slot])
            continue;
        mPointX[slot] = x;
        // Even entries are X and odd ones Y, so the parity tells which parameter changed. A change
        // of X at a linked end must not trigger a copy of the level.
        const bool yChanged = e % 2 == 1;
        mPointY[slot] = y;
        if (mLinkFirstLast && yChanged && (point == 0 || point == LastPoint()))
            CopyLevelToOtherEnd(point);
        UpdatePointPosition(point);
        OnPointChanged(point);
        repaint();
    }
    for (size_t e = 0; e < mRandomParamIndexes.size(); ++e) {
        const int point = static_cast<int>(e / 2);
        if (!IsAt(mRandomParamIndexes[e], paramId) || point >= mPointCount)
            continue;
        const auto slot = static_cast<size_t>(point);
        if (e % 2 == 0) {
            const float value = GetModelRandomX(point);
            // Points fixed in X cannot have horizontal randomness. A non-zero value is replaced by
            // 0 and written back, so the parameter agrees with the editor.
            const bool pinned = point == 0 || (point == LastPoint() && mConstrainedLastPoint);
            mPointRandomX[slot] = pinned ? 0.0f : value;
            if (pinned && value != 0.0f)
                SendRandomToParams(point);
        } else {
            mPointRandomY[slot] = GetModelRandomY(point);
            if (mLinkFirstLast && (point == 0 || point == LastPoint())) {
                const int other = point == 0 ? LastPoint() : 0;
                // As with the levels, the other end is written only if it differs, which stops
                // linked ends from updating each other in turn.
                if (other != point && mPointRandomY[static_cast<size_t>(other)] != mPointRandomY[slot]) {
                    mPointRandomY[static_cast<size_t>(other)] = mPointRandomY[slot];
                    SendRandomToParams(other);
                    UpdatePointPosition(other);
                }
            }
        }
        UpdatePointPosition(point);
    }
}

// ---------------------------------------------------------------- the phase dot

void BasicMultiPointEnvelopEditor::UpdateAfterChildrenLoading()
{
    IMultiPointEnvelopeEditor::UpdateAfterChildrenLoading();
    // Takes the starting phase from the parameters, so the dot is right before the first change
    // arrives.
    if (IParameterController* phase = At(mFeedbackPhaseIndex))
        mPhasePoint = static_cast<uint64_t>(std::max(phase->GetItemIndex(), 0));
    if (At(mPhasePositionIndex))
        mPhasePosition = ValueAt(mPhasePositionIndex);
}

bool BasicMultiPointEnvelopEditor::GetPhaseDotCentre(juce::Point<float>& centre) const
{
    // mPhasePoint is the index of the point at the right end of the playing segment, so 0 has no
    // segment and means no dot. An index past the active points gives none either.
    if (mPhasePoint == 0 || mPhasePoint >= static_cast<uint64_t>(std::max(mPointCount, 0)))
        return false;
    const auto b = static_cast<int>(mPhasePoint);
    const juce::Point<float> p1 = GetPointCentre(b - 1).toFloat();
    const juce::Point<float> p2 = GetPointCentre(b).toFloat();
    // The position is the fraction of the segment already covered: with mPhasePoint 2, a position
    // of 0.25 and points 1 and 2 at x = 100 and 200, the dot is at x = 125 on segment 1.
    const float x = p1.x + (p2.x - p1.x) * mPhasePosition;
    float y;
    // A vertical segment has no single height for its x, so the right-hand point's is taken. At
    // either end the point's own height is used, which puts the dot exactly on the handle.
    if (p1.x == p2.x || x == p2.x)
        y = p2.y;
    else if (x == p1.x)
        y = p1.y;
    else
        y = InterpolateCurveSegment(p1.x, p1.y, p2.x, p2.y, x, HandleTension(b - 1));
    centre = {x, y};
    return true;
}

juce::Rectangle<int> BasicMultiPointEnvelopEditor::PhaseDotArea() const
{
    juce::Point<float> centre;
    const DraggablePoint* first = GetPoint(0);
    if (!first || !GetPhaseDotCentre(centre))
        return {};
    // The diameter must match the one in PaintComponent, or repaints would miss part of the dot: a
    // 20 pixel handle gives 8 pixels. Rounding outwards and the extra pixel leave room for the
    // smoothed edge.
    const float d = 0.4f * static_cast<float>(first->getHeight());
    return juce::Rectangle<float>(centre.x - d / 2.0f, centre.y - d / 2.0f, d, d)
        .getSmallestIntegerContainer()
        .expanded(1);
}

void BasicMultiPointEnvelopEditor::PaintComponent(juce::Graphics& g)
{
    // The base paints first, so the dot lies on top of what it draws.
    IMultiPointEnvelopeEditor::PaintComponent(g);
    juce::Point<float> centre;
    const DraggablePoint* first = GetPoint(0);
    if (!first || !GetPhaseDotCentre(centre))
        return;
    const float d = 0.4f * static_cast<float>(first->getHeight());
    g.setColour(mSegmentColour.withAlpha(mGlow ? 1.0f : 0.4f));
    g.fillEllipse(centre.x - d / 2.0f, centre.y - d / 2.0f, d, d);
}

} // namespace Norvane::JuceNorvaneLib
