#pragma once
// Chooses the signal that feeds a voice's second low-pass gate and shapes it with
// the coupling network of that choice (a first-order section or a plain gain).
#include "UnitModule.h"

#include <cstdint>

namespace Norvane::DovetailEngine {

class Gate2InputSelector : public dsp::UnitModule {
  public:
    enum Param : uint32_t { kSource, kVca, kBalExt, kParamCount };
    // The coupling networks by pre-warp frequency and gain.
    enum Network : uint32_t { kN1, kN2, kN3, kN4, kN5, kNetworkCount };

    Gate2InputSelector();

    bool UpdateParameters(dsp::BlockContext& block) override;

    // The selected section: y = x g0 + xPrev g1 - p yPrev.
    float GetPole() const { return mPole; }
    float GetGain0() const { return mGain0; }
    float GetGain1() const { return mGain1; }

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;

  private:
    void Select();

    float mNetPole[kNetworkCount] = {};
    float mNetGain[kNetworkCount] = {};
    float mPole = 0.0f, mGain0 = 0.0f, mGain1 = 0.0f;
    float mPrevIn = 0.0f, mPrevOut = 0.0f;
};

} // namespace Norvane::DovetailEngine
