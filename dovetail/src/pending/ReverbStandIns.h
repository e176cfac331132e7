#pragma once
// Stand-ins for the shared library's two reverbs (see SharedGenerators.h):
// the same module names and parameter slots, no reverberation. The
// convolution reverb answers its dry part only (so a fully wet reverb is
// silent); the algorithmic reverb passes its input.
#include "UnitModule.h"

namespace Norvane::DovetailEngine {

class ConvolutionReverbStandIn : public dsp::UnitModule {
  public:
    enum Parameter : uint32_t { kDry = 0, kWet, kImpulse };
    ConvolutionReverbStandIn();
    bool UpdateParameters(dsp::BlockContext&) override { return true; }

  protected:
    void OnPrepare(float, uint32_t) override {}
    void OnReset() override {}
    bool OnProcess(dsp::BlockContext& block) override;
};

class AlgoReverbStandIn : public dsp::UnitModule {
  public:
    AlgoReverbStandIn();
    bool UpdateParameters(dsp::BlockContext&) override { return true; }

  protected:
    void OnPrepare(float, uint32_t) override {}
    void OnReset() override {}
    bool OnProcess(dsp::BlockContext& block) override;
};

} // namespace Norvane::DovetailEngine
