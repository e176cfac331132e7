#pragma once
// The shared descriptions of every parameter of one parameter table, made once
// per process for each content the table held and kept while a parameter of
// any instance refers to it.
#include "Params/BaseParameter.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Norvane::WrapperLib {

class InstrumentParamDesc;

struct SharedParamLayout {
    uint64_t mSerial = 0; // the content of the table it was made from
    std::vector<SharedParamInfo> mVst;
    std::vector<SharedParamInfo> mInternal;
};

// The layout of the table as it is now: the one another instance already uses
// when the table's content has not changed since, a new one otherwise.
// Message thread (takes a lock: never from the audio thread).
std::shared_ptr<const SharedParamLayout> GetSharedParamLayout(const InstrumentParamDesc& table);

// The description of one parameter, holding its whole layout alive.
inline std::shared_ptr<const SharedParamInfo> ShareParamInfo(const std::shared_ptr<const SharedParamLayout>& layout,
                                                             bool vst, size_t index)
{
    return {layout, vst ? &layout->mVst[index] : &layout->mInternal[index]};
}

// How many layouts the process keeps alive now (tests).
size_t GetSharedParamLayoutCount();

} // namespace Norvane::WrapperLib
