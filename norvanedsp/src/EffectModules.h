#pragma once
// The wrapped effect modules of the library and a factory by module id.
#include "AnalogDualPhaser.h"
#include "Compressor.h"
#include "Delay.h"
#include "FlangerStereo.h"
#include "MDADegrade.h"
#include "MDADubDelay.h"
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
using TeagueModularChorusModule = Modulev2Wrapper<ModulesT<TeagueModularChorus>, 2, 2>;
using AnalogDualPhaserModule = Modulev2Wrapper<ModulesT<AnalogDualPhaser>, 2, 2>;
using DelayModule = Modulev2Wrapper<ModulesT<Delay>, 2, 2>;

inline constexpr std::array<std::string_view, 9> kEffectModuleIds = {
    "TS808",    "mda-degrade",           "mda-dubdelay",       "FlangerStereo", "compressor",
    "param-eq", "teague-modular-chorus", "analog-dual-phaser", "delay"};

// A new wrapped effect for its module id; null for an unknown id. Allocates:
// call outside the audio thread.
std::unique_ptr<UnitModule> CreateEffectModule(std::string_view moduleId);

} // namespace Norvane::dsp
