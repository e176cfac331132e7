#include "PolyvaultController.h"

#include "DovetailVUIBuilder.h"
#include "OperonUIBuilder.h"
#include "Tyndal2UIBuilder.h"

namespace Norvane::Polyvault {

// The west-coast synthesizer's product label: its skin and content files
// carry this name.
static const char* const kDovetailLabel = "Ormond Dovetail Zorv";
// The digital workstation's (product 15).
static const char* const kTyndalLabel = "Tyndal Zorv";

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
    if (label == kTyndalLabel) {
        CreateUIBuilderWith(slot, parent, [](JuceNorvaneLib::IPresetManager* presets,
                                             JuceNorvaneLib::IMidiAssignmentManager* assignments,
                                             JuceNorvaneLib::DeclarativeUI::ViewComp* root, int32_t index) {
            return std::make_unique<Tyndal::Tyndal2UIBuilder>(presets, assignments, root, index);
        });
        return;
    }
    if (label == Operon::kOperonLabel) {
        CreateUIBuilderWith(slot, parent, [](JuceNorvaneLib::IPresetManager* presets,
                                             JuceNorvaneLib::IMidiAssignmentManager* assignments,
                                             JuceNorvaneLib::DeclarativeUI::ViewComp* root, int32_t index) {
            return std::make_unique<Operon::OperonUIBuilder>(presets, assignments, root, index);
        });
        return;
    }
    // The other instruments ship no builder class of their own yet: they get
    // the host product's builder.
    BaseController::CreateUIBuilder(slot, label, parent);
}

} // namespace Norvane::Polyvault
