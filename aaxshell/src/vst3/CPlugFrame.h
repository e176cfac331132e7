#pragma once
// The frame the shell gives the hosted plug-in's editor view: the view asks
// it for a new size, which becomes the AAX host window's size, and asks it
// for the run loop its events and timers go through (the shell's main-thread
// service: the host's main-thread calls while they come, the shell's own
// thread otherwise).
#include "AAX.h"

#include <pluginterfaces/gui/iplugview.h>

#include <atomic>

namespace Norvane::AAXShell {

class CPlugFrame : public Steinberg::IPlugFrame {
  public:
    explicit CPlugFrame(AAX_IViewContainer* container) : mContainer(container) {}
    virtual ~CPlugFrame() = default;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++mRefCount; }
    Steinberg::uint32 PLUGIN_API release() override
    {
        const Steinberg::uint32 count = --mRefCount;
        if (count == 0)
            delete this;
        return count;
    }
    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

    Steinberg::uint32 GetRefCount() const { return mRefCount.load(); }

  private:
    std::atomic<Steinberg::uint32> mRefCount{1};
    AAX_IViewContainer* mContainer;
};

} // namespace Norvane::AAXShell
