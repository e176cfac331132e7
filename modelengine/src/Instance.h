#pragma once
// One instance of the stand-in engine: its flavour, its 64 parameters, a pool
// of 256 voices and every buffer it plays with, all sized at creation for up
// to 192000 Hz and 2048 frames. After creation nothing here allocates, locks
// or calls out: refusals that want a trace leave it in the instance's own
// ring, which the engine delivers at its next global call.
#include "Flavours.h"
#include "MappedBlock.h"

#include "VleMessageBlock.h"

#include <atomic>
#include <cstdint>

namespace Norvane::ModelEngine {

constexpr int32_t kMaxVoices = 256;
constexpr int32_t kMinRate = 11025;
constexpr int32_t kMaxRate = 192000;
constexpr int32_t kControlFrames = 32;   // controls are updated every 32 frames
constexpr int32_t kStringLength = 10240; // the clavichord's string line: 20 Hz at 192000 Hz

// A trace kept until the engine may call the host.
struct PendingTrace {
    int32_t mType = 0;
    char mId[24] = {};
    char mMessage[96] = {};
};

// Written by the instance's own thread, read by the engine's global calls.
class TraceRing {
  public:
    static constexpr uint32_t kSize = 8;
    void Push(int32_t type, const char* id, const char* message);
    bool Pop(PendingTrace& out);

  private:
    PendingTrace mSlots[kSize];
    std::atomic<uint32_t> mWrite{0};
    std::atomic<uint32_t> mRead{0};
};

struct Voice {
    enum State : int32_t { kFree = 0, kHeld, kSustained, kReleased };
    int32_t mState = kFree;
    int32_t mNote = 0;
    float mVelocity = 0.0f;
    uint32_t mAge = 0;
    float mAmplitude = 0.0f;  // start level from velocity and dynamics
    float mBright = 0.0f;     // 0..1 from velocity and hammer hardness
    double mEnvelope = 0.0;   // main decay envelope
    double mRelease = 1.0;    // release envelope, 1 while held
    double mReleaseTau = 0.0; // seconds of the release, 0 while held
    float mLevel = 0.0f;      // level reached in the last 32 frames, for stealing and freeing
    // Oscillators: fundamental and partial as rotating phasors.
    double mX1 = 1.0, mY1 = 0.0, mX2 = 1.0, mY2 = 0.0;
    double mPartial = 0.0; // envelope of the tine's inharmonic partial
    double mStrike = 0.0;  // envelope of the tine's upper modes set ringing by the hammer
    float mClick = 0.0f;   // hammer click envelope
    float mClickState = 0.0f;
    uint32_t mNoise = 1;
    // Clavichord string.
    float* mLine = nullptr;
    int32_t mWrite = 0;
    int32_t mExcite = 0; // samples of excitation still to feed the string
    float mLoop = 0.0f;  // loop filter state
    float mExciteState = 0.0f;
    // The excitation is drawn at the string's voicing rate and read at the
    // engine's: the draws made, the place reached among them and the last two.
    int32_t mExciteDrawn = 0;
    double mExciteTime = 0.0;
    float mExcitePrevious = 0.0f;
    uint32_t mThumpNoise = 1;                    // the tangent's thump, a noise of its own
    float mAllPassIn = 0.0f, mAllPassOut = 0.0f; // the fractional delay's states
    // Reed: the key's release knock and the attack's bite envelope.
    float mReleaseNoise = 0.0f, mReleaseNoiseState = 0.0f;
    float mBite = 0.0f;
    float mHammerAttack = 0.0f; // how far the hammer's strike still opens the reed's harmonics, 0..1
    // Held by the sostenuto pedal: it rang as the pedal went down.
    bool mCaught = false;
};

class Instance {
  public:
    Instance(const FlavourInfo& info, VleTraceCallback trace);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    const FlavourInfo& Info() const { return mInfo; }
    VleTraceCallback Trace() const { return mTrace; }
    TraceRing& Traces() { return mTraces; }

    int32_t SetAudioFormat(const VleMessageBlock& block);
    int32_t GetParameter(VleMessageBlock& block) const;
    int32_t SetParameter(const VleMessageBlock& block);
    int32_t LoadPreset(const VleMessageBlock& block);
    int32_t NoteOn(int32_t note, float velocity);
    int32_t NoteOff(int32_t note);
    void Stop();
    void Damp();
    int32_t Render(const VleMessageBlock& block);

    int32_t ActiveVoices() const { return mActive; }

  private:
    void SetValue(int32_t index, float value);
    void UpdateControls();
    float Param(int32_t index, float fallback) const { return index >= 0 ? mParams[index] : fallback; }
    // Whether a pedal the flavour has is down.
    bool PedalDown(int32_t index) const { return index >= 0 && mParams[index] > 0.5f; }
    // Whether a voice whose key is up rings on: the sustain pedal is down,
    // or the sostenuto pedal holds it.
    bool HeldByPedal(const Voice& voice) const
    {
        return PedalDown(mInfo.mSustain) || (voice.mCaught && PedalDown(mInfo.mSostenuto));
    }
    int32_t PoolSize() const;
    double Rate() const;
    void ReleaseVoice(Voice& voice, double seconds);
    void StartVoice(Voice& voice, int32_t note, float velocity);
    void RenderChunk(float* left, float* right, int32_t frames);
    void RenderTine(Voice& voice, float* left, float* right, int32_t frames);
    void RenderReed(Voice& voice, float* left, float* right, int32_t frames);
    void RenderClavichord(Voice& voice, float* left, float* right, int32_t frames);
    // `silent`: the chunk holds the positive zeros RenderChunk cleared it
    // to, no voice having added to it; what zeros would give is then known
    // without looking at them.
    void Effects(float* left, float* right, int32_t frames, bool silent);

    const FlavourInfo& mInfo;
    VleTraceCallback mTrace;
    TraceRing mTraces;
    float mParams[64];
    bool mControlsDirty = true;
    int32_t mActive = 0;
    uint32_t mAgeCounter = 0;
    Voice mVoices[kMaxVoices];
    // kMaxVoices x kStringLength, clavichord only; mapped on its own, so that
    // only the lines of the voices that play take resident memory.
    Norvane::MappedBlock<float> mStringMemory;

    // Controls derived from the parameters, refreshed every 32 frames.
    double mRate = 0.0;
    double mTuning = 440.0;
    double mBendRatio = 1.0;
    float mGain = 1.0f;
    float mGamma = 1.5f;
    double mLfoPhase = 0.0, mWahLfoPhase = 0.0;

    // Wah: two state-variable band-passes and an envelope follower.
    float mWahLow[2] = {}, mWahBand[2] = {}, mWahFollow = 0.0f;
    // Reed: the pickup's load (a resonant low-pass per side) and the thump of
    // the sustain pedal.
    float mLoadLow[2] = {}, mLoadBand[2] = {};
    float mPedalNoise = 0.0f, mPedalState = 0.0f;
    uint32_t mPedalSeed = 0x2545F491u;
    float mDcIn[2] = {}, mDcOut[2] = {};
    // Reverb: four combs and two all-passes per side, sized for 192000 Hz.
    static constexpr int32_t kCombs = 4, kAllPasses = 2;
    float* mReverbMemory = nullptr;
    size_t mReverbSize = 0;
    float* mComb[2][kCombs] = {};
    float* mAllPass[2][kAllPasses] = {};
    int32_t mCombLength[2][kCombs] = {}, mAllPassLength[2][kAllPasses] = {};
    int32_t mCombPos[2][kCombs] = {}, mAllPassPos[2][kAllPasses] = {};
    float mCombFilter[2][kCombs] = {};
    bool mReverbTail = false;
};

} // namespace Norvane::ModelEngine
