/*
 * Gives each voice slot its no-program and -0.5 starting values, then derives sample period and
 * block timings from one rate, which must be above zero because SetSampleRate divides by it.
 */
#include "KernelGlobals.h"

namespace Norvane {

KernelGlobals::KernelGlobals()
{
    for (int i = 0; i < kKernelMaxVoices; ++i) {
        voiceProgram[i] = static_cast<int32_t>(kNoProgram);
        voicePressure[i] = -0.5f;
        voiceSmoothed[i] = -0.5f;
    }
}

void KernelGlobals::SetSampleRate(float rate)
{
    sampleRate = rate;
    samplePeriod = 1.0f / rate;
    millisecondsPerSample = 1000.0f * samplePeriod;
    blocksPerSecond = 1.0f / (kKernelBlockFrames * samplePeriod);
    blockSeconds = kKernelBlockFrames * samplePeriod;
    blockMicroseconds = static_cast<int64_t>(blockSeconds * 1.0e6f);
}

} // namespace Norvane
