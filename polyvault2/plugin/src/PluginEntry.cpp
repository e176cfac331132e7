// Entry points of the plug-in library: the VST3 class factory, the module
// entries of Linux hosts, the library pair InitDll / ExitDll and the VST2 entry.
#include "CLog.h"
#include "PolyvaultController.h"
#include "VST2/Vst2Adapter.h"
#include "VST3/BaseController.h"
#include "VST3/BaseProcessor.h"
#include "VST3/NorvaneWrapperLibMsg.h"
#include "VST3/PluginFactory.h"
#include "VST3/PluginMessageThread.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <cstring>
#include <mutex>

#define PV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace Steinberg;
using Norvane::WrapperLib::BaseController;
using Norvane::WrapperLib::BaseProcessor;
using Norvane::WrapperLib::PluginFactory;

constexpr const char* kVendor = "Norvane";
constexpr const char* kVendorUrl = "https://www.norvane.example";
constexpr const char* kVendorEmail = "mailto:contact@norvane.example";
constexpr const char* kDisplayName = "Polyvault 3";
constexpr const char* kSdkVersion = "VST 3.5.2";
constexpr int32 kManyInstances = 0x7FFFFFFF;
// The VST2 unique id 'Plv2'.
constexpr int32_t kVst2UniqueId = 0x506C7632;

PluginFactory* gFactory = nullptr;
std::mutex gFactoryMutex;

FUnknown* CreateController(void*)
{
    try {
        return static_cast<Vst::IEditController*>(new Norvane::Polyvault::PolyvaultController());
    } catch (...) {
        NV_LOG("internal", kLogError, "could not create instance of controller\n");
        return nullptr;
    }
}

PluginFactory* BuildFactory()
{
    PFactoryInfo info(kVendor, kVendorUrl, kVendorEmail, PFactoryInfo::kUnicode);
    auto* factory = new PluginFactory(info);
    TUID processorId;
    TUID controllerId;
    Norvane::WrapperLib::kProcessorClassUID.toTUID(processorId);
    Norvane::WrapperLib::kControllerClassUID.toTUID(controllerId);
    // The controller and the processor exchange in-process addresses, so the
    // processor class is not distributable.
    factory->RegisterClass(PClassInfo2(processorId, kManyInstances, kVstAudioEffectClass, kDisplayName,
                                       static_cast<int32>(Norvane::WrapperLib::kProcessorClassFlags),
                                       "Instrument|Synth", nullptr, Norvane::WrapperLib::kProductVersionText,
                                       kSdkVersion),
                           &BaseProcessor::createInstance);
    factory->RegisterClass(PClassInfo2(controllerId, kManyInstances, kVstComponentControllerClass, kDisplayName, 0,
                                       nullptr, nullptr, Norvane::WrapperLib::kProductVersionText, kSdkVersion),
                           &CreateController);
    return factory;
}

} // namespace

PV_EXPORT IPluginFactory* GetPluginFactory()
{
    std::lock_guard<std::mutex> lock(gFactoryMutex);
    if (gFactory) {
        gFactory->addRef();
        return gFactory;
    }
    // Inside a host, nobody but the library itself is sure to run its
    // deferred work: it gets a message thread of its own whenever no host
    // run loop drives it.
    Norvane::WrapperLib::PluginMessageThread::AllowOwnThread(true);
    // The library keeps one reference of its own: the factory lives as long
    // as the library, whatever the host releases.
    gFactory = BuildFactory();
    gFactory->addRef();
    return gFactory;
}

PV_EXPORT bool InitDll()
{
    return true;
}

PV_EXPORT bool ExitDll()
{
    return true;
}

PV_EXPORT bool ModuleEntry(void*)
{
    return true;
}

PV_EXPORT bool ModuleExit()
{
    return true;
}

// VST2 entry: a host that answers 0 to the version query gets no effect;
// otherwise the effect runs the factory's processor and controller.
PV_EXPORT AEffect* VSTPluginMain(audioMasterCallback host)
{
    Norvane::WrapperLib::Vst2AdapterConfig config;
    Norvane::WrapperLib::kProcessorClassUID.toTUID(config.mProcessorClassId);
    config.mUniqueId = kVst2UniqueId;
    config.mControllerNotifier = [](FUnknown* controller, Norvane::NKSHostNotifier* notifier) {
        Vst::IEditController* edit = nullptr;
        if (!controller ||
            controller->queryInterface(Vst::IEditController::iid, reinterpret_cast<void**>(&edit)) != kResultOk)
            return;
        if (auto* own = dynamic_cast<BaseController*>(edit))
            own->SetHostNotifier(notifier);
        edit->release();
    };
    config.mGetFactory = [] { return GetPluginFactory(); };
    return Norvane::WrapperLib::Vst2Adapter::Create(host, config);
}
