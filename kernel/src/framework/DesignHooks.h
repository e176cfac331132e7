#pragma once
// Points where a build variant of the kernel sources (the reed piano's
// revision) puts its own behaviour: the module of a slot, the pitch-bend
// route, the set-up table and the biquad designer. The default build has none.

#include <cstdint>

namespace Norvane::KernelVariant {

#if defined(NV_KERNEL_VARIANT_HOOKS)
// Supplied by the variant's own sources.
void* ModuleOfSlot(void* kernel, uint32_t kind, uint32_t slot, bool* handled);
bool RoutePitchBend(void* kernel, uint32_t value14);
bool SetUpModule(void* module, uint32_t type);
bool DesignBiquad(int kind, double frequency, double period, double gain, double bandwidth, float out[5]);
#else
inline void* ModuleOfSlot(void*, uint32_t, uint32_t, bool* handled)
{
    *handled = false;
    return nullptr;
}
inline bool RoutePitchBend(void*, uint32_t)
{
    return false;
}
inline bool SetUpModule(void*, uint32_t)
{
    return false;
}
inline bool DesignBiquad(int, double, double, double, double, float*)
{
    return false;
}
#endif

} // namespace Norvane::KernelVariant
