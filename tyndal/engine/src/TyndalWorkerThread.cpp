/*
 * Runs one background thread that steps the attached engines. Push queues an engine in a ring, and
 * Loop takes each entry out to add the engine to its private list or drop it, then calls
 * StorageStep on those listed. gWrite moves in Push and gRead in Loop, so each index has one
 * writer at a time. EngineCreated and EngineDestroyed count engines under gLifeMutex, which starts
 * the thread with the first engine and joins it with the last.
 */
#include "TyndalWorkerThread.h"

#include "CTyndalWorker.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Tyndal::TyndalWorkerThread {

namespace {

// Must be a power of two for the mask to wrap the indices: after slot 7, (7 + 1) & 7 is 0. One
// slot stays empty to tell full from empty, so at most 7 entries wait.
constexpr int kRingSize = 8;
constexpr int kRingMask = kRingSize - 1;
// With 1 ms sleeps, this keeps the loop polling quickly for at least half a second after the last
// step that did work.
constexpr int kBusyRounds = 500;

struct RingEntry {
    std::atomic<CTyndalWorker*> engine{nullptr};
    std::atomic<bool> detach{false};
};

RingEntry gRing[kRingSize];
std::atomic<int> gWrite{0};
std::atomic<int> gRead{0};
std::atomic<int> gLive{0};
std::atomic<bool> gRunning{false};
std::atomic<bool> gStop{false};
std::atomic<bool> gHold{false};
std::atomic<int> gStarts{0};
std::thread* gThread = nullptr;
// Serialises start and stop against engine counting on several host threads.
std::mutex gLifeMutex;
// Serialises pushers (the ring has one producer at a time). Never taken on
// the audio thread.
std::mutex gPushMutex;

void Fence()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

// The engine's flags are plain bools shared between threads, so they are accessed through
// atomic_ref.
void SetFlag(bool& flag)
{
    std::atomic_ref<bool>(flag).store(true, std::memory_order_seq_cst);
}

bool Flag(bool& flag)
{
    return std::atomic_ref<bool>(flag).load(std::memory_order_seq_cst);
}

void LowerPriority()
{
    // Best effort: a refusal leaves the thread at normal priority.
    const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(tid), 5);
}

void Loop()
{
    LowerPriority();
    std::vector<CTyndalWorker*> engines;
    engines.reserve(16);
    int busy = 0;
    for (;;) {
        while (!gHold.load() && gRead.load() != gWrite.load()) {
            const int r = gRead.load();
            CTyndalWorker* engine = gRing[r].engine.load();
            const bool detach = gRing[r].detach.load();
            gRing[r].engine.store(nullptr);
            // Advancing the index gives the slot back to Push, so the entry must be copied out and
            // cleared first.
            gRead.store((r + 1) & kRingMask);
            Fence();
            if (!detach) {
                // A second attach of the same engine is ignored, which keeps it from being stepped
                // twice per round.
                if (!Flag(engine->attached)) {
                    SetFlag(engine->attached);
                    Fence();
                    engines.push_back(engine);
                }
            } else {
                // The engine's own detach entry is the last the ring holds of
                // it, so once `detached` is set nothing here reads it again.
                for (auto it = engines.begin(); it != engines.end(); ++it) {
                    if (*it == engine) {
                        engines.erase(it);
                        break;
                    }
                }
                // StorageStep is called from this same thread, so the cleanup cannot overlap a
                // step, and the engine has already left the list.
                engine->DetachCleanup();
                Fence();
                SetFlag(engine->detached);
            }
        }
        if (gStop.load())
            break;
        for (size_t i = 0; i < engines.size(); ++i)
            if (engines[i]->StorageStep())
                busy = kBusyRounds;
        if (busy > 0) {
            --busy;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    Fence();
    gRunning.store(false);
}

void Start()
{
    // Set before the thread exists, so that Loop's final clear cannot be overwritten; a failed
    // thread creation takes it back.
    gRunning.store(true);
    gStop.store(false);
    try {
        gThread = new std::thread(Loop);
        gStarts.fetch_add(1);
    } catch (...) {
        gThread = nullptr;
        gRunning.store(false);
    }
}

void Stop()
{
    gStop.store(true);
    Fence();
    while (gRunning.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (gThread != nullptr) {
        if (gThread->joinable())
            gThread->join();
        delete gThread;
        gThread = nullptr;
    }
}

} // namespace

void EngineCreated()
{
    std::lock_guard<std::mutex> lock(gLifeMutex);
    if (gLive.fetch_add(1) == 0)
        Start();
}

void EngineDestroyed()
{
    std::lock_guard<std::mutex> lock(gLifeMutex);
    if (gLive.fetch_sub(1) == 1)
        Stop();
}

void Push(CTyndalWorker* engine, bool detach)
{
    std::lock_guard<std::mutex> lock(gPushMutex);
    const int w = gWrite.load();
    // Full when the next write index would meet the read index, for example w = 7 with gRead = 0.
    while (((w + 1) & kRingMask) == gRead.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    gRing[w].detach.store(detach);
    gRing[w].engine.store(engine);
    Fence();
    // Publishes the slot: Loop reads it once the indices differ, so both fields must be stored
    // before this.
    gWrite.store((w + 1) & kRingMask);
}

bool Running()
{
    return gRunning.load();
}

int LiveEngines()
{
    return gLive.load();
}

void HoldRingForTest(bool hold)
{
    gHold.store(hold);
}

int StartsForTest()
{
    return gStarts.load();
}

} // namespace Tyndal::TyndalWorkerThread
