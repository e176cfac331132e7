#pragma once
// The voice's noise source: white and pink noise from one 32-bit linear
// congruential generator, scaled by the product of its gain inputs. The
// engine-wide instance can also scale by the list of the voice it renders for.
// Its power per Hz and the pink filter's corners are those of 48 kHz at
// every rate (NoiseDensity.h).
#include "voice/VoiceModule.h"

namespace Norvane::Orrery {

class CNoiseSource : public RateUser {
  public:
    static constexpr int32_t kWhite = 2;
    static constexpr int32_t kPink = 3;
    static constexpr int kListCapacity = 4;
    static constexpr int kVoiceLists = 32;
    static constexpr uint32_t kMultiplier = 196314165u;
    static constexpr uint32_t kIncrement = 907633515u;

    // Zeroes everything; gain 1.
    void InitNoise(BufferPool* pool);
    void SetSeed(uint32_t seed) { mSeed = seed; }
    uint32_t Seed() const { return mSeed; }
    // When set, the first (white) output carries pink noise.
    void SetFirstOutputPink(bool pink) { mFirstPink = pink; }

    // kWhite or kPink; the pink buffer is zeroed when first taken. Null for
    // another kind or when the pool is empty.
    PortSignal* AcquireNoiseOutput(int32_t kind);
    void ReleaseNoiseOutput(int32_t kind);

    // index below 0: the main list; else the list of that voice index.
    // 0 when added, 1 when full, missing or the index is out of range.
    int AddGainInput(const PortSignal* source, int32_t id, int32_t index);
    void RemoveGainInput(int32_t id, int32_t index);
    void SetGainAmount(int32_t id, float amount, int32_t index);

    // One block; the voice render passes -1, the engine-wide instance the
    // voice index.
    void RenderNoise(int32_t index);

    float Gain() const { return mGain; }
    bool Active() const { return mActive; }
    const OutputPort& WhiteOutput() const { return mWhite; }
    const OutputPort& PinkOutput() const { return mPinkOut; }

  private:
    InputList<kListCapacity>* List(int32_t index);
    float NextWhite()
    {
        mSeed = mSeed * kMultiplier + kIncrement;
        return static_cast<float>(static_cast<int32_t>(mSeed)) * 4.656613e-10f;
    }
    void RenderPink(float* out);
    // The density gain and the pink sections for the engine's rate.
    void FollowRate();

    BufferPool* mPool = nullptr;
    uint32_t mSeed = 0;
    float mGain = 1.0f;
    float mPink[7] = {};
    float mRate = 0.0f;
    float mDensity = 1.0f;
    float mPinkPole[5] = {};
    float mPinkGain[5] = {};
    OutputPort mWhite;
    OutputPort mPinkOut;
    bool mFirstPink = false;
    int32_t mConnections = 0;
    bool mActive = false;
    bool mNeedsClear = false;
    InputList<kListCapacity> mMainList;
    InputList<kListCapacity> mVoiceList[kVoiceLists];
};

} // namespace Norvane::Orrery
