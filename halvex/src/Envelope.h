#pragma once
// Amplitude envelope of one poly voice. Its "State" parameter is the poly
// voice's life state: 0 idle, 1 attack, 2 full level, 3 damping, 4 release.
#include "UnitBase.h"

namespace Norvane::PalmyreEngine {

class Envelope : public PolyVoiceUnit {
  public:
    enum Param : uint32_t { kState = 0, kTrigMode, kDampingMode, kAttack, kDamping1, kDamping2, kNumParams };
    enum State : int { kIdle = 0, kAttackState, kFullLevel, kDampingState, kRelease };

    Envelope();

    void OnParameterChanged(uint32_t index, float position) override;
    int GetState() const { return static_cast<int>(GetValue(kState)); }

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override {}
    bool OnProcess(dsp::BlockContext& block) override;
    bool UpdateParameters(dsp::BlockContext& block) override;

  private:
    // Level of the falling ramp at the current count.
    float Ramp() const;

    float mRate = 0.0f;
    float mAttackTime = 0.0f;
    float mDampingTime1 = 0.0f;
    float mDampingTime2 = 0.0f;
    float mSegmentLength = 0.0f;
    float mLevel = 0.0f;
    int32_t mUseDamping2 = 0;
    bool mHold = false;
    int32_t mState = 0;
    uint32_t mCount = 0;
};

} // namespace Norvane::PalmyreEngine
