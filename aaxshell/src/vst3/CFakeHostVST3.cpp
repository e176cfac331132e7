#include "vst3/CFakeHostVST3.h"

#include "AAXShell_Owner.h"
#include "CLog.h"
#include "MainThreadService.h"
#include "PathTools.h"
#include "PluginModule.h"

#include <pluginterfaces/base/ustring.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <cstring>
#include <exception>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Norvane::AAXShell {

namespace {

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
    const int32 classes = mFactory->countClasses();
    for (int32 i = 0; i < classes; ++i)
        if (mFactory->getClassInfo(i, &mClassInfo) == kResultOk &&
            std::strcmp(mClassInfo.category, kVstAudioEffectClass) == 0)
            break;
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
        factory2->release();
    }
    mFactory->addRef();
}

CFakeHostVST3::~CFakeHostVST3()
{
    NV_LOG_LOC("fakehost", kLogInfo);
    mVst3Loader.reset();
    if (mFactory) {
        // The reference of GetPluginFactory and the one taken at construction.
        mFactory->release();
        mFactory->release();
        mFactory = nullptr;
    }
    if (mLibrary.IsLoaded()) {
        using ExitProc = bool (*)();
        if (mModuleEntered)
            if (auto exit = reinterpret_cast<ExitProc>(mLibrary.GetSymbol("ModuleExit")))
                exit();
        mLibrary.Unload();
    }
}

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

void CFakeHostVST3::Quit()
{
    NV_LOG_LOC("fakehost", kLogInfo);
    mVst3Loader.reset();
}

std::string CFakeHostVST3::GetVendor()
{
    if (!mFactory)
        return {};
    PFactoryInfo info{};
    if (mFactory->getFactoryInfo(&info) != kResultOk)
        return {};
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
    return controller ? controller->getParameterCount() : -1;
}

bool CFakeHostVST3::GetParameterInfo(int32_t inParamIndex, std::string& outName, float& value, bool& automatable)
{
    // The AAX host calls this while it builds its parameters: nothing may escape towards it.
    try {
        return ReadParameterInfo(inParamIndex, outName, value, automatable);
    } catch (const std::exception& e) {
        NV_LOG_LOC("fakehost", kLogError, "parameter ", inParamIndex, " unreadable: ", e.what());
        return false;
    }
}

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
    if (static_cast<int64_t>(info.id) != static_cast<int64_t>(inParamIndex)) {
        NV_LOG_ASSERT("fakehost", inParamIndex == static_cast<int32_t>(info.id), "Bad access to parameters info",
                      NV_LOG_WATCH(inParamIndex), NV_LOG_WATCH(info.id), NV_LOG_WATCH(outName));
        // The AAX parameter of this index would drive another VST3 parameter.
        return false;
    }
    automatable = (info.flags & ParameterInfo::kCanAutomate) != 0;
    return (info.flags & (ParameterInfo::kIsReadOnly | ParameterInfo::kIsHidden)) == 0;
}

void CFakeHostVST3::Process(AAXShell_AlgorithmContext* context)
{
    if (!context || !mVst3Loader)
        return;
    CVST3Loader& loader = *mVst3Loader;
    const float rate = context->mSampleRate ? *context->mSampleRate : 0.f;
    loader.FillProcessContext(rate, context->mTransportNode);
    Vst3Host::ParameterChanges& changes = loader.GetInputChanges();
    mMidi.PushInputMidiEvents(context->mMidiIn, loader.GetInputEvents(), &changes, loader.GetMidiMapping());
    const int32_t frames = context->mBufferLength ? *context->mBufferLength : 0;
    loader.AssignAudioBuffers(context->mInputs, context->mOutputs, frames);
    loader.ProcessBlock(frames);
}

void CFakeHostVST3::AddInputChangeForProcessing(int32_t id, double value)
{
    if (mVst3Loader)
        mVst3Loader->AddInputChange(CVST3Loader::kHostRing, static_cast<uint32_t>(id), value, 0);
}

void CFakeHostVST3::UpdateControllerParameter(int32_t id, double value)
{
    if (mVst3Loader)
        if (IEditController* controller = mVst3Loader->GetController())
            controller->setParamNormalized(static_cast<ParamID>(id), value);
}

void CFakeHostVST3::TimerWakeup()
{
    // The host's GUI timer is a main-thread call: the shell's loop runs here now.
    MainThreadService::Instance().HostTick();
    mMidi.TimerWakeup(mVst3Loader ? mVst3Loader->GetController() : nullptr);
}

} // namespace Norvane::AAXShell
