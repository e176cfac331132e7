#pragma once
// Model of the electric piano's own preamplifier: an input band-pass, a
// five-pole tone network set by bass, treble and volume, and a stereo vibrato
// in which a phase-shift oscillator drives two LEDs through a diode network;
// their light sets the two LDRs of a bridge that pans the signal between left
// and right. Mono in, two outputs, at the host rate (b = 2·fs).
//
// Threads: everything but construction runs on the audio thread and never
// allocates.
#include "CircuitControls.h"

#include <array>
#include <cstdint>

namespace Norvane::circuits {

class PreampVibratoModel {
  public:
    enum Control { kVibratoOn, kVibratoSpeed, kVibratoIntensity, kVolume, kBass, kTreble, kNumControls };
    static constexpr std::array<const char*, kNumControls> kControlNames = {
        "vibratoOn", "vibratoSpeed", "vibratoIntensity", "volume", "bass", "treble"};
    static constexpr int32_t kBlockLength = 32;
    static constexpr int32_t kBlockMask = 31;
    static constexpr float kDarkLdr = 5e7f;

    PreampVibratoModel();

    void SetSampleRate(float fs) noexcept;
    void Reset() noexcept;
    void UpdateParameters(bool full) noexcept;
    // Mono in, left and right out.
    void Process(const float* in, float* outLeft, float* outRight, int32_t frames) noexcept;

    int BindParameterName(const char* name, const float* source, int32_t id)
    {
        return mControls.Bind(name, source, id);
    }
    float& Control(int i) { return mControls[i]; }

    // Read-outs for tests and measurements.
    double SeriesResistance() const { return mRs; }
    double WorkingVolume() const { return mVolume; }
    double WorkingBass() const { return mBass; }
    double WorkingTreble() const { return mTreble; }
    float LdrA() const { return mRA; }
    float LdrB() const { return mRB; }
    bool VibratoOn() const { return mVibrato; }
    // Constant term (in z) of the tone network's denominator before normalising.
    double NormalisingConstant() const { return mDen[0]; }
    // Magnitude of the tone network at a frequency, for the current settings.
    double ToneResponse(double hz) const;

  private:
    void UpdateToneNetwork() noexcept;
    float Led(float m, float& v, float& current, bool positive) const noexcept;

    BoundControls<kNumControls> mControls{kControlNames};
    float mLast[kNumControls];

    float mFs = 0.0f;
    double mB = 0.0, mStep = 0.0;

    // Input band-pass.
    float mBi = 0, mA1 = 0, mA2 = 0, mS1 = 0, mS2 = 0;
    // Oscillator.
    float mC[11] = {}, mE[7] = {};
    float mO[5] = {}, mKL = 0;
    float mSo = 0, mSp = 0, mSc = 0, mSe = 0;
    double mRs = 0;
    // Diode network and LEDs.
    float mD[6] = {};
    float mNode = 0, mVA = 0, mVB = 0, mIA = 0, mIB = 0;
    float mDriveScale = 1, mOffset = 0, mLogConstant = 0;
    // LDRs.
    float mU1 = 0, mU1p = 0, mU2 = 0, mU2p = 0;
    float mRA = kDarkLdr, mRB = kDarkLdr, mRAPrev = kDarkLdr, mRBPrev = kDarkLdr;
    // Bridge.
    float mIntensityRow[10] = {}, mBaseRow[10] = {}, mOnSet[10] = {}, mOffSet[10] = {}, mActive[10] = {};
    float mSL = 0, mSR = 0;
    bool mVibrato = false, mVibratoApplied = false;
    float mIntensity = 0;

    // Five-pole tone network.
    double mBasis[6][6] = {}; // b^k (1 − z⁻¹)^k (1 + z⁻¹)^(5 − k), by power of z⁻¹
    double mDen[6] = {};      // the fixed denominator, bilinear, not normalised
    double mNum[6] = {}, mA[6] = {}, mState[5] = {};
    double mVolumeTarget = 0, mBassTarget = 0, mTrebleTarget = 0;
    double mVolume = 0, mBass = 0, mTreble = 0;
    bool mTakeControlsAtOnce = true; // the first update after a reset
    int32_t mPosition = 0;
};

} // namespace Norvane::circuits
