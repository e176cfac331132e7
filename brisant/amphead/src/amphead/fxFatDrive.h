#pragma once
// The amp head's overdrive: the mono sum of a stereo block is split into three
// bands by fixed one-pole crossovers, each band is soft-clipped by
// x / (1 + k|x|), and the stereo side signal is put back on top. The crossover
// coefficients are fixed numbers, so the band edges follow the sample rate.
// Real-time safe: no allocation, no lock.

namespace Norvane::Brisant {

class fxFatDrive {
  public:
    static constexpr int kBlockSize = 32;

    fxFatDrive() = default;
    virtual ~fxFatDrive() = default;

    // amount 0..0.8 and tone 0.3..0.6 in use: hardness k = 10^(6·amount² − 1),
    // output gain 0.3·10^(4·amount³)·10^(2·tone − 1). The same pair as the
    // last one computed is not computed again (the amp steps its controls
    // every block, resting or not).
    void SetDrive(float amount, float tone);
    // One block of 32 stereo frames; in[0] is scratch and holds the mono
    // drive output afterwards.
    void Process(float* in[2], float* out[2]);
    // Silences the crossover states.
    void Clear();

    float GetAmount() const { return mAmount; }
    float GetTone() const { return mTone; }
    float GetHardness() const { return mHardness; }
    float GetOutputGain() const { return mOutputGain; }

  private:
    float mAmount = 0.5f;
    float mTone = 0.5f;
    float mHardness = 3.1622777f;
    float mOutputGain = 0.9486833f;
    // Whether mHardness and mOutputGain were computed from mAmount and mTone.
    bool mComputed = false;
    static constexpr float kC1 = 0.0630957f; // 10^-1.2
    static constexpr float kC2 = 0.2818383f; // 10^-0.55
    float mUpper = 0.0f;
    float mLower = 0.0f;
    float mLower2 = 0.0f;
};

} // namespace Norvane::Brisant
