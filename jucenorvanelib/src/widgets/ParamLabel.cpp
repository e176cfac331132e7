#include "widgets/ParamLabel.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "widgets/ElementReader.h"

#include "xml_tools.h"

#include <cmath>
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

} // namespace

ParamLabelAttributes ParamLabelAttributes::ReadAttributes(const XmlNode* node, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ElementReader read{node, ElementReader::StyleOf(node, context), context};
    ParamLabelAttributes attributes;
    attributes.mUnit = read.Resolved("unit");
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
