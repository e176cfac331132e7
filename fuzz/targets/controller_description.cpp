// The hardware-controller description, read as an instance starts: the
// processor's probe for controller names, the controller's MIDI output and
// the description's MIDI configurations. Nothing of it may throw.
#include "FuzzSupport.h"
#include "Midi/HardwareControllerSetup.h"
#include "Midi/MidiConfigManager.h"
#include "Midi/OutputMidiManager.h"

#include <memory>

using namespace Norvane::WrapperLib;
using Norvane::JuceNorvaneLib::kUnknownParamId;
using Norvane::JuceNorvaneLib::MidiConfigManager;
using Norvane::JuceNorvaneLib::ParamNameResolver;

namespace {

// Two outputs, the second one of a name the descriptions may use; opening
// gives no port, so nothing is sent anywhere.
class Ports : public IMidiOutputPorts {
  public:
    std::vector<std::string> GetOutputNames() override { return {"Some Output", "Pad Out"}; }
    std::unique_ptr<IMidiOutputPort> OpenOutput(int) override { return nullptr; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Norvane::Fuzz::Prepare();
    const std::string path = Norvane::Fuzz::WriteInput("controllers.prefmidi.xml", data, size);
    const ParamNameResolver resolver = [](const std::string& name) {
        if (name == "Volume")
            return 7u;
        if (name == "Screen")
            return 0x80000010u;
        return kUnknownParamId;
    };
    auto ports = std::make_shared<Ports>();
    const HardwareControllerInfo probed = ProbeHardwareControllers(path, resolver, ports);

    OutputMidiManager output(nullptr, ports);
    const HardwareControllerInfo started = StartHardwareControllers(output, path, resolver);
    MidiConfigManager model;
    LoadControllerMidiConfigs(model, started, resolver);
    for (const std::string& name : probed.mControllerNames)
        output.SelectControllerByName(name);
    output.StopListening();
    return 0;
}
