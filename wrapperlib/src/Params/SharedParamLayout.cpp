/*
 * Lets instances whose parameter tables have the same content serial share one set of parameter
 * descriptions. A look-up under the cache's lock returns the living layout for the serial or
 * builds one from the table. The cache holds weak references only, so the callers' shared pointers
 * decide how long a layout lives.
 */
#include "Params/SharedParamLayout.h"

#include "Params/InstrumentParamDesc.h"

#include <map>
#include <mutex>

namespace Norvane::WrapperLib {

namespace {

struct LayoutCache {
    std::mutex mMutex;
    // By content serial; an entry whose layout no instance holds is dropped on the next look-up.
    std::map<uint64_t, std::weak_ptr<const SharedParamLayout>> mLayouts;
};

LayoutCache& GetCache()
{
    static LayoutCache cache;
    return cache;
}

std::shared_ptr<const SharedParamLayout> MakeLayout(const InstrumentParamDesc& table)
{
    // Filled here and handed out as const: ShareParamInfo gives out pointers to the vectors'
    // elements, which a later growth would move.
    auto layout = std::make_shared<SharedParamLayout>();
    layout->mSerial = table.GetSerial();
    layout->mVst.reserve(table.GetVstDescriptors().size());
    for (const ParamDescriptor& descriptor : table.GetVstDescriptors())
        layout->mVst.emplace_back(descriptor);
    layout->mInternal.reserve(table.GetInternalDescriptors().size());
    for (const ParamDescriptor& descriptor : table.GetInternalDescriptors())
        layout->mInternal.emplace_back(descriptor);
    return layout;
}

} // namespace

std::shared_ptr<const SharedParamLayout> GetSharedParamLayout(const InstrumentParamDesc& table)
{
    LayoutCache& cache = GetCache();
    const std::lock_guard<std::mutex> lock(cache.mMutex);
    for (auto it = cache.mLayouts.begin(); it != cache.mLayouts.end();)
        it = it->second.expired() ? cache.mLayouts.erase(it) : std::next(it);
    std::weak_ptr<const SharedParamLayout>& entry = cache.mLayouts[table.GetSerial()];
    // Holders let go of a layout without taking the cache's lock, so it may expire even after the
    // sweep above; lock() tests and takes it in one step.
    if (auto layout = entry.lock())
        return layout;
    auto layout = MakeLayout(table);
    entry = layout;
    return layout;
}

size_t GetSharedParamLayoutCount()
{
    LayoutCache& cache = GetCache();
    const std::lock_guard<std::mutex> lock(cache.mMutex);
    size_t count = 0;
    // Expired entries stay in the map until the next look-up, so they are not counted.
    for (const auto& [serial, layout] : cache.mLayouts)
        count += layout.expired() ? 0 : 1;
    return count;
}

} // namespace Norvane::WrapperLib
