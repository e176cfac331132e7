#pragma once
// The product's edit controller: the wrapper's controller with the product's
// choice of UI builder per slot.
#include "VST3/BaseController.h"

namespace Norvane::Polyvault {

class PolyvaultController : public WrapperLib::BaseController {
  protected:
    // The builder class by product label; products without a builder of
    // their own (and the empty label, slot 0) get the host product's.
    void CreateUIBuilder(int32_t slot, const std::string& label,
                         JuceNorvaneLib::DeclarativeUI::SmartComponent* parent) override;
};

} // namespace Norvane::Polyvault
