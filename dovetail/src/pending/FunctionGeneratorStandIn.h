#pragma once
// Stand-in for the shared library's function generator (see SharedGenerators.h):
// module "FunctionGenerator" with its 96 parameter slots, one input channel,
// no outputs. It keeps the values it is given and generates nothing.
#include "UnitModule.h"

#include <random>

namespace Norvane::DovetailEngine {

class FunctionGeneratorStandIn : public dsp::UnitModule {
  public:
    explicit FunctionGeneratorStandIn(std::mt19937& random);

    bool UpdateParameters(dsp::BlockContext& block) override;

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;

  private:
    std::mt19937& mRandom;
};

} // namespace Norvane::DovetailEngine
