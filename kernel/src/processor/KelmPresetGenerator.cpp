/*
 * Lays the default module parameter records into one bank of the program image, by plain memory
 * writes that post no kernel message. OtherBank picks the bank that is not in use, and Generate
 * finds each record through the slot offset tables and fills it through Record. Words it does not
 * write, among them words 0 to 3 of each record, keep what the bank already held.
 */
#include "KelmPresetGenerator.h"

#include "ProgramImage.h"

#include <cstring>

namespace Norvane::Processor {

namespace {

// A view of one record by 32-bit word index, so word 6 sits at byte 24. It does not own the memory
// and checks no index, so callers must stay inside the record. Copying with memcpy makes the
// alignment of the block irrelevant.
class Record {
  public:
    explicit Record(uint8_t* base) : mBase(base) {}
    void Word(uint32_t k, uint32_t w) { std::memcpy(mBase + 4 * k, &w, 4); }
    uint32_t Read(uint32_t k) const
    {
        uint32_t w;
        std::memcpy(&w, mBase + 4 * k, 4);
        return w;
    }
    void Float(uint32_t k, float f) { std::memcpy(mBase + 4 * k, &f, 4); }
    // Both ends are included: Floats(4, 11, 0.0f) clears eight words.
    void Floats(uint32_t first, uint32_t last, float f)
    {
        for (uint32_t k = first; k <= last; ++k)
            Float(k, f);
    }

  private:
    uint8_t* mBase;
};

Record ProgramRecord(uint8_t* block, int slot)
{
    return Record(block + kProgramSlotOffsets[slot]);
}

} // namespace

// Filling this pair leaves the records of the current bank untouched.
KelmBankPair KelmPresetGenerator::OtherBank(ProgramImage& image)
{
    const int other = image.CurrentBank() == 0 ? 1 : 0;
    return {image.Global(other), image.ProgramBlock(other)};
}

bool BrisantKelmPresetGenerator::Generate(const KelmBankPair& bank, KernelGlobals*, ProgramImage*)
{
    // Tested before the first write, so a refused pair is left unchanged.
    if (!bank.global || !bank.program)
        return false;
    Record slot19(bank.global + kGlobalSlotOffsets[0]);
    slot19.Word(6, 0x7F7F0001u);
    slot19.Word(7, 0);
    Record multi(bank.global + kGlobalSlotOffsets[1]);
    multi.Word(8, 0x01400100u);
    multi.Word(9, 0x05000000u);
    multi.Float(10, 1.0f);
    Record slot21(bank.global + kGlobalSlotOffsets[2]);
    slot21.Float(4, 0.0f);
    slot21.Float(5, 1.0f);
    slot21.Float(6, 1.0f);
    Record settings(bank.global + kGlobalSlotOffsets[4]);
    settings.Float(4, 120.0f);
    settings.Float(5, 1.0f);
    settings.Floats(6, 11, 0.0f);

    uint8_t* p = bank.program;
    ProgramRecord(p, 2).Floats(4, 11, 0.0f); // reverb
    Record distortion = ProgramRecord(p, 4);
    distortion.Float(4, 0.0f);
    distortion.Float(5, 1.0f);
    // An integer 4 among floats; writing it with Float would store a different bit pattern.
    distortion.Word(6, 4);
    distortion.Float(7, 1.0f);
    distortion.Float(8, 1.0f);
    ProgramRecord(p, 6).Floats(4, 17, 0.0f); // phaser
    Record header = ProgramRecord(p, 7);
    // Replaces the low 28 bits and keeps the top four, which is why the word is read first:
    // 0x30000005 becomes 0x31EB1480.
    header.Word(4, (header.Read(4) & 0xF0000000u) | 0x01EB1480u);
    header.Floats(5, 9, 0.0f);
    Record inputs = ProgramRecord(p, 8);
    inputs.Word(4, 0x80000000u);
    inputs.Float(5, 0.0f);
    inputs.Float(6, 0.5f);
    inputs.Float(7, 0.0f);
    inputs.Float(8, 0.0f);
    ProgramRecord(p, 11).Floats(4, 9, 1.0f); // compressor
    Record chorus = ProgramRecord(p, 12);
    const float chorusWords[7] = {0.0f, 3.0f, 0.1f, 0.3f, 0.1f, 3.0f, 0.5f};
    for (uint32_t i = 0; i < 7; ++i)
        chorus.Float(4 + i, chorusWords[i]);
    ProgramRecord(p, 13).Floats(4, 7, 0.0f); // flanger
    Record delay = ProgramRecord(p, 14);
    delay.Float(4, 1.0f);
    delay.Floats(5, 9, 0.0f);
    delay.Float(10, 1.0f);
    Record detune = ProgramRecord(p, 15);
    detune.Float(4, 0.0f);
    detune.Float(5, 1.0f);
    detune.Float(6, 0.0f);
    detune.Float(7, 0.0f);
    Record rotary = ProgramRecord(p, 16);
    rotary.Word(4, 0x3F396C37u);
    rotary.Floats(5, 8, 0.0f);
    rotary.Float(9, 1.0f);
    rotary.Floats(10, 14, 0.0f);
    rotary.Float(16, 0.0f);
    rotary.Word(17, 2);
    rotary.Floats(18, 19, 0.0f);
    ProgramRecord(p, 17).Floats(4, 15, 1.0f); // equaliser
    Record vocal = ProgramRecord(p, 18);
    vocal.Float(4, 1.0f);
    vocal.Float(5, 0.5f);
    vocal.Float(6, 0.0f);
    vocal.Float(7, 0.0f);
    vocal.Float(8, 1.0f);
    vocal.Float(9, 0.0f);
    vocal.Floats(10, 26, 0.0f);
    vocal.Word(27, 1);
    return true;
}

} // namespace Norvane::Processor
