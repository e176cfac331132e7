// Key pitch, pitch to frequency, portamento ticks and the volume and pan
// targets of a partial voice. Pitch units: 1024 per octave, 0 = 16.3516 Hz,
// 4864 = 440 Hz.
#pragma once

#include "TyndalState.h"

namespace Tyndal {

constexpr float kPitchA440 = 4864.0f;
constexpr int kQuantisedTableSize = 10241;
constexpr int kTopOctaveTableSize = 1024;

// Pitch of a key with the overall and timbre scale tunings and the octave stretch.
float KeyPitch(int key, const TyndalOverallBlock& overall, const TyndalTimbre& timbre);

// Equal temperament through the exp2 table.
float PitchToFrequency(float pitch);
// The quantised intonation: frequencies a fixed clock can divide down to,
// within a few cents of equal temperament.
float QuantisedFrequency(float pitch);
// Entry i of the 10241-entry table, and of the top-octave table.
float QuantisedEntry(int i);
float TopOctaveEntry(int i);
// Whether the quantised intonation is in use.
bool QuantisedIntonation(const TyndalOverallBlock& overall, const TyndalTimbre& timbre);

// The glide of a portamento of `seconds`: tick length in milliseconds (0 = no
// glide), linear step factor per tick and exponential pole per tick.
struct TyndalPortamentoTick {
    int milliseconds;
    float linearFactor; // step per tick = (target - current) * linearFactor
    float pole;
};
TyndalPortamentoTick PortamentoTick(float seconds);

// Left and right level targets of a partial voice.
struct TyndalStereoLevel {
    float left, right;
};
TyndalStereoLevel PanTargets(float level, float overallPan, float timbrePan, float partialPan);

} // namespace Tyndal
