/*
 * Carries one program from its connection table to running modules and back. RefreshConnections
 * sorts the records in the program block, lets the manager derive its lists and copies the table
 * into the program; Start builds modules and signals from those lists, so it comes afterwards.
 * Process then runs, stage by stage, the modules whose block names that stage, and Stop takes them
 * down. A module's place in the manager's order, less the voice modules, is its index in modules,
 * and signals runs parallel to the connection records.
 */
#include "Program.h"

#include "KernelGlobals.h"

#include <cstring>

namespace Norvane {

Program::Program(const SlotCatalogue& catalogue) : manager(catalogue)
{
    // Unused records read as no connection, as in a fresh program block.
    for (ModuleConnection& c : connectionTable) {
        c.word = 0xFFFFFFFFu;
        c.destinationSlot = c.destinationInput = c.filler[0] = c.filler[1] = 0xFF;
    }
    manager.Attach(connectionTable);
}

void Program::WriteBackReference()
{
    if (!programBlock)
        return;
    Program* self = this;
    // With eight-byte pointers this fills bytes 592 to 599, right up to the connection records at
    // 600.
    std::memcpy(programBlock + kBackReferenceOffset, &self, sizeof(self));
}

void Program::KeepConnections()
{
    if (manager.connections == connectionTable)
        return;
    const int32_t count = manager.connectionCount;
    if (manager.connections && count > 0 && count <= kKernelConnectionCapacity)
        std::memmove(connectionTable, manager.connections, sizeof(ModuleConnection) * static_cast<size_t>(count));
    // The derived lists count by index, so they hold for the copy as they stand.
    manager.connections = connectionTable;
}

void Program::Init(uint32_t programIndex, KernelGlobals* kernelGlobals)
{
    globals = kernelGlobals;
    // The low four bits take the index and the fade ends, while the running and stopped bits stay:
    // index 3 on flags 0x605 gives 0x203.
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
    case 1:
        pair = 0;
        msb = true;
        break;
    case 33:
        pair = 0;
        break;
    case 4:
        pair = 1;
        msb = true;
        break;
    case 36:
        pair = 1;
        break;
    case 16:
        pair = 2;
        msb = true;
        break;
    case 48:
        pair = 2;
        break;
    default:
        return;
    }
    (msb ? controllerMsb : controllerLsb)[pair] = v;
    // Two 7-bit halves make a value from -0.5 to just below 0.5: MSB 64 with LSB 0 is 8192 / 16384
    // - 0.5 = 0. A half that has not come yet counts with its last stored byte, zero after Start.
    const double pairValue = (controllerLsb[pair] | controllerMsb[pair] << 7) / 16384.0 - 0.5;
    if (pair < 2) {
        // These pairs apply on either byte, without waiting for the other. The byte is stored even
        // while inputs are disabled, so a later value builds on it.
        if (PerformanceInputsEnabled())
            ApplyPerformanceInput(pair == 0 ? kModulation : kFoot, pairValue);
        return;
    }
    // The CC 16/48 pair applies once both halves are there, in either order.
    const uint8_t bit = msb ? 2 : 4;
    const uint8_t other = msb ? 4 : 2;
    // A repeated half just replaces its stored byte: CC 16, CC 16, CC 48 applies once, with the
    // second CC 16 value. Both marks then drop, so the next step needs a full pair again.
    if (halfReceived & other) {
        halfReceived &= static_cast<uint8_t>(~(2 | 4));
        ApplyPerformanceInput(kPairStep, pairValue);
    } else {
        halfReceived |= bit;
    }
}

} // namespace Norvane

#include "ModuleTypes.h"
#include "ProgramImage.h"
#include "Wiring.h"

#include <algorithm>
#include <cstring>

namespace Norvane {

bool Program::RefreshConnections(int32_t count)
{
    if (!programBlock || count < 0 || count > kKernelConnectionCapacity) {
        if (globals)
            globals->Fail(KernelError::IndexOutOfRange);
        return false;
    }
    auto* records = reinterpret_cast<ModuleConnection*>(programBlock + kProgramConnectionsOffset);
    // Process hands a module one starting record and its counts per input, so records that belong
    // together must lie side by side before the manager derives its lists.
    std::sort(records, records + count,
              [](const ModuleConnection& a, const ModuleConnection& b) { return a.Key() < b.Key(); });
    manager.Attach(records, count);
    KeepConnections();
    return RecountFans() == 0;
}

// The word at byte 8 of a block holds fan-in in bits 0-5 and fan-out in bits 6-11; the upper 20
// bits are left alone. A connection from slot 4 to slot 8 adds 1 to slot 8's word and 0x40 to slot
// 4's. Each field wraps from 63 to 0 without touching its neighbour.
int32_t Program::RecountFans()
{
    auto word = [](const uint8_t* block) {
        uint32_t w;
        std::memcpy(&w, block + 8, 4);
        return w;
    };
    auto setWord = [](uint8_t* block, uint32_t w) { std::memcpy(block + 8, &w, 4); };
    if (!programBlock)
        return 0;
    // Both counts start from zero, so calling this again on the same table gives the same result.
    for (uint32_t slot = 0; slot < 19; ++slot)
        setWord(SlotBlock(slot), word(SlotBlock(slot)) & ~0xFFFu);
    for (int32_t i = 0; i < manager.connectionCount; ++i) {
        const ModuleConnection& c = manager.connections[i];
        const uint32_t source = c.SourceSlot();
        if (c.destinationSlot >= 19 || source > 23) {
            if (globals)
                globals->Fail(KernelError::FanRecount);
            return -1;
        }
        uint8_t* destination = SlotBlock(c.destinationSlot);
        const uint32_t w = word(destination);
        setWord(destination, (w & ~0x3Fu) | (((w & 0x3F) + 1) & 0x3F));
        // Sources 19 to 23 are global slots with no block in the program, so just the
        // destination's fan-in is counted for them.
        if (source < 19) {
            uint8_t* from = SlotBlock(source);
            const uint32_t f = word(from);
            setWord(from, (f & ~0xFC0u) | ((((f >> 6) & 0x3F) + 1) & 0x3F) << 6);
        }
    }
    return 0;
}

void* Program::GetModuleAtSlot(uint32_t slot)
{
    if (slot >= static_cast<uint32_t>(manager.Catalogue().slotCount) || manager.modulePosition[slot] < 0)
        return nullptr;
    // Positions run through the voice modules first. With five voice modules, position 7 is
    // modules[2], while position 3 gives -2, a voice module, and the answer is null.
    const int index = manager.modulePosition[slot] - manager.voiceModuleCount;
    return index >= 0 && index < kModules ? modules[index] : nullptr;
}

uint8_t* Program::SlotBlock(uint32_t slot) const
{
    return programBlock && slot < 19 ? programBlock + kProgramSlotOffsets[slot] : nullptr;
}

namespace {
KernelModule* FixedAt(const Program& program, uint32_t slot)
{
    // A fixed module is recognised by its block pointer, which must be the very address of the
    // slot's block. The scan ends at the first null entry.
    for (int i = 0; i < Program::kFixed && program.fixedModules[i]; ++i)
        if (program.fixedModules[i]->block == program.SlotBlock(slot))
            return program.fixedModules[i];
    return nullptr;
}
} // namespace

int32_t Program::Start()
{
    flags &= ~kFlagFading;
    fadeGain = 1.0f;
    if (programBlock) {
        // These eight bytes are the end of slot 7's block, which starts at 496; slot 8's block
        // begins at 536.
        std::memset(programBlock + 528, 0, 8);
    }
    std::memset(modules, 0, sizeof(modules));
    std::memset(signals, 0, sizeof(signals));
    // A half pair received before the start must not be completed by a byte that comes after it.
    halfReceived = 0;
    std::memset(controllerMsb, 0, sizeof(controllerMsb));
    std::memset(controllerLsb, 0, sizeof(controllerLsb));
    if (!globals)
        return -1;
    // One bit per slot that already has a fixed module: slots 2 and 5 give 0x24.
    uint32_t fixedSlots = 0;
    for (uint32_t slot = 0; slot < 19; ++slot)
        if (FixedAt(*this, slot))
            fixedSlots |= 1u << slot;
    if (Wiring::CreateGroupModules(manager, Wiring::kProgramGroup, *globals, modules, fixedSlots) < 0) {
        globals->Fail(0x50008);
        return -1;
    }
    // Fixed modules take the positions of their slots.
    for (int i = 0; i < manager.programModuleCount; ++i) {
        const int slot = manager.moduleOrder[manager.voiceModuleCount + i];
        if (KernelModule* fixed = FixedAt(*this, static_cast<uint32_t>(slot)))
            modules[i] = fixed;
    }
    // Stop compares against this copy, so it still knows the fixed modules of this run if
    // fixedModules changes meanwhile.
    std::memcpy(fixedCopy, fixedModules, sizeof(fixedCopy));
    // Binding needs the complete module table, so it follows the placing of the fixed modules.
    if (Wiring::BindGroupSignals(manager, Wiring::kProgramGroup, nullptr, modules, nullptr, *globals, signals) < 0) {
        globals->Fail(0x50009);
        return -1;
    }
    for (int i = 0; i < manager.programModuleCount; ++i) {
        KernelModule* module = modules[i];
        if (!module)
            continue;
        module->stateWord &= ~1u;
        const int slot = manager.moduleOrder[manager.voiceModuleCount + i];
        Wiring::InitialiseModule(module, SlotBlock(static_cast<uint32_t>(slot)), 0, *globals);
    }
    OnStarted();
    if (globals->aborting)
        return -1;
    // The running flag goes up after all steps have passed; Stop does nothing without it.
    flags = (flags & ~kFlagStopped) | kFlagRunning;
    notes.Clear(static_cast<uint8_t>(ProgramIndex()));
    return 0;
}

int32_t Program::Process(uint32_t stage)
{
    const SlotCatalogue& catalogue = manager.Catalogue();
    for (int i = 0; i < manager.programModuleCount; ++i) {
        KernelModule* module = modules[i];
        if (!module) {
            if (globals)
                globals->Fail(0x8000B);
            return -1;
        }
        const int slot = manager.moduleOrder[manager.voiceModuleCount + i];
        const uint8_t* block = SlotBlock(static_cast<uint32_t>(slot));
        // Bits 1-7 of byte 12 name the stage and bit 0 is ignored, so 2 and 3 both mean stage 1.
        if (!block || ((block[12] >> 1) & 0x7F) != stage)
            continue;
        // A negative index means that the slot has no connections, and the module then gets null
        // for records, signals and counts. Otherwise one index serves both records and signals.
        const int first = manager.firstConnection[slot];
        const SlotEntry& entry = catalogue.slots[slot];
        const int32_t* counts = entry.inputs ? manager.inputConnectionCounts + entry.firstInput : nullptr;
        Wiring::ProcessModule(module, first >= 0 ? manager.connections + first : nullptr,
                              first >= 0 ? signals + first : nullptr, first >= 0 ? counts : nullptr);
    }
    if (stage == 1 && (flags & kFlagFading)) {
        float* left;
        float* right;
        GetOutputBuffers(&left, &right);
        for (int n = 0; n < kKernelBlockFrames; ++n) {
            // The gain falls by 1/128 per sample, so 32 frames take it from 1 to 0.75 and the
            // fourth block ends at 0. It runs after the stage's modules, on what they left in the
            // buffers.
            fadeGain -= 1.0f / 128.0f;
            if (left)
                left[n] *= fadeGain;
            if (right)
                right[n] *= fadeGain;
        }
    }
    if (stage == 0 && manager.modulePosition[8] >= 0) {
        const int position = manager.modulePosition[8] - manager.voiceModuleCount;
        KernelModule* module = position >= 0 && position < kModules ? modules[position] : nullptr;
        // The type is checked before the cast, as slot 8 may hold another kind of module.
        if (module && module->Type() == 47) {
            uint32_t bendWord = 0;
            if (programBlock)
                std::memcpy(&bendWord, programBlock + 512, 4);
            static_cast<PerformanceModule*>(module)->Update(programBlock, bendWord);
        }
    }
    return 0;
}

void Program::Stop(uint32_t programIndex)
{
    if (!(flags & kFlagRunning))
        return;
    // The hook runs while the modules still exist.
    OnStopping(programIndex);
    for (int i = 0; i < kModules; ++i) {
        KernelModule* module = modules[i];
        bool fixed = false;
        // Fixed modules belong to the instrument program, so they leave the table without being
        // released.
        for (int f = 0; f < kFixed && fixedCopy[f]; ++f)
            fixed = fixed || fixedCopy[f] == module;
        if (module && !fixed && globals)
            Wiring::ReleaseModuleInstance(module, *globals);
        modules[i] = nullptr;
    }
    // The table pointer is put back after Clear, so the manager keeps reading the same storage.
    ModuleConnection* storage = manager.connections;
    manager.Clear();
    manager.connections = storage;
    notes.Clear(static_cast<uint8_t>(ProgramIndex()));
    flags = (flags & ~(kFlagRunning | kFlagFading)) | kFlagStopped;
}

} // namespace Norvane
