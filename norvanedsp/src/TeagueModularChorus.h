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
    // The longest line, at the highest rate a module takes.
    static constexpr uint32_t kLineLength = 192000;
    // The tine piano's revision takes the rate in Hz as delivered and doubles
    // the type without rounding it: 0 runs one voice, 1 two, any other value
    // above 0 three.
    enum class Revision { kShared, kTine };
    void SetRevision(Revision revision) { mRevision = revision; }
    Revision GetRevision() const { return mRevision; }

    void Open();
    // The lines hold the longest read at this rate (a quarter of a second);
    // they are sized for it, allocating only for a new rate.
    void Init(float sampleRate);
    // Sizes the delay lines for the last rate (allocates when that changed)
    // and clears them.
    void ResetState();
    uint32_t GetLineLength() const { return mLineLength; }
    int32_t Run(const float* const* inputs, float* const* outputs, const RunInfo& info);
    // A block the chorus does not hear (it sleeps while silent in and out):
    // its LFOs and smoothed settings move on as Run would have moved them.
    void Advance(const RunInfo& info);
    // The sweep from its start (every LFO at phase 0), for a sound that
    // comes after the chorus has fallen silent.
    void RestartModulation()
    {
        mStereoPhase = 0.0f;
        mPhase[0] = mPhase[1] = mPhase[2] = 0.0f;
    }

    // Extra voices (0 to 2) chosen by the last block.
    int32_t GetExtraVoices() const { return mExtraVoices; }
    // Longest read of the last block, in samples.
    float GetLongestRead() const { return mLongestRead; }
    float GetShortestRead() const { return mShortestRead; }

  private:
    // Run's work, with or without the audio (the lines, the reads, the output).
    void Step(const float* const* inputs, float* const* outputs, const RunInfo& info, bool audio);

    MirroredDelayLine mLine[2];
    uint32_t mLineLength = 4;
    float mStereoPhase = 0.0f;
    float mPhase[3] = {};
    float mDryWet = 0.0f, mAmount = 0.0f, mDelay = 0.0f, mWidth = 0.0f;
    float mSmoothing = 0.0f;
    // Set by a reset: the next block starts its smoothed settings on their
    // targets, so a chorus switched on or set up does not sweep in from zero.
    bool mTakeAtOnce = true;
    int32_t mExtraVoices = 0;
    float mLongestRead = 0.0f;
    float mShortestRead = 0.0f;
    Revision mRevision = Revision::kShared;
};

} // namespace Norvane::dsp
