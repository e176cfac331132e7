/*
 * Sums what the modulators send to each menu destination and writes the sums through the target. A
 * selector change aims an accumulator through UpdateDestination; each block then needs
 * ClearTotals, the Contribute calls and Apply in that order, because totals carry over until they
 * are cleared. Restore keeps its own record of last entries, apart from the accumulators, and
 * belongs before Apply so that its neutral value does not replace a fresh sum.
 */
#include "ModulationDestinations.h"

#include <algorithm>

namespace Norvane::DovetailEngine {

// A row's position is its menu index, so moving a row changes what an index means. A row left out
// would be zero-filled to id 0, which passes the id < 0 checks.
const ModulationDestinations::MenuEntry ModulationDestinations::kMenu[kMenuSize] = {
    {-1, false},
    // 1-46: modulation amounts, neutral at 0.5
    {701, true},
    {690, true},
    {692, true},
    {694, true},
    {696, true},
    {698, true},
    {680, true},
    {682, true},
    {684, true},
    {686, true},
    {688, true},
    {662, true},
    {664, true},
    {666, true},
    {671, true},
    {673, true},
    {11, true},
    {1, true},
    {5, true},
    {14, true},
    {16, true},
    {7, true},
    {609, true},
    {613, true},
    {601, true},
    {605, true},
    {615, true},
    {617, true},
    {611, true},
    {29, true},
    {31, true},
    {24, true},
    {41, true},
    {43, true},
    {36, true},
    {712, true},
    {713, true},
    {48, true},
    {634, true},
    {638, true},
    {640, true},
    {619, true},
    {621, true},
    {623, true},
    {625, true},
    {627, true},
    // 47-84: plain parameters, modulated around the host's value
    {144, false},
    {240, false},
    {336, false},
    {432, false},
    {528, false},
    {55, false},
    {151, false},
    {247, false},
    {343, false},
    {439, false},
    {56, false},
    {152, false},
    {248, false},
    {344, false},
    {440, false},
    {142, false},
    {238, false},
    {334, false},
    {430, false},
    {526, false},
    {141, false},
    {237, false},
    {333, false},
    {429, false},
    {525, false},
    {898, false},
    {897, false},
    {896, false},
    {594, false},
    {555, false},
    {556, false},
    {557, false},
    {558, false},
    {547, false},
    {550, false},
    {560, false},
    {543, false},
    {544, false}};

// Position i here belongs to accumulator i.
const int32_t ModulationDestinations::kSelectorIds[kModulatorCount] = {143, 239, 335, 431, 527, 551, 552, 553, 554};

int32_t ModulationDestinations::MenuParameter(int32_t index)
{
    return (index >= 1 && index < kMenuSize) ? kMenu[index].id : -1;
}

bool ModulationDestinations::UpdateDestination(int32_t selectorId, int32_t index)
{
    // Entry 0 and any index outside the menu give -1, which makes Apply skip the accumulator.
    const int32_t id = (index >= 0 && index < kMenuSize) ? kMenu[index].id : -1;
    const bool bipolar = (index >= 0 && index < kMenuSize) && kMenu[index].bipolar;
    bool matched = false;
    for (int32_t i = 0; i < kModulatorCount; ++i) {
        if (kSelectorIds[i] != selectorId)
            continue;
        mAccumulators[i].destination = id;
        mAccumulators[i].bipolar = bipolar;
        matched = true;
    }
    return matched;
}

void ModulationDestinations::ClearTotals()
{
    for (Accumulator& a : mAccumulators)
        a.total = 0.0f;
}

void ModulationDestinations::Contribute(int32_t index, float v)
{
    const int32_t id = MenuParameter(index);
    if (id < 0)
        return;
    // Two accumulators aimed at one parameter both receive v, so each holds the full sum and Apply
    // writes the same value twice, not two competing parts.
    for (Accumulator& a : mAccumulators)
        if (a.destination == id)
            a.total += v;
}

void ModulationDestinations::Restore(int32_t modulator, int32_t index, IModulationTarget& target)
{
    int32_t& last = mLastIndex[modulator];
    if (index == last)
        return;
    // Index 0 and kReleased have no parameter to put back, so a modulator leaving them writes
    // nothing.
    if (last >= 1 && last < kMenuSize) {
        const MenuEntry& entry = kMenu[last];
        const uint32_t id = static_cast<uint32_t>(entry.id);
        target.DispatchModulated(id, entry.bipolar ? 0.5f : target.GetCachedValue(id));
    }
    last = index;
}

void ModulationDestinations::Apply(IModulationTarget& target)
{
    for (const Accumulator& a : mAccumulators) {
        if (a.destination < 0)
            continue;
        const uint32_t id = static_cast<uint32_t>(a.destination);
        // A bipolar total of -1..1 maps onto 0..1: 0 gives the neutral 0.5 and 0.4 gives 0.7. A
        // unipolar total is added to the host's value: 0.9 plus 0.3 is 1.2, clamped to 1.
        const float value = a.bipolar ? (a.total + 1.0f) * 0.5f : target.GetCachedValue(id) + a.total;
        target.DispatchModulated(id, std::clamp(value, 0.0f, 1.0f));
    }
}

} // namespace Norvane::DovetailEngine
