#pragma once
// The per-module parameter mappers of the expander synth: for a module kind
// and the number of a parameter inside that module, which words of the
// module's parameter record change, and what they become. Stateless; the
// product mapper writes the edit copy of the record through them and sends
// the changed words to the kernel.
#include <cstdint>

namespace Norvane::Quillon {

// At most four words change for one module parameter.
constexpr int kMaxParamWords = 4;

// Writes parameter `paramId` of a module of `kind` into `record` (the
// module's whole parameter record of `recordWords` words) from `valueBits`
// (a float or an int32 as the parameter takes it). Fills `words` with the
// changed word numbers in order and answers their count (0 when the
// parameter has no word). Throws std::out_of_range with the mapper's message
// for a parameter the module does not have; the record is then unchanged.
int WriteModuleParam(uint32_t kind, uint32_t paramId, uint32_t valueBits, uint8_t* record, uint32_t recordWords,
                     float sampleRate, uint8_t words[kMaxParamWords]);

// The oscillator frequency in Hz of a record's octave, fine and semitone words.
float OscillatorFrequency(const uint8_t* record);

} // namespace Norvane::Quillon
