// The library's exports: each function under the static member of CTyndal and
// under its plain name, and the engine counter.
#include "CTyndal.h"
#include "CTyndalWorker.h"
#include "TyndalFactoryBank.h"

#include <atomic>
#include <dlfcn.h>
#include <mutex>
#include <new>
#include <string>

using Tyndal::CTyndalWorker;
using Tyndal::TyndalOverallBlock;

int CTyndal::CTyndalRefCount = 0;

namespace {
// Engines may be made and deleted from more than one host thread.
void CountEngine(int delta)
{
    std::atomic_ref<int>(CTyndal::CTyndalRefCount).fetch_add(delta);
}

// The factory bank ships beside this library; the worker installs it from there.
void NameFactoryBankSource()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&NameFactoryBankSource), &info) == 0 || info.dli_fname == nullptr)
            return;
        const std::string file = info.dli_fname;
        const size_t slash = file.find_last_of('/');
        if (slash != std::string::npos)
            Tyndal::SetFactoryBankSource(file.substr(0, slash));
    });
}
} // namespace

CTyndal* CTyndal::CTyndalFactory(int interfaceVersion)
{
    if (interfaceVersion != kTyndalInterfaceVersion)
        return nullptr;
    NameFactoryBankSource();
    TyndalOverallBlock* overall = new (std::nothrow) TyndalOverallBlock();
    if (overall == nullptr)
        return nullptr;
    CountEngine(1);
    CTyndalWorker* engine = new (std::nothrow) CTyndalWorker(overall);
    if (engine == nullptr) {
        CountEngine(-1);
        delete overall;
        return nullptr;
    }
    return engine;
}

void CTyndal::CTyndalDelete(CTyndal* engine)
{
    CTyndalWorker* worker = dynamic_cast<CTyndalWorker*>(engine);
    if (worker == nullptr)
        return;
    TyndalOverallBlock* overall = worker->overallBlock();
    worker->Detach();
    delete worker;
    delete overall;
    CountEngine(-1);
}

const char* CTyndal::CTyndalBuildId()
{
    return "Build 28 Oct 27 2016 10:33:24";
}

void CTyndal::CTyndalInitialize() {}

void CTyndal::CTyndalFinalize() {}

extern "C" {

CTyndal* CTyndalFactory(int interfaceVersion)
{
    return CTyndal::CTyndalFactory(interfaceVersion);
}

void CTyndalDelete(CTyndal* engine)
{
    CTyndal::CTyndalDelete(engine);
}

const char* CTyndalBuildId()
{
    return CTyndal::CTyndalBuildId();
}

void CTyndalInitialize()
{
    CTyndal::CTyndalInitialize();
}

void CTyndalFinalize()
{
    CTyndal::CTyndalFinalize();
}

// The block exports run on the audio thread for every block, resting ones
// included: every engine comes from CTyndalFactory, which makes nothing but
// workers, so they take it as one without a run-time type search.
void CTyndalBeginBlock(CTyndal* engine, int offline)
{
    if (engine)
        static_cast<CTyndalWorker*>(engine)->BeginBlock(offline != 0);
}

int CTyndalIsResting(CTyndal* engine)
{
    return engine && static_cast<const CTyndalWorker*>(engine)->Resting() ? 1 : 0;
}

void CTyndalSkipBlock(CTyndal* engine, int frames, int offline)
{
    if (engine)
        static_cast<CTyndalWorker*>(engine)->SkipBlock(frames, offline != 0);
}
}
