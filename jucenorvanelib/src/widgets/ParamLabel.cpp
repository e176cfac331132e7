/*
 * Binds a text label to one parameter. Create reads the value format from the element and builds
 * the widget around the parameter id found there; a change notification then formats the
 * controller's current value afresh, so no number is cached here.
 */
#include "widgets/ParamLabel.h"

#include "DeclarativeUI/ParametersAttributes.h"

#include <utility>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

ParamLabelAttributes ParamLabelAttributes::ReadAttributes(const XmlNode* node, UIBuilder& builder)
{
    ParamLabelAttributes attributes;
    static_cast<ValueTextFormat&>(attributes) = ValueTextFormat::Read(node, builder.GetContext());
    return attributes;
}

ParamLabel::ParamLabel(const std::string& name, ParamLabelAttributes attributes,
                       IParameterControllerGenerator* generator, int32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this), mAttributes(std::move(attributes))
{
    // The format is ready by now, because mAttributes is initialised before the constructor body
    // runs.
    UpdateViewFromModel(paramId);
}

ParamLabel::~ParamLabel()
{
    // Runs in the body, before mAttributes and the base classes are destroyed.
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
    return attributes.Format(value);
}

// The id is ignored because the label is bound to a single parameter.
void ParamLabel::UpdateViewFromModel(int32_t)
{
    SetText(FormatValue(mAttributes, GetParameterController(-1).GetValue()));
    repaint();
}

} // namespace Norvane::JuceNorvaneLib
