#pragma once
// The FM screen's keyboard-scaling curve editor ("operonnotecurveeditor"):
// the note curve editor with points on whole MIDI notes and its selected
// point mirrored into four parameters found by name ("Edited Point",
// "Edited Note", "Edited Level", "Edited Tension"), so that knobs elsewhere
// show and change it. "Edited Level" is the shown level (0 at the bottom);
// "Edited Tension" is the normalised tension of the segment after the point,
// 0.5 for the last point. Every write is clamped to 0..1.
// Message thread only.
#include "widgets/NoteCurveEditor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::Operon {

namespace UI = Norvane::JuceNorvaneLib::DeclarativeUI;

class OperonNoteCurveEditor : public JuceNorvaneLib::NoteCurveEditor {
  public:
    static constexpr const char* kElementName = "operonnotecurveeditor";

    using JuceNorvaneLib::NoteCurveEditor::NoteCurveEditor;
    ~OperonNoteCurveEditor() override;

    // Throws CException for too few parameters.
    static OperonNoteCurveEditor* Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder);
    void InitFromXml(const UI::ParametersAttributes* parameters, const UI::XmlNode* node,
                     UI::UIBuilderContext& context) override;

    // Whole notes: round(x / width × 127) / 127.
    float PixelToX(int x, int previousPoint) override;
    void SendPointToParams(int point) override;
    void SendSegmentTensionToParam(int segment) override;
    void SetSelectedPoint(int point, bool sendEdited) override;
    void UpdateViewFromModel(int32_t paramId) override;

    float NoteOf(int point) const { return mPointX.at(static_cast<size_t>(point)); }
    float LevelOf(int point) const { return mPointY.at(static_cast<size_t>(point)); }

  private:
    void Write(int32_t role, float value);
    void SendEditedPointToParam();
    void SendEditedNoteLevelToParams();
    void SendEditedTensionToParam();

    int32_t mEditedPointId = -1;
    int32_t mEditedNoteId = -1;
    int32_t mEditedLevelId = -1;
    int32_t mEditedTensionId = -1;
    bool mApplying = false;
};

} // namespace Norvane::Operon
