/*
 * Packs and unpacks the block that carries one internal parameter value between the edit
 * controller and the audio processor. The sender builds an eight-byte header followed by the
 * value, passes it through a scratch attribute list and puts the result on the message. The
 * receiver first has the message id checked, then compares the size in the header with the size of
 * the block before it hands anything out. Both directions must agree on the header layout and on
 * the attribute name.
 */
#include "VST3/InternalParamMessage.h"

#include "CLog.h"

#include <cstring>
#include <limits>
#include <vector>

namespace Norvane::WrapperLib {

Steinberg::Vst::IAttributeList* GetMessageAttributes(Steinberg::Vst::IMessage* message)
{
    // A null message is refused without a log entry; the other refusals here are logged.
    if (!message)
        return nullptr;
    const char* id = message->getMessageID();
    if (!id) {
        NV_LOG("message", kLogError, "this message has no id");
        return nullptr;
    }
    if (std::strcmp(id, kNorvaneMessageId) != 0) {
        NV_LOG("message", kLogError, "the msg id received is not correct");
        return nullptr;
    }
    Steinberg::Vst::IAttributeList* attributes = message->getAttributes();
    if (!attributes)
        NV_LOG("message", kLogError, "could not retrive attributes");
    return attributes;
}

bool GetInternalParamFromMessage(Steinberg::Vst::IMessage* message, uint32_t& outId, const void*& outPayload,
                                 uint64_t& outSize)
{
    Steinberg::Vst::IAttributeList* attributes = GetMessageAttributes(message);
    if (!attributes)
        return false;
    const void* blob = nullptr;
    Steinberg::uint32 blobSize = 0;
    if (attributes->getBinary(kSetInternalParamAttribute, blob, blobSize) != Steinberg::kResultOk || !blob) {
        NV_LOG("internal", kLogInfo,
               "get binary of vst3 message to processor failed, maybe no attribute of this type ");
        return false;
    }
    // Must precede the subtraction below: with a block of 5 bytes, the unsigned payload size would
    // wrap to a huge number.
    if (blobSize < kInternalParamHeaderSize) {
        NV_LOG("message", kLogError, "incoherent data sizes ", "\n[LOG] ## size = ", blobSize);
        return false;
    }
    // Copied rather than read through a cast, because the block is not known to be aligned for
    // uint32_t.
    uint32_t header[2];
    std::memcpy(header, blob, sizeof(header));
    const uint64_t payloadSize = static_cast<uint64_t>(blobSize) - kInternalParamHeaderSize;
    // A 12-byte block must announce 4 value bytes; any other count is refused. A block of exactly
    // 8 bytes that announces 0 is a valid empty value.
    if (header[1] != payloadSize) {
        NV_LOG("message", kLogError, "incoherent data sizes ", "\n[LOG] ## size = ", payloadSize,
               "\n[LOG] ## uintdata[1] = ", header[1], "\n[LOG] ## paramid = ", header[0]);
        return false;
    }
    // The outputs are written only here, so a refused message leaves the caller's variables as
    // they were.
    outId = header[0];
    outPayload = static_cast<const uint8_t*>(blob) + kInternalParamHeaderSize;
    outSize = payloadSize;
    return true;
}

bool SetInternalParamOnMessage(uint32_t id, const void* payload, uint64_t size, Steinberg::Vst::IMessage* message,
                               Steinberg::Vst::IAttributeList* scratch)
{
    if (!message || !scratch)
        return false;
    // The limit keeps header plus value within the 32-bit size that setBinary takes. A null
    // payload is accepted only with size 0.
    if (size > std::numeric_limits<uint32_t>::max() - kInternalParamHeaderSize || (size > 0 && !payload))
        return false;
    message->setMessageID(kNorvaneMessageId);
    Steinberg::Vst::IAttributeList* attributes = message->getAttributes();
    if (!attributes) {
        NV_LOG("message", kLogError, "could not retrive attributes");
        return false;
    }
    std::vector<uint8_t> buffer(static_cast<size_t>(size) + kInternalParamHeaderSize);
    const uint32_t header[2] = {id, static_cast<uint32_t>(size)};
    std::memcpy(buffer.data(), header, sizeof(header));
    if (size > 0)
        std::memcpy(buffer.data() + kInternalParamHeaderSize, payload, static_cast<size_t>(size));
    // The message is given the block as read back from scratch, not the local buffer, which is
    // gone once this function returns.
    const void* staged = nullptr;
    Steinberg::uint32 stagedSize = 0;
    if (scratch->setBinary(kSetInternalParamAttribute, buffer.data(), static_cast<Steinberg::uint32>(buffer.size())) !=
            Steinberg::kResultOk ||
        scratch->getBinary(kSetInternalParamAttribute, staged, stagedSize) != Steinberg::kResultOk || !staged) {
        NV_LOG("internal", kLogError, "set binary of vst3 message to processor failed: ");
        return false;
    }
    if (attributes->setBinary(kSetInternalParamAttribute, staged, stagedSize) == Steinberg::kResultFalse) {
        NV_LOG("internal", kLogError, "set binary of vst3 message to processor failed: ");
        return false;
    }
    return true;
}

} // namespace Norvane::WrapperLib
