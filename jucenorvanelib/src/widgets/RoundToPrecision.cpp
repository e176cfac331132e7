/*
 * Reads numbers back from printed texts and subtracts two printings of one value.
 */
#include "widgets/RoundToPrecision.h"

#include <cstdlib>

namespace Norvane::JuceNorvaneLib {

float ParsePrintedValue(const std::string& text)
{
    // Parsing stops where the number ends, so "12.5 dB" gives 12.5.
    return std::strtof(text.c_str(), nullptr);
}

float RoundToPrecision(const MappingTools::Mapping& mapping, float value)
{
    return ParsePrintedValue(mapping.FormatValue(value, true)) - ParsePrintedValue(mapping.FormatValue(value, false));
}

} // namespace Norvane::JuceNorvaneLib
