#pragma once
// The effect types a send bus can run, with their module identifiers and
// parameter orders. A bus holds the module of its chosen type only; the
// registry says how to build each one.
#include "SendModule.h"

#include <cstdint>
#include <memory>

namespace Norvane::Polyvault {

enum EffectType : int32_t {
    kEffectNone = 0,
    kEffectFlanger = 1,
    kEffectDualPhaser = 2,
    kEffectChorus = 3,
    kEffectDelay = 4,
    kEffectPlateReverb = 5,
    kEffectAnalogDelay = 6,
    kEffectTS808 = 7,
    kEffectRoundPanner = 8,
    kEffectDegrade = 9,
    kEffectBitCrusher = 10,
    kEffectParamEq = 11,
    kEffectDetune = 12,
    kEffectVocalFilter = 13,
};
inline constexpr int32_t kEffectTypeCount = 14; // including kEffectNone
inline constexpr uint32_t kMaxModuleParameters = 16;

struct SendEffectType;
using SendModuleCreator = std::unique_ptr<ISendModule> (*)(const SendEffectType& type);

struct SendEffectType {
    int32_t mType = kEffectNone;
    const char* mIdentifier = "";
    const char* const* mParameterNames = nullptr; // the module's parameter order
    uint32_t mParameterCount = 0;
    // Processed only when ready, with at least one frame, a positive rate and
    // tempo and all four channels; the others run whenever selected.
    bool mGated = true;
    SendModuleCreator mCreate = nullptr;
};

// The entry of type 1 to 13; null for any other value.
const SendEffectType* FindSendEffectType(int32_t type);
// The entry whose identifier equals the text exactly; null when none does.
const SendEffectType* FindSendEffectType(const char* identifier);

// A new module instance for one bus, as the registry builds it. Allocates.
std::unique_ptr<ISendModule> CreateSendModule(const SendEffectType& type);

// Stand-in for a type whose DSP is not in the library: it takes the type's
// parameters and passes its input through.
std::unique_ptr<ISendModule> CreatePassThroughModule(const SendEffectType& type);

// Builds a module class that has a default constructor.
template <class Module> std::unique_ptr<ISendModule> CreateModule(const SendEffectType& /*type*/)
{
    return std::make_unique<Module>();
}

} // namespace Norvane::Polyvault
