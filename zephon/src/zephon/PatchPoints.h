#pragma once
// The modules of the semi-modular engine's voice path and the numbered patch
// points that connect them: source codes 0-62 name outputs, destination
// codes 0-76 name inputs, and a cable from a source to a destination is made
// for all 32 voices at once. Taking a source switches its module on; a module
// whose outputs nobody takes clears them once and then costs nothing.
#include "zephon/Envelope.h"
#include "zephon/MultimodeFilter.h"
#include "zephon/Oscillator.h"
#include "zephon/Tables.h"
#include "zephon/Vca.h"

namespace Norvane::Zephon {

constexpr int32_t kSourceCodes = 63;
constexpr int32_t kDestinationCodes = 77;
constexpr int32_t kUnpatched = -1;

// Source codes.
constexpr int32_t kSrcOscillator1 = 0; // sine, sawtooth, triangle, square, sync; then 5-9, 10-14
constexpr int32_t kSrcFilter = 15;
constexpr int32_t kSrcEnvelope1 = 16;
constexpr int32_t kSrcEnvelope2 = 17;
constexpr int32_t kSrcVca = 18;

// Destination codes.
constexpr int32_t kDstOscillator1 = 0; // FM1-FM4, PWM, sync; then 6-11, 12-17
constexpr int32_t kDstFilterAudio1 = 18;
constexpr int32_t kDstFilterFm1 = 23;
constexpr int32_t kDstEnvelope1Gate = 26;
constexpr int32_t kDstEnvelope2Gate = 27;
constexpr int32_t kDstVcaAudio1 = 28;
constexpr int32_t kDstVcaAudio2 = 29;
constexpr int32_t kDstVcaLinear = 30;
constexpr int32_t kDstVcaExponential = 31;

// The voice-path modules and the patch table. The engine core holds them by
// value; the remaining modules join through the same four routines.
// Wires `source` to `destination` on every voice of `owner` (the patch
// points or the whole engine): a destination already patched, a code out of
// range or a source without a port (a module that is not there) leaves no
// entry. Always 0, as the command's answer is.
template <class Owner>
int32_t ConnectOnEveryVoice(Owner& owner, int32_t source, int32_t destination)
{
    if (source < 0 || source >= kSourceCodes || destination < 0 || destination >= kDestinationCodes)
        return 0;
    if (owner.patch[destination] != kUnpatched)
        return 0;
    const SignalPort* first = owner.AcquireSource(source, 0);
    if (!first)
        return 0;
    owner.patch[destination] = source;
    ++owner.connections;
    owner.AttachInput(destination, first, 0);
    for (int32_t v = 1; v < kVoices; ++v)
        owner.AttachInput(destination, owner.AcquireSource(source, v), v);
    return 0;
}

struct PatchPoints {
    Oscillator oscillators[3];
    MultimodeFilter filter;
    EnvelopeSetup envelopeSetup;
    Envelope envelope1, envelope2;
    Vca vca;
    int32_t patch[kDestinationCodes];
    int32_t connections = 0;

    PatchPoints();

    // Sets up every module; 0, or 1 when any failed (all three oscillators
    // are attempted first).
    // The oscillators read the given tables when there are some.
    int32_t Init(int32_t voiceCount = kVoices, const EngineTables* tables = nullptr);
    void SetSampleRate(float rate);
    // Releases every module's buffers.
    void Free();

    // The port of a source for a voice, taking one use; null for codes
    // without a port.
    const SignalPort* AcquireSource(int32_t source, int32_t voice);
    void ReleaseSource(int32_t source, int32_t voice);
    void AttachInput(int32_t destination, const SignalPort* port, int32_t voice);
    void DetachInput(int32_t destination, int32_t voice);

    // A cable for all voices. Codes outside the ranges, an occupied input,
    // or a source without a port change nothing. Always 0.
    int32_t Connect(int32_t source, int32_t destination);
    int32_t Disconnect(int32_t destination);
};

} // namespace Norvane::Zephon
