#pragma once
// The link through which the processor's audio path reads the edit
// controller's parameter-mapping manager. "ContToProc" carries the manager's
// in-process address; the processor never dereferences that address: it looks
// it up here and adopts the link a connected controller published for it.
//
// Who may destroy what, and when (decided here and nowhere else):
// - The controller owns its mapping manager. It publishes the manager at
//   connect and withdraws it at disconnect, at terminate, before a second
//   connect publishes it again, and before it destroys the manager. A
//   withdrawal first makes the link answer none to every new reader, then
//   waits (at most kWaitSteps x kWaitStepMs) until no block holds it. The
//   manager may be destroyed only after a withdrawal that saw no reader; when
//   a block still held it after the whole wait, the controller keeps the
//   manager alive for the rest of the process (logged).
// - A processor adopts at most one link, only from the controller it is
//   connected to (its peer is that controller, or that controller's peer is
//   the processor, or the peer is a host's relay that is no controller of
//   ours). Its audio thread reads the manager only through the adopted link,
//   counted in for the length of a block. It lets the link go (disconnect,
//   terminate, a newer link, destruction) only after the blocks that could
//   have read it have ended.
// - A link record is freed once its controller has withdrawn it and no
//   processor holds it, by whichever of the two comes last, on its control
//   thread under the registry's mutex. The audio thread frees nothing.
//
// The link also joins the two sides' messages in process. A host that
// relays them through connection objects of its own passes them on only on
// its UI thread, and a host with the plug-in's window closed may never call
// that thread again once a load has started: the load would wait for ever.
// While the link is published and adopted, each side hands its messages to
// the other directly on the message thread (ProcessorOf, ControllerOf). A
// processor stops taking them the moment it lets the link go (Leave), before
// it waits for its blocks; a controller the moment it withdraws. Sides in two
// processes never share a link and keep talking through the host.
#include "Params/IParamMappingMgr.h"

#include <pluginterfaces/vst/ivstmessage.h>

#include <atomic>
#include <cstdint>

namespace Norvane::WrapperLib {

class ControllerLink {
  public:
    static constexpr int kWaitSteps = 20;
    static constexpr int kWaitStepMs = 10;

    // Audio thread: the manager while the link holds one, counted in until
    // Release (called only for a manager it gave); none once withdrawn, and
    // then nothing stays counted in. Neither waits nor allocates.
    IParamMappingMgr* Acquire() noexcept
    {
        mReaders.fetch_add(1);
        IParamMappingMgr* manager = mManager.load();
        if (!manager)
            mReaders.fetch_sub(1);
        return manager;
    }
    void Release() noexcept { mReaders.fetch_sub(1); }

    // Controller side (message thread).
    static ControllerLink* Publish(IParamMappingMgr* manager, Steinberg::Vst::IConnectionPoint* controller,
                                   const void* controllerPeer);
    // True when no block holds the manager any more; the caller forgets the link either way.
    static bool Withdraw(ControllerLink* link);
    // Whether a processor has adopted the link (it computes the mapped targets itself).
    static bool IsAdopted(const ControllerLink* link);

    // Processor side (its control threads). The link published under this
    // address, when a connected controller published it and no other processor
    // holds it; none otherwise.
    static ControllerLink* Adopt(uint64_t address, Steinberg::Vst::IConnectionPoint* processor,
                                 const void* processorPeer);
    // The processor takes no more messages through the link.
    static void Leave(ControllerLink* link, const void* processor);
    // The caller's blocks have left the link.
    static void LetGo(ControllerLink* link, const void* processor);

    // Message thread: the other side of a published and adopted link, to hand
    // a message to in process; none otherwise.
    static Steinberg::Vst::IConnectionPoint* ProcessorOf(const ControllerLink* link);
    static Steinberg::Vst::IConnectionPoint* ControllerOf(const ControllerLink* link, const void* processor);

    // Links not yet freed, for the tests.
    static size_t GetLiveCount();

    // Controller side (message thread): the controller holds a program or a
    // bank change back (until its preset database is up to date, or until
    // its state is in place) and will start the load it asks for later.
    void SetProgramHeld(bool held) noexcept { mProgramHeld.store(held, std::memory_order_release); }
    // Processor side, any thread, while it holds the link: an offline block
    // waits for that load as for one under way.
    bool IsProgramHeld() const noexcept { return mProgramHeld.load(std::memory_order_acquire); }

  private:
    friend struct ControllerLinkRegistry;
    ControllerLink() = default;

    std::atomic<IParamMappingMgr*> mManager{nullptr};
    std::atomic<int32_t> mReaders{0};
    std::atomic<bool> mProgramHeld{false};
    // Under the registry's mutex.
    uint64_t mAddress = 0;
    Steinberg::Vst::IConnectionPoint* mController = nullptr;
    const void* mControllerPeer = nullptr;
    const void* mAdopter = nullptr;
    // The adopter while it takes messages (until it leaves).
    Steinberg::Vst::IConnectionPoint* mListener = nullptr;
    bool mWithdrawn = false;
};

} // namespace Norvane::WrapperLib
