#pragma once
// The value object that parameters and widgets embed: a value range, display
// precisions and a shared curve from the registry.
#include "math/mapping/IPotardMapping.h"

#include <string>

namespace Norvane::MappingTools {

class Mapping {
public:
    Mapping();
    Mapping(float min, float max, int precision = -1, int secondPrecision = -1, IPotardMapping* curve = nullptr);
    virtual ~Mapping() = default;

    virtual float ValueToPosition(float value) const;
    virtual float PositionToValue(float position) const;
    std::string FormatValue(float value, bool useSecondPrecision = false) const;

    float mMin = 0.0f;
    float mMax = 1.0f;
    int mPrecision = -1;
    int mSecondPrecision = -1;
    IPotardMapping* mCurve = nullptr; // shared, owned by the registry
};

} // namespace Norvane::MappingTools
