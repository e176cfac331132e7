#pragma once
// Hands the memory that a load has freed back to the system.
//
// Reading content files, presets and states and building engines leaves much
// freed memory behind (parse trees, temporary copies, the engine a slot held
// before, the host's own copies of the state). The allocator keeps it
// resident for later use; a host with one instance never asks for it again.
// Releasing walks the allocator's free lists (a few milliseconds) and must
// never run on the audio thread.
namespace Norvane::WrapperLib {

// Releases at once, on the calling thread.
void ReleaseFreedMemory();
// Asks for releases at the next calls of ReleaseFreedMemoryIfAsked, so that
// what the caller, its host and the load's threads free after a load goes
// too. Any thread.
void ReleaseFreedMemorySoon();
// Releases while a request is recent; on the message thread (the processor's
// drain timer, every 20 ms while it has work).
void ReleaseFreedMemoryIfAsked();
// Releases of a recent request are still to come.
bool IsFreedMemoryReleasePending();
// Releases made since the process started (tests).
unsigned long GetFreedMemoryReleaseCount();

} // namespace Norvane::WrapperLib
