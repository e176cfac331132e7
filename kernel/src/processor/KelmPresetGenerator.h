#pragma once
// Writes the kernel's default preset: the module parameter records of one
// bank of the ProgramImage (its global record and program block).

#include <cstdint>

namespace Norvane {
struct KernelGlobals;
class ProgramImage;
}

namespace Norvane::Processor {

struct KelmBankPair {
    uint8_t* global = nullptr;
    uint8_t* program = nullptr;
};

class KelmPresetGenerator {
  public:
    virtual ~KelmPresetGenerator() = default;
    virtual bool Generate(const KelmBankPair& bank, KernelGlobals* globals, ProgramImage* image) = 0;
    // The bank that is not current: where the default preset goes.
    static KelmBankPair OtherBank(ProgramImage& image);
};

class BrisantKelmPresetGenerator : public KelmPresetGenerator {
  public:
    bool Generate(const KelmBankPair& bank, KernelGlobals* globals, ProgramImage* image) override;
};

} // namespace Norvane::Processor
