#pragma once
// The VST3 host-side objects that the VST2 adapter hands to the plug-in's
// controller: the host application and the component handler. The block
// objects (parameter changes, events) are the hosting kit's (vst3host).
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include "Vst3HostObjects.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Norvane::WrapperLib {

// Objects that live inside their owner: reference counting does not free them.
#define NV_VST2_UNOWNED_REFCOUNT                                                                                       \
    Steinberg::uint32 PLUGIN_API addRef() override                                                                     \
    {                                                                                                                  \
        return 1;                                                                                                      \
    }                                                                                                                  \
    Steinberg::uint32 PLUGIN_API release() override                                                                    \
    {                                                                                                                  \
        return 1;                                                                                                      \
    }

// The host application of a VST2 host: the name is the VST2 host's product
// text; messages and attribute lists are the SDK's host classes.
class Vst2HostApplication : public Steinberg::Vst::HostApplication {
  public:
    void SetName(const std::string& name) { mName = name; }
    const std::string& GetName() const { return mName; }
    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;

  private:
    std::string mName;
};

// Forwards the controller's edits and restart requests to the adapter.
class Vst2ComponentHandler : public Steinberg::Vst::IComponentHandler {
  public:
    struct Callbacks {
        std::function<void(Steinberg::Vst::ParamID)> mBeginEdit;
        std::function<void(Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue)> mPerformEdit;
        std::function<void(Steinberg::Vst::ParamID)> mEndEdit;
        std::function<void(Steinberg::int32)> mRestart;
    };
    explicit Vst2ComponentHandler(Callbacks callbacks) : mCallbacks(std::move(callbacks)) {}
    virtual ~Vst2ComponentHandler() = default;

    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id,
                                              Steinberg::Vst::ParamValue valueNormalized) override;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    NV_VST2_UNOWNED_REFCOUNT

  private:
    Callbacks mCallbacks;
};

} // namespace Norvane::WrapperLib
