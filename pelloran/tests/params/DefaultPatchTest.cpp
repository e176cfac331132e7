/*
 * Checks the default patch from the stored block outwards: what LoadDefaults writes into each
 * slot, what ApplyState then sends to the host, and what StopSound asks of it. A recording host
 * stands between the functions and the block, so a test can compare both the stored slots and the
 * order of the calls. LoadDefaults makes calls of its own, so the tests that apply a state clear
 * the record between the two steps. The expected slots come from a text fixture in the directory
 * that PELLORAN_PARAM_FIXTURES names.
 */
#include "params/DefaultPatch.h"
#include "params/ParamNameTable.h"

#include "engine/EngineCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace Norvane::Pelloran;

namespace {

// Stands in for the processor: stores what it is given the way the setting
// path does and records every call in order.
class RecordingHost : public PelloranParameterHost {
  public:
    // One recorded call. For a command, id holds the command code and message is a copy from the
    // moment of sending, so later changes to the shared message don't reach it.
    struct Call {
        std::string what;
        uint32_t id = 0;
        float value = 0.0f;
        EngineMessage message;
    };

    // Keeps a reference, so the block has to outlive the host; the tests declare it first.
    explicit RecordingHost(PelloranStateBlock& block) : mBlock(block) {}

    bool SetParameter(uint32_t id, float value) override
    {
        calls.push_back({"set", id, value, {}});
        // The call is recorded with the value as it was sent, while the slot gets the stored form.
        // A parameter without a slot is recorded only.
        if (const int32_t slot = SlotOf(id); slot >= 0)
            mBlock.slots[slot] = ToStoredValue(id, value);
        return true;
    }
    bool GetParameter(uint32_t id, float* value) override
    {
        // The full name is needed because this method hides the free function of the same name.
        // The loading flag goes along since parameter 828 reports it.
        return Norvane::Pelloran::GetParameter(mBlock, loading, id, value);
    }
    void TransportStop() override { calls.push_back({"transport stop", 0, 0.0f, {}}); }
    // Hands out the shared message itself, so what a caller doesn't overwrite stays from before.
    EngineMessage& Message() override { return message; }
    void SendCommand(uint32_t code) override { calls.push_back({"command", code, 0.0f, message}); }
    void SilenceEngine() override { calls.push_back({"silence", 0, 0.0f, {}}); }

    std::vector<Call> calls;
    EngineMessage message;
    bool loading = false;

  private:
    PelloranStateBlock& mBlock;
};

// Gives every slot the bit pattern 0x5A5A5A5A, by which a slot that LoadDefaults never wrote can
// be told from one set to zero.
void Poison(PelloranStateBlock& block)
{
    std::memset(block.slots, 0x5A, sizeof(block.slots));
}

// The golden default block: one line per slot, "slot value" or "slot keep"
// for a slot the default patch leaves alone; lines starting with # are notes.
struct GoldenSlot {
    // A number, "keep", or "name" for the slots that hold the patch name as text.
    std::string value;
    std::string parameter; // "-": none
};

// Reads the fixture into one entry per slot. A file that can't be opened leaves all entries empty,
// which the caller reports as missing slots.
std::vector<GoldenSlot> ReadFixture()
{
    std::ifstream in(std::string(PELLORAN_PARAM_FIXTURES) + "/default_block.txt");
    std::vector<GoldenSlot> slots(kStateSlotCount);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        int slot = -1;
        GoldenSlot golden;
        fields >> slot >> golden.value >> golden.parameter;
        // Slots out of range are dropped, and a later line for the same slot replaces the earlier
        // one.
        if (slot >= 0 && slot < kStateSlotCount)
            slots[static_cast<size_t>(slot)] = golden;
    }
    return slots;
}

} // namespace

TEST(DefaultPatch, LoadDefaultsMatchesTheGoldenBlock)
{
    const std::vector<GoldenSlot> golden = ReadFixture();
    PelloranStateBlock block;
    Poison(block);
    RecordingHost host(block);
    LoadDefaults(block, host);

    for (int32_t slot = 0; slot < kStateSlotCount; ++slot) {
        const std::string& expected = golden[static_cast<size_t>(slot)].value;
        // Fatal, since std::stof throws on an empty string.
        ASSERT_FALSE(expected.empty()) << "fixture lacks slot " << slot;
        const std::string& parameter = golden[static_cast<size_t>(slot)].parameter;
        const int32_t owner = ParameterOfSlot(slot);
        EXPECT_EQ(owner >= 0 ? std::string(ParamName(static_cast<uint32_t>(owner))) : std::string("-"), parameter)
            << "slot " << slot;
        if (expected == "name")
            continue; // below
        if (expected == "keep") {
            uint32_t bits;
            std::memcpy(&bits, &block.slots[slot], 4);
            EXPECT_EQ(bits, 0x5A5A5A5Au) << "slot " << slot << " should be left alone";
        } else {
            // Compared exactly, so the fixture has to give enough digits to restore the same
            // float.
            EXPECT_EQ(block.slots[slot], std::stof(expected))
                << "slot " << slot << " (parameter " << ParameterOfSlot(slot) << ")";
        }
    }
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(block.slots);
    // Byte 3344 is the start of slot 836. Six letters and the closing zero fill bytes 3344 to
    // 3350, and the last byte of slot 837 keeps the fill pattern, which shows that no more than
    // seven bytes are written.
    EXPECT_EQ(std::memcmp(bytes + 3344, "defaut", 7), 0);
    EXPECT_EQ(bytes[3351], 0x5A);

    // The selectors went through the setting path first, with -1.
    ASSERT_EQ(host.calls.size(), 12u);
    for (uint32_t k = 0; k < 12; ++k) {
        EXPECT_EQ(host.calls[k].id, 412 + k);
        EXPECT_EQ(host.calls[k].value, -1.0f);
    }

    // A second pass gives the same block.
    PelloranStateBlock again = block;
    RecordingHost secondHost(again);
    LoadDefaults(again, secondHost);
    EXPECT_EQ(std::memcmp(again.slots, block.slots, sizeof(block.slots)), 0);
}

TEST(DefaultPatch, ApplyStateSendsEveryParameterInIndexOrder)
{
    PelloranStateBlock block;
    RecordingHost host(block);
    LoadDefaults(block, host);
    host.calls.clear();
    host.loading = true;
    // Copied first because ApplyState sends its values through the host, which writes them back
    // into the same block.
    const PelloranStateBlock before = block;

    ApplyState(block, host);
    ASSERT_EQ(host.calls.size(), 829u);
    for (uint32_t i = 0; i <= 828; ++i) {
        const RecordingHost::Call& call = host.calls[i];
        EXPECT_EQ(call.what, "set");
        EXPECT_EQ(call.id, i);
        float expected = 0.0f;
        // Asks the copy with the loading flag on, as the host has it; with the flag off, the value
        // for 828 wouldn't match.
        Norvane::Pelloran::GetParameter(before, true, i, &expected);
        EXPECT_EQ(call.value, expected) << i;
    }
    // Values leave in their outward form: a cable stored as -1 is sent as 0, and a selector stored
    // as a whole number is sent as a fraction.
    EXPECT_EQ(host.calls[588].value, 0.0f);        // a cable: none
    EXPECT_EQ(host.calls[413].value, 0.16666667f); // TRANCHE2U_2
    EXPECT_EQ(host.calls[63].value, 0.5f);         // FREQ_OSC1
    EXPECT_EQ(host.calls[827].value, 0.0f);        // tooltip of parameter 0
    EXPECT_EQ(host.calls[828].value, 1.0f);        // the loading flag as it stands
    EXPECT_EQ(block.slots[SlotOf(63)], 0.5f);      // still stored as it was
}

TEST(DefaultPatch, NonFiniteSlotsTakeTheirDefaultsBeforeApplying)
{
    PelloranStateBlock block;
    RecordingHost host(block);
    LoadDefaults(block, host);
    // One bad value of each kind, in a plain parameter, a cable and a selector. The cable goes
    // back to -1, which is sent as 0.
    block.slots[SlotOf(40)] = NAN;        // FREQ_FILTRE1
    block.slots[SlotOf(660)] = INFINITY;  // INPUT_VCA1
    block.slots[SlotOf(420)] = -INFINITY; // TRANCHE1U_5
    block.slots[SlotOf(6)] = 0.9f;        // a finite value stays
    // Written and compared as bits, because a NaN is unequal even to itself and a float comparison
    // couldn't show that the slot was kept.
    uint32_t nanBits = 0x7FC00001u;
    std::memcpy(&block.slots[840], &nanBits, 4); // no parameter: left alone
    host.calls.clear();

    ApplyState(block, host);
    EXPECT_EQ(host.calls[40].value, 0.7f);
    EXPECT_EQ(host.calls[660].value, 0.0f);
    EXPECT_EQ(host.calls[420].value, 0.375f);
    EXPECT_EQ(host.calls[6].value, 0.9f);
    uint32_t bits = 0;
    std::memcpy(&bits, &block.slots[840], 4);
    EXPECT_EQ(bits, nanBits);
    for (const auto& call : host.calls)
        EXPECT_TRUE(std::isfinite(call.value)) << call.id;
}

TEST(DefaultPatch, StopSoundReleasesStopsAndSilencesInOrder)
{
    PelloranStateBlock block;
    RecordingHost host(block);
    // Filled beforehand to tell the fields StopSound writes from those it leaves: note changes
    // from 60 to -1, while cutoff and polyMode stay.
    host.message.cutoff = 123.0f; // a field the all-notes-off does not own
    host.message.polyMode = 2;
    host.message.note = 60;
    StopSound(host);

    // Fatal, because the lines below index the list. The order is part of the result: the
    // parameter, the transport, the note command, then the silence.
    ASSERT_EQ(host.calls.size(), 4u);
    EXPECT_EQ(host.calls[0].what, "set");
    EXPECT_EQ(host.calls[0].id, 359u);
    EXPECT_EQ(host.calls[0].value, 0.0f);
    EXPECT_EQ(host.calls[1].what, "transport stop");
    EXPECT_EQ(host.calls[2].what, "command");
    EXPECT_EQ(host.calls[2].id, kCmdNote);
    EXPECT_EQ(host.calls[2].message.kind, 4);
    EXPECT_EQ(host.calls[2].message.note, -1);
    EXPECT_EQ(host.calls[2].message.velocity, 0);
    // The shared message is never cleared: the other fields are the last writer's.
    EXPECT_EQ(host.calls[2].message.cutoff, 123.0f);
    EXPECT_EQ(host.calls[2].message.polyMode, 2);
    EXPECT_EQ(host.calls[3].what, "silence");
}

TEST(DefaultPatch, EveryStoredParameterHasADefaultInItsForm)
{
    // Each parameter is held to the form of its kind: -1 for a cable, a whole number for the
    // selectors 412 to 423, otherwise 0 to 1. A NaN fails in all three branches.
    for (uint32_t i = 0; i < kStoredParameterCount; ++i) {
        const float d = DefaultStoredValue(i);
        if (IsCable(i)) {
            EXPECT_EQ(d, -1.0f) << ParamName(i);
        } else if (i >= 412 && i <= 423) {
            EXPECT_EQ(d, std::trunc(d)) << ParamName(i);
        } else {
            EXPECT_TRUE(d >= 0.0f && d <= 1.0f) << ParamName(i);
        }
    }
}
