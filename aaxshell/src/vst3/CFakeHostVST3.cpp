/*
 * Runs one VST3 plug-in for the AAX shell, from opening its library to showing its editor.
 * Construction fills mLibrary, mFactory and the class records; CreateEffect turns them into
 * mVst3Loader, which supplies the component, processor and controller the later calls work on.
 * Audio blocks pass through Process, where mMidi feeds the loader, while MIDI values meant for the
 * controller wait until TimerWakeup. Single parameter values are read from and set on the
 * controller under the MainThreadService token. A failed step leaves its pointer null, and later
 * calls test for that. Teardown runs backwards: view, frame, loader, factory, library.
 */
#include "vst3/CFakeHostVST3.h"

#include "AAXShell_Owner.h"
#include "CLog.h"
#include "MainThreadService.h"
#include "PathTools.h"
#include "PluginModule.h"
#include "vst3/CPlugFrame.h"

#include <pluginterfaces/base/ustring.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/vstspeaker.h>
#include <public.sdk/source/common/memorystream.h>

#include <cstring>
#include <exception>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Norvane::AAXShell {

namespace {

// Encodes UTF-16 units as UTF-8, one to three bytes each; a null text gives an empty string.
// U+00E9 takes the two-byte branch and becomes C3 A9, U+20AC the three-byte branch and becomes E2
// 82 AC.
std::string Narrow(const TChar* text)
{
    std::string out;
    for (; text && *text; ++text) {
        const char16_t c = static_cast<char16_t>(*text);
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace

// Does not throw on a library that is missing or has no factory: the object stays usable as an
// empty host, with mFactory null. The plug-in itself is not instantiated here but in CreateEffect.
CFakeHostVST3::CFakeHostVST3(AAXShell_Owner* owner, const std::string& path) : mOwner(owner)
{
    NV_LOG_LOC("fakehost", kLogInfo);
    CLog& log = CLog::GetInstance();
    // A threshold of 0 ("debug") for "bundle" asks for the validator.
    if (log.IsLogged("bundle", kLogDebug))
        Vst3Host::RunPluginValidator(path);
    NV_LOG("bundle", kLogInfo, "Load Bundle ", path);

    // A bundle folder names the library inside it.
    std::string modulePath = path;
    std::string error;
    // When the path cannot be resolved, modulePath is set back to the given path, so whatever the
    // resolver left in it is not used and the load is tried on the path itself.
    if (!path.empty() && !ResolvePluginModulePath(path, modulePath, error))
        modulePath = path;
    if (!modulePath.empty() && mLibrary.Load(modulePath))
        NV_LOG("process", kLogNotice, "Loaded.");
    else
        NV_LOG("process", kLogNotice, "Library not found - Path = ", path);

    using EntryProc = bool (*)(void*);
    using FactoryProc = IPluginFactory* (*)();
    if (mLibrary.IsLoaded()) {
        // A Linux VST3 library expects its module entry before its factory.
        if (auto entry = reinterpret_cast<EntryProc>(mLibrary.GetSymbol("ModuleEntry")))
            mModuleEntered = entry(nullptr);
        if (auto getFactory = reinterpret_cast<FactoryProc>(mLibrary.GetSymbol("GetPluginFactory")))
            mFactory = getFactory();
    }
    if (!mFactory) {
        NV_LOG_LOC("bundle", kLogError, "Invalid Module ", path);
        return;
    }
    // The loop stops at the first audio effect class and leaves its record in mClassInfo, whose
    // cid CreateEffect later instantiates.
    const int32 classes = mFactory->countClasses();
    for (int32 i = 0; i < classes; ++i)
        if (mFactory->getClassInfo(i, &mClassInfo) == kResultOk &&
            std::strcmp(mClassInfo.category, kVstAudioEffectClass) == 0)
            break;
    // The version text exists only in the second-generation class record. A factory without
    // IPluginFactory2 still works; mClassInfo2 then stays zeroed and GetVersion returns an empty
    // string.
    void* obj = nullptr;
    if (mFactory->queryInterface(IPluginFactory2::iid, &obj) != kResultOk || !obj)
        NV_LOG("fakehost", kLogInfo, "VST3 cast to IPluginFactory2 failed...");
    else {
        auto* factory2 = static_cast<IPluginFactory2*>(obj);
        const int32 count = factory2->countClasses();
        for (int32 i = 0; i < count; ++i)
            if (factory2->getClassInfo2(i, &mClassInfo2) == kResultOk &&
                std::strcmp(mClassInfo2.category, kVstAudioEffectClass) == 0)
                break;
        // Balances the reference queryInterface handed out; mFactory keeps its own references.
        factory2->release();
    }
    mFactory->addRef();
}

CFakeHostVST3::~CFakeHostVST3()
{
    NV_LOG_LOC("fakehost", kLogInfo);
    CloseGUI();
    // The view, the loader's objects and the factory all execute code that lives in the library,
    // so each must be gone before Unload. The view goes first because the loader's controller
    // created it.
    mVst3Loader.reset();
    if (mFactory) {
        // The reference of GetPluginFactory and the one taken at construction.
        mFactory->release();
        mFactory->release();
        mFactory = nullptr;
    }
    if (mLibrary.IsLoaded()) {
        using ExitProc = bool (*)();
        // ModuleExit is the counterpart of a ModuleEntry that reported success, so it is skipped
        // when the entry was absent or returned false.
        if (mModuleEntered)
            if (auto exit = reinterpret_cast<ExitProc>(mLibrary.GetSymbol("ModuleExit")))
                exit();
        mLibrary.Unload();
    }
}

// Needs the factory and class id from construction. Without a factory, or when the loader's
// constructor throws, mVst3Loader is null and the other methods fall back to their empty results.
void CFakeHostVST3::CreateEffect()
{
    if (mFactory) {
        // The loader releases one reference of the factory once it is made.
        mFactory->addRef();
        try {
            mVst3Loader = std::make_unique<CVST3Loader>(mFactory, mClassInfo.cid, mOwner);
        } catch (const std::exception& e) {
            NV_LOG_LOC("bundle", kLogError, "plug-in refused its creation: ", e.what());
            mVst3Loader.reset();
        }
    }
    NV_LOG_ASSERT("bundle", mVst3Loader != nullptr);
}

bool CFakeHostVST3::SetupProcessing()
{
    return mVst3Loader && mVst3Loader->setupProcessing();
}

// Takes down the plug-in instance but keeps the factory and library, so vendor and version can
// still be read afterwards. The destructor repeats both steps and then finds the pointers already
// null.
void CFakeHostVST3::Quit()
{
    NV_LOG_LOC("fakehost", kLogInfo);
    // The editor view belongs to the controller the loader takes down.
    CloseGUI();
    mVst3Loader.reset();
}

std::string CFakeHostVST3::GetVendor()
{
    if (!mFactory)
        return {};
    PFactoryInfo info{};
    if (mFactory->getFactoryInfo(&info) != kResultOk)
        return {};
    // The vendor field is a fixed-size array, so the length is bounded by its size in case no
    // terminator is present.
    return std::string(info.vendor, strnlen(info.vendor, sizeof(info.vendor)));
}

std::string CFakeHostVST3::GetVersion()
{
    if (!mFactory)
        return {};
    return std::string(mClassInfo2.version, strnlen(mClassInfo2.version, sizeof(mClassInfo2.version)));
}

int32_t CFakeHostVST3::GetParameterCount()
{
    IEditController* controller = mVst3Loader ? mVst3Loader->GetController() : nullptr;
    // -1 means there is no controller, which keeps that case apart from a plug-in that has 0
    // parameters.
    return controller ? controller->getParameterCount() : -1;
}

// The outputs count only when this returns true: a refused or failed read may already have written
// some of them.
bool CFakeHostVST3::GetParameterInfo(int32_t inParamIndex, std::string& outName, float& value, bool& automatable)
{
    // The AAX host calls this from any of its threads (its parameter updates
    // too), while the shell's loop may be handing the processor's values to
    // the controller: the controller is called by one thread at a time.
    auto token = MainThreadService::Instance().HoldToken();
    // The AAX host calls this while it builds its parameters: nothing may escape towards it.
    try {
        return ReadParameterInfo(inParamIndex, outName, value, automatable);
    } catch (const std::exception& e) {
        NV_LOG_LOC("fakehost", kLogError, "parameter ", inParamIndex, " unreadable: ", e.what());
        return false;
    }
}

// Succeeds only if the parameter's id equals its index, because the shell's parameter number is
// cast straight to a ParamID in AddInputChangeForProcessing and UpdateControllerParameter. Index 3
// with id 3 is accepted; index 3 with id 1000 is refused. The caller must hold the token.
bool CFakeHostVST3::ReadParameterInfo(int32_t inParamIndex, std::string& outName, float& value, bool& automatable)
{
    IEditController* controller = mVst3Loader ? mVst3Loader->GetController() : nullptr;
    if (!controller)
        return false;
    ParameterInfo info{};
    if (controller->getParameterInfo(inParamIndex, info) != kResultOk)
        return false;
    value = static_cast<float>(controller->getParamNormalized(info.id));
    outName = Narrow(info.title);
    // Both sides are widened to 64 bits so that a large unsigned id cannot match a negative index:
    // id 4294967295 differs from -1 here, though the two are equal as 32-bit patterns.
    if (static_cast<int64_t>(info.id) != static_cast<int64_t>(inParamIndex)) {
        NV_LOG_ASSERT("fakehost", inParamIndex == static_cast<int32_t>(info.id), "Bad access to parameters info",
                      NV_LOG_WATCH(inParamIndex), NV_LOG_WATCH(info.id), NV_LOG_WATCH(outName));
        // The AAX parameter of this index would drive another VST3 parameter.
        return false;
    }
    automatable = (info.flags & ParameterInfo::kCanAutomate) != 0;
    // Read-only and hidden parameters also return false, although by now all three outputs have
    // been filled.
    return (info.flags & (ParameterInfo::kIsReadOnly | ParameterInfo::kIsHidden)) == 0;
}

// Prepares one block in the loader and then runs it. Time information, MIDI and buffers must all
// be in place before ProcessBlock, since that call consumes them. The controller is not called
// from here; values it must learn are queued inside mMidi.
void CFakeHostVST3::Process(AAXShell_AlgorithmContext* context)
{
    if (!context || !mVst3Loader)
        return;
    CVST3Loader& loader = *mVst3Loader;
    // The context's fields are pointers that may be null; a missing rate counts as 0 and a missing
    // length as 0 frames.
    const float rate = context->mSampleRate ? *context->mSampleRate : 0.f;
    loader.FillProcessContext(rate, context->mTransportNode);
    Vst3Host::ParameterChanges& changes = loader.GetInputChanges();
    mMidi.PushInputMidiEvents(context->mMidiIn, loader.GetInputEvents(), &changes, loader.GetMidiMapping());
    const int32_t frames = context->mBufferLength ? *context->mBufferLength : 0;
    loader.AssignAudioBuffers(context->mInputs, context->mOutputs, frames);
    loader.ProcessBlock(frames);
}

// Queues a host value for the processor side only. UpdateControllerParameter is the matching call
// that tells the controller.
void CFakeHostVST3::AddInputChangeForProcessing(int32_t id, double value)
{
    if (mVst3Loader)
        mVst3Loader->AddInputChange(CVST3Loader::kHostRing, static_cast<uint32_t>(id), value, 0);
}

void CFakeHostVST3::UpdateControllerParameter(int32_t id, double value)
{
    // A host update on whatever thread the host makes it (see GetParameterInfo).
    auto token = MainThreadService::Instance().HoldToken();
    if (mVst3Loader)
        if (IEditController* controller = mVst3Loader->GetController())
            controller->setParamNormalized(static_cast<ParamID>(id), value);
}

void CFakeHostVST3::TimerWakeup()
{
    // The host's GUI timer is a main-thread call: the shell's loop runs here now.
    MainThreadService::Instance().HostTick();
    // The controller takes the values of the MIDI controllers under the token
    // too: the host's parameter updates may come on another thread meanwhile.
    auto token = MainThreadService::Instance().HoldToken();
    // A null controller is passed on deliberately: the handler still empties its queue, so values
    // gathered without a controller are dropped instead of arriving late.
    mMidi.TimerWakeup(mVst3Loader ? mVst3Loader->GetController() : nullptr);
}

namespace {

// Writes the lowest byte first whatever the machine's own byte order, and needs no alignment:
// 0x01020304 is stored as 04 03 02 01. GetU32 reverses it.
void PutU32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetU32(const uint8_t* at)
{
    return uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) | (uint32_t(at[3]) << 24);
}

} // namespace

// Serves both as size query (null data) and as writer. On entry size is the chunk's capacity; on
// return it is the size to reserve. For states of 100 and 20 bytes it reports 180, of which 128
// are used: two 4-byte sizes plus 120 bytes of state. A writing call with 180 then zeroes the last
// 52.
void CFakeHostVST3::GetState(uint32_t& size, void* data)
{
    IComponent* component = mVst3Loader ? mVst3Loader->GetComponent() : nullptr;
    IEditController* controller = mVst3Loader ? mVst3Loader->GetController() : nullptr;
    uint32_t componentSize = 0;
    uint32_t controllerSize = 0;
    if (component && controller) {
        NV_LOG("fakehost", kLogDebug, "GetState \n[LOG] ## outpData = ");
        MemoryStream componentStream, controllerStream;
        component->getState(&componentStream);
        controller->getState(&controllerStream);
        componentSize = static_cast<uint32_t>(componentStream.getSize());
        controllerSize = static_cast<uint32_t>(controllerStream.getSize());
        // The host sized the chunk with an earlier call: never write past
        // what it says it holds (a state that grew since is not written).
        const uint64_t needed = 8ull + componentSize + controllerSize;
        if (data && needed <= size) {
            auto* out = static_cast<uint8_t*>(data);
            PutU32(out, componentSize);
            // An empty stream may have no buffer at all, so its pointer is not handed to memcpy.
            if (componentSize)
                std::memcpy(out + 4, componentStream.getData(), componentSize);
            PutU32(out + 4 + componentSize, controllerSize);
            if (controllerSize)
                std::memcpy(out + 8 + componentSize, controllerStream.getData(), controllerSize);
            // The unwritten tail of the reported size holds zeros.
            std::memset(out + needed, 0, size - needed);
        } else if (data) {
            NV_LOG_LOC("fakehost", kLogError, "state of ", needed, " bytes does not fit the chunk of ", size,
                       ": not written");
            // A chunk that is too small is cleared, so it reads back as two empty states and not
            // as leftover memory.
            std::memset(data, 0, size);
        }
    } else if (data) {
        std::memset(data, 0, size);
    }
    // Computed from the present states even when nothing was written, so the caller learns the
    // size now required. Without a component or controller both parts are 0 and the result is 60.
    size = componentSize + controllerSize + 60;
    NV_LOG("fakehost", kLogDebug, "GetState \n[LOG] ## controller_size = ", controllerSize,
           "\n[LOG] ## component_size = ", componentSize);
}

// Validates the whole chunk before the first call into the plug-in, then restores the component
// ahead of the controller. Trailing bytes beyond both states are ignored, which lets the padding
// GetState adds pass through.
bool CFakeHostVST3::SetState(uint32_t size, const void* data)
{
    NV_LOG("fakehost", kLogDebug, "SetState \n[LOG] ## inSize = ", size, "\n[LOG] ## inpData = ");
    IComponent* component = mVst3Loader ? mVst3Loader->GetComponent() : nullptr;
    IEditController* controller = mVst3Loader ? mVst3Loader->GetController() : nullptr;
    if (!component || !controller)
        return false;
    // Both embedded sizes must lie inside the chunk, or nothing is applied.
    const auto* in = static_cast<const uint8_t*>(data);
    if (!in || size < 8) {
        NV_LOG_LOC("fakehost", kLogError, "state chunk of ", size, " bytes refused: too short");
        return false;
    }
    const uint32_t componentSize = GetU32(in);
    // The sum is made in 64 bits because a size near the 32-bit limit would wrap: 0xFFFFFFFF + 8
    // would become 7 and pass. The 8 covers both size fields, so passing also proves that the
    // second one can be read at 4 + componentSize.
    if (uint64_t(componentSize) + 8 > size) {
        NV_LOG_LOC("fakehost", kLogError, "state chunk refused: component size ", componentSize,
                   " beyond the chunk of ", size);
        return false;
    }
    const uint32_t controllerSize = GetU32(in + 4 + componentSize);
    if (uint64_t(componentSize) + controllerSize + 8 > size) {
        NV_LOG_LOC("fakehost", kLogError, "state chunk refused: controller size ", controllerSize,
                   " beyond the chunk of ", size);
        return false;
    }
    // The streams read the chunk's bytes in place; the plug-in only reads them.
    auto* bytes = const_cast<uint8_t*>(in);
    MemoryStream componentStream(bytes + 4, componentSize);
    component->setState(&componentStream);
    int64 at = 0;
    // The component's read has moved the stream position; the controller must get the same state
    // from its first byte.
    componentStream.seek(0, IBStream::kIBSeekSet, &at);
    controller->setComponentState(&componentStream);
    MemoryStream controllerStream(bytes + 8 + componentSize, controllerSize);
    controller->setState(&controllerStream);
    NV_LOG("fakehost", kLogDebug, "SetState \n[LOG] ## component_size = ", componentSize,
           "\n[LOG] ## controller_size = ", controllerSize);
    return true;
}

// Needs CreateEffect first. On refusal PrepareBuses is not called, so the buffers keep matching
// the former channel counts.
bool CFakeHostVST3::SetMonoArrangement()
{
    IAudioProcessor* processor = mVst3Loader ? mVst3Loader->GetProcessor() : nullptr;
    if (!processor)
        return false;
    SpeakerArrangement input = SpeakerArr::kMono;
    SpeakerArrangement output = SpeakerArr::kMono;
    if (processor->setBusArrangements(&input, 1, &output, 1) != kResultOk)
        return false;
    // The buses' channel counts changed: their buffers follow, before any block.
    mVst3Loader->PrepareBuses();
    return true;
}

void CFakeHostVST3::CreateGUI(AAX_IViewContainer* viewContainer)
{
    if (!viewContainer)
        return;
    FIDString platformType = nullptr;
    switch (viewContainer->GetType()) {
    case AAX_eViewContainer_Type_HWND:
        platformType = kPlatformTypeHWND;
        break;
    case AAX_eViewContainer_Type_NSView:
        platformType = kPlatformTypeNSView;
        break;
    case AAX_eViewContainer_Type_UIView:
        platformType = kPlatformTypeHIView;
        NV_LOG_LOC("fakehost", kLogError);
        break;
    case AAX_eViewContainer_Type_X11:
        platformType = kPlatformTypeX11EmbedWindowID;
        break;
    case AAX_eViewContainer_Type_NULL:
        NV_LOG_LOC("gui", kLogError, "view container without type");
        break;
    default:
        NV_LOG_LOC("fakehost", kLogError, "unsupported view container type ", viewContainer->GetType());
        break;
    }
    // The view is created once and kept with the single reference createView returns; CloseGUI
    // gives that reference back.
    IEditController* controller = mVst3Loader ? mVst3Loader->GetController() : nullptr;
    if (!mView && controller)
        mView = controller->createView(ViewType::kEditor);
    void* window = viewContainer->GetPtr();
    if (!mView || !window) {
        NV_LOG("gui", kLogError, "Standard View not created by Controller");
        return;
    }
    // The view's timers and events go through the shell's loop, which the
    // host's main-thread calls serve while the window is open.
    MainThreadService::Instance().HostTick();
    mView->attached(window, platformType);
    // Through this frame the view asks for a new size, which goes to the container, and can obtain
    // the shell's run loop for its timers and events.
    if (!mFrame)
        mFrame = new CPlugFrame(viewContainer);
    mView->setFrame(mFrame);
}

// May be called repeatedly; Quit and the destructor both rely on that. The view is detached from
// frame and window before its release, and the frame goes last because the view may refer to it
// until then.
void CFakeHostVST3::CloseGUI()
{
    if (mView) {
        mView->setFrame(nullptr);
        mView->removed();
        // A count above 0 means something still holds the view, whose code disappears once the
        // library is unloaded.
        const uint32 ret = mView->release();
        NV_LOG_ASSERT("fakehost", ret == 0, " mView not released");
        mView = nullptr;
    }
    if (mFrame) {
        mFrame->release();
        mFrame = nullptr;
    }
}

// Leaves width and height untouched when there is no view or it gives no size, so the caller
// should set defaults beforehand. A rectangle from 10 to 410 gives a width of 400.
void CFakeHostVST3::GetViewSize(float& width, float& height)
{
    if (!mView)
        return;
    ViewRect rect;
    if (mView->getSize(&rect) != kResultOk)
        return;
    width = static_cast<float>(rect.right - rect.left);
    height = static_cast<float>(rect.bottom - rect.top);
}

} // namespace Norvane::AAXShell
