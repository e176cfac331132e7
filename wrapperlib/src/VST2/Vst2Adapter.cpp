/*
 * Presents a VST3 component and its edit controller to a VST2 host as one AEffect. Create makes
 * the adapter and Build loads the classes; the host then enters through static functions that find
 * the adapter with FromEffect. Parameter values travel through atomic slots with pending bits:
 * ProcessBlock hands them to the processor, FlushControllerValues to the controller. MIDI collects
 * in mEvents and mInputChanges until the next block consumes it. Blocks reach the processor only
 * between Resume and Suspend, and Teardown takes everything down again in an order that matters.
 */
#include "VST2/Vst2Adapter.h"
#include "Params/HostText.h"
#include "VST3/PluginMessageThread.h"

#include "CLog.h"
#include "VST2/Vst2Chunk.h"

#include <pluginterfaces/base/ustring.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <public.sdk/source/common/memorystream.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace Norvane::WrapperLib {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr int32_t kVst2Version = 2400;
constexpr int32_t kMidiControllers = kCountCtrlNumber; // 0-127, aftertouch, pitch bend

// Copies at most maxBytes bytes of text, never cutting a character, and ends it.
void CopyText(void* destination, const std::string& text, size_t maxBytes)
{
    // The destination needs room for maxBytes + 1 bytes, because the terminator is written after
    // the text. Callers therefore pass the field size less one.
    if (!destination)
        return;
    size_t n = std::min(text.size(), maxBytes);
    // While the first byte left out is a UTF-8 continuation byte, the cut moves back. With
    // maxBytes 1 and the two-byte text C3 A9, text[1] is A9, so n drops to 0 and the result is
    // empty rather than half a character. Text that fits is not touched, since n equals
    // text.size().
    while (n > 0 && n < text.size() && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80)
        --n;
    auto* out = static_cast<char*>(destination);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// For fixed-size char fields, which may fill their whole width without a terminator; strnlen keeps
// the read inside the field.
std::string FixedText(const char* text, size_t width)
{
    return std::string(text, strnlen(text, width));
}

// "3.2.0.1509" -> 3200: major, minor and sub version as decimal digits.
int32_t VersionNumber(const char* text)
{
    int32_t parts[3] = {0, 0, 0};
    int part = 0;
    for (const char* c = text; *c && part < 3; ++c) {
        // Each part saturates at 9 so that it stays one decimal digit: "3.12.0" gives parts 3, 9,
        // 0 and the result 3900. Any character other than a digit or a dot ends the parse, and
        // parts not reached stay 0.
        if (*c >= '0' && *c <= '9')
            parts[part] = std::min(parts[part] * 10 + (*c - '0'), 9);
        else if (*c == '.')
            ++part;
        else
            break;
    }
    return parts[0] * 1000 + parts[1] * 100 + parts[2] * 10;
}

// Clearing the pointer makes a second call harmless, so Teardown can run over members that Build
// never filled.
template <typename T> void ReleaseAndClear(T*& object)
{
    if (object)
        object->release();
    object = nullptr;
}

// On false, out is left as it was. GetChunk relies on this: it ignores the result and packs the
// vector, which is then still empty.
bool StreamBytes(MemoryStream& stream, std::vector<uint8_t>& out)
{
    const int64 size = stream.getSize();
    if (size < 0)
        return false;
    const auto* data = reinterpret_cast<const uint8_t*>(stream.getData());
    out.assign(data, data + size);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
AEffect* Vst2Adapter::Create(audioMasterCallback host, const Vst2AdapterConfig& config)
{
    if (!host)
        return nullptr;
    // The version query is made before any effect exists, hence the null effect pointer. A host
    // that answers 0 gets no effect.
    if (host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    // Declared outside the try block so that an adapter whose Build failed or threw is still
    // deleted at the end; its destructor then releases whatever Build had acquired.
    Vst2Adapter* adapter = nullptr;
    try {
        Steinberg::IPluginFactory* factory = config.mGetFactory ? config.mGetFactory() : nullptr;
        if (!factory) {
            NV_LOG("init", kLogError, "[VST2] no plug-in factory");
            return nullptr;
        }
        try {
            // Ownership of the factory reference passes to the adapter when its constructor
            // completes. If the constructor throws, no destructor runs, so the reference is
            // released here; after that point Teardown releases it.
            adapter = new Vst2Adapter(host, config, factory);
        } catch (...) {
            factory->release();
            throw;
        }
        std::string error;
        // The host receives a pointer to a member of the adapter, so the AEffect lives exactly as
        // long as the adapter does, until effClose deletes it.
        if (adapter->Build(error))
            return &adapter->mEffect;
        NV_LOG("init", kLogError, "[VST2] effect not created: ", error);
    } catch (const std::exception& e) {
        NV_LOG("init", kLogError, "[VST2] exception while creating the effect: ", e.what());
    } catch (...) {
        NV_LOG("init", kLogError, "[VST2] unknown exception while creating the effect");
    }
    delete adapter;
    return nullptr;
}

// The way back from the host's handle to the adapter. Entry points treat a null result as a call
// to ignore, which covers a null effect and one whose magic number does not match.
Vst2Adapter* Vst2Adapter::FromEffect(AEffect* effect)
{
    if (!effect || effect->magic != kEffectMagic)
        return nullptr;
    return static_cast<Vst2Adapter*>(effect->object);
}

Vst2Adapter::Vst2Adapter(audioMasterCallback host, const Vst2AdapterConfig& config, IPluginFactory* factory)
    : mHost(host), mConfig(config), mMainThread(std::this_thread::get_id()), mHostWrapper(&mEffect, host),
      mNotifier(&mHostWrapper, host),
      mComponentHandler(Vst2ComponentHandler::Callbacks{
          [this](ParamID id) { OnBeginEdit(id); }, [this](ParamID id, ParamValue v) { OnPerformEdit(id, v); },
          [this](ParamID id) { OnEndEdit(id); }, [this](int32 flags) { OnRestart(flags); }}),
      mMidiMapping(new std::atomic<ParamID>[kMidiChannels * kMidiControllers])
{
    // All channel and controller pairs start unmapped, since a new array of atomics cannot be
    // relied on to hold a useful value. Relaxed order is enough because no other thread can see
    // the table yet.
    for (int32_t i = 0; i < kMidiChannels * kMidiControllers; ++i)
        mMidiMapping[static_cast<size_t>(i)].store(kNoParamId, std::memory_order_relaxed);
    mEffect.magic = kEffectMagic;
    mEffect.object = this;
    mEffect.dispatcher = &DispatcherEntry;
    mEffect.process = &ProcessEntry;
    mEffect.processReplacing = &ProcessReplacingEntry;
    mEffect.processDoubleReplacing = &ProcessDoubleEntry;
    mEffect.setParameter = &SetParameterEntry;
    mEffect.getParameter = &GetParameterEntry;
    mEffect.uniqueID = config.mUniqueId;
    mEffect.numPrograms = 1;
    // Taken over last: the constructor can no longer throw here, which keeps the rule in Create
    // that a failed construction leaves the factory with the caller.
    mFactory = factory;
}

Vst2Adapter::~Vst2Adapter()
{
    Teardown();
}

// Loads the classes, connects them, then fills the AEffect fields the host reads. On false, error
// says why and the adapter is left partly built; Create deletes it, and Teardown copes with any
// stage reached.
bool Vst2Adapter::Build(std::string& error)
{
    // The host's name, for the plug-in's host-specific behaviour.
    char product[256] = {};
    // This must come before the initialize calls below, because both classes receive
    // mHostApplication there and may ask it for the name straight away. The last byte is set to
    // zero in case the host filled the whole buffer.
    HostCall(audioMasterGetProductString, 0, 0, product, 0.0f);
    product[sizeof(product) - 1] = '\0';
    mHostApplication.SetName(product);

    const TUID& cid = mConfig.mProcessorClassId;
    IPluginFactory2* factory2 = nullptr;
    if (mFactory->queryInterface(IPluginFactory2::iid, reinterpret_cast<void**>(&factory2)) == kResultOk && factory2) {
        for (int32 i = 0; i < factory2->countClasses(); ++i) {
            PClassInfo2 info;
            if (factory2->getClassInfo2(i, &info) == kResultOk && std::memcmp(info.cid, cid, sizeof(TUID)) == 0) {
                mClassInfo = info;
                break;
            }
        }
        factory2->release();
    }
    // A factory without IPluginFactory2 ends here too, because only the loop above copies a class
    // description into mClassInfo. The version, vendor and subcategories used later come from that
    // description.
    if (std::memcmp(mClassInfo.cid, cid, sizeof(TUID)) != 0) {
        error = "the factory has no class of the processor id";
        return false;
    }

    void* object = nullptr;
    if (mFactory->createInstance(cid, IComponent::iid, &object) != kResultOk || !object) {
        error = "the processor class could not be created";
        return false;
    }
    mComponent = static_cast<IComponent*>(object);
    if (mComponent->initialize(&mHostApplication) != kResultOk) {
        // A component that did not initialise is still terminated.
        mComponentInitialised = true;
        error = "the processor did not initialise";
        return false;
    }
    mComponentInitialised = true;
    // The query gives mProcessor a reference of its own, even where it is the same object as
    // mComponent. Teardown releases both.
    if (mComponent->queryInterface(IAudioProcessor::iid, reinterpret_cast<void**>(&mProcessor)) != kResultOk ||
        !mProcessor) {
        mProcessor = nullptr;
        error = "the processor class is no audio processor";
        return false;
    }

    // The controller: the component itself, or the class it names.
    if (mComponent->queryInterface(IEditController::iid, reinterpret_cast<void**>(&mController)) != kResultOk)
        mController = nullptr;
    // A component that is its own controller skips this block. mControllerInitialised is set only
    // here, so Teardown does not terminate such an object twice, once as controller and once as
    // component.
    if (!mController) {
        TUID controllerId = {};
        object = nullptr;
        if (mComponent->getControllerClassId(controllerId) != kResultOk ||
            mFactory->createInstance(controllerId, IEditController::iid, &object) != kResultOk || !object) {
            error = "the controller class could not be created";
            return false;
        }
        mController = static_cast<IEditController*>(object);
        // As with the component, a failed initialize still sets the flag, so that Teardown calls
        // terminate before the release.
        if (mController->initialize(&mHostApplication) != kResultOk) {
            mControllerInitialised = true;
            error = "the controller did not initialise";
            return false;
        }
        mControllerInitialised = true;
    }
    if (mConfig.mControllerNotifier)
        mConfig.mControllerNotifier(mController, &mNotifier);
    // Edits reported from here on, but before the parameter table below is filled, find no index:
    // mSortedIds is still empty, so IndexOfId gives -1 and the callbacks return without touching
    // mParams.
    mController->setComponentHandler(&mComponentHandler);

    if (mComponent->queryInterface(IConnectionPoint::iid, reinterpret_cast<void**>(&mComponentConnection)) != kResultOk)
        mComponentConnection = nullptr;
    if (mController->queryInterface(IConnectionPoint::iid, reinterpret_cast<void**>(&mControllerConnection)) !=
        kResultOk)
        mControllerConnection = nullptr;
    // Both sides are needed for a connection, and an object that is component and controller in
    // one must not be connected to itself. mConnected records the outcome so that Teardown
    // disconnects only what was connected.
    if (mComponentConnection && mControllerConnection &&
        static_cast<void*>(mComponentConnection) != static_cast<void*>(mControllerConnection)) {
        mComponentConnection->connect(mControllerConnection);
        mControllerConnection->connect(mComponentConnection);
        mConnected = true;
    }

    // The controller starts from the processor's state.
    {
        MemoryStream stream;
        if (mComponent->getState(&stream) == kResultOk) {
            // getState leaves the stream position behind the data it wrote; without the rewind the
            // controller would read from the end and find nothing.
            stream.seek(0, IBStream::kIBSeekSet, nullptr);
            mController->setComponentState(&stream);
        }
    }

    // Host parameters.
    mParamCount = std::max<int32>(mController->getParameterCount(), 0);
    // The table has a fixed size from here on. Host indexes are positions in it and are checked
    // against mParamCount before use, while VST3 ids go through mSortedIds.
    mParams.reset(new ParamSlot[static_cast<size_t>(mParamCount)]);
    mSortedIds.reserve(static_cast<size_t>(mParamCount));
    for (int32_t i = 0; i < mParamCount; ++i) {
        ParameterInfo info{};
        mController->getParameterInfo(i, info);
        mParams[static_cast<size_t>(i)].mId = info.id;
        const auto value = static_cast<float>(mController->getParamNormalized(info.id));
        mParams[static_cast<size_t>(i)].mValue.store(value);
        // mControllerValue is the copy that GetParameter hands to threads that must not call the
        // controller, so it needs a valid value before the host can ask.
        mParams[static_cast<size_t>(i)].mControllerValue.store(value);
        mSortedIds.emplace_back(info.id, i);
    }
    // IndexOfId does a binary search, which needs this order: by id, then by host index for equal
    // ids.
    std::sort(mSortedIds.begin(), mSortedIds.end());

    // Buses.
    for (int dir = 0; dir < 2; ++dir) {
        const BusDirection direction = dir == 0 ? kInput : kOutput;
        // VST2 knows one flat list of channels, VST3 knows buses, so the channel counts are summed
        // over the buses. Two input buses of 2 and 1 channels give mInputChannels 3, and
        // ProcessBlock later splits the host's pointers by the same counts in the same order.
        auto& buses = dir == 0 ? mInputBuses : mOutputBuses;
        int32_t& channels = dir == 0 ? mInputChannels : mOutputChannels;
        const int32 count = mComponent->getBusCount(kAudio, direction);
        for (int32 b = 0; b < count; ++b) {
            BusInfo info{};
            mComponent->getBusInfo(kAudio, direction, b, info);
            AudioBusBuffers buffers{};
            buffers.numChannels = std::max<int32>(info.channelCount, 0);
            buses.push_back(buffers);
            channels += buffers.numChannels;
        }
    }
    mEventInputBuses = mComponent->getBusCount(kEvent, kInput);
    {
        // The plug-in's own current arrangements are read and handed back unchanged, which settles
        // the layout the channel counts above were taken from. The variable none only provides a
        // valid address when a direction has no buses.
        std::vector<SpeakerArrangement> ins, outs;
        for (size_t b = 0; b < mInputBuses.size(); ++b) {
            SpeakerArrangement arrangement = 0;
            mProcessor->getBusArrangement(kInput, static_cast<int32>(b), arrangement);
            ins.push_back(arrangement);
        }
        for (size_t b = 0; b < mOutputBuses.size(); ++b) {
            SpeakerArrangement arrangement = 0;
            mProcessor->getBusArrangement(kOutput, static_cast<int32>(b), arrangement);
            outs.push_back(arrangement);
        }
        SpeakerArrangement none = 0;
        mProcessor->setBusArrangements(ins.empty() ? &none : ins.data(), static_cast<int32>(ins.size()),
                                       outs.empty() ? &none : outs.data(), static_cast<int32>(outs.size()));
    }

    const std::string subCategories = FixedText(mClassInfo.subCategories, PClassInfo2::kSubCategoriesSize);
    const bool synth = subCategories.find("Instrument") != std::string::npos;
    mEffect.flags = effFlagsCanReplacing | effFlagsProgramChunks | effFlagsCanDoubleReplacing | effFlagsHasEditor;
    if (synth)
        mEffect.flags |= effFlagsIsSynth;
    mEffect.numParams = mParamCount;
    mEffect.numInputs = mInputChannels;
    mEffect.numOutputs = mOutputChannels;
    // Resume compares the latency with this value and tells the host only about a difference.
    mEffect.initialDelay = static_cast<t_fstInt32>(mProcessor->getLatencySamples());
    mEffect.version = VersionNumber(mClassInfo.version);
    PrepareScratch();
    {
        // The timer is created and started while the message thread is held, just as Teardown
        // holds it when it destroys the timer.
        const MessageThreadGuard onMessageThread;
        mFlushTimer = std::make_unique<FlushTimer>(*this);
        mFlushTimer->startTimer(kFlushIntervalMs);
    }
    NV_LOG("init", kLogNotice, "[VST2] effect ready: ", mParamCount, " parameters, ", mInputChannels, " inputs, ",
           mOutputChannels, " outputs", synth ? ", instrument" : "");
    return true;
}

// Runs from the destructor, also after a Build that stopped halfway, so each step checks whether
// its object or flag was set.
void Vst2Adapter::Teardown()
{
    // The classes end while the message thread is held; their last
    // references go after it, since the last instance joins that thread.
    std::optional<MessageThreadGuard> onMessageThread(std::in_place);
    // The view was made by the controller, so it has to go before the controller is terminated.
    // The timer goes next, before the controller it works with.
    CloseEditor();
    mFlushTimer.reset();
    PluginMessageThread::DetachHostLoop(&mIdleLoop);
    // The processor must stop processing and become inactive before its component is terminated.
    if (mActive.load())
        Suspend();
    if (mConnected) {
        mComponentConnection->disconnect(mControllerConnection);
        mControllerConnection->disconnect(mComponentConnection);
        mConnected = false;
    }
    ReleaseAndClear(mComponentConnection);
    ReleaseAndClear(mControllerConnection);
    if (mController) {
        // The handler and the notifier are withdrawn before terminate, so the controller no longer
        // calls into an adapter that is being destroyed.
        mController->setComponentHandler(nullptr);
        if (mConfig.mControllerNotifier)
            mConfig.mControllerNotifier(mController, nullptr);
        if (mControllerInitialised)
            mController->terminate();
        mControllerInitialised = false;
    }
    if (mComponent && mComponentInitialised)
        mComponent->terminate();
    mComponentInitialised = false;
    onMessageThread.reset();
    ReleaseAndClear(mController);
    ReleaseAndClear(mProcessor);
    ReleaseAndClear(mComponent);
    ReleaseAndClear(mFactory);
}

intptr_t Vst2Adapter::HostCall(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    return mHost ? mHost(&mEffect, opcode, index, value, ptr, opt) : 0;
}

// ---------------------------------------------------------------------------
intptr_t Vst2Adapter::DispatcherEntry(AEffect* effect, int opcode, int index, intptr_t value, void* ptr, float opt)
{
    Vst2Adapter* adapter = FromEffect(effect);
    if (!adapter)
        return 0;
    // Handled outside Dispatch because the delete also destroys the AEffect that effect points to.
    // Nothing may use adapter or effect after this line.
    if (opcode == effClose) {
        delete adapter;
        return 1;
    }
    // The host calls this through a C function pointer, so no exception may leave it; a failed
    // opcode answers 0. Logging is limited to the main thread, as opcodes such as effProcessEvents
    // can arrive on the audio thread.
    try {
        return adapter->Dispatch(opcode, index, value, ptr, opt);
    } catch (const std::exception& e) {
        if (adapter->OnMainThread())
            NV_LOG("internal", kLogError, "[VST2] exception in opcode ", opcode, ": ", e.what());
    } catch (...) {
        if (adapter->OnMainThread())
            NV_LOG("internal", kLogError, "[VST2] unknown exception in opcode ", opcode);
    }
    return 0;
}

// ---------------------------------------------------------------------------
Steinberg::tresult PLUGIN_API Vst2Adapter::EditorFrame::resizeView(Steinberg::IPlugView* view,
                                                                   Steinberg::ViewRect* rect)
{
    if (!view || !rect)
        return Steinberg::kInvalidArgument;
    // ERect is ordered top, left, bottom, right, so a view 600 wide and 400 high becomes {0, 0,
    // 400, 600}. The host may still hold the pointer it got from EditorRect, so the member is
    // updated before the host is asked to resize its window.
    mOwner.mEditorRect = {0, 0, static_cast<short>(rect->getHeight()), static_cast<short>(rect->getWidth())};
    if (mOwner.mHost)
        mOwner.mHost(&mOwner.mEffect, audioMasterSizeWindow, rect->getWidth(), rect->getHeight(), nullptr, 0.0f);
    // The view is told its size after the host has been asked for the window size; the host's
    // answer is not consulted.
    view->onSize(rect);
    return Steinberg::kResultOk;
}

// Hands out the frame without counting a reference: it is a member of the adapter, and its
// lifetime is the adapter's.
Steinberg::tresult PLUGIN_API Vst2Adapter::EditorFrame::queryInterface(const Steinberg::TUID iid, void** obj)
{
    if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::IPlugFrame::iid) ||
        Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid)) {
        *obj = this;
        return Steinberg::kResultOk;
    }
    *obj = nullptr;
    return Steinberg::kNoInterface;
}

// Creates the view on first use, since a host may ask for the size before it opens the editor. The
// view then stays until CloseEditor, and OpenEditor attaches this same one. On failure out is
// null, which effEditGetRect passes on to the host.
bool Vst2Adapter::EditorRect(ERect*& out)
{
    out = nullptr;
    if (!mEditorView && mController)
        mEditorView = mController->createView(Steinberg::Vst::ViewType::kEditor);
    if (!mEditorView)
        return false;
    Steinberg::ViewRect size;
    if (mEditorView->getSize(&size) != Steinberg::kResultOk)
        return false;
    mEditorRect = {0, 0, static_cast<short>(size.getHeight()), static_cast<short>(size.getWidth())};
    out = &mEditorRect;
    return true;
}

intptr_t Vst2Adapter::OpenEditor(void* window)
{
    if (!window)
        return 0;
    ERect* rect = nullptr;
    if (!EditorRect(rect))
        return 0;
    // A second open while the view is attached reports success and changes nothing.
    if (mEditorAttached)
        return 1;
    // While an editor is open the host's idle calls come on its UI thread:
    // the plug-in's deferred messages run there.
    PluginMessageThread::AttachHostLoop(&mIdleLoop);
    // The frame is set before attached, so a resize the view requests while it is being attached
    // already reaches the host.
    mEditorView->setFrame(&mEditorFrame);
    if (mEditorView->attached(window, Steinberg::kPlatformTypeX11EmbedWindowID) != Steinberg::kResultOk) {
        NV_LOG("gui", kLogError, "[VST2] the editor could not be attached to the host's window");
        // mEditorAttached is still false here, so CloseEditor skips removed() but releases the
        // view and detaches the idle loop attached above.
        CloseEditor();
        return 0;
    }
    mEditorAttached = true;
    return 1;
}

void Vst2Adapter::CloseEditor()
{
    if (!mEditorView)
        return;
    // The order matters: the view leaves the host's window first, then loses its frame, and is
    // released last. Clearing the pointer lets the next EditorRect create a fresh view.
    if (mEditorAttached)
        mEditorView->removed();
    mEditorAttached = false;
    mEditorView->setFrame(nullptr);
    mEditorView->release();
    mEditorView = nullptr;
    PluginMessageThread::DetachHostLoop(&mIdleLoop);
}

intptr_t Vst2Adapter::Dispatch(int opcode, int index, intptr_t value, void* ptr, float opt)
{
    // Events are taken before anything else because they arrive on the audio thread, just ahead of
    // their block. They need neither the flush below, which waits for the message thread, nor the
    // controller.
    if (opcode == effProcessEvents) {
        ProcessEvents(static_cast<const VstEvents*>(ptr));
        return 1;
    }
    // Values that other threads left pending reach the controller before the opcode is handled, so
    // that a display text or a saved chunk reflects them.
    if (OnMainThread())
        FlushControllerValues();

    switch (opcode) {
    case effOpen:
        return 0;
    case effSetProgram:
        // Only the number is remembered; no program is loaded. With numPrograms at 1, the one
        // value accepted is 0.
        if (value >= 0 && value < mEffect.numPrograms)
            mCurrentProgram = static_cast<int32_t>(value);
        return 0;
    case effGetProgram:
        return mCurrentProgram;
    case effSetProgramName:
        return 0;
    case effGetProgramName:
    case effGetProgramNameIndexed: {
        const int32_t program = opcode == effGetProgramName ? mCurrentProgram : index;
        if (!ptr || program < 0 || program >= mEffect.numPrograms)
            return 0;
        std::string name = "Default";
        IUnitInfo* units = nullptr;
        if (mController->queryInterface(IUnitInfo::iid, reinterpret_cast<void**>(&units)) == kResultOk && units) {
            ProgramListInfo list{};
            String128 text = {};
            // The name comes from the first program list, if the controller has one. Where any of
            // these steps fails, the name stays "Default".
            if (units->getProgramListCount() > 0 && units->getProgramListInfo(0, list) == kResultOk &&
                units->getProgramName(list.id, program, text) == kResultOk)
                name = Utf16ToUtf8(text, 128);
            units->release();
        }
        CopyText(ptr, name, kVstMaxProgNameLen - 1);
        return 1;
    }
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName: {
        ParameterInfo info{};
        if (!ptr || !ReadParamInfo(index, info))
            return 0;
        std::string text;
        if (opcode == effGetParamName) {
            text = Utf16ToUtf8(info.title, 128);
        } else if (opcode == effGetParamLabel) {
            text = Utf16ToUtf8(info.units, 128);
        } else {
            String128 shown = {};
            // The text is made for the value GetParameter reports, so name, unit and value shown
            // to the host refer to the same index. If the controller has no text for it, the host
            // gets an empty string.
            if (mController->getParamStringByValue(info.id, GetParameter(index), shown) == kResultOk)
                text = Utf16ToUtf8(shown, 128);
        }
        CopyText(ptr, text, kMaxParamText);
        return 1;
    }
    case effCanBeAutomated: {
        ParameterInfo info{};
        return ReadParamInfo(index, info) && (info.flags & ParameterInfo::kCanAutomate) ? 1 : 0;
    }
    case effString2Parameter: {
        ParameterInfo info{};
        if (!ReadParamInfo(index, info))
            return 0;
        // A null text is the host asking whether the parameter accepts text at all; any valid
        // index answers yes.
        if (!ptr)
            return 1;
        const std::string text(static_cast<const char*>(ptr), strnlen(static_cast<const char*>(ptr), 1024));
        String128 wide = {};
        UString(wide, 128).fromAscii(text.c_str());
        ParamValue normalized = 0.0;
        if (mController->getParamValueByString(info.id, wide, normalized) != kResultOk)
            return 0;
        SetParameter(index, static_cast<float>(normalized));
        return 1;
    }
    case effSetSampleRate:
        // A NaN fails the comparison and infinity fails isfinite, so the old rate stays in both
        // cases. The processor learns of a new rate at the next Resume, through setupProcessing.
        if (opt > 0.0f && std::isfinite(opt))
            mSampleRate = opt;
        return 0;
    case effSetBlockSize:
        // Sizes from 1 to 1048576 frames are accepted. While processing is active the scratch is
        // left alone, because a block may be using it; Resume rebuilds it with the new size.
        if (value > 0 && value <= (1 << 20)) {
            mBlockSize = static_cast<int32_t>(value);
            if (!mActive.load())
                PrepareScratch();
        }
        return 0;
    case effMainsChanged:
        if (value)
            Resume();
        else
            Suspend();
        return 0;
    case effEditGetRect: {
        if (!ptr)
            return 0;
        ERect* rect = nullptr;
        const bool ok = EditorRect(rect);
        *static_cast<ERect**>(ptr) = rect;
        return ok ? 1 : 0;
    }
    case effEditOpen:
        return OpenEditor(ptr);
    case effEditClose:
        CloseEditor();
        return 0;
    case effEditIdle:
        PluginMessageThread::OnHostTick(&mIdleLoop);
        return 0;
    case effGetChunk:
        return GetChunk(static_cast<void**>(ptr));
    case effSetChunk:
        return SetChunk(ptr, value);
    case effGetInputProperties:
    case effGetOutputProperties: {
        const bool input = opcode == effGetInputProperties;
        if (!ptr || index < 0 || index >= (input ? mInputChannels : mOutputChannels))
            return 0;
        auto* properties = static_cast<VstPinProperties*>(ptr);
        std::memset(properties, 0, sizeof(VstPinProperties));
        // Pins count from 0 for the host but from 1 in the label, so input index 0 reads "In 1".
        const std::string label = std::string(input ? "In " : "Out ") + std::to_string(index + 1);
        CopyText(properties->label, label, sizeof(properties->label) - 1);
        CopyText(properties->shortLabel, label, sizeof(properties->shortLabel) - 1);
        return 1;
    }
    case effGetPlugCategory:
        return (mEffect.flags & effFlagsIsSynth) ? kPlugCategSynth : kPlugCategEffect;
    case effGetEffectName:
    case effGetProductString:
        CopyText(ptr, FixedText(mClassInfo.name, PClassInfo::kNameSize), kMaxNameText);
        return ptr ? 1 : 0;
    case effGetVendorString: {
        std::string vendor = FixedText(mClassInfo.vendor, PClassInfo2::kVendorSize);
        PFactoryInfo info;
        // A class may leave its vendor empty; the factory's own vendor is then used.
        if (vendor.empty() && mFactory->getFactoryInfo(&info) == kResultOk)
            vendor = FixedText(info.vendor, PFactoryInfo::kNameSize);
        CopyText(ptr, vendor, kMaxNameText);
        return ptr ? 1 : 0;
    }
    case effGetVendorVersion:
        return mEffect.version;
    case effVendorSpecific:
        return mNotifier.HandleVendorSpecific(index, value, ptr);
    case effCanDo: {
        if (!ptr)
            return 0;
        const std::string what(static_cast<const char*>(ptr), strnlen(static_cast<const char*>(ptr), 256));
        // The answers follow the VST2 convention: 1 for yes, -1 for no, 0 for not known. Receiving
        // events depends on whether the component has an event input bus.
        if (what == "receiveVstEvents" || what == "receiveVstMidiEvent")
            return mEventInputBuses > 0 ? 1 : -1;
        if (what == "sendVstEvents" || what == "sendVstMidiEvent" || what == "offline")
            return -1;
        return 0;
    }
    case effGetVstVersion:
        return kVst2Version;
    case effStartProcess:
    case effStopProcess:
        return 0;
    case effSetProcessPrecision:
        // 64-bit blocks go through 32-bit scratch buffers.
        return 1;
    default:
        return 0;
    }
}

bool Vst2Adapter::ReadParamInfo(int32_t index, ParameterInfo& info) const
{
    // The bound is the count taken in Build, the size of mParams, and not the controller's present
    // count.
    if (index < 0 || index >= mParamCount)
        return false;
    return mController->getParameterInfo(index, info) == kResultOk;
}

// Lays out one buffer per channel in a single block, inputs first. With 2 inputs, 2 outputs and
// 512 frames it holds 2048 floats, and the second output starts at (2 + 1) * 512 = 1536. The
// pointers refer into mScratch, so they have to be rebuilt whenever it is resized, and no block
// may run meanwhile.
void Vst2Adapter::PrepareScratch()
{
    const int32_t channels = std::max(mInputChannels, 0) + std::max(mOutputChannels, 0);
    mScratchFrames = std::max(mBlockSize, 1);
    mScratch.assign(static_cast<size_t>(channels) * static_cast<size_t>(mScratchFrames), 0.0f);
    // At least one entry is kept, so that data() is not null for a plug-in without channels.
    // ProcessBlock returns at once when its outputs pointer is null, and such a plug-in would
    // otherwise not be run through the scratch.
    mScratchIn.assign(static_cast<size_t>(std::max(mInputChannels, 1)), nullptr);
    mScratchOut.assign(static_cast<size_t>(std::max(mOutputChannels, 1)), nullptr);
    for (int32_t c = 0; c < mInputChannels; ++c)
        mScratchIn[static_cast<size_t>(c)] = mScratch.data() + static_cast<size_t>(c) * mScratchFrames;
    for (int32_t c = 0; c < mOutputChannels; ++c)
        mScratchOut[static_cast<size_t>(c)] =
            mScratch.data() + static_cast<size_t>(mInputChannels + c) * mScratchFrames;
}

// ---------------------------------------------------------------------------
void Vst2Adapter::Resume()
{
    // A repeated resume returns here, because setupProcessing may only be called while the
    // component is inactive.
    if (mActive.load())
        return;
    const intptr_t level = HostCall(audioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0.0f);
    mProcessMode.store(level == kVstProcessLevelOffline ? kOffline : kRealtime);
    ProcessSetup setup{};
    setup.processMode = mProcessMode.load();
    setup.symbolicSampleSize = kSample32;
    setup.maxSamplesPerBlock = mBlockSize;
    setup.sampleRate = mSampleRate;
    if (mProcessor->setupProcessing(setup) != kResultOk)
        NV_LOG("init", kLogError, "[VST2] processing set-up refused (", mSampleRate, " Hz, ", mBlockSize, " frames)");
    for (size_t b = 0; b < mInputBuses.size(); ++b)
        mComponent->activateBus(kAudio, kInput, static_cast<int32>(b), true);
    for (size_t b = 0; b < mOutputBuses.size(); ++b)
        mComponent->activateBus(kAudio, kOutput, static_cast<int32>(b), true);
    for (int32 b = 0; b < mEventInputBuses; ++b)
        mComponent->activateBus(kEvent, kInput, b, true);
    // Mapping, scratch and event list are made ready while mActive is still false. ProcessBlock
    // gives silence during that time and uses none of them for rendering.
    ReadMidiMapping();
    PrepareScratch();
    mEvents.Clear();
    mComponent->setActive(true);
    mProcessor->setProcessing(true);
    const auto latency = static_cast<t_fstInt32>(mProcessor->getLatencySamples());
    // The latency can depend on the sample rate and block size just set, so it is read again after
    // activation. The field is updated before the call, since the host reads it in response.
    if (latency != mEffect.initialDelay) {
        mEffect.initialDelay = latency;
        HostCall(kHostOpcodeIOChanged, 0, 0, nullptr, 0.0f);
    }
    // Raised last, so a block that sees it true finds the processor fully set up.
    mActive.store(true);
}

void Vst2Adapter::Suspend()
{
    // The exchange lowers the flag before the processor is stopped, so blocks starting afterwards
    // are silent. It also makes a second call return without effect.
    if (!mActive.exchange(false))
        return;
    mProcessor->setProcessing(false);
    mComponent->setActive(false);
    for (int32 b = 0; b < mEventInputBuses; ++b)
        mComponent->activateBus(kEvent, kInput, b, false);
}

// Asks the controller for all assignments in advance and keeps them in atomics, so that
// AddMidiEvent can look one up on the audio thread without calling the controller. OnRestart runs
// this again when the assignments change.
void Vst2Adapter::ReadMidiMapping()
{
    IMidiMapping* mapping = nullptr;
    if (mController->queryInterface(IMidiMapping::iid, reinterpret_cast<void**>(&mapping)) != kResultOk)
        mapping = nullptr;
    for (int32_t channel = 0; channel < kMidiChannels; ++channel)
        for (int32_t controller = 0; controller < kMidiControllers; ++controller) {
            // The id is set back to kNoParamId after a refusal, as the call may have written to
            // it. The row length is 128 controllers plus aftertouch and pitch bend, so controller
            // 7 on channel 1 is entry 1 * 130 + 7 = 137.
            ParamID id = kNoParamId;
            if (!mapping || mapping->getMidiControllerAssignment(0, static_cast<int16>(channel),
                                                                 static_cast<CtrlNumber>(controller), id) != kResultOk)
                id = kNoParamId;
            mMidiMapping[static_cast<size_t>(channel * kMidiControllers + controller)].store(id,
                                                                                             std::memory_order_relaxed);
        }
    if (mapping)
        mapping->release();
}

// ---------------------------------------------------------------------------
int32_t Vst2Adapter::IndexOfId(ParamID id) const
{
    // Pairing the id with the smallest integer makes the search stop at the first entry of that
    // id. With entries (5, 2) and (5, 7), id 5 gives index 2. An unknown id gives -1.
    const auto it = std::lower_bound(mSortedIds.begin(), mSortedIds.end(), std::make_pair(id, INT32_MIN));
    return it != mSortedIds.end() && it->first == id ? it->second : -1;
}

void Vst2Adapter::SetParameter(int32_t index, float value)
{
    // A NaN has to be refused here because clamp would let it through. Finite values outside the
    // range are clamped, so 2.5 becomes 1.
    if (index < 0 || index >= mParamCount || !std::isfinite(value))
        return;
    value = std::clamp(value, 0.0f, 1.0f);
    ParamSlot& slot = mParams[static_cast<size_t>(index)];
    // The value is stored before its pending bit, and the bit before the flag at the end. A reader
    // that finds the flag and the bit set therefore gets this value or a newer one.
    slot.mValue.store(value);
    // On the main thread the controller is told directly. Other threads may not call it, so they
    // leave a second bit for FlushControllerValues.
    if (OnMainThread()) {
        slot.mPending.fetch_or(kForProcessor);
        mController->setParamNormalized(slot.mId, value);
    } else {
        slot.mPending.fetch_or(kForProcessor | kForController);
        mAnyForController.store(true);
    }
    mAnyForProcessor.store(true);
}

float Vst2Adapter::GetParameter(int32_t index)
{
    if (index < 0 || index >= mParamCount)
        return 0.0f;
    ParamSlot& slot = mParams[static_cast<size_t>(index)];
    // While this bit is set the controller has not yet seen the newest value, so asking it would
    // return an outdated one.
    if (slot.mPending.load() & kForController)
        return slot.mValue.load();
    // Other threads (the audio thread among them) never wait for the controller.
    if (!OnMainThread() && !IsOnMessageThread())
        return slot.mControllerValue.load();
    return static_cast<float>(mController->getParamNormalized(slot.mId));
}

void Vst2Adapter::FlushControllerValues()
{
    // The main thread's flushes and the message thread's take turns.
    const MessageThreadGuard onMessageThread;
    // The flag is lowered before the scan. A value posted during the scan raises it again, so at
    // worst the next flush finds nothing to do, but no value is left behind.
    if (!mAnyForController.exchange(false))
        return;
    for (int32_t i = 0; i < mParamCount; ++i) {
        ParamSlot& slot = mParams[static_cast<size_t>(i)];
        // fetch_and returns the bits from before the clearing, so the test tells whether this slot
        // was waiting. The processor's bit is kept. The value is loaded after the clearing, so a
        // later store sets the bit again and is delivered next time.
        if (slot.mPending.fetch_and(static_cast<uint8_t>(~kForController)) & kForController)
            mController->setParamNormalized(slot.mId, slot.mValue.load());
    }
}

// Renews the copies that GetParameter returns to threads other than the main and message threads,
// for values the controller changed without reporting an edit.
void Vst2Adapter::ReadControllerValues()
{
    for (int32_t i = 0; i < mParamCount; ++i) {
        ParamSlot& slot = mParams[static_cast<size_t>(i)];
        slot.mControllerValue.store(static_cast<float>(mController->getParamNormalized(slot.mId)));
    }
}

void Vst2Adapter::SetParameterEntry(AEffect* effect, int index, float value)
{
    if (Vst2Adapter* adapter = FromEffect(effect)) {
        try {
            adapter->SetParameter(index, value);
        } catch (...) {
        }
    }
}

float Vst2Adapter::GetParameterEntry(AEffect* effect, int index)
{
    if (Vst2Adapter* adapter = FromEffect(effect)) {
        try {
            return adapter->GetParameter(index);
        } catch (...) {
        }
    }
    return 0.0f;
}

// ---------------------------------------------------------------------------
void Vst2Adapter::OnBeginEdit(ParamID id)
{
    const int32_t index = IndexOfId(id);
    if (index >= 0)
        HostCall(audioMasterBeginEdit, index, 0, nullptr, 0.0f);
}

// The edit comes from the controller, which already holds the value, so only the processor's bit
// is set. Both stored copies are updated before the host is told, because the host may read the
// parameter back from within that call.
void Vst2Adapter::OnPerformEdit(ParamID id, ParamValue value)
{
    const int32_t index = IndexOfId(id);
    if (index < 0)
        return;
    ParamSlot& slot = mParams[static_cast<size_t>(index)];
    slot.mValue.store(static_cast<float>(value));
    slot.mControllerValue.store(static_cast<float>(value));
    slot.mPending.fetch_or(kForProcessor);
    mAnyForProcessor.store(true);
    HostCall(audioMasterAutomate, index, 0, nullptr, static_cast<float>(value));
}

void Vst2Adapter::OnEndEdit(ParamID id)
{
    const int32_t index = IndexOfId(id);
    if (index >= 0)
        HostCall(audioMasterEndEdit, index, 0, nullptr, 0.0f);
}

void Vst2Adapter::OnRestart(int32 flags)
{
    // Several flags can arrive in one call, so each is tested on its own. The new latency is
    // written to the effect before the host is told to look.
    if (flags & kMidiCCAssignmentChanged)
        ReadMidiMapping();
    if (flags & kLatencyChanged) {
        mEffect.initialDelay = static_cast<t_fstInt32>(mProcessor->getLatencySamples());
        HostCall(kHostOpcodeIOChanged, 0, 0, nullptr, 0.0f);
    }
    if (flags & (kParamValuesChanged | kParamTitlesChanged))
        HostCall(kHostOpcodeUpdateDisplay, 0, 0, nullptr, 0.0f);
}

// ---------------------------------------------------------------------------
intptr_t Vst2Adapter::GetChunk(void** data)
{
    // The bytes stay in mChunk, which the adapter owns, so the host's pointer is valid until the
    // next GetChunk or effClose. A missing processor state fails the call with a null pointer and
    // size 0.
    if (!data)
        return 0;
    *data = nullptr;
    MemoryStream componentStream;
    if (mComponent->getState(&componentStream) != kResultOk) {
        NV_LOG("state", kLogError, "[VST2] the processor gave no state");
        return 0;
    }
    std::vector<uint8_t> component, controller;
    StreamBytes(componentStream, component);
    MemoryStream controllerStream;
    // A controller without a state of its own leaves its part empty.
    if (mController->getState(&controllerStream) == kResultOk)
        StreamBytes(controllerStream, controller);
    mChunk = Vst2Chunk::Pack(component, controller);
    *data = mChunk.data();
    return static_cast<intptr_t>(mChunk.size());
}

intptr_t Vst2Adapter::SetChunk(const void* data, intptr_t size)
{
    Vst2ChunkParts parts;
    std::string error;
    if (!Vst2Chunk::Unpack(data, size, parts, error)) {
        NV_LOG("state", kLogError, "[VST2] chunk refused: ", error);
        return 0;
    }
    {
        MemoryStream stream(parts.mComponent.data(), static_cast<TSize>(parts.mComponent.size()));
        // A refusal here ends the call before the controller or the parameter slots are changed.
        if (mComponent->setState(&stream) != kResultOk) {
            NV_LOG("state", kLogError, "[VST2] chunk refused: the processor did not take its state");
            return 0;
        }
    }
    {
        // A second stream over the same bytes, because setState has moved the position of the
        // first. The controller takes the processor's state first and its own state afterwards,
        // which may refine it. Failure of the latter is logged, but the chunk still counts as
        // loaded.
        MemoryStream stream(parts.mComponent.data(), static_cast<TSize>(parts.mComponent.size()));
        mController->setComponentState(&stream);
    }
    if (!parts.mController.empty()) {
        MemoryStream stream(parts.mController.data(), static_cast<TSize>(parts.mController.size()));
        if (mController->setState(&stream) != kResultOk)
            NV_LOG("state", kLogError, "[VST2] the controller did not take its state");
    }
    // Values set before the chunk are stale now: none of them may reach the
    // processor or the controller after it.
    for (int32_t i = 0; i < mParamCount; ++i) {
        ParamSlot& slot = mParams[static_cast<size_t>(i)];
        // The pending bits are cleared before the value is read back, and the slots then take what
        // the controller holds after loading.
        slot.mPending.store(0);
        const auto value = static_cast<float>(mController->getParamNormalized(slot.mId));
        slot.mValue.store(value);
        slot.mControllerValue.store(value);
    }
    HostCall(kHostOpcodeUpdateDisplay, 0, 0, nullptr, 0.0f);
    return 1;
}

// ---------------------------------------------------------------------------
void Vst2Adapter::ProcessEvents(const VstEvents* events)
{
    if (!events || events->numEvents <= 0)
        return;
    for (int i = 0; i < events->numEvents; ++i) {
        const VstEvent* event = events->events[i];
        if (!event)
            continue;
        if (event->type == kVstMidiType) {
            const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
            AddMidiEvent(reinterpret_cast<const uint8_t*>(midi->midiData), event->deltaFrames);
        } else if (event->type == kVstSysExType) {
            const auto* sysex = reinterpret_cast<const VstMidiSysexEvent*>(event);
            if (!sysex->sysexDump || sysex->dumpBytes <= 0)
                continue;
            // The event refers to the pointer StoreBytes returns and not to the host's dump, since
            // it is read later, in ProcessBlock. When there is no room for the bytes, this one
            // message is skipped and the others go on.
            const uint8* bytes = mEvents.StoreBytes(sysex->sysexDump, static_cast<size_t>(sysex->dumpBytes));
            if (!bytes)
                continue;
            Event e{};
            e.type = Event::kDataEvent;
            e.sampleOffset = event->deltaFrames;
            e.data.type = DataEvent::kMidiSysEx;
            e.data.bytes = bytes;
            e.data.size = static_cast<uint32>(sysex->dumpBytes);
            mEvents.addEvent(e);
        }
    }
}

void Vst2Adapter::AddMidiEvent(const uint8_t* bytes, int32_t offset)
{
    // The high half of the status byte is the message type, the low half the channel: 0x93 is a
    // note-on on channel 3, counted from 0. The data bytes are masked to 7 bits, which keeps pitch
    // and controller numbers within 0 to 127.
    const uint8_t status = bytes[0] & 0xF0;
    const int16 channel = static_cast<int16>(bytes[0] & 0x0F);
    const uint8_t data1 = bytes[1] & 0x7F;
    const uint8_t data2 = bytes[2] & 0x7F;
    Event e{};
    e.busIndex = 0;
    e.sampleOffset = offset;
    switch (status) {
    case 0x90:
        // The bytes 90 3C 64 give channel 0, pitch 60 and velocity 100 / 127 = 0.787. A note-on
        // with velocity 0 is a note-off by MIDI convention, so it falls through and is sent with
        // release velocity 0.
        if (data2 > 0) {
            e.type = Event::kNoteOnEvent;
            e.noteOn = {channel, static_cast<int16>(data1), 0.0f, data2 / 127.0f, 0, -1};
            break;
        }
        [[fallthrough]];
    case 0x80:
        e.type = Event::kNoteOffEvent;
        e.noteOff = {channel, static_cast<int16>(data1), status == 0x80 ? data2 / 127.0f : 0.0f, -1, 0.0f};
        break;
    case 0xA0:
        e.type = Event::kPolyPressureEvent;
        e.polyPressure = {channel, static_cast<int16>(data1), data2 / 127.0f, -1};
        break;
    case 0xB0:
    case 0xD0:
    case 0xE0: {
        // The controller's MIDI mapping turns controllers into parameter
        // changes; what it does not map goes on as a legacy controller event.
        int32_t controller = data1;
        ParamValue value = data2 / 127.0;
        if (status == 0xD0) {
            controller = kAfterTouch;
            value = data1 / 127.0;
        } else if (status == 0xE0) {
            controller = kPitchBend;
            // Pitch bend has 14 bits, low half first. The centre, bytes 00 40, is 64 * 128 = 8192
            // and gives 8192 / 16383 = 0.50003; the highest value, 16383, gives exactly 1.
            value = ((data2 << 7) | data1) / 16383.0;
        }
        const ParamID id =
            mMidiMapping[static_cast<size_t>(channel * kMidiControllers + controller)].load(std::memory_order_relaxed);
        if (id != kNoParamId) {
            // The change goes straight to the processor's queue with its own sample offset. Only
            // the controller's bit is set below; the processor's bit would make ProcessBlock add
            // the same value again at offset 0.
            mInputChanges.Add(id, offset, value);
            const int32_t index = IndexOfId(id);
            if (index >= 0) {
                ParamSlot& slot = mParams[static_cast<size_t>(index)];
                slot.mValue.store(static_cast<float>(value));
                slot.mPending.fetch_or(kForController);
                mAnyForController.store(true);
            }
            return;
        }
        e.type = Event::kLegacyMIDICCOutEvent;
        e.midiCCOut.controlNumber = static_cast<uint8>(controller);
        e.midiCCOut.channel = static_cast<int8>(channel);
        // Aftertouch carries its value in the first data byte, other controllers in the second.
        // Pitch bend uses both: the low 7 bits in value, the high 7 bits in value2.
        e.midiCCOut.value = static_cast<int8>(status == 0xD0 ? data1 : status == 0xE0 ? data1 : data2);
        e.midiCCOut.value2 = static_cast<int8>(status == 0xE0 ? data2 : 0);
        break;
    }
    case 0xC0: {
        // A program change has no event type of its own here, so its two raw bytes travel as a
        // data event. The array is local, hence the event points to the stored bytes.
        const uint8_t message[2] = {bytes[0], data1};
        const uint8* stored = mEvents.StoreBytes(message, sizeof(message));
        if (!stored)
            return;
        e.type = Event::kDataEvent;
        e.data.type = DataEvent::kMidiSysEx;
        e.data.bytes = stored;
        e.data.size = sizeof(message);
        break;
    }
    default:
        return;
    }
    mEvents.addEvent(e);
}

void Vst2Adapter::FillContext()
{
    // The context is cleared for each block so that no validity bit survives from the last one.
    // The position is carried over, because ProcessBlock advances it by the frames rendered and it
    // serves when the host gives no time.
    const ProcessContext previous = mContext;
    mContext = ProcessContext{};
    mContext.sampleRate = mSampleRate;
    mContext.projectTimeSamples = previous.projectTimeSamples;
    // The flags passed here are a request. What the host really filled in is told by the flags of
    // its answer, so each group below is copied only when its own bit is set.
    const intptr_t answer = HostCall(audioMasterGetTime, 0,
                                     kVstNanosValid | kVstPpqPosValid | kVstTempoValid | kVstBarsValid |
                                         kVstCyclePosValid | kVstTimeSigValid,
                                     nullptr, 0.0f);
    const auto* time = reinterpret_cast<const VstTimeInfo*>(answer);
    if (!time)
        return;
    if (time->sampleRate > 0.0)
        mContext.sampleRate = time->sampleRate;
    mContext.projectTimeSamples = static_cast<TSamples>(time->samplePos);
    if (time->flags & kVstTransportPlaying)
        mContext.state |= ProcessContext::kPlaying;
    if (time->flags & kVstTransportCycleActive)
        mContext.state |= ProcessContext::kCycleActive;
    if (time->flags & kVstTransportRecording)
        mContext.state |= ProcessContext::kRecording;
    if (time->flags & kVstNanosValid) {
        mContext.state |= ProcessContext::kSystemTimeValid;
        mContext.systemTime = static_cast<int64>(time->nanoSeconds);
    }
    if (time->flags & kVstTempoValid) {
        mContext.state |= ProcessContext::kTempoValid;
        mContext.tempo = time->tempo;
    }
    if (time->flags & kVstPpqPosValid) {
        mContext.state |= ProcessContext::kProjectTimeMusicValid;
        mContext.projectTimeMusic = time->ppqPos;
    }
    if (time->flags & kVstBarsValid) {
        mContext.state |= ProcessContext::kBarPositionValid;
        mContext.barPositionMusic = time->barStartPos;
    }
    if (time->flags & kVstCyclePosValid) {
        mContext.state |= ProcessContext::kCycleValid;
        mContext.cycleStartMusic = time->cycleStartPos;
        mContext.cycleEndMusic = time->cycleEndPos;
    }
    if (time->flags & kVstTimeSigValid) {
        mContext.state |= ProcessContext::kTimeSigValid;
        mContext.timeSigNumerator = time->timeSigNumerator;
        mContext.timeSigDenominator = time->timeSigDenominator;
    }
}

// Renders one 32-bit block, directly for processReplacing and from the scratch for the other two
// entries. On the normal path the queues are filled, consumed by process and then emptied.
void Vst2Adapter::ProcessBlock(float** inputs, float** outputs, int32_t frames)
{
    if (frames <= 0 || !outputs)
        return;
    // An inactive effect gives silence instead of leaving the host's buffers as they were. The
    // queues are emptied too, so notes that arrive while suspended do not sound after the next
    // Resume.
    if (!mActive.load()) {
        for (int32_t c = 0; c < mOutputChannels; ++c)
            if (outputs[c])
                std::memset(outputs[c], 0, sizeof(float) * static_cast<size_t>(frames));
        mEvents.Clear();
        mInputChanges.Clear();
        return;
    }

    // Host values first (at the block start), then what the MIDI events mapped.
    if (mAnyForProcessor.exchange(false)) {
        for (int32_t i = 0; i < mParamCount; ++i) {
            ParamSlot& slot = mParams[static_cast<size_t>(i)];
            // The bit is cleared before the value is loaded, so a change made in between is sent
            // now and once more next time, but not lost. Several changes before one block collapse
            // into the last value.
            if (slot.mPending.fetch_and(static_cast<uint8_t>(~kForProcessor)) & kForProcessor)
                mInputChanges.Add(slot.mId, 0, slot.mValue.load());
        }
    }
    // The block length is not known when AddMidiEvent stores the host's offsets, so they are
    // fitted to it only here, once everything has been added.
    mInputChanges.ClampOffsets(frames);
    mEvents.ClampOffsets(frames);
    FillContext();

    // Splits the flat channel array by bus. With buses of 2 and 1 channels the second one starts
    // at pointer 2, which matches the order in which Build summed the channels.
    int32_t channel = 0;
    for (auto& bus : mInputBuses) {
        bus.channelBuffers32 = inputs ? inputs + channel : nullptr;
        bus.silenceFlags = 0;
        channel += bus.numChannels;
    }
    channel = 0;
    for (auto& bus : mOutputBuses) {
        bus.channelBuffers32 = outputs + channel;
        bus.silenceFlags = 0;
        channel += bus.numChannels;
    }
    mOutputChanges.Clear();

    ProcessData data;
    data.processMode = mProcessMode.load();
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames;
    data.numInputs = static_cast<int32>(mInputBuses.size());
    data.numOutputs = static_cast<int32>(mOutputBuses.size());
    data.inputs = mInputBuses.empty() ? nullptr : mInputBuses.data();
    data.outputs = mOutputBuses.empty() ? nullptr : mOutputBuses.data();
    data.inputParameterChanges = &mInputChanges;
    data.outputParameterChanges = &mOutputChanges;
    data.inputEvents = mEventInputBuses > 0 ? &mEvents : nullptr;
    data.outputEvents = nullptr;
    data.processContext = &mContext;
    mProcessor->process(data);
    // Keeps the position running for hosts without time information; at 48000 samples, a block of
    // 512 makes it 48512. FillContext replaces it when the host answers.
    mContext.projectTimeSamples += frames;

    // What the processor reports goes to the controller.
    for (int32 q = 0; q < mOutputChanges.getParameterCount(); ++q) {
        IParamValueQueue* queue = mOutputChanges.getParameterData(q);
        const int32 points = queue ? queue->getPointCount() : 0;
        if (points <= 0)
            continue;
        // Only the last point of each queue is kept, as the controller needs the value at the end
        // of the block. The controller is not called here; the bit leaves that to the next flush,
        // and until then GetParameter returns the slot's value.
        const int32_t index = IndexOfId(queue->getParameterId());
        int32 offset = 0;
        ParamValue value = 0.0;
        if (index < 0 || queue->getPoint(points - 1, offset, value) != kResultOk)
            continue;
        ParamSlot& slot = mParams[static_cast<size_t>(index)];
        slot.mValue.store(static_cast<float>(value));
        slot.mPending.fetch_or(kForController);
        mAnyForController.store(true);
    }
    // What did not fit the block's room was refused; say so once per block.
    const uint32_t dropped = mInputChanges.GetDropped() + mEvents.GetDropped();
    // The counters run on from block to block, so the difference to the last sum is what this
    // block lost: a sum of 8 after 5 reports 3.
    if (dropped != mDroppedSeen) {
        NV_LOG("process", kLogWarning, "[VST2] ", dropped - mDroppedSeen,
               " parameter points or events did not fit the block and were dropped");
        mDroppedSeen = dropped;
    }
    // Emptied only after process has returned, since the processor reads both lists through the
    // pointers in data.
    mInputChanges.Clear();
    mEvents.Clear();
}

void Vst2Adapter::ProcessReplacingEntry(AEffect* effect, float** inputs, float** outputs, int frames)
{
    if (Vst2Adapter* adapter = FromEffect(effect)) {
        try {
            adapter->ProcessBlock(inputs, outputs, frames);
        } catch (...) {
        }
    }
}

// Host buffers of any sample type through the 32-bit scratch, in pieces of
// at most the scratch's length; `write` stores a piece's result.
template <class Sample, class Write>
void Vst2Adapter::ProcessThroughScratch(Sample** inputs, Sample** outputs, int frames, Write write)
{
    for (int done = 0; done < frames;) {
        // With a scratch of 512 frames, a host block of 1200 is done in pieces of 512, 512 and
        // 176. Each piece is a block of its own for the processor.
        const int n = std::min(frames - done, mScratchFrames);
        for (int32_t c = 0; c < mInputChannels; ++c) {
            float* in = mScratchIn[static_cast<size_t>(c)];
            // A missing input array or channel is read as silence, and a missing output channel is
            // skipped below. The outputs array itself is indexed without a test, so callers must
            // make sure it is not null.
            for (int i = 0; i < n; ++i)
                in[i] = inputs && inputs[c] ? static_cast<float>(inputs[c][done + i]) : 0.0f;
        }
        ProcessBlock(mScratchIn.data(), mScratchOut.data(), n);
        for (int32_t c = 0; c < mOutputChannels; ++c)
            if (outputs[c])
                for (int i = 0; i < n; ++i)
                    write(outputs[c][done + i], mScratchOut[static_cast<size_t>(c)][i]);
        done += n;
    }
}

void Vst2Adapter::ProcessEntry(AEffect* effect, float** inputs, float** outputs, int frames)
{
    // The accumulating entry: each piece is rendered into scratch and added.
    Vst2Adapter* adapter = FromEffect(effect);
    if (!adapter || !outputs || frames <= 0)
        return;
    try {
        adapter->ProcessThroughScratch(inputs, outputs, frames, [](float& out, float v) { out += v; });
    } catch (...) {
    }
}

void Vst2Adapter::ProcessDoubleEntry(AEffect* effect, double** inputs, double** outputs, int frames)
{
    Vst2Adapter* adapter = FromEffect(effect);
    if (!adapter || !outputs || frames <= 0)
        return;
    try {
        // Double samples are narrowed to float on the way in and widened on the way out. Unlike
        // the accumulating entry, this one overwrites the host's buffer.
        adapter->ProcessThroughScratch(inputs, outputs, frames, [](double& out, float v) { out = v; });
    } catch (...) {
    }
}

} // namespace Norvane::WrapperLib
