/*
 * Brings one hosted VST3 plug-in up, feeds it blocks of audio, events and parameter values, and
 * takes it down again. The constructor creates the processor and controller and calls Init, which
 * initialises and connects them and then sizes rings, buses and MIDI tables from what they report.
 * For a render call, FillProcessContext and AssignAudioBuffers have to run before ProcessBlock,
 * since it uses the context and channel pointers they leave behind. ProcessBlock drains the input
 * rings into the plug-in and pushes the plug-in's own changes into the output ring, which onTimer
 * later empties into the controller.
 */
#include "vst3/CVST3Loader.h"

#include "AAXShell_AlgorithmContext.h"
#include "AAXShell_Owner.h"
#include "CLog.h"
#include "MainThreadService.h"

#include <pluginterfaces/vst/ivstmessage.h>
#include <public.sdk/source/common/memorystream.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <cstdio>
#include <optional>
#include <cstring>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Norvane::AAXShell {

namespace {

// A non-null result carries a reference of its own, as queryInterface adds one, so the caller has
// to release it. A null object gives null, which lets callers query members that may not have been
// made.
template <typename T> T* Query(FUnknown* object)
{
    if (!object)
        return nullptr;
    void* out = nullptr;
    if (object->queryInterface(T::iid, &out) != kResultOk)
        return nullptr;
    return static_cast<T*>(out);
}

// Takes the pointer by reference so that it can null it: a second call on the same pointer then
// does nothing.
template <typename T> void Release(T*& object)
{
    if (object) {
        object->release();
        object = nullptr;
    }
}

// The owner's AAX parameters are looked up by the VST3 id written in decimal, so id 42 becomes
// "42".
std::string ParamIdText(ParamID id)
{
    return std::to_string(id);
}

} // namespace

// Takes over the caller's reference to the factory and releases it at the end, so the caller must
// not release it as well. A failed creation leaves mProcessor or mController null, and the other
// methods test for that.
CVST3Loader::CVST3Loader(IPluginFactory* factory, const TUID classId, AAXShell_Owner* owner) : mOwner(owner)
{
    // Init can return before PrepareParameters fills these arrays, and they have no initialiser in
    // the class, so they start here as "no program parameter".
    for (int c = 0; c < kMidiChannels; ++c) {
        mProgramParam[c] = -1;
        mProgramSteps[c] = 0;
    }
    MainThreadService::Instance().AddUser();
    mUsesService = true;
    // No timer of the shell's loop runs while the plug-in is made and set up
    // (it may register its own on the loop from initialize).
    auto token = MainThreadService::Instance().HoldToken();
    if (factory) {
        void* obj = nullptr;
        if (factory->createInstance(classId, IAudioProcessor::iid, &obj) == kResultOk && obj)
            mProcessor = static_cast<IAudioProcessor*>(obj);
    }
    if (mProcessor) {
        // The query's reference is kept as mController's own. The destructor therefore releases
        // controller and processor separately even when both are one object.
        if (auto* same = Query<IEditController>(mProcessor))
            mController = same; // the processor is its own controller
        else if (auto* component = Query<IComponent>(mProcessor)) {
            // A processor that is not its own controller names the controller's class, and the
            // same factory makes it. If either step fails the plug-in runs without a controller,
            // which leaves it with no parameters here.
            TUID controllerId;
            if (component->getControllerClassId(controllerId) == kResultOk) {
                void* obj = nullptr;
                if (factory->createInstance(controllerId, IEditController::iid, &obj) == kResultOk && obj)
                    mController = static_cast<IEditController*>(obj);
            }
            component->release();
        }
    }
    std::memset(&mProcessContext, 0, sizeof(mProcessContext));
    Init();
    if (factory)
        factory->release();
}

// The order matters: both parts are initialised before they are connected, and they are connected
// before state is passed. Parameters and buses are read last, because a plug-in declares them
// during initialize. Returns false as soon as the component is absent or an initialize call fails,
// leaving the later steps undone.
bool CVST3Loader::Init()
{
    std::printf("Init\n");
    mComponent = Query<IComponent>(mProcessor);
    if (!mComponent)
        return false;
    if (mController) {
        mUnitInfo = Query<IUnitInfo>(mController);
        mMidiMapping = Query<IMidiMapping>(mController);
    }
    mComponentInitialized = true;
    if (mComponent->initialize(static_cast<IHostApplication*>(this)) != kResultOk)
        return false;
    if (mController) {
        // Tells a combined object from a separate controller. If the component answers the query
        // with the very pointer held in mController, it is one object, already initialised above,
        // and must not be initialised twice or connected to itself. A component without the
        // interface gives null, which also counts as separate.
        IEditController* own = Query<IEditController>(mComponent);
        const bool separate = own != mController;
        if (own)
            own->release();
        if (separate) {
            mControllerInitialized = true;
            if (mController->initialize(static_cast<IHostApplication*>(this)) != kResultOk)
                return false;
        }
        mController->setComponentHandler(static_cast<IComponentHandler*>(this));
        auto* processorPoint = Query<IConnectionPoint>(mProcessor);
        auto* controllerPoint = Query<IConnectionPoint>(mController);
        if (processorPoint && controllerPoint && separate) {
            processorPoint->connect(controllerPoint);
            controllerPoint->connect(processorPoint);
            mConnected = true;
        }
        Release(processorPoint);
        Release(controllerPoint);
        MemoryStream state;
        if (mComponent->getState(&state) == kResultOk) {
            // Writing left the stream position at the end, so without the rewind the controller
            // would find nothing to read.
            state.seek(0, IBStream::kIBSeekSet, nullptr);
            mController->setComponentState(&state);
        }
    }
    PrepareParameters();
    PrepareBuses();
    // The test keeps a repeated Init from making a second timer. The timer drives onTimer, which
    // carries values from the output ring to the controller.
    if (!mTimer)
        mTimer = Vst3Host::Timer::Create(this, kTimerMs, &MainThreadService::Instance().Loop());
    InitMidiMapping();
    return true;
}

// Sizes the rings and change lists from the controller's parameter count, then finds for each MIDI
// channel the parameter that selects its program. Without a controller the count is 0 and the
// rings stay null.
void CVST3Loader::PrepareParameters()
{
    const int32 count = mController ? mController->getParameterCount() : 0;
    mParameterCount = count > 0 ? count : 0;
    // Two slots per parameter, so 10 parameters give rings of 20 slots. Rings are replaced only
    // when this number changes; otherwise the values waiting in them are kept.
    const size_t slots = 2 * static_cast<size_t>(mParameterCount);
    if (!mOutputRing || mOutputRing->Slots() != slots) {
        for (auto& ring : mInputRings)
            ring = slots ? std::make_unique<ParamRing>(slots) : nullptr;
        mOutputRing = slots ? std::make_unique<ParamRing>(slots) : nullptr;
    }
    mInputChanges.setMaxParameters(mParameterCount);
    mOutputChanges.setMaxParameters(mParameterCount);

    // The program-change parameters are gathered once, so the channel loop below need not ask the
    // controller for its whole parameter list again.
    std::vector<ParameterInfo> programParams;
    for (int32 i = 0; i < mParameterCount; ++i) {
        ParameterInfo info{};
        if (mController->getParameterInfo(i, info) == kResultOk && (info.flags & ParameterInfo::kIsProgramChange))
            programParams.push_back(info);
    }
    for (int channel = 0; channel < kMidiChannels; ++channel) {
        mProgramParam[channel] = -1;
        mProgramSteps[channel] = 0;
        if (!mUnitInfo)
            continue;
        // The path runs from event bus 0 and channel to a unit, and from that unit to the first
        // program-change parameter with the same unit id. A channel whose unit has no program list
        // keeps -1.
        UnitID unitId = kNoParentUnitId;
        if (mUnitInfo->getUnitByBus(kEvent, kInput, 0, channel, unitId) != kResultOk)
            continue;
        const int32 units = mUnitInfo->getUnitCount();
        for (int32 u = 0; u < units; ++u) {
            UnitInfo unit{};
            if (mUnitInfo->getUnitInfo(u, unit) != kResultOk || unit.id != unitId)
                continue;
            if (unit.programListId != kNoProgramListId)
                for (const ParameterInfo& p : programParams)
                    if (p.unitId == unit.id) {
                        // VST3 reserves parameter ids above 0x7FFFFFFF for the host, so a
                        // plug-in's id stays non-negative as an int32 and cannot be confused with
                        // the -1 that marks no parameter.
                        mProgramParam[channel] = static_cast<int32_t>(p.id);
                        // A VST3 step count is one less than the number of values: a list of 128
                        // programs has 127 steps.
                        mProgramSteps[channel] = p.stepCount;
                        break;
                    }
            break;
        }
    }
}

// Runs from Init and again when the plug-in reports changed buses. Event lists are made once and
// kept while the plug-in has an event bus in that direction; otherwise they are dropped and
// ProcessBlock hands over a null list.
void CVST3Loader::PrepareBuses()
{
    if (!mComponent)
        return;
    mProcessData.Prepare(*mComponent, kMaxFrames);
    mProcessData.numSamples = 0;
    mProcessData.processContext = &mProcessContext;
    ActivateMainBuses(kInput, mInputMask);
    ActivateMainBuses(kOutput, mOutputMask);
    if (mComponent->getBusCount(kEvent, kInput) > 0) {
        if (!mInputEvents)
            mInputEvents = std::make_unique<Vst3Host::EventList>(kMaxEvents);
    } else
        mInputEvents.reset();
    if (mComponent->getBusCount(kEvent, kOutput) > 0) {
        if (!mOutputEvents)
            mOutputEvents = std::make_unique<Vst3Host::EventList>(kMaxEvents);
    } else
        mOutputEvents.reset();
}

// Activates the main audio buses and switches off other buses that are active by default,
// recording the main ones as bits in mask. With buses main, aux, main of two channels each, mask
// becomes binary 101 and the result is 4. Buses from index 64 on are left alone, as the mask has
// 64 bits.
int32_t CVST3Loader::ActivateMainBuses(BusDirection direction, uint64_t& mask)
{
    mask = 0;
    int32_t channels = 0;
    const int32 count = mComponent->getBusCount(kAudio, direction);
    for (int32 i = 0; i < count && i < 64; ++i) {
        BusInfo info{};
        if (mComponent->getBusInfo(kAudio, direction, i, info) != kResultOk)
            continue;
        if (info.busType == kMain) {
            mask |= uint64_t(1) << i;
            channels += info.channelCount;
            mComponent->activateBus(kAudio, direction, i, true);
        } else if (info.flags & BusInfo::kDefaultActive)
            mComponent->activateBus(kAudio, direction, i, false);
    }
    return channels;
}

// Caches the plug-in's controller assignments for event bus 0, so MIDI handling can look them up
// without calling the plug-in. The table is allocated once and refilled in place when the
// assignments change.
void CVST3Loader::InitMidiMapping()
{
    if (!mMidiMapping)
        return;
    if (!mMidiTables)
        mMidiTables = new int32_t[kMidiChannels][kMidiTableSize];
    for (int16 channel = 0; channel < kMidiChannels; ++channel)
        for (int32 cc = 0; cc < kMidiTableSize; ++cc) {
            // Starting from kNoParamId covers a plug-in that reports success without setting the
            // id: cast to int32 it is -1, the same mark as for no assignment.
            ParamID id = kNoParamId;
            mMidiTables[channel][cc] =
                mMidiMapping->getMidiControllerAssignment(0, channel, static_cast<CtrlNumber>(cc), id) == kResultOk
                    ? static_cast<int32_t>(id)
                    : -1;
        }
}

// The result borrows the loader's tables and ring and must not outlive it. It has to be fetched
// again after PrepareParameters has made new rings. mControllers is null when the controller has
// no IMidiMapping, and mProgramRing is null when there are no parameters.
MidiMapping CVST3Loader::GetMidiMapping()
{
    MidiMapping mapping;
    mapping.mControllers = mMidiTables;
    mapping.mProgramParam = mProgramParam;
    mapping.mProgramSteps = mProgramSteps;
    mapping.mProgramRing = mInputRings[kMidiRing].get();
    return mapping;
}

// The rate stays at 44100 when there is no owner, no AAX controller or the query fails, and the
// log notes it. The result is the plug-in's own answer.
bool CVST3Loader::setupProcessing()
{
    if (!mProcessor)
        return false;
    double rate = 44100.0;
    AAX_IController* controller = mOwner ? mOwner->Controller() : nullptr;
    float aaxRate = 0.f;
    if (controller && controller->GetSampleRate(&aaxRate) == AAX_SUCCESS)
        rate = aaxRate;
    else
        NV_LOG_LOC("warning", kLogNotice, " Setup hard-coded to 44100");
    ProcessSetup setup{kRealtime, kSample32, 256, rate};
    return mProcessor->setupProcessing(setup) == kResultOk;
}

void CVST3Loader::FillProcessContext(float sampleRate, AAX_IMIDINode* transportNode)
{
    ProcessContext& c = mProcessContext;
    // Cleared for each block, so a transport query that fails leaves zero in its field and not the
    // value of an earlier block.
    std::memset(&c, 0, sizeof(c));
    c.state = ProcessContext::kProjectTimeMusicValid | ProcessContext::kTempoValid | ProcessContext::kTimeSigValid;
    c.sampleRate = sampleRate;
    AAX_ITransport* transport = transportNode ? transportNode->GetTransport() : nullptr;
    if (!transport)
        return;
    double tempo = 0.0;
    if (transport->GetCurrentTempo(&tempo) == AAX_SUCCESS)
        c.tempo = tempo;
    int32_t numerator = 0, denominator = 0;
    if (transport->GetCurrentMeter(&numerator, &denominator) == AAX_SUCCESS) {
        c.timeSigNumerator = numerator;
        c.timeSigDenominator = denominator;
    }
    int64_t ticks = 0;
    // AAX counts 960000 ticks to a quarter note while VST3 wants quarter notes: 1440000 ticks
    // become 1.5.
    if (transport->GetCurrentTickPosition(&ticks) == AAX_SUCCESS)
        c.projectTimeMusic = static_cast<double>(ticks) * (1.0 / 960000.0);
    int64_t samples = 0;
    if (transport->GetCurrentNativeSampleLocation(&samples) == AAX_SUCCESS)
        c.projectTimeSamples = samples;
    bool playing = false;
    if (transport->IsTransportPlaying(&playing) == AAX_SUCCESS && playing)
        c.state |= ProcessContext::kPlaying;
}

// Points the plug-in's bus channels straight at the host's buffers, without copying. Active buses
// take host channels in order. With an active stereo bus 0 and an inactive stereo bus 1, bus 0
// gets host inputs 0 and 1, and bus 1 reads silence.
void CVST3Loader::AssignAudioBuffers(float* const* aaxInputs, float* const* aaxOutputs, int32_t frames)
{
    const int32_t clamped = frames < 0 ? 0 : (frames > kMaxFrames ? kMaxFrames : frames);
    // Channels the host does not provide read silence or write into scratch.
    float* silence = const_cast<float*>(mProcessData.GetSilence());
    float* scratch = const_cast<float*>(mProcessData.GetScratch());
    bool usesSilence = false;
    int32_t next = 0;
    for (int32 b = 0; b < mProcessData.numInputs; ++b) {
        AudioBusBuffers& bus = mProcessData.inputs[b];
        // The test against 64 comes first because shifting a 64-bit mask by 64 or more is
        // undefined.
        const bool active = b < 64 && (mInputMask >> b) & 1;
        for (int32 c = 0; c < bus.numChannels; ++c) {
            float* channel = nullptr;
            // The index moves on even when the host's pointer is null, so a missing channel
            // becomes silence without shifting the channels after it.
            if (active && aaxInputs && next < kAAXShellInputChannels)
                channel = aaxInputs[next++];
            if (!channel) {
                channel = silence;
                usesSilence = true;
            }
            bus.channelBuffers32[c] = channel;
        }
        // One bit per channel: all bits set tells the plug-in that an inactive bus holds nothing
        // but silence, so it may skip reading it.
        bus.silenceFlags = active ? 0 : ~uint64(0);
    }
    // Cleared anew in each block that uses it, because the plug-in receives a writable pointer and
    // may have processed in place.
    if (usesSilence && silence)
        std::memset(silence, 0, sizeof(float) * static_cast<size_t>(clamped));
    next = 0;
    for (int32 b = 0; b < mProcessData.numOutputs; ++b) {
        AudioBusBuffers& bus = mProcessData.outputs[b];
        const bool active = b < 64 && (mOutputMask >> b) & 1;
        bus.silenceFlags = 0;
        for (int32 c = 0; c < bus.numChannels; ++c) {
            float* channel = nullptr;
            if (active && aaxOutputs && next < kAAXShellOutputChannels)
                channel = aaxOutputs[next++];
            bus.channelBuffers32[c] = channel ? channel : scratch;
        }
    }
    // The host's channels that no active bus takes (the stems of a plug-in
    // with fewer outputs) would keep whatever the host left in them.
    if (aaxOutputs && frames > 0)
        for (int32_t ch = next; ch < kAAXShellOutputChannels; ++ch)
            if (float* out = aaxOutputs[ch])
                std::memset(out, 0, sizeof(float) * static_cast<size_t>(frames));
    ReportLatency();
}

// Asks the processor each time and keeps no copy, so a changed latency reaches the host with the
// next block or with restartComponent, whichever comes first.
void CVST3Loader::ReportLatency()
{
    if (!mProcessor || !mOwner)
        return;
    if (AAX_IController* controller = mOwner->Controller())
        controller->SetSignalLatency(static_cast<int32_t>(mProcessor->getLatencySamples()));
}

// Returns false when the plug-in has no parameters, and so no ring, or when the ring does not take
// the entry. Each writer has to keep to its own ring.
bool CVST3Loader::AddInputChange(InputRing ring, uint32_t id, double value, int32_t offset)
{
    ParamRing* target = mInputRings[ring].get();
    return target && target->Push({id, value, offset});
}

// Runs the plug-in once on the buffers AssignAudioBuffers has set. Input changes and events are
// cleared after the call, not before it, because MIDI handling may already have filled them for
// this block.
void CVST3Loader::ProcessBlock(int32_t frames)
{
    if (!mProcessor)
        return;
    // Values in the rings are not popped on this path; they wait for the next block that is
    // processed. The test for frames above 0 keeps a negative count from turning into a huge size,
    // and scratch is skipped as no host channel lies behind it.
    if (frames < 0 || frames > kMaxFrames || !mProcessData.IsPrepared()) {
        // The bus pointers were made for at most kMaxFrames: clear what the host gave instead.
        for (int32 b = 0; b < mProcessData.numOutputs; ++b) {
            AudioBusBuffers& bus = mProcessData.outputs[b];
            for (int32 c = 0; c < bus.numChannels; ++c)
                if (bus.channelBuffers32[c] && bus.channelBuffers32[c] != mProcessData.GetScratch() && frames > 0)
                    std::memset(bus.channelBuffers32[c], 0, sizeof(float) * static_cast<size_t>(frames));
        }
        mInputChanges.clearQueue();
        if (mInputEvents)
            mInputEvents->clear();
        return;
    }
    mProcessData.numSamples = frames;
    // The plug-in is told that processing starts with the first valid block, and the flag keeps
    // the call from being repeated on later ones.
    if (!mProcessingStarted) {
        mProcessingStarted = true;
        mProcessor->setProcessing(true);
    }
    mProcessData.inputEvents = mInputEvents.get();
    mProcessData.outputEvents = mOutputEvents.get();
    mProcessData.inputParameterChanges = &mInputChanges;
    mProcessData.outputParameterChanges = &mOutputChanges;
    mProcessData.processContext = &mProcessContext;
    // Order is kept within a ring but not between rings: host values are added first, then the
    // editor's, then those from MIDI.
    ParamRingEntry entry;
    for (auto& ring : mInputRings)
        if (ring)
            while (ring->Pop(entry))
                mInputChanges.Add(entry.mId, entry.mOffset, entry.mValue);
    // Without this, changes and events the plug-in reported for the previous block would be handed
    // on a second time.
    mOutputChanges.clearQueue();
    if (mOutputEvents)
        mOutputEvents->clear();
    mProcessor->process(mProcessData);
    // The output change list is reused by the next block, so its points are copied into the ring,
    // where they stay until the timer reads them on another thread.
    if (mOutputRing) {
        const int32 queues = mOutputChanges.getParameterCount();
        for (int32 q = 0; q < queues; ++q) {
            IParamValueQueue* queue = mOutputChanges.getParameterData(q);
            if (!queue)
                continue;
            const ParamID id = queue->getParameterId();
            const int32 points = queue->getPointCount();
            for (int32 p = 0; p < points; ++p) {
                int32 offset = 0;
                ParamValue value = 0.0;
                if (queue->getPoint(p, offset, value) == kResultOk)
                    mOutputRing->Push({id, value, offset});
            }
        }
    }
    mInputChanges.clearQueue();
    if (mInputEvents)
        mInputEvents->clear();
}

// The sample offset is dropped, since the controller just shows values. When a parameter has
// several points waiting, they are applied in order and the last one stands.
void CVST3Loader::onTimer(Vst3Host::Timer*)
{
    if (!mController || !mOutputRing)
        return;
    ParamRingEntry entry;
    while (mOutputRing->Pop(entry))
        mController->setParamNormalized(entry.mId, entry.mValue);
}

// ---------------------------------------------------------------------------
tresult PLUGIN_API CVST3Loader::getName(String128 name)
{
    if (!name)
        return kInvalidArgument;
    static const char kName[] = "Norvane AAX Shell";
    size_t i = 0;
    // String128 holds 128 characters, so the copy stops at 127 to leave room for the terminating
    // zero.
    for (; kName[i] && i < 127; ++i)
        name[i] = static_cast<char16>(kName[i]);
    name[i] = 0;
    return kResultOk;
}

// Makes the two helper objects a plug-in may ask its host for. Class and interface must both name
// the same type; other pairs give kResultFalse and a null object. The plug-in owns the reference
// it receives.
tresult PLUGIN_API CVST3Loader::createInstance(TUID cid, TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    const FUID classId = FUID::fromTUID(cid);
    const FUID interfaceId = FUID::fromTUID(iid);
    if (classId == IMessage::iid && interfaceId == IMessage::iid) {
        *obj = static_cast<IMessage*>(new HostMessage);
        return kResultOk;
    }
    if (classId == IAttributeList::iid && interfaceId == IAttributeList::iid) {
        *obj = static_cast<IAttributeList*>(new HostAttributeList);
        return kResultOk;
    }
    return kResultFalse;
}

// Opens an edit gesture on the AAX parameter. Host updates stay switched off in the owner from
// here until endEdit, so a plug-in has to pair the two calls.
tresult PLUGIN_API CVST3Loader::beginEdit(ParamID id)
{
    if (mOwner) {
        mOwner->TouchParameter(ParamIdText(id).c_str());
        mOwner->mAcceptHostUpdates = false;
    }
    return kResultOk;
}

// An edit goes two ways: to the AAX parameter, so the host learns of it, and through the editor
// ring straight to the processor at offset 0 of the next processed block. The first is skipped
// without an owner, the second is not.
tresult PLUGIN_API CVST3Loader::performEdit(ParamID id, ParamValue valueNormalized)
{
    if (mOwner)
        mOwner->SetParameterNormalizedValue(ParamIdText(id).c_str(), valueNormalized);
    AddInputChange(kEditorRing, id, valueNormalized, 0);
    return kResultOk;
}

tresult PLUGIN_API CVST3Loader::endEdit(ParamID id)
{
    if (mOwner) {
        mOwner->ReleaseParameter(ParamIdText(id).c_str());
        mOwner->mAcceptHostUpdates = true;
    }
    return kResultOk;
}

// The flags are bits and may come combined, so each is tested on its own and several actions can
// run in one call. The result is kResultOk as soon as one known flag is set, and kResultFalse if
// none is.
tresult PLUGIN_API CVST3Loader::restartComponent(int32 flags)
{
    tresult result = kResultFalse;
    if (flags & kIoChanged) {
        PrepareBuses();
        result = kResultOk;
    }
    if (flags & kParamValuesChanged)
        result = kResultOk;
    if (flags & kParamTitlesChanged) {
        if (mOwner)
            mOwner->RebuildParameters();
        result = kResultOk;
    }
    if (flags & kLatencyChanged) {
        ReportLatency();
        result = kResultOk;
    }
    if (flags & kMidiCCAssignmentChanged) {
        InitMidiMapping();
        result = kResultOk;
    }
    return result;
}

tresult PLUGIN_API CVST3Loader::notifyUnitSelection(UnitID)
{
    return kResultOk;
}

tresult PLUGIN_API CVST3Loader::notifyProgramListChange(ProgramListID, int32)
{
    return kResultOk;
}

// Hands out pointers without counting, as addRef and release are fixed at 1 and the loader's life
// does not depend on the plug-in. FUnknown is answered through IHostApplication because three
// bases derive from it and a direct cast would be ambiguous.
tresult PLUGIN_API CVST3Loader::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IHostApplication::iid)) {
        *obj = static_cast<IHostApplication*>(this);
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, IComponentHandler::iid)) {
        *obj = static_cast<IComponentHandler*>(this);
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, IUnitHandler::iid)) {
        *obj = static_cast<IUnitHandler*>(this);
        return kResultOk;
    }
    // The shell's main-thread run loop, so the plug-in's deferred work runs
    // where the shell's own timers run, whether or not the host pumps.
    if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) {
        *obj = static_cast<Linux::IRunLoop*>(&MainThreadService::Instance().Loop());
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

CVST3Loader::~CVST3Loader()
{
    // The plug-in's timers and handlers on the shell's loop may be running on
    // the shell's own thread: none runs while the plug-in is taken down and
    // released. Taken before any call into the plug-in, as the serving
    // thread takes it before calling the plug-in's timers.
    std::optional<MainThreadService::TokenHold> token;
    token.emplace(MainThreadService::Instance());
    // VST3 wants the states left in the opposite order of entry: processing stops first, then the
    // component is deactivated, and terminate follows further down.
    if (mProcessor)
        mProcessor->setProcessing(false);
    if (mComponent)
        mComponent->setActive(false);
    std::printf("Delete\n");
    // The timer goes before the controller and output ring that onTimer uses.
    mTimer.reset();
    mProcessData.Unprepare();
    // Undoes the link made in Init while both parts are still alive, as each holds a pointer to
    // the other.
    if (mConnected) {
        auto* processorPoint = Query<IConnectionPoint>(mProcessor);
        auto* controllerPoint = Query<IConnectionPoint>(mController);
        if (processorPoint && controllerPoint) {
            processorPoint->disconnect(controllerPoint);
            controllerPoint->disconnect(processorPoint);
        }
        Release(processorPoint);
        Release(controllerPoint);
        mConnected = false;
    }
    if (mController) {
        // The controller must drop its pointer to this object before the loader is gone. terminate
        // follows only for a separate controller; a combined object is terminated once, through
        // the component below.
        mController->setComponentHandler(nullptr);
        if (mControllerInitialized)
            mController->terminate();
    }
    if (mComponentInitialized && mComponent)
        mComponent->terminate();
    // Each of these pointers holds its own reference, so all are released even where several lead
    // to the same object.
    Release(mUnitInfo);
    Release(mMidiMapping);
    delete[] mMidiTables;
    mMidiTables = nullptr;
    Release(mController);
    Release(mComponent);
    Release(mProcessor);
    token.reset(); // before the own thread may be joined
    // Dropping the last user may join the service's thread. If the token were still held, that
    // thread could be waiting for it and the join would not end.
    if (mUsesService)
        MainThreadService::Instance().RemoveUser();
}

} // namespace Norvane::AAXShell
