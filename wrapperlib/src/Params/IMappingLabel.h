#pragma once
// A widget that shows the destination of a mappable parameter (the parameter
// selector). The mapping manager sets its text; the widget does not own it.
#include <cstdint>
#include <string>

namespace Norvane::WrapperLib {

class IMappingLabel {
  public:
    virtual ~IMappingLabel() = default;
    // Index of a widget that shows what the whole mappable drives: the labels
    // of all its destinations in one text.
    static constexpr int32_t kAllTargets = -2;

    // The mapping shown: its index, -1 for the whole mappable, or kAllTargets.
    virtual int32_t GetMappingIndex() const = 0;
    // The destination's label carries the slot prefixes of the mapping family.
    virtual bool IsWithPrefix() const = 0;
    virtual void SetMappingLabel(const std::string& text) = 0;
    virtual void RepaintMappingLabel() = 0;
};

} // namespace Norvane::WrapperLib
