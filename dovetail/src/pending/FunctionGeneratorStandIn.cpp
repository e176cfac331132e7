/*
 * Registers the parameter set of a function generator with sixteen points and does no signal work.
 * MakeSlots builds the list once for the constructor, and the update and process methods return
 * true without reading the block or changing a parameter.
 */
#include "pending/FunctionGeneratorStandIn.h"

#include "ParameterSlots.h"

#include <string>

namespace Norvane::DovetailEngine {

namespace {

// The order in which slots are appended fixes their positions, so a new slot in the middle shifts
// all later ones.
Slots MakeSlots()
{
    Slots slots;
    // Matches the total: 8 leading slots, 79 for the points, tensions and random values, and 9 at
    // the end.
    slots.reserve(96);
    for (const char* name : {"OnOff", "Mode", "MidiSync", "RateUnSynced", "RateSynced", "IsRunning"})
        slots.push_back(RawSlot(name));
    slots.push_back(SteppedSlot("Cntrl", 2));
    slots.push_back(RawSlot("CntrlSrc"));
    for (int i = 1; i <= 16; ++i)
        slots.push_back(LinearSlot("PointX" + std::to_string(i), 0.0f, 1.0f));
    for (int i = 1; i <= 16; ++i)
        slots.push_back(LinearSlot("PointY" + std::to_string(i), 0.0f, 1.0f));
    // One fewer than the points, as sixteen points enclose fifteen segments.
    for (int i = 1; i <= 15; ++i)
        slots.push_back(LinearSlot("Tension" + std::to_string(i), -1000.0f, 1000.0f));
    for (int i = 1; i <= 16; ++i)
        slots.push_back(LinearSlot("RandomX" + std::to_string(i), 0.0f, 1.0f));
    for (int i = 1; i <= 16; ++i)
        slots.push_back(LinearSlot("RandomY" + std::to_string(i), 0.0f, 1.0f));
    slots.push_back(LinearSlot("OutputValue", 0.0f, 1.0f));
    slots.push_back(SteppedSlot("LastActivePointIndex", 16));
    slots.push_back(LinearSlot("RandomAmount", 0.0f, 1.0f));
    slots.push_back(LinearSlot("Smooth", 0.00001f, 1.0f));
    slots.push_back(RawSlot("Destination"));
    slots.push_back(LinearSlot("Amount", -1.0f, 1.0f));
    slots.push_back(SteppedSlot("Bipolar", 2));
    slots.push_back(SteppedSlot("FeedbackNextPoint", 16));
    slots.push_back(LinearSlot("FeedbackPositionInSegment", 0.0f, 1.0f));
    return slots;
}

} // namespace

// The module has one input and no outputs.
FunctionGeneratorStandIn::FunctionGeneratorStandIn(std::mt19937& random)
    : UnitModule("FunctionGenerator", 1, 0, MakeSlots()), mRandom(random)
{
}

bool FunctionGeneratorStandIn::UpdateParameters(dsp::BlockContext&)
{
    return true;
}

void FunctionGeneratorStandIn::OnPrepare(float, uint32_t) {}

void FunctionGeneratorStandIn::OnReset() {}

bool FunctionGeneratorStandIn::OnProcess(dsp::BlockContext&)
{
    return true;
}

} // namespace Norvane::DovetailEngine
