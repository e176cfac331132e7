/*
 * Scales both channels by one shared gain that falls as their combined level rises above a
 * threshold. Each frame passes input gain, level detector, gain curve and output gain in that
 * order. Process and Idle move the same smoothed state, so the module goes on from current values
 * when it is heard again.
 */
#include "Compressor.h"

#include <cmath>

namespace Norvane::Reed {

void Compressor::Initialise(uint8_t* parameterBlock, uint32_t row, KernelGlobals* globals)
{
    if (!InitialiseCommon(kType, parameterBlock, row, globals))
        return;
    envelope = ratio = threshold = gainIn = gainOut = 0.0f;
}

void Compressor::Process(const float* inL, const float* inR, float* outL, float* outR)
{
    if (!inL || !inR || !outL || !outR)
        return;
    const float thresholdTarget = BlockFloat(block, 4);
    const float attack = BlockFloat(block, 5);
    const float release = BlockFloat(block, 6);
    const float inTarget = BlockFloat(block, 8);
    const float outTarget = BlockFloat(block, 9);
    Smooth(ratio, BlockFloat(block, 7), Glide(0.25f));
    Smooth(threshold, thresholdTarget, Glide(0.25f));
    // A ratio that has not left zero yet would divide by zero.
    const float inverseRatio = ratio > 1e-6f ? 1.0f / ratio : 1.0f;
    for (int n = 0; n < kRackFrames; ++n) {
        Smooth(gainIn, inTarget, Glide(1.0f / 128.0f));
        Smooth(gainOut, outTarget, Glide(1.0f / 128.0f));
        const float a = gainIn * inL[n];
        const float b = gainIn * inR[n];
        const float m = std::fabs(a) + std::fabs(b);
        envelope += (m - envelope) * (m >= envelope ? attack : release);
        // The two cases meet at the floor, since 1e-7 is -140 dB, and silence never reaches the
        // logarithm.
        const float level = envelope >= 1e-7f ? 20.0f * std::log10(envelope) : -140.0f;
        float gain = gainOut;
        // Over the threshold the level keeps 1 / ratio of its excess. With a settled threshold of
        // -20 dB, a ratio of 4 and a level of -8 dB, the change is 3 - 20 + 8 = -9 dB, a factor of
        // about 0.355.
        if (level >= threshold)
            gain *= std::pow(10.0f, ((level - thresholdTarget) * inverseRatio + threshold - level) * 0.05f);
        outL[n] = gain * a;
        outR[n] = gain * b;
    }
    settle = false;
}

void Compressor::Idle()
{
    const float attack = BlockFloat(block, 5);
    const float release = BlockFloat(block, 6);
    const float inTarget = BlockFloat(block, 8);
    const float outTarget = BlockFloat(block, 9);
    Smooth(ratio, BlockFloat(block, 7), Glide(0.25f));
    Smooth(threshold, BlockFloat(block, 4), Glide(0.25f));
    for (int n = 0; n < kRackFrames; ++n) {
        Smooth(gainIn, inTarget, Glide(1.0f / 128.0f));
        Smooth(gainOut, outTarget, Glide(1.0f / 128.0f));
        // With silence as input the envelope can only fall, at the release rate.
        const float m = 0.0f;
        envelope += (m - envelope) * (m >= envelope ? attack : release);
    }
    settle = false;
}

} // namespace Norvane::Reed
