// A sound file loaded by the sample worker as a voice's sample (through the
// sound-file library loaded at run time: rate conversion, filters, gain and
// bit depth) and as a harmonic table, then the pitch search of the tuning on
// what was loaded. The tuning is called on the first 2048 samples: on a long
// sample without a clear pitch its search takes seconds by design, which would
// only slow the runs. A file of a very low rate is converted up to the
// worker's base rate, which may take minutes in this build: the wait for the
// worker is long, and libFuzzer's own time limit judges a unit.
#include "FuzzSupport.h"
#include "SampleWorker.h"
#include "VoiceParams.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace Norvane::PalmyreEngine;

namespace {
constexpr int kWaitMs = 3600 * 1000;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Norvane::Fuzz::Prepare();
    static SampleWorker* const worker = new SampleWorker();
    const std::string path = Norvane::Fuzz::WriteInput("sample.wav", data, size);
    // The load as a voice's sample parameter asks for it: 8-bit depth, a filter,
    // a little gain and the band-limited conversion to 22.05 kHz.
    if (worker->Request(path.c_str(), path.size() + 1, 0, 8.0f, 0.7f, 0.1f, false, false, 22050.0f, false, false,
                        true, 3.0f, SampleWorker::kBandLimited, SampleWorker::kJobLoad) != SampleWorker::kIdle ||
        !worker->WaitIdle(kWaitMs))
        std::abort();
    std::vector<float> left = worker->Left();
    left.resize(std::min<size_t>(left.size(), 2048));
    SampleWorker::DetectPitch(left, worker->GetRate());

    VoiceParams voice;
    if (worker->RequestJob(SampleWorker::kJobWavetable, 0, &voice, 1.0f, path.c_str(), path.size() + 1, true, 128) !=
            SampleWorker::kIdle ||
        !worker->WaitIdle(kWaitMs))
        std::abort();
    return 0;
}
