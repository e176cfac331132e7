// The mapping as the audio path sees it: an immutable copy published by the
// message thread after each change. A reader counts itself in while it holds a
// copy; replaced copies are freed once no reader is counted in.
#include "Params/ParamMappingMgr.h"

#include <algorithm>

namespace Norvane::WrapperLib {

namespace {

// Appends only while the vector has spare capacity, so push_back can't reallocate on the audio
// path. The caller reserves the room beforehand; a vector without capacity takes nothing and gives
// false.
template <typename T> bool PushWithinRoom(std::vector<T>& list, const T& entry)
{
    if (list.size() >= list.capacity())
        return false;
    list.push_back(entry);
    return true;
}

} // namespace

// Scopes nest by a counter: with one operation opened inside another, the inner end brings the
// depth from 2 to 1 and publishes nothing, the outer end reaches 0 and publishes once, with the
// final state.
ParamMappingMgr::PublishScope::~PublishScope()
{
    if (--mOwner.mPublishDepth == 0)
        mOwner.PublishAudioMapping();
}

// Builds a complete new copy from the message thread's model, then swaps it in with one atomic
// exchange, so a reader sees either the old mapping or the new one and no mixture.
void ParamMappingMgr::PublishAudioMapping()
{
    auto mapping = std::make_unique<AudioMapping>();
    std::vector<MappingPair> pairs;
    for (const auto& [id, info] : mMappables) {
        mapping->mMappables.push_back(static_cast<uint32_t>(id));
        for (int32_t n = 0; n < info.mNbMapping; ++n) {
            int32_t destination = -1;
            if (!GetMappableTarget(id, destination, n))
                continue;
            const auto target = static_cast<uint32_t>(destination);
            mapping->mEdges.push_back({static_cast<uint32_t>(id), target, ValueOf(destination)});
            // The drivers of a destination are gathered at the first edge that leads to it. With
            // two macros on one destination, that first edge collects both; gathering again at the
            // second would double their contributions in the sum.
            const bool known =
                std::any_of(mapping->mDrivers.begin(), mapping->mDrivers.end(),
                            [target](const AudioMapping::Driver& d) { return d.mDestination == target; });
            if (known)
                continue;
            GetAllMappablesAndAmountsForMapped(destination, pairs);
            for (const auto& [mappable, amount] : pairs) {
                // A pair without a mappable would turn into id 4294967295 in the unsigned cast
                // below.
                if (mappable == -1)
                    continue;
                AudioMapping::Driver driver;
                driver.mDestination = target;
                driver.mMappable = static_cast<uint32_t>(mappable);
                driver.mHasAmount = amount != -1;
                driver.mWholeValue = IsMacroWithoutAmount(mappable, amount);
                // A macro without amounts adds its value once per destination, however many
                // of its mappings lead there (as the message thread's sum does).
                const bool repeated =
                    driver.mWholeValue &&
                    std::any_of(mapping->mDrivers.begin(), mapping->mDrivers.end(), [&](const AudioMapping::Driver& d) {
                        return d.mDestination == target && d.mMappable == driver.mMappable && d.mWholeValue;
                    });
                if (repeated)
                    continue;
                // 0.5 is the neutral middle of the bipolar amount and contributes nothing.
                driver.mAmount = driver.mHasAmount ? ValueOf(amount) : 0.5f;
                driver.mMappableValue = ValueOf(mappable);
                mapping->mDrivers.push_back(driver);
            }
        }
    }
    for (const BaseValue& base : mBaseValues)
        mapping->mBaseValues.push_back({static_cast<uint32_t>(base.mId), base.mBase});

    // The atomic pointer takes over ownership of the new copy. The exchange has to come before the
    // reader count is checked: a reader that counts itself in after that check can then load only
    // the new copy.
    const AudioMapping* replaced = mAudioMapping.exchange(mapping.release());
    if (replaced)
        mRetiredAudioMappings.push_back(replaced);
    FreeRetiredAudioMappings();
}

void ParamMappingMgr::FreeRetiredAudioMappings()
{
    // A reader counted in may hold any replaced copy; none counted in holds none.
    if (mAudioReaders.load() != 0)
        return;
    for (const AudioMapping* mapping : mRetiredAudioMappings)
        delete mapping;
    mRetiredAudioMappings.clear();
}

const ParamMappingMgr::AudioMapping* ParamMappingMgr::AcquireAudioMapping() const
{
    // Counting in comes before loading the pointer. In the other order, the message thread could
    // find a count of zero and delete the copy between the two steps.
    mAudioReaders.fetch_add(1);
    return mAudioMapping.load();
}

void ParamMappingMgr::ReleaseAudioMapping() const
{
    // Must follow every acquire, even one that returned null, because the count was raised all the
    // same; a missed release would keep replaced copies from being freed.
    mAudioReaders.fetch_sub(1);
}

void ParamMappingMgr::SetSelectButtonHeld(uint32_t button, bool held)
{
    if (button >= mSlots.size())
        return;
    // The state is kept twice: the plain flag serves the message thread, the atomic one is what
    // IsSlotButtonHeld reads from other threads.
    mSlots[button].mSelectButtonHeld = held;
    mSelectButtonsHeld[button].store(held);
}

bool ParamMappingMgr::IsSlotButtonHeld(uint32_t button) const
{
    return button < mSelectButtonsHeld.size() && mSelectButtonsHeld[button].load();
}

bool ParamMappingMgr::IsMappedDestination(uint32_t paramId) const
{
    const AudioMapping* mapping = AcquireAudioMapping();
    const bool mapped =
        mapping && std::any_of(mapping->mEdges.begin(), mapping->mEdges.end(),
                               [paramId](const AudioMapping::Edge& e) { return e.mDestination == paramId; });
    ReleaseAudioMapping();
    return mapped;
}

void ParamMappingMgr::GetBaseValues(std::vector<MappedValue>& baseValues)
{
    // The result is cut short when the caller's list runs out of reserved room, and is empty
    // before the first publish.
    baseValues.clear();
    const AudioMapping* mapping = AcquireAudioMapping();
    if (mapping)
        for (const MappedValue& base : mapping->mBaseValues)
            if (!PushWithinRoom(baseValues, base))
                break;
    ReleaseAudioMapping();
}

// The same steps, in the same order, as UpdateDestination on the message
// thread, so that both give the same float for the same values.
float ParamMappingMgr::ComputeDestination(const AudioMapping& mapping, uint32_t destination, bool single,
                                          uint32_t mappable, float value,
                                          const std::vector<MappedValue>& baseValues) const
{
    // A single mapping puts the incoming value in place of the destination's base; macros on the
    // same destination still add to it below.
    float base = value;
    if (!single) {
        base = 0.0f;
        const auto stored = std::find_if(baseValues.begin(), baseValues.end(),
                                         [destination](const MappedValue& b) { return b.mParamId == destination; });
        if (stored != baseValues.end()) {
            base = stored->mValue;
        } else {
            // Without a stored base, the destination's own value at publishing time stands in. Any
            // edge to it will do, so the first one found ends the search.
            for (const AudioMapping::Edge& edge : mapping.mEdges)
                if (edge.mDestination == destination) {
                    base = edge.mDestinationValue;
                    break;
                }
        }
    }
    float sum = 0.0f;
    for (const AudioMapping::Driver& driver : mapping.mDrivers) {
        // Drivers of single mappings are left out, as their value is not a contribution but the
        // base itself.
        if (driver.mDestination != destination || !(driver.mHasAmount || driver.mWholeValue))
            continue;
        // The mappable being carried counts with its new value, the other drivers with their
        // published ones.
        const float driving = driver.mMappable == mappable ? value : driver.mMappableValue;
        // The amount maps 0..1 to -1..1. A value of 0.8 at amount 0.75 adds 0.8 * 0.25 * 2 = 0.4,
        // so a base of 0.3 gives 0.7; at amount 0.25 it adds -0.4 and the result is clamped to 0.
        sum += driver.mHasAmount ? driving * (driver.mAmount - 0.5f) * 2.0f : driving;
    }
    return Clamp01(base + sum);
}

// Follows the mapping breadth first from the changed parameter, using work as the queue. A
// destination reached by several mappings can appear in targets more than once.
void ParamMappingMgr::ComputeMappedTargets(uint32_t paramId, float value, std::vector<MappedValue>& targets,
                                           const std::vector<MappedValue>& baseValues, std::vector<MappedValue>& work)
{
    targets.clear();
    work.clear();
    const AudioMapping* mapping = AcquireAudioMapping();
    // Work holds the mappables to carry, each once: chains end, cycles too.
    if (mapping && PushWithinRoom(work, MappedValue{paramId, value})) {
        bool room = true;
        for (size_t i = 0; i < work.size() && room; ++i) {
            const MappedValue source = work[i];
            for (const AudioMapping::Edge& edge : mapping->mEdges) {
                if (edge.mMappable != source.mParamId)
                    continue;
                const auto driver = std::find_if(
                    mapping->mDrivers.begin(), mapping->mDrivers.end(), [&](const AudioMapping::Driver& d) {
                        return d.mDestination == edge.mDestination && d.mMappable == source.mParamId;
                    });
                // A pair with neither an amount nor a whole-value driver is a direct mapping.
                const bool single = driver == mapping->mDrivers.end() || !(driver->mHasAmount || driver->mWholeValue);
                const float result =
                    ComputeDestination(*mapping, edge.mDestination, single, source.mParamId, source.mValue, baseValues);
                // Once targets is full the whole walk stops, and the results found so far are
                // kept.
                if (!PushWithinRoom(targets, MappedValue{edge.mDestination, result})) {
                    room = false;
                    break;
                }
                const bool chained = std::find(mapping->mMappables.begin(), mapping->mMappables.end(),
                                               edge.mDestination) != mapping->mMappables.end();
                // Entries stay in work after being handled, which is what ends a cycle: with A
                // driving B and B driving A, A gets a target entry from B but is not queued a
                // second time.
                const bool queued = std::any_of(work.begin(), work.end(),
                                                [&](const MappedValue& w) { return w.mParamId == edge.mDestination; });
                // When work is full the destination keeps its entry in targets, but the mappings
                // it drives in turn are not followed.
                if (chained && !queued)
                    PushWithinRoom(work, MappedValue{edge.mDestination, result});
            }
        }
    }
    ReleaseAudioMapping();
}

} // namespace Norvane::WrapperLib
