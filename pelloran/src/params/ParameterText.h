#pragma once
// The short text shown beside a knob or switch of the modular synthesizer,
// computed from the value stored in the state block through the same curve
// the engine was given. Numbers are written with a point whatever the
// process's locale; nothing allocates or locks.
#include "params/PelloranStateBlock.h"

#include <cstddef>
#include <cstdint>

namespace Norvane::Pelloran {

inline constexpr size_t kParameterTextSize = 256;

// Clears the size bytes of text and writes index's text into it; indexes
// without a text (cables, switches without one, outputs, commands, anything
// above 873) leave it empty.
void FormatParameterText(const PelloranStateBlock& block, uint32_t index, char* text, size_t size = kParameterTextSize);

// The choice texts shared by several rows.
const char* KeyChoiceWithLfoText(float value); // "LFO", "No", "K1".."K4"
const char* KeyChoiceText(float value);        // "No", "K1".."K4"
const char* SequencerLineText(float value);    // "No", "S1".."S4"

} // namespace Norvane::Pelloran
