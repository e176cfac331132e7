/*
 * Hosts one VST3 plug-in on Linux without a framework and holds it to a host's strict rules. Load
 * opens the library, joins processor and controller through message proxies and then starts the
 * audio thread, which renders block after block under the process lock. The thread that built the
 * host acts as the UI thread: it has to keep calling Pump, which serves the plug-in's timers and
 * descriptors and hands processor output to the controller. Notes and parameter changes cross to
 * the audio thread through pending lists under one mutex. Calls the plug-in makes to the host are
 * recorded, with a violation for a wrong thread or a held guard, while a watchdog ends the process
 * when a watched call hangs.
 */
#include "StrictHost.h"

#include "HostX11.h"
#include "WaitScale.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ustring.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <public.sdk/source/common/memorystream.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

namespace PvStrict {

using namespace Steinberg;
using namespace Steinberg::Vst;
using Clock = std::chrono::steady_clock;

namespace {

// Objects of the host live as long as the host: the plug-in's references do not count.
#define PV_STRICT_NO_REFCOUNT                                                                                          \
    uint32 PLUGIN_API addRef() override { return 1; }                                                                  \
    uint32 PLUGIN_API release() override { return 1; }

// The conversion to Interface* happens at the call, so *obj receives the address of that very
// base. A class with several bases, as Handler below, would hand out a wrong vtable if `this` were
// stored directly.
template <typename Interface> tresult Answer(void** obj, Interface* self)
{
    *obj = self;
    return kResultOk;
}

// The input events of one block.
class EventList : public IEventList {
  public:
    // AudioMain empties and refills this for each block; clearing a vector keeps its storage, so
    // later blocks seldom allocate.
    std::vector<Event> mEvents;
    int32 PLUGIN_API getEventCount() override { return static_cast<int32>(mEvents.size()); }
    // Copies the event out; an index outside the list leaves `e` as it was.
    tresult PLUGIN_API getEvent(int32 index, Event& e) override
    {
        if (index < 0 || index >= getEventCount())
            return kResultFalse;
        e = mEvents[static_cast<size_t>(index)];
        return kResultOk;
    }
    tresult PLUGIN_API addEvent(Event& e) override
    {
        mEvents.push_back(e);
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, IEventList::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
            return Answer<IEventList>(obj, this);
        *obj = nullptr;
        return kNoInterface;
    }
    PV_STRICT_NO_REFCOUNT
};

// The points of one parameter within one block, as sample offset and normalised value. They stand
// in the order they were added: nothing here sorts them, so AudioMain sorts its changes before it
// adds them.
class ValueQueue : public IParamValueQueue {
  public:
    ParamID mId = 0;
    std::vector<std::pair<int32, ParamValue>> mPoints;
    ParamID PLUGIN_API getParameterId() override { return mId; }
    int32 PLUGIN_API getPointCount() override { return static_cast<int32>(mPoints.size()); }
    tresult PLUGIN_API getPoint(int32 index, int32& offset, ParamValue& value) override
    {
        if (index < 0 || index >= getPointCount())
            return kResultFalse;
        offset = mPoints[static_cast<size_t>(index)].first;
        value = mPoints[static_cast<size_t>(index)].second;
        return kResultOk;
    }
    // The new point's index is the count before it is added: 0 in an empty queue, 2 after two
    // points.
    tresult PLUGIN_API addPoint(int32 offset, ParamValue value, int32& index) override
    {
        index = getPointCount();
        mPoints.emplace_back(offset, value);
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, IParamValueQueue::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
            return Answer<IParamValueQueue>(obj, this);
        *obj = nullptr;
        return kNoInterface;
    }
    PV_STRICT_NO_REFCOUNT
};

// Parameter changes of one block; queues are kept for the next blocks.
class ParameterChanges : public IParameterChanges {
  public:
    // All queues are made up front and the vector is not resized again, so a pointer that
    // addParameterData gave out stays valid while further parameters are added.
    ParameterChanges() { mQueues.resize(kCapacity); }
    // Only the count goes back to zero. The old points stay in their slots until addParameterData
    // takes a slot again and clears it.
    void Clear() { mUsed = 0; }
    int32 PLUGIN_API getParameterCount() override { return mUsed; }
    IParamValueQueue* PLUGIN_API getParameterData(int32 index) override
    {
        return index >= 0 && index < mUsed ? &mQueues[static_cast<size_t>(index)] : nullptr;
    }
    // A parameter gets one queue per block: a second request for the same id returns the queue it
    // already has, and its points join the earlier ones.
    IParamValueQueue* PLUGIN_API addParameterData(const ParamID& id, int32& index) override
    {
        for (int32 i = 0; i < mUsed; ++i)
            if (mQueues[static_cast<size_t>(i)].mId == id) {
                index = i;
                return &mQueues[static_cast<size_t>(i)];
            }
        // With all queues taken the caller gets null and must check for it; `index` is not written
        // then.
        if (mUsed >= kCapacity)
            return nullptr;
        // The slot is the count before the increment: the first parameter after Clear gets 0, the
        // next 1.
        index = mUsed++;
        ValueQueue& queue = mQueues[static_cast<size_t>(index)];
        queue.mId = id;
        // The slot may still hold the points of another parameter from an earlier block.
        queue.mPoints.clear();
        return &queue;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, IParameterChanges::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
            return Answer<IParameterChanges>(obj, this);
        *obj = nullptr;
        return kNoInterface;
    }
    PV_STRICT_NO_REFCOUNT

  private:
    // How many different parameters one block can carry in each direction.
    static constexpr int32 kCapacity = 256;
    std::vector<ValueQueue> mQueues;
    int32 mUsed = 0;
};

// A std::thread::id has no printf format, so its hash stands for it, in hexadecimal. The label
// serves to tell threads apart within one report.
std::string ThreadLabel(std::thread::id id)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%zx", std::hash<std::thread::id>()(id));
    return text;
}

} // namespace

// ---------------------------------------------------------------------------
struct StrictHost::Impl {
    // The constructing thread becomes the UI thread for the host's whole life: Record measures the
    // plug-in's calls against it. Build the host on the thread that will also load and pump it.
    explicit Impl(Options options) : mOptions(options), mUiThread(std::this_thread::get_id()) {}

    Options mOptions;
    const std::thread::id mUiThread;
    // Holds the id of no thread until AudioMain stores its own, so calls made during loading
    // cannot pass for audio thread calls.
    std::atomic<std::thread::id> mAudioThread{};

    // ---- the watchdog ----
    struct InFlight {
        std::string mWhat;
        std::thread::id mThread;
        Clock::time_point mSince;
        // Already stretched by kSlowdown when Watch fills it in.
        int mLimitMs;
    };
    // Building the parts and their editor reads files and makes the whole
    // interface, and a restored state loads the instruments it names and
    // first passes on what the controller sent before it (a preset load's
    // thousands of messages, each through the host's relay, which takes the
    // process lock): those calls have longer than the others.
    static constexpr int kLifecycleLimitMs = 30000;
    // A sanitizer's instrumentation makes every call several times slower:
    // the limits stretch with it, and a deadlock still ends the run.
    static inline const int kSlowdown = Norvane::Test::WaitScale();
    // Guards mInFlight and mNextWatch, which the UI, audio and watchdog threads share.
    std::mutex mWatchMutex;
    // Keyed by a running number, not by thread, because one thread can be inside several watched
    // calls at once: an onTimer that leads to resizeView has onSize running within it.
    std::map<uint64_t, InFlight> mInFlight;
    uint64_t mNextWatch = 0;
    std::thread mWatchdog;
    std::atomic<bool> mStopWatchdog{false};

    // Marks a stretch of code as a call into the plug-in for as long as the object lives. The
    // destructor takes the entry out on every way out of the scope, early returns included.
    class Watch {
      public:
        // `limitMs` of 0 picks the mWatchdogMs option. Both are multiplied by kSlowdown: 30000 ms
        // at a slowdown of 3 becomes 90000 ms.
        Watch(Impl& impl, const char* what, int limitMs = 0) : mImpl(impl)
        {
            const std::lock_guard<std::mutex> lock(mImpl.mWatchMutex);
            mKey = mImpl.mNextWatch++;
            const int limit = (limitMs > 0 ? limitMs : mImpl.mOptions.mWatchdogMs) * kSlowdown;
            mImpl.mInFlight[mKey] = {what, std::this_thread::get_id(), Clock::now(), limit};
        }
        ~Watch()
        {
            const std::lock_guard<std::mutex> lock(mImpl.mWatchMutex);
            mImpl.mInFlight.erase(mKey);
        }
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

      private:
        // The watch refers back to the host, so it must end before the Impl does; as a local
        // variable it does.
        Impl& mImpl;
        uint64_t mKey = 0;
    };

    // Looks at the calls in flight about every 50 ms, so a hang is reported up to some 50 ms after
    // its limit ran out. The first overdue call found ends the process with status 3.
    void WatchdogMain()
    {
        while (!mStopWatchdog.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const std::lock_guard<std::mutex> lock(mWatchMutex);
            for (const auto& [key, call] : mInFlight) {
                const auto waited =
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - call.mSince).count();
                // The limit itself counts as too long: a call with a limit of 2000 is reported
                // from 2000 ms on.
                if (waited < call.mLimitMs)
                    continue;
                std::fprintf(stderr, "strict host watchdog: %s on thread %s (%s) has not returned after %lld ms\n",
                             call.mWhat.c_str(), ThreadLabel(call.mThread).c_str(), RoleOf(call.mThread),
                             static_cast<long long>(waited));
                // A deadlock has at least two sides; the other calls in flight usually show who
                // holds what the stuck one waits for.
                for (const auto& [otherKey, other] : mInFlight)
                    if (otherKey != key)
                        std::fprintf(stderr, "  also in the plug-in: %s on thread %s (%s)\n", other.mWhat.c_str(),
                                     ThreadLabel(other.mThread).c_str(), RoleOf(other.mThread));
                std::fflush(stderr);
                // _Exit runs no destructors or exit handlers. A normal exit could wait for the
                // very threads or locks that are stuck, and the run would hang after all.
                std::_Exit(3);
            }
        }
    }
    // The UI thread is tested first; a thread the plug-in made itself falls through to "other
    // thread".
    const char* RoleOf(std::thread::id id) const
    {
        if (id == mUiThread)
            return "UI thread";
        if (id == mAudioThread.load())
            return "audio thread";
        return "other thread";
    }

    // ---- the record of host calls ----
    mutable std::mutex mCallMutex;
    // Both lists are guarded by mCallMutex. Every recorded call goes into mCalls, and a call that
    // breaks a rule also adds its text to mViolations.
    std::vector<HostCallRecord> mCalls;
    std::vector<std::string> mViolations;

    // `probe`: the call must come outside the plug-in's guard. A plug-in
    // registers with the run loop from inside initialize or attached, which
    // takes no lock of the host's.
    void Record(const char* what, bool probe = true)
    {
        HostCallRecord record;
        record.mWhat = what;
        const auto self = std::this_thread::get_id();
        record.mOnUiThread = self == mUiThread;
        record.mOnAudioThread = self == mAudioThread.load();
        // The probe runs before mCallMutex is taken, since it can wait long and would keep other
        // threads from recording. Calls from other threads are not probed; their thread is already
        // a violation.
        if (probe && mOptions.mProbeGuard && record.mOnUiThread)
            record.mGuardHeld = ProbeGuardHeld();
        const std::lock_guard<std::mutex> lock(mCallMutex);
        // One call can break both rules in principle, but the guard is only probed on the UI
        // thread, so at most one of the two texts is added for it.
        if (!record.mOnUiThread)
            mViolations.push_back(std::string(what) + " called on the " + RoleOf(self));
        if (record.mGuardHeld)
            mViolations.push_back(std::string(what) + " called while the plug-in held its guard");
        mCalls.push_back(record);
    }

    // ---- the guard probe ----
    std::mutex mProbeMutex;
    // Serves both directions: it tells the probe thread of a request and the waiting caller of the
    // result. Hence notify_all, and a condition checked in each wait.
    std::condition_variable mProbeWake;
    // A request moves from asked to busy to done. Asked means posted but not picked up, busy means
    // inside the plug-in, done means the entry point has returned.
    bool mProbeAsked = false;
    bool mProbeDone = false;
    bool mProbeBusy = false;
    bool mStopProbe = false;
    std::thread mProbe;

    // Runs on a thread of its own and calls getLatencySamples on request, which should block while
    // another thread holds the plug-in's guard. Whether it returns in time is the answer
    // ProbeGuardHeld gives.
    void ProbeMain()
    {
        std::unique_lock<std::mutex> lock(mProbeMutex);
        for (;;) {
            mProbeWake.wait(lock, [&] { return mProbeAsked || mStopProbe; });
            if (mStopProbe)
                return;
            mProbeAsked = false;
            mProbeBusy = true;
            // The mutex has to be free during the call. ProbeGuardHeld needs it back to return
            // from its timed wait, so holding it here would turn a held guard into a deadlock
            // instead of a result.
            lock.unlock();
            if (mProcessor)
                mProcessor->getLatencySamples();
            lock.lock();
            // Busy and done change together under the mutex, so a waiting caller sees either a
            // probe under way or a finished one.
            mProbeBusy = false;
            mProbeDone = true;
            mProbeWake.notify_all();
        }
    }
    // True when an entry point of the plug-in that takes its guard could not
    // run while the calling thread waited.
    bool ProbeGuardHeld()
    {
        std::unique_lock<std::mutex> lock(mProbeMutex);
        // Without a probe thread there is nothing to ask, and the guard counts as free. That is so
        // while Load still runs, because the probe thread starts at its end.
        if (!mProbe.joinable() || !mProcessor)
            return false;
        // Each of the two waits below gets half of the ordinary limit: with mWatchdogMs at 2000
        // and no slowdown, 1000 ms.
        const auto limit = std::chrono::milliseconds(mOptions.mWatchdogMs * kSlowdown / 2);
        // A probe that has not come back yet waits for a guard held before this call.
        if (!mProbeWake.wait_for(lock, limit, [&] { return !mProbeBusy && !mProbeAsked; }))
            return true;
        // Cleared before asking, or the result of an earlier probe would answer this one at once.
        mProbeDone = false;
        mProbeAsked = true;
        mProbeWake.notify_all();
        // wait_for returns the condition's value, so false means the time ran out with the probe
        // still blocked, and the negation reports the guard as held.
        return !mProbeWake.wait_for(lock, limit, [&] { return mProbeDone; });
    }

    // ---- the process lock and the audio thread ----
    std::mutex mProcessLock;
    // Started at the end of Load and joined in Unload before the processor is stopped.
    std::thread mAudio;
    std::atomic<bool> mStopAudio{false};
    // Blocks finished since the host was made; it goes up after a block's results have been
    // stored.
    std::atomic<int64_t> mBlocks{0};
    // The highest absolute sample of either channel since the last TakePeak. AudioMain raises it
    // and TakePeak resets it, without a lock.
    std::atomic<float> mPeak{0.0f};
    std::mutex mPendingMutex; // the three lists below
    // Each with the frame of the render it belongs at; -1: the next block's start.
    struct PendingChange {
        int64_t mFrame;
        ParamID mId;
        ParamValue mValue;
    };
    std::vector<std::pair<int64_t, Event>> mPendingEvents;
    std::vector<PendingChange> mPendingChanges;
    // Values the processor reported, on their way to the controller: AudioMain appends them and
    // Pump takes the whole list on the UI thread.
    std::vector<std::pair<ParamID, ParamValue>> mOutputChanges;
    // Mapped MIDI controllers: parameter, sample offset, value.
    struct ControllerChange {
        ParamID mId;
        int32 mOffset;
        ParamValue mValue;
    };
    // Under mPendingMutex as well. The offsets count within the next block, not from the start of
    // the render, so that block takes the whole list.
    std::vector<ControllerChange> mPendingControllers;
    // Parameters that the UI poll and the audio thread queries walk through. Load fills it before
    // the audio thread exists, which is why both threads read it without a lock.
    std::vector<ParamID> mQueryIds;
    // Number of the first block that must wait, for offline rendering: a limit of 10 lets blocks 0
    // to 9 through. The default sets no limit in practice.
    std::atomic<int64_t> mRenderLimit{INT64_MAX};
    std::mutex mRecordMutex;
    // Both members are guarded by mRecordMutex.
    bool mRecording = false;
    std::vector<float> mRecorded;
    // The event input bus MIDI goes to; -1: none takes it.
    std::atomic<int32> mMidiBus{0};

    // ---- the program lists' names, as the host's menu shows them ----
    mutable std::mutex mProgramMutex;
    // Guarded by mProgramMutex together with the counter.
    std::vector<std::string> mProgramNames;
    int mProgramNameReads = 0;
    // The plug-in said a list changed: the UI thread reads them again.
    std::atomic<bool> mProgramNamesStale{false};
    // The flag is cleared before the reading starts, so a change the plug-in announces meanwhile
    // sets it again and leads to another reading instead of being lost.
    void ReadProgramNames()
    {
        mProgramNamesStale = false;
        if (!mController)
            return;
        IUnitInfo* units = nullptr;
        // `units` stays null when the controller has no program lists; the names then end up
        // empty, and the reading still counts.
        mController->queryInterface(IUnitInfo::iid, reinterpret_cast<void**>(&units));
        std::vector<std::string> names;
        if (units) {
            const Watch watch(*this, "reading the program names");
            ProgramListInfo list{};
            if (units->getProgramListCount() > 0 && units->getProgramListInfo(0, list) == kResultOk)
                for (int32 i = 0; i < list.programCount; ++i) {
                    String128 name{};
                    std::string text;
                    // A name that cannot be read still adds an empty entry, so a position in the
                    // result stays the program's number.
                    if (units->getProgramName(list.id, i, name) == kResultOk)
                        for (const char16 c : name) {
                            // The buffer has a fixed size of 128 characters, and the name ends at
                            // its first zero.
                            if (!c)
                                break;
                            text.push_back(c < 0x80 ? static_cast<char>(c) : '?');
                        }
                    names.push_back(text);
                }
            units->release();
        }
        // Taken only for the swap. Holding it during the reading would make ProgramNames wait for
        // calls into the plug-in.
        const std::lock_guard<std::mutex> lock(mProgramMutex);
        mProgramNames = std::move(names);
        ++mProgramNameReads;
    }

    // The audio thread: each turn waits for the block's time or the render limit, gathers what is
    // due, processes it under the process lock and then publishes peak, recording and output
    // changes. mPendingMutex and mProcessLock are not held together here, which leaves performEdit
    // free to take them one inside the other.
    void AudioMain()
    {
        // Stored before the first call into the plug-in, so a host call made from within process
        // is recognised as coming from the audio thread.
        mAudioThread.store(std::this_thread::get_id());
        const int frames = mOptions.mBlockSize;
        std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
        // Points into the two buffers above, which therefore must not be resized while the loop
        // runs.
        std::vector<float*> channels{left.data(), right.data()};
        AudioBusBuffers output{};
        output.numChannels = 2;
        output.channelBuffers32 = channels.data();
        EventList events;
        ParameterChanges inChanges, outChanges;
        ProcessContext context{};
        context.sampleRate = mOptions.mSampleRate;
        context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid;
        context.tempo = 120.0;
        // The length of a block in real time: 256 frames at 44100 Hz take about 5.8 ms.
        const auto blockTime =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(frames / mOptions.mSampleRate));
        auto due = Clock::now();
        size_t query = 0;
        for (int64_t block = 0; !mStopAudio.load(); ++block) {
            if (mOptions.mOffline) {
                // An export renders at once, and stops where it is told.
                while (block >= mRenderLimit.load() && !mStopAudio.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                // The wait above also ends when the host unloads; leaving here keeps a block
                // beyond the limit from being rendered.
                if (mStopAudio.load())
                    break;
            } else {
                // A block that ends late does not make the next ones run back
                // to back to catch up: the period starts again, as a device's
                // does after a dropout, and the threads waiting for the process
                // lock get their turn between two blocks.
                due += blockTime;
                // A late block is followed after a quarter of its length: with blocks of 5.8 ms
                // the next one starts about 1.45 ms from now.
                if (const auto now = Clock::now(); due < now)
                    due = now + blockTime / 4;
                std::this_thread::sleep_until(due);
            }
            events.mEvents.clear();
            inChanges.Clear();
            outChanges.Clear();
            {
                // What belongs in this block, at its offset; the rest waits.
                const int64_t start = block * frames;
                // Turns a frame of the render into an offset in this block. With 256 frames, block
                // 2 starts at 512: frame 600 gives 88, while frame 300, which is late, and -1 both
                // give 0.
                const auto offsetOf = [&](int64_t frame) -> int32 {
                    return frame < start ? 0 : static_cast<int32>(frame - start);
                };
                // True for what starts before the block's end, late entries and -1 included: in
                // block 2 of 256 frames, all below 768. Within this scope the name hides the
                // deadline `due` of the loop.
                const auto due = [&](int64_t frame) { return frame < start + frames; };
                const std::lock_guard<std::mutex> lock(mPendingMutex);
                const int32 bus = mMidiBus.load();
                // Sorting by offset treats late entries and those marked -1 as equal, and the
                // stable sort keeps such entries in the order they were queued: a note-off queued
                // before a note-on stays before it.
                std::stable_sort(mPendingEvents.begin(), mPendingEvents.end(),
                                 [&](const auto& a, const auto& b) { return offsetOf(a.first) < offsetOf(b.first); });
                for (auto& [frame, e] : mPendingEvents)
                    if (due(frame) && bus >= 0) {
                        // The offset and the bus set by ScheduleNote are placeholders; the real
                        // ones are known only here.
                        e.sampleOffset = offsetOf(frame);
                        e.busIndex = bus;
                        events.mEvents.push_back(e);
                    }
                // Removes every due event, also when no bus takes MIDI: with a bus of -1 the notes
                // are dropped, not kept for later.
                std::erase_if(mPendingEvents, [&](const auto& pending) { return due(pending.first); });
                std::stable_sort(mPendingChanges.begin(), mPendingChanges.end(),
                                 [&](const auto& a, const auto& b) { return offsetOf(a.mFrame) < offsetOf(b.mFrame); });
                for (const PendingChange& change : mPendingChanges) {
                    // The interface returns positions through these two; nothing here needs them.
                    int32 index = 0;
                    int32 point = 0;
                    if (!due(change.mFrame))
                        continue;
                    if (IParamValueQueue* queue = inChanges.addParameterData(change.mId, index))
                        queue->addPoint(offsetOf(change.mFrame), change.mValue, point);
                }
                std::erase_if(mPendingChanges, [&](const PendingChange& change) { return due(change.mFrame); });
                std::stable_sort(
                    mPendingControllers.begin(), mPendingControllers.end(),
                    [](const ControllerChange& a, const ControllerChange& b) { return a.mOffset < b.mOffset; });
                // These join the changes above, in the same queue if a controller is mapped to a
                // parameter that changed too. The clamp keeps an offset inside the block: 300
                // becomes 255 with 256 frames.
                for (const ControllerChange& change : mPendingControllers) {
                    int32 index = 0;
                    int32 point = 0;
                    if (IParamValueQueue* queue = inChanges.addParameterData(change.mId, index))
                        queue->addPoint(std::clamp(change.mOffset, 0, frames - 1), change.mValue, point);
                }
                mPendingControllers.clear();
            }
            ProcessData data;
            data.processMode = mOptions.mOffline ? kOffline : kRealtime;
            data.symbolicSampleSize = kSample32;
            data.numSamples = frames;
            data.numInputs = 0;
            data.numOutputs = 1;
            data.outputs = &output;
            data.inputEvents = &events;
            data.inputParameterChanges = &inChanges;
            data.outputParameterChanges = &outChanges;
            data.processContext = &context;
            // Goes up by one block length per turn, in step with the frames that ScheduleNote and
            // its relatives count in.
            context.projectTimeSamples = block * frames;
            {
                // Held through the whole block, as a DAW locks its graph. The handler's edit calls
                // and the proxies wait for the same lock, so a plug-in that makes them while
                // holding something process needs will deadlock, and the watchdog shows it.
                const std::lock_guard<std::mutex> lock(mProcessLock);
                {
                    // An export may wait in a block for what a load prepares.
                    const Watch watch(*this, "process", mOptions.mOffline ? kLifecycleLimitMs : 0);
                    mProcessor->process(data);
                }
                // Some hosts ask the controller from the audio thread too. Four parameters per
                // block take turns: 64 of them are gone through in 16 blocks.
                if (mOptions.mAudioQueries && !mQueryIds.empty()) {
                    const Watch watch(*this, "parameter queries on the audio thread");
                    for (int k = 0; k < 4; ++k) {
                        const ParamID id = mQueryIds[query++ % mQueryIds.size()];
                        mController->plainParamToNormalized(id, mController->normalizedParamToPlain(id, 0.5));
                        mController->getParamNormalized(id);
                    }
                }
            }
            float peak = 0.0f;
            for (int i = 0; i < frames; ++i)
                peak = std::max({peak, std::fabs(left[static_cast<size_t>(i)]), std::fabs(right[static_cast<size_t>(i)])});
            float seen = mPeak.load();
            // On failure compare_exchange_weak reloads `seen`, so the loop ends once the peak is
            // stored or a value at least as high is there. A TakePeak in between only causes
            // another try.
            while (peak > seen && !mPeak.compare_exchange_weak(seen, peak)) {
            }
            {
                const std::lock_guard<std::mutex> lock(mRecordMutex);
                // Records the left channel alone, so one sample stands for one frame.
                if (mRecording)
                    mRecorded.insert(mRecorded.end(), left.begin(), left.end());
            }
            if (outChanges.getParameterCount() > 0) {
                const std::lock_guard<std::mutex> lock(mPendingMutex);
                for (int32 i = 0; i < outChanges.getParameterCount(); ++i) {
                    IParamValueQueue* queue = outChanges.getParameterData(i);
                    int32 offset = 0;
                    ParamValue value = 0.0;
                    // Just the last point of each queue goes on: the controller is to show where
                    // the parameter ended up, not its path within the block.
                    if (queue && queue->getPointCount() > 0 &&
                        queue->getPoint(queue->getPointCount() - 1, offset, value) == kResultOk)
                        mOutputChanges.emplace_back(queue->getParameterId(), value);
                }
            }
            // Counted last, so a thread that sees the number go up finds the block's peak,
            // recording and output changes in place.
            mBlocks.fetch_add(1);
        }
    }

    // ---- the host's objects the plug-in calls ----
    struct RunLoop : public Linux::IRunLoop {
        Impl& mImpl;
        explicit RunLoop(Impl& impl) : mImpl(impl) {}
        struct Timer {
            // Held without a reference: the plug-in has to unregister a handler before it destroys
            // it.
            Linux::ITimerHandler* mHandler;
            Linux::TimerInterval mInterval;
            Clock::time_point mDue;
        };
        std::vector<Timer> mTimers;
        std::vector<std::pair<Linux::IEventHandler*, Linux::FileDescriptor>> mHandlers;

        tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
        {
            // Recorded without a probe, since the plug-in may rightly hold its guard while it
            // registers; the thread is still checked.
            mImpl.Record("registerEventHandler", false);
            mHandlers.emplace_back(handler, fd);
            return kResultOk;
        }
        tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override
        {
            mImpl.Record("unregisterEventHandler", false);
            // Removes all descriptors registered for this handler, not just one.
            mHandlers.erase(std::remove_if(mHandlers.begin(), mHandlers.end(),
                                           [&](const auto& entry) { return entry.first == handler; }),
                            mHandlers.end());
            return kResultOk;
        }
        tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) override
        {
            mImpl.Record("registerTimer", false);
            // The first call comes one full interval after the registration, at the earliest in
            // the next Turn.
            mTimers.push_back({handler, ms, Clock::now() + std::chrono::milliseconds(ms)});
            return kResultOk;
        }
        tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override
        {
            mImpl.Record("unregisterTimer", false);
            mTimers.erase(std::remove_if(mTimers.begin(), mTimers.end(),
                                         [&](const Timer& timer) { return timer.mHandler == handler; }),
                          mTimers.end());
            return kResultOk;
        }
        // One turn: what is due, then the descriptors that are ready, waiting at most `wait`.
        void Turn(int waitMs)
        {
            // The descriptors are served first and the timers after them. This copy is what poll
            // and the loop below work on, so a handler may register or unregister others while it
            // is being called.
            std::vector<pollfd> files;
            for (const auto& [handler, fd] : mHandlers)
                files.push_back({fd, POLLIN, 0});
            // With nothing registered this simply sleeps for `waitMs`, which keeps Pump from
            // spinning.
            poll(files.data(), static_cast<nfds_t>(files.size()), waitMs);
            for (const pollfd& file : files) {
                // After a timeout all revents are zero and every entry is skipped. POLLHUP counts
                // as ready too, so the plug-in hears of a closed other end.
                if (!(file.revents & (POLLIN | POLLHUP)))
                    continue;
                // The handler is looked up again for each descriptor, as an earlier callback may
                // have unregistered it. The break is needed because onFDIsSet may have changed
                // mHandlers.
                for (size_t i = 0; i < mHandlers.size(); ++i)
                    if (mHandlers[i].second == file.fd) {
                        const Watch watch(mImpl, "onFDIsSet");
                        mHandlers[i].first->onFDIsSet(file.fd);
                        break;
                    }
            }
            const auto now = Clock::now();
            // Goes by index and asks for the size each time, because onTimer may add or remove
            // timers and so invalidate iterators.
            for (size_t i = 0; i < mTimers.size(); ++i) {
                if (mTimers[i].mDue > now)
                    continue;
                // Set before the callback, while the index surely names this timer. Counting from
                // now makes up for nothing: a 10 ms timer served 35 ms late fires once, then again
                // 10 ms on.
                mTimers[i].mDue = now + std::chrono::milliseconds(mTimers[i].mInterval);
                Linux::ITimerHandler* handler = mTimers[i].mHandler;
                const Watch watch(mImpl, "onTimer");
                handler->onTimer();
            }
        }
        tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
        {
            if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
                return Answer<Linux::IRunLoop>(obj, this);
            *obj = nullptr;
            return kNoInterface;
        }
        PV_STRICT_NO_REFCOUNT
    };
    // This and the other host objects refer back to the Impl, which therefore must stay at one
    // address; StrictHost keeps it on the heap.
    RunLoop mRunLoop{*this};

    struct Application : public IHostApplication {
        Impl& mImpl;
        explicit Application(Impl& impl) : mImpl(impl) {}
        tresult PLUGIN_API getName(String128 name) override
        {
            UString(name, 128).fromAscii("Polyvault strict host");
            return kResultOk;
        }
        // Makes messages and attribute lists for the plug-in. Unlike the host's own objects these
        // are counted, and the plug-in that asked for one releases it. Any other class is refused
        // with a null pointer.
        tresult PLUGIN_API createInstance(TUID cid, TUID iid, void** obj) override
        {
            if (FUnknownPrivate::iidEqual(cid, IMessage::iid) && FUnknownPrivate::iidEqual(iid, IMessage::iid)) {
                *obj = new HostMessage;
                return kResultOk;
            }
            if (FUnknownPrivate::iidEqual(cid, IAttributeList::iid) &&
                FUnknownPrivate::iidEqual(iid, IAttributeList::iid)) {
                *obj = new HostAttributeList;
                return kResultOk;
            }
            *obj = nullptr;
            return kResultFalse;
        }
        tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
        {
            if (FUnknownPrivate::iidEqual(iid, IHostApplication::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
                return Answer<IHostApplication>(obj, this);
            // With the mRunLoop option the plug-in can reach the run loop from initialize on;
            // without it, only an editor's frame offers it.
            if (mImpl.mOptions.mRunLoop && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid))
                return Answer<Linux::IRunLoop>(obj, &mImpl.mRunLoop);
            *obj = nullptr;
            return kNoInterface;
        }
        PV_STRICT_NO_REFCOUNT
    };
    Application mApplication{*this};

    // What the controller calls to report edits and changes. Each method first records the call;
    // those that touch parameters or programs then wait for the process lock, as in a host whose
    // graph is locked during a block.
    struct Handler : public IComponentHandler, public IComponentHandler2, public IUnitHandler {
        Impl& mImpl;
        explicit Handler(Impl& impl) : mImpl(impl) {}
        tresult PLUGIN_API beginEdit(ParamID) override
        {
            // Recorded before the lock is taken: the guard probe may wait a good while, and the
            // audio thread would stand still for that time.
            mImpl.Record("beginEdit");
            const std::lock_guard<std::mutex> lock(mImpl.mProcessLock);
            return kResultOk;
        }
        tresult PLUGIN_API performEdit(ParamID id, ParamValue value) override
        {
            mImpl.Record("performEdit");
            const std::lock_guard<std::mutex> lock(mImpl.mProcessLock);
            // The order is process lock first, then pending lists. Code that took them the other
            // way round could deadlock against this method.
            const std::lock_guard<std::mutex> pending(mImpl.mPendingMutex);
            // Frame -1 sends the value to the processor at the start of the next block.
            mImpl.mPendingChanges.push_back({-1, id, value});
            return kResultOk;
        }
        tresult PLUGIN_API endEdit(ParamID) override
        {
            mImpl.Record("endEdit");
            const std::lock_guard<std::mutex> lock(mImpl.mProcessLock);
            return kResultOk;
        }
        tresult PLUGIN_API restartComponent(int32 flags) override
        {
            mImpl.Record("restartComponent");
            // A DAW re-reads what changed with its graph locked.
            const std::lock_guard<std::mutex> lock(mImpl.mProcessLock);
            const Watch watch(mImpl, "re-reading the controller in restartComponent");
            // The values are thrown away: the point is to call back into the controller while the
            // lock is held and the plug-in is still inside its own restartComponent. Other flags
            // only take the lock.
            if (flags & (kParamValuesChanged | kParamTitlesChanged)) {
                const int32 count = mImpl.mController->getParameterCount();
                for (int32 i = 0; i < count; ++i) {
                    ParameterInfo info{};
                    if (mImpl.mController->getParameterInfo(i, info) == kResultOk)
                        mImpl.mController->getParamNormalized(info.id);
                }
            }
            return kResultOk;
        }
        tresult PLUGIN_API setDirty(TBool) override
        {
            mImpl.Record("setDirty");
            return kResultOk;
        }
        tresult PLUGIN_API requestOpenEditor(FIDString) override
        {
            mImpl.Record("requestOpenEditor");
            // The request is recorded but refused; a test opens the editor itself.
            return kResultFalse;
        }
        tresult PLUGIN_API startGroupEdit() override
        {
            mImpl.Record("startGroupEdit");
            return kResultOk;
        }
        tresult PLUGIN_API finishGroupEdit() override
        {
            mImpl.Record("finishGroupEdit");
            return kResultOk;
        }
        tresult PLUGIN_API notifyUnitSelection(UnitID) override
        {
            mImpl.Record("notifyUnitSelection");
            return kResultOk;
        }
        tresult PLUGIN_API notifyProgramListChange(ProgramListID, int32) override
        {
            mImpl.Record("notifyProgramListChange");
            // A DAW rebuilds its program menu with its graph locked; it reads
            // the names on its UI thread's next turn.
            const std::lock_guard<std::mutex> lock(mImpl.mProcessLock);
            // Only leaves a note, which Pump acts on if the mReadProgramNames option is set.
            mImpl.mProgramNamesStale = true;
            return kResultOk;
        }
        tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
        {
            // All three bases derive from FUnknown, so one of them has to stand for it, and the
            // same one each time: COM-style identity compares that pointer.
            if (FUnknownPrivate::iidEqual(iid, IComponentHandler::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
                return Answer<IComponentHandler>(obj, this);
            if (FUnknownPrivate::iidEqual(iid, IComponentHandler2::iid))
                return Answer<IComponentHandler2>(obj, this);
            if (FUnknownPrivate::iidEqual(iid, IUnitHandler::iid))
                return Answer<IUnitHandler>(obj, this);
            *obj = nullptr;
            return kNoInterface;
        }
        PV_STRICT_NO_REFCOUNT
    };
    Handler mHandler{*this};

    // Forwards one side's messages to the other; refuses a message sent on
    // any thread but the one that made it, as the SDK's connection proxy does.
    struct Proxy : public IConnectionPoint {
        Impl& mImpl;
        // Names the direction in records and in watchdog reports. Just the pointer is kept, so it
        // has to be a literal or live as long.
        const char* mName;
        IConnectionPoint* mSource;
        IConnectionPoint* mDestination = nullptr;
        // The thread that ran Load, since the proxies are made there.
        const std::thread::id mCreator = std::this_thread::get_id();
        Proxy(Impl& impl, const char* name, IConnectionPoint* source) : mImpl(impl), mName(name), mSource(source) {}
        // The source is given the proxy in place of its real partner, so whatever it sends arrives
        // in notify below.
        tresult PLUGIN_API connect(IConnectionPoint* other) override
        {
            mDestination = other;
            return mSource->connect(this);
        }
        tresult PLUGIN_API disconnect(IConnectionPoint*) override
        {
            // The source must be told the partner it knows, which is the proxy; the argument is
            // not used. The destination is cleared afterwards, so a message sent during the
            // disconnect still arrives.
            const tresult result = mSource->disconnect(this);
            mDestination = nullptr;
            return result;
        }
        tresult PLUGIN_API notify(IMessage* message) override
        {
            // A refused message is recorded as well, so a test sees the attempt.
            mImpl.Record(mName);
            if (std::this_thread::get_id() != mCreator || !mDestination)
                return kResultFalse;
            { const std::lock_guard<std::mutex> lock(mImpl.mProcessLock); }
            // The process lock was only waited for and is free again here. The receiver may answer
            // with an edit, whose handler method takes that lock, and a std::mutex cannot be taken
            // twice by one thread.
            const Watch watch(mImpl, mName);
            return mDestination->notify(message);
        }
        tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
        {
            if (FUnknownPrivate::iidEqual(iid, IConnectionPoint::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
                return Answer<IConnectionPoint>(obj, this);
            *obj = nullptr;
            return kNoInterface;
        }
        PV_STRICT_NO_REFCOUNT
    };
    std::unique_ptr<Proxy> mToController;
    std::unique_ptr<Proxy> mToProcessor;

    struct Frame : public IPlugFrame {
        Impl& mImpl;
        explicit Frame(Impl& impl) : mImpl(impl) {}
        tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* rect) override
        {
            mImpl.Record("resizeView");
            if (!view || !rect)
                return kInvalidArgument;
            // The window gets its new size first, so the view finds the room it asked for when
            // onSize lays it out.
            mImpl.mWindow.Resize(rect->getWidth(), rect->getHeight());
            const Watch watch(mImpl, "onSize");
            return view->onSize(rect);
        }
        tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
        {
            if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
                return Answer<IPlugFrame>(obj, this);
            // Offered whatever the mRunLoop option says, since a Linux editor looks for its run
            // loop here.
            if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid))
                return Answer<Linux::IRunLoop>(obj, &mImpl.mRunLoop);
            *obj = nullptr;
            return kNoInterface;
        }
        PV_STRICT_NO_REFCOUNT
    };
    Frame mFrame{*this};
    PvHost::HostWindow mWindow;
    IPlugView* mView = nullptr;

    // ---- the plug-in ----
    void* mLibrary = nullptr;
    IPluginFactory* mFactory = nullptr;
    IComponent* mComponent = nullptr;
    IAudioProcessor* mProcessor = nullptr;
    IEditController* mController = nullptr;
    IConnectionPoint* mComponentPoint = nullptr;
    IConnectionPoint* mControllerPoint = nullptr;
    Clock::time_point mNextPoll = Clock::now();
    // Runs on without end; Pump reduces it to a position in mQueryIds.
    size_t mPolled = 0;

    bool Load(const std::string& bundlePath, std::string& error);
    void Unload();
};

// Follows the order of the VST3 life cycle: library, factory, component, controller, connection,
// processing, threads. Returning false leaves what was made so far in the members;
// StrictHost::Load then calls Unload to take it down.
bool StrictHost::Impl::Load(const std::string& bundlePath, std::string& error)
{
    namespace fs = std::filesystem;
    std::string library;
    std::error_code failed;
    for (const auto& entry : fs::directory_iterator(fs::path(bundlePath) / "Contents" / "x86_64-linux", failed))
        if (entry.path().extension() == ".so")
            library = entry.path().string();
    // A missing folder ends up here as well: with the error code the iteration does not throw and
    // simply finds nothing.
    if (library.empty()) {
        error = "no library in " + bundlePath;
        return false;
    }
    // RTLD_NOW makes an unresolved symbol fail here, with a message, and not in the middle of a
    // render. RTLD_LOCAL keeps the plug-in's symbols from serving other libraries.
    mLibrary = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!mLibrary) {
        error = dlerror();
        return false;
    }
    using Entry = bool (*)(void*);
    using GetFactory = IPluginFactory* (*)();
    // The entry function comes before any other call into the module. A library without one is
    // accepted; one whose entry returns false is not.
    if (auto entry = reinterpret_cast<Entry>(dlsym(mLibrary, "ModuleEntry")); entry && !entry(mLibrary)) {
        error = "ModuleEntry failed";
        return false;
    }
    auto getFactory = reinterpret_cast<GetFactory>(dlsym(mLibrary, "GetPluginFactory"));
    mFactory = getFactory ? getFactory() : nullptr;
    if (!mFactory) {
        error = "no factory";
        return false;
    }
    TUID componentId{};
    bool found = false;
    // Takes the first audio effect class of the factory and ignores any further ones.
    for (int32 i = 0; i < mFactory->countClasses() && !found; ++i) {
        PClassInfo info;
        if (mFactory->getClassInfo(i, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0) {
            std::memcpy(componentId, info.cid, sizeof(TUID));
            found = true;
        }
    }
    if (!found) {
        error = "no audio module class";
        return false;
    }
    {
        const Watch watch(*this, "create and initialise the component", kLifecycleLimitMs);
        // The conditions depend on their order: the pointer is tested only after creation
        // succeeded, and initialize is called only on an object that exists.
        if (mFactory->createInstance(componentId, IComponent::iid, reinterpret_cast<void**>(&mComponent)) !=
                kResultOk ||
            !mComponent || mComponent->initialize(&mApplication) != kResultOk) {
            error = "the component did not initialise";
            return false;
        }
    }
    TUID controllerId{};
    if (mComponent->getControllerClassId(controllerId) != kResultOk) {
        error = "no controller class";
        return false;
    }
    {
        const Watch watch(*this, "create and initialise the controller", kLifecycleLimitMs);
        if (mFactory->createInstance(controllerId, IEditController::iid, reinterpret_cast<void**>(&mController)) !=
                kResultOk ||
            !mController || mController->initialize(&mApplication) != kResultOk) {
            error = "the controller did not initialise";
            return false;
        }
    }
    // Each successful query adds a reference, which Unload gives back one by one.
    mComponent->queryInterface(IAudioProcessor::iid, reinterpret_cast<void**>(&mProcessor));
    mComponent->queryInterface(IConnectionPoint::iid, reinterpret_cast<void**>(&mComponentPoint));
    mController->queryInterface(IConnectionPoint::iid, reinterpret_cast<void**>(&mControllerPoint));
    if (!mProcessor || !mComponentPoint || !mControllerPoint) {
        error = "the plug-in lacks a processor or a connection point";
        return false;
    }
    {
        const Watch watch(*this, "connect and set the handler", kLifecycleLimitMs);
        mController->setComponentHandler(&mHandler);
        // The component is the source here, so this proxy carries the processor's messages to the
        // controller; the next one carries the opposite direction.
        mToController = std::make_unique<Proxy>(*this, "notify P->C", mComponentPoint);
        mToProcessor = std::make_unique<Proxy>(*this, "notify C->P", mControllerPoint);
        mToController->connect(mControllerPoint);
        mToProcessor->connect(mComponentPoint);
        // The controller learns the processor's state, as a DAW hands it over after loading.
        MemoryStream stream;
        if (mComponent->getState(&stream) == kResultOk) {
            // Writing left the position at the end, where the controller would read nothing.
            stream.seek(0, IBStream::kIBSeekSet, nullptr);
            mController->setComponentState(&stream);
        }
    }
    // A host that counts MIDI inputs by the event buses' channels feeds the first bus that has some.
    mMidiBus = 0;
    if (mOptions.mMidiOnlyToBusesWithChannels) {
        // Stays -1 if no event bus reports a channel, and AudioMain then drops the events.
        // Otherwise the loop stops at the first bus that does.
        mMidiBus = -1;
        for (int32 i = 0; i < mComponent->getBusCount(kEvent, kInput) && mMidiBus.load() < 0; ++i) {
            BusInfo bus{};
            if (mComponent->getBusInfo(kEvent, kInput, i, bus) == kResultOk && bus.channelCount > 0)
                mMidiBus = i;
        }
    }
    if (mOptions.mReadProgramNames)
        ReadProgramNames();
    // Collects up to 64 automatable parameters, enough to exercise the queries without a full
    // round taking long.
    for (int32 i = 0, n = mController->getParameterCount(); i < n && mQueryIds.size() < 64; ++i) {
        ParameterInfo info{};
        if (mController->getParameterInfo(i, info) == kResultOk && (info.flags & ParameterInfo::kCanAutomate))
            mQueryIds.push_back(info.id);
    }
    {
        const Watch watch(*this, "set up processing", kLifecycleLimitMs);
        for (int32 i = 0; i < mComponent->getBusCount(kEvent, kInput); ++i)
            mComponent->activateBus(kEvent, kInput, i, true);
        if (mComponent->getBusCount(kAudio, kOutput) > 0)
            mComponent->activateBus(kAudio, kOutput, 0, true);
        // Must match the block size and rate AudioMain uses, and VST3 wants it set while the
        // component is inactive: hence before setActive, with setProcessing last.
        ProcessSetup setup{mOptions.mOffline ? kOffline : kRealtime, kSample32, mOptions.mBlockSize,
                           mOptions.mSampleRate};
        if (mProcessor->setupProcessing(setup) != kResultOk) {
            error = "setupProcessing failed";
            return false;
        }
        mComponent->setActive(true);
        mProcessor->setProcessing(true);
    }
    mStopWatchdog = false;
    // Started ahead of the other two threads, so their first calls are already watched.
    mWatchdog = std::thread([this] { WatchdogMain(); });
    if (mOptions.mProbeGuard)
        mProbe = std::thread([this] { ProbeMain(); });
    mStopAudio = false;
    // Comes last because the audio thread uses the processor, the controller and mQueryIds without
    // a lock; from here on Load must not change them.
    mAudio = std::thread([this] { AudioMain(); });
    return true;
}

// Takes down what Load built, roughly in reverse. Each step checks whether its part exists, so it
// also works after a Load that failed halfway and when it is called twice.
void StrictHost::Impl::Unload()
{
    if (mView) {
        const Watch watch(*this, "close the editor", kLifecycleLimitMs);
        // The view leaves the window before the window closes, since its own X11 window lies
        // inside that one.
        mView->removed();
        mView->setFrame(nullptr);
        mView->release();
        mView = nullptr;
        mWindow.Close();
    }
    if (mAudio.joinable()) {
        // The audio thread has to be gone before processing is switched off, or a block could
        // still be running. A block that hangs is caught by the watchdog, which is still at work.
        mStopAudio = true;
        mAudio.join();
    }
    {
        // The flag is set under the mutex; otherwise the probe thread could test it, miss the
        // wake-up and sleep on while the join waits.
        const std::lock_guard<std::mutex> lock(mProbeMutex);
        mStopProbe = true;
        mProbeWake.notify_all();
    }
    if (mProbe.joinable())
        mProbe.join();
    if (mComponent) {
        const Watch watch(*this, "end the plug-in", kLifecycleLimitMs);
        if (mProcessor)
            mProcessor->setProcessing(false);
        mComponent->setActive(false);
        // Both proxies are made together in Load, so testing one is enough.
        if (mToController) {
            mToController->disconnect(mControllerPoint);
            mToProcessor->disconnect(mComponentPoint);
        }
        if (mController) {
            // Taken away before terminate, so the controller holds no pointer to a handler that
            // dies with the host.
            mController->setComponentHandler(nullptr);
            mController->terminate();
        }
        mComponent->terminate();
        // The queried interfaces go first and the component last. The casts give the five pointers
        // one type for the list.
        for (FUnknown* object : {static_cast<FUnknown*>(mControllerPoint), static_cast<FUnknown*>(mComponentPoint),
                                 static_cast<FUnknown*>(mProcessor), static_cast<FUnknown*>(mController),
                                 static_cast<FUnknown*>(mComponent)})
            if (object)
                object->release();
    }
    // Makes IsLoaded false and lets a second Unload skip these steps.
    mControllerPoint = mComponentPoint = nullptr;
    mProcessor = nullptr;
    mController = nullptr;
    mComponent = nullptr;
    if (mFactory)
        mFactory->release();
    mFactory = nullptr;
    // Stopped this late so the teardown calls above are watched too.
    mStopWatchdog = true;
    if (mWatchdog.joinable())
        mWatchdog.join();
    if (mLibrary) {
        using Exit = bool (*)();
        // Called after all objects are released, as the counterpart of ModuleEntry; optional as
        // well.
        if (auto exit = reinterpret_cast<Exit>(dlsym(mLibrary, "ModuleExit")))
            exit();
        // The library stays mapped: its threads and static objects may outlive the module's exit.
        mLibrary = nullptr;
    }
}

// ---------------------------------------------------------------------------
StrictHost::StrictHost(Options options) : mImpl(std::make_unique<Impl>(options))
{
    // Done in the constructor so that it comes before Load, and with that before any code of the
    // plug-in runs.
    PvHost::PrepareX11();
}

StrictHost::~StrictHost()
{
    // Necessary even after a failed test: destroying a std::thread that was not joined ends the
    // program.
    Unload();
}

// On failure `error` keeps the reason and the host is back in its unloaded state.
bool StrictHost::Load(const std::string& bundlePath, std::string& error)
{
    if (mImpl->Load(bundlePath, error))
        return true;
    Unload();
    return false;
}

void StrictHost::Unload()
{
    mImpl->Unload();
}

bool StrictHost::IsLoaded() const
{
    return mImpl->mController != nullptr;
}

// One turn of the UI thread after another until the time is up: run loop, window, program names,
// processor output, one polled value. It has to run on the UI thread, since plug-in callbacks
// start here. Even a time of 0 gives one full turn.
void StrictHost::Pump(int milliseconds)
{
    Impl& impl = *mImpl;
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    do {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        // Waits at most 5 ms at a time so the other work gets its turn: with 12 ms left and
        // nothing happening, the waits are about 5, 5 and 2.
        impl.mRunLoop.Turn(static_cast<int>(std::clamp<long long>(left, 0, 5)));
        impl.mWindow.Pump();
        if (impl.mOptions.mReadProgramNames && impl.mProgramNamesStale.load())
            impl.ReadProgramNames();
        std::vector<std::pair<ParamID, ParamValue>> outputs;
        {
            const std::lock_guard<std::mutex> lock(impl.mPendingMutex);
            // Swapped out so that the controller is called without the mutex. It may answer with
            // performEdit, which takes the same mutex.
            outputs.swap(impl.mOutputChanges);
        }
        if (impl.mController) {
            for (const auto& [id, value] : outputs) {
                const Impl::Watch watch(impl, "setParamNormalized (processor output)");
                // Processor output goes to the controller alone and is not queued again for the
                // processor, which would make it go round in circles.
                impl.mController->setParamNormalized(id, value);
            }
            // A DAW's interface polls the values it shows.
            if (Clock::now() >= impl.mNextPoll && !impl.mQueryIds.empty()) {
                // One parameter about every 30 ms, in turn: 64 of them take about two seconds.
                impl.mNextPoll = Clock::now() + std::chrono::milliseconds(30);
                const Impl::Watch watch(impl, "getParamNormalized (UI poll)");
                impl.mController->getParamNormalized(impl.mQueryIds[impl.mPolled++ % impl.mQueryIds.size()]);
            }
        }
    } while (Clock::now() < end);
}

// Tests the condition before the time, so one that already holds returns true without pumping,
// even with 0 ms. Between tests it pumps for 10 ms, and the wait can overrun by about that much.
bool StrictHost::PumpUntil(const std::function<bool()>& done, int milliseconds)
{
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (Clock::now() > end)
            return false;
        Pump(10);
    }
    return true;
}

// Returns the id of the first parameter with exactly this title. The result is 64 bits wide so
// that -1, for none found, cannot be mistaken for one of the 32-bit ids.
int64_t StrictHost::FindParameter(const std::string& title) const
{
    IEditController* controller = mImpl->mController;
    if (!controller)
        return -1;
    for (int32 i = 0, n = controller->getParameterCount(); i < n; ++i) {
        ParameterInfo info{};
        if (controller->getParameterInfo(i, info) != kResultOk)
            continue;
        std::string text;
        for (const char16 c : info.title) {
            if (!c)
                break;
            text.push_back(static_cast<char>(c));
        }
        if (text == title)
            return info.id;
    }
    return -1;
}

// Tells both halves, as a host's own control does: the controller at once, the processor at the
// start of the next block. The processor's change is queued even if the controller refuses, and
// the result reports the controller's answer.
bool StrictHost::SetParameter(uint32_t id, double normalised)
{
    Impl& impl = *mImpl;
    if (!impl.mController)
        return false;
    tresult result;
    {
        const Impl::Watch watch(impl, "setParamNormalized");
        result = impl.mController->setParamNormalized(id, normalised);
    }
    // Taken only after the controller has returned, as it may call performEdit, which needs this
    // mutex.
    const std::lock_guard<std::mutex> lock(impl.mPendingMutex);
    impl.mPendingChanges.push_back({-1, id, normalised});
    return result == kResultOk;
}

void StrictHost::QueueNote(int pitch, float velocity, bool on)
{
    ScheduleNote(-1, pitch, velocity, on);
}

// `frame` counts from the first block of the audio thread; a frame already past, or -1, plays at
// the start of the next block.
void StrictHost::ScheduleNote(int64_t frame, int pitch, float velocity, bool on)
{
    Event e{};
    e.busIndex = 0;
    e.sampleOffset = 0;
    if (on) {
        e.type = Event::kNoteOnEvent;
        e.noteOn.channel = 0;
        e.noteOn.pitch = static_cast<int16>(pitch);
        e.noteOn.velocity = velocity;
        // No id is given, so a note-off finds its note by channel and pitch, as with plain MIDI.
        e.noteOn.noteId = -1;
    } else {
        e.type = Event::kNoteOffEvent;
        e.noteOff.channel = 0;
        e.noteOff.pitch = static_cast<int16>(pitch);
        // A note-off goes out with velocity 0, whatever the caller passed.
        e.noteOff.velocity = 0.0f;
        e.noteOff.noteId = -1;
    }
    const std::lock_guard<std::mutex> lock(mImpl->mPendingMutex);
    mImpl->mPendingEvents.emplace_back(frame, e);
}

void StrictHost::QueueProgramChange(int program)
{
    ScheduleProgramChange(-1, program);
}

void StrictHost::ScheduleProgramChange(int64_t frame, int program)
{
    Event e{};
    e.busIndex = 0;
    e.sampleOffset = 0;
    e.type = Event::kLegacyMIDICCOutEvent;
    e.midiCCOut.controlNumber = kCtrlProgramChange;
    e.midiCCOut.channel = 0;
    // Keeps the value in the 7-bit MIDI range: program 130 becomes 2.
    e.midiCCOut.value = static_cast<int8>(program & 0x7F);
    const std::lock_guard<std::mutex> lock(mImpl->mPendingMutex);
    mImpl->mPendingEvents.emplace_back(frame, e);
}

void StrictHost::QueueProcessorParameter(uint32_t id, double normalised)
{
    ScheduleProcessorParameter(-1, id, normalised);
}

// Reaches the processor only, as automation playback does; the controller is not told, unlike in
// SetParameter.
void StrictHost::ScheduleProcessorParameter(int64_t frame, uint32_t id, double normalised)
{
    const std::lock_guard<std::mutex> lock(mImpl->mPendingMutex);
    mImpl->mPendingChanges.push_back({frame, id, normalised});
}

// Does what a VST3 host does with MIDI controllers: it asks the controller which parameter stands
// for this one and queues a change of that. Returns the parameter's id, or -1 if there is no
// mapping. The offset counts within the next block.
int64_t StrictHost::QueueMidiController(int channel, int controller, double normalised, int sampleOffset)
{
    Impl& impl = *mImpl;
    if (!impl.mController)
        return -1;
    IMidiMapping* mapping = nullptr;
    if (impl.mController->queryInterface(IMidiMapping::iid, reinterpret_cast<void**>(&mapping)) != kResultOk ||
        !mapping)
        return -1;
    ParamID id = 0;
    tresult answer;
    {
        const Impl::Watch watch(impl, "getMidiControllerAssignment");
        answer = mapping->getMidiControllerAssignment(0, static_cast<int16>(channel),
                                                      static_cast<CtrlNumber>(controller), id);
    }
    // Released before the answer is looked at, so both ways out give the reference back.
    mapping->release();
    if (answer != kResultOk)
        return -1;
    const std::lock_guard<std::mutex> lock(impl.mPendingMutex);
    impl.mPendingControllers.push_back({id, static_cast<int32>(sampleOffset), normalised});
    return id;
}

// Counted from the audio thread's first block, not from now: after 100 blocks, 150 allows 50 more.
// It matters in offline mode only; in real time the clock sets the pace.
void StrictHost::SetRenderLimit(int64_t blocks)
{
    mImpl->mRenderLimit.store(blocks);
}

// Throws away what was recorded before, so the recording starts with the next block that finishes.
void StrictHost::StartRecording()
{
    const std::lock_guard<std::mutex> lock(mImpl->mRecordMutex);
    mImpl->mRecording = true;
    mImpl->mRecorded.clear();
}

// Takes the samples out and leaves recording on: the next call returns what came after this one.
std::vector<float> StrictHost::TakeRecording()
{
    const std::lock_guard<std::mutex> lock(mImpl->mRecordMutex);
    std::vector<float> taken;
    taken.swap(mImpl->mRecorded);
    return taken;
}

float StrictHost::TakePeak()
{
    // Reads and resets in one step, so a peak stored between two separate steps cannot get lost.
    return mImpl->mPeak.exchange(0.0f);
}

int64_t StrictHost::BlockCount() const
{
    return mImpl->mBlocks.load();
}

namespace {
std::string StreamBytes(MemoryStream& stream)
{
    // The size is passed along because a state may hold zero bytes, where a plain C string would
    // end.
    return std::string(stream.getData(), static_cast<size_t>(stream.getSize()));
}
} // namespace

// Asks both halves, each for its own stream. With mProcessorStateOnly the controller's part comes
// back empty. If only the controller fails, the result is false although `component` has already
// been filled.
bool StrictHost::GetState(std::string& component, std::string& controller)
{
    Impl& impl = *mImpl;
    if (!impl.mController)
        return false;
    const Impl::Watch watch(impl, "getState");
    MemoryStream a, b;
    if (impl.mComponent->getState(&a) != kResultOk)
        return false;
    component = StreamBytes(a);
    controller.clear();
    if (impl.mOptions.mProcessorStateOnly)
        return true;
    if (impl.mController->getState(&b) != kResultOk)
        return false;
    controller = StreamBytes(b);
    return true;
}

bool StrictHost::GetControllerState(std::string& controller)
{
    Impl& impl = *mImpl;
    if (!impl.mController)
        return false;
    const Impl::Watch watch(impl, "getState of the controller");
    MemoryStream stream;
    if (impl.mController->getState(&stream) != kResultOk)
        return false;
    controller = StreamBytes(stream);
    return true;
}

int StrictHost::MidiBus() const
{
    return mImpl->mMidiBus.load();
}

// Returns a copy, so the caller can look through it while a later reading replaces the list.
std::vector<std::string> StrictHost::ProgramNames() const
{
    const std::lock_guard<std::mutex> lock(mImpl->mProgramMutex);
    return mImpl->mProgramNames;
}

int StrictHost::ProgramNameReads() const
{
    const std::lock_guard<std::mutex> lock(mImpl->mProgramMutex);
    return mImpl->mProgramNameReads;
}

// Loading a state can bring in whole instruments, so it runs under the long limit. The result is
// true only if the halves that were asked for a setState accepted it.
bool StrictHost::SetState(const std::string& component, const std::string& controller)
{
    Impl& impl = *mImpl;
    if (!impl.mController)
        return false;
    const Impl::Watch watch(impl, "setState", Impl::kLifecycleLimitMs);
    MemoryStream a, b, c;
    int32 written = 0;
    a.write(const_cast<char*>(component.data()), static_cast<int32>(component.size()), &written);
    // The same bytes a second time: reading moves a stream's position, and the controller is to
    // read from the start.
    b.write(const_cast<char*>(component.data()), static_cast<int32>(component.size()), &written);
    c.write(const_cast<char*>(controller.data()), static_cast<int32>(controller.size()), &written);
    // Writing left each position at the end.
    for (MemoryStream* stream : {&a, &b, &c})
        stream->seek(0, IBStream::kIBSeekSet, nullptr);
    if (impl.mOptions.mProcessorStateOnly) {
        // One stream: the controller gets it where the processor's read left it.
        const bool ok = impl.mComponent->setState(&a) == kResultOk;
        impl.mController->setComponentState(&a);
        return ok;
    }
    // The order DAWs restore a project in: the processor, the controller's copy of it, the controller.
    const bool ok = impl.mComponent->setState(&a) == kResultOk;
    impl.mController->setComponentState(&b);
    // The controller's call stands first in the condition, so it is made even if the processor
    // refused its state.
    return impl.mController->setState(&c) == kResultOk && ok;
}

// True if an editor is open afterwards, so asking twice does no harm. Every failure on the way
// undoes the steps before it, and the call can be tried again.
bool StrictHost::OpenEditor(int x, int y)
{
    Impl& impl = *mImpl;
    if (!impl.mController || impl.mView)
        return impl.mView != nullptr;
    const Impl::Watch watch(impl, "open the editor", Impl::kLifecycleLimitMs);
    impl.mView = impl.mController->createView(ViewType::kEditor);
    if (!impl.mView)
        return false;
    if (impl.mView->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultOk) {
        impl.mView->release();
        impl.mView = nullptr;
        return false;
    }
    ViewRect size;
    impl.mView->getSize(&size);
    // Set before attached, because the view may ask the frame for the run loop while it is being
    // attached.
    impl.mView->setFrame(&impl.mFrame);
    // X11 refuses windows without width or height, hence at least 1. The view is attached only if
    // the window opened.
    if (!impl.mWindow.Open(x, y, std::max(1, size.getWidth()), std::max(1, size.getHeight())) ||
        impl.mView->attached(reinterpret_cast<void*>(impl.mWindow.Id()), kPlatformTypeX11EmbedWindowID) !=
            kResultOk) {
        impl.mView->setFrame(nullptr);
        impl.mView->release();
        impl.mView = nullptr;
        impl.mWindow.Close();
        return false;
    }
    return true;
}

// The same steps as at the start of Unload, in the same order; does nothing without an editor.
void StrictHost::CloseEditor()
{
    Impl& impl = *mImpl;
    if (!impl.mView)
        return;
    const Impl::Watch watch(impl, "close the editor", Impl::kLifecycleLimitMs);
    impl.mView->removed();
    impl.mView->setFrame(nullptr);
    impl.mView->release();
    impl.mView = nullptr;
    impl.mWindow.Close();
}

bool StrictHost::IsEditorOpen() const
{
    return mImpl->mView != nullptr;
}

unsigned long StrictHost::EditorWindow() const
{
    return mImpl->mWindow.Id();
}

// This and the next two hand out the pointer without adding a reference: it is good until Unload,
// and null before Load.
IComponent* StrictHost::Component() const
{
    return mImpl->mComponent;
}

IEditController* StrictHost::Controller() const
{
    return mImpl->mController;
}

IAudioProcessor* StrictHost::Processor() const
{
    return mImpl->mProcessor;
}

// Returns a copy made under the lock, as the plug-in may record further calls at any moment.
std::vector<HostCallRecord> StrictHost::Calls() const
{
    const std::lock_guard<std::mutex> lock(mImpl->mCallMutex);
    return mImpl->mCalls;
}

std::vector<std::string> StrictHost::Violations() const
{
    const std::lock_guard<std::mutex> lock(mImpl->mCallMutex);
    return mImpl->mViolations;
}

size_t StrictHost::CallCount() const
{
    const std::lock_guard<std::mutex> lock(mImpl->mCallMutex);
    return mImpl->mCalls.size();
}

// The name has to match the recorded one exactly, such as "performEdit" or, for messages from the
// processor, "notify P->C".
int StrictHost::CountCalls(const std::string& what) const
{
    const std::lock_guard<std::mutex> lock(mImpl->mCallMutex);
    return static_cast<int>(std::count_if(mImpl->mCalls.begin(), mImpl->mCalls.end(),
                                          [&](const HostCallRecord& record) { return record.mWhat == what; }));
}

// Empties both lists under one lock, so no violation is left without the call it belongs to.
void StrictHost::ClearCalls()
{
    const std::lock_guard<std::mutex> lock(mImpl->mCallMutex);
    mImpl->mCalls.clear();
    mImpl->mViolations.clear();
}

} // namespace PvStrict
