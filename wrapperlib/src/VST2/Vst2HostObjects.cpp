/*
 * Answers the controller's calls to its host: the host's name, and edits and restart requests
 * passed on to callbacks. Each callback runs synchronously on the calling thread, and the caller
 * gets kResultOk whether or not one is set.
 */
#include "VST2/Vst2HostObjects.h"

#include <pluginterfaces/base/ustring.h>


namespace Norvane::WrapperLib {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Converting self to Interface first makes the void pointer address that interface's part of the
// object. No reference is added, as the handler's count is a constant 1.
template <typename Interface> tresult QueryOwn(Interface* self, const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, Interface::iid)) {
        *obj = self;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace

// ---------------------------------------------------------------------------
tresult PLUGIN_API Vst2HostApplication::getName(String128 name)
{
    if (!name)
        return kInvalidArgument;
    // 128 counts UTF-16 units, not bytes.
    UString(name, 128).fromAscii(mName.c_str());
    return kResultOk;
}

// ---------------------------------------------------------------------------
tresult PLUGIN_API Vst2ComponentHandler::beginEdit(ParamID id)
{
    // Calling an empty std::function would throw into the plug-in, hence the test here and in the
    // calls below.
    if (mCallbacks.mBeginEdit)
        mCallbacks.mBeginEdit(id);
    return kResultOk;
}

tresult PLUGIN_API Vst2ComponentHandler::performEdit(ParamID id, ParamValue valueNormalized)
{
    if (mCallbacks.mPerformEdit)
        mCallbacks.mPerformEdit(id, valueNormalized);
    return kResultOk;
}

tresult PLUGIN_API Vst2ComponentHandler::endEdit(ParamID id)
{
    if (mCallbacks.mEndEdit)
        mCallbacks.mEndEdit(id);
    return kResultOk;
}

tresult PLUGIN_API Vst2ComponentHandler::restartComponent(int32 flags)
{
    if (mCallbacks.mRestart)
        mCallbacks.mRestart(flags);
    return kResultOk;
}

tresult PLUGIN_API Vst2ComponentHandler::queryInterface(const TUID iid, void** obj)
{
    return QueryOwn<IComponentHandler>(this, iid, obj);
}

} // namespace Norvane::WrapperLib
