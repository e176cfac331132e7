/*
 * Loads one plug-in library at a time and owns both the library handle and the factory taken from
 * it. Load resolves the path, opens the library, runs its optional entry function and asks for the
 * factory; Unload undoes this in reverse order. The members are set only once every step has
 * succeeded, so a failed Load leaves the object empty.
 */
#include "PluginModule.h"

#include "CLog.h"
#include "PathTools.h"
#include "platform/Platform.h"

#include <cstring>

namespace Norvane::Vst3Host {

using namespace Steinberg;

PluginModule::~PluginModule()
{
    Unload();
}

bool PluginModule::Load(const std::string& path, std::string& errorText)
{
    // The previous module goes first, so it is gone even when the new path turns out to be
    // unusable.
    Unload();
    std::string module;
    if (!ResolvePluginModulePath(path, module, errorText))
        return false;
    std::string why;
    void* library = Norvane::Platform::OpenLibrary(module, &why);
    if (!library) {
        errorText = "cannot open " + module + ": " + why;
        return false;
    }
    using Entry = bool (*)(void*);
    using GetFactory = IPluginFactory* (*)();
    // A library without ModuleEntry is accepted. When the entry itself fails, ModuleExit is not
    // called, only the library closed.
    if (auto entry = reinterpret_cast<Entry>(Norvane::Platform::FindSymbol(library, "ModuleEntry", nullptr));
        entry && !entry(library)) {
        errorText = "ModuleEntry of " + module + " failed";
        Norvane::Platform::CloseLibrary(library);
        return false;
    }
    auto get = reinterpret_cast<GetFactory>(Norvane::Platform::FindSymbol(library, "GetPluginFactory", &why));
    IPluginFactory* factory = get ? get() : nullptr;
    if (!factory) {
        errorText = "no plug-in factory in " + module + (get ? std::string() : ": " + why);
        // The entry has succeeded or was absent by now, so its counterpart runs before the library
        // is closed.
        if (auto exit = reinterpret_cast<bool (*)()>(Norvane::Platform::FindSymbol(library, "ModuleExit", nullptr)))
            exit();
        Norvane::Platform::CloseLibrary(library);
        return false;
    }
    mLibrary = library;
    mFactory = factory;
    mModulePath = module;
    return true;
}

void PluginModule::Unload()
{
    if (!mLibrary)
        return;
    // The factory's code lives in the library, so it must be released before the module exit and
    // the close.
    if (mFactory)
        mFactory->release();
    mFactory = nullptr;
    if (auto exit = reinterpret_cast<bool (*)()>(Norvane::Platform::FindSymbol(mLibrary, "ModuleExit", nullptr)))
        exit();
    Norvane::Platform::CloseLibrary(mLibrary);
    mLibrary = nullptr;
    mModulePath.clear();
}

int32 PluginModule::FindClass(const char* category, PClassInfo& info) const
{
    if (!mFactory)
        return -1;
    const int32 count = mFactory->countClasses();
    for (int32 i = 0; i < count; ++i) {
        // Classes whose information cannot be read are skipped, and info is written only on a
        // match.
        PClassInfo candidate{};
        if (mFactory->getClassInfo(i, &candidate) == kResultOk &&
            std::strncmp(candidate.category, category, PClassInfo::kCategorySize) == 0) {
            info = candidate;
            return i;
        }
    }
    return -1;
}

bool RunPluginValidator(const std::string& modulePath)
{
    NV_LOG_LOC("fakehost", kLogNotice, "plug-in validator not available in this build; ", modulePath,
               " is not validated");
    return true;
}

} // namespace Norvane::Vst3Host
