// The MIDI configuration files (the factory file, the user's file and the
// configurations of a hardware-controller description) read into the MIDI
// assignment model; a read configuration is saved and must read again.
#include "FuzzSupport.h"
#include "Midi/MidiConfigManager.h"

#include <cstdlib>

using namespace Norvane::JuceNorvaneLib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Norvane::Fuzz::Prepare();
    const std::string path = Norvane::Fuzz::WriteInput("plugin.prefmidi.xml", data, size);
    const ParamNameResolver resolver = [](const std::string& name) {
        return name.size() < 3 ? static_cast<uint32_t>(name.size()) : kUnknownParamId;
    };

    MidiConfigManager model;
    try {
        model.LoadControllerMIDIConfigs(path, resolver);
    } catch (const std::exception&) {
    }
    if (!model.LoadMIDIConfigs(path))
        return 0;
    // Values from the configuration go through the takeover rules.
    float value = 0.5f;
    for (int controller = 0; controller < 130; controller += 13)
        model.ApplyMidiControllerValue(controller, 0, 1, 0.25f, value);
    const std::string saved = Norvane::Fuzz::ScratchFolder() + "saved.prefmidi.xml";
    if (!model.SaveMIDIConfigs(saved, ""))
        return 0;
    MidiConfigManager again;
    if (!again.LoadMIDIConfigs(saved) || again.GetMIDIConfigCount() != model.GetMIDIConfigCount())
        std::abort();
    return 0;
}
