/*
 * Extends the note curve editor with four parameters that mirror the selected point: its index,
 * note, level and the tension of the segment after it. Edits and selection changes flow out
 * through the Send methods, while UpdateViewFromModel applies incoming values to the selected
 * point and answers with what it accepted. The flag mApplying spans that step, so that the
 * resulting writes are not applied again. Roles are parameter ids found by name in InitFromXml,
 * and a role without a parameter is skipped.
 */
#include "OperonNoteCurveEditor.h"

#include "ModDestManager.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "widgets/EnvelopeParamNames.h"

#include <algorithm>
#include <cmath>

namespace Norvane::Operon {

namespace {

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// Snaps a 0..1 position to one of 128 notes: 0.5 becomes round(63.5) / 127 = 64 / 127, about
// 0.504.
float WholeNote(float position)
{
    return std::round(std::clamp(position, 0.0f, 1.0f) * 127.0f) / 127.0f;
}

} // namespace

OperonNoteCurveEditor::~OperonNoteCurveEditor() = default;

OperonNoteCurveEditor* OperonNoteCurveEditor::Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder)
{
    // The editor is held by a smart pointer while it is built; release() then hands it to the
    // caller, who owns it.
    return UI::CreateParamBoundWidget<OperonNoteCurveEditor>(
               node, name, builder,
               [&](const UI::ParametersAttributes& params) {
                   const std::vector<uint32_t> ids(params.mParamIds.begin(), params.mParamIds.end());
                   auto editor = std::make_unique<OperonNoteCurveEditor>(name, &builder, ids);
                   editor->ReadAttributes(params, node, builder);
                   return editor;
               })
        .release();
}

void OperonNoteCurveEditor::InitFromXml(const UI::ParametersAttributes* parameters, const UI::XmlNode* node,
                                        UI::UIBuilderContext& context)
{
    NoteCurveEditor::InitFromXml(parameters, node, context);
    const std::vector<std::string> names =
        JuceNorvaneLib::EnvelopeParamNames(*this, parameters ? parameters->mParamNames : std::vector<std::string>());
    const auto& bindings = GetBindings();
    // Stops at the shorter list, as a name without a binding has no id to store.
    for (size_t p = 0; p < names.size() && p < bindings.size(); ++p) {
        const auto id = static_cast<int32_t>(bindings[p].mParamId);
        if (Contains(names[p], "Edited Point"))
            mEditedPointId = id;
        else if (Contains(names[p], "Edited Note"))
            mEditedNoteId = id;
        else if (Contains(names[p], "Edited Level"))
            mEditedLevelId = id;
        else if (Contains(names[p], "Edited Tension"))
            mEditedTensionId = id;
    }
}

float OperonNoteCurveEditor::PixelToX(int x, int)
{
    // Positions here are absolute, so the previous point is not needed. At width 254, x = 100
    // gives 50 / 127; a width of 0 gives 0.
    return getWidth() > 0 ? WholeNote(static_cast<float>(x) / static_cast<float>(getWidth())) : 0.0f;
}

void OperonNoteCurveEditor::Write(int32_t role, float value)
{
    if (role < 0)
        return;
    if (JuceNorvaneLib::IParameterController* controller = FindBindingController(role))
        controller->SetValue(std::clamp(value, 0.0f, 1.0f), false);
}

void OperonNoteCurveEditor::SendEditedPointToParam()
{
    JuceNorvaneLib::IParameterController* controller =
        mEditedPointId < 0 ? nullptr : FindBindingController(mEditedPointId);
    if (!controller)
        return;
    const int steps = controller->GetItemCount();
    // With 17 items, point 4 becomes 4 / 16 = 0.25. Fewer than two items would divide by zero or
    // less, so 0 is sent; a selection of -1 is clamped to 0 by Write.
    Write(mEditedPointId, steps < 2 ? 0.0f : static_cast<float>(mSelectedPoint) / static_cast<float>(steps - 1));
}

void OperonNoteCurveEditor::SendEditedNoteLevelToParams()
{
    if (mSelectedPoint < 0 || mSelectedPoint >= mPointCount)
        return;
    Write(mEditedNoteId, NoteOf(mSelectedPoint));
    Write(mEditedLevelId, LevelOf(mSelectedPoint));
}

void OperonNoteCurveEditor::SendEditedTensionToParam()
{
    const bool hasNext = mSelectedPoint >= 0 && mSelectedPoint + 1 < mPointCount &&
                         static_cast<size_t>(mSelectedPoint) < mSegmentTension.size();
    // The tension belongs to the segment starting at the selected point. The last point has none
    // and reports 0.5, which is a straight segment in the mapping used by UpdateViewFromModel.
    Write(mEditedTensionId, hasNext ? mSegmentTension[static_cast<size_t>(mSelectedPoint)] : 0.5f);
}

void OperonNoteCurveEditor::SendPointToParams(int point)
{
    NoteCurveEditor::SendPointToParams(point);
    SendEditedNoteLevelToParams();
}

void OperonNoteCurveEditor::SendSegmentTensionToParam(int segment)
{
    NoteCurveEditor::SendSegmentTensionToParam(segment);
    SendEditedTensionToParam();
}

void OperonNoteCurveEditor::SetSelectedPoint(int point, bool)
{
    // The caller's flag is ignored and true is always passed on. The index goes out before the
    // values that describe that point.
    NoteCurveEditor::SetSelectedPoint(point, true);
    SendEditedPointToParam();
    SendEditedNoteLevelToParams();
    SendEditedTensionToParam();
}

void OperonNoteCurveEditor::UpdateViewFromModel(int32_t paramId)
{
    NoteCurveEditor::UpdateViewFromModel(paramId);
    // Writes made while a value is being applied can come back here; they stop at this test
    // instead of starting a second edit.
    if (mApplying)
        return;
    if (paramId == mEditedPointId && mEditedPointId >= 0) {
        JuceNorvaneLib::IParameterController* controller = FindBindingController(paramId);
        const int k = controller ? IntegerValue(*controller) : -1;
        // An index without a point is answered with the current selection, so the parameter does
        // not keep a point that does not exist.
        if (k < 0 || k >= mPointCount)
            SendEditedPointToParam();
        else
            SetSelectedPoint(k, true);
        return;
    }
    if (GetBindings().size() > static_cast<size_t>(kGuiDataPosition) &&
        paramId == static_cast<int32_t>(GetParamIdFromIdx(static_cast<int32_t>(kGuiDataPosition))))
        return;
    const int b = mSelectedPoint;
    if (b < 0 || b >= mPointCount)
        return;
    const auto slot = static_cast<size_t>(b);
    JuceNorvaneLib::IParameterController* controller = FindBindingController(paramId);
    const float v = controller ? controller->GetValue() : 0.0f;
    mApplying = true;
    const int width = getWidth();
    if (paramId == mEditedNoteId && mEditedNoteId >= 0) {
        const int asked = static_cast<int>(static_cast<float>(width) * v);
        int e = asked;
        // The first point stays at the left edge, a constrained last one at the right, and others
        // between their neighbours. At width 254, a value of 0.5 asks for 127; with the next point
        // at 100 the result is 50 / 127.
        if (b == 0)
            e = 0;
        else if (b == mPointCount - 1 && mConstrainedLastPoint)
            e = width;
        else
            e = std::clamp(asked, GetPointCentre(b - 1).x, b == mPointCount - 1 ? width : GetPointCentre(b + 1).x);
        mPointX[slot] = width > 0 ? WholeNote(static_cast<float>(e) / static_cast<float>(width)) : 0.0f;
        // Calls the base version by name, since the override would also write the edited note and
        // level; those are sent below only if the request was altered.
        NoteCurveEditor::SendPointToParams(b);
        // A clamped request is answered with the note the point took.
        if (e != asked || mPointX[slot] != v)
            SendEditedNoteLevelToParams();
    } else if (paramId == mEditedLevelId && mEditedLevelId >= 0) {
        mPointY[slot] = std::clamp(v, 0.0f, 1.0f);
        NoteCurveEditor::SendPointToParams(b);
        SendEditedNoteLevelToParams();
    } else if (paramId == mEditedTensionId && mEditedTensionId >= 0) {
        if (b <= mPointCount - 2) {
            mSegmentTension[slot] = std::clamp(v, 0.0f, 1.0f);
            // Maps 0..1 to a bend on both sides of straight: 0.5 gives 0, and 0.75 gives half of
            // mMaxTension.
            if (BendableSegment* segment = GetSegment(b))
                segment->SetTension((2.0f * mSegmentTension[slot] - 1.0f) * mMaxTension);
            NoteCurveEditor::SendSegmentTensionToParam(b);
        }
        // Sent even when no segment exists, so a request on the last point is answered with 0.5.
        SendEditedTensionToParam();
    }
    mApplying = false;
    UpdatePointPosition(b);
    // Starts one segment earlier, because the segment ending at the point moves as well; point 0
    // has none before it.
    UpdateSegmentsFrom(std::max(b - 1, 0));
    OnPointChanged(b);
    repaint();
}

} // namespace Norvane::Operon
