#include "ConnectionManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace Norvane {
namespace {

// Eight 16-bit words of one wire record.
void PutRecord(std::vector<uint16_t>& words, uint8_t sourceKind, uint8_t sourceType, uint8_t sourcePort, uint8_t code,
               uint8_t destinationKind, uint8_t destinationType, uint8_t input, uint8_t order, int16_t amount)
{
    ConnectionWireRecord r;
    const uint8_t b[16] = {0,
                           sourceKind,
                           sourceType,
                           0,
                           sourcePort,
                           code,
                           1,
                           destinationKind,
                           destinationType,
                           0,
                           input,
                           order,
                           static_cast<uint8_t>(amount & 0xFF),
                           static_cast<uint8_t>((amount >> 8) & 0xFF),
                           0,
                           0};
    std::memcpy(r.bytes, b, 16);
    uint16_t w[8];
    std::memcpy(w, r.bytes, 16);
    words.insert(words.end(), w, w + 8);
}

class ConnectionTest : public ::testing::Test {
  protected:
    ConnectionTest()
    {
        manager.SetErrorSink(&error);
        manager.Attach(storage);
    }
    uint32_t error = 0;
    ModuleConnection storage[kKernelConnectionCapacity];
    ModuleConnection buffer[kKernelConnectionCapacity];
    ConnectionManager manager;
};

TEST(ModuleSlots, CatalogueResolvesTriplesAndCountsInputs)
{
    const SlotCatalogue& cat = TineSlotCatalogue();
    const struct {
        uint32_t kind, type, instance;
        int slot;
    } cases[] = {
        {1, 45, 0, 7},  {2, 45, 0, -1}, {0, 63, 0, 0},  {1, 63, 0, 10}, {2, 63, 0, 22}, {1, 93, 0, 15},
        {1, 90, 3, -1}, {1, 90, 7, -1}, {1, 28, 1, -1}, {2, 65, 0, 23}, {1, 99, 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cat.Resolve(c.kind, c.type, c.instance), c.slot) << c.kind << "/" << c.type << "/" << c.instance;
    int counters = 0;
    for (int slot = 0; slot < cat.slotCount; ++slot) {
        if (cat.slots[slot].inputs) {
            EXPECT_EQ(cat.slots[slot].firstInput, counters) << slot;
        }
        counters += cat.slots[slot].inputs;
    }
    EXPECT_EQ(counters, 52);
    EXPECT_EQ(cat.outputPorts(15).count, 3);
    EXPECT_EQ(cat.outputPorts(47).codes[4], 3);
    EXPECT_EQ(cat.outputPorts(63).count, 0);
}

TEST(ModuleSlots, WireRecordRoundTripsAndSortKeyOrdersByDestination)
{
    const ModuleConnection c = ModuleConnection::Make(1, 2, 1, 3, 20, 5, -200, 77, 2);
    EXPECT_EQ(c.Key(), (20u * 16 + 5) * 65536 + 3 * 4096 + 2 * 16 + 1);
    const ConnectionWireRecord wire = EncodeConnection(c, TineSlotCatalogue());
    EXPECT_EQ(wire.bytes[1], 1); // program kind
    EXPECT_EQ(wire.bytes[2], 28);
    EXPECT_EQ(wire.bytes[7], 2);
    EXPECT_EQ(wire.bytes[8], 46);
    ModuleConnection back;
    ASSERT_TRUE(DecodeConnection(wire, TineSlotCatalogue(), back));
    EXPECT_EQ(back.SourceSlot(), 2u);
    EXPECT_EQ(back.SourcePort(), 1u);
    EXPECT_EQ(back.OrderField(), 3u);
    EXPECT_EQ(back.Polarity(), 2u);
    EXPECT_EQ(back.destinationSlot, 20);
    EXPECT_EQ(back.destinationInput, 5);
    EXPECT_EQ(back.amount, -200);
    EXPECT_EQ(back.secondValue, 77);
    EXPECT_EQ(back.Key(), c.Key());
}

TEST_F(ConnectionTest, AddedConnectionsKeepKeyOrderWithEqualKeysInArrival)
{
    // Keys 5, 3, 5: destination slot 0 input 0, source slot 0 with port 5 and 3.
    EXPECT_EQ(manager.AddConnection(1, 0, 5, 0, 0, 0, 100, 0, 0), 0);
    EXPECT_EQ(manager.AddConnection(1, 0, 3, 0, 0, 0, 200, 0, 0), 0);
    EXPECT_EQ(manager.AddConnection(1, 0, 5, 0, 0, 0, 300, 0, 0), 2);
    ASSERT_EQ(manager.connectionCount, 3);
    EXPECT_EQ(manager.connections[0].Key(), 3u);
    EXPECT_EQ(manager.connections[1].Key(), 5u);
    EXPECT_EQ(manager.connections[1].amount, 100);
    EXPECT_EQ(manager.connections[2].amount, 300);
    EXPECT_EQ(manager.connections[2].word >> 26, 0x3Fu);
    // A searched insert of an equal key is refused.
    uint8_t position = 255;
    EXPECT_FALSE(manager.InsertConnection(position, manager.connections[0], nullptr));
    EXPECT_EQ(manager.connectionCount, 3);
}

TEST_F(ConnectionTest, ChunkedLoadAdoptsOnlyAtItsFinalChunk)
{
    manager.AddConnection(1, 2, 0, 0, 0, 1, 10, 0, 0);
    std::vector<uint16_t> first, second;
    PutRecord(first, 1, 28, 0, 1, 0, 63, 2, 3, 16256);  // slot 2 -> voice input 2
    PutRecord(first, 1, 45, 0, 1, 1, 15, 0, 0, 16256);  // slot 7 -> slot 1 input 0
    PutRecord(second, 2, 45, 0, 1, 1, 15, 1, 0, 16256); // global type 45 names no slot: dropped
    PutRecord(second, 1, 33, 1, 1, 0, 63, 0, 0, 8128);  // slot 4 -> voice input 0
    EXPECT_EQ(manager.LoadConnections(first.data(), 2, false, 0, buffer), 0);
    EXPECT_EQ(manager.connectionCount, 1);
    EXPECT_EQ(manager.pendingCount, 2);
    EXPECT_EQ(manager.connections, storage);
    EXPECT_EQ(manager.LoadConnections(second.data(), 2, true, 0, buffer), 0);
    EXPECT_EQ(manager.connections, buffer);
    ASSERT_EQ(manager.connectionCount, 3);
    EXPECT_EQ(manager.pendingCount, 0);
    for (int i = 1; i < 3; ++i)
        EXPECT_LE(manager.connections[i - 1].Key(), manager.connections[i].Key());
    // Order field 3 of a bulk load reads 0; through AddConnection it stays.
    EXPECT_EQ(manager.connections[1].OrderField(), 0u);
    const int32_t added = manager.AddConnection(1, 2, 1, 3, 0, 2, 10, 0, 0);
    ASSERT_GE(added, 0);
    EXPECT_EQ(manager.connections[added].OrderField(), 3u);
    EXPECT_EQ(manager.voiceInputConnections, 3);
    EXPECT_EQ(manager.localInputConnections, 4);
}

TEST_F(ConnectionTest, ChunkedLoadBeyondTheCapacityStopsAtEightyWithAnError)
{
    std::vector<uint16_t> words;
    for (int i = 0; i < 50; ++i)
        PutRecord(words, 1, 28, static_cast<uint8_t>(i), 1, 0, 63, static_cast<uint8_t>(i % 5), 0, 1);
    EXPECT_EQ(manager.LoadConnections(words.data(), 50, false, 0, buffer), 0);
    EXPECT_EQ(manager.LoadConnections(words.data(), 50, true, 0, buffer), -1);
    EXPECT_EQ(error, KernelError::ConnectionOverflow);
    EXPECT_EQ(manager.connectionCount, kKernelConnectionCapacity);
}

TEST_F(ConnectionTest, RebuildListsUsedModulesAndCountsInputs)
{
    // Slot 10 (program 63) -> slot 1 input 2; slot 8 (47) -> voice slot 0 input 4;
    // slot 1 (15) -> slot 20 (global 46) input 7. Slot 20 is only a destination.
    manager.AddConnection(1, 10, 0, 0, 1, 2, 16256, 0, 0);
    manager.AddConnection(3, 8, 4, 0, 0, 4, 16256, 0, 1);
    manager.AddConnection(1, 1, 2, 0, 20, 7, 16256, 0, 0);
    EXPECT_EQ(manager.voiceModuleCount, 0);
    EXPECT_EQ(manager.programModuleCount, 3);
    EXPECT_EQ(manager.globalModuleCount, 0);
    EXPECT_EQ(manager.moduleCount, 3);
    EXPECT_EQ(manager.modulePosition[20], -1);
    EXPECT_EQ(manager.firstConnection[20], 2);
    EXPECT_EQ(manager.inputConnectionCounts[39 + 7], 1);
    EXPECT_EQ(manager.inputConnectionCounts[0 + 4], 1);
    EXPECT_EQ(manager.inputConnectionCounts[5 + 2], 1);
    EXPECT_EQ(manager.firstConnection[0], 0);
    EXPECT_EQ(manager.voiceInputConnections, 1);
    EXPECT_EQ(manager.localInputConnections, 2);
    // Pools: 63 pool 0, 47 pool 1; type 15 has none and counts as a control output.
    EXPECT_EQ(manager.programPoolInstances[0], 1);
    EXPECT_EQ(manager.programPoolInstances[1], 1);
    EXPECT_EQ(manager.programControlOutputs, 1 + 1);
    EXPECT_EQ(manager.programAudioOutputs, 2);
}

TEST_F(ConnectionTest, RemapAfterRemovingTheModuleAtPositionOne)
{
    manager.AddConnection(1, 1, 0, 0, 0, 0, 1, 0, 0); // slot 1 -> voice (key 1*16)
    manager.AddConnection(1, 2, 0, 0, 0, 1, 1, 0, 0); // slot 2
    manager.AddConnection(1, 4, 0, 0, 0, 2, 1, 0, 0); // slot 4
    ASSERT_EQ(manager.modulePosition[2], 1);
    int8_t remap[32];
    EXPECT_EQ(manager.RemoveConnectionAt(1, remap), 1);
    EXPECT_EQ(remap[0], 0);
    EXPECT_EQ(remap[1], -1);
    EXPECT_EQ(remap[2], 1);
    EXPECT_EQ(manager.modulePosition[2], -1);
    EXPECT_EQ(manager.modulePosition[4], 1);
}

TEST_F(ConnectionTest, RemovesUpdatesAndSettersMatchOrRefuse)
{
    manager.AddConnection(1, 2, 1, 2, 0, 3, 100, 0, 0);
    manager.AddConnection(1, 4, 0, 0, 1, 1, 200, 0, 0);
    EXPECT_EQ(manager.UpdateConnection(2, 1, 2, 0, 3, 555, 9, 6), 0);
    EXPECT_EQ(manager.connections[0].amount, 555);
    EXPECT_EQ(manager.connections[0].Polarity(), 2u);
    EXPECT_EQ(manager.UpdateConnection(2, 1, 1, 0, 3, 1, 1, 1), -1);
    EXPECT_EQ(manager.SetPolarityAt(1, 7), 0);
    EXPECT_EQ(manager.connections[1].Polarity(), 3u);

    // Values from the ring: indexes, slots and inputs outside are refused.
    const struct {
        const char* name;
        int32_t result;
    } refused[] = {
        {"amount at 2", manager.SetAmountAt(2, 1)},
        {"polarity at -1", manager.SetPolarityAt(-1, 1)},
        {"second value at 80", manager.SetSecondValueAt(80, 1)},
        {"remove at 2", manager.RemoveConnectionAt(2, nullptr)},
        {"add from slot 24", manager.AddConnection(1, 24, 0, 0, 0, 0, 1, 0, 0)},
        {"add into slot 25", manager.AddConnection(1, 1, 0, 0, 25, 0, 1, 0, 0)},
        {"add into input 5 of slot 0", manager.AddConnection(1, 1, 0, 0, 0, 5, 1, 0, 0)},
        {"add into slot 7 without inputs", manager.AddConnection(1, 1, 0, 0, 7, 0, 1, 0, 0)},
    };
    for (const auto& r : refused)
        EXPECT_EQ(r.result, -1) << r.name;
    EXPECT_EQ(error, KernelError::IndexOutOfRange);
    EXPECT_EQ(manager.connectionCount, 2);

    EXPECT_EQ(manager.RemoveConnection(4, 0, 0, 1, 1), 1);
    EXPECT_EQ(manager.RemoveConnection(4, 0, 0, 1, 1), -1);
    EXPECT_EQ(manager.connectionCount, 1);

    while (manager.connectionCount < kKernelConnectionCapacity)
        manager.AddConnection(1, 2, 0, 0, 0, static_cast<uint32_t>(manager.connectionCount % 5), 1, 0, 0);
    EXPECT_EQ(manager.AddConnection(1, 2, 0, 0, 0, 0, 1, 0, 0), -1);
    uint8_t position = 255;
    EXPECT_FALSE(manager.InsertConnection(position, ModuleConnection::Make(1, 3, 0, 0, 0, 0, 1, 0, 0), nullptr));
}

} // namespace
} // namespace Norvane
