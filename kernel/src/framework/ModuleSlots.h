#pragma once
// The catalogue of module slots: each slot holds at most one module of a fixed
// type, of one kind (voice, program or global), with a run of modulation inputs
// in the table of per-input connection counters. The catalogue is configuration:
// the tine and reed kernels use the 24-slot table, a kernel revision with more
// slots brings its own.

#include "KernelTypes.h"

#include <cstdint>

namespace Norvane {

enum class SlotKind : uint8_t { Voice = 0, Program = 1, Global = 2 };

// The shape of an output port's signal: codes 1 and 5 are audio blocks of 32
// samples, every other code a control value of four samples.
inline bool IsAudioSignalCode(uint32_t code)
{
    return code == 1 || code == 5;
}

struct SlotEntry {
    SlotKind kind;
    uint8_t type;
    int8_t firstInput; // index of input 0 in the counter table, -1 for none
    uint8_t inputs;
};

struct ModuleOutputPorts {
    uint8_t count = 0;
    uint8_t codes[16] = {};
};

struct SlotCatalogue {
    int slotCount = 0;
    int inputCounterCount = 0;
    SlotEntry slots[kKernelMaxSlots] = {};
    // Ports by module type; types without an entry have none.
    ModuleOutputPorts (*outputPorts)(uint8_t type) = nullptr;
    // The module-instance pool of a type, -1 for none.
    int (*poolOfType)(uint8_t type) = nullptr;

    bool ValidSlot(int slot) const { return slot >= 0 && slot < slotCount; }
    // The slot of a (kind, type, instance) triple, -1 when it names none.
    int Resolve(uint32_t kind, uint32_t type, uint32_t instance) const;
    bool ValidInput(int slot, int input) const { return ValidSlot(slot) && input >= 0 && input < slots[slot].inputs; }
    int CounterIndex(int slot, int input) const { return slots[slot].firstInput + input; }
};

// The 24 slots of the tine and reed kernels (52 input counters).
const SlotCatalogue& TineSlotCatalogue();

} // namespace Norvane
