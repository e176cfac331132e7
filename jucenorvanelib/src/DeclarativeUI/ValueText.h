#pragma once
// How a skin writes a parameter's value as text: a whole number on an integer
// scale ("min-val" to "max-val") or the value in the instrument's own units
// ("mapping-min", "mapping-max", the knob curve "mapping", "mapping-precision"
// decimals), then a space and the "unit", in the one form of every value text
// (MappingTools::ValueText: "s-ms" takes milliseconds and shows them as
// seconds from 1000 ms on, an automatic precision gives dB to a tenth); "L/R"
// shows a balance ("L50", "C", "R50"). The same attributes with a prefix ("text-mapping-min"...) give
// a control the text its screen shows beside it, for its tooltip.
//
// Message thread only (the readers); formatting is a pure function.
#include "DeclarativeUI/UIBuilderContext.h"

#include "math/mapping/Mapping.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

struct ValueTextFormat {
    static constexpr const char* kBalanceUnit = "L/R";
    std::string mUnit;
    int32_t mMinimum = 0;
    int32_t mMaximum = 0;
    // The instrument's own range and curve, when the skin gives them.
    std::optional<MappingTools::Mapping> mMapping;

    // Throws CException without "min-val" or "max-val" (unless the mapping's
    // range is given), and for a curve text no curve matches; a value that is
    // not a decimal integer reads as 0. The attribute names take the prefix.
    static ValueTextFormat Read(const XmlNode* node, UIBuilderContext& context, const std::string& prefix = {});
    // Whether the element gives the prefixed attributes of a format (a range).
    static bool IsGiven(const XmlNode* node, UIBuilderContext& context, const std::string& prefix);

    // The text of a normalised value.
    std::string Format(float value) const;
};

// The place of a point on a pad, each axis in percent of its travel: "X 25 %, Y 80 %".
std::string PadPositionText(float x, float y);

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
