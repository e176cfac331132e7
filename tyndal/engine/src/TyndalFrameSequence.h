// The frame sequencer of a partial voice: it holds a frame, waits the next
// frame's delay and splices into it, with loops forwards or back and forth,
// stop frames and the solo frame. Event-driven like the envelopes: a countdown
// in samples to the next event, linear weights in between.
#pragma once

#include "TyndalEnvelope.h"
#include "TyndalState.h"

#include <cstdint>

namespace Tyndal {

struct WaveSet;

struct TyndalFrameState {
    enum Stage : int32_t { kReset = 0, kChooseNext, kStartDelay, kDelay, kSplice, kEnd, kIdle };
    bool active = false;
    bool used = false;
    int32_t stage = kReset;
    int32_t countdown = kNever;
    int32_t eventTick = 220;
    int32_t current = 0, next = 0;
    int32_t loopTarget = 0;
    bool backwards = false;
    int32_t delaySamples = 0, spliceSamples = 0;
    bool frozen = false;
    bool sCurve = false;
    float position = 0.0f, increment = 0.0f;
    float weightNew = 0.0f, weightOld = 1.0f, prevWeightNew = 0.0f, prevWeightOld = 1.0f;
    float volume = 1.0f, volumeFrom = 1.0f, volumeTo = 1.0f;
    float modulation = 1.0f, modulationFrom = 1.0f, modulationTo = 1.0f;
    float pitch = 0.0f, pitchFrom = 0.0f, pitchTo = 0.0f;
    bool carrierDiffers = false, modulatorDiffers = false;
};

// What the sequencer reads of its partial.
struct TyndalFrameContext {
    const TyndalPartial* partial = nullptr;
    const TyndalTimbre* timbre = nullptr;
    const WaveSet* carrier = nullptr;
    const WaveSet* modulator = nullptr;
    float sampleRate = 44100.0f;
    int32_t tick = 44;
    // The routes to the frame speed and frame tune destinations, when any:
    // (context, destination, base, scale, limit, bipolar) -> routed value.
    float (*route)(const TyndalFrameContext&, int, float, float, float, bool) = nullptr;
    const void* engine = nullptr;
    const void* voice = nullptr;
};

struct TyndalFrameValues {
    float pitch, volume, modulation;
};
TyndalFrameValues FrameValues(const TyndalFrame& f);

// Neutral: pitch 0, volume and modulation 1, inactive.
void FrameReset(TyndalFrameState& s);
// At the start of a partial voice.
void FrameStart(TyndalFrameState& s, const TyndalFrameContext& c);
// The event routine; true when the frame pitch changed.
bool FrameEvent(TyndalFrameState& s, const TyndalFrameContext& c);
// Advances an active sequence by `k` samples (no event inside); true when the
// frame pitch changed.
bool FrameAdvance(TyndalFrameState& s, int32_t k);
// Timing of the frames changed while sounding.
void FrameTimingChanged(TyndalFrameState& s, const TyndalFrameContext& c);
// The values of frame `frame` changed while sounding.
void FrameValuesChanged(TyndalFrameState& s, const TyndalFrameContext& c, int frame);

} // namespace Tyndal
