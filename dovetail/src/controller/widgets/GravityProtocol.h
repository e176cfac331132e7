#pragma once
// The records the gravity screen exchanges with the engine's gravity generator
// through parameters: one 28-byte body command per edit (parameter 2) and the
// 320-byte state of the engine's 16 body slots (parameter 8). Both are
// little-endian 32-bit floats.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Norvane::DovetailV {

inline constexpr uint32_t kBodySlotCount = 16;
inline constexpr uint32_t kBodyCommandSize = 28;
inline constexpr uint32_t kGravityStateSize = 320;

// One body edit: slot, engine kind (0 wall, 1 wormhole, 2 planet, 3 repeller),
// wormhole end, position and handle with x halved (0..1). All four coordinates
// -1 empty the slot.
struct BodyCommand {
    float mSlot = 0.0f;
    float mKind = 0.0f;
    float mEnd = 0.0f;
    float mX = -1.0f;
    float mY = -1.0f;
    float mHandleX = -1.0f;
    float mHandleY = -1.0f;

    std::array<uint8_t, kBodyCommandSize> Encode() const;
    static BodyCommand Decode(const void* bytes);
};

// One body of the engine's state, world units (x not halved).
struct StateEntry {
    float mX = -1.0f;
    float mY = -1.0f;
    float mHandleX = -1.0f;
    float mHandleY = -1.0f;
    // Empty when y is -1, or when a coordinate is not a finite number.
    bool IsEmpty() const;
};

// Walls of slots 0-3, wormhole pairs of slots 4-7 (two ends each), planets of
// slots 8-11, repellers of slots 12-15.
struct GravityStateRecord {
    StateEntry mWalls[4];
    StateEntry mWormholes[4][2];
    StateEntry mPlanets[4];
    StateEntry mRepellers[4];

    std::array<uint8_t, kGravityStateSize> Encode() const;
    static GravityStateRecord Decode(const void* bytes);
};

} // namespace Norvane::DovetailV
