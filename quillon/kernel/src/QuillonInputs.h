#pragma once
// The two routines through which every module reads its modulation: the input
// summation (four sums per input over all its connections, scaled by amount
// and mode) and the gate detector (edges of "any source above zero" and "all
// sources above zero").

#include "QuillonModule.h"

#include <cstdint>

namespace Norvane::Quillon {

// Sums `inputCount` inputs of `module` into result[4 * inputCount]; answers the
// number of connections visited. Without counts the sums are cleared and 0 is
// answered. controlOnly skips audio sources. The inputs of unusedInputs (bit i
// for input i) are not summed (their sums stay 0) for a caller that reads
// them otherwise, mostly audio that it takes sample by sample: their sources
// still pass their mode on to the next connection.
int32_t SumModuleInputs(const QuillonModule& module, const ModuleConnection* connections,
                        SignalItem* const* records, const int32_t* counts, uint32_t inputCount, float* result,
                        bool controlOnly, uint32_t unusedInputs = 0);
inline int32_t SumModuleInputs(const QuillonModule& module, const ModuleInputs& inputs, float* result,
                               bool controlOnly)
{
    return SumModuleInputs(module, inputs.connections, inputs.records, inputs.counts, inputs.inputCount, result,
                           controlOnly);
}

// 0 no change, 1 rising, 2 falling; -1 with 0x16000E on a missing record.
int32_t DetectGate(QuillonModule& module, SignalItem* const* records, uint32_t count);

} // namespace Norvane::Quillon
