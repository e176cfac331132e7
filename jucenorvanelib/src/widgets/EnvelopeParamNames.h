#pragma once
// The names by which the envelope editors find the roles of their parameters:
// the skin's titles when it gave one for every parameter, otherwise the
// parameters' own names, in the order of the view's bindings.
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"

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

} // namespace Norvane::JuceNorvaneLib
