#include "PolyvaultController.h"

namespace Norvane::Polyvault {

void PolyvaultController::CreateUIBuilder(int32_t slot, const std::string& label,
                                          JuceNorvaneLib::DeclarativeUI::SmartComponent* parent)
{
    // No instrument ships a builder class of its own yet: every label gets
    // the host product's builder.
    BaseController::CreateUIBuilder(slot, label, parent);
}

} // namespace Norvane::Polyvault
