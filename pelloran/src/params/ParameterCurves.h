#pragma once
// The curves that turn a normalised parameter value (0..1) into what the
// engine works in: milliseconds, hertz, decibels, ratios and steps. Pure
// single-precision functions of one value, callable from any thread; none
// clamps, so inputs outside 0..1 continue the first or last segment.
#include "TempoRatioSteps.h"

namespace Norvane::Pelloran {

using Legacy::TempoRatioSteps;

float ReleaseTimeCurve(float x);     // 2 .. 70000
float LevelDbCurve(float x);         // -100 .. +12 dB
float BipolarAmountCurve(float x);   // -1 .. +1, exactly 0 around the centre
float FilterFrequencyCurve(float x); // 20 .. 22045 Hz
float ResonanceCurve(float x);       // 0 .. 20
float GainDbCurve(float x);          // -60 .. +24 dB
float FollowerSlopeCurve(float x);   // 0 .. 4 with plateaus
float PulseWidthCurve(float x);      // 0 .. 0.5
float FineTuneCurve(float x);        // ratio, one semitone up at 1, its linear mirror at 0
float WideTuneCurve(float x);        // ratio 1/32 .. 32
float EchoTimeCurve(float x);        // 0 .. 5000 ms
float RingFrequencyCurve(float x);   // 0.01 .. 5000 Hz
float LfoRateCurve(float x);         // 0.00625 .. 20 Hz
float FollowerTimeCurve(float x);    // 2 .. 300 ms
float StartDelayCurve(float x);      // 0 .. 3000 ms
float ChorusDelayCurve(float x);     // 0 .. 30 ms
float ModRateCurve(float x);         // 0 .. 15 Hz
// Range code 1: 2 .. 1024 Hz exponential; 2..5: linear spans of +-5, +-50,
// +-500 and +-5000 Hz around the centre.
float ShifterFrequencyCurve(float x, int rangeCode);
// The range code 1..5 of a BODSHIFT_RANGE value.
int ShifterRangeCode(float range);
// 14^(4x) - 1: 0 .. 38415 ms.
float PowerTimeCurve(float x);
// The tune ratio of an oscillator: WideTuneCurve while its range switch is in
// the low position (below 1/6, compared in double precision), else
// FineTuneCurve.
float OscillatorTuneCurve(float tune, float range);
// What the release times show: ReleaseTimeCurve x 6.9 (483000 at 1).
float ReleaseDisplayCurve(float x);

} // namespace Norvane::Pelloran
