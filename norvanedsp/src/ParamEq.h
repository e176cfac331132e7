#pragma once
// Parametric equaliser: low shelf, NumPeaks peaks and a high shelf in series,
// the same coefficients on both channels. Controls glide by slew every 32 frames.
#include "ModulesT.h"

#include <array>

namespace Norvane::dsp {

template <int NumPeaks> class ParamEq;

template <> class ParamEq<2> : public ModuleParams<10> {
  public:
    static constexpr const char* kModuleId = "param-eq";
    static constexpr std::array<const char*, 10> kParamNames = {"LS_cutoff", "LS_gain", "P1_cutoff",    "P2_cutoff",
                                                                "P1_gain",   "P2_gain", "P1_bandwidth", "P2_bandwidth",
                                                                "HS_cutoff", "HS_gain"};
    enum Param {
        kLsCutoff,
        kLsGain,
        kP1Cutoff,
        kP2Cutoff,
        kP1Gain,
        kP2Gain,
        kP1Bandwidth,
        kP2Bandwidth,
        kHsCutoff,
        kHsGain
    };

    ParamEq();
    void Open();
    void Init(float sampleRate);
    void ResetState();
    int32_t Run(const float* const* inputs, float* const* outputs, const RunInfo& info);

    // Smoothed physical values, for inspection.
    float GetSmoothed(int param) const { return mSmoothed[param]; }

  private:
    static constexpr int kPeaks = 2;
    static constexpr int kControlInterval = 32;

    struct FirstOrder {
        float b0 = 1.0f, b1 = 0.0f, a1 = 0.0f;
    };
    struct Peak {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a2 = 0.0f;
    };

    void ClearStates();
    void ControlUpdate(bool force);
    void ComputeCoefficients();

    // Range constants.
    float mGainMinDb = -18.0f, mGainRangeDb = 36.0f;
    float mLsMin = 20.0f, mLsRange = 280.0f;
    float mPeakMin = 250.0f, mPeakRange = 4750.0f;
    float mHsMin = 1000.0f, mHsRange = 19000.0f;
    float mBandwidthTop = 18.0f, mBandwidthRange = 17.5f;

    float mFs = 44100.0f;
    float mPiOverFs = 0.0f;
    float mSlewStep = 0.0f;
    int32_t mCountdown = 0; // frames until the next control update

    std::array<float, 10> mLastSeen{};
    std::array<float, 10> mTarget{};
    std::array<float, 10> mSmoothed{};

    FirstOrder mLowShelf, mHighShelf;
    Peak mPeak[kPeaks];
    // [channel][section]
    float mLowState[2][2] = {};
    float mHighState[2][2] = {};
    float mPeakState[2][kPeaks][2] = {};
};

} // namespace Norvane::dsp
