#pragma once
// The generator classes of the shared DSP library that the engine builds on:
// the function generator behind the five modulation envelopes and the
// step-sequencer base of the voltage and note sequencers; and its two
// reverbs, the output section's convolution reverb and the algorithmic
// reverb of the insert slots.
//
// The shared library does not carry them yet. Until it does, the stand-ins
// below take their place: the same parameter slots in the same order, the
// same data calls and MIDI forwarding, but no generator behaviour (the
// envelopes never run, the sequencers never step). When the shared classes
// land, the two aliases change to Norvane::dsp::FunctionGenerator and
// Norvane::dsp::Sequencer and the stand-ins go; likewise the reverb aliases
// change to Norvane::dsp::ConvolutionReverb and Norvane::dsp::AlgoReverb.
#include "pending/FunctionGeneratorStandIn.h"
#include "pending/ReverbStandIns.h"
#include "pending/SequencerStandIn.h"

namespace Norvane::DovetailEngine {

using ModEnvelopeModule = FunctionGeneratorStandIn;
using SequencerBase = SequencerStandIn;
using ConvolutionReverbModule = ConvolutionReverbStandIn;
using AlgoReverbModule = AlgoReverbStandIn;

// Slots of the function generator that the engine reads or writes.
namespace FunctionGeneratorSlot {
inline constexpr uint32_t kOnOff = 0;
inline constexpr uint32_t kMode = 1;
inline constexpr uint32_t kMidiSync = 2;
inline constexpr uint32_t kRateUnSynced = 3;
inline constexpr uint32_t kRateSynced = 4;
inline constexpr uint32_t kIsRunning = 5;
inline constexpr uint32_t kCntrl = 6;
inline constexpr uint32_t kPointX1 = 8;
inline constexpr uint32_t kPointY1 = 24;
inline constexpr uint32_t kOutputValue = 87;
inline constexpr uint32_t kLastActivePointIndex = 88;
inline constexpr uint32_t kDestination = 91;
inline constexpr uint32_t kAmount = 92;
inline constexpr uint32_t kBipolar = 93;
inline constexpr uint32_t kFeedbackNextPoint = 94;
inline constexpr uint32_t kFeedbackPositionInSegment = 95;
inline constexpr uint32_t kCount = 96;
} // namespace FunctionGeneratorSlot

// Slots of the step-sequencer base; a derived sequencer's own follow.
namespace SequencerSlot {
inline constexpr uint32_t kOnOff = 0;
inline constexpr uint32_t kMode = 1;
inline constexpr uint32_t kMidiSync = 2;
inline constexpr uint32_t kRateUnSynced = 3;
inline constexpr uint32_t kRateSynced = 4;
inline constexpr uint32_t kIsRunning = 5;
inline constexpr uint32_t kCurrentStep = 6;
inline constexpr uint32_t kPositionInStep = 7;
inline constexpr uint32_t kMatrixState = 8;
inline constexpr uint32_t kTrackGateLength = 11;
inline constexpr uint32_t kTrackGateLengthRandom = 12;
inline constexpr uint32_t kBaseCount = 17;
} // namespace SequencerSlot

} // namespace Norvane::DovetailEngine
