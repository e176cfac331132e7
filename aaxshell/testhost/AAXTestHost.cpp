/*
 * Plays the AAX host's part for a shell library: loads it, creates effect instances, renders
 * blocks and exchanges chunks with them. The fakes answer the effect's calls from plain stored
 * values and record what it reports, so a caller can check both sides. Load has to succeed before
 * CreateInstance, and instances must be destroyed before Unload, since their code lives in the
 * library. Edits and bypass changes are held back until DeliverEdits or Render passes them on.
 */
#include "AAXTestHost.h"

#include <dlfcn.h>

#include <cstring>

namespace Norvane::AAXTest {

// The transport values are atomics, so they can be changed from one thread while another renders.
// Each is read on its own, so a tempo and a meter set together may be seen in different blocks.
AAX_Result FakeTransport::GetCurrentTempo(double* bpm) const
{
    *bpm = mTempo.load();
    return AAX_SUCCESS;
}
AAX_Result FakeTransport::GetCurrentMeter(int32_t* numerator, int32_t* denominator) const
{
    *numerator = mNumerator.load();
    *denominator = mDenominator.load();
    return AAX_SUCCESS;
}
AAX_Result FakeTransport::GetCurrentTickPosition(int64_t* ticks) const
{
    *ticks = mTicks.load();
    return AAX_SUCCESS;
}
AAX_Result FakeTransport::GetCurrentNativeSampleLocation(int64_t* location) const
{
    *location = mSampleLocation.load();
    return AAX_SUCCESS;
}
AAX_Result FakeTransport::IsTransportPlaying(bool* playing) const
{
    *playing = mPlaying.load();
    return AAX_SUCCESS;
}

// The packet store gets its full size here and does not grow, so the stream's pointer to it stays
// valid while packets are added.
FakeMidiNode::FakeMidiNode(AAX_ITransport* transport) : mTransport(transport), mPackets(kCapacity)
{
    mStream.mBuffer = mPackets.data();
    mStream.mBufferSize = 0;
}

// Appends a packet for the effect to read, or returns false when the buffer is full.
bool FakeMidiNode::Add(uint32_t timestamp, uint8_t status, uint8_t data1, uint8_t data2, bool immediate)
{
    if (mStream.mBufferSize >= kCapacity)
        return false;
    AAX_CMidiPacket& p = mPackets[mStream.mBufferSize++];
    p.mTimestamp = timestamp;
    // Program change and channel pressure carry one data byte, the rest are taken as three bytes
    // long. Status 0xC5 masked with 0xF0 is 0xC0, which gives length 2; 0x95 gives 3.
    p.mLength = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : 3;
    p.mData[0] = status;
    p.mData[1] = data1;
    p.mData[2] = data2;
    p.mData[3] = 0;
    p.mIsImmediate = immediate;
    return true;
}

// Output packets are counted and their content is dropped.
AAX_Result FakeMidiNode::PostMIDIPacket(AAX_CMidiPacket* packet)
{
    if (!packet)
        return AAX_ERROR_NULL_OBJECT;
    ++mPosted;
    return AAX_SUCCESS;
}

AAX_Result FakeController::GetSampleRate(float* rate) const
{
    *rate = mSampleRate;
    return AAX_SUCCESS;
}
AAX_Result FakeController::GetInputStemFormat(AAX_EStemFormat* format) const
{
    *format = mInputStem;
    return AAX_SUCCESS;
}
AAX_Result FakeController::GetOutputStemFormat(AAX_EStemFormat* format) const
{
    *format = mOutputStem;
    return AAX_SUCCESS;
}
// Keeps the latest value and the number of calls, so repeated reports of the same latency can be
// told from a single one.
AAX_Result FakeController::SetSignalLatency(int32_t samples)
{
    mLatency = samples;
    ++mLatencyReports;
    return AAX_SUCCESS;
}
// Takes 4-byte packets and keeps the bypass value; packets for other fields succeed without being
// stored. The value reaches the render context with the next Render, not at once.
AAX_Result FakeController::PostPacket(AAX_CFieldIndex field, const void* data, uint32_t size)
{
    if (!data || size != 4)
        return AAX_ERROR_NULL_OBJECT;
    if (field == kAAXShellField_Bypass) {
        int32_t value = 0;
        std::memcpy(&value, data, 4);
        mBypassPacket = value;
    }
    return AAX_SUCCESS;
}
void FakeController::ParameterTouched(AAX_CParamID id)
{
    Record(std::string("touch ") + id);
}
// Logs the edit and queues it for DeliverEdits. For id "7" and value 0.5 the record reads "edit 7
// 0.500000".
void FakeController::ParameterEdited(AAX_CParamID id, double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), " %.6f", value);
    Record(std::string("edit ") + id + text);
    // Taken after Record has returned, because Record locks the same mutex and it is not
    // recursive.
    std::lock_guard<std::mutex> lock(mMutex);
    mPendingEdits.emplace_back(id, value);
}
void FakeController::ParameterReleased(AAX_CParamID id)
{
    Record(std::string("release ") + id);
}
void FakeController::Record(const std::string& line)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mRecords.push_back(line);
}
std::vector<std::string> FakeController::Records() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRecords;
}
// Sends the queued edits back to the effect as parameter updates, as a host does on its own
// schedule, and returns how many there were.
int FakeController::DeliverEdits(AAX_CEffectParameters& effect)
{
    std::deque<std::pair<std::string, double>> edits;
    {
        // The queue is swapped out and the lock dropped before the effect is called, so an update
        // that leads to another ParameterEdited does not deadlock. Such an edit waits for the next
        // call.
        std::lock_guard<std::mutex> lock(mMutex);
        edits.swap(mPendingEdits);
    }
    for (const auto& [id, value] : edits)
        effect.UpdateParameterNormalizedValue(id.c_str(), value, AAX_eUpdateSource_Parameter);
    return static_cast<int>(edits.size());
}

// Wires the render context to this object's own members. The context holds their addresses, so an
// instance has to stay where it was built.
Instance::Instance()
    : mMidiIn(&mTransport), mMidiOut(&mTransport), mTransportNode(&mTransport),
      mInputs(kAAXShellInputChannels, std::vector<float>(AAXTestHost::kMaxFrames, 0.f)),
      mOutputs(kAAXShellOutputChannels, std::vector<float>(AAXTestHost::kMaxFrames, 0.f))
{
    for (int i = 0; i < kAAXShellInputChannels; ++i)
        mInputPointers[i] = mInputs[i].data();
    for (int i = 0; i < kAAXShellOutputChannels; ++i)
        mOutputPointers[i] = mOutputs[i].data();
    mContext.mBypass = &mBypass;
    mContext.mSampleRate = &mSampleRate;
    mContext.mMidiIn = &mMidiIn;
    mContext.mMidiOut = &mMidiOut;
    mContext.mTransportNode = &mTransportNode;
    mContext.mInputs = mInputPointers;
    mContext.mOutputs = mOutputPointers;
    mContext.mBufferLength = &mFrames;
    mContext.mPrivateData = &mPrivate;
}

Instance::~Instance() = default;

AAXTestHost::~AAXTestHost()
{
    Unload();
}

// Opens the library and runs its entry points in the order startup, registration, class factory.
// On failure, error says why and the host is left unloaded. A library loaded earlier is unloaded
// first.
bool AAXTestHost::Load(const std::string& libraryPath, std::string& error)
{
    Unload();
    // RTLD_NOW makes a missing symbol fail here, with a message, and not later in the middle of a
    // render.
    mLibrary = ::dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!mLibrary) {
        const char* why = ::dlerror();
        error = why ? why : "cannot open " + libraryPath;
        return false;
    }
    auto startup = reinterpret_cast<ResultProc>(::dlsym(mLibrary, "ACFStartup"));
    auto registerPlugin = reinterpret_cast<ResultProc>(::dlsym(mLibrary, "ACFRegisterPlugin"));
    auto getFactory =
        reinterpret_cast<AAX_Result (*)(const AAX_ICollection**)>(::dlsym(mLibrary, "ACFGetClassFactory"));
    // Stored in members before the check below, so that Unload can call the shutdown entry even
    // when another one is missing.
    mShutdown = reinterpret_cast<ResultProc>(::dlsym(mLibrary, "ACFShutdown"));
    mCanUnload = reinterpret_cast<ResultProc>(::dlsym(mLibrary, "ACFCanUnloadNow"));
    if (!startup || !getFactory || !mShutdown || !mCanUnload || !registerPlugin) {
        error = "the library lacks an ACF entry point";
        Unload();
        return false;
    }
    if (startup() != AAX_SUCCESS || registerPlugin() != AAX_SUCCESS) {
        error = "start-up failed";
        Unload();
        return false;
    }
    const AAX_Result described = getFactory(&mCollection);
    if (described != AAX_SUCCESS || !mCollection || mCollection->Effects().empty()) {
        error = "no effect described (" + std::to_string(described) + ")";
        Unload();
        return false;
    }
    return true;
}

// Shutdown has to run while the library is still mapped. The collection and the entry points lie
// inside it, so they are cleared with it. Calling this with nothing loaded does nothing.
void AAXTestHost::Unload()
{
    if (!mLibrary)
        return;
    if (mShutdown)
        mShutdown();
    ::dlclose(mLibrary);
    mLibrary = nullptr;
    mCollection = nullptr;
    mShutdown = mCanUnload = nullptr;
}

// The first effect stands for the whole library; null when nothing is loaded or described.
const AAX_IEffectDescriptor* AAXTestHost::Effect() const
{
    return mCollection && !mCollection->Effects().empty() ? mCollection->Effects().front().mDescriptor : nullptr;
}

const AAX_IComponentDescriptor* AAXTestHost::Component() const
{
    const AAX_IEffectDescriptor* effect = Effect();
    return effect && !effect->Components().empty() ? effect->Components().front() : nullptr;
}

bool AAXTestHost::CanUnloadNow() const
{
    return mCanUnload && mCanUnload() == AAX_SUCCESS;
}

// Makes the effect with the creation function at index 0 and returns null if there is none or it
// yields nothing.
std::unique_ptr<Instance> AAXTestHost::CreateInstance()
{
    const AAX_IEffectDescriptor* effect = Effect();
    AAX_CreateObjectProc create = effect ? effect->GetProcPtr(0) : nullptr;
    if (!create)
        return nullptr;
    auto instance = std::make_unique<Instance>();
    instance->mEffect = static_cast<AAX_CEffectParameters*>(create());
    if (!instance->mEffect)
        return nullptr;
    // The context's sample rate is copied from the controller, so the render call and the effect's
    // GetSampleRate query start from the same value.
    instance->mSampleRate = instance->mController.mSampleRate;
    instance->mEffect->Initialize(&instance->mController);
    // Has to follow Initialize, as the private data describes a set-up effect. It is written into
    // the block the render context already points to.
    instance->mEffect->ResetFieldData(kAAXShellField_PrivateData, &instance->mPrivate, sizeof(instance->mPrivate));
    return instance;
}

void AAXTestHost::DestroyInstance(std::unique_ptr<Instance>& instance)
{
    if (!instance)
        return;
    // The GUI was initialised with the effect, so it goes first. The effect goes before the
    // instance, because it was given the address of the controller inside it.
    CloseGUI(*instance);
    delete instance->mEffect;
    instance->mEffect = nullptr;
    instance.reset();
}

// Renders one block from the instance's own buffers. frames must not exceed kMaxFrames, the length
// those buffers were given.
void AAXTestHost::Render(Instance& instance, int32_t frames)
{
    const AAX_IComponentDescriptor* component = Component();
    AAX_CProcessProc render = component ? component->GetProcessProc() : nullptr;
    if (!render)
        return;
    instance.mFrames = frames;
    // The bypass value is picked up once per block, so a packet posted during a render takes
    // effect in the following one.
    instance.mBypass = instance.mController.mBypassPacket.load();
    // The render function takes its contexts as a begin and end pointer; one instance makes a
    // range of one.
    void* contexts[1] = {&instance.mContext};
    render(contexts, contexts + 1);
}

// Returns false if a GUI is already open or none can be made. The view container comes after
// Initialize, so the GUI knows its effect by the time it receives a window.
bool AAXTestHost::OpenGUI(Instance& instance)
{
    const AAX_IEffectDescriptor* effect = Effect();
    AAX_CreateObjectProc create = effect ? effect->GetProcPtr(1) : nullptr;
    if (!create || instance.mGui)
        return false;
    instance.mGui = static_cast<AAX_CEffectGUI*>(create());
    if (!instance.mGui)
        return false;
    instance.mGui->Initialize(instance.mEffect);
    instance.mGui->SetViewContainer(&instance.mView);
    return true;
}

// Taking the container away first lets the GUI close its view before it is deleted.
void AAXTestHost::CloseGUI(Instance& instance)
{
    if (!instance.mGui)
        return;
    instance.mGui->SetViewContainer(nullptr);
    delete instance.mGui;
    instance.mGui = nullptr;
}

// Asks for the size first, then lets the effect write into a record of header plus data: a
// 100-byte chunk gives a record of the header's size plus 100, zero-filled. fSize is set
// beforehand so the effect can see how much room it has.
bool AAXTestHost::GetChunk(Instance& instance, AAX_CTypeID id, std::vector<char>& record)
{
    uint32_t size = 0;
    if (instance.mEffect->GetChunkSize(id, &size) != AAX_SUCCESS)
        return false;
    record.assign(sizeof(AAX_SPlugInChunkHeader) + size, 0);
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(record.data());
    chunk->fSize = static_cast<int32_t>(size);
    return instance.mEffect->GetChunk(id, chunk) == AAX_SUCCESS;
}

// A record too short for the header is refused before the effect can read it.
AAX_Result AAXTestHost::SetChunk(Instance& instance, AAX_CTypeID id, std::vector<char>& record)
{
    if (record.size() < sizeof(AAX_SPlugInChunkHeader))
        return AAX_ERROR_NULL_OBJECT;
    return instance.mEffect->SetChunk(id, reinterpret_cast<const AAX_SPlugInChunk*>(record.data()));
}

} // namespace Norvane::AAXTest
