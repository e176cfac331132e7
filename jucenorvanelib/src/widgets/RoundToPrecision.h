#pragma once
// The fine-tuned part of a value: what the value keeps at the mapping's fine
// precision beyond its normal precision. Both roundings go through the text
// the mapping prints, so the result matches what the user sees.
#include "math/mapping/Mapping.h"

namespace Norvane::JuceNorvaneLib {

// The value printed at the fine precision minus the value printed at the
// normal precision, each read back as a number; 0 when both agree.
float RoundToPrecision(const MappingTools::Mapping& mapping, float value);

// The number a mapping's printed text stands for (0 for a text without one).
float ParsePrintedValue(const std::string& text);

} // namespace Norvane::JuceNorvaneLib
