#pragma once
// Runs the JUCE message loop on the test's (message) thread for a while. The
// plug-in's JUCE copy is built without modal loops, so it has no
// runDispatchLoopUntil; this takes the same system-queue step that it takes.
#include <juce_events/juce_events.h>

#include <chrono>
#include <thread>

namespace juce {
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace Norvane::Test {

// Dispatches posted messages, timers and window events for the duration.
inline void RunDispatchLoopFor(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do {
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < end);
}

// Dispatches until done() holds or the time is up; the last answer of done().
template <typename Done> bool RunDispatchLoopUntil(Done done, int timeoutMilliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return done();
        RunDispatchLoopFor(2);
    }
    return true;
}

} // namespace Norvane::Test
