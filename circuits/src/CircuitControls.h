#pragma once
// Small pieces shared by the circuit models: the pot tapers, the slew of a
// conditioned control toward its target, and a table of named controls that an
// owner may point at floats of its own.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Norvane::circuits {

// Audio taper of the volume, tone and master pots (P(0) = 0, P(1) = 1).
inline float TaperP(float x)
{
    return ((((0.06325924f * x + 0.031043354f) * x + 0.20529938f) * x + 0.319114f) * x + 0.38128403f) * x;
}

// Reverse-log taper of the tremolo pots (Q(0) = 0, Q(1) = 1).
inline float TaperQ(float x)
{
    return ((((1.92725f * x - 7.207023f) * x + 11.136607f) * x - 9.306213f) * x + 4.44938f) * x;
}

// Volume taper of the preamp and of the tone circuit (Vt(0) = 0, Vt(1) = 1).
inline float TaperVt(float x)
{
    return ((((1.92725f * x - 2.4292266f) * x + 1.5810138f) * x - 0.1339677f) * x + 0.054930616f) * x;
}

// A control clamped to 0..1; NaN gives 0.
inline float Clamp01(float x)
{
    return x >= 0.0f ? (x <= 1.0f ? x : 1.0f) : 0.0f;
}

inline float SwitchValue(float x)
{
    return x >= 0.5f ? 1.0f : 0.0f;
}

// Moves `value` toward `target` by at most `step`.
template <class T> inline T SlewToward(T value, T target, T step)
{
    const T d = target - value;
    if (d > step)
        return value + step;
    if (d < -step)
        return value - step;
    return target;
}

// Record of one processing call that the circuit models read.
struct CircuitBlock {
    float sampleRate = 44100.0f;
    int32_t frames = 32;
    bool offline = false;
};

// N controls with names. Each control reads from a source float, by default
// the control itself; Refresh copies every source that changed into its
// control at the start of a processing call.
template <size_t N> class BoundControls {
  public:
    static constexpr int kBound = 0;
    static constexpr int kUnknownName = 3;

    explicit BoundControls(const std::array<const char*, N>& names) : mNames(names)
    {
        for (size_t i = 0; i < N; ++i) {
            mValues[i] = 0.0f;
            mSources[i] = &mValues[i];
            mIds[i] = static_cast<int32_t>(i);
        }
    }

    // Points the named control at `source` (null: at itself); 3 for a name the
    // table lacks, which binds nothing.
    int Bind(const char* name, const float* source, int32_t id)
    {
        for (size_t i = 0; i < N; ++i) {
            if (name && std::strcmp(name, mNames[i]) == 0) {
                mSources[i] = source ? source : &mValues[i];
                mIds[i] = source ? id : static_cast<int32_t>(i);
                return kBound;
            }
        }
        return kUnknownName;
    }

    bool Refresh() noexcept
    {
        bool changed = false;
        for (size_t i = 0; i < N; ++i) {
            const float v = *mSources[i];
            if (mSources[i] != &mValues[i] && v != mValues[i]) {
                mValues[i] = v;
                changed = true;
            }
        }
        return changed;
    }

    float& operator[](size_t i) { return mValues[i]; }
    float operator[](size_t i) const { return mValues[i]; }
    int32_t Id(size_t i) const { return mIds[i]; }
    const char* Name(size_t i) const { return mNames[i]; }

  private:
    std::array<const char*, N> mNames;
    std::array<float, N> mValues{};
    std::array<const float*, N> mSources{};
    std::array<int32_t, N> mIds{};
};

} // namespace Norvane::circuits
