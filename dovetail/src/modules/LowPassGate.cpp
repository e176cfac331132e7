#include "modules/LowPassGate.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

namespace Norvane::DovetailEngine {

LowPassGate::LowPassGate()
    : UnitModule("LowPassGate", 2, 1,
                 Slots{SteppedSlot("Mode", 3), LinearSlot("ModeModulation", -1.0f, 1.0f),
                       LinearSlot("ChannelAmount", 0.0f, 1.0f), LinearSlot("ChannelAmountMod", -1.0f, 1.0f),
                       LinearSlot("LedOut", 0.0f, 1.0f), LinearSlot("LevelAmount", 0.0f, 1.0f),
                       LinearSlot("LevelAmountModulation", -1.0f, 1.0f), LinearSlot("LevelOffset", 0.0f, 1.0f),
                       LinearSlot("LevelOffsetModulation", -1.0f, 1.0f), LinearSlot("VactrolAttack", 1e-06f, 0.05f),
                       LinearSlot("VactrolRelease", 100000.0f, 1000000000.0f), SteppedSlot("VactrolTime", 3)})
{
}

bool LowPassGate::UpdateParameters(dsp::BlockContext&)
{
    return true;
}

void LowPassGate::OnPrepare(float, uint32_t) {}

void LowPassGate::OnReset() {}

bool LowPassGate::OnProcess(dsp::BlockContext& block)
{
    // The circuit model is not in yet: the signal passes unchanged.
    PassThrough(block);
    return true;
}

int32_t LowPassGate::EffectiveMode() const
{
    const float x = mParameters[kMode].value + 2.0f * mParameters[kModeModulation].value;
    if (x < 0.5f)
        return 0;
    return x < 1.5f ? 1 : 2;
}

} // namespace Norvane::DovetailEngine
