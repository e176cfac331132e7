#pragma once
// White noise source of the auxiliary preamplifier: uniform in -0.5..0.5 from
// a two-word xor-add generator.
#include "UnitModule.h"

#include <cstdint>

namespace Norvane::DovetailEngine {

class Noise : public dsp::UnitModule {
  public:
    static constexpr uint32_t kParamCount = 0;
    static constexpr uint32_t kSeed0 = 0x67452301u;
    static constexpr uint32_t kSeed1 = 0xefcdab89u;

    Noise();

    bool UpdateParameters(dsp::BlockContext& block) override;

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;

  private:
    uint32_t mState[2] = {kSeed0, kSeed1};
};

} // namespace Norvane::DovetailEngine
