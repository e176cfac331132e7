// Minimal knob curves used only while the foundation's curve implementation is
// not in the tree: linear, "X(a)" and "Exp(a)". Everything else maps linearly.
#include "math/mapping/Mapping.h"
#include "math/mapping/PotardMappingUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Norvane::MappingTools {

namespace {

// A curve from 0..1 to 0..1 and its inverse, chosen by kind: 'x' is a power, 'e' an exponential,
// and anything else is the identity.
class StandInCurve : public IPotardMapping {
public:
    StandInCurve(std::string name, char kind, float a) : IPotardMapping(std::move(name)), mKind(kind), mA(a) {}
    float PositionToValue(float p) const override
    {
        if (mKind == 'x')
            return std::pow(p, mA);
        // Subtracting 1 and dividing pins the ends to 0 and 1; with a = 2, position 0.5 gives
        // 1.718 / 6.389, about 0.27.
        if (mKind == 'e')
            return (std::exp(mA * p) - 1.0f) / (std::exp(mA) - 1.0f);
        return p;
    }
    float ValueToPosition(float v) const override
    {
        if (mKind == 'x')
            return std::pow(v, 1.0f / mA);
        if (mKind == 'e')
            return std::log(v * (std::exp(mA) - 1.0f) + 1.0f) / mA;
        return v;
    }

private:
    char mKind;
    float mA;
};

float Clamp01(float p)
{
    // NaN fails the first comparison and so becomes 0.
    return p > 0.0f ? (p < 1.0f ? p : 1.0f) : 0.0f;
}

} // namespace

Mapping::Mapping() = default;

Mapping::Mapping(float min, float max, int precision, int secondPrecision, IPotardMapping* curve)
    : mMin(min), mMax(max), mPrecision(precision), mSecondPrecision(secondPrecision), mCurve(curve)
{
}

float Mapping::PositionToValue(float position) const
{
    const float p = Clamp01(position);
    const float c = mCurve ? mCurve->PositionToValue(p) : p;
    // An absolute curve already returns the final value, so the min/max scaling is skipped, here
    // and in ValueToPosition.
    if (mCurve && mCurve->IsAbsolute())
        return c;
    return mMin + (mMax - mMin) * c;
}

float Mapping::ValueToPosition(float value) const
{
    if (mCurve && mCurve->IsAbsolute())
        return Clamp01(mCurve->ValueToPosition(value));
    // A range of zero width would divide by zero below.
    if (mMax == mMin)
        return 0.0f;
    // The bounds are sorted because std::clamp needs low before high, while a range may run
    // downwards: from 10 to 0, the value 2.5 gives -7.5 / -10 = 0.75.
    const float v = std::clamp(value, std::min(mMin, mMax), std::max(mMin, mMax));
    const float n = (v - mMin) / (mMax - mMin);
    return Clamp01(mCurve ? mCurve->ValueToPosition(n) : n);
}

std::string Mapping::FormatValue(float value, bool) const
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

MappingRegistry& GetMappingRegistry()
{
    // Constructed on first use, so it also works when called during static initialisation.
    static MappingRegistry registry;
    return registry;
}

std::string GetMappingType(const std::string& specification)
{
    // Without a parenthesis, find returns npos and substr keeps the whole string.
    return specification.substr(0, specification.find('('));
}

// Arguments that are absent leave the caller's values untouched, so defaults are set before the
// call: "X(2)" changes only order, "X(2,0.3)" both.
void ParseMappingArgs(const std::string& specification, float& order, float& centre)
{
    const auto open = specification.find('(');
    if (open == std::string::npos)
        return;
    order = std::strtof(specification.c_str() + open + 1, nullptr);
    const auto comma = specification.find(',', open);
    if (comma != std::string::npos)
        centre = std::strtof(specification.c_str() + comma + 1, nullptr);
}

// The registry owns the curve. Registering the same specification again destroys the previous one,
// and pointers handed out for it dangle.
IPotardMapping* RegisterPotardMapping(const std::string& specification, std::unique_ptr<IPotardMapping> curve)
{
    auto& slot = GetMappingRegistry()[specification];
    slot = std::move(curve);
    return slot.get();
}

// Registered curves win over the built-in kinds, and a curve made here is kept, so later calls
// return the same pointer.
IPotardMapping* GetPotardMapping(const std::string& specification)
{
    auto& registry = GetMappingRegistry();
    auto found = registry.find(specification);
    if (found != registry.end())
        return found->second.get();
    const std::string type = GetMappingType(specification);
    float a = 1.0f, centre = 0.5f;
    ParseMappingArgs(specification, a, centre);
    const char kind = type == "X" ? 'x' : (type == "Exp" ? 'e' : 'l');
    return RegisterPotardMapping(specification, std::make_unique<StandInCurve>(specification, kind, a));
}

} // namespace Norvane::MappingTools
