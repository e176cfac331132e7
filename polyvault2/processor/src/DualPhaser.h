#pragma once
// The dual phaser of the send buses ("analog-dual-phaser"): two five-stage
// allpass phasers with saturating feedback, each swept by a sine or a
// low-passed noise LFO, free or locked to the host tempo, run in parallel
// (phaser 1 on the left, phaser 2 on the right) or in series on the sum
// ("dual mode"). The file is not named after the class so that it does not
// shadow the shared library's header of the same name.
#include "SendModule.h"

#include <array>
#include <cstdint>

namespace Norvane::Polyvault {

class AnalogDualPhaser final : public ISendModule {
  public:
    static constexpr std::array<const char*, 14> kParamNames = {
        "rate1",     "rate1synced", "feedback1", "depth1",    "type1",     "rate2",  "rate2synced",
        "feedback2", "depth2",      "type2",     "midi sync", "dual mode", "stereo", "dry/wet"};
    enum Param {
        kRate1,
        kRate1Synced,
        kFeedback1,
        kDepth1,
        kType1,
        kRate2,
        kRate2Synced,
        kFeedback2,
        kDepth2,
        kType2,
        kMidiSync,
        kDualMode,
        kStereo,
        kDryWet
    };
    static constexpr int32_t kSeed1 = 1000000;
    static constexpr int32_t kSeed2 = 2000000;

    int32_t BindParameter(const char* name, int32_t id, const float* source) override
    {
        return mParams.Bind(kParamNames, name, id, source);
    }
    // Clears the parameters, sets the ready flag and resets.
    void Prepare() override;
    // Allpass states, LFOs, noise filters, rates and smoothed values back to
    // their start; the feedback states and their fade-in are kept.
    void Reset() override;
    bool IsReady() const override { return mReady; }
    void Process(const float* const* inputs, float* const* outputs, const BlockRecord& block) override;

    // Tempo division of a rate position: -15 (one cycle per 15 beats) to -2,
    // then 1 and 2 cycles per beat, in sixteen equal steps.
    static int32_t DivisionCode(float x);
    // 2^(semitones / 12) from a table of whole semitones from -120 to 192,
    // interpolated; the end values beyond it.
    static float SemitoneRatio(float semitones);

    // Values of the last 32-frame block.
    float Rate(int phaser) const { return mRate[phaser]; }
    float Modulation(int phaser) const { return mModulation[phaser]; }
    float WetGain() const { return mWetGain; }
    float DryGain() const { return mDryGain; }
    float FeedbackFade() const { return mFade; }

  private:
    struct Noise {
        int32_t seed = 0;
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };

    void UpdateParameters();
    // LFOs, smoothed controls, allpass coefficients and mix gains of the next
    // 32 frames.
    void Modulate(float tempo, float fs);
    static float NoiseStep(Noise& noise, float rate, float fs);

    ModuleParameters<14> mParams;
    float mAllpass[2][5] = {};
    Noise mNoise[2];
    float mPhase[2] = {};
    float mFeedbackState[2] = {};
    float mFade = 0.0f; // fade-in of the feedback, 0 after construction
    float mStereo = 0.0f;
    float mDepth[2] = {};
    float mFeedback[2] = {};
    int32_t mCode[2] = {};
    float mFreeRate[2] = {};
    bool mComputed = false;
    int32_t mDual = 0;
    float mComplement = 1.0f;

    float mRate[2] = {};
    float mModulation[2] = {};
    float mT[2] = {1.0f, 1.0f};
    float mW[2] = {};
    float mWetGain = 0.0f;
    float mDryGain = 1.0f;
    ControlCadence mCadence;
    bool mReady = false;
};

} // namespace Norvane::Polyvault
