#pragma once
// The signal record that every module output owns (one per voice) and that
// every module input points to (null when nothing is connected).
#include <cstdint>

namespace Norvane::Pelloran {

enum SignalKind : int32_t {
    kSignalSamples = 0, // float samples
    kSignalPeriod = 1,  // period positions: an oscillator's synchronisation stream
    kSignalTrigger = 2, // trigger words
};

// Trigger words of kind-2 signals.
enum TriggerWord : int32_t {
    kWordGate = 0,
    kWordAnyGate = 1, // voice 0's record only: some voice is gated
    kWordRetrigger = 2,
    kWordAnyRetrigger = 4, // voice 0's record only
    kWordReleased = 5,
};

struct VoiceSignal {
    int32_t blockConstant = 0; // only sample 0 of the block is meaningful
    int32_t shared = 0;        // one record serves every voice: readers take voice 0's
    float* samples = nullptr;  // the block's first sample, H history samples in front
    int32_t historyLength = 0;
    int32_t blockSize = 0;
    int32_t* data = nullptr; // the words of kinds 1 and 2
    int32_t kind = kSignalSamples;
    float frequency = 44100.0f; // kind 1: the source's frequency in Hz
    float period = 10.0f;       // kind 1: the source's period in seconds
};

// Every record that a module or the engine hands out has both its samples
// and its words, whatever its kind; the part its kind does not use reads 0.
// So an input patched from a source of another kind reads silence, or a
// gate that stays low, and never follows a null pointer.

} // namespace Norvane::Pelloran
