#pragma once
// The component handler the standalone program gives the plug-in's edit
// controller. Edits go into the back one of two parameter-change buffers; once
// per audio block the audio thread swaps them with a try-lock, so the
// processor reads the edits made since the previous block.
#include "Vst3HostObjects.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace Norvane::Standalone {

// One buffer of parameter edits.
struct Vst3ParamEditionStruct {
    Vst3ParamEditionStruct() : mChanges(std::make_unique<::Norvane::Vst3Host::ParameterChanges>()) {}
    virtual ~Vst3ParamEditionStruct() = default;
    std::unique_ptr<::Norvane::Vst3Host::ParameterChanges> mChanges;
};

class Vst3PluginHandler : public Steinberg::Vst::IComponentHandler {
  public:
    Vst3PluginHandler();
    virtual ~Vst3PluginHandler();

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
    // Waits for the lock; the last value of a parameter before a swap wins.
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id,
                                              Steinberg::Vst::ParamValue valueNormalized) override;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
    // 32: nothing to do. 4: every parameter's current value is queued. Any
    // other value (combinations included) answers kResultFalse.
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

    // Set-up: exactly count queues of 5 points in both buffers.
    void SetMaxParameters(Steinberg::int32 count);
    // Audio thread, never waits: a busy lock skips the swap.
    void SwapEditionBuffers();
    ::Norvane::Vst3Host::ParameterChanges& GetFrontBuffer() { return *mEditions[mFront].mChanges; }
    void SetController(Steinberg::Vst::IEditController* controller) { mController = controller; }
    // Runs fn holding the edit lock, as an edit being written holds it: the
    // audio thread's swap is skipped meanwhile. Never call into the plug-in from fn.
    template <typename Fn> void WithEditLock(Fn&& fn)
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        fn();
    }

  private:
    std::atomic<Steinberg::uint32> mRefCount{1};
    Steinberg::Vst::IEditController* mController = nullptr;
    Vst3ParamEditionStruct mEditions[2];
    int mFront = 0;
    std::recursive_mutex mLock;
};

} // namespace Norvane::Standalone
