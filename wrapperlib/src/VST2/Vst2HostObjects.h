#pragma once
// The VST3 host-side objects that the VST2 adapter hands to the plug-in's
// processor and controller: the host application, the component handler, the
// parameter changes and the event list of one block. The packaged SDK subset
// has the interfaces but not these classes. The block objects have fixed room,
// allocated once, so filling them on the audio thread never allocates; what
// does not fit is dropped and counted.
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Norvane::WrapperLib {

// Objects that live inside their owner: reference counting does not free them.
#define NV_VST2_UNOWNED_REFCOUNT                                                                                       \
    Steinberg::uint32 PLUGIN_API addRef() override                                                                     \
    {                                                                                                                  \
        return 1;                                                                                                      \
    }                                                                                                                  \
    Steinberg::uint32 PLUGIN_API release() override                                                                    \
    {                                                                                                                  \
        return 1;                                                                                                      \
    }

// The host application of a VST2 host: the name is the VST2 host's product
// text; messages and attribute lists are the SDK's host classes.
class Vst2HostApplication : public Steinberg::Vst::HostApplication {
  public:
    void SetName(const std::string& name) { mName = name; }
    const std::string& GetName() const { return mName; }
    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;

  private:
    std::string mName;
};

// Forwards the controller's edits and restart requests to the adapter.
class Vst2ComponentHandler : public Steinberg::Vst::IComponentHandler {
  public:
    struct Callbacks {
        std::function<void(Steinberg::Vst::ParamID)> mBeginEdit;
        std::function<void(Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue)> mPerformEdit;
        std::function<void(Steinberg::Vst::ParamID)> mEndEdit;
        std::function<void(Steinberg::int32)> mRestart;
    };
    explicit Vst2ComponentHandler(Callbacks callbacks) : mCallbacks(std::move(callbacks)) {}
    virtual ~Vst2ComponentHandler() = default;

    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id,
                                              Steinberg::Vst::ParamValue valueNormalized) override;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    NV_VST2_UNOWNED_REFCOUNT

  private:
    Callbacks mCallbacks;
};

// The points of one parameter in one block, kept in sample order; a second
// point at the same offset replaces the first.
class Vst2ParamValueQueue : public Steinberg::Vst::IParamValueQueue {
  public:
    static constexpr Steinberg::int32 kMaxPoints = 64;
    virtual ~Vst2ParamValueQueue() = default;

    void Reset(Steinberg::Vst::ParamID id)
    {
        mId = id;
        mCount = 0;
    }
    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return mCount; }
    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                           Steinberg::Vst::ParamValue& value) override;
    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                           Steinberg::int32& index) override;
    void ClampOffsets(Steinberg::int32 frames);

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    NV_VST2_UNOWNED_REFCOUNT

  private:
    struct Point {
        Steinberg::int32 mOffset = 0;
        Steinberg::Vst::ParamValue mValue = 0.0;
    };
    Steinberg::Vst::ParamID mId = Steinberg::Vst::kNoParamId;
    Steinberg::int32 mCount = 0;
    std::array<Point, kMaxPoints> mPoints;
};

class Vst2ParameterChanges : public Steinberg::Vst::IParameterChanges {
  public:
    static constexpr Steinberg::int32 kMaxQueues = 256;
    Vst2ParameterChanges() : mQueues(kMaxQueues) {}
    virtual ~Vst2ParameterChanges() = default;

    void Clear() { mUsed = 0; }
    // Adds one point, creating the parameter's queue; false when there is no room.
    bool Add(Steinberg::Vst::ParamID id, Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value);
    uint32_t GetDropped() const { return mDropped; }
    // Keeps every point inside a block of the given length.
    void ClampOffsets(Steinberg::int32 frames);

    Steinberg::int32 PLUGIN_API getParameterCount() override { return mUsed; }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    NV_VST2_UNOWNED_REFCOUNT

  private:
    std::vector<Vst2ParamValueQueue> mQueues;
    Steinberg::int32 mUsed = 0;
    uint32_t mDropped = 0;
};

class Vst2EventList : public Steinberg::Vst::IEventList {
  public:
    static constexpr Steinberg::int32 kMaxEvents = 2048;
    // Room for the bytes of data events (system exclusive, program changes).
    static constexpr size_t kDataBytes = 64 * 1024;
    Vst2EventList() : mEvents(kMaxEvents), mData(kDataBytes) {}
    virtual ~Vst2EventList() = default;

    void Clear()
    {
        mCount = 0;
        mDataUsed = 0;
    }
    // Copies the bytes into the list's own room; null when they do not fit.
    const Steinberg::uint8* StoreBytes(const void* bytes, size_t size);
    // Keeps every offset inside a block of the given length.
    void ClampOffsets(Steinberg::int32 frames);
    uint32_t GetDropped() const { return mDropped; }

    Steinberg::int32 PLUGIN_API getEventCount() override { return mCount; }
    Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override;
    Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& e) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    NV_VST2_UNOWNED_REFCOUNT

  private:
    std::vector<Steinberg::Vst::Event> mEvents;
    Steinberg::int32 mCount = 0;
    std::vector<Steinberg::uint8> mData;
    size_t mDataUsed = 0;
    uint32_t mDropped = 0;
};

} // namespace Norvane::WrapperLib
