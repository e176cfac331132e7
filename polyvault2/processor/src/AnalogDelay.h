#pragma once
// The bucket-brigade echo of the send buses ("AnalogDelay"), one instance per
// channel: band-limited input, compander, anti-alias filtering, a clocked
// bucket-brigade line whose clock sets the delay, a modulated short delay
// (the chorus stage), reconstruction filters, a tone stage and a band-passed
// feedback loop. The wet path comes out inverted.
#include "ModuleTools.h"
#include "SendModule.h"

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace Norvane::Polyvault {

class AnalogDelay {
  public:
    static constexpr std::array<const char*, 6> kParamNames = {"delay", "feedback", "rate", "depth", "fb_tone", "wet"};
    enum Param { kDelay, kFeedback, kRate, kDepth, kTone, kWet };
    static constexpr int32_t kCells = 32768;

    int32_t BindParameter(const char* name, int32_t id, const float* source)
    {
        return mParams.Bind(kParamNames, name, id, source);
    }
    // The processor's preparation: the 44100 Hz rate.
    void Prepare();
    // Coefficients and the modulation buffer for the rate (allocates), then
    // Reset and a forced control update. A rate that is not above 0 is ignored.
    void SetSampleRate(float sampleRate);
    // Every signal state to silence; the next control update of a block
    // takes the controls at once (delay time, feedback, tone, wet, the LFO's
    // rate and depth), so an echo that starts does not sweep in from zero.
    void Reset();
    bool IsReady() const { return mReady; }
    // One channel; the rate is the one last set, whatever the block says.
    void Process(const float* input, float* output, const BlockRecord& block);
    // A block the delay does not hear (it sleeps while its line is silent):
    // its control updates, the smoothed LFO rate and depth, the LFO's phase
    // and the line's clock move on as Process would have moved them.
    void Advance(const BlockRecord& block);
    // The frames of silence in and out after which the line, the chorus
    // stage and the filters hold nothing above the floor: the line at its
    // current clock, the modulation buffer and a tenth of a second.
    int64_t QuietFramesBeforeSleep(float sampleRate) const;
    // Frames not processed while asleep, as Advance moves them on.
    void Skip(int32_t frames);

    const ModuleParameters<6>& Parameters() const { return mParams; }
    float SmoothedDelay() const { return mDelay.current; }
    float ClockStep() const { return mClockStep; }
    float LfoPhase() const { return mLfoPhase; }
    float LfoRate() const { return mRateSmoothed; }
    float SampleRate() const { return mFs; }
    // The largest magnitude read from the line in the last processed block,
    // ahead of the expander (which pushes a quiet echo far below the output's
    // floor): what the line still holds.
    float LinePeak() const { return mLinePeak; }

  private:
    struct Slewed {
        float current = 0.0f;
        float target = 0.0f;
        float seen = -1.0f;
    };

    void ControlUpdate(bool force);
    float ProcessSample(float x);
    // The control update, when its 32-frame countdown has run out.
    void ControlTick();
    // Once per sample, the control cadence, then the LFO's smoothing and phase.
    void StepModulation();
    // One sample into the bucket-brigade line at its clock; the line's output.
    float Clock(float bi);

    ModuleParameters<6> mParams;
    float mFs = 0.0f;
    float mSlewStep = 0.0f;
    int32_t mCountdown = 0; // samples until the next control update
    // LFO smoothing: s := k x target + e x s.
    float mSmoothK = 0.0f;
    float mSmoothE = 0.0f;
    float mRateTarget = 1.0f, mRateSmoothed = 1.0f, mRateSeen = -1.0f;
    float mDepthTarget = 0.0f, mDepthSmoothed = 0.0f, mDepthSeen = -1.0f;
    Slewed mDelay, mFeedbackAmount, mToneAmount, mWet;
    bool mTakeAtOnce = true;
    float mLinePeak = 0.0f;
    float mClockStep = 1.0f;
    float mClockStepInverse = 1.0f;
    // The delay and tone positions the clock step and the tone filter were
    // worked out for: the control update works them out again only when
    // these move (NaN: never worked out).
    float mClockFor = std::numeric_limits<float>::quiet_NaN();
    float mToneFor = std::numeric_limits<float>::quiet_NaN();
    // The feedback amount and delay position the feedback gain was worked out for.
    float mFeedbackFor = std::numeric_limits<float>::quiet_NaN();
    float mFeedbackDelayFor = std::numeric_limits<float>::quiet_NaN();
    float mFeedbackNumerator = 0.0f; // feedback band-pass b0 at full feedback

    Biquad mInputBandPass, mEmphasis, mPreLowPass, mReconstruction1, mReconstruction2, mFeedbackBandPass;
    FirstOrder mCompressorEnvelope, mExpanderEnvelope, mBbdLowPass, mTone;
    float mFeedback = 0.0f; // feedback signal left by the previous sample

    std::array<float, kCells> mBbd{};
    int32_t mBbdWrite = 0;
    int32_t mBbdNext = 1;
    float mClockPhase = 0.0f;
    float mBbdPrevInput = 0.0f;

    std::vector<float> mMod;
    int32_t mModWrite = 0;
    int32_t mModSize = 0;
    // Cells of the line and of the modulated stage that Advance has written
    // zeros into since the last processed block (at most their sizes): once
    // both are full, each stage holds only zeros.
    int32_t mZeroCells = 0;
    int32_t mZeroModCells = 0;
    float mLfoPhase = 0.0f;
    float mInvFs = 0.0f;
    bool mReady = false;
};

using AnalogDelayModule = DualMonoModule<AnalogDelay>;

} // namespace Norvane::Polyvault
