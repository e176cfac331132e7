// A sound file as the sample worker loads it for a voice (through the
// sound-file library loaded at run time), then the steps of its load chain:
// rate conversion, pitch detection and bit-depth reduction.
#include "FuzzSupport.h"
#include "SampleWorker.h"
#include "SoundFile.h"

#include <vector>

using namespace Norvane::PalmyreEngine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Norvane::Fuzz::Prepare();
    const std::string path = Norvane::Fuzz::WriteInput("sample.wav", data, size);
    SoundFile file;
    if (!file.OpenForRead(path) || !file.IsOpen())
        return 0;
    const SF_INFO info = file.GetInfo();
    std::vector<float> left, right;
    bool stereo = false;
    if (info.channels > 2 || info.samplerate <= 0 || !file.ReadFramesStereo(left, right, stereo)) {
        // The harmonic-table load reads the first channel of any file.
        std::vector<float> table(SampleWorker::kWeightFloats);
        SoundFile again;
        if (again.OpenForRead(path) && again.IsOpen() && again.GetInfo().channels <= 2)
            again.ReadFramesMono(table);
        return 0;
    }
    // As the worker does: files below its base rate are brought up to it.
    float rate = static_cast<float>(info.samplerate);
    if (rate < 44100.0f) {
        SampleWorker::Resample(left, rate, 44100.0f, SampleWorker::kBandLimited);
        rate = 44100.0f;
    }
    SampleWorker::DetectPitch(left, rate);
    SampleWorker::ReduceBitDepth(left, 8.0f);
    return 0;
}
