/*
 * Lays out the equaliser's parameters, coefficients and filter memories for a peak count fixed at
 * compile time. Open, Init and Run are called in that order, and ResetState clears the memories
 * between blocks without a new Init. Positions pass from mParams through mTarget to mSmoothed,
 * from which the coefficients are computed.
 */
#pragma once
// Parametric equaliser: low shelf, NumPeaks peaks and a high shelf in series,
// the same coefficients on both channels. Controls glide by slew every 32 frames.
#include "ModulesT.h"

#include <array>

namespace Norvane::dsp {

// Left undefined, so a peak count without its own name list fails to compile.
template <int NumPeaks> struct ParamEqNames;
template <> struct ParamEqNames<2> {
    // Order matters: the wrapper binds a parameter by its place in this list, so the list must
    // agree with the Param enumeration.
    static constexpr std::array<const char*, 10> kNames = {"LS_cutoff", "LS_gain", "P1_cutoff",    "P2_cutoff",
                                                           "P1_gain",   "P2_gain", "P1_bandwidth", "P2_bandwidth",
                                                           "HS_cutoff", "HS_gain"};
};
template <> struct ParamEqNames<3> {
    static constexpr std::array<const char*, 13> kNames = {
        "LS_cutoff",    "LS_gain",      "P1_cutoff",    "P2_cutoff", "P3_cutoff", "P1_gain", "P2_gain",
        "P3_gain",      "P1_bandwidth", "P2_bandwidth", "P3_bandwidth", "HS_cutoff", "HS_gain"};
};

// Parameters: the low shelf, the cutoffs, gains and bandwidths of the peaks
// (one group per kind), then the high shelf.
template <int NumPeaks> class ParamEq : public ModuleParams<4 + 3 * NumPeaks> {
  public:
    static constexpr int kCount = 4 + 3 * NumPeaks;
    static constexpr const char* kModuleId = "param-eq";
    static constexpr auto kParamNames = ParamEqNames<NumPeaks>::kNames;
    enum Param {
        kLsCutoff = 0,
        kLsGain = 1,
        kP1Cutoff = 2,
        kP2Cutoff = 3,
        kP1Gain = 2 + NumPeaks,
        kP2Gain = 3 + NumPeaks,
        kP1Bandwidth = 2 + 2 * NumPeaks,
        kP2Bandwidth = 3 + 2 * NumPeaks,
        kHsCutoff = 2 + 3 * NumPeaks,
        kHsGain = 3 + 3 * NumPeaks
    };
    using ModuleParams<kCount>::mParams;

    // With three peaks, the last one (peak 2) has its cutoff at index 4, its gain at 7 and its
    // bandwidth at 10.
    static constexpr int Cutoff(int peak) { return 2 + peak; }
    static constexpr int Gain(int peak) { return 2 + NumPeaks + peak; }
    static constexpr int Bandwidth(int peak) { return 2 + 2 * NumPeaks + peak; }

    ParamEq();
    void Open();
    void Init(float sampleRate);
    void ResetState();
    int32_t Run(const float* const* inputs, float* const* outputs, const RunInfo& info);

    // Smoothed physical values, for inspection.
    float GetSmoothed(int param) const { return mSmoothed[param]; }

  private:
    static constexpr int kPeaks = NumPeaks;
    static constexpr int kControlInterval = 32;

    struct FirstOrder {
        float b0 = 1.0f, b1 = 0.0f, a1 = 0.0f;
    };
    // Has no a1 because that coefficient equals b1. The default values pass the signal unchanged.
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
    // Positions 0 to 1 span 1000 to 20000 Hz, but ComputeCoefficients stops at 0.45 of the sample
    // rate, which is 19845 Hz at 44100.
    float mHsMin = 1000.0f, mHsRange = 19000.0f;
    // Runs downwards: position 0 gives 18 and position 1 gives 0.5. The result is a divisor, so a
    // higher position widens the peak.
    float mBandwidthTop = 18.0f, mBandwidthRange = 17.5f;

    float mFs = 44100.0f;
    float mPiOverFs = 0.0f;
    float mSlewStep = 0.0f;
    int32_t mCountdown = 0; // frames until the next control update

    std::array<float, kCount> mLastSeen{};
    std::array<float, kCount> mTarget{};
    // Holds positions, not Hz or dB; ComputeCoefficients clamps them to 0..1 and applies the
    // ranges.
    std::array<float, kCount> mSmoothed{};

    FirstOrder mLowShelf, mHighShelf;
    Peak mPeak[kPeaks];
    // [channel][section]
    float mLowState[2][2] = {};
    float mHighState[2][2] = {};
    float mPeakState[2][kPeaks][2] = {};
};

extern template class ParamEq<2>;
extern template class ParamEq<3>;

} // namespace Norvane::dsp
