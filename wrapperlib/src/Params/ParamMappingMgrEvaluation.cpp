// What follows a parameter change: destinations of a moved mappable, base values
// of a moved destination, amounts, macro names, the assignment modes, touch and
// name assignment, and the hardware slot-select buttons.
#include "Params/ParamMappingMgr.h"

#include "CLog.h"
#include "FixedString256.h"
#include "Params/IParametersModifier.h"
#include "Params/MappingNames.h"
#include "Params/ParamInterface.h"

#include <algorithm>
#include <climits>

namespace Norvane::WrapperLib {

namespace {

constexpr const char* kLogCategory = "parameters";
constexpr float kThird = 0.33333334f;
constexpr int32_t kNoneExcluded = INT32_MIN;
// Nested notifications beyond this depth come from a chain that does not end.
constexpr int32_t kMaxNotificationDepth = 64;

class DepthGuard {
  public:
    explicit DepthGuard(int32_t& depth) : mDepth(depth) { ++mDepth; }
    ~DepthGuard() { --mDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    bool TooDeep() const { return mDepth > kMaxNotificationDepth; }

  private:
    int32_t& mDepth;
};

} // namespace

// ---------------------------------------------------------------------------
// Evaluation

void ParamMappingMgr::OnMappableChanged(int32_t mappable, const ParamValue& value, int32_t origin)
{
    if (origin == kOriginPreview || origin == kOriginMappedDest)
        return;
    const MappableInfo* info = FindMappable(mappable);
    if (!info || !value.IsFloat())
        return;
    PublishScope publish(*this);
    if (std::find(mPropagating.begin(), mPropagating.end(), mappable) != mPropagating.end()) {
        NV_LOG(kLogCategory, kLogError, "Mapping chain comes back to parameter ", mappable, ": propagation stopped");
        return;
    }
    mPropagating.push_back(mappable);
    const int32_t count = info->mNbMapping;
    for (int32_t n = 0; n < count; ++n) {
        int32_t destination = -1;
        if (GetMappableTarget(mappable, destination, n))
            UpdateDestination(mappable, value.GetFloat(), destination, origin, false, false);
    }
    mPropagating.pop_back();
}

float ParamMappingMgr::ResolveBaseValue(int32_t mappable, float value, int32_t destination,
                                        const std::vector<MappingPair>& pairs)
{
    const auto first = std::find_if(pairs.begin(), pairs.end(),
                                    [mappable](const MappingPair& pair) { return pair.first == mappable; });
    if (first != pairs.end() && IsDirectPair(*first)) {
        SetBaseValue(destination, value);
        return value;
    }
    return GetBaseValue(destination, ValueOf(destination));
}

void ParamMappingMgr::UpdateDestination(int32_t mappable, float value, int32_t destination, int32_t origin,
                                        bool exclude, bool feedback)
{
    std::vector<MappingPair> pairs;
    GetAllMappablesAndAmountsForMapped(destination, pairs);
    const float base = ResolveBaseValue(mappable, value, destination, pairs);
    const float sum = GetModulationSum(pairs, exclude ? mappable : kNoneExcluded);
    const float written = Clamp01(base + sum);
    // The destination's own notification must not take a clamped value for its base.
    const int32_t previous = mWritingDestination;
    mWritingDestination = destination;
    Write(feedback ? kOriginMappingNoEcho : kOriginMappedDest, destination, written);
    mWritingDestination = previous;
    UpdateDirectMappables(pairs, base, destination);
    if (origin != kOriginMappingNoEcho && Descriptor(destination).mMappable)
        OnMappableChanged(destination, ParamValue(written), origin);
}

// ---------------------------------------------------------------------------
// Notifications

void ParamMappingMgr::OnParamChanged(uint32_t uid, const ParamValue& value, uint32_t origin)
{
    if (origin == static_cast<uint32_t>(kOriginPreview))
        return;
    PublishScope publish(*this);
    DepthGuard guard(mNotificationDepth);
    if (guard.TooDeep()) {
        NV_LOG(kLogCategory, kLogError, "Mapping notifications nested too deep at parameter ", uid, ": stopped");
        return;
    }
    const auto id = static_cast<int32_t>(uid);
    const float x = value.IsFloat() ? value.GetFloat() : 0.0f;
    const int32_t mapAssign = ReservedId(kRM_MapAssignModeOn);
    const int32_t macroAssign = ReservedId(kRM_MacroAssignIndex);
    const int32_t macroEdited = ReservedId(kRM_MacroEdited);
    const auto midiAssign = static_cast<int32_t>(kParamIdMidiAssign);

    if (id == mapAssign) {
        if (x > 0.0f) {
            if (FindParam(midiAssign))
                Write(kOriginMappingWrite, midiAssign, 0.0f);
            if (macroAssign != -1)
                Write(kOriginMappingWrite, macroAssign, 0.0f);
            if (macroEdited != -1)
                Write(kOriginMappingWrite, macroEdited, 0.0f);
            Write(kOriginMappingWrite, static_cast<int32_t>(kParamIdCurrentMidiLearn), -1.0f);
            SetCurrentAssignTarget(-1, true);
        }
        mMapAssignMode = x > 0.0f;
        return;
    }
    if (id == macroAssign) {
        if (x > 0.0f) {
            Write(kOriginMappingWrite, midiAssign, 0.0f);
            if (mapAssign != -1)
                Write(kOriginMappingWrite, mapAssign, 0.0f);
            if (macroEdited != -1 && ValueOf(macroEdited) > 0.0f)
                SelectEditedMacro();
        }
        mMacroAssignMode = x > 0.0f;
        return;
    }
    if (id == macroEdited) {
        if (macroAssign != -1 && ValueOf(macroAssign) > 0.0f)
            SelectEditedMacro();
        return;
    }
    if (id == midiAssign) {
        if (x > 0.0f) {
            if (mapAssign != -1)
                Write(kOriginMappingWrite, mapAssign, 0.0f);
            if (macroAssign != -1)
                Write(kOriginMappingWrite, macroAssign, 0.0f);
        }
        return;
    }

    const int32_t tab = ReservedId(kRM_MapControllerTab);
    if (id == tab) {
        const int32_t page = NormalizedToIndex(x, kMaxSlot + 1);
        const int32_t old = mCurrentSlot;
        if (!(mPresetManager && mPresetManager->IsPresetLoading())) {
            mCurrentSlot = mLoadingSlot = page;
            LoadCurrentSlot();
            // A single preset has no mixer part: its macros stay on slot 1, and the
            // parameter says so to whoever shows the choice made there (the
            // manager's own writes stand as they are).
            if (mCurrentSlot != page && origin != static_cast<uint32_t>(kOriginMappingWrite))
                Write(kOriginMappingWrite, tab, static_cast<float>(mCurrentSlot) * kThird);
        }
        if (page != old) {
            if (macroAssign != -1)
                Write(kOriginMappingWrite, macroAssign, 0.0f);
            if (mCurrentSlot != 0 && macroEdited != -1)
                Write(kOriginMappingWrite, macroEdited, 0.0f);
        }
        return;
    }
    const int32_t firstButton = ReservedId(kRM_ControllerTabSelect);
    if (firstButton != -1 && id >= firstButton && id < firstButton + 3 && tab != -1 && value.IsFloat()) {
        HandleSelectButton(static_cast<uint32_t>(id - firstButton), x);
        return;
    }

    const ParamDescriptor& descriptor = Descriptor(id);
    uint32_t slot = 0;
    int32_t mappable = -1;
    if (descriptor.mIsMappingAmountParam && mDescriptors->GetSlotIdFromParamId(uid, slot) &&
        FindMappableOfAmountParam(descriptor.mName, mappable, static_cast<int32_t>(slot))) {
        // The index of an amount counts from the mappable's first amount, whatever its number.
        const int32_t index = MappingNames::IndexFromFirst(descriptor.mName, mMappables.at(mappable).mAmountParamName);
        int32_t destination = -1;
        if (index >= 0 && GetMappableTarget(mappable, destination, index))
            UpdateDestination(mappable, ValueOf(mappable), destination, static_cast<int32_t>(origin), false, true);
        return;
    }
    const auto macroName = std::find(mMacroNameParams.begin(), mMacroNameParams.end(), id);
    if (macroName != mMacroNameParams.end()) {
        ReadMacroName(static_cast<size_t>(macroName - mMacroNameParams.begin()), value);
        return;
    }
    // A destination moved: its base value follows, unless a mapping wrote it.
    if (origin != static_cast<uint32_t>(kOriginMappedDest) && value.IsFloat() && id != mWritingDestination)
        UpdateBaseValue(id, x);
}

void ParamMappingMgr::ReadMacroName(size_t index, const ParamValue& value)
{
    if (index >= mMacros.size())
        return;
    std::string name;
    if (value.IsData() && value.GetDataSize() > 0) {
        const auto* bytes = reinterpret_cast<const char*>(value.Bytes());
        const auto size = static_cast<size_t>(value.GetDataSize());
        name.assign(bytes, std::find(bytes, bytes + size, '\0'));
    }
    mMacroNames[index] = name;
    const int32_t macro = mMacros[index];
    UpdateComponentLabels(macro, -1, -1);
    UpdateMappableTitle(macro);
    std::vector<MappingPair> pairs;
    GetAllMappablesAndAmountsForMapped(macro, pairs);
    for (const MappingPair& pair : pairs)
        UpdateComponentLabels(pair.first, macro, -1);
}

void ParamMappingMgr::SelectEditedMacro()
{
    ParamInterface* edited = FindParam(ReservedId(kRM_MacroEdited));
    if (!edited)
        return;
    const auto items = static_cast<int64_t>(edited->GetValueCount()) - 1;
    const auto macros = static_cast<int64_t>(mMacros.size());
    if (items != macros)
        NV_LOG(kLogCategory, kLogError, "The parameter ", "Macro Edited", " has ", items,
               " macros, but there are actually ", macros,
               " macro parameters defined in the XML.\n[LOG] ## (A macro is a param with mappable=\"1\" and "
               "nb_mapping=\"X\", X > 1)");
    const int64_t steps = items + 1;
    int64_t index = 0;
    // The value may come from the processor: one outside [0, 1] takes the nearer end.
    if (steps >= 1 && steps <= INT_MAX && edited->GetValue().IsFloat())
        index = NormalizedToIndex(edited->GetValue().GetFloat(), static_cast<int>(steps));
    if (index >= 1 && index <= macros)
        SetCurrentAssignTarget(mMacros[static_cast<size_t>(index - 1)], true);
}

void ParamMappingMgr::HandleSelectButton(uint32_t button, float value)
{
    const int32_t tab = ReservedId(kRM_MapControllerTab);
    auto rewriteTab = [&] { Write(kOriginMappingWrite, tab, ValueOf(tab)); };
    if (mMapAssignMode || mMacroAssignMode) {
        NV_LOG("gui", kLogNotice, "Cannot process hw event to select slot : mapping in progress");
        rewriteTab();
        return;
    }
    if (value == 1.0f) {
        SetSelectButtonHeld(button, true);
        if (mSlots[1].mSelectButtonHeld && mSlots[2].mSelectButtonHeld)
            mBothPartButtonsHeld = true;
        rewriteTab();
        return;
    }
    if (value != 0.0f) {
        rewriteTab();
        return;
    }
    if (!mSlots[button].mSelectButtonHeld)
        return;
    SetSelectButtonHeld(button, false);
    const bool anyHeld =
        std::any_of(mSlots.begin(), mSlots.end(), [](const SlotMapping& s) { return s.mSelectButtonHeld; });
    if (mBothPartButtonsHeld) {
        if (!anyHeld)
            mBothPartButtonsHeld = false;
    } else if (!mPartEditedWhileHeld) {
        mSelectingSlotFromHardware = true;
        std::string text;
        bool selected = false;
        if (mPresetManager) {
            IPresetBrowserFrontEnd* browser = mPresetManager->GetPresetBrowserController();
            selected = browser && (!browser->HasBoundPresetManager() ||
                                   browser->SelectPartFromHardware(static_cast<int32_t>(button), text));
        }
        mSelectingSlotFromHardware = false;
        if (selected) {
            NV_LOG("gui", kLogInfo, "Process hw event to select slot - idx = ", button);
            Write(kOriginMappingWrite, tab, static_cast<float>(button) * kThird);
            IHardwareDisplay* display = mPresetManager ? mPresetManager->GetHardwareDisplay() : nullptr;
            if (!text.empty() && display)
                display->SendText(text);
            return;
        }
    } else if (!anyHeld) {
        mPartEditedWhileHeld = false;
    }
    rewriteTab();
}

// ---------------------------------------------------------------------------
// Assignment

void ParamMappingMgr::SetMapping(int32_t mappable, int32_t destination, int32_t n)
{
    const MappableInfo* info = FindMappable(mappable);
    if (!info || n >= info->mNbMapping)
        return;
    const bool single = info->mNbMapping < 2;
    if (n == -1) {
        if (!single)
            return;
        n = 0;
    }
    if (n < 0)
        return;
    PublishScope publish(*this);
    const int32_t slot = SlotOf(*info);
    const MappingFamily& family = FamilyOf(*info);
    const int32_t destSlot = family.mDestSlot == kDestSlotCurrent ? slot : family.mDestSlot;
    int32_t mappingParam = -1;
    int32_t amountParam = -1;
    if (!FindMappingParamOfMappable(mappable, n, mappingParam, amountParam))
        return;
    if (destination != -1) {
        if (WouldCreateCycle(mappable, destination)) {
            NV_LOG(kLogCategory, kLogError, "Can't set mapping: parameter ", destination, " already leads back to ",
                   mappable, "; a cycle is refused");
            return;
        }
        // A destination the mapping parameter cannot hold leaves the mapping as it is.
        if (destSlot != kDestSlotAny) {
            uint32_t targetSlot = 0;
            const uint32_t index = InternalParamIds::GetParamIndex(static_cast<uint32_t>(destination));
            if (!mDescriptors->GetSlotIdFromParamId(static_cast<uint32_t>(destination), targetSlot) ||
                static_cast<int32_t>(targetSlot) != destSlot ||
                mDescriptors->IsInvalidIndex(targetSlot, index % kParamsPerSlot,
                                             !InternalParamIds::IsInternalParam(static_cast<uint32_t>(destination)))) {
                NV_LOG(kLogCategory, kLogError, "Can't set mapping: paramid ", static_cast<uint32_t>(destination),
                       " doesn't belong to slot ", destSlot);
                return;
            }
        }
    }
    const int32_t old = GetMappingTarget(mappingParam, destSlot);
    if (old != -1 && !single)
        UpdateDestination(mappable, ValueOf(mappable), old, kOriginMappingWrite, true, false);
    SetMappingTarget(mappingParam, destSlot, destination);
    if (destination != -1) {
        ListenToParam(destination);
        if (single)
            UpdateBaseValue(destination, GetBaseValue(destination, ValueOf(destination)));
        else
            UpdateDestination(mappable, ValueOf(mappable), destination, kOriginMappingWrite, false, false);
    }
    UpdateComponentLabels(mappable, destination, n);
    UpdateMappableTitle(mappable);
}

void ParamMappingMgr::AssignTouchedParam(int32_t id)
{
    const int32_t target = mCurrentAssignTarget;
    const MappableInfo* info = FindMappable(target);
    if (target == -1 || !info)
        return;
    int32_t destSlot = FamilyOf(*info).mDestSlot;
    if (destSlot == kDestSlotCurrent)
        destSlot = SlotOf(*info);
    uint32_t slotOfId = 0;
    const bool known = mDescriptors->GetSlotIdFromParamId(static_cast<uint32_t>(id), slotOfId);
    if (!known || (destSlot != kDestSlotAny && destSlot != static_cast<int32_t>(slotOfId))) {
        NV_LOG("gui", kLogWarning, "Cannot assign parameter ", target, " to parameter ", id, " on slot ",
               destSlot == kDestSlotAny ? static_cast<int32_t>(slotOfId) : destSlot);
    } else {
        int32_t n = 0;
        if (info->mNbMapping >= 2) {
            const int32_t macroAssign = ReservedId(kRM_MacroAssignIndex);
            if (macroAssign == -1 || ValueOf(macroAssign) == 0.0f)
                return;
            n = ReservedIndex(kRM_MacroAssignIndex) - 1;
        }
        SetMapping(target, id, n);
    }
    const int32_t shown = ReservedId(kRM_CurrentMapAssignTarget);
    if (shown != -1)
        Write(kOriginMappingWrite, shown, static_cast<float>(id));
}

int32_t ParamMappingMgr::SetCurrentAssignTarget(int32_t mappable, bool notify)
{
    int32_t current = mappable;
    for (size_t hop = 0;; ++hop) {
        const MappableInfo* info = FindMappable(current);
        if (!info) {
            mCurrentAssignTarget = -1;
            break;
        }
        if (Descriptor(current).mMapAssignable) {
            mCurrentAssignTarget = current;
            break;
        }
        if (info->mNbMapping != 1) {
            mCurrentAssignTarget = -1;
            break;
        }
        int32_t next = -1;
        if (!GetMappableTarget(current, next, 0))
            break;
        if (hop >= HopLimit()) {
            NV_LOG(kLogCategory, kLogError, "Mapping chain of parameter ", mappable, " does not end");
            break;
        }
        current = next;
    }
    if (!notify)
        return mCurrentAssignTarget;
    const int32_t shown = ReservedId(kRM_CurrentMapAssignTarget);
    if (shown == -1)
        return mCurrentAssignTarget;
    int32_t x = -1;
    if (mCurrentAssignTarget != -1) {
        int32_t n = 0;
        const MappableInfo* info = FindMappable(mappable);
        if (info && info->mNbMapping >= 2) {
            const int32_t macroAssign = ReservedId(kRM_MacroAssignIndex);
            if (macroAssign == -1 || ValueOf(macroAssign) == 0.0f)
                mCurrentAssignTarget = -1;
            else
                n = ReservedIndex(kRM_MacroAssignIndex) - 1;
        }
        int32_t destination = -1;
        if (mCurrentAssignTarget != -1 && GetMappableTarget(mCurrentAssignTarget, destination, n) && destination != -1)
            x = destination;
    }
    Write(kOriginMappingWrite, shown, static_cast<float>(x));
    return mCurrentAssignTarget;
}

int32_t ParamMappingMgr::ResolveAssignTarget(int32_t mappable, int32_t fallback)
{
    if (IsFirstTargetAMacro(mappable)) {
        mCurrentAssignTarget = -1;
        return -1;
    }
    int32_t destination = -1;
    if (IsFirstTargetNotMappable(mappable) && !mMappables.empty() && mLoadingSlot <= kMaxSlot &&
        FindMappable(mappable) && GetMappableTarget(mappable, destination, 0)) {
        mCurrentAssignTarget = mappable;
        const int32_t shown = ReservedId(kRM_CurrentMapAssignTarget);
        if (shown != -1)
            Write(kOriginMappingWrite, shown, static_cast<float>(destination));
        return destination;
    }
    return fallback;
}

int32_t ParamMappingMgr::StartMapAssign(const std::string& name)
{
    int32_t local = -1;
    const int32_t mapAssign = ReservedId(kRM_MapAssignModeOn);
    if (!mDescriptors->FindParamId(0, name, local) || mapAssign == -1)
        return -1;
    const auto id = static_cast<int32_t>(InstrumentParamDescProxy::MakeGlobalId(0, static_cast<uint32_t>(local)));
    Write(kOriginMappingWrite, mapAssign, 1.0f);
    const int32_t target = SetCurrentAssignTarget(id, true);
    const int32_t resolved = ResolveAssignTarget(id, target);
    if (resolved != -1)
        Write(kOriginMappingWrite, static_cast<int32_t>(kParamIdCurrentMidiLearn), static_cast<float>(resolved));
    return -1;
}

bool ParamMappingMgr::SetMappingByName(const std::string& mappableName, const std::string& destinationName, int32_t n,
                                       int32_t depth)
{
    const int32_t mapAssign = ReservedId(kRM_MapAssignModeOn);
    if (mapAssign != -1)
        Write(kOriginMappingWrite, mapAssign, 0.0f);
    int32_t local = -1;
    if (!mDescriptors->FindParamId(0, mappableName, local))
        return false;
    const auto mappable = static_cast<int32_t>(InstrumentParamDescProxy::MakeGlobalId(0, static_cast<uint32_t>(local)));
    const MappableInfo* info = FindMappable(mappable);
    if (!info)
        return false;
    int32_t destSlot = FamilyOf(*info).mDestSlot;
    if (destSlot < 0)
        destSlot = SlotOf(*info);
    int32_t destination = -1;
    bool result = false;
    int32_t destinationLocal = -1;
    if (destSlot >= 0 && destSlot <= kMaxSlot &&
        mDescriptors->FindParamId(static_cast<uint32_t>(destSlot), destinationName, destinationLocal)) {
        destination = static_cast<int32_t>(InstrumentParamDescProxy::MakeGlobalId(
            static_cast<uint32_t>(destSlot), static_cast<uint32_t>(destinationLocal)));
        result = true;
    }
    const int64_t hops = std::min<int64_t>(depth, static_cast<int64_t>(HopLimit()));
    for (int64_t i = 0; i < hops; ++i) {
        if (destination == -1 || !Descriptor(destination).mMappable) {
            SetMapping(mappable, destination, n);
            DumpMapping(mappable);
            return result;
        }
        int32_t next = -1;
        const bool isMacro = std::find(mMacros.begin(), mMacros.end(), destination) != mMacros.end();
        if (mMappables.empty() || mLoadingSlot > kMaxSlot || !FindMappable(destination) || isMacro ||
            !GetMappableTarget(destination, next, 0)) {
            SetMapping(mappable, -1, n);
            DumpMapping(mappable);
            return result;
        }
        destination = next;
    }
    SetMapping(mappable, destination, n);
    DumpMapping(mappable);
    return result;
}

int32_t ParamMappingMgr::GetEditedMacroIndex() const
{
    const int32_t edited = ReservedId(kRM_MacroEdited);
    if (edited == -1)
        return -1;
    return NormalizedToIndex(ValueOf(edited), 9);
}

void ParamMappingMgr::SetEditedMacroIndex(int32_t index)
{
    const int32_t edited = ReservedId(kRM_MacroEdited);
    if (edited != -1)
        Write(kOriginMappingWrite, edited, static_cast<float>(index) * 0.125f);
}

} // namespace Norvane::WrapperLib
