#pragma once
// The names by which the envelope editors find the roles of their parameters:
// the skin's titles when it gave one for every parameter, otherwise the
// parameters' own names, in the order of the view's bindings.
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"

#include <memory>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

inline std::vector<std::string> EnvelopeParamNames(DeclarativeUI::IViewControlled& view,
                                                   const std::vector<std::string>& titles)
{
    const auto& bindings = view.GetBindings();
    if (titles.size() == bindings.size())
        return titles;
    std::vector<std::string> names;
    names.reserve(bindings.size());
    for (const auto& binding : bindings)
        names.push_back(binding.mController ? binding.mController->GetName() : std::string());
    return names;
}

// Builds a multi-point editor bound to the element's parameters (the single
// "param" when no list is given) and reads its skin attributes.
template <typename Editor>
Editor* CreateMultiPointEditor(DeclarativeUI::XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder)
{
    DeclarativeUI::UIBuilderContext& context = builder.GetContext();
    return DeclarativeUI::CreateParamBoundWidget<Editor>(
               node, name, builder,
               [&](const DeclarativeUI::ParametersAttributes& attributes) {
                   std::vector<uint32_t> ids(attributes.mParamIds.begin(), attributes.mParamIds.end());
                   if (ids.empty())
                       ids.push_back(static_cast<uint32_t>(attributes.mParamId));
                   auto editor = std::make_unique<Editor>(name, context.mParameterControllerGenerator, ids);
                   editor->InitFromXml(&attributes, node, context);
                   return editor;
               })
        .release();
}

} // namespace Norvane::JuceNorvaneLib
