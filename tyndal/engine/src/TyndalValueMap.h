// Mapping between the normalised values 0..1 that cross the interface and the
// plain values a user reads, and the display text of a plain value.
#pragma once

namespace Tyndal {

constexpr int kVolumeCurveSize = 501;
constexpr int kNoiseCurveSize = 82;
constexpr int kRateCurveSize = 1251;
constexpr int kDepthCurveSize = 1251;
constexpr int kAdjustCurveSize = 1251;
constexpr int kIndexAdjustCurveSize = 1251;
constexpr int kPhaseCurveSize = 251;
constexpr int kPercentCurveSize = 251;
constexpr int kOctaveTableSize = 9;
constexpr int kBeatRatioTableSize = 13;
constexpr int kPolyphonyTableSize = 5;
constexpr int kPatternCount = 5;

struct ValueCurves {
    float volume[kVolumeCurveSize];   // linear gain, -40 dB at 100, 0 dB at 500
    float noise[kNoiseCurveSize];     // linear gain, -100 dB at 1, -20 dB at 81
    float rate[kRateCurveSize];       // hertz
    float depth[kDepthCurveSize];     // semitones
    float adjust[kAdjustCurveSize];   // 1..2.25
    float indexAdjust[kIndexAdjustCurveSize]; // 0.375..2.25
    float phase[kPhaseCurveSize];     // degrees
    float percent[kPercentCurveSize]; // percent
    float octave[kOctaveTableSize];   // hertz
    float beatRatio[kBeatRatioTableSize]; // beats
    float polyphony[kPolyphonyTableSize];
};

const ValueCurves& Curves();

// Rounds v*q half away from zero to an integer and divides by q.
float Q(double v, double q);
// Reads `curve` (entries 0..n) at x*n with linear interpolation; x >= 1 gives
// entry n unrounded, x below 0 counts as 0. q <= 0 means no quantisation.
float Lookup(const float* curve, int n, float x, double q = 0.0);
// Position 0..1 of v in a non-decreasing curve of `count` entries.
float InverseLookup(const float* curve, int count, float v);

// The family rules: normalised value to plain and back, in display units or in
// the engine units of the timbre files. Unlisted indices pass unchanged.
float FamilyToPlain(int family, int index, float value, bool displayUnits);
float FamilyToValue(int family, int index, float plain, bool displayUnits);

// The display text of `plain` with `decimals` (0..6) into 32 zeroed bytes.
// Returns the length written; 0 when the text would not fit in 31 characters.
int FormatPlainText(char* text, float plain, int decimals, int intWidth, int totalExtra, int padWithSpaces);

} // namespace Tyndal
