/*
 * Checks the exact bytes of the SysEx messages built by ControllerFeedback. Each expected message
 * is written as its body alone, which Framed wraps in the start byte, manufacturer id and end
 * byte, while Bytes copies out what the builder made. The two vectors are then compared whole, so
 * a wrong length fails as well as a wrong byte.
 */
#include "Midi/ControllerFeedbackMessages.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Norvane::WrapperLib;

namespace {

std::vector<uint8_t> Bytes(const juce::MidiMessage& message)
{
    const uint8_t* data = message.getRawData();
    return std::vector<uint8_t>(data, data + message.getRawDataSize());
}

std::vector<uint8_t> Framed(std::vector<uint8_t> body)
{
    std::vector<uint8_t> bytes{0xF0, kSysExManufacturerId[0], kSysExManufacturerId[1], kSysExManufacturerId[2]};
    bytes.insert(bytes.end(), body.begin(), body.end());
    bytes.push_back(0xF7);
    return bytes;
}

} // namespace

TEST(ControllerFeedback, ItemValueMessages)
{
    EXPECT_EQ(kSysExManufacturerId[0], 0x00);
    // The 10 and 11 forms keep the low eight bits of an argument: 300 (0x12C) gives 0x2C and -1
    // gives 0xFF. The short 02 form keeps seven: 200 gives 0x48 and 130 gives 0x02.
    struct Case {
        juce::MidiMessage message;
        std::vector<uint8_t> expected;
    } cases[] = {
        {ControllerFeedback::ItemValue00(5, 127), Framed({0x7F, 0x42, 0x02, 0x00, 0x00, 0x05, 0x7F})},
        {ControllerFeedback::ItemValue10(0x1FF, -1), Framed({0x7F, 0x42, 0x02, 0x00, 0x10, 0xFF, 0xFF})},
        {ControllerFeedback::ItemValue11(300, 200), Framed({0x7F, 0x42, 0x02, 0x00, 0x11, 0x2C, 0xC8})},
        {ControllerFeedback::ShortItemValue02(200, 130), Framed({0x02, 0x02, 0x03, 0x48, 0x02})},
        {ControllerFeedback::ShortItemValue08(1, 127), Framed({0x02, 0x08, 0x03, 0x01, 0x7F})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Bytes(c.message), c.expected);
        EXPECT_EQ(c.message.getTimeStamp(), 0.0);
    }
}

TEST(ControllerFeedback, DisplayText)
{
    EXPECT_EQ(Bytes(ControllerFeedback::DisplayText(std::string_view("Hello"), std::nullopt)),
              Framed({0x7F, 0x42, 0x04, 0x00, 0x60, 0x01, 0x48, 0x65, 0x6C, 0x6C, 0x6F, 0x00}));
    // An absent line writes nothing, whereas an empty one below still writes its number and a
    // closing zero.
    EXPECT_EQ(Bytes(ControllerFeedback::DisplayText(std::nullopt, std::nullopt)),
              Framed({0x7F, 0x42, 0x04, 0x00, 0x60}));
    // Characters are cut to seven bits: 0xC1 becomes 0x41, and 0x80 becomes zero, which ends the
    // text before the c. The literal is split so that the hex escapes do not swallow the b and c.
    EXPECT_EQ(Bytes(ControllerFeedback::DisplayText(std::string_view(""), std::string_view("\xC1" "b\x80" "c"))),
              Framed({0x7F, 0x42, 0x04, 0x00, 0x60, 0x01, 0x00, 0x02, 0x41, 0x62, 0x00}));

    // Two 20-character lines keep 16 characters each: the longest message, 46 bytes.
    const std::string line(20, 'x');
    const auto full = Bytes(ControllerFeedback::DisplayText(std::string_view(line), std::string_view(line)));
    std::vector<uint8_t> body{0x7F, 0x42, 0x04, 0x00, 0x60, 0x01};
    body.insert(body.end(), 16, 'x');
    body.push_back(0x00);
    body.push_back(0x02);
    body.insert(body.end(), 16, 'x');
    body.push_back(0x00);
    EXPECT_EQ(full, Framed(body));
    // 4 bytes of start and id, 5 of header, twice 18 for number, text and zero, and the end byte.
    EXPECT_EQ(full.size(), 46u);
}
