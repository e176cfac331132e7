#pragma once
// The patch bay: every module input a cable can reach has a destination
// number (0..206), every output a cable can take from a source number
// (0..158). A cable wires the destination's input slot of each of the 32
// voices to the source's record of that voice, and moves the use counts by
// one per voice, so that the render pass computes only what is read. Runs
// between render passes, on the thread that sets parameters; allocates
// nothing and takes no lock.
#include <cstdint>

namespace Norvane::Pelloran {

struct PelloranEngine;
struct VoiceSignal;

inline constexpr int32_t kDestinationFilter1 = 80; // 5 inputs a filter: cutoff modulation 1..3, fourth, audio
inline constexpr int32_t kDestinationMixer1 = 100; // audio 100..115, AM 116..131
inline constexpr int32_t kDestinationVca1 = 132;
inline constexpr int32_t kDestinationVca2 = 133;
inline constexpr int32_t kDestinationVcaAm1 = 134;
inline constexpr int32_t kDestinationEnvelopeGate1 = 136; // ..143: VCA1, VCA2, AUX1..AUX6
inline constexpr int32_t kDestinationTriggerDelay1 = 144; // and 145
inline constexpr int32_t kDestinationNoiseLowPass = 148;  // and 149, the high-pass
inline constexpr int32_t kDestinationLfo1 = 150;          // FM, PWM, trigger; LFO2 153..155
inline constexpr int32_t kDestinationSequencer = 156; // clock FM, start, stop, next; rows 160..162; set-step 163..170
inline constexpr int32_t kDestinationFollower1 = 171; // audio, control per follower
inline constexpr int32_t kDestinationRingModulator = 185; // audio, multiplier, FM, depth
inline constexpr int32_t kDestinationFormant =
    189; // audio; band FM 190..193, gain 194..197, quality 198..201; vowel 202
inline constexpr int32_t kDestinationFrequencyShifter = 203; // audio; modulation 1..3 204..206
inline constexpr int32_t kDestinationSampleHold1 = 179;      // audio, trigger, FM; 182..184 for the second

// The cable parameter's entry: a negative (or not a number) value, or a
// source beyond 158, removes the destination's cable; otherwise the value's
// integer part is the source, and a new source replaces the old one. Numbers
// outside the tables, and an engine that is not allocated, change nothing.
void SetCable(PelloranEngine& engine, float source, int32_t destination);
// Records and wires one cable; a destination that has one keeps it.
int32_t PatchConnect(PelloranEngine& engine, int32_t source, int32_t destination);
// Removes the cable of a destination, if it has one.
void PatchDisconnect(PelloranEngine& engine, int32_t destination);

// The record a cable from the source hands to the voice, counted as one
// reader; null outside 0..158.
const VoiceSignal* SourceSignal(PelloranEngine& engine, int32_t source, int32_t voice);
// Undoes the counting of one SourceSignal.
void ReleaseSource(PelloranEngine& engine, int32_t source, int32_t voice);
void ConnectInput(PelloranEngine& engine, int32_t destination, const VoiceSignal* signal, int32_t voice);
void DisconnectInput(PelloranEngine& engine, int32_t destination, int32_t voice);

} // namespace Norvane::Pelloran
