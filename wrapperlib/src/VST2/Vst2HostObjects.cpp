#include "VST2/Vst2HostObjects.h"

#include <pluginterfaces/base/ustring.h>

#include <algorithm>
#include <cstring>

namespace Norvane::WrapperLib {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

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
    UString(name, 128).fromAscii(mName.c_str());
    return kResultOk;
}

// ---------------------------------------------------------------------------
tresult PLUGIN_API Vst2ComponentHandler::beginEdit(ParamID id)
{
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

// ---------------------------------------------------------------------------
tresult PLUGIN_API Vst2ParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
    if (index < 0 || index >= mCount)
        return kResultFalse;
    sampleOffset = mPoints[static_cast<size_t>(index)].mOffset;
    value = mPoints[static_cast<size_t>(index)].mValue;
    return kResultOk;
}

tresult PLUGIN_API Vst2ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
    int32 at = mCount;
    while (at > 0 && mPoints[static_cast<size_t>(at - 1)].mOffset > sampleOffset)
        --at;
    if (at > 0 && mPoints[static_cast<size_t>(at - 1)].mOffset == sampleOffset) {
        mPoints[static_cast<size_t>(at - 1)].mValue = value;
        index = at - 1;
        return kResultOk;
    }
    if (mCount >= kMaxPoints)
        return kResultFalse;
    for (int32 i = mCount; i > at; --i)
        mPoints[static_cast<size_t>(i)] = mPoints[static_cast<size_t>(i - 1)];
    mPoints[static_cast<size_t>(at)] = {sampleOffset, value};
    ++mCount;
    index = at;
    return kResultOk;
}

void Vst2ParamValueQueue::ClampOffsets(int32 frames)
{
    const int32 last = std::max<int32>(frames - 1, 0);
    for (int32 i = 0; i < mCount; ++i)
        mPoints[static_cast<size_t>(i)].mOffset = std::clamp(mPoints[static_cast<size_t>(i)].mOffset, 0, last);
}

tresult PLUGIN_API Vst2ParamValueQueue::queryInterface(const TUID iid, void** obj)
{
    return QueryOwn<IParamValueQueue>(this, iid, obj);
}

// ---------------------------------------------------------------------------
bool Vst2ParameterChanges::Add(ParamID id, int32 sampleOffset, ParamValue value)
{
    int32 index = 0;
    IParamValueQueue* queue = addParameterData(id, index);
    int32 point = 0;
    if (queue && queue->addPoint(sampleOffset, value, point) == kResultOk)
        return true;
    ++mDropped;
    return false;
}

void Vst2ParameterChanges::ClampOffsets(int32 frames)
{
    for (int32 i = 0; i < mUsed; ++i)
        mQueues[static_cast<size_t>(i)].ClampOffsets(frames);
}

IParamValueQueue* PLUGIN_API Vst2ParameterChanges::getParameterData(int32 index)
{
    if (index < 0 || index >= mUsed)
        return nullptr;
    return &mQueues[static_cast<size_t>(index)];
}

IParamValueQueue* PLUGIN_API Vst2ParameterChanges::addParameterData(const ParamID& id, int32& index)
{
    for (int32 i = 0; i < mUsed; ++i)
        if (mQueues[static_cast<size_t>(i)].getParameterId() == id) {
            index = i;
            return &mQueues[static_cast<size_t>(i)];
        }
    if (mUsed >= static_cast<int32>(mQueues.size()))
        return nullptr;
    index = mUsed;
    mQueues[static_cast<size_t>(mUsed)].Reset(id);
    return &mQueues[static_cast<size_t>(mUsed++)];
}

tresult PLUGIN_API Vst2ParameterChanges::queryInterface(const TUID iid, void** obj)
{
    return QueryOwn<IParameterChanges>(this, iid, obj);
}

// ---------------------------------------------------------------------------
const uint8* Vst2EventList::StoreBytes(const void* bytes, size_t size)
{
    if (!bytes || size == 0 || size > mData.size() - mDataUsed) {
        ++mDropped;
        return nullptr;
    }
    uint8* at = mData.data() + mDataUsed;
    std::memcpy(at, bytes, size);
    mDataUsed += size;
    return at;
}

void Vst2EventList::ClampOffsets(int32 frames)
{
    const int32 last = std::max<int32>(frames - 1, 0);
    for (int32 i = 0; i < mCount; ++i)
        mEvents[static_cast<size_t>(i)].sampleOffset =
            std::clamp(mEvents[static_cast<size_t>(i)].sampleOffset, 0, last);
}

tresult PLUGIN_API Vst2EventList::getEvent(int32 index, Event& e)
{
    if (index < 0 || index >= mCount)
        return kResultFalse;
    e = mEvents[static_cast<size_t>(index)];
    return kResultOk;
}

tresult PLUGIN_API Vst2EventList::addEvent(Event& e)
{
    if (mCount >= static_cast<int32>(mEvents.size())) {
        ++mDropped;
        return kResultFalse;
    }
    mEvents[static_cast<size_t>(mCount++)] = e;
    return kResultOk;
}

tresult PLUGIN_API Vst2EventList::queryInterface(const TUID iid, void** obj)
{
    return QueryOwn<IEventList>(this, iid, obj);
}

} // namespace Norvane::WrapperLib
