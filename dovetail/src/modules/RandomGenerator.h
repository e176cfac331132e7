/*
 * Keeps the shift register, the trigger state and the four voltages derived from the register.
 */
#pragma once
// Random voltage source of a voice: four stepped random outputs.
#include "UnitModule.h"

#include <cstdint>

namespace Norvane::DovetailEngine {

class RandomGenerator : public dsp::UnitModule {
  public:
    enum Param : uint32_t { kSource, kLedOut, kParamCount };

    RandomGenerator();

    bool UpdateParameters(dsp::BlockContext& block) override;

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;

  public:
    uint8_t GetRegister() const { return mRegister; }
    const float* GetHeld() const { return mHeld; }

  private:
    void UpdateHeld();

    bool mWasHigh = false;
    uint8_t mRegister = 0;
    // Must be refreshed through UpdateHeld whenever mRegister changes, since OnProcess copies
    // these values without looking at the register. GetHeld exposes the array itself, not a copy.
    float mHeld[4] = {};
};

} // namespace Norvane::DovetailEngine
