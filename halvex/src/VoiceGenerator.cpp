/*
 * Builds the slot list of a function generator once and gives a copy to each module constructed.
 * The module only carries the parameters: its update and process calls return true without doing
 * work.
 */
#include "VoiceGenerator.h"

#include "ParameterSlots.h"

#include <string>

namespace Norvane::PalmyreEngine {

namespace {

// Slots are addressed by index, so the order of the pushes is the layout: 8 single slots, PointX
// from 8, PointY from 24, Tension from 40, RandomX from 55, RandomY from 71 and 9 single slots
// from 87, 96 in all. A slot added in the middle shifts those after it.
std::vector<dsp::ModuleParameter> BuildGeneratorSlots()
{
    std::vector<dsp::ModuleParameter> s;
    s.reserve(FunctionGeneratorSlots::kNumParams);
    for (const char* name : {"OnOff", "Mode", "MidiSync", "RateUnSynced", "RateSynced", "IsRunning"})
        s.push_back(PlainSlot(name));
    s.push_back(SteppedSlot("Cntrl", 2));
    s.push_back(PlainSlot("CntrlSrc"));
    for (int i = 1; i <= 16; ++i)
        s.push_back(LinearSlot("PointX" + std::to_string(i), 0.0f, 1.0f));
    for (int i = 1; i <= 16; ++i)
        s.push_back(LinearSlot("PointY" + std::to_string(i), 0.0f, 1.0f));
    // Sixteen points have fifteen segments between them, hence one tension fewer.
    for (int i = 1; i <= 15; ++i)
        s.push_back(LinearSlot("Tension" + std::to_string(i), -1000.0f, 1000.0f));
    for (int i = 1; i <= 16; ++i)
        s.push_back(LinearSlot("RandomX" + std::to_string(i), 0.0f, 1.0f));
    for (int i = 1; i <= 16; ++i)
        s.push_back(LinearSlot("RandomY" + std::to_string(i), 0.0f, 1.0f));
    s.push_back(LinearSlot("OutputValue", 0.0f, 1.0f));
    s.push_back(SteppedSlot("LastActivePointIndex", 16));
    s.push_back(LinearSlot("RandomAmount", 0.0f, 1.0f));
    s.push_back(LinearSlot("Smooth", 0.00001f, 1.0f));
    s.push_back(PlainSlot("Destination"));
    s.push_back(LinearSlot("Amount", -1.0f, 1.0f));
    s.push_back(SteppedSlot("Bipolar", 2));
    s.push_back(SteppedSlot("FeedbackNextPoint", 16));
    s.push_back(LinearSlot("FeedbackPositionInSegment", 0.0f, 1.0f));
    return s;
}

const std::vector<dsp::ModuleParameter>& GeneratorSlots()
{
    // A function static is built on the first call, and the language makes that first call thread
    // safe.
    static const std::vector<dsp::ModuleParameter> slots = BuildGeneratorSlots();
    return slots;
}

} // namespace

FunctionGeneratorSlots::FunctionGeneratorSlots()
    : dsp::UnitModule("FunctionGenerator", 1, 0, std::vector<dsp::ModuleParameter>(GeneratorSlots()))
{
}

bool FunctionGeneratorSlots::UpdateParameters(dsp::BlockContext& /*block*/)
{
    return true;
}

void FunctionGeneratorSlots::OnPrepare(float /*sampleRate*/, uint32_t /*blockSize*/) {}

bool FunctionGeneratorSlots::OnProcess(dsp::BlockContext& /*block*/)
{
    return true;
}

} // namespace Norvane::PalmyreEngine
