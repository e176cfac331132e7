/*
 * Maps a module id to a newly allocated, caller-owned wrapper around the matching effect,
 * comparing the id with each class's kModuleId in turn and returning null when none matches.
 */
#include "EffectModules.h"

namespace Norvane::dsp {

// The match is exact and case-sensitive: "Limiter" finds a module, "limiter" does not. The
// branches do not consult kEffectModuleIds, so a new effect needs both a branch here and an entry
// there.
std::unique_ptr<UnitModule> CreateEffectModule(std::string_view id)
{
    if (id == TubeScreamer808::kModuleId)
        return std::make_unique<TubeScreamer808Module>();
    if (id == MDADegrade::kModuleId)
        return std::make_unique<MDADegradeModule>();
    if (id == MDADubDelay::kModuleId)
        return std::make_unique<MDADubDelayModule>();
    if (id == FlangerStereo::kModuleId)
        return std::make_unique<FlangerStereoModule>();
    if (id == Compressor::kModuleId)
        return std::make_unique<CompressorModule>();
    if (id == ParamEq<2>::kModuleId)
        return std::make_unique<ParamEqModule>();
    if (id == TeagueModularChorus::kModuleId)
        return std::make_unique<TeagueModularChorusModule>();
    if (id == AnalogDualPhaser::kModuleId)
        return std::make_unique<AnalogDualPhaserModule>();
    if (id == Delay::kModuleId)
        return std::make_unique<DelayModule>();
    if (id == MDADetune::kModuleId)
        return std::make_unique<MDADetuneModule>();
    if (id == Limiter::kModuleId)
        return std::make_unique<LimiterModule>();
    if (id == MDARoundPanner::kModuleId)
        return std::make_unique<MDARoundPannerModule>();
    if (id == MDALeslie::kModuleId)
        return std::make_unique<MDALeslieModule>();
    return nullptr;
}

} // namespace Norvane::dsp
