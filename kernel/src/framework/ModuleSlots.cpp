/*
 * Finds the slot that a (kind, type, instance) triple names and supplies a shared catalogue of 24
 * slots. The catalogue carries two function pointers, so code holding it can ask for a type's
 * output ports or pool without knowing the kernel. It is built on the first request and is
 * constant from then on.
 */
#include "ModuleSlots.h"

namespace Norvane {

int SlotCatalogue::Resolve(uint32_t kind, uint32_t type, uint32_t instance) const
{
    // Base slot of the type within its kind, then the instance is added; the
    // result names a slot only when that slot holds the same kind and type.
    for (int slot = 0; slot < slotCount; ++slot) {
        if (static_cast<uint32_t>(slots[slot].kind) != kind || slots[slot].type != type)
            continue;
        // Only the first match serves as base, so instances of a type must be adjacent. In the
        // tine table, voice type 63 with instance 1 lands on slot 1, a program module of type 15,
        // and gives -1.
        const uint32_t target = static_cast<uint32_t>(slot) + instance;
        if (target >= static_cast<uint32_t>(slotCount))
            return -1;
        const SlotEntry& entry = slots[target];
        if (entry.type != type || static_cast<uint32_t>(entry.kind) != kind)
            return -1;
        return static_cast<int>(target);
    }
    return -1;
}

namespace {

ModuleOutputPorts TinePorts(uint8_t type)
{
    ModuleOutputPorts ports;
    switch (type) {
    case 28:
    case 29:
    case 33:
    case 37:
    case 40:
    case 46:
    case 64:
    case 90:
    case 91:
    case 92:
    case 93:
    case 94:
    case 95:
    case 100:
        ports.count = 2;
        ports.codes[0] = ports.codes[1] = 1;
        break;
    case 15:
        ports.count = 3;
        ports.codes[0] = ports.codes[1] = ports.codes[2] = 1;
        break;
    case 47:
        ports.count = 5;
        for (int i = 0; i < 5; ++i)
            ports.codes[i] = 3;
        break;
    default:
        break;
    }
    return ports;
}

// These numbers are positions in ModuleInstancePools::pools and must change together with that
// array.
int TinePool(uint8_t type)
{
    switch (type) {
    case 63:
        return 0;
    case 47:
        return 1;
    case 29:
        return 2;
    default:
        return -1;
    }
}

SlotCatalogue MakeTineCatalogue()
{
    using K = SlotKind;
    // Row order is the slot number: type 47 must stay at index 8, which SumModulationInputs treats
    // as the performance slot. The third column is the running sum of the fourth, or -1 where the
    // fourth is 0, so changing one count shifts the later rows. The last sum, 47 + 5 = 52, is
    // inputCounterCount.
    const SlotEntry table[24] = {
        {K::Voice, 63, 0, 5},    {K::Program, 15, 5, 3},  {K::Program, 28, 8, 2},   {K::Program, 29, 10, 2},
        {K::Program, 33, 12, 2}, {K::Program, 37, 14, 2}, {K::Program, 40, 16, 2},  {K::Program, 45, -1, 0},
        {K::Program, 47, -1, 0}, {K::Program, 50, -1, 0}, {K::Program, 63, 18, 5},  {K::Program, 64, 23, 2},
        {K::Program, 90, 25, 2}, {K::Program, 91, 27, 2}, {K::Program, 92, 29, 2},  {K::Program, 93, 31, 2},
        {K::Program, 94, 33, 2}, {K::Program, 95, 35, 2}, {K::Program, 100, 37, 2}, {K::Global, 10, -1, 0},
        {K::Global, 46, 39, 8},  {K::Global, 55, -1, 0},  {K::Global, 63, 47, 5},   {K::Global, 65, -1, 0},
    };
    SlotCatalogue catalogue;
    catalogue.slotCount = 24;
    catalogue.inputCounterCount = 52;
    for (int i = 0; i < 24; ++i)
        catalogue.slots[i] = table[i];
    catalogue.outputPorts = &TinePorts;
    catalogue.poolOfType = &TinePool;
    return catalogue;
}

} // namespace

const SlotCatalogue& TineSlotCatalogue()
{
    static const SlotCatalogue catalogue = MakeTineCatalogue();
    return catalogue;
}

} // namespace Norvane
