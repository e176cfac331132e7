/*
 * Checks the fixed-capacity resources that modules draw on, the summing of modulation inputs, and
 * the switching of program banks. The pool tests follow a common pattern: take until the pool
 * refuses, release, try an invalid release, and take again to see which storage comes back and in
 * what state. The input tests feed hand-made connections and signals to one function and compare
 * its sums. The shared buffer and program image tests look through the records and pointers their
 * objects expose, so the order of allocations, transfers and switches within a test matters.
 */
#include "KernelGlobals.h"
#include "ModuleInputs.h"
#include "ModulePools.h"
#include "ProgramImage.h"
#include "SharedBuffer.h"
#include "SignalPool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace Norvane {
namespace {

TEST(SignalPool, TheEightyFirstAudioItemIsRefusedAndAReleaseCountsOnce)
{
    auto globals = std::make_unique<KernelGlobals>();
    SignalPool pool(globals.get());
    SignalItem* items[80];
    for (SignalItem*& item : items) {
        item = pool.AllocateAudioItem();
        ASSERT_NE(item, nullptr);
    }
    EXPECT_EQ(pool.AudioFree(), 0);
    // The head of the free list is -1 when nothing is free. The refused allocation that follows
    // must leave both head and count as they are, and it raises no error status.
    EXPECT_EQ(pool.AudioHead(), -1);
    EXPECT_EQ(pool.AllocateAudioItem(), nullptr);
    EXPECT_EQ(pool.AudioFree(), 0);
    EXPECT_EQ(pool.AudioHead(), -1);
    EXPECT_EQ(pool.ControlFree(), 80);
    EXPECT_EQ(globals->errorStatus, 0u);

    items[5]->data[3] = 1.0f;
    EXPECT_TRUE(pool.Release(items[5]));
    // A second release of the same item returns false and does not raise the free count, which
    // would otherwise let one item be handed out twice. The default control item does not belong
    // to the pool and is refused as well.
    EXPECT_FALSE(pool.Release(items[5]));
    EXPECT_FALSE(pool.Release(const_cast<SignalItem*>(&DefaultControlItem())));
    EXPECT_EQ(pool.AudioFree(), 1);
    SignalItem* again = pool.AllocateAudioItem();
    // Item 5 is the one free item, so it must come back. Its samples are cleared and its base is
    // 0.5, with nothing left of the value written before the release.
    EXPECT_EQ(again, items[5]);
    EXPECT_EQ(again->data[3], 0.0f);
    EXPECT_FLOAT_EQ(again->base, 0.5f);
    EXPECT_EQ(again->References(), 0u);
    EXPECT_EQ(pool.AllocateAudioItem(), nullptr);
}

TEST(ModuleInstancePools, PoolsHandOutTheirInstancesOnceAndAReleaseCountsOnce)
{
    ModuleInstancePools pools;
    const struct {
        uint32_t type;
        uint32_t capacity;
    } cases[] = {{63, 18}, {47, 12}, {29, 12}};
    for (const auto& c : cases) {
        ModuleInstancePool* pool = pools.ForType(c.type);
        ASSERT_NE(pool, nullptr) << c.type;
        // Sized for the largest capacity in the table, 18; the pools of 12 leave the tail null.
        void* objects[18] = {};
        for (uint32_t i = 0; i < c.capacity; ++i) {
            objects[i] = pool->Allocate();
            ASSERT_NE(objects[i], nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(objects[i]) % 16, 0u);
        }
        EXPECT_EQ(pool->Allocate(), nullptr);
        EXPECT_EQ(pool->FreeCount(), 0);
        EXPECT_TRUE(pool->Release(objects[2]));
        EXPECT_FALSE(pool->Release(objects[2]));
        EXPECT_EQ(pool->FreeCount(), 1);
        // Read while instance 2 is free: bits 12 to 23 of its header hold the instance's index,
        // and bit 30 is set.
        EXPECT_EQ((pool->Header(2) >> 12) & 0xFFF, 2u);
        EXPECT_TRUE(pool->Header(2) & (1u << 30));
        EXPECT_EQ(pool->Allocate(), objects[2]);
        EXPECT_EQ(pool->InUse(), c.capacity);
    }
    // No pool serves type 15, so an instance of that type has to come from elsewhere, such as a
    // member of the program.
    EXPECT_EQ(pools.ForType(15), nullptr);
}

TEST(DelayMemory, RunsOfContiguousZeroedBlocksAreGivenAndTakenBackExactly)
{
    DelayMemory memory;
    EXPECT_EQ(memory.Allocate(0), nullptr);
    EXPECT_EQ(memory.Allocate(2000), nullptr);
    float* a = memory.Allocate(3);
    float* b = memory.Allocate(1999 - 3);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The runs are adjacent: three blocks of 1024 floats separate their starts.
    EXPECT_EQ(b - a, 3 * 1024);
    EXPECT_EQ(memory.BlocksInUse(), 1999u);
    a[100] = 1.0f;
    EXPECT_EQ(memory.Allocate(2), nullptr);
    // Free accepts a run by its exact start and block count. A wrong count and a shifted pointer
    // are both refused, and the correct call after them still succeeds, so a refusal changes
    // nothing.
    EXPECT_FALSE(memory.Free(a, 2));
    EXPECT_FALSE(memory.Free(a + 1, 3));
    EXPECT_TRUE(memory.Free(a, 3));
    EXPECT_FALSE(memory.Free(a, 3));
    float* c = memory.Allocate(2);
    // The two blocks come from the hole left by the first run, since b still holds everything
    // behind it. The old sample at index 100 must be gone because Allocate zeroes what it hands
    // out.
    EXPECT_EQ(c, a);
    EXPECT_EQ(c[100], 0.0f);
    EXPECT_EQ(DelayMemory::BlocksFor(1), 1u);
    EXPECT_EQ(DelayMemory::BlocksFor(1025), 2u);
}

TEST(ModuleInputs, PolarityAmountAndTheShapeOfTheSourceDecideTheSums)
{
    SignalPool pool;
    SignalItem* control = pool.AllocateControlItem();
    const float values[4] = {0.1f, 0.2f, -0.3f, 0.4f};
    std::memcpy(control->data, values, sizeof(values));
    SignalItem* audio = pool.AllocateAudioItem();
    for (int n = 0; n < 32; ++n)
        audio->data[n] = n < 16 ? 1.0f : 0.0f; // mean 0.5
    // With g = amount / 16256 the expected sums follow g * (v + 0.5) for polarity 0, g * v for 1
    // and g * (0.5 - v) for 2. For example, v = 0.1 with polarity 2 and amount -16256 gives -(0.5
    // - 0.1) = -0.4. A null item counts as 0, hence 0.5 * 0.5 = 0.25 in the first case.
    const struct {
        const char* name;
        const SignalItem* item;
        uint32_t polarity;
        int16_t amount;
        float expected[4];
    } cases[] = {
        {"unused control port, polarity 0", nullptr, 0, 8128, {0.25f, 0.25f, 0.25f, 0.25f}},
        {"control, polarity 0", control, 0, 16256, {0.6f, 0.7f, 0.2f, 0.9f}},
        {"control, polarity 1", control, 1, 16256, {0.1f, 0.2f, -0.3f, 0.4f}},
        {"control, polarity 2", control, 2, -16256, {-0.4f, -0.3f, -0.8f, -0.1f}},
        {"audio as control", audio, 1, 16256, {0.5f, 0.5f, 0.5f, 0.5f}},
    };
    for (const auto& c : cases) {
        const ModuleConnection connection = ModuleConnection::Make(3, 2, 0, 0, 1, 1, c.amount, 0, c.polarity);
        const SignalItem* signals[1] = {c.item};
        // Input 0 has no connection and input 1 has one. Each input owns four consecutive values
        // of out, so the result lies in out[4] to out[7] while out[0] to out[3] become zero.
        const int32_t counts[2] = {0, 1};
        float out[8];
        EXPECT_EQ(SumModulationInputs(&connection, signals, counts, out), 1) << c.name;
        for (int j = 0; j < 4; ++j) {
            EXPECT_FLOAT_EQ(out[j], 0.0f) << c.name;
            EXPECT_NEAR(out[4 + j], c.expected[j], 1e-6) << c.name << " value " << j;
        }
    }
    // Filled with ones to show that the output is cleared even when no counts are given and the
    // return value is 0.
    float out[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    const ModuleConnection connection = ModuleConnection::Make(3, 2, 0, 0, 1, 0, 16256, 0, 1);
    EXPECT_EQ(SumModulationInputs(&connection, nullptr, nullptr, out), 0);
    EXPECT_EQ(out[0], 0.0f);
}

TEST(ModuleInputs, PerformanceModuleSourcesOfSlotEight)
{
    SignalPool pool;
    SignalItem* bend = pool.AllocateControlItem();
    for (float& v : bend->data)
        v = -2.0f;
    SignalItem* pressure = pool.AllocateControlItem();
    for (int j = 0; j < 4; ++j)
        pressure->data[j] = 0.1f;
    const ModuleConnection connections[2] = {ModuleConnection::Make(3, 8, 1, 0, 0, 0, 16256, 0, 1),
                                             ModuleConnection::Make(3, 8, 4, 0, 0, 0, 16256, 0, 1)};
    // Signals run parallel to the connections: port 1 carries the pressure and port 4 the bend,
    // both into input 0.
    const SignalItem* signals[2] = {pressure, bend};
    const int32_t counts[2] = {2, 0};
    float out[8];
    const float voiceValue = 0.3f;
    ModuleInputContext context;
    // The context keeps a pointer, so the voice value must outlive every call that uses it.
    context.voiceValue = &voiceValue;
    // The voice's own pressure replaces the program's; a bend of -2.0 is no source.
    EXPECT_EQ(SumModulationInputs(connections, signals, counts, out, &context), 1);
    EXPECT_FLOAT_EQ(out[0], 0.3f);
    const float unset = -0.5f;
    context.voiceValue = &unset;
    // With the header flag alone the voice's -0.5 is still used. Once perVoiceFlag is set too, the
    // sum falls back to the program's pressure of 0.1.
    context.programHeaderFlag = true;
    SumModulationInputs(connections, signals, counts, out, &context);
    EXPECT_FLOAT_EQ(out[0], -0.5f);
    context.perVoiceFlag = true;
    SumModulationInputs(connections, signals, counts, out, &context);
    EXPECT_FLOAT_EQ(out[0], 0.1f);
}

class SharedBufferTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Done in SetUp because a fatal assertion cannot be used in a constructor.
        globals = std::make_unique<KernelGlobals>();
        ASSERT_TRUE(buffer.Initialise(globals.get(), globals->silentBlock));
    }
    std::unique_ptr<KernelGlobals> globals;
    SharedBuffer buffer;
};

TEST_F(SharedBufferTest, TwoLinesFitInABankAndAThirdIsRefused)
{
    const int32_t first = buffer.AllocateLine(0);
    const int32_t second = buffer.AllocateLine(0);
    ASSERT_EQ(first, 0);
    ASSERT_EQ(second, 1);
    const auto* a = reinterpret_cast<const uint8_t*>(buffer.Line(first)->buffer);
    const auto* b = reinterpret_cast<const uint8_t*>(buffer.Line(second)->buffer);
    // Measured in bytes: 480000 floats of 4 bytes each.
    EXPECT_EQ(b - a, 1920000);
    EXPECT_EQ(buffer.Line(second)->length, 480000u);
    EXPECT_EQ(buffer.Line(second)->id, ((1u << 16 | 0u) << 8) | 2u);
    EXPECT_EQ(buffer.AllocateLine(0), -1);
    EXPECT_EQ(globals->errorStatus, 0x230025u);
    EXPECT_EQ(buffer.AllocateLine(2), -1);
    EXPECT_EQ(globals->errorStatus, 0x230024u);
    // Line indexes run on across the banks: bank 0 holds 0 and 1, so the first line of bank 1 is
    // 2.
    EXPECT_EQ(buffer.AllocateLine(1), 2);

    // A line taken after a release gets the free half, never the one in use,
    // and the line still sounding keeps its samples.
    buffer.Line(second)->buffer[10] = 0.25f;
    buffer.ReleaseLine(first);
    EXPECT_EQ(buffer.LinesTaken(0), 1u);
    const int32_t third = buffer.AllocateLine(0);
    ASSERT_GE(third, 0);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(buffer.Line(third)->buffer), a);
    EXPECT_FLOAT_EQ(buffer.Line(second)->buffer[10], 0.25f);
}

TEST_F(SharedBufferTest, TheReadTapBeforeTheStartWrapsToTheEnd)
{
    const int32_t line = buffer.AllocateLine(0);
    // The reference gives direct access to the line's own record, so the test can set its delay
    // and input and read what Transfer leaves there.
    SharedLine& record = *buffer.Line(line);
    for (int n = 0; n < 32; ++n)
        record.buffer[record.length - 32 + n] = static_cast<float>(n + 1);
    for (int n = 0; n < 32; ++n)
        record.input[n] = 100.0f + static_cast<float>(n);
    // Write position 0: the tap at 0 - 30 - 2 lies 32 samples before the end.
    record.delay = 30;
    // The tap wraps to 480000 - 32 = 479968 and reads the values 1 to 32, while the input goes to
    // positions 0 to 31.
    buffer.Transfer();
    for (int n = 0; n < 32; ++n)
        EXPECT_FLOAT_EQ(record.output[n], static_cast<float>(n + 1)) << n;
    EXPECT_FLOAT_EQ(record.buffer[0], 100.0f);
    EXPECT_EQ(record.writePosition, 32u);
    // A tap of 16 samples back reads half of the old end and half of the new block.
    record.delay = 14;
    buffer.Transfer();
    // The tap is now 32 - 14 - 2 = 16. Output 0 is buffer[16], the 116 of the first transfer, and
    // output 16 is buffer[32], written in this same call. Transfer must therefore store the input
    // before it reads the tap.
    EXPECT_FLOAT_EQ(record.output[0], 116.0f);
    EXPECT_FLOAT_EQ(record.output[16], 100.0f);
}

TEST(ProgramImage, SwitchBringsTheOtherBankOrOneProgramBlockIntoTheWorkingPair)
{
    auto globals = std::make_unique<KernelGlobals>();
    ProgramImage& image = globals->image;
    uint32_t header;
    std::memcpy(&header, image.WorkingGlobal() + 64, 4);
    EXPECT_EQ(header, 0x01200100u);
    uint64_t offset;
    std::memcpy(&offset, image.WorkingProgram() + 8 * 10, 8);
    EXPECT_EQ(offset, 2520u);

    image.Global(1)[70] = 7;
    image.ProgramBlock(1)[2000] = 9;
    image.Switch(0);
    EXPECT_EQ(image.CurrentBank(), 1);
    EXPECT_EQ(globals->moduleTable.globalBlock[70], 7);
    EXPECT_EQ(globals->moduleTable.programArea[2000], 9);

    // Switch 1: the program blocks of the banks change places.
    uint8_t* other = image.ProgramBlock(0);
    other[2000] = 4;
    image.Switch(1);
    EXPECT_EQ(image.CurrentProgramBlock(), other);
    EXPECT_EQ(globals->moduleTable.programArea[2000], 4);
    EXPECT_EQ(image.ProgramBlock(0)[2000], 9);
    EXPECT_EQ(globals->moduleTable.globalBlock[70], 7);
}

} // namespace
} // namespace Norvane
