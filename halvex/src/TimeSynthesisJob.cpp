/*
 * Analyses the voice's samples into the worker's own output and coefficient buffers and hands over
 * the breakpoints, so a voice in use is not written to.
 */
#include "TimeSynthesisJob.h"

#include "SampleWorker.h"
#include "TimeSynthesis.h"
#include "VoiceParams.h"

#include <vector>

namespace Norvane::PalmyreEngine {

void RunTimeSynthesisAnalysis(void* /*context*/, SampleWorker& worker, const VoiceParams& voice, float /*tempo*/)
{
    std::vector<float> points(VoiceParams::kPointFloats, 0.0f);
    float lastActive[kNumHarmonics];
    // AnalyseSample leaves the entry of a harmonic without points as it was, so the voice's
    // present values go in first.
    for (uint32_t k = 0; k < kNumHarmonics; ++k)
        lastActive[k] = voice.GetParameterValue(VoiceSlot::kLastActivePoint + k);
    TimeSynthesis::AnalyseSample(voice.GetLeftSample(), voice.GetRightSample(), TimeSynthesis::SettingsOf(voice),
                                 voice.GetHarmonicCycles(), worker.Output(), worker.Coefficients(), points.data(),
                                 lastActive);
    worker.StoreAnalysisPoints(points.data(), lastActive);
}

} // namespace Norvane::PalmyreEngine
