// The registry of send-effect types. Adding a module is a matter of writing
// its class (an ISendModule, or a mono class wrapped in DualMonoModule) and
// naming its creator in the type's entry below.
#include "AnalogDelay.h"
#include "BitCrusher.h"
#include "DualPhaser.h"
#include "LibraryModules.h"
#include "PassThroughModule.h"
#include "PlateReverb.h"
#include "SendEffectTypes.h"
#include "VocalFilter.h"

#include <array>
#include <cstring>

namespace Norvane::Polyvault {
namespace {

// The entries keep bare pointers to these lists, so the lists need static storage that lasts as
// long as the table does.
constexpr const char* kFlangerNames[] = {"delay", "feedback", "rate", "depth", "wet"};
constexpr const char* kChorusNames[] = {"type", "rate", "amount", "delay", "stereo width", "stereo rate", "dry/wet"};
constexpr const char* kDelayNames[] = {"time1",   "time1sync", "feedback1", "time2", "time2sync", "feedback2",
                                       "damping", "midi sync", "ping pong", "link",  "phase inv", "dry/wet"};
constexpr const char* kTS808Names[] = {"drive", "tone", "level"};
constexpr const char* kDegradeNames[] = {"clip", "bits", "rate", "post-filt", "non-lin", "level"};
constexpr const char* kParamEqNames[] = {"LS_cutoff", "LS_gain",      "P1_cutoff",    "P2_cutoff", "P1_gain",
                                         "P2_gain",   "P1_bandwidth", "P2_bandwidth", "HS_cutoff", "HS_gain"};

// Taking the list by array reference lets the compiler count it: kFlangerNames gives an
// mParameterCount of 5 and kDelayNames gives 12, with no number to keep in step by hand.
template <size_t N>
constexpr SendEffectType Entry(int32_t type, const char* identifier, const char* const (&names)[N], bool gated,
                               SendModuleCreator create)
{
    static_assert(N <= kMaxModuleParameters);
    return SendEffectType{type, identifier, names, static_cast<uint32_t>(N), gated, create};
}

// A type whose module class (or, for a pair of mono instances, the mono
// class) lists its own parameter names.
template <class Module, class Named = Module>
constexpr SendEffectType Entry(int32_t type, const char* identifier, bool gated)
{
    // Module is what gets built and Named is where the names come from. They differ for
    // AnalogDelayModule, which takes its names from the mono class AnalogDelay. VocalFilter's 16
    // names just meet the limit.
    static_assert(Named::kParamNames.size() <= kMaxModuleParameters);
    return SendEffectType{
        type,  identifier,           Named::kParamNames.data(), static_cast<uint32_t>(Named::kParamNames.size()),
        gated, &CreateModule<Module>};
}

// Rows must stay in EffectType order, since the lookup by number uses type - 1 as the index:
// kEffectFlanger sits at 0 and kEffectVocalFilter at 12. Swapped rows would still compile and
// return the wrong entry.
const std::array<SendEffectType, kEffectTypeCount - 1> kTypes = {
    Entry(kEffectFlanger, "FlangerStereo", kFlangerNames, false, &CreateLibraryFlanger),
    Entry<AnalogDualPhaser>(kEffectDualPhaser, "analog-dual-phaser", true),
    Entry(kEffectChorus, "teague-modular-chorus", kChorusNames, true, &CreateLibraryChorus),
    Entry(kEffectDelay, "delay", kDelayNames, true, &CreateLibraryDelay),
    Entry<PlateReverb>(kEffectPlateReverb, "dattoro-reverb", true),
    Entry<AnalogDelayModule, AnalogDelay>(kEffectAnalogDelay, "AnalogDelay", false),
    Entry(kEffectTS808, "TS808", kTS808Names, false, &CreateLibraryTS808),
    Entry<RoundPanner>(kEffectRoundPanner, "mda-round-panner", true),
    Entry(kEffectDegrade, "mda-degrade", kDegradeNames, true, &CreateLibraryDegrade),
    Entry<BitCrusher>(kEffectBitCrusher, "bitcrusher", true),
    Entry(kEffectParamEq, "param-eq", kParamEqNames, true, &CreateLibraryParamEq),
    Entry<MDADetune>(kEffectDetune, "mda-detune", true),
    Entry<VocalFilter>(kEffectVocalFilter, "vocalfilter", false),
};

} // namespace

const SendEffectType* FindSendEffectType(int32_t type)
{
    // Tested before the subtraction and the cast below, where type 0 would turn into a huge
    // unsigned index. Both 0 and 14 give null.
    if (type < 1 || type >= kEffectTypeCount)
        return nullptr;
    return &kTypes[static_cast<size_t>(type - 1)];
}

const SendEffectType* FindSendEffectType(const char* identifier)
{
    // strcmp must not be given a null pointer.
    if (!identifier)
        return nullptr;
    // The result points into the static table, so callers never free it.
    for (const SendEffectType& t : kTypes)
        if (std::strcmp(t.mIdentifier, identifier) == 0)
            return &t;
    return nullptr;
}

std::unique_ptr<ISendModule> CreateSendModule(const SendEffectType& type)
{
    // An entry without a creator still yields a module, so the bus passes its input through. The
    // creator receives the entry itself and can read the names from it.
    return type.mCreate ? type.mCreate(type) : CreatePassThroughModule(type);
}

} // namespace Norvane::Polyvault
