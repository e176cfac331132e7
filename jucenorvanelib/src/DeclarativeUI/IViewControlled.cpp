/*
 * Ties a view to the parameters it shows or edits: a generator makes one controller per parameter
 * id, and the view's reads and writes pass through those controllers. Construction builds the
 * bindings first and then publishes signals and slots in the owner's tables; destruction withdraws
 * the signals, ends the view's life token and then releases the bindings. Two pieces of state
 * steer the traffic: the active flags choose the targets of the group writes, while mCurrentIdx,
 * once it is not -1, overrides the id handed to GetParameterController. When a slot or an offset
 * moves an id, the controller follows first, then the OnParamIdChanged hook, then
 * UpdateViewFromModel. The derived class at the end uses that hook to keep its table of named
 * roles in step.
 */
#include "DeclarativeUI/IViewControlled.h"

#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/ValueText.h"

#include "CException.h"
#include "CLog.h"

#include <algorithm>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

// The MIDI-learn state starts default-constructed; it meets the controller later, in
// InitMidiAssignables or Rebind.
ParamBinding::ParamBinding(uint32_t paramId, std::unique_ptr<IParameterController> controller, bool active)
    : mActive(active), mController(std::move(controller)), mParamId(paramId)
{
}

// ---------------------------------------------------------------------------
// IViewControlled

IViewControlled::IViewControlled(IParameterControllerGenerator* generator, const std::vector<uint32_t>& paramIds,
                                 SmartComponent* owner)
    : mGenerator(generator), mOwner(owner)
{
    // Bindings come before registration: if building them throws, the owner has not yet been given
    // pointers to the signals of a view that will not exist.
    BuildBindings(paramIds);
    if (mOwner)
        RegisterOnOwner();
}

IViewControlled::IViewControlled(IParameterControllerGenerator* generator, int32_t paramId, SmartComponent* owner)
    : IViewControlled(generator, std::vector<uint32_t>{static_cast<uint32_t>(paramId)}, owner)
{
}

// Defined here rather than in the header because the unique_ptr to ValueTextFormat needs the
// complete type to delete it.
IViewControlled::~IViewControlled()
{
    // Must run while the signal members still exist, since the owner's table holds their
    // addresses.
    UnregisterFromOwner();
    // Disarms the guarded slots before any binding goes, so a slot still held by the owner cannot
    // walk a half-destroyed list.
    EndLife();
    mDisplayName.clear();
    mMacroController.reset();
    for (ParamBinding& binding : mBindings) {
        // Overwriting the label with an empty one drops its tie to the controller before that
        // controller is deleted on the next line.
        binding.mMidiAssignable = MidiAssignable();
        binding.mController.reset();
    }
    mBindings.clear();
}

std::string IViewControlled::GetOwnerName() const
{
    return mOwner ? mOwner->getName().toStdString() : std::string();
}

std::string IViewControlled::OwnerNameOrNone() const
{
    return mOwner ? GetOwnerName() : std::string("None");
}

void IViewControlled::RegisterOnOwner()
{
    Signals& signals = *mOwner;
    // Taken while the owner is certainly alive; UnregisterFromOwner later asks this watch before
    // it touches the owner through the raw pointer.
    mOwnerLife = mOwner->GetLifeWatch();
    signals.RegisterSignal<void(double)>("ParameterValueChanged", &mParameterValueChanged);
    signals.RegisterSignal<void(int, float)>("ParameterValueChangedWithParamId", &mParameterValueChangedWithParamId);
    signals.RegisterSignal<void(int)>("DiscreteParameterValueChanged", &mDiscreteParameterValueChanged);

    Slots& slots = *mOwner;
    const LifeToken& life = GetLifeToken();
    // Each slot captures the raw this pointer, so the life token's guard is what keeps a call
    // after destruction from reaching it.
    slots.RegisterSlot<void(int)>("SwitchParam", life.Guard([this](int index) { SelectParamIdx(index); }));
    // The string argument is ignored. One default, that of the current binding or else of the
    // first, goes to every active binding: with defaults 0.5 and 0.2, both active and the first
    // one current, both receive 0.5. ResetAllParams differs, as it gives each binding its own
    // default.
    slots.RegisterSlot<void(const std::string&)>(
        "ResetParam", life.Guard([this](const std::string&) { SetAllParamValues(GetParamDefaultValue(-1), true); }));
    slots.RegisterSlot<void(double)>(
        "SetParamValue", life.Guard([this](double value) { SetAllParamValues(static_cast<float>(value), true); }));
    // Changes the flags alone: the current binding stays as it was and the view is not refreshed.
    slots.RegisterSlot<void()>("Parameter_NotifyAll", life.Guard([this] {
        for (ParamBinding& binding : mBindings)
            binding.mActive = true;
    }));
    // front() needs a non-empty list, which holds after construction because MakeBindings rejects
    // an empty id list.
    slots.RegisterSlot<void()>("Parameter_NotifyFirst", life.Guard([this] {
        for (ParamBinding& binding : mBindings)
            binding.mActive = false;
        mBindings.front().mActive = true;
    }));
    slots.RegisterSlot<void(int, int)>("Parameter_NotifyIdx",
                                       life.Guard([this](int index, int active) { SetParamIdxActive(index, active); }));
    slots.RegisterSlot<void(int, int)>("SetParamIdForIndex", life.Guard([this](int index, int paramId) {
        // The controller must serve the new id before the hook and the refresh run, or the view
        // would redraw from the previous parameter.
        SetParamIdForIndex(index, paramId);
        OnParamIdChanged(index, paramId);
        UpdateViewFromModel(paramId);
    }));
}

// Takes out just the signals. The slots stay in the owner's table and are made harmless by the
// life token instead.
void IViewControlled::UnregisterFromOwner()
{
    if (!mOwner || !mOwnerLife.IsAlive())
        return;
    Signals& signals = *mOwner;
    signals.UnregisterSignal<void(double)>("ParameterValueChanged", &mParameterValueChanged);
    signals.UnregisterSignal<void(int, float)>("ParameterValueChangedWithParamId", &mParameterValueChangedWithParamId);
    signals.UnregisterSignal<void(int)>("DiscreteParameterValueChanged", &mDiscreteParameterValueChanged);
}

// ---------------------------------------------------------------------------
// Bindings

std::vector<ParamBinding> IViewControlled::MakeBindings(const std::vector<uint32_t>& paramIds)
{
    const std::string name = GetOwnerName();
    if (!mGenerator)
        NV_THROW("Init failed, ParameterController Generator is null for component " + name);
    if (paramIds.empty())
        NV_THROW("Init failed, no param id defined for component" + name);
    // Collected in a local list so that a generator that throws halfway leaves mBindings
    // untouched; the controllers already made are deleted with the local list.
    std::vector<ParamBinding> bindings;
    bindings.reserve(paramIds.size());
    for (size_t i = 0; i < paramIds.size(); ++i) {
        // The generator gets this view itself. During construction the derived part does not exist
        // yet, so UpdateViewFromModel, pure virtual here, must not be called from inside the
        // creation.
        std::unique_ptr<IParameterController> controller(
            mGenerator->CreateParameterController(static_cast<int32_t>(paramIds[i]), mOwner, this));
        // Only the first binding of the new batch starts active.
        bindings.emplace_back(paramIds[i], std::move(controller), i == 0);
    }
    return bindings;
}

void IViewControlled::BuildBindings(const std::vector<uint32_t>& paramIds)
{
    std::vector<ParamBinding> fresh = MakeBindings(paramIds);
    // Reserving first puts the one allocation that may fail ahead of the first append; the moves
    // after it are noexcept, so either all new bindings arrive or none. Flags of earlier bindings
    // are kept, so appending to a list whose first binding is active leaves two active ones.
    mBindings.reserve(mBindings.size() + fresh.size());
    for (ParamBinding& binding : fresh)
        mBindings.push_back(std::move(binding));
}

void IViewControlled::SetParamIds(const std::vector<uint32_t>& paramIds)
{
    const bool hadBindings = !mBindings.empty();
    // Remembers the first binding's id, not that of the current one.
    const uint32_t remembered = hadBindings ? mBindings.front().mParamId : kNoParamId;
    std::vector<ParamBinding> fresh = MakeBindings(paramIds);
    // The old bindings go (each label and controller with it) once the new ones exist.
    std::swap(mBindings, fresh);
    // After the swap, fresh holds the old bindings; they are taken apart in the same order as in
    // the destructor, label before controller.
    for (ParamBinding& binding : fresh) {
        binding.mMidiAssignable = MidiAssignable();
        binding.mController.reset();
    }
    fresh.clear();
    int32_t index = 0;
    // An id that is gone gives -1, which max turns into 0. Old ids {10, 11} and new ids {12, 10}
    // give index 1; new ids {12, 13} give index 0, and the failed search is logged.
    if (hadBindings)
        index = std::max(GetParamIdxFromId(static_cast<int32_t>(remembered)), 0);
    // Also renews mCurrentIdx, which until here still refers to the old list. From now on a
    // binding is current even if none was before.
    SelectParamIdx(index);
}

void IViewControlled::SelectParamIdx(int32_t index)
{
    // Cleared first because SetParamIdxActive takes the first active binding as the current one; a
    // leftover flag at a lower index would win over the requested one.
    for (ParamBinding& binding : mBindings)
        binding.mActive = false;
    SetParamIdxActive(index, 1);
    const auto last = static_cast<int32_t>(mBindings.size()) - 1;
    // Sets the exact position again, since SetParamIdxActive finds it by id and stops at the first
    // match: with ids {7, 7} and index 1 it yields 0, and this line makes it 1. The inner max
    // keeps the upper bound at 0 for an empty list, because std::clamp is undefined when the upper
    // bound is below the lower.
    mCurrentIdx = std::clamp(index, 0, std::max(last, 0));
    UpdateViewFromModel(static_cast<int32_t>(GetParamIdFromIdx(mCurrentIdx)));
}

void IViewControlled::SetParamIdxActive(int32_t index, int32_t active)
{
    // Zero and negative values of active both switch the binding off; an index outside the list
    // changes no flag.
    if (index >= 0 && index < static_cast<int32_t>(mBindings.size()))
        mBindings[static_cast<size_t>(index)].mActive = active > 0;
    // Without a current binding only the flag changes. Nothing becomes current by this route and
    // the view is not refreshed; SelectParamIdx does both itself.
    if (mCurrentIdx == -1)
        return;
    // The current binding follows the lowest active index: with 2 current and alone active,
    // switching on 0 makes 0 current. When no flag is left, the current binding stays.
    const auto found =
        std::find_if(mBindings.begin(), mBindings.end(), [](const ParamBinding& binding) { return binding.mActive; });
    if (found == mBindings.end())
        return;
    mCurrentIdx = GetParamIdxFromId(static_cast<int32_t>(found->mParamId));
    UpdateViewFromModel(static_cast<int32_t>(GetParamIdFromIdx(mCurrentIdx)));
}

bool IViewControlled::IsParamIdxActive(int32_t index) const
{
    return index >= 0 && index < static_cast<int32_t>(mBindings.size()) &&
           mBindings[static_cast<size_t>(index)].mActive;
}

uint32_t IViewControlled::GetParamIdFromIdx(int32_t index) const
{
    if (index >= 0 && index < static_cast<int32_t>(mBindings.size()))
        return mBindings[static_cast<size_t>(index)].mParamId;
    NV_LOG_LOC("gui", kLogError, "Cannot find index ", index,
               " on the parameter controller list (size:", mBindings.size(), ")");
    return kNoParamId;
}

uint32_t IViewControlled::GetParamIdFromIdx(uint32_t index) const
{
    if (index < mBindings.size())
        return mBindings[index].mParamId;
    NV_LOG_LOC("gui", kLogError, "Cannot find index ", index,
               " on the parameter controller list (size:", mBindings.size(), ")");
    return kNoParamId;
}

int32_t IViewControlled::GetParamIdxFromId(int32_t paramId) const
{
    // The first binding wins when an id occurs twice. Ids compare as unsigned, so -1 matches only
    // a binding that holds kNoParamId.
    for (size_t i = 0; i < mBindings.size(); ++i)
        if (mBindings[i].mParamId == static_cast<uint32_t>(paramId))
            return static_cast<int32_t>(i);
    NV_LOG_LOC("gui", kLogError, "Cannot find param id ", paramId,
               " on the parameter controller list (size:", mBindings.size(), ")");
    return -1;
}

// Expects binding.mParamId to be set already. The controller object is kept and retargeted, so
// pointers to it stay valid, and the MIDI-learn state comes second because it is refreshed from
// that controller. The generator cannot be null here for bindings made by MakeBindings, which
// refuses to work without one.
void IViewControlled::Rebind(ParamBinding& binding)
{
    mGenerator->RebindParameterController(binding.mController.get(), static_cast<int32_t>(binding.mParamId));
    binding.mMidiAssignable.UpdateFromController(binding.mController.get());
}

// Neither calls OnParamIdChanged nor refreshes the view; a caller that needs them does both
// afterwards, as the SetParamIdForIndex slot does.
void IViewControlled::SetParamIdForIndex(int32_t index, int32_t paramId)
{
    // The cast turns a negative index into a huge one (-1 becomes 4294967295), so a single
    // comparison rejects both ends.
    if (static_cast<uint32_t>(index) >= mBindings.size())
        return;
    ParamBinding& binding = mBindings[static_cast<size_t>(index)];
    binding.mParamId = static_cast<uint32_t>(paramId);
    Rebind(binding);
}

void IViewControlled::OffsetParamIds(int32_t delta)
{
    OffsetParamIdsBy([delta](size_t) { return delta; });
}

void IViewControlled::OffsetParamIdsBy(const std::function<int32_t(size_t)>& deltaOfBinding)
{
    // Tested ahead of the loop so that an empty function throws even when there is no binding to
    // call it for.
    if (!deltaOfBinding)
        throw std::bad_function_call();
    for (size_t i = 0; i < mBindings.size(); ++i) {
        // Unsigned addition wraps, which makes negative deltas work: 100 plus -3 cast to
        // 4294967293 gives 97.
        mBindings[i].mParamId += static_cast<uint32_t>(deltaOfBinding(i));
        Rebind(mBindings[i]);
    }
    // Waits until all ids have moved, so a view that reads several parameters in one refresh does
    // not see a mix of old and new.
    RefreshAllBindings();
}

void IViewControlled::RefreshAllBindings()
{
    // The ids are copied because UpdateViewFromModel may change the bindings; the second loop then
    // still walks a stable list. Duplicates are kept: ids 12, 10, 10 refresh 10 twice and then 12.
    std::vector<uint32_t> ids;
    ids.reserve(mBindings.size());
    for (size_t i = 0; i < mBindings.size(); ++i) {
        OnParamIdChanged(static_cast<int32_t>(i), static_cast<int32_t>(mBindings[i].mParamId));
        ids.push_back(mBindings[i].mParamId);
    }
    std::sort(ids.begin(), ids.end());
    for (uint32_t id : ids)
        UpdateViewFromModel(static_cast<int32_t>(id));
}

void IViewControlled::InitMidiAssignables(const MidiAssignable::MidiAssignmentManager* manager, SmartComponent* owner)
{
    // Reaches the bindings present at the time of the call. Those made later by BuildBindings or
    // SetParamIds start with a default state again.
    for (ParamBinding& binding : mBindings)
        binding.mMidiAssignable.Init(manager, owner, binding.mController.get());
}

MidiAssignable* IViewControlled::GetMidiAssignable(int32_t paramId)
{
    // The pointer returned below refers to an element of mBindings, so it must not be kept across
    // a call that appends or replaces bindings. The current binding plays no part in this lookup.
    if (mBindings.empty())
        return nullptr;
    for (ParamBinding& binding : mBindings)
        if (binding.mParamId == static_cast<uint32_t>(paramId))
            return &binding.mMidiAssignable;
    return &mBindings.front().mMidiAssignable;
}

void IViewControlled::SetMacroController(std::unique_ptr<IParameterController> controller)
{
    // The macro controller lives outside mBindings, so the active lists and the group writes do
    // not reach it.
    mMacroController = std::move(controller);
}

// ---------------------------------------------------------------------------
// Per-parameter operations

IParameterController& IViewControlled::GetParameterController(int32_t paramId)
{
    // Replaces the caller's id: with ids {10, 11} and index 1 current, a request for 10 gets the
    // controller of 11. The error message below then names the replaced id too.
    if (mCurrentIdx != -1)
        paramId = static_cast<int32_t>(GetParamIdFromIdx(mCurrentIdx));
    // The first binding is the fallback for an unknown id. This is how -1 works while nothing is
    // current: it normally matches no binding and so lands here.
    ParamBinding* chosen = mBindings.empty() ? nullptr : &mBindings.front();
    for (ParamBinding& binding : mBindings) {
        if (binding.mParamId == static_cast<uint32_t>(paramId)) {
            chosen = &binding;
            break;
        }
    }
    if (!chosen || !chosen->mController)
        NV_THROW("An IViewControlled does not have its IParameterController param_id " + std::to_string(paramId));
    return *chosen->mController;
}

IParameterController* IViewControlled::FindBindingController(int32_t paramId)
{
    // Stops at the first match even if that binding has no controller, so null can mean either an
    // unknown id or a binding without one.
    for (ParamBinding& binding : mBindings)
        if (binding.mParamId == static_cast<uint32_t>(paramId))
            return binding.mController.get();
    return nullptr;
}

// This getter and the ones after it, down to GetParamNbValues, inherit the rules of
// GetParameterController: the current binding overrides the id, an unknown id falls back to the
// first binding, and a missing controller throws.
int32_t IViewControlled::GetParamEngineId(int32_t paramId)
{
    return GetParameterController(paramId).GetProcessorParamId();
}

std::string IViewControlled::GetParamDescriptorName(int32_t paramId)
{
    return GetParameterController(paramId).GetName();
}

std::string IViewControlled::GetParamName(int32_t paramId)
{
    return GetParameterController(paramId).GetParamName();
}

std::string IViewControlled::GetParamValueText(int32_t paramId)
{
    return GetParameterController(paramId).GetValueText();
}

std::string IViewControlled::GetParamValueString(int32_t paramId)
{
    return std::to_string(GetParameterController(paramId).GetValue());
}

float IViewControlled::GetParamDefaultValue(int32_t paramId)
{
    return static_cast<float>(GetParameterController(paramId).GetDefaultValue());
}

bool IViewControlled::IsParamDiscrete(int32_t paramId)
{
    return GetParameterController(paramId).IsDiscrete();
}

int32_t IViewControlled::GetParamNbValues(int32_t paramId)
{
    return GetParameterController(paramId).GetItemCount();
}

std::vector<std::string> IViewControlled::GetActiveParamNames()
{
    std::vector<std::string> names;
    // The same filter and order serve the value texts and the values below, so entry k of the
    // three lists belongs to the same binding as long as bindings and flags do not change between
    // the calls.
    for (ParamBinding& binding : mBindings)
        if (binding.mActive && binding.mController)
            names.push_back(binding.mController->GetName());
    return names;
}

std::vector<std::string> IViewControlled::GetActiveParamValueTexts()
{
    std::vector<std::string> texts;
    for (ParamBinding& binding : mBindings)
        if (binding.mActive && binding.mController)
            texts.push_back(binding.mController->GetValueText());
    return texts;
}

std::vector<float> IViewControlled::GetActiveParamValues()
{
    std::vector<float> values;
    for (ParamBinding& binding : mBindings)
        if (binding.mActive && binding.mController)
            values.push_back(binding.mController->GetValue());
    return values;
}

std::string IViewControlled::GetDisplayName(int32_t paramId)
{
    // A display name covers the whole view: once set, it is returned for whatever id is asked.
    return mDisplayName.empty() ? GetParamName(paramId) : mDisplayName;
}

std::string IViewControlled::GetTooltipText()
{
    // A virtual call, so a widget's own wording takes precedence. With the name "Cutoff", no shown
    // text and a parameter text of "440 Hz", the result is "Cutoff: 440 Hz".
    const std::string shown = GetShownValueText();
    return GetDisplayName(-1) + ": " + (shown.empty() ? GetParamValueText(GetTooltipParamId()) : shown);
}

std::string IViewControlled::GetShownValueText()
{
    // The test for an empty list matters because GetParameterController throws without bindings,
    // whereas a tooltip query should just get an empty text.
    if (!mValueTextFormat || mBindings.empty())
        return {};
    return mValueTextFormat->Format(GetParameterController(GetTooltipParamId()).GetValue());
}

std::string IViewControlled::ShownValueTextOrPadPosition()
{
    // The qualified name bypasses virtual dispatch, so an override of GetShownValueText can call
    // this method without recursing forever.
    std::string shown = IViewControlled::GetShownValueText();
    // Reads bindings 0 and 1 directly, because GetParameterController would return the current
    // binding for both axes.
    if (shown.empty() && mBindings.size() >= 2 && mBindings[0].mController && mBindings[1].mController)
        shown = PadPositionText(mBindings[0].mController->GetValue(), mBindings[1].mController->GetValue());
    return shown;
}

void IViewControlled::SetValueTextFormat(const ValueTextFormat& format)
{
    // Stores a copy, so the caller's format need not outlive the call; a previous format is
    // replaced.
    mValueTextFormat = std::make_unique<ValueTextFormat>(format);
}

// A write may call the view back, and the view may then change its bindings:
// the walks go by index and look the binding up again each time.
void IViewControlled::SetAllParamData(DataBlock data, bool notify)
{
    for (size_t i = 0; i < mBindings.size(); ++i)
        if (mBindings[i].mActive && mBindings[i].mController)
            mBindings[i].mController->SetData(data, notify);
}

void IViewControlled::SetAllParamValues(float value, bool notify)
{
    for (size_t i = 0; i < mBindings.size(); ++i)
        if (mBindings[i].mActive && mBindings[i].mController)
            mBindings[i].mController->SetValue(value, notify);
}

void IViewControlled::SetParamData(int32_t paramId, DataBlock data, bool notify)
{
    GetParameterController(paramId).SetData(data, notify);
}

void IViewControlled::SetParamValue(int32_t paramId, float value, bool notify)
{
    GetParameterController(paramId).SetValue(value, notify);
}

void IViewControlled::ResetAllParams(bool notify)
{
    // Goes by index for the same reason as the walks above, and ignores the active flags. The
    // controller is fetched once per pass, so the default and the write concern the same
    // parameter.
    for (size_t i = 0; i < mBindings.size(); ++i) {
        if (IParameterController* controller = mBindings[i].mController.get())
            controller->SetValue(static_cast<float>(controller->GetDefaultValue()), notify);
    }
}

// ---------------------------------------------------------------------------
// Checks

int32_t IViewControlled::CheckParamIsDiscrete(int32_t paramId)
{
    IParameterController& controller = GetParameterController(paramId);
    const int32_t count = controller.GetItemCount();
    // The item count decides, not IsDiscrete: a parameter that reports no items fails here.
    if (count != 0)
        return count;
    NV_THROW("IViewControlled - The parameter " + controller.GetName() + "(attached to " + OwnerNameOrNone() +
             ") should be discrete but isn't, maybe you forgot to assign an item list for this parameter.");
}

int32_t IViewControlled::CheckParamNbDiscreteValues(int32_t paramId, int32_t expected)
{
    // Runs the other check first, so a parameter without items gets the message about a missing
    // item list rather than one about a wrong count. With 3 items and 4 expected, the throw below
    // reports both numbers.
    const int32_t count = CheckParamIsDiscrete(paramId);
    if (count == expected)
        return count;
    NV_THROW("IViewControlled - The parameter " + GetParameterController(paramId).GetName() + "(attached to " +
             OwnerNameOrNone() + ") have " + std::to_string(count) +
             " discrete values but this not match to the component nb values (" + std::to_string(expected) + ")");
}

void IViewControlled::CheckParamIsData(int32_t paramId)
{
    IParameterController& controller = GetParameterController(paramId);
    const std::string prefix =
        "IViewControlled - The parameter " + controller.GetName() + "(attached to " + OwnerNameOrNone() + ")";
    // The kind is checked before the size, so GetDataValue is asked only of a data parameter.
    if (!controller.IsData())
        NV_THROW(prefix + " should be a data");
    if (controller.GetDataValue().mSize != 32)
        NV_THROW(prefix + " should be a data of size " + "32");
}

// ---------------------------------------------------------------------------
// IViewControlledWithParamList

IViewControlledWithParamList::IViewControlledWithParamList(IParameterControllerGenerator* generator,
                                                           SmartComponent* owner, int32_t expectedCount,
                                                           const std::vector<std::string>& expectedNames,
                                                           const std::vector<uint32_t>& paramIds,
                                                           const std::vector<std::string>& givenNames)
    : IViewControlled(generator, paramIds, owner)
{
    // By now the base class has built the bindings and registered with the owner; a throw from
    // this body runs the base destructor, which undoes both. The test for a negative count comes
    // before the cast, which would turn -1 into a huge size.
    if (expectedCount < 0 || static_cast<size_t>(expectedCount) != expectedNames.size() ||
        givenNames.size() != paramIds.size())
        NV_THROW(NameForMessages() + " : param count and param name incompatible");
    mParamIdByRole.assign(expectedNames.size(), -1);
    // A role the skin gave nothing follows no binding.
    mBindingIndexByRole.assign(expectedNames.size(), kNoBinding);
    for (size_t i = 0; i < givenNames.size(); ++i) {
        // Expected {"x", "y", "z"} with given {"z", "x"} and ids {40, 41} yields the ids {41, -1,
        // 40} and the binding indexes {1, kNoBinding, 0}. If a name is given twice, the later
        // entry overwrites the earlier one.
        const auto role = std::find(expectedNames.begin(), expectedNames.end(), givenNames[i]);
        if (role == expectedNames.end())
            NV_THROW(NameForMessages() + " : unsupported parameter " + givenNames[i]);
        const auto r = static_cast<size_t>(role - expectedNames.begin());
        mParamIdByRole[r] = static_cast<int32_t>(paramIds[i]);
        mBindingIndexByRole[r] = i;
    }
}

// The count comes from the list itself, so the count check cannot fail on this route; names and
// ids must still be equal in number.
IViewControlledWithParamList::IViewControlledWithParamList(IParameterControllerGenerator* generator,
                                                           SmartComponent* owner, NamedParamList list)
    : IViewControlledWithParamList(generator, owner, static_cast<int32_t>(list.mExpectedNames.size()),
                                   list.mExpectedNames, list.mParamIds, list.mNames)
{
}

IViewControlledWithParamList::~IViewControlledWithParamList()
{
    mParamIdByRole.clear();
    mBindingIndexByRole.clear();
}

std::string IViewControlledWithParamList::NameForMessages() const
{
    return GetOwner() ? GetOwnerName() : std::string("IViewControlledWithParamList");
}

void IViewControlledWithParamList::OnParamIdChanged(int32_t index, int32_t paramId)
{
    // Stopping at the first hit is enough, since the constructor assigns each binding index to one
    // role at most.
    for (size_t r = 0; r < mBindingIndexByRole.size(); ++r) {
        if (mBindingIndexByRole[r] == static_cast<size_t>(index)) {
            mParamIdByRole[r] = paramId;
            return;
        }
    }
}

void IViewControlledWithParamList::RequireParams(const std::vector<size_t>& positions) const
{
    // A position past the end of the role table counts as missing, just like a role whose id is
    // -1.
    for (size_t position : positions)
        if (position >= mParamIdByRole.size() || mParamIdByRole[position] == -1)
            NV_THROW(GetOwnerName() + ": Missing required parameter " + ".");
}

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
