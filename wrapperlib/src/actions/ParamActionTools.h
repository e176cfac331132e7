#pragma once
// Helpers shared by the parameter actions: name resolution and substitution,
// and the selection of a discrete value from a normalised value.
#include "DeclarativeUI/UIBuilderUtils.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace Norvane::WrapperLib {

// Name of a parameter of the slot being loaded -> its global id, 0xFFFFFFFF when absent.
using ParamIdResolver = std::function<uint32_t(const std::string&)>;
// Substitutions of one item of an "array" of actions (variable -> text).
using SubstitutionMap = JuceNorvaneLib::DeclarativeUI::TextConstants;

constexpr uint32_t kUnresolvedParamId = 0xFFFFFFFFu;

// Names are resolved as skins resolve their constants.
using JuceNorvaneLib::DeclarativeUI::ResolveConstant;

// The name as written, or substituted when a map is given.
inline std::string SubstituteName(const std::string& name, const SubstitutionMap* map)
{
    return map ? ResolveConstant(name, *map) : name;
}

// Position of a normalised value among count discrete values, with the rule
// the host parameters use (count x value truncated, clamped to the list).
// -1 when there is no value to select.
int64_t SelectDiscreteIndex(uint64_t count, float normalized);

} // namespace Norvane::WrapperLib
