#pragma once
// What the audio path asks of the parameter-mapping manager (macro controls
// that drive several target parameters). The mapping manager implements it;
// the process-data manager calls it on the audio thread, so every operation
// must neither wait nor allocate while the lists stay within their reserved
// room.
#include <cstdint>
#include <vector>

namespace Norvane::WrapperLib {

struct MappedValue {
    uint32_t mParamId = 0;
    float mValue = 0.0f;
};
static_assert(sizeof(MappedValue) == 8);

class IParamMappingMgr {
  public:
    static constexpr uint32_t kSlotButtonCount = 3;

    virtual ~IParamMappingMgr() = default;

    // True while the hardware slot-select button is held (0..2).
    virtual bool IsSlotButtonHeld(uint32_t button) const = 0;
    // True when a mapping drives this parameter now.
    virtual bool IsMappedDestination(uint32_t paramId) const = 0;
    // Fills the list with the manager's base values (it empties it first).
    virtual void GetBaseValues(std::vector<MappedValue>& baseValues) = 0;
    // Fills targets with the (parameter, value) pairs that the mapped parameter
    // drives at this value; nothing when it has no mapping. work is scratch.
    virtual void ComputeMappedTargets(uint32_t paramId, float value, std::vector<MappedValue>& targets,
                                      const std::vector<MappedValue>& baseValues, std::vector<MappedValue>& work) = 0;
};

} // namespace Norvane::WrapperLib
