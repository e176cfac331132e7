/*
 * Turns a control input into drives for two lamps and lets two light-dependent resistances follow
 * them. UpdateParameters reduces amount and offset to three straight lines in mK. For each sample
 * OnProcess picks one line, splits its value into two opposed drives and glides the resistances,
 * with one law for darkening and another for brightening. The two conductances go out on outputs 1
 * and 2, and in mode 0 the audio input passes through the first resistance to output 0. OnPrepare
 * has to set the rate-dependent coefficients first.
 */
#include "modules/ModulatorPartOne.h"

#include "CircuitMath.h"
#include "ModuleTools.h"
#include "ParameterSlots.h"

#include <algorithm>

namespace Norvane::DovetailEngine {

namespace {
constexpr float kDarkResistance = 400000000.0f;
constexpr float kDarkConductance = 2.5e-9f;
} // namespace

ModulatorPartOne::ModulatorPartOne()
    : UnitModule("ModulatorPartOne", 2, 3,
                 Slots{SteppedSlot("Mode", 3), LinearSlot("ModulationAmount", 0.0f, 1.0f),
                       LinearSlot("ModulationAmountModulation", -1.0f, 1.0f),
                       LinearSlot("ModulationOffset", 0.0f, 1.0f),
                       LinearSlot("ModulationOffsetModulation", -1.0f, 1.0f)})
{
}

void ModulatorPartOne::OnPrepare(float sampleRate, uint32_t)
{
    // The most a resistance may rise in one sample: 10 million per second, or about 208 at 48 kHz.
    mDeltaR = 10000000.0f / sampleRate;
    // Trapezoidal one-pole low-pass with a gain of 1 for a steady input. At 48 kHz mKA is about
    // 0.00364 and mCA about -0.9927, so 2 * mKA / (1 + mCA) gives 1.
    mKA = 1.0f / (0.005698f * sampleRate + 1.0f);
    mCA = mKA * (1.0f - 0.005698f * sampleRate);
}

void ModulatorPartOne::OnReset()
{
    for (int v = 0; v < 2; ++v) {
        mUPrev[v] = kDarkConductance;
        mR[v] = kDarkResistance;
        mS[v] = kDarkConductance;
    }
}

bool ModulatorPartOne::UpdateParameters(dsp::BlockContext&)
{
    if (!(IsChanged(kModulationAmount) || IsChanged(kModulationAmountModulation) || IsChanged(kModulationOffset) ||
          IsChanged(kModulationOffsetModulation)))
        return true;
    const float a =
        Clamp(mParameters[kModulationAmount].value + mParameters[kModulationAmountModulation].value, 0.0f, 1.0f);
    const float c =
        Clamp(mParameters[kModulationOffset].value + mParameters[kModulationOffsetModulation].value, 0.0f, 1.0f);
    // b and d are zero at both ends of their range and peak at 0.25 in the middle. The clamps
    // above keep them from going negative, so the denominators below stay at 1 or more.
    const float b = a * (1.0f - a);
    const float d = c * (1.0f - c);
    const float e = 1.0f / ((0.6887523f * b + 0.829918f) * d + 0.829918f * b + 1.0f);
    // mK holds slope and intercept pairs. With a at 0 all three slopes vanish, and the offset
    // alone sets the result.
    mK[0] = a * e * (d + 1.2f) * (0.009676685f - 0.0028460838f * a);
    mK[1] = (0.13063525f * b + 0.1567623f - (0.038422134f * b + 0.046106562f) * c) * c * e;
    const float f = 1.0f / ((0.5451015f * b + 0.7437276f) * d + 0.7437276f * b + 1.0f);
    const float ap = (1.0f - 0.29411766f * a) * a;
    mK[2] = (0.2538829f * d + 0.3046595f) * f * ap;
    mK[3] = ((4.892473f * b + 5.870968f - (2.4731185f * b + 2.9677422f) * c) * c + 1.7580645f * b + 2.1096773f) * f;
    const float g = 1.0f / ((0.542819f * b + 0.7423581f) * d + 0.7423581f * b + 1.0f);
    mK[4] = g * ap * (0.2577632f * d + 0.30931586f);
    mK[5] = (((1.0234716f * b + 1.228166f) * c + 1.4328603f * b + 1.7194324f) * c - (2.456332f * b + 2.9475982f)) * g;
    return true;
}

bool ModulatorPartOne::OnProcess(dsp::BlockContext& block)
{
    const uint32_t frames = block.frames;
    if (!block.outputs || block.numOutputs < 3)
        return false;
    const float* audio = (block.inputs && block.numInputs > 0) ? block.inputs[0] : nullptr;
    const float* cv = (block.inputs && block.numInputs > 1) ? block.inputs[1] : nullptr;
    const bool pass = mParameters[kMode].value == 0.0f;
    for (uint32_t i = 0; i < frames; ++i) {
        const float x = audio ? audio[i] : 0.0f;
        const float v = cv ? cv[i] : 0.0f;
        // The first line is tried, and its result decides whether another replaces it. The second
        // test sees the value the first may have replaced, so the order matters.
        float n = v * mK[0] + mK[1];
        if (n < -0.08359608f)
            n = v * mK[2] + mK[3];
        if (n > 0.1149719f)
            n = v * mK[4] + mK[5];
        // The pieces meet at their limits: i1 reaches zero at 0.0083 and i2 at 0.1154. With amount
        // and offset at 0, n is 0, so i1 is 0 and i2 about 0.0028.
        float i2 = 0.0028039769f - 0.024297893f * n;
        float i1 = 0.022651728f * n - 0.00018800933f;
        if (n <= 0.0083f) {
            i1 = 0.0f;
            if (n <= -0.084f)
                i2 = 0.004843808f - 1.419214e-5f * n;
        }
        if (n >= 0.1154f) {
            i1 = 0.0024275654f - 1.3565454e-5f * n;
            i2 = 0.0f;
        }
        const float drives[2] = {i1, i2};
        for (int k = 0; k < 2; ++k) {
            PhotoresistorMemos& lamp = mLamps[k];
            const float q = lamp.resistance(std::max(drives[k], kModulatorOneThreshold), [](float drive) {
                return FastExp2(49.285347f / (FastLog2(drive) * 0.30103f + 6.216224f));
            });
            const float u = lamp.conductance(q, [](float r) { return 1.0f / r; });
            // Darkening limits the rise of the resistance, while brightening filters the
            // conductance. Each branch derives the other quantity as a reciprocal, so either can
            // take over at the next sample.
            if (q >= mR[k]) {
                mR[k] = std::min(mR[k] + mDeltaR, q);
                mS[k] = lamp.glidedConductance(mR[k], [](float r) { return 1.0f / r; });
            } else {
                mS[k] = (u + mUPrev[k]) * mKA - mCA * mS[k];
                mR[k] = lamp.glidedResistance(mS[k], [](float c) { return 1.0f / c; });
            }
            mUPrev[k] = u;
        }
        if (block.outputs[0])
            block.outputs[0][i] = pass ? x * 6648.889f / (mR[0] + 16622.223f) : 0.0f;
        if (block.outputs[1])
            block.outputs[1][i] = mS[0];
        if (block.outputs[2])
            block.outputs[2][i] = mS[1];
    }
    return true;
}

} // namespace Norvane::DovetailEngine
