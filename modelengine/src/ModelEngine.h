#pragma once
// The stand-in modelled-instrument engine behind the one entry vle_callback.
// One source tree builds two libraries: vw64 (the tine and the reed piano) and
// vlengine (the clavichord); each keeps its own process-wide state.
#include "Flavours.h"

#include "VleMessageBlock.h"

#include <cstdint>

namespace Norvane::ModelEngine {

struct EngineBuild {
    const char* mName;
    Flavour mDefaultFlavour;  // what an unknown registration name gets
    const Flavour* mFlavours; // the flavours this build plays
    int32_t mFlavourCount;
};

constexpr int32_t kMaxInstances = 64;
constexpr int32_t kMaxPacks = 16;
constexpr int32_t kMaxPackSize = 64 << 20;

// Answers other than kVleAccepted.
enum Refusal : int32_t {
    kRefused = 1,       // a field out of range, a malformed pack or blob, a full table
    kUnknownHandle = 2, // null, unknown or destroyed instance; an instance where none belongs
    kNoBlock = 3,       // the code needs a block
    kUnknownCode = 4,
    kInstancesAlive = 5, // ReleaseAll while instances live: nothing is freed
};

int32_t Dispatch(const EngineBuild& build, int32_t code, void* instance, VleMessageBlock* block);

} // namespace Norvane::ModelEngine
