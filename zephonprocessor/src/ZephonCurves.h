#pragma once
// The value curves of the semi-modular synthesizer: parameters arrive as
// 0..1 and go through one of these before they reach an engine command or a
// display text. Piecewise-linear curves through equally spaced breakpoints,
// the inverse of the amount curve and the tempo-ratio quantiser. All are pure.
namespace Norvane::Zephon {

float PanCurve(float x);
float PulseWidthCurve(float x);
float SeqWidthCurve(float x);
float FineTuneCurve(float x);
float LowFrequencyCurve(float x);
float AmountCurve(float x);
float BipolarAmountCurve(float x);
float LagCurve(float x);
float RateCurve(float x);
float DryWetCurve(float x);
float AttackCurve(float x);
float DecayCurve(float x);
float ReleaseCurve(float x);
float DelayTimeCurve(float x);
float ResonanceCurve(float x);
float Resonance24Curve(float x);
float CutoffCurve(float x);
float NotchRatioCurve(float x);
float VolumeCurve(float x);
float NoiseColourCurve(float x);

// The inverse of AmountCurve over 0..1 (1 from 1 up, 0 below 0).
float AmountCurveInverse(float y);

// Sixteen equal steps over 0..1 giving -8..-2 and 1..9: a positive n is n
// times the tempo-derived rate, a negative -n that rate divided by n.
float TempoRatio(float x);

} // namespace Norvane::Zephon
