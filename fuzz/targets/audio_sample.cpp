// The audio-sample record of a sample parameter (portable binary archive).
// What decodes must encode to a form that decodes to the same record.
#include "FuzzSupport.h"
#include "Samples/AudioSample.h"

#include <cstdlib>

using namespace Norvane::WrapperLib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Norvane::Fuzz::Prepare();
    const AudioSample read = DeserializeAudioSampleBytes(size ? data : nullptr, size);
    const std::string stored = SerializeAudioSample(read);
    if (!(DeserializeAudioSample(stored) == read))
        std::abort();
    read.GetPath();
    return 0;
}
