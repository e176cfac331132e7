#pragma once
// The per-block record that the mixer hands to the send-effects processor and
// to every effect module.
#include <cstdint>

namespace Norvane::Polyvault {

struct BlockRecord {
    float tempo = 120.0f;        // beats per minute
    float sampleRate = 44100.0f; // Hz
    int32_t frames = 0;          // frames in this call, 1 to 32
    bool offline = false;        // rendering offline: waiting and building allowed
};

// Frames of one processing block of the send-effects processor.
inline constexpr int32_t kBlockFrames = 32;

} // namespace Norvane::Polyvault
