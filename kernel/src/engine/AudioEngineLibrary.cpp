/*
 * Loads the engine library and turns typed calls into message blocks for its single entry
 * function. Load must bind that entry first; without it, sends answer kVleNoEngine. Global
 * messages fill a block on the stack, while an AudioEngineInstance refills one member block and
 * adds its own handle, and both paths end in AudioEngineLibrary::Send. CreateInstance links the
 * two: the handle the engine writes into the block becomes the new instance's handle.
 */
#include "AudioEngineLibrary.h"

#include "CLog.h"
#include "Resources.h"
#include "platform/Platform.h"

#include <iostream>

namespace Norvane {

// Instances are not tracked here, so the holder's end does not destroy them in the engine; Destroy
// has to run on each of them while the entry is still bound.
AudioEngineLibrary::~AudioEngineLibrary()
{
    Unload();
}

bool AudioEngineLibrary::Load(const std::string& contentName, bool printLoadFailure)
{
    // Unloading first means that a failed load leaves the holder without an entry, not bound to
    // the previous library.
    Unload();
    const std::string relative = Platform::LibraryFileName(Platform::ToNativeSeparators(contentName));
    std::string folder;
    mPath.clear();
    if (Resources::GetInstance().FindLibraryFile(relative, folder))
        mPath = folder + relative;
    // An empty path means the search failed, and the short circuit then skips the loader. A path
    // that was found but did not load stays in mPath for the log and for GetPath.
    if (mPath.empty() || !mLibrary.Load(mPath)) {
        NV_LOG("process", kLogNotice, "Library not found - Path = ", mPath);
        if (!mLibrary.GetErrorText().empty())
            NV_LOG("process", kLogNotice, "Library load error: ", mLibrary.GetErrorText());
        if (printLoadFailure)
            NV_LOG("process", kLogError, "FAILED TO LOAD AUDIO ENGINE DLL");
        return false;
    }
    NV_LOG("process", kLogNotice, "Loaded.");
    // A library without the entry stays loaded after the false answer, so HasEntry, not IsLoaded,
    // tells whether messages can be sent.
    mEntry = reinterpret_cast<VleCallback>(mLibrary.GetSymbol(kVleEntryPointName));
    if (!mEntry) {
        NV_LOG("process", kLogError, "FAILED TO LOAD AUDIO ENGINE DLL_ENTRY_POINT_NAME");
        return false;
    }
    return true;
}

void AudioEngineLibrary::Unload()
{
    // The entry points into the library's code, so it is cleared before that code may be unmapped.
    mEntry = nullptr;
    mLibrary.Unload();
}

int32_t AudioEngineLibrary::Send(int32_t code, void* instance, VleMessageBlock* block) const
{
    if (!mEntry)
        return kVleNoEngine;
    return mEntry(code, instance, block);
}

int32_t AudioEngineLibrary::RegisterHost(const char* vendor, const char* name, const char* version, int32_t number0,
                                         int32_t number1, int32_t number2, VleTraceCallback trace) const
{
    // The casts below only fit the block's non-const pointer fields. The texts are passed by
    // address, not copied here.
    VleMessageBlock block;
    block.mPointer0 = const_cast<char*>(vendor);
    block.mPointer8 = const_cast<char*>(name);
    block.mPointer10 = const_cast<char*>(version);
    block.mInt30 = number0;
    block.mInt34 = number1;
    block.mInt38 = number2;
    block.mTrace = trace;
    return Send(kVleRegisterHost, nullptr, &block);
}

int32_t AudioEngineLibrary::ReleaseAll() const
{
    return Send(kVleReleaseAll, nullptr, nullptr);
}

int32_t AudioEngineLibrary::LoadResource(const void* pack, int32_t byteSize) const
{
    VleMessageBlock block;
    block.mPointer0 = const_cast<void*>(pack);
    block.mInt30 = byteSize;
    return Send(kVleLoadResource, nullptr, &block);
}

AudioEngineInstance* AudioEngineLibrary::CreateInstance()
{
    VleMessageBlock block;
    // The block starts with a null mPointer0, so an engine that accepts without writing a handle
    // also yields null.
    if (Send(kVleCreateInstance, nullptr, &block) != kVleAccepted || !block.mPointer0)
        return nullptr;
    return new AudioEngineInstance(this, block.mPointer0);
}

VleMessageBlock& AudioEngineInstance::FreshBlock()
{
    // The returned reference is to the one member block, so the next message overwrites its
    // fields, answers included.
    mBlock = VleMessageBlock{};
    return mBlock;
}

int32_t AudioEngineInstance::Send(int32_t code, VleMessageBlock* block)
{
    if (!mLibrary || !mLibrary->HasEntry() || !mHandle)
        return kVleNoEngine;
    return mLibrary->Send(code, mHandle, block);
}

int32_t AudioEngineInstance::Destroy()
{
    const int32_t result = Send(kVleDestroyInstance, nullptr);
    // A refused destroy keeps the handle, so it can be tried again. After success, further
    // messages stop at the null handle and answer kVleNoEngine.
    if (result == kVleAccepted)
        mHandle = nullptr;
    return result;
}

int32_t AudioEngineInstance::SetAudioFormat(int32_t rate, int32_t channels, int32_t frames, int32_t field38,
                                            int32_t field3c)
{
    VleMessageBlock& block = FreshBlock();
    block.mInt30 = rate;
    block.mInt34 = channels;
    block.mInt38 = field38;
    block.mInt3c = field3c;
    // The argument order differs from the field order: frames goes to mInt40, while mInt38 carries
    // field38.
    block.mInt40 = frames;
    return Send(kVleSetAudioFormat, &block);
}

int32_t AudioEngineInstance::Stop()
{
    return Send(kVleStop, nullptr);
}

int32_t AudioEngineInstance::GetParameter(int32_t index, float* value)
{
    VleMessageBlock& block = FreshBlock();
    block.mInt30 = index;
    const int32_t result = Send(kVleGetParameter, &block);
    // The engine answers in the same block that carried the index, so the value is read before the
    // block is refilled.
    if (value)
        *value = result == kVleAccepted ? block.mValue : 0.0f;
    return result;
}

int32_t AudioEngineInstance::SetParameter(int32_t index, float value)
{
    VleMessageBlock& block = FreshBlock();
    block.mValue = value;
    block.mInt30 = index;
    return Send(kVleSetParameter, &block);
}

int32_t AudioEngineInstance::LoadPreset(const void* blob, int32_t byteSize, int32_t flag)
{
    VleMessageBlock& block = FreshBlock();
    block.mPointer0 = const_cast<void*>(blob);
    block.mInt30 = byteSize;
    block.mInt34 = flag;
    return Send(kVleLoadPreset, &block);
}

int32_t AudioEngineInstance::GetStatus(void* record)
{
    VleMessageBlock& block = FreshBlock();
    block.mPointer0 = record;
    return Send(kVleGetStatus, &block);
}

int32_t AudioEngineInstance::Control()
{
    return Send(kVleControl, &FreshBlock());
}

int32_t AudioEngineInstance::NoteOn(int32_t note, float velocity)
{
    VleMessageBlock& block = FreshBlock();
    block.mValue = velocity;
    block.mInt30 = note;
    return Send(kVleNoteOn, &block);
}

int32_t AudioEngineInstance::NoteOff(int32_t note, float velocity)
{
    VleMessageBlock& block = FreshBlock();
    block.mValue = velocity;
    block.mInt30 = note;
    return Send(kVleNoteOff, &block);
}

int32_t AudioEngineInstance::Render(float* const* channels, int32_t frames, bool realtime)
{
    VleMessageBlock& block = FreshBlock();
    block.mPointer0 = const_cast<float**>(channels);
    block.mInt30 = frames;
    block.mInt34 = realtime ? 1 : 0;
    return Send(kVleRender, &block);
}

} // namespace Norvane
