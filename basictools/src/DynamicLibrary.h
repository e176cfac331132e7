#pragma once
// Holder of a library loaded at run time. A failed load keeps the system's
// error text so callers can log why.
#include <string>

namespace Norvane {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary() = default; // unloading is explicit: engines may outlive the holder's scope
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // A full path, or a bare name for the system's library folders; a relative
    // path with a folder is refused.
    bool Load(const std::string& path);
    void Unload();
    bool IsLoaded() const { return mHandle != nullptr; }
    void* GetSymbol(const char* name);
    std::string GetErrorText() const { return mErrorText; }

private:
    void* mHandle = nullptr;
    bool mFlag = false;
    std::string mErrorText;
};

} // namespace Norvane
