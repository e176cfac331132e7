#pragma once
// The messages between the edit controller and the audio processor:
// id "norvanewrapperlibmsg", binary attribute "setInternalParam" laid out as
//   uint32 global parameter id (bit 31 kept) | uint32 n | n value bytes
// and, at connection, "ContToProc" (8 bytes: the address of the controller's
// mapping manager, which the processor looks up in ControllerLink.h).
#include <pluginterfaces/vst/ivstattributes.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <cstdint>

namespace Norvane::WrapperLib {

inline constexpr const char* kNorvaneMessageId = "norvanewrapperlibmsg";
inline constexpr const char* kSetInternalParamAttribute = "setInternalParam";
inline constexpr const char* kContToProcAttribute = "ContToProc";
constexpr uint32_t kInternalParamHeaderSize = 8;

// The attribute list of a message of the plug-in, or null (logged) when the
// message has no id, another id, or no attribute list.
Steinberg::Vst::IAttributeList* GetMessageAttributes(Steinberg::Vst::IMessage* message);

// Reads "setInternalParam". The payload points into the message's storage and
// stays valid while the message lives. False for any malformed block.
bool GetInternalParamFromMessage(Steinberg::Vst::IMessage* message, uint32_t& outId, const void*& outPayload,
                                 uint64_t& outSize);

// Sets the message id and writes "setInternalParam", staged through scratch.
bool SetInternalParamOnMessage(uint32_t id, const void* payload, uint64_t size, Steinberg::Vst::IMessage* message,
                               Steinberg::Vst::IAttributeList* scratch);

} // namespace Norvane::WrapperLib
