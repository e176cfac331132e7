/*
 * Sends module, kernel, raw-word and connection requests through the mapper set and checks both
 * results of a Dispatch: the messages posted into the kernel's ring and the bytes of the current
 * program bank. Drain empties the ring, so a message check covers just what was dispatched since
 * the previous drain. A request can be refused in two ways, by a false result or by an exception,
 * and the tests tell the two apart. The last test leaves the mappers aside and runs the preset
 * generator on the bank that is not current, checking what it writes and what it must leave alone.
 */
#include "KelmPresetGenerator.h"
#include "ModuleConnection.h"
#include "ProcessorRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace Norvane::Processor {
namespace {

using namespace Testing;

// The value travels as a raw 32-bit word, so integer modes and float bits take the same path. The
// third address argument is fixed at 0.
KelmParamRequest ModuleRequest(uint32_t type, uint32_t slotKind, uint32_t area, uint32_t id, uint32_t word)
{
    KelmParamRequest r;
    r.kind = kKelmModuleParam;
    r.target = KelmParamRequest::ModuleAddress(type, slotKind, 0, area);
    r.parameter = id;
    r.SetWord(word);
    return r;
}

// Slot kind 1 and area 1 with the float's bit pattern, not a numeric conversion to an integer.
KelmParamRequest ProgramRequest(uint32_t type, uint32_t id, float value)
{
    return ModuleRequest(type, 1, 1, id, AsWord(value));
}

TEST(ModuleMappers, FactoryOrder)
{
    ParameterRig rig;
    ASSERT_EQ(rig.set.Mappers().size(), 15u);
    // With the count above, this shows that no type in the creation order lacks a mapper. An
    // unknown type such as 12 throws instead of returning null.
    for (int32_t type : BrisantKelmMappersFactory::kCreationOrder)
        EXPECT_NE(rig.set.FindMapper(type), nullptr) << type;
    try {
        rig.set.FindMapper(12);
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Can't find Mapper for this module kind");
    }
}

TEST(ModuleMappers, Conversions)
{
    struct Case {
        const char* name;
        uint32_t type;
        uint32_t id;
        float value;
        std::vector<std::pair<uint32_t, float>> words; // index, value in order
    };
    // One sample period at the 44100 Hz that RigKernel sets; the time-based expectations below
    // hold at that rate only.
    const float T = 1.0f / 44100.0f;
    // Each row gives the record indexes in the order they must be sent. Detune follows 2^(cents /
    // 1200), so 1200 gives 2 and -1200 gives 0.5; the distortion gain follows 10^(dB / 20), so 20
    // gives 10. The attack is a one-pole coefficient, about 0.002265 for 0.01 s.
    const std::vector<Case> cases = {
        {"compressor attack", 64, 12, 0.01f, {{5, 1.0f - std::exp(-T / 0.01f)}}},
        {"detune up", 93, 3, 1200.0f, {{4, 2.0f}}},
        {"detune down", 93, 3, -1200.0f, {{4, 0.5f}}},
        {"dub delay tone at 0", 92, 6, 0.0f,
         {{7, std::exp(-6.2831855f * std::pow(10.0f, 2.2f) * T)}, {12, 1.0f}, {13, -0.0f}}},
        {"dub delay feedback", 92, 5, -0.5f, {{6, 0.5f}, {11, 0.8f}}},
        {"distortion gain", 33, 4, 20.0f, {{8, 10.0f}}},
        {"rotary speed", 94, 4, 1.0f, {{5, 5.31f * 12.566371f * T}, {6, 6.4f * 12.566371f * T}}},
        {"eq raw", 95, 7, 0.3f, {{5, 0.3f}}},
        {"reverb raw", 28, 4, 0.4f, {{8, 0.4f}}},
    };
    for (const Case& c : cases) {
        // A new rig for each row keeps one conversion's writes and messages out of the next.
        ParameterRig rig;
        KelmPresetGenerator::OtherBank(rig.kernel.Globals().image); // unused; the current bank is written
        // The rotary record's speed mode comes from the default preset.
        BrisantKelmPresetGenerator().Generate({rig.kernel.Globals().image.CurrentGlobal(),
                                               rig.kernel.Globals().image.CurrentProgramBlock()},
                                              nullptr, nullptr);
        ASSERT_TRUE(rig.set.Dispatch(ProgramRequest(c.type, c.id, c.value))) << c.name;
        const auto messages = rig.Drain();
        ASSERT_EQ(messages.size(), 1u) << c.name;
        const Message& m = messages[0];
        // A module message is a head word, one word of packed indexes, the values and a closing
        // word. Three values therefore take 4 x 3 + 12 = 24 bytes.
        ASSERT_EQ(m.Bytes(), 4 * c.words.size() + 12) << c.name;
        EXPECT_EQ(m.words[0] >> 24, c.words.size()) << c.name;
        for (size_t i = 0; i < c.words.size(); ++i) {
            // Indexes are packed one per byte, lowest byte first: the dub delay tone's 7, 12 and
            // 13 give 0x000D0C07.
            EXPECT_EQ((m.words[1] >> (8 * i)) & 0xFF, c.words[i].first) << c.name;
            // The tolerance grows with the value: 1e-6 near zero, 1.1e-5 for the gain of 10.
            EXPECT_NEAR(AsFloat(m.words[2 + i]), c.words[i].second, 1e-6f * (1 + std::fabs(c.words[i].second)))
                << c.name;
        }
        EXPECT_EQ(m.words.back(), 0u);
    }
}

TEST(ModuleMappers, RotaryModeAndVocalCounter)
{
    ParameterRig rig;
    ProgramImage& image = rig.kernel.Globals().image;
    BrisantKelmPresetGenerator().Generate({image.CurrentGlobal(), image.CurrentProgramBlock()}, nullptr, nullptr);
    ASSERT_TRUE(rig.set.Dispatch(ModuleRequest(94, 1, 1, 3, 1)));
    auto messages = rig.Drain();
    ASSERT_EQ(messages.size(), 1u);
    // A single mode change sends four values, at indexes 5 to 8, because the mode decides all of
    // them.
    EXPECT_EQ(messages[0].words[0] >> 24, 4u);
    EXPECT_EQ(messages[0].words[1], 5u | 6u << 8 | 7u << 16 | 8u << 24);
    // A mode outside 0-2 is refused without writing or posting.
    uint32_t before;
    // Word 17 of the record at 2744, byte 2812, is read before and after, so a refused mode that
    // was stored all the same would show up.
    std::memcpy(&before, image.CurrentProgramBlock() + 2744 + 4 * 17, 4);
    EXPECT_FALSE(rig.set.Dispatch(ModuleRequest(94, 1, 1, 3, 7)));
    uint32_t after;
    std::memcpy(&after, image.CurrentProgramBlock() + 2744 + 4 * 17, 4);
    EXPECT_EQ(before, after);
    EXPECT_TRUE(rig.Drain().empty());

    // The vocal filter's change counter, from a record where it was 0.
    std::memset(image.CurrentProgramBlock() + 2888 + 4 * 27, 0, 4);
    // Ids 7 and 8 share one counter: the first change sends 1 and the second, through the other
    // id, sends 2.
    for (uint32_t expected : {1u, 2u}) {
        ASSERT_TRUE(rig.set.Dispatch(ProgramRequest(100, expected == 1 ? 7 : 8, 0.5f)));
        messages = rig.Drain();
        ASSERT_EQ(messages.size(), 1u);
        // Word 3 is the second value, after the head, the indexes and the first value. The counter
        // goes out as a plain integer, not as float bits.
        EXPECT_EQ(messages[0].words[3], expected);
    }
}

TEST(ModuleMappers, MessageLayoutsAndRefusals)
{
    ParameterRig rig;
    // An unknown ProgInputs id posts a module message without values.
    ASSERT_TRUE(rig.set.Dispatch(ProgramRequest(47, 40, 1.0f)));
    auto messages = rig.Drain();
    ASSERT_EQ(messages.size(), 1u);
    // Head, empty index word and closing word: the 12 bytes that remain when the value count is 0.
    EXPECT_EQ(messages[0].Bytes(), 12u);
    EXPECT_EQ(messages[0].words[1], 0u);

    // A kernel parameter and a raw word.
    KelmParamRequest kernelParam;
    kernelParam.kind = kKelmKernelParam;
    kernelParam.target = 19;
    kernelParam.SetFloat(8.0f);
    ASSERT_TRUE(rig.set.Dispatch(kernelParam));
    KelmParamRequest raw;
    raw.kind = kKelmRawWord;
    raw.SetWord(0x1234);
    ASSERT_TRUE(rig.set.Dispatch(raw));
    messages = rig.Drain();
    ASSERT_EQ(messages.size(), 2u);
    // The head's low byte 0xD3 is the kind and bits 16 to 23 hold the size, here 0x0C = 12 bytes.
    // The raw word has no head of its own, and Drain takes it as a message of one word.
    EXPECT_EQ(messages[0].words, (std::vector<uint32_t>{0x000C01D3u, 19u, AsWord(8.0f)}));
    EXPECT_EQ(messages[1].words, (std::vector<uint32_t>{0x1234u}));

    // Connection parameter and removal.
    KelmParamRequest connection;
    connection.kind = kKelmConnectionParam;
    connection.target = 0x0ABCDE12u;
    connection.connectionParam = 0x51; // field 5, value 1
    connection.SetFloat(1.0f);
    ASSERT_TRUE(rig.set.Dispatch(connection));
    messages = rig.Drain();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].words[0], 0x001000D3u);
    EXPECT_EQ(messages[0].words[1], 0x105u);
    // The target's fields are regrouped: from 0x0ABCDE12, bits 0-7 give 0x12, bits 20-23 give 0xB,
    // bits 8-15 give 0xDE and bits 16-19 give 0xC, which makes 0x0CDE0B12.
    EXPECT_EQ(messages[0].words[2], 0x12u | 0xBu << 8 | 0xDEu << 16 | 0xCu << 24);
    // 16256 is 0x3F80, the upper half of 1.0f's bit pattern. The low byte takes the target's
    // remaining bits 24-27, 0xA, so the word is 0x003F800A.
    EXPECT_EQ(messages[0].words[3], static_cast<uint32_t>(16256 << 8) | 0xAu);

    // Connection removal and addition name the connection's ends.
    const ModuleConnection link = ModuleConnection::Make(1, 8, 2, 3, 1, 1, 16256, 0, 0);
    KelmParamRequest action;
    action.kind = kKelmConnectionAction;
    // The address is split into two 32-bit halves, low in target and high in parameter, so link
    // must stay alive until the last Dispatch that uses it.
    const uint64_t address = reinterpret_cast<uint64_t>(&link);
    action.target = static_cast<uint32_t>(address);
    action.parameter = static_cast<uint32_t>(address >> 32);
    action.slotByte = 5;
    action.action = 1;
    ASSERT_TRUE(rig.set.Dispatch(action));
    action.action = 0;
    ASSERT_TRUE(rig.set.Dispatch(action));
    action.slotByte = 0x90;
    ASSERT_TRUE(rig.set.Dispatch(action));
    messages = rig.Drain();
    ASSERT_EQ(messages.size(), 3u);
    // Action 1 removes: a 16-byte message with the slot byte and the ends, but no amount.
    EXPECT_EQ(messages[0].words, (std::vector<uint32_t>{0x001000D3u, 5u, 8u | 2u << 8 | 1u << 16 | 1u << 24, 3u}));
    EXPECT_EQ(messages[1].Bytes(), 48u);
    // Action 0 adds. The slot byte sits in bits 8-15 of the head; bits 16-23 are 00 for slot 5 but
    // FF for slot 0x90 below, as sign extension of the slot byte gives.
    EXPECT_EQ(messages[1].words[0], 0xFF00058Fu);
    const ConnectionWireRecord wire = EncodeConnection(link, TineSlotCatalogue());
    EXPECT_EQ(std::memcmp(&messages[1].words[1], wire.bytes, 16), 0);
    EXPECT_EQ(messages[2].words[0], 0xFFFF908Fu);
    action.action = 2;
    EXPECT_THROW(rig.set.Dispatch(action), std::out_of_range);
    connection.connectionParam = 0x52;
    EXPECT_THROW(rig.set.Dispatch(connection), std::out_of_range);

    // Refused without writing or posting.
    std::vector<uint8_t> image(rig.kernel.Globals().image.CurrentProgramBlock(),
                               rig.kernel.Globals().image.CurrentProgramBlock() + 3000);
    // The four requests fail for different reasons, yet each must return false rather than throw.
    EXPECT_FALSE(rig.set.Dispatch(ModuleRequest(95, 1, 2, 5, AsWord(1.0f))));  // area 2
    EXPECT_FALSE(rig.set.Dispatch(ModuleRequest(95, 0, 1, 5, AsWord(1.0f))));  // no voice slot of type 95
    EXPECT_FALSE(rig.set.Dispatch(ModuleRequest(40, 1, 1, 8, 17)));            // sync index
    // Ids run as 4 + 14 x part + field, so 21 is field 3 of part 1. The same field of part 0, id
    // 7, is accepted at the end of this test.
    EXPECT_FALSE(rig.set.Dispatch(ModuleRequest(46, 2, 0, 4 + 14 + 3, 1)));    // Multi part 1
    KelmParamRequest bad;
    bad.kind = 5;
    try {
        rig.set.Dispatch(bad);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "ce kind de kelmNoramPram n existe pas");
    }
    // An unknown id throws for type 93, while type 47 above answers one with an empty message.
    EXPECT_THROW(rig.set.Dispatch(ProgramRequest(93, 9, 0.0f)), std::out_of_range);
    // The ring was last drained before the unknown action and connection field, so this also shows
    // that those two throws posted nothing.
    EXPECT_TRUE(rig.Drain().empty());
    EXPECT_TRUE(std::equal(image.begin(), image.end(), rig.kernel.Globals().image.CurrentProgramBlock()));

    // The Multi part 0 bit fields keep the other bits.
    ASSERT_TRUE(rig.set.Dispatch(ModuleRequest(46, 2, 0, 4 + 3, 40)));
    messages = rig.Drain();
    ASSERT_EQ(messages.size(), 1u);
    // The field is the seven bits from 17 up: 0x01200100 holds 16 there, and writing 40 gives
    // 0x01500100 with the other bits unchanged.
    EXPECT_EQ(messages[0].words[2], (0x01200100u & ~(0x7Fu << 17)) | 40u << 17);
}

TEST(PresetGenerator, WritesTheOtherBank)
{
    ParameterRig rig;
    ProgramImage& image = rig.kernel.Globals().image;
    // The rest of the test addresses bank 1 directly, which is the other bank only while bank 0 is
    // current.
    ASSERT_EQ(image.CurrentBank(), 0);
    uint8_t* header = image.ProgramBlock(1) + 496 + 16;
    // Bits planted in word 4 of the record at 496. The generator has to merge its own bits into
    // that word, giving 0xA1EB1480, instead of overwriting it.
    const uint32_t top = 0xA0000000u;
    std::memcpy(header, &top, 4);
    uint8_t* rotary = image.ProgramBlock(1) + 2744;
    // Planted at byte 60, word 15 of the rotary record, which the generator must leave untouched.
    const uint32_t marker = 0x5EED5EEDu;
    std::memcpy(rotary + 60, &marker, 4);
    // These copies must be taken before Generate runs, or the comparisons below would prove
    // nothing.
    const std::vector<uint8_t> bank0(image.ProgramBlock(0), image.ProgramBlock(0) + 3000);
    const std::vector<uint8_t> global0(image.Global(0), image.Global(0) + 176);
    const std::vector<uint8_t> working(image.WorkingProgram(), image.WorkingProgram() + 3000);

    BrisantKelmPresetGenerator generator;
    ASSERT_TRUE(generator.Generate(KelmPresetGenerator::OtherBank(image), &rig.kernel.Globals(), &image));

    EXPECT_TRUE(std::equal(bank0.begin(), bank0.end(), image.ProgramBlock(0)));
    EXPECT_TRUE(std::equal(global0.begin(), global0.end(), image.Global(0)));
    EXPECT_TRUE(std::equal(working.begin(), working.end(), image.WorkingProgram()));
    auto word = [](const uint8_t* p, uint32_t k) {
        uint32_t w;
        std::memcpy(&w, p + 4 * k, 4);
        return w;
    };
    EXPECT_EQ(word(image.ProgramBlock(1) + 496, 4), 0xA0000000u | 0x01EB1480u);
    EXPECT_EQ(word(rotary, 15), marker);
    EXPECT_EQ(word(rotary, 17), 2u);
    EXPECT_EQ(word(rotary, 4), 0x3F396C37u);
    // Unity gain in the words that host ids 50, 51 and 59 write in EqualiserGainsReachModule95.
    for (uint32_t k = 4; k <= 13; ++k)
        EXPECT_EQ(AsFloat(word(image.ProgramBlock(1) + 2824, k)), 1.0f) << k;
    EXPECT_EQ(word(image.Global(1) + 32, 8), 0x01400100u);
    EXPECT_EQ(AsFloat(word(image.Global(1) + 128, 4)), 120.0f);
    EXPECT_EQ(word(image.ProgramBlock(1) + 2888, 27), 1u);
}

} // namespace
} // namespace Norvane::Processor
