#pragma once
// The reed piano's descriptor table: 263 parameters, 106 host (ids 0-105)
// and 157 internal (ids 106-262).

#include "ParameterDescriptors.h"

namespace Norvane::Reed {

using Norvane::Processor::BaseParameterDescriptors;
using Norvane::Processor::GetDescriptor;
using Norvane::Processor::ParameterDescriptor;

class ParameterDescriptors_Brisant : public BaseParameterDescriptors {
  public:
    static constexpr uint32_t kHostCount = 106;
    static constexpr uint32_t kInternalCount = 157;
    ParameterDescriptors_Brisant() : BaseParameterDescriptors(kHostCount, kInternalCount) {}
    void Fill() override;
};

} // namespace Norvane::Reed
