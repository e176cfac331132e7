#pragma once
// The engine's low-frequency oscillator: a sine from the engine sine table and
// a falling ramp, a square and a triangle from one ramp generator, each
// constant over a block. Free or tempo-synced rate, modulated by 256^M and
// limited to 50 Hz; a level smoothed once per block with an 8 ms constant.
// Also the table oscillator that moves the chorus taps.
#include "voice/VoiceModule.h"

namespace Norvane::Orrery {

// The engine sine table: sin(2 pi i / 8192) rounded to six decimals, plus a
// guard entry (0) at 8192. Built once per process, read-only afterwards.
constexpr int kSineTableSize = 8192;
const float* EngineSineTable();

class CLfo : public RateUser {
  public:
    static constexpr int32_t kSine = 0;
    static constexpr int32_t kSquare = 1;
    static constexpr int32_t kSaw = 2;
    static constexpr int32_t kTriangle = 3;
    static constexpr int32_t kSum = 5;
    static constexpr int32_t kLevelList = 6;
    static constexpr int32_t kRateList = 7;
    static constexpr int kListCapacity = 10;
    static constexpr int kVoiceLists = 32;
    static constexpr float kMaxRate = 50.0f;

    void InitLfo(BufferPool* pool);

    // The set-parameter road. A change of rate, tempo or sync marks the rate
    // for recomputation.
    void SetFreeRate(float rate);
    void SetTempo(float bpm);
    void SetSyncRatio(float ratio);
    void SetSync(bool sync);
    // Kept inside 0.001 .. 0.999 so that both slopes stay finite.
    void SetShape(float shape);
    void SetBaseLevel(float level) { mBaseLevel = level; }
    void SetSawScale(float scale) { mSawScale = scale; }
    void SetSawUnipolar(bool unipolar) { mSawUnipolar = unipolar; }
    void SetSquareUnipolar(bool unipolar) { mSquareUnipolar = unipolar; }
    // Switch counts as the road sets them: kSine, kSquare, kSaw, kTriangle, 4 the ramp generator.
    void SetSwitch(int32_t which, int32_t count);
    void SetRecomputeAtWrap(bool on) { mRecomputeAtWrap = on; }
    void MarkRateDirty() { mRateDirty = true; }
    // Level smoothing from the engine-wide rate (8 ms per block).
    void RecomputeLevelCoefficient();
    // A consumer that holds no buffer: it keeps the oscillator running.
    void AddUse()
    {
        ++mUseCount;
        mRunning = true;
    }
    void RemoveUse()
    {
        if (--mUseCount <= 0) {
            mUseCount = 0;
            mRunning = false;
        }
    }
    int32_t UseCount() const { return mUseCount; }
    float FreeRate() const { return mFreeRate; }
    float SyncRatio() const { return mSyncRatio; }
    float LevelCoefficient() const { return mLevelCoef; }

    // Null for another kind or when the pool is empty (nothing is counted).
    PortSignal* AcquireLfoOutput(int32_t kind);
    void ReleaseLfoOutput(int32_t kind);

    // list kLevelList or kRateList; voice -1 is the engine-wide list.
    int AddLfoInput(int32_t list, const PortSignal* source, int32_t id, int32_t voice);
    void RemoveLfoInput(int32_t list, int32_t id, int32_t voice);
    void SetLfoAmount(int32_t list, int32_t id, float amount, int32_t voice);

    void RenderLfo(int32_t voice);

    float Rate() const { return mRate; }
    float Level() const { return mLevel; }
    float SinePhase() const { return mSinePhase; }
    bool Running() const { return mRunning; }
    const OutputPort& Output(int32_t kind) const { return mOut[Slot(kind)]; }

  private:
    static int Slot(int32_t kind) { return kind == kSum ? 4 : kind; }
    InputList<kListCapacity>* List(int32_t list, int32_t voice);
    float BaseRate() const;
    void RecomputeSlopes();
    static void Fill(OutputPort& port, float value);

    BufferPool* mPool = nullptr;
    float mFreeRate = 0.1f;
    float mRate = 0.1f;
    float mPeriod = 10.0f;
    float mShape = 0.5f;
    bool mRateDirty = false;
    float mTempo = 120.0f;
    float mSyncRatio = 1.0f;
    bool mSync = false;
    float mLevelCoef = 0.0f;
    float mBaseLevel = 1.0f;
    // sine, ramp generator, square, saw, triangle
    int32_t mSineOn = 0, mRampOn = 0, mSquareOn = 0, mSawOn = 0, mTriangleOn = 0;
    float mSawScale = 1.0f;
    bool mSawUnipolar = false;
    bool mSquareUnipolar = false;
    double mRamp = 0.0;
    double mTriangle = 0.0;
    bool mRising = false;
    float mSquare = 1.0f;
    double mLowThreshold = -1.0;
    double mHighThreshold = -1.0;
    double mDownslope = 0.0;
    double mUpslope = 0.0;
    bool mRecomputeAtWrap = false;
    float mSinePhase = 0.0f;
    float mLevel = 0.0f;
    float mLevelTarget = 1.0f;
    InputList<kListCapacity> mLevelMain, mRateMain;
    InputList<kListCapacity> mLevelVoice[kVoiceLists], mRateVoice[kVoiceLists];
    OutputPort mOut[5];
    bool mRunning = false;
    bool mNeedsClear = false;
    int32_t mUseCount = 0;
};

// A small sine oscillator stepped x times a second, with an exponential curve
// 4^v over v in -1..1 for the callers that want a ratio from its value.
class CTableOsc {
  public:
    static constexpr int kSize = 8192;
    static constexpr int kMask = 8191;
    // 0 when ready; 1 when the tables are missing.
    int InitTableOsc(float callRate);
    void SetFrequency(float hz) { mFrequency = hz; }
    float Frequency() const { return mFrequency; }
    void SetPhase(float phase) { mPhase = phase; }
    float StepTableOsc();
    // The same as `steps` calls of StepTableOsc, the value read once at the end.
    void AdvanceTableOsc(int steps);
    float Value() const { return mValue; }
    // 4^v read from the exponential table at v x 4095 + 4095 (v clamped to -1..1).
    float ExpOf(float v) const;
    bool Ready() const { return mReady; }

    static const float* SineTable();   // 8193 entries
    static const float* ExpTable();    // 8192 entries

  private:
    void AdvancePhase();

    float mCallRate = 1.0f;
    float mCallPeriod = 1.0f;
    float mFrequency = 0.1f;
    float mPhase = 0.0f;
    float mValue = 0.0f;
    const float* mSine = nullptr;
    const float* mExp = nullptr;
    bool mReady = false;
};

} // namespace Norvane::Orrery
