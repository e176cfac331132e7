#pragma once
// The patch of the ten routable module inputs and the execution order that
// follows from it.
//
// A patch can make a module depend on one that otherwise runs after it, or
// close a feedback loop, so the order of the module kinds is recomputed
// whenever the patch changes. The audio thread notices a change while the
// scheduler module runs at the start of a block and publishes the routing as
// an immutable snapshot; a worker thread polls every 10 ms, takes the latest
// snapshot, computes the order from it and publishes the order together with
// the routing it belongs to; the audio thread takes the newest result at the
// start of a block. Each hand-over goes through a triple buffer whose only
// shared word changes by atomic exchange: no side waits, allocates on the
// audio thread, or reads a slot the other one writes.
#include "DovetailConstants.h"
#include "DovetailUnitModule.h"
#include "WakeSignal.h"

#include <atomic>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

namespace Norvane::DovetailEngine {

inline constexpr uint32_t kRoutingInputCount = 10;
inline constexpr uint32_t kRoutingSourceCount = 17;
inline constexpr uint32_t kFixedEdgeCount = 30;

// Routing input i: its target kind and the target's input slot (the keyboard
// inputs are per voice: entry 2v + 1 for "PortamentoIn", 2v for "ArpeggioIn").
struct RoutingInput {
    const char* name;
    int32_t targetKind;
};
extern const RoutingInput kRoutingInputs[kRoutingInputCount];
extern const char* const kRoutingSourceNames[kRoutingSourceCount];
// The kind that produces each source (0 for "None").
extern const int32_t kRoutingSourceKinds[kRoutingSourceCount];
// The routed input slot of a kind, -1 for kinds without one.
int32_t RoutedInputSlot(int32_t kind);

struct Edge {
    int32_t from;
    int32_t to;
};
extern const Edge kFixedEdges[kFixedEdgeCount];

// The source number of each routing input.
struct Routing {
    int32_t source[kRoutingInputCount] = {};
};

// An execution order of module kinds (each kind at most once).
struct ExecutionOrder {
    int32_t kinds[kKindCount] = {};
    uint32_t count = 0;
};

// Computes the order for a routing; runs on the worker (it allocates).
ExecutionOrder ComputeExecutionOrder(const Routing& routing);

// Single-producer single-consumer hand-over of the latest value.
template <class T> class LatestValue {
  public:
    // Producer: the slot to fill, then Publish.
    T& Back() { return mSlots[mBack]; }
    void Publish()
    {
        const uint32_t old = mMiddle.exchange(mBack | kFresh, std::memory_order_acq_rel);
        mBack = old & kIndexMask;
    }
    // Consumer: true when a newer value was taken; Front() then holds it.
    bool Take()
    {
        if ((mMiddle.load(std::memory_order_acquire) & kFresh) == 0)
            return false;
        const uint32_t old = mMiddle.exchange(mFront, std::memory_order_acq_rel);
        mFront = old & kIndexMask;
        return true;
    }
    const T& Front() const { return mSlots[mFront]; }
    // Consumer: true when a newer value waits to be taken.
    bool HasNew() const { return (mMiddle.load(std::memory_order_acquire) & kFresh) != 0; }

  private:
    static constexpr uint32_t kFresh = 4;
    static constexpr uint32_t kIndexMask = 3;
    T mSlots[3];
    uint32_t mBack = 0;  // producer's
    uint32_t mFront = 1; // consumer's
    std::atomic<uint32_t> mMiddle{2};
};

// Work that the scheduler's worker also does at every poll, off the audio
// thread: building what a patch needs and freeing what it gave up.
class WorkerTask {
  public:
    virtual ~WorkerTask() = default;
    // True when it did something (the worker then polls again at once).
    virtual bool RunOnWorker() = 0;
    // Audio thread: true once after blocks left the worker something to do;
    // the worker sleeps until then.
    virtual bool TakeWorkerCall() { return false; }
};

class Scheduler : public DovetailUnitModule {
  public:
    // A computed order and the routing it was computed for.
    struct Result {
        ExecutionOrder order;
        Routing routing;
    };

    // Starts the worker; throws std::system_error when it cannot start.
    Scheduler();
    // Stops and joins the worker before anything it uses goes.
    ~Scheduler() override;

    // Notices routing changes (audio thread, start of every block): requests
    // a computation for the new routing, and wakes the worker for it or for
    // what the task was left by the last block. Always true.
    bool UpdateParameters(dsp::BlockContext& block) override;
    // Audio thread: true when a new result was taken; GetResult() holds it
    // until the next successful call.
    bool TakeResult() { return mResults.Take(); }
    const Result& GetResult() const { return mResults.Front(); }
    // Audio thread: true when a result waits to be taken.
    bool HasResult() const { return mResults.HasNew(); }

    // The source of each input as last seen in the parameters (audio thread).
    const Routing& GetPendingRouting() const { return mPending; }
    // The routing the parameters hold now, changed or not (no block running).
    Routing GetParameterRouting() const;
    // Number of orders computed so far (any thread).
    uint32_t GetComputationCount() const { return mComputations.load(std::memory_order_acquire); }

    // The task the worker runs at each poll (null: none). The task must
    // outlive the worker or be removed by Stop first.
    void SetWorkerTask(WorkerTask* task) { mTask.store(task, std::memory_order_release); }
    // Any thread, the audio thread included: the worker looks again.
    void WakeWorker() noexcept { mWake.Wake(); }
    // Stops and joins the worker (control thread; also done by the
    // destructor). No order is computed and no task runs afterwards.
    void Stop();

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;

  private:
    void WorkerLoop();

    Routing mPending;
    LatestValue<Routing> mRequests;
    LatestValue<Result> mResults;
    std::atomic<bool> mRunning{true};
    std::atomic<uint32_t> mComputations{0};
    std::atomic<WorkerTask*> mTask{nullptr};
    WakeSignal mWake;
    std::thread mWorker; // last: started when everything above exists
};

} // namespace Norvane::DovetailEngine
