/*
 * Converts the body command and the engine's body state to flat float arrays and back. Put and Get
 * move one float, PutEntry and GetEntry a body's four, and the records' Encode and Decode decide
 * which index belongs to which field. Each Encode and Decode pair spells out the layout
 * separately, so a change to one must be matched in the other.
 */
#include "GravityProtocol.h"

#include <bit>
#include <cmath>

namespace Norvane::DovetailV {

namespace {

static_assert(std::endian::native == std::endian::little, "the records are written in the machine's byte order");

// index counts floats, not bytes: index 3 is byte 12. memcpy lets the buffer have any alignment.
void Put(uint8_t* out, size_t index, float value) { std::memcpy(out + 4 * index, &value, 4); }
float Get(const uint8_t* in, size_t index)
{
    float value = 0.0f;
    std::memcpy(&value, in + 4 * index, 4);
    return value;
}

void PutEntry(uint8_t* out, size_t index, const StateEntry& entry)
{
    Put(out, index, entry.mX);
    Put(out, index + 1, entry.mY);
    Put(out, index + 2, entry.mHandleX);
    Put(out, index + 3, entry.mHandleY);
}
StateEntry GetEntry(const uint8_t* in, size_t index)
{
    return {Get(in, index), Get(in, index + 1), Get(in, index + 2), Get(in, index + 3)};
}

} // namespace

std::array<uint8_t, kBodyCommandSize> BodyCommand::Encode() const
{
    std::array<uint8_t, kBodyCommandSize> out{};
    const float fields[7] = {mSlot, mKind, mEnd, mX, mY, mHandleX, mHandleY};
    for (size_t i = 0; i < 7; ++i)
        Put(out.data(), i, fields[i]);
    return out;
}

BodyCommand BodyCommand::Decode(const void* bytes)
{
    const auto* in = static_cast<const uint8_t*>(bytes);
    // Fills the members in declaration order, so reordering BodyCommand's fields would shift the
    // values.
    return {Get(in, 0), Get(in, 1), Get(in, 2), Get(in, 3), Get(in, 4), Get(in, 5), Get(in, 6)};
}

bool StateEntry::IsEmpty() const
{
    // Must come before the range test: NaN makes every comparison there false and would pass as a
    // body.
    if (!std::isfinite(mX) || !std::isfinite(mY) || !std::isfinite(mHandleX) || !std::isfinite(mHandleY))
        return true;
    if (mY == -1.0f)
        return true;
    // A body outside the world (and its handle far off it) is no body the
    // engine could hold: a state that is not the engine's record, read as empty.
    constexpr float kMargin = 0.1f, kHandleReach = 2.0f;
    // With the margin, x 2.05 still counts as a body while 2.2 reads as empty.
    return mX < -kMargin || mX > 2.0f + kMargin || mY < -kMargin || mY > 1.0f + kMargin ||
           std::fabs(mHandleX - mX) > kHandleReach || std::fabs(mHandleY - mY) > kHandleReach;
}

std::array<uint8_t, kGravityStateSize> GravityStateRecord::Encode() const
{
    std::array<uint8_t, kGravityStateSize> out{};
    for (size_t k = 0; k < 4; ++k) {
        PutEntry(out.data(), 4 * k, mWalls[k]);
        // A pair takes eight floats, four per end: pair 1 has its ends at 24 and 28, and pair 3
        // stops at 47, just before the planets.
        PutEntry(out.data(), 16 + 8 * k, mWormholes[k][0]);
        PutEntry(out.data(), 16 + 8 * k + 4, mWormholes[k][1]);
        PutEntry(out.data(), 48 + 4 * k, mPlanets[k]);
        PutEntry(out.data(), 64 + 4 * k, mRepellers[k]);
    }
    return out;
}

GravityStateRecord GravityStateRecord::Decode(const void* bytes)
{
    const auto* in = static_cast<const uint8_t*>(bytes);
    GravityStateRecord record;
    for (size_t k = 0; k < 4; ++k) {
        record.mWalls[k] = GetEntry(in, 4 * k);
        record.mWormholes[k][0] = GetEntry(in, 16 + 8 * k);
        record.mWormholes[k][1] = GetEntry(in, 16 + 8 * k + 4);
        record.mPlanets[k] = GetEntry(in, 48 + 4 * k);
        record.mRepellers[k] = GetEntry(in, 64 + 4 * k);
    }
    return record;
}

} // namespace Norvane::DovetailV
