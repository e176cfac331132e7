#pragma once
// The amp head's small reverb: per channel four parallel feedback combs with a
// one-pole damping filter in each loop, an optional low/high shelving pair
// before or after the combs, and an equal-power wet/dry mix. Works one sample
// of one channel at a time. Only the constructor allocates.
#include <memory>

namespace Norvane::Brisant {

class CSVerb {
  public:
    static constexpr int kCombCount = 8; // 0..3 left, 4..7 right
    static constexpr int kCombBufferSize = 8192;

    // Parameter indexes of SetParameter / GetParameter.
    enum Parameter { kMix = 0, kRoom, kDamping, kEqPosition, kLowGain, kHighGain, kEqOn, kParameterCount };

    CSVerb();
    virtual ~CSVerb();
    CSVerb(const CSVerb&) = delete;
    CSVerb& operator=(const CSVerb&) = delete;

    // A rate of 0 or less (or not a number) is taken as 44100; recomputes the
    // comb lengths only (the shelves take the rate at their next gain change).
    virtual void SetSampleRate(float rate);
    // x is clamped to 0..1; other indexes are ignored.
    virtual void SetParameter(int index, float x);
    // The stored field (damping as stored, gains in dB); 0 for other indexes.
    virtual float GetParameter(int index) const;
    // One sample of one channel: 0 left, anything else right.
    virtual void Process(int channel, float in, float* out);

    float GetSampleRate() const { return mSampleRate; }
    int GetCombLength(int comb) const { return mCombLength[comb]; }
    float GetDryGain() const { return mDryGain; }
    float GetWetGain() const { return mWetGain; }

  private:
    struct Section {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        double Run(double u)
        {
            const double y = b0 * u + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = u;
            y2 = y1;
            y1 = y;
            return y;
        }
    };

    void ComputeShelves();
    double Equalise(int channel, double v);

    float mSampleRate = 44100.0f;
    std::unique_ptr<float[]> mCombs;
    int mCombLength[kCombCount] = {};
    int mCombPosition[kCombCount] = {};
    float mDampingState[kCombCount] = {};
    float mMix = 0, mDryGain = 1, mWetGain = 0;
    float mRoom = 0, mDamping = 0, mEqPosition = 0, mLowGain = 0, mHighGain = 0, mEqOn = 0;
    double mHighShelfHz = 4700.0;
    double mLowShelfHz = 270.0;
    Section mLowShelf[2], mHighShelf[2];
};

} // namespace Norvane::Brisant
