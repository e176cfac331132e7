/*
 * Forwards each builder to a dsp::ModuleParameter constructor or setter, so that modules pick a
 * slot kind by function name and not by constructor overload.
 */
#include "ParameterSlots.h"

namespace Norvane::DovetailEngine {

dsp::ModuleParameter RawSlot(std::string name)
{
    return dsp::ModuleParameter(std::move(name));
}

dsp::ModuleParameter SteppedSlot(std::string name, int positions)
{
    // The single int argument selects the stepped constructor, where two floats select the linear
    // one.
    return dsp::ModuleParameter(std::move(name), positions);
}

dsp::ModuleParameter LinearSlot(std::string name, float minimum, float maximum)
{
    return dsp::ModuleParameter(std::move(name), minimum, maximum);
}

dsp::ModuleParameter CurveSlot(std::string name, int32_t kind, float minimum, float maximum, float p)
{
    dsp::ModuleParameter slot(std::move(name));
    slot.SetCurve(kind, minimum, maximum, p);
    return slot;
}

void MakeStepped(dsp::ModuleParameter& slot, int positions)
{
    slot.SetStepped(positions);
}

void MakeLinear(dsp::ModuleParameter& slot, float minimum, float maximum)
{
    // Linear shares SetCurve with the curved kinds, so p has to be given; it is fixed at 1.
    slot.SetCurve(dsp::kCurveLinear, minimum, maximum, 1.0f);
}

void MakeCurve(dsp::ModuleParameter& slot, int32_t kind, float minimum, float maximum, float p)
{
    slot.SetCurve(kind, minimum, maximum, p);
}

float ValueToPosition(const dsp::ModuleParameter& slot, float value)
{
    return slot.PositionOf(value);
}

} // namespace Norvane::DovetailEngine
