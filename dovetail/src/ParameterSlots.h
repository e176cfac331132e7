#pragma once
// Builders of the parameter slots the engine's modules declare: raw, stepped
// (n positions), linear and curved (X(p), Exp(p)) slots, and the conversions
// between a slot's stored value and its normalised position.
#include "ModuleParameter.h"

#include <string>
#include <vector>

namespace Norvane::DovetailEngine {

using Slots = std::vector<dsp::ModuleParameter>;

dsp::ModuleParameter RawSlot(std::string name);
// n positions: a normalised x stores min(floor(n x), n - 1).
dsp::ModuleParameter SteppedSlot(std::string name, int positions);
dsp::ModuleParameter LinearSlot(std::string name, float minimum, float maximum);
// Curve kind 3 ("X(p)") or 5 ("Exp(p)") between minimum and maximum.
dsp::ModuleParameter CurveSlot(std::string name, int32_t kind, float minimum, float maximum, float p);

// Gives a slot another kind in place, keeping its name; its value becomes the
// new minimum (0 for raw and stepped slots).
void MakeStepped(dsp::ModuleParameter& slot, int positions);
void MakeLinear(dsp::ModuleParameter& slot, float minimum, float maximum);
void MakeCurve(dsp::ModuleParameter& slot, int32_t kind, float minimum, float maximum, float p);

// True for a stepped slot.
inline bool IsStepped(const dsp::ModuleParameter& slot)
{
    return slot.Curve() == dsp::kCurveStepped;
}

// The normalised position of a plain value through the slot's own curve,
// without storing it.
float ValueToPosition(const dsp::ModuleParameter& slot, float value);

} // namespace Norvane::DovetailEngine
