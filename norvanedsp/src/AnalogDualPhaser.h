#pragma once
// Two five-stage allpass phasers with feedback, each swept by a sine or a
// smoothed-noise LFO (free or tempo-synced), run in parallel on left and right
// or in series on the mono sum.
#include "ModulesT.h"

#include <array>
#include <cstdint>

namespace Norvane::dsp {

class AnalogDualPhaser : public ModuleParams<14> {
  public:
    static constexpr const char* kModuleId = "analog-dual-phaser";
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

    // The tine piano's revision runs four sections per phaser; "stereo" (as
    // the integer 0 or 1) puts the two phasers in series on L + R, eight
    // sections, with the same wet signal on both outputs; "dual mode" is not
    // used.
    enum class Revision { kShared, kTine };
    void SetRevision(Revision revision) { mRevision = revision; }
    Revision GetRevision() const { return mRevision; }

    AnalogDualPhaser();
    void Open();
    void Init(float) {}
    void ResetState();
    int32_t Run(const float* const* inputs, float* const* outputs, const RunInfo& info);
    // info.frames frames not run while the owner lets the phaser sleep (its
    // input and its allpass memories silent): the LFOs, the smoothed controls
    // and the start ramp move on as Run would move them, so that the signal
    // that comes back meets the sweep where it would have been.
    void Skip(const RunInfo& info);

    // Cycles per beat (positive) or beats per cycle (negative) of a synced rate.
    static int32_t SyncIndex(float x);
    float GetLfoRate(int phaser) const { return mRate[phaser]; }

  private:
    struct Noise {
        uint32_t state = 0;
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };

    static constexpr int32_t kModulationInterval = 32;
    void ControlUpdate();
    // LFOs, smoothed controls and allpass coefficients for the next frames.
    void ModulationUpdate(float tempo, float fs, int32_t frames);
    float NoiseLfo(Noise& noise, float rate, float fs);

    float mAllpass[2][5] = {};
    float mFeedbackState[2] = {};
    float mPhase[2] = {};
    Noise mNoise[2];
    float mRamp = 0.0f;
    float mStereo = 0.0f, mDepth[2] = {}, mFeedback[2] = {};
    int32_t mSynced[2] = {};
    float mFreeRate[2] = {};
    float mRate[2] = {};
    float mDual = 0.0f, mComplement = 1.0f;
    bool mComputed = false;
    float mCoefficient[2] = {1.0f, 1.0f};
    int32_t mCountdown = 0; // frames until the next modulation update
    Revision mRevision = Revision::kShared;
    float mSeries = 0.0f; // the tine revision's stereo switch

    int32_t RunTine(const float* const* inputs, float* const* outputs, const RunInfo& info);
};

} // namespace Norvane::dsp
