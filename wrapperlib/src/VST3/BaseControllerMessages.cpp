// Messages between the controller and the processor: the connection, internal
// values sent to the processor and values the processor reports back.
#include "VST3/BaseController.h"

#include "CLog.h"
#include "math/mapping/PotardMappingUtils.h"
#include "math/mapping/PotardMappings.h"
#include "Params/IParamMappingMgr.h"
#include "Product/ProductTable.h"
#include "VST3/ControllerLink.h"
#include "VST3/InternalParamMessage.h"
#include "VST3/NorvaneWrapperLibMsg.h"

#include <cmath>
#include <cstring>
#include <sstream>

namespace Norvane::WrapperLib {

// Carries values and messages between the edit controller and its connected processor. connect()
// keeps the peer and may publish the controller link, and disconnect() takes that link back before
// it lets the peer go. Outgoing values are packed into a host message and leave through
// HostCalls::Notify. Incoming messages enter at notify(), which tries one message kind after
// another and hands parameter values to ApplyParameterFromProcessor. That method filters by size,
// initialisation, synchronisation phase and preset loading before it posts a parameter change.
float BaseController::GetStateSynchronisationValue(int32_t step)
{
    // Step 1 and any number not listed share the default 0.1. ApplyParameterFromProcessor compares
    // against these values with ==, so both ends need exactly the same float.
    switch (step) {
    case 0:
        return 0.0f;
    case 2:
        return 0.2f;
    case 3:
        return 0.3f;
    case 4:
        return 0.4f;
    case 5:
        return 1.0f;
    default:
        return 0.1f;
    }
}

bool BaseController::SendControllerLink()
{
    // A link sent before stays with the processor until it is taken back.
    WithdrawControllerLink();
    // The processor reads the mapping through its audio-path interface.
    auto* manager = dynamic_cast<IParamMappingMgr*>(mMacroMapping.get());
    // owned() takes over the reference the new message is born with, so the message is released
    // when the pointer goes out of scope.
    Steinberg::IPtr<Steinberg::Vst::IMessage> message = Steinberg::owned(new Steinberg::Vst::HostMessage());
    // The address travels as a 64-bit integer. If the mapping is not an IParamMappingMgr the cast
    // gives null, and the message is still sent, but no link is published for it.
    if (!SetControllerLinkOnMessage(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(manager)), message))
        return false;
    // Published before Notify, so the link already exists when the processor handles the message.
    // Without a manager mProcessorLink stays null from the withdrawal above.
    if (manager)
        mProcessorLink = ControllerLink::Publish(manager, static_cast<Steinberg::Vst::IConnectionPoint*>(this),
                                                 peerConnection.get());
    PublishHeldProgram();
    // A failed send is only logged: the method still returns true, and connect() goes on with its
    // remaining steps.
    if (HostCalls::Notify(this, peerConnection, message) != Steinberg::kResultOk)
        NV_LOG("message", kLogError, "BC::could not send steinberg ControllerToProcessor");
    return true;
}

void BaseController::WithdrawControllerLink()
{
    if (!mProcessorLink)
        return;
    // A failed withdrawal is remembered in mMappingStillRead, which is not reset here. The link
    // pointer is dropped either way, so a second call does nothing.
    if (!ControllerLink::Withdraw(mProcessorLink))
        mMappingStillRead = true;
    mProcessorLink = nullptr;
}

bool BaseController::ProcessorDrivesMappings() const
{
    return ControllerLink::IsAdopted(mProcessorLink);
}

Steinberg::Vst::IConnectionPoint* BaseController::InProcessProcessor() const
{
    // Both value senders pass this pointer to HostCalls::Notify as its last argument.
    return ControllerLink::ProcessorOf(mProcessorLink);
}

void BaseController::ResendAudioSamples()
{
    for (auto& slot : mSlots) {
        if (!slot.mSamplesManager)
            continue;
        for (const uint32_t id : slot.mSamplesManager->GetSampleParamIds()) {
            // Reset for each id, so that a value left unfilled by GetInternalValue cannot pass on
            // the size and pointer of the sample before it.
            int32_t size = 0;
            const void* data = nullptr;
            GetInternalValue(id, size, data);
            slot.mSamplesManager->SetSampleFromData(id, data, size, true);
        }
    }
}

Steinberg::tresult PLUGIN_API BaseController::connect(Steinberg::Vst::IConnectionPoint* other)
{
    const MessageThreadGuard onMessageThread;
    NV_LOG_LOC("init", kLogDebug, "BaseController connect()");
    Steinberg::tresult result = Steinberg::kResultOk;
    // Checked before any member changes, so a null peer leaves the current connection as it was.
    if (!other)
        return Steinberg::kInvalidArgument;
    // The first peer stays: a further connect does not replace it and sets kResultFalse, though
    // the steps below still run.
    if (peerConnection)
        result = Steinberg::kResultFalse;
    else
        peerConnection = other;

    // The label is tested first, so for other products the && stops before SendControllerLink and
    // no link is made here.
    if (GetProductLabel(1) == "Polyvault 3" && !SendControllerLink())
        return Steinberg::kResultOk;
    ResendAudioSamples();
    LoadPreferences();
    return result;
}

Steinberg::tresult PLUGIN_API BaseController::disconnect(Steinberg::Vst::IConnectionPoint* other)
{
    const MessageThreadGuard onMessageThread;
    NV_LOG_LOC("exit", kLogDebug, "BaseController::disconnect()");
    // Only the stored peer can be disconnected. A second call, or one with another pointer,
    // changes nothing, and the link stays published.
    if (!peerConnection || other != peerConnection)
        return Steinberg::kResultFalse;
    // The link and the calls kept for this controller are dealt with while peerConnection still
    // holds its reference to the processor; the reference is given up last.
    WithdrawControllerLink();
    HostCalls::Forget(this);
    peerConnection = nullptr;
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API BaseController::notify(Steinberg::Vst::IMessage* message)
{
    const MessageThreadGuard onMessageThread;
    if (!message) {
        NV_LOG("message", kLogError, "input message ptr is null");
        return Steinberg::kResultFalse;
    }
    // The host is the caller, so an exception must not cross the interface: the handler at the end
    // turns it into kResultFalse.
    try {
        // The processor, writing its state, asks in process which preset
        // plays; a controller that has loaded none yet leaves it unanswered.
        if (IsPresetIdentityRequest(message)) {
            const JuceNorvaneLib::PresetData identity = GetPresetIdentity();
            if (identity.mId.mName.empty())
                return Steinberg::kResultFalse;
            std::ostringstream text;
            JuceNorvaneLib::SavePresetDataToStream(text, identity);
            // The answer is written into the request message itself, so the asker reads it from
            // the object it sent.
            return SetPresetIdentityOnMessage(text.str(), message) ? Steinberg::kResultOk : Steinberg::kResultFalse;
        }
        uint32_t latency = 0;
        if (GetLatencyFromMessage(message, latency)) {
            NV_LOG("message", kLogNotice, "the processor's latency is now ", latency, " samples");
            // Tells the host to ask for the latency again; the number in the message is only
            // logged here.
            RestartHost(Steinberg::Vst::kLatencyChanged);
            return Steinberg::kResultOk;
        }
        double rate = 0.0;
        if (GetSampleRateFromMessage(message, rate)) {
            // The curve of the times counted in samples is the one every
            // parameter table of this process shares (processor and controller
            // run in one process; a host runs its instances at one rate).
            // Hosts ask for a value's text when they show it, so the host is
            // not asked to read every value again: some hosts would send each
            // of them back to the processor.
            auto* curve = dynamic_cast<MappingTools::DelaySampleTimeMapping*>(
                MappingTools::GetPotardMapping(MappingTools::DelaySampleTimeMapping::kName));
            // The rate is narrowed to float for the test as well as for the setter, so repeating
            // the same rate leaves the shared curve alone. A missing curve is passed over and the
            // message still counts as handled.
            if (curve && curve->SampleRate() != static_cast<float>(rate)) {
                NV_LOG("message", kLogNotice, "the processor runs at ", rate, " Hz: times in samples follow");
                curve->SetSampleRate(static_cast<float>(rate));
            }
            return Steinberg::kResultOk;
        }
        uint32_t id = 0;
        const void* payload = nullptr;
        uint64_t size = 0;
        const bool ours = GetInternalParamFromMessage(message, id, payload, size);
        if (ours)
            ApplyParameterFromProcessor(payload, static_cast<uint32_t>(size), id);
        // The base class sees the message even when it carried one of our parameters. Only a
        // message that neither side recognises is an error; a value refused by
        // ApplyParameterFromProcessor still ends in kResultOk.
        const bool base = EditControllerEx1::notify(message) == Steinberg::kResultOk;
        if (!ours && !base) {
            NV_LOG("message", kLogError, "could not convert message");
            return Steinberg::kResultFalse;
        }
        return Steinberg::kResultOk;
    } catch (...) {
        NV_LOG("message", kLogError, "exception when sending message");
    }
    return Steinberg::kResultFalse;
}

bool BaseController::SendInternalParamToProcessor(const void* bytes, uint32_t size, uint32_t id)
{
    const ParamDescriptor& descriptor = mParamDescriptors.GetDescriptorFromId(id);
    const uint32_t idx = InternalParamIds::GetParamIndex(id);
    // The lookup returns a reference even for an unknown id, so an empty name is what marks a
    // missing descriptor.
    if (descriptor.mName.empty()) {
        NV_LOG("description", kLogError, "BC::paramid descriptor not found - idx = ", idx,
               " name : ", descriptor.mName);
        return false;
    }
    // Fewer bytes than the descriptor's size are accepted, more are not: with a size of 8, a block
    // of 4 passes and one of 12 is refused. Variable-size parameters skip the limit, but null data
    // is refused for them too.
    if (!bytes || (!descriptor.HasFlag(kFlagVariableSize) && size > descriptor.mData.GetDataSize())) {
        NV_LOG("description", kLogError, "BC::incoherent datasizeof no data - idx = ", idx,
               " name : ", descriptor.mName);
        return false;
    }
    if (!descriptor.HasFlag(kFlagTransmittedToProcessor)) {
        NV_LOG("message", kLogError, "BC::this message should not be send to the processor - idx = ", idx,
               " name : ", descriptor.mName);
        return false;
    }
    Steinberg::IPtr<Steinberg::Vst::IMessage> message = Steinberg::owned(new Steinberg::Vst::HostMessage());
    if (!SetInternalParamOnMessage(id, bytes, size, message, mHostAttributeList)) {
        NV_LOG("message", kLogError, "BC::could not convert data to steinberg msg - idx = ", idx,
               " name : ", descriptor.mName);
        return false;
    }
    if (HostCalls::Notify(this, peerConnection, message, InProcessProcessor()) == Steinberg::kResultOk)
        return true;
    NV_LOG("message", kLogError, "BC::could not send steinberg msg - idx = ", idx, " name : ", descriptor.mName);
    return false;
}

// False means the value was refused or belongs to no slot. True also covers values dropped on
// purpose, for example those that arrive before initialisation or while a state is loading.
bool BaseController::ApplyParameterFromProcessor(const void* bytes, uint32_t size, uint32_t inId)
{
    if (!bytes) {
        NV_LOG("internal", kLogError, "feedback data parameter of applyprocessing feedback is null");
        return false;
    }
    if (!mInitialised) {
        NV_LOG("internal", kLogError, "[P->C] do not process as Controller not yet initialized [Id:", inId, "]");
        return true;
    }
    const ParamDescriptor& descriptor = mParamDescriptors.GetDescriptorFromId(inId);
    // A float is read only from exactly four bytes; data never beyond the descriptor's size.
    const bool isFloat = descriptor.mData.IsFloat();
    if ((isFloat && size != sizeof(float)) ||
        (!isFloat && !descriptor.HasFlag(kFlagVariableSize) && size > descriptor.mData.GetDataSize())) {
        NV_LOG("internal", kLogError, "[P->C] value refused: its size does not match the parameter [Id:", inId,
               "][Size:", size, "]");
        return false;
    }
    float x = 0.0f;
    // Copied rather than read through a cast pointer, since the payload need not be aligned for a
    // float.
    if (isFloat)
        std::memcpy(&x, bytes, sizeof(x));
    if (isFloat && !std::isfinite(x)) {
        NV_LOG("internal", kLogError, "[P->C] value refused: not a finite number [Id:", inId, "]");
        return false;
    }

    const int32_t sync = GetReservedInternalParamId(kRI_StateSynchronisation, 0);
    // The processor's state is applied: during the controller's own (phase 1)
    // setState ends the handshake once its state is applied too; afterwards
    // (phase 2) it ends here.
    if (sync != -1 && static_cast<uint32_t>(sync) == inId && isFloat && x == GetStateSynchronisationValue(4)) {
        if (mSynchronisationPhase == 1)
            mProcessorStateDone = true;
        if (mSynchronisationPhase == 2) {
            NV_LOG("state", kLogNotice, "[SYNCHRO] C<-P : Processor done");
            FinishStateSynchronisation();
        }
    }

    // The slot is needed twice further down, by the preload filter and by MonoReaction.
    uint32_t slot = 0;
    if (!mParamDescriptors.GetSlotIdFromParamId(inId, slot)) {
        NV_LOG("internal", kLogError, "[P->C] cannot find slot id associated to parameter [Id:", inId, "]");
        return false;
    }
    const bool program = inId == ProgramChangeParamId() && isFloat;
    if (mSettingState && program) {
        // A program change is an order, not a value of the state: it is
        // carried out once the state is in place.
        NV_LOG("internal", kLogNotice, "[P->C] program change kept until the state is applied [Id:", inId, "]");
        // Only one program is held, so a later change during the same state replaces the earlier
        // one.
        mHeldProgram = x;
        return true;
    }
    // Parameters with a stream are exempt and still get through while the state is being set.
    if (mSettingState && !descriptor.mHasStream) {
        NV_LOG("internal", kLogNotice, "[P->C] do not process as Controller is loading its state [Id:", inId,
               "][State Status ", mSynchronisationPhase, "]");
        return true;
    }
    // While presets preload, values for slots 1 and 2 are dropped unless they have a stream; slot
    // 0 is still updated.
    if (mPresetManager && mPresetManager->IsPreloading() && (slot == 1 || slot == 2) && !descriptor.mHasStream) {
        NV_LOG("internal", kLogNotice,
               "[P->C] do not process other parameter than slot 0 during engine loading [Id:", inId, "][SlotId:", slot,
               "]");
        return true;
    }
    BaseParameter* parameter = FindParameter(inId);
    if (!parameter) {
        NV_LOG_LOC("process", kLogError, "can' t apply param ", NV_LOG_WATCH(inId), " as parameter is not found ");
        return true;
    }
    NV_LOG("parameters", kLogDebug, "BaseController::Apply internal parameter (Proc->Cont) ", inId,
           " name:", parameter->GetName());
    ParamValue value;
    if (isFloat)
        value.SetFloat(x);
    else
        value.SetData(bytes, size);
    PostParameterChange(PostParamMessage::kStoreOnly, kOriginController, static_cast<int32_t>(inId), value);

    // Only an exact 1 triggers the reaction; switching back to 0 undoes nothing here.
    if (descriptor.mName == "Mono" && isFloat && x == 1.0f)
        MonoReaction(slot);

    // A program change is therefore posted twice, first as kStoreOnly like every other value, then
    // as kSetParam.
    if (program)
        PostParameterChange(PostParamMessage::kSetParam, kOriginController, static_cast<int32_t>(inId), ParamValue(x));
    return true;
}

bool BaseController::SendHostValueToProcessor(uint32_t id, float value)
{
    // Without a peer no message is built and nothing is logged. Unlike
    // SendInternalParamToProcessor, this method checks no descriptor: the caller vouches for the
    // id.
    if (!peerConnection)
        return false;
    Steinberg::IPtr<Steinberg::Vst::IMessage> message = Steinberg::owned(new Steinberg::Vst::HostMessage());
    if (!SetInternalParamOnMessage(id, &value, sizeof(value), message, mHostAttributeList)) {
        NV_LOG("message", kLogError, "BC::could not convert data to steinberg msg - idx = ", id);
        return false;
    }
    // Through the host-call queue like every other message to the peer: a
    // load runs under the guard, and a host's connection takes calls only on
    // its UI thread.
    if (HostCalls::Notify(this, peerConnection, message, InProcessProcessor()) == Steinberg::kResultOk)
        return true;
    NV_LOG("message", kLogError, "BC::could not send steinberg msg - idx = ", id);
    return false;
}

void BaseController::MonoReaction(uint32_t slot)
{
    const uint64_t vstCount = mParamDescriptors.GetVstParamCount(slot);
    for (uint32_t i = 0; i < vstCount; ++i) {
        // Global ids come in blocks of kParamsPerSlot: index 5 is id 5 in slot 0 and 2 *
        // kParamsPerSlot + 5 in slot 2.
        const uint32_t id = slot * kParamsPerSlot + i;
        if (!mParamDescriptors.GetDescriptorFromId(id).HasFlag(kFlagHideOnMono) || !FindParameter(id))
            continue;
        // Only in slot 0 does the id equal the position in the parameter list, so it can index the
        // list directly once its bound is checked.
        if (slot == 0 && id < mSlots[0].mVstParameters->size()) {
            VstParam& parameter = *(*mSlots[0].mVstParameters)[id];
            // Swaps the automation flag for read-only and keeps all other flag bits.
            parameter.SetFlags((parameter.GetFlags() & ~Steinberg::Vst::ParameterInfo::kCanAutomate) |
                               Steinberg::Vst::ParameterInfo::kIsReadOnly);
        }
    }
    const uint64_t internalCount = mParamDescriptors.GetInternalParamCount(slot);
    for (uint32_t i = 0; i < internalCount; ++i) {
        // Internal parameters use the same slot blocks, told apart by the extra bit.
        const uint32_t id = (slot * kParamsPerSlot + i) | kInternalParamBit;
        if (mParamDescriptors.GetDescriptorFromId(id).mName != "Variations")
            continue;
        if (BaseParameter* parameter = FindParameter(id))
            parameter->SetParamValue(ParamValue(1.0f), kOriginController);
    }
    MarkParametersChanged();
    // kParamTitlesChanged makes the host read parameter information again, flags included. It is
    // requested only with a handler in place and after initialisation.
    if (componentHandler && mInitialised)
        RestartHost(Steinberg::Vst::kParamTitlesChanged);
    else
        FlushHostRestart();
}

} // namespace Norvane::WrapperLib
