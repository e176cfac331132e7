/*
 * Hands the array to the shared skin expansion with an empty constant map and a limit on each
 * range.
 */
#include "actions/ActionArray.h"

namespace Norvane::WrapperLib {

std::vector<ActionArrayItem> GetActionArrayItems(const rapidxml::xml_node<char>* array)
{
    JuceNorvaneLib::DeclarativeUI::ArrayExpansionLimits limits;
    limits.mMaxIndicesPerRange = kMaxActionArrayIndices;
    return JuceNorvaneLib::DeclarativeUI::ReplaceNodeGetListOfAliasMap(array, {}, limits);
}

} // namespace Norvane::WrapperLib
