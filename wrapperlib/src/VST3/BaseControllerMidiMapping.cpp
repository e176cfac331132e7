// The host's MIDI mapping (IMidiMapping), unit info (IUnitInfo), MIDI learn
// from the controller side, and the controller's part of the standalone host
// interfaces.
#include "VST3/BaseController.h"

#include "CLog.h"
#include "FixedString256.h"
#include "Midi/ControllerHardwareOutput.h"
#include "Midi/ControllerMidiAssignments.h"
#include "Midi/IMidiAssignmentManager.h"
#include "Params/ParamMappingMgr.h"
#include "Params/HostText.h"
#include "Product/ProductHeader.h"

#include <pluginterfaces/vst/ivstunits.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Norvane::WrapperLib {

namespace {

// Answers the host's question which parameter a MIDI controller moves, runs MIDI learn, names the
// programs and follows the standalone host's MIDI input. In learn mode SetLastSelectedParameterId
// stores the touched parameter in kParamIdCurrentMidiLearn; MIDICCAssignmentParamChanged reads it
// back when a controller moves and rewrites the assignment. The assignment model and mMidiTable
// are one object seen through two interfaces. Changes the table reports through its publish hook
// are posted as a parameter record and may make the host read its MIDI mapping again.
constexpr int32_t kLastControllerNumber = kMidiHelperControllers - 1;
constexpr int32_t kLastChannel = kMidiHelperChannels - 1;

// An identifier carried in a float: truncated toward zero; -1 when it is none.
int32_t IdFromFloat(float x)
{
    // Casting a float outside the int32 range is undefined, so such values are caught first, NaN
    // and infinity included. The lower bound itself is refused as well.
    if (!std::isfinite(x) || x <= -2147483648.0f || x >= 2147483648.0f)
        return -1;
    // For example 12.9 gives 12 and -0.5 gives 0.
    return static_cast<int32_t>(x);
}

} // namespace

// ---------------------------------------------------------------------------
std::unique_ptr<IMidiAssignmentTable> BaseController::CreateMidiAssignmentTable()
{
    auto table = std::make_unique<ControllerMidiAssignments>();
    // The raw address stays valid when the unique_ptr is moved to its owner, and the hook that
    // captures it lives in the table itself.
    const IMidiAssignmentTable* self = table.get();
    ControllerMidiAssignments::Hooks hooks;
    // The hooks capture this controller, so the table must not call them after the controller is
    // gone.
    hooks.mIsAssignModeOn = [this] { return IsMidiLearnOn(); };
    hooks.mParamName = [this](int id) {
        return mParamDescriptors.GetDescriptorFromId(static_cast<uint32_t>(id)).mName;
    };
    // Only the instance's own table speaks for the processor, and only once both have
    // read the start-up files; a table read for an instrument slot stays quiet.
    hooks.mPublish = [this, self](const JuceNorvaneLib::MidiAssignmentChange& change, bool restart) {
        // Comparing addresses tells the instance's own table from others made by this same method.
        if (mInitialised && mMidiTable.get() == self)
            PublishAssignmentChange(change, restart);
    };
    table->SetHooks(std::move(hooks));
    return table;
}

std::unique_ptr<IHardwareOutput> BaseController::CreateHardwareOutput()
{
    // The model is looked up at this moment, so mMidiTable has to be in place first; otherwise the
    // output is given null.
    return std::make_unique<ControllerHardwareOutput>(this, MakeNameResolver(0), GetAssignmentModel());
}

JuceNorvaneLib::IMidiAssignmentManager* BaseController::GetAssignmentModel()
{
    // Null when there is no table or when it does not offer this interface; the learn methods test
    // for that.
    return dynamic_cast<JuceNorvaneLib::IMidiAssignmentManager*>(mMidiTable.get());
}

int32_t BaseController::GetParamIdAssignedToController(int32_t number, int32_t channel)
{
    // Negative numbers must stop here, because the casts below would turn them into huge unsigned
    // ones.
    if (!mMidiTable || number < 0 || channel < 0)
        return -1;
    // The argument order flips: this method takes the number first, the table takes the channel
    // first.
    const MidiAssignmentEntry entry =
        mMidiTable->GetEntry(false, static_cast<uint32_t>(channel), static_cast<uint32_t>(number));
    return entry.mAssigned ? entry.mParam : -1;
}

bool BaseController::IsMidiLearnOn()
{
    BaseParameter* learn = FindParameter(kParamIdMidiAssign);
    // Any float above 0 counts as on; a missing parameter or a value of another type counts as
    // off.
    return learn && learn->GetValue().IsFloat() && learn->GetValue().GetFloat() > 0.0f;
}

int32_t BaseController::GetSelectedLearnParam()
{
    BaseParameter* selected = FindParameter(kParamIdCurrentMidiLearn);
    if (!selected)
        return -1;
    const ParamValue& value = selected->GetValue();
    // The selection may be held as a float or as four raw bytes of one, and both are read the same
    // way. Anything else yields -1, meaning nothing is selected.
    if (value.IsFloat())
        return IdFromFloat(value.GetFloat());
    if (value.IsData()) {
        if (value.GetDataSize() == sizeof(float)) {
            float x = 0.0f;
            std::memcpy(&x, value.Bytes(), sizeof(x));
            return IdFromFloat(x);
        }
    } else {
        NV_LOG("internal", kLogError, "type is wrong");
    }
    NV_LOG("midi", kLogDebug, "MIDICCAssignmentParamChanged - current id selected has a size which is different of 4");
    return -1;
}

void BaseController::PublishAssignmentChange(const JuceNorvaneLib::MidiAssignmentChange& change,
                                             bool restartMidiMapping)
{
    ParamValue record;
    // The record is the raw bytes of the change, so a reader must use the same structure layout.
    record.SetData(&change, sizeof(change));
    PostParameterChange(PostParamMessage::kSetParam, kOriginController,
                        static_cast<int32_t>(kParamIdMidiAssignmentChanged), record);
    // This makes the host call getMidiControllerAssignment again for its controllers. It is
    // requested after the record has been posted.
    if (restartMidiMapping)
        CallHandler([](Steinberg::Vst::IComponentHandler& handler) {
            return handler.restartComponent(Steinberg::Vst::kMidiCCAssignmentChanged);
        });
}

// ---------------------------------------------------------------------------
Steinberg::tresult PLUGIN_API BaseController::getMidiControllerAssignment(Steinberg::int32 busIndex,
                                                                          Steinberg::int16 channel,
                                                                          Steinberg::Vst::CtrlNumber number,
                                                                          Steinberg::Vst::ParamID& id)
{
    // The receive channel can refuse first, then a parameter linked to the controller is tried,
    // and the CC assignment parameter comes last. The id is written before some of the later
    // refusals, so it means something only together with kResultOk.
    const MessageThreadGuard onMessageThread;
    NV_LOG("midi", kLogInfo, "BaseController::getMidiControllerAssignment : Move a midi controller");

    // The receive channel: "All" or one channel.
    if (BaseParameter* receive = FindParameter(kParamIdMidiChannel)) {
        const auto n = static_cast<int>(mParamDescriptors.GetDescriptorFromId(kParamIdMidiChannel).mValueNames.size());
        if (n > 0) {
            const float x = receive->GetValue().IsFloat() ? receive->GetValue().GetFloat() : 0.0f;
            const int k = NormalizedToIndex(x, n);
            // Index 0 is "All". The host counts channels from 0 and the list from 1: index 3
            // accepts only channel 2.
            if (k != 0 && k != channel + 1) {
                NV_LOG("midi", kLogWarning, "Norvane::WrapperLib::BaseController::getMidiControllerAssignment", "[",
                       __LINE__, "] MidiChannel not enabled : received = ", channel, " midichannel activated : ", k);
                return Steinberg::kResultFalse;
            }
        }
    }

    // A controller that a VST3 controller parameter stands for; the parts decide which one.
    const InstrumentParamDesc* slot0 = mParamDescriptors.FindInstrumentParamDesc(0);
    int32_t linked = -1;
    // A return of 0 means the controller was found, and linked then holds its parameter. Only bus
    // 0 has such links.
    if (busIndex == 0 && slot0 && slot0->FindVstIndexForController(number, linked) == 0 && linked >= 0) {
        id = static_cast<Steinberg::Vst::ParamID>(linked);
        const int32_t s1 = GetReservedInternalParamId(kRI_Slot1MidiChannel, 0);
        const int32_t s2 = GetReservedInternalParamId(kRI_Slot2MidiChannel, 0);
        // Without a channel parameter for both parts there is nothing to choose between, so the
        // linked parameter is the answer.
        if (s1 == -1 || s2 == -1)
            return Steinberg::kResultOk;
        auto listens = [&](int32_t partChannel) {
            const auto n = static_cast<int>(
                mParamDescriptors.GetDescriptorFromId(static_cast<uint32_t>(partChannel)).mValueNames.size());
            const int k = NormalizedToIndex(GetValue(partChannel), n);
            return k == 0 || k == channel + 1;
        };
        // If both parts listen, the common parameter stays; if neither does, the controller is
        // refused. If part 1 is set to channel 1 and part 2 to channel 2, host channel 0 matches
        // only part 1 (1 == 0 + 1), and the parameter with the slot 1 prefix is looked up.
        const bool part1 = listens(s1);
        const bool part2 = listens(s2);
        if (part1 && part2)
            return Steinberg::kResultOk;
        if (!part1 && !part2)
            return Steinberg::kResultFalse;
        const std::string name = (part1 ? std::string(kOnlySlot1Prefix) : std::string(kOnlySlot2Prefix)) +
                                 mParamDescriptors.GetDescriptorFromId(static_cast<uint32_t>(linked)).mName;
        // Without the part's own parameter the controller has nowhere to go.
        int32_t local = -1;
        if (!mParamDescriptors.FindParamId(0, name, local))
            return Steinberg::kResultFalse;
        id = InstrumentParamDescProxy::MakeGlobalId(0, static_cast<uint32_t>(local));
        return Steinberg::kResultOk;
    }

    // Any other controller: its MIDI CC assignment parameter.
    if (static_cast<uint16_t>(number) > kLastControllerNumber || static_cast<uint16_t>(channel) > kLastChannel)
        return Steinberg::kResultFalse;
    const uint32_t first = mParamDescriptors.GetFirstMIDICCHelperVstIndex();
    if (first == kNoMidiHelper)
        return Steinberg::kResultFalse;
    id = MidiHelperIndex(first, static_cast<uint32_t>(channel), static_cast<uint32_t>(number));

    // A host-product single preset keeps the slot-0 parameters it saves away from the hardware.
    if (mPresetManager && mMidiTable && mPresetManager->GetCurrentPresetInstrumentId() == 1 &&
        mPresetManager->GetCurrentPresetMode() == 0) {
        const MidiAssignmentEntry entry =
            mMidiTable->ResolveEntry(static_cast<uint32_t>(channel), static_cast<uint32_t>(number));
        // An unassigned controller keeps the assignment parameter found above, so its movements
        // still have a target.
        if (!entry.mAssigned || entry.mParam == -1)
            return Steinberg::kResultOk;
        const auto target = static_cast<uint32_t>(entry.mParam);
        uint32_t slot = 0;
        const ParamDescriptor& descriptor = mParamDescriptors.GetDescriptorFromId(target);
        // All conditions must hold for a refusal: the target sits in slot 0, is not mappable and
        // is saved in the preset, and learn mode is off. Learn mode lifts the refusal so that the
        // controller can still be assigned.
        if (mParamDescriptors.GetSlotIdFromParamId(target, slot) && slot == 0 && !descriptor.mMappable &&
            descriptor.HasFlag(kFlagSavedInPreset) && !IsMidiLearnOn())
            return Steinberg::kResultFalse;
    }
    return Steinberg::kResultOk;
}

// ---------------------------------------------------------------------------
void BaseController::SetLastSelectedParameterId(int32_t id, bool unassign, void* widget)
{
    // A touched parameter can serve two purposes in one call: a target for mapping or macro
    // assignment, then the selection for MIDI learn. This descriptor stays that of the touched
    // parameter even after id is replaced further down.
    const ParamDescriptor& descriptor = mParamDescriptors.GetDescriptorFromId(static_cast<uint32_t>(id));
    auto* mapping = dynamic_cast<ParamMappingMgr*>(mMacroMapping.get());

    if (mapping && (mapping->IsMapAssignModeOn() || mapping->IsMacroAssignModeOn())) {
        // The switch that turns map assignment on is itself a parameter; touching it must not make
        // it a target.
        const int32_t mapAssign = GetReservedInternalParamId(kRM_MapAssignModeOn, 0);
        if (mapAssign != -1 && id == mapAssign)
            return;
        // In map mode a mappable becomes the current target, and the parameter it resolves to is
        // stored as the learn selection unless it is -1.
        if (descriptor.mMappable && !mapping->IsMacroAssignModeOn()) {
            const int32_t source = mapping->SetCurrentAssignTarget(id, true);
            const int32_t shown = mapping->ResolveAssignTarget(id, source);
            if (shown != -1)
                PostParameterChange(PostParamMessage::kStoreOnly, kOriginController,
                                    static_cast<int32_t>(kParamIdCurrentMidiLearn),
                                    ParamValue(static_cast<float>(shown)));
        } else if (!InternalParamIds::IsInternalParam(static_cast<uint32_t>(id)) &&
                   (descriptor.mVstFlags & kVstCanAutomate) != 0) {
            // Reached by automatable parameters that are not internal, including mappables while
            // macro assignment is on.
            mapping->AssignTouchedParam(id);
        }
    }

    // A mappable with a single mapping stands for the parameter it drives.
    if (descriptor.mMappable) {
        if (!mapping)
            return;
        const auto& mappables = mapping->GetMappables();
        const auto it = mappables.find(id);
        int32_t target = -1;
        // With several mappings there is no single parameter to learn, so the call ends here.
        // Otherwise the target of mapping 0 takes the place of the mappable.
        if (mappables.empty() || it == mappables.end() || it->second.mNbMapping > 1 ||
            !mapping->GetMappableTarget(id, target, 0))
            return;
        id = target;
    }

    // Looked up again because id may now name the driven parameter, and it is that one which must
    // be MIDI assignable.
    const ParamDescriptor& learned = mParamDescriptors.GetDescriptorFromId(static_cast<uint32_t>(id));
    if (!learned.mMidiAssignable)
        return;
    if (InternalParamIds::IsInternalParam(static_cast<uint32_t>(id))) {
        NV_LOG("midi", kLogError,
               "SetLastSelectedParameterId::Framework does not allow to perform MIDI assignement on a internal "
               "parameter ",
               learned.mName);
        return;
    }
    if (!IsMidiLearnOn())
        return;
    // Clearing an assignment needs learn mode too, but neither changes the selection nor opens the
    // dialog.
    if (unassign) {
        if (JuceNorvaneLib::IMidiAssignmentManager* model = GetAssignmentModel())
            model->SetMIDICCAssigned(id, -1, -1);
        return;
    }
    // The id travels as a float and GetSelectedLearnParam turns it back into an integer; whole
    // numbers up to 16777216 survive this exactly.
    PostParameterChange(PostParamMessage::kStoreOnly, kOriginController, static_cast<int32_t>(kParamIdCurrentMidiLearn),
                        ParamValue(static_cast<float>(id)));
    OpenMidiAssignDialog(id, widget);
}

void BaseController::MIDICCAssignmentParamChanged(int32_t number, int32_t channel)
{
    const int32_t selected = GetSelectedLearnParam();
    if (selected == -1 || !IsMidiLearnOn() || !CanAssignController(number, channel))
        return;
    JuceNorvaneLib::IMidiAssignmentManager* model = GetAssignmentModel();
    if (!model)
        return;
    // Both start at -1, so if the model leaves them unset, they do not match a real controller
    // below.
    int controller = -1;
    int assignedChannel = -1;
    model->GetMIDICCAssigned(selected, controller, assignedChannel);
    // A moving knob reports many times while learn is on; once it is assigned, further reports
    // leave the table alone.
    if (controller == number && assignedChannel == channel)
        return;
    // A controller is taken from its former owner before it gets a new one. If parameter 7 has
    // controller 20 and 9 is selected, moving 20 clears 7, clears whatever 9 had, then gives 20 to
    // 9.
    const int32_t other = GetParamIdAssignedToController(number, channel);
    if (other != -1 && other != selected)
        model->SetMIDICCAssigned(other, -1, -1);
    model->SetMIDICCAssigned(selected, -1, -1);
    model->SetMIDICCAssigned(selected, number, channel);
}

// ---------------------------------------------------------------------------
Steinberg::tresult PLUGIN_API BaseController::getUnitByBus(Steinberg::Vst::MediaType, Steinberg::Vst::BusDirection,
                                                           Steinberg::int32, Steinberg::int32,
                                                           Steinberg::Vst::UnitID& unitId)
{
    // All buses belong to the root unit, whatever the arguments say.
    unitId = Steinberg::Vst::kRootUnitId;
    return Steinberg::kResultOk;
}

std::string BaseController::ProgramName(int32_t program, const std::string& preset)
{
    char number[16];
    // Program 5 with preset "Pad" becomes "005 Pad", and without a preset just "005". Larger
    // numbers are not cut: 1234 stays "1234", and any 32-bit value fits the buffer.
    std::snprintf(number, sizeof(number), "%03d", static_cast<int>(program));
    return preset.empty() ? std::string(number) : std::string(number) + " " + preset;
}

void BaseController::UpdateProgramNames()
{
    constexpr Steinberg::Vst::ProgramListID kListId = 0;
    Steinberg::Vst::ProgramList* list = getProgramList(kListId);
    if (!list || ProgramChangeParamId() == kNoMidiHelper)
        return;
    std::vector<std::string> presets;
    // Without a preset manager or browser the list stays empty, and each program is named by its
    // number alone.
    if (IPresetBrowserFrontEnd* browser = mPresetManager ? mPresetManager->GetPresetBrowserController() : nullptr)
        presets = browser->GetProgramPresetNames();
    std::vector<std::string> names;
    // The program list sets the length: programs beyond the presets get only a number, and surplus
    // presets are ignored.
    for (int32_t i = 0; i < list->getCount(); ++i)
        names.push_back(ProgramName(i, static_cast<size_t>(i) < presets.size() ? presets[static_cast<size_t>(i)]
                                                                                : std::string()));
    // Ends the call before the host is involved when nothing changed. mProgramNames must already
    // point to a list, even an empty one.
    if (names == *mProgramNames)
        return;
    Steinberg::Vst::String128 text;
    for (size_t i = 0; i < names.size(); ++i)
        if (i >= mProgramNames->size() || (*mProgramNames)[i] != names[i]) {
            CopyUtf8ToHostString(names[i], text);
            list->setProgramName(static_cast<Steinberg::int32>(i), text);
        }
    // A new list replaces the old one instead of being edited, so whoever still shares the old
    // pointer keeps reading unchanged names.
    mProgramNames = std::make_shared<const std::vector<std::string>>(std::move(names));
    PublishParameters();
    // A host's program menu shows the new names.
    CallHandler([](Steinberg::Vst::IComponentHandler& handler) {
        // IUnitHandler is optional for hosts, so it is queried from the handler; a host without it
        // gets no notice and the call yields kResultFalse.
        Steinberg::FUnknownPtr<Steinberg::Vst::IUnitHandler> units(&handler);
        return units ? units->notifyProgramListChange(kListId, Steinberg::Vst::kAllProgramInvalid)
                     : Steinberg::kResultFalse;
    });
}

// ---------------------------------------------------------------------------
void BaseController::SetStandaloneHost(JuceNorvaneLib::IStandaloneHost* host)
{
    // Null detaches the host. The pointer is stored as it is, so the host must outlive its use or
    // be detached first.
    mHost = host;
    if (!host || !mHardwareOutput)
        return;
    // The input already chosen is requested at once, since the host may be set after the hardware
    // output exists.
    const std::string input = mHardwareOutput->GetCurrentInputName();
    if (!input.empty())
        RequestHost(JuceNorvaneLib::IStandaloneHost::kRequestEnableMidiInput, input.c_str());
}

void BaseController::OnStandaloneHostNotification(int code, const char* text)
{
    if (code != JuceNorvaneLib::IStandaloneHost::kNotificationMidiInputEnabled || !text || !*text || !mHardwareOutput)
        return;
    if (!mHardwareOutput->SelectControllerForInput(text))
        return;
    const std::string name = mHardwareOutput->GetCurrentControllerName();
    int32_t controllerParam = -1;
    if (!GetReservedInterfaceParamId(kRF_MidiController, controllerParam, 0))
        return;
    float value = 0.0f;
    // An empty controller name posts 0. A name that is not among the parameter's items posts
    // nothing, so the old value stays.
    if (!name.empty() && !ItemNamePosition(static_cast<uint32_t>(controllerParam), name, value))
        return;
    PostParameterChange(PostParamMessage::kStoreOnly, kOriginHost, controllerParam, ParamValue(value));
}

IHardwareBrowser* BaseController::GetHardwareBrowser()
{
    if (!mPresetManager)
        return nullptr;
    // Also null when the browser does not offer the hardware interface, so callers must check the
    // result.
    return dynamic_cast<IHardwareBrowser*>(mPresetManager->GetPresetBrowserController());
}

} // namespace Norvane::WrapperLib
