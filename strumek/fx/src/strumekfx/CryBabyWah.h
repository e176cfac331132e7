#pragma once
// Circuit model of a pedal-operated wah: the linear network discretised with
// the trapezoidal rule (bilinear constant 2·fs) around one exponential
// transistor junction, solved in closed form with the Wright omega function.
// What depends only on the rate (k1 … k52) is computed once per rate, what
// depends on the pedal (m1 … m36) only while the slew-limited pedal moves; a
// sample at rest is a fixed list of multiply-adds and one omega evaluation.
// The pedal sweeps from heel (0) to toe (1) in no less than 0.1 s.
//
// Threads: construction and SetSampleRate while no block runs; Reset, the
// pedal and Process on the audio thread. Nothing here allocates.
#include <cstdint>

namespace Norvane::Strumek {

class CryBabyWah {
  public:
    static constexpr const char* kModuleId = "CryBabyWah";
    static constexpr int kNumK = 52;
    static constexpr int kNumM = 36;
    static constexpr int kNumStates = 15;

    CryBabyWah();
    CryBabyWah(const CryBabyWah&) = delete;
    CryBabyWah& operator=(const CryBabyWah&) = delete;

    // The pedal slew and k1 … k52 for the rate, then Reset and a forced pedal
    // update.
    void SetSampleRate(float fs) noexcept;
    // The circuit state to its operating point, where it rests on silence
    // (once a rate is set); the pedal is untouched.
    void Reset() noexcept;
    // One slew step of the smoothed pedal toward the pedal, and m1 … m36 for
    // the new position; without force nothing happens while the pedal rests.
    void UpdatePedal(bool force) noexcept;
    // The smoothed pedal at the pedal at once, without its slew, and the
    // circuit where it rests there: for a pedal that the owner sets before
    // the first sound.
    void SettlePedal() noexcept;
    // Mono, sample by sample; `in` and `out` may be the same buffer.
    void Process(const float* in, float* out, int32_t frames) noexcept;
    // "pedal" points the pedal at `source` (0); any other name gives 3.
    int BindByName(const char* name, int32_t id, const float* source);

    // The pedal position the owner writes (0 … 1).
    float& Pedal() { return mPedal; }
    float Pedal() const { return mPedal; }
    float PedalSmoothed() const { return mPedalSmoothed; }
    float PedalMaxStep() const { return mPedalMaxStep; }
    // k(1) … k(52), m(1) … m(36), x(1) … x(15), numbered as in the circuit.
    double K(int i) const { return mK[i]; }
    double M(int i) const { return mM[i]; }
    double X(int i) const { return mX[i]; }

    // The Wright omega function ω(x) (w + ln w = x): a piecewise estimate and
    // one refinement step; 0 for x ≤ −30 or not a number.
    static double Omega(double x) noexcept;

  private:
    float ProcessSample(float in) noexcept;

    float mPedal = 0.0f;
    const float* mPedalSource = nullptr;
    int32_t mPedalIndex = 0;
    float mPedalSmoothed = 0.0f;
    float mPedalMaxStep = 0.0f;
    double mK[kNumK + 1] = {};
    double mM[kNumM + 1] = {};
    double mX[kNumStates + 1] = {};
    // Where the circuit rests on silence at pedals 0, 1/4, … 1, once a rate
    // is set.
    static constexpr int kRestPoints = 5;
    double mRest[kRestPoints][kNumStates + 1] = {};
    bool mSettled = false;
};

} // namespace Norvane::Strumek
