#pragma once
// Receiver of parameter changes: the controller, the GUI-side parameter
// controllers, parameter actions, the samples manager and the macro mapping.
#include "Params/ParamValue.h"

#include <cstdint>

namespace Norvane::WrapperLib {

class IParamListener {
  public:
    virtual ~IParamListener() = default;
    // Called after the parameter's value changed or was set; origin is passed
    // through unchanged so that a listener can recognise its own changes.
    virtual void OnParamChanged(uint32_t id, const ParamValue& value, uint32_t origin) = 0;
};

} // namespace Norvane::WrapperLib
