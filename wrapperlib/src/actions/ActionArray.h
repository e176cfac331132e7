#pragma once
// Expansion of an "array" element of an actions file: one substitution map per
// repetition that its "replace" children describe (index ranges, letter ranges,
// numbered aliases and "item" children), with the element that holds the
// template (the array itself or one of its "group" children).
#include "actions/ParamActionTools.h"

#include <rapidxml/rapidxml.hpp>

#include <string>
#include <vector>

namespace Norvane::WrapperLib {

struct ActionArrayItem {
    SubstitutionMap mAliases;
    const rapidxml::xml_node<char>* mTarget = nullptr;
};

// Throws CException for a malformed array.
std::vector<ActionArrayItem> GetActionArrayItems(const rapidxml::xml_node<char>* array);

} // namespace Norvane::WrapperLib
