/*
 * Converts connections between the packed in-memory word and the 16-byte wire record, using a slot
 * catalogue to trade slot numbers for module names. Decoding fails unless both ends resolve to
 * slots. Encoding writes instance 0, so decoding the result gives back the same slots only where a
 * kind and type pair occurs once in the catalogue.
 */
#include "ModuleConnection.h"

#include <cstring>

namespace Norvane {

ModuleConnection ModuleConnection::Make(uint32_t signalCode, uint32_t sourceSlot, uint32_t sourcePort, uint32_t order,
                                        uint32_t destinationSlot, uint32_t destinationInput, int16_t amount,
                                        int16_t secondValue, uint32_t polarity)
{
    // A connection added field by field has the unused top bits set.
    ModuleConnection c;
    // Bit 3, the flag, stays 0. Source slot 8, port 1, with code, order and polarity 0 gives
    // 0x2000 | 0x40000 | 0xFC000000 = 0xFC042000.
    c.word = (signalCode & 0x7) | (polarity & 0x3) << 4 | (order & 0xF) << 6 | (sourceSlot & 0xFF) << 10 |
             (sourcePort & 0xFF) << 18 | 0xFC000000u;
    c.destinationSlot = static_cast<uint8_t>(destinationSlot);
    c.destinationInput = static_cast<uint8_t>(destinationInput);
    std::memset(c.filler, 0xFF, sizeof(c.filler));
    c.amount = amount;
    c.secondValue = secondValue;
    return c;
}

bool DecodeConnection(const ConnectionWireRecord& record, const SlotCatalogue& catalogue, ModuleConnection& out)
{
    const uint8_t* b = record.bytes;
    const int source = catalogue.Resolve(b[1], b[2], b[3]);
    const int destination = catalogue.Resolve(b[7], b[8], b[9]);
    // All checks precede the write to out, so a refused record leaves the caller's connection
    // unchanged.
    if (source < 0 || destination < 0 || !catalogue.ValidInput(destination, b[10]))
        return false;
    // Unlike in Make, the top six bits and the filler stay 0 here, so the same connection built
    // both ways differs byte by byte.
    ModuleConnection c;
    c.word = (b[5] & 0x7u) | (b[0] & 1u) << 3 | (b[6] & 0x3u) << 4 | (b[11] & 0xFu) << 6 |
             static_cast<uint32_t>(source) << 10 | static_cast<uint32_t>(b[4]) << 18;
    c.destinationSlot = static_cast<uint8_t>(destination);
    c.destinationInput = b[10];
    // Low byte first: 0x80, 0x3F gives 0x3F80 = 16256, an amount of 1.0.
    c.amount = static_cast<int16_t>(b[12] | b[13] << 8);
    c.secondValue = static_cast<int16_t>(b[14] | b[15] << 8);
    out = c;
    return true;
}

ConnectionWireRecord EncodeConnection(const ModuleConnection& c, const SlotCatalogue& catalogue)
{
    ConnectionWireRecord r;
    uint8_t* b = r.bytes;
    const uint32_t source = c.SourceSlot();
    const uint32_t destination = c.destinationSlot;
    // An end that fails this test is written as kind and type 0xFF, and slots is not indexed with
    // it.
    const bool sourceValid = catalogue.ValidSlot(static_cast<int>(source));
    const bool destinationValid = catalogue.ValidSlot(static_cast<int>(destination));
    b[0] = static_cast<uint8_t>(c.Flag());
    b[1] = sourceValid ? static_cast<uint8_t>(catalogue.slots[source].kind) : 0xFF;
    b[2] = sourceValid ? catalogue.slots[source].type : 0xFF;
    b[3] = 0;
    b[4] = static_cast<uint8_t>(c.SourcePort());
    b[5] = static_cast<uint8_t>(c.SignalCode());
    b[6] = static_cast<uint8_t>(c.Polarity());
    b[7] = destinationValid ? static_cast<uint8_t>(catalogue.slots[destination].kind) : 0xFF;
    b[8] = destinationValid ? catalogue.slots[destination].type : 0xFF;
    b[9] = 0;
    b[10] = c.destinationInput;
    b[11] = static_cast<uint8_t>(c.OrderField());
    b[12] = static_cast<uint8_t>(c.amount & 0xFF);
    b[13] = static_cast<uint8_t>((c.amount >> 8) & 0xFF);
    b[14] = static_cast<uint8_t>(c.secondValue & 0xFF);
    b[15] = static_cast<uint8_t>((c.secondValue >> 8) & 0xFF);
    return r;
}

} // namespace Norvane
