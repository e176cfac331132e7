// The one background thread of the process that runs the engines' storage
// steps. Engines join and leave it through a ring of 8 entries, so that its
// list of engines is touched by the thread alone. It runs while at least one
// engine exists.
#pragma once

namespace Tyndal {

class CTyndalWorker;

namespace TyndalWorkerThread {

// Counts an engine in; the first one starts the thread. Not the audio thread.
void EngineCreated();
// Counts an engine out; the last one stops the thread and waits for its end.
void EngineDestroyed();
// Queues an engine for attaching or, with `detach`, for leaving. Waits in 1 ms
// sleeps while the ring is full. Pushes from different threads are serialised.
void Push(CTyndalWorker* engine, bool detach);
// True from the start request until the worker loop has ended.
bool Running();
// Engines alive in the process.
int LiveEngines();

// Tests: while held, the worker leaves the ring alone.
void HoldRingForTest(bool hold);
// Tests: the number of threads started so far.
int StartsForTest();

} // namespace TyndalWorkerThread
} // namespace Tyndal
