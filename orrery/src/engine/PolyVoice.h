#pragma once
// One voice of the poly engine: fixed arrays of modules, each with a count of
// the modules that run, wired by the patch routing. Once per block the voice
// runs its envelopes, decides from envelope 0 and point envelope 1 whether it
// sounds, stops or restarts its sound modules when that changes, and renders
// them in an order in which every module reads what its sources wrote in the
// same block.
#include "voice/AdsrEnvelope.h"
#include "voice/AnalogOsc.h"
#include "voice/Lfo.h"
#include "voice/NoiseSource.h"
#include "voice/Panoramic.h"
#include "voice/PointEnvelope.h"
#include "voice/VectorMixer.h"
#include "voice/VoiceAmp.h"
#include "voice/VoiceFilter.h"
#include "voice/WaveOsc.h"

#include <cstdint>

namespace Norvane::Orrery {

class CSynthCore;

// An oscillator's tuning: octave mode, ratio and factor.
struct OscTuning {
    int32_t octave = 0;
    float ratio = 0.0f;
    float factor = 0.0f;
};

class CPolyVoice {
  public:
    static constexpr int kAdsrs = 6;
    static constexpr int kPointEnvs = 2;
    static constexpr int kAmps = 2;
    static constexpr int kWaveOscs = 4;
    static constexpr int kAnalogOscs = 9;
    static constexpr int kLfos = 2;
    static constexpr int kFilters = 3;
    static constexpr int32_t kRunning = 16;
    static constexpr int32_t kStopped = 18;
    static constexpr int32_t kActivityEnvelopes = 4;
    static constexpr float kBaseFrequency = 261.62f;

    // index 0..31, spread: this voice's entry of the spread table.
    void InitVoice(int32_t index, float spread, CSynthCore* core);
    void RenderVoice();
    void ResetVoice();
    void HardStopVoice();
    // After the engine-wide rate values changed.
    void UpdateVoiceRate();
    void SetVoiceMode();
    void SetVoiceDetune(float amount);
    // wave 0: analogue oscillator index; 1: wave oscillator index.
    void UpdateOscFrequency(int index, int wave);
    void SetAmpEntryUnit(int amp, int32_t id);
    void SetPanEntryUnit();
    // True when the voice is silent and its next block would leave it so:
    // not sounding, and every envelope it runs at rest with a gate that is
    // null or `gate` (the voice's own note gate, which the caller knows to
    // stay low).
    bool AtRest(const PortSignal* gate) const;
    // The part of a block that keeps time in a voice that rests: its LFOs.
    void SkipVoiceBlock();

    // The modules and their run counts, reached by the patch routing.
    int32_t mActive = 0;
    CSynthCore* mCore = nullptr;
    CEnvelopeADSR mAdsr[kAdsrs];
    int32_t mAdsrCount = 0;
    CPointEnvelope mPointEnv[kPointEnvs];
    int32_t mPointEnvCount = 0;
    CVoiceAmp mAmp[kAmps];
    int32_t mAmpCount = 0;
    CWaveOsc mWaveOsc[kWaveOscs];
    int32_t mWaveOscCount = 0;
    CAnalogOsc mAnalogOsc[kAnalogOscs];
    int32_t mAnalogOscCount = 0;
    CLfo mLfo[kLfos];
    int32_t mLfoCount = 0;
    CVoiceFilter mFilter[kFilters];
    int32_t mFilterCount = 0;
    CNoiseSource mNoise;
    CMixerVS mMixer;
    int32_t mMixerCount = 0;
    CPanoramic mPan;
    int32_t mPanCount = 0;

    OscTuning mAnalogTuning[kAnalogOscs];
    float mDetune = 1.0f;
    float mTune = 1.0f;
    float mBase = kBaseFrequency;
    float mSpread = 0.0f;
    OscTuning mWaveTuning[kWaveOscs];
    int32_t mIndex = 0;
    int32_t mActivityMode = 0;
    // Each oscillator's own detune factor, from the spread table.
    float mAnalogDetune[kAnalogOscs] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    float mWaveDetune[kWaveOscs] = {1.0f, 1.0f, 1.0f, 1.0f};

  private:
    // The engine's rate (the process default for a voice without one).
    RateValues Rate() const;
    void StopSoundModules();
    void RestartSoundModules();
};

} // namespace Norvane::Orrery
