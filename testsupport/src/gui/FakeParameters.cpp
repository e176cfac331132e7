/*
 * Stores test parameters in memory and passes each change on synchronously to the listeners
 * registered for its id. A controller's write is logged in mEdits, stored in the table and then
 * announced; the controller skips the echo by its registration number and refreshes its own view
 * only when notify is set. Learn and mapping modes are ordinary table parameters too, so a change
 * to one reaches the controllers by the same path and ends in the MIDI state of their views. The
 * learn driver adds those parameters to the table and sets them, writing an assignment to the
 * assignment table before it publishes the record. Controllers keep a reference to the table and
 * unregister in their destructor, so the table must outlive them.
 */
#include "FakeParameters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace Norvane::Test {

namespace {

// Must name the same ids as kLearnParams. The constructor registers from that array, while Rebind
// and OnFakeParamChanged decide by this test; an id in only one of them would be registered
// without being handled, or the reverse.
bool IsLearnParam(int32_t id)
{
    return id == kMidiAssignParam || id == kSelectedForLearnParam || id == kAssignmentChangedParam ||
           id == kMapAssignModeParam || id == kMacroAssignIndexParam || id == kMapAssignTargetParam;
}

constexpr int32_t kLearnParams[] = {kMidiAssignParam,    kSelectedForLearnParam, kAssignmentChangedParam,
                                    kMapAssignModeParam, kMacroAssignIndexParam, kMapAssignTargetParam};

std::string Fixed(double value, int decimals)
{
    char text[64];
    // snprintf cuts the text to 63 characters and always terminates it, so a huge value is
    // shortened and cannot overrun the buffer.
    std::snprintf(text, sizeof(text), "%.*f", decimals, value);
    return text;
}

} // namespace

// ---------------------------------------------------------------------------
// FakeParameterTable

FakeParameter& FakeParameterTable::AddContinuous(int32_t id, const std::string& name, float value, double defaultValue,
                                                 const std::string& unit)
{
    // Adding an id again replaces the whole record, but its listeners stay because they are kept
    // in mListeners. The returned reference survives later additions, as std::map does not move
    // its elements.
    FakeParameter& parameter = mParameters[id];
    parameter = FakeParameter{.mName = name, .mValue = value, .mDefault = defaultValue, .mUnit = unit};
    return parameter;
}

// The value is a fraction of the item count, not an index: with five items 0.5 selects index 2
// (see GetItemIndex). It is stored unchecked.
FakeParameter& FakeParameterTable::AddDiscrete(int32_t id, const std::string& name, std::vector<std::string> items,
                                               float value)
{
    FakeParameter& parameter = mParameters[id];
    parameter = FakeParameter{.mName = name, .mValue = value, .mItemNames = std::move(items)};
    return parameter;
}

FakeParameter& FakeParameterTable::AddData(int32_t id, const std::string& name, size_t size)
{
    FakeParameter& parameter = mParameters[id];
    parameter = FakeParameter{.mName = name, .mIsData = true, .mData = std::vector<uint8_t>(size, 0)};
    return parameter;
}

FakeParameter* FakeParameterTable::Find(int32_t id)
{
    const auto found = mParameters.find(id);
    return found == mParameters.end() ? nullptr : &found->second;
}

int32_t FakeParameterTable::FindId(const std::string& name) const
{
    // The map runs in ascending id order, so of two parameters with the same name the lower id
    // wins. Ids with bit 31 set are negative and come first.
    for (const auto& [id, parameter] : mParameters)
        if (parameter.mName == name)
            return id;
    return -1;
}

void FakeParameterTable::SetValue(int32_t origin, int32_t id, float value)
{
    // Store before telling: listeners answer by reading the table again and would otherwise show
    // the old value. An unknown id stores nothing, yet its listeners are still told.
    if (FakeParameter* parameter = Find(id))
        parameter->mValue = value;
    Notify(id, value, origin);
}

void FakeParameterTable::SetData(int32_t origin, int32_t id, const void* data, size_t size)
{
    if (FakeParameter* parameter = Find(id)) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        // The parameter takes the size of the new data, whatever size it was added with. The
        // source must not lie inside this same mData, since assign overwrites it while reading.
        parameter->mData.assign(bytes, bytes + size);
    }
    // Data has no float form, so listeners get 0 and must fetch the bytes from the table.
    Notify(id, 0.0f, origin);
}

void FakeParameterTable::Preview(int32_t id, float value)
{
    Notify(id, value, WrapperLib::kOriginPreview);
}

void FakeParameterTable::Notify(int32_t id, float value, int32_t origin)
{
    const auto found = mListeners.find(id);
    if (found == mListeners.end())
        return;
    // A listener may register or leave while it is told: each one still
    // registered when its turn comes is told once.
    const std::vector<Registration> snapshot = found->second;
    for (const Registration& registration : snapshot) {
        // Looked up afresh for each listener, because a callback may have changed the list. The
        // snapshot's pointer is only compared until it is found here, so a listener deleted by an
        // earlier callback is never called. One that registers during the loop waits for the next
        // change.
        const auto& current = mListeners[id];
        const bool stillThere = std::any_of(current.begin(), current.end(), [&](const Registration& r) {
            return r.mListener == registration.mListener;
        });
        if (stillThere)
            registration.mListener->OnFakeParamChanged(id, value, origin);
    }
}

int32_t FakeParameterTable::Register(int32_t id, IFakeParamListener* listener, int32_t registration)
{
    // Zero asks for a new number. Passing an existing one lets a listener hold several ids under a
    // single origin, as each controller does.
    if (registration == 0) {
        registration = mNextRegistration;
        mNextRegistration += 2;
    }
    mListeners[id].push_back({listener, registration});
    return registration;
}

void FakeParameterTable::Unregister(int32_t id, IFakeParamListener* listener)
{
    const auto found = mListeners.find(id);
    if (found == mListeners.end())
        return;
    // Removes every entry of the listener under this id. The emptied list stays in the map, which
    // keeps the iterator held by a running Notify valid.
    std::erase_if(found->second, [listener](const Registration& r) { return r.mListener == listener; });
}

size_t FakeParameterTable::ListenerCount(int32_t id) const
{
    const auto found = mListeners.find(id);
    return found == mListeners.end() ? 0 : found->second.size();
}

// ---------------------------------------------------------------------------
// FakeParameterController

FakeParameterController::FakeParameterController(FakeParameterTable& table, int32_t id, UI::IViewControlled* view)
    : mTable(table), mId(id), mView(view)
{
    mRegistration = mTable.Register(mId, this);
    // The own id is registered first because that call yields the number shared by the rest. A
    // controller whose own parameter is a learn parameter skips it here, or it would be told of
    // each change twice.
    for (int32_t learn : kLearnParams)
        if (learn != mId)
            mTable.Register(learn, this, mRegistration);
    ++mTable.mLiveControllers;
}

FakeParameterController::~FakeParameterController()
{
    for (int32_t learn : kLearnParams)
        mTable.Unregister(learn, this);
    mTable.Unregister(mId, this);
    --mTable.mLiveControllers;
}

void FakeParameterController::Rebind(int32_t id)
{
    if (id == mId)
        return;
    // Learn registrations last as long as the controller, so only an ordinary id is dropped or
    // added. Going from a learn parameter to 7300, for example, removes nothing and adds one
    // entry. The view is not refreshed here.
    if (!IsLearnParam(mId))
        mTable.Unregister(mId, this);
    mId = id;
    if (!IsLearnParam(mId))
        mTable.Register(mId, this, mRegistration);
}

float FakeParameterController::TableValue(int32_t id) const
{
    const FakeParameter* parameter = mTable.Find(id);
    // An absent parameter reads as 0, so the learn and mapping modes count as off in a table
    // without them.
    return parameter ? parameter->mValue : 0.0f;
}

float FakeParameterController::GetValue()
{
    return TableValue(mId);
}

JuceNorvaneLib::DataBlock FakeParameterController::GetDataValue()
{
    FakeParameter* parameter = Parameter();
    if (!parameter)
        return {};
    // The block points into the table's own bytes and copies nothing. A later SetData on the
    // parameter can reallocate them and leave the block dangling.
    return {parameter->mData.data(), static_cast<int32_t>(parameter->mData.size())};
}

std::string FakeParameterController::GetValueString()
{
    FakeParameter* parameter = Parameter();
    if (!parameter)
        return {};
    // The text ends at the first zero byte, or at the end of the data when there is none.
    const auto end = std::find(parameter->mData.begin(), parameter->mData.end(), uint8_t{0});
    return std::string(parameter->mData.begin(), end);
}

int32_t FakeParameterController::GetItemCount()
{
    FakeParameter* parameter = Parameter();
    return parameter ? static_cast<int32_t>(parameter->mItemNames.size()) : 0;
}

int32_t FakeParameterController::GetItemIndex()
{
    const int32_t count = GetItemCount();
    if (count < 1)
        return 0;
    // With five items, 0.5 gives 2.5 and so index 2, while 1.0 gives 5, which the clamp brings
    // back to 4. Negative values end at 0.
    const auto index = static_cast<int32_t>(std::trunc(static_cast<float>(count) * GetValue()));
    return std::clamp(index, 0, count - 1);
}

double FakeParameterController::GetDefaultValue()
{
    FakeParameter* parameter = Parameter();
    return parameter ? parameter->mDefault : 0.0;
}

int32_t FakeParameterController::GetProcessorParamId()
{
    FakeParameter* parameter = Parameter();
    return parameter ? parameter->mProcessorParamId : -1;
}

std::string FakeParameterController::GetName()
{
    FakeParameter* parameter = Parameter();
    return parameter ? parameter->mName : std::string();
}

std::string FakeParameterController::GetValueText()
{
    if (GetItemCount() > 0)
        return Parameter()->mItemNames[static_cast<size_t>(GetItemIndex())];
    if (!mView)
        return {};
    // The number is formatted by the view, so a continuous parameter has no text without one.
    const std::string text = mView->GetValueAsText(mId);
    const std::string unit = GetUnitText();
    if (unit == "s-ms") {
        // The view's text must begin with a number here, as std::stod throws otherwise. A text of
        // 0.25 becomes "250 ms" and 1.5 becomes "1.500 s".
        const double seconds = std::stod(text);
        return seconds >= 1.0 ? Fixed(seconds, 3) + " s" : Fixed(seconds * 1000.0, 0) + " ms";
    }
    return text + " " + unit;
}

std::string FakeParameterController::GetUnitText()
{
    FakeParameter* parameter = Parameter();
    return parameter ? parameter->mUnit : std::string();
}

std::vector<std::string> FakeParameterController::GetItemNames()
{
    FakeParameter* parameter = Parameter();
    return parameter ? parameter->mItemNames : std::vector<std::string>();
}

bool FakeParameterController::IsMidiAssignable()
{
    FakeParameter* parameter = Parameter();
    return parameter && parameter->mMidiAssignable;
}

bool FakeParameterController::IsMappable()
{
    FakeParameter* parameter = Parameter();
    return parameter && parameter->mMappable;
}

bool FakeParameterController::IsAutomatable()
{
    FakeParameter* parameter = Parameter();
    return parameter && parameter->mAutomatable;
}

bool FakeParameterController::IsData()
{
    FakeParameter* parameter = Parameter();
    return parameter && parameter->mIsData;
}

bool FakeParameterController::IsPresetParam()
{
    FakeParameter* parameter = Parameter();
    // An absent parameter counts as a preset parameter, unlike the flags above, which read as
    // false.
    return parameter ? parameter->mPresetParam : true;
}

bool FakeParameterController::BeginEdit()
{
    // Only logs the gesture; begin and end are not checked for pairing.
    mTable.mEdits.push_back({.mKind = FakeEdit::kBeginEdit, .mParamId = mId, .mOrigin = mRegistration});
    return true;
}

bool FakeParameterController::EndEdit()
{
    mTable.mEdits.push_back({.mKind = FakeEdit::kEndEdit, .mParamId = mId, .mOrigin = mRegistration});
    return true;
}

bool FakeParameterController::SelectForLearn(bool unassign)
{
    int32_t id = mId;
    // A view with a current index selects the parameter at that index, which may differ from mId.
    // The log and the learn parameter both carry the id chosen here.
    if (mView && mView->GetCurrentIdx() != -1)
        id = static_cast<int32_t>(mView->GetParamIdFromIdx(mView->GetCurrentIdx()));
    mTable.mEdits.push_back(
        {.mKind = FakeEdit::kSelectForLearn, .mParamId = id, .mFlag = unassign, .mOrigin = mRegistration});
    mTable.SetValue(WrapperLib::kOriginController, kSelectedForLearnParam, static_cast<float>(id));
    // True while MIDI learn is on, whatever the parameter; in the map and macro modes only for a
    // mappable one.
    if (TableValue(kMidiAssignParam) > 0.0f)
        return true;
    return IsMappable() && (TableValue(kMapAssignModeParam) > 0.0f || TableValue(kMacroAssignIndexParam) > 0.0f);
}

void FakeParameterController::SetValue(float value, bool notify)
{
    // Logged before the table tells anyone, so edits that listeners make in response follow this
    // one in mEdits.
    mTable.mEdits.push_back(
        {.mKind = FakeEdit::kSetValue, .mParamId = mId, .mValue = value, .mFlag = notify, .mOrigin = mRegistration});
    mTable.SetValue(mRegistration, mId, value);
    if (notify && mView)
        mView->UpdateViewFromModel(mId);
}

void FakeParameterController::SetData(JuceNorvaneLib::DataBlock data, bool notify)
{
    const auto* bytes = static_cast<const uint8_t*>(data.mData);
    // A null pointer or a size of zero or less becomes an empty write, which clears the
    // parameter's data.
    const size_t size = data.mData && data.mSize > 0 ? static_cast<size_t>(data.mSize) : 0;
    mTable.mEdits.push_back({.mKind = FakeEdit::kSetData,
                             .mParamId = mId,
                             .mData = std::vector<uint8_t>(bytes, bytes + size),
                             .mFlag = notify,
                             .mOrigin = mRegistration});
    mTable.SetData(mRegistration, mId, bytes, size);
    if (notify && mView)
        mView->UpdateViewFromModel(mId);
}

void FakeParameterController::OnFakeParamChanged(int32_t id, float value, int32_t origin)
{
    // A learn parameter that is this controller's own falls through and is treated as a plain
    // value. The others are handled whatever their origin, so a controller also reacts to its own
    // SelectForLearn.
    if (IsLearnParam(id) && id != mId) {
        if (origin != WrapperLib::kOriginPreview)
            OnLearnParamChanged(id, value);
        return;
    }
    if (origin == mRegistration || id != mId || !mView)
        return;
    // A previewed value is not in the table, so it has to be handed over; any other change is read
    // back by the view.
    if (origin == WrapperLib::kOriginPreview)
        mView->ShowPreviewValue(mId, value);
    else
        mView->UpdateViewFromModel(mId);
}

void FakeParameterController::OnLearnParamChanged(int32_t id, float value)
{
    if (!mView)
        return;
    JuceNorvaneLib::MidiAssignable* state = mView->GetMidiAssignable(mId);
    if (!state)
        return;
    const bool on = value > 0.0f;
    if (id == kMidiAssignParam) {
        if (!state->IsMidiAssignable())
            return;
        state->SetMidiLearnOn(on);
        state->SetLabelVisible(on);
        state->RepaintOwner();
    } else if (id == kSelectedForLearnParam) {
        // The value is a parameter id, with -1 for no selection.
        const auto selected = static_cast<int32_t>(std::trunc(value));
        state->SetLearnState(selected == mId);
        // The modes are read at the moment of selection, so a mode has to be on before the
        // selection for the source to be marked here. Any selected id marks it, not just this
        // controller's.
        if (TableValue(kMapAssignModeParam) > 0.0f || TableValue(kMacroAssignIndexParam) > 0.0f) {
            if (state->IsAutomatable()) {
                state->SetModeSourceSet(selected != -1);
                state->RepaintOwner();
            }
        }
    } else if (id == kAssignmentChangedParam) {
        // The changed id sits in the first four bytes of the stored record, as the float of a data
        // change is always 0. Shorter records are ignored.
        const FakeParameter* record = mTable.Find(kAssignmentChangedParam);
        if (!record || record->mData.size() < sizeof(int32_t))
            return;
        int32_t changed = -1;
        std::memcpy(&changed, record->mData.data(), sizeof(changed));
        // An id of -1 addresses everyone: each controller takes it as its own and refreshes its
        // label.
        if (changed == -1)
            changed = mId;
        IParameterController* macro = mView->GetMacroController();
        const bool macroChanged = macro && macro->GetId() == changed;
        if (changed == mId || macroChanged) {
            // Receives the changed id, which is the macro's rather than mId when only the macro
            // matched.
            state->UpdateLabelText(changed);
            mView->ShowPreviewValue(mId, -1.0f);
        }
    } else if (id == kMapAssignTargetParam) {
        if (state->IsAutomatable()) {
            state->SetModeTargetIsThis(static_cast<int32_t>(std::trunc(value)) == mId);
            state->RepaintOwner();
        }
    } else if (id == kMapAssignModeParam) {
        if (state->IsMappable() || state->IsAutomatable()) {
            state->SetMapModeOn(on);
            state->RepaintOwner();
        }
    } else if (id == kMacroAssignIndexParam) {
        if (state->IsAutomatable()) {
            state->SetAutomationModeOn(on);
            // Macro mode marks the source as set at once, without waiting for a selection, and
            // clears it when switched off.
            state->SetModeSourceSet(on);
            state->RepaintOwner();
        }
    }
}

// ---------------------------------------------------------------------------
// FakeMidiAssignments

FakeMidiAssignments::FakeMidiAssignments()
{
    // Free positions hold -1 because 0 is a possible parameter id.
    for (auto& channel : mAssigned)
        channel.fill(-1);
}

void FakeMidiAssignments::Assign(int32_t paramId, int32_t controller, int32_t channel)
{
    if (channel < 0 || channel >= kChannels || controller < 0 || controller >= kControllers)
        return;
    // Replaces whatever held the position. One parameter may hold several positions, since its
    // earlier ones are not cleared.
    mAssigned[static_cast<size_t>(channel)][static_cast<size_t>(controller)] = paramId;
}

WrapperLib::MidiAssignmentEntry FakeMidiAssignments::GetEntry(bool defaultConfiguration, uint32_t channel,
                                                              uint32_t number) const
{
    WrapperLib::MidiAssignmentEntry entry;
    // Both configurations answer from the same table. A position out of range returns the entry as
    // default-constructed.
    if (channel < kChannels && number < kControllers) {
        entry.mParam = mAssigned[channel][number];
        entry.mAssigned = entry.mParam != -1;
    }
    return entry;
}

bool FakeMidiAssignments::FindFirstAssignment(int32_t param, int32_t& outChannel, int32_t& outNumber) const
{
    // A parameter on channel 1, controller 7 and on channel 0, controller 74 is reported as
    // channel 0, controller 74. The outputs stay untouched when nothing matches.
    for (int channel = 0; channel < kChannels; ++channel) {
        for (int number = 0; number < kControllers; ++number) {
            if (mAssigned[static_cast<size_t>(channel)][static_cast<size_t>(number)] == param) {
                outChannel = channel;
                outNumber = number;
                return true;
            }
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// FakeMidiLearn

FakeMidiLearn::FakeMidiLearn(FakeParameterTable& table, FakeMidiAssignments& assignments)
    : mTable(table), mAssignments(assignments)
{
    // These must be in the table before the modes are driven, since SetValue does not store to an
    // absent id. Selection and target start at -1 because 0 could be a real id.
    mTable.AddDiscrete(kMidiAssignParam, "MIDI Assign", {"Off", "On"});
    mTable.AddContinuous(kSelectedForLearnParam, "CurrentParamIdSelectedForMidiCCAssignment", -1.0f);
    mTable.AddData(kAssignmentChangedParam, "ParamIdMidiAssignmentChanged", kAssignmentRecordSize);
    mTable.AddContinuous(kMapAssignModeParam, "MapAssignModeOn");
    mTable.AddContinuous(kMacroAssignIndexParam, "MacroAssignIndex");
    mTable.AddContinuous(kMapAssignTargetParam, "CurrentMapAssignTargetParamId", -1.0f);
}

void FakeMidiLearn::SetLearnMode(bool on)
{
    mTable.SetValue(WrapperLib::kOriginController, kMidiAssignParam, on ? 1.0f : 0.0f);
}

void FakeMidiLearn::Select(int32_t paramId)
{
    // Goes straight to the table, so unlike a controller's SelectForLearn it leaves no entry in
    // mEdits.
    mTable.SetValue(WrapperLib::kOriginController, kSelectedForLearnParam, static_cast<float>(paramId));
}

void FakeMidiLearn::Assign(int32_t paramId, int32_t controller, int32_t channel)
{
    // The table is updated first because publishing calls the listeners at once, and they should
    // find the new assignment. A position out of range changes nothing but the record is still
    // published.
    mAssignments.Assign(paramId, controller, channel);
    PublishRecord(paramId);
}

void FakeMidiLearn::PublishRecord(int32_t paramId, size_t size)
{
    // The buffer holds at least the four bytes of the id so that the copy fits, and is cut to the
    // requested size afterwards. A size of 2 therefore publishes a truncated record, which
    // controllers ignore.
    std::vector<uint8_t> record(std::max(size, sizeof(int32_t)), 0);
    std::memcpy(record.data(), &paramId, sizeof(paramId));
    record.resize(size);
    mTable.SetData(WrapperLib::kOriginController, kAssignmentChangedParam, record.data(), record.size());
}

void FakeMidiLearn::SetMapMode(bool on)
{
    mTable.SetValue(WrapperLib::kOriginController, kMapAssignModeParam, on ? 1.0f : 0.0f);
}

void FakeMidiLearn::SetMacroMode(bool on)
{
    mTable.SetValue(WrapperLib::kOriginController, kMacroAssignIndexParam, on ? 1.0f : 0.0f);
}

void FakeMidiLearn::SetMapTarget(int32_t paramId)
{
    // Every automatable view state compares the target with its own id, so naming a new target
    // also clears the previous one.
    mTable.SetValue(WrapperLib::kOriginController, kMapAssignTargetParam, static_cast<float>(paramId));
}

} // namespace Norvane::Test
