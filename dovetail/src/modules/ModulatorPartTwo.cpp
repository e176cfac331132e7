/*
 * Modulates one input by another through two simulated light-dependent resistors and filters the
 * first output. UpdateParameters turns the mode into input channels, output sources and network
 * coefficients, copying values that OnPrepare computed beforehand. In modes 1 and 2, OnProcess
 * sends the selected input through a high-pass network and hands it to Modulate, which runs
 * ModulatorStep one or more times per frame. The servo integrator, the lamp states and the filter
 * memories carry over between blocks, so samples must be processed in order.
 */
#include "modules/ModulatorPartTwo.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

#include <algorithm>
#include <cmath>

namespace Norvane::DovetailEngine {

namespace {
// One past the last input channel, 4, so it can't be mistaken for an input.
constexpr uint32_t kModulator = 5;
constexpr float kDarkResistance = 1e7f;
constexpr float kDarkConductance = 1e-7f;
} // namespace

ModulatorPartTwo::ModulatorPartTwo()
    : UnitModule("ModulatorPartTwo", 5, 2, Slots{SteppedSlot("Mode", 3), SteppedSlot("VCAGate1", 2)})
{
}

void ModulatorPartTwo::OnPrepare(float sampleRate, uint32_t)
{
    const double fs = sampleRate;
    // The lamps' nonlinear servo runs at 176.4 kHz or more.
    mFactor = fs >= 176400.0 ? 1 : (fs >= 88200.0 ? 2 : 4);
    // Coefficients used inside ModulatorStep are based on this raised rate, those of the input and
    // output networks on fs, because the networks run once per frame. At 48 kHz the factor is 4
    // and kfs is 192000.
    const double kfs = mFactor * fs;
    mIntegratorGain = static_cast<float>(3030.303 / kfs);

    // Both input networks are inverting first-order high-passes that block a constant input. Their
    // gain at high frequencies is about -1 for the first and -0.68 for the second.
    const double c1 = 0.6392064 * fs;
    const double d = 1.0 / (c1 + 1.0);
    mPole1 = static_cast<float>(-((1.0 - c1) * d));
    mGainQ1 = static_cast<float>(-0.6392 * fs * d);
    const double e = 0.3005506 * fs;
    const double f = 1.0 / (e + 1.0);
    mPole2 = static_cast<float>(-((1.0 - e) * f));
    mGainQ2 = static_cast<float>(-0.20437007 * fs * f);

    // The tangent places the low-pass corner near 19.5 kHz (61338.367 / pi) despite the frequency
    // warping of the bilinear transform. Its gain for a steady input is -1.8602941.
    const double t = std::tan(61338.367 / fs);
    const double k = t / (t + 1.0);
    mNetworkPole = static_cast<float>(2.0 * k - 1.0);
    mNetworkGain = static_cast<float>(-1.8602941 * k);

    // A thousand times the resistance set by OnReset, so the limit on darkening leaves a rise to
    // any target up to 1e10 complete in a single step.
    mRiseStep = 1e10f;
    // Brightening is a trapezoidal low-pass with unity steady gain. At a kfs of 192000, h is about
    // 1.094, mGlideA 0.478 and mGlideB -0.045.
    const double h = 5.698e-6 * kfs;
    mGlideA = static_cast<float>(1.0 / (h + 1.0));
    mGlideB = static_cast<float>((1.0 - h) / (h + 1.0));

    const LowPassCoefficients& set = LowPassForFactor(mFactor);
    mUpX.SetCoefficients(set);
    mUpH.SetCoefficients(set);
    mDown.SetCoefficients(set);
}

void ModulatorPartTwo::OnReset()
{
    for (int r = 0; r < 2; ++r) {
        mR[r] = kDarkResistance;
        mG[r] = mGPrev[r] = kDarkConductance;
    }
    mInputState = mIntegrator = 0.0f;
    mPrevIn = mPrevOut = 0.0f;
    mUpX.Clear();
    mUpH.Clear();
    mDown.Clear();
    for (PhotoresistorMemos& lamp : mLamps)
        lamp = PhotoresistorMemos();
}

bool ModulatorPartTwo::UpdateParameters(dsp::BlockContext&)
{
    if (IsChanged(kMode)) {
        const float mode = mParameters[kMode].value;
        if (mode == 1.0f) {
            mInputChannel = 2;
            mInputPole = mPole1;
            mInputGain = mGainQ1;
        } else if (mode == 2.0f) {
            mInputChannel = 1;
            mInputPole = mPole2;
            mInputGain = mGainQ2;
        } else {
            mInputPole = mInputGain = 0.0f;
        }
        // An output whose gate path isn't modulated keeps its plain input: channel 2 for output 0,
        // channel 1 for output 1.
        mSource0 = mode == 1.0f ? kModulator : 2;
        mSource1 = mode == 2.0f ? kModulator : 1;
    }
    if (IsChanged(kVCAGate1)) {
        if (mParameters[kVCAGate1].value != 0.0f) {
            mPole = mNetworkPole;
            mGain0 = mGain1 = mNetworkGain;
        } else {
            // With the pole and the second gain at zero, the output filter becomes a plain
            // inverting gain without memory.
            mPole = 0.0f;
            mGain0 = -0.9705882f;
            mGain1 = 0.0f;
        }
    }
    return true;
}

float ModulatorPartTwo::ModulatorStep(float x, float h, float w3, float w4)
{
    // Servo: the integrator sets the lamp drive that balances the two
    // resistors against the modulating signal.
    const float a = ((mG[0] - mG[1]) * 49500.0f + x) / ((mG[0] + mG[1]) * 3300.0f + 1.0f);
    // Storing the clamped vC minus a keeps the integrator from winding up at the limits. It stops
    // moving when a is 0, that is when mG[1] - mG[0] equals x / 49500.
    const float vC = Clamp((mIntegratorGain + 1.0f) * a + mIntegrator, -13.0f, 13.0f);
    mIntegrator = vC - a;

    // Rising vC dims lamp 0 and brightens lamp 1. Lamp 1 starts to light above a vC of about 2.12
    // and lamp 0 goes dark near 12.88, so both are lit in between.
    const float drives[2] = {std::max(56.59506f - 4.3928795f * vC, 0.0f) * 0.00015176075f - 1.3899299e-8f,
                             std::max(4.3928795f * vC - 9.298131f, 0.0f) * 0.00015176075f - 1.3899299e-8f};
    for (int r = 0; r < 2; ++r) {
        // A dark lamp (half of the servo's range) keeps the same drive.
        PhotoresistorMemos& lamp = mLamps[r];
        const float target = lamp.resistance(std::max(drives[r], kMixResistorThreshold), [](float drive) {
            return FastExp2(49.285347f / (FastLog2(drive) * 0.30103f + 6.216224f));
        });
        const float u = lamp.conductance(target, [](float t) { return 1.0f / t; });
        if (target >= mR[r]) {
            // Getting darker: the resistance rises by at most one step.
            mR[r] = std::min(mR[r] + mRiseStep, target);
            mG[r] = lamp.glidedConductance(mR[r], [](float v) { return 1.0f / v; });
        } else {
            mG[r] = (u + mGPrev[r]) * mGlideA - mG[r] * mGlideB;
            mR[r] = lamp.glidedResistance(mG[r], [](float c) { return 1.0f / c; });
        }
        mGPrev[r] = u;
    }
    // The small constant keeps the quotient defined when both weights are 0, and the result is
    // then 0. With w3 at 0 and w4 at 1 the ratio is almost 1, so h passes with a gain of about
    // -2.2.
    const float ratio = ((1.1650486f * mG[1] - mG[0]) * 22000.0f * w3 + w4) / (w4 + w3 + 6.666667e-5f);
    return Clamp(ratio * h * -2.2f, -13.0f, 13.0f);
}

float ModulatorPartTwo::Modulate(float x, float h, float w3, float w4)
{
    if (mFactor == 1)
        return ModulatorStep(x, h, w3, w4);
    const float k = static_cast<float>(mFactor);
    // The input sample is followed by mFactor - 1 zeros, and the scaling by k makes up for the
    // level they take away. Every step must go through mDown to keep its memory right, though only
    // the last result is kept.
    float m = mDown.Process(ModulatorStep(mUpX.Process(x * k), mUpH.Process(h * k), w3, w4));
    for (int j = 1; j < mFactor; ++j)
        m = mDown.Process(ModulatorStep(mUpX.ProcessZero(), mUpH.ProcessZero(), w3, w4));
    return m;
}

bool ModulatorPartTwo::OnProcess(dsp::BlockContext& block)
{
    if (!block.outputs || block.numOutputs < 2 || !block.outputs[0] || !block.outputs[1])
        return false;
    const auto input = [&](uint32_t c) -> const float* {
        return (block.inputs && c < block.numInputs) ? block.inputs[c] : nullptr;
    };
    const float* modulator = input(0);
    const float* selected = input(mInputChannel);
    const float* weight3 = input(3);
    const float* weight4 = input(4);
    const float* pass0 = mSource0 != kModulator ? input(mSource0) : nullptr;
    const float* pass1 = mSource1 != kModulator ? input(mSource1) : nullptr;
    const bool modulated0 = mSource0 == kModulator;
    const bool modulated1 = mSource1 == kModulator;
    float* out0 = block.outputs[0];
    float* out1 = block.outputs[1];

    // In mode 0 the modulator's output goes nowhere and it is not run: its
    // lamps and servo resume from where they were when a mode selects it,
    // and settle within about 10 ms.
    const bool modulating = modulated0 || modulated1;
    for (uint32_t i = 0; i < block.frames; ++i) {
        float m = 0.0f;
        if (modulating) {
            const float s = selected ? selected[i] : 0.0f;
            const float hN = Clamp(s * mInputGain + mInputState, -13.0f, 13.0f);
            // The state holds the past input and output of the high-pass, so it must be updated
            // after hN and from its clamped value.
            mInputState = hN * mInputPole - s * mInputGain;
            m = Modulate(modulator ? modulator[i] : 0.0f, hN, weight3 ? weight3[i] : 0.0f, weight4 ? weight4[i] : 0.0f);
        }
        const float v = modulated0 ? m : (pass0 ? pass0[i] : 0.0f);
        // Output 0 goes through this filter in every mode, output 1 in none.
        const float y = Clamp(v * mGain0 + mPrevIn * mGain1 - mPole * mPrevOut, -13.0f, 13.0f);
        mPrevIn = v;
        mPrevOut = y;
        out0[i] = y;
        out1[i] = modulated1 ? m : (pass1 ? pass1[i] : 0.0f);
    }
    return true;
}

} // namespace Norvane::DovetailEngine
