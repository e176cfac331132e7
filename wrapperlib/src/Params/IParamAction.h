#pragma once
// Base of the parameter actions made from a parameter-actions XML (reset,
// linked and info-modifier actions). The controller owns them through this base.
#include "Params/ParamValue.h"

#include <cstdint>

namespace Norvane::WrapperLib {

class IParamAction {
  public:
    virtual ~IParamAction() = default;
    virtual void OnParamChanged(uint32_t id, const ParamValue& value, uint32_t flags) = 0;
};

} // namespace Norvane::WrapperLib
