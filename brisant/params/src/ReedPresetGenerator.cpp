/*
 * Runs the base generator but saves one word of the vocal filter's slot first and puts it back
 * afterwards, even when the base call reports failure.
 */
#include "ReedPresetGenerator.h"

#include "ProgramImage.h"

#include <cstring>

namespace Norvane::Reed {

bool BrisantKelmPresetGenerator::Generate(const KelmBankPair& bank, KernelGlobals* globals, ProgramImage* image)
{
    // Without a program block there is no word to keep.
    if (!bank.program)
        return Norvane::Processor::BrisantKelmPresetGenerator::Generate(bank, globals, image);
    uint8_t* word = bank.program + kProgramSlotOffsets[kVocalFilterSlot] + 4 * kKeptVocalWord;
    uint32_t kept;
    std::memcpy(&kept, word, 4);
    const bool written = Norvane::Processor::BrisantKelmPresetGenerator::Generate(bank, globals, image);
    std::memcpy(word, &kept, 4);
    return written;
}

} // namespace Norvane::Reed
