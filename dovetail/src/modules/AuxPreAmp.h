#pragma once
// Preamplifier of the auxiliary input: the host input, the noise source or the
// output return, as main signal and side chain.
#include "UnitModule.h"

#include <cstdint>

namespace Norvane::DovetailEngine {

class AuxPreAmp : public dsp::UnitModule {
  public:
    enum Param : uint32_t { kInputSrc, kParamCount };

    AuxPreAmp();

    bool UpdateParameters(dsp::BlockContext& block) override;

    // Its memories empty and its input one that is silent while the engine
    // rests (the host's input or the output return, not the noise): a block
    // then writes zeros and leaves them empty.
    bool Rests() const
    {
        return mZ0 == 0.0f && mZ1 == 0.0f && mZ2 == 0.0f && mParameters[kInputSrc].value != 1.0f;
    }

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;

  private:
    float mK1 = 0.0f, mM1 = 0.0f, mKp = 0.0f, mKq = 0.0f, mKc = 0.0f, mKe = 0.0f, mMe = 0.0f, mKh = 0.0f;
    float mKd = 0.0f, mKdc = 0.0f, mKg = 0.0f;
    float mZ0 = 0.0f, mZ1 = 0.0f, mZ2 = 0.0f;
};

} // namespace Norvane::DovetailEngine
