#pragma once
// The expander synth's descriptor table: 162 host parameters and 202
// internal ones, filled from the compiled parameter table, and the parameter
// record the processor reports for each of them.

#include "ParameterDescriptors.h"
#include "QuillonParameterTable.h"

#include <cstdint>

namespace Norvane::Processor {
struct ParamInfo;
}

namespace Norvane::Quillon {

using Processor::BaseParameterDescriptors;
using Processor::ParameterDescriptor;

class ParameterDescriptors_Quillon : public BaseParameterDescriptors {
  public:
    static constexpr uint32_t kHostCount = kHostParameterCount;
    static constexpr uint32_t kInternalCount = kInternalParameterCount;

    ParameterDescriptors_Quillon() : BaseParameterDescriptors(kHostCount, kInternalCount) {}
    // Writes every row once; a second call changes nothing.
    void Fill() override;
};

// The parameter record of an identifier: its name, its value count when
// stepped (else 0), its type (float for 4 bytes, else data) and its size.
// Minimum, maximum and display kind keep what the caller put there. False
// for an identifier past the table.
bool FillParameterInfo(BaseParameterDescriptors& table, uint32_t id, Processor::ParamInfo& info);

} // namespace Norvane::Quillon
