#pragma once
// Start-up of the MIDI side of a plug-in instance, shared by the processor and
// the controller: where the files lie, the hardware-controller description
// (optional: a missing or malformed one is logged and the instance runs without
// hardware controllers) and the MIDI configuration files. Nothing here throws.
#include "Midi/MidiConfigManager.h"
#include "Midi/OutputMidiManager.h"

#include <memory>
#include <string>
#include <vector>

namespace Norvane::WrapperLib {

// "<resources>/controllers/controllers.prefmidi.xml", else
// "<resources>/controllers/controllers-common.prefmidi.xml"; "" when neither exists.
std::string FindControllerDescriptionPath(const std::string& resourcesFolder);
// "<resources>/plugin.prefmidi.xml": the factory configurations.
std::string FactoryMidiConfigPath(const std::string& resourcesFolder);
// "tmp/plugin.prefmidi.xml" in the product's folder under the per-user data
// folder: the user's configurations, read after the factory ones.
std::string UserMidiConfigPath();

struct HardwareControllerInfo {
    std::string mDescriptionPath;              // empty: no usable description
    std::vector<std::string> mControllerNames; // the "MIDI Controller" value list
    std::string mConnectedController;          // first described controller present on the system
};

// The processor's look at the description: controller names and the connected
// controller, through a temporary manager without parameter owner.
HardwareControllerInfo ProbeHardwareControllers(const std::string& descriptionPath,
                                                const JuceNorvaneLib::ParamNameResolver& resolver,
                                                std::shared_ptr<IMidiOutputPorts> ports = nullptr);

// The controller's start of its MIDI output: loads the description into the
// manager and starts listening. mConnectedController falls back to the
// default controller when none is connected.
HardwareControllerInfo StartHardwareControllers(OutputMidiManager& output, const std::string& descriptionPath,
                                                const JuceNorvaneLib::ParamNameResolver& resolver);

// Reads the description's configurations into the controller list and selects
// the configuration of the connected controller; a failure leaves the list empty.
void LoadControllerMidiConfigs(JuceNorvaneLib::MidiConfigManager& model, const HardwareControllerInfo& hardware,
                               const JuceNorvaneLib::ParamNameResolver& resolver);

// Reads the factory file and the user's file into the user list (each when it
// exists), then LoadControllerMidiConfigs.
void LoadStartupMidiConfigs(JuceNorvaneLib::MidiConfigManager& model, const std::string& resourcesFolder,
                            const HardwareControllerInfo& hardware, const JuceNorvaneLib::ParamNameResolver& resolver);

} // namespace Norvane::WrapperLib
