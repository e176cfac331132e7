#pragma once
// Second half of a voice's balanced modulator: mixes the oscillators and the
// auxiliary input into the signals of the two low-pass gates.
//
// The routing of its modes and the output network of "VCAGate1" are in; the
// balanced modulator itself comes with the modulation oscillator, and until
// then its output is silent.
#include "UnitModule.h"

#include <cstdint>

namespace Norvane::DovetailEngine {

class ModulatorPartTwo : public dsp::UnitModule {
  public:
    enum Param : uint32_t { kMode, kVCAGate1, kParamCount };

    ModulatorPartTwo();

    bool UpdateParameters(dsp::BlockContext& block) override;

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;

  private:
    float mPole = 0.0f, mGain0 = -0.9705882f, mGain1 = 0.0f;
    float mNetworkPole = 0.0f, mNetworkGain = 0.0f;
    uint32_t mSource0 = 2, mSource1 = 1; // input channel, or kModulator
    float mPrevIn = 0.0f, mPrevOut = 0.0f;
};

} // namespace Norvane::DovetailEngine
