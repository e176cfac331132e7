#pragma once
// The process-wide holder of the workstation's engine library: found by its
// content name "CTyndalWin64.dll" among the product's own folders (beside the
// processor library in the bundle; never a folder the product writes to),
// loaded once, its plain entry points bound once, and freed with the last
// instance that holds an engine. The handle, the entry points and the count
// are guarded by one mutex; it is taken only on construction and destruction
// of processors, never on the audio path.
#include "CTyndal.h"

#include <string>

namespace Norvane::Tyndal {

inline constexpr const char* kEngineLibraryName = "CTyndalWin64.dll";

// The library's optional block entry points; each is null when this build of
// the library has none.
struct EngineBlockEntries {
    CTyndalBeginBlockFn beginBlock = nullptr;
    CTyndalIsRestingFn isResting = nullptr;
    CTyndalSkipBlockFn skipBlock = nullptr;
};

// A new engine from the library (loading and binding it when needed), counted
// in; null when the library cannot be found, loaded or bound, or refuses.
// `entries` receives the library's block entry points; they stay valid while
// the engine lives.
CTyndal* AcquireEngine(EngineBlockEntries* entries = nullptr);
// Deletes an engine made by AcquireEngine and counts it out; the last one
// frees the library. Null is ignored.
void ReleaseEngine(CTyndal* engine);
// Engines alive from this holder, and whether the library is loaded now (tests).
int EngineInstanceCount();
bool EngineLibraryLoaded();

} // namespace Norvane::Tyndal
