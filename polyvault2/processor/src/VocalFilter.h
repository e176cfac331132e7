#pragma once
// The vocal formant filter of the send buses ("vocalfilter"): five band-pass
// filters tuned to formants blended from five vowels placed on an X/Y pad. The
// current point comes from "current_x" / "current_y" and can orbit the pad
// centre at the LFO rate; the module publishes it for the user interface.
#include "SendModule.h"

#include <array>
#include <cstdint>

namespace Norvane::Polyvault {

class VocalFilter final : public ISendModule {
  public:
    static constexpr std::array<const char*, 16> kParamNames = {
        "drywet",   "resonance", "lfo_on",   "lfo_rate", "current_x", "current_y", "vowel1_X", "vowel2_X",
        "vowel3_X", "vowel4_X",  "vowel5_X", "vowel1_Y", "vowel2_Y",  "vowel3_Y",  "vowel4_Y", "vowel5_Y"};
    enum Param {
        kDryWet,
        kResonance,
        kLfoOn,
        kLfoRate,
        kCurrentX,
        kCurrentY,
        kVowel1X,
        kVowel1Y = kVowel1X + 5,
    };
    static constexpr int kVowels = 5;
    static constexpr int kBands = 5;

    VocalFilter();

    // Pad position of vowel k (0 … 4) as the filter places it by default.
    static void DefaultVowelPosition(int k, float* x, float* y);

    int32_t BindParameter(const char* name, int32_t id, const float* source) override
    {
        return mParams.Bind(kParamNames, name, id, source);
    }
    // The processor's preparation: parameters cleared, vowels at their
    // defaults, the point at the centre. The filter bank keeps its state.
    void Prepare() override;
    // Nothing: the filter keeps its state when its type is selected.
    void Reset() override {}
    // Clears the filter bank's memories, for a filter that starts again from
    // silence.
    void ClearBands();
    bool IsReady() const override { return mReady; }
    // Takes the rate from the block; a block without a usable rate runs at the
    // last usable one (44100 Hz before any).
    void Process(const float* const* inputs, float* const* outputs, const BlockRecord& block) override;
    // The current pad point, as the weights use it (each within [0, 1]).
    bool GetPoint(float* x, float* y) const override;

    // Blend weight of vowel k before and after smoothing.
    float Weight(int k) const { return mWeight[k]; }
    float SmoothedWeight(int k) const { return mSmoothedWeight[k]; }
    float Formant(int band) const { return mBands[band].frequency; }
    float SmoothedDryWet() const { return mSmoothedDryWet; }
    float SampleRate() const { return mFs; }
    float Distance() const { return mDistance; }
    float SmoothingFactor() const { return mSmoothing; }

  private:
    struct Vowel {
        float x, y;
        float formant[kBands];
    };
    struct Band {
        float frequency = 20.0f;
        float bandwidth = 0.5f;
        float x1[2] = {}, x2[2] = {}, y1[2] = {}, y2[2] = {};
        float target[5] = {}; // b0, b1, b2, a1, a2
        float coefficient[5] = {};
    };

    void SetRate(float fs);
    void SetPoint(float x, float y);
    // The once-per-32-frames work: vowels, orbit, weights, formants and the
    // bank's coefficients and gains.
    void Update();

    ModuleParameters<16> mParams;
    float mFs = 0.0f; // last rate seen
    float mInvFs = 0.0f;
    float mLfoCos = 0.0f;
    float mLfoSin = 0.0f;
    float mTargetDryWet = 0.5f;
    float mSmoothedDryWet = 0.5f;
    float mBandGain[kBands] = {};
    Band mBands[kBands];
    Vowel mVowels[kVowels];
    float mX = 0.5f, mY = 0.5f;
    float mDistance = 0.0f;
    float mWeight[kVowels] = {};
    float mSmoothedWeight[kVowels] = {};
    float mSmoothing = 0.0f;
    bool mComputed = false;
    ControlCadence mCadence;
    bool mReady = false;
};

} // namespace Norvane::Polyvault
