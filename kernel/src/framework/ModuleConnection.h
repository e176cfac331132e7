#pragma once
// One connection of the modular patch: an output port of a source module to a
// modulation input of a destination module, with an amount (16256 = 1.0) and a
// polarity mode. In memory a record is 24 bytes and is copied whole; on the
// wire (kernel presets and kernel messages) it is the 16-byte
// ConnectionWireRecord, which names modules by (kind, type, instance).

#include "ModuleSlots.h"

#include <cstdint>

namespace Norvane {

struct ModuleConnection {
    uint32_t word = 0;
    uint8_t destinationSlot = 0;
    uint8_t destinationInput = 0;
    uint8_t filler[10] = {};
    int16_t amount = 0;
    int16_t secondValue = 0;
    uint32_t reserved = 0;

    uint32_t SignalCode() const { return word & 0x7; }
    uint32_t Flag() const { return (word >> 3) & 1; }
    uint32_t Polarity() const { return (word >> 4) & 0x3; }
    uint32_t OrderField() const { return (word >> 6) & 0xF; }
    uint32_t SourceSlot() const { return (word >> 10) & 0xFF; }
    uint32_t SourcePort() const { return (word >> 18) & 0xFF; }
    void SetPolarity(uint32_t polarity) { word = (word & ~0x30u) | (polarity & 0x3) << 4; }
    void SetOrderField(uint32_t order) { word = (word & ~0x3C0u) | (order & 0xF) << 6; }

    // Connections into one module are adjacent in key order, grouped by input.
    uint32_t Key() const
    {
        return (static_cast<uint32_t>(destinationSlot) * 16 + destinationInput) * 65536 + OrderField() * 4096 +
               SourceSlot() * 16 + SourcePort();
    }

    static ModuleConnection Make(uint32_t signalCode, uint32_t sourceSlot, uint32_t sourcePort, uint32_t order,
                                 uint32_t destinationSlot, uint32_t destinationInput, int16_t amount,
                                 int16_t secondValue, uint32_t polarity);
};
static_assert(sizeof(ModuleConnection) == 24);

struct ConnectionWireRecord {
    uint8_t bytes[16] = {};
};
static_assert(sizeof(ConnectionWireRecord) == 16);

// Resolves both ends through the catalogue; false when either names no slot,
// or the destination input is not one of the slot's inputs.
bool DecodeConnection(const ConnectionWireRecord& record, const SlotCatalogue& catalogue, ModuleConnection& out);
// The eight 16-bit words of the wire form, instance 0 on both ends.
ConnectionWireRecord EncodeConnection(const ModuleConnection& connection, const SlotCatalogue& catalogue);

} // namespace Norvane

namespace Norvane {

// A connection change as the three words that follow message 95: the
// connection word, destination slot and input with the amount, the second
// value with the change's argument.
inline void PackConnectionChange(const ModuleConnection& c, uint16_t argument, uint32_t out[3])
{
    out[0] = c.word;
    out[1] = c.destinationSlot | static_cast<uint32_t>(c.destinationInput) << 8 |
             static_cast<uint32_t>(static_cast<uint16_t>(c.amount)) << 16;
    out[2] = static_cast<uint16_t>(c.secondValue) | static_cast<uint32_t>(argument) << 16;
}

inline ModuleConnection UnpackConnectionChange(const uint32_t in[3], uint16_t* argument)
{
    ModuleConnection c;
    c.word = in[0];
    c.destinationSlot = static_cast<uint8_t>(in[1] & 0xFF);
    c.destinationInput = static_cast<uint8_t>((in[1] >> 8) & 0xFF);
    c.amount = static_cast<int16_t>(in[1] >> 16);
    c.secondValue = static_cast<int16_t>(in[2] & 0xFFFF);
    if (argument)
        *argument = static_cast<uint16_t>(in[2] >> 16);
    return c;
}

} // namespace Norvane
