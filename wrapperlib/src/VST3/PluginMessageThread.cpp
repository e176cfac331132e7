#include "VST3/PluginMessageThread.h"

#include "CLog.h"
#include "GUI/DisplayEvents.h"
#include "platform/Platform.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <pluginterfaces/base/smartpointer.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace juce {
// The framework's own step of its dispatch loop: handles what is pending on
// the queue; with false it first waits for something to arrive.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace Norvane::WrapperLib {

namespace {

using Mode = PluginMessageThread::Mode;

// Messages one host tick dispatches at most, so a queue that refills itself
// never holds the host's thread.
constexpr int kMaxMessagesPerTick = 256;

// How long the role's host thread must have been silent before another host
// thread takes the role: two loops ticked on two threads by timers of one
// rate, a few milliseconds apart, never hand the role to and fro.
constexpr auto kSilenceBeforeHandOver = std::chrono::milliseconds(100);

struct Shared {
    std::mutex mMutex; // every field below but the atomics
    bool mAllowed = false;
    int mUsers = 0;
    std::vector<const void*> mLoops;
    std::thread mThread;
    // A host thread is joining the own thread to take the role over.
    bool mSwitching = false;
    std::thread::id mHostThread;
    // Ticks of the host thread that holds the role, and the other host thread
    // that ticked last with the count it saw then: when it ticks again and
    // the count has not moved, the role's thread no longer serves the loop.
    uint64_t mHostTicks = 0;
    std::chrono::steady_clock::time_point mLastHostTick{};
    std::thread::id mCandidate;
    uint64_t mCandidateSeen = 0;
    std::atomic<Mode> mMode{Mode::kEmbedded};
    std::atomic<bool> mStop{false};
};

// Never destroyed: the library stays mapped, and a host may end instances
// from its own static destructors.
Shared& State()
{
    static Shared* shared = new Shared;
    return *shared;
}

// The dispatch token: whoever runs as the message thread holds it, so the
// role changes hands only between two dispatches.
std::mutex& Token()
{
    static std::mutex* token = new std::mutex;
    return *token;
}
thread_local int tTokenDepth = 0;
// Guards of this thread that hold the framework's lock (the framework's own
// answer reads the message thread's id without its mutex).
thread_local int tLockDepth = 0;
// The framework's lock object this thread released last. Its message may
// still be running on the message thread right after the lock is gained, so
// it goes only once this thread gains the next one (the message thread has
// left the old message then).
thread_local std::unique_ptr<juce::MessageManager::Lock> tReleasedLock;

juce::MessageManager* Framework()
{
    return juce::MessageManager::getInstanceWithoutCreating();
}

// Holds the framework's lock (through a guard) without being the message thread.
bool HoldsFrameworkLock()
{
    return tLockDepth > 0;
}

// Window input that an exchange with the server outside the framework's input
// handling (the OpenGL thread's, a timer's) read off the display connection:
// the connection's socket no longer shows it (GUI/DisplayEvents.h).
void DispatchQueuedInput(const char* where)
{
    try {
        DispatchQueuedDisplayEvents();
    } catch (...) {
        NV_LOG("message", kLogError, "window input failed on ", where);
    }
}

// Longest wait for the framework's files between two looks at the stop flag.
constexpr int kIdlePollMs = 100;

void OwnThreadMain()
{
    std::vector<pollfd> files;
    while (!State().mStop.load()) {
        {
            // Between two dispatches the token is free: a host call takes it
            // and runs as the message thread without waking this one.
            const std::lock_guard<std::mutex> token(Token());
            tTokenDepth = 1;
            if (juce::MessageManager* framework = Framework(); framework && !framework->isThisTheMessageThread())
                framework->setCurrentThreadAsMessageThread();
            for (int i = 0; i < kMaxMessagesPerTick && !State().mStop.load(); ++i) {
                try {
                    if (!juce::dispatchNextMessageOnSystemQueue(true))
                        break;
                } catch (...) {
                    NV_LOG("message", kLogError, "a deferred message failed on the plug-in's message thread");
                }
            }
            DispatchQueuedInput("the plug-in's message thread");
            tTokenDepth = 0;
        }
        if (State().mStop.load())
            break;
        // Waits for a posted message (or another of the framework's files).
        files.clear();
        for (const int file : juce::LinuxEventLoopInternal::getRegisteredFds())
            files.push_back({file, POLLIN, 0});
        poll(files.data(), static_cast<nfds_t>(files.size()), kIdlePollMs);
    }
}

void StartOwnLocked(Shared& s)
{
    s.mStop.store(false);
    s.mThread = std::thread(OwnThreadMain);
    Platform::SetThreadName(s.mThread, PluginMessageThread::kThreadName);
    s.mMode.store(Mode::kOwnThread);
    NV_LOG("init", kLogNotice, "deferred messages run on the plug-in's own message thread");
}

// Asks the own thread to end and hands it back for joining outside the lock.
std::thread TakeOwnThreadLocked(Shared& s)
{
    if (!s.mThread.joinable())
        return {};
    s.mStop.store(true);
    // Wakes the dispatch, which waits for a message.
    juce::MessageManager::callAsync([] {});
    return std::move(s.mThread);
}

// The hand-over watches (the views' renderers); the mutex is held while they run.
struct Watches {
    std::mutex mMutex;
    std::vector<PluginMessageThread::HandOverWatch*> mList;
};

Watches& HandOverWatches()
{
    static Watches* watches = new Watches;
    return *watches;
}

// On the host thread that takes the role from another host thread, with the
// token held (neither thread dispatches meanwhile): the watches stop what
// reads the framework's message thread, the framework learns the new one,
// and the watches start again on it.
void HandOverToThisThread(juce::MessageManager& framework)
{
    Watches& watches = HandOverWatches();
    const std::lock_guard<std::mutex> watching(watches.mMutex);
    tTokenDepth = 1;
    for (PluginMessageThread::HandOverWatch* watch : watches.mList) {
        try {
            watch->BeforeHandOver();
        } catch (...) {
            NV_LOG("message", kLogError, "a view failed to stop for the message thread's hand-over");
        }
    }
    {
        Shared& s = State();
        const std::lock_guard<std::mutex> lock(s.mMutex);
        framework.setCurrentThreadAsMessageThread();
        s.mHostThread = std::this_thread::get_id();
        s.mHostTicks = 0;
        s.mLastHostTick = std::chrono::steady_clock::now();
        s.mCandidate = {};
    }
    for (PluginMessageThread::HandOverWatch* watch : watches.mList) {
        try {
            watch->AfterHandOver();
        } catch (...) {
            NV_LOG("message", kLogError, "a view failed to start again after the message thread's hand-over");
        }
    }
    tTokenDepth = 0;
    NV_LOG("init", kLogNotice, "deferred messages run on the host thread that now serves the run loop");
}

void JoinOwnThread(std::thread thread)
{
    if (!thread.joinable())
        return;
    if (thread.get_id() == std::this_thread::get_id()) {
        // The last instance ended inside one of its own messages: the thread
        // leaves after this message.
        NV_LOG("exit", kLogError, "the plug-in's message thread ends from within its own message");
        thread.detach();
        return;
    }
    thread.join();
}

// Dispatches on a host thread that runs as the message thread.
void DispatchAsHost()
{
    Shared& s = State();
    bool owns = false;
    if (tTokenDepth == 0) {
        if (!Token().try_lock())
            return;
        owns = true;
    }
    ++tTokenDepth;
    juce::MessageManager* framework = Framework();
    for (int i = 0; i < kMaxMessagesPerTick && framework && framework->isThisTheMessageThread(); ++i) {
        // The role went to the own thread meanwhile (from inside a message):
        // it takes over once this dispatch ends.
        if (s.mMode.load() == Mode::kOwnThread)
            break;
        try {
            if (!juce::dispatchNextMessageOnSystemQueue(true))
                break;
        } catch (...) {
            NV_LOG("message", kLogError, "a deferred message failed on the host's run loop");
        }
    }
    if (framework && framework->isThisTheMessageThread() && s.mMode.load() != Mode::kOwnThread)
        DispatchQueuedInput("the host's run loop");
    --tTokenDepth;
    if (owns)
        Token().unlock();
}

} // namespace

// ---------------------------------------------------------------------------
bool IsOnMessageThread()
{
    juce::MessageManager* framework = Framework();
    if (!framework)
        return false;
    if (HoldsFrameworkLock() || tTokenDepth > 0)
        return true;
    return State().mMode.load() == Mode::kEmbedded && framework->isThisTheMessageThread();
}

MessageThreadGuard::MessageThreadGuard()
{
    juce::MessageManager* framework = Framework();
    if (!framework)
        return;
    for (;;) {
        if (tTokenDepth > 0) {
            ++tTokenDepth;
            mHoldsToken = true;
            return;
        }
        if (HoldsFrameworkLock()) {
            ++tLockDepth;
            mCountsLock = true;
            return;
        }
        if (State().mMode.load() != Mode::kEmbedded) {
            // The message thread (the own thread or the host's) holds the
            // token only while it dispatches: with it, this thread is the
            // message thread for the call. The framework keeps its own idea
            // of the message thread: only the role's hand-overs change it.
            Token().lock();
            tTokenDepth = 1;
            mHoldsToken = true;
            return;
        }
        if (!framework->isThisTheMessageThread()) {
            mLock = std::make_unique<juce::MessageManager::Lock>();
            mLock->enter();
            tReleasedLock.reset();
            ++tLockDepth;
            mCountsLock = true;
            return;
        }
        if (Token().try_lock()) {
            if (framework->isThisTheMessageThread()) {
                tTokenDepth = 1;
                mHoldsToken = true;
                return;
            }
            Token().unlock();
            continue;
        }
        // The own thread holds the token and is taking the role over.
        std::this_thread::yield();
    }
}

MessageThreadGuard::~MessageThreadGuard()
{
    if (mCountsLock)
        --tLockDepth;
    if (mLock) {
        mLock->exit();
        tReleasedLock = std::move(mLock);
    }
    if (mHoldsToken && --tTokenDepth == 0)
        Token().unlock();
    HostCalls::Drain();
}

// ---------------------------------------------------------------------------
MessageThreadUser::MessageThreadUser()
{
    PluginMessageThread::AddUser();
}

MessageThreadUser::~MessageThreadUser()
{
    mDestruction.reset();
    PluginMessageThread::RemoveUser();
}

void MessageThreadUser::HoldForDestruction()
{
    if (!mDestruction)
        mDestruction.emplace();
}

// ---------------------------------------------------------------------------
void PluginMessageThread::AllowOwnThread(bool allowed)
{
    Shared& s = State();
    std::thread ending;
    {
        const std::lock_guard<std::mutex> lock(s.mMutex);
        s.mAllowed = allowed;
        if (allowed) {
            if (s.mUsers > 0 && s.mMode.load() == Mode::kEmbedded && s.mLoops.empty())
                StartOwnLocked(s);
            return;
        }
        ending = TakeOwnThreadLocked(s);
        s.mMode.store(Mode::kEmbedded);
    }
    const bool hadThread = ending.joinable();
    JoinOwnThread(std::move(ending));
    if (hadThread)
        if (juce::MessageManager* framework = Framework())
            framework->setCurrentThreadAsMessageThread();
}

bool PluginMessageThread::IsOwnThreadAllowed()
{
    const std::lock_guard<std::mutex> lock(State().mMutex);
    return State().mAllowed;
}

void PluginMessageThread::AddUser()
{
    Shared& s = State();
    const std::lock_guard<std::mutex> lock(s.mMutex);
    ++s.mUsers;
    if (s.mAllowed && s.mMode.load() == Mode::kEmbedded && s.mLoops.empty() && !s.mSwitching)
        StartOwnLocked(s);
}

void PluginMessageThread::RemoveUser()
{
    Shared& s = State();
    std::thread ending;
    {
        const std::lock_guard<std::mutex> lock(s.mMutex);
        if (--s.mUsers > 0)
            return;
        s.mUsers = 0;
        ending = TakeOwnThreadLocked(s);
        s.mMode.store(Mode::kEmbedded);
    }
    JoinOwnThread(std::move(ending));
    // The framework ends after the last instance, on what is then its thread.
    if (juce::MessageManager* framework = Framework())
        framework->setCurrentThreadAsMessageThread();
}

void PluginMessageThread::AttachHostLoop(const void* key)
{
    Shared& s = State();
    const std::lock_guard<std::mutex> lock(s.mMutex);
    if (std::find(s.mLoops.begin(), s.mLoops.end(), key) == s.mLoops.end())
        s.mLoops.push_back(key);
}

void PluginMessageThread::DetachHostLoop(const void* key)
{
    Shared& s = State();
    const std::lock_guard<std::mutex> lock(s.mMutex);
    const auto it = std::find(s.mLoops.begin(), s.mLoops.end(), key);
    if (it == s.mLoops.end())
        return;
    s.mLoops.erase(it);
    if (!s.mLoops.empty() || s.mMode.load() != Mode::kHost)
        return;
    // The own thread takes the role once the host thread's current dispatch
    // or call has ended.
    if (s.mAllowed && s.mUsers > 0) {
        StartOwnLocked(s);
        NV_LOG("init", kLogNotice, "the host's run loop is gone");
    } else {
        s.mMode.store(Mode::kEmbedded);
    }
}

void PluginMessageThread::OnHostTick(const void* key)
{
    juce::MessageManager* framework = Framework();
    if (!framework || HoldsFrameworkLock())
        return;
    Shared& s = State();
    std::thread ending;
    bool switching = false;
    bool handOver = false;
    {
        const std::lock_guard<std::mutex> lock(s.mMutex);
        if (s.mSwitching || std::find(s.mLoops.begin(), s.mLoops.end(), key) == s.mLoops.end())
            return;
        const Mode mode = s.mMode.load();
        const std::thread::id self = std::this_thread::get_id();
        if (mode == Mode::kHost && s.mHostThread == self) {
            ++s.mHostTicks;
            s.mLastHostTick = std::chrono::steady_clock::now();
        }
        if (mode == Mode::kHost && s.mHostThread != self) {
            // Another host thread serves the loop now and then; it takes the
            // role once the role's thread has stopped ticking between two of
            // its ticks, and for a while. Not from inside one of this library's calls.
            if (tTokenDepth > 0)
                return;
            if (s.mCandidate != self || s.mCandidateSeen != s.mHostTicks) {
                s.mCandidate = self;
                s.mCandidateSeen = s.mHostTicks;
                return;
            }
            if (std::chrono::steady_clock::now() - s.mLastHostTick < kSilenceBeforeHandOver)
                return;
            handOver = true;
        }
        if (mode == Mode::kOwnThread) {
            // Inside one of this library's calls on this thread, while the
            // own thread waits to take the role: no switch from here.
            if (tTokenDepth > 0)
                return;
            ending = TakeOwnThreadLocked(s);
            s.mSwitching = switching = true;
        }
    }
    if (handOver) {
        // The role's thread dispatches now: it still serves, the next tick looks again.
        std::unique_lock<std::mutex> token(Token(), std::try_to_lock);
        if (!token.owns_lock())
            return;
        {
            const std::lock_guard<std::mutex> lock(s.mMutex);
            if (s.mMode.load() != Mode::kHost || s.mCandidate != std::this_thread::get_id() ||
                std::find(s.mLoops.begin(), s.mLoops.end(), key) == s.mLoops.end())
                return;
        }
        HandOverToThisThread(*framework);
    }
    if (switching) {
        JoinOwnThread(std::move(ending));
        // The token before the state, as everywhere: the thread that held it has ended.
        const std::lock_guard<std::mutex> token(Token());
        const std::lock_guard<std::mutex> lock(s.mMutex);
        s.mSwitching = false;
        const bool stillAttached = std::find(s.mLoops.begin(), s.mLoops.end(), key) != s.mLoops.end();
        if (s.mUsers == 0) {
            s.mMode.store(Mode::kEmbedded);
        } else if (!stillAttached && s.mLoops.empty()) {
            // The loop went while the own thread ended: it takes the role back.
            if (s.mAllowed)
                StartOwnLocked(s);
            else
                s.mMode.store(Mode::kEmbedded);
            return;
        } else {
            framework->setCurrentThreadAsMessageThread();
            s.mHostThread = std::this_thread::get_id();
            s.mHostTicks = 0;
            s.mLastHostTick = std::chrono::steady_clock::now();
            s.mCandidate = {};
            s.mMode.store(Mode::kHost);
            NV_LOG("init", kLogNotice, "deferred messages run on the host's run loop");
        }
    }
    const Mode now = s.mMode.load();
    if (now == Mode::kHost || (now == Mode::kEmbedded && framework->isThisTheMessageThread()))
        DispatchAsHost();
    HostCalls::Drain();
}

void PluginMessageThread::DispatchPending()
{
    juce::MessageManager* framework = Framework();
    if (!framework || !framework->isThisTheMessageThread() || State().mMode.load() == Mode::kOwnThread)
        return;
    DispatchAsHost();
    HostCalls::Drain();
}

void PluginMessageThread::AddHandOverWatch(HandOverWatch* watch)
{
    Watches& watches = HandOverWatches();
    const std::lock_guard<std::mutex> lock(watches.mMutex);
    if (watch && std::find(watches.mList.begin(), watches.mList.end(), watch) == watches.mList.end())
        watches.mList.push_back(watch);
}

void PluginMessageThread::RemoveHandOverWatch(HandOverWatch* watch)
{
    Watches& watches = HandOverWatches();
    const std::lock_guard<std::mutex> lock(watches.mMutex);
    watches.mList.erase(std::remove(watches.mList.begin(), watches.mList.end(), watch), watches.mList.end());
}

PluginMessageThread::Mode PluginMessageThread::GetMode()
{
    return State().mMode.load();
}

bool PluginMessageThread::RunsOnOwnThread()
{
    return State().mMode.load() == Mode::kOwnThread && tTokenDepth == 0;
}

bool PluginMessageThread::IsOwnThreadRunning()
{
    const std::lock_guard<std::mutex> lock(State().mMutex);
    return State().mThread.joinable();
}

// ---------------------------------------------------------------------------
namespace {

struct QueuedCall {
    const void* mOwner;
    HostCalls::Call mCall;
    // A message to the peer: it may still take the in-process way.
    Steinberg::IPtr<Steinberg::Vst::IMessage> mMessage = nullptr;
};

struct HostCallState {
    std::mutex mMutex; // the queue and the peers
    std::deque<QueuedCall> mQueue;
    std::vector<const Steinberg::Vst::IConnectionPoint*> mOwnPeers;
    std::atomic<std::thread::id> mUiThread{};
    std::atomic<bool> mUiThreadKnown{false};
    std::atomic<bool> mWakePosted{false};
};

HostCallState& Calls()
{
    static HostCallState* state = new HostCallState;
    return *state;
}

// One drain makes calls for this long at most, then leaves the rest, in
// order, for the next one: a preset load queues thousands of messages to the
// peer, and the host call they are made in (without a run loop, the host's
// getState or its poll of a value) must return in a moment.
constexpr auto kDrainBudget = std::chrono::milliseconds(40);

// This thread makes queued calls now: the calls it queues meanwhile wait for
// the loop that runs.
thread_local bool tDraining = false;

void RunGuarded(const HostCalls::Call& call)
{
    try {
        call();
    } catch (...) {
        NV_LOG("message", kLogError, "a call into the host failed");
    }
}

} // namespace

void HostCalls::MarkUiThread()
{
    HostCallState& c = Calls();
    c.mUiThread.store(std::this_thread::get_id());
    c.mUiThreadKnown.store(true);
}

bool HostCalls::IsOnUiThread()
{
    const HostCallState& c = Calls();
    if (c.mUiThreadKnown.load())
        return c.mUiThread.load() == std::this_thread::get_id();
    juce::MessageManager* framework = Framework();
    if (!framework)
        return true;
    return State().mMode.load() == Mode::kEmbedded && framework->isThisTheMessageThread();
}

bool HostCalls::CanCallNow()
{
    if (tDraining || IsHolding() || !IsOnUiThread())
        return false;
    HostCallState& c = Calls();
    const std::lock_guard<std::mutex> lock(c.mMutex);
    return c.mQueue.empty();
}

bool HostCalls::IsHolding()
{
    return tTokenDepth > 0 || tLockDepth > 0;
}

void HostCalls::Run(const void* owner, Call call)
{
    RunOrQueue(owner, std::move(call), nullptr);
}

void HostCalls::RunOrQueue(const void* owner, Call call, Steinberg::Vst::IMessage* message)
{
    if (!call)
        return;
    HostCallState& c = Calls();
    const bool now = !tDraining && !IsHolding() && IsOnUiThread();
    {
        const std::lock_guard<std::mutex> lock(c.mMutex);
        if (!now || !c.mQueue.empty()) {
            c.mQueue.push_back({owner, std::move(call), message});
            call = nullptr;
        }
    }
    if (call)
        RunGuarded(call);
    else if (now)
        Drain();
    else if (!c.mWakePosted.exchange(true))
        // A host that runs the framework's queue on its UI thread (embedding
        // programs) makes the calls with its next turn.
        juce::MessageManager::callAsync([] { HostCalls::Drain(); });
}

void HostCalls::Drain()
{
    DrainQueue(false);
}

void HostCalls::MakeQueuedCallsNow()
{
    DrainQueue(true);
}

void HostCalls::DrainQueue(bool everyQueuedCall)
{
    if (tDraining || IsHolding() || !IsOnUiThread())
        return;
    HostCallState& c = Calls();
    c.mWakePosted.store(false);
    tDraining = true;
    const auto end = std::chrono::steady_clock::now() + kDrainBudget;
    // The calls queued before this drain that it makes whatever the time;
    // those they queue in turn keep to the budget.
    size_t owed = 0;
    if (everyQueuedCall) {
        const std::lock_guard<std::mutex> lock(c.mMutex);
        owed = c.mQueue.size();
    }
    bool left = false;
    for (;;) {
        Call call;
        {
            const std::lock_guard<std::mutex> lock(c.mMutex);
            if (c.mQueue.empty())
                break;
            // The clock is read between two calls only: one call is never cut.
            if (owed == 0 && std::chrono::steady_clock::now() >= end) {
                left = true;
                break;
            }
            call = std::move(c.mQueue.front().mCall);
            c.mQueue.pop_front();
        }
        if (owed > 0)
            --owed;
        RunGuarded(call);
    }
    tDraining = false;
    // A host that runs the framework's queue on its UI thread (embedding
    // programs) makes the rest with its next turn; the others with their next
    // tick or UI-thread call.
    if (left && !c.mWakePosted.exchange(true))
        juce::MessageManager::callAsync([] { HostCalls::Drain(); });
}

void HostCalls::Forget(const void* owner)
{
    HostCallState& c = Calls();
    std::deque<QueuedCall> dropped;
    {
        const std::lock_guard<std::mutex> lock(c.mMutex);
        for (auto it = c.mQueue.begin(); it != c.mQueue.end();) {
            if (it->mOwner == owner) {
                dropped.push_back(std::move(*it));
                it = c.mQueue.erase(it);
            } else {
                ++it;
            }
        }
    }
    // The dropped calls release what they hold outside the lock.
}

size_t HostCalls::GetPendingCount()
{
    HostCallState& c = Calls();
    const std::lock_guard<std::mutex> lock(c.mMutex);
    return c.mQueue.size();
}

void HostCalls::AddOwnPeer(const Steinberg::Vst::IConnectionPoint* peer)
{
    HostCallState& c = Calls();
    const std::lock_guard<std::mutex> lock(c.mMutex);
    c.mOwnPeers.push_back(peer);
}

void HostCalls::RemoveOwnPeer(const Steinberg::Vst::IConnectionPoint* peer)
{
    HostCallState& c = Calls();
    const std::lock_guard<std::mutex> lock(c.mMutex);
    const auto it = std::find(c.mOwnPeers.begin(), c.mOwnPeers.end(), peer);
    if (it != c.mOwnPeers.end())
        c.mOwnPeers.erase(it);
}

bool HostCalls::IsOwnPeer(const Steinberg::Vst::IConnectionPoint* peer)
{
    HostCallState& c = Calls();
    const std::lock_guard<std::mutex> lock(c.mMutex);
    return std::find(c.mOwnPeers.begin(), c.mOwnPeers.end(), peer) != c.mOwnPeers.end();
}

Steinberg::tresult HostCalls::Notify(const void* owner, Steinberg::Vst::IConnectionPoint* peer,
                                     Steinberg::Vst::IMessage* message, Steinberg::Vst::IConnectionPoint* inProcess)
{
    if (!peer || !message)
        return Steinberg::kResultFalse;
    if (inProcess && IsOnMessageThread()) {
        // The owner's messages queued for the host's relay go first, in their order.
        std::vector<Steinberg::IPtr<Steinberg::Vst::IMessage>> earlier;
        {
            HostCallState& c = Calls();
            const std::lock_guard<std::mutex> lock(c.mMutex);
            for (auto it = c.mQueue.begin(); it != c.mQueue.end();) {
                if (it->mOwner == owner && it->mMessage) {
                    earlier.push_back(it->mMessage);
                    it = c.mQueue.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (const auto& queued : earlier)
            if (inProcess->notify(queued) != Steinberg::kResultOk)
                NV_LOG("message", kLogError,
                       "the peer refused a message: ", queued->getMessageID() ? queued->getMessageID() : "");
        return inProcess->notify(message);
    }
    if (IsOwnPeer(peer) || CanCallNow())
        return peer->notify(message);
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> to(peer);
    Steinberg::IPtr<Steinberg::Vst::IMessage> what(message);
    RunOrQueue(
        owner,
        [to, what] {
            if (to->notify(what) != Steinberg::kResultOk)
                NV_LOG("message", kLogError,
                       "the host refused a message to the peer: ", what->getMessageID() ? what->getMessageID() : "");
        },
        message);
    return Steinberg::kResultOk;
}

} // namespace Norvane::WrapperLib
