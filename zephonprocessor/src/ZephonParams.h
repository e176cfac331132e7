#pragma once
// The semi-modular synthesizer's engine parameters: 298 identifiers, each
// known by a fixed upper-case name (the plug-in binds its content description
// to the engine by these names), and the patch input a cable parameter plugs.
#include <cstdint>

namespace Norvane::Zephon {

inline constexpr uint32_t kParameterCount = 298;

// Identifiers the processor and its texts look up by name.
enum ParamId : uint32_t {
    kWidthOsc1 = 0,
    kCoarseTuneOsc1 = 2,
    kFineTuneFilter = 24,
    kCoarseTuneFilter = 25,
    kResonanceFilter = 26,
    kAmountFm1Filter = 33,
    kCutoffNoise = 54,
    kRateSampleHold = 57,
    kFreq1Tracking = 78,
    kSpeedLfo = 82,
    kRateSequencer = 108,
    kAmountFmSequencer = 109,
    kVolumeGeneral = 116,
    kRangeOsc1 = 118,
    kTypeFilter = 124,
    kChoixTriggEnveloppes = 126,
    kTimeLeftDelay = 136,
    kTimeRightDelay = 137,
    kSynchroDelay = 138,
    kSynchroLfo = 141,
    kSynchroSampleHold = 142,
    kSynchro1Tracking = 143,
    kSynchroSequencer = 165,
    kCoarseBenderOsc = 177,
    kInFm1Osc1 = 178,
    kInFm1Filter = 198,
    kModeAm1Vca = 207,
    kModeAm2Vca = 208,
    kInLatchKeyboard = 252,
    kMonoUniPoly = 253,
    kNbrVoices = 254,
    kKeybAutoRepeat = 255,
    kCourbe1Tracking = 256,
    kTooltipText = 296,
    kTooltipUpdate = 297,
};

// The name of an identifier; "" above 297. The text is static.
const char* ParameterName(uint32_t id);

// The patch input (0..76) a cable parameter plugs, -1 for every other
// identifier. Constant time, no allocation: set and get call it on the audio
// thread.
int32_t PatchInputOf(uint32_t id);

} // namespace Norvane::Zephon
