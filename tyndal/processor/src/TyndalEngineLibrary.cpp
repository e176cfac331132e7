/*
 * Shares one loaded engine library among all engines of the process. Acquiring loads and binds it
 * on demand and raises a count; releasing deletes the engine, lowers the count and unloads at
 * zero. Each successful acquire therefore needs exactly one release.
 */
#include "TyndalEngineLibrary.h"

#include "DynamicLibrary.h"
#include "Resources.h"
#include "platform/Platform.h"

#include <mutex>

namespace Norvane::Tyndal {

namespace {

struct LibraryState {
    std::mutex mutex;
    DynamicLibrary library;
    CTyndalFactoryFn factory = nullptr;
    CTyndalDeleteFn destroy = nullptr;
    EngineBlockEntries entries;
    int count = 0;
};

LibraryState& State()
{
    // Built on first use, and the language makes that first construction thread-safe.
    static LibraryState state;
    return state;
}

} // namespace

CTyndal* AcquireEngine(EngineBlockEntries* entries)
{
    LibraryState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Later engines find the library loaded and skip the search. A failed search or load leaves
    // the count untouched.
    if (!s.library.IsLoaded()) {
        const std::string file = Platform::LibraryFileName(kEngineLibraryName);
        std::string folder;
        if (!Resources::GetInstance().FindLibraryFile(file, folder) || !s.library.Load(folder + file))
            return nullptr;
    }
    if (!s.factory)
        s.factory = reinterpret_cast<CTyndalFactoryFn>(s.library.GetSymbol("CTyndalFactory"));
    if (!s.destroy)
        s.destroy = reinterpret_cast<CTyndalDeleteFn>(s.library.GetSymbol("CTyndalDelete"));
    if (!s.entries.beginBlock) {
        s.entries.beginBlock = reinterpret_cast<CTyndalBeginBlockFn>(s.library.GetSymbol("CTyndalBeginBlock"));
        s.entries.isResting = reinterpret_cast<CTyndalIsRestingFn>(s.library.GetSymbol("CTyndalIsResting"));
        s.entries.skipBlock = reinterpret_cast<CTyndalSkipBlockFn>(s.library.GetSymbol("CTyndalSkipBlock"));
        // Resting needs both halves.
        if (!s.entries.isResting || !s.entries.skipBlock) {
            s.entries.isResting = nullptr;
            s.entries.skipBlock = nullptr;
        }
    }
    CTyndal* engine = s.factory && s.destroy ? s.factory(kTyndalInterfaceVersion) : nullptr;
    if (!engine) {
        // Nothing holds the library: it goes again.
        if (s.count == 0) {
            s.factory = nullptr;
            s.destroy = nullptr;
            s.entries = {};
            s.library.Unload();
        }
        return nullptr;
    }
    ++s.count;
    // Filled only on success; after a failure the caller's struct is unchanged.
    if (entries)
        *entries = s.entries;
    return engine;
}

void ReleaseEngine(CTyndal* engine)
{
    if (!engine)
        return;
    LibraryState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The engine goes before the library can be unloaded, because its deletion runs code inside
    // that library.
    if (s.destroy)
        s.destroy(engine);
    if (--s.count <= 0) {
        s.count = 0;
        s.factory = nullptr;
        s.destroy = nullptr;
        s.entries = {};
        s.library.Unload();
    }
}

int EngineInstanceCount()
{
    LibraryState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.count;
}

bool EngineLibraryLoaded()
{
    LibraryState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.library.IsLoaded();
}

} // namespace Norvane::Tyndal
