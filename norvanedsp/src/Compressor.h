#pragma once
// Linked stereo compressor: peak-sum envelope with attack and release, a
// threshold and ratio in dB, input and output gains smoothed once per block.
#include "ModulesT.h"

#include <array>

namespace Norvane::dsp {

class Compressor : public ModuleParams<7> {
  public:
    static constexpr const char* kModuleId = "compressor";
    static constexpr std::array<const char*, 7> kParamNames = {"input_gain", "output_gain", "attack",        "release",
                                                               "threshold",  "ratio",       "gain_reduction"};
    enum Param { kInputGain, kOutputGain, kAttack, kRelease, kThreshold, kRatio, kGainReduction };

    void Open();
    // Stores the rate, derives the smoothing coefficient and recomputes.
    void Init(float sampleRate);
    // A reset leaves the envelope and the smoothed values as they are.
    void ResetState() {}
    int32_t Run(const float* const* inputs, float* const* outputs, const RunInfo& info);

    // Gain reduction of the last block, 0 (none) to 1 (60 dB).
    float GetGainReduction() const { return mParams[kGainReduction]; }
    float GetEnvelope() const { return mEnvelope; }
    // Whether a block of silence would change nothing that a later signal
    // hears: the smoothed controls on their settings and the envelope far
    // (60 dB) below the threshold, where its decay leaves the gain as it is.
    bool Settled() const;

  private:
    static constexpr int32_t kControlInterval = 32;
    void ControlUpdate(bool force);

    float mFs = 0.0f;
    float mSmoothing = 0.0f;
    int32_t mCountdown = 0; // frames until the next control update
    float mInputGainValue = 0.0f, mOutputGainValue = 0.0f, mRatioValue = 0.0f, mThresholdDb = 0.0f;
    float mAttackCoefficient = 0.0f, mReleaseCoefficient = 0.0f;
    float mInputPosition = 0.0f, mOutputPosition = 0.0f, mRatioPosition = 0.0f, mThresholdPosition = 0.0f;
    float mAttackUsed = -1.0f, mReleaseUsed = -1.0f;
    float mEnvelope = 0.0f;
    bool mStarted = false; // a block has run since Open or Init
};

} // namespace Norvane::dsp
