#pragma once
// First stage of the clavichord's effect chain: the instrument's four tone
// rocker switches ("soft", "medium", "treble", "brillant"). Each of the sixteen
// on/off combinations selects its own fixed filter of the passive network; in
// front of it run a notch, a fixed fifth-order filter and two first-order
// sections. Every filter is an analog prototype made digital by the bilinear
// transform s = K·(1 − z⁻¹)/(1 + z⁻¹), K = 2·fs at 44.1 kHz and at other rates
// warped so that the notch and the switches' resonances (near 3.7 kHz) lie
// where they lie at 44.1 kHz, recomputed for every rate, so that a switch
// change at run time only copies coefficients that are already there. Mono; the filters after the notch run in double
// precision.
//
// All switches off is silence; all on passes the input untouched. One changed
// switch is adopted per processed block (soft first), except in the first
// block after the set-up, which adopts all of them; every change of the
// working filter clears the double-precision states.
//
// Threads: construction and SetSampleRate while no block runs; Process and the
// switch values on the audio thread. Nothing here allocates after construction.
#include "CircuitControls.h"

#include <array>
#include <cstdint>

namespace Norvane::Strumek {

class ToneSwitchFilter {
  public:
    enum Switch { kSoft, kMedium, kTreble, kBrilliant, kNumSwitches };
    static constexpr std::array<const char*, kNumSwitches> kSwitchNames = {"soft", "medium", "treble", "brillant"};
    static constexpr int kMaxOrder = 6;
    // Every combination but all off and all on has a filter.
    static constexpr int kNumSets = 14;

    struct Notch {
        float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    };
    // Numerator b0 … b6 and denominator a0 … a6 (a0 = 1 once computed); orders
    // below 6 are padded with zeros.
    struct Coefficients {
        double b[kMaxOrder + 1] = {};
        double a[kMaxOrder + 1] = {};
    };

    ToneSwitchFilter();
    ToneSwitchFilter(const ToneSwitchFilter&) = delete;
    ToneSwitchFilter& operator=(const ToneSwitchFilter&) = delete;

    // Every coefficient for the rate, all states and applied switches to zero,
    // then the soft switch adopted at once.
    void SetSampleRate(float fs) noexcept;
    // One block: the bound switch values taken over, at most one changed switch
    // adopted, then `frames` samples. `in` and `out` may be the same buffer.
    void Process(const float* in, float* out, int32_t frames) noexcept;
    // Adopts a changed switch (force: the soft one, whatever it was) and loads
    // the working coefficients of the applied combination.
    void UpdateSwitches(bool force) noexcept;
    // Points the named switch at `source`: 0, or 3 for an unknown name.
    int BindByName(const char* name, int32_t id, const float* source) { return mSwitches.Bind(name, source, id); }

    // The switch values the owner writes (0 … 1, on from 0.5).
    float& SwitchValue(int i) { return mSwitches[static_cast<size_t>(i)]; }
    float AppliedSwitch(int i) const { return mApplied[i]; }
    // Bit i set when applied switch i is on.
    int AppliedMask() const;

    const Notch& NotchCoefficients() const { return mNotch; }
    const Coefficients& Working() const { return mWorking; }
    // Set of a combination (bit 0 soft … bit 3 brilliant), 1 … 14.
    const Coefficients& Set(int mask) const { return mSets[mask - 1]; }
    int Order(int mask) const;
    const Coefficients& FifthOrder() const { return mFifth; }
    double SectionA(int i) const { return mA[i]; } // b0, b1, a1
    double SectionB(int i) const { return mB[i]; } // b0, b1, a1

  private:
    circuits::BoundControls<kNumSwitches> mSwitches{kSwitchNames};
    float mApplied[kNumSwitches] = {};
    // The first block after the set-up adopts every switch at once: the
    // switches set before any sound are there from the first sample.
    bool mAdoptAll = true;

    Notch mNotch;
    Coefficients mFifth;
    double mA[3] = {}, mB[3] = {};
    Coefficients mWorking;
    Coefficients mSets[kNumSets];

    float mNotchState[2] = {};
    double mFifthState[5] = {};
    double mAState = 0.0, mBState = 0.0;
    double mSwitchState[kMaxOrder] = {};
};

} // namespace Norvane::Strumek
