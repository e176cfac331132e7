#pragma once
// The parameter ids a node names, in attribute order: its list, or its one
// "param" when it names no list.
#include "DeclarativeUI/ParametersAttributes.h"

#include <cstdint>
#include <vector>

namespace Norvane::Operon {

inline std::vector<uint32_t> ParamIdList(const JuceNorvaneLib::DeclarativeUI::ParametersAttributes& attributes)
{
    if (attributes.mParamIds.empty())
        return attributes.mParamId == -1 ? std::vector<uint32_t>{}
                                         : std::vector<uint32_t>{static_cast<uint32_t>(attributes.mParamId)};
    return {attributes.mParamIds.begin(), attributes.mParamIds.end()};
}

} // namespace Norvane::Operon
