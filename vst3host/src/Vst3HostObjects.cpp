/*
 * Holds the host's side of a process call: parameter changes, events and audio buses, in storage
 * set up ahead so that filling a block need not allocate, except where a parameter list is allowed
 * to grow. Parameter changes go into one queue per parameter, sorted by sample offset; events go
 * into a fixed list, with a separate byte store for their data. HostProcessData must be prepared
 * from a component first; after that its channel pointers are set for each block. Whatever finds
 * no room is counted as dropped.
 */
#include "Vst3HostObjects.h"

#include "KeepReleases.h"

#include <algorithm>
#include <cstring>

namespace Norvane::Vst3Host {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Answers for the base interface and the one given. No reference is added to the object handed
// out.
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
ParamValueQueue::ParamValueQueue(int32 maxPoints) : mPoints(static_cast<size_t>(std::max<int32>(maxPoints, 1))) {}

tresult PLUGIN_API ParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
    if (index < 0 || index >= mCount)
        return kResultFalse;
    sampleOffset = mPoints[static_cast<size_t>(index)].mOffset;
    value = mPoints[static_cast<size_t>(index)].mValue;
    return kResultOk;
}

// Keeps the points sorted by offset, with one point per offset. With offsets 0, 64, 128, adding 32
// moves the last two up and returns index 1; adding 64 only replaces the value at index 1.
tresult PLUGIN_API ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
    int32 at = mCount;
    while (at > 0 && mPoints[static_cast<size_t>(at - 1)].mOffset > sampleOffset)
        --at;
    if (at > 0 && mPoints[static_cast<size_t>(at - 1)].mOffset == sampleOffset) {
        mPoints[static_cast<size_t>(at - 1)].mValue = value;
        index = at - 1;
        return kResultOk;
    }
    // Checked after the replacement above, so a full queue still takes a new value for an offset
    // it already has.
    if (mCount >= static_cast<int32>(mPoints.size()))
        return kResultFalse;
    // Runs from the back so that no point is overwritten before it has been moved.
    for (int32 i = mCount; i > at; --i)
        mPoints[static_cast<size_t>(i)] = mPoints[static_cast<size_t>(i - 1)];
    mPoints[static_cast<size_t>(at)] = {sampleOffset, value};
    ++mCount;
    index = at;
    return kResultOk;
}

// For 64 frames the offsets end up in 0 to 63; for no frames all become 0. The order is kept, but
// points past the end may come to share the last offset.
void ParamValueQueue::ClampOffsets(int32 frames)
{
    const int32 last = std::max<int32>(frames - 1, 0);
    for (int32 i = 0; i < mCount; ++i)
        mPoints[static_cast<size_t>(i)].mOffset = std::clamp(mPoints[static_cast<size_t>(i)].mOffset, 0, last);
}

tresult PLUGIN_API ParamValueQueue::queryInterface(const TUID iid, void** obj)
{
    return QueryOwn<IParamValueQueue>(this, iid, obj);
}

// ---------------------------------------------------------------------------
ParameterChanges::ParameterChanges(int32 maxParameters, int32 pointsPerQueue, Room room)
    : mPointsPerQueue(std::max<int32>(pointsPerQueue, 1)), mRoom(room)
{
    setMaxParameters(maxParameters);
}

// Makes the queues ahead, so adding up to count parameters creates none. Shrinking destroys the
// surplus queues, and pointers handed out to them become invalid.
void ParameterChanges::setMaxParameters(int32 count)
{
    count = std::max<int32>(count, 0);
    mQueues.resize(static_cast<size_t>(count));
    for (auto& queue : mQueues)
        if (!queue)
            queue = std::make_unique<ParamValueQueue>(mPointsPerQueue);
    mUsed = std::min(mUsed, count);
}

// Counts a change as dropped both when there is no queue for the parameter and when its queue is
// full.
bool ParameterChanges::Add(ParamID id, int32 sampleOffset, ParamValue value)
{
    int32 index = 0;
    IParamValueQueue* queue = addParameterData(id, index);
    int32 point = 0;
    if (queue && queue->addPoint(sampleOffset, value, point) == kResultOk)
        return true;
    ++mDropped;
    return false;
}

void ParameterChanges::ClampOffsets(int32 frames)
{
    for (int32 i = 0; i < mUsed; ++i)
        mQueues[static_cast<size_t>(i)]->ClampOffsets(frames);
}

IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index)
{
    if (index < 0 || index >= mUsed)
        return nullptr;
    return mQueues[static_cast<size_t>(index)].get();
}

// Returns the queue already in use for the id, so a parameter never gets two, or else takes the
// next unused one. The queues are held by pointer, so those handed out earlier stay valid when the
// list grows.
IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const ParamID& id, int32& index)
{
    for (int32 i = 0; i < mUsed; ++i)
        if (mQueues[static_cast<size_t>(i)]->getParameterId() == id) {
            index = i;
            return mQueues[static_cast<size_t>(i)].get();
        }
    if (mUsed >= static_cast<int32>(mQueues.size())) {
        // With fixed room nothing is allocated: the caller gets null and index stays as it was.
        if (mRoom == Room::kFixed)
            return nullptr;
        mQueues.push_back(std::make_unique<ParamValueQueue>(mPointsPerQueue));
    }
    index = mUsed;
    ParamValueQueue* queue = mQueues[static_cast<size_t>(mUsed++)].get();
    queue->setParamID(id);
    return queue;
}

tresult PLUGIN_API ParameterChanges::queryInterface(const TUID iid, void** obj)
{
    return QueryOwn<IParameterChanges>(this, iid, obj);
}

// ---------------------------------------------------------------------------
EventList::EventList(int32 maxEvents, size_t dataBytes)
    : mEvents(static_cast<size_t>(std::max<int32>(maxEvents, 0))), mData(dataBytes)
{
}

// Copies the bytes into a store that is not resized here, so the returned pointer stays valid
// while later blocks are added. Empty input is refused and counted just like input that does not
// fit.
const uint8* EventList::StoreBytes(const void* bytes, size_t size)
{
    // mDataUsed never exceeds the store's size, so the subtraction cannot wrap; adding size to
    // mDataUsed instead could overflow.
    if (!bytes || size == 0 || size > mData.size() - mDataUsed) {
        ++mDropped;
        return nullptr;
    }
    uint8* at = mData.data() + mDataUsed;
    std::memcpy(at, bytes, size);
    mDataUsed += size;
    return at;
}

void EventList::ClampOffsets(int32 frames)
{
    const int32 last = std::max<int32>(frames - 1, 0);
    for (int32 i = 0; i < mCount; ++i)
        mEvents[static_cast<size_t>(i)].sampleOffset =
            std::clamp(mEvents[static_cast<size_t>(i)].sampleOffset, 0, last);
}

tresult PLUGIN_API EventList::getEvent(int32 index, Event& e)
{
    if (index < 0 || index >= mCount)
        return kResultFalse;
    e = mEvents[static_cast<size_t>(index)];
    return kResultOk;
}

namespace {

// A host event as a note event: note-ons (velocity above 0), note-offs, and
// the same carried as MIDI bytes.
NoteEvent NoteOf(const Event& e)
{
    // A note-on with velocity 0 counts as a release, as in MIDI. Channel and pitch make one key:
    // channel 2, pitch 60 gives 2 · 128 + 60 = 316, so equal pitches on different channels stay
    // apart.
    if (e.type == Event::kNoteOnEvent)
        return {e.noteOn.velocity > 0.0f ? NoteEvent::kOn : NoteEvent::kOff,
                e.noteOn.channel * 128 + (e.noteOn.pitch & 0x7F)};
    if (e.type == Event::kNoteOffEvent)
        return {NoteEvent::kOff, e.noteOff.channel * 128 + (e.noteOff.pitch & 0x7F)};
    // Shorter data has no three bytes to read and gives the default event.
    if (e.type == Event::kDataEvent && e.data.bytes && e.data.size >= 3)
        return MidiNoteEvent(e.data.bytes[0], e.data.bytes[1], e.data.bytes[2]);
    return {};
}

} // namespace

tresult PLUGIN_API EventList::addEvent(Event& e)
{
    // A full list keeps every release: a note-off takes a note-on's place
    // (which counts as dropped).
    const bool full = mCount >= static_cast<int32>(mEvents.size());
    // Whether the list was full is read before this call, because the call may fill the last
    // place: the fourth event in a list of four is stored and nothing counts as dropped.
    const bool kept = AppendKeepingReleases(mEvents.data(), mCount, static_cast<int32>(mEvents.size()), e, NoteOf);
    if (full)
        ++mDropped;
    return kept ? kResultOk : kResultFalse;
}

tresult PLUGIN_API EventList::queryInterface(const TUID iid, void** obj)
{
    return QueryOwn<IEventList>(this, iid, obj);
}

// ---------------------------------------------------------------------------
HostProcessData::HostProcessData()
{
    processMode = kRealtime;
    symbolicSampleSize = kSample32;
}

HostProcessData::~HostProcessData()
{
    Unprepare();
}

// Points every channel at a shared buffer, silence for inputs and scratch for outputs, until the
// Assign methods replace it. The buses keep the addresses of the inner pointer arrays, so these
// must not be resized afterwards.
void HostProcessData::MakeBuses(IComponent& component, BusDirection direction, std::vector<AudioBusBuffers>& buses,
                                std::vector<std::vector<Sample32*>>& pointers)
{
    const int32 count = std::max<int32>(component.getBusCount(kAudio, direction), 0);
    buses.assign(static_cast<size_t>(count), AudioBusBuffers());
    pointers.assign(static_cast<size_t>(count), {});
    for (int32 i = 0; i < count; ++i) {
        BusInfo info{};
        AudioBusBuffers& bus = buses[static_cast<size_t>(i)];
        bus.silenceFlags = 0;
        bus.numChannels = 0;
        bus.channelBuffers32 = nullptr;
        // A bus whose information cannot be read gets no channel.
        if (component.getBusInfo(kAudio, direction, i, info) != kResultOk || info.channelCount <= 0)
            continue;
        auto& channels = pointers[static_cast<size_t>(i)];
        channels.assign(static_cast<size_t>(info.channelCount),
                        direction == kInput ? mSilence.data() : mScratch.data());
        bus.numChannels = info.channelCount;
        bus.channelBuffers32 = channels.data();
    }
}

// The result tells whether the component has any audio bus. Without one it is false, but the data
// still counts as prepared and the Assign methods work.
bool HostProcessData::Prepare(IComponent& component, int32 maxFrames)
{
    Unprepare();
    mMaxFrames = std::max<int32>(maxFrames, 0);
    // Both buffers must exist before MakeBuses, which takes their addresses. They hold at least
    // one sample, so the addresses are not null even for a maximum of 0 frames.
    mSilence.assign(static_cast<size_t>(std::max<int32>(mMaxFrames, 1)), 0.0f);
    mScratch.assign(static_cast<size_t>(std::max<int32>(mMaxFrames, 1)), 0.0f);
    MakeBuses(component, kInput, mInputBuses, mInputPointers);
    MakeBuses(component, kOutput, mOutputBuses, mOutputPointers);
    numInputs = static_cast<int32>(mInputBuses.size());
    numOutputs = static_cast<int32>(mOutputBuses.size());
    inputs = mInputBuses.empty() ? nullptr : mInputBuses.data();
    outputs = mOutputBuses.empty() ? nullptr : mOutputBuses.data();
    symbolicSampleSize = kSample32;
    numSamples = 0;
    mPrepared = true;
    return numInputs + numOutputs > 0;
}

// The public pointers are cleared together with the vectors they point into. Clearing alone would
// keep the memory, so each vector is shrunk as well.
void HostProcessData::Unprepare()
{
    numInputs = numOutputs = 0;
    inputs = outputs = nullptr;
    numSamples = 0;
    mInputBuses.clear();
    mOutputBuses.clear();
    mInputPointers.clear();
    mOutputPointers.clear();
    mSilence.clear();
    mScratch.clear();
    mInputBuses.shrink_to_fit();
    mOutputBuses.shrink_to_fit();
    mInputPointers.shrink_to_fit();
    mOutputPointers.shrink_to_fit();
    mSilence.shrink_to_fit();
    mScratch.shrink_to_fit();
    mMaxFrames = 0;
    mPrepared = false;
}

// Channels are numbered across all buses: with a stereo and a mono bus, channel 2 is the mono one,
// and given only two channels it gets silence. Writing into the pointer arrays is enough, since
// the buses already refer to them. More frames than prepared are refused, as the shared buffers
// would be too short.
bool HostProcessData::AssignInputs(const float* const* channels, int32 channelCount, int32 frames)
{
    if (!mPrepared || frames < 0 || frames > mMaxFrames)
        return false;
    int32 next = 0;
    bool usesSilence = false;
    for (auto& pointers : mInputPointers)
        for (auto& channel : pointers) {
            // The bus structure has no const channel pointers, so the cast is needed to pass the
            // caller's input on without a copy.
            if (channels && next < channelCount && channels[next])
                channel = const_cast<float*>(channels[next]);
            else {
                channel = mSilence.data();
                usesSilence = true;
            }
            ++next;
        }
    // A plug-in may work in place on its inputs: the silence is made again.
    if (usesSilence)
        std::memset(mSilence.data(), 0, sizeof(float) * static_cast<size_t>(frames));
    numSamples = frames;
    return true;
}

bool HostProcessData::AssignOutputs(float* const* channels, int32 channelCount, int32 frames)
{
    if (!mPrepared || frames < 0 || frames > mMaxFrames)
        return false;
    int32 next = 0;
    for (auto& pointers : mOutputPointers)
        for (auto& channel : pointers) {
            // All outputs without a channel of their own share one scratch buffer, so the plug-in
            // has somewhere to write and the result is ignored.
            channel = (channels && next < channelCount && channels[next]) ? channels[next] : mScratch.data();
            ++next;
        }
    // Both Assign methods set the block length and the later call wins, so both need the same
    // frame count.
    numSamples = frames;
    return true;
}

} // namespace Norvane::Vst3Host
