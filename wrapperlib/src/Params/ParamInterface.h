#pragma once
// The abstract view of one parameter that widgets and parameter actions use.
#include "Params/ParamValue.h"

#include <cstdint>
#include <string>

namespace Norvane::WrapperLib {

class IParamListener;

class ParamInterface {
  public:
    virtual ~ParamInterface() = default;
    virtual void AddListener(IParamListener* listener) = 0;
    virtual bool RemoveListener(IParamListener* listener) = 0;
    virtual const ParamValue& GetValue() = 0;
    virtual const std::string& GetName() const = 0;
    virtual uint32_t GetId() const = 0;
    virtual float GetDefaultNormalized() const = 0;
    virtual bool IsDiscrete() const = 0;
    virtual uint64_t GetValueCount() const = 0;
};

} // namespace Norvane::WrapperLib
