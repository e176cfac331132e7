#include "Program.h"

#include "KernelGlobals.h"

namespace Norvane {

void Program::Init(uint32_t programIndex, KernelGlobals* kernelGlobals)
{
    globals = kernelGlobals;
    flags = (flags & ~0xFu & ~kFlagFading) | (programIndex & 0xF);
    fadeGain = 1.0f;
    notes.Clear(static_cast<uint8_t>(programIndex));
    if (globals)
        manager.SetErrorSink(&globals->errorStatus);
    OnInitialised(programIndex);
}

void Program::ControlChange(uint32_t controller, uint32_t value)
{
    const uint8_t v = static_cast<uint8_t>(value & 0x7F);
    int pair = -1;
    bool msb = false;
    switch (controller) {
    case 1: pair = 0; msb = true; break;
    case 33: pair = 0; break;
    case 4: pair = 1; msb = true; break;
    case 36: pair = 1; break;
    case 16: pair = 2; msb = true; break;
    case 48: pair = 2; break;
    default: return;
    }
    (msb ? controllerMsb : controllerLsb)[pair] = v;
    const double pairValue = (controllerLsb[pair] | controllerMsb[pair] << 7) / 16384.0 - 0.5;
    if (pair < 2) {
        if (PerformanceInputsEnabled())
            ApplyPerformanceInput(pair == 0 ? kModulation : kFoot, pairValue);
        return;
    }
    // The CC 16/48 pair applies once both halves are there, in either order.
    const uint8_t bit = msb ? 2 : 4;
    const uint8_t other = msb ? 4 : 2;
    if (halfReceived & other) {
        halfReceived &= static_cast<uint8_t>(~(2 | 4));
        ApplyPerformanceInput(kPairStep, pairValue);
    } else {
        halfReceived |= bit;
    }
}

} // namespace Norvane
