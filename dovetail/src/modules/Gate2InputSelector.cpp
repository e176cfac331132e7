/*
 * Routes one of three inputs to the output with an inverting gain, either directly or through a
 * one-pole low-pass. OnPrepare computes the filter networks for the sample rate, Select copies one
 * network or a plain gain into the active coefficients, and OnProcess runs the same recursion for
 * both cases.
 */
#include "modules/Gate2InputSelector.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

#include <algorithm>
#include <cmath>

namespace Norvane::DovetailEngine {

namespace {

struct NetworkConstants {
    double omega;
    float gain;
};

constexpr NetworkConstants kNetworks[Gate2InputSelector::kNetworkCount] = {
    {55396.49, -1.8602941f}, {47936.34, -0.55f}, {24482.65, -1.0541667f}, {61338.367, -1.8602941f}, {54724.254, -1.265f}};

} // namespace

Gate2InputSelector::Gate2InputSelector()
    : UnitModule("Gate2InputSelector", 3, 1,
                 Slots{SteppedSlot("Source", 3), SteppedSlot("Vca", 2), SteppedSlot("BalExt", 2)})
{
}

void Gate2InputSelector::Select()
{
    const int source = std::clamp(static_cast<int>(mParameters[kSource].value), 0, 2);
    const bool vca = mParameters[kVca].value != 0.0f;
    const bool balExt = mParameters[kBalExt].value != 0.0f;

    const auto network = [this](Network n) {
        mPole = mNetPole[n];
        mGain0 = mNetGain[n];
        mGain1 = mNetGain[n];
    };
    // Zero pole and zero second gain reduce the recursion to y = g * x. OnProcess still records
    // the last input and output, so a later switch to a network continues from real samples.
    const auto plain = [this](float g) {
        mPole = 0.0f;
        mGain0 = g;
        mGain1 = 0.0f;
    };
    switch (source) {
    case 0:
        vca ? network(kN1) : plain(-0.9705882f);
        break;
    case 1:
        network(vca ? kN3 : kN2);
        break;
    // BalExt matters for source 2 only.
    default:
        if (balExt)
            vca ? network(kN4) : plain(-0.9705882f);
        else
            vca ? network(kN5) : plain(-0.66f);
        break;
    }
}

bool Gate2InputSelector::UpdateParameters(dsp::BlockContext&)
{
    if (IsChanged(kSource) || IsChanged(kVca) || IsChanged(kBalExt))
        Select();
    return true;
}

void Gate2InputSelector::OnPrepare(float sampleRate, uint32_t)
{
    const double T = 1.0 / sampleRate;
    for (uint32_t n = 0; n < kNetworkCount; ++n) {
        // The corner lies at omega / pi hertz, about 17.6 kHz for 55396.49. With both input gains
        // at gain * k and the pole at 2k - 1, the DC gain is exactly gain.
        const double t = std::tan(kNetworks[n].omega * T);
        const double k = t / (t + 1.0);
        mNetPole[n] = static_cast<float>(2.0 * k - 1.0);
        mNetGain[n] = static_cast<float>(kNetworks[n].gain * k);
    }
    // The coefficients depend on the rate: the selection is taken again.
    Select();
}

void Gate2InputSelector::OnReset()
{
    mPrevIn = 0.0f;
    mPrevOut = 0.0f;
}

bool Gate2InputSelector::OnProcess(dsp::BlockContext& block)
{
    if (!block.outputs || block.numOutputs < 1 || !block.outputs[0])
        return true;
    float* out = block.outputs[0];
    const uint32_t channel = static_cast<uint32_t>(std::clamp(static_cast<int>(mParameters[kSource].value), 0, 2));
    const float* in = (block.inputs && channel < block.numInputs) ? block.inputs[channel] : nullptr;
    float xPrev = mPrevIn, yPrev = mPrevOut;
    for (uint32_t i = 0; i < block.frames; ++i) {
        const float x = in ? in[i] : 0.0f;
        // The clamped value is also what feeds back, so overload does not build up: a steady 10 at
        // a gain of -1.86 stays at -13.
        const float y = std::clamp(x * mGain0 + xPrev * mGain1 - mPole * yPrev, -13.0f, 13.0f);
        xPrev = x;
        yPrev = y;
        out[i] = y;
    }
    mPrevIn = xPrev;
    mPrevOut = yPrev;
    return true;
}

} // namespace Norvane::DovetailEngine
