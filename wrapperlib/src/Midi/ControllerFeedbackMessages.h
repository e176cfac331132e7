#pragma once
// The six feedback messages that show values and texts on the hardware
// controllers, by name. The bytes come from the builders of ControllerMessages.h.
#include "Midi/ControllerMessages.h"

namespace Norvane::WrapperLib::ControllerFeedback {

// F0 id 7F 42 02 00 <selector> item value F7; item and value are their low 8 bits.
inline juce::MidiMessage ItemValue00(int32_t item, int32_t value)
{
    return MakeControllerItemValueMessage(kControllerCommandValue, item, value);
}
inline juce::MidiMessage ItemValue10(int32_t item, int32_t value)
{
    return MakeControllerItemValueMessage(kControllerCommandLed, item, value);
}
inline juce::MidiMessage ItemValue11(int32_t item, int32_t value)
{
    return MakeControllerItemValueMessage(kControllerCommandLedColor, item, value);
}

// F0 id 02 <group> 03 item value F7; item and value masked to 7 bits.
inline juce::MidiMessage ShortItemValue02(int32_t item, int32_t value)
{
    return MakeControllerShortItemValueMessage(kControllerGroupValue, item, value);
}
inline juce::MidiMessage ShortItemValue08(int32_t item, int32_t value)
{
    return MakeControllerShortItemValueMessage(kControllerGroupLed, item, value);
}

// Two display lines; an absent line writes nothing, an empty one its number and 00.
inline juce::MidiMessage DisplayText(std::optional<std::string_view> line1, std::optional<std::string_view> line2)
{
    return MakeControllerDisplayMessage(line1, line2);
}

} // namespace Norvane::WrapperLib::ControllerFeedback
