#pragma once
// The program inputs module's events: 0 the bend switch (0-127, closed from
// 64), 1 a bend position (-0.5..0.5), 2 the block tick.

#include "QuillonModule.h"

#include <cstdint>

namespace Norvane::Quillon::Modules {

void ProgInputsEvent(QuillonModule& programInputs, uint32_t code, float value);
// The bend value the switch logic holds (before smoothing).
float ProgInputsBend(const QuillonModule& programInputs);

} // namespace Norvane::Quillon::Modules
