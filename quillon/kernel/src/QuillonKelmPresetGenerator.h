#pragma once
// Writes the expander synth's first program into the edit set of the kernel:
// the global table, default values of every module record and the 41 default
// connections. Words that are not listed keep what they held.

#include "KelmPresetGenerator.h"

namespace Norvane::Quillon {

class QuillonKelmPresetGenerator : public Processor::KelmPresetGenerator {
  public:
    // bank.global: the global block (its table first); bank.program: the program block.
    bool Generate(const Processor::KelmBankPair& bank);
    bool Generate(const Processor::KelmBankPair& bank, KernelGlobals*, ProgramImage*) override { return Generate(bank); }
};

} // namespace Norvane::Quillon
