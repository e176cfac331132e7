#pragma once
// System Exclusive messages to the hardware controllers: builders of the exact
// bytes. They only format; which message to send with which values is the MIDI
// output manager's choice.
#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace Norvane::WrapperLib {

// Manufacturer identifier of the controllers' protocol (three bytes, the first 00).
inline constexpr uint8_t kSysExManufacturerId[3] = {0x00, 0x3F, 0x7A};

// Commands of the protocol-2 parameter message.
inline constexpr uint8_t kControllerCommandValue = 0x00;
inline constexpr uint8_t kControllerCommandLed = 0x10;
inline constexpr uint8_t kControllerCommandLedColor = 0x11;
// Groups of the protocol-1 messages.
inline constexpr uint8_t kControllerGroupValue = 0x02;
inline constexpr uint8_t kControllerGroupLed = 0x08;

inline constexpr int kControllerDisplayLineLength = 16;

// F0 id 7F 42 02 00 command item value F7 (12 bytes): item and value are their low 8 bits.
juce::MidiMessage MakeControllerItemValueMessage(uint8_t command, int32_t item, int32_t value);
// F0 id 02 group 03 item value F7 (10 bytes): item and value masked to 7 bits.
juce::MidiMessage MakeControllerShortItemValueMessage(uint8_t group, int32_t item, int32_t value);
// F0 id 7F 42 04 00 60, then for each line that is given: its number (01, 02), at most
// 16 characters masked to 7 bits up to the first that masks to 0, and 00; then F7.
juce::MidiMessage MakeControllerDisplayMessage(std::optional<std::string_view> line1,
                                               std::optional<std::string_view> line2);

} // namespace Norvane::WrapperLib
