/*
 * Keeps descriptors cheap to hold and copy: new ones all point at one linear curve, and the rarely
 * set members sit in a separate record that copies share until one of them asks for it through
 * EditExtras.
 */
#include "Params/ParamDescriptor.h"

#include "math/mapping/PotardMappingUtils.h"

namespace Norvane::WrapperLib {

namespace {

MappingTools::IPotardMapping* LinearCurve()
{
    static MappingTools::IPotardMapping* const curve = MappingTools::GetPotardMapping("linear");
    return curve;
}

} // namespace

const std::map<std::string, int32_t>& GetUnitTable()
{
    static const std::map<std::string, int32_t> table = {
        {"Hz", 0},    {"%", 1},       {"ms", 2}, {"dB", 3},   {"semitones", 4},
        {"cents", 5}, {"octaves", 6}, {"s", 7},  {"s-ms", 8}, {"noUnit", 9},
    };
    return table;
}

std::string GetUnitText(int32_t unitId)
{
    // Without this test the search below would find the entry and give the literal text "noUnit".
    if (unitId == kUnitNone)
        return {};
    for (const auto& [name, id] : GetUnitTable())
        if (id == unitId)
            return name;
    return {};
}

ParamDescriptor::ParamDescriptor() : mMapping(0.0f, 1.0f, -1, -1, LinearCurve()) {}

namespace {

// One empty record for all descriptors without extras, so the getters can return references even
// when mExtras is null.
const ParamDescriptorExtras& NoExtras()
{
    static const ParamDescriptorExtras none;
    return none;
}

} // namespace

const std::string& ParamDescriptor::MappingParamName() const
{
    return (mExtras ? *mExtras : NoExtras()).mMappingParamName;
}

const std::string& ParamDescriptor::AmountParamName() const
{
    return (mExtras ? *mExtras : NoExtras()).mAmountParamName;
}

const std::vector<VersionedItemList>& ParamDescriptor::VersionedItemLists() const
{
    return (mExtras ? *mExtras : NoExtras()).mVersionedItemLists;
}

ParamDescriptorExtras& ParamDescriptor::EditExtras()
{
    if (!mExtras)
        mExtras = std::make_shared<ParamDescriptorExtras>();
    else if (mExtras.use_count() > 1)
        mExtras = std::make_shared<ParamDescriptorExtras>(*mExtras);
    return *mExtras;
}

void ParamDescriptor::DropEmptyExtras()
{
    if (mExtras && mExtras->IsEmpty())
        mExtras.reset();
}

} // namespace Norvane::WrapperLib
