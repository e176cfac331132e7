/*
 * Answers a host's questions about the plug-in's classes and creates instances of them on request.
 * RegisterClass fills one list, and the three class-info getters and createInstance all read it,
 * so an index means the same class in each getter. Registration takes no lock, so it has to be
 * finished before another thread queries the factory.
 */
#include "VST3/PluginFactory.h"

#include "CLog.h"

#include <pluginterfaces/base/ustring.h>

#include <cstring>

namespace Norvane::WrapperLib {

using namespace Steinberg;

// The reference count starts at 1, which belongs to whoever constructs the factory.
PluginFactory::PluginFactory(const PFactoryInfo& info) : mFactoryInfo(info) {}

PluginFactory::~PluginFactory()
{
    if (mHostContext)
        mHostContext->release();
}

void PluginFactory::RegisterClass(const PClassInfo2& info, CreateFunction create)
{
    // Duplicate class ids are not rejected; createInstance uses the first match.
    mClasses.push_back({info, create});
}

tresult PLUGIN_API PluginFactory::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(iid, IPluginFactory3::iid) || FUnknownPrivate::iidEqual(iid, IPluginFactory2::iid) ||
        FUnknownPrivate::iidEqual(iid, IPluginFactory::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        addRef();
        *obj = static_cast<IPluginFactory3*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API PluginFactory::addRef()
{
    return ++mRefCount;
}

uint32 PLUGIN_API PluginFactory::release()
{
    // The count is kept in a local because the member is gone after the delete.
    const uint32 count = --mRefCount;
    if (count == 0)
        delete this;
    return count;
}

tresult PLUGIN_API PluginFactory::getFactoryInfo(PFactoryInfo* info)
{
    if (!info)
        return kInvalidArgument;
    *info = mFactoryInfo;
    return kResultOk;
}

int32 PLUGIN_API PluginFactory::countClasses()
{
    return static_cast<int32>(mClasses.size());
}

tresult PLUGIN_API PluginFactory::getClassInfo(int32 index, PClassInfo* info)
{
    if (!info || index < 0 || index >= countClasses())
        return kInvalidArgument;
    const PClassInfo2& source = mClasses[index].mInfo;
    // Zeroing first leaves no stale caller bytes behind the shorter strings.
    std::memset(info, 0, sizeof(*info));
    std::memcpy(info->cid, source.cid, sizeof(TUID));
    info->cardinality = source.cardinality;
    strncpy8(info->category, source.category, PClassInfo::kCategorySize);
    strncpy8(info->name, source.name, PClassInfo::kNameSize);
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::getClassInfo2(int32 index, PClassInfo2* info)
{
    if (!info || index < 0 || index >= countClasses())
        return kInvalidArgument;
    *info = mClasses[index].mInfo;
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
    if (!info || index < 0 || index >= countClasses())
        return kInvalidArgument;
    info->fromAscii(mClasses[index].mInfo);
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::createInstance(FIDString cid, FIDString iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (!cid || !iid)
        return kInvalidArgument;
    for (const ClassEntry& entry : mClasses) {
        // A class id is 16 raw bytes that may include zeros, so it can't be compared as a string.
        if (std::memcmp(entry.mInfo.cid, cid, sizeof(TUID)) != 0)
            continue;
        FUnknown* instance = entry.mCreate(nullptr);
        if (!instance)
            return kOutOfMemory;
        const tresult result = instance->queryInterface(iid, obj);
        // Drops the create function's reference. On success the caller's reference from
        // queryInterface remains; if the interface was refused, this was the only one and the
        // object goes.
        instance->release();
        if (result != kResultOk)
            *obj = nullptr;
        return result;
    }
    return kNoInterface;
}

tresult PLUGIN_API PluginFactory::setHostContext(FUnknown* context)
{
    // Taking the new reference before dropping the old one keeps the context alive when the same
    // pointer is set again. Null just clears it.
    if (context)
        context->addRef();
    if (mHostContext)
        mHostContext->release();
    mHostContext = context;
    return kResultOk;
}

} // namespace Norvane::WrapperLib
