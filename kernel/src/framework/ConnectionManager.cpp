/*
 * Keeps a table of module connections, sorted by key, in storage that the caller provides, and
 * derives from it the order of the source modules, the first connection of each destination slot
 * and several totals. LoadConnections fills the table from wire records, possibly over several
 * calls, while the insert, add and remove methods edit it in place. Each of these ends in Rebuild
 * once the set of connections has changed, because the derived tables are computed from scratch.
 * Changes to amount, second value or polarity skip that step. The SlotCatalogue decides which
 * slots and inputs are valid and must outlive the manager.
 */
#include "ConnectionManager.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace Norvane {

ConnectionManager::ConnectionManager(const SlotCatalogue& catalogue) : mCatalogue(&catalogue)
{
    Clear();
}

// The storage is borrowed, not copied, and has to stay alive while attached. Later inserts shift
// records inside it, so it needs room for kKernelConnectionCapacity records, not just count. The
// records are not sorted here; they must already be in ascending key order.
void ConnectionManager::Attach(ModuleConnection* storage, int32_t count)
{
    connections = storage;
    connectionCount = count;
    pendingCount = 0;
    Rebuild(nullptr);
}

void ConnectionManager::Clear()
{
    connectionCount = 0;
    pendingCount = 0;
    moduleCount = voiceModuleCount = programModuleCount = globalModuleCount = 0;
    voiceInputConnections = localInputConnections = 0;
    // Filling every byte with 0xFF makes each int8_t entry -1, the mark for "none" in these three
    // tables.
    std::memset(firstConnection, -1, sizeof(firstConnection));
    std::memset(moduleOrder, -1, sizeof(moduleOrder));
    std::memset(modulePosition, -1, sizeof(modulePosition));
    std::memset(inputConnectionCounts, 0, sizeof(inputConnectionCounts));
    remap = nullptr;
    previousVoiceModuleCount = 0;
    voiceAudioOutputs = voiceControlOutputs = programAudioOutputs = programControlOutputs = 0;
    std::fill(std::begin(voicePoolInstances), std::end(voicePoolInstances), 0);
    std::fill(std::begin(programPoolInstances), std::end(programPoolInstances), 0);
}

// The source port is not checked, so Rebuild has to cope with any port number.
bool ConnectionManager::ValidConnection(const ModuleConnection& c) const
{
    return mCatalogue->ValidSlot(static_cast<int>(c.SourceSlot())) &&
           mCatalogue->ValidInput(c.destinationSlot, c.destinationInput);
}

// Chunks accumulate in buffer at pendingCount, so all calls of one load must pass the same buffer.
// Only the call with final set makes it the live table. An overflow gives -1, yet a final call
// still installs the records that fitted.
int32_t ConnectionManager::LoadConnections(const uint16_t* data, int32_t recordCount, bool final, int32_t wordOffset,
                                           ModuleConnection* buffer)
{
    int32_t result = 0;
    // wordOffset counts 16-bit words and a record spans eight of them, so an offset of 16 starts
    // at the third record.
    const uint16_t* cursor = data + wordOffset;
    for (int32_t i = 0; i < recordCount; ++i, cursor += 8) {
        ConnectionWireRecord record;
        std::memcpy(record.bytes, cursor, sizeof(record.bytes));
        ModuleConnection decoded;
        // A record that does not decode is dropped without an error and takes no place in the
        // buffer.
        if (!DecodeConnection(record, *mCatalogue, decoded))
            continue;
        if (pendingCount >= kKernelConnectionCapacity) {
            Fail(KernelError::ConnectionOverflow);
            result = -1;
            break;
        }
        buffer[pendingCount++] = decoded;
    }
    if (!final)
        return result;

    connections = buffer;
    connectionCount = pendingCount;
    pendingCount = 0;
    for (int32_t i = 0; i < connectionCount; ++i) {
        const uint32_t order = connections[i].OrderField();
        // Orders 1 to 5 collapse to 0, so a record that arrived with order 3 is later matched only
        // with order 0, while 6 is kept. This comes before the sort, so the keys compared are
        // those of the final records.
        if (order >= 1 && order <= 5)
            connections[i].SetOrderField(0);
    }
    // Equal keys are kept, and their order among themselves is unspecified because std::sort is
    // not stable.
    std::sort(connections, connections + connectionCount,
              [](const ModuleConnection& a, const ModuleConnection& b) { return a.Key() < b.Key(); });
    const int32_t rebuilt = Rebuild(nullptr);
    return result < 0 ? result : rebuilt;
}

// Only slots that are the source of a valid connection get a position; a slot that is merely a
// destination keeps -1. Invalid records stay in the table but count nowhere. A non-null remapOut
// needs kKernelMaxSlots entries.
int32_t ConnectionManager::Rebuild(int8_t* remapOut)
{
    const SlotCatalogue& cat = *mCatalogue;
    int8_t previousPosition[kKernelMaxSlots];
    // The old positions and voice count are saved before they are reset, since the remap below
    // needs both the old and the new order.
    std::memcpy(previousPosition, modulePosition, sizeof(previousPosition));
    previousVoiceModuleCount = voiceModuleCount;
    // This keeps the caller's pointer, not a copy, so the array must outlive its use through
    // remap.
    remap = remapOut;

    moduleCount = voiceModuleCount = programModuleCount = globalModuleCount = 0;
    voiceAudioOutputs = voiceControlOutputs = programAudioOutputs = programControlOutputs = 0;
    std::fill(std::begin(voicePoolInstances), std::end(voicePoolInstances), 0);
    std::fill(std::begin(programPoolInstances), std::end(programPoolInstances), 0);

    uint32_t audioPortsUsed[kKernelMaxSlots] = {};
    uint32_t controlPortsUsed[kKernelMaxSlots] = {};
    bool listed[kKernelMaxSlots] = {};
    int8_t lists[3][kKernelMaxSlots];
    int counts[3] = {0, 0, 0};
    int voiceDestinations = 0;
    int programDestinations = 0;

    for (int32_t i = 0; i < connectionCount; ++i) {
        const ModuleConnection& c = connections[i];
        const uint32_t source = c.SourceSlot();
        if (!ValidConnection(c))
            continue;
        const SlotKind destinationKind = cat.slots[c.destinationSlot].kind;
        if (destinationKind == SlotKind::Voice)
            ++voiceDestinations;
        else if (destinationKind == SlotKind::Program)
            ++programDestinations;
        // Each port is one bit, so two connections from port 3 count as one output. Ports from 32
        // up give no bit, because shifting a 32-bit value that far is undefined.
        const uint32_t portBit = c.SourcePort() < 32 ? 1u << c.SourcePort() : 0;
        if (IsAudioSignalCode(c.SignalCode()))
            audioPortsUsed[source] |= portBit;
        else
            controlPortsUsed[source] |= portBit;
        // A source is listed once, at its first connection, so table order decides the order
        // within a kind. The kind's number is the index into lists and must be 0 to 2.
        if (!listed[source]) {
            listed[source] = true;
            const int kind = static_cast<int>(cat.slots[source].kind);
            lists[kind][counts[kind]++] = static_cast<int8_t>(source);
        }
    }

    std::memset(moduleOrder, -1, sizeof(moduleOrder));
    std::memset(modulePosition, -1, sizeof(modulePosition));
    int position = 0;
    // Voice modules come first, then program modules, then global ones. With voice slots 5 and 2
    // and program slot 8, moduleOrder starts 5, 2, 8 and modulePosition[8] is 2.
    for (int kind = 0; kind < 3; ++kind)
        for (int i = 0; i < counts[kind]; ++i) {
            moduleOrder[position] = lists[kind][i];
            modulePosition[lists[kind][i]] = static_cast<int8_t>(position);
            ++position;
        }

    for (int kind = 0; kind < 2; ++kind)
        for (int i = 0; i < counts[kind]; ++i) {
            const int pool = cat.poolOfType ? cat.poolOfType(cat.slots[lists[kind][i]].type) : -1;
            int16_t* instances = kind == 0 ? voicePoolInstances : programPoolInstances;
            int16_t& controls = kind == 0 ? voiceControlOutputs : programControlOutputs;
            // A module outside pools 0 to 2 adds one to the control outputs, on top of the control
            // ports counted below. A voice module without a pool that uses two control ports thus
            // adds three.
            if (pool >= 0 && pool < 3)
                ++instances[pool];
            else
                ++controls;
        }
    for (int slot = 0; slot < cat.slotCount; ++slot) {
        const int audio = BitCount(audioPortsUsed[slot]);
        const int control = BitCount(controlPortsUsed[slot]);
        if (cat.slots[slot].kind == SlotKind::Voice) {
            voiceAudioOutputs = static_cast<int16_t>(voiceAudioOutputs + audio);
            voiceControlOutputs = static_cast<int16_t>(voiceControlOutputs + control);
        } else if (cat.slots[slot].kind == SlotKind::Program) {
            programAudioOutputs = static_cast<int16_t>(programAudioOutputs + audio);
            programControlOutputs = static_cast<int16_t>(programControlOutputs + control);
        }
    }

    // The remap leads from old position to new, with -1 for modules that are gone. If the order
    // was slots 4, 7, 9 and slot 4 stops being a source, the new order is 7, 9 and remapOut starts
    // -1, 0, 1. New modules have no old position and do not appear in it.
    if (remapOut) {
        std::memset(remapOut, -1, kKernelMaxSlots);
        for (int i = 0; i < position; ++i) {
            const int8_t old = previousPosition[moduleOrder[i]];
            if (old >= 0)
                remapOut[old] = static_cast<int8_t>(i);
        }
    }

    voiceModuleCount = static_cast<int8_t>(counts[0]);
    programModuleCount = static_cast<int8_t>(counts[1]);
    globalModuleCount = static_cast<int8_t>(counts[2]);
    moduleCount = static_cast<int8_t>(counts[0] + counts[1] + counts[2]);
    voiceInputConnections = static_cast<int8_t>(voiceDestinations);
    localInputConnections = static_cast<int8_t>(voiceDestinations + programDestinations);

    std::memset(firstConnection, -1, sizeof(firstConnection));
    std::memset(inputConnectionCounts, 0, sizeof(inputConnectionCounts));
    int previousDestination = -1;
    for (int32_t i = 0; i < connectionCount; ++i) {
        const ModuleConnection& c = connections[i];
        if (!ValidConnection(c))
            continue;
        // This relies on the sort keeping connections of one destination slot together. If they
        // were split, a later run would overwrite the first index.
        if (c.destinationSlot != previousDestination) {
            firstConnection[c.destinationSlot] = static_cast<int8_t>(i);
            previousDestination = c.destinationSlot;
        }
        ++inputConnectionCounts[cat.CounterIndex(c.destinationSlot, c.destinationInput)];
    }
    return 0;
}

// Returns the insert index, -1 when the table is full or -2 when the key exists. With keys 10, 20,
// 30, key 25 gives 2, key 20 gives -2 and key 40 gives 3. The early exit at a larger key needs the
// table sorted.
int32_t ConnectionManager::SearchPosition(uint32_t key) const
{
    if (connectionCount >= kKernelConnectionCapacity)
        return -1;
    for (int32_t i = 0; i < connectionCount; ++i) {
        const uint32_t k = connections[i].Key();
        if (k == key)
            return -2;
        if (k > key)
            return i;
    }
    return connectionCount;
}

bool ConnectionManager::InsertConnection(uint8_t& position, const ModuleConnection& connection, int8_t* remapOut)
{
    if (!connections || !ValidConnection(connection)) {
        Fail(KernelError::IndexOutOfRange);
        return false;
    }
    // 255 asks for a search, and the index found is written back to the caller. A full table or a
    // duplicate key then returns false without raising an error.
    if (position == 255) {
        const int32_t found = SearchPosition(connection.Key());
        if (found < 0)
            return false;
        // An explicit position is checked for range only, so the caller must choose one that keeps
        // the keys ascending.
        position = static_cast<uint8_t>(found);
    } else if (position > connectionCount || connectionCount >= kKernelConnectionCapacity) {
        Fail(KernelError::IndexOutOfRange);
        return false;
    }
    std::memmove(connections + position + 1, connections + position,
                 sizeof(ModuleConnection) * static_cast<size_t>(connectionCount - position));
    connections[position] = connection;
    ++connectionCount;
    Rebuild(remapOut);
    return true;
}

int32_t ConnectionManager::AddConnection(uint32_t signalCode, uint32_t sourceSlot, uint32_t sourcePort, uint32_t order,
                                         uint32_t destinationSlot, uint32_t destinationInput, int16_t amount,
                                         int16_t secondValue, uint32_t polarity)
{
    if (!connections || connectionCount >= kKernelConnectionCapacity)
        return -1;
    if (!mCatalogue->ValidSlot(static_cast<int>(sourceSlot)) ||
        !mCatalogue->ValidInput(static_cast<int>(destinationSlot), static_cast<int>(destinationInput))) {
        Fail(KernelError::IndexOutOfRange);
        return -1;
    }
    const ModuleConnection c = ModuleConnection::Make(signalCode, sourceSlot, sourcePort, order, destinationSlot,
                                                      destinationInput, amount, secondValue, polarity);
    const uint32_t key = c.Key();
    int32_t index = connectionCount;
    // Only a strictly larger key stops the scan, so a duplicate is accepted and goes after its
    // equals: adding 20 to 10, 20, 30 gives index 2.
    for (int32_t i = 0; i < connectionCount; ++i)
        if (connections[i].Key() > key) {
            index = i;
            break;
        }
    std::memmove(connections + index + 1, connections + index,
                 sizeof(ModuleConnection) * static_cast<size_t>(connectionCount - index));
    connections[index] = c;
    ++connectionCount;
    Rebuild(nullptr);
    return index;
}

// Later connections move down by one, so indices held by the caller beyond this one become stale.
// Removing the last record moves zero bytes.
int32_t ConnectionManager::RemoveConnectionAt(int32_t index, int8_t* remapOut)
{
    if (index < 0 || index >= connectionCount) {
        Fail(KernelError::IndexOutOfRange);
        return -1;
    }
    std::memmove(connections + index, connections + index + 1,
                 sizeof(ModuleConnection) * static_cast<size_t>(connectionCount - index - 1));
    --connectionCount;
    Rebuild(remapOut);
    return index;
}

int32_t ConnectionManager::Match(uint32_t sourceSlot, uint32_t sourcePort, uint32_t order, uint32_t destinationSlot,
                                 uint32_t destinationInput) const
{
    // Packs slot, port and order into one number: slot 2, port 3, order 1 gives 512 + 48 + 1 =
    // 561. The packing is unique only while port, order and input stay below 16. The signal code
    // is not compared, and the first match wins.
    const uint32_t source = sourceSlot * 256 + sourcePort * 16 + order;
    const uint32_t destination = destinationSlot * 16 + destinationInput;
    for (int32_t i = 0; i < connectionCount; ++i) {
        const ModuleConnection& c = connections[i];
        if (c.SourceSlot() * 256 + c.SourcePort() * 16 + c.OrderField() == source &&
            static_cast<uint32_t>(c.destinationSlot) * 16 + c.destinationInput == destination)
            return i;
    }
    return -1;
}

int32_t ConnectionManager::RemoveConnection(uint32_t sourceSlot, uint32_t sourcePort, uint32_t order,
                                            uint32_t destinationSlot, uint32_t destinationInput)
{
    const int32_t index = Match(sourceSlot, sourcePort, order, destinationSlot, destinationInput);
    if (index < 0)
        return -1;
    std::memmove(connections + index, connections + index + 1,
                 sizeof(ModuleConnection) * static_cast<size_t>(connectionCount - index - 1));
    --connectionCount;
    Rebuild(nullptr);
    return index;
}

int32_t ConnectionManager::UpdateConnection(uint32_t sourceSlot, uint32_t sourcePort, uint32_t order,
                                            uint32_t destinationSlot, uint32_t destinationInput, int16_t amount,
                                            int16_t secondValue, uint32_t polarity)
{
    const int32_t index = Match(sourceSlot, sourcePort, order, destinationSlot, destinationInput);
    if (index < 0)
        return -1;
    // Rebuild reads none of these three fields, so the derived tables stay valid without another
    // pass.
    connections[index].amount = amount;
    connections[index].secondValue = secondValue;
    connections[index].SetPolarity(polarity);
    return index;
}

// The index is a place in the sorted table, valid only until the next insert or removal. Success
// returns 0, not the index as UpdateConnection does.
int32_t ConnectionManager::SetAmountAt(int32_t index, int16_t amount)
{
    if (index < 0 || index >= connectionCount) {
        Fail(KernelError::IndexOutOfRange);
        return -1;
    }
    connections[index].amount = amount;
    return 0;
}

int32_t ConnectionManager::SetPolarityAt(int32_t index, uint32_t polarity)
{
    if (index < 0 || index >= connectionCount) {
        Fail(KernelError::IndexOutOfRange);
        return -1;
    }
    connections[index].SetPolarity(polarity);
    return 0;
}

int32_t ConnectionManager::SetSecondValueAt(int32_t index, int16_t value)
{
    if (index < 0 || index >= connectionCount) {
        Fail(KernelError::IndexOutOfRange);
        return -1;
    }
    connections[index].secondValue = value;
    return 0;
}

} // namespace Norvane
