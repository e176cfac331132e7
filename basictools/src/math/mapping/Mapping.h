#pragma once
// The value object that parameters and widgets embed: a value range, display
// precisions and a shared curve from the registry.
#include "math/mapping/IPotardMapping.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace Norvane::MappingTools {

// Most decimals a value is shown with: every digit a float or a double carries.
inline constexpr int kMaxPrecision = 15;

// A display precision as stored: -1 (automatic) stays, any other value is held to 0..kMaxPrecision.
int ClampPrecision(int precision);

// Units that read other than as a word after the number: none at all, or a
// time in milliseconds shown in seconds from one second on.
inline constexpr std::string_view kNoUnit = "noUnit";
inline constexpr std::string_view kSecondsOrMillisecondsUnit = "s-ms";

// The decimals a value is shown with: the precision's own, or for -1 three
// significant digits (two decimals for zero) and a level in "dB" to a tenth.
int DecimalsOf(double value, int precision, std::string_view unit = {});

// The text of a value with its unit, as every screen and the host show it:
// rounded to DecimalsOf's decimals, never "-0", then a space and the unit; a
// "s-ms" time reads "400 ms" below a second and "1.50 s" from there on; no
// unit for an empty one or kNoUnit. Writes at most size - 1 characters and a
// terminating zero, allocates nothing (hosts ask from any thread); returns the
// length written.
size_t WriteValueText(char* out, size_t size, double value, int precision, std::string_view unit);
std::string ValueText(double value, int precision, std::string_view unit);

class Mapping {
public:
    Mapping();
    Mapping(float min, float max, int precision = -1, int secondPrecision = -1, IPotardMapping* curve = nullptr);
    virtual ~Mapping() = default;

    virtual float ValueToPosition(float value) const;
    virtual float PositionToValue(float position) const;
    // The value with the chosen precision's decimals (automatic for -1), at most kMaxPrecision.
    std::string FormatValue(float value, bool useSecondPrecision = false) const;

    float mMin = 0.0f;
    float mMax = 1.0f;
    int mPrecision = -1;
    int mSecondPrecision = -1;
    IPotardMapping* mCurve = nullptr; // shared, owned by the registry
};

} // namespace Norvane::MappingTools
