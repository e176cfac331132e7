#pragma once
// The wrapped effect modules of the library and a factory by module id.
#include "AnalogDualPhaser.h"
#include "Compressor.h"
#include "Delay.h"
#include "FlangerStereo.h"
#include "Limiter.h"
#include "MDADegrade.h"
#include "MDADetune.h"
#include "MDADubDelay.h"
#include "MDALeslie.h"
#include "MDARoundPanner.h"
#include "Modulev2Wrapper.h"
#include "ParamEq.h"
#include "TeagueModularChorus.h"
#include "TubeScreamer808.h"

#include <array>
#include <memory>
#include <string_view>

namespace Norvane::dsp {

using TubeScreamer808Module = Modulev2Wrapper<ModulesT<TubeScreamer808>, 1, 1>;
using MDADegradeModule = Modulev2Wrapper<ModulesT<MDADegrade>, 2, 2>;
using MDADubDelayModule = Modulev2Wrapper<ModulesT<MDADubDelay>, 2, 2>;
using FlangerStereoModule = Modulev2Wrapper<ModulesT<FlangerStereo>, 2, 2>;
using CompressorModule = Modulev2Wrapper<ModulesT<Compressor>, 2, 2>;
using ParamEqModule = Modulev2Wrapper<ModulesT<ParamEq<2>>, 2, 2>;
// Three-band form; it carries the same module id as the two-band one.
using ParamEq3Module = Modulev2Wrapper<ModulesT<ParamEq<3>>, 2, 2>;
using TeagueModularChorusModule = Modulev2Wrapper<ModulesT<TeagueModularChorus>, 2, 2>;
using AnalogDualPhaserModule = Modulev2Wrapper<ModulesT<AnalogDualPhaser>, 2, 2>;
using DelayModule = Modulev2Wrapper<ModulesT<Delay>, 2, 2>;
using MDADetuneModule = Modulev2Wrapper<ModulesT<MDADetune>, 2, 2>;
using LimiterModule = Modulev2Wrapper<ModulesT<Limiter>, 2, 2>;
using MDARoundPannerModule = Modulev2Wrapper<ModulesT<MDARoundPanner>, 2, 2>;
using MDALeslieModule = Modulev2Wrapper<ModulesT<MDALeslie>, 2, 2>;

inline constexpr std::array<std::string_view, 13> kEffectModuleIds = {
    "TS808",    "mda-degrade",           "mda-dubdelay",       "FlangerStereo", "compressor", "param-eq",
    "teague-modular-chorus", "analog-dual-phaser", "delay", "mda-detune",    "Limiter",    "mda-round-panner",
    "mda-leslie"};

// A new wrapped effect for its module id; null for an unknown id. "param-eq"
// gives the two-band equaliser (ParamEq3Module is the three-band one). Allocates:
// call outside the audio thread.
std::unique_ptr<UnitModule> CreateEffectModule(std::string_view moduleId);

} // namespace Norvane::dsp
