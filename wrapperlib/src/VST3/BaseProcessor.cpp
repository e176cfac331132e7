#include "VST3/BaseProcessor.h"

#include "CLog.h"
#include "FixedString256.h"
#include "Midi/HardwareControllerSetup.h"
#include "Midi/OutputMidiManager.h"
#include "MultiThreadLoader.h"
#include "NorvaneProcessor/ContentLoader.h"
#include "NorvaneProcessor/HostBlockPiece.h"
#include "NorvaneProcessor/PlugInsManager.h"
#include "NorvaneProcessor/PlugInsMixer.h"
#include "NorvaneProcessor/ProcessDataManager.h"
#include "NorvaneProcessor/ProcessorDescriptors.h"
#include "PathTools.h"
#include "Preset/PresetData.h"
#include "Product/ProductTable.h"
#include "Resources.h"
#include "VST3/BaseController.h"
#include "VST3/ControllerLink.h"
#include "VST3/NorvaneWrapperLibMsg.h"
#include "VST3/ProcessorMidiService.h"
#include "VST3/ReleaseFreedMemory.h"

#include <pluginterfaces/vst/vstspeaker.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <thread>

namespace Norvane::WrapperLib {

using namespace Steinberg;
using namespace Steinberg::Vst;

const FUID kProcessorClassUID = FUID::fromTUID(reinterpret_cast<const char*>("rvoNVASIPlv2Proc"));
const FUID kControllerClassUID = FUID::fromTUID(reinterpret_cast<const char*>("rvoNVASIPlv2Ctrl"));

// ---------------------------------------------------------------------------
BaseProcessor::AudioHold::AudioHold(BaseProcessor& owner) : mOwner(owner)
{
    // Blocks that start once the hold is counted skip the engines, so only a
    // block already running has to end. Waiting for a moment with no block
    // at all could fail under steady rendering and refuse a state load.
    mOwner.mAudioHolds.fetch_add(1);
    mOk = mOwner.WaitForBlockEnd("hold");
    // No block runs while the hold lasts, so values reach the engines at once
    // rather than through rings that only a block would drain.
    if (mOk && mOwner.mDataManager && mOwner.mManager && !mOwner.mDataManager->IsDirectDelivery()) {
        mOwner.mDataManager->SetDirectDelivery(true, *mOwner.mManager);
        mDirect = true;
    }
}

BaseProcessor::AudioHold::~AudioHold()
{
    if (mDirect && mOwner.mDataManager && mOwner.mManager)
        mOwner.mDataManager->SetDirectDelivery(false, *mOwner.mManager);
    mOwner.mAudioHolds.fetch_sub(1);
}

bool BaseProcessor::WaitForAudioThread(const char* what)
{
    for (int i = 0; i < kWaitSteps && mProcessing.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(kWaitStepMs));
    if (!mProcessing.load())
        return true;
    NV_LOG("audio_engine", kLogError, "[Processor] STILL PROCESSING - SHOULD NEVER HAPPENED (", what, ")");
    return false;
}

// A block that starts after the call sees what the caller changed before it;
// only the block running at the call, if any, has to end.
bool BaseProcessor::WaitForBlockEnd(const char* what)
{
    const uint64_t done = mBlocksDone.load();
    constexpr int kSteps = kWaitSteps * kWaitStepMs;
    for (int i = 0; i < kSteps; ++i) {
        if (!mProcessing.load() || mBlocksDone.load() != done)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!mProcessing.load() || mBlocksDone.load() != done)
        return true;
    NV_LOG("audio_engine", kLogError, "[Processor] a block did not end within the wait (", what, ")");
    return false;
}

// ---------------------------------------------------------------------------
// The controller link: accepted from the connected controller only, read by
// the blocks, let go once no block can hold it.

bool BaseProcessor::AdoptControllerLink(uint64_t address)
{
    IConnectionPoint* self = this;
    ControllerLink* link = ControllerLink::Adopt(address, self, peerConnection.get());
    if (!link) {
        NV_LOG("message", kLogError,
               "controller link refused: it is no mapping manager that the connected controller published");
        return false;
    }
    ControllerLink* previous = mLink.exchange(link);
    if (previous && previous != link) {
        ControllerLink::Leave(previous, self);
        if (WaitForBlockEnd("controller link"))
            ControllerLink::LetGo(previous, self);
    }
    // A controller that links after the set-up learns the rate now.
    AnnounceSampleRate();
    return true;
}

void BaseProcessor::DropControllerLink()
{
    mPendingLink = 0;
    ControllerLink* previous = mLink.exchange(nullptr);
    if (!previous)
        return;
    const void* self = static_cast<const void*>(static_cast<IConnectionPoint*>(this));
    ControllerLink::Leave(previous, self);
    // A reader that took the link before it was withdrawn here is done in a moment.
    for (int i = 0; i < kWaitSteps * kWaitStepMs && mLinkReaders.load() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Left adopted when a block still runs: the record then outlives this processor.
    if (WaitForBlockEnd("controller link"))
        ControllerLink::LetGo(previous, self);
}

IConnectionPoint* BaseProcessor::InProcessController() const
{
    return ControllerLink::ControllerOf(mLink.load(),
                                        static_cast<const void*>(static_cast<const IConnectionPoint*>(this)));
}

tresult PLUGIN_API BaseProcessor::connect(IConnectionPoint* other)
{
    const MessageThreadGuard onMessageThread;
    const tresult result = AudioEffectBase::connect(other);
    if (result == kResultOk && mPendingLink) {
        const uint64_t pending = mPendingLink;
        mPendingLink = 0;
        AdoptControllerLink(pending);
    }
    return result;
}

tresult PLUGIN_API BaseProcessor::disconnect(IConnectionPoint* other)
{
    const MessageThreadGuard onMessageThread;
    if (other && other == peerConnection.get()) {
        DropControllerLink();
        HostCalls::Forget(this);
    }
    return AudioEffectBase::disconnect(other);
}

// ---------------------------------------------------------------------------
std::string BaseProcessor::ContentFileNameForModule(const std::string& modulePath)
{
    std::string name = GetFileName(modulePath);
    if (name.rfind("lib", 0) == 0)
        name = name.substr(3);
    return RemoveExtension(name) + ".xml";
}

BaseProcessor::BaseProcessor() : IParametersModifier(0), mScratchAttributes(owned(new HostAttributeList()))
{
    NV_LOG_LOC("init", kLogDebug, "In : ", static_cast<const void*>(this));
    CLog::InitFromConfFile();
    setControllerClass(kControllerClassUID);
    HostCalls::AddOwnPeer(this);
    mLoadPiece = std::make_unique<HostBlockPiece>();

    const std::string fileName = ContentFileNameForModule(GetDyLibFullPath());
    std::string folder;
    const bool fileStatus = Resources::GetInstance().FindFile(fileName, folder, true);
    if (fileStatus)
        mContentPath = folder + fileName;
    NV_LOG_ASSERT("description", fileStatus, "[XML] File not found, unlock and exit.", NV_LOG_WATCH(fileName),
                  NV_LOG_WATCH(mContentPath));

    if (!mContentPath.empty()) {
        const std::string parent = GetParentFolder(mContentPath);
        for (const char* candidate :
             {"/controllers/controllers.prefmidi.xml", "/controllers/controllers-common.prefmidi.xml"})
            if (CanOpenForReading(parent + candidate)) {
                mControllersPath = parent + candidate;
                break;
            }
    }
    NV_LOG_LOC("init", kLogDebug, "Out : ");
}

BaseProcessor::~BaseProcessor()
{
    mMessageThread.HoldForDestruction();
    HostCalls::RemoveOwnPeer(this);
    HostCalls::Forget(this);
    NV_LOG_LOC("exit", kLogDebug, "In : ", static_cast<const void*>(this), " FirstCtorLastDtor::Id ",
               CLog::GetConfUseCount());
    DropControllerLink();
    mDataManager.reset();
    mManager.reset();
    mMixer.reset();
    CLog::ReleaseConfFile();
}

FUnknown* BaseProcessor::createInstance(void*)
{
    try {
        return static_cast<IAudioProcessor*>(new BaseProcessor());
    } catch (...) {
        NV_LOG("parameters", kLogError, "could not create instance of processor\n");
        return nullptr;
    }
}

std::unique_ptr<IProcessorMidiService> BaseProcessor::CreateMidiService()
{
    return std::make_unique<ProcessorMidiService>();
}

// ---------------------------------------------------------------------------
tresult PLUGIN_API BaseProcessor::initialize(FUnknown* context)
{
    const MessageThreadGuard onMessageThread;
    NV_LOG_LOC("init", kLogDebug, "In : ");
    try {
        const bool contextTaken = Component::initialize(context) == kResultOk;

        addAudioOutput(STR16("Stereo Out"), SpeakerArr::kStereo);
        // Sixteen channels: hosts that count an instrument's MIDI inputs by its
        // event buses' channels feed none to a bus of 0. Every channel still
        // reaches the product's own channel filter.
        addEventInput(STR16("Midi In"), kMidiChannelCount);

        // The hardware controllers' names make the "MIDI Controller" item list.
        std::vector<std::string> controllerNames;
        if (!mControllersPath.empty()) {
            try {
                controllerNames = OutputMidiManager::ParseControllerNames(mControllersPath);
            } catch (const std::exception& e) {
                NV_LOG("init", kLogError, "hardware controllers not read: ", e.what());
            }
        }
        ContentLoader loader(0, controllerNames);
        if (mContentPath.empty() ||
            loader.Load(mContentPath, BaseController::GetHostName(context)) == MultiThreadLoader::kLoadFailed) {
            NV_LOG("init", kLogError, "[XML] content file could not be read: ", mContentPath);
            return kResultFalse;
        }

        Resources& resources = Resources::GetInstance();
        if (resources.GetResourcesFolder().empty()) {
            NV_LOG("description", kLogNotice, "Processor : Set Resources Folder to : ", GetParentFolder(mContentPath));
            resources.SetResourcesFolder(GetParentFolder(mContentPath));
        }
        resources.PrepareUserFile(UserData::kTemporaryFolder);
        BaseController::AddProductResourceFolders();

        mParamDescriptors.SetInstrumentIndexForSlot(0, 0);
        for (uint32_t slot = 1; slot < kSlotCount; ++slot)
            mParamDescriptors.SetInstrumentIndexForSlot(slot, -1);
        if (!InitSlotValues(0))
            return kResultFalse;

        mDataManager.reset();
        mMixer.reset();
        mManager.reset();
        mManager = std::make_unique<PlugInsManager>();
        mMixer = std::make_unique<PlugInsMixer>();
        mDataManager = std::make_unique<ProcessDataManager>();

        const bool managerOk = mManager->Init(this);
        // A library that is missing or does not load is logged by the manager;
        // its instrument cannot be chosen, but the product runs as long as
        // its main processor is on slot 0.
        const bool librariesOk = managerOk && mManager->LoadAllPlugIns();
        const bool mainOk = managerOk && mManager->GetPlugInHandler(0) != nullptr;
        if (!librariesOk)
            NV_LOG("init", kLogWarning, "[Processor] some processor libraries could not be loaded");
        const tresult result = (mainOk && contextTaken) ? kResultOk : kResultFalse;

        mDataManager->SetUp(this);
        mMixer->SetProcessDataManager(mDataManager.get());
        mMixer->SetPlugInsManager(mManager.get());
        if (PlugInHandler* handler = mManager->GetPlugInHandler(0))
            mDataManager->SetFeedbackStreamCount(0, handler->GetFeedbackChannelCount(), 0.0f);

        if (GetHostProductId() != 1)
            if (PlugInHandler* handler = mManager->GetPlugInHandler(0))
                if (handler->GetProcessorInfo().mInputNumber > 0)
                    addAudioInput(STR16("Stereo In"), SpeakerArr::kStereo);

        mMidi = CreateMidiService();
        if (mMidi) {
            for (const std::string& path :
                 {FactoryMidiConfigPath(resources.GetResourcesFolder()), UserMidiConfigPath()})
                if (CanOpenForReading(path))
                    mMidi->LoadFromFile(path);
        }

        mInitialised = true;
        mReady.store(true);

        JuceNorvaneLib::PresetData initialPreset;
        if (LoadFeaturedPresets(initialPreset)) {
            NV_LOG("description", kLogNotice, "[Processor] Preset Initialization");
            const int32_t presetLoading = SlotZeroId(kRI_PresetLoading);
            const float one = 1.0f, zero = 0.0f;
            if (presetLoading != -1)
                SetInternalValue(static_cast<uint32_t>(presetLoading), 4, &one, kOriginProcessor);
            // The preset file holds its data values as bytes, not as the state's text.
            setStateFromPresetData(initialPreset, true, PresetDataForm::kRawBytes);
            KeepPresetIdentity(initialPreset);
            if (presetLoading != -1)
                SetInternalValue(static_cast<uint32_t>(presetLoading), 4, &zero, kOriginProcessor);
        }

        ApplyHardwareConfiguration();
        NV_LOG_LOC("init", kLogDebug, "Out : ");
        return result;
    } catch (const std::exception& e) {
        NV_LOG("init", kLogError, "exception caught in initialize what : ", e.what());
    } catch (...) {
        NV_LOG("init", kLogError, "unknown exception caught in initialize");
    }
    return kResultFalse;
}

void BaseProcessor::ApplyHardwareConfiguration()
{
    if (mControllersPath.empty() || !mMidi)
        return;
    // The system's MIDI outputs are looked up once per process, off this
    // path: the configuration is applied once they are known.
    if (!mMidi->IsHardwareListKnown()) {
        mHardwareWatch.startTimer(HardwareWatch::kIntervalMs);
        return;
    }
    mHardwareWatch.stopTimer();
    try {
        const SlotParamResolver resolver = [this](const std::string& name) {
            int32_t local = -1;
            if (!mParamDescriptors.FindParamId(0, name, local) || (local & kInternalParamBit))
                return -1;
            return local;
        };
        const std::string connected = mMidi->LoadControllerConfiguration(mControllersPath, resolver);
        if (!connected.empty())
            mMidi->SetCurrentController(connected);
    } catch (const std::exception& e) {
        NV_LOG("init", kLogError, "controller MIDI configuration not loaded: ", e.what());
    }
}

tresult PLUGIN_API BaseProcessor::terminate()
{
    const MessageThreadGuard onMessageThread;
    NV_LOG_LOC("exit", kLogDebug, "In : ");
    HostCalls::Forget(this);
    mHardwareWatch.stopTimer();
    try {
        mInitialised = false;
        mReady.store(false);
        DropControllerLink();
        {
            // No block may run while the stores and the engines go: a host that
            // terminates during a block gets its block finished first.
            AudioHold hold(*this);
            while (!hold.Ok() && mProcessing.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(kWaitStepMs));
            mDataManager.reset();
            mMixer.reset();
            mManager.reset();
            for (auto& values : mInternalValues)
                values.Clear();
            for (auto& values : mVstValues)
                values.clear();
        }
        mMidi.reset();
        RemoveAllBuses();
        ReleaseFreedMemory();
        const tresult result = Component::terminate();
        NV_LOG_LOC("exit", kLogDebug, "Out : ");
        return result;
    } catch (const std::exception& e) {
        NV_LOG("exit", kLogError,
               "exception caught in Norvane::WrapperLib::BaseProcessor::terminate what : ", e.what());
    } catch (...) {
        NV_LOG("exit", kLogError, "unknown exception caught in Norvane::WrapperLib::BaseProcessor::terminate");
    }
    return kResultFalse;
}

// ---------------------------------------------------------------------------
tresult PLUGIN_API BaseProcessor::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                     SpeakerArrangement* outputs, int32 numOuts)
{
    if (numIns != 0 && (!inputs || std::popcount(static_cast<uint64_t>(inputs[0])) != 2))
        return kResultFalse;
    if (numOuts == 0)
        return kResultOk;
    return outputs && std::popcount(static_cast<uint64_t>(outputs[0])) == 2 ? kResultOk : kResultFalse;
}

uint32 PLUGIN_API BaseProcessor::getLatencySamples()
{
    const MessageThreadGuard onMessageThread;
    uint32 latency = 0;
    if (mManager && mManager->GetSlotCount() == 0)
        NV_LOG("process", kLogError, "invalid processor slot id");
    else if (mManager)
        latency = mManager->GetLatencySamples();
    mHostLatency.store(latency);
    return latency;
}

void BaseProcessor::AnnounceLatency()
{
    const int64_t known = mHostLatency.load();
    if (known < 0 || !mManager || mManager->GetSlotCount() == 0)
        return;
    const uint32_t latency = mManager->GetLatencySamples();
    if (static_cast<int64_t>(latency) == known)
        return;
    IPtr<IMessage> message = owned(new HostMessage());
    if (!SetLatencyOnMessage(latency, message) ||
        HostCalls::Notify(this, peerConnection, message, InProcessController()) != kResultOk) {
        NV_LOG("message", kLogError, "BP::could not tell the controller of the latency ", latency);
        return;
    }
    NV_LOG("audio_engine", kLogNotice, "[Processor] latency changed from ", known, " to ", latency, " samples");
    mHostLatency.store(latency);
}

void BaseProcessor::AnnounceSampleRate()
{
    if (!peerConnection)
        return;
    IPtr<IMessage> message = owned(new HostMessage());
    if (!SetSampleRateOnMessage(processSetup.sampleRate, message) ||
        HostCalls::Notify(this, peerConnection, message, InProcessController()) != kResultOk)
        NV_LOG("message", kLogError, "BP::could not tell the controller of the sample rate ", processSetup.sampleRate);
}

tresult PLUGIN_API BaseProcessor::setupProcessing(ProcessSetup& setup)
{
    const MessageThreadGuard onMessageThread;
    NV_LOG_LOC("init", kLogNotice, "sample rate ", setup.sampleRate, " block ", setup.maxSamplesPerBlock);
    // Outside this range some instrument would play out of tune, an octave
    // off or not at all: the host hears of it instead of a wrong sound.
    if (!(setup.sampleRate >= kLowestSampleRate && setup.sampleRate <= kHighestSampleRate)) {
        NV_LOG("init", kLogError, "setupProcessing refused: the sample rate ", setup.sampleRate, " Hz is outside the ",
               kLowestSampleRate, " to ", kHighestSampleRate, " Hz the instruments play");
        mRateRefused.store(true);
        return kResultFalse;
    }
    const tresult result = AudioEffectBase::setupProcessing(setup);
    if (result != kResultOk)
        NV_LOG("init", kLogError, "AudioEffect::setupProcessing failed ");
    const float rate = static_cast<float>(processSetup.sampleRate);
    {
        AudioHold hold(*this);
        if (!hold.Ok())
            return kResultFalse;
        mRateRefused.store(false);
        mFramesProcessed.store(0, std::memory_order_relaxed);
        if (mMixer)
            mMixer->SetSampleRate(rate);
        else
            NV_LOG("init", kLogError, "No plugin mixer at this stage ");
        if (mDataManager)
            mDataManager->SetFeedbackSampleRate(rate);
    }
    if (mDataManager && mManager) {
        SendFeedbackStreamsToController(0);
        for (uint32_t slot = 1; slot < mManager->GetSlotCount(); ++slot)
            if (mParamDescriptors.GetInstrumentIndexForSlot(slot) >= 0)
                SendFeedbackStreamsToController(slot);
    }
    AnnounceLatency();
    AnnounceSampleRate();
    return result;
}

// ---------------------------------------------------------------------------
tresult PLUGIN_API BaseProcessor::process(ProcessData& data)
{
    mProcessCalled.store(true, std::memory_order_relaxed);
    if (data.numSamples <= 0)
        return kResultOk;
    const bool offline = data.processMode == kOffline;
    if (offline)
        AwaitLoadOffline();
    tresult result = kResultOk;
    try {
        try {
            if (offline)
                ProcessOfflineAtProgramChanges(data);
            else
                ProcessAudio(data);
        } catch (...) {
            result = kResultFalse;
        }
    } catch (...) {
        result = kResultFalse;
    }
    mProcessing.store(false);
    mFramesProcessed.fetch_add(data.numSamples, std::memory_order_relaxed);
    return result;
}

// An export loads a program where the host put its change, whatever the
// block size: the frames up to the first frame after the change on the
// engines' grid (or the block's end, when sooner) play the preset before it,
// the load is awaited there, and the frames from there on play the loaded
// preset (a free-running sweep then starts at the same frame in blocks of
// 64 or 8192 frames). The grid counts from the first frame processed, where
// the engines' blocks start: engines a load brings start their blocks in
// step with those it keeps. Only while the library's own thread runs the
// load, as the wait does.
void BaseProcessor::ProcessOfflineAtProgramChanges(ProcessData& data)
{
    // The end of the piece that holds the first program change from `from`
    // on; the block's end when there is none.
    const auto pieceEnd = [this, &data](int32 from) {
        int32 found = data.numSamples;
        const int32 count = data.inputEvents ? data.inputEvents->getEventCount() : 0;
        for (int32 i = 0; i < count; ++i) {
            Event e{};
            if (data.inputEvents->getEvent(i, e) == kResultOk && ProcessDataManager::IsProgramChange(e) &&
                e.sampleOffset >= from && e.sampleOffset < found)
                found = e.sampleOffset;
        }
        if (found >= data.numSamples)
            return data.numSamples;
        const int64_t processed = mFramesProcessed.load(std::memory_order_relaxed);
        const int64_t onGrid = (processed + found + kLoadGrid) / kLoadGrid * kLoadGrid;
        return static_cast<int32>(std::min<int64_t>(onGrid - processed, data.numSamples));
    };
    const int32 first = mLoadPiece && PluginMessageThread::RunsOnOwnThread() ? pieceEnd(0) : data.numSamples;
    if (first >= data.numSamples) {
        ProcessAudio(data);
        return;
    }
    // The mixer writes the first bus; it is silent when every piece is.
    bool silent = true;
    for (int32 start = 0, end = first; start < data.numSamples;) {
        ProcessData piece = mLoadPiece->Cut(data, start, end - start);
        ProcessAudio(piece);
        silent = silent && piece.numOutputs > 0 && piece.outputs[0].silenceFlags != 0;
        if (end < data.numSamples)
            AwaitLoadOffline();
        start = end;
        end = pieceEnd(start);
    }
    if (data.numOutputs > 0 && data.outputs) {
        AudioBusBuffers& bus = data.outputs[0];
        const int32 channels = std::clamp<int32>(bus.numChannels, 0, 64);
        bus.silenceFlags = silent ? (channels == 64 ? ~uint64(0) : (uint64(1) << channels) - 1) : 0;
    }
}

void BaseProcessor::ProcessAudio(ProcessData& data)
{
    // The link is read after the flag is up and let go before it is down, so
    // that a control thread that withdraws the link and then sees the flag
    // down, or a later block end, knows that no block holds it.
    class BlockScope {
      public:
        explicit BlockScope(BaseProcessor& owner) : mOwner(owner)
        {
            mOwner.mProcessing.store(true);
            mLink = mOwner.mLink.load();
            mOwner.mBlockMapping = mLink ? mLink->Acquire() : nullptr;
        }
        ~BlockScope()
        {
            if (mOwner.mBlockMapping)
                mLink->Release();
            mOwner.mBlockMapping = nullptr;
            mOwner.mBlocksDone.fetch_add(1);
            mOwner.mProcessing.store(false);
        }
        BlockScope(const BlockScope&) = delete;
        BlockScope& operator=(const BlockScope&) = delete;

      private:
        BaseProcessor& mOwner;
        ControllerLink* mLink = nullptr;
    };
    const BlockScope block(*this);

    // While engines, a state or a preset load, or a control thread holds the
    // audio, the block's notes are kept for the block that runs the loaded
    // engines: played now they would be lost in a skipped block, or start on
    // engines that are replaced or silenced before they sound.
    const bool loading = mEnginesToLoad.load() != 0 || mStateLoading.load();
    const bool skip = loading || mAudioHolds.load() != 0;
    const bool presetLoading = mPresetLoading.load();
    bool ran = false;
    if (skip || presetLoading) {
        mKeptEvents->Keep(data.inputEvents);
        mKeptThroughLoad = mKeptThroughLoad || loading || presetLoading;
    }
    if (!skip) {
        // A preset that loads still takes its values, with no notes meanwhile.
        IEventList* const hostEvents = data.inputEvents;
        IEventList* events = mKeptEvents->Empty();
        if (!presetLoading) {
            const bool replaced = mEngineReplaced.exchange(false);
            events = mKeptEvents->Release(hostEvents, mKeptThroughLoad || replaced);
            mKeptThroughLoad = false;
        }
        data.inputEvents = events;
        ran = mMixer ? mMixer->Process(data) : true;
        data.inputEvents = hostEvents;
        mKeptEvents->Delivered(events);
    }

    bool someEngine = true;
    if (mManager && mManager->GetSlotCount() > 1) {
        someEngine = false;
        for (uint32_t slot = 1; slot < mManager->GetSlotCount(); ++slot)
            someEngine = someEngine || mManager->GetProcessorIdForSlot(slot) != -1;
    }
    if (!ran || mPresetLoading.load() || !mReady.load() || !someEngine || mRateRefused.load()) {
        ClearOutputs(data);
        MarkOutputsSilent(data, data.numOutputs);
    } else {
        // A host may skip the work that follows a silent bus: only a block of
        // zeros is flagged.
        MarkOutputsSilent(data, mMixer && mMixer->OutputSilent() ? 1 : 0);
    }
}

void BaseProcessor::MarkOutputsSilent(ProcessData& data, int32 buses)
{
    for (int32 bus = 0; bus < data.numOutputs && data.outputs; ++bus) {
        AudioBusBuffers& buffers = data.outputs[bus];
        if (bus >= buses) {
            // The mixer writes the first bus only; the others keep the host's flags.
            if (bus == 0)
                buffers.silenceFlags = 0;
            continue;
        }
        const int32 channels = std::clamp<int32>(buffers.numChannels, 0, 64);
        buffers.silenceFlags = channels == 64 ? ~uint64(0) : (uint64(1) << channels) - 1;
    }
}

bool BaseProcessor::IsLoadUnderWay() const
{
    return mPresetLoading.load() || mEnginesToLoad.load() != 0 || mStateLoading.load() ||
           (mDataManager && mDataManager->GetProgramChangesQueued() != mProgramChangesSent.load()) ||
           // Values of the load that the blocks have not taken yet, and a hold
           // that would make the next block skip the engines.
           (mDataManager && mDataManager->HasBacklog()) || mAudioHolds.load() != 0 || ControllerHoldsProgram();
}

bool BaseProcessor::ControllerHoldsProgram() const
{
    mLinkReaders.fetch_add(1);
    const ControllerLink* link = mLink.load();
    const bool held = link && link->IsProgramHeld();
    mLinkReaders.fetch_sub(1);
    return held;
}

// An export renders what the project asks for, however long a load it
// started takes against the render: the block waits for the load, outside
// any block, so the message thread's holds pass at once, and what the load
// queues for the engines reaches them straight from the message thread
// (RunDeferredWork), more than the rings hold as well. Only while the
// library's own thread runs the load: a host's run loop runs it on the
// host's UI thread, whose calls into the host may wait for the very process
// call that waits here. The bound counts from the load's last sign of life
// (a value it sent on), so a slow machine only makes it longer; a load that
// stops costs the render one wait.
void BaseProcessor::AwaitLoadOffline()
{
    if (!IsLoadUnderWay()) {
        mOfflineWaitSpent = false;
        return;
    }
    if (mOfflineWaitSpent || !PluginMessageThread::RunsOnOwnThread())
        return;
    const auto progress = [this] {
        return (mDataManager ? mDataManager->GetValuesReceived() : 0) + mProgramChangesSent.load() +
               mEnginesToLoad.load();
    };
    mOfflineWaiting.store(true);
    WakeDataTimer();
    uint64_t seen = progress();
    for (int idle = 0;
         idle < (ControllerHoldsProgram() ? kOfflineHeldProgramWaitMs : kOfflineLoadWaitMs) && IsLoadUnderWay();
         ++idle) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (const uint64_t now = progress(); now != seen) {
            seen = now;
            idle = 0;
        }
    }
    mOfflineWaiting.store(false);
    mOfflineWaitSpent = IsLoadUnderWay();
}

void BaseProcessor::ClearOutputs(ProcessData& data)
{
    for (int32 bus = 0; bus < data.numOutputs; ++bus) {
        AudioBusBuffers& buffers = data.outputs[bus];
        if (!buffers.channelBuffers32)
            continue;
        for (int32 channel = 0; channel < buffers.numChannels; ++channel)
            if (buffers.channelBuffers32[channel])
                std::memset(buffers.channelBuffers32[channel], 0, sizeof(float) * data.numSamples);
    }
}

void BaseProcessor::UpdateSilenceFlags(ProcessData& data)
{
    for (int32 bus = 0; bus < data.numOutputs; ++bus) {
        AudioBusBuffers& buffers = data.outputs[bus];
        buffers.silenceFlags = 0;
        AudioBus* own = getAudioOutput(bus);
        if (!own || !own->isActive() || !buffers.channelBuffers32)
            continue;
        for (int32 channel = 0; channel < buffers.numChannels && channel < 64; ++channel) {
            bool silent = true;
            if (data.numSamples > 0) {
                const float* samples = buffers.channelBuffers32[channel];
                for (int32 i = 0; samples && i < data.numSamples && silent; i += 10)
                    silent = !(std::abs(static_cast<double>(samples[i])) > 0.000132184039);
            }
            if (silent)
                buffers.silenceFlags |= (1ull << channel);
        }
    }
}

// ---------------------------------------------------------------------------
bool BaseProcessor::InitSlotValues(uint32_t slot)
{
    if (slot >= kSlotCount)
        return false;
    try {
        if (slot != 0)
            mInternalValues[slot].Clear();
        if (!mInternalValues[slot].IsLoaded())
            if (!mInternalValues[slot].Init(mParamDescriptors.GetInstrumentParamDesc(slot)))
                return false;
        if (slot != 0 || mVstValues[slot].empty()) {
            const InstrumentParamDesc& table = mParamDescriptors.GetInstrumentParamDesc(slot);
            std::vector<float> values;
            values.reserve(table.GetVstParamCount());
            for (const ParamDescriptor& desc : table.GetVstDescriptors())
                values.push_back(desc.mData.IsFloat() ? desc.mData.GetFloat() : 0.0f);
            mVstValues[slot] = std::move(values);
        }
        InitSlotParameters(slot);
        return true;
    } catch (const std::out_of_range& e) {
        NV_LOG("parameters", kLogError, "slot values not prepared: ", e.what());
        return false;
    }
}

bool BaseProcessor::LoadEngineOnSlot(uint32_t instrumentId, uint32_t slot)
{
    const std::string label = GetProductLabel(static_cast<int32_t>(instrumentId));
    const int32_t wanted =
        instrumentId == 0 ? -1 : ProcessorDescriptors::GetInstance().GetDescriptorByPath(label).mProcessorId;
    if (!mManager || slot == 0 || slot >= kSlotCount) {
        NV_LOG("audio_engine", kLogNotice, "[Processor] ", label, " already loaded on slot ", slot);
        return mManager == nullptr;
    }
    int32_t current = -1;
    if (slot < mManager->GetSlotCount())
        current = mManager->GetProcessorIdForSlot(slot);
    else
        NV_LOG("process", kLogError, "invalid processor slot id");
    if (wanted == current) {
        NV_LOG("audio_engine", kLogNotice, "[Processor] ", label, " already loaded on slot ", slot);
        return true;
    }
    if (slot >= mManager->GetSlotCount())
        return false;

    // The value stores and the tables of the slot change below: no block may
    // run through the slots meanwhile.
    AudioHold hold(*this);
    if (!hold.Ok()) {
        NV_LOG("audio_engine", kLogError, "[Processor] engine not replaced on slot ", slot,
               ": the audio thread did not leave its block");
        return false;
    }
    NV_LOG("audio_engine", kLogNotice, "[Processor] Loading Params and Engine on slot ", slot,
           " instrument id = ", label);
    mDataManager->ClearSlotQueues(slot);
    mManager->CreateProcessorOnSlot(-1, slot, 0);
    mParamDescriptors.SetInstrumentIndexForSlot(slot, -1);
    mInternalValues[slot].Clear();
    mVstValues[slot].clear();
    InitSlotParameters(slot);
    mMidiControllerIds[slot].fill(-1);
    mPedalOfItsOwn[slot] = false;
    if (instrumentId == 0)
        return true;

    std::string folder;
    const std::string fileName = label + ".xml";
    if (BaseController::FindProductFile(fileName, folder)) {
        ContentLoader loader(instrumentId, {});
        if (loader.Load(folder + fileName, BaseController::GetHostName(hostContext)) ==
            MultiThreadLoader::kLoadFailed) {
            NV_LOG("parameters", kLogError, "The parameter file '", folder + fileName,
                   "' has not been parsed correctly");
            return false;
        }
    }
    mDataManager->ClearSlotQueues(slot);
    mParamDescriptors.SetInstrumentIndexForSlot(slot, static_cast<int32_t>(instrumentId));
    const bool valuesOk = InitSlotValues(slot);
    const bool engineOk = valuesOk && mManager->CreateProcessorOnSlot(wanted, slot, instrumentId);
    // The controllers the host sends as slot-0 parameters reach this engine
    // through its row of the controller table.
    LoadMidiControllerLinks(slot, label);
    if (mMidi)
        mMidi->LoadPrefMidiForSlot(slot, label);
    if (PlugInHandler* handler = mManager->GetPlugInHandler(slot)) {
        mDataManager->SetFeedbackStreamCount(slot, handler->GetFeedbackChannelCount(),
                                             mMixer ? mMixer->GetSampleRate() : 0.0f);
        SendFeedbackStreamsToController(slot);
    }
    // Keys held across the change sound on the new engine from its first block.
    mEngineReplaced.store(true);
    AnnounceLatency();
    return valuesOk && engineOk;
}

} // namespace Norvane::WrapperLib
