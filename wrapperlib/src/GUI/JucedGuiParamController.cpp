/*
 * Ties one widget to one parameter of the manager. Changes reported by the manager reach
 * OnParamChanged, which sorts them by origin and id: the widget's own parameter refreshes or
 * previews the view, while the watched assignment parameters only restyle the overlay. Edits go
 * the other way through BeginEdit, SetValue or SetData, and EndEdit, and carry mRegistration as
 * their origin, so that the controller can tell its own writes from others. The remaining getters
 * answer from the descriptor or from the parameter's current value. The manager has to outlive the
 * controller, since the destructor still calls it.
 */
#include "GUI/JucedGuiParamController.h"

#include "CLog.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/MidiAssignable.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Params/IParametersModifier.h"
#include "Params/ParamInterface.h"
#include "Params/ParamMappingMgr.h"
#include "math/mapping/Mapping.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace Norvane::WrapperLib {

using JuceNorvaneLib::DataBlock;
using JuceNorvaneLib::MidiAssignable;
using JuceNorvaneLib::DeclarativeUI::IViewControlled;
using JuceNorvaneLib::DeclarativeUI::SmartComponent;

namespace {
// Size in bytes a change record is expected to have; only its first four bytes, a parameter id,
// are read here.
constexpr uint32_t kMidiAssignmentRecordSize = 24;
// Used when a caller passes a null descriptor, so mDescriptor always points at something and the
// getters need no null check. The static lives until the program ends, so the pointer kept from it
// stays valid.
const ParamDescriptor& EmptyDescriptor()
{
    static const ParamDescriptor descriptor;
    return descriptor;
}
} // namespace

// ---------------------------------------------------------------------------
GuiParamController::GuiParamController(IParamManager* manager, uint32_t paramId, SmartComponent* owner)
    : mManager(manager), mParamId(paramId), mRegistration(manager->RegisterListener(paramId, this)), mOwner(owner)
{
}

// The listener is found under mParamId, so that field must match the id last registered; Rebind
// keeps the two in step.
GuiParamController::~GuiParamController()
{
    mManager->UnregisterListener(mParamId, this);
}

void GuiParamController::OnParamChanged(uint32_t id, const ParamValue& value, uint32_t origin)
{
    // Skips the echo of this controller's own writes, and the ids of other parameters that a
    // subclass listens to as well.
    if (origin == mRegistration || id != mParamId)
        return;
    if (origin == static_cast<uint32_t>(kOriginPreview))
        PreviewValue(value);
    else
        RefreshView(value);
}

// ---------------------------------------------------------------------------
JucedGuiParamController::JucedGuiParamController(IParamManager* manager, uint32_t paramId, SmartComponent* owner,
                                                 IViewControlled* view, const ParamDescriptor* descriptor,
                                                 ParamMappingMgr* mapping)
    : GuiParamController(manager, paramId, owner), mView(view),
      mDescriptor(descriptor ? descriptor : &EmptyDescriptor()), mMapping(mapping)
{
    // If the constructor throws, this class's destructor does not run, so the listeners added so
    // far must be removed here. The base is already complete by then, and its destructor takes
    // back the registration.
    try {
        // Called only for its exception: an unknown parameter id is rejected before any listener
        // is added.
        Parameter();
        const bool automatable = IsAutomatable();
        // A parameter the manager does not have is skipped, which keeps mWatched free of null
        // pointers for the removal loops.
        auto watch = [&](ParamInterface* parameter) {
            if (!parameter)
                return;
            parameter->AddListener(this);
            mWatched.push_back(parameter);
        };
        // The learn selection matters to all three kinds of parameter; the groups below add what
        // only MIDI assignment or only mapping needs.
        if (mDescriptor->mMidiAssignable || mDescriptor->mMappable || automatable)
            watch(mManager->GetParamInterface(kParamIdCurrentMidiLearn));
        if (mDescriptor->mMidiAssignable) {
            watch(mManager->GetParamInterface(kParamIdMidiAssignmentChanged));
            watch(mManager->GetParamInterface(kParamIdMidiAssign));
        }
        if (mDescriptor->mMappable || automatable)
            for (const uint32_t entry : {kRM_MapAssignModeOn, kRM_MacroAssignIndex, kRM_CurrentMapAssignTarget})
                watch(mManager->GetReservedParam(entry));
    } catch (...) {
        for (ParamInterface* parameter : mWatched)
            parameter->RemoveListener(this);
        mWatched.clear();
        throw;
    }
}

JucedGuiParamController::~JucedGuiParamController()
{
    // The watched pointers are used again here, so those parameters must still exist when the
    // controller goes. Afterwards the base destructor drops the registration for the widget's own
    // parameter.
    for (ParamInterface* parameter : mWatched)
        parameter->RemoveListener(this);
}

// Never returns null: an id the manager does not know throws std::out_of_range, so callers use the
// result directly.
ParamInterface* JucedGuiParamController::Parameter()
{
    ParamInterface* parameter = mManager->GetParamInterface(mParamId);
    if (!parameter)
        throw std::out_of_range("ParamInterface " + std::to_string(mParamId) + " not found");
    return parameter;
}

// A missing or non-float parameter reads as 0, which the callers' "greater than 0" tests take as
// switched off.
float JucedGuiParamController::ReservedValue(uint32_t entry)
{
    ParamInterface* parameter = mManager->GetReservedParam(entry);
    return parameter && parameter->GetValue().IsFloat() ? parameter->GetValue().GetFloat() : 0.0f;
}

void JucedGuiParamController::Rebind(uint32_t paramId, const ParamDescriptor* descriptor)
{
    // Taken over even when the id stays the same, so a widget can change its description without
    // registering again.
    mDescriptor = descriptor ? descriptor : &EmptyDescriptor();
    if (paramId == mParamId)
        return;
    // The manager needs both the old and the new id, so this comes before mParamId is overwritten.
    mManager->ChangeRegisteredController(this, mParamId, paramId);
    mParamId = paramId;
}

void JucedGuiParamController::OnParamChanged(uint32_t id, const ParamValue& value, uint32_t origin)
{
    // A preview is a passing value, so it leaves the overlay alone.
    if (origin != static_cast<uint32_t>(kOriginPreview))
        UpdateOverlay(id, value);
    // Only the binding the widget currently shows starts this. With active bindings 10 and 12, an
    // inactive 11 and 10 current, a learned 0.4 on 10 is written to 10 and 12. The writes carry
    // kOriginController, so a notification with that origin does not enter this branch again.
    if (origin == static_cast<uint32_t>(kOriginMidiLearn) && mView && mView->GetCurrentIdx() >= 0 &&
        mView->GetParamIdFromIdx(mView->GetCurrentIdx()) == id) {
        // A controller learned on one binding moves every active binding of the widget.
        const auto& bindings = mView->GetBindings();
        for (size_t i = 0; i < bindings.size(); ++i)
            if (bindings[i].mActive)
                mManager->SetParam(kOriginController, bindings[i].mParamId, value);
    }
    GuiParamController::OnParamChanged(id, value, origin);
}

void JucedGuiParamController::UpdateOverlay(uint32_t id, const ParamValue& value)
{
    // The widget's own value is handled by RefreshView and PreviewValue; what remains are the
    // parameters watched since construction.
    if (!mView || id == mParamId)
        return;
    MidiAssignable* overlay = mView->GetMidiAssignable(static_cast<int32_t>(mParamId));
    if (!overlay)
        return;
    const float number = value.IsFloat() ? value.GetFloat() : 0.0f;
    // Read from the manager rather than from the value passed in, because the change may concern a
    // different parameter than these two.
    const bool assignMode = ReservedValue(kRM_MapAssignModeOn) > 0.0f || ReservedValue(kRM_MacroAssignIndex) > 0.0f;
    ParamInterface* target = mManager->GetReservedParam(kRM_CurrentMapAssignTarget);
    ParamInterface* mapMode = mManager->GetReservedParam(kRM_MapAssignModeOn);
    ParamInterface* macroIndex = mManager->GetReservedParam(kRM_MacroAssignIndex);

    if (id == kParamIdMidiAssign) {
        if (overlay->IsMidiAssignable()) {
            overlay->SetMidiLearnOn(number > 0.0f);
            overlay->SetLabelVisible(number > 0.0f);
            overlay->RepaintOwner();
        }
    } else if (id == kParamIdCurrentMidiLearn) {
        // Parameter ids travel as floats here, and -1 stands for no selection: 12.0 marks the
        // widget of parameter 12, and -1.0 clears the learn state on every widget.
        const auto selected = static_cast<int32_t>(std::trunc(number));
        if (assignMode) {
            overlay->SetLearnState(selected == static_cast<int32_t>(mParamId));
            if (overlay->IsAutomatable()) {
                overlay->SetModeSourceSet(selected != -1);
                overlay->RepaintOwner();
            }
        } else {
            overlay->SetLearnState(selected == static_cast<int32_t>(mParamId));
        }
    } else if (id == kParamIdMidiAssignmentChanged) {
        const void* bytes = nullptr;
        int32_t size = 0;
        value.GetData(&bytes, &size);
        // A wrong size is only logged. An 8-byte record still yields its id below, while a 2-byte
        // one leaves assigned at -1 and so counts as a refresh.
        if (size != static_cast<int32_t>(kMidiAssignmentRecordSize))
            NV_LOG("gui", kLogError, "ParamIdMidiAssignmentChanged data value size is wrong for param :", mParamId,
                   ", is ", size, " should be :", kMidiAssignmentRecordSize);
        int32_t assigned = -1;
        // Copied rather than read through a cast pointer, since the block need not be aligned for
        // an int32_t.
        if (bytes && size >= static_cast<int32_t>(sizeof(assigned)))
            std::memcpy(&assigned, bytes, sizeof(assigned));
        // A record without parameter (a refresh) stands for this widget's own.
        if (assigned == -1)
            assigned = static_cast<int32_t>(mParamId);
        const int32_t current = mView->GetCurrentIdx() >= 0
                                    ? static_cast<int32_t>(mView->GetParamIdFromIdx(mView->GetCurrentIdx()))
                                    : -1;
        // A widget with several bindings also reacts for the one it shows now. With own parameter
        // 10 and current binding 12, records for 10 and 12 update the label, and one for 11 does
        // nothing.
        if (assigned == static_cast<int32_t>(mParamId) || (current != -1 && assigned == current)) {
            overlay->UpdateLabelText(assigned);
            mView->ShowPreviewValue(static_cast<int32_t>(mParamId), -1.0f);
        }
    } else if (target && id == target->GetId()) {
        if (overlay->IsAutomatable()) {
            overlay->SetModeTargetIsThis(static_cast<int32_t>(std::trunc(number)) == static_cast<int32_t>(mParamId));
            overlay->RepaintOwner();
        }
    } else if (mapMode && id == mapMode->GetId()) {
        // Map mode concerns mappable parameters too, whereas the target and macro branches look at
        // automatable ones alone.
        if (overlay->IsMappable() || overlay->IsAutomatable()) {
            overlay->SetMapModeOn(number > 0.0f);
            overlay->RepaintOwner();
        }
    } else if (macroIndex && id == macroIndex->GetId()) {
        if (overlay->IsAutomatable()) {
            // An index above 0 means a macro is being assigned, and it counts as the source at the
            // same time; 0 turns both off.
            overlay->SetAutomationModeOn(number > 0.0f);
            overlay->SetModeSourceSet(number > 0.0f);
            overlay->RepaintOwner();
        }
    }
}

// The value is ignored: the view is told to update itself from the model.
void JucedGuiParamController::RefreshView(const ParamValue&)
{
    if (mView)
        mView->UpdateViewFromModel(static_cast<int32_t>(mParamId));
}

// The value is handed over directly, unlike in RefreshView. Previews that are not floats are
// dropped.
void JucedGuiParamController::PreviewValue(const ParamValue& value)
{
    if (mView && value.IsFloat())
        mView->ShowPreviewValue(static_cast<int32_t>(mParamId), value.GetFloat());
}

// ---------------------------------------------------------------------------
float JucedGuiParamController::GetValue()
{
    const ParamValue& value = Parameter()->GetValue();
    return value.IsFloat() ? value.GetFloat() : 0.0f;
}

DataBlock JucedGuiParamController::GetDataValue()
{
    // Only a pointer and a size are passed on, without a copy made here; a block without data is
    // for the caller to check.
    DataBlock block;
    Parameter()->GetValue().GetData(&block.mData, &block.mSize);
    return block;
}

std::string JucedGuiParamController::GetValueString()
{
    const DataBlock block = GetDataValue();
    if (!block.mData || block.mSize <= 0)
        return {};
    const auto* text = static_cast<const char*>(block.mData);
    // Stops at the first zero byte but never reads past the block, so text with or without a
    // terminator works: 8 bytes holding "Lead" and zeros give 4 characters.
    return std::string(text, strnlen(text, static_cast<size_t>(block.mSize)));
}

bool JucedGuiParamController::IsDefined()
{
    return !mDescriptor->mName.empty();
}

bool JucedGuiParamController::IsDiscrete()
{
    return mDescriptor->mDiscrete;
}

int32_t JucedGuiParamController::GetItemCount()
{
    return static_cast<int32_t>(mDescriptor->mValueNames.size());
}

int32_t JucedGuiParamController::GetItemIndex()
{
    const int32_t n = GetItemCount();
    if (n < 1)
        return 0;
    // Splits the range 0 to 1 into n equal steps. With 4 items, 0.3 gives 1 and 0.5 gives 2; 1.0
    // would give 4, which the clamp brings back to 3. An empty list also answers 0, so check the
    // count before using the index.
    const auto index = static_cast<int32_t>(std::trunc(static_cast<float>(n) * GetValue()));
    return std::clamp(index, 0, n - 1);
}

bool JucedGuiParamController::IsResetable()
{
    return mDescriptor->mResetable;
}

double JucedGuiParamController::GetDefaultValue()
{
    return Parameter()->GetDefaultNormalized();
}

int32_t JucedGuiParamController::GetProcessorParamId()
{
    // -1 tells the caller that the engine has no counterpart for this parameter.
    return mDescriptor->mTransmitToEngine ? mDescriptor->mEngineParamId : -1;
}

std::string JucedGuiParamController::GetName()
{
    return mDescriptor->mName;
}

std::string JucedGuiParamController::GetParamName()
{
    return Parameter()->GetName();
}

std::string JucedGuiParamController::FormatSecondsOrMilliseconds(double seconds)
{
    // The formatter is given milliseconds, so 0.25 seconds goes in as 250.
    return MappingTools::ValueText(seconds * 1000.0, -1, MappingTools::kSecondsOrMillisecondsUnit);
}

std::string JucedGuiParamController::GetValueText()
{
    const int32_t n = GetItemCount();
    // Named items win over the view's text and need no view; the index is in range because the
    // list is not empty.
    if (n > 0)
        return mDescriptor->mValueNames[static_cast<size_t>(GetItemIndex())];
    if (!mView)
        return {};
    const std::string shown = mView->GetValueAsText(static_cast<int32_t>(mParamId));
    // The text is turned back into a number of seconds to choose the unit; atof reads the leading
    // number and gives 0 when there is none.
    if (mDescriptor->mUnitId == GetUnitTable().at("s-ms"))
        return FormatSecondsOrMilliseconds(std::atof(shown.c_str()));
    return shown + " " + mDescriptor->mUnitText;
}

std::string JucedGuiParamController::GetUnitText()
{
    return mDescriptor->mUnitText;
}

std::vector<std::string> JucedGuiParamController::GetItemNames()
{
    return mDescriptor->mValueNames;
}

const MappingTools::Mapping& JucedGuiParamController::GetMapping()
{
    return mDescriptor->mMapping;
}

bool JucedGuiParamController::IsMidiAssignable()
{
    return mDescriptor->mMidiAssignable;
}

bool JucedGuiParamController::IsMappable()
{
    return mDescriptor->mMappable;
}

bool JucedGuiParamController::IsAutomatable()
{
    return (mDescriptor->mVstFlags & kVstCanAutomate) != 0;
}

bool JucedGuiParamController::ModifiesPreset()
{
    // The flag is a negative one, so a parameter without it does modify the preset.
    return !mDescriptor->HasFlag(kFlagNotSetModified);
}

bool JucedGuiParamController::IsData()
{
    // Decided by the type of the descriptor's own value, not by what the parameter holds at the
    // moment.
    return !mDescriptor->mData.IsFloat();
}

bool JucedGuiParamController::IsPresetParam()
{
    return !mDescriptor->HasFlag(kFlagSavedInPrefFile);
}

bool JucedGuiParamController::BeginEdit()
{
    // SetValue and SetData do not open an edit themselves, so the widget brackets its changes with
    // this and EndEdit.
    mManager->BeginEdit(static_cast<int32_t>(mRegistration), mParamId);
    mManager->NotifyViewBeginEdit(mParamId, mOwner);
    return true;
}

bool JucedGuiParamController::EndEdit()
{
    mManager->EndEdit(static_cast<int32_t>(mRegistration), mParamId);
    mManager->NotifyViewEndEdit(mParamId, mOwner);
    return true;
}

bool JucedGuiParamController::SelectForLearn(bool unassign)
{
    uint32_t id = mParamId;
    // A widget with several bindings offers the one it shows: with own parameter 10 and current
    // binding 12, 12 is selected. The selection is recorded whatever this method returns.
    if (mView && mView->GetCurrentIdx() >= 0)
        id = mView->GetParamIdFromIdx(mView->GetCurrentIdx());
    mManager->SetLastSelectedParameterId(static_cast<int32_t>(id), unassign, mOwner);
    ParamInterface* midiAssign = mManager->GetParamInterface(kParamIdMidiAssign);
    if (midiAssign && midiAssign->GetValue().IsFloat() && midiAssign->GetValue().GetFloat() > 0.0f)
        return true;
    // Without MIDI assign mode, true needs both a mappable parameter and a running map or macro
    // assignment.
    return mDescriptor->mMappable &&
           (ReservedValue(kRM_MapAssignModeOn) > 0.0f || ReservedValue(kRM_MacroAssignIndex) > 0.0f);
}

void JucedGuiParamController::SetValue(float value, bool notify)
{
    NV_LOG("gui", kLogInfo, "Gui change to ", value, " - update value for parameter ", GetName(), " id:", mParamId);
    // Sent under this controller's registration, which OnParamChanged filters out. The widget is
    // therefore not refreshed by its own write, and notify has to ask for that below.
    mManager->SetParam(static_cast<int32_t>(mRegistration), mParamId, ParamValue(value));
    if (notify) {
        mManager->NotifyViewParamSet(mParamId, mOwner);
        if (mView)
            mView->UpdateViewFromModel(static_cast<int32_t>(mParamId));
    }
}

void JucedGuiParamController::SetData(DataBlock data, bool notify)
{
    ParamValue value;
    // A negative size becomes 0; cast directly, -1 would turn into a huge unsigned length.
    value.SetData(data.mData, data.mSize > 0 ? static_cast<uint64_t>(data.mSize) : 0);
    mManager->SetParam(static_cast<int32_t>(mRegistration), mParamId, value);
    if (notify) {
        mManager->NotifyViewParamSet(mParamId, mOwner);
        if (mView)
            mView->UpdateViewFromModel(static_cast<int32_t>(mParamId));
    }
}

} // namespace Norvane::WrapperLib
