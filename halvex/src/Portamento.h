#pragma once
// The two control generators of a poly voice: the portamento (current pitch as
// a note number, gliding between notes) and the vibrato (a delayed, faded-in
// triangle centred on 0.5).
#include "ParameterIds.h"
#include "UnitBase.h"

namespace Norvane::PalmyreEngine {

class Portamento : public PolyVoiceUnit {
  public:
    enum Param : uint32_t { kState = 0, kGlissando, kSpeed, kConstantTime, kNextNote, kCurrentPos, kNumParams };

    Portamento();

    void OnParameterChanged(uint32_t index, float position) override;
    // Takes over another portamento's settings and glide, so that a note
    // moving to a new poly voice glides on from where it was.
    void CopyStateFrom(const Portamento& other);
    float GetStartPitch() const { return mStartPitch; }
    uint32_t GetGlideLength() const { return mGlideLength; }

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override {}
    bool OnProcess(dsp::BlockContext& block) override;
    bool UpdateParameters(dsp::BlockContext& block) override;

  private:
    bool IsActive() const;
    bool IsGlissando() const;
    void SetUpGlide();

    float mRate = 0.0f;
    uint32_t mGlideLength = 0;
    uint32_t mPosition = 0;
    float mStartPitch = -1.0f;
    int8_t mTargetNote = -1;
};

class Vibrato : public PolyVoiceUnit {
  public:
    enum Param : uint32_t { kState = 0, kSpeed, kDepth, kDelay, kAttack, kNumParams };

    Vibrato();

    void OnParameterChanged(uint32_t index, float position) override;

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;
    bool UpdateParameters(dsp::BlockContext& block) override;

  private:
    float mRate = 0.0f;
    float mIncrement = 0.0f;
    float mPhase = 0.0f;
    uint32_t mDelayLength = 0;
    uint32_t mAttackLength = 0;
    uint32_t mCounter = 0;
};

// 1 / T, T the glide time in seconds at position 1 - speed of one of four
// fixed curves chosen by the two switches.
float PortamentoRate(bool glissando, bool constantTime, float speed);

} // namespace Norvane::PalmyreEngine
