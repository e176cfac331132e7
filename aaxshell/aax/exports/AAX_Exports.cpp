// The library entry points a host looks up by name. Linked only into the
// shell libraries: the host scans the description made by their
// GetEffectDescriptions.
#include "AAX_Description.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace {

std::mutex gLibraryMutex;
std::unique_ptr<AAX_ICollection> gCollection;
bool gStarted = false;
std::atomic<int> gInstances{0};

} // namespace

void AAX_CountInstance(int delta)
{
    gInstances += delta;
}

#define AAX_EXPORT __attribute__((visibility("default")))

extern "C" {

AAX_EXPORT AAX_Result ACFRegisterPlugin()
{
    return AAX_SUCCESS;
}

AAX_EXPORT AAX_Result ACFRegisterComponent()
{
    return AAX_SUCCESS;
}

AAX_EXPORT AAX_Result ACFStartup()
{
    std::lock_guard<std::mutex> lock(gLibraryMutex);
    gStarted = true;
    return AAX_SUCCESS;
}

AAX_EXPORT AAX_Result ACFShutdown()
{
    std::lock_guard<std::mutex> lock(gLibraryMutex);
    gCollection.reset();
    gStarted = false;
    return AAX_SUCCESS;
}

AAX_EXPORT AAX_Result ACFGetClassFactory(const AAX_ICollection** collection)
{
    if (!collection)
        return AAX_ERROR_NULL_OBJECT;
    *collection = nullptr;
    std::lock_guard<std::mutex> lock(gLibraryMutex);
    if (!gStarted)
        return AAX_ERROR_NULL_OBJECT;
    if (!gCollection) {
        auto made = std::make_unique<AAX_ICollection>();
        const AAX_Result result = GetEffectDescriptions(made.get());
        if (result != AAX_SUCCESS)
            return result;
        gCollection = std::move(made);
    }
    *collection = gCollection.get();
    return AAX_SUCCESS;
}

AAX_EXPORT AAX_Result ACFCanUnloadNow()
{
    return gInstances.load() == 0 ? AAX_SUCCESS : 1;
}

AAX_EXPORT AAX_Result ACFGetSDKVersion(uint64_t* version)
{
    if (!version)
        return AAX_ERROR_NULL_OBJECT;
    *version = 0x0002000000000000ull; // the interface generation this layer speaks
    return AAX_SUCCESS;
}
}
