/*
 * Feeds parameter automation to a processor by way of the VST3 interfaces. A test calls Clear,
 * takes a queue from Add for each parameter that changes, puts points into it and passes the
 * ParameterChanges object along with the process data, where the processor reads everything back
 * through the get methods. Clear only rewinds a counter; a queue loses its old points when Add
 * hands it out again.
 */
#pragma once
// Host parameter changes for tests that drive a processor through its VST3
// process data. Host objects live on the test's stack: no reference counting.
// Queues are preallocated so that filling them between blocks allocates nothing.
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <utility>
#include <vector>

// Implements the FUnknown methods for a class with a single interface as its base. Only that
// interface and FUnknown itself are answered; for others obj is set to null. The constant count of
// 1 means release never deletes, so the object must outlive every user of its pointer.
#define BRIDGE_TEST_FUNKNOWN(Interface)                                                                                \
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override                       \
    {                                                                                                                  \
        if (Steinberg::FUnknownPrivate::iidEqual(iid, Interface::iid) ||                                               \
            Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid)) {                                     \
            *obj = this;                                                                                               \
            return Steinberg::kResultOk;                                                                               \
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

namespace HostData {

namespace Vst = Steinberg::Vst;

// The points of one parameter within a block. They stay in the order they were added and are not
// sorted, so add them by rising sample offset, as VST3 expects.
class ParamQueue : public Vst::IParamValueQueue {
  public:
    // Room for 64 points; a 65th in the same block would allocate.
    ParamQueue() { mPoints.reserve(64); }
    void Reset(Vst::ParamID id)
    {
        mId = id;
        // Clearing keeps the reserved capacity, so refilling the queue needs no memory.
        mPoints.clear();
    }
    void Add(int32_t offset, double value) { mPoints.push_back({offset, value}); }

    Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return static_cast<Steinberg::int32>(mPoints.size()); }
    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& offset,
                                           Vst::ParamValue& value) override
    {
        // On a bad index the outputs are left untouched, so a caller has to check the result
        // before using them.
        if (index < 0 || static_cast<size_t>(index) >= mPoints.size())
            return Steinberg::kResultFalse;
        offset = mPoints[index].first;
        value = mPoints[index].second;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 offset, Vst::ParamValue value,
                                           Steinberg::int32& index) override
    {
        // Taken before the append, while the size still equals the position of the new point.
        index = static_cast<Steinberg::int32>(mPoints.size());
        Add(offset, value);
        return Steinberg::kResultOk;
    }
    BRIDGE_TEST_FUNKNOWN(Vst::IParamValueQueue)

  private:
    Vst::ParamID mId = 0;
    std::vector<std::pair<int32_t, double>> mPoints;
};

class ParameterChanges : public Vst::IParameterChanges {
  public:
    // The vector constructs each queue in place, so each one makes its own reservation here,
    // before any block runs.
    explicit ParameterChanges(size_t capacity = 2048) : mQueues(capacity) {}
    void Clear() { mCount = 0; }
    // There is no search by id: every call takes the next queue, so call it once per parameter and
    // add further points to the returned queue.
    ParamQueue& Add(Vst::ParamID id)
    {
        // The vector never grows, which keeps references to earlier queues valid; going over the
        // capacity makes at() throw.
        ParamQueue& queue = mQueues.at(mCount++);
        queue.Reset(id);
        return queue;
    }
    void Add(Vst::ParamID id, int32_t offset, double value) { Add(id).Add(offset, value); }

    Steinberg::int32 PLUGIN_API getParameterCount() override { return static_cast<Steinberg::int32>(mCount); }
    Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override
    {
        // Compared with mCount and not with the vector's size, so queues left over from an earlier
        // block stay hidden.
        return (index >= 0 && static_cast<size_t>(index) < mCount) ? &mQueues[index] : nullptr;
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData(const Vst::ParamID& id, Steinberg::int32& index) override
    {
        // Must be read before Add raises the count.
        index = static_cast<Steinberg::int32>(mCount);
        return &Add(id);
    }
    BRIDGE_TEST_FUNKNOWN(Vst::IParameterChanges)

  private:
    std::vector<ParamQueue> mQueues;
    // Queues below this index belong to the current block; the rest are spare.
    size_t mCount = 0;
};

} // namespace HostData
