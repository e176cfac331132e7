#pragma once
// Rotary speaker: the mono sum split at a crossover into a low rotor and a
// high horn. Each rotor turns toward its target speed with its own inertia;
// the horn's signal runs through a delay swept by its rotation (pitch swing)
// and both rotors swing their level ("throb"). Each channel hears a rotor at
// a phase offset set by the rotor's width.
//
// Parameters (0..1): crossover 100 Hz to 2 kHz; the top speed of each rotor
// (low 0.5 to 8 Hz, high 0.5 to 9 Hz); momentum, the time to follow a speed
// change (0.05 to 5 s); output gain and band levels (x2, 0.5 is unity);
// widths; high_depth, the horn's delay sweep (0 to 1.5 ms); high_depth_norm at
// or above 0.5 keeps the pitch swing the same at every speed; the speed, the
// higher of continuous_speed and the discrete choice (stop below 1/3, half
// speed below 2/3, full speed above); throb depths.
#include "ModulesT.h"

#include <array>
#include <cstdint>

namespace Norvane::dsp {

class MDALeslie : public ModuleParams<16> {
  public:
    static constexpr const char* kModuleId = "mda-leslie";
    static constexpr std::array<const char*, 16> kParamNames = {
        "crossover_filter_coeff", "low_speed",  "high_speed", "low_momentum",     "high_momentum", "output_gain",
        "low_width",              "high_width", "low_level",  "high_level",       "high_depth",    "high_depth_norm",
        "continuous_speed",       "discrete_speed", "low_throb", "high_throb"};
    enum Param {
        kCrossover,
        kLowSpeed,
        kHighSpeed,
        kLowMomentum,
        kHighMomentum,
        kOutputGain,
        kLowWidth,
        kHighWidth,
        kLowLevel,
        kHighLevel,
        kHighDepth,
        kHighDepthNorm,
        kContinuousSpeed,
        kDiscreteSpeed,
        kLowThrob,
        kHighThrob
    };
    static constexpr uint32_t kBufferSize = 1024; // holds the longest sweep at 384 kHz

    void Open();
    void Init(float) {}
    void ResetState();
    int32_t Run(const float* const* inputs, float* const* outputs, const RunInfo& info);

    // Current rotor speeds in Hz.
    float LowRate() const { return mLowRate; }
    float HighRate() const { return mHighRate; }

  private:
    void Recompute(float fs);

    bool mComputed = false;
    float mComputedRate = 0.0f;
    // Derived controls.
    float mCrossoverCoefficient = 0.0f;
    float mLowTarget = 0.0f, mHighTarget = 0.0f;     // Hz
    float mLowFollow = 1.0f, mHighFollow = 1.0f;     // per-sample glide factors
    float mLowOffset = 0.0f, mHighOffset = 0.0f;     // right channel phase offset, radians
    float mLowGain = 1.0f, mHighGain = 1.0f;
    float mBaseDelay = 0.0f, mSweep = 0.0f;          // samples
    float mHighTop = 1.0f;                           // the horn's full speed, Hz
    bool mNormaliseDepth = false;
    float mLowThrob = 0.0f, mHighThrob = 0.0f;
    // State.
    float mLowRate = 0.0f, mHighRate = 0.0f;
    float mLowPhase = 0.0f, mHighPhase = 0.0f;
    float mLowPass = 0.0f;
    std::array<float, kBufferSize> mBuffer{};
    uint32_t mWrite = 0;
};

} // namespace Norvane::dsp
