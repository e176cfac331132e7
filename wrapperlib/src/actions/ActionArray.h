#pragma once
// Expansion of an "array" element of an actions file: one substitution map per
// repetition that its "replace" children describe, with the element that holds
// the template (the array itself or one of its "group" children). The rules are
// those of skin arrays; each range of an actions file also stays within
// kMaxActionArrayIndices indices.
#include "actions/ParamActionTools.h"

#include <rapidxml/rapidxml.hpp>

#include <vector>

namespace Norvane::WrapperLib {

using ActionArrayItem = JuceNorvaneLib::DeclarativeUI::AliasItem;

// More repetitions than any actions file needs; a typing error in "to" stays harmless.
inline constexpr uint64_t kMaxActionArrayIndices = 4096;

// Range bounds are letters or plain expressions (actions have no numeric
// constants). Throws CException for a malformed array.
std::vector<ActionArrayItem> GetActionArrayItems(const rapidxml::xml_node<char>* array);

} // namespace Norvane::WrapperLib
