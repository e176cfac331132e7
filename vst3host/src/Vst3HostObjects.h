#pragma once
// The block objects a VST3 host hands to a plug-in's processor: parameter
// changes with their value queues, an event list and the process data with
// its bus buffers. Their room is made at set-up time; filling and clearing
// them on the audio thread never allocates. What does not fit is refused and
// counted, and the caller decides whether to log it.
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Norvane::Vst3Host {

// Objects that live inside their owner: reference counting does not free them.
#define NV_VST3HOST_UNOWNED_REFCOUNT                                                                                   \
    Steinberg::uint32 PLUGIN_API addRef() override                                                                     \
    {                                                                                                                  \
        return 1;                                                                                                      \
    }                                                                                                                  \
    Steinberg::uint32 PLUGIN_API release() override                                                                    \
    {                                                                                                                  \
        return 1;                                                                                                      \
    }

// The points of one parameter in one block, kept in sample order; a second
// point at the same offset replaces the first's value. A full queue refuses.
class ParamValueQueue : public Steinberg::Vst::IParamValueQueue {
  public:
    explicit ParamValueQueue(Steinberg::int32 maxPoints);
    virtual ~ParamValueQueue() = default;

    // Gives the queue to a parameter, without points.
    void setParamID(Steinberg::Vst::ParamID id)
    {
        mId = id;
        mCount = 0;
    }
    void clear() { mCount = 0; }
    Steinberg::int32 GetCapacity() const { return static_cast<Steinberg::int32>(mPoints.size()); }
    // Keeps every point inside a block of the given length.
    void ClampOffsets(Steinberg::int32 frames);

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return mCount; }
    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                           Steinberg::Vst::ParamValue& value) override;
    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                           Steinberg::int32& index) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    NV_VST3HOST_UNOWNED_REFCOUNT

  private:
    struct Point {
        Steinberg::int32 mOffset = 0;
        Steinberg::Vst::ParamValue mValue = 0.0;
    };
    Steinberg::Vst::ParamID mId = Steinberg::Vst::kNoParamId;
    Steinberg::int32 mCount = 0;
    std::vector<Point> mPoints;
};

// One value queue per parameter changed in the block. addParameterData gives
// the queue already used for that id since the last clear, else the next free
// one; when all are in use a growable object appends a queue (which
// allocates: size it with setMaxParameters), a fixed one refuses.
class ParameterChanges : public Steinberg::Vst::IParameterChanges {
  public:
    static constexpr Steinberg::int32 kDefaultPoints = 5;
    enum class Room { kGrowable, kFixed };

    explicit ParameterChanges(Steinberg::int32 maxParameters = 0, Steinberg::int32 pointsPerQueue = kDefaultPoints,
                              Room room = Room::kGrowable);
    virtual ~ParameterChanges() = default;

    // Exactly count queues, each with room for the points per queue; surplus
    // queues are released and the used count is cut to count. Set-up time.
    void setMaxParameters(Steinberg::int32 count);
    // Frees the queues for reuse; frees no memory.
    void clearQueue() { mUsed = 0; }
    void Clear() { mUsed = 0; }
    // Adds one point, taking the parameter's queue; false (and counted) when
    // the queue or the object has no room.
    bool Add(Steinberg::Vst::ParamID id, Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value);
    // Keeps every point inside a block of the given length.
    void ClampOffsets(Steinberg::int32 frames);
    Steinberg::int32 GetQueueCount() const { return static_cast<Steinberg::int32>(mQueues.size()); }
    uint32_t GetDropped() const { return mDropped; }

    Steinberg::int32 PLUGIN_API getParameterCount() override { return mUsed; }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    NV_VST3HOST_UNOWNED_REFCOUNT

  private:
    // Queues are held by pointer so those handed out stay valid when one is appended.
    std::vector<std::unique_ptr<ParamValueQueue>> mQueues;
    Steinberg::int32 mUsed = 0;
    Steinberg::int32 mPointsPerQueue = kDefaultPoints;
    Room mRoom = Room::kGrowable;
    uint32_t mDropped = 0;
};

// The events of one block, with a fixed capacity: addEvent refuses when full.
// Optional room for the bytes of data events, which the list then owns.
class EventList : public Steinberg::Vst::IEventList {
  public:
    static constexpr Steinberg::int32 kDefaultEvents = 50;
    explicit EventList(Steinberg::int32 maxEvents = kDefaultEvents, size_t dataBytes = 0);
    virtual ~EventList() = default;

    void clear()
    {
        mCount = 0;
        mDataUsed = 0;
    }
    void Clear() { clear(); }
    Steinberg::int32 GetCapacity() const { return static_cast<Steinberg::int32>(mEvents.size()); }
    // Copies the bytes into the list's own room; null (and counted) when they do not fit.
    const Steinberg::uint8* StoreBytes(const void* bytes, size_t size);
    // Keeps every offset inside a block of the given length.
    void ClampOffsets(Steinberg::int32 frames);
    uint32_t GetDropped() const { return mDropped; }

    Steinberg::int32 PLUGIN_API getEventCount() override { return mCount; }
    Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override;
    Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& e) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    NV_VST3HOST_UNOWNED_REFCOUNT

  private:
    std::vector<Steinberg::Vst::Event> mEvents;
    Steinberg::int32 mCount = 0;
    std::vector<Steinberg::uint8> mData;
    size_t mDataUsed = 0;
    uint32_t mDropped = 0;
};

// Process data with the bus-buffer arrays of a component's audio buses.
// Prepare (set-up time) makes one AudioBusBuffers per bus with its channel
// pointer array, plus a silent input and a scratch output buffer of the block
// length; the assignment (audio thread) points the buses' channels at the
// host's buffers in bus order, and every channel the host does not provide
// at those buffers, so a plug-in never reads or writes past the host's
// channel array.
class HostProcessData : public Steinberg::Vst::ProcessData {
  public:
    HostProcessData();
    ~HostProcessData();
    HostProcessData(const HostProcessData&) = delete;
    HostProcessData& operator=(const HostProcessData&) = delete;

    // False when the component has no audio bus at all (the arrays are still
    // made, empty). 32-bit samples only.
    bool Prepare(Steinberg::Vst::IComponent& component, Steinberg::int32 maxFrames);
    void Unprepare();
    bool IsPrepared() const { return mPrepared; }
    Steinberg::int32 GetMaxFrames() const { return mMaxFrames; }

    // Sets numSamples; false (nothing assigned) when frames exceeds the
    // prepared block length or is negative.
    bool AssignInputs(const float* const* channels, Steinberg::int32 channelCount, Steinberg::int32 frames);
    bool AssignOutputs(float* const* channels, Steinberg::int32 channelCount, Steinberg::int32 frames);

    const float* GetSilence() const { return mSilence.data(); }
    const float* GetScratch() const { return mScratch.data(); }

  private:
    void MakeBuses(Steinberg::Vst::IComponent& component, Steinberg::Vst::BusDirection direction,
                   std::vector<Steinberg::Vst::AudioBusBuffers>& buses,
                   std::vector<std::vector<Steinberg::Vst::Sample32*>>& pointers);

    std::vector<Steinberg::Vst::AudioBusBuffers> mInputBuses, mOutputBuses;
    std::vector<std::vector<Steinberg::Vst::Sample32*>> mInputPointers, mOutputPointers;
    std::vector<float> mSilence, mScratch;
    Steinberg::int32 mMaxFrames = 0;
    bool mPrepared = false;
};

} // namespace Norvane::Vst3Host
