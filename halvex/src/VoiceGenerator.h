#pragma once
// The function generators of the voices and poly voices: the shared library's
// function generator, whose parameter changes reach its observers (the poly
// voices' copies of a voice generator). The engine addresses them by their 96
// parameter slots.
#include "generators/FunctionGenerator.h"

namespace Norvane::PalmyreEngine {

using VoiceGenerator = dsp::FunctionGenerator;

} // namespace Norvane::PalmyreEngine
