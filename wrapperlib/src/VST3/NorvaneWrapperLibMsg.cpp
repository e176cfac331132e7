#include "VST3/NorvaneWrapperLibMsg.h"

#include "CLog.h"
#include "Params/ParamDescriptor.h"

#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <cstring>
#include <limits>
#include <vector>

using Steinberg::kResultTrue;
using Steinberg::Vst::IAttributeList;
using Steinberg::Vst::IMessage;

namespace Norvane::WrapperLib {

IAttributeList* GetMessageAttributes(IMessage* message)
{
    if (!message)
        return nullptr;
    const char* id = message->getMessageID();
    if (!id) {
        NV_LOG("message", kLogError, "this message has no id");
        return nullptr;
    }
    if (std::strcmp(id, kWrapperLibMessageId) != 0) {
        NV_LOG("message", kLogError, "the msg id received is not correct");
        return nullptr;
    }
    IAttributeList* attributes = message->getAttributes();
    if (!attributes)
        NV_LOG("message", kLogError, "could not retrive attributes");
    return attributes;
}

bool GetInternalParamFromMessage(IMessage* message, uint32_t& id, const void*& payload, uint64_t& payloadSize)
{
    IAttributeList* attributes = GetMessageAttributes(message);
    if (!attributes)
        return false;
    const void* blob = nullptr;
    Steinberg::uint32 blobSize = 0;
    if (attributes->getBinary(kSetInternalParamAttribute, blob, blobSize) != kResultTrue) {
        NV_LOG("internal", kLogInfo,
               "get binary of vst3 message to processor failed, maybe no attribute of this type ");
        return false;
    }
    if (!blob || blobSize < kInternalParamHeaderSize) {
        NV_LOG("message", kLogError, "incoherent data sizes ", "\n[LOG] ## size = ", blobSize);
        return false;
    }
    uint32_t header[2];
    std::memcpy(header, blob, sizeof(header));
    const uint64_t size = blobSize - kInternalParamHeaderSize;
    if (header[1] != size) {
        NV_LOG("message", kLogError, "incoherent data sizes ", "\n[LOG] ## size = ", size,
               "\n[LOG] ## uintdata[1] = ", header[1], "\n[LOG] ## paramid = ", header[0]);
        return false;
    }
    id = header[0];
    payload = static_cast<const uint8_t*>(blob) + kInternalParamHeaderSize;
    payloadSize = size;
    return true;
}

bool SetInternalParamOnMessage(uint32_t id, const void* payload, uint64_t payloadSize, IMessage* message,
                               IAttributeList* scratch)
{
    if (!message || !scratch)
        return false;
    message->setMessageID(kWrapperLibMessageId);
    IAttributeList* attributes = message->getAttributes();
    if (!attributes) {
        NV_LOG("message", kLogError, "could not retrive attributes");
        return false;
    }
    if (payloadSize > std::numeric_limits<uint32_t>::max() - kInternalParamHeaderSize ||
        (payloadSize && !payload)) {
        NV_LOG("internal", kLogError, "set binary of vst3 message to processor failed: ", "payload of ", payloadSize,
               " bytes for param ", id);
        return false;
    }
    std::vector<uint8_t> buffer(kInternalParamHeaderSize + payloadSize);
    const uint32_t header[2] = {id, static_cast<uint32_t>(payloadSize)};
    std::memcpy(buffer.data(), header, sizeof(header));
    if (payloadSize)
        std::memcpy(buffer.data() + kInternalParamHeaderSize, payload, payloadSize);
    const auto blobSize = static_cast<Steinberg::uint32>(buffer.size());
    if (scratch->setBinary(kSetInternalParamAttribute, buffer.data(), blobSize) != kResultTrue) {
        NV_LOG("internal", kLogError, "set binary of vst3 message to processor failed: ");
        return false;
    }
    buffer.clear();
    const void* staged = nullptr;
    Steinberg::uint32 stagedSize = 0;
    if (scratch->getBinary(kSetInternalParamAttribute, staged, stagedSize) != kResultTrue ||
        attributes->setBinary(kSetInternalParamAttribute, staged, stagedSize) != kResultTrue) {
        NV_LOG("internal", kLogError, "set binary of vst3 message to processor failed: ");
        return false;
    }
    return true;
}

bool SetControllerLinkOnMessage(uint64_t address, IMessage* message)
{
    if (!message)
        return false;
    message->setMessageID(kWrapperLibMessageId);
    IAttributeList* attributes = message->getAttributes();
    if (!attributes) {
        NV_LOG("message", kLogError, "could not retrive attributes");
        return false;
    }
    if (attributes->setBinary(kControllerLinkAttribute, &address, kControllerLinkSize) != kResultTrue) {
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
    if (attributes->getBinary(kControllerLinkAttribute, blob, blobSize) != kResultTrue) {
        NV_LOG("internal", kLogInfo,
               "get binary of ControllerToProcessor message failed, maybe no attribute of this type ");
        return false;
    }
    if (!blob || blobSize < kControllerLinkSize) {
        NV_LOG("message", kLogError, "incoherent data sizes ", "\n[LOG] ## size = ", blobSize,
               "\n[LOG] ## expected = ", kControllerLinkSize);
        return false;
    }
    std::memcpy(&address, blob, kControllerLinkSize);
    return true;
}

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
    const auto value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(address));
    std::memcpy(buffer, &value, sizeof(value));
    return true;
}

SendResult SendInternalParam(Steinberg::Vst::IConnectionPoint* peer, IAttributeList* scratch, uint32_t id,
                             const void* payload, uint64_t payloadSize)
{
    Steinberg::IPtr<Steinberg::Vst::HostMessage> message =
        Steinberg::owned(new Steinberg::Vst::HostMessage);
    if (!SetInternalParamOnMessage(id, payload, payloadSize, message, scratch))
        return SendResult::kNotBuilt;
    if (!peer)
        return SendResult::kNoPeer;
    return peer->notify(message) == Steinberg::kResultOk ? SendResult::kSent : SendResult::kRefused;
}

} // namespace Norvane::WrapperLib
