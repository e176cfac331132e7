#pragma once
// The poly engine: 32 voices, the note assigner, three engine-wide LFOs and a
// noise source, all passing signals through one pool of block buffers, then
// the voice sum, stereo chorus, echo, a 440 Hz reference tone and the master
// gain. Everything runs on the caller's thread in blocks of 32 frames and
// nothing allocates after InitEngine.
#include "NoteRing.h"
#include "engine/NoteAssigner.h"
#include "engine/ParamInterface.h"
#include "engine/PolyVoice.h"
#include "voice/Effects.h"
#include "voice/Lfo.h"
#include "voice/NoiseSource.h"
#include "voice/VoiceModule.h"

#include <cstdint>

namespace Norvane::Orrery {

// The per-voice spread: voice i's detune and oscillator spread.
extern const float kVoiceSpread[kVoices];

// Told of every key the engine is given (the processor's host notifier).
class CKeyStateListener {
  public:
    virtual bool KeyState(int32_t key, bool on) = 0;

  protected:
    ~CKeyStateListener() = default;
};

class CSynthCore {
  public:
    static constexpr int kEngineLfos = 3;

    // Zeroes the ring, rebuilds the pool, initialises the assigner, the
    // engine-wide modules and the voices.
    void InitCore();

    // Writes one event into the note ring: key > 0 note on with velocity,
    // -key note off, -1 all notes off. The ring keeps 255 pending events and
    // never loses a release (Legacy::NoteRing); false when it refused a
    // note-on.
    bool PushNote(int32_t key, int32_t velocity) { return mRing.Push(key, velocity); }
    int32_t PendingNotes() const { return mRing.Pending(); }
    // Drains the ring, runs the note assigner and the engine-wide modules.
    void RunCoreBlock();

    // This engine's rate, which its modules read.
    RateValues mRate;
    BufferPool mPool;
    CPolyVoice mVoice[kVoices];
    CNoteAssigner mAssigner;
    CLfo mLfo[kEngineLfos];
    int32_t mLfoCount = 0;
    CNoiseSource mNoise;
    int32_t mNoiseOn = 0;
    Legacy::NoteRing mRing;
    CKeyStateListener* mKeyListener = nullptr;
};

class CPolyEngine {
  public:
    CPolyEngine();
    CPolyEngine(const CPolyEngine&) = delete;
    CPolyEngine& operator=(const CPolyEngine&) = delete;

    // 0 when ready; 1 when a delay line could not be allocated. A failed
    // engine renders silence.
    int InitEngine();
    // 32 frames into left and right.
    void RenderBlock(float* left, float* right);
    // Sets the engine's rate (a rate that is not positive is ignored) and
    // recomputes what depends on it.
    void SetSampleRate(float rate);
    void UpdateSampleRate();
    void ResetPolyEngine();
    void AllNotesOff();
    void SetVoiceCount(int32_t n);
    void ApplyAssignMode(int32_t unison);
    void TeardownEngine();

    // Resting: true when the next block, given no note, would leave every
    // voice silent and the output under the silence floor, and SkipBlock
    // stands for it. The voices' part is judged at the end of each rendered
    // block; WakeUp forgets it (anything that may change a voice).
    bool IsResting() const;
    // Moves on what keeps time in a block that is not rendered: the note
    // assigner's smoothing and gates, the engine LFOs and noise, the voices'
    // LFOs, the chorus taps and lines, the echo lines and the master glide.
    void SkipBlock();
    void WakeUp() { mVoicesRest = false; }

    void SetMasterGain(float target) { mGainTarget = target; }
    void SetReferenceTone(bool on) { mReferenceTone = on ? 1 : 0; }
    void SetChorusOn(bool on) { mChorusOn = on ? 1 : 0; }
    void SetEchoOn(bool on) { mEchoOn = on ? 1 : 0; }
    bool Ready() const { return mReady; }
    CParamInterface& Params() { return mParams; }
    CSynthCore& Core() { return mCore; }

    int32_t mChorusOn = 0;
    CStereoChorus mChorus;
    int32_t mEchoOn = 0;
    CEchoDelay mEcho[2];
    CSynthCore mCore;
    CParamInterface mParams;
    float mGainTarget = 0.0f;
    float mGain = 0.0f;
    bool mGainStarted = false; // the glide has run since the set-up or the last reset
    int32_t mReferenceTone = 0;
    float mTonePhase = 0.0f;
    PortSignal* mOut72[kVoices] = {};
    PortSignal* mOut74[kVoices] = {};
    PortSignal* mOut75[kVoices] = {};
    int32_t mVoiceCount = 1;
    int32_t mUnison = 0;
    int32_t mAssignMode = 0;
    float mGainCoef = 0.0f;

  private:
    void StopEveryVoice();
    // Zone 0's list becomes voices 0..count-1; the others are gated off.
    void ListFirstVoices(int32_t count);
    bool VoicesAtRest() const;
    void GlideGain(float* left, float* right);
    bool mReady = false;
    bool mVoicesRest = false;
};

} // namespace Norvane::Orrery
