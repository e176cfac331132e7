/*
 * Answers name and information queries from the constant table, with each query built on the one
 * before it, so the bound check in ParamName protects them all.
 */
#include "params/ParamNameTable.h"

#include <cstring>

namespace Norvane::Pelloran {

const char* ParamName(uint32_t index)
{
    return index < kParameterCount ? kParamNameTable[index] : nullptr;
}

bool GetParamName(uint32_t index, char* out)
{
    const char* name = ParamName(index);
    if (!name || !out)
        return false;
    // Copies only the name and its zero; the rest of the caller's buffer keeps its old bytes.
    std::memcpy(out, name, std::strlen(name) + 1);
    return true;
}

bool GetParameterInfo(uint32_t id, Processor::ParamInfo* info)
{
    if (!info)
        return false;
    const bool found = GetParamName(id, info->mName);
    if (found && id == kParamTooltipText) {
        info->mType = Processor::ParamInfo::kType_Data;
        info->mDataSize = kTooltipDataSize;
    }
    return found;
}

bool GetParameterInfoByIndex(uint32_t index, uint32_t* id, Processor::ParamInfo* info)
{
    if (id)
        *id = index;
    return GetParameterInfo(index, info);
}

} // namespace Norvane::Pelloran
