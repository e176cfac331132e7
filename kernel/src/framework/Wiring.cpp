/*
 * Moves module instances between their pools and a running group, choosing the concrete class by
 * type number. CreateGroupModules builds the instances and gives their ports starting values;
 * BindGroupSignals then replaces those values with pool items for the ports that connections use.
 * Initialising and processing work on the built modules, and ReleaseModuleInstance hands back
 * memory, signal items and the instance. PortArray is the shared way to a module's ports, so its
 * counts must match the arrays in the module classes.
 */
#include "Wiring.h"

#include "KernelGlobals.h"
#include "ModulePools.h"
#include "SharedBuffer.h"

#include <new>

namespace Norvane::Wiring {

namespace {

// Codes given to KernelGlobals::Fail by BindGroupSignals, which returns -1, -2 and -3 for them in
// this order.
constexpr uint32_t kMissingSource = 0x4D000C;
constexpr uint32_t kNoAudioItem = 0x4D0050;
constexpr uint32_t kNoControlItem = 0x4D0051;

// The one shared control item that stands for an unconnected port. The cast only lets it sit in a
// port array beside pool items; BindGroupSignals compares against its address to see that a port
// has no item of its own yet.
SignalItem* DefaultItem()
{
    return const_cast<SignalItem*>(&DefaultControlItem());
}

// Gives audio ports null and other ports the shared default item. A port beyond the catalogue's
// output shapes also gets the default. BindGroupSignals relies on these two values to tell an
// unbound port from a bound one.
void ResetPorts(KernelModule* module)
{
    uint32_t count = 0;
    SignalItem** ports = PortArray(module, &count);
    const uint8_t type = static_cast<uint8_t>(module->Type());
    const ModuleOutputPorts shapes = TineSlotCatalogue().outputPorts(type);
    for (uint32_t p = 0; p < count; ++p)
        ports[p] = p < shapes.count && IsAudioSignalCode(shapes.codes[p]) ? nullptr : DefaultItem();
}

} // namespace

// Sets the count to 0 before anything else, so callers can loop over the ports or compare an index
// with the count without first testing for a null module or a type that has no ports here.
SignalItem** PortArray(KernelModule* module, uint32_t* count)
{
    *count = 0;
    if (!module)
        return nullptr;
    switch (module->Type()) {
    case 15:
        *count = 3;
        return static_cast<FrequencyShifter*>(module)->ports;
    case 47:
        *count = 5;
        return static_cast<PerformanceModule*>(module)->ports;
    case 29:
        *count = 2;
        return static_cast<TimedChannels*>(module)->ports;
    case 28:
        *count = 2;
        return static_cast<PlateReverbLines*>(module)->ports;
    case 37:
        *count = 2;
        return static_cast<ClearedStateModule*>(module)->ports;
    default:
        return nullptr;
    }
}

SignalItem* PortItem(KernelModule* module, uint32_t port)
{
    uint32_t count = 0;
    SignalItem** ports = PortArray(module, &count);
    return port < count ? ports[port] : nullptr;
}

// Walks the group's part of moduleOrder, where the voice modules come first and the program
// modules follow. With 12 voice modules, the program group starts at entry 12, yet its first
// module still goes to out[0]. A failure returns at once and leaves the instances already taken in
// out.
int32_t CreateGroupModules(const ConnectionManager& manager, Group group, KernelGlobals& globals, KernelModule** out,
                           uint32_t fixedSlots)
{
    const int begin = group == kVoiceGroup ? 0 : manager.voiceModuleCount;
    const int count = group == kVoiceGroup ? manager.voiceModuleCount : manager.programModuleCount;
    const SlotCatalogue& catalogue = manager.Catalogue();
    for (int i = 0; i < count; ++i) {
        const int slot = manager.moduleOrder[begin + i];
        // A skipped slot still uses up its position: out[i] is not written, and later modules do
        // not move down.
        if (fixedSlots & (1u << slot))
            continue;
        const uint32_t type = catalogue.slots[slot].type;
        ModuleInstancePool* pool = globals.instancePools ? globals.instancePools->ForType(type) : nullptr;
        void* memory = pool ? pool->Allocate() : nullptr;
        if (!memory) {
            globals.Fail(0);
            return -1;
        }
        // The pool supplies raw memory, so the object is constructed in place.
        KernelModule* module;
        switch (type) {
        case 47:
            module = new (memory) PerformanceModule();
            break;
        case 29:
            module = new (memory) TimedChannels();
            break;
        default:
            module = new (memory) KernelModule();
            break;
        }
        // Type 47 gives 0x102F0000: the type from bit 16 up, and bit 28 set until
        // ReleaseModuleInstance rewrites the word. It must be set before ResetPorts, which looks
        // the ports up by type.
        module->typeWord = type << 16 | 1u << 28;
        module->owner = &globals;
        ResetPorts(module);
        out[i] = module;
    }
    return 0;
}

// Resolves each connection to its source module and port, allocating a signal item the first time
// a port is used. Later connections from that port find the item in place and share it.
// Connections that are skipped leave out[i] unwritten, while a port the module does not have
// writes null and is no failure. An error stops the loop and keeps the bindings made so far.
int32_t BindGroupSignals(const ConnectionManager& manager, Group group, KernelModule* const* voiceModules,
                         KernelModule* const* programModules, KernelModule* const* globalModules,
                         KernelGlobals& globals, SignalItem** out)
{
    const SlotCatalogue& catalogue = manager.Catalogue();
    for (int32_t i = 0; i < manager.connectionCount; ++i) {
        const ModuleConnection& c = manager.connections[i];
        const uint32_t source = c.SourceSlot();
        if (!catalogue.ValidSlot(static_cast<int>(source)))
            continue;
        // A negative position means the source module is not in use, so there is nothing to bind.
        const int p = manager.modulePosition[source];
        if (p < 0)
            continue;
        const SlotKind kind = catalogue.slots[source].kind;
        if (group == kVoiceGroup && kind != SlotKind::Voice)
            continue;
        // A group binds the sources it has modules for: a program starting has
        // no voice modules, whose signals each voice binds when it starts.
        KernelModule* const* modules = kind == SlotKind::Voice     ? voiceModules
                                       : kind == SlotKind::Program ? programModules
                                                                   : globalModules;
        if (!modules)
            continue;
        // Positions count through voice modules and then program modules, so the program array
        // needs the voice count taken off: with 12 voice modules, position 14 is
        // programModules[2]. Global modules are found by slot instead.
        KernelModule* module = kind == SlotKind::Voice     ? modules[p]
                               : kind == SlotKind::Program ? modules[p - manager.voiceModuleCount]
                                                           : modules[source];
        if (!module) {
            globals.Fail(kMissingSource);
            return -1;
        }
        uint32_t count = 0;
        SignalItem** ports = PortArray(module, &count);
        SignalItem* item = nullptr;
        if (ports && c.SourcePort() < count) {
            // A reference to the module's own array element, so an item allocated below stays in
            // the port for the next connection and for release.
            SignalItem*& port = ports[c.SourcePort()];
            if (!IsAudioSignalCode(c.SignalCode())) {
                if (port == DefaultItem() || !port) {
                    port = globals.signalPool ? globals.signalPool->AllocateControlItem() : nullptr;
                    if (!port) {
                        // Puts the default back so that a control port is not left null after a
                        // failed allocation.
                        port = DefaultItem();
                        globals.Fail(kNoControlItem);
                        return -3;
                    }
                }
            } else if (!port) {
                port = globals.signalPool ? globals.signalPool->AllocateAudioItem() : nullptr;
                if (!port) {
                    globals.Fail(kNoAudioItem);
                    return -2;
                }
            }
            item = port;
        }
        // Only the group that owns the source adds a reference. A program binding a global source
        // uses the item without counting itself. The comparison needs SlotKind to number voice and
        // program as Group does.
        if (item && static_cast<int>(kind) == static_cast<int>(group))
            item->AddReference();
        out[i] = item;
    }
    return 0;
}

void InitialiseModule(KernelModule* module, uint8_t* parameterBlock, uint32_t row, KernelGlobals& globals)
{
    if (!module)
        return;
    // A variant that sets the module up itself answers true, and the generic set-up by type is
    // then left out.
    if (KernelVariant::SetUpModule(module, module->Type()))
        return;
    switch (module->Type()) {
    case 15:
        static_cast<FrequencyShifter*>(module)->Initialise(parameterBlock, row, &globals);
        break;
    case 47:
        static_cast<PerformanceModule*>(module)->Initialise(parameterBlock, row, &globals);
        break;
    case 29:
        // Without the shared buffer this type stays uninitialised and no error is raised; type 28
        // does the same without delay memory.
        if (globals.sharedBuffer)
            static_cast<TimedChannels*>(module)->Initialise(parameterBlock, row, &globals, *globals.sharedBuffer);
        break;
    case 28:
        if (globals.delayMemory)
            static_cast<PlateReverbLines*>(module)->Initialise(parameterBlock, row, &globals, *globals.delayMemory);
        break;
    case 37:
        static_cast<ClearedStateModule*>(module)->Initialise(parameterBlock, row, &globals);
        break;
    default:
        module->InitialiseCommon(module->Type(), parameterBlock, row, &globals);
        break;
    }
}

// The module must not be null. Types 15 and 29 return straight after their own processing, while
// type 47 and the types with no case go on to EndProcessing.
void ProcessModule(KernelModule* module, const ModuleConnection* first, const SignalItem* const* signals,
                   const int32_t* counts)
{
    switch (module->Type()) {
    case 15:
        static_cast<FrequencyShifter*>(module)->Process(first, signals, counts);
        return;
    case 29:
        static_cast<TimedChannels*>(module)->Process(counts);
        return;
    case 47:
        static_cast<PerformanceModule*>(module)->Return(PerformanceModule::kStep, 0.0f);
        break;
    default:
        break;
    }
    module->EndProcessing();
}

void ReleaseModuleInstance(KernelModule* module, KernelGlobals& globals)
{
    if (!module)
        return;
    const uint32_t type = module->Type();
    // Memory held outside the instance goes back first, while the module's fields still describe
    // it.
    if (type == 29 && globals.sharedBuffer)
        static_cast<TimedChannels*>(module)->Release(*globals.sharedBuffer);
    if (type == 28 && globals.delayMemory)
        static_cast<PlateReverbLines*>(module)->Release(*globals.delayMemory);
    if (type == 49)
        for (SignalItem*& item : static_cast<SignalPairModule*>(module)->signals) {
            // Items that did not come from the pool are only dropped. This loop also runs during
            // an abort, unlike the port release below.
            if (item && item->FromPool() && globals.signalPool)
                globals.signalPool->Release(item);
            item = nullptr;
        }
    // During an abort the port items and the instance itself stay where they are.
    if (!globals.aborting) {
        uint32_t count = 0;
        SignalItem** ports = PortArray(module, &count);
        for (uint32_t p = 0; p < count; ++p)
            if (ports[p] && ports[p]->FromPool() && globals.signalPool)
                globals.signalPool->Release(ports[p]);
        module->stateWord = 0;
        module->typeWord = type << 16;
        // Removes the pointers to items just released, so the instance does not carry them into
        // the pool. The type word has to be valid by now, since the port lookup depends on it.
        ResetPorts(module);
        if (globals.instancePools)
            if (ModuleInstancePool* pool = globals.instancePools->ForType(type))
                pool->Release(module);
    }
}

} // namespace Norvane::Wiring
