#pragma once
// One parameter slot of a UnitModule: a name, a curve kind, a value range and
// the stored value. Positions are normalised 0..1; values are in the
// parameter's own unit.
#include "math/mapping/Mapping.h"

#include <cstdint>
#include <string>

namespace Norvane::dsp {

enum ModuleCurve : int32_t {
    kCurveRaw = 0,
    kCurveStepped = 1,
    kCurveLinear = 2,
    kCurvePower = 3,
    kCurveInversePower = 4,
    kCurveExponential = 5,
    kCurveBipolarExponential = 6,
    kCurveBipolarPower = 7,
    kCurveBipolarInversePower = 8,
    kCurvePotA = 9,
    kCurveEnvelopeTime = 10,
    kCurveMixerTime = 11,
    kCurveKeepMapping = 12,
};

class ModuleParameter {
  public:
    ModuleParameter();
    explicit ModuleParameter(std::string parameterName);
    // A stepped parameter of `count` values (0 to count - 1).
    ModuleParameter(std::string parameterName, int count);
    // A linear range whose value starts at `minimum`.
    ModuleParameter(std::string parameterName, float minimum, float maximum);

    // Builds the knob curve for kinds 2-11 from its text (may throw CException
    // for a curve the factory does not know). Never call on the audio thread.
    void SetCurve(int32_t kind, float minimum, float maximum, float a);
    // The same with both numbers of the curve text; only the centred kind
    // (8, "BipolarVariableCenterInvPow(a,b)") reads the second one.
    void SetCurve(int32_t kind, float minimum, float maximum, float a, float b);
    void SetPosition(float p);
    float GetPosition() const;
    // The value that SetPosition(p) would store, without storing it.
    float ValueAt(float p) const;
    // The position that GetPosition() would give for a stored value v.
    float PositionOf(float v) const;

    // The curve text given to the curve factory for a kind and argument;
    // empty for kinds that build no curve.
    static std::string CurveText(int32_t kind, float a);
    static std::string CurveText(int32_t kind, float a, float b);

    std::string name;
    int32_t curve = kCurveRaw;
    float min = 0.0f;
    float max = 1.0f;
    MappingTools::Mapping mapping;
    float value = 0.0f;
};

} // namespace Norvane::dsp
