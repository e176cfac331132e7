#pragma once
// One-channel overdrive circuit model: input high-pass, clipping network with
// a diode pair solved through WrightOmega, tone stage and output level.
#include "ModulesT.h"

#include <array>

namespace Norvane::dsp {

class TubeScreamer808 : public ModuleParams<3> {
  public:
    static constexpr const char* kModuleId = "TS808";
    static constexpr std::array<const char*, 3> kParamNames = {"drive", "tone", "level"};
    enum Param { kDrive, kTone, kLevel };

    TubeScreamer808();
    void Open();
    void Init(float sampleRate);
    // After Init or ResetState the first Run takes the drive, tone and level
    // at their settings at once (no glide from where they stood), so a note
    // in that first block sounds as the same note later.
    void ResetState();
    int32_t Run(const float* const* inputs, float* const* outputs, const RunInfo& info);

  private:
    static constexpr int kControlInterval = 32;
    void ControlUpdate(bool force);
    // The circuit over in[start..end) into out (null: the output is not kept).
    void Frames(const float* in, float* out, int32_t start, int32_t end);
    // After a reset: the circuit runs on silence until it rests at its own
    // operating point for the settings just taken, so the diode network's
    // small offset does not click at the output.
    void Settle();

    float mSlewStep = 0.0f;
    // Set by a reset: the next update of a block takes the settings at once,
    // so a switched-on or set-up pedal does not fade in from nothing.
    bool mTakeAtOnce = true;
    int32_t mCountdown = 0; // frames until the next control update
    // Input high-pass.
    float mA = 0.0f, mBi = 0.0f;
    // Clipping network.
    float mK1 = 0.0f, mK2 = 0.0f, mK3 = 0.0f, mK4 = 0.0f, mK5 = 0.0f, mK6 = 0.0f, mK7 = 0.0f;
    float mR = 0.0f, mRc = 0.0f;
    // Tone stage.
    float mT[12] = {};
    float mB0 = 0.0f, mB1 = 0.0f, mB2 = 0.0f, mA1 = 0.0f, mA2 = 0.0f;
    float mOutputGain = 0.0f;

    std::array<float, 3> mLastSeen{};
    std::array<float, 3> mTarget{};
    float mDrive = 0.0f, mToneValue = 0.0f, mLevelValue = 0.0f;

    float mH = 0.0f, mS1 = 0.0f, mS2 = 0.0f, mS3 = 0.0f, mE1 = 0.0f, mE2 = 0.0f;
};

} // namespace Norvane::dsp
