#pragma once
// The per-voice four-pole low-pass. Its cutoff follows the poly voice's
// parameter set; the engine scales it per note by the playback ratio.
#include "UnitBase.h"

#include <limits>

namespace Norvane::PalmyreEngine {

class SSM2045Filter : public PolyVoiceUnit {
  public:
    enum Param : uint32_t { kCutoff = 0, kNumParams };

    SSM2045Filter();

    void OnParameterChanged(uint32_t index, float position) override;
    void SetCutoffMultiplier(double multiplier) { mCutoffMultiplier = multiplier; }
    double GetCutoffMultiplier() const { return mCutoffMultiplier; }

    // A block in two steps, so that many voices' filters run side by side:
    // BeginBlock takes the block's parameters and coefficients as Process
    // does (false when the block does not fit the filter, which then writes
    // nothing), and RunTogether filters the input of every filter that began
    // its block. The output is the same, sample for sample, as each filter's
    // Process.
    bool BeginBlock(dsp::BlockContext& block);
    static void RunTogether(SSM2045Filter* const* filters, const float* const* inputs, float* const* outputs,
                            uint32_t count, uint32_t frames);
    // How many filters RunTogether interleaves in one pass.
    static constexpr uint32_t kLanes = 8;

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;
    bool UpdateParameters(dsp::BlockContext& block) override;

  public:
    float GetAppliedCutoff() const { return mApplied; }
    // Fractional row of the coefficient table for a cutoff at a rate.
    static float TableIndex(float cutoff, float sampleRate);
    static float FastLn(float x);

  private:
    void LookUp(float cutoff);
    // The block's coefficients, once its parameters are applied.
    void StartFiltering(const dsp::BlockContext& block);

    double mCutoffMultiplier = 1.0;
    float mRate = 44100.0f;
    float mSmoothed = 0.0f;
    float mSmoothing = 0.0f;
    float mApplied = 0.0f;
    bool mJump = false;
    float mCoefficients[14] = {};
    // The cutoff the coefficients were looked up for (NaN: none yet).
    float mLookedUp = std::numeric_limits<float>::quiet_NaN();
    float mState[6] = {};
};

} // namespace Norvane::PalmyreEngine
