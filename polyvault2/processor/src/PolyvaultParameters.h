#pragma once
// The mixer's 216 parameters: ids, fixed names, and the module parameters of
// each send bus in id order.
#include <array>
#include <cstdint>

namespace Norvane::Polyvault {

enum ParameterId : uint32_t {
    kSlot1Gain = 0,
    kSlot1Pan = 1,
    kSlot1Send1 = 2,
    kSlot1Send2 = 3,
    kSlot1Send1PrePost = 4,
    kSlot1Send2PrePost = 5,
    kSlot2Gain = 6,
    kSlot2Pan = 7,
    kSlot2Send1 = 8,
    kSlot2Send2 = 9,
    kSlot2Send1PrePost = 10,
    kSlot2Send2PrePost = 11,
    kSend1Gain = 12,
    kSend1FxType = 13,
    kSend1Active = 14,
    kBus1FirstModuleParameter = 15,
    kBus1LastModuleParameter = 103,
    kSend2Gain = 104,
    kSend2FxType = 105,
    kSend2Active = 106,
    kBus2FirstModuleParameter = 107,
    kBus2LastModuleParameter = 195,
    kFirstMeter = 196, // digitalPPM_1_level
    kLastMeter = 205,  // digitalPPM_10_level
    kPanic = 206,
    kPresetLoading = 207,
    kEngineLoading = 208,
    kTrigFade = 209,
    kFadeCurrent = 210,
    kSend1VocalX = 211,
    kSend1VocalY = 212,
    kSend2VocalX = 213,
    kSend2VocalY = 214,
    kMasterVolume = 215,
};
inline constexpr uint32_t kParameterCount = 216;
inline constexpr uint32_t kBusModuleParameterCount = 89;
inline constexpr uint32_t kBus2Offset = kBus2FirstModuleParameter - kBus1FirstModuleParameter; // 92

// A module parameter of bus 1 at id kBus1FirstModuleParameter + offset.
struct ModuleParameterEntry {
    const char* mModuleId;
    const char* mName;
};
extern const std::array<ModuleParameterEntry, kBusModuleParameterCount> kBusModuleParameters;

// Offsets of the vocal filter's pad position among the module parameters.
inline constexpr uint32_t kVocalCurrentXOffset = 67;
inline constexpr uint32_t kVocalCurrentYOffset = 68;
inline constexpr uint32_t kVocalDryWetOffset = 63;

} // namespace Norvane::Polyvault
