// A voice file (".VC") and its control file (".CO") as the sample worker reads
// them and the engine applies them. The input is the voice file; when it is
// longer than a voice file, the rest is the control file that the voice
// file's name field may point at ("CTRL").
#include "FuzzSupport.h"
#include "Mixer.h"
#include "VoiceFiles.h"
#include "VoiceParams.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <vector>

using namespace Norvane::PalmyreEngine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Norvane::Fuzz::Prepare();
    static const bool folder = boost::filesystem::create_directories(Norvane::Fuzz::ScratchFolder() + "voices");
    (void)folder;
    const size_t voiceBytes = std::min(size, VoiceFile::Image::kVoiceBytes);
    const std::string path = Norvane::Fuzz::WriteInput("voices/FUZZ.VC", data, voiceBytes);
    Norvane::Fuzz::WriteInput("voices/CTRL.CO", data + voiceBytes, size - voiceBytes);

    VoiceFile::Image image;
    if (!VoiceFile::ReadImage(path, image))
        return 0;
    std::vector<float> sample(16384);
    VoiceFile::SampleFromImage(image, path, sample);
    VoiceParams voice;
    MainMixer main;
    AuxSendMixer aux;
    VoiceFile::ApplyImage(image, VoiceFile::Context{voice, main, aux, 1});
    VoiceParams direct;
    VoiceFile::LoadVoiceFile(direct, main, aux, 0, path);
    return 0;
}
