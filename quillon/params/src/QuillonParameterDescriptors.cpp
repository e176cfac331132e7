/*
 * Copies the compiled parameter rows into the descriptor table and answers record queries from
 * that table, so Fill has to run before a record can carry a row's name and step count.
 */
#include "QuillonParameterDescriptors.h"

#include "Processor/IProcessor.h"

#include <algorithm>
#include <cstring>

namespace Norvane::Quillon {

void ParameterDescriptors_Quillon::Fill()
{
    if (mFilled)
        return;
    mFilled = true;
    for (const QuillonParameterRow& row : QuillonParameterRows())
        Describe(row.id, std::string(row.Name()), row.steps, row.min, row.max, row.curve);
}

bool FillParameterInfo(BaseParameterDescriptors& table, uint32_t id, Processor::ParamInfo& info)
{
    if (id >= table.Count())
        return false;
    const ParameterDescriptor& d = table.Descriptor(id);
    // One byte is kept back for the terminating zero; a longer name is cut, not refused.
    const size_t length = std::min(d.mName.size(), sizeof(info.mName) - 1);
    std::memcpy(info.mName, d.mName.data(), length);
    info.mName[length] = '\0';
    info.mValuesNb = d.mIsDiscrete ? static_cast<uint32_t>(d.mValueCount) : 0;
    const uint32_t size = DataSize(id);
    info.mType = size == 4 ? Processor::ParamInfo::kType_Float : Processor::ParamInfo::kType_Data;
    info.mDataSize = size;
    return true;
}

} // namespace Norvane::Quillon
