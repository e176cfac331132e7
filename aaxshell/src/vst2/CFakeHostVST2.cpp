/*
 * Hosts a VST 2.4 effect behind the shell's host interface by loading its library, calling its
 * entry function and translating between AAX calls and the effect's dispatcher. The constructor
 * obtains the effect, CreateEffect opens and resumes it, Quit suspends and closes it, and the
 * destructor only unloads the library, so the calls belong in that order. Process refreshes the
 * time record and pushes MIDI before rendering, while HostCallback answers the effect's requests
 * from that same record, the last render context and the open view container. A failed load leaves
 * mEffect null, and the methods then return early or with a fallback value.
 */
#include "vst2/CFakeHostVST2.h"

#include "vst2/Vst2Abi.h"

#include "AAXShell_Owner.h"
#include "CLog.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace Norvane::AAXShell {

namespace {

// VST 2.4 dispatcher opcodes, by their ABI numbers.
enum : int {
    kOpOpen = 0,
    kOpClose = 1,
    kOpSetProgram = 2,
    kOpGetProgramName = 5,
    kOpGetParamLabel = 6,
    kOpGetParamDisplay = 7,
    kOpGetParamName = 8,
    kOpSetSampleRate = 10,
    // The value argument is 1 to resume the effect and 0 to suspend it.
    kOpMainsChanged = 12,
    kOpEditGetRect = 13,
    kOpEditOpen = 14,
    kOpEditClose = 15,
    kOpEditIdle = 19,
    kOpGetChunk = 23,
    kOpSetChunk = 24,
    kOpProcessEvents = 25,
    kOpGetProgramNameIndexed = 29,
    kOpGetEffectName = 45,
    kOpGetVendorString = 47,
    kOpGetProductString = 48,
    kOpGetVendorVersion = 49,
    kOpCanDo = 51,
};

// Host callback opcodes.
enum : int {
    kHostAutomate = 0,
    kHostVersion = 1,
    kHostIdle = 3,
    kHostGetTime = 7,
    kHostProcessEvents = 8,
    kHostSizeWindow = 15,
    kHostGetSampleRate = 16,
    kHostGetVendorString = 32,
    kHostGetProductString = 33,
};

// Bits of the flags field in the time record; they tell the effect which of its other fields it
// may read.
constexpr int kTimePpqPosValid = 1 << 9;
constexpr int kTimeTempoValid = 1 << 10;
constexpr int kTimeSigValid = 1 << 13;
constexpr int kTimePlaying = 1 << 1;
constexpr int kMidiEventType = 1;
constexpr int kMidiEventRealtime = 1;
constexpr const char* kHostName = "Norvane AAX Shell";
// The reported chunk size exceeds the effect's chunk by this much.
constexpr uint32_t kChunkExtra = 60;


using EntryProc = AEffect* (*)(AEffectDispatcherProc);

// Turns a kOpCanDo answer into log text; anything other than 0, 1 and -1 is outside the convention
// and shows as question marks.
std::string CanDoText(VstIntPtr answer)
{
    switch (answer) {
    case 0:
        return "don't know";
    case 1:
        return "yes";
    case -1:
        return "definitely not!";
    default:
        return "?????";
    }
}

} // namespace

CFakeHostVST2::CFakeHostVST2(AAXShell_Owner* owner, const std::string& path) : mOwner(owner)
{
    NV_LOG("bundle", kLogInfo, "HOST> Load library...");
    EntryProc entry = nullptr;
    if (path.empty() || !mLibrary.Load(path)) {
        NV_LOG("process", kLogNotice, "Library not found - Path = ", path);
    } else {
        NV_LOG("process", kLogNotice, "Loaded.");
        // The names are tried in order and the first one exported wins, so a library that exports
        // both VSTPluginMain and main is entered through VSTPluginMain.
        for (const char* name : {"VSTPluginMain", "main", "main_macho"})
            if (auto found = reinterpret_cast<EntryProc>(mLibrary.GetSymbol(name))) {
                entry = found;
                mEntryName = name;
                break;
            }
    }
    if (!entry) {
        if (mLibrary.IsLoaded())
            NV_LOG("bundle", kLogError, "VST Plugin main entry not found (", path, ")");
        return;
    }
    NV_LOG("bundle", kLogDebug, "HOST> Create effect in progress...");
    // The effect may call HostCallback from inside this call, before there is an instance to find
    // through its user field. Version and name requests are therefore answered without one.
    mEffect = entry(&CFakeHostVST2::HostCallback);
    if (mEffect)
        NV_LOG("bundle", kLogNotice, "Audio Effect ok");
    else
        NV_LOG("bundle", kLogError, "Failed to create effect instance (", path, ")");
}

CFakeHostVST2::~CFakeHostVST2()
{
    NV_LOG("bundle", kLogInfo, "HOST> Unload library...");
    delete mMidiEvent;
    mMidiEvent = nullptr;
    // The effect's code and record come from the library, so the pointer is dropped before the
    // unload. Nothing is dispatched here: closing the effect is the work of Quit, which has to run
    // earlier.
    mEffect = nullptr;
    mLibrary.Unload();
}

VstIntPtr CFakeHostVST2::Dispatch(int opcode, int index, VstIntPtr value, void* ptr, float opt)
{
    // Without an effect the answer is 0, the same value an effect gives for an opcode it does not
    // handle.
    return mEffect ? mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt) : 0;
}

void CFakeHostVST2::CreateEffect()
{
    if (!mEffect)
        return;
    NV_LOG("bundle", kLogDebug, "HOST> Create effect done");
    // Set before the open call, because HostCallback finds this object through the field and the
    // effect may already call back while it opens.
    mEffect->user = this;
    Dispatch(kOpOpen);
    Dispatch(kOpMainsChanged, 0, 1);
    if (CLog::GetInstance().IsLogged("bundle", kLogDebug))
        RunDiagnostics();
    // The diagnostics may have stepped through the programs to read their names, so the first
    // program is selected again afterwards.
    Dispatch(kOpSetProgram, 0, 0);
    // One event is allocated here and reused for each incoming packet, which spares the audio
    // thread an allocation. Process skips MIDI input while the pointer is null.
    mMidiEvent = new VstMidiEvent{};
}

// Logs the effect's properties, programs and parameters and renders a few silent blocks.
// CreateEffect calls it only when debug logging is on, since it changes the selected program and
// runs the effect's audio code.
void CFakeHostVST2::RunDiagnostics()
{
    NV_LOG("init", kLogDebug, "*** This is a 64 Bit Build! ***");
    NV_LOG("init", kLogDebug, "VstIntPtr = ", sizeof(VstIntPtr), " Bytes, VstInt32 = ", sizeof(VstInt32),
           " Bytes, Pointer = ", sizeof(void*), " Bytes, AEffect = ", sizeof(Vst2EffectRecord), " Bytes");
    if (sizeof(VstIntPtr) != sizeof(void*))
        NV_LOG("fakehost", kLogError, "Platform verification failed! Please check your Compiler Settings!");
    NV_LOG("init", kLogDebug, "HOST> Init check sequence...");
    NV_LOG("init", kLogDebug, "HOST> Gathering properties...");
    char text[256];
    const auto get = [&](int opcode, int index = 0) {
        // Clearing first makes an opcode the effect ignores read as an empty string instead of the
        // previous answer, and the forced last zero ends a text that fills the buffer.
        std::memset(text, 0, sizeof(text));
        Dispatch(opcode, index, 0, text);
        text[sizeof(text) - 1] = 0;
        return std::string(text);
    };
    NV_LOG("init", kLogDebug, "Name = ", get(kOpGetEffectName));
    NV_LOG("init", kLogDebug, "Vendor = ", get(kOpGetVendorString));
    NV_LOG("init", kLogDebug, "Product = ", get(kOpGetProductString));
    NV_LOG("init", kLogDebug, "numPrograms = ", mEffect->numPrograms);
    NV_LOG("init", kLogDebug, "numParams = ", mEffect->numParams);
    NV_LOG("init", kLogDebug, "numInputs = ", mEffect->numInputs);
    NV_LOG("init", kLogDebug, "numOutputs = ", mEffect->numOutputs);
    for (int p = 0; p < mEffect->numPrograms; ++p) {
        std::memset(text, 0, sizeof(text));
        // An answer of 0 means the effect cannot name a program by index, so the program is
        // selected and asked for its name as the current one.
        if (!Dispatch(kOpGetProgramNameIndexed, p, 0, text)) {
            Dispatch(kOpSetProgram, 0, p);
            std::memset(text, 0, sizeof(text));
            Dispatch(kOpGetProgramName, 0, 0, text);
        }
        text[sizeof(text) - 1] = 0;
        NV_LOG("init", kLogDebug, "Program ", p, ": ", text);
    }
    NV_LOG("init", kLogDebug, "Iterate Program OK");
    for (int p = 0; p < mEffect->numParams; ++p) {
        const std::string name = get(kOpGetParamName, p);
        const std::string label = get(kOpGetParamLabel, p);
        const std::string display = get(kOpGetParamDisplay, p);
        NV_LOG("init", kLogDebug, "Param ", p, ": ", name, " [", display, ",", label,
               "] normalized = ", mEffect->getParameter(mEffect, p));
    }
    NV_LOG("init", kLogDebug, "Iterate parameters OK");
    for (const char* canDo : {"receiveVstEvents", "receiveVstMidiEvent", "midiProgramNames"})
        NV_LOG("init", kLogDebug, "Can do ", canDo, " ",
               CanDoText(Dispatch(kOpCanDo, 0, 0, const_cast<char*>(canDo))));
    NV_LOG("init", kLogDebug, "Can-Do OK");
    NV_LOG("init", kLogDebug, "HOST> Resume effect...");
    Dispatch(kOpMainsChanged, 0, 1);
    constexpr int kFrames = 512;
    // Negative counts become 0 before they are added and cast to size_t, where they would turn
    // into a huge allocation.
    const int inputs = mEffect->numInputs > 0 ? mEffect->numInputs : 0;
    const int outputs = mEffect->numOutputs > 0 ? mEffect->numOutputs : 0;
    std::vector<std::vector<float>> buffers(static_cast<size_t>(inputs + outputs), std::vector<float>(kFrames, 0.f));
    std::vector<float*> pointers;
    for (auto& b : buffers)
        pointers.push_back(b.data());
    // The pointer list holds the inputs first and the outputs after them: with 2 inputs and 4
    // outputs, entries 0 and 1 are inputs and the output list starts at entry 2.
    for (int i = 0; i < 5 && mEffect->processReplacing; ++i) {
        NV_LOG("init", kLogDebug, "HOST> Process Replacing...");
        mEffect->processReplacing(mEffect, pointers.data(), pointers.data() + inputs, kFrames);
    }
    NV_LOG("init", kLogDebug, "HOST> Suspend effect...");
    Dispatch(kOpMainsChanged, 0, 0);
    NV_LOG("init", kLogDebug, "HOST> Done...");
}

void CFakeHostVST2::Quit()
{
    if (!mEffect)
        return;
    delete mMidiEvent;
    // The destructor deletes this pointer too, and null makes that second delete harmless.
    mMidiEvent = nullptr;
    NV_LOG_LOC("fakehost", kLogInfo);
    // Processing is suspended before the close, mirroring the open and resume order of
    // CreateEffect.
    Dispatch(kOpMainsChanged, 0, 0);
    Dispatch(kOpClose);
}

std::string CFakeHostVST2::GetVendor()
{
    if (!mEffect)
        return {};
    char text[256] = {};
    Dispatch(kOpGetVendorString, 0, 0, text);
    text[sizeof(text) - 1] = 0;
    return text;
}

std::string CFakeHostVST2::VersionText(int32_t version)
{
    if (version == 0)
        return {};
    const auto bits = static_cast<uint32_t>(version);
    int top = 3;
    while (top > 0 && ((bits >> (8 * top)) & 0xFF) == 0)
        --top;
    std::string text = "V";
    for (int b = top; b >= 0; --b) {
        text += std::to_string((bits >> (8 * b)) & 0xFF);
        if (b)
            text += ".";
    }
    return text;
}

std::string CFakeHostVST2::GetVersion()
{
    if (!mEffect)
        return {};
    const auto version = static_cast<int32_t>(Dispatch(kOpGetVendorVersion));
    NV_LOG("fakehost", kLogDebug, "Vendor version = _", version, "_");
    return VersionText(version);
}

uint32_t CFakeHostVST2::GetUniqueID()
{
    // Without an effect the ID is 0xFFFFFFFF.
    return mEffect ? static_cast<uint32_t>(mEffect->uniqueID) : static_cast<uint32_t>(-1);
}

int32_t CFakeHostVST2::GetParameterCount()
{
    // The -1 tells a missing effect apart from one that has no parameters.
    return mEffect ? mEffect->numParams : -1;
}

bool CFakeHostVST2::GetParameterInfo(int32_t inID, std::string& outName, float& value, bool& automatable)
{
    if (!mEffect)
        return false;
    if (inID < 0 || inID >= GetParameterCount()) {
        NV_LOG_ASSERT("fakehost", 0 <= inID && inID < GetParameterCount(), "Bad access to parameters info",
                      NV_LOG_WATCH(inID), NV_LOG_WATCH(GetParameterCount()));
        // No such parameter: nothing is read past the effect's count.
        return false;
    }
    char name[256] = {};
    Dispatch(kOpGetParamName, inID, 0, name);
    name[sizeof(name) - 1] = 0;
    outName = name;
    value = mEffect->getParameter(mEffect, inID);
    automatable = true;
    return true;
}

// Sets the value at once on the calling thread instead of queueing it for the next block. An index
// outside the effect's range is dropped, and the value is narrowed to float.
void CFakeHostVST2::AddInputChangeForProcessing(int32_t index, double value)
{
    NV_LOG("process", kLogDebug, "VST2> AddInputChangeForProcessing... ", index, " ", value);
    if (mEffect && index >= 0 && index < mEffect->numParams)
        mEffect->setParameter(mEffect, index, static_cast<float>(value));
}

void CFakeHostVST2::Process(AAXShell_AlgorithmContext* context)
{
    if (!mEffect || !context)
        return;
    // Kept for HostCallback: when the effect sends MIDI, the output node is found through this
    // context.
    mLastContext = context;
    NV_LOG("process", kLogDebug, "VST2> Process Replacing...");
    const float rate = context->mSampleRate ? *context->mSampleRate : 0.f;
    // The rate is compared with the last one given to the effect, so the costly suspend and resume
    // happens only on a change. The effect must be suspended while its rate is set. At a steady
    // 48000 the branch is skipped.
    if (double(rate) != mTimeInfo.sampleRate) {
        Dispatch(kOpMainsChanged, 0, 0);
        Dispatch(kOpSetSampleRate, 0, 0, nullptr, rate);
        Dispatch(kOpMainsChanged, 0, 1);
        mTimeInfo.sampleRate = rate;
    }
    // Rebuilt for each block, so the playing bit does not outlast the transport's stop.
    mTimeInfo.flags = kTimePpqPosValid | kTimeTempoValid | kTimeSigValid;
    AAX_ITransport* transport = context->mTransportNode ? context->mTransportNode->GetTransport() : nullptr;
    if (transport) {
        int64_t samples = 0, ticks = 0;
        double tempo = 0.0;
        int32_t numerator = 0, denominator = 0;
        bool playing = false;
        // Each query is checked on its own; one that fails leaves the field with the value of an
        // earlier block.
        if (transport->GetCurrentNativeSampleLocation(&samples) == AAX_SUCCESS)
            mTimeInfo.samplePos = double(samples);
        if (transport->GetCurrentTempo(&tempo) == AAX_SUCCESS)
            mTimeInfo.tempo = tempo;
        if (transport->GetCurrentMeter(&numerator, &denominator) == AAX_SUCCESS) {
            mTimeInfo.timeSigNumerator = numerator;
            mTimeInfo.timeSigDenominator = denominator;
        }
        // AAX counts 960000 ticks to the quarter note and VST counts quarter notes, so 480000
        // ticks become 0.5.
        if (transport->GetCurrentTickPosition(&ticks) == AAX_SUCCESS)
            mTimeInfo.ppqPos = double(ticks) * (1.0 / 960000.0);
        if (transport->IsTransportPlaying(&playing) == AAX_SUCCESS && playing)
            mTimeInfo.flags |= kTimePlaying;
    }
    if (AAX_CMidiStream* stream = context->mMidiIn ? context->mMidiIn->GetNodeBuffer() : nullptr;
        stream && mMidiEvent) {
        for (uint32_t i = 0; i < stream->mBufferSize; ++i) {
            const AAX_CMidiPacket& packet = stream->mBuffer[i];
            NV_LOG("midi", kLogError, "VST2 > Push Input Event... NdNode = ");
            *mMidiEvent = VstMidiEvent{};
            mMidiEvent->type = static_cast<decltype(mMidiEvent->type)>(kMidiEventType);
            mMidiEvent->byteSize = static_cast<int>(packet.mLength);
            mMidiEvent->deltaFrames = static_cast<int>(packet.mTimestamp);
            mMidiEvent->flags = packet.mIsImmediate ? kMidiEventRealtime : 0;
            std::memcpy(mMidiEvent->midiData, packet.mData, 4);
            // Packets go out one by one, each in a list of a single event, because they share the
            // one reused event object. The effect has to take what it needs during the call, as
            // the next packet overwrites it.
            mEvents.numEvents = 1;
            mEvents.events[0] = reinterpret_cast<VstEvent*>(mMidiEvent);
            Dispatch(kOpProcessEvents, 0, 0, &mEvents);
        }
    }
    // A missing length counts as 0 frames and skips both the rendering and the clearing below. An
    // effect with 2 outputs leaves channels 2 to 33 to be zeroed; a negative output count is taken
    // as 0.
    const int32_t frames = context->mBufferLength ? *context->mBufferLength : 0;
    if (mEffect->processReplacing && context->mInputs && context->mOutputs && frames > 0)
        mEffect->processReplacing(mEffect, context->mInputs, context->mOutputs, frames);
    // The host's channels beyond the plug-in's outputs would keep whatever the host left in them.
    if (context->mOutputs && frames > 0)
        for (int32_t ch = std::max(mEffect->numOutputs, 0); ch < kAAXShellOutputChannels; ++ch)
            if (float* out = context->mOutputs[ch])
                std::memset(out, 0, sizeof(float) * static_cast<size_t>(frames));
}

VstIntPtr CFakeHostVST2::HostCallback(AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr, float opt)
{
    // These requests need no instance and are handled first, as they can arrive while the entry
    // function is still running.
    switch (opcode) {
    case kHostVersion:
        return 2400;
    case kHostIdle:
        return 1;
    case kHostGetVendorString:
    case kHostGetProductString:
        if (ptr) {
            // The copy pads with zeros up to 63 bytes and the terminator follows, so the effect's
            // buffer must hold at least 64 bytes.
            std::strncpy(static_cast<char*>(ptr), kHostName, 63);
            static_cast<char*>(ptr)[63] = 0;
        }
        return 1;
    default:
        break;
    }
    auto* self = effect ? static_cast<CFakeHostVST2*>(effect->user) : nullptr;
    if (!self)
        return 0;
    switch (opcode) {
    case kHostAutomate:
        NV_LOG("fakehost", kLogDebug, "Plugin asked us to automate parameter ", index, " ", opt);
        // The AAX parameter IDs are the effect's indices as decimal text, so index 5 is addressed
        // as "5". The value goes through the owner, not straight back into the effect.
        if (self->mOwner)
            self->mOwner->SetParameterNormalizedValue(std::to_string(index).c_str(), opt);
        return 0;
    case kHostGetTime:
        // The effect gets a pointer to the member itself, not a copy. Process fills it before the
        // MIDI and render calls, so a request made during those sees the current block.
        return reinterpret_cast<VstIntPtr>(&self->mTimeInfo);
    case kHostProcessEvents: {
        AAXShell_AlgorithmContext* context = self->mLastContext.load();
        const auto* events = static_cast<const VstEvents*>(ptr);
        // Before the first Process call there is no context, and events sent that early are
        // dropped.
        if (!context || !context->mMidiOut || !events)
            return 0;
        for (int i = 0; i < events->numEvents; ++i) {
            const VstEvent* e = events->events[i];
            if (!e)
                continue;
            AAX_CMidiPacket packet;
            packet.mTimestamp = static_cast<uint32_t>(e->deltaFrames);
            packet.mLength = static_cast<uint32_t>(e->byteSize);
            const int bytes = e->byteSize < 4 ? (e->byteSize > 0 ? e->byteSize : 0) : 4;
            if (e->type == kMidiEventType)
                std::memcpy(packet.mData, reinterpret_cast<const VstMidiEvent*>(e)->midiData, size_t(bytes));
            packet.mIsImmediate = false;
            context->mMidiOut->PostMIDIPacket(&packet);
        }
        return 0;
    }
    case kHostSizeWindow:
        NV_LOG("fakehost", kLogInfo, "VST2 - staticHostCallback - audioMasterSizeWindow ", "\n[LOG] ## index = ",
               index, "\n[LOG] ## value = ", value);
        // For this request index carries the width and value the height. A size that is not
        // positive, or a request with no editor open, changes nothing but is still answered with
        // 1.
        if (self->mViewContainer && index > 0 && value > 0) {
            AAX_Point size;
            size.vert = static_cast<float>(value);
            size.horz = static_cast<float>(index);
            self->mViewContainer->SetViewSize(size);
        }
        return 1;
    case kHostGetSampleRate:
        NV_LOG("fakehost", kLogWarning, "VST2 - audioMasterGetSampleRate ");
        return static_cast<VstIntPtr>(self->mTimeInfo.sampleRate);
    default:
        NV_LOG("fakehost", kLogDebug, "VST2 - staticHostCallback - .. opcode = ", opcode);
        return 0;
    }
}

void CFakeHostVST2::CreateGUI(AAX_IViewContainer* viewContainer)
{
    // Asks TimerWakeup to size the container once the editor is open; the rectangle fetched below
    // is not used for that.
    mPendingResize = true;
    mViewContainer = viewContainer;
    if (!mEffect || !viewContainer)
        return;
    ERect* rect = nullptr;
    Dispatch(kOpEditGetRect, 0, 0, &rect);
    Dispatch(kOpCanDo, 0, 0, const_cast<char*>("hasCockosViewAsConfig"));
    Dispatch(kOpEditOpen, 0, 0, viewContainer->GetPtr());
}

void CFakeHostVST2::CloseGUI()
{
    if (mEffect) {
        NV_LOG_LOC("gui", kLogInfo, ": HOST> Close editor...");
        // Sent while the container is still set, so the effect can finish with its view before the
        // pointer is forgotten. After that, resize requests find no container.
        Dispatch(kOpEditClose);
    }
    mViewContainer = nullptr;
    mPendingResize = false;
}

// Both results stay untouched when there is no effect or it gives no rectangle, so the caller has
// to initialise them. Edges of top 20 and bottom 620 give a height of 600.
void CFakeHostVST2::GetViewSize(float& width, float& height)
{
    NV_LOG_LOC("gui", kLogInfo, ": Ask Get View Size...");
    if (!mEffect)
        return;
    ERect* eRect = nullptr;
    Dispatch(kOpEditGetRect, 0, 0, &eRect);
    NV_LOG_ASSERT("gui", eRect != 0);
    if (!eRect)
        return;
    height = static_cast<float>(eRect->bottom - eRect->top);
    width = static_cast<float>(eRect->right - eRect->left);
    NV_LOG_LOC("gui", kLogInfo, ": VST2 Get View Size Width = ", width, " - Height = ", height);
    NV_LOG("gui", kLogDebug, "top ", eRect->top, " left ", eRect->left, " bottom ", eRect->bottom, " right ",
           eRect->right);
}

void CFakeHostVST2::TimerWakeup()
{
    if (!mEffect)
        return;
    // Sent on each tick, since VST 2 editors rely on the host's idle calls to repaint and follow
    // their controls.
    Dispatch(kOpEditIdle);
    if (!mPendingResize || !mViewContainer)
        return;
    ERect* eRect = nullptr;
    Dispatch(kOpEditGetRect, 0, 0, &eRect);
    NV_LOG_ASSERT("gui", eRect != 0);
    // The pending flag stays set here, so the next tick asks again until the effect has a
    // rectangle.
    if (!eRect)
        return;
    const int height = eRect->bottom - eRect->top;
    const int width = eRect->right - eRect->left;
    NV_LOG("gui", kLogInfo, "VST2 - TimerWakeup set view size to ", height, "x", width);
    AAX_Point size;
    size.vert = static_cast<float>(height);
    size.horz = static_cast<float>(width);
    mViewContainer->SetViewSize(size);
    mPendingResize = false;
}

// With null data only the size is reported; with a buffer, size is its capacity on entry. A chunk
// of 100 bytes reports 160, and a 160-byte buffer then gets the chunk followed by 60 zeros. The
// chunk memory belongs to the effect and is copied before any further call to it.
void CFakeHostVST2::GetState(uint32_t& size, void* data)
{
    if (!mEffect)
        return;
    void* chunk = nullptr;
    const VstIntPtr bytes = Dispatch(kOpGetChunk, 0, 0, &chunk);
    const uint32_t count = bytes > 0 && chunk ? static_cast<uint32_t>(bytes) : 0;
    if (data) {
        // Never past what the host allotted; the tail of the reported size holds zeros.
        if (count <= size) {
            if (count)
                std::memcpy(data, chunk, count);
            std::memset(static_cast<char*>(data) + count, 0, size - count);
        } else {
            NV_LOG_LOC("fakehost", kLogError, "chunk of ", count, " bytes does not fit ", size, ": not written");
            std::memset(data, 0, size);
        }
    }
    size = count + kChunkExtra;
}

// Undoes the size arithmetic of GetState: a 160-byte state hands the effect a 100-byte chunk.
// Index 0 means the whole bank in both methods and must stay the same in both. Without an effect
// there is nothing to refuse, so the result is true.
bool CFakeHostVST2::SetState(uint32_t size, const void* data)
{
    if (!mEffect)
        return true;
    if (size < kChunkExtra || !data) {
        NV_LOG_LOC("fakehost", kLogError, "chunk of ", size, " bytes refused: below ", kChunkExtra);
        return false;
    }
    Dispatch(kOpSetChunk, 0, static_cast<VstIntPtr>(size - kChunkExtra), const_cast<void*>(data));
    return true;
}

} // namespace Norvane::AAXShell
