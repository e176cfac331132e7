#pragma once
// One insert-effect slot of the output section ("FX1", "FX2"): 90 parameter
// slots carrying the parameters of every effect type under the effect
// modules' full names, one type active at a time, with a dry/wet mix.
//
// The slots and their names are here; the effect instances and the mixing
// are added with the output section's own issue. Until then the slot passes
// its inputs to its outputs, as with type 0.
#include "UnitModule.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::DovetailEngine {

class InsertFx : public dsp::UnitModule {
  public:
    static constexpr uint32_t kType = 0;
    static constexpr uint32_t kActive = 1;
    static constexpr uint32_t kDryWet = 89;
    static constexpr uint32_t kParamCount = 90;
    static constexpr uint32_t kTypeCount = 11;

    // The slot range of an effect type (type 0 has none: count 0).
    struct TypeSlots {
        uint32_t first;
        uint32_t count;
    };
    static TypeSlots GetTypeSlots(uint32_t type);

    // number: 1 or 2, giving the module name "FX1" or "FX2".
    explicit InsertFx(int number);

    bool UpdateParameters(dsp::BlockContext& block) override;

    // The 90 slot names in order; the slots between two effects' ranges
    // carry no parameter and have empty names.
    static std::vector<std::string> SlotNames();

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;
};

} // namespace Norvane::DovetailEngine
