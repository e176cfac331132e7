#pragma once
// The generator classes of the shared DSP library that the engine builds on:
// the function generator behind the five modulation envelopes and the
// step-sequencer base of the voltage and note sequencers, with the engine's
// names for their slots and data calls.
#include "generators/FunctionGenerator.h"
#include "generators/Sequencer.h"

#include <string>
#include <vector>

namespace Norvane::DovetailEngine {

using ModEnvelopeModule = dsp::FunctionGenerator;

// The step-sequencer base as the engine's sequencers use it: the data calls
// under the engine's names and byte counts, and one block hook that runs after
// the base has stepped and forwarded the block's MIDI.
class SequencerBase : public dsp::Sequencer {
  public:
    static constexpr uint32_t kSteps = kMaxSteps;

    SequencerBase(std::string name, uint32_t numOutputs, uint32_t tracks, const std::vector<std::string>& ownNames)
        : Sequencer(std::move(name), numOutputs, static_cast<int>(tracks), ownNames)
    {
    }

    // Each call takes exactly one float per track (the matrix: tracks x 32,
    // track-major) and answers false for any other byte count.
    bool SetMatrixState(const void* data, uint32_t bytes) { return SetStepMatrix(data, bytes); }
    bool SetTrackGateLength(const void* data, uint32_t bytes) { return SetGateLengths(data, bytes); }
    bool SetTrackGateLengthRandom(const void* data, uint32_t bytes) { return SetGateRandomness(data, bytes); }
    bool SetTrackLength(const void* data, uint32_t bytes) { return SetTrackLengths(data, bytes); }

    uint32_t GetTrackCount() const { return static_cast<uint32_t>(GetNumTracks()); }
    const float* GetTrackLengths() const { return mTrackLength.data(); }
    const float* GetTrackGateLengths() const { return mGateLength.data(); }
    const float* GetGateOffsets() const { return mGateOffset.data(); }

    bool Generate(dsp::BlockContext& block) override
    {
        const bool ok = Sequencer::Generate(block);
        GeneratorBlock(block);
        return ok;
    }

  protected:
    // The derived module's block work.
    virtual void GeneratorBlock(dsp::BlockContext&) {}
};

// Slots of the function generator that the engine reads or writes.
namespace FunctionGeneratorSlot {
using G = dsp::FunctionGenerator;
inline constexpr uint32_t kOnOff = G::kOnOff;
inline constexpr uint32_t kMode = G::kMode;
inline constexpr uint32_t kMidiSync = G::kMidiSync;
inline constexpr uint32_t kRateUnSynced = G::kRateUnSynced;
inline constexpr uint32_t kRateSynced = G::kRateSynced;
inline constexpr uint32_t kIsRunning = G::kIsRunning;
inline constexpr uint32_t kCntrl = G::kCntrl;
inline constexpr uint32_t kPointX1 = G::kPointX1;
inline constexpr uint32_t kPointY1 = G::kPointY1;
inline constexpr uint32_t kOutputValue = G::kOutputValue;
inline constexpr uint32_t kLastActivePointIndex = G::kLastActivePointIndex;
inline constexpr uint32_t kDestination = G::kDestination;
inline constexpr uint32_t kAmount = G::kAmount;
inline constexpr uint32_t kBipolar = G::kBipolar;
inline constexpr uint32_t kFeedbackNextPoint = G::kFeedbackNextPoint;
inline constexpr uint32_t kFeedbackPositionInSegment = G::kFeedbackPositionInSegment;
inline constexpr uint32_t kCount = G::kNumFunctionParameters;
static_assert(kOutputValue == 87 && kCount == 96, "the engine's parameter table fixes these slots");
} // namespace FunctionGeneratorSlot

// Slots of the step-sequencer base; a derived sequencer's own follow.
namespace SequencerSlot {
using S = dsp::Sequencer;
inline constexpr uint32_t kOnOff = S::kOnOff;
inline constexpr uint32_t kMode = S::kMode;
inline constexpr uint32_t kMidiSync = S::kMidiSync;
inline constexpr uint32_t kRateUnSynced = S::kRateUnSynced;
inline constexpr uint32_t kRateSynced = S::kRateSynced;
inline constexpr uint32_t kIsRunning = S::kIsRunning;
inline constexpr uint32_t kCurrentStep = S::kCurrentStep;
inline constexpr uint32_t kPositionInStep = S::kPositionInStep;
inline constexpr uint32_t kMatrixState = S::kMatrixState;
inline constexpr uint32_t kTrackGateLength = S::kTrackGateLength;
inline constexpr uint32_t kTrackGateLengthRandom = S::kTrackGateLengthRandom;
inline constexpr uint32_t kBaseCount = S::kNumSequencerParameters;
static_assert(kBaseCount == 17, "the engine's parameter table fixes the base slot count");
} // namespace SequencerSlot

} // namespace Norvane::DovetailEngine
