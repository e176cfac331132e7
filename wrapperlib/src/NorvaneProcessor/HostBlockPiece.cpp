/*
 * Presents one slice of a VST3 process block as a ProcessData of its own, without copying audio.
 * Cut builds a window from start and length, moves the channel pointers forward and binds views
 * over the host's events and parameter changes. The views read through to the host on each call,
 * pick what falls in the window and make offsets relative to its start. The views and buses live
 * in this object, so the data Cut returns holds until the next Cut and needs the host's block to
 * stay in place.
 */
#include "NorvaneProcessor/HostBlockPiece.h"

#include <algorithm>
#include <climits>

namespace Norvane::WrapperLib {

using Steinberg::int32;
using Steinberg::kResultFalse;
using Steinberg::kResultOk;
using Steinberg::tresult;
namespace Vst = Steinberg::Vst;

namespace {

template <typename Interface> tresult Answer(const Steinberg::TUID iid, void** obj, Interface* self)
{
    if (Steinberg::FUnknownPrivate::iidEqual(iid, Interface::iid) ||
        Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid)) {
        *obj = self;
        return kResultOk;
    }
    *obj = nullptr;
    return Steinberg::kNoInterface;
}

} // namespace

// ---------------------------------------------------------------------------
void HostBlockPiece::Events::Bind(Vst::IEventList* host, const Window& window) noexcept
{
    mHost = host;
    mWindow = window;
    mCount = 0;
    const int32 count = host->getEventCount();
    // Stores host indexes, not events, and stops at kMaxEvents, so getEvent can go straight to the
    // host without searching. The host list must not be null, which Cut checks.
    for (int32 i = 0; i < count && mCount < kMaxEvents; ++i) {
        // An event that cannot be read is the first piece's, whose reader reports it.
        Vst::Event e{};
        if (host->getEvent(i, e) != kResultOk ? window.mFirst : window.Holds(e.sampleOffset))
            mIndices[mCount++] = i;
    }
}

tresult PLUGIN_API HostBlockPiece::Events::getEvent(int32 index, Vst::Event& e)
{
    if (index < 0 || index >= mCount || !mHost)
        return kResultFalse;
    const tresult result = mHost->getEvent(mIndices[index], e);
    if (result == kResultOk)
        e.sampleOffset -= mWindow.mStart;
    return result;
}

tresult PLUGIN_API HostBlockPiece::Events::queryInterface(const Steinberg::TUID iid, void** obj)
{
    return Answer<Vst::IEventList>(iid, obj, this);
}

// ---------------------------------------------------------------------------
void HostBlockPiece::Queue::Bind(Vst::IParamValueQueue* host, const Window& window) noexcept
{
    mHost = host;
    mWindow = window;
    mCount = 0;
    mOrdered = true;
    mFirst = 0;
    if (!host)
        return;
    const int32 points = host->getPointCount();
    // The lowest int32 lets the first point pass the order test whatever its offset. Order is
    // judged over all readable points, in the window or not, and equal offsets still count as
    // ordered.
    int32 previous = INT32_MIN;
    for (int32 k = 0; k < points; ++k) {
        int32 offset = 0;
        Vst::ParamValue value = 0.0;
        if (host->getPoint(k, offset, value) != kResultOk)
            continue;
        mOrdered = mOrdered && offset >= previous;
        previous = offset;
        if (!window.Holds(offset))
            continue;
        if (mCount++ == 0)
            mFirst = k;
    }
}

Vst::ParamID PLUGIN_API HostBlockPiece::Queue::getParameterId()
{
    return mHost ? mHost->getParameterId() : Vst::kNoParamId;
}

tresult PLUGIN_API HostBlockPiece::Queue::getPoint(int32 index, int32& offset, Vst::ParamValue& value)
{
    if (index < 0 || index >= mCount || !mHost)
        return kResultFalse;
    if (mOrdered) {
        // The piece's index plus mFirst gives the host's index: with mFirst 5, index 2 reads host
        // point 7. This spares the search below on each call.
        if (mHost->getPoint(mFirst + index, offset, value) != kResultOk)
            return kResultFalse;
        offset -= mWindow.mStart;
        return kResultOk;
    }
    const int32 points = mHost->getPointCount();
    // Points out of order may lie apart, so this walks the queue and counts matches until it
    // reaches index. Starting at mFirst is enough, as Bind found no earlier match.
    for (int32 k = mFirst, found = 0; k < points; ++k) {
        if (mHost->getPoint(k, offset, value) != kResultOk || !mWindow.Holds(offset))
            continue;
        if (found++ == index) {
            offset -= mWindow.mStart;
            return kResultOk;
        }
    }
    return kResultFalse;
}

tresult PLUGIN_API HostBlockPiece::Queue::queryInterface(const Steinberg::TUID iid, void** obj)
{
    return Answer<Vst::IParamValueQueue>(iid, obj, this);
}

// ---------------------------------------------------------------------------
void HostBlockPiece::Changes::Bind(Vst::IParameterChanges* host, const Window& window) noexcept
{
    mHost = host;
    mWindow = window;
    mNext = 0;
}

int32 PLUGIN_API HostBlockPiece::Changes::getParameterCount()
{
    return mHost ? mHost->getParameterCount() : 0;
}

Vst::IParamValueQueue* PLUGIN_API HostBlockPiece::Changes::getParameterData(int32 index)
{
    Vst::IParamValueQueue* queue = mHost ? mHost->getParameterData(index) : nullptr;
    if (!queue)
        return nullptr;
    // Views are handed out in rotation, so a returned queue is rebound by the kQueueViews-th
    // successful call after it. A caller must not hold more than that many at once.
    Queue& view = mViews[mNext];
    mNext = (mNext + 1) % kQueueViews;
    view.Bind(queue, mWindow);
    return &view;
}

tresult PLUGIN_API HostBlockPiece::Changes::queryInterface(const Steinberg::TUID iid, void** obj)
{
    return Answer<Vst::IParameterChanges>(iid, obj, this);
}

// ---------------------------------------------------------------------------
void HostBlockPiece::CutBus(const Vst::AudioBusBuffers& host, int32_t start, Vst::AudioBusBuffers& bus,
                            float** channels) noexcept
{
    bus = host;
    if (!host.channelBuffers32)
        return;
    // The clamp keeps the loop within kMaxChannels pointers and turns a negative count into 0.
    bus.numChannels = std::clamp(host.numChannels, 0, kMaxChannels);
    for (int32 c = 0; c < bus.numChannels; ++c)
        channels[c] = host.channelBuffers32[c] ? host.channelBuffers32[c] + start : nullptr;
    bus.channelBuffers32 = channels;
}

const Vst::ProcessData& HostBlockPiece::Cut(const Vst::ProcessData& host, int32_t start, int32_t length) noexcept
{
    // With 512 samples cut into two pieces of 256, the first has only mFirst set, and the second
    // reaches 512 and has only mLast set. A piece covering the whole block has both.
    Window window;
    window.mStart = start;
    window.mEnd = start + length;
    window.mFirst = start == 0;
    window.mLast = start + length >= host.numSamples;

    // The full copy comes first, so fields not replaced below, such as processMode, keep the
    // host's values, and a null event list stays null.
    mData = host;
    mData.numSamples = length;
    // The slots read the first bus of each direction.
    mData.numOutputs = host.numOutputs > 0 && host.outputs ? 1 : 0;
    mData.outputs = nullptr;
    if (mData.numOutputs) {
        CutBus(host.outputs[0], start, mOutputBus, mOutputChannels);
        mData.outputs = &mOutputBus;
    }
    mData.numInputs = host.numInputs > 0 && host.inputs ? 1 : 0;
    mData.inputs = nullptr;
    if (mData.numInputs) {
        CutBus(host.inputs[0], start, mInputBus, mInputChannels);
        mData.inputs = &mInputBus;
    }
    if (host.inputEvents) {
        mEvents.Bind(host.inputEvents, window);
        mData.inputEvents = &mEvents;
    }
    if (host.inputParameterChanges) {
        mChanges.Bind(host.inputParameterChanges, window);
        mData.inputParameterChanges = &mChanges;
    }
    if (host.processContext) {
        mContext = *host.processContext;
        mContext.projectTimeSamples += start;
        mContext.continousTimeSamples += start;
        if (mContext.sampleRate > 0.0) {
            // With start 24000 at 48000 Hz, seconds is 0.5; at 120 BPM projectTimeMusic gains one
            // quarter note and systemTime 500000000 ns. The guard above prevents a division by
            // zero.
            const double seconds = start / mContext.sampleRate;
            // Without kTempoValid the tempo field has no meaning, so 120 stands in for it.
            const double tempo = (mContext.state & Vst::ProcessContext::kTempoValid) ? mContext.tempo : 120.0;
            mContext.projectTimeMusic += seconds * tempo / 60.0;
            mContext.systemTime += static_cast<Steinberg::int64>(seconds * 1e9);
        }
        mData.processContext = &mContext;
    }
    return mData;
}

} // namespace Norvane::WrapperLib
