/*
 * Keeps the slots, step matrix and per-track arrays of a step sequencer that never advances. The
 * setters copy caller data in only when its size fits exactly, and those for the matrix and the
 * track lengths then recount the set steps. That count and the on/off slot decide in OnProcess
 * whether incoming MIDI passes through, after which GeneratorBlock fills the audio outputs.
 */
#include "pending/SequencerStandIn.h"

#include "ParameterSlots.h"

#include <cstring>

namespace Norvane::DovetailEngine {

namespace {

Slots MakeSlots(const std::vector<std::string>& ownNames)
{
    // The order fixes the slot indices: OnProcess reads "OnOff" as slot 0, and a derived module's
    // own names start at slot 17.
    Slots slots;
    for (const char* name :
         {"OnOff", "Mode", "MidiSync", "RateUnSynced", "RateSynced", "IsRunning", "CurrentStep", "PositionInStep",
          "MatrixState", "CurrentStepData", "PositionInStepData", "TrackGateLength", "TrackGateLengthRandom",
          "TrackLength", "TrackSwing", "Polyrhythm", "NbStepsBeforeReset"})
        slots.push_back(RawSlot(name));
    for (const std::string& name : ownNames)
        slots.push_back(RawSlot(name));
    return slots;
}

bool CopyExact(std::vector<float>& target, const void* data, uint32_t bytes)
{
    // The vector's size is the contract, so a refused call leaves the earlier contents untouched.
    if (!data || bytes != target.size() * sizeof(float))
        return false;
    std::memcpy(target.data(), data, bytes);
    return true;
}

} // namespace

SequencerStandIn::SequencerStandIn(std::string name, uint32_t numOutputs, uint32_t tracks,
                                   const std::vector<std::string>& ownNames)
    : UnitModule(std::move(name), 0, numOutputs, MakeSlots(ownNames)), mTracks(tracks),
      mMatrix(static_cast<size_t>(tracks) * kSteps, 0.0f), mGateLength(tracks, 0.5f), mGateRandom(tracks, 0.0f),
      mTrackLength(tracks, static_cast<float>(kSteps))
{
}

bool SequencerStandIn::UpdateParameters(dsp::BlockContext&)
{
    return true;
}

bool SequencerStandIn::SetMatrixState(const void* data, uint32_t bytes)
{
    if (!CopyExact(mMatrix, data, bytes))
        return false;
    CountSetSteps();
    return true;
}

bool SequencerStandIn::SetTrackGateLength(const void* data, uint32_t bytes)
{
    return CopyExact(mGateLength, data, bytes);
}

bool SequencerStandIn::SetTrackGateLengthRandom(const void* data, uint32_t bytes)
{
    return CopyExact(mGateRandom, data, bytes);
}

bool SequencerStandIn::SetTrackLength(const void* data, uint32_t bytes)
{
    if (!CopyExact(mTrackLength, data, bytes))
        return false;
    CountSetSteps();
    return true;
}

void SequencerStandIn::CountSetSteps()
{
    mSetSteps = 0;
    for (uint32_t t = 0; t < mTracks; ++t) {
        const float length = mTrackLength[t];
        // A step counts if its index lies below the track's length: a length of 2.5 admits steps
        // 0, 1 and 2, and a length of 0 admits none.
        for (uint32_t s = 0; s < kSteps && static_cast<float>(s) < length; ++s)
            if (mMatrix[t * kSteps + s] > 0.0f)
                ++mSetSteps;
    }
}

void SequencerStandIn::OnPrepare(float, uint32_t) {}

void SequencerStandIn::OnReset() {}

bool SequencerStandIn::OnProcess(dsp::BlockContext& block)
{
    // With no step set the sequencer counts as not running even when switched on, so notes still
    // reach the output.
    const bool running = mParameters[0].value >= 0.5f && mSetSteps > 0;
    if (block.eventsIn && block.eventsOut && !running) {
        for (uint32_t i = 0; i < block.eventsIn->count; ++i) {
            const dsp::Event& e = block.eventsIn->events[i];
            block.eventsOut->Append(dsp::Event{dsp::kEventMidi, e.reserved, e.status, e.data1, e.data2});
        }
    }
    // Runs whether or not events were forwarded, so a derived module gets its block work in both
    // states.
    GeneratorBlock(block);
    return true;
}

void SequencerStandIn::GeneratorBlock(dsp::BlockContext& block)
{
    for (uint32_t c = 0; c < block.numOutputs; ++c)
        if (block.outputs && block.outputs[c])
            std::memset(block.outputs[c], 0, block.frames * sizeof(float));
}

} // namespace Norvane::DovetailEngine
