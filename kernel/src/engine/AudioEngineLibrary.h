#pragma once
// Holder of the outside modelled-instrument engine: finds the engine library
// among the product's folders, loads it, resolves its one entry and sends the
// engine's messages, one function per message code, each writing exactly the
// fields that code carries.
//
// The library is shared by the process: every holder that loads the same file
// holds one reference of the system's loader, and the file is released with
// its last holder. Instances (AudioEngineInstance) point to their holder, which
// must outlive them.
//
// Threads: Load, Unload and the global messages (RegisterHost, ReleaseAll,
// LoadResource, CreateInstance) run on the processor's construction path. The
// instance messages run on the thread that owns the instance (construction,
// Setup, or the audio thread for parameters, notes, presets and Render): they
// neither lock nor allocate nor log.
#include "DynamicLibrary.h"
#include "VleMessageBlock.h"

#include <cstdint>
#include <string>

namespace Norvane {

class AudioEngineInstance;

// The engine files, as content data names them (mapped to this platform's
// separators and suffix when loaded).
constexpr const char* kPianoEngineLibraryName = "x64\\vw64.dll";
constexpr const char* kClavichordEngineLibraryName = "x64\\vlengine.dll";
constexpr const char* kVleEntryPointName = "vle_callback";

// The answer of every send when the engine or its entry is missing.
constexpr int32_t kVleNoEngine = -1;

class AudioEngineLibrary {
  public:
    AudioEngineLibrary() = default;
    ~AudioEngineLibrary();
    AudioEngineLibrary(const AudioEngineLibrary&) = delete;
    AudioEngineLibrary& operator=(const AudioEngineLibrary&) = delete;

    // Finds the file among the product's own folders (never a folder the
    // product writes to, where a planted library could wait), loads it and
    // resolves the entry. Logs "Loaded." or "Library not found - Path = "
    // with the path (category "process", level notice); a missing entry is
    // printed on standard output. With printLoadFailure (the clavichord's
    // holder) a library that cannot be loaded is also printed. True when the
    // entry is bound.
    bool Load(const std::string& contentName = kPianoEngineLibraryName, bool printLoadFailure = false);
    // Forgets the entry and releases this holder's reference to the library.
    void Unload();

    bool IsLoaded() const { return mLibrary.IsLoaded(); }
    bool HasEntry() const { return mEntry != nullptr; }
    VleCallback GetEntry() const { return mEntry; }
    // The full path that was loaded or tried; empty when the file was not found.
    const std::string& GetPath() const { return mPath; }
    std::string GetErrorText() const { return mLibrary.GetErrorText(); }

    // One message to the engine; kVleNoEngine without an entry.
    int32_t Send(int32_t code, void* instance, VleMessageBlock* block) const;

    // Global messages.
    int32_t RegisterHost(const char* vendor, const char* name, const char* version, int32_t number0, int32_t number1,
                         int32_t number2, VleTraceCallback trace) const;
    int32_t ReleaseAll() const;
    int32_t LoadResource(const void* pack, int32_t byteSize) const;
    // A new instance over the engine's handle; null when the engine is missing
    // or refuses. Owned by the caller.
    AudioEngineInstance* CreateInstance();

  private:
    VleCallback mEntry = nullptr;
    DynamicLibrary mLibrary;
    std::string mPath;
};

class AudioEngineInstance {
  public:
    AudioEngineInstance(AudioEngineLibrary* library, void* handle) : mLibrary(library), mHandle(handle) {}
    AudioEngineInstance(const AudioEngineInstance&) = delete;
    AudioEngineInstance& operator=(const AudioEngineInstance&) = delete;

    AudioEngineLibrary* GetLibrary() const { return mLibrary; }
    void* GetHandle() const { return mHandle; }

    // Frees the engine's instance; the handle is then null.
    int32_t Destroy();
    int32_t SetAudioFormat(int32_t rate, int32_t channels, int32_t frames, int32_t field38 = 0, int32_t field3c = 0);
    int32_t Stop();
    // value receives the engine's answer (0.0 when refused).
    int32_t GetParameter(int32_t index, float* value);
    int32_t SetParameter(int32_t index, float value);
    int32_t LoadPreset(const void* blob, int32_t byteSize, int32_t flag);
    // record: 48 bytes (kVleStatusRecordSize) that the engine fills.
    int32_t GetStatus(void* record);
    int32_t Control();
    int32_t NoteOn(int32_t note, float velocity);
    int32_t NoteOff(int32_t note, float velocity);
    // channels: left and right, each of frames samples (1..2048).
    int32_t Render(float* const* channels, int32_t frames, bool realtime);

  private:
    // Clears the reused block: every field a message does not name is 0.
    VleMessageBlock& FreshBlock();
    int32_t Send(int32_t code, VleMessageBlock* block);

    AudioEngineLibrary* mLibrary;
    void* mHandle;
    VleMessageBlock mBlock;
};

} // namespace Norvane
