#include "widgets/ParamLabel.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "widgets/ElementReader.h"

#include "math/mapping/PotardMappingUtils.h"
#include "xml_tools.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

int32_t ReadInteger(const ElementReader& read, const char* name)
{
    const XmlAttribute* attribute = read.Find(name);
    XmlTools::RequireAttribute(attribute, __FILE__, __LINE__, name, std::string());
    return static_cast<int32_t>(std::strtol(XmlTools::AttributeValue(attribute).c_str(), nullptr, 10));
}

constexpr const char* kSecondsOrMilliseconds = "s-ms";

// Milliseconds below one second, seconds with two decimals from there on.
std::string SecondsOrMilliseconds(const MappingTools::Mapping& mapping, float milliseconds)
{
    if (std::fabs(milliseconds) < 1000.0f)
        return mapping.FormatValue(milliseconds) + " ms";
    char text[64];
    std::snprintf(text, sizeof(text), "%.2f s", static_cast<double>(milliseconds) / 1000.0);
    return text;
}

} // namespace

ParamLabelAttributes ParamLabelAttributes::ReadAttributes(const XmlNode* node, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ElementReader read{node, ElementReader::StyleOf(node, context), context};
    ParamLabelAttributes attributes;
    attributes.mUnit = read.Resolved("unit");
    const XmlAttribute* low = read.Find("mapping-min");
    const XmlAttribute* high = read.Find("mapping-max");
    if (low && high) {
        const XmlAttribute* curve = read.Find("mapping");
        const XmlAttribute* precision = read.Find("mapping-precision");
        attributes.mMapping = MappingTools::Mapping(
            std::strtof(XmlTools::AttributeValue(low).c_str(), nullptr),
            std::strtof(XmlTools::AttributeValue(high).c_str(), nullptr),
            precision ? static_cast<int>(std::strtol(XmlTools::AttributeValue(precision).c_str(), nullptr, 10)) : -1,
            -1, MappingTools::GetPotardMapping(curve ? XmlTools::AttributeValue(curve) : std::string("linear")));
        return attributes;
    }
    attributes.mMinimum = ReadInteger(read, "min-val");
    attributes.mMaximum = ReadInteger(read, "max-val");
    return attributes;
}

ParamLabel::ParamLabel(const std::string& name, ParamLabelAttributes attributes,
                       IParameterControllerGenerator* generator, int32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this), mAttributes(std::move(attributes))
{
    UpdateViewFromModel(paramId);
}

ParamLabel::~ParamLabel()
{
    EndLife();
}

ParamLabel* ParamLabel::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    const ParamLabelAttributes attributes = ParamLabelAttributes::ReadAttributes(node, builder);
    return CreateParamBoundWidget<ParamLabel>(
               node, name, builder,
               [&](const ParametersAttributes& params) {
                   return std::make_unique<ParamLabel>(
                       name, attributes, builder.GetContext().mParameterControllerGenerator, params.mParamId);
               })
        .release();
}

std::string ParamLabel::FormatValue(const ParamLabelAttributes& attributes, float value)
{
    if (attributes.mMapping) {
        const float shown = attributes.mMapping->PositionToValue(value);
        if (attributes.mUnit == kSecondsOrMilliseconds)
            return SecondsOrMilliseconds(*attributes.mMapping, shown);
        const std::string number = attributes.mMapping->FormatValue(std::isfinite(shown) ? shown : 0.0f);
        return attributes.mUnit.empty() ? number : number + " " + attributes.mUnit;
    }
    const float span = static_cast<float>(attributes.mMaximum - attributes.mMinimum);
    const float shown = span * value + static_cast<float>(attributes.mMinimum);
    const long long number = std::isfinite(shown) ? static_cast<long long>(std::trunc(shown)) : 0;
    // A balance reads from the centre out: "L40", "C", "R40".
    if (attributes.mUnit == ParamLabelAttributes::kBalanceUnit)
        return number == 0 ? "C" : (number < 0 ? "L" : "R") + std::to_string(number < 0 ? -number : number);
    return std::to_string(number) + " " + attributes.mUnit;
}

void ParamLabel::UpdateViewFromModel(int32_t)
{
    SetText(FormatValue(mAttributes, GetParameterController(-1).GetValue()));
    repaint();
}

} // namespace Norvane::JuceNorvaneLib
