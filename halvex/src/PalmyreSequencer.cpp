#include "PalmyreSequencer.h"

#include "ParameterSlots.h"

#include <cstring>

namespace Norvane::PalmyreEngine {

namespace {

std::vector<dsp::ModuleParameter> PlainSlots(std::initializer_list<const char*> names)
{
    std::vector<dsp::ModuleParameter> s;
    s.reserve(names.size());
    for (const char* name : names)
        s.push_back(PlainSlot(name));
    return s;
}

const std::vector<dsp::ModuleParameter>& SequencerSlots()
{
    static const std::vector<dsp::ModuleParameter> slots = PlainSlots(
        {"OnOff", "Mode", "MidiSync", "RateUnSynced", "RateSynced", "IsRunning", "CurrentStep", "PositionInStep",
         "MatrixState", "CurrentStepData", "PositionInStepData", "TrackGateLength", "TrackGateLengthRandom",
         "TrackLength", "TrackSwing", "Polyrhythm", "NbStepsBeforeReset", "MatrixPitchState", "MatrixVelocityState"});
    return slots;
}

const std::vector<dsp::ModuleParameter>& ChainSlots()
{
    static const std::vector<dsp::ModuleParameter> slots =
        PlainSlots({"OnOff", "Mode", "MidiSync", "RateUnSynced", "RateSynced", "IsRunning", "CurrentSequencerEdited",
                    "State", "SequencerNextToEdit", "CurrentStepData", "PositionInStepData"});
    return slots;
}

template <size_t N> bool CopyExact(std::array<float, N>& to, const void* data, uint32_t size)
{
    if (!data || size != N * sizeof(float))
        return false;
    std::memcpy(to.data(), data, size);
    return true;
}

} // namespace

PalmyreSequencer::PalmyreSequencer()
    : dsp::UnitModule("Sequencer", 0, 0, std::vector<dsp::ModuleParameter>(SequencerSlots()))
{
}

bool PalmyreSequencer::SetMatrixData(const void* data, uint32_t size)
{
    return CopyExact(mMatrix, data, size);
}

bool PalmyreSequencer::SetTrackLengthData(const void* data, uint32_t size)
{
    return CopyExact(mTrackLengths, data, size);
}

bool PalmyreSequencer::SetSwingData(const float* data, uint32_t size)
{
    return CopyExact(mSwing, data, size);
}

bool PalmyreSequencer::SetPitchData(const void* data, uint32_t size)
{
    return CopyExact(mPitch, data, size);
}

bool PalmyreSequencer::SetVelocityData(const void* data, uint32_t size)
{
    return CopyExact(mVelocity, data, size);
}

bool PalmyreSequencer::UpdateParameters(dsp::BlockContext& /*block*/)
{
    return true;
}

void PalmyreSequencer::OnPrepare(float /*sampleRate*/, uint32_t /*blockSize*/) {}

bool PalmyreSequencer::OnProcess(dsp::BlockContext& /*block*/)
{
    return true;
}

PalmyreChain::PalmyreChain() : dsp::UnitModule("Chain", 0, 1, std::vector<dsp::ModuleParameter>(ChainSlots()))
{
    SetParameter(kOnOff, 1.0f);
}

bool PalmyreChain::SetStateData(const void* data, uint32_t size)
{
    return CopyExact(mWeights, data, size);
}

bool PalmyreChain::UpdateParameters(dsp::BlockContext& /*block*/)
{
    return true;
}

void PalmyreChain::OnPrepare(float /*sampleRate*/, uint32_t /*blockSize*/) {}

// Playing the patterns comes with the sequencer base; until then the chain
// emits no notes.
bool PalmyreChain::OnProcess(dsp::BlockContext& /*block*/)
{
    return true;
}

} // namespace Norvane::PalmyreEngine
