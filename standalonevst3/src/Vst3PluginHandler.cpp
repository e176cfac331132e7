/*
 * Carries the plug-in's parameter edits to the processor through two buffers: mFront is the index
 * of the one being read, 1 - mFront of the one being written. Single edits and the full resend in
 * restartComponent both go through performEdit, which writes under mLock; SwapEditionBuffers flips
 * the index under the same lock. A resend can queue nothing until SetController has been called.
 */
#include "Vst3PluginHandler.h"

#include "CLog.h"

namespace Norvane::Standalone {

using namespace Steinberg;
using namespace Steinberg::Vst;

Vst3PluginHandler::Vst3PluginHandler() = default;
Vst3PluginHandler::~Vst3PluginHandler() = default;

tresult PLUGIN_API Vst3PluginHandler::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IComponentHandler::iid)) {
        addRef();
        *obj = static_cast<IComponentHandler*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API Vst3PluginHandler::addRef()
{
    return ++mRefCount;
}

uint32 PLUGIN_API Vst3PluginHandler::release()
{
    // The count starts at 1 for the creator. The result is kept in a local because no member may
    // be read after the object has deleted itself.
    const uint32 left = --mRefCount;
    if (left == 0)
        delete this;
    return left;
}

tresult PLUGIN_API Vst3PluginHandler::beginEdit(ParamID)
{
    return kResultOk;
}

tresult PLUGIN_API Vst3PluginHandler::endEdit(ParamID)
{
    return kResultOk;
}

tresult PLUGIN_API Vst3PluginHandler::performEdit(ParamID id, ParamValue valueNormalized)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    ::Norvane::Vst3Host::ParameterChanges& back = *mEditions[1 - mFront].mChanges;
    // All points at offset 0: a later edit replaces an earlier one.
    if (!back.Add(id, 0, valueNormalized))
        NV_LOG_LOC("parameters", kLogError, "edit of parameter ", id, " dropped: no room in the edit buffer");
    return kResultOk;
}

tresult PLUGIN_API Vst3PluginHandler::restartComponent(int32 flags)
{
    if (flags == kMidiCCAssignmentChanged)
        return kResultOk;
    if (flags != kParamValuesChanged)
        return kResultFalse;
    // Before the controller is given, there is nothing to ask.
    if (!mController)
        return kResultFalse;
    try {
        // performEdit takes the lock anew for each parameter, so the audio thread can swap midway
        // and the resend may be spread over two blocks.
        for (int32 i = 0; i < mController->getParameterCount(); ++i) {
            ParameterInfo info{};
            const bool read = mController->getParameterInfo(i, info) == kResultOk;
            NV_LOG_ASSERT("parameters", read, "mController->getParameterInfo(i, info) == Steinberg::kResultOk");
            if (!read)
                continue;
            const ParamValue value = mController->getParamNormalized(info.id);
            const bool queued = performEdit(info.id, value) == kResultOk;
            NV_LOG_ASSERT("parameters", queued, "performEdit(info.id, value) == Steinberg::kResultOk");
        }
    } catch (const std::exception& e) {
        // Nothing leaves into the plug-in's controller, which called us.
        NV_LOG_LOC("parameters", kLogError, "restartComponent: ", e.what());
    } catch (...) {
        NV_LOG_LOC("parameters", kLogError, "restartComponent: unknown exception");
    }
    return kResultOk;
}

void Vst3PluginHandler::SetMaxParameters(int32 count)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    for (auto& edition : mEditions)
        edition.mChanges->setMaxParameters(count);
}

void Vst3PluginHandler::SwapEditionBuffers()
{
    std::unique_lock<std::recursive_mutex> lock(mLock, std::try_to_lock);
    if (!lock.owns_lock()) {
        // Both buffers and mFront stay as they were, so waiting edits go over with a later swap.
        NV_LOG("parameters", kLogError, "HOST parameter changes are held back while the lock is taken");
        return;
    }
    // The buffer already read is emptied before it becomes the one written to, or its old edits
    // would return with the next swap. With mFront 0, buffer 0 is cleared and mFront becomes 1:
    // buffer 1 is read, new edits go to buffer 0.
    mEditions[mFront].mChanges->clearQueue();
    mFront = 1 - mFront;
}

} // namespace Norvane::Standalone
