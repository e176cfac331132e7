// The central parameter setter: every change of a parameter value ends here,
// whatever its source, and is then told to the host or the processor.
#include "VST3/BaseController.h"
#include "VST3/ControllerLink.h"

#include "CLog.h"
#include "Params/ParamMappingMgr.h"
#include "Product/ProductHeader.h"
#include "VST3/ReleaseFreedMemory.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace Norvane::WrapperLib {

namespace {
constexpr const char* kAaxShellName = "Norvane AAX Shell";
constexpr uint32_t kProgramChangeOffset = 17;

// Host notifications of origin 4, counted across every controller of the process.
std::atomic<int32_t> gHostNotificationCounter{0};

// Halves round away from zero: a normalised 0.5 times 127 is 63.5 and becomes 64.
int32_t RoundHalfAway(double x)
{
    return static_cast<int32_t>(std::lround(x));
}
} // namespace

// The count is shared by all controllers in the process, hence the atomic; SetParam uses it to
// slow down bursts of preset edits.
int32_t BaseController::GetHostNotificationCounter()
{
    return gHostNotificationCounter.load();
}

void BaseController::ResetHostNotificationCounter()
{
    gHostNotificationCounter = 0;
}

bool BaseController::IsMessageThread() const
{
    return IsOnMessageThread();
}

// The type must match the descriptor exactly. A float must be four bytes long; other data may be
// shorter than described, or of any length with the variable-size flag. Both SetParam and
// HandleStoreOnly test this before touching a parameter.
bool BaseController::CheckValueAgainstDescriptor(const ParamDescriptor& descriptor, const ParamValue& value) const
{
    if (value.GetType() != descriptor.mData.GetType())
        return false;
    if (value.IsFloat())
        return value.GetDataSize() == sizeof(float);
    return descriptor.HasFlag(kFlagVariableSize) || value.GetDataSize() <= descriptor.mData.GetDataSize();
}

// ---------------------------------------------------------------------------
void BaseControllerMessageListener::handleMessage(const juce::Message& message)
{
    // Tells the two kinds of message apart by their class. Anything else is ignored.
    if (const auto* change = dynamic_cast<const PostParamMessage*>(&message))
        Handle(*change);
    else if (mController && dynamic_cast<const HostRestartMessage*>(&message))
        mController->FlushHostRestart();
}

void BaseControllerMessageListener::Handle(const PostParamMessage& message)
{
    // The listener can outlast its link to the controller; messages that arrive after that do
    // nothing.
    if (!mController)
        return;
    // Preset messages are exempt, as their id does not name a parameter to compare with the
    // restored state.
    if (message.mKind != PostParamMessage::kApplyPreset && mController->IsStaleChange(message)) {
        NV_LOG("message", kLogNotice, "change of ", message.mId, " made before the restored state dropped");
        return;
    }
    switch (message.mKind) {
    case PostParamMessage::kSetParam:
        mController->SetParam(message.mOrigin, static_cast<uint32_t>(message.mId), message.mValue);
        break;
    case PostParamMessage::kStoreOnly:
        mController->HandleStoreOnly(message.mOrigin, static_cast<uint32_t>(message.mId), message.mValue);
        break;
    case PostParamMessage::kApplyPreset:
        // The float carried by the message is passed to the preset manager; a message without one
        // passes 0.
        if (IControllerPresetManager* presets = mController->GetPresetManager())
            presets->ApplyPendingPreset(message.mValue.IsFloat() ? message.mValue.GetFloat() : 0.0f);
        ReleaseFreedMemorySoon();
        break;
    default:
        break;
    }
}

// A change carries the state generation current when it was made. If a state was restored in
// between, the change is outdated, but only for parameters the state itself stores. Posted at
// generation 4 and handled at 5, a saved parameter's change is dropped and an unsaved one's is
// applied.
bool BaseController::IsStaleChange(const PostParamMessage& message) const
{
    if (message.mStateGeneration == mStateGeneration.load())
        return false;
    return mParamDescriptors.GetDescriptorFromId(static_cast<uint32_t>(message.mId)).HasFlag(kFlagSavedInState);
}

// Writes the value to the parameter and its listeners only: links, macro mapping, preferences,
// host and processor are not involved.
void BaseController::HandleStoreOnly(int32_t origin, uint32_t id, const ParamValue& value)
{
    // A direct change bypasses the central setter, not the descriptor's type and size.
    const ParamDescriptor& descriptor = mParamDescriptors.GetDescriptorFromId(id);
    if (!CheckValueAgainstDescriptor(descriptor, value)) {
        NV_LOG("internal", kLogError, "value refused: its type or size does not match the parameter ", NV_LOG_WATCH(id),
               NV_LOG_WATCH(value.GetDataSize()));
        return;
    }
    if (BaseParameter* parameter = FindParameter(id))
        parameter->SetParamValue(value, static_cast<uint32_t>(origin));
}

// Applies the change at once on the message thread and queues it from any other. Without a
// listener the change is dropped.
void BaseController::PostParameterChange(int32_t kind, int32_t origin, int32_t id, const ParamValue& value)
{
    if (!mMessageListener)
        return;
    if (IsMessageThread()) {
        const PostParamMessage message(kind, origin, id, value, mStateGeneration.load());
        mMessageListener->Handle(message);
        return;
    }
    // The generation is read now, not on delivery, so that IsStaleChange can see a state restored
    // while the message waits. The message queue takes ownership of the object.
    mMessageListener->postMessage(new PostParamMessage(kind, origin, id, value, mStateGeneration.load()));
}

void BaseController::RestartHost(int32_t flags)
{
    // Flags are gathered in one word, so several requests made before a flush reach the host as a
    // single restart.
    mPendingRestart.fetch_or(flags);
    FlushHostRestart();
}

// Brings the host up to date in one place. Each early return leaves the flags pending, so a later
// flush still delivers them.
void BaseController::FlushHostRestart()
{
    // The host is called from the message thread only; elsewhere a message brings the work back
    // here.
    if (!IsMessageThread()) {
        if (mPendingRestart.load() != 0 && mMessageListener)
            mMessageListener->postMessage(new HostRestartMessage());
        return;
    }
    // A preset still loading (its engines on the way) sends them once it is in place.
    if (mRestartHolds > 0 || (mPresetManager && mPresetManager->IsPresetLoading()))
        return;
    // Publishing comes before the restart call, because a host told of changes may ask for values
    // at once, and getParamNormalized answers from the published list.
    if (mParametersChanged)
        PublishParameters();
    if (!componentHandler || mPendingRestart.load() == 0)
        return;
    // Taking and clearing the flags in one atomic step keeps a flag that another thread adds
    // meanwhile for the next flush.
    const int32_t flags = mPendingRestart.exchange(0);
    if (flags != 0)
        CallHandler([flags](Steinberg::Vst::IComponentHandler& handler) { return handler.restartComponent(flags); });
}

// Runs a call on the host's handler now, or queues it. A queued call returns kResultOk before it
// has run, so only a direct call gives the host's own answer. Without a handler the result is
// kResultFalse.
Steinberg::tresult BaseController::CallHandler(HandlerCall call)
{
    if (!componentHandler)
        return Steinberg::kResultFalse;
    if (HostCalls::CanCallNow())
        return call(*componentHandler);
    // The counted pointer keeps the handler alive until the queued call has run, even if the host
    // sets another one in between.
    Steinberg::IPtr<Steinberg::Vst::IComponentHandler> handler(componentHandler);
    HostCalls::Run(this, [handler, call = std::move(call)] { call(*handler); });
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API BaseController::setComponentHandler(Steinberg::Vst::IComponentHandler* handler)
{
    const MessageThreadGuard onMessageThread;
    const Steinberg::tresult result = EditControllerEx1::setComponentHandler(handler);
    // Restart flags gathered before a handler was set can be delivered now.
    FlushHostRestart();
    return result;
}

// ---------------------------------------------------------------------------
bool BaseController::SetParamFromMapping(int32_t origin, uint32_t id, const ParamValue& value)
{
    // Off the message thread the change is posted and applied as any other.
    if (!IsMessageThread())
        return SetParam(origin, id, value);
    // While the scope lives, SetParam does not count the write as a modification of the preset:
    // moving a macro should not mark each destination as edited.
    const NestingScope nesting(mMappingWrites);
    return SetParam(origin, id, value);
}

// Checks the value, stores it, spreads it to linked and mapped parameters, handles program
// changes, then tells the host or the processor. The origin decides how far the change travels.
// False can mean a refused value, a failed send or a preview, which ends early by design.
bool BaseController::SetParam(int32_t origin, uint32_t id, const ParamValue& value)
{
    const ParamDescriptor& descriptor = mParamDescriptors.GetDescriptorFromId(id);
    if (!CheckValueAgainstDescriptor(descriptor, value))
        return false;
    if (!IsMessageThread()) {
        // Parameter objects have no lock: the change is applied on the message thread.
        if (!mMessageListener) {
            NV_LOG("message", kLogError,
                   "AIE AIE AIE : BaseController::SetParamFromX should always be called from gui thread");
            return false;
        }
        // True here means queued: the whole function runs again on the message thread, with its
        // checks and its own result.
        mMessageListener->postMessage(new PostParamMessage(PostParamMessage::kSetParam, origin,
                                                           static_cast<int32_t>(id), value, mStateGeneration.load()));
        return true;
    }

    BaseParameter* parameter = FindParameter(id);
    if (!parameter)
        return false;
    uint32_t slot = 0;
    const bool slotKnown = mParamDescriptors.GetSlotIdFromParamId(id, slot);

    // Marks the preset as modified for user-side origins, when the parameter is one that gets
    // saved and no load, GUI build or mapping write is under way. This must come before the value
    // is stored, since the comparison needs the old one: resending 0.4 to a parameter at 0.4 marks
    // nothing.
    if ((origin == kOriginHost || origin == kOriginMidiLearn || origin >= 7) && mMappingWrites == 0 &&
        mGuiBuilds == 0 && (descriptor.mFlags & (kFlagSavedInState | kFlagSavedInPreset | kFlagSavedInPrefFile)) != 0 &&
        !descriptor.HasFlag(kFlagNotSetModified) && mPresetManager && !mPresetManager->IsPresetLoading() &&
        parameter->GetValue() != value) {
        NV_LOG("parameters", kLogNotice, "the preset is modified by ", descriptor.mName, " (origin ", origin, ")");
        mPresetManager->NotifyChildSelected(slotKnown ? slot : 0, descriptor.mSingleId);
    }

    // A preview shows listeners a value without storing it, so the parameter keeps its own.
    if (origin == kOriginPreview)
        parameter->NotifyListenersWithValue(value, kOriginPreview);
    else
        parameter->SetParamValue(value, static_cast<uint32_t>(origin));

    if (origin != kOriginPreview && mTwoPartParams.AnyPartFlag())
        mTwoPartParams.PublishPartTransfer(id);

    // Two-part mode spreads the change through the mapping and replaces the link step; doing both
    // could write a target twice.
    if (mMacroMapping && mMacroMapping->IsTwoPartModeOn()) {
        mMacroMapping->PropagateTwoPart(id, value, origin);
    } else {
        std::vector<uint32_t> linked;
        GetLinkedParamIds(id, linked);
        for (const uint32_t target : linked) {
            // A controller's target takes the value the processor gives it:
            // within the range of the engine's assignment.
            const uint32_t targetSlot = (target & ~kInternalParamBit) / kParamsPerSlot;
            uint32_t entry = 0;
            // Only a float reached through a controller assignment is scaled. Panic and other
            // values are passed on unchanged.
            if (value.IsFloat() && GetLinkedControllerParamId(id, targetSlot, &entry) == static_cast<int32_t>(target))
                SetParam(origin, target, ParamValue(ScaleLinkedControllerValue(targetSlot, entry, value.GetFloat())));
            else
                SetParam(origin, target, value);
        }
    }

    // A preset or state being applied brings its destinations' own values:
    // its macros do not write over them, in whatever order they come.
    const bool applyingPreset = (origin == kOriginPreset || origin == kOriginInternal) && mPresetManager &&
                                mPresetManager->IsApplying();
    // A value that came from the macro mapping is not fed back into it, which would set off
    // another round of propagation.
    if (descriptor.mMappable && origin != kOriginMacroMapping && mMacroMapping && !applyingPreset)
        mMacroMapping->PropagateChange(id, value, origin);

    // The program number is the normalised value on 127 steps, so 0.5 selects 64. When the preset
    // cannot be selected or must wait, the function returns here and neither host nor processor
    // hears of the change.
    if (id == ProgramChangeParamId() && value.IsFloat()) {
        const int32_t program = RoundHalfAway(static_cast<double>(value.GetFloat()) * 127.0);
        NV_LOG("midi", kLogNotice, " Program Change message catch to select a preset ", program);
        // The host and the processor may both report one program change:
        // the preset it asked for loads once, while its load is the one in
        // flight (another load that took its place leaves it to load again).
        if (program == mProgramInFlight && mPresetManager && mPresetManager->IsLoadInFlight() &&
            mPresetManager->GetPresetPathInFlight() == mProgramInFlightPath) {
            NV_LOG("midi", kLogNotice, " Program Change of the preset being loaded: nothing more to do ", program);
            return true;
        }
        const auto normalised = static_cast<double>(value.GetFloat());
        // Behind a bank select that waits, in its order.
        if (mHeldChangesWatch.isTimerRunning() && HoldForDatabase(id, normalised))
            return true;
        IPresetBrowserFrontEnd* browser = mPresetManager ? mPresetManager->GetPresetBrowserController() : nullptr;
        // A failed selection is held if the database is being updated; otherwise the change fails
        // with false.
        if (!browser || !browser->SelectPresetViaCC(program))
            return HoldForDatabase(id, normalised);
        // Remembers number and path only when the selection really started a load, so the repeat
        // test above has both to compare.
        if (mPresetManager && mPresetManager->IsLoadInFlight()) {
            mProgramInFlight = program;
            mProgramInFlightPath = mPresetManager->GetPresetPathInFlight();
        }
    }

    // A preview has reached its listeners and targets; it goes no further.
    if (origin == kOriginPreview)
        return false;

    // Runs after the new value is stored. Values brought by a preset are not written to the
    // preferences.
    if (descriptor.HasFlag(kFlagSavedInPrefFile) && mInitialised && origin != kOriginPreset)
        SavePreferences(static_cast<int32_t>(id));

    // Only these origins are reported onward. A change from another origin, such as 3, stays in
    // the controller and returns true, as does any change before initialisation.
    if ((origin == 1 || origin == 2 || origin == 4 || origin >= 7) && mInitialised) {
        // Slot 0 host parameters go to the host. Everything else, including ids of the other slots
        // without the internal bit, takes the processor path below.
        if (!InternalParamIds::IsInternalParam(id) && slotKnown && slot == 0) {
            if (mSettingState && GetHostName() == kAaxShellName) {
                NV_LOG("message", kLogNotice, "do not process any vst parameter during the state loading");
                return true;
            }
            // A preset's values, and the end of its load, reach the processor
            // whether or not the host passes its edits on now.
            int32_t presetLoadingVst = -1;
            if (origin == kOriginPreset ||
                (GetReservedVstParamId(kRV_PresetLoading, presetLoadingVst, 0) && presetLoadingVst != -1 &&
                 static_cast<uint32_t>(presetLoadingVst) == id))
                SendHostValueToProcessor(id, value.GetFloat());
            // Comes after the direct send above, so the processor has the preset's values even
            // though the host is not told.
            if (mPresetManager && mPresetManager->IsPreloading()) {
                NV_LOG("message", kLogNotice, "no need to inform the host on the preload step");
                return true;
            }
            // A restored state is no edit of the user's (a host marks its
            // project modified on an edit): the host reads its values again
            // when it is told they changed (restartComponent).
            if (mPresetManager && mPresetManager->IsApplyingState())
                return true;
            // During this phase the host is spared the mappable parameters one by one.
            if (mPresetManager && mPresetManager->IsPresetLoading() && mPresetManager->IsApplying() &&
                descriptor.mMappable) {
                NV_LOG("message", kLogNotice,
                       "no need to inform the host for the mappable parameter - we will call LoadCurrentSlot at the "
                       "end");
                return true;
            }
            const float x = value.GetFloat();
            NV_LOG("parameters", kLogInfo, "send vst ", id, " (", parameter->GetName(), ") to host ", x);
            // A queued edit tells the value the parameter has when it is
            // made: a host that writes an edit's value back (or forwards it
            // to the processor) never gets one the plug-in has replaced since.
            const Steinberg::tresult told =
                CallHandler([this, id, name = parameter->GetName()](Steinberg::Vst::IComponentHandler& handler) {
                    // Reads the value at the time of the call instead of capturing it, because a
                    // queued edit may run after further changes.
                    const Steinberg::tresult result = handler.performEdit(id, getParamNormalized(id));
                    if (result != Steinberg::kResultOk)
                        NV_LOG("message", kLogWarning, "could not send vst param perform edit : id ", id, " name ",
                               name);
                    return result;
                });
            if (told != Steinberg::kResultOk) {
                if (!componentHandler)
                    NV_LOG("message", kLogWarning, "could not send vst param perform edit : id ", id, " name ",
                           parameter->GetName());
                return false;
            }
            // Slows down long runs of preset edits. The counter returns its earlier value, so the
            // first 51 notifications see 0 to 50 and pass; the 52nd sees 51, waits 10 ms and
            // starts the count again. This blocks the message thread for that time.
            if (origin == kOriginPreset) {
                const int32_t seen = gHostNotificationCounter.fetch_add(1);
                if (seen > 50) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    gHostNotificationCounter = 0;
                }
            }
            return true;
        }
        if (descriptor.HasFlag(kFlagTransmittedToProcessor)) {
            // While a state is being set, only the slot 0 synchronisation parameter passes to the
            // processor; the others are stored here and return true.
            if (mSettingState) {
                const int32_t sync = GetReservedInternalParamId(kRI_StateSynchronisation, 0);
                if (!slotKnown || slot != 0 || sync == -1 || static_cast<uint32_t>(sync) != id)
                    return true;
            }
            // The processor's audio path moves the mapped targets of the
            // instrument slots itself, each once; a mapping's own write is sent
            // from here only when the processor has no mapping to read.
            if (slotKnown && (slot == 1 || slot == 2) && mMacroMapping &&
                !(mPresetManager && mPresetManager->IsPresetLoading()) && origin < 8 &&
                (origin != kOriginMappedDest || ProcessorDrivesMappings()) &&
                !mMacroMapping->GetAllMappablesAndAmountsForMapped(id).empty())
                return true;
            const void* bytes = nullptr;
            int32_t size = 0;
            value.GetData(&bytes, &size);
            if (size == 4 && value.IsFloat())
                NV_LOG("parameters", kLogInfo, "send internal ", id, " to processor - val = ", value.GetFloat());
            else
                NV_LOG("parameters", kLogInfo, "send internal ", id, " to processor - val = ", "Data");
            // The result is that of the send itself, so false means the processor did not get the
            // value although the controller has stored it.
            return SendInternalParamToProcessor(bytes, static_cast<uint32_t>(size), id);
        }
        return true;
    }
    return true;
}

// ---------------------------------------------------------------------------
void BaseController::BeginEdit(int32_t origin, uint32_t id)
{
    // Opens the edit on the parameter, then on each slot 0 host parameter it is mapped to, since
    // those will move with it and the host should see their edits as gestures too. Targets in
    // other slots or with the internal bit are not the host's and are left out.
    CallHandler([id](Steinberg::Vst::IComponentHandler& handler) { return handler.beginEdit(id); });
    const ParamDescriptor& descriptor = mParamDescriptors.GetDescriptorFromId(id);
    if (descriptor.mMappable && mMacroMapping)
        for (const uint32_t target : mMacroMapping->GetAllTargetsOfMappable(id))
            if (!InternalParamIds::IsInternalParam(target) && target < kParamsPerSlot)
                BeginEdit(origin, target);
}

void BaseController::EndEdit(int32_t origin, uint32_t id)
{
    // Mirrors BeginEdit with the same target filter, so each gesture opened there is closed here.
    CallHandler([id](Steinberg::Vst::IComponentHandler& handler) { return handler.endEdit(id); });
    const ParamDescriptor& descriptor = mParamDescriptors.GetDescriptorFromId(id);
    if (descriptor.mMappable && mMacroMapping)
        for (const uint32_t target : mMacroMapping->GetAllTargetsOfMappable(id))
            if (!InternalParamIds::IsInternalParam(target) && target < kParamsPerSlot)
                EndEdit(origin, target);
}

// ---------------------------------------------------------------------------
Steinberg::tresult PLUGIN_API BaseController::setParamNormalized(Steinberg::Vst::ParamID id,
                                                                 Steinberg::Vst::ParamValue value)
{
    // Entry point for values from the host. During a preload they are held for OnPresetLoadEnded.
    // Otherwise MIDI helper ids are treated as controller messages, and the remaining ids as
    // ordinary slot 0 parameters.
    const MessageThreadGuard onMessageThread;
    if (mPresetManager && mPresetManager->IsPreloading()) {
        NV_LOG("parameters", kLogNotice, "Engine is loading : host event applied when the load ends. [State status:",
               mSynchronisationPhase, "]");
        HoldHostValue(id, value);
        return Steinberg::kResultOk;
    }
    NV_LOG_LOC("parameters", kLogInfo, "] receive id : ", id, " - value : ", value);
    // Written as a negated range test so that NaN fails as well. Exactly -1 is accepted without
    // effect, while 1.5 returns kResultFalse.
    if (!(value >= 0.0 && value <= 1.0))
        return value == -1.0 ? Steinberg::kResultOk : Steinberg::kResultFalse;
    // Exceptions, such as those from parameter lookups, are caught here and become kResultFalse,
    // as they must not cross the plug-in interface into the host.
    try {
        const uint32_t first = mParamDescriptors.GetFirstMIDICCHelperVstIndex();
        if (first != kNoMidiHelper && IsMidiHelperParam(first, id)) {
            if (id < mSlots[0].mVstParameters->size())
                (*mSlots[0].mVstParameters)[id]->setNormalized(value);
            // Helper ids are laid out channel by channel: first + 2 * kMidiHelperControllers + 7
            // is controller 7 on channel index 2.
            const auto channel = static_cast<int32_t>((id - first) / kMidiHelperControllers);
            const auto number = static_cast<int32_t>((id - first) % kMidiHelperControllers);
            NV_LOG_LOC("midi", kLogInfo, "] MidiAssignment Parameter: midi cc ", number, " chan ", channel, " val ",
                       value);
            // Controller 0 is MIDI bank select and chooses a playlist. It waits behind changes
            // already held, so that a bank and the program after it keep their order.
            if (number == 0) {
                NV_LOG("midi", kLogNotice, " Midi message catch to select a bank ", number, " ", channel, " ", value);
                // The same program number in another playlist is another preset.
                mProgramInFlight = -1;
                if (mHeldChangesWatch.isTimerRunning() && HoldForDatabase(id, value))
                    return Steinberg::kResultOk;
                const auto bank = static_cast<uint32_t>(RoundHalfAway(127.0 * value));
                IPresetBrowserFrontEnd* browser =
                    mPresetManager ? mPresetManager->GetPresetBrowserController() : nullptr;
                // Holding is tried only when the selection fails, and works only during a database
                // update; failing both, the host gets kResultFalse.
                return (browser && browser->SelectPlaylistViaCC(bank)) || HoldForDatabase(id, value)
                           ? Steinberg::kResultOk
                           : Steinberg::kResultFalse;
            }
            // Controller 32 is the fine part of bank select; it is accepted and not used.
            if (number == 32)
                return Steinberg::kResultOk;
            MIDICCAssignmentParamChanged(number, channel);
            if (!mMidiTable) {
                NV_LOG("midi", kLogInfo, " Param midi ", id, " not assigned");
                return Steinberg::kResultOk;
            }
            const MidiAssignmentEntry entry =
                mMidiTable->ResolveEntry(static_cast<uint32_t>(channel), static_cast<uint32_t>(number));
            if (!entry.mAssigned || entry.mParam == -1) {
                NV_LOG("midi", kLogInfo, " Param midi ", id, " not assigned");
                return Steinberg::kResultOk;
            }
            const auto target = static_cast<uint32_t>(entry.mParam);
            // Maps the controller onto the assigned range. With a minimum of 32, a maximum of 96
            // and x at 0.5, v is 64/127, about 0.504.
            const float lo = entry.mMin / 127.0f;
            const float hi = entry.mMax / 127.0f;
            const auto x = static_cast<float>(value);
            float v = lo + x * (hi - lo);
            const int32_t mode = entry.mTakeOverMode;
            // In this mode the table converts the value and the result is used whatever the call
            // returns; the other non-zero modes below also depend on its answer.
            if (mode == 3) {
                float converted = v;
                mMidiTable->ApplyControllerValue(number, channel, mode, v, converted);
                v = converted;
            }
            if (entry.mRelative) {
                BaseParameter* targetParam = FindParameter(target);
                if (!targetParam || !targetParam->GetValue().IsFloat())
                    return Steinberg::kResultFalse;
                // In relative mode 64 is the rest position: 65 adds 1/127 of the range, 63 takes
                // the same away, and the sum is kept between lo and hi.
                v = targetParam->GetValue().GetFloat() + (x - 64.0f / 127.0f) * (hi - lo);
                v = std::min(std::max(v, lo), hi);
            } else if (mode != 0 && mode != 3) {
                BaseParameter* targetParam = FindParameter(target);
                if (!targetParam || !targetParam->GetValue().IsFloat())
                    return Steinberg::kResultFalse;
                // Goes in as the parameter's present value and is read back as the value to apply,
                // so it must not be const.
                float current = targetParam->GetValue().GetFloat();
                const bool accepted = mMidiTable->ApplyControllerValue(number, channel, mode, v, current);
                // The preview shows listeners where the controller stands even when the table does
                // not yet accept it. In that case the parameter itself stays put.
                PostParameterChange(PostParamMessage::kSetParam, kOriginPreview, static_cast<int32_t>(target),
                                    ParamValue(v));
                if (!accepted)
                    return Steinberg::kResultOk;
                v = current;
            }
            PostParameterChange(PostParamMessage::kSetParam, kOriginMidiLearn, static_cast<int32_t>(target),
                                ParamValue(v));
            if (mHardwareOutput && mHardwareOutput->ShowsParameterValues() && mHardwareDisplay)
                mHardwareDisplay->SendParamText(static_cast<int32_t>(target), v);
            return Steinberg::kResultOk;
        }

        if (mMidiTable) {
            int32_t channel = -1;
            int32_t number = -1;
            // The host is moving a parameter that also has a controller assigned. The matching
            // helper parameter is set to -1, outside the normal range, with a store-only change
            // that neither host nor processor hears of.
            if (mMidiTable->FindFirstAssignment(static_cast<int32_t>(id), channel, number) && first != kNoMidiHelper) {
                NV_LOG_LOC("midi", kLogInfo, "] Unassigned param id ", id, " cc ", number, " chan ", channel);
                PostParameterChange(PostParamMessage::kStoreOnly, kOriginController,
                                    static_cast<int32_t>(MidiHelperIndex(first, static_cast<uint32_t>(channel),
                                                                         static_cast<uint32_t>(number))),
                                    ParamValue(-1.0f));
            }
        }
        // A DAW reopening its project sends every value it saved, the macros
        // at the values they already hold among them: a mappable sent its own
        // value moves none of its destinations, which the restored state set.
        const ParamDescriptor& descriptor = mParamDescriptors.GetDescriptorFromId(id);
        // Must be worked out before the new value is stored, or it would be true each time. Both
        // sides are compared as floats, so digits a double has beyond float precision do not count
        // as a change.
        const bool resent = descriptor.mMappable && static_cast<float>(getParamNormalized(id)) == static_cast<float>(value);
        if (id >= mSlots[0].mVstParameters->size())
            return Steinberg::kResultFalse;
        (*mSlots[0].mVstParameters)[id]->setNormalized(value);
        if (resent)
            return Steinberg::kResultOk;
        // The stored value now takes the full path through SetParam, to links, mappings and
        // program selection.
        PostParameterChange(PostParamMessage::kSetParam, kOriginHost, static_cast<int32_t>(id),
                            ParamValue(static_cast<float>(value)));
        return Steinberg::kResultOk;
    } catch (const std::exception& e) {
        NV_LOG_LOC("internal", kLogError, e.what());
    } catch (...) {
        NV_LOG_LOC("internal", kLogError, "unknown exception");
    }
    return Steinberg::kResultFalse;
}

// The program change parameter sits 17 places before the first MIDI helper: with the first helper
// at 100 it is 83. A first index below 17 would wrap around in unsigned arithmetic, so it gives
// kNoMidiHelper.
uint32_t BaseController::ProgramChangeParamId() const
{
    const uint32_t first = mParamDescriptors.GetFirstMIDICCHelperVstIndex();
    if (first == kNoMidiHelper || first < kProgramChangeOffset)
        return kNoMidiHelper;
    return first - kProgramChangeOffset;
}

bool BaseController::IsBankSelectParam(uint32_t id) const
{
    const uint32_t first = mParamDescriptors.GetFirstMIDICCHelperVstIndex();
    // A remainder of 0 means controller 0, on whichever channel.
    return first != kNoMidiHelper && IsMidiHelperParam(first, id) && (id - first) % kMidiHelperControllers == 0;
}

// Keeps host values in order of first arrival until they can be applied. A repeated id changes the
// value but keeps its place. Beyond 8192 different ids, new ones are logged and dropped.
void BaseController::HoldHostValue(uint32_t id, double value)
{
    // The latest value of a parameter takes the place of an earlier one.
    for (HeldHostValue& held : mHeldHostValues)
        if (held.mId == id) {
            held.mValue = value;
            return;
        }
    // Every host parameter once at most: a list this long is not a host's.
    constexpr size_t kMostHeld = 8192;
    if (mHeldHostValues.size() >= kMostHeld) {
        NV_LOG("parameters", kLogError, "too many host values during a preset load: ", id, " dropped");
        return;
    }
    mHeldHostValues.push_back({id, value});
    // Only a new id can change whether a bank or program is held, so replacing a value above needs
    // no update.
    PublishHeldProgram();
}

// Tells the processor whether a bank or program change is waiting. It is worked out afresh from
// the whole list, so it can be called after any change to it.
void BaseController::PublishHeldProgram()
{
    if (!mProcessorLink)
        return;
    const uint32_t programId = ProgramChangeParamId();
    const bool held = std::any_of(mHeldHostValues.begin(), mHeldHostValues.end(), [&](const HeldHostValue& h) {
        return h.mId == programId || IsBankSelectParam(h.mId);
    });
    mProcessorLink->SetProgramHeld(held);
}

// Holds a bank or program change while the preset database is being updated, and starts the timer
// that replays it. False means there is nothing to wait for and the caller must settle the change
// itself.
bool BaseController::HoldForDatabase(uint32_t id, double value)
{
    IPresetBrowserFrontEnd* browser = mPresetManager ? mPresetManager->GetPresetBrowserController() : nullptr;
    if (!browser || !browser->IsUpdatingDatabase())
        return false;
    NV_LOG("midi", kLogNotice, "the preset database is being updated: bank or program ", id,
           " applied once it is done");
    HoldHostValue(id, value);
    if (!mHeldChangesWatch.isTimerRunning())
        mHeldChangesWatch.startTimer(HeldChangesWatch::kIntervalMs);
    return true;
}

void BaseController::HeldChangesWatch::timerCallback()
{
    IControllerPresetManager* presets = mOwner.mPresetManager.get();
    IPresetBrowserFrontEnd* browser = presets ? presets->GetPresetBrowserController() : nullptr;
    if (mOwner.mHeldHostValues.empty()) {
        stopTimer();
        return;
    }
    // Still busy: the timer keeps running and looks again at the next interval.
    if ((browser && browser->IsUpdatingDatabase()) || (presets && presets->IsPreloading()) || mOwner.mSettingState)
        return;
    // Stopped before the replay, because a running timer marks changes as waiting and
    // HoldForDatabase starts it again if one has to be held anew.
    stopTimer();
    mOwner.OnPresetLoadEnded();
}

void BaseController::ApplyProgramFromProcessor(float value)
{
    const auto id = static_cast<int32_t>(ProgramChangeParamId());
    // Stores the value on the parameter first; the second post then goes through SetParam, where
    // the program branch selects the preset.
    PostParameterChange(PostParamMessage::kStoreOnly, kOriginController, id, ParamValue(value));
    PostParameterChange(PostParamMessage::kSetParam, kOriginController, id, ParamValue(value));
}

void BaseController::OnPresetLoadEnded()
{
    // The load that ended is the program's own only when it brought that preset in.
    const int32_t loaded =
        mPresetManager && mPresetManager->GetLoadedPresetPath() == mProgramInFlightPath ? mProgramInFlight : -1;
    mProgramInFlight = -1;
    mProgramInFlightPath.clear();
    // The held values stay in their lists and wait for the next call.
    if (mSettingState || (mPresetManager && mPresetManager->IsPreloading()))
        return;
    if (mHeldProgram) {
        const float program = *mHeldProgram;
        // Cleared before it is applied, as applying it can start another load whose end leads back
        // here.
        mHeldProgram.reset();
        ApplyProgramFromProcessor(program);
    }
    if (mHeldHostValues.empty())
        return;
    std::vector<HeldHostValue> held;
    // The loop works on its own copy, because setParamNormalized may put values back into
    // mHeldHostValues while it runs.
    held.swap(mHeldHostValues);

    const uint32_t programId = ProgramChangeParamId();
    // With a bank change in the list, the same program number may mean another preset, so the
    // program must then be applied again.
    const bool bankHeld = std::any_of(held.begin(), held.end(),
                                      [this](const HeldHostValue& h) { return IsBankSelectParam(h.mId); });
    for (const HeldHostValue& change : held) {
        // A program change held during the load it asked for has been served.
        if (change.mId == programId && !bankHeld && loaded != -1 &&
            RoundHalfAway(change.mValue * 127.0) == loaded) {
            NV_LOG("midi", kLogNotice, " Program Change of the preset just loaded: nothing more to do ", loaded);
            continue;
        }
        // A held program change may start another load: what follows waits for it.
        setParamNormalized(change.mId, change.mValue);
    }
    // The loads the held changes started are under way now and the processor
    // sees them as such; what is held again stays published.
    PublishHeldProgram();
}

Steinberg::Vst::ParamValue PLUGIN_API BaseController::getParamNormalized(Steinberg::Vst::ParamID id)
{
    // The host's query from any thread: the published list, no guard.
    HostCalls::Drain();
    if (InternalParamIds::IsInternalParam(id)) {
        NV_LOG_ASSERT("internal", false, "This id is Not a vst ParamId");
        return 0.0;
    }
    return ReadPublished([id](const PublishedParameters* list) {
        // A missing list and an unknown id both count as not found, and the host reads 0.
        const int64_t at = list ? list->Find(id) : -1;
        if (at < 0)
            return 0.0;
        return list->mEntries[static_cast<size_t>(at)].mParameter->GetPublishedNormalized();
    });
}

} // namespace Norvane::WrapperLib
