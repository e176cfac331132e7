#pragma once
// The processor's store of every stored engine parameter, which is byte for
// byte its 3400-byte state chunk: 850 little-endian single-precision slots,
// ordered by module rather than by parameter index. Parameters 0..797 own one
// slot each; the others own none. Whole numbers (cable sources, positions)
// are stored as floats with integral values.
//
// The store has no lock: each slot is an aligned four-byte float, written and
// read whole. Nothing here allocates.
#include <array>
#include <cstdint>
#include <limits>

namespace Norvane::Pelloran {

inline constexpr int32_t kStateSlotCount = 850;
inline constexpr uint64_t kStateBlockBytes = 3400;
inline constexpr uint32_t kStoredParameterCount = 798; // 0..797 own a slot
inline constexpr int32_t kNoCable = -1;
inline constexpr uint32_t kPatchNameOffset = 3344; // bytes of the patch name

struct PelloranStateBlock {
    float slots[kStateSlotCount] = {};
};
static_assert(sizeof(PelloranStateBlock) == kStateBlockBytes, "the block is the state chunk");
static_assert(std::numeric_limits<float>::is_iec559, "slots are IEEE-754 singles");

// The slot of a stored parameter, or -1 for an index without one.
int32_t SlotOf(uint32_t index);
// The parameter stored in a slot, or -1 for a slot without one.
int32_t ParameterOfSlot(int32_t slot);

// The module input a cable parameter feeds (0..206), or -1 for every index
// that is not a cable.
int32_t CableDestinationOf(uint32_t index);
inline bool IsCable(uint32_t index)
{
    return CableDestinationOf(index) >= 0;
}

// Host value (0..1) to the stored form and back. Switches store 0 or 1, the
// ten-step successors 0.05..1.05, the seven- and sixteen-position selectors
// their position, cables the connected source (-1: none); everything else is
// stored as given. Only the selectors are limited.
float ToStoredValue(uint32_t index, float value);
float FromStoredValue(uint32_t index, float stored);

// The host value of any index into *value, always answering true: stored
// parameters read their slot, 827 reads 0, 828 the preset-loading flag; every
// other index leaves *value as the caller gave it.
bool GetParameter(const PelloranStateBlock& block, bool presetLoading, uint32_t index, float* value);

} // namespace Norvane::Pelloran
