#pragma once
// Summing of a module's modulation inputs 0 and 1 over its incoming
// connections: each source gives four values (a control item's values, an
// audio item's block mean for all four), shaped by the connection's polarity
// and scaled by its amount (16256 = 1.0).

#include "ModuleConnection.h"
#include "SignalPool.h"

#include <cstdint>

namespace Norvane {

// What the two special sources of slot 8 (the performance module) need.
struct ModuleInputContext {
    // The destination's block has its per-voice flag (byte 13) set.
    bool perVoiceFlag = false;
    // The voice's own value in the kernel's per-voice array; null for a program module.
    const float* voiceValue = nullptr;
    // The program's header flag (bit 27 of its header word).
    bool programHeaderFlag = false;
};

// first: the module's first incoming connection; signals: the item of each
// connection from there on (null reads the default control item); counts: the
// connection counts of inputs 0 and 1 (null: nothing is summed). out[0..3]
// receive input 0, out[4..7] input 1. Answers the number of connections summed.
int32_t SumModulationInputs(const ModuleConnection* first, const SignalItem* const* signals, const int32_t* counts,
                            float out[8], const ModuleInputContext* context = nullptr);

} // namespace Norvane
