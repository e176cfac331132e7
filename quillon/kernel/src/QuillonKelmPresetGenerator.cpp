/*
 * Fills caller-owned memory with a fixed starting program by setting numbered 32-bit words.
 * Generate writes the global table first, then the parameter records, then the connection table; a
 * null block pointer leaves its part out. Table and record values go through Writer, whose base is
 * the start of the global block or of one module's record, so a word number has meaning only
 * together with that base. No size is passed, so the blocks must reach past the last word and
 * connection written.
 */
#include "QuillonKelmPresetGenerator.h"

#include "QuillonCatalogue.h"
#include "QuillonConnectionCatalogues.h"

#include <cstring>
#include <initializer_list>

namespace Norvane::Quillon {

namespace {

// Addresses memory by word number, not by byte: word 6 lies at byte 24 from the base. The copies
// go through memcpy, so the base needs no alignment and floats and integers can share a block
// without aliasing trouble. Nothing checks the range.
class Writer {
  public:
    explicit Writer(uint8_t* base) : mBase(base) {}
    void U(uint32_t word, uint32_t value) { std::memcpy(mBase + 4 * word, &value, 4); }
    void I(uint32_t word, int32_t value) { U(word, static_cast<uint32_t>(value)); }
    void F(uint32_t word, float value) { std::memcpy(mBase + 4 * word, &value, 4); }
    // Both ends are included: FRange(5, 7, v) writes words 5, 6 and 7.
    void FRange(uint32_t first, uint32_t last, float value)
    {
        for (uint32_t w = first; w <= last; ++w)
            F(w, value);
    }
    // Stores the bytes in memory order, so b0 has the lowest address whatever the byte order of
    // the machine; U with a packed value would not promise that.
    void Bytes(uint32_t word, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
    {
        const uint8_t b[4] = {b0, b1, b2, b3};
        std::memcpy(mBase + 4 * word, b, 4);
    }
    uint32_t Read(uint32_t word) const
    {
        uint32_t v;
        std::memcpy(&v, mBase + 4 * word, 4);
        return v;
    }
    // Sets the bits of mask to value, keeping the others.
    void Bits(uint32_t word, uint32_t mask, uint32_t value) { U(word, (Read(word) & ~mask) | (value & mask)); }

  private:
    uint8_t* mBase;
};

// One row of the default connection table, in the order the initialisers use. For example {1, 0,
// 12, 2, 0, 0, 16256} leads output 0 of module 1 to input 2 of module 12, with kind 0, mode 0 and
// amount 16256. Amounts must fit a signed 16-bit value.
struct DefaultConnection {
    uint8_t source, output, destination, input, kind, mode;
    int16_t amount;
};

constexpr DefaultConnection kDefaults[kDefaultConnections] = {
    {15, 0, 16, 0, 4, 1, 0},      {0, 0, 1, 0, 4, 0, 16256},    {0, 0, 2, 0, 4, 0, 16256},
    {0, 1, 12, 4, 3, 1, 16256},   {0, 1, 13, 4, 3, 1, 16256},   {0, 1, 14, 4, 3, 1, 16256},
    {0, 1, 7, 0, 3, 1, 16256},    {1, 0, 3, 1, 0, 0, 16256},    {1, 0, 12, 2, 0, 0, 16256},
    {1, 0, 12, 0, 0, 0, 4741},    {1, 0, 14, 2, 0, 0, 16256},   {1, 0, 14, 0, 0, 0, 4741},
    {2, 0, 13, 2, 0, 0, 16256},   {2, 0, 13, 0, 0, 0, 4741},    {2, 0, 6, 1, 0, 0, 16256},
    {12, 0, 5, 0, 1, 1, 16256},   {13, 0, 5, 1, 1, 1, 16256},   {14, 0, 5, 2, 1, 1, 16256},
    {6, 0, 3, 0, 1, 1, 16256},    {4, 0, 12, 2, 3, 1, 16256},   {4, 0, 12, 0, 3, 1, 1354},
    {4, 0, 13, 2, 3, 1, 16256},   {4, 0, 13, 0, 3, 1, 1354},    {4, 0, 6, 1, 3, 1, 4064},
    {16, 0, 10, 0, 3, 1, 16256},  {10, 0, 12, 2, 3, 1, 16256},  {10, 0, 12, 0, 3, 1, 1354},
    {10, 0, 13, 2, 3, 1, 16256},  {10, 0, 13, 0, 3, 1, 1354},   {10, 0, 6, 1, 3, 1, 16256},
    {4, 0, 14, 2, 3, 1, 16256},   {4, 0, 14, 0, 3, 1, 1354},    {10, 0, 14, 2, 3, 1, 16256},
    {10, 0, 14, 0, 3, 1, 1354},   {4, 0, 11, 0, 3, 1, 16256},   {11, 0, 12, 0, 3, 1, 16256},
    {11, 0, 13, 0, 3, 1, 16256},  {11, 0, 14, 0, 3, 1, 16256},  {5, 0, 6, 0, 1, 1, 16256},
    {12, 1, 13, 5, 5, 1, 16256},  {22, 1, 11, 1, 3, 1, 0},
};

// Expects the base of the global block, since its table comes first there. Words between the
// listed ones, such as 19 to 23, are left as they were.
void WriteGlobalTable(Writer w)
{
    w.Bytes(6, 1, 0, 127, 127);
    w.U(7, 0);
    w.Bytes(kPartWordIndex, 0, 1, 64, 1);
    w.Bytes(kZoneWordIndex, 0, 0, 0, 5);
    w.F(18, 1.0f);
    w.F(24, 0.0f);
    w.F(25, 1.0f);
    w.F(26, 1.0f);
    w.F(36, 120.0f);
    w.F(37, 1.0f);
    for (uint32_t i = 38; i <= 43; ++i)
        w.U(i, 0);
}

void WriteModules(uint8_t* block)
{
    // Gives a Writer based at the record of one module, so the word numbers below start again at 0
    // for each record. The blocks below begin at word 4 or later and leave the words before it
    // alone.
    auto rec = [block](uint32_t id) { return Writer(block + RecordOffset(id)); };
    {
        Writer w = rec(Id::NoteInput);
        w.FRange(4, 6, 0.0f);
        // Four groups of three words each: group 0 takes words 7 to 9, group 3 takes words 16 to
        // 18.
        for (uint32_t g = 0; g < 4; ++g) {
            // Shifts bind tighter than the ors, so the value is 0x01457F00: 0 in the low byte, 127
            // in the next, 69 in the third and 1 from bit 24 on. The mask covers 26 bits; the top
            // six keep what they held.
            w.Bits(7 + 3 * g, 0x03FFFFFFu, 127u << 8 | 69u << 16 | 1u << 24);
            w.F(8 + 3 * g, 1.0f);
            w.F(9 + 3 * g, 0.0037f);
        }
    }
    for (uint32_t id : {Id::Env1, Id::Env2}) {
        Writer w = rec(id);
        w.F(4, 0.0f);
        w.F(5, 0.0f);
        w.F(6, 0.1f);
        w.F(7, 0.2f);
        w.F(8, 0.7f);
        w.F(9, 1.684f);
        w.F(10, 1.0f);
        w.FRange(11, 12, 0.0f);
        w.F(13, 3.2247951f);
        w.FRange(14, 15, 0.0f);
        w.F(16, 3.016f);
    }
    {
        Writer w = rec(Id::OutputStage);
        w.F(4, 1.0f);
        w.FRange(5, 9, 0.0f);
        w.I(10, 1);
    }
    for (uint32_t id : {Id::Lfo1, Id::Lfo2}) {
        Writer w = rec(id);
        w.I(4, -1);
        w.I(5, 2);
        w.F(6, 0.0f);
        w.F(7, 0.0f);
        w.F(8, 10.0f);
        w.F(9, 0.0f);
        w.F(10, 0.5f);
        w.F(11, 0.0f);
        w.F(12, 0.0f);
        // Clears the low half of the word only; the upper 16 bits belong to something else and
        // survive.
        w.Bits(13, 0xFFFFu, 0);
    }
    {
        Writer w = rec(Id::MiniMixer);
        w.FRange(5, 7, 1.0f);
        w.FRange(8, 9, 0.0f);
    }
    {
        Writer w = rec(Id::Filter);
        w.F(4, 15000.0f);
        w.FRange(5, 7, 0.0f);
    }
    // The longest run in the program: 2065 floats, from word 4 up to and including word 2068.
    rec(Id::KbdFollow).FRange(4, 2068, 0.0f);
    {
        Writer w = rec(Id::VoiceModulator);
        w.FRange(4, 157, 0.0f);
        w.U(158, 0x80000000u);
        // These 32 words hold the integer -1, all bits set, and not the float -1.0; FRange would
        // store a different pattern.
        for (uint32_t i = 159; i <= 190; ++i)
            w.I(i, -1);
        w.FRange(191, 198, 0.0f);
    }
    for (uint32_t id : {Id::Offset1, Id::Offset2}) {
        Writer w = rec(id);
        w.F(4, 1.0f);
        w.FRange(5, 6, 0.5f);
        w.F(7, 0.0f);
    }
    for (uint32_t id : {Id::Vco1, Id::Vco2, Id::SubOsc}) {
        Writer w = rec(id);
        w.F(4, 0.5f);
        w.F(5, 0.0f);
        w.F(6, 1.0f);
        w.F(7, 0.0f);
        w.F(8, -1.0f);
        w.F(9, 0.0f);
        w.F(10, 0.0f);
        w.F(11, 440.0f);
    }
    {
        Writer w = rec(Id::Chorus);
        w.F(4, 0.0f);
        w.F(5, 1.0f);
        w.FRange(6, 12, 0.0f);
        w.F(13, 1.0f);
        w.FRange(14, 15, 0.0f);
    }
    {
        Writer w = rec(Id::Delay);
        // The two ranges leave a gap on purpose of the layout: words 10 and 11 are not written and
        // keep their contents.
        w.FRange(4, 9, 0.0f);
        w.FRange(12, 15, 0.0f);
        w.F(16, 1.0f);
    }
    {
        Writer w = rec(Id::Distortion);
        w.F(4, 0.0f);
        w.F(5, 1.0f);
        w.I(6, 4);
        w.FRange(7, 8, 1.0f);
    }
    {
        Writer w = rec(Id::SynthOutput);
        w.F(4, 1.0f);
        w.Bits(5, 0xFu, 0);
    }
    {
        Writer w = rec(Id::ProgramHeader);
        // The top four bits of the word lie outside the mask and are kept.
        w.Bits(4, 0x0FFFFFFFu, 0x01EB1480u);
        w.F(5, 0.0f);
        w.FRange(6, 9, 0.0f);
    }
    {
        Writer w = rec(Id::ProgInputs);
        w.U(4, 0x80000000u);
        w.F(5, 0.0f);
        // The pitch bend at its centre: the end-of-phase step bends the whole
        // program by this target over the zone's range (0.5 would hold every
        // note of the default program two semitones sharp), and the product's
        // "Pitch-bend" sends 0 at its default.
        w.F(6, 0.0f);
        w.F(7, 0.0f);
        w.F(8, 0.0f);
    }
    {
        Writer w = rec(Id::Arpeggio);
        w.F(4, 0.0f);
        w.F(5, 0.0f);
        w.Bits(6, 0xFFFu, 64);
    }
}

// Expects a slot inside the connection area; whatever connection it held before is replaced.
void WriteConnection(ModuleConnection& slot, const DefaultConnection& c)
{
    // Sets the first eight bytes to ones before the descriptor goes in, so no bits of an earlier
    // connection can show through.
    std::memset(static_cast<void*>(&slot), 0xFF, 8);
    WriteDescriptor(slot, c.kind, c.mode, 0, c.source, c.output, c.destination, c.input, c.amount);
}

} // namespace

bool QuillonKelmPresetGenerator::Generate(const Processor::KelmBankPair& bank)
{
    // The two blocks are independent: with a null program the global table is still written, and
    // the answer is true in either case.
    if (bank.global)
        WriteGlobalTable(Writer(bank.global));
    if (!bank.program)
        return true;
    WriteModules(bank.program);
    // RecordOffset counts bytes but the first word of the area counts words, hence the factor 4 on
    // the second term only.
    auto* area = reinterpret_cast<ModuleConnection*>(bank.program + RecordOffset(Id::ConnectionArea) +
                                                     4 * kConnectionAreaFirstWord);
    // Slot 0 last: a reader that sees it knows the table is whole.
    for (int i = 1; i < kDefaultConnections; ++i)
        WriteConnection(area[i], kDefaults[i]);
    WriteConnection(area[0], kDefaults[0]);
    return true;
}

} // namespace Norvane::Quillon
