#include "DynamicLibrary.h"

#include "platform/Platform.h"

namespace Norvane {

bool DynamicLibrary::Load(const std::string& path)
{
    mFlag = false;
    std::string error;
    void* handle = Platform::OpenLibrary(Platform::ToNativeSeparators(path), &error);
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
