#pragma once
// The sampling filter of the instrument's sound input: a third-order low-pass
// followed by a third-order high-pass, nine corner settings each, each with
// its own bypass. The sample worker runs it once over a whole buffer.
#include "UnitModule.h"

#include <array>

namespace Norvane::dsp {

class PalmyreHalvexADFilter : public UnitModule {
  public:
    enum Param : uint32_t { kLpCutoff = 0, kHpCutoff, kLpBypass, kHpBypass, kNumParams };

    PalmyreHalvexADFilter();

    bool UpdateParameters(BlockContext& block) override;

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(BlockContext& block) override;

  private:
    struct Section {
        double num[4] = {};
        double den[4] = {}; // den[0] unused
        double z[3] = {};
        double Run(double x);
    };
    void ComputeLowPass();
    void ComputeHighPass();

    float mRate = 44100.0f;
    Section mLow;
    Section mHigh;
};

} // namespace Norvane::dsp
