#include "ModuleParameter.h"

#include "math/mapping/PotardMappingUtils.h"

#include <cmath>
#include <sstream>

namespace Norvane::dsp {

namespace {

float Clamp01(float p)
{
    if (!(p > 0.0f))
        return 0.0f; // also catches NaN
    return p < 1.0f ? p : 1.0f;
}

} // namespace

ModuleParameter::ModuleParameter() : mapping(0.0f, 1.0f, -1, -1, nullptr) {}

ModuleParameter::ModuleParameter(std::string parameterName)
    : name(std::move(parameterName)), mapping(0.0f, 1.0f, -1, -1, nullptr)
{
}

ModuleParameter::ModuleParameter(std::string parameterName, int count)
    : name(std::move(parameterName)), curve(kCurveStepped), max(static_cast<float>(count - 1)),
      mapping(0.0f, 1.0f, -1, -1, nullptr)
{
}

ModuleParameter::ModuleParameter(std::string parameterName, float minimum, float maximum)
    : name(std::move(parameterName)), mapping(0.0f, 1.0f, -1, -1, nullptr)
{
    SetCurve(kCurveLinear, minimum, maximum, 1.0f);
}

std::string ModuleParameter::CurveText(int32_t kind, float a)
{
    return CurveText(kind, a, 0.5f);
}

std::string ModuleParameter::CurveText(int32_t kind, float a, float b)
{
    const char* curveName = nullptr;
    bool withArgument = true;
    switch (kind) {
    case kCurveLinear:
        curveName = "linear";
        withArgument = false;
        break;
    case kCurvePower:
        curveName = "X";
        break;
    case kCurveInversePower:
        curveName = "InvX";
        break;
    case kCurveExponential:
        curveName = "Exp";
        break;
    case kCurveBipolarExponential:
        curveName = "BipolarExp";
        break;
    case kCurveBipolarPower:
        curveName = "BipolarX";
        break;
    case kCurveBipolarInversePower:
        curveName = "BipolarVariableCenterInvPow";
        break;
    case kCurvePotA:
        curveName = "PotA";
        withArgument = false;
        break;
    case kCurveEnvelopeTime:
        curveName = "EnveloppeTime";
        withArgument = false;
        break;
    case kCurveMixerTime:
        curveName = "MixerTime";
        withArgument = false;
        break;
    default:
        return {};
    }
    if (!withArgument)
        return curveName;
    std::ostringstream text;
    text << curveName << '(' << a;
    if (kind == kCurveBipolarInversePower)
        text << ',' << b;
    text << ')';
    return text.str();
}

void ModuleParameter::SetCurve(int32_t kind, float minimum, float maximum, float a)
{
    SetCurve(kind, minimum, maximum, a, 0.5f);
}

void ModuleParameter::SetCurve(int32_t kind, float minimum, float maximum, float a, float b)
{
    curve = kind;
    min = minimum;
    max = maximum;
    value = minimum;
    if (kind >= kCurveLinear && kind <= kCurveMixerTime) {
        mapping.mCurve = MappingTools::GetPotardMapping(CurveText(kind, a, b));
        mapping.mMin = minimum;
        mapping.mMax = maximum;
        mapping.mPrecision = -1;
    }
}

void ModuleParameter::SetPosition(float p)
{
    value = ValueAt(p);
}

float ModuleParameter::ValueAt(float p) const
{
    if (curve == kCurveRaw)
        return p;
    if (curve == kCurveStepped) {
        // The step is used as a table index by its owners: kept within 0..max.
        float step = std::floor((max + 1.0f) * p);
        if (!(step > 0.0f))
            step = 0.0f;
        return step < max ? step : max;
    }
    if (mapping.mCurve)
        return mapping.PositionToValue(p);
    return mapping.mMin + (mapping.mMax - mapping.mMin) * Clamp01(p);
}

float ModuleParameter::GetPosition() const
{
    return PositionOf(value);
}

float ModuleParameter::PositionOf(float v) const
{
    if (curve == kCurveRaw)
        return v;
    if (curve == kCurveStepped)
        return v / max;
    if (mapping.mCurve)
        return mapping.ValueToPosition(v);
    const float range = mapping.mMax - mapping.mMin;
    if (range == 0.0f)
        return 0.0f;
    const float lo = std::fmin(mapping.mMin, mapping.mMax);
    const float hi = std::fmax(mapping.mMin, mapping.mMax);
    const float clamped = std::fmin(std::fmax(v, lo), hi);
    return Clamp01((clamped - mapping.mMin) / range);
}

} // namespace Norvane::dsp
