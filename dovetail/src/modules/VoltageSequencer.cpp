/*
 * Turns the steps of a 32-step track into a pad number held in the VoltagePad parameter, with no
 * audio output. SendNoteOn looks up the step's pattern value and SendNoteOff selects no pad.
 * Generate first drops the pad if the current mode no longer sustains it, then hands over to the
 * base sequencer.
 */
#include "modules/VoltageSequencer.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane::DovetailEngine {

VoltageSequencer::VoltageSequencer() : SequencerBase("VoltageSequencer", 1, 1, {"VoltagePad", "OctaveState"})
{
    MakeStepped(GetParameterSlot(kVoltagePad), 5);
    GetParameterSlot(kVoltagePad).value = static_cast<float>(kNoPad);
    // Every step is active: the voltage sequencer has no data path for its matrix.
    const float allSet[kSteps] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                                  1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                                  1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    SetMatrixState(allSet, sizeof(allSet));
}

bool VoltageSequencer::SetOctaveState(const void* data, uint32_t bytes)
{
    // Data of the wrong size is refused whole, leaving the old pattern in place.
    if (!data || bytes != sizeof(mPadPattern))
        return false;
    std::memcpy(mPadPattern, data, sizeof(mPadPattern));
    return true;
}

void VoltageSequencer::SendNoteOn(int, float step, dsp::BlockContext&)
{
    const float v = mPadPattern[std::clamp(static_cast<int>(step), 0, static_cast<int>(kSteps) - 1)];
    // Four times the value, rounded, gives the pad plus one: 0.25 selects pad 0, 1.0 selects pad
    // 3, and 0 or a non-finite value selects none.
    const float scaled = std::isfinite(v) ? std::clamp(std::round(4.0f * v), 0.0f, 255.0f) : 0.0f;
    const uint32_t k = static_cast<uint8_t>(scaled);
    // Pattern values above 1 name no pad, like 0.
    SetValue(kVoltagePad, static_cast<float>(k == 0 ? kNoPad : std::min<uint32_t>(k - 1, kNoPad)));
}

void VoltageSequencer::SendNoteOff(int, float, dsp::BlockContext&)
{
    SetValue(kVoltagePad, static_cast<float>(kNoPad));
}

bool VoltageSequencer::Generate(dsp::BlockContext& block)
{
    if (mParameters[SequencerSlot::kOnOff].value < 0.5f) {
        SetValue(kVoltagePad, static_cast<float>(kNoPad));
    } else {
        const int mode = GetMode();
        const bool held = AnyNoteHeld();
        const bool running = mParameters[SequencerSlot::kIsRunning].value >= 0.5f;
        // Modes 2 and 4 always keep the pad, mode 0 needs a held note, mode 3 a running sequencer,
        // and mode 1 either. The check precedes the base call, so it cannot erase a pad chosen
        // during it.
        const bool keep = mode == 2 || mode == 4 || (mode == 0 && held) || (mode == 1 && (held || running)) ||
                          (mode == 3 && running);
        if (!keep)
            SetValue(kVoltagePad, static_cast<float>(kNoPad));
    }
    return SequencerBase::Generate(block);
}

void VoltageSequencer::GeneratorBlock(dsp::BlockContext& block)
{
    // The pad reaches the keyboard preset through the engine; the output
    // carries no signal.
    ClearOutputs(block);
}

} // namespace Norvane::DovetailEngine
