#pragma once
// The generic creation routine of one slider class, for the sources that hold
// the creation lists. Not for general inclusion: it instantiates the class.
#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Params/XmlDocument.h"
#include "widgets/sliders/ISlider.h"
#include "widgets/sliders/Sliders.h"

#include <memory>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

struct SliderFeatureInit;

template <typename T>
ISlider* MakeSlider(const DeclarativeUI::XmlNode* node, const std::string& name, IMidiAssignmentManager* midiManager,
                    DeclarativeUI::UIBuilder& builder)
{
    using namespace DeclarativeUI;
    UIBuilderContext& context = builder.GetContext();
    ParametersAttributes params(node, name, context);
    if (params.mParamIds.empty() || params.mParamIds.front() != params.mParamId) {
        params.mParamIds.insert(params.mParamIds.begin(), params.mParamId);
        params.mParamNames.insert(params.mParamNames.begin(), std::string());
        params.mParamTitles.insert(params.mParamTitles.begin(), std::string());
    }
    ISliderAttribute attributes;
    ReadSliderAttributes(node, builder, attributes);

    const std::vector<uint32_t> ids(params.mParamIds.begin(), params.mParamIds.end());
    // Destroyed with the exception when a later step fails.
    auto slider = std::make_unique<T>(name, attributes, static_cast<IParameterControllerGenerator&>(builder), ids);

    // Read from the element alone: a style cannot set it.
    if (const XmlAttribute* tooltip = node->first_attribute("show-standard-tooltip")) {
        const bool show = XmlTools::ReadBoolAttribute(tooltip, ElementName(node), &context.mConstants);
        if constexpr (requires { slider->mShowStandardTooltip; })
            slider->mShowStandardTooltip = show;
    }
    ApplyToViewControlled(node, name, context, params, *slider, false);
    slider->InitMidiAssignables(builder.GetMidiAssignmentTable(), slider.get());
    if (context.mParamTooltipManager && params.mParamTooltip)
        RegisterParamTooltip(*context.mParamTooltipManager, *slider, *slider);
    slider->ReadViewAttributes(node, builder);
    if constexpr (requires(const SliderFeatureInit& in) { slider->InitFeatures(in); })
        slider->InitFeatures({node, name, builder, params});
    slider->UpdateViewFromModel(params.mParamIds.front());
    (void)midiManager;
    return slider.release();
}

// The list entry of a class: its two names and its creator.
template <typename T> constexpr SliderEntry SliderEntryOf()
{
    return {T::ViewName, T::TypeName, &MakeSlider<T>};
}

} // namespace Norvane::JuceNorvaneLib
