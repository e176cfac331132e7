#pragma once
// The engine's parameter interface: value operations that write module
// fields in every voice, and link operations that build and change each
// voice's patch through the patch routing. It remembers every link it made
// and every routing choice; a choice that does not apply to the voice's
// current architecture is kept and applied when the architecture changes.
//
// Architectures: 0 routes the two analogue oscillators and the noise into
// filter 0; 1 routes the four wave oscillators through the vector mixer into
// filter 1; 2 combines both, with the mixer's sources and the filter paths
// chosen by the source, mix, noise and series switches. -1 (the start) has no
// audio path.
#include <cstdint>

namespace Norvane::Orrery {

class CSynthCore;
class CPolyEngine;
class CPolyVoice;

constexpr int kMatrixLines = 11;
constexpr int kMatrixDestinations = 24;

class CParamInterface {
  public:
    static constexpr int kVoices = 32;
    static constexpr int kWheelModFlags = 10;
    static constexpr int kPolyModFlags = 6;
    // Identifier offsets of the links this interface makes.
    static constexpr int32_t kLinkOffset = 112;
    static constexpr int32_t kPolyModOffset = 2352;

    CParamInterface();

    void Attach(CSynthCore* core, CPolyEngine* engine);

    // ---- value operations (voice -1: every voice)
    void SetOscCoarse(int index, int kind, float v);
    void SetOscWaves(int osc, bool saw, bool pulse, bool triangle);
    void SetOsc2OctaveMode(int32_t mode);
    void SetTune(float factor);
    void SetDetune(float x);
    void SetBendRange(float semitones);
    void SetFilterCutoff(int filter, float hz);
    void SetFilterResonance(int filter, float r);
    void SetEnvAttack(int env, float ms);
    void SetEnvDecay(int env, float ms);
    void SetEnvRelease(int env, float ms);
    void SetEnvSustain(int env, float level);
    void SetPointEnvLevel(int env, int k, float level);
    void SetPointEnvTime(int env, int k, float ms);
    void SetPointEnvLoopMode(int env, float x);
    void SetPointEnvLoopRepeat(int env, float x);
    void SetVsFilterAmount(int voice, float x);
    void SetVcaVolume(int voice, float x);
    void SetKeyboardHold(bool on);
    void SetSustainPedal(bool on);
    void SetJoystick(float x, float y);
    void SetMixerEnvPoint(int k, float x, float y);
    void SetMixerEnvTime(int k, float ms);
    void SetMixerEnvLoopMode(float x);
    void SetMixerEnvLoopRepeat(float x);
    void SetVoicePan(int voice, float x);
    void SetVoicePressure(int voice, float x);
    void SetLfoRate(int lfo, float hz, float division);
    void SetLfoWaves(bool saw, bool square, bool triangle);
    void SetVsLfoWave(int lfo, int step);
    void SetLfoWaveFlags(int lfo, bool saw, bool sawFalling, bool square, bool triangle, bool random);
    void SetChorus(float type, float mix, float depth, float rate);
    void SetDelayTime(int channel, bool synced, float value, float tempo);
    void SetMixerLevelA(float x, int voice);
    void SetMixerLevelB(float x, int voice);
    void SetMixerLevelNoise(float x, int voice);

    // ---- link primitives
    void AddLink(int voice, int32_t output, int32_t code);
    void RemoveLink(int voice, int32_t code, int32_t output);
    void ReplaceLink(int voice, int32_t output, int32_t& slot, int32_t code);

    // ---- keyboard and sync links
    void SetOscSync(bool on);
    void SetOsc2KeyTrack(bool on);
    void SetFilterKeyTrack(float amount);
    void SetFilterEnvAmount(float amount);

    // ---- architectures and modulation routing
    void SetSynthMode(int32_t architecture, int voice);
    void SetMixerSources(int32_t s1, int32_t s2, int32_t s3, int32_t s4, int32_t mix0, int32_t mix1);
    void SetMixerSourcesVoice(int voice, int32_t s1, int32_t s2, int32_t s3, int32_t s4, int32_t mix0,
                              int32_t mix1, bool remember);
    void UpdateHybridLinks(int voice);
    void SetFilterSeries(bool on);
    void SetFilterSeriesVoice(int voice, bool on, bool remember);
    void SetNoiseRouting(bool into0, bool into1, int voice, bool remember);
    void SetPolyMod(bool freqA, bool widthA, bool filter, float e, float b);
    void SetPolyModVoice(int voice, bool freqA, bool widthA, bool filter, float e, float b);
    void SetWheelMod(bool freqA, bool freqB, bool widthA, bool widthB, bool filter, float mix, float wheel);
    void SetWheelModVoice(int voice, bool freqA, bool freqB, bool widthA, bool widthB, bool filter, float mix,
                          float wheel);
    void SetWheelModDepth(int voice, float mix, float wheel);
    void SetMatrixLine(int line, int32_t code, float value);
    void ClearMatrix(int voice);
    void RebuildMatrix(int voice);

    // Run counts, voice mode, fixed links and oscillator set-up of a voice.
    void SetupVoicePatch(int voice);

    // ---- state (read by tests and the processor)
    CSynthCore* mCore = nullptr;
    CPolyEngine* mEngine = nullptr;
    int32_t mArchitecture[kVoices];
    int32_t mFilterKeyTrack[kVoices];
    int32_t mOsc2KeyTrack[kVoices];
    int32_t mSync[kVoices];
    // LFO into freq A, freq B, width A, width B, filter; noise into the same.
    int32_t mWheelMod[kWheelModFlags][kVoices];
    // Filter envelope into freq A, width A, filter; oscillator B into the same.
    int32_t mPolyMod[kPolyModFlags][kVoices];
    int32_t mNoiseToFilter0[kVoices];
    int32_t mOsc0ToFilter0[kVoices];
    int32_t mOsc1ToFilter0[kVoices];
    int32_t mMixerToFilter0[kVoices];
    int32_t mFilterSeriesSlot[kVoices];
    int32_t mNoiseToFilter1[kVoices];
    int32_t mMixerToFilter1[kVoices];
    int32_t mMixerSource[4][kVoices];
    int32_t mFilterMix[2][kVoices];
    int32_t mMixerSourceSlot[4][kVoices];
    int32_t mNoiseSwitch[2][kVoices];
    int32_t mFilterSeries[kVoices];
    int32_t mHybrid[2][kVoices];
    float mLevelA[kVoices], mLevelB[kVoices], mLevelNoise[kVoices];
    float mVsFilterAmount[kVoices];
    float mFilterEnvAmount[kVoices];
    int32_t mMatrixSlot[kVoices][kMatrixLines][kMatrixDestinations];
    int32_t mMatrixCode[kVoices][kMatrixLines];
    float mMatrixValue[kVoices][kMatrixLines];

  private:
    CPolyVoice& Voice(int voice);
    template <typename Fn> void EachVoice(Fn&& fn)
    {
        if (!mCore)
            return;
        for (int v = 0; v < kVoices; ++v)
            fn(Voice(v), v);
    }
    void RemoveSlot(int voice, int32_t& slot, int32_t code);
    void ApplyMatrixLine(int voice, int line);
    void TearDown(int voice, int32_t old);
};

// The line sources, destinations and scales of the modulation matrix.
extern const int32_t kMatrixSource[kMatrixLines];
extern const int32_t kMatrixDestination[kMatrixDestinations];
float MatrixScale(int line, int destination);

} // namespace Norvane::Orrery
