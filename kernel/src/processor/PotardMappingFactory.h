#pragma once
// Knob curves by index: the curve table that parameter descriptors name with
// their curve index. Built over the curve classes of basictools.

#include "math/mapping/IPotardMapping.h"

#include <cstdint>

namespace Norvane::Processor {

using Norvane::MappingTools::IPotardMapping;

class PotardMappingFactory {
  public:
    virtual ~PotardMappingFactory() = default;
    // A new curve owned by the caller, or null for an index without one:
    // 0 linear; 1, 2 X^2, X^3; 3, 4 BipolarX 2, 3; 5 InvX 3; 7-13 Exp with
    // 1, 3, 5, 6.5, -1, -3, -5; 14-16 BipolarExp with -1, -3, -5.
    virtual IPotardMapping* CreateMapping(int32_t index);
};

class BrisantPotardMappingFactory : public PotardMappingFactory {
  public:
    static constexpr int32_t kExtraCurveIndex = 4096;
    IPotardMapping* CreateMapping(int32_t index) override;
    // The library's one factory, created once on first use.
    static BrisantPotardMappingFactory& Instance();
};

} // namespace Norvane::Processor
