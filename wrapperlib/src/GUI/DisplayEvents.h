#pragma once
// The framework's window input waiting in the X library's own queue.
//
// The framework reads its display connection when the connection's socket
// has data. Any other exchange with the server on that connection (the
// OpenGL thread's buffer swaps, a pointer query in a timer) reads the events
// that arrived meanwhile into the X library's queue as well, and the socket
// is then empty: nothing would wake the framework for those events until the
// next one arrives, and a click could wait for the next move of the mouse.
// Whoever runs the message thread's dispatch calls this after each round.

namespace Norvane::WrapperLib {

// Hands the events already queued for the framework's display (if it has one)
// to the framework's input handling; true when there were any. On the message
// thread only. Reads nothing from the socket when the queue is empty.
bool DispatchQueuedDisplayEvents();

} // namespace Norvane::WrapperLib
