#include "TestKernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace Norvane::Test {
namespace {

uint32_t BlockWord(TestKernel& kernel, uint32_t kind, uint32_t slot, uint32_t index)
{
    uint32_t value;
    std::memcpy(&value, kernel.ModuleBlock(kind, slot) + 4 * index, 4);
    return value;
}

class BlockTest : public ::testing::Test {
  protected:
    BlockTest()
    {
        kernel.forwardBlocks = true;
        kernel.MakeRunning();
    }
    TestKernel kernel;
};

TEST_F(BlockTest, BlocksAreAddressedByKindAndSlot)
{
    uint8_t* program = kernel.Globals().moduleTable.programArea;
    uint8_t* global = kernel.Globals().moduleTable.globalBlock;
    EXPECT_EQ(kernel.ModuleBlock(1, 0), program + 192);
    EXPECT_EQ(kernel.ModuleBlock(1, 10), program + 2520);
    EXPECT_EQ(kernel.ModuleBlock(1, 18), program + 2888);
    EXPECT_EQ(kernel.ModuleBlock(0, 20), global + 32);
    EXPECT_EQ(kernel.ModuleBlock(0, 23), global + 128);
    EXPECT_EQ(kernel.ModuleBlock(0, 5), nullptr);
    EXPECT_EQ(kernel.ModuleBlock(1, 19), nullptr);
    EXPECT_EQ(kernel.ModuleBlock(2, 0), nullptr);
    EXPECT_EQ(kernel.ModuleBlockBytes(1, 18), 112u);
    EXPECT_EQ(kernel.ModuleBlockBytes(0, 23), 48u);
}

TEST_F(BlockTest, BlockLoadRestoresTheHeaderAndKeepsTheFanCounts)
{
    uint8_t* block = kernel.ModuleBlock(1, 4);
    const uint32_t fans = 0x0C5;
    std::memcpy(block + 8, &fans, 4);
    std::vector<uint32_t> words = {MakeMessage(25, 0, 1), 4, 40};
    for (uint32_t i = 0; i < 10; ++i)
        words.push_back(0xA0 + i);
    kernel.Post(words.data(), static_cast<uint32_t>(words.size()));
    ASSERT_EQ(kernel.ProcessMessages(), 0);
    KernelGlobals* owner;
    std::memcpy(&owner, block, sizeof(owner));
    EXPECT_EQ(owner, &kernel.Globals());
    EXPECT_EQ(BlockWord(kernel, 1, 4, 2), 0x0C5u | 33u << 16);
    EXPECT_EQ(block[12], 1);
    EXPECT_EQ(block[13], 1);
    EXPECT_EQ(block[14], 4);
    EXPECT_EQ(block[15], 1);
    EXPECT_EQ(BlockWord(kernel, 1, 4, 4), 0xA4u);

    // A byte count beyond the block is refused: nothing is written.
    words = {MakeMessage(25, 0, 1), 4, 44};
    for (uint32_t i = 0; i < 11; ++i)
        words.push_back(0xB0);
    kernel.Post(words.data(), static_cast<uint32_t>(words.size()));
    EXPECT_EQ(kernel.ProcessMessages(), -1);
    EXPECT_EQ(kernel.Globals().errorStatus, KernelError::IndexOutOfRange);
    EXPECT_EQ(BlockWord(kernel, 1, 4, 4), 0xA4u);
}

TEST_F(BlockTest, ParameterWriteToIndexFourOfTheType10BlockQueuesAllNotesOffFirst)
{
    kernel.Send({MakeMessage(84, 0, 19, 1) | 0x80, 4, 0x1234, 0});
    kernel.Send({MakeMessage(21)});
    // Hold message 45 at the gate to see where it was queued.
    kernel.refuseCode = 45;
    EXPECT_EQ(kernel.ProcessMessages(), -2);
    EXPECT_EQ(kernel.MessageRing().Used(), 2);
    uint32_t head = 0;
    ASSERT_TRUE(kernel.MessageRing().Peek(head));
    EXPECT_EQ(head, 0x12Du);
    EXPECT_EQ(BlockWord(kernel, 0, 19, 4), 0x1234u);
    kernel.refuseCode = 0xFFFFFFFF;
    EXPECT_EQ(kernel.ProcessMessages(), 0);
    EXPECT_EQ(kernel.ProgramState(), 14u);
}

TEST_F(BlockTest, Type46WriteRestartsTheProgramOnlyWhenModeFlagOrPolyphonyChange)
{
    const uint32_t header = BlockWord(kernel, 0, 20, 8);
    // Same word: no restart; another value in a bit outside the three fields: no restart.
    kernel.Run({MakeMessage(84, 0, 20, 1) | 0x80, 8, header, 0});
    kernel.Run({MakeMessage(84, 0, 20, 1) | 0x80, 8, header | 0x1, 0});
    EXPECT_EQ(kernel.ProgramState(), 11u);
    EXPECT_TRUE(kernel.ProgramActive());
    // Voice mode 3: the voice-mode change, 11 -> 12.
    kernel.Run({MakeMessage(84, 0, 20, 1) | 0x80, 8, (header & ~0x0F000000u) | 0x03000000u, 0});
    EXPECT_EQ(kernel.ProgramState(), 12u);
    EXPECT_FALSE(kernel.Record(0).state & ProgramStateBits::kEnabled);
    EXPECT_TRUE(kernel.program.flags & Program::kFlagFading);
    EXPECT_EQ(kernel.ReadProgramSettings(0).voiceMode, 3u);
}

TEST_F(BlockTest, ParameterWritesOutsideTheBlockOrIntoItsHeaderAreRefused)
{
    const struct {
        const char* name;
        std::vector<uint32_t> words;
    } cases[] = {
        {"index 3 (header)", {MakeMessage(84, 1, 4, 1) | 0x80, 3, 7, 0}},
        {"index 10 of a 40-byte block", {MakeMessage(84, 1, 4, 1) | 0x80, 10, 7, 0}},
        {"slot 30", {MakeMessage(84, 1, 30, 1) | 0x80, 4, 7, 0}},
        {"five values", {MakeMessage(84, 1, 1, 5) | 0x80, 0x04040404, 1, 2, 3, 4, 5, 0}},
    };
    for (const auto& c : cases) {
        kernel.Globals().errorStatus = 0;
        std::vector<uint8_t> before(kernel.Globals().moduleTable.programArea,
                                    kernel.Globals().moduleTable.programArea + 3000);
        kernel.Post(c.words.data(), static_cast<uint32_t>(c.words.size()));
        EXPECT_EQ(kernel.ProcessMessages(), -1) << c.name;
        EXPECT_EQ(kernel.Globals().errorStatus, KernelError::IndexOutOfRange) << c.name;
        EXPECT_TRUE(std::equal(before.begin(), before.end(), kernel.Globals().moduleTable.programArea)) << c.name;
    }
}

// Eight 16-bit words of a wire record: program slot 2 (type 28) port p into voice input i.
void PutWire(std::vector<uint16_t>& units, uint8_t port, uint8_t input)
{
    const uint8_t b[16] = {0, 1, 28, 0, port, 1, 1, 0, 63, 0, input, 0, 0x80, 0x3F, 0, 0};
    uint16_t w[8];
    std::memcpy(w, b, 16);
    units.insert(units.end(), w, w + 8);
}

void PostRecord(TestKernel& kernel, uint32_t record, bool final, const std::vector<uint16_t>& units)
{
    std::vector<uint16_t> padded = units;
    if (padded.size() % 2)
        padded.push_back(0);
    std::vector<uint32_t> words = {MakeMessage(71, 1, 1, 50), static_cast<uint32_t>(4 + units.size()) << 8 |
                                                                  (final ? 1u : 0u) << 16 | record << 24};
    for (size_t i = 0; i < padded.size(); i += 2)
        words.push_back(padded[i] | static_cast<uint32_t>(padded[i + 1]) << 16);
    kernel.Post(words.data(), static_cast<uint32_t>(words.size()));
}

TEST_F(BlockTest, ConnectionTableArrivesInChunksAndTheFansAreRecounted)
{
    std::vector<uint16_t> first = {0, 0, 0};
    PutWire(first, 0, 0);
    PutWire(first, 1, 1);
    PostRecord(kernel, 0, false, first);
    ASSERT_EQ(kernel.ProcessMessages(), 0);
    EXPECT_EQ(kernel.program.manager.connectionCount, 0);
    EXPECT_EQ(kernel.program.manager.pendingCount, 2);
    std::vector<uint16_t> second;
    PutWire(second, 0, 2);
    PostRecord(kernel, 1, true, second);
    ASSERT_EQ(kernel.ProcessMessages(), 0);
    EXPECT_EQ(kernel.program.manager.connectionCount, 3);
    // The chunks decode into slot 9's record; the finished table is the program's own.
    EXPECT_EQ(kernel.program.manager.connections, kernel.program.connectionTable);
    EXPECT_EQ(std::memcmp(kernel.program.connectionTable, kernel.Globals().moduleTable.programArea + 600,
                          3 * sizeof(ModuleConnection)),
              0);
    EXPECT_EQ(BlockWord(kernel, 1, 0, 2) & 0x3F, 3u);        // fan-in of the voice module
    EXPECT_EQ((BlockWord(kernel, 1, 2, 2) >> 6) & 0x3F, 3u); // fan-out of slot 2
}

} // namespace
} // namespace Norvane::Test

namespace Norvane::Test {
namespace {

TEST_F(BlockTest, DataRecordsBeyondTheirBlockAreRefused)
{
    // Slot 4 (type 33) has a 40-byte block: record 0 of 40 bytes fits, record 1 does not.
    std::vector<uint32_t> fits = {MakeMessage(71, 1, 1, 33), (4u + 20u) << 8};
    for (int i = 0; i < 10; ++i)
        fits.push_back(0x11111111u * static_cast<uint32_t>(i));
    kernel.Post(fits.data(), static_cast<uint32_t>(fits.size()));
    EXPECT_EQ(kernel.ProcessMessages(), 0);
    EXPECT_EQ(BlockWord(kernel, 1, 4, 9), 0x99999999u);
    EXPECT_EQ(BlockWord(kernel, 1, 4, 2) >> 16, 33u); // header restored over the record
    const uint32_t beyond[3] = {MakeMessage(71, 1, 1, 33), (4u + 2u) << 8 | 1u << 24, 5};
    kernel.Post(beyond, 3);
    EXPECT_EQ(kernel.ProcessMessages(), -1);
    EXPECT_EQ(kernel.Globals().errorStatus, KernelError::IndexOutOfRange);
    // A type that names no slot of its kind is refused too.
    kernel.Globals().errorStatus = 0;
    const uint32_t unknown[3] = {MakeMessage(71, 1, 2, 33), (4u + 2u) << 8, 5};
    kernel.Post(unknown, 3);
    EXPECT_EQ(kernel.ProcessMessages(), -1);
    EXPECT_EQ(kernel.Globals().errorStatus, KernelError::IndexOutOfRange);
}

} // namespace
} // namespace Norvane::Test
