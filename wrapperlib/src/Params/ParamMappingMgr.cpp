// The mapping model: mappables, mapping and amount parameters per slot, the
// queries on them, the labels they give widgets and host parameters, and the
// base values of the destinations.
#include "Params/ParamMappingMgr.h"

#include "CLog.h"
#include "FixedString256.h"
#include "Params/MappingNames.h"
#include "Params/ParamInterface.h"
#include "Params/ScreenNames.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <stdexcept>

namespace Norvane::WrapperLib {

using MappingNames::NumberAfter;
using MappingNames::StripTrailingDigits;

namespace {

constexpr const char* kLogCategory = "parameters";

} // namespace

ParamMappingMgr::ParamMappingMgr(IParamManager* paramManager, InstrumentParamDescProxy* descriptors)
    : mParamManager(paramManager), mDescriptors(descriptors)
{
    // Up to 100 base values fit before the vector has to reallocate.
    mBaseValues.reserve(100);
    for (size_t i = 0; i < mSlots.size(); ++i)
        mSlots[i].mSlot = static_cast<int32_t>(i);
}

ParamMappingMgr::~ParamMappingMgr()
{
    // The published mapping and the retired ones are raw pointers owned here; whatever is left of
    // either is freed with the manager.
    delete mAudioMapping.exchange(nullptr);
    for (const AudioMapping* mapping : mRetiredAudioMappings)
        delete mapping;
}

// ---------------------------------------------------------------------------
// Parameter access

ParamInterface* ParamMappingMgr::FindParam(int32_t id) const
{
    // Only the exact value -1 means "no parameter". Ids of internal parameters carry the top bit
    // and are therefore negative as int32_t, so a test for id < 0 would lose them.
    if (id == -1 || !mParamManager)
        return nullptr;
    // An id the parameter manager rejects with out_of_range counts as a missing parameter, so
    // callers only have to test for null.
    try {
        return mParamManager->GetParamInterface(static_cast<uint32_t>(id));
    } catch (const std::out_of_range&) {
        return nullptr;
    }
}

float ParamMappingMgr::ValueOf(int32_t id) const
{
    ParamInterface* parameter = FindParam(id);
    if (!parameter)
        return 0.0f;
    const ParamValue& value = parameter->GetValue();
    // Mapping parameters hold a block of data rather than a float; such a value reads as 0 here,
    // like a missing parameter.
    return value.IsFloat() ? value.GetFloat() : 0.0f;
}

void ParamMappingMgr::Write(int32_t origin, int32_t id, float value)
{
    if (id != -1 && mParamManager)
        mParamManager->SetParamFromMapping(origin, static_cast<uint32_t>(id), ParamValue(value));
}

int32_t ParamMappingMgr::ReservedId(uint32_t entry) const
{
    if (!mParamManager)
        return -1;
    try {
        ParamInterface* parameter = mParamManager->GetReservedParam(entry);
        return parameter ? static_cast<int32_t>(parameter->GetId()) : -1;
    } catch (const std::out_of_range&) {
        return -1;
    }
}

float ParamMappingMgr::ReservedValue(uint32_t entry) const
{
    // A missing entry becomes id -1, which ValueOf turns into 0.
    return ValueOf(ReservedId(entry));
}

int32_t ParamMappingMgr::ReservedIndex(uint32_t entry) const
{
    ParamInterface* parameter = FindParam(ReservedId(entry));
    if (!parameter)
        return 0;
    const auto n = static_cast<int32_t>(parameter->GetValueCount());
    // A count below one leaves no index to choose, so the conversion is skipped and 0 is returned.
    if (n < 1)
        return 0;
    const float x = parameter->GetValue().IsFloat() ? parameter->GetValue().GetFloat() : 0.0f;
    return NormalizedToIndex(x, n);
}

const ParamDescriptor& ParamMappingMgr::Descriptor(int32_t id) const
{
    // An unknown id is logged and gives the neutral descriptor, so callers can use the reference
    // without a check.
    return mDescriptors->GetDescriptorFromId(static_cast<uint32_t>(id));
}

// ---------------------------------------------------------------------------
// Small lookups

const ParamMappingMgr::MappableInfo* ParamMappingMgr::FindMappable(int32_t id) const
{
    const auto it = mMappables.find(id);
    return it == mMappables.end() ? nullptr : &it->second;
}

// True for a mappable with several mappings when this mapping has no amount parameter. Its whole
// value is then added to the destination, where an amount would scale it.
bool ParamMappingMgr::IsMacroWithoutAmount(int32_t mappable, int32_t amount) const
{
    const MappableInfo* info = amount == -1 ? FindMappable(mappable) : nullptr;
    return info && info->mNbMapping > 1;
}

// A direct pair is a single mapping without an amount: the mappable and its destination show the
// same value and name, so changes of the destination are carried back to it. An id without a
// mappable record passes this test too.
bool ParamMappingMgr::IsDirectPair(const MappingPair& pair) const
{
    return pair.first != -1 && pair.second == -1 && !IsMacroWithoutAmount(pair.first, pair.second);
}

const MappingFamily* ParamMappingMgr::FindFamily(const std::string& name) const
{
    for (const MappingFamily& family : mMappingFamilies)
        if (family.mName == name)
            return &family;
    return nullptr;
}

int32_t ParamMappingMgr::SlotOf(const MappableInfo& info) const
{
    return SlotOf(info, mLoadingSlot);
}

int32_t ParamMappingMgr::SlotOf(const MappableInfo& info, int32_t negativeSlot) const
{
    // A mappable with a negative mMappedSlot belongs to no fixed slot; the caller decides which
    // slot stands in for it.
    return info.mMappedSlot >= 0 ? info.mMappedSlot : negativeSlot;
}

void ParamMappingMgr::ListenToParam(int32_t id)
{
    if (id == -1 || mLoadingSlot < 0 || mLoadingSlot > kMaxSlot)
        return;
    // The set keeps the listener from being added twice for the same id while the same slot loads.
    if (!mSlots[static_cast<size_t>(mLoadingSlot)].mListenedParams.insert(id).second)
        return;
    if (ParamInterface* parameter = FindParam(id))
        parameter->AddListener(this);
}

void ParamMappingMgr::StopListening(int32_t id)
{
    // Only the listener goes. The id stays in the slot's mListenedParams, and as long as it is
    // there ListenToParam will not add the listener again for that slot.
    if (ParamInterface* parameter = FindParam(id))
        parameter->RemoveListener(this);
}

void ParamMappingMgr::EraseBaseValue(int32_t id)
{
    // The order of the other entries is kept; an id without a base value changes nothing.
    mBaseValues.erase(std::remove_if(mBaseValues.begin(), mBaseValues.end(),
                                     [id](const BaseValue& entry) { return entry.mId == id; }),
                      mBaseValues.end());
}

void ParamMappingMgr::SetAllComponentTexts(const std::string& text)
{
    for (auto& [id, components] : mComponentListeners)
        for (IMappingLabel* component : components) {
            component->SetMappingLabel(text);
            component->RepaintMappingLabel();
        }
}

// ---------------------------------------------------------------------------
// Queries

void ParamMappingMgr::AddComponentListener(const std::string& name, IMappingLabel* component)
{
    int32_t local = -1;
    if (!component || !mDescriptors->FindParamId(0, name, local))
        return;
    // Widgets name their mappable without a slot, and the name is looked up in slot 0 only.
    // RemoveComponentListener must build the same id to find the list again.
    const auto id = static_cast<int32_t>(InstrumentParamDescProxy::MakeGlobalId(0, static_cast<uint32_t>(local)));
    // A component is kept only if its parameter is already a known mappable, so the mappables have
    // to be in place before widgets register.
    if (FindMappable(id))
        mComponentListeners[id].push_back(component);
}

void ParamMappingMgr::RemoveComponentListener(const std::string& name, IMappingLabel* component)
{
    int32_t local = -1;
    if (!mDescriptors->FindParamId(0, name, local))
        return;
    const auto id = static_cast<int32_t>(InstrumentParamDescProxy::MakeGlobalId(0, static_cast<uint32_t>(local)));
    const auto it = mComponentListeners.find(id);
    if (it == mComponentListeners.end())
        return;
    auto& list = it->second;
    // Removes the component however often it was added under this name; the list itself stays in
    // the map, possibly empty.
    list.erase(std::remove(list.begin(), list.end(), component), list.end());
}

uint32_t ParamMappingMgr::GetCurrentMappingPage(int32_t type) const
{
    // The result indexes MappingFamily::mPages. An instrument family uses the page stored for the
    // loading slot and a slot family the loading slot's number. Callers still have to compare it
    // with the number of pages. An unknown type throws.
    switch (type) {
    case kMappingType_Dest:
        return 0;
    case kMappingType_Instrument:
        // With a negative loading slot the cast gives a huge index, and at() throws instead of
        // reading outside the array.
        return static_cast<uint32_t>(mSlots.at(static_cast<size_t>(mLoadingSlot)).mPage);
    case kMappingType_Slot:
        return static_cast<uint32_t>(mLoadingSlot);
    default:
        NV_LOG_LOC(kLogCategory, kLogError, "unknown param mapping type", type);
        throw std::out_of_range("unknown param mapping type" + std::to_string(type));
    }
}

int32_t ParamMappingMgr::GetMappingTarget(int32_t mappingParam, int32_t destSlot) const
{
    ParamInterface* parameter = FindParam(mappingParam);
    if (!parameter)
        return -1;
    const ParamValue& value = parameter->GetValue();
    // Anything but a data block of at least four bytes means that no destination has been stored.
    if (!value.IsData() || value.GetDataSize() < sizeof(int32_t))
        return -1;
    int32_t stored = -1;
    // The bytes are copied out because the block need not be aligned for an int32_t.
    std::memcpy(&stored, value.Bytes(), sizeof(stored));
    if (stored == -1)
        return -1;
    // A family that may drive any slot stores the complete global id, which needs no conversion.
    if (destSlot == kDestSlotAny)
        return stored;
    if (destSlot < 0 || destSlot > kMaxSlot || stored < 0 ||
        mDescriptors->IsInvalidIndex(static_cast<uint32_t>(destSlot), static_cast<uint32_t>(stored), true))
        return -1;
    // The stored number is local to the slot: 15 read for slot 2 gives 2 * 60000 + 15 = 120015.
    // The same stored 15 would mean 60015 in slot 1, so mappings can be kept without knowing the
    // slot they end up in.
    return destSlot * static_cast<int32_t>(kParamsPerSlot) + stored;
}

void ParamMappingMgr::SetMappingTarget(int32_t mappingParam, int32_t destSlot, int32_t destination)
{
    int32_t stored = destination;
    // The value -1 empties the mapping and is stored as it is, as are global ids for kDestSlotAny.
    // In the other cases destSlot has to be a real slot number: kDestSlotCurrent must be resolved
    // by the caller, or the comparison below refuses the destination.
    if (destination != -1 && destSlot != kDestSlotAny) {
        const auto id = static_cast<uint32_t>(destination);
        const uint32_t index = InternalParamIds::GetParamIndex(id);
        const uint32_t slot = index / kParamsPerSlot;
        const uint32_t local = index % kParamsPerSlot;
        const bool host = !InternalParamIds::IsInternalParam(id);
        // Destination 120015 splits into slot 2 and local index 15. It is accepted for destSlot 2
        // and refused for destSlot 1, in which case the mapping keeps its former value.
        if (static_cast<int32_t>(slot) != destSlot || mDescriptors->IsInvalidIndex(slot, local, host)) {
            NV_LOG(kLogCategory, kLogError, "Can't set mapping: paramid ", id, " doesn't belong to slot ", destSlot);
            return;
        }
        // From here on the value is in the form GetMappingTarget reads back: the index inside the
        // slot, without the slot's offset.
        stored = static_cast<int32_t>(local);
    }
    ParamValue value;
    value.SetData(&stored, sizeof(stored));
    if (mappingParam != -1 && mParamManager)
        mParamManager->SetParam(kOriginMappingWrite, static_cast<uint32_t>(mappingParam), value);
}

bool ParamMappingMgr::GetMappableTarget(int32_t mappable, int32_t& outDestination, int32_t n) const
{
    if (mMappables.empty() || mLoadingSlot < 0 || mLoadingSlot > kMaxSlot)
        return false;
    const MappableInfo* info = FindMappable(mappable);
    if (!info || n < 0 || n >= info->mNbMapping)
        return false;
    // The family lists of the mappable's own slot are read, which can differ from the slot being
    // loaded.
    const int32_t slot = SlotOf(*info);
    if (slot < 0 || slot > kMaxSlot)
        return false;
    const MappingFamily& family = FamilyOf(*info);
    const auto& families = mSlots[static_cast<size_t>(slot)].mSlotFamilies;
    const auto it = families.find(family.mName);
    if (it == families.end())
        return false;
    const SlotFamily& slotFamily = it->second;
    int32_t seen = 0;
    for (size_t j = 0; j < slotFamily.mOwners.size(); ++j) {
        // mOwners and mMappingParams run in parallel: entry j of one belongs to entry j of the
        // other. A macro owns several entries, which need not be neighbours.
        if (slotFamily.mOwners[j] != mappable)
            continue;
        // Counts only the entries of this mappable. With owners 7, 9, 7 and n = 1, entry 0 raises
        // the count to 1, entry 1 is skipped above, and entry 2 is the one read.
        if (seen++ != n)
            continue;
        const int32_t destSlot = family.mDestSlot == kDestSlotCurrent ? slot : family.mDestSlot;
        outDestination = GetMappingTarget(slotFamily.mMappingParams[j], destSlot);
        // An empty mapping returns false although the entry exists, and outDestination is then -1.
        return outDestination != -1;
    }
    return false;
}

bool ParamMappingMgr::GetAllTargetsOfMappable(int32_t mappable, std::vector<int32_t>& out) const
{
    out.clear();
    if (mMappables.empty() || mLoadingSlot < 0 || mLoadingSlot > kMaxSlot)
        return false;
    const MappableInfo* info = FindMappable(mappable);
    if (!info)
        return false;
    const int32_t slot = SlotOf(*info);
    if (slot < 0 || slot > kMaxSlot)
        return false;
    const MappingFamily& family = FamilyOf(*info);
    const auto& families = mSlots[static_cast<size_t>(slot)].mSlotFamilies;
    const auto it = families.find(family.mName);
    if (it == families.end())
        return false;
    const int32_t destSlot = family.mDestSlot == kDestSlotCurrent ? slot : family.mDestSlot;
    for (size_t j = 0; j < it->second.mOwners.size(); ++j) {
        if (it->second.mOwners[j] != mappable)
            continue;
        const int32_t target = GetMappingTarget(it->second.mMappingParams[j], destSlot);
        // Empty mappings are left out and repeated destinations kept, so a position in the result
        // is not the mapping number n that GetMappableTarget takes.
        if (target != -1)
            out.push_back(target);
    }
    // True with an empty list means that the mappable is known but drives nothing at the moment.
    return true;
}

void ParamMappingMgr::GetAllMappablesAndAmountsForMapped(int32_t destination, std::vector<MappingPair>& out) const
{
    out.clear();
    if (destination == -1)
        return;
    // The reverse direction has no index of its own: the mapping parameters of all slots are read
    // and compared with the destination. A mappable that reaches it through two mappings gives two
    // pairs, each with its own amount.
    for (size_t i = 0; i < mSlots.size(); ++i) {
        const auto slot = static_cast<int32_t>(i);
        for (const auto& [name, slotFamily] : mSlots[i].mSlotFamilies) {
            const MappingFamily* family = FindFamily(name);
            if (!family) {
                NV_LOG_LOC(kLogCategory, kLogError, "Can't find mapping family ", name);
                continue;
            }
            const int32_t destSlot = family->mDestSlot == kDestSlotCurrent ? slot : family->mDestSlot;
            for (size_t j = 0; j < slotFamily.mMappingParams.size(); ++j) {
                if (GetMappingTarget(slotFamily.mMappingParams[j], destSlot) != destination)
                    continue;
                const int32_t owner = slotFamily.mOwners[j];
                // In a slot family a mapping counts only while its mappable belongs to the current
                // slot. A mappable without a fixed slot is taken to belong to the slot whose lists
                // are being read.
                if (family->mType == kMappingType_Slot) {
                    const MappableInfo* info = FindMappable(owner);
                    if (!info || SlotOf(*info, slot) != mCurrentSlot)
                        continue;
                }
                out.emplace_back(owner, slotFamily.mAmountParams[j]);
            }
        }
    }
}

bool ParamMappingMgr::FindMappingParamOfMappable(int32_t mappable, int32_t n, int32_t& outMapping,
                                                 int32_t& outAmount) const
{
    if (mLoadingSlot < 0 || mLoadingSlot > kMaxSlot)
        return false;
    const MappableInfo* info = FindMappable(mappable);
    if (!info || n < 0 || n >= info->mNbMapping)
        return false;
    // The mappable's own slot, the one GetMappableTarget reads.
    const int32_t slot = SlotOf(*info);
    if (slot < 0 || slot > kMaxSlot)
        return false;
    const auto& families = mSlots[static_cast<size_t>(slot)].mSlotFamilies;
    const auto it = families.find(FamilyOf(*info).mName);
    if (it == families.end())
        return false;
    int32_t seen = 0;
    for (size_t j = 0; j < it->second.mOwners.size(); ++j) {
        // The order of the two tests matters: seen grows only for entries of this mappable.
        if (it->second.mOwners[j] != mappable || seen++ != n)
            continue;
        outMapping = it->second.mMappingParams[j];
        // Success says that the mapping exists, not that it has a destination; outAmount is -1
        // when the mapping has no amount parameter.
        outAmount = j < it->second.mAmountParams.size() ? it->second.mAmountParams[j] : -1;
        return true;
    }
    return false;
}

bool ParamMappingMgr::FindMappableOfParam(const std::string& name, int32_t& outMappable, int32_t slot,
                                          bool amount) const
{
    // The base is the name without its trailing number. It is computed once here and compared with
    // the base of each mappable's first parameter name below.
    const std::string nameBase = StripTrailingDigits(name);
    for (const auto& [id, info] : mMappables) {
        if (SlotOf(info) != slot)
            continue;
        const std::string& field = amount ? info.mAmountParamName : info.mMappingParamName;
        if (field.empty())
            continue;
        // A full match is accepted first and is the only way to match for a mappable with a single
        // mapping.
        if (name == field) {
            outMappable = id;
            return true;
        }
        if (info.mNbMapping < 2)
            continue;
        const std::string base = StripTrailingDigits(field);
        if (nameBase != base)
            continue;
        const int64_t first = NumberAfter(field, base.size());
        const int64_t number = NumberAfter(name, base.size());
        // A number of more than nine digits gives -1 and cannot match. A name without a number
        // counts as 0.
        if (first < 0 || number < 0)
            continue;
        // The record names only the first parameter; the others follow by number. With "Map3" as
        // the first of four mappings, "Map3" to "Map6" match and "Map7" does not.
        if (first <= number && number < first + info.mNbMapping) {
            outMappable = id;
            return true;
        }
    }
    return false;
}

bool ParamMappingMgr::FindMappableOfMappingParam(const std::string& name, int32_t& outMappable, int32_t slot) const
{
    return FindMappableOfParam(name, outMappable, slot, false);
}

bool ParamMappingMgr::FindMappableOfAmountParam(const std::string& name, int32_t& outMappable, int32_t slot) const
{
    return FindMappableOfParam(name, outMappable, slot, true);
}

bool ParamMappingMgr::GetMacroIndex(int32_t param, int32_t& outIndex) const
{
    int32_t current = param;
    // The number of steps is limited, so mappings that lead back to themselves end in false
    // instead of an endless loop.
    for (size_t hop = 0; hop <= HopLimit(); ++hop) {
        const auto it = std::find(mMacros.begin(), mMacros.end(), current);
        if (it != mMacros.end()) {
            // Macro numbers start at 1: the first entry of mMacros gives 1.
            outIndex = static_cast<int32_t>(it - mMacros.begin()) + 1;
            return true;
        }
        if (mMappables.empty() || mLoadingSlot > kMaxSlot)
            return false;
        const MappableInfo* info = FindMappable(current);
        int32_t next = -1;
        // Only single mappings are followed. A mappable with several targets that is not listed in
        // mMacros ends the search, as there is no one parameter it stands for.
        if (!info || info->mNbMapping > 1 || !GetMappableTarget(current, next, 0))
            return false;
        current = next;
    }
    return false;
}

bool ParamMappingMgr::IsFirstTargetAMacro(int32_t mappable) const
{
    int32_t first = -1;
    if (!FindMappable(mappable) || !GetMappableTarget(mappable, first, 0))
        return false;
    // Whether the target is a macro is read from its descriptor, so it need not have a mappable
    // record.
    return Descriptor(first).mMappingCount > 1;
}

bool ParamMappingMgr::IsFirstTargetNotMappable(int32_t mappable) const
{
    if (!FindMappable(mappable))
        return false;
    int32_t first = -1;
    // Without a destination the answer depends on the slot alone: true while slot 0 is the current
    // one, false for the others.
    if (!GetMappableTarget(mappable, first, 0))
        return mCurrentSlot == 0;
    return !Descriptor(first).mMappable;
}

std::vector<ParamMappingMgr::Choice> ParamMappingMgr::GetSelectableDestinations(int32_t mappable, bool withPrefix) const
{
    std::vector<Choice> choices;
    const MappableInfo* info = FindMappable(mappable);
    if (mLoadingSlot < 0 || mLoadingSlot > kMaxSlot || !info)
        return choices;
    const MappingFamily& family = FamilyOf(*info);
    const uint32_t page = GetCurrentMappingPage(family.mType);
    if (page >= family.mPages.size())
        return choices;
    const int32_t slot = SlotOf(*info);
    // A copy, because the slot's extra destinations and the empty choice are added to it and the
    // family's own page must stay as it was read.
    MappingPage list = family.mPages[page];
    if (slot >= 0 && slot <= kMaxSlot) {
        const auto& families = mSlots[static_cast<size_t>(slot)].mSlotFamilies;
        const auto it = families.find(family.mName);
        if (it != families.end())
            for (const std::string& extra : it->second.mExtraDestinations)
                list.push_back({extra, true});
    }
    const bool hasEmpty =
        std::any_of(list.begin(), list.end(), [](const MappingDestination& d) { return d.mName == "-"; });
    // The empty choice "-" is added once, and only if the page does not list it already.
    if (family.mAllowEmpty && !hasEmpty)
        list.push_back({"-", true});

    // Names can only be looked up in the table of one slot, so both negative values, "current" and
    // "any", use the mappable's own slot here.
    const int32_t destSlot = family.mDestSlot < 0 ? slot : family.mDestSlot;
    for (const MappingDestination& destination : list) {
        if (!destination.mSelectable)
            continue;
        if (destination.mName == "-") {
            choices.emplace_back("-", "-");
            continue;
        }
        int32_t local = -1;
        // A destination the slot's content does not have is left out without a message.
        if (destSlot < 0 || destSlot > kMaxSlot ||
            !mDescriptors->FindParamId(static_cast<uint32_t>(destSlot), destination.mName, local))
            continue;
        const auto id = static_cast<int32_t>(
            InstrumentParamDescProxy::MakeGlobalId(static_cast<uint32_t>(destSlot), static_cast<uint32_t>(local)));
        const std::string prefix = withPrefix ? family.mSlotPrefixes[static_cast<size_t>(destSlot)] : std::string();
        // The first part is the internal name, the second the text to show. The text follows the
        // destination's own mappings, so a destination that itself drives something shows what it
        // drives in the end.
        choices.emplace_back(destination.mName, prefix + GetParamLabel(id, withPrefix));
    }
    return choices;
}

std::vector<ParamMappingMgr::Choice> ParamMappingMgr::GetSelectableDestinations(const std::string& mappableName,
                                                                                bool withPrefix) const
{
    int32_t local = -1;
    if (!mDescriptors->FindParamId(0, mappableName, local))
        return {};
    return GetSelectableDestinations(
        static_cast<int32_t>(InstrumentParamDescProxy::MakeGlobalId(0, static_cast<uint32_t>(local))), withPrefix);
}

// ---------------------------------------------------------------------------
// Labels

void ParamMappingMgr::ResolveParamLabel(int32_t param, std::string& outName, std::string& outPrefix) const
{
    int32_t current = param;
    // Each step replaces the name and appends to the prefix: if A drives B and B drives C, the
    // name is C's and the prefix is A's followed by B's. outPrefix is not cleared, so a caller can
    // pass in a beginning.
    for (size_t hop = 0; hop <= HopLimit(); ++hop) {
        const ParamDescriptor& descriptor = Descriptor(current);
        outName = descriptor.mDisplayName;
        const MappableInfo* info = FindMappable(current);
        if (!descriptor.mMappable || !info)
            return;
        // A macro ends the chain, since several targets give no single name. It shows the name
        // given to it, or its display name while that is empty.
        if (info->mNbMapping > 1) {
            const auto it = std::find(mMacros.begin(), mMacros.end(), current);
            if (it != mMacros.end()) {
                const std::string& macroName = mMacroNames[static_cast<size_t>(it - mMacros.begin())];
                if (!macroName.empty())
                    outName = macroName;
            }
            return;
        }
        int32_t next = -1;
        // A mappable without a destination keeps its own display name, set above.
        if (mMappables.empty() || mLoadingSlot > kMaxSlot || !GetMappableTarget(current, next, 0))
            return;
        uint32_t slot = 0;
        if (mDescriptors->GetSlotIdFromParamId(static_cast<uint32_t>(next), slot) && slot < kSlotCount)
            outPrefix += FamilyOf(*info).mSlotPrefixes[slot];
        current = next;
    }
    NV_LOG(kLogCategory, kLogError, "Mapping chain of parameter ", param, " does not end: label left at ", outName);
}

std::string ParamMappingMgr::GetParamLabel(int32_t param, bool withPrefix) const
{
    std::string name;
    std::string prefix;
    ResolveParamLabel(param, name, prefix);
    if (!withPrefix)
        return name;
    // Without a name the prefix is dropped too, so no label consists of a prefix alone.
    return name.empty() ? std::string() : prefix + name;
}

std::string ParamMappingMgr::TargetLabel(int32_t destination, size_t parts) const
{
    // A destination that is no macro of its own reads as its instrument's
    // screen names its control: the control's own name, with its section's
    // for a second part; one no screen shows reads as the words of its name.
    if (!FindMappable(destination)) {
        const ParamDescriptor& descriptor = Descriptor(destination);
        if (const ScreenName* name = ScreenNames::OfProcessor(descriptor.mProcessorIndex).Find(descriptor.mName))
            return parts == 1 ? name->mShort : name->mFull;
    }
    return MappingNames::ReadableName(GetParamLabel(destination, false), parts);
}

std::string ParamMappingMgr::GetTargetsLabel(int32_t mappable) const
{
    const MappableInfo* info = FindMappable(mappable);
    if (!info)
        return {};
    std::vector<int32_t> destinations;
    for (int32_t n = 0; n < info->mNbMapping; ++n) {
        int32_t destination = -1;
        // Two mappings to the same destination name it once.
        if (GetMappableTarget(mappable, destination, n) &&
            std::find(destinations.begin(), destinations.end(), destination) == destinations.end())
            destinations.push_back(destination);
    }
    // Two destinations that would read alike keep one more part of their names.
    for (size_t parts = 1; parts <= 3; ++parts) {
        std::vector<std::string> labels;
        for (const int32_t destination : destinations)
            labels.push_back(TargetLabel(destination, parts));
        std::vector<std::string> distinct = labels;
        std::sort(distinct.begin(), distinct.end());
        // unique on the sorted copy finds equal labels while labels keeps the order of the
        // mappings. With three parts the labels are accepted even if some are still equal;
        // CombineLabels then writes equal ones once.
        if (parts == 3 || std::unique(distinct.begin(), distinct.end()) == distinct.end())
            return MappingNames::CombineLabels(labels);
    }
    return {};
}

void ParamMappingMgr::UpdateComponentLabels(int32_t mappable, int32_t destination, int32_t index)
{
    const MappableInfo* info = FindMappable(mappable);
    if (!info)
        return;
    std::string name;
    std::string prefix;
    uint32_t slot = 0;
    // With destination -1 the name stays empty, which blanks the labels of that mapping.
    if (destination != -1 && mDescriptors->GetSlotIdFromParamId(static_cast<uint32_t>(destination), slot) &&
        slot < kSlotCount) {
        // The prefix begins with the one for the link from this mappable to its destination;
        // ResolveParamLabel appends those of the links further on.
        prefix = FamilyOf(*info).mSlotPrefixes[slot];
        ResolveParamLabel(destination, name, prefix);
    }
    const auto it = mComponentListeners.find(mappable);
    if (it == mComponentListeners.end())
        return;
    for (IMappingLabel* component : it->second) {
        const int32_t k = component->GetMappingIndex();
        std::string text;
        // The whole of a macro shows its name, also when the name itself changed (index -1).
        if (k == IMappingLabel::kAllTargets) {
            text = GetTargetsLabel(mappable);
        } else if (k == -1 && info->mNbMapping > 1) {
            const auto macro = std::find(mMacros.begin(), mMacros.end(), mappable);
            const std::string macroName =
                macro == mMacros.end() ? std::string() : mMacroNames[static_cast<size_t>(macro - mMacros.begin())];
            // A macro without a name of its own falls back to its display name.
            text = macroName.empty() ? Descriptor(mappable).mDisplayName : macroName;
        } else if (k == index || (k == -1 && info->mNbMapping == 1)) {
            text = component->IsWithPrefix() ? (name.empty() ? std::string() : prefix + name) : name;
        } else {
            // The component shows another mapping of this mappable, so its text stays.
            continue;
        }
        component->SetMappingLabel(text);
        component->RepaintMappingLabel();
    }
}

void ParamMappingMgr::UpdateMappableTitle(int32_t mappable)
{
    UpdateMappableTitle(mappable, 0);
}

void ParamMappingMgr::UpdateMappableTitle(int32_t mappable, size_t hops)
{
    if (mappable == -1 || !mParamManager)
        return;
    // Mappings that form a ring would otherwise make this recursion endless.
    if (hops > HopLimit()) {
        NV_LOG(kLogCategory, kLogError, "Mapping chain above parameter ", mappable, " does not end: titles stopped");
        return;
    }
    mParamManager->SetParamName(static_cast<uint32_t>(mappable), GetParamLabel(mappable, true));
    std::vector<MappingPair> pairs;
    GetAllMappablesAndAmountsForMapped(mappable, pairs);
    for (const MappingPair& pair : pairs)
        if (IsDirectPair(pair))
            UpdateMappableTitle(pair.first, hops + 1);
}

// ---------------------------------------------------------------------------
// Base values

float ParamMappingMgr::GetBaseValue(int32_t destination, float defaultValue)
{
    for (const BaseValue& entry : mBaseValues)
        if (entry.mId == destination)
            return entry.mBase;
    // Reading creates the entry: the first default passed for a destination becomes its base, and
    // later calls get that value whatever default they pass.
    mBaseValues.push_back({destination, defaultValue});
    return defaultValue;
}

void ParamMappingMgr::SetBaseValue(int32_t destination, float value)
{
    for (BaseValue& entry : mBaseValues)
        if (entry.mId == destination) {
            entry.mBase = value;
            return;
        }
    mBaseValues.push_back({destination, value});
}

// Sum of what the mappables add to a destination's base. It is not clamped and can be negative;
// the mappable given as excluded is left out, and -1 excludes none.
float ParamMappingMgr::GetModulationSum(const std::vector<MappingPair>& pairs, int32_t excluded) const
{
    float sum = 0.0f;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const auto [mappable, amount] = pairs[i];
        if (mappable == -1 || mappable == excluded)
            continue;
        if (amount != -1) {
            // The amount is centred on 0.5, which adds nothing. A mappable at 0.8 with an amount
            // of 0.75 adds 0.8 * 0.25 * 2 = 0.4; with an amount of 0.25 it takes 0.4 away.
            sum += ValueOf(mappable) * (ValueOf(amount) - 0.5f) * 2.0f;
        } else if (IsMacroWithoutAmount(mappable, amount) &&
                   std::find(pairs.begin(), pairs.begin() + static_cast<std::ptrdiff_t>(i), pairs[i]) ==
                       pairs.begin() + static_cast<std::ptrdiff_t>(i)) {
            // Without amounts, two mappings of one macro on one destination add its value once.
            sum += ValueOf(mappable);
        }
    }
    return sum;
}

// Works out the base that gives the destination this value under the present modulation, stores
// it, and then moves the single mappables that follow the destination.
void ParamMappingMgr::UpdateBaseValue(int32_t destination, float value)
{
    std::vector<MappingPair> pairs;
    GetAllMappablesAndAmountsForMapped(destination, pairs);
    const float sum = GetModulationSum(pairs, -1);
    float difference = value - sum;
    // A destination that stands below what a macro without amounts adds keeps
    // its distance from the macro (a base under 0): the macro's next step
    // carries it on from where it stands instead of making it jump.
    const bool wholeValue = std::any_of(pairs.begin(), pairs.end(), [this](const MappingPair& pair) {
        return pair.first != -1 && IsMacroWithoutAmount(pair.first, pair.second);
    });
    // The base gives back the value itself (the sum adds to it as both
    // evaluations add): a macro sent the value it holds moves nothing, not even
    // by the rounding of the subtraction.
    for (int nudge = 0; wholeValue && nudge < 4 && difference + sum != value; ++nudge)
        difference = std::nextafter(difference, difference + sum < value ? 2.0f : -2.0f);
    // With a macro without amounts at 0.5 and the destination set to 0.3, the base becomes -0.2;
    // the macro at 0.6 then leads to 0.4. Had the base been clamped to 0, the destination would
    // jump to 0.6. If all mappings have amounts, the base stays within 0 and 1.
    const float base = wholeValue ? std::min(1.0f, difference) : Clamp01(difference);
    SetBaseValue(destination, base);
    UpdateDirectMappables(pairs, base, destination);
}

void ParamMappingMgr::UpdateDirectMappables(const std::vector<MappingPair>& pairs, float base, int32_t destination)
{
    // Only single mappings follow their destination back; a macro adds to its
    // destinations' bases and keeps its own value.
    for (const MappingPair& pair : pairs) {
        if (!IsDirectPair(pair))
            continue;
        ParamInterface* parameter = FindParam(pair.first);
        // The base can lie below 0 when a macro also drives this destination, but a parameter
        // takes values from 0 to 1.
        const float value = Clamp01(base);
        // Writing only on a difference keeps an unchanged mappable from being set again.
        if (parameter && parameter->GetValue() != ParamValue(value))
            Write(kOriginMappingNoEcho, pair.first, value);
        // The label is refreshed even if the value was equal. A direct mappable has one mapping,
        // hence index 0.
        UpdateComponentLabels(pair.first, destination, 0);
    }
}

// ---------------------------------------------------------------------------

void ParamMappingMgr::DumpMapping(int32_t param) const
{
    const ParamDescriptor& descriptor = Descriptor(param);
    NV_LOG("parameters", kLogDebug, "ParamName: ", descriptor.mName, " mappable : ", descriptor.mMappable ? 1 : 0);
    const MappableInfo* info = FindMappable(param);
    int32_t first = -1;
    // Only single mappings are followed, and at most two links are logged, so a ring of mappings
    // cannot trap this.
    if (!info || info->mNbMapping > 1 || !GetMappableTarget(param, first, 0))
        return;
    const ParamDescriptor& mapped = Descriptor(first);
    NV_LOG("parameters", kLogDebug, "Mapped: ", mapped.mName);
    NV_LOG("parameters", kLogDebug, "Mapped - NbMapping: ", mapped.mMappingCount);
    NV_LOG("parameters", kLogDebug, "Mapped - Mappable:", mapped.mMappable ? 1 : 0);
    int32_t second = -1;
    if (mapped.mMappable && GetMappableTarget(first, second, 0))
        NV_LOG("parameters", kLogDebug, "MappedMapped: ", Descriptor(second).mName);
}

// Tells whether a new mapping from mappable to destination would close a ring, by walking
// everything the destination already drives. If A drives B, asking for B to A starts at A, finds B
// among its targets and returns true.
bool ParamMappingMgr::WouldCreateCycle(int32_t mappable, int32_t destination) const
{
    if (mappable == -1 || destination == -1)
        return false;
    if (mappable == destination)
        return true;
    std::vector<int32_t> pending{destination};
    std::set<int32_t> seen;
    std::vector<int32_t> targets;
    while (!pending.empty()) {
        const int32_t current = pending.back();
        pending.pop_back();
        // Each parameter is expanded once, so the walk ends even if the stored mappings already
        // contain a ring. A parameter that is no mappable drives nothing and ends its branch.
        if (!seen.insert(current).second || !FindMappable(current))
            continue;
        // The call clears targets first, so nothing is left over from the previous parameter even
        // when it fails.
        GetAllTargetsOfMappable(current, targets);
        for (const int32_t target : targets) {
            if (target == mappable)
                return true;
            pending.push_back(target);
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// The controller's view

std::vector<uint32_t> ParamMappingMgr::GetAllMappablesAndAmountsForMapped(uint32_t id)
{
    std::vector<MappingPair> pairs;
    GetAllMappablesAndAmountsForMapped(static_cast<int32_t>(id), pairs);
    std::vector<uint32_t> mappables;
    // The amounts are dropped but repeats are not: a macro with two mappings on this destination
    // appears twice.
    for (const MappingPair& pair : pairs)
        if (pair.first != -1)
            mappables.push_back(static_cast<uint32_t>(pair.first));
    return mappables;
}

std::vector<uint32_t> ParamMappingMgr::GetAllTargetsOfMappable(uint32_t id)
{
    std::vector<int32_t> targets;
    GetAllTargetsOfMappable(static_cast<int32_t>(id), targets);
    // The conversion keeps the bits, so ids of internal parameters come out with their top bit
    // set.
    return std::vector<uint32_t>(targets.begin(), targets.end());
}

bool ParamMappingMgr::GetSingleMappingTarget(uint32_t id, uint32_t& outTarget)
{
    const MappableInfo* info = FindMappable(static_cast<int32_t>(id));
    int32_t target = -1;
    // A macro is refused here even if only one of its mappings has a destination. outTarget is
    // left untouched whenever the result is false.
    if (mMappables.empty() || mCurrentSlot < 0 || mCurrentSlot > kMaxSlot || !info || info->mNbMapping > 1 ||
        !GetMappableTarget(static_cast<int32_t>(id), target, 0))
        return false;
    outTarget = static_cast<uint32_t>(target);
    return true;
}

} // namespace Norvane::WrapperLib
