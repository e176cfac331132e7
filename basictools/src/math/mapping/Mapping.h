#pragma once
// The value object that parameters and widgets embed: a value range, display
// precisions and a shared curve from the registry.
#include "math/mapping/IPotardMapping.h"

#include <string>

namespace Norvane::MappingTools {

// Most decimals a value is shown with: every digit a float or a double carries.
inline constexpr int kMaxPrecision = 15;

// A display precision as stored: -1 (automatic) stays, any other value is held to 0..kMaxPrecision.
int ClampPrecision(int precision);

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
