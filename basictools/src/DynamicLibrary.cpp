#include "DynamicLibrary.h"

#include "platform/Platform.h"

namespace Norvane {

bool DynamicLibrary::Load(const std::string& path)
{
    mFlag = false;
    const std::string native = Platform::ToNativeSeparators(path);
    // A relative path with a folder would be resolved against the working
    // folder, which anyone may choose: only full paths and bare system names
    // (searched in the system's library folders) are loaded.
    if (native.find('/') != std::string::npos && native.front() != '/') {
        mErrorText = "a relative library path is not loaded: " + path;
        return false;
    }
    std::string error;
    void* handle = Platform::OpenLibrary(native, &error);
    if (!handle) {
        mErrorText = error;
        return false;
    }
    if (mHandle)
        Platform::CloseLibrary(mHandle);
    mHandle = handle;
    return true;
}

void DynamicLibrary::Unload()
{
    if (mHandle)
        Platform::CloseLibrary(mHandle);
    mHandle = nullptr;
    mErrorText.clear();
}

void* DynamicLibrary::GetSymbol(const char* name)
{
    std::string error;
    void* symbol = Platform::FindSymbol(mHandle, name, &error);
    if (!symbol)
        mErrorText = error;
    return symbol;
}

} // namespace Norvane
