/*
 * Writes and reads the other messages that controller and processor exchange, and sends internal
 * parameter values to a peer. These messages share one message id, so the attribute found on a
 * message tells its kind, and a reader that does not find its own attribute returns false. Apart
 * from the preset identity pair, the writers set that id and the readers check it. Readers that
 * return a value leave the caller's variable alone when they fail.
 */
#include "VST3/NorvaneWrapperLibMsg.h"

#include "CLog.h"
#include "Params/ParamDescriptor.h"
#include "VST3/PluginMessageThread.h"

#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <cmath>
#include <cstring>

using Steinberg::kResultTrue;
using Steinberg::Vst::IAttributeList;
using Steinberg::Vst::IMessage;

namespace Norvane::WrapperLib {

bool SetControllerLinkOnMessage(uint64_t address, IMessage* message)
{
    if (!message)
        return false;
    message->setMessageID(kNorvaneMessageId);
    IAttributeList* attributes = message->getAttributes();
    if (!attributes) {
        NV_LOG("message", kLogError, "could not retrive attributes");
        return false;
    }
    if (attributes->setBinary(kContToProcAttribute, &address, kControllerLinkSize) != kResultTrue) {
        NV_LOG("internal", kLogError, "set binary of ControllerToProcessor message failed");
        return false;
    }
    return true;
}

bool GetControllerLinkFromMessage(IMessage* message, uint64_t& address)
{
    IAttributeList* attributes = GetMessageAttributes(message);
    if (!attributes)
        return false;
    const void* blob = nullptr;
    Steinberg::uint32 blobSize = 0;
    // Logged as information only, since a message of another kind also has the right id and lacks
    // this attribute.
    if (attributes->getBinary(kContToProcAttribute, blob, blobSize) != kResultTrue) {
        NV_LOG("internal", kLogInfo,
               "get binary of ControllerToProcessor message failed, maybe no attribute of this type ");
        return false;
    }
    // A longer block passes and only its first kControllerLinkSize bytes are read; a shorter one
    // would be read past its end.
    if (!blob || blobSize < kControllerLinkSize) {
        NV_LOG("message", kLogError, "incoherent data sizes ", "\n[LOG] ## size = ", blobSize,
               "\n[LOG] ## expected = ", kControllerLinkSize);
        return false;
    }
    std::memcpy(&address, blob, kControllerLinkSize);
    return true;
}

bool SetLatencyOnMessage(uint32_t samples, IMessage* message)
{
    if (!message)
        return false;
    message->setMessageID(kNorvaneMessageId);
    IAttributeList* attributes = message->getAttributes();
    return attributes && attributes->setInt(kLatencyAttribute, samples) == kResultTrue;
}

bool GetLatencyFromMessage(IMessage* message, uint32_t& samples)
{
    // Checks the id itself instead of calling GetMessageAttributes, so a message with another id
    // is refused without an error in the log.
    if (!message || !message->getMessageID() || std::strcmp(message->getMessageID(), kNorvaneMessageId) != 0)
        return false;
    IAttributeList* attributes = message->getAttributes();
    Steinberg::int64 value = 0;
    // The range is checked before narrowing: 4294967296 would otherwise become 0, and -1 would
    // become 4294967295.
    if (!attributes || attributes->getInt(kLatencyAttribute, value) != kResultTrue || value < 0 || value > UINT32_MAX)
        return false;
    samples = static_cast<uint32_t>(value);
    return true;
}

bool SetSampleRateOnMessage(double sampleRate, IMessage* message)
{
    if (!message)
        return false;
    message->setMessageID(kNorvaneMessageId);
    IAttributeList* attributes = message->getAttributes();
    // Any rate is written as given; the limits are applied by the reader.
    return attributes && attributes->setFloat(kSampleRateAttribute, sampleRate) == kResultTrue;
}

bool GetSampleRateFromMessage(IMessage* message, double& sampleRate)
{
    if (!message || !message->getMessageID() || std::strcmp(message->getMessageID(), kNorvaneMessageId) != 0)
        return false;
    IAttributeList* attributes = message->getAttributes();
    double value = 0.0;
    if (!attributes || attributes->getFloat(kSampleRateAttribute, value) != kResultTrue)
        return false;
    // The finiteness test is needed for NaN, which fails both comparisons and would pass. 48000 is
    // accepted, and so is 1e7 itself.
    if (!std::isfinite(value) || value <= 0.0 || value > 1e7) {
        NV_LOG("message", kLogError, "sample rate refused: ", value);
        return false;
    }
    sampleRate = value;
    return true;
}

bool SetPresetIdentityRequestOnMessage(IMessage* message)
{
    if (!message)
        return false;
    message->setMessageID(kNorvaneMessageId);
    IAttributeList* attributes = message->getAttributes();
    // The 1 carries no meaning: IsPresetIdentityRequest looks only at whether the attribute is
    // there.
    return attributes && attributes->setInt(kPresetIdentityRequestAttribute, 1) == kResultTrue;
}

bool IsPresetIdentityRequest(IMessage* message)
{
    if (!message || !message->getMessageID() || std::strcmp(message->getMessageID(), kNorvaneMessageId) != 0)
        return false;
    IAttributeList* attributes = message->getAttributes();
    Steinberg::int64 value = 0;
    return attributes && attributes->getInt(kPresetIdentityRequestAttribute, value) == kResultTrue;
}

// Leaves the message id as it is, so a message that needs one must have it already. The size limit
// is tested before the length is narrowed to 32 bits. An empty archive is not refused here, but
// GetPresetIdentityFromMessage does not accept one.
bool SetPresetIdentityOnMessage(const std::string& archive, IMessage* message)
{
    IAttributeList* attributes = message ? message->getAttributes() : nullptr;
    return attributes && archive.size() <= kMaxPresetIdentityBytes &&
           attributes->setBinary(kPresetIdentityAttribute, archive.data(),
                                 static_cast<Steinberg::uint32>(archive.size())) == kResultTrue;
}

bool GetPresetIdentityFromMessage(IMessage* message, std::string& archive)
{
    IAttributeList* attributes = message ? message->getAttributes() : nullptr;
    const void* blob = nullptr;
    Steinberg::uint32 size = 0;
    if (!attributes || attributes->getBinary(kPresetIdentityAttribute, blob, size) != kResultTrue || !blob ||
        size == 0 || size > kMaxPresetIdentityBytes)
        return false;
    // Copies by length, so zero bytes inside the archive survive and the string no longer depends
    // on the message's storage.
    archive.assign(static_cast<const char*>(blob), size);
    return true;
}

// A float needs exactly its four bytes, whatever the flags. Other types may come shorter than
// declared, and longer only with kFlagVariableSize: for 16 declared bytes, 12 pass and 20 need the
// flag.
bool IsCoherentValueSize(const ParamDescriptor& desc, uint64_t size)
{
    if (desc.mData.IsFloat())
        return size == sizeof(float);
    return size <= desc.mData.GetDataSize() || desc.HasFlag(kFlagVariableSize);
}

bool StoreAddressInBuffer(void* buffer, uint64_t capacity, const void* address)
{
    if (!buffer || capacity < sizeof(uint64_t))
        return false;
    // Widened to 64 bits, so eight bytes are written whatever the pointer size; any bytes of the
    // buffer beyond them stay unchanged.
    const auto value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(address));
    std::memcpy(buffer, &value, sizeof(value));
    return true;
}

SendResult SendInternalParam(const void* owner, Steinberg::Vst::IConnectionPoint* peer, IAttributeList* scratch,
                             uint32_t id, const void* payload, uint64_t payloadSize,
                             Steinberg::Vst::IConnectionPoint* inProcess)
{
    // A new HostMessage starts with one reference, which owned takes over without adding another,
    // so the message is not leaked on the early returns.
    Steinberg::IPtr<Steinberg::Vst::HostMessage> message = Steinberg::owned(new Steinberg::Vst::HostMessage);
    // Built before the peer is checked: a bad payload or a null scratch list gives kNotBuilt even
    // without a peer, and scratch is written even when the result is kNoPeer.
    if (!SetInternalParamOnMessage(id, payload, payloadSize, message, scratch))
        return SendResult::kNotBuilt;
    if (!peer)
        return SendResult::kNoPeer;
    // Every result other than kResultOk is reported as kRefused.
    return HostCalls::Notify(owner, peer, message, inProcess) == Steinberg::kResultOk ? SendResult::kSent
                                                                                      : SendResult::kRefused;
}

} // namespace Norvane::WrapperLib
