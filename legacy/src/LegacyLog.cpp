/*
 * Turns the sample rate given at set-up into a usable one and reports wrongly sized parameter
 * data, both through the log and without keeping state.
 */
#include "LegacyLog.h"

#include "CLog.h"

#include <cmath>

namespace Norvane::Legacy {

float SampleRateForSetup(const float* rate)
{
    // The null test comes first, so a missing rate is never read.
    if (rate && *rate != 0.0f && !std::isnan(*rate))
        return *rate;
    NV_LOG("dsp", kLogWarning,
           "You're trying to set sample rate to 0, which is not supported. We automatically force sample rate to "
           "44100");
    return kFallbackSampleRate;
}

void LogParameterSizeFailed(uint32_t id, uint64_t byteSize)
{
    const uint64_t inByteSize = byteSize;
    NV_LOG("dsp", kLogError, "Set Parameter size failed for paramId ", id, NV_LOG_WATCH(inByteSize));
}

} // namespace Norvane::Legacy
