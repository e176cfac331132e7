#pragma once
// Auto-wah: a wah circuit whose pedal moves by itself, once per block, from a
// base position ("cutoff"), a sine LFO ("rate", "depth") and an envelope
// follower on the input whose threshold follows "sensitivity". The pedal is
// kept within 0 … 1; the wah slews toward it.
//
// Threads: construction and SetSampleRate while no block runs; the rest on the
// audio thread. Nothing here allocates.
#include "CircuitControls.h"
#include "strumekfx/CryBabyWah.h"

#include <array>
#include <cstdint>

namespace Norvane::Strumek {

class AutoWah {
  public:
    static constexpr const char* kModuleId = "AutoWah";
    enum Param { kCutoff, kDepth, kSensitivity, kRate, kNumParams };
    static constexpr std::array<const char*, kNumParams> kParamNames = {"cutoff", "depth", "sensitivity", "rate"};

    AutoWah() = default;
    AutoWah(const AutoWah&) = delete;
    AutoWah& operator=(const AutoWah&) = delete;

    void SetSampleRate(float fs) noexcept;
    // Depth and sensitivity one smoothing step toward their values, the rate
    // taken as it is; force takes every item whatever its state.
    void UpdateParameters(bool force) noexcept;
    // LFO phase and envelope to zero and the wah to its operating point: the
    // start of the effect when it is switched on.
    void Restart() noexcept;
    // Mono, once per block; `in` and `out` may be the same buffer.
    void Process(const float* in, float* out, int32_t frames) noexcept;
    // Whether blocks of silence would move nothing a later signal hears: no
    // LFO, the envelope under the level the pedal reads, the glides and the
    // wah's pedal on their settings.
    bool Rests() const noexcept;
    // Points the named parameter at `source`: 0, or 3 for an unknown name.
    int BindByName(const char* name, int32_t id, const float* source) { return mParams.Bind(name, source, id); }

    float& Value(int param) { return mParams[static_cast<size_t>(param)]; }
    CryBabyWah& Wah() { return mWah; }
    float SmoothingCoef() const { return mSmoothingCoef; }
    float BlockTime() const { return mBlockTime; }
    float AttackCoef() const { return mAttackCoef; }
    float ReleaseCoef() const { return mReleaseCoef; }
    float ThresholdDb() const { return mThresholdDb; }
    float Envelope() const { return mEnvelope; }
    float LfoPhase() const { return mLfoPhase; }
    float DepthApplied() const { return mDepthApplied; }
    // The pedal the last block wrote into the wah.
    float LastPedal() const { return mWah.Pedal(); }

  private:
    circuits::BoundControls<kNumParams> mParams{kParamNames};
    CryBabyWah mWah;
    float mDepthApplied = 0.0f;
    float mBlockTime = 0.0f;
    float mLfoPhase = 0.0f, mLfoIncrement = 0.0f;
    float mAttackCoef = 0.0f, mReleaseCoef = 0.0f;
    float mThresholdDb = 0.0f;
    float mEnvelope = 0.0f;
    float mDepthState = 0.0f, mSensitivityState = 0.0f, mRateApplied = 0.0f;
    float mSmoothingCoef = 0.0f;
    bool mStarted = false; // a block has run since the set-up or the last restart
};

} // namespace Norvane::Strumek
