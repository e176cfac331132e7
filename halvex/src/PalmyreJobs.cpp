// Background jobs of the voices: the dispatcher that completes a finished
// job and starts the next one, and the job starts that fill the request for
// the sample worker. The worker takes its requests from here once it runs.
#include "Palmyre.h"

namespace Norvane::PalmyreEngine {

void Palmyre::DispatchJobs()
{
    if (!IsGated() && mWorkPending) {
        bool idle = true;
        for (const auto& voice : mVoices)
            idle = idle && voice.pendingWork == 0;
        if (idle) {
            mWorkPending = false;
            if (mPreviewArmed && mPreviewTriggered && mVoices[kPreviewVoice].pendingWork == 0)
                PlayPreview();
        }
    }
}

void Palmyre::StartSampleLoadJob(uint32_t /*voice*/, uint32_t /*kind*/) {}

void Palmyre::StartWavetableJob(uint32_t /*voice*/) {}

void Palmyre::StartComputeJob(uint32_t /*voice*/) {}

void Palmyre::StartTimeSynthesisJob(uint32_t /*voice*/) {}

} // namespace Norvane::PalmyreEngine
