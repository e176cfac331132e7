/*
 * Turns keys into pitches and pitches into frequencies, and works out portamento ticks and pan
 * levels. A static object fills the two quantised tables while the library loads, so those lookups
 * are wrong if another static initialiser makes them earlier. KeyPitch yields a pitch in 1024ths
 * of an octave, which goes either to PitchToFrequency or, when QuantisedIntonation says so, to
 * QuantisedFrequency. Nothing here writes the tables after that.
 */
#include "TyndalPitch.h"

#include "TyndalMath.h"

#include <cmath>

namespace Tyndal {

namespace {

// The clock that the quantised frequencies divide down from: its coarse top
// divisions give runs of equal entries, and keep every entry within 3.6 cents.
constexpr double kDividerClock = 4.0e6;

float gQuantised[kQuantisedTableSize];
float gTopOctave[kTopOctaveTableSize];

double EqualTempered(double pitch)
{
    return 440.0 * std::exp2((pitch - 4864.0) / 1024.0);
}

// Rounding the divisor to a whole number is what shifts the pitch: 440 Hz needs 9090.9, becomes
// 9091 and comes out as 439.9956 Hz.
float Divided(double frequency)
{
    return static_cast<float>(kDividerClock / std::round(kDividerClock / frequency));
}

struct QuantisedBuilder {
    QuantisedBuilder()
    {
        for (int i = 0; i < kQuantisedTableSize; ++i)
            gQuantised[i] = Divided(EqualTempered(i));
        for (int i = 0; i < kTopOctaveTableSize; ++i)
            gTopOctave[i] = Divided(EqualTempered(9 * 1024 + i));
    }
};
QuantisedBuilder gQuantisedBuilder;

// Rounds towards minus infinity, unlike C++ division: key -1 belongs to octave -1, not 0.
int FloorDiv(int a, int b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

int PositiveMod(int a, int b)
{
    const int m = a % b;
    return m < 0 ? m + b : m;
}

} // namespace

float KeyPitch(int key, const TyndalOverallBlock& overall, const TyndalTimbre& timbre)
{
    const int octave = FloorDiv(key, 12);
    const int pitchClass = PositiveMod(key, 12);
    float p = static_cast<float>((octave - 1) * 1024) + overall.derived.transposition[pitchClass];
    const float ratio = timbre.derived.octaveRatio;
    // The stretch pivots on 440 Hz, so that pitch stays put and the scale tunings added below are
    // not stretched.
    if (ratio != 1.0f)
        p = (p - kPitchA440) * ratio + kPitchA440;
    return p + overall.derived.tuning[pitchClass] + timbre.derived.tuning[pitchClass];
}

float PitchToFrequency(float pitch)
{
    return 440.0f * Exp2((pitch - kPitchA440) * (1.0f / 1024.0f));
}

float QuantisedEntry(int i)
{
    return i >= 0 && i < kQuantisedTableSize ? gQuantised[i] : 0.0f;
}

float TopOctaveEntry(int i)
{
    return i >= 0 && i < kTopOctaveTableSize ? gTopOctave[i] : 0.0f;
}

float QuantisedFrequency(float pitch)
{
    // Converting a NaN or a huge float to int is undefined, so both are dealt with before the
    // cast.
    if (!std::isfinite(pitch))
        pitch = 0.0f;
    if (pitch > 1e6f)
        pitch = 1e6f;
    if (pitch < -1e6f)
        pitch = -1e6f;
    const int i = static_cast<int>(std::floor(pitch + 0.5f));
    if (i >= 0 && i <= 10240)
        return gQuantised[i];
    if (i > 10240) {
        // Pitch 10241 gives shift 1 and entry 1 of the top octave, which is pitch 9217 doubled.
        int shift = i / 1024 - 9;
        if (shift > 16)
            shift = 16;
        return gTopOctave[i % 1024] * std::ldexp(1.0f, shift);
    }
    // Pitch -1 gives shift 1 and entry 1023, halved.
    int shift = (1023 - i) / 1024;
    if (shift > 16)
        shift = 16;
    return gQuantised[PositiveMod(i, 1024)] * std::ldexp(1.0f, -shift);
}

bool QuantisedIntonation(const TyndalOverallBlock& overall, const TyndalTimbre& timbre)
{
    const float t = LoadValue(timbre.values[48]);
    if (t != 0.0f)
        return t >= 0.75f;
    return LoadValue(overall.values[34]) >= 0.5f;
}

TyndalPortamentoTick PortamentoTick(float seconds)
{
    // Written as a negation so that NaN also means no glide.
    if (!(seconds >= 0.001f))
        return {0, 0.0f, 0.0f};
    float f = 1.0f / seconds;
    int ms = 5;
    // Short glides get shorter ticks, and f is scaled to match: 15 ms has 2 ms ticks and a linear
    // factor of 2/15.
    if (seconds < 0.01f) {
        ms = 1;
        f *= 0.2f;
    } else if (seconds < 0.02f) {
        ms = 2;
        f *= 0.4f;
    } else if (seconds < 0.04f) {
        ms = 4;
        f *= 0.8f;
    }
    const float w = 6.2831855f * (f * 0.5f);
    return {ms, 0.005f * f, w / (w + 200.0f)};
}

TyndalStereoLevel PanTargets(float level, float overallPan, float timbrePan, float partialPan)
{
    const float position = overallPan + timbrePan + partialPan + 0.5f;
    return {static_cast<float>(level * PanLeft(position)), static_cast<float>(level * PanRight(position))};
}

} // namespace Tyndal
