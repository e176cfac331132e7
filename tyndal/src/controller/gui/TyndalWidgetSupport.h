#pragma once
// Helpers shared by the digital workstation's widgets.
#include "CException.h"
#include "DeclarativeUI/ParametersAttributes.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::Tyndal {

// The list unchanged when it holds at least `needed` ids; otherwise throws
// CException naming the widget, so a skin node bound to too few parameters
// is refused before any binding is made.
inline const std::vector<uint32_t>& CheckedParamIds(const std::vector<uint32_t>& ids, size_t needed,
                                                    const char* widget)
{
    if (ids.size() < needed)
        throw CException(std::string("[") + widget + "] needs at least " + std::to_string(needed) +
                             " parameters, the node binds " + std::to_string(ids.size()),
                         widget, __LINE__);
    return ids;
}

inline std::vector<uint32_t> UnsignedIds(const JuceNorvaneLib::DeclarativeUI::ParametersAttributes& attributes)
{
    std::vector<uint32_t> ids;
    ids.reserve(attributes.mParamIds.size());
    for (const int32_t id : attributes.mParamIds)
        ids.push_back(static_cast<uint32_t>(id));
    return ids;
}

// Nearest integer, halves away from zero.
inline int Nearest(float v) { return static_cast<int>(std::lround(v)); }

} // namespace Norvane::Tyndal
