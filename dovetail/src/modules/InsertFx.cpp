#include "modules/InsertFx.h"

#include "EffectModules.h"
#include "ModuleTools.h"
#include "ParameterSlots.h"
#include "reverb/AlgoReverb.h"

#include <cstring>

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
    mOwned[1] = std::make_unique<dsp::FlangerStereoModule>();
    mOwned[2] = std::make_unique<dsp::AnalogDualPhaserModule>();
    mOwned[3] = std::make_unique<dsp::TeagueModularChorusModule>();
    mOwned[4] = std::make_unique<dsp::DelayModule>();
    mOwned[5] = std::make_unique<dsp::MDADubDelayModule>();
    mOwned[6] = std::make_unique<dsp::TubeScreamer808Module>();
    mOwned[7] = std::make_unique<dsp::MDADegradeModule>();
    mOwned[8] = std::make_unique<dsp::ParamEqModule>();
    mOwned[9] = std::make_unique<dsp::CompressorModule>();
    mOwned[10] = std::make_unique<dsp::AlgoReverb>();
    mOwned[kTypeCount] = std::make_unique<dsp::TubeScreamer808Module>();
    for (uint32_t t = 1; t < kTypeCount; ++t)
        mEffects[t] = mOwned[t].get();
    mSecondDrive = mOwned[kTypeCount].get();
}

InsertFx::~InsertFx() = default;

void InsertFx::PrepareEffect(uint32_t type)
{
    if (type == 0 || type >= kTypeCount)
        return;
    mEffects[type]->Prepare(mRate, mPreparedBlock);
    if (type == kDriveType)
        mSecondDrive->Prepare(mRate, mPreparedBlock);
}

void InsertFx::OnPrepare(float sampleRate, uint32_t blockSize)
{
    mRate = sampleRate;
    mPreparedBlock = blockSize > 0 ? blockSize : 512;
    OnReset();
    SetAllChanged(1);
    for (uint32_t t = 1; t < kTypeCount; ++t)
        PrepareEffect(t);
}

void InsertFx::OnReset()
{
    for (auto& effect : mOwned)
        if (effect)
            effect->Reset();
}

bool InsertFx::UpdateParameters(dsp::BlockContext&)
{
    mActive = mParameters[kActive].value != 0.0f;
    const float target = mParameters[kDryWet].value;
    if (mMix != target)
        mMix = Slew(mMix, target);

    const bool typeChanged = IsChanged(kType);
    if (typeChanged) {
        const float stored = mParameters[kType].value;
        mType = stored >= 0.0f ? static_cast<uint32_t>(stored) : kTypeCount;
        PrepareEffect(mType);
    }
    if (mType >= kTypeCount)
        return false;
    if (mType == 0)
        return true;

    const TypeSlots range = kTypeSlots[mType];
    dsp::UnitModule* effect = mEffects[mType];
    if (effect->GetNumParameters() != range.count)
        return false;
    if (mType == 2 && mParameters[30].value != mParameters[25].value)
        SetValue(30, mParameters[25].value);
    for (uint32_t j = 0; j < range.count; ++j) {
        const uint32_t slot = range.first + j;
        if (!typeChanged && !IsChanged(slot))
            continue;
        effect->SetParameter(j, mParameters[slot].value);
        if (mType == kDriveType)
            mSecondDrive->SetParameter(j, mParameters[slot].value);
    }
    return true;
}

bool InsertFx::OnProcess(dsp::BlockContext& block)
{
    if (!block.inputs || !block.outputs || block.numInputs < 2 || block.numOutputs < 2 || !block.inputs[0] ||
        !block.inputs[1] || !block.outputs[0] || !block.outputs[1] || mType >= kTypeCount)
        return false;
    const uint32_t frames = block.frames;
    const auto copyDry = [&] {
        for (uint32_t c = 0; c < 2; ++c)
            if (block.outputs[c] != block.inputs[c])
                std::memmove(block.outputs[c], block.inputs[c], frames * sizeof(float));
    };
    if (!mActive || mType == 0) {
        copyDry();
        return true;
    }

    dsp::BlockContext run = block;
    run.numInputs = 2;
    run.numOutputs = 2;
    bool ran;
    if (mType == kDriveType) {
        dsp::BlockContext left = block;
        left.numInputs = left.numOutputs = 1;
        left.inputs = block.inputs;
        left.outputs = block.outputs;
        dsp::BlockContext right = left;
        right.inputs = block.inputs + 1;
        right.outputs = block.outputs + 1;
        ran = mEffects[kDriveType]->Process(left);
        ran = mSecondDrive->Process(right) && ran;
    } else {
        ran = mEffects[mType]->Process(run);
    }
    // An effect that cannot run (no tempo from the host, say) leaves the dry
    // signal rather than silencing the instrument.
    if (!ran) {
        copyDry();
        return true;
    }
    const float m = mMix < 0.0f ? 0.0f : mMix;
    for (uint32_t c = 0; c < 2; ++c) {
        const float* in = block.inputs[c];
        float* out = block.outputs[c];
        for (uint32_t i = 0; i < frames; ++i)
            out[i] = (1.0f - m) * in[i] + m * out[i];
    }
    return true;
}

} // namespace Norvane::DovetailEngine
