#include "PolyvaultController.h"

#include "DovetailVUIBuilder.h"
#include "OperonUIBuilder.h"
#include "PalmyreUIBuilder.h"
#include "RavelleUIBuilder.h"
#include "Tyndal2UIBuilder.h"
#include "WendelUIBuilder.h"

namespace Norvane::Polyvault {

namespace {

// The product labels whose skin and content files carry these names.
const char* const kDovetailLabel = "Ormond Dovetail Zorv"; // the west-coast synthesizer
const char* const kTyndalLabel = "Tyndal Zorv";            // the digital workstation (product 15)
const char* const kHalvexLabel = "Halvex Zorv";            // the sampling workstation

template <class Builder>
auto MakeBuilder()
{
    return [](JuceNorvaneLib::IPresetManager* presets, JuceNorvaneLib::IMidiAssignmentManager* assignments,
              JuceNorvaneLib::DeclarativeUI::ViewComp* root, int32_t index) {
        return std::make_unique<Builder>(presets, assignments, root, index);
    };
}

} // namespace

void PolyvaultController::CreateUIBuilder(int32_t slot, const std::string& label,
                                          JuceNorvaneLib::DeclarativeUI::SmartComponent* parent)
{
    if (label == kDovetailLabel)
        CreateUIBuilderWith(slot, parent, MakeBuilder<DovetailV::DovetailVUIBuilder>());
    else if (label == kTyndalLabel)
        CreateUIBuilderWith(slot, parent, MakeBuilder<Tyndal::Tyndal2UIBuilder>());
    else if (label == Operon::kOperonLabel)
        CreateUIBuilderWith(slot, parent, MakeBuilder<Operon::OperonUIBuilder>());
    else if (label == kHalvexLabel)
        CreateUIBuilderWith(slot, parent, MakeBuilder<PalmyreUIBuilder>());
    else if (label == Ravelle::kRavelleLabel)
        CreateUIBuilderWith(slot, parent, MakeBuilder<Ravelle::RavelleUIBuilder>());
    else if (label == Wendel::kWendelLabel)
        CreateUIBuilderWith(slot, parent, MakeBuilder<Wendel::WendelUIBuilder>());
    else
        // The other instruments ship no builder class of their own yet: they
        // get the host product's builder.
        BaseController::CreateUIBuilder(slot, label, parent);
}

} // namespace Norvane::Polyvault
