#include "modules/InsertFx.h"

#include "EffectModules.h"
#include "ModuleTools.h"
#include "ParameterSlots.h"
#include "reverb/AlgoReverb.h"

namespace Norvane::DovetailEngine {

namespace {

template <class Wrapper> void AddFullNames(std::vector<std::string>& names, uint32_t first)
{
    const std::vector<std::string> params = Wrapper::ParameterNames();
    for (size_t i = 0; i < params.size(); ++i)
        names[first + i] = std::string(Wrapper::kModuleId) + "_" + params[i];
}

const InsertFx::TypeSlots kTypeSlots[InsertFx::kTypeCount] = {
    {0, 0},   // none
    {49, 5},  // FlangerStereo
    {23, 14}, // analog-dual-phaser
    {2, 7},   // teague-modular-chorus
    {10, 12}, // delay
    {55, 6},  // mda-dubdelay
    {85, 3},  // TS808, one instance per channel
    {62, 6},  // mda-degrade
    {38, 10}, // param-eq, two bands
    {69, 7},  // compressor
    {77, 7},  // AlgoReverb
};

Slots MakeSlots()
{
    Slots slots;
    slots.reserve(InsertFx::kParamCount);
    for (const std::string& name : InsertFx::SlotNames())
        slots.push_back(RawSlot(name));
    MakeStepped(slots[InsertFx::kType], 11);
    MakeStepped(slots[InsertFx::kActive], 11);
    return slots;
}

} // namespace

InsertFx::TypeSlots InsertFx::GetTypeSlots(uint32_t type)
{
    return type < kTypeCount ? kTypeSlots[type] : TypeSlots{0, 0};
}

std::vector<std::string> InsertFx::SlotNames()
{
    std::vector<std::string> names(kParamCount);
    names[kType] = "Type";
    names[kActive] = "Active";
    AddFullNames<dsp::TeagueModularChorusModule>(names, kTypeSlots[3].first);
    AddFullNames<dsp::DelayModule>(names, kTypeSlots[4].first);
    AddFullNames<dsp::AnalogDualPhaserModule>(names, kTypeSlots[2].first);
    AddFullNames<dsp::ParamEqModule>(names, kTypeSlots[8].first);
    AddFullNames<dsp::FlangerStereoModule>(names, kTypeSlots[1].first);
    AddFullNames<dsp::MDADubDelayModule>(names, kTypeSlots[5].first);
    AddFullNames<dsp::MDADegradeModule>(names, kTypeSlots[7].first);
    AddFullNames<dsp::CompressorModule>(names, kTypeSlots[9].first);
    AddFullNames<dsp::AlgoReverb>(names, kTypeSlots[10].first);
    AddFullNames<dsp::TubeScreamer808Module>(names, kTypeSlots[6].first);
    names[kDryWet] = "Dry/Wet";
    return names;
}

InsertFx::InsertFx(int number) : UnitModule("FX" + std::to_string(number), 2, 2, MakeSlots())
{
    mRampTime = 0.04f;
}

bool InsertFx::UpdateParameters(dsp::BlockContext&)
{
    return true;
}

void InsertFx::OnPrepare(float, uint32_t) {}

void InsertFx::OnReset() {}

bool InsertFx::OnProcess(dsp::BlockContext& block)
{
    // The effects are not in yet: the slot passes its inputs through.
    PassThrough(block);
    return true;
}

} // namespace Norvane::DovetailEngine
