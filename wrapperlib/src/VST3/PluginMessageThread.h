#pragma once
// Who runs the plug-in's deferred work, and which code may assume it runs on
// the message thread. This is the one place that decides it.
//
// The plug-in carries its own copy of the interface framework inside someone
// else's process. That copy's message queue (posted messages, timers, the
// processor's 20 ms drain, the preset loader, database progress, changes
// posted from other threads) is dispatched by exactly one thread at a time,
// "the message thread":
// - a host UI thread, while a host run loop drives it (the host context's or
//   an open editor's IRunLoop, the VST2 host's editor idle calls);
// - otherwise the library's own message thread: one per loaded plug-in
//   library, shared by all its instances, started with the first instance
//   and joined after the last;
// - in programs that embed the library's classes directly (its tests), the
//   thread that created the framework, which runs the dispatch loop itself.
// The role changes hands only between two dispatches: whoever holds it holds
// the dispatch token (see IsOnMessageThread), so no message runs twice, none
// is lost and no two threads ever run deferred work at once.
//
// What may assume the message thread:
// - everything the controller owns (parameter objects and tables, preset
//   manager, browser, view, preferences), the processor's value stores, its
//   slots and its process-data manager outside the audio thread, and every
//   message, timer and asynchronous call of this library;
// - each VST3 (and VST2 adapter) entry point of the controller, its view and
//   the processor, except the audio thread's (process, setProcessing and the
//   VST2 process and event calls). Each of these starts with a
//   MessageThreadGuard: on the message thread it costs nothing; on any other
//   thread it takes the dispatch token between two dispatches and runs as the
//   message thread until the call returns (in embedding programs, which use
//   no token, it takes the framework's lock, juce::MessageManager::Lock,
//   instead). The call is thus served synchronously on the host's calling
//   thread, and what it posts runs on whichever thread is the message thread
//   afterwards.
// Everything else (worker threads, the logger, the audio thread) never
// touches those objects directly: it posts (juce::MessageManager::callAsync,
// BaseController::PostParameterChange) or goes through the lock-free rings.
// The audio thread never takes the lock.
//
// Deadlock rules: the message thread never waits for a host thread; a host
// thread holding the lock never waits for the message thread to stop; the
// role changes hands only on a host thread that holds neither.
//
// Calls into the host and the peer. The host calls the plug-in's UI-side
// entry points (initialize, the parameter and state calls, the view) on one
// thread, its UI thread. Every call the plug-in makes into the host or into
// a connection point the host gives it (IComponentHandler's restartComponent,
// performEdit, beginEdit and endEdit, IConnectionPoint::notify, the plug
// frame's resizeView) runs on that thread and never while this thread holds
// the dispatch token or the framework's lock: a host takes its own locks in
// those calls (a DAW's process lock among them) while its audio thread may
// call the plug-in. Such calls go through HostCalls: made at once on the UI
// thread outside every guard, otherwise queued in order and made when the
// outermost guard of a UI-thread entry point ends, on a tick of the host's run
// loop, or on the host's next UI-thread query. The message thread (the
// library's own one included) and workers only queue them; the audio thread
// makes none. A message between this library's own controller and processor,
// connected without a host object in between, is no host call: it is
// delivered at once. Nor is one between the two sides of one instance that
// the host connected through its own relays, once they share their link
// (ControllerLink.h): on the message thread it goes to the other side at
// once, so that nothing a load needs waits for the host's UI thread.
//
// The parameter queries a host may make from any thread, its audio thread
// among them (getParameterCount, getParameterInfo, getParamNormalized,
// getParamStringByValue, normalizedParamToPlain, plainParamToNormalized),
// take no guard and no lock: they read a parameter list published atomically.
//
// The framework's own idea of its message thread (juce::MessageManager's)
// changes only when the role changes hands, never for one call: a host
// thread that calls an entry point while another thread is the message
// thread runs it with the token alone, so the framework's other threads
// (OpenGL rendering) read one stable message thread while a view is shown.
// The role changes hands between the library's own thread and the host's run
// loop, and between two host threads when the loop's ticks move from one to
// the other (a host, or the AAX shell, that served the loop from a thread of
// its own and then serves it from its main thread): a thread that ticks twice
// while the thread holding the role did not tick, silent for 100 ms, takes
// it over, since that one no longer serves. The views' renderers stop for that hand-over
// (HandOverWatch) and start again after it.
#include <juce_events/juce_events.h>

#include <pluginterfaces/vst/ivstmessage.h>

#include <functional>
#include <memory>
#include <optional>

namespace Norvane::WrapperLib {

// True on the thread that runs this library's deferred work now, or on a
// thread that holds the framework's lock.
bool IsOnMessageThread();

// Taken at the top of every host entry point that the message thread may
// also run (see above). Nested guards on one thread cost nothing.
class MessageThreadGuard {
  public:
    MessageThreadGuard();
    ~MessageThreadGuard();
    MessageThreadGuard(const MessageThreadGuard&) = delete;
    MessageThreadGuard& operator=(const MessageThreadGuard&) = delete;

  private:
    bool mHoldsToken = false;
    bool mCountsLock = false;
    std::unique_ptr<juce::MessageManager::Lock> mLock;
};

// One plug-in instance's part of the framework and of the message thread:
// the controller and the processor each hold one as their first member.
class MessageThreadUser {
  public:
    MessageThreadUser();
    ~MessageThreadUser();
    MessageThreadUser(const MessageThreadUser&) = delete;
    MessageThreadUser& operator=(const MessageThreadUser&) = delete;

    // Called first in the owner's destructor: the members destroyed after
    // it (timers, listeners, engines) go while the message thread is held.
    void HoldForDestruction();

  private:
    juce::ScopedJuceInitialiser_GUI mFramework;
    std::optional<MessageThreadGuard> mDestruction;
};

// Calls into the host or the peer, in the order they were made (see above).
class HostCalls {
  public:
    using Call = std::function<void()>;

    // The calling thread is the host's UI thread (the host initialises the
    // plug-in's parts and its view there).
    static void MarkUiThread();
    // On the host's UI thread; in embedding programs that never said, on the
    // framework's thread (on any thread while there is no framework).
    static bool IsOnUiThread();
    // A call made now would keep the rules and the order: the UI thread,
    // outside every guard, nothing queued.
    static bool CanCallNow();
    // This thread holds the dispatch token or the framework's lock.
    static bool IsHolding();
    // Makes the call now when this is the UI thread outside every guard and
    // nothing queued before it waits; queues it otherwise. The owner names
    // the object the call is made for (Forget drops its calls).
    static void Run(const void* owner, Call call);
    // Makes the queued calls, when this is the UI thread outside every guard
    // (nothing otherwise). Calls queued meanwhile are made too, for at most
    // 40 ms: the rest wait in their order for the next drain (a run-loop
    // tick, the host's next UI-thread call or a posted drain), so the host
    // call that drains returns in a moment even after a large load.
    static void Drain();
    // Makes every call queued so far, however long they take, when this is
    // the UI thread outside every guard (nothing otherwise); what they queue
    // in turn is made as by Drain. The host calls that replace the plug-in's
    // state call it first: the messages its controller sent before (a preset
    // load queues thousands) reach the processor before the state does, and
    // never after it, where they would be read against the slots' new
    // instruments.
    static void MakeQueuedCallsNow();
    // Drops the queued calls of an owner that ends.
    static void Forget(const void* owner);
    static size_t GetPendingCount();

    // This library's own connection points (controllers and processors): a
    // message between two of them is delivered at once.
    static void AddOwnPeer(const Steinberg::Vst::IConnectionPoint* peer);
    static void RemoveOwnPeer(const Steinberg::Vst::IConnectionPoint* peer);
    static bool IsOwnPeer(const Steinberg::Vst::IConnectionPoint* peer);
    // The message to the peer: at once when the peer is ours (its answer is
    // the result), through Run otherwise (kResultOk once queued; a refusal is
    // logged when it comes). With the other side of the same instance given
    // (inProcess, see ControllerLink.h), on the message thread the message
    // goes to it at once, after the owner's messages still queued for the
    // peer, which take the same way: nothing waits for the host's UI thread.
    static Steinberg::tresult Notify(const void* owner, Steinberg::Vst::IConnectionPoint* peer,
                                     Steinberg::Vst::IMessage* message,
                                     Steinberg::Vst::IConnectionPoint* inProcess = nullptr);

  private:
    static void DrainQueue(bool everyQueuedCall);
    // Run, keeping a message to the peer recognisable while it waits.
    static void RunOrQueue(const void* owner, Call call, Steinberg::Vst::IMessage* message);
};

// The library-wide dispatch of the framework's queue.
class PluginMessageThread {
  public:
    enum class Mode { kEmbedded, kOwnThread, kHost };

    // Told of a hand-over of the role between two host threads, on the thread
    // that takes it, with the dispatch token held: before the framework's
    // idea of its message thread changes (a renderer that reads it stops)
    // and after (it starts again).
    class HandOverWatch {
      public:
        virtual void BeforeHandOver() = 0;
        virtual void AfterHandOver() = 0;

      protected:
        ~HandOverWatch() = default;
    };
    static void AddHandOverWatch(HandOverWatch* watch);
    static void RemoveHandOverWatch(HandOverWatch* watch);

    // The plug-in's entries allow the library's own thread; without it the
    // thread that created the framework keeps the message thread (embedding
    // programs, tests). Turning it off joins the thread and gives the role
    // to the calling thread.
    static void AllowOwnThread(bool allowed);
    static bool IsOwnThreadAllowed();

    // Host run loops, each known by a key of its attachment. While one is
    // attached, the first host tick on the host's thread takes the message
    // thread over; when the last one goes, the own thread takes it back.
    static void AttachHostLoop(const void* key);
    static void DetachHostLoop(const void* key);
    // A host tick: takes the role when needed, then dispatches what waits
    // (a bounded number of messages). Does nothing for an unknown key, on a
    // thread that holds the framework's lock, or while another host thread
    // drives (it takes the role over once that one stops ticking, above).
    static void OnHostTick(const void* key);
    // Dispatches what waits when the calling thread is the message thread.
    static void DispatchPending();

    static Mode GetMode();
    // The library's own thread runs the deferred work, and the calling thread
    // is not inside a call that holds it: that work goes on, and makes no
    // call into the host, whatever the calling thread waits for.
    static bool RunsOnOwnThread();
    static bool IsOwnThreadRunning();
    // Name of the own thread as the system shows it.
    static constexpr const char* kThreadName = "pv-messages";

  private:
    friend class MessageThreadUser;
    static void AddUser();
    static void RemoveUser();
};

} // namespace Norvane::WrapperLib
