// Start-up, the loading and clearing of a slot's mappings, preset changes and the end.
#include "Params/ParamMappingMgr.h"

#include "CLog.h"
#include "Params/IParametersModifier.h"
#include "Params/MappingNames.h"
#include "Params/ParamInterface.h"
#include "Product/ProductTable.h"

#include <algorithm>

namespace Norvane::WrapperLib {

using MappingNames::StripTrailingDigits;

namespace {

constexpr const char* kLogCategory = "parameters";
constexpr float kThird = 0.33333334f;

} // namespace

// Builds the tables that the rest of the class reads, in dependent order: slot numbers, mapping
// families, mappables and macros, macro name parameters, and last the listeners on the reserved
// controls. Parameters are taken from the descriptors of slot 0. Terminate is the counterpart that
// detaches the listeners again.
void ParamMappingMgr::Init(IControllerPresetManager* presetManager)
{
    PublishScope publish(*this);
    mPresetManager = presetManager;
    if (mPresetManager)
        mPresetManager->AddPresetListener(this);
    for (size_t i = 0; i < mSlots.size(); ++i)
        mSlots[i].mSlot = static_cast<int32_t>(i);

    LoadConfig();

    mMappables.clear();
    mComponentListeners.clear();
    mMacros.clear();
    mMacroNameParams.clear();

    const uint64_t hostCount = mDescriptors->GetVstParamCount(0);
    for (uint32_t i = 0; i < hostCount; ++i) {
        const ParamDescriptor& descriptor = mDescriptors->GetDescriptor(0, i);
        if (!descriptor.mMappable)
            continue;
        const auto id = static_cast<int32_t>(i);
        // Families are matched on the name without its trailing digits, so the numbered mapping
        // parameters of one family share a single entry.
        const std::string familyName = StripTrailingDigits(descriptor.MappingParamName());
        const auto family = std::find_if(mMappingFamilies.begin(), mMappingFamilies.end(),
                                         [&](const MappingFamily& f) { return f.mName == familyName; });
        if (family == mMappingFamilies.end()) {
            NV_LOG(kLogCategory, kLogError, "Couldn't find parameter ", familyName,
                   " in the list of mapped parameters.");
        } else {
            MappableInfo info;
            // The family is kept as an index into mMappingFamilies, so that vector must not be
            // reordered or shrunk while mMappables holds entries.
            info.mFamily = static_cast<size_t>(family - mMappingFamilies.begin());
            info.mMappingParamName = descriptor.MappingParamName();
            info.mAmountParamName = descriptor.AmountParamName();
            info.mNbMapping = descriptor.mMappingCount;
            info.mMappedSlot = descriptor.mMappedSlot;
            mMappables[id] = info;
            // Indexing alone creates an empty listener list, so a later find on this id succeeds
            // even before any label is attached.
            mComponentListeners[id];
        }
        // More than one mapping makes a mappable a macro. The test stands outside the family
        // lookup, so an id can be in mMacros and yet have no entry in mMappables.
        if (descriptor.mMappingCount > 1)
            mMacros.push_back(id);
    }

    const uint64_t internalCount = mDescriptors->GetInternalParamCount(0);
    for (uint32_t j = 0; j < internalCount; ++j) {
        // Internal parameters are numbered from 0 in their own range, and the bit turns that index
        // into the local id that GetDescriptor expects.
        const uint32_t local = j | kInternalParamBit;
        if (!mDescriptors->GetDescriptor(0, local).mIsMacroNameParam)
            continue;
        mMacroNameParams.push_back(static_cast<int32_t>(local));
        ListenToParam(static_cast<int32_t>(local));
    }
    // Having no name parameters at all is accepted without an error: each macro gets -1, and the
    // size check below then passes.
    if (mMacroNameParams.empty())
        mMacroNameParams.assign(mMacros.size(), -1);
    if (mMacroNameParams.size() != mMacros.size()) {
        NV_LOG(kLogCategory, kLogError, "There is ", mMacros.size(), " macro parameters, but there is ",
               mMacroNameParams.size(), " parameters to give the name of these macros. These numbers should be equal.");
        // After the error the list is forced to the length of mMacros, so both can be read with
        // one index. With 8 macros and 6 names the last two entries become -1; with 10 names the
        // last two are dropped.
        mMacroNameParams.resize(mMacros.size(), -1);
    }
    mMacroNames.assign(mMacros.size(), std::string());

    // Without mappables no control is listened to, and Terminate makes the same test before it
    // detaches them.
    if (mMappables.empty())
        return;
    std::vector<int32_t> controls = {static_cast<int32_t>(kParamIdMidiAssign), ReservedId(kRM_MapAssignModeOn),
                                     ReservedId(kRM_MapControllerTab), ReservedId(kRM_MacroEdited),
                                     ReservedId(kRM_MacroAssignIndex)};
    const int32_t firstButton = ReservedId(kRM_ControllerTabSelect);
    // The three tab buttons have consecutive ids, so a first id of 40 adds 40, 41 and 42. The test
    // for -1 matters because adding k to it would give 0 and 1, which look like real ids.
    if (firstButton != -1)
        for (int32_t k = 0; k < 3; ++k)
            controls.push_back(firstButton + k);
    for (const int32_t id : controls) {
        ParamInterface* parameter = id == -1 ? nullptr : FindParam(id);
        if (!parameter)
            continue;
        parameter->AddListener(this);
        // Only parameters that were found and really got the listener are recorded, since
        // Terminate detaches exactly this list.
        mInitListened.push_back(id);
    }
}

// Rebuilds the mapping families of one slot from its internal parameter descriptors, then lets
// LoadCurrentSlot resolve the targets. One pass collects the mapping parameters and their owners,
// and a second places the amounts, which needs the complete owner lists. Having no mappables
// counts as success; a slot beyond kMaxSlot is refused before it can index mSlots.
bool ParamMappingMgr::LoadSlot(uint32_t slot, int32_t productId)
{
    if (mMappables.empty())
        return true;
    if (slot > static_cast<uint32_t>(kMaxSlot))
        return false;
    PublishScope publish(*this);
    // Slot 0 is loaded even when no product is given: product 1 stands in, so the test for product
    // 0 below does not leave it empty.
    if (slot == 0 && productId == 0)
        productId = 1;
    // LoadCurrentSlot takes no argument and reads the slot to resolve from this member.
    mLoadingSlot = static_cast<int32_t>(slot);
    SlotMapping& mapping = mSlots[slot];
    // Old families go first because the pass below appends to them. For product 0 the map then
    // stays empty and there is nothing to resolve.
    mapping.mSlotFamilies.clear();

    if (productId != 0) {
        const auto slotId = static_cast<int32_t>(slot);
        const uint64_t count = mDescriptors->GetInternalParamCount(slot);
        for (uint32_t j = 0; j < count; ++j) {
            const uint32_t local = j | kInternalParamBit;
            const ParamDescriptor& descriptor = mDescriptors->GetDescriptor(slot, local);
            if (!descriptor.mIsMappingParam)
                continue;
            // The first mapping parameter of a family creates its entry. From here on
            // mMappingParams, mOwners and mAmountParams are parallel: one position describes one
            // mapping in all three.
            SlotFamily& family = mapping.mSlotFamilies[StripTrailingDigits(descriptor.mName)];
            family.mMappingParams.push_back(static_cast<int32_t>(InstrumentParamDescProxy::MakeGlobalId(slot, local)));
            int32_t owner = -1;
            if (!FindMappableOfMappingParam(descriptor.mName, owner, slotId))
                owner = -1;
            // A mapping without an owner is stored as -1 rather than left out, which keeps the
            // positions of the parallel lists in step.
            family.mOwners.push_back(owner);
        }
        // The lists can be sized only now that all mapping parameters are known; -1 means that the
        // mapping has no amount parameter.
        for (auto& [name, family] : mapping.mSlotFamilies)
            family.mAmountParams.assign(family.mMappingParams.size(), -1);

        // An amount goes beside the mapping of the same index of its mappable.
        for (uint32_t j = 0; j < count; ++j) {
            const uint32_t local = j | kInternalParamBit;
            const ParamDescriptor& descriptor = mDescriptors->GetDescriptor(slot, local);
            int32_t owner = -1;
            if (descriptor.mIsMappingParam || !descriptor.mIsMappingAmountParam ||
                !FindMappableOfAmountParam(descriptor.mName, owner, slotId))
                continue;
            // The at call throws if the owner is not in mMappables, so the lookup by amount name
            // must yield only ids that are registered there.
            const MappableInfo& info = mMappables.at(owner);
            const int32_t index = MappingNames::IndexFromFirst(descriptor.mName, info.mAmountParamName);
            const auto it = mapping.mSlotFamilies.find(FamilyOf(info).mName);
            if (index < 0 || it == mapping.mSlotFamilies.end())
                continue;
            SlotFamily& family = it->second;
            int32_t seen = 0;
            for (size_t k = 0; k < family.mOwners.size(); ++k) {
                // Short-circuiting makes seen count only this owner's mappings. With owners 7, 9,
                // 7, 7 and index 1 for owner 7, position 0 raises seen to 1, position 1 is passed
                // over, and position 2 matches.
                if (family.mOwners[k] != owner || seen++ != index)
                    continue;
                const auto id = static_cast<int32_t>(InstrumentParamDescProxy::MakeGlobalId(slot, local));
                family.mAmountParams[k] = id;
                ListenToParam(id);
                break;
            }
        }
    }
    mapping.mPage = productId;
    LoadCurrentSlot();

    // Assigned after the call because LoadCurrentSlot may itself have changed mCurrentSlot.
    mLoadingSlot = mCurrentSlot;
    const int32_t tab = ReservedId(kRM_MapControllerTab);
    if (tab != -1)
        Write(kOriginMappingWrite, tab, static_cast<float>(mCurrentSlot) * 0.5f);
    return true;
}

// Resolves the mappings of mLoadingSlot, which need not be the current slot. Each mapping keeps
// its stored target, takes the default of its page, or stays at -1. Macro start values, base
// values and labels follow in that order, once all targets are settled, because each base value is
// computed from where the macros then stand.
void ParamMappingMgr::LoadCurrentSlot()
{
    PublishScope publish(*this);
    SetAllComponentTexts(std::string());
    // With a multi flag of 0 slot 1 is resolved, whatever slot the caller had put in mLoadingSlot.
    if (mPresetManager && mPresetManager->GetMultiFlag() == 0)
        mLoadingSlot = mCurrentSlot = 1;
    if (mLoadingSlot < 0 || mLoadingSlot > kMaxSlot)
        return;

    // One resolved mapping, held back so that labels and titles are updated after the base values.
    // mIndex counts within the owner, and mDestination may be -1.
    struct Record {
        int32_t mIndex;
        int32_t mDestination;
        int32_t mOwner;
    };
    std::vector<Record> records;
    std::vector<int32_t> destinations;
    // Owners whose mappings all took the file's defaults in this pass (true),
    // or of which the preset or the user chose one (false).
    std::map<int32_t, bool> defaultedOwners;
    auto setOwnerTexts = [&](int32_t owner, const std::string& text) {
        const auto it = mComponentListeners.find(owner);
        if (it == mComponentListeners.end())
            return;
        for (IMappingLabel* component : it->second) {
            // A list of the targets stays empty rather than naming a missing one.
            if (component->GetMappingIndex() == IMappingLabel::kAllTargets)
                continue;
            component->SetMappingLabel(text);
            component->RepaintMappingLabel();
        }
    };

    SlotMapping& mapping = mSlots[static_cast<size_t>(mLoadingSlot)];
    for (auto& [name, slotFamily] : mapping.mSlotFamilies) {
        const MappingFamily* family = FindFamily(name);
        if (!family) {
            NV_LOG_LOC(kLogCategory, kLogError, "Can't find mapping family ", name);
            continue;
        }
        // Only the "current" marker is replaced here; a fixed slot and the "any" marker pass
        // through unchanged.
        const int32_t destSlot = family->mDestSlot == kDestSlotCurrent ? mLoadingSlot : family->mDestSlot;
        // Families of the slot type are resolved only when the slot being loaded is also the
        // current one.
        if (family->mType == kMappingType_Slot && mCurrentSlot != mLoadingSlot)
            continue;
        const uint32_t page = GetCurrentMappingPage(family->mType);
        // Pages are indexed from 0, so with three pages, page 3 is already out of range. The whole
        // family is then skipped and its stored targets stay untouched.
        if (page >= family->mPages.size()) {
            if (family->mType == kMappingType_Instrument)
                NV_LOG_LOC(kLogCategory, kLogError, "No mapping for param ", name, " in instrument ",
                           GetProductName(static_cast<int32_t>(page)));
            else if (family->mType == kMappingType_Slot)
                NV_LOG_LOC(kLogCategory, kLogError, "No mapping for param ", name, " in slot ", page);
            else
                NV_LOG_LOC(kLogCategory, kLogError, "No mapping for param ", name);
            continue;
        }
        const MappingPage& destinationsOfPage = family->mPages[page];
        int32_t index = 0;
        for (size_t j = 0; j < slotFamily.mMappingParams.size(); ++j) {
            const int32_t parameter = slotFamily.mMappingParams[j];
            const int32_t owner = slotFamily.mOwners[j];
            // The index restarts whenever the owner changes: owners 5, 5, 8 give 0, 1, 0. Mappings
            // without an owner always get 0.
            if (j == 0 || owner == -1 || owner != slotFamily.mOwners[j - 1])
                index = 0;
            else
                ++index;

            int32_t target = GetMappingTarget(parameter, destSlot);
            if (target != -1 && owner != -1 && WouldCreateCycle(owner, target)) {
                NV_LOG(kLogCategory, kLogError, "ParamMappingMgr: mapping of ", owner, " to ", target,
                       " closes a chain of mappings on itself; cleared");
                SetMappingTarget(parameter, destSlot, -1);
                // Resetting the local copy as well sends the mapping through the cases below, so a
                // cleared target may still be replaced by the page's default.
                target = -1;
            }
            // No default exists if the family has none or the page has fewer destinations than the
            // slot has mappings. Such a mapping shows "-" and leaves no record.
            if (target == -1 && (!family->mDefaultMapping || j >= destinationsOfPage.size())) {
                if (owner != -1)
                    setOwnerTexts(owner, "-");
                continue;
            }
            if (target == -1) {
                // Defaults go by position in the whole family, not within the owner: with owners
                // 5, 5, 8 the only mapping of 8 takes the page's third destination.
                const std::string& destinationName = destinationsOfPage[j].mName;
                // A family of "any" slot looks its default names up in the mappable's slot,
                // and keeps holding global ids.
                int32_t lookupSlot = destSlot;
                if (destSlot == kDestSlotAny) {
                    const MappableInfo* info = FindMappable(owner);
                    lookupSlot = info && info->mMappedSlot >= 0 ? info->mMappedSlot : mLoadingSlot;
                }
                int32_t local = -1;
                // The sign test comes first because a negative slot would turn into a huge number
                // in the unsigned cast.
                if (lookupSlot >= 0 &&
                    mDescriptors->FindParamId(static_cast<uint32_t>(lookupSlot), destinationName, local)) {
                    const auto candidate = static_cast<int32_t>(InstrumentParamDescProxy::MakeGlobalId(
                        static_cast<uint32_t>(lookupSlot), static_cast<uint32_t>(local)));
                    if (owner != -1 && WouldCreateCycle(owner, candidate)) {
                        NV_LOG(kLogCategory, kLogError, "ParamMappingMgr: default mapping of ", owner, " to '",
                               destinationName, "' would close a chain of mappings on itself; refused");
                    } else {
                        target = candidate;
                        SetMappingTarget(parameter, destSlot, target);
                        // Unlike an assignment, emplace keeps an entry that exists. An owner
                        // marked false by an earlier stored target therefore stays false when a
                        // later mapping takes its default.
                        if (owner != -1)
                            defaultedOwners.emplace(owner, true);
                    }
                } else {
                    NV_LOG(kLogCategory, kLogError, "ParamMappingMgr: Can't find parameter '", destinationName,
                           "' in slot ", lookupSlot);
                }
            } else {
                // This overwrites a true left by an earlier default, so one stored target is
                // enough to keep StartMacrosAtTheirDestinations off this owner.
                if (owner != -1)
                    defaultedOwners[owner] = false;
                const std::string& targetName = Descriptor(target).mName;
                const bool onPage = std::any_of(destinationsOfPage.begin(), destinationsOfPage.end(),
                                                [&](const MappingDestination& d) { return d.mName == targetName; });
                // A stored target that the page does not offer is still valid; its name is
                // remembered beside the page's own destinations.
                if (!onPage)
                    slotFamily.mExtraDestinations.insert(targetName);
            }
            ListenToParam(target);
            records.push_back({index, target, owner});
            // Several mappings may share a target, and this keeps its base value from being
            // computed more than once.
            if (target != -1 && std::find(destinations.begin(), destinations.end(), target) == destinations.end())
                destinations.push_back(target);
        }
    }
    StartMacrosAtTheirDestinations(defaultedOwners);
    for (const int32_t destination : destinations)
        UpdateBaseValue(destination, ValueOf(destination));
    for (const Record& record : records) {
        UpdateComponentLabels(record.mOwner, record.mDestination, record.mIndex);
        UpdateMappableTitle(record.mOwner);
    }
}

// A macro that the preset left to the mapping file's defaults on the slot the
// macros play on has no value of its own for these destinations: it takes the
// lowest of their values, so its travel covers theirs and its first move
// carries each from where it stands (the bases computed next hold the
// differences). A macro with an amount parameter, or one the preset mapped,
// keeps its value.
void ParamMappingMgr::StartMacrosAtTheirDestinations(const std::map<int32_t, bool>& defaultedOwners)
{
    // Only the slot the macros play on: the others' mappings wait for a later choice of it.
    if (mLoadingSlot != mCurrentSlot)
        return;
    // A parameter with a single mapping is not a macro and keeps its value, as does an owner with
    // any stored target.
    for (const auto& [owner, defaulted] : defaultedOwners) {
        const MappableInfo* info = FindMappable(owner);
        if (!defaulted || !info || info->mNbMapping < 2)
            continue;
        bool withoutAmounts = true;
        // The start value lies above the 0 to 1 range and so doubles as the mark for "no
        // destination found". Targets at 0.6 and 0.25 bring it down to 0.25; with no target it
        // stays at 2 and the macro is left alone.
        float lowest = 2.0f;
        for (int32_t n = 0; n < info->mNbMapping && withoutAmounts; ++n) {
            int32_t mapping = -1;
            int32_t amount = -1;
            int32_t destination = -1;
            if (FindMappingParamOfMappable(owner, n, mapping, amount) && amount != -1)
                withoutAmounts = false;
            else if (GetMappableTarget(owner, destination, n))
                lowest = std::min(lowest, ValueOf(destination));
        }
        if (!withoutAmounts || lowest > 1.0f)
            continue;
        ParamInterface* parameter = FindParam(owner);
        // A macro that already stands at the lowest value is not written again.
        if (parameter && parameter->GetValue() != ParamValue(lowest))
            Write(kOriginMappingNoEcho, owner, lowest);
    }
}

// Empties one slot in two stages: first its own listeners, base values and families, then whatever
// the slots still hold that points into it. Returns false only for a slot beyond kMaxSlot.
bool ParamMappingMgr::ClearSlot(uint32_t slot)
{
    if (slot > static_cast<uint32_t>(kMaxSlot))
        return false;
    PublishScope publish(*this);
    SetAllComponentTexts(std::string());
    SlotMapping& cleared = mSlots[slot];
    for (const int32_t id : cleared.mListenedParams) {
        StopListening(id);
        EraseBaseValue(id);
    }
    cleared.mListenedParams.clear();
    // As the families are gone before the sweep below, the slot's own mapping parameters are not
    // visited and their targets are not rewritten.
    cleared.mSlotFamilies.clear();

    for (size_t k = 0; k < mSlots.size(); ++k) {
        for (auto& [name, slotFamily] : mSlots[k].mSlotFamilies) {
            for (size_t j = 0; j < slotFamily.mMappingParams.size(); ++j) {
                const MappableInfo* info = FindMappable(slotFamily.mOwners[j]);
                if (!info)
                    continue;
                int32_t destSlot = FamilyOf(*info).mDestSlot;
                // "current" is the slot that holds the mapping parameter.
                if (destSlot == kDestSlotCurrent)
                    destSlot = info->mMappedSlot >= 0 ? info->mMappedSlot : static_cast<int32_t>(k);
                bool inCleared = destSlot == static_cast<int32_t>(slot);
                if (!inCleared) {
                    // A family whose destination is not fixed to the cleared slot may still aim
                    // there, so the slot is read from the target id itself. The test for -1 must
                    // precede the cast to unsigned.
                    const int32_t target = GetMappingTarget(slotFamily.mMappingParams[j], destSlot);
                    uint32_t targetSlot = 0;
                    inCleared = target != -1 &&
                                mDescriptors->GetSlotIdFromParamId(static_cast<uint32_t>(target), targetSlot) &&
                                targetSlot == slot;
                }
                if (inCleared)
                    SetMappingTarget(slotFamily.mMappingParams[j], destSlot, -1);
            }
        }
        auto& listened = mSlots[k].mListenedParams;
        // Erasing invalidates the iterator, so the loop goes on from the one that erase returns
        // and advances by itself only when the entry is kept.
        for (auto it = listened.begin(); it != listened.end();) {
            uint32_t paramSlot = 0;
            if (mDescriptors->GetSlotIdFromParamId(static_cast<uint32_t>(*it), paramSlot) && paramSlot == slot) {
                StopListening(*it);
                EraseBaseValue(*it);
                it = listened.erase(it);
            } else {
                ++it;
            }
        }
    }
    return true;
}

// Picks the current slot anew and resolves all slots again. Outside multi mode it is slot 1; in
// multi mode it follows the selected part, where 1 and 2 map to themselves and anything else, or
// no browser, gives 0.
void ParamMappingMgr::OnPresetChanged()
{
    PublishScope publish(*this);
    mCurrentSlot = 1;
    if (mPresetManager && mPresetManager->GetMultiFlag() == 1) {
        IPresetBrowserFrontEnd* browser = mPresetManager->GetPresetBrowserController();
        const int32_t part = browser ? browser->GetSelectedPart() : 0;
        mCurrentSlot = part == 2 ? 2 : (part == 1 ? 1 : 0);
    }
    // The current slot is left for last because each LoadCurrentSlot call empties the component
    // texts first; another order would leave the labels of a different slot showing.
    for (int32_t slot = 0; slot <= kMaxSlot; ++slot) {
        if (slot == mCurrentSlot)
            continue;
        mLoadingSlot = slot;
        LoadCurrentSlot();
    }
    mLoadingSlot = mCurrentSlot;
    LoadCurrentSlot();

    const int32_t tab = ReservedId(kRM_MapControllerTab);
    if (tab != -1 && !mSelectingSlotFromHardware)
        Write(kOriginMappingWrite, tab, static_cast<float>(mCurrentSlot) * kThird);
    const int32_t edited = ReservedId(kRM_MacroEdited);
    // The edited macro is reset only if one is set, which spares a needless write, and never while
    // slot 0 is current.
    if (edited != -1 && ValueOf(edited) > 0.0f && mCurrentSlot != 0)
        Write(kOriginMappingWrite, edited, 0.0f);
}

// Undoes Init and the slot loads. Slots are cleared first, while mMappables is still filled,
// because ClearSlot looks up owners there.
void ParamMappingMgr::Terminate()
{
    PublishScope publish(*this);
    for (uint32_t slot = 0; slot <= static_cast<uint32_t>(kMaxSlot); ++slot)
        ClearSlot(slot);
    if (!mMappables.empty())
        for (const int32_t id : mInitListened)
            StopListening(id);
    mInitListened.clear();
    if (mPresetManager)
        mPresetManager->RemovePresetListener(this);
    // The manager is only let go, not deleted. The other methods test this pointer before using
    // it, so null is a valid state.
    mPresetManager = nullptr;
}

} // namespace Norvane::WrapperLib
