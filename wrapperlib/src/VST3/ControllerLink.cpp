/*
 * Keeps the process-wide list of links between edit controllers and processors, and decides when a
 * link record may go. A controller publishes a link, a processor adopts it by the manager's
 * address, and each later gives up its side through Withdraw or through Leave followed by LetGo.
 * One registry mutex guards the list and the links' plain fields. The audio thread stays off that
 * mutex and uses only the atomic manager pointer and reader count.
 */
#include "VST3/ControllerLink.h"

#include "CLog.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Norvane::WrapperLib {

struct ControllerLinkRegistry {
    std::mutex mMutex;
    // Held by pointer so that a link's address stays the same when the vector grows; both sides
    // keep raw pointers to it.
    std::vector<std::unique_ptr<ControllerLink>> mLinks;

    // Never destroyed: a plug-in object that outlives static destruction may still withdraw.
    static ControllerLinkRegistry& Get()
    {
        static ControllerLinkRegistry* registry = new ControllerLinkRegistry();
        return *registry;
    }

    // Under the mutex.
    void FreeWhenUnused(ControllerLink* link)
    {
        // Both sides must be done: withdrawn by the controller and held by no processor. The
        // record may be gone after this call, so callers must not touch the link again.
        if (!link->mWithdrawn || link->mAdopter)
            return;
        const auto it = std::find_if(mLinks.begin(), mLinks.end(),
                                     [link](const std::unique_ptr<ControllerLink>& l) { return l.get() == link; });
        if (it != mLinks.end())
            mLinks.erase(it);
    }
    // The caller holds the mutex. Withdrawn links do not count, so a controller is recognised only
    // while it has a link published.
    bool IsControllerOfOurs(const void* point) const
    {
        return std::any_of(mLinks.begin(), mLinks.end(), [point](const std::unique_ptr<ControllerLink>& l) {
            return !l->mWithdrawn && static_cast<const void*>(l->mController) == point;
        });
    }
};

ControllerLink* ControllerLink::Publish(IParamMappingMgr* manager, Steinberg::Vst::IConnectionPoint* controller,
                                        const void* controllerPeer)
{
    if (!manager)
        return nullptr;
    ControllerLinkRegistry& registry = ControllerLinkRegistry::Get();
    std::unique_ptr<ControllerLink> link(new ControllerLink());
    // The address serves only as a lookup key for Adopt, which compares it and never turns it back
    // into a pointer.
    link->mAddress = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(manager));
    link->mController = controller;
    link->mControllerPeer = controllerPeer;
    link->mManager.store(manager);
    // The link is filled in before it enters the list, so no other thread can find it half set up.
    const std::lock_guard<std::mutex> lock(registry.mMutex);
    registry.mLinks.push_back(std::move(link));
    return registry.mLinks.back().get();
}

bool ControllerLink::Withdraw(ControllerLink* link)
{
    if (!link)
        return true;
    ControllerLinkRegistry& registry = ControllerLinkRegistry::Get();
    {
        // The mutex is held only while the link is marked, not during the wait below, which would
        // otherwise stall every other user of the registry.
        const std::lock_guard<std::mutex> lock(registry.mMutex);
        link->mWithdrawn = true;
        link->mListener = nullptr;
        // The pointer is cleared before the readers are counted, while Acquire counts itself in
        // before it loads the pointer. A block therefore either shows up in the count or gets no
        // manager; swapping either order would open a gap.
        link->mManager.store(nullptr);
    }
    // Looked at every millisecond: a busy audio thread leaves only short gaps
    // between its blocks.
    for (int i = 0; i < kWaitSteps * kWaitStepMs && link->mReaders.load() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Counted afresh, since the last reader may have left during the final sleep. The loop makes
    // at most 20 x 10 = 200 sleeps of a millisecond.
    const bool unread = link->mReaders.load() == 0;
    if (!unread)
        NV_LOG("audio_engine", kLogError,
               "[Processor] a block still reads the mapping manager after the whole wait; it is kept alive");
    const std::lock_guard<std::mutex> lock(registry.mMutex);
    if (unread)
        registry.FreeWhenUnused(link);
    return unread;
}

bool ControllerLink::IsAdopted(const ControllerLink* link)
{
    if (!link)
        return false;
    ControllerLinkRegistry& registry = ControllerLinkRegistry::Get();
    const std::lock_guard<std::mutex> lock(registry.mMutex);
    // Still true between Leave and LetGo, because Leave clears only the listener.
    return link->mAdopter != nullptr && !link->mWithdrawn;
}

ControllerLink* ControllerLink::Adopt(uint64_t address, Steinberg::Vst::IConnectionPoint* processor,
                                      const void* processorPeer)
{
    if (!address || !processor || !processorPeer)
        return nullptr;
    ControllerLinkRegistry& registry = ControllerLinkRegistry::Get();
    const std::lock_guard<std::mutex> lock(registry.mMutex);
    for (const std::unique_ptr<ControllerLink>& link : registry.mLinks) {
        // Withdrawn records can linger with the same address, for instance when a manager is
        // published again, so they are passed over rather than ending the search.
        if (link->mWithdrawn || link->mAddress != address)
            continue;
        // The same processor may adopt its link again, which also makes it a listener once more
        // after Leave.
        if (link->mAdopter && link->mAdopter != processor)
            return nullptr;
        // Direct means that either side names the other as its peer. Otherwise the peer is taken
        // for a host's relay, unless the registry knows it as a controller.
        const bool direct =
            static_cast<const void*>(link->mController) == processorPeer || link->mControllerPeer == processor;
        // A peer that is another controller of ours sent someone else's link.
        if (!direct && registry.IsControllerOfOurs(processorPeer))
            return nullptr;
        link->mAdopter = processor;
        link->mListener = processor;
        return link.get();
    }
    return nullptr;
}

void ControllerLink::Leave(ControllerLink* link, const void* processor)
{
    if (!link)
        return;
    ControllerLinkRegistry& registry = ControllerLinkRegistry::Get();
    const std::lock_guard<std::mutex> lock(registry.mMutex);
    // The adopter stays set, so the record is not freed and no other processor can adopt it while
    // the caller's last blocks finish.
    if (link->mAdopter == processor)
        link->mListener = nullptr;
}

void ControllerLink::LetGo(ControllerLink* link, const void* processor)
{
    if (!link)
        return;
    ControllerLinkRegistry& registry = ControllerLinkRegistry::Get();
    const std::lock_guard<std::mutex> lock(registry.mMutex);
    // Only the current holder can clear the adoption; a call from another processor leaves it as
    // it is.
    if (link->mAdopter == processor) {
        link->mAdopter = nullptr;
        link->mListener = nullptr;
    }
    registry.FreeWhenUnused(link);
}

Steinberg::Vst::IConnectionPoint* ControllerLink::ProcessorOf(const ControllerLink* link)
{
    if (!link)
        return nullptr;
    ControllerLinkRegistry& registry = ControllerLinkRegistry::Get();
    const std::lock_guard<std::mutex> lock(registry.mMutex);
    return link->mWithdrawn ? nullptr : link->mListener;
}

Steinberg::Vst::IConnectionPoint* ControllerLink::ControllerOf(const ControllerLink* link, const void* processor)
{
    if (!link)
        return nullptr;
    ControllerLinkRegistry& registry = ControllerLinkRegistry::Get();
    const std::lock_guard<std::mutex> lock(registry.mMutex);
    // Needs a listening adopter that is also the caller, so a processor that has left gets no
    // controller even before LetGo.
    if (link->mWithdrawn || !link->mListener || link->mAdopter != processor)
        return nullptr;
    return link->mController;
}

size_t ControllerLink::GetLiveCount()
{
    ControllerLinkRegistry& registry = ControllerLinkRegistry::Get();
    const std::lock_guard<std::mutex> lock(registry.mMutex);
    // Includes withdrawn links that have not been freed yet.
    return registry.mLinks.size();
}

} // namespace Norvane::WrapperLib
