/*
 * Plays the host in memory: a test adds queues and events, calls HostBlock::Prepare and hands the
 * returned ProcessData to the code under test. The container classes serve the SDK interfaces from
 * vectors, and HostBlock owns them and points its ProcessData at them once, in its constructor.
 * Input stays in place across Prepare calls, so the same block can be read several times, until
 * ClearInput empties it. Offsets, values and pitches are neither checked nor clamped here;
 * out-of-range input reaches the reader as given.
 */
#pragma once
// A VST3 host's side of one process call for tests and benchmarks: parameter
// changes with their sample offsets, events and a stereo output bus.
#include <Processor/IProcessor.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace BridgeTests {

namespace NP = Norvane::Processor;
namespace Vst = Steinberg::Vst;
using Steinberg::kResultFalse;
using Steinberg::kResultOk;
using Steinberg::tresult;

// Host objects live on the test's stack: no reference counting.
#define BRIDGE_TEST_FUNKNOWN(Interface)                                                                                \
    tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override                                  \
    {                                                                                                                  \
        if (Steinberg::FUnknownPrivate::iidEqual(iid, Interface::iid) ||                                               \
            Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid)) {                                     \
            *obj = this;                                                                                               \
            return kResultOk;                                                                                          \
        }                                                                                                              \
        *obj = nullptr;                                                                                                \
        return Steinberg::kNoInterface;                                                                                \
    }                                                                                                                  \
    Steinberg::uint32 PLUGIN_API addRef() override                                                                     \
    {                                                                                                                  \
        return 1;                                                                                                      \
    }                                                                                                                  \
    Steinberg::uint32 PLUGIN_API release() override                                                                    \
    {                                                                                                                  \
        return 1;                                                                                                      \
    }

// Holds the points of one parameter in the order they were added. It neither sorts by offset nor
// merges equal offsets, so a test can also present points out of order.
class ParamQueue : public Vst::IParamValueQueue {
  public:
    // Runs for each queue that ParameterChanges creates, so each has its own room for 64 points; a
    // 65th makes that queue allocate.
    ParamQueue() { mPoints.reserve(64); }
    // clear() keeps the capacity, so a queue taken again for another id needs no new memory.
    void Reset(Vst::ParamID id)
    {
        mId = id;
        mPoints.clear();
    }
    void Add(int32_t offset, double value) { mPoints.push_back({offset, value}); }

    Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return static_cast<Steinberg::int32>(mPoints.size()); }
    tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& offset, Vst::ParamValue& value) override
    {
        // Checked before anything is written, so a failed call leaves offset and value as they
        // were.
        if (index < 0 || static_cast<size_t>(index) >= mPoints.size())
            return kResultFalse;
        offset = mPoints[index].first;
        value = mPoints[index].second;
        return kResultOk;
    }
    tresult PLUGIN_API addPoint(Steinberg::int32 offset, Vst::ParamValue value, Steinberg::int32& index) override
    {
        // Read before Add, while the size is still the position the new point will get: with two
        // points stored, index becomes 2.
        index = static_cast<Steinberg::int32>(mPoints.size());
        Add(offset, value);
        return kResultOk;
    }
    BRIDGE_TEST_FUNKNOWN(Vst::IParamValueQueue)

  private:
    Vst::ParamID mId = 0;
    std::vector<std::pair<int32_t, double>> mPoints;
};

// Queues are preallocated so that filling them between blocks allocates nothing.
class ParameterChanges : public Vst::IParameterChanges {
  public:
    explicit ParameterChanges(size_t capacity = 2048) : mQueues(capacity) {}
    // Only the count goes back to zero. The queues keep their old points until Add(id) takes them
    // again and resets them.
    void Clear() { mCount = 0; }
    // Takes the next unused queue even when id already has one, so adding an id twice gives two
    // queues. The returned reference stays valid while further queues are added, because mQueues
    // is not resized after construction.
    ParamQueue& Add(Vst::ParamID id)
    {
        // at() throws std::out_of_range once the capacity is used up, rather than growing and
        // moving the queues.
        ParamQueue& queue = mQueues.at(mCount++);
        queue.Reset(id);
        return queue;
    }
    // Each call takes a whole queue for a single point. To give one parameter several points, keep
    // the reference from Add(id) and add to that.
    void Add(Vst::ParamID id, int32_t offset, double value) { Add(id).Add(offset, value); }

    Steinberg::int32 PLUGIN_API getParameterCount() override { return static_cast<Steinberg::int32>(mCount); }
    Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override
    {
        // Compared with mCount and not with the vector's size, since queues beyond mCount exist
        // but may hold points of an earlier block.
        return (index >= 0 && static_cast<size_t>(index) < mCount) ? &mQueues[index] : nullptr;
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData(const Vst::ParamID& id, Steinberg::int32& index) override
    {
        // Must come before Add, which increments mCount: the first queue gets index 0.
        index = static_cast<Steinberg::int32>(mCount);
        return &Add(id);
    }
    BRIDGE_TEST_FUNKNOWN(Vst::IParameterChanges)

  private:
    std::vector<ParamQueue> mQueues;
    size_t mCount = 0;
};

class EventList : public Vst::IEventList {
  public:
    EventList() { mEvents.reserve(4096); }
    void Clear() { mEvents.clear(); }
    void Add(const Vst::Event& e) { mEvents.push_back(e); }

    // channel counts from 0, so 2 means the third MIDI channel. Pitch and velocity are stored
    // unchanged, which lets a test pass pitch 130 or velocity 1.7 to see what the reader makes of
    // it.
    static Vst::Event NoteOn(int16_t pitch, float velocity, int32_t offset = 0, int16_t channel = 0)
    {
        Vst::Event e{};
        e.type = Vst::Event::kNoteOnEvent;
        e.sampleOffset = offset;
        e.noteOn.channel = channel;
        e.noteOn.pitch = pitch;
        e.noteOn.velocity = velocity;
        // The SDK's value for a note without an id; a reader has to pair note-on and note-off by
        // channel and pitch.
        e.noteOn.noteId = -1;
        return e;
    }
    static Vst::Event NoteOff(int16_t pitch, float velocity = 0.0f, int32_t offset = 0, int16_t channel = 0)
    {
        Vst::Event e{};
        e.type = Vst::Event::kNoteOffEvent;
        e.sampleOffset = offset;
        e.noteOff.channel = channel;
        e.noteOff.pitch = pitch;
        e.noteOff.velocity = velocity;
        e.noteOff.noteId = -1;
        return e;
    }
    static Vst::Event PolyPressure(int16_t pitch, float pressure, int32_t offset = 0, int16_t channel = 0)
    {
        Vst::Event e{};
        e.type = Vst::Event::kPolyPressureEvent;
        e.sampleOffset = offset;
        e.polyPressure.channel = channel;
        e.polyPressure.pitch = pitch;
        e.polyPressure.pressure = pressure;
        e.polyPressure.noteId = -1;
        return e;
    }
    // bytes must outlive the block.
    static Vst::Event Data(const uint8_t* bytes, uint32_t size, int32_t offset = 0,
                           uint32_t type = Vst::DataEvent::kMidiSysEx)
    {
        Vst::Event e{};
        e.type = Vst::Event::kDataEvent;
        e.sampleOffset = offset;
        e.data.bytes = bytes;
        e.data.size = size;
        e.data.type = type;
        return e;
    }

    Steinberg::int32 PLUGIN_API getEventCount() override { return static_cast<Steinberg::int32>(mEvents.size()); }
    tresult PLUGIN_API getEvent(Steinberg::int32 index, Vst::Event& e) override
    {
        if (index < 0 || static_cast<size_t>(index) >= mEvents.size())
            return kResultFalse;
        // Copies the event, but a data event's bytes pointer still refers to the buffer of whoever
        // built it.
        e = mEvents[index];
        return kResultOk;
    }
    tresult PLUGIN_API addEvent(Vst::Event& e) override
    {
        Add(e);
        return kResultOk;
    }
    BRIDGE_TEST_FUNKNOWN(Vst::IEventList)

  private:
    std::vector<Vst::Event> mEvents;
};

// One host block: a stereo output bus, the parameter changes, the events
// and the transport.
struct HostBlock {
    // Host blocks may be longer than an engine record.
    static constexpr int32_t kMaxFrames = 4 * NP::kMaxBlockFrames;

    // Each channel has 1024 zero samples beyond kMaxFrames, which Prepare does not mark. mData and
    // mBus point at members of this object, so a copied HostBlock would still refer to the
    // original's buffers and input.
    HostBlock() : mOut(2, std::vector<float>(kMaxFrames + 1024, 0.0f))
    {
        mChannels[0] = mOut[0].data();
        mChannels[1] = mOut[1].data();
        mBus.numChannels = 2;
        mBus.channelBuffers32 = mChannels;
        mData.numOutputs = 1;
        mData.outputs = &mBus;
        mData.inputParameterChanges = &mChanges;
        mData.inputEvents = &mEvents;
        mData.processMode = Vst::kRealtime;
        // At 44100 Hz and 120 beats per minute a quarter note lasts 22050 frames. Only the tempo
        // is flagged as valid, so a test that needs a running transport sets kPlaying itself.
        mContext.sampleRate = 44100.0;
        mContext.tempo = 120.0;
        mContext.state = Vst::ProcessContext::kTempoValid;
    }

    // Sets the length and transport for the next call and returns the one shared mData, so a later
    // Prepare changes what an earlier reference shows. Events and parameter changes are left
    // alone.
    Vst::ProcessData& Prepare(int32_t frames, bool withContext = true)
    {
        mData.numSamples = frames;
        mData.processContext = withContext ? &mContext : nullptr;
        // The mark covers at least kMaxBlockFrames even when frames is smaller, so writes past the
        // end of a short block show up too, and at most kMaxFrames.
        if (mMarkOutputs)
            for (auto& channel : mOut)
                std::fill(channel.begin(),
                          channel.begin() + std::clamp<int32_t>(frames, NP::kMaxBlockFrames, kMaxFrames), -999.0f);
        return mData;
    }
    // Call this between blocks; otherwise the next block delivers the old input again along with
    // the new.
    void ClearInput()
    {
        mChanges.Clear();
        mEvents.Clear();
    }

    bool mMarkOutputs = true; // fill the outputs with -999 before each block
    std::vector<std::vector<float>> mOut;
    // Raw pointers into mOut, taken in the constructor: resizing a channel later would leave them
    // dangling.
    float* mChannels[2] = {};
    Vst::AudioBusBuffers mBus;
    ParameterChanges mChanges;
    EventList mEvents;
    Vst::ProcessContext mContext{};
    Vst::ProcessData mData;
};

} // namespace BridgeTests
