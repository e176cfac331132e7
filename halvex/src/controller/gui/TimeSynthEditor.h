#pragma once
// The time-synthesis envelope editor ("timesyntheditor"): the multi-point
// envelope editor that, whenever a point is released, tells the screen which
// voice's envelope it edits through "EditedEnvelop" (the discrete index of
// its "Current Edit Voice" parameter), so the envelope choice elsewhere
// follows it. Its points span the width less half a handle at each side.
// Message thread only.
#include "widgets/BasicMultiPointEnvelopEditor.h"

#include <string>
#include <vector>

namespace Norvane::Palmyre {

namespace UI = JuceNorvaneLib::DeclarativeUI;

class TimeSynthEditor : public JuceNorvaneLib::BasicMultiPointEnvelopEditor {
  public:
    TimeSynthEditor(const std::string& name, UI::IParameterControllerGenerator* generator,
                    const std::vector<uint32_t>& paramIds);
    ~TimeSynthEditor() override;

    // Throws std::runtime_error "Parameter Current Edit Voice is mandatory for
    // TimeSynthEditor" when no parameter of the node is named so.
    static TimeSynthEditor* Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder);

    void PointReleased(JuceNorvaneLib::DraggablePoint* point, int index, int x, int y) override;
    // Half a handle: the first and last handles draw whole inside the
    // borders, as the top and bottom margins keep them vertically.
    int HorizontalInset() const override { return PointSize() / 2; }

    int32_t editVoiceParamIndex = 0;

  private:
    UI::Signal<void(int)> editedEnvelop;
};

} // namespace Norvane::Palmyre
