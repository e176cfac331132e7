#pragma once
// A small VST2 test host on the VST2 ABI: loads a plug-in library, asks its
// VSTPluginMain for an effect, plays MIDI notes into it block by block and
// reads and writes its parameters and chunk. It records what the effect asks
// of it through the host callback. Main thread only, except the callback,
// which the plug-in may also call from its own threads.
#include "HostNote.h"
#include "HostX11.h"

#include <pluginterfaces/fst/aeffectx.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace PvHost {

class Vst2Host {
  public:
    struct Call {
        int32_t mOpcode = 0;
        int32_t mIndex = 0;
        intptr_t mValue = 0;
        float mOpt = 0.0f;
    };
    // Host callback opcodes the plug-in may use that the ABI header does not name.
    static constexpr int32_t kOpcodeVendorSpecific = 35;
    static constexpr int32_t kOpcodeUpdateDisplay = 42;

    Vst2Host() = default;
    ~Vst2Host();
    Vst2Host(const Vst2Host&) = delete;
    Vst2Host& operator=(const Vst2Host&) = delete;

    // What the host answers to the version query (0 = a host too old).
    void SetVersionAnswer(intptr_t version) { mVersion = version; }
    // What the host answers to "can do" queries.
    void SetCanDoAnswer(intptr_t answer) { mCanDo = answer; }
    // Blocks through processDoubleReplacing instead of processReplacing.
    void SetDoublePrecision(bool on) { mDouble = on; }
    // Opens the library and asks for an effect; false (with error) when there is none.
    bool Create(const std::string& libraryPath, std::string& error);
    // Create, then open, sample rate, block size and resume.
    bool Load(const std::string& libraryPath, double sampleRate, int maxBlock, std::string& error);
    void Unload();
    AEffect* Effect() const { return mEffect; }

    intptr_t Dispatch(int opcode, int index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);
    std::string Text(int opcode, int index);
    // The parameter whose (short) name starts the given name; -1 when none.
    int FindParameter(const std::string& name);
    float GetParameter(int index);
    void SetParameter(int index, float value);

    // One block: the notes' events at their offsets, then processReplacing.
    void RenderBlock(std::vector<std::vector<float>>& output, int64_t position, int frames,
                     const std::vector<Note>& notes);
    // Raw MIDI messages at the given offsets, sent before the next block.
    void SendMidi(const std::vector<std::pair<int, std::vector<uint8_t>>>& messages);
    // The whole stretch, in blocks; two channels.
    std::vector<std::vector<float>> Render(const std::vector<Note>& notes, int totalFrames, int blockSize);

    // The effect's editor in a window of the host's own at the screen
    // position, sized by effEditGetRect; false when the effect has none or
    // refused it. Idle it (EditorIdle) to let it run and paint.
    bool OpenEditor(int x = 60, int y = 60);
    void EditorIdle();
    void CloseEditor();
    unsigned long EditorWindow() const { return mEditorWindow.Id(); }
    // The editor's size as effEditGetRect last gave it (0 x 0 without).
    int EditorWidth() const { return mEditorWidth; }
    int EditorHeight() const { return mEditorHeight; }

    std::vector<uint8_t> GetChunk();
    bool SetChunk(const std::vector<uint8_t>& chunk);

    std::vector<Call> Calls() const;
    void ClearCalls();
    // Off, the callbacks are answered but not kept (nothing allocated on the
    // audio thread on the host's side).
    void SetRecordCalls(bool on) { mRecordCalls = on; }
    size_t CountCalls(int32_t opcode) const;

  private:
    static intptr_t Callback(AEffect* effect, int opcode, int index, intptr_t value, void* ptr, float opt);
    intptr_t Answer(int opcode, int index, intptr_t value, void* ptr, float opt);
    void SendEvents(const std::vector<std::pair<int, std::vector<uint8_t>>>& messages);

    void* mLibrary = nullptr;
    std::string mLibraryPath;
    AEffect* mEffect = nullptr;
    intptr_t mVersion = 2400;
    intptr_t mCanDo = 0;
    bool mDouble = false;
    double mSampleRate = 44100.0;
    int mBlockSize = 512;
    HostWindow mEditorWindow;
    bool mEditorOpen = false;
    int mEditorWidth = 0;
    int mEditorHeight = 0;
    mutable std::mutex mCallsMutex;
    std::vector<Call> mCalls;
    std::atomic<bool> mRecordCalls{true};
};

} // namespace PvHost
