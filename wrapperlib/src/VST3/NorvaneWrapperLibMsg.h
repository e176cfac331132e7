#pragma once
// The messages the edit controller and the processor component exchange
// through IConnectionPoint::notify, outside the host's parameter automation
// (the "setInternalParam" reader and writer are in InternalParamMessage.h).
//
// Every message carries the id "norvanewrapperlibmsg". Attributes:
//   "setInternalParam"  one parameter value, both directions:
//                         +0 uint32 global parameter id
//                         +4 uint32 n, the payload size
//                         +8 n bytes: a float parameter's 4-byte value, or a
//                            data parameter's bytes (native little-endian)
//   "ContToProc"        controller to processor, once at connection: the
//                       8-byte in-process address of the controller's
//                       parameter-mapping manager.
//   "LatencySamples"    processor to controller, an integer: the latency the
//                       processor now answers differs from what the host was
//                       last told; the controller asks the host to read it again.
//   "SampleRate"        processor to controller, a float: the rate the host set
//                       the processor up for (sent with each set-up and when a
//                       controller links); values counted in samples show their
//                       time at it.
//   "PresetIdentityRequest" processor to controller, an integer, handed over in
//                       process only (through their link) while the processor
//                       writes its state: the controller answers on the same
//                       message with
//   "PresetIdentity"    a binary attribute: the text archive of a preset that
//                       holds the current preset's identifier, its slots' and
//                       parts' identifiers and its modified marks, no values.
//
// Because "ContToProc" (and the feedback-stream addresses sent as parameter
// values) are raw addresses of this process, the processor and the controller
// must run in one process: the factory must not register the processor class
// as distributable (kProcessorClassFlags).
#include "VST3/InternalParamMessage.h"

#include <pluginterfaces/vst/ivstattributes.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <cstdint>
#include <string>

namespace Norvane::WrapperLib {

struct ParamDescriptor;

inline constexpr uint32_t kControllerLinkSize = 8;
// Class flags of the processor class: not distributable.
inline constexpr uint32_t kProcessorClassFlags = 0;

// "ContToProc": the address travels as its 8 bytes. Reading takes the first 8
// bytes of a longer blob and refuses a shorter one.
bool SetControllerLinkOnMessage(uint64_t address, Steinberg::Vst::IMessage* message);
bool GetControllerLinkFromMessage(Steinberg::Vst::IMessage* message, uint64_t& address);

inline constexpr const char* kLatencyAttribute = "LatencySamples";
bool SetLatencyOnMessage(uint32_t samples, Steinberg::Vst::IMessage* message);
// False (quietly) for a message that carries no latency.
bool GetLatencyFromMessage(Steinberg::Vst::IMessage* message, uint32_t& samples);

inline constexpr const char* kSampleRateAttribute = "SampleRate";
bool SetSampleRateOnMessage(double sampleRate, Steinberg::Vst::IMessage* message);
// False (quietly) for a message that carries no rate; a rate that is not a
// finite number above 0 and at most 10 MHz is refused.
bool GetSampleRateFromMessage(Steinberg::Vst::IMessage* message, double& sampleRate);

inline constexpr const char* kPresetIdentityRequestAttribute = "PresetIdentityRequest";
inline constexpr const char* kPresetIdentityAttribute = "PresetIdentity";
// The largest identity archive either side takes.
inline constexpr uint32_t kMaxPresetIdentityBytes = 1u << 20;
bool SetPresetIdentityRequestOnMessage(Steinberg::Vst::IMessage* message);
// False (quietly) for a message that asks nothing.
bool IsPresetIdentityRequest(Steinberg::Vst::IMessage* message);
// The answer, written into the request's own attributes.
bool SetPresetIdentityOnMessage(const std::string& archive, Steinberg::Vst::IMessage* message);
// False when the message holds no answer, or one above the limit.
bool GetPresetIdentityFromMessage(Steinberg::Vst::IMessage* message, std::string& archive);

// Whether a received value's byte count fits its parameter: exactly 4 bytes
// for a float parameter; for a data parameter at most the declared size,
// unless the parameter is of variable size.
bool IsCoherentValueSize(const ParamDescriptor& desc, uint64_t size);

// Writes an address into a parameter's data buffer (the feedback-stream
// links); false when the buffer cannot hold the 8 bytes.
bool StoreAddressInBuffer(void* buffer, uint64_t capacity, const void* address);

enum class SendResult { kSent, kNotBuilt, kNoPeer, kRefused };

// Builds a host message for one value and sends it to the peer for its owner
// (HostCalls::Notify: to the other side in process when it is linked, else a
// host's connection object gets it on the host's UI thread).
SendResult SendInternalParam(const void* owner, Steinberg::Vst::IConnectionPoint* peer,
                             Steinberg::Vst::IAttributeList* scratch, uint32_t id, const void* payload,
                             uint64_t payloadSize, Steinberg::Vst::IConnectionPoint* inProcess = nullptr);

} // namespace Norvane::WrapperLib
