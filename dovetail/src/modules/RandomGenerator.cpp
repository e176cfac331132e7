/*
 * Produces four stepped voltages from one 8-bit shift register. A rising edge on the selected
 * trigger input shifts the register, UpdateHeld turns its bits into four weighted sums, and
 * OnProcess repeats those held values until the next edge. The register and the last trigger state
 * persist between blocks.
 */
#include "modules/RandomGenerator.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

#include <algorithm>

namespace Norvane::DovetailEngine {

namespace {

constexpr float kTriggerThreshold = 8.8375f;
// The voltage of an output when no register bit is set.
constexpr float kOffset = 0.066895366f;
// Weight of each register bit (bit 0 first) in outputs 1-4.
constexpr float kWeights[8][4] = {
    {0.33255446f, 0.073357604f, 6.8343635f, 1.5075802f}, {0.73161983f, 0.16138673f, 0.035600014f, 3.3166764f},
    {1.5075802f, 0.33255446f, 0.073357604f, 6.8343635f}, {0.16138673f, 0.035600014f, 3.3166764f, 0.73161983f},
    {0.035600014f, 3.3166764f, 0.73161983f, 0.16138673f}, {6.8343635f, 1.5075802f, 0.33255446f, 0.073357604f},
    {3.3166764f, 0.73161983f, 0.16138673f, 0.035600014f}, {0.073357604f, 6.8343635f, 1.5075802f, 0.33255446f},
};

} // namespace

RandomGenerator::RandomGenerator()
    : UnitModule("RandomGenerator", 3, 4, Slots{SteppedSlot("Source", 3), LinearSlot("LedOut", 0.0f, 1.0f)})
{
}

bool RandomGenerator::UpdateParameters(dsp::BlockContext&)
{
    return true;
}

void RandomGenerator::OnPrepare(float, uint32_t) {}

void RandomGenerator::OnReset()
{
    mWasHigh = false;
    // The seed must not be 0, which would feed back only zeros. From 2 the register never gets
    // there: only 0 and 1 lead to 0, and no state leads to 1.
    mRegister = 2;
    UpdateHeld();
}

void RandomGenerator::UpdateHeld()
{
    for (uint32_t o = 0; o < 4; ++o) {
        float v = kOffset;
        for (uint32_t bit = 0; bit < 8; ++bit)
            if (mRegister & (1u << bit))
                v += kWeights[bit][o];
        mHeld[o] = v;
    }
}

bool RandomGenerator::OnProcess(dsp::BlockContext& block)
{
    // Source counts the inputs backwards: 0 reads input 2 and 2 reads input 0.
    const int source = 2 - std::clamp(static_cast<int>(mParameters[kSource].value), 0, 2);
    const float* trigger =
        (block.inputs && static_cast<uint32_t>(source) < block.numInputs) ? block.inputs[source] : nullptr;
    float* out[4] = {};
    for (uint32_t o = 0; o < 4; ++o)
        out[o] = (block.outputs && o < block.numOutputs) ? block.outputs[o] : nullptr;
    for (uint32_t i = 0; i < block.frames; ++i) {
        const bool high = trigger && trigger[i] > kTriggerThreshold;
        if (high && !mWasHigh) {
            const uint32_t r = mRegister;
            // Bits 7, 4 and 1 are combined into the new top bit. The seed 2 gives feedback 1 and
            // becomes 129.
            const uint32_t feedback = ((r >> 7) ^ (r >> 4) ^ (r >> 1)) & 1u;
            mRegister = static_cast<uint8_t>((r >> 1) | (feedback << 7));
            UpdateHeld();
        }
        mWasHigh = high;
        for (uint32_t o = 0; o < 4; ++o)
            if (out[o])
                out[o][i] = mHeld[o];
    }
    if (block.frames > 0)
        SetValue(kLedOut, std::clamp(mHeld[0] * 0.06666667f, 0.0f, 1.0f));
    return true;
}

} // namespace Norvane::DovetailEngine
