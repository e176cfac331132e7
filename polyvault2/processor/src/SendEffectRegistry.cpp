// The registry of send-effect types. Adding a module is a matter of writing
// its class (an ISendModule, or a mono class wrapped in DualMonoModule) and
// naming its creator in the type's entry below.
#include "LibraryModules.h"
#include "PassThroughModule.h"
#include "SendEffectTypes.h"

#include <array>
#include <cstring>

namespace Norvane::Polyvault {
namespace {

constexpr const char* kFlangerNames[] = {"delay", "feedback", "rate", "depth", "wet"};
constexpr const char* kDualPhaserNames[] = {"rate1",     "rate1synced", "feedback1", "depth1", "type1",
                                            "rate2",     "rate2synced", "feedback2", "depth2", "type2",
                                            "midi sync", "dual mode",   "stereo",    "dry/wet"};
constexpr const char* kChorusNames[] = {"type", "rate", "amount", "delay", "stereo width", "stereo rate", "dry/wet"};
constexpr const char* kDelayNames[] = {"time1",   "time1sync", "feedback1", "time2", "time2sync", "feedback2",
                                       "damping", "midi sync", "ping pong", "link",  "phase inv", "dry/wet"};
constexpr const char* kPlateReverbNames[] = {"in gain", "damping",  "brightness", "diffusion",
                                             "decay",   "feedback", "time",       "dry/wet"};
constexpr const char* kAnalogDelayNames[] = {"delay", "feedback", "rate", "depth", "fb_tone", "wet"};
constexpr const char* kTS808Names[] = {"drive", "tone", "level"};
constexpr const char* kRoundPannerNames[] = {"pan", "auto"};
constexpr const char* kDegradeNames[] = {"clip", "bits", "rate", "post-filt", "non-lin", "level"};
constexpr const char* kBitCrusherNames[] = {"bitdepth", "downsample"};
constexpr const char* kParamEqNames[] = {"LS_cutoff", "LS_gain",      "P1_cutoff",    "P2_cutoff", "P1_gain",
                                         "P2_gain",   "P1_bandwidth", "P2_bandwidth", "HS_cutoff", "HS_gain"};
constexpr const char* kDetuneNames[] = {"detune", "latency", "output", "mix"};
constexpr const char* kVocalFilterNames[] = {"drywet",   "resonance", "lfo_on",   "lfo_rate", "current_x", "current_y",
                                             "vowel1_X", "vowel2_X",  "vowel3_X", "vowel4_X", "vowel5_X",  "vowel1_Y",
                                             "vowel2_Y", "vowel3_Y",  "vowel4_Y", "vowel5_Y"};

template <size_t N>
constexpr SendEffectType Entry(int32_t type, const char* identifier, const char* const (&names)[N], bool gated,
                               SendModuleCreator create)
{
    static_assert(N <= kMaxModuleParameters);
    return SendEffectType{type, identifier, names, static_cast<uint32_t>(N), gated, create};
}

const std::array<SendEffectType, kEffectTypeCount - 1> kTypes = {
    Entry(kEffectFlanger, "FlangerStereo", kFlangerNames, false, &CreateLibraryFlanger),
    Entry(kEffectDualPhaser, "analog-dual-phaser", kDualPhaserNames, true, &CreatePassThroughModule),
    Entry(kEffectChorus, "teague-modular-chorus", kChorusNames, true, &CreateLibraryChorus),
    Entry(kEffectDelay, "delay", kDelayNames, true, &CreateLibraryDelay),
    Entry(kEffectPlateReverb, "dattoro-reverb", kPlateReverbNames, true, &CreatePassThroughModule),
    Entry(kEffectAnalogDelay, "AnalogDelay", kAnalogDelayNames, false, &CreatePassThroughModule),
    Entry(kEffectTS808, "TS808", kTS808Names, false, &CreateLibraryTS808),
    Entry(kEffectRoundPanner, "mda-round-panner", kRoundPannerNames, true, &CreatePassThroughModule),
    Entry(kEffectDegrade, "mda-degrade", kDegradeNames, true, &CreateLibraryDegrade),
    Entry(kEffectBitCrusher, "bitcrusher", kBitCrusherNames, true, &CreatePassThroughModule),
    Entry(kEffectParamEq, "param-eq", kParamEqNames, true, &CreateLibraryParamEq),
    Entry(kEffectDetune, "mda-detune", kDetuneNames, true, &CreatePassThroughModule),
    Entry(kEffectVocalFilter, "vocalfilter", kVocalFilterNames, false, &CreatePassThroughModule),
};

} // namespace

const SendEffectType* FindSendEffectType(int32_t type)
{
    if (type < 1 || type >= kEffectTypeCount)
        return nullptr;
    return &kTypes[static_cast<size_t>(type - 1)];
}

const SendEffectType* FindSendEffectType(const char* identifier)
{
    if (!identifier)
        return nullptr;
    for (const SendEffectType& t : kTypes)
        if (std::strcmp(t.mIdentifier, identifier) == 0)
            return &t;
    return nullptr;
}

std::unique_ptr<ISendModule> CreateSendModule(const SendEffectType& type)
{
    return type.mCreate ? type.mCreate(type) : CreatePassThroughModule(type);
}

} // namespace Norvane::Polyvault
