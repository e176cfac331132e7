/*
 * Converts between the normalised values 0..1 and the plain values a user reads, and formats plain
 * values as text. The curves are filled once during static initialisation and afterwards only read
 * here. A call to FamilyToPlain or FamilyToValue picks a rule by family and index; the rule is
 * either simple arithmetic or a walk through a curve, forwards with Lookup and backwards with
 * InverseLookup. The two family functions mirror each other branch for branch, so a changed range
 * or curve has to be changed in both or values no longer survive the round trip. FormatPlainText
 * stands apart and uses none of the curves.
 */
#include "TyndalValueMap.h"

#include "CTyndal.h"
#include "TyndalMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace Tyndal {

namespace {

// Holds zeros until gCurvesBuilder has run. The curves must stay non-decreasing, because
// InverseLookup searches them by bisection.
ValueCurves gCurves;

// Exists only for its constructor, which fills gCurves as a side effect of creating the one global
// instance below.
struct CurvesBuilder {
    CurvesBuilder()
    {
        ValueCurves& c = gCurves;
        c.volume[0] = 0.0f;
        // The first hundred steps are linear in gain so that the curve reaches true zero, which a
        // decibel formula cannot. Entry 100 is 0.01, or -40 dB, exactly where the formula of the
        // next loop would put it.
        for (int i = 1; i <= 100; ++i)
            c.volume[i] = static_cast<float>(i / 10000.0);
        // Steps of 0.1 dB: entry 101 is -39.9 dB, entry 400 is -10 dB and entry 500 is gain 1.
        for (int i = 101; i <= 500; ++i)
            c.volume[i] = static_cast<float>(std::pow(10.0, (i - 500) / 200.0));
        // Entry 0 is silence. The other entries are 1 dB apart, with gains rounded to six
        // decimals, so entry 1 is 0.00001 and entry 81 is 0.1.
        c.noise[0] = 0.0f;
        for (int i = 1; i <= 81; ++i)
            c.noise[i] = static_cast<float>(std::round(std::pow(10.0, (i - 101) / 20.0) * 1e6) / 1e6);

        // Points are pairs of entry index and value. The last index must be the curve's size minus
        // one, and the count passed must match the number of points. Here x = 0.4 reads entry 500,
        // which is 5 Hz.
        const CurvePoint rate[] = {{0, 0}, {500, 5}, {750, 10}, {950, 20}, {1250, 50}};
        FillPiecewise(c.rate, rate, 5);
        const CurvePoint depth[] = {{0, 0}, {500, 1}, {900, 5}, {1200, 20}, {1250, 25}};
        FillPiecewise(c.depth, depth, 5);
        const CurvePoint adjust[] = {{0, 1}, {1250, 2.25}};
        FillPiecewise(c.adjust, adjust, 2);
        const CurvePoint indexAdjust[] = {{0, 0.375}, {625, 1}, {1250, 2.25}};
        FillPiecewise(c.indexAdjust, indexAdjust, 3);
        const CurvePoint phase[] = {{0, 0}, {34, 34}, {89, 144}, {161, 216}, {216, 326}, {250, 360}};
        FillPiecewise(c.phase, phase, 6);
        // The points at 123 and 127 differ by only 1 over four entries, against 46.5 over the 93
        // entries before them, so positions near the middle resolve more finely.
        const CurvePoint percent[] = {{0, 0}, {30, 3}, {123, 49.5}, {127, 50.5}, {220, 97}, {250, 100}};
        FillPiecewise(c.percent, percent, 6);
        // Doubles from 6.875, so entry 6 is 440 and entry 8 is 1760.
        for (int i = 0; i < kOctaveTableSize; ++i)
            c.octave[i] = static_cast<float>(6.875 * std::ldexp(1.0, i));
        // The order must stay ascending for the inverse search. Entry 6, at x = 0.5, is one beat.
        const double beats[kBeatRatioTableSize] = {0.125, 1.0 / 6.0, 0.2, 0.25, 1.0 / 3.0, 0.5, 1, 2, 3, 4, 5, 6, 8};
        for (int i = 0; i < kBeatRatioTableSize; ++i)
            c.beatRatio[i] = static_cast<float>(beats[i]);
        // The entries equal their index, so x = 0.25 stands for 1 and x = 1 for 4.
        for (int i = 0; i < kPolyphonyTableSize; ++i)
            c.polyphony[i] = static_cast<float>(i);
    }
};
// Must stay below gCurves. It is constructed during static initialisation, so conversions give
// meaningful results only after that, not from static initialisers of other source files that may
// run earlier.
CurvesBuilder gCurvesBuilder;

// The negated comparison also sends NaN to 0.
float Clamp01(float v)
{
    if (!(v > 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

// Rules shared by several families.
float VolumeToPlain(float x, bool display, bool quantiseStretch)
{
    const float g = Lookup(gCurves.volume, 500, x);
    if (!display)
        return Q(g, 10000);
    // In the linear foot of the curve the display runs evenly from -50 at silence to -40 at gain
    // 0.01, which avoids the logarithm of zero. For example x = 0.1 reads entry 50, gain 0.005,
    // and shows -45.
    if (g <= 0.01f) {
        const double stretch = g * 1000.0 - 50.0;
        return quantiseStretch ? Q(stretch, 1000) : static_cast<float>(stretch);
    }
    return Q(20.0 * std::log10(g), 1000);
}

float VolumeToValue(float p, bool display)
{
    if (!display)
        return InverseLookup(gCurves.volume, kVolumeCurveSize, p);
    // Undoes the linear foot: -45 becomes gain 0.005, which is entry 50 and so 0.1. Anything below
    // -50 becomes a negative gain, which InverseLookup turns into 0. The threshold must match the
    // one in VolumeToPlain.
    const double g = p <= -40.0f ? (p + 50.0) * 0.001 : std::pow(10.0, p / 20.0);
    return InverseLookup(gCurves.volume, kVolumeCurveSize, static_cast<float>(g));
}

float NoiseToPlain(float x, bool display)
{
    const float g = Lookup(gCurves.noise, 81, x);
    if (!display)
        return Q(g, 10000);
    // Same idea as the volume foot, but only one step long: silence shows as -101 and gain 0.00001
    // as -100.
    if (g <= 0.00001f)
        return static_cast<float>(g * 100000.0 - 101.0);
    return Q(20.0 * std::log10(g), 100);
}

float NoiseToValue(float p, bool display)
{
    if (!display)
        return InverseLookup(gCurves.noise, kNoiseCurveSize, p);
    const double g = p <= -100.0f ? (p + 101.0) * 0.00001 : std::pow(10.0, p / 20.0);
    return InverseLookup(gCurves.noise, kNoiseCurveSize, static_cast<float>(g));
}

float PanToPlain(float x, bool display)
{
    // The centre 0.5 becomes 0. The ends become -63 and 63 in display units, or -1 and 1 in engine
    // units.
    const double a = x - 0.5;
    return display ? Q(a * 126.0, 1000) : Q(a * 2.0, 100000);
}

float PanToValue(float p, bool display)
{
    return display ? p / 126.0f + 0.5f : p * 0.5f + 0.5f;
}

// A level through the level curve, shown as `scale` with quantiser q.
float LevelToPlain(float x, bool display, double scale, double q)
{
    const float e = Lookup(Tables().levelCurve, 1000, x);
    return display ? Q(e * scale, q) : Q(e, 100000);
}

// Here `scale` is the reciprocal of the one given to LevelToPlain: a level shown times 100 comes
// back with 0.01, one shown times 1000 with 0.001. Engine units skip the scaling.
float LevelToValue(float p, bool display, float scale)
{
    return InverseLookup(Tables().levelCurve, kLevelCurveSize, display ? p * scale : p);
}

// k is the width of the plain range and q the number of steps per unit, so Linear(x, 2.5, 10000)
// covers 0..2.5 with four decimals.
float Linear(float x, double k, double q) { return Q(x * k, q); }
// Puts zero at x = 0.5 and reaches k/2 on either side: with k = 48 the range is -24..24, and x =
// 0.75 gives 12.
float Centred(float x, double k, double q) { return Q((x - 0.5) * k, q); }

// Lookup takes the index of the last entry while InverseLookup takes the number of entries, hence
// 1250 here against a size constant in the inverse. The same holds for the pairs below.
float TimeToPlain(float x) { return Lookup(Tables().timeCurve, 1250, x, 10000); }
float TimeToValue(float p) { return InverseLookup(Tables().timeCurve, kTimeCurveSize, p); }
float RateToPlain(float x) { return Lookup(gCurves.rate, 1250, x, 1000); }
float RateToValue(float p) { return InverseLookup(gCurves.rate, kRateCurveSize, p); }
// Four decimals cannot hold a sixth or a third of a beat exactly. 1/6 reads as 0.1667, which
// converts back to a position slightly above entry 1 rather than exactly on it.
float BeatsToPlain(float x) { return Lookup(gCurves.beatRatio, 12, x, 10000); }
float BeatsToValue(float p) { return InverseLookup(gCurves.beatRatio, kBeatRatioTableSize, p); }
float DepthToPlain(float x) { return Lookup(gCurves.depth, 1250, x, 1000); }
float DepthToValue(float p) { return InverseLookup(gCurves.depth, kDepthCurveSize, p); }
float PhaseToPlain(float x) { return Lookup(gCurves.phase, 250, x, 100); }
float PhaseToValue(float p) { return InverseLookup(gCurves.phase, kPhaseCurveSize, p); }

// Twelve consecutive indices that share the -125..125 rule of index 3.
bool IsScaleTune(int index) { return index >= 7 && index <= 18; }

} // namespace

const ValueCurves& Curves()
{
    return gCurves;
}

// q is steps per unit, so 1000 keeps three decimals and 1 gives whole numbers. Q(0.5, 1) is 1 and
// Q(-2.5, 1) is -3.
float Q(double v, double q)
{
    return static_cast<float>(std::round(v * q) / q);
}

float Lookup(const float* curve, int n, float x, double q)
{
    // Besides returning the exact end value, this keeps curve[i + 1] below from reading past the
    // last entry.
    if (x >= 1.0f)
        return curve[n];
    // Written as a negation so that NaN also reads entry 0.
    if (!(x > 0.0f))
        x = 0.0f;
    // For example the beat curve at x = 0.625 gives position 7.5, halfway between the entries 2
    // and 3, so the result is 2.5.
    const double pos = static_cast<double>(x) * n;
    int i = static_cast<int>(pos);
    if (i >= n)
        i = n - 1;
    const double v = curve[i] + (static_cast<double>(curve[i + 1]) - curve[i]) * (pos - i);
    return q > 0.0 ? Q(v, q) : static_cast<float>(v);
}

float InverseLookup(const float* curve, int count, float v)
{
    if (!(v >= curve[0])) // below the first entry, and NaN
        return 0.0f;
    // With both ends handled, v lies strictly inside the curve and the search has a valid bracket
    // from the start.
    if (v >= curve[count - 1])
        return 1.0f;
    // Lower entry j of the pair that brackets v: curve[j] <= v < curve[j + 1].
    int lo = 0;
    int hi = count - 1;
    // Keeps curve[lo] <= v < curve[hi] while halving the gap. In a run of equal entries, lo
    // settles on the last of them.
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (curve[mid] <= v)
            lo = mid;
        else
            hi = mid;
    }
    // Takes 2.5 beats back to its position: lo is 7, the fraction is 0.5, and 7.5 / 12 gives
    // 0.625.
    const double span = static_cast<double>(curve[lo + 1]) - curve[lo];
    const double fraction = span > 0.0 ? (v - static_cast<double>(curve[lo])) / span : 0.0;
    return static_cast<float>((lo + fraction) / (count - 1));
}

// An index has meaning only within its family. `display` matters only to the volume, noise, pan,
// level and modulator-partial rules; the others give the same plain value either way.
float FamilyToPlain(int family, int index, float x, bool display)
{
    switch (family) {
    case kFamilyOverall:
        if (index == 0)
            return VolumeToPlain(x, display, true);
        if (index == 1)
            return PanToPlain(x, display);
        if (index == 2)
            return Linear(x, 2.5, 10000);
        if (index == 3 || IsScaleTune(index))
            return Centred(x, 250, 100);
        if (index == 4)
            return Centred(x, 48, 1000);
        if (index == 5)
            return NoiseToPlain(x, display);
        if (index >= 19 && index <= 30)
            return Linear(x, 11, 1000);
        // Selectors round to the nearest whole choice: with k = 3, x = 0.5 gives 1.5 and so choice
        // 2.
        if (index == 31)
            return Linear(x, 3, 1);
        if (index == 32)
            return Linear(x, 10, 1);
        if (index == 33)
            return Linear(x, 6, 1);
        if (index == 35)
            return Linear(x, 2, 1);
        // Switches: x from 0.5 upwards reads as 1, anything lower as 0.
        if (index == 6 || index == 34 || (index >= 36 && index <= 39))
            return Q(x, 1);
        return x;
    case kFamilyTimbre:
        // Unlike the overall volume, the linear foot is left unrounded here, as it is for the
        // partial volume.
        if (index == 0)
            return VolumeToPlain(x, display, false);
        if (index == 2)
            return PanToPlain(x, display);
        if (index == 3 || index == 10)
            return Linear(x, 2.5, 10000);
        if (index == 4 || (index >= 11 && index <= 22))
            return Centred(x, 250, 100);
        if (index == 5 || (index >= 23 && index <= 34))
            return Centred(x, 48, 1000);
        if (index == 6)
            return Linear(x, 16, 1000);
        if (index == 7 || index == 9)
            return Centred(x, 0.2, 100000);
        if (index == 8)
            return Linear(x, 4, 10000);
        if (index == 35)
            return Lookup(gCurves.polyphony, 4, x, 1);
        if (index == 38)
            return TimeToPlain(x);
        if (index == 39)
            return DepthToPlain(x);
        if (index == 43)
            return RateToPlain(x);
        if (index == 44)
            return BeatsToPlain(x);
        if (index == 45)
            return Q(5.0 * x, 1);
        if (index == 46)
            return Linear(x, 11, 1);
        if (index == 47)
            return Linear(x, 7, 1);
        if (index == 48)
            return Linear(x, 2, 1);
        if (index == 49)
            return NoiseToPlain(x, display);
        // Six indices that borrow another family's rule. FamilyToValue forwards them with the same
        // offset.
        if (index >= 50 && index <= 55)
            return FamilyToPlain(kFamilyModulatorPartial, index - 50, x, display);
        if (index == 1 || index == 36 || index == 37 || (index >= 40 && index <= 42))
            return Q(x, 1);
        return x;
    case kFamilyPartial:
        switch (index) {
        case 0:
            return VolumeToPlain(x, display, false);
        case 3:
            return PanToPlain(x, display);
        case 4:
        case 13:
            return Linear(x, 2.5, 10000);
        case 6:
            return Centred(x, 250, 100);
        case 7:
            return Centred(x, 48, 1000);
        case 8:
            return Lookup(gCurves.octave, 8, x, 1000);
        case 9:
        case 11:
            return Linear(x, 16, 1000);
        case 10:
        case 12:
            return Centred(x, 0.2, 100000);
        case 14: case 15: case 16: case 17: case 21: case 22: case 23: case 24: case 30: case 42:
            return TimeToPlain(x);
        case 18:
        case 19:
            return LevelToPlain(x, display, 100, 1000);
        case 20:
            return Lookup(gCurves.adjust, 1250, x, 10000);
        case 25:
        // Shown times 1000 with two decimals, where indices 18 and 19 are shown times 100 with
        // three. In engine units both pairs give the same number.
        case 26:
            return LevelToPlain(x, display, 1000, 100);
        case 27:
            return Lookup(gCurves.indexAdjust, 1250, x, 10000);
        case 29:
            return Linear(x, 5, 1);
        case 31:
        case 43:
            return RateToPlain(x);
        case 32:
        case 44:
            return BeatsToPlain(x);
        case 33:
        case 34:
            return DepthToPlain(x);
        case 41:
            return Linear(x, 2, 1);
        case 45:
            return Lookup(gCurves.percent, 250, x, 1000);
        case 46:
            return PhaseToPlain(x);
        case 1: case 2: case 5: case 28: case 35: case 36: case 37: case 38: case 39: case 40:
        case 47: case 48: case 49: case 50: case 51:
            return Q(x, 1);
        default:
            if (index >= 52 && index <= 59)
                return Linear(x, 127, 100);
            if (index == 60)
                return Linear(x, 51, 1);
            return x;
        }
    case kFamilyPartialCCoeff:
    case kFamilyPartialMCoeff:
        return LevelToPlain(x, display, 100, 1000);
    case kFamilyPartialCPhase:
    case kFamilyPartialMPhase:
        return PhaseToPlain(x);
    case kFamilyFrame:
        switch (index) {
        case 1:
        case 2:
            return TimeToPlain(x);
        case 4:
            return Centred(x, 96, 1000);
        case 5:
            return Centred(x, 250, 100);
        case 6:
            return LevelToPlain(x, display, 100, 1000);
        case 7:
            return LevelToPlain(x, display, 1000, 100);
        case 10:
            return Linear(x, 50, 1);
        case 0: case 3: case 8: case 9: case 11:
            return Q(x, 1);
        default:
            return x;
        }
    case kFamilyModulator:
        // Gives the whole codes 0..64, 65 in all; x = 0.5 is code 32.
        return Q(x * 64.0, 1);
    case kFamilyModulatorPartial:
        // Displayed as -1..1, but engine units pass the normalised value through without rounding.
        return display ? Centred(x, 2, 100000) : x;
    default:
        return x;
    }
}

// Arithmetic rules leave their result in v and break, so it is clamped at the end. Curve rules
// return at once because InverseLookup already stays within 0..1. Unlisted indices return p
// unclamped.
float FamilyToValue(int family, int index, float p, bool display)
{
    float v = p;
    switch (family) {
    case kFamilyOverall:
        if (index == 0)
            return VolumeToValue(p, display);
        if (index == 1)
            v = PanToValue(p, display);
        else if (index == 2)
            v = p * 0.4f;
        else if (index == 3 || IsScaleTune(index))
            v = p * 0.004f + 0.5f;
        else if (index == 4)
            v = p / 48.0f + 0.5f;
        else if (index == 5)
            return NoiseToValue(p, display);
        else if (index >= 19 && index <= 30)
            v = p / 11.0f;
        else if (index == 31)
            v = p / 3.0f;
        else if (index == 32)
            v = p * 0.1f;
        else if (index == 33)
            v = p / 6.0f;
        else if (index == 35)
            v = p * 0.5f;
        else if (index == 6 || index == 34 || (index >= 36 && index <= 39))
            v = p;
        else
            return p;
        break;
    case kFamilyTimbre:
        if (index == 0)
            return VolumeToValue(p, display);
        if (index == 2)
            v = PanToValue(p, display);
        else if (index == 3 || index == 10)
            v = p * 0.4f;
        else if (index == 4 || (index >= 11 && index <= 22))
            v = p * 0.004f + 0.5f;
        else if (index == 5 || (index >= 23 && index <= 34))
            v = p / 48.0f + 0.5f;
        else if (index == 6)
            v = p * 0.0625f;
        else if (index == 7 || index == 9)
            v = p * 5.0f + 0.5f;
        else if (index == 8)
            v = p * 0.25f;
        else if (index == 35)
            return InverseLookup(gCurves.polyphony, kPolyphonyTableSize, p);
        else if (index == 38)
            return TimeToValue(p);
        else if (index == 39)
            return DepthToValue(p);
        else if (index == 43)
            return RateToValue(p);
        else if (index == 44)
            return BeatsToValue(p);
        else if (index == 45)
            v = p / 5.0f;
        else if (index == 46)
            v = p / 11.0f;
        else if (index == 47)
            v = p / 7.0f;
        else if (index == 48)
            v = p * 0.5f;
        else if (index == 49)
            return NoiseToValue(p, display);
        else if (index >= 50 && index <= 55)
            return FamilyToValue(kFamilyModulatorPartial, index - 50, p, display);
        else if (index == 1 || index == 36 || index == 37 || (index >= 40 && index <= 42))
            v = p;
        else
            return p;
        break;
    case kFamilyPartial:
        switch (index) {
        case 0:
            return VolumeToValue(p, display);
        case 3:
            v = PanToValue(p, display);
            break;
        case 4:
        case 13:
            v = p * 0.4f;
            break;
        case 6:
            v = p * 0.004f + 0.5f;
            break;
        case 7:
            v = p / 48.0f + 0.5f;
            break;
        case 8:
            return InverseLookup(gCurves.octave, kOctaveTableSize, p);
        case 9:
        case 11:
            v = p * 0.0625f;
            break;
        case 10:
        case 12:
            v = p * 5.0f + 0.5f;
            break;
        case 14: case 15: case 16: case 17: case 21: case 22: case 23: case 24: case 30: case 42:
            return TimeToValue(p);
        case 18:
        case 19:
            return LevelToValue(p, display, 0.01f);
        case 20:
            return InverseLookup(gCurves.adjust, kAdjustCurveSize, p);
        case 25:
        case 26:
            return LevelToValue(p, display, 0.001f);
        case 27:
            return InverseLookup(gCurves.indexAdjust, kIndexAdjustCurveSize, p);
        case 29:
            v = p * 0.2f;
            break;
        case 31:
        case 43:
            return RateToValue(p);
        case 32:
        case 44:
            return BeatsToValue(p);
        case 33:
        case 34:
            return DepthToValue(p);
        case 41:
            v = p * 0.5f;
            break;
        case 45:
            return InverseLookup(gCurves.percent, kPercentCurveSize, p);
        case 46:
            return PhaseToValue(p);
        case 1: case 2: case 5: case 28: case 35: case 36: case 37: case 38: case 39: case 40:
        case 47: case 48: case 49: case 50: case 51:
            v = p;
            break;
        default:
            // The divisors repeat the range widths of FamilyToPlain, so 127 and 51 both come back
            // as 1.
            if (index >= 52 && index <= 59)
                v = p / 127.0f;
            else if (index == 60)
                v = p / 51.0f;
            else
                return p;
        }
        break;
    case kFamilyPartialCCoeff:
    case kFamilyPartialMCoeff:
        return LevelToValue(p, display, 0.01f);
    case kFamilyPartialCPhase:
    case kFamilyPartialMPhase:
        return PhaseToValue(p);
    case kFamilyFrame:
        switch (index) {
        case 1:
        case 2:
            return TimeToValue(p);
        case 4:
            v = p / 96.0f + 0.5f;
            break;
        case 5:
            v = p * 0.004f + 0.5f;
            break;
        case 6:
            return LevelToValue(p, display, 0.01f);
        case 7:
            return LevelToValue(p, display, 0.001f);
        case 10:
            v = p * 0.02f;
            break;
        case 0: case 3: case 8: case 9: case 11:
            v = p;
            break;
        default:
            return p;
        }
        break;
    case kFamilyModulator:
        v = p / 64.0f;
        break;
    case kFamilyModulatorPartial:
        // Engine units are already the normalised value here, so it returns as it came, without
        // the clamp.
        if (!display)
            return p;
        v = p * 0.5f + 0.5f;
        break;
    default:
        return p;
    }
    // A plain value beyond the row's range still gives a value the engine can store.
    return Clamp01(v);
}

// For example 1.5 with 3 decimals, intWidth 2 and totalExtra 3 gives " 1.500", or " 1.5" and two
// spaces when padding with spaces.
int FormatPlainText(char* text, float plain, int decimals, int intWidth, int totalExtra, int padWithSpaces)
{
    // `text` must have room for kTyndalTextSize bytes. Clearing it first leaves an empty string on
    // the paths that return 0 and supplies the terminator on success.
    std::memset(text, 0, kTyndalTextSize);
    if (decimals < 0)
        decimals = 0;
    // The limit of six also keeps the fraction within the small digit buffer further down.
    if (decimals > 6)
        decimals = 6;
    int64_t scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    // Beyond this the text cannot fit anyway; it also keeps the integer exact.
    const double magnitude = std::fabs(static_cast<double>(plain)) * static_cast<double>(scale);
    // The negation also rejects NaN and infinity, which must not reach the integer cast.
    if (!(magnitude < 1e17))
        return 0;
    // Works on the magnitude, so halves round away from zero for both signs.
    const int64_t m = static_cast<int64_t>(magnitude + 0.5);
    // A value that rounds to zero loses its sign: -0.004 with two decimals prints as 0.0, not
    // -0.0.
    const bool negative = plain < 0.0f && m != 0;
    const int64_t integerPart = m / scale;
    const int64_t fraction = m % scale;

    char digits[24];
    int digitCount = 0;
    {
        char reversed[24];
        int64_t v = integerPart;
        // A do-while, so that an integer part of 0 still yields one digit.
        do {
            reversed[digitCount++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        for (int i = 0; i < digitCount; ++i)
            digits[i] = reversed[digitCount - 1 - i];
    }

    // Anything of 32 characters or more is discarded, so a bounded buffer will do.
    char out[kTyndalTextSize];
    int length = 0;
    // Counts characters past the end without storing them, so that an overlong text is noticed at
    // the end instead of overrunning `out`.
    auto put = [&](char c) {
        if (length < kTyndalTextSize)
            out[length] = c;
        ++length;
    };
    // Capping large widths bounds the padding loops and keeps the sum for `target` from
    // overflowing.
    if (intWidth > kTyndalTextSize)
        intWidth = kTyndalTextSize;
    if (totalExtra > kTyndalTextSize)
        totalExtra = kTyndalTextSize;
    if (negative) {
        // The minus sign uses one of the intWidth columns: -3 in width 3 becomes one space, the
        // sign and the digit.
        for (int i = digitCount; i < intWidth - 1; ++i)
            put(' ');
        put('-');
    } else {
        for (int i = digitCount; i < intWidth; ++i)
            put(' ');
    }
    for (int i = 0; i < digitCount; ++i)
        put(digits[i]);
    if (decimals > 0) {
        put('.');
        // A whole number keeps a single zero after the point; further zeros come only from the
        // padding to `target`.
        if (fraction == 0) {
            put('0');
        } else {
            int fractionDigits = 0;
            for (int64_t v = fraction; v != 0; v /= 10)
                ++fractionDigits;
            // Restores the zeros lost by treating the fraction as an integer: 1.05 with two
            // decimals has fraction 5, one digit, so one zero goes in front.
            for (int i = fractionDigits; i < decimals; ++i)
                put('0');
            int64_t trimmed = fraction;
            // Drops trailing zeros, so 500 becomes 5. The loop ends because the fraction is not
            // zero here.
            while (trimmed % 10 == 0)
                trimmed /= 10;
            char reversed[8];
            int n = 0;
            for (int64_t v = trimmed; v != 0; v /= 10)
                reversed[n++] = static_cast<char>('0' + v % 10);
            while (n > 0)
                put(reversed[--n]);
        }
    }
    // The extra 1 is the column of the decimal point. This is a minimum width; longer text is not
    // cut.
    const int target = intWidth + totalExtra + 1;
    // Without a point, the zeros added next would read as integer digits. With intWidth 1 and
    // totalExtra 2, the value 5 becomes 5.00 and not 5000.
    if (decimals == 0 && length < target && !padWithSpaces)
        put('.');
    while (length < target)
        put(padWithSpaces ? ' ' : '0');
    // The last byte must stay zero as the terminator, so 31 characters are the most that fit.
    if (length >= kTyndalTextSize)
        return 0;
    std::memcpy(text, out, static_cast<size_t>(length));
    return length;
}

} // namespace Tyndal
