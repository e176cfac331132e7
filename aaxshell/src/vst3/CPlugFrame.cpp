#include "vst3/CPlugFrame.h"

#include "CLog.h"
#include "MainThreadService.h"

#include <pluginterfaces/gui/iplugview.h>

using namespace Steinberg;

namespace Norvane::AAXShell {

tresult PLUGIN_API CPlugFrame::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IPlugFrame::iid)) {
        addRef();
        *obj = static_cast<IPlugFrame*>(this);
        return kResultOk;
    }
    // The view's events and timers run on the shell's main-thread loop, which
    // lives as long as the library: the loop's reference counts do not matter.
    if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) {
        *obj = static_cast<Linux::IRunLoop*>(&MainThreadService::Instance().Loop());
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API CPlugFrame::resizeView(IPlugView*, ViewRect* newSize)
{
    if (!newSize)
        return kInvalidArgument;
    const int32 width = newSize->right - newSize->left;
    const int32 height = newSize->bottom - newSize->top;
    NV_LOG("gui", kLogInfo, "Plugin ask to resize width=", width, " height=", height);
    if (mContainer) {
        AAX_Point size;
        size.vert = static_cast<float>(height);
        size.horz = static_cast<float>(width);
        mContainer->SetViewSize(size);
    }
    return kResultOk;
}

} // namespace Norvane::AAXShell
