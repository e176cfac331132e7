#pragma once
// The body of the sample worker's analysis job: the time-synthesis analysis of
// the job's voice, whose results the engine takes into the voice when it
// completes the job.
namespace Norvane::PalmyreEngine {

class SampleWorker;
class VoiceParams;

// Fills the worker's output with the computed sample, its coefficients with
// the rendered harmonic weights and hands it the breakpoints; the voice is
// only read. Worker thread.
void RunTimeSynthesisAnalysis(void* context, SampleWorker& worker, const VoiceParams& voice, float tempo);

} // namespace Norvane::PalmyreEngine
