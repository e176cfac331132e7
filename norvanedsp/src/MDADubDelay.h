#pragma once
// Dub echo: a long modulated delay per channel with a tone-controlled feedback
// path whose echoes die away at every feedback, and a limiter that keeps the
// loop below full scale.
#include "ModulesT.h"

#include <array>
#include <vector>

namespace Norvane::dsp {

class MDADubDelay : public ModuleParams<6> {
  public:
    static constexpr const char* kModuleId = "mda-dubdelay";
    static constexpr std::array<const char*, 6> kParamNames = {"delay time", "fb tone",  "feedback",
                                                               "lfo depth",  "lfo rate", "dry/wet"};
    enum Param { kDelayTime, kFeedbackTone, kFeedback, kLfoDepth, kLfoRate, kDryWet };
    // The longest line, at the highest rate a module takes.
    static constexpr int32_t kLength = 768000;
    static constexpr int32_t kUpdateInterval = 100;

    // Sizes both buffers for the line of the last rate (allocates when that
    // changed), then clears them.
    void Open();
    // The line holds the longest delay at this rate, one second; the buffers
    // are sized for it (allocating only for a new rate).
    void Init(float sampleRate);
    void ResetState();
    int32_t Run(const float* const* inputs, float* const* outputs, const RunInfo& info);

    float GetCurrentDelay(int channel) const { return mDelay[channel]; }
    int32_t GetLineLength() const { return mLength; }

  private:
    void ControlUpdate(float fs);

    std::vector<float> mBuffer[2];
    int32_t mLength = 0; // the line: positions 0..mLength
    int32_t mWrite = 0;
    float mDelay[2] = {};
    float mDelayTarget[2] = {};
    float mDelayStep[2] = {};
    float mPhase = 0.0f;
    float mLowPass[2] = {};
    float mEnvelope[2] = {};
    int32_t mCounter = 0;
    bool mUpdated = false;

    float mDirectGain = 1.0f, mLowPassGain = 0.0f, mToneCoefficient = 0.0f;
    float mLimiterDecay = 0.8f, mFeedbackGain = 0.0f, mLfoRate = 0.5f;
    float mBaseDelay = 0.0f, mLfoDepth = 0.0f;
};

} // namespace Norvane::dsp
