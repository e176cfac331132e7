#pragma once
// The end of the engine's audio road: the mono voice sum through the output
// mixer with its reverberation, then two insert-effect slots in series and
// the master volume. Outputs: left, right, and the mono mixer output (the
// output return that the engine feeds back to the auxiliary preamplifier).
//
// The mixer, reverberation and volume are added with the output section's own
// issue; until then the voice sum passes to all three outputs.
#include "modules/InsertFx.h"

#include "UnitModule.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Norvane::DovetailEngine {

class OutputSection : public dsp::UnitModule {
  public:
    enum Param : uint32_t {
        kReverberation,
        kReverberationModulation,
        kReverberationType,
        kReverberationActive,
        kMasterVolume,
        kParamCount
    };
    static constexpr uint32_t kInsertSlotCount = 2;

    OutputSection();
    ~OutputSection() override;

    bool UpdateParameters(dsp::BlockContext& block) override;

    // slot 0 or 1 (insert slots 1 and 2).
    InsertFx& GetInsertFx(uint32_t slot) { return *mInserts[slot]; }
    // The slot's full parameter name ("FX1_" + slot name); empty for a slot
    // other than 0 and 1 or an index past the slot's parameters.
    std::string GetInsertFxParameterName(uint32_t slot, uint32_t index);

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;

  private:
    std::unique_ptr<InsertFx> mInserts[kInsertSlotCount];
};

} // namespace Norvane::DovetailEngine
