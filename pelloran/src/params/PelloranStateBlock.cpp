/*
 * Defines where each parameter lives in the state block and how its value is converted on the way
 * in and out. Two tables, one for slots and one for cable destinations, are built at compile time
 * and checked by static assertions, so lookups are plain array reads. The conversions turn
 * normalised values into the whole positions or band centres that are stored. Reading a parameter
 * combines both: it finds the slot, then undoes the conversion where an inverse exists.
 */
#include "params/PelloranStateBlock.h"

#include <cmath>

namespace Norvane::Pelloran {

namespace {

// Two tables that are inverses of each other, with -1 marking a slot that has no parameter.
// BuildLayout fills the first and derives the second from it.
struct SlotLayout {
    std::array<int16_t, kStateSlotCount> parameterOfSlot{};
    std::array<int16_t, kStoredParameterCount> slotOfParameter{};
};

// The block, module by module; slots left at -1 carry no parameter.
constexpr SlotLayout BuildLayout()
{
    SlotLayout layout;
    for (auto& p : layout.parameterOfSlot)
        p = -1;
    int slot = 0;
    // Each call takes the next slot, so the order of the statements below is the storage layout.
    // Inserting, removing or moving one shifts each slot after it.
    auto put = [&](int parameter) {
        layout.parameterOfSlot[static_cast<size_t>(slot++)] = static_cast<int16_t>(parameter);
    };
    auto run = [&](int first, int last) {
        for (int p = first; p <= last; ++p)
            put(p);
    };
    auto skip = [&](int count) { slot += count; };

    skip(1); // 0: header
    // Two groups of 13 slots: parameter 0 is in slot 1 and parameter 8, the first of the second
    // group, in slot 14.
    for (int k = 0; k < 2; ++k) {
        const int b = 8 * k;
        for (int p : {b + 0, b + 1, b + 2, b + 3, b + 4, b + 5, 425 + 2 * k, 426 + 2 * k, b + 6, b + 7, 660 + k,
                      662 + k, 354 + k})
            put(p);
    }
    for (int k = 0; k < 6; ++k)
        for (int p :
             {16 + 4 * k, 429 + 4 * k, 17 + 4 * k, 18 + 4 * k, 430 + 4 * k, 19 + 4 * k, 431 + 4 * k, 432 + 4 * k})
            put(p);
    for (int k = 0; k < 3; ++k)
        for (int p : {40 + 7 * k, 41 + 7 * k, 409 + k, 453 + 4 * k, 42 + 7 * k, 454 + 4 * k, 455 + 4 * k, 43 + 7 * k,
                      44 + 7 * k, 45 + 7 * k, 456 + 4 * k, 46 + 7 * k, 573 + 5 * k, 574 + 5 * k, 575 + 5 * k,
                      576 + 5 * k, 577 + 5 * k})
            put(p);
    for (int k = 0; k < 4; ++k)
        for (int p : {468 + 7 * k, 470 + 7 * k, 469 + 7 * k, 471 + 7 * k, 472 + 7 * k, 473 + 7 * k, 474 + 7 * k})
            put(p);
    // Nine groups of 24 slots, starting at slot 154. Parameter 61 + 11 * k therefore sits in slot
    // 156 + 24 * k.
    for (int k = 0; k < 9; ++k) {
        for (int p : {496 + 3 * k, 497 + 3 * k, 61 + 11 * k, 62 + 11 * k, 63 + 11 * k, 391 + k, 64 + 11 * k,
                      498 + 3 * k, 400 + k})
            put(p);
        run(65 + 11 * k, 71 + 11 * k);
        run(588 + 8 * k, 595 + 8 * k);
    }
    for (int p : {381, 382, 383, 160, 344, 345, 523, 161, 162})
        put(p);
    run(163, 176);
    put(524);
    run(177, 188);
    for (int p : {525, 189, 352, 353})
        put(p);
    for (int p : {273, 274, 275, 276, 277, 278, 384, 350, 351, 280, 279})
        put(p);
    for (int p : {424, 349, 290, 289, 288, 291, 292, 293})
        put(p);
    for (int p : {348, 281, 282, 283, 284, 285, 287, 286, 346, 347})
        put(p);
    run(190, 205);
    run(206, 221);
    run(526, 540);
    run(541, 556);
    run(557, 572);
    run(664, 679);
    run(680, 695);
    run(696, 705);
    run(465, 467);
    skip(1); // 563
    for (int p : {706, 707, 708, 709, 710, 711, 712, 223, 222})
        put(p);
    for (int k = 0; k < 2; ++k) {
        put(224 + 6 * k);
        // Leaves one slot empty after the first parameter of each of these two groups.
        skip(1);
        for (int p :
             {225 + 6 * k, 226 + 6 * k, 227 + 6 * k, 385 + k, 228 + 6 * k, 229 + 6 * k, 713 + 2 * k, 714 + 2 * k})
            put(p);
    }
    for (int p : {242, 387, 388, 236, 358, 359})
        put(p);
    run(237, 240);
    for (int p : {717, 241, 368, 369, 370, 718, 719, 720})
        put(p);
    for (int k = 0; k < 8; ++k)
        for (int p : {249 + 3 * k, 250 + 3 * k, 251 + 3 * k, 721 + 4 * k, 360 + k, 722 + 4 * k, 723 + 4 * k, 371 + k,
                      724 + 4 * k})
            put(p);
    run(753, 756);
    skip(17); // 687..703
    run(243, 248);
    for (int p : {797, 356, 357})
        put(p);
    for (int k = 0; k < 4; ++k)
        for (int p : {294 + 2 * k, 295 + 2 * k, 757 + k})
            put(p);
    run(761, 768);
    // Parameters 771 and 774 come before 770 and 773, so the order is not numeric.
    // BuildDestinations has the same swaps, which makes the destination numbers ascend along the
    // slots.
    for (int p : {302, 303, 379, 769, 771, 770, 304, 305, 380, 772, 774, 773})
        put(p);
    put(390);
    run(306, 309);
    run(775, 778);
    for (int p : {310, 311, 389, 312, 313, 314})
        put(p);
    run(793, 796);
    put(315);
    run(412, 423);
    put(316);
    skip(1); // 778
    put(317);
    run(318, 329);
    run(330, 341);
    put(779);
    put(792);
    for (int k = 0; k < 4; ++k)
        for (int p : {780 + k, 784 + k, 788 + k})
            put(p);
    put(342);
    put(343);
    // 820..849: no parameter.

    for (auto& s : layout.slotOfParameter)
        s = -1;
    // Inverts the table. The -1 written beforehand remains for a parameter that was never placed,
    // which the check below looks for.
    for (int s = 0; s < kStateSlotCount; ++s)
        if (const int p = layout.parameterOfSlot[static_cast<size_t>(s)]; p >= 0)
            layout.slotOfParameter[static_cast<size_t>(p)] = static_cast<int16_t>(s);
    return layout;
}

// Being evaluated at compile time, a slot or parameter number outside the arrays stops the build.
constexpr SlotLayout kLayout = BuildLayout();

constexpr bool EveryParameterHasOneSlot()
{
    int owners = 0;
    for (int s = 0; s < kStateSlotCount; ++s)
        owners += kLayout.parameterOfSlot[static_cast<size_t>(s)] >= 0 ? 1 : 0;
    for (auto s : kLayout.slotOfParameter)
        if (s < 0)
            return false;
    // Each parameter has a slot at this point, so an equal number of occupied slots also rules out
    // a parameter listed twice.
    return owners == static_cast<int>(kStoredParameterCount);
}
static_assert(EveryParameterHasOneSlot(), "parameters 0..797 own exactly one slot each");
static_assert(kLayout.parameterOfSlot[819] == 343 && kLayout.parameterOfSlot[1] == 0, "layout ends where it should");

// Destination numbers of the cable parameters 573..796 (-1: not a cable).
constexpr std::array<int16_t, 224> BuildDestinations()
{
    std::array<int16_t, 224> d{};
    for (auto& v : d)
        v = -1;
    auto set = [&](int parameter, int destination) {
        d[static_cast<size_t>(parameter - 573)] = static_cast<int16_t>(destination);
    };
    // Three groups of five in which the first parameter goes after the next three: 573 maps to 83,
    // 574..576 to 80..82, and 577 to 84.
    for (int k = 0; k < 3; ++k) {
        set(573 + 5 * k, 83 + 5 * k);
        for (int i = 0; i < 3; ++i)
            set(574 + 5 * k + i, 80 + 5 * k + i);
        set(577 + 5 * k, 84 + 5 * k);
    }
    for (int p = 588; p <= 659; ++p)
        set(p, p - 588);
    for (int i = 0; i < 4; ++i)
        set(660 + i, 132 + i);
    for (int p = 664; p <= 695; ++p)
        set(p, p - 564);
    set(696, 152);
    set(697, 155);
    for (int p = 698; p <= 705; ++p)
        set(p, p - 562);
    set(709, 144);
    set(710, 145);
    set(711, 149);
    set(712, 148);
    set(713, 150);
    set(714, 151);
    set(715, 153);
    set(716, 154);
    for (int r = 0; r < 3; ++r)
        set(718 + r, 160 + r);
    // Only every fourth parameter here is a cable: 724, 728 and so on up to 752 map to 163..170,
    // and those between keep -1.
    for (int s = 0; s < 8; ++s)
        set(724 + 4 * s, 163 + s);
    for (int i = 0; i < 4; ++i)
        set(753 + i, 156 + i);
    for (int p = 761; p <= 769; ++p)
        set(p, p - 590);
    set(770, 181);
    set(771, 180);
    set(772, 182);
    set(773, 184);
    set(774, 183);
    for (int p = 775; p <= 796; ++p)
        set(p, p - 590);
    return d;
}

constexpr std::array<int16_t, 224> kDestinations = BuildDestinations();

constexpr int CableCount()
{
    int n = 0;
    for (auto v : kDestinations)
        n += v >= 0 ? 1 : 0;
    return n;
}
static_assert(CableCount() == 192, "192 cable parameters");

// A selector position: the whole part of scaled, limited to 0..last. Kept
// in floats so that no value (NaN, huge) converts out of range; NaN gives 0.
float Position(float scaled, float last)
{
    const float n = std::trunc(scaled);
    // Catches the top end, where a full value scales to one past the last position: 1.0 * 7
    // becomes 6.
    if (n >= last)
        return last;
    return n > 0.0f ? n : 0.0f;
}

} // namespace

int32_t SlotOf(uint32_t index)
{
    return index < kStoredParameterCount ? kLayout.slotOfParameter[index] : -1;
}

int32_t ParameterOfSlot(int32_t slot)
{
    return slot >= 0 && slot < kStateSlotCount ? kLayout.parameterOfSlot[static_cast<size_t>(slot)] : -1;
}

int32_t CableDestinationOf(uint32_t index)
{
    return index >= 573 && index <= 796 ? kDestinations[index - 573] : -1;
}

float ToStoredValue(uint32_t index, float value)
{
    // The comparison is strict, so exactly 0.5 is stored as off.
    if (index == 359 || (index >= 368 && index <= 378))
        return value > 0.5f ? 1.0f : 0.0f;
    // Stores the centre of the tenth: 0.37 becomes 3 * 0.1 + 0.05 = 0.35. Storing 0.35 again gives
    // the same value.
    if (index >= 360 && index <= 367)
        return static_cast<float>(std::trunc(value * 10.0f)) * 0.1f + 0.05f;
    if (index >= 412 && index <= 415) {
        return Position(value * 7.0f, 6.0f);
    }
    if (index >= 416 && index <= 423) {
        return Position(value * 16.0f, 15.0f);
    }
    if (IsCable(index))
        return std::round(value * 159.0f - 1.0f);
    return value;
}

float FromStoredValue(uint32_t index, float stored)
{
    // Position 3 reads back as 0.5, which ToStoredValue scales to 3.5 and cuts to 3 again. The
    // tenths and on/off switches have no inverse, so they read back as stored.
    if (index >= 412 && index <= 415)
        return stored * 0.16666667f;
    // The highest position, 15, reads back as 0.9375 and not 1; storing that gives 15 again.
    if (index >= 416 && index <= 423)
        return stored * 0.0625f;
    // The multiplier is 1/159, undoing the scale above: -1 gives 0 and 158 gives about 1.
    if (IsCable(index))
        return (stored + 1.0f) * 0.006289308f;
    return stored;
}

bool GetParameter(const PelloranStateBlock& block, bool presetLoading, uint32_t index, float* value)
{
    // A null pointer is accepted and nothing is written; the result is true on each path.
    if (!value)
        return true;
    if (const int32_t slot = SlotOf(index); slot >= 0)
        *value = FromStoredValue(index, block.slots[slot]);
    else if (index == 827)
        *value = 0.0f;
    else if (index == 828)
        *value = presetLoading ? 1.0f : 0.0f;
    else
        *value = FromStoredValue(index, *value);
    return true;
}

} // namespace Norvane::Pelloran
