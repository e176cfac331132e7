#pragma once
// Stereo flanger: a dry tap on a short delay, a triangle-swept modulated delay
// with feedback, the two LFOs a quarter turn apart, and an equal-power mix.
#include "ModulesT.h"

#include <array>
#include <vector>

namespace Norvane::dsp {

class FlangerStereo : public ModuleParams<5> {
  public:
    static constexpr const char* kModuleId = "FlangerStereo";
    static constexpr std::array<const char*, 5> kParamNames = {"delay", "feedback", "rate", "depth", "wet"};
    enum Param { kDelay, kFeedback, kRate, kDepth, kWet };

    FlangerStereo();
    void Open() { mReady = true; }
    // Sizes the buffers for the rate (allocates; not on the audio thread).
    void Init(float sampleRate);
    void ResetState();
    int32_t Run(const float* const* inputs, float* const* outputs, const RunInfo& info);
    // A block the flanger does not hear (it sleeps while silent in and out):
    // its LFO, control updates and smoothed settings move on as Run would
    // have moved them.
    void Advance(const RunInfo& info);

    // Current modulated delay of the left channel in samples, for inspection.
    float GetMaxDepthSamples() const { return mMaxDepth; }

  private:
    static constexpr int kControlInterval = 32;
    void ControlUpdate(bool force);
    // Run's work, with or without the audio (the lines, the reads, the output).
    void Step(const float* const* inputs, float* const* outputs, const RunInfo& info, bool audio);

    static float ReadBack(const std::vector<float>& buffer, uint32_t write, float delay);

    float mA = 0.0f, mR = 0.0f;
    float mSlewStep = 0.0f;
    int32_t mCountdown = 0; // frames until the next control update
    float mMaxDepth = 0.0f;
    float mFs = 0.0f;

    std::vector<float> mDry[2];
    std::vector<float> mModulated[2];
    uint32_t mDryWrite = 0;
    uint32_t mModulatedWrite = 0;

    float mDepthTarget = 0.0f, mDelayTarget = 0.0f;
    float mDepth = 0.0f, mDelay = 0.0f;
    float mPhase[2] = {0.0f, 0.25f};
    float mIncrement = 0.0f;
    float mFeedback = 0.0f, mFeedbackGain = 0.0f;
    float mWet = 0.0f, mDryGain = 1.0f, mWetGain = 0.0f;
    std::array<float, 5> mLastSeen{};
};

} // namespace Norvane::dsp
