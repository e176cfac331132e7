#include "PolyvaultController.h"

#include "DovetailVUIBuilder.h"
#include "PalmyreUIBuilder.h"

namespace Norvane::Polyvault {

// The west-coast synthesizer's product label: its skin and content files
// carry this name.
static const char* const kDovetailLabel = "Ormond Dovetail Zorv";
// The sampling workstation's product label.
static const char* const kHalvexLabel = "Halvex Zorv";

void PolyvaultController::CreateUIBuilder(int32_t slot, const std::string& label,
                                          JuceNorvaneLib::DeclarativeUI::SmartComponent* parent)
{
    if (label == kDovetailLabel) {
        CreateUIBuilderWith(slot, parent, [](JuceNorvaneLib::IPresetManager* presets,
                                             JuceNorvaneLib::IMidiAssignmentManager* assignments,
                                             JuceNorvaneLib::DeclarativeUI::ViewComp* root, int32_t index) {
            return std::make_unique<DovetailV::DovetailVUIBuilder>(presets, assignments, root, index);
        });
        return;
    }
    if (label == kHalvexLabel) {
        CreateUIBuilderWith(slot, parent, [](JuceNorvaneLib::IPresetManager* presets,
                                             JuceNorvaneLib::IMidiAssignmentManager* assignments,
                                             JuceNorvaneLib::DeclarativeUI::ViewComp* root, int32_t index) {
            return std::make_unique<PalmyreUIBuilder>(presets, assignments, root, index);
        });
        return;
    }
    // The other instruments ship no builder class of their own yet: they get
    // the host product's builder.
    BaseController::CreateUIBuilder(slot, label, parent);
}

} // namespace Norvane::Polyvault
