#pragma once
// The reed piano's default kernel preset: the tine piano's words, except
// that the vocal filter's rate word keeps what the program block holds.

#include "KelmPresetGenerator.h"

namespace Norvane::Reed {

using Norvane::Processor::KelmBankPair;

class BrisantKelmPresetGenerator : public Norvane::Processor::BrisantKelmPresetGenerator {
  public:
    // The program slot of the vocal filter and the word left alone there.
    static constexpr int kVocalFilterSlot = 18;
    static constexpr uint32_t kKeptVocalWord = 7;

    bool Generate(const KelmBankPair& bank, KernelGlobals* globals, ProgramImage* image) override;
};

} // namespace Norvane::Reed
