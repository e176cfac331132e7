/*
 * Turns the attributes of a skin element into a value format, and normalised values into display
 * text. Read and IsGiven both look attributes up through a PrefixedReader, which covers the
 * element and its predefined style. Read fills either mMapping or the integer range, and Format
 * picks its branch by whether mMapping is set.
 */
#include "DeclarativeUI/ValueText.h"

#include "DeclarativeUI/UIBuilderUtils.h"

#include "math/mapping/PotardMappingUtils.h"
#include "xml_tools.h"

#include <cmath>
#include <cstdlib>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

namespace {

// Holds references to the caller's context and prefix, so it must not outlive the call that made
// it.
struct PrefixedReader {
    const XmlNode* mNode;
    const XmlNode* mStyle;
    UIBuilderContext& mContext;
    const std::string& mPrefix;

    const XmlAttribute* Find(const char* name) const { return FindAttribute((mPrefix + name).c_str(), mNode, mStyle); }
    std::string Resolved(const char* name) const
    {
        const XmlAttribute* attribute = Find(name);
        // A missing attribute gives empty text. The numeric attributes skip ResolveConstant and
        // are parsed directly.
        return attribute ? ResolveConstant(XmlTools::AttributeValue(attribute), mContext.mConstants) : std::string();
    }
    int32_t RequiredInteger(const char* name) const
    {
        const XmlAttribute* attribute = Find(name);
        XmlTools::RequireAttribute(attribute, __FILE__, __LINE__, mPrefix + name, std::string());
        // Parsing stops at the first character that is no digit, so "12.7" gives 12.
        return static_cast<int32_t>(std::strtol(XmlTools::AttributeValue(attribute).c_str(), nullptr, 10));
    }
};

PrefixedReader ReaderOf(const XmlNode* node, UIBuilderContext& context, const std::string& prefix)
{
    // The style attribute's name takes no prefix, so formats with different prefixes on one
    // element share its style.
    const XmlNode* style =
        GetPredefinedStyle(node->first_attribute("predefined-style"), context.mPredefinedStyles, context.mConstants);
    return {node, style, context, prefix};
}

} // namespace

ValueTextFormat ValueTextFormat::Read(const XmlNode* node, UIBuilderContext& context, const std::string& prefix)
{
    const PrefixedReader read = ReaderOf(node, context, prefix);
    ValueTextFormat format;
    format.mUnit = read.Resolved("unit");
    const XmlAttribute* low = read.Find("mapping-min");
    const XmlAttribute* high = read.Find("mapping-max");
    // One end alone is ignored, and the integer range below is then required.
    if (low && high) {
        const XmlAttribute* curve = read.Find("mapping");
        const XmlAttribute* precision = read.Find("mapping-precision");
        format.mMapping = MappingTools::Mapping(
            std::strtof(XmlTools::AttributeValue(low).c_str(), nullptr),
            std::strtof(XmlTools::AttributeValue(high).c_str(), nullptr),
            precision ? static_cast<int>(std::strtol(XmlTools::AttributeValue(precision).c_str(), nullptr, 10)) : -1,
            -1, MappingTools::GetPotardMapping(curve ? XmlTools::AttributeValue(curve) : std::string("linear")));
        return format;
    }
    format.mMinimum = read.RequiredInteger("min-val");
    format.mMaximum = read.RequiredInteger("max-val");
    return format;
}

bool ValueTextFormat::IsGiven(const XmlNode* node, UIBuilderContext& context, const std::string& prefix)
{
    const PrefixedReader read = ReaderOf(node, context, prefix);
    // Either integer bound is enough here, but Read throws if the other is missing.
    return (read.Find("mapping-min") && read.Find("mapping-max")) || read.Find("min-val") || read.Find("max-val");
}

std::string ValueTextFormat::Format(float value) const
{
    if (mMapping) {
        const float shown = mMapping->PositionToValue(value);
        return MappingTools::ValueText(shown, mMapping->mPrecision, mUnit);
    }
    const float span = static_cast<float>(mMaximum - mMinimum);
    const float shown = span * value + static_cast<float>(mMinimum);
    // Truncation goes towards zero: on a scale of 0 to 127, 0.5 gives 63.5 and shows 63. On -50 to
    // 50, 0.25 gives -25, which reads "L25" as a balance. NaN and infinity become 0, since
    // converting them to an integer is undefined.
    const long long number = std::isfinite(shown) ? static_cast<long long>(std::trunc(shown)) : 0;
    // A balance reads from the centre out: "L40", "C", "R40".
    if (mUnit == kBalanceUnit)
        return number == 0 ? "C" : (number < 0 ? "L" : "R") + std::to_string(number < 0 ? -number : number);
    // A whole number keeps its space before an empty unit, as the skins have always read.
    return std::to_string(number) + " " + mUnit;
}

std::string PadPositionText(float x, float y)
{
    // Rounds to the nearest percent, unlike Format: 0.256 gives 26. Nothing is clamped.
    const auto percent = [](float v) { return std::to_string(std::lround(std::isfinite(v) ? 100.0f * v : 0.0f)); };
    return "X " + percent(x) + " %, Y " + percent(y) + " %";
}

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
