/*
 * Steps one active stage along a row of five at each rising trigger edge and outputs that stage's
 * level, smoothed, along with an optional pulse. OnProcess reads the knobs once per block, then
 * for each frame detects the edge, moves the stage, sets the gates and runs two one-pole filters
 * over the gated levels. Stage, gates and filter states carry over between blocks. OnPrepare
 * supplies the filter coefficients, and OnReset returns to the first stage.
 */
#include "modules/Sequencer.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

#include <algorithm>
#include <cmath>

namespace Norvane::DovetailEngine {

namespace {

constexpr float kHigh = 15.0f;
constexpr float kTriggerThreshold = 8.8375f;
constexpr float kRail = 13.0f;

// Level knob taper into the smoothing network's input current.
float Taper(float level)
{
    // The result is 0 at 0, about 0.00000417 at 0.5 and 0.00000833 at 1.
    return level * (1.1805556e-5f - 3.4722223e-6f * level) / (1.0f + 0.8333333f * level * (1.0f - level));
}

} // namespace

// The slots must stand in the order of the Param enum, whose values index them.
Sequencer::Sequencer()
    : UnitModule("Sequencer", 3, 2,
                 Slots{LinearSlot("Level1", 0.0f, 1.0f),
                       LinearSlot("Level1Modulation", -1.0f, 1.0f),
                       LinearSlot("Level2", 0.0f, 1.0f),
                       LinearSlot("Level2Modulation", -1.0f, 1.0f),
                       LinearSlot("Level3", 0.0f, 1.0f),
                       LinearSlot("Level3Modulation", -1.0f, 1.0f),
                       LinearSlot("Level4", 0.0f, 1.0f),
                       LinearSlot("Level4Modulation", -1.0f, 1.0f),
                       LinearSlot("Level5", 0.0f, 1.0f),
                       LinearSlot("Level5Modulation", -1.0f, 1.0f),
                       SteppedSlot("Pulse1", 2),
                       LinearSlot("Pulse1Modulation", -1.0f, 1.0f),
                       SteppedSlot("Pulse2", 2),
                       LinearSlot("Pulse2Modulation", -1.0f, 1.0f),
                       SteppedSlot("Pulse3", 2),
                       LinearSlot("Pulse3Modulation", -1.0f, 1.0f),
                       SteppedSlot("Pulse4", 2),
                       LinearSlot("Pulse4Modulation", -1.0f, 1.0f),
                       SteppedSlot("Pulse5", 2),
                       LinearSlot("Pulse5Modulation", -1.0f, 1.0f),
                       SteppedSlot("Trigger", 3),
                       SteppedSlot("Stages", 3),
                       LinearSlot("StagesModulation", -1.0f, 1.0f),
                       LinearSlot("LedOut1", 0.0f, 1.0f),
                       LinearSlot("LedOut2", 0.0f, 1.0f),
                       LinearSlot("LedOut3", 0.0f, 1.0f),
                       LinearSlot("LedOut4", 0.0f, 1.0f),
                       LinearSlot("LedOut5", 0.0f, 1.0f),
                       SteppedSlot("OutTrigger", 3)})
{
}

bool Sequencer::UpdateParameters(dsp::BlockContext&)
{
    return true;
}

void Sequencer::OnPrepare(float sampleRate, uint32_t)
{
    if (sampleRate <= 0.0f)
        return;
    mA1 = std::exp(-109890.11f / sampleRate);
    // Scaling by 1 - mA1 makes the settled gain -91000 at any sample rate. The second filter
    // inverts again, so a full level with a 15 V gate settles at -11.375 and then about 12.245,
    // inside the rails.
    mG1 = (1.0f - mA1) * -91000.0f;
    mA2 = std::exp(-83333.336f / sampleRate);
    mG2 = (1.0f - mA2) * -1.0764835f;
}

void Sequencer::OnReset()
{
    mWasHigh = false;
    for (uint32_t k = 0; k < kStageCount; ++k) {
        mStage[k] = k == 0;
        mGate[k] = k == 0 ? kHigh : 0.0f;
    }
    mY1 = mY2 = 0.0f;
    mWasPlaying = false;
    mRestartPending = false;
}

uint32_t Sequencer::GetActiveStage() const
{
    for (uint32_t k = 0; k < kStageCount; ++k)
        if (mStage[k])
            return k;
    return kStageCount - 1;
}

bool Sequencer::OnProcess(dsp::BlockContext& block)
{
    // Modulation is doubled so that it can sweep all three choices: Stages at 2 with modulation -1
    // gives mode 0. Modes 0, 1 and 2 run five, four and three stages.
    const float m = mParameters[kStages].value + 2.0f * mParameters[kStagesModulation].value;
    const int mode = m < 0.5f ? 0 : (m < 1.5f ? 1 : 2);

    // Trigger counts the inputs backwards: 0 reads input 2 and 2 reads input 0.
    const int triggerIndex = 2 - std::clamp(static_cast<int>(mParameters[kTrigger].value), 0, 2);
    const float* trigger = (block.inputs && static_cast<uint32_t>(triggerIndex) < block.numInputs)
                               ? block.inputs[triggerIndex]
                               : nullptr;
    float* levelOut = (block.outputs && block.numOutputs > 0) ? block.outputs[0] : nullptr;
    float* pulseOut = (block.outputs && block.numOutputs > 1) ? block.outputs[1] : nullptr;

    float taper[kStageCount];
    bool pulseOn[kStageCount];
    for (uint32_t k = 0; k < kStageCount; ++k) {
        const float level =
            std::clamp(mParameters[kLevel1 + 2 * k].value + mParameters[kLevel1Modulation + 2 * k].value, 0.0f, 1.0f);
        taper[k] = Taper(level);
        pulseOn[k] = mParameters[kPulse1 + 2 * k].value + mParameters[kPulse1Modulation + 2 * k].value > 0.5f;
    }

    // Starting the transport only arms the restart. The stage changes at the next trigger edge, so
    // the first trigger after the start plays stage one.
    if (block.playing && !mWasPlaying)
        mRestartPending = true;
    mWasPlaying = block.playing;

    bool advanced = false;
    for (uint32_t i = 0; i < block.frames; ++i) {
        const bool high = trigger && trigger[i] > kTriggerThreshold;
        if (high && !mWasHigh) {
            if (mRestartPending) {
                for (uint32_t k = 0; k < kStageCount; ++k)
                    mStage[k] = k == 0;
                mRestartPending = false;
            } else {
                // All old states are read before any is written, as every stage takes over its
                // predecessor's value.
                const bool old1 = mStage[0], old2 = mStage[1], old3 = mStage[2], old4 = mStage[3];
                bool new4 = old3, new5 = old4;
                // Dropping the fifth stage sends four back to one. In mode 2 the fourth is
                // dropped, so three returns to one; if the mode changes while four is active, five
                // still plays once.
                if (mode == 1)
                    new5 = false;
                else if (mode == 2)
                    new4 = false;
                mStage[4] = new5;
                mStage[3] = new4;
                mStage[2] = old2;
                mStage[1] = old1;
                // Stage one is entered only when no other stage becomes active, which keeps a
                // single stage active and closes the loop.
                mStage[0] = !old1 && !old2 && !new4 && !new5;
            }
            for (uint32_t k = 0; k < kStageCount; ++k)
                mGate[k] = mStage[k] ? kHigh : 0.0f;
            advanced = true;
        }
        if (pulseOut)
            pulseOut[i] = (high && pulseOn[GetActiveStage()]) ? kHigh : 0.0f;
        mWasHigh = high;

        float x = 0.0f;
        for (uint32_t k = 0; k < kStageCount; ++k)
            x += taper[k] * mGate[k];
        const float u = std::clamp(x * mG1 + mY1, -kRail, kRail);
        // The stored state comes from the clamped value, so it cannot build up beyond the rail.
        mY1 = u * mA1;
        const float w = std::clamp(u * mG2 + mY2, -kRail, kRail);
        mY2 = w * mA2;
        if (levelOut)
            levelOut[i] = w;
    }

    for (uint32_t k = 0; k < kStageCount; ++k)
        SetValue(kLedOut1 + k, mStage[k] ? 1.0f : 0.0f);
    const uint32_t active = GetActiveStage();
    // 0 when the active stage's Pulse parameter is 0, otherwise 2 if a trigger edge came in this
    // block and 1 if not.
    float outTrigger = 0.0f;
    if (mParameters[kPulse1 + 2 * active].value != 0.0f)
        outTrigger = advanced ? 2.0f : 1.0f;
    SetValue(kOutTrigger, outTrigger);
    return true;
}

} // namespace Norvane::DovetailEngine
