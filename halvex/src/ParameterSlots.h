#pragma once
// Builders of the parameter slots that the engine's parameter sets and units
// use: stepped, curved (by curve kind and numbers) and plain slots.
#include "ModuleParameter.h"

#include <string>
#include <vector>

namespace Norvane::PalmyreEngine {

// Knob position of 0 dB on the level curves (-70 to 6 dB).
inline constexpr float kLevelCentre = 0.92105263f;
inline constexpr float kEnvelopeExp = 5.21589f;
inline constexpr float kVibratoExp = 5.0292f;

inline dsp::ModuleParameter SteppedSlot(std::string name, int count)
{
    return dsp::ModuleParameter(std::move(name), count);
}

inline dsp::ModuleParameter PlainSlot(std::string name)
{
    return dsp::ModuleParameter(std::move(name));
}

inline dsp::ModuleParameter LinearSlot(std::string name, float minimum, float maximum)
{
    return dsp::ModuleParameter(std::move(name), minimum, maximum);
}

inline dsp::ModuleParameter CurveSlot(std::string name, int32_t kind, float minimum, float maximum, float a,
                                      float b = 0.5f)
{
    dsp::ModuleParameter slot(std::move(name));
    slot.SetCurve(kind, minimum, maximum, a, b);
    return slot;
}

// "BipolarVariableCenterInvPow(0.5,0.921053)" from -70 to 6 dB.
inline dsp::ModuleParameter LevelSlot(std::string name)
{
    return CurveSlot(std::move(name), dsp::kCurveBipolarInversePower, -70.0f, 6.0f, 0.5f, kLevelCentre);
}

inline dsp::ModuleParameter ExpSlot(std::string name, float minimum, float maximum, float k)
{
    return CurveSlot(std::move(name), dsp::kCurveExponential, minimum, maximum, k);
}

// Stepped positions read back as index / (N - 1); plain and curved ones through
// the slot's own mapping.
inline bool IsPosition(float position)
{
    return position >= 0.0f && position <= 1.0f; // false for NaN
}

} // namespace Norvane::PalmyreEngine
