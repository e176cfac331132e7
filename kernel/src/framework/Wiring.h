#pragma once
// Module instances and their signals: creating a group's modules from the
// instance pools, binding every connection to the signal item of its source
// port, initialising, processing and releasing modules by type.

#include "ConnectionManager.h"
#include "ModuleTypes.h"

#include <cstdint>

namespace Norvane {

struct KernelGlobals;

namespace Wiring {

constexpr int kProgramModules = 18;
constexpr int kVoiceModules = 20;
constexpr int kFixedModules = 5;
enum Group { kVoiceGroup = 0, kProgramGroup = 1 };

// The signal item bound to an output port; null for types without ports.
SignalItem** PortArray(KernelModule* module, uint32_t* count);
SignalItem* PortItem(KernelModule* module, uint32_t port);

// Takes one instance per used module of the group from its pool into out
// (by position within the group). -1 when a pool is empty or the type has none.
// Slots in fixedSlots (a bit per slot) are served by the program's own modules and skipped.
int32_t CreateGroupModules(const ConnectionManager& manager, Group group, KernelGlobals& globals, KernelModule** out,
                           uint32_t fixedSlots = 0);
// out[i] = the signal of connection i's source port, for the sources that the
// group binds (voice sources only for the voice group). programModules holds
// the program modules followed by the fixed modules; globals come from globalModules (by slot).
int32_t BindGroupSignals(const ConnectionManager& manager, Group group, KernelModule* const* voiceModules,
                         KernelModule* const* programModules, KernelModule* const* globalModules,
                         KernelGlobals& globals, SignalItem** out);

void InitialiseModule(KernelModule* module, uint8_t* parameterBlock, uint32_t row, KernelGlobals& globals);
// The generic processing of a module: types 15, 29 and 47.
void ProcessModule(KernelModule* module, const ModuleConnection* first, const SignalItem* const* signals,
                   const int32_t* counts);
// Releases the type's memory and signal items and returns the instance to its pool.
void ReleaseModuleInstance(KernelModule* module, KernelGlobals& globals);

} // namespace Wiring
} // namespace Norvane
