#pragma once
// Base of the parameter actions made from a parameter-actions XML (reset,
// linked and info-modifier actions). The controller owns them through this base;
// each one listens to the parameters it watches.
#include "Params/IParamListener.h"
#include "Params/ParamValue.h"

#include <cstdint>

namespace Norvane::WrapperLib {

class IParametersModifier;

class IParamAction : public IParamListener {
  public:
    ~IParamAction() override = default;

    // The one way an action writes a parameter: an internal parameter gets the
    // four bytes of the float, a host parameter the normalised value; origin 2.
    static void SetTargetValue(IParametersModifier* controller, uint32_t id, float value);
};

} // namespace Norvane::WrapperLib
