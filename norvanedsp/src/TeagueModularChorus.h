#pragma once
// Ensemble chorus: one to three modulated voices per channel read from
// mirrored delay lines, with an exponential depth curve and a stereo LFO that
// spreads the two channels' base delays.
#include "MirroredDelayLine.h"
#include "ModulesT.h"

#include <array>

namespace Norvane::dsp {

class TeagueModularChorus : public ModuleParams<7> {
  public:
    static constexpr const char* kModuleId = "teague-modular-chorus";
    static constexpr std::array<const char*, 7> kParamNames = {"type",         "rate",        "amount", "delay",
                                                               "stereo width", "stereo rate", "dry/wet"};
    enum Param { kType, kRate, kAmount, kDelay, kStereoWidth, kStereoRate, kDryWet };
    static constexpr uint32_t kLineLength = 192000;

    void Open();
    void Init(float) {}
    // Sizes the delay lines the first time (allocates), clears them afterwards.
    void ResetState();
    int32_t Run(const float* const* inputs, float* const* outputs, const RunInfo& info);

    // Extra voices (0 to 2) chosen by the last block.
    int32_t GetExtraVoices() const { return mExtraVoices; }
    // Longest read of the last block, in samples.
    float GetLongestRead() const { return mLongestRead; }
    float GetShortestRead() const { return mShortestRead; }

  private:
    MirroredDelayLine mLine[2];
    float mStereoPhase = 0.0f;
    float mPhase[3] = {};
    float mDryWet = 0.0f, mAmount = 0.0f, mDelay = 0.0f, mWidth = 0.0f;
    float mSmoothing = 0.0f;
    int32_t mExtraVoices = 0;
    float mLongestRead = 0.0f;
    float mShortestRead = 0.0f;
};

} // namespace Norvane::dsp
