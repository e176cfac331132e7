#pragma once
// The voice is wired by numbers: every output that can feed anything has an
// output id (0..111), every input an input code (0..117), and the engine-wide
// LFO and noise inputs codes 119..123. These dispatchers turn the numbers into
// the modules' port operations. A route is: acquire the source output,
// connect it under an identifier, set the entry's amount; it is undone by
// disconnecting the identifier and releasing the output. Unknown ids and
// codes do nothing.
#include "voice/VoiceModule.h"

#include <cstdint>

namespace Norvane::Orrery {

class CPolyVoice;
class CSynthCore;

constexpr int32_t kOutputIds = 112;
constexpr int32_t kInputCodes = 118;

// Address of the output's port signal, or null for an id that names no
// output (or ids 91..94, which only keep engine LFO 0 running), or when the
// pool is empty.
PortSignal* AcquireOutput(CPolyVoice& voice, int32_t id);
void ReleaseOutput(CPolyVoice& voice, int32_t id);

// 0, or 1 when a list reported full or the source is missing.
int ConnectInput(CPolyVoice& voice, int32_t code, const PortSignal* source, int32_t identifier);
void DisconnectInput(CPolyVoice& voice, int32_t code, int32_t identifier);
// The identifier is sourceId + offset. entryMode is kept by the amplifier
// gain lists, sourceKind by the analogue oscillators' frequency lists.
void SetInputAmount(CPolyVoice& voice, int32_t sourceId, int32_t offset, float amount, int32_t entryMode,
                    int32_t sourceKind, int32_t code);

// Codes 119..123; voice -1 is the engine-wide list, 0..31 that voice's list.
int ConnectEngineInput(CSynthCore& core, int32_t voice, int32_t code, const PortSignal* source, int32_t identifier);
void DisconnectEngineInput(CSynthCore& core, int32_t voice, int32_t code, int32_t identifier);
// The identifier looked up is id + 112.
void SetEngineInputAmount(CSynthCore& core, int32_t voice, int32_t code, int32_t id, float amount);

// Acquires output id (below 112) and connects it to code under id + offset.
// 0 when the route is made.
int ConnectOutputToInput(CPolyVoice& voice, int32_t id, int32_t offset, int32_t code);

} // namespace Norvane::Orrery
