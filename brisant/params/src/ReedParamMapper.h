#pragma once
// The reed piano's routing of its 106 host and 157 internal parameters: the
// effect modules of the kernel program get module-parameter requests, the
// piano model, effect switches and wet amounts, pedals, amp, slot choices
// and velocity curve go out as kernel parameters.

#include "Product2KelmParamMapper.h"
#include "ReedParameterDescriptors.h"

#include <cstdint>

namespace Norvane::Reed {

using Norvane::Processor::BaseProduct2KelmParamMapper;
using Norvane::Processor::KelmMapperSet;

class Brisant2KelmParamMapper : public BaseProduct2KelmParamMapper {
  public:
    static constexpr float kVoiceCounts[12] = {1, 2, 4, 8, 16, 24, 32, 48, 64, 96, 128, 256};
    // "Flanger" on sends this wet amount.
    static constexpr float kFlangerAmount = 0.6f;

    // Module types of the effect rack.
    enum ModuleType : uint32_t {
        kPlateReverb = 28,
        kOverdrive = 33,
        kPhaser = 40,
        kCompressor = 64,
        kChorus = 90,
        kFlanger = 91,
        kDelay = 92,
        kPitchChorus = 93,
        kRotary = 94,
        kEqualiser = 95,
        kVocalFilter = 100,
    };

    using BaseProduct2KelmParamMapper::BaseProduct2KelmParamMapper;
    int32_t SetVstParamSpecialized(uint8_t source, uint32_t id, uint64_t converted) override;
    int32_t SetInternalParamSpecialized(uint8_t source, uint32_t id, uint32_t size, const void* data) override;

    // The pedal of "FX in slot 1": 0 none, 1 volume, 2 wah-wah, 3 auto-wah;
    // sends the switch and the cached values of the pedal that becomes active.
    int32_t SelectPedalEffect(uint32_t index);
    int32_t PedalChoice() const;
    // Kernel parameters 9 to 11 from the hammer hardness (0 to 1).
    int32_t SendHammerHardness(float hardness);

  private:
    uint32_t HostWord(uint32_t id) const { return static_cast<uint32_t>(mConvertedHost[id]); }
    float HostFloat(uint32_t id) const;
    bool SendModuleParam(uint32_t type, uint32_t parameter, uint32_t word);
    bool SendModuleFloat(uint32_t type, uint32_t parameter, float value);
    int32_t SendAutoWahSwitch();
};

} // namespace Norvane::Reed
