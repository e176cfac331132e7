// MIDI input: controllers as byte pairs, pitch bend, pressure and what is ignored.
#include "CTyndalWorker.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Tyndal;

namespace {

// Feeds raw MIDI bytes to a worker and reads back the source values and change bits they produce.
// Send passes a byte list on as count and pointer, just as a host would. The worker is built on
// the block's pointer, so the block is declared first and is destroyed last. Each test builds its
// own engine and so starts from the resting controllers.
struct Engine {
    std::unique_ptr<TyndalOverallBlock> block = std::make_unique<TyndalOverallBlock>();
    std::unique_ptr<CTyndalWorker> e = std::make_unique<CTyndalWorker>(block.get());
    void Send(std::vector<uint8_t> bytes) { e->MidiEvent(static_cast<int>(bytes.size()), bytes.data()); }
};

TEST(MidiInput, ControllersAsBytePairs)
{
    Engine e;
    e.Send({0xB0, 1, 64});
    EXPECT_FLOAT_EQ(e.e->sourceValue(9), 64.0f / 127.0f);
    e.Send({0xB3, 33, 64}); // the channel is ignored
    // The low byte counts in 1/128 of a high-byte step: 16256 is 127 * 128, so the value goes from
    // 0.5039 to 0.5079.
    EXPECT_FLOAT_EQ(e.e->sourceValue(9), 64.0f / 127.0f + 64.0f / 16256.0f);
    e.Send({0xB0, 1, 127});
    EXPECT_EQ(e.e->sourceValue(9), 1.0f); // whatever the least significant byte
    EXPECT_NE(e.e->sourceChanges() & (uint64_t{1} << 9), 0u);

    struct Case {
        int controller;
        int source;
    };
    // The ends of each run of mapped controllers: sources are numbered without the gaps, so 19
    // gives 27 and 64 follows with 28.
    for (Case c : {Case{0, 8}, Case{19, 27}, Case{64, 28}, Case{79, 43}, Case{84, 44}, Case{91, 45}, Case{95, 49}}) {
        e.Send({0xB0, static_cast<uint8_t>(c.controller), 127});
        EXPECT_EQ(e.e->sourceValue(c.source), 1.0f) << c.controller;
    }
    // Data bytes are masked.
    e.Send({0xB0, 0x82, 0xFF}); // controller 2 at 127
    EXPECT_EQ(e.e->sourceValue(10), 1.0f);
}

TEST(MidiInput, IgnoredMessagesChangeNothing)
{
    Engine e;
    const uint64_t before = e.e->sourceChanges();
    // Controllers 20 and 85 lie just past mapped runs, and 0x40 lacks the high bit of a status
    // byte.
    for (std::vector<uint8_t> m : std::vector<std::vector<uint8_t>>{
             {0xB0, 123, 0}, {0xB0, 120, 5}, {0xB0, 127, 5}, {0xB0, 20, 5}, {0xB0, 85, 5},
             {0xC0, 5, 0},   {0xF0, 1, 2},   {0x40, 1, 2},   {0xFF, 0, 0}}) {
        e.Send(m);
    }
    EXPECT_EQ(e.e->sourceChanges(), before);
    for (int s = 7; s < kSourceCount; ++s)
        EXPECT_EQ(e.e->sourceValue(s), 0.0f) << s;
    e.e->MidiEvent(3, nullptr);
}

TEST(MidiInput, PitchBendAndPressure)
{
    Engine e;
    EXPECT_EQ(e.e->sourceValue(kSourcePitchBend), 0.5f);
    struct Case {
        uint8_t lsb, msb;
        float value;
    };
    // The 14-bit value is lsb + 128 * msb. The cases fit (v - 1) / 16382 held at 0 or above: 8192
    // gives 8191 / 16382 = 0.5, and both 0 and 1 give 0.
    for (Case c : {Case{0x00, 0x00, 0.0f}, Case{0x01, 0x00, 0.0f}, Case{0x00, 0x40, 0.5f}, Case{0x7F, 0x7F, 1.0f}}) {
        e.Send({0xE5, c.lsb, c.msb});
        EXPECT_NEAR(e.e->sourceValue(kSourcePitchBend), c.value, 1e-6) << int(c.lsb) << " " << int(c.msb);
    }
    e.Send({0xD0, 127});
    EXPECT_FLOAT_EQ(e.e->sourceValue(kSourceChannelPressure), 1.0f);

    e.e->ResetControllers();
    // Bend rests in the middle, so a reset that cleared it to 0 would leave the pitch fully down.
    EXPECT_EQ(e.e->sourceValue(kSourcePitchBend), 0.5f);
    EXPECT_EQ(e.e->sourceValue(kSourceChannelPressure), 0.0f);
}

} // namespace
