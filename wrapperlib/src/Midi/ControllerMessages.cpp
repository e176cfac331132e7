/*
 * Formats System Exclusive messages in fixed stack arrays and wraps each in a juce::MidiMessage
 * with time stamp 0. The two item/value builders fill a frame of constant length, while the
 * display builder lets AppendLine extend its message through a shared running size.
 */
#include "Midi/ControllerMessages.h"

namespace Norvane::WrapperLib {

namespace {

constexpr uint8_t kSysExStart = 0xF0;
constexpr uint8_t kSysExEnd = 0xF7;

// Writes from bytes[size] on and advances size by at most 18: the number, 16 characters and the
// closing 00. The caller must leave that much room, as no bound is checked here.
void AppendLine(uint8_t* bytes, int& size, uint8_t number, std::string_view text)
{
    bytes[size++] = number;
    int copied = 0;
    for (const char c : text) {
        if (copied == kControllerDisplayLineLength)
            break;
        // Data bytes inside a System Exclusive message must stay below 80, so the top bit is
        // dropped: the UTF-8 bytes C3 A9 go out as 43 29. A byte of 80 masks to 00, the line's
        // terminator, and so ends the text.
        const uint8_t masked = static_cast<uint8_t>(c) & 0x7F;
        if (masked == 0)
            break;
        bytes[size++] = masked;
        ++copied;
    }
    bytes[size++] = 0x00;
}

} // namespace

juce::MidiMessage MakeControllerItemValueMessage(uint8_t command, int32_t item, int32_t value)
{
    const uint8_t bytes[12] = {kSysExStart,
                               kSysExManufacturerId[0],
                               kSysExManufacturerId[1],
                               kSysExManufacturerId[2],
                               0x7F,
                               0x42,
                               0x02,
                               0x00,
                               command,
                               static_cast<uint8_t>(item & 0xFF),
                               static_cast<uint8_t>(value & 0xFF),
                               kSysExEnd};
    return juce::MidiMessage(bytes, static_cast<int>(sizeof(bytes)), 0.0);
}

juce::MidiMessage MakeControllerShortItemValueMessage(uint8_t group, int32_t item, int32_t value)
{
    // Masking wraps rather than clamps: 200 is sent as 48 (hexadecimal) and -1 as 7F.
    const uint8_t bytes[10] = {kSysExStart,
                               kSysExManufacturerId[0],
                               kSysExManufacturerId[1],
                               kSysExManufacturerId[2],
                               0x02,
                               group,
                               0x03,
                               static_cast<uint8_t>(item & 0x7F),
                               static_cast<uint8_t>(value & 0x7F),
                               kSysExEnd};
    return juce::MidiMessage(bytes, static_cast<int>(sizeof(bytes)), 0.0);
}

juce::MidiMessage MakeControllerDisplayMessage(std::optional<std::string_view> line1,
                                               std::optional<std::string_view> line2)
{
    // Room for the longest message: 9 header bytes, two lines of 18 and the end byte make 46.
    uint8_t bytes[10 + 2 * (kControllerDisplayLineLength + 2)] = {
        kSysExStart, kSysExManufacturerId[0], kSysExManufacturerId[1], kSysExManufacturerId[2], 0x7F, 0x42, 0x04, 0x00,
        0x60};
    int size = 9;
    // A first line "AB" appends 01 41 42 00 and moves size from 9 to 13. With neither line given,
    // the message is just the header and F7.
    if (line1)
        AppendLine(bytes, size, 0x01, *line1);
    if (line2)
        AppendLine(bytes, size, 0x02, *line2);
    bytes[size++] = kSysExEnd;
    return juce::MidiMessage(bytes, size, 0.0);
}

} // namespace Norvane::WrapperLib
