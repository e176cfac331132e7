/*
 * Drives one VST2 effect through its whole life: the library is opened, its entry point gives the
 * effect, and opcodes then go to it through Dispatch. Load builds on Create, while Render cuts a
 * stretch into blocks for RenderBlock, which sends the MIDI events and then runs the effect. In
 * the other direction the effect calls Callback, which finds the host and hands over to Answer;
 * that reads the settings Load stored and logs each call under a mutex while recording is on.
 * Unload undoes it all in reverse order and also runs before each Create and on destruction.
 */
#include "Vst2Host.h"

#include "ContentNames.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

namespace PvHost {

namespace {

// The host whose effect is being created: the first callbacks come before
// the effect's user field can name its host.
thread_local Vst2Host* gCreating = nullptr;

using MainEntry = AEffect* (*)(audioMasterCallback);

} // namespace

Vst2Host::~Vst2Host()
{
    Unload();
}

bool Vst2Host::Create(const std::string& libraryPath, std::string& error)
{
    // Drops an earlier effect first, so one host can load several libraries in turn. A library
    // left open by a failed attempt is closed here too.
    Unload();
    // RTLD_NOW makes a missing symbol fail here instead of at its first call during rendering;
    // RTLD_LOCAL keeps the library's symbols from resolving those of libraries loaded later.
    mLibrary = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!mLibrary) {
        const char* text = dlerror();
        error = text ? text : "library not loaded";
        return false;
    }
    auto entry = reinterpret_cast<MainEntry>(dlsym(mLibrary, "VSTPluginMain"));
    if (!entry) {
        error = "no VSTPluginMain in " + libraryPath;
        return false;
    }
    // Set only around the entry call. Being thread-local, it serves callbacks made on this thread;
    // from another thread, a callback without a user field gets 0 until the field is set below.
    gCreating = this;
    mEffect = entry(&Callback);
    gCreating = nullptr;
    if (!mEffect) {
        error = "VSTPluginMain gave no effect";
        return false;
    }
    mEffect->user = this;
    return true;
}

bool Vst2Host::Load(const std::string& libraryPath, double sampleRate, int maxBlock, std::string& error)
{
    if (!Create(libraryPath, error))
        return false;
    // Stored before effOpen, so an effect that asks for rate or block size while opening gets the
    // new values. Questions asked inside the entry point still get the previous ones, 44100 and
    // 512 on a fresh host.
    mLibraryPath = libraryPath;
    mSampleRate = sampleRate;
    mBlockSize = maxBlock;
    Dispatch(effOpen);
    Dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    Dispatch(effSetBlockSize, 0, maxBlock);
    Dispatch(effMainsChanged, 0, 1);
    return true;
}

bool Vst2Host::OpenEditor(int x, int y)
{
    if (!mEffect || mEditorOpen || (mEffect->flags & effFlagsHasEditor) == 0)
        return false;
    // The effect fills in a pointer to a rectangle of its own, so nothing is freed here. Edges of
    // 0 and 800 give a width of 800.
    ERect* rect = nullptr;
    if (Dispatch(effEditGetRect, 0, 0, &rect) == 0 || !rect)
        return false;
    mEditorWidth = rect->right - rect->left;
    mEditorHeight = rect->bottom - rect->top;
    // The window has to exist before effEditOpen, which receives its id as the parent to draw
    // into.
    if (!mEditorWindow.Open(x, y, mEditorWidth, mEditorHeight))
        return false;
    if (Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(mEditorWindow.Id())) == 0) {
        mEditorWindow.Close();
        return false;
    }
    mEditorOpen = true;
    return true;
}

void Vst2Host::EditorIdle()
{
    if (!mEditorOpen)
        return;
    mEditorWindow.Pump();
    Dispatch(effEditIdle);
}

void Vst2Host::CloseEditor()
{
    // The effect lets go of its editor while the parent window still exists; only then is the
    // window closed.
    if (mEditorOpen)
        Dispatch(effEditClose);
    mEditorOpen = false;
    mEditorWindow.Close();
}

void Vst2Host::Unload()
{
    CloseEditor();
    // Processing is switched off before effClose, after which the effect pointer is no longer
    // valid. Clearing it turns later Dispatch calls into plain zeros, and the library goes last
    // because the effect's code lives in it. A second Unload finds nothing to do.
    if (mEffect) {
        Dispatch(effMainsChanged, 0, 0);
        Dispatch(effClose);
        mEffect = nullptr;
    }
    if (mLibrary) {
        dlclose(mLibrary);
        mLibrary = nullptr;
    }
}

intptr_t Vst2Host::Dispatch(int opcode, int index, intptr_t value, void* ptr, float opt)
{
    return mEffect ? mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt) : 0;
}

std::string Vst2Host::Text(int opcode, int index)
{
    // Zeroed, so an opcode the effect ignores gives an empty text; the last byte is cleared again
    // in case the effect filled the whole buffer.
    char text[256] = {};
    Dispatch(opcode, index, 0, text);
    text[sizeof(text) - 1] = '\0';
    return text;
}

float Vst2Host::GetParameter(int index)
{
    // Needs a created effect: unlike Dispatch, this does not check for null.
    return mEffect->getParameter(mEffect, index);
}

void Vst2Host::SetParameter(int index, float value)
{
    mEffect->setParameter(mEffect, index, value);
}

void Vst2Host::SendEvents(const std::vector<std::pair<int, std::vector<uint8_t>>>& messages)
{
    if (messages.empty())
        return;
    std::vector<VstMidiEvent> midi(messages.size());
    // VstEvents ends in an array of pointers, so raw storage is sized for the header plus one
    // pointer per message. The midi vector has its full size from the start, which keeps the
    // addresses stored below valid.
    std::vector<char> storage(sizeof(VstEvents) + sizeof(VstEvent*) * messages.size());
    auto* events = reinterpret_cast<VstEvents*>(storage.data());
    events->numEvents = static_cast<int>(messages.size());
    for (size_t i = 0; i < messages.size(); ++i) {
        VstMidiEvent& e = midi[i];
        std::memset(&e, 0, sizeof(e));
        e.type = kVstMidiType;
        e.byteSize = sizeof(VstMidiEvent);
        e.deltaFrames = messages[i].first;
        // At most three bytes are taken; a shorter message keeps zeros in the rest.
        for (size_t b = 0; b < 3 && b < messages[i].second.size(); ++b)
            e.midiData[b] = messages[i].second[b];
        events->events[i] = reinterpret_cast<VstEvent*>(&e);
    }
    Dispatch(effProcessEvents, 0, 0, events);
}

void Vst2Host::SendMidi(const std::vector<std::pair<int, std::vector<uint8_t>>>& messages)
{
    SendEvents(messages);
}

void Vst2Host::RenderBlock(std::vector<std::vector<float>>& output, int64_t position, int frames,
                           const std::vector<Note>& notes)
{
    const int channels = std::max(2, mEffect->numOutputs);
    output.assign(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames), 0.0f));
    std::vector<std::pair<int, std::vector<uint8_t>>> messages;
    for (const NoteEvent& e : NoteEventsInBlock(notes, position, frames)) {
        // Rounds to the nearest step: 0.5 gives 64. The lower bound of 1 matters because MIDI
        // reads a note-on with velocity 0 as a note-off.
        const auto velocity = static_cast<uint8_t>(std::clamp(static_cast<int>(e.mVelocity * 127.0f + 0.5f), 1, 127));
        messages.push_back({e.mOffset,
                            {static_cast<uint8_t>(e.mOn ? 0x90 : 0x80), static_cast<uint8_t>(e.mPitch),
                             e.mOn ? velocity : uint8_t{0}}});
    }
    // Orders events by offset; being stable, it leaves events at the same offset in the order
    // NoteEventsInBlock gave them.
    std::stable_sort(messages.begin(), messages.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    SendEvents(messages);
    std::vector<float*> outs(static_cast<size_t>(channels));
    for (int c = 0; c < channels; ++c)
        outs[static_cast<size_t>(c)] = output[static_cast<size_t>(c)].data();
    std::vector<std::vector<float>> inputBuffers(static_cast<size_t>(std::max(mEffect->numInputs, 0)),
                                                 std::vector<float>(static_cast<size_t>(frames), 0.0f));
    // One spare null entry, so the array is never empty even when the effect has no inputs.
    std::vector<float*> ins(inputBuffers.size() + 1, nullptr);
    for (size_t c = 0; c < inputBuffers.size(); ++c)
        ins[c] = inputBuffers[c].data();
    if (!mDouble) {
        mEffect->processReplacing(mEffect, ins.data(), outs.data(), frames);
        return;
    }
    std::vector<std::vector<double>> wide(static_cast<size_t>(channels),
                                          std::vector<double>(static_cast<size_t>(frames)));
    std::vector<std::vector<double>> wideIn(inputBuffers.size(), std::vector<double>(static_cast<size_t>(frames)));
    std::vector<double*> wideOuts, wideIns(wideIn.size() + 1, nullptr);
    for (auto& channel : wide)
        wideOuts.push_back(channel.data());
    for (size_t c = 0; c < wideIn.size(); ++c)
        wideIns[c] = wideIn[c].data();
    mEffect->processDoubleReplacing(mEffect, wideIns.data(), wideOuts.data(), frames);
    // Callers always get floats, whichever precision the effect ran in.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            output[static_cast<size_t>(c)][static_cast<size_t>(i)] =
                static_cast<float>(wide[static_cast<size_t>(c)][static_cast<size_t>(i)]);
}

std::vector<std::vector<float>> Vst2Host::Render(const std::vector<Note>& notes, int totalFrames, int blockSize)
{
    std::vector<std::vector<float>> result(2, std::vector<float>(static_cast<size_t>(totalFrames), 0.0f));
    std::vector<std::vector<float>> block;
    for (int64_t position = 0; position < totalFrames; position += blockSize) {
        // The last block may be shorter: 1000 frames in blocks of 512 give 512 and then 488.
        // blockSize must be positive, or the position never advances.
        const int frames = static_cast<int>(std::min<int64_t>(blockSize, totalFrames - position));
        RenderBlock(block, position, frames, notes);
        for (size_t c = 0; c < 2; ++c)
            std::copy(block[std::min(c, block.size() - 1)].begin(), block[std::min(c, block.size() - 1)].end(),
                      result[c].begin() + position);
    }
    return result;
}

std::vector<uint8_t> Vst2Host::GetChunk()
{
    void* data = nullptr;
    const intptr_t size = Dispatch(effGetChunk, 0, 0, &data);
    if (!data || size <= 0)
        return {};
    // The bytes belong to the effect, so the caller gets a copy.
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

bool Vst2Host::SetChunk(const std::vector<uint8_t>& chunk)
{
    return Dispatch(effSetChunk, 0, static_cast<intptr_t>(chunk.size()),
                    const_cast<uint8_t*>(chunk.empty() ? nullptr : chunk.data())) != 0;
}

int Vst2Host::FindParameter(const std::string& name)
{
    for (int i = 0; mEffect && i < mEffect->numParams; ++i) {
        // The shown name has to be a prefix of the wanted one, as effects may shorten it: "Cutoff"
        // matches "Cutoff Freq". Empty names are skipped because they would match everything, and
        // the lowest matching index wins.
        const std::string shown = Text(effGetParamName, i);
        if (!shown.empty() && name.compare(0, shown.size(), shown) == 0)
            return i;
    }
    // An internal name: the index is the host parameter's id.
    const int64_t id = HostParameterId(LibraryContentFile(mLibraryPath), name);
    return mEffect && id >= 0 && id < mEffect->numParams ? static_cast<int>(id) : -1;
}

std::vector<Vst2Host::Call> Vst2Host::Calls() const
{
    // Returns a copy made under the lock, so the caller can walk it while the effect's threads
    // keep adding calls.
    const std::lock_guard<std::mutex> lock(mCallsMutex);
    return mCalls;
}

void Vst2Host::ClearCalls()
{
    const std::lock_guard<std::mutex> lock(mCallsMutex);
    mCalls.clear();
}

size_t Vst2Host::CountCalls(int32_t opcode) const
{
    const std::lock_guard<std::mutex> lock(mCallsMutex);
    return static_cast<size_t>(
        std::count_if(mCalls.begin(), mCalls.end(), [&](const Call& call) { return call.mOpcode == opcode; }));
}

intptr_t Vst2Host::Callback(AEffect* effect, int opcode, int index, intptr_t value, void* ptr, float opt)
{
    Vst2Host* host = effect && effect->user ? static_cast<Vst2Host*>(effect->user) : gCreating;
    return host ? host->Answer(opcode, index, value, ptr, opt) : 0;
}

intptr_t Vst2Host::Answer(int opcode, int index, intptr_t value, void* ptr, float opt)
{
    // Logged before the switch, so opcodes the host does not handle are recorded as well.
    if (mRecordCalls) {
        const std::lock_guard<std::mutex> lock(mCallsMutex);
        mCalls.push_back({opcode, index, value, opt});
    }
    switch (opcode) {
    case audioMasterVersion:
        return mVersion;
    case audioMasterGetSampleRate:
        return static_cast<intptr_t>(mSampleRate);
    case audioMasterGetBlockSize:
        return mBlockSize;
    case audioMasterGetCurrentProcessLevel:
        // Offline, as the VST3 test host renders.
        return kVstProcessLevelOffline;
    case audioMasterGetProductString:
        if (ptr)
            std::strcpy(static_cast<char*>(ptr), "PvHost VST2");
        return 1;
    case audioMasterGetVendorString:
        if (ptr)
            std::strcpy(static_cast<char*>(ptr), "PvHost");
        return 1;
    case audioMasterCanDo:
        return mCanDo;
    case kOpcodeVendorSpecific:
        return 1;
    case audioMasterSizeWindow:
        // For this opcode the index carries the width and the value the height.
        mEditorWidth = index;
        mEditorHeight = static_cast<int>(value);
        mEditorWindow.Resize(index, static_cast<int>(value));
        return 1;
    default:
        return 0;
    }
}

} // namespace PvHost
