#pragma once
// One parameter slot of a UnitModule: a shared description (name, curve kind,
// value range) and the stored value. Positions are normalised 0..1; values are in the
// parameter's own unit.
#include "math/mapping/Mapping.h"

#include <cstddef>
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

// What a parameter slot is, apart from its value: its name, curve kind, range
// and knob curve. Descriptions are held once per process in a pool and never
// change once made, so every slot of the same kind, in every module and every
// plug-in instance, refers to one record; a slot itself is that record's index
// and its value.
struct ParameterDescription {
    std::string name;
    int32_t curve = kCurveRaw;
    float min = 0.0f;
    float max = 1.0f;
    MappingTools::Mapping mapping{0.0f, 1.0f, -1, -1, nullptr};

    // The index of the pooled record equal to `description` (the same bits in
    // every number), made on first use. Locks the pool: never call on the
    // audio thread.
    static uint32_t Shared(const ParameterDescription& description);
    // The pooled record at an index Shared gave; never locks.
    static const ParameterDescription& At(uint32_t index);
    // How many distinct descriptions the pool holds.
    static size_t SharedCount();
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
    // Makes this a stepped parameter of `count` values at step 0, keeping its
    // name. Never call on the audio thread.
    void SetStepped(int count);
    // Renames the parameter, keeping its kind and value. Never call on the
    // audio thread.
    void SetName(std::string parameterName);
    void SetPosition(float p);
    float GetPosition() const;
    // The value that SetPosition(p) would store, without storing it.
    float ValueAt(float p) const;
    // The position that GetPosition() would give for a stored value v.
    float PositionOf(float v) const;

    const std::string& Name() const { return Description().name; }
    int32_t Curve() const { return Description().curve; }
    float Min() const { return Description().min; }
    float Max() const { return Description().max; }
    const MappingTools::Mapping& GetMapping() const { return Description().mapping; }
    // The shared record this slot refers to.
    const ParameterDescription& Description() const { return ParameterDescription::At(mIndex); }

    // The curve text given to the curve factory for a kind and argument;
    // empty for kinds that build no curve.
    static std::string CurveText(int32_t kind, float a);
    static std::string CurveText(int32_t kind, float a, float b);

    float value = 0.0f;

  private:
    explicit ModuleParameter(const ParameterDescription& description);

    uint32_t mIndex;
};

} // namespace Norvane::dsp
