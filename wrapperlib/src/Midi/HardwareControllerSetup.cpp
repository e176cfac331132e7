/*
 * Locates the controller description and configuration files and turns the description into a
 * HardwareControllerInfo, whose path is set only when loading succeeded. ProbeHardwareControllers
 * works on a temporary manager, while StartHardwareControllers uses the caller's and leaves it
 * listening. The info then goes to LoadControllerMidiConfigs, which takes an empty path to mean
 * there is nothing to read.
 */
#include "Midi/HardwareControllerSetup.h"

#include "CLog.h"
#include "PathTools.h"
#include "Resources.h"

#include <algorithm>

namespace Norvane::WrapperLib {

namespace {

constexpr const char* kMidiCategory = "midi";

std::string Folder(const std::string& resourcesFolder)
{
    // The callers append names that begin with "/", so a separator kept here would be doubled.
    return RemoveTrailingSeparators(resourcesFolder);
}

void LogIgnoredDescription(const std::string& path, const char* what)
{
    NV_LOG_LOC(kMidiCategory, kLogError, "Hardware controller description ", path,
               " ignored, running without hardware controllers: ", what);
}

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

std::string FindControllerDescriptionPath(const std::string& resourcesFolder)
{
    // With an empty folder the names below would become absolute paths at the file system root.
    if (resourcesFolder.empty())
        return std::string();
    for (const char* name : {"/controllers/controllers.prefmidi.xml", "/controllers/controllers-common.prefmidi.xml"}) {
        const std::string path = Folder(resourcesFolder) + name;
        if (CanOpenForReading(path))
            return path;
    }
    return std::string();
}

std::string FactoryMidiConfigPath(const std::string& resourcesFolder)
{
    // Checks neither that the folder is given nor that the file exists; LoadStartupMidiConfigs
    // does both before reading.
    return Folder(resourcesFolder) + "/plugin.prefmidi.xml";
}

std::string UserMidiConfigPath()
{
    return Resources::GetInstance().FindUserFile(UserData::kMidiConfigurations);
}

HardwareControllerInfo ProbeHardwareControllers(const std::string& descriptionPath,
                                                const JuceNorvaneLib::ParamNameResolver& resolver,
                                                std::shared_ptr<IMidiOutputPorts> ports)
{
    HardwareControllerInfo info;
    if (descriptionPath.empty())
        return info;
    try {
        info.mControllerNames = OutputMidiManager::ParseControllerNames(descriptionPath);
        OutputMidiManager probe(nullptr, std::move(ports));
        probe.LoadMIDIControllers(descriptionPath, resolver);
        info.mConnectedController = probe.FindConnectedController();
        // Set last, so that a path in the info means every step before it succeeded.
        info.mDescriptionPath = descriptionPath;
    } catch (const std::exception& e) {
        LogIgnoredDescription(descriptionPath, e.what());
        // The names may already be filled when a later step throws. Starting afresh drops them, so
        // the caller gets a complete result or an empty one.
        info = HardwareControllerInfo();
    }
    return info;
}

HardwareControllerInfo StartHardwareControllers(OutputMidiManager& output, const std::string& descriptionPath,
                                                const JuceNorvaneLib::ParamNameResolver& resolver)
{
    HardwareControllerInfo info;
    if (descriptionPath.empty())
        return info;
    try {
        info.mControllerNames = OutputMidiManager::ParseControllerNames(descriptionPath);
        // The description is loaded before listening starts, so the manager already knows its
        // controllers by then.
        output.LoadMIDIControllers(descriptionPath, resolver);
        output.StartListening();
        info.mConnectedController = output.FindConnectedController();
        // With no controller connected, the info names the manager's current one, where the probe
        // would leave the name empty. The field alone therefore does not prove that a device is
        // present.
        if (info.mConnectedController.empty())
            info.mConnectedController = output.GetCurrentControllerName();
        info.mDescriptionPath = descriptionPath;
    } catch (const std::exception& e) {
        LogIgnoredDescription(descriptionPath, e.what());
        // The manager belongs to the caller and outlives this failure, possibly half loaded. It is
        // stopped and emptied so that no part of the rejected description stays in use.
        output.StopListening();
        output.Clear();
        info = HardwareControllerInfo();
    }
    return info;
}

void LoadStartupMidiConfigs(JuceNorvaneLib::MidiConfigManager& model, const std::string& resourcesFolder,
                            const HardwareControllerInfo& hardware, const JuceNorvaneLib::ParamNameResolver& resolver)
{
    // An empty folder would make the factory path point at the root, so it becomes an empty path
    // that the loop skips.
    const std::string factory = resourcesFolder.empty() ? std::string() : FactoryMidiConfigPath(resourcesFolder);
    for (const std::string& path : {factory, UserMidiConfigPath()}) {
        if (!path.empty() && CanOpenForReading(path))
            model.LoadMIDIConfigs(path);
    }
    LoadControllerMidiConfigs(model, hardware, resolver);
}

void LoadControllerMidiConfigs(JuceNorvaneLib::MidiConfigManager& model, const HardwareControllerInfo& hardware,
                               const JuceNorvaneLib::ParamNameResolver& resolver)
{
    if (hardware.mDescriptionPath.empty())
        return;
    try {
        model.LoadControllerMIDIConfigs(hardware.mDescriptionPath, resolver);
    } catch (const std::exception& e) {
        NV_LOG_LOC(kMidiCategory, kLogError, "MIDI configurations of the hardware controller description ",
                   hardware.mDescriptionPath, " : configurations ignored: ", e.what());
        // A failure part-way may have left some configurations behind, so the list is emptied.
        // Returning here also skips the selection, which would have nothing to choose from.
        model.ClearControllerMIDIConfigs();
        return;
    }
    // The name may be the manager's fallback or empty, so it is selected only if the description
    // lists it. Otherwise no selection is made here.
    if (!hardware.mConnectedController.empty() && Contains(hardware.mControllerNames, hardware.mConnectedController))
        model.SetCurrentControllerMIDIConfig(hardware.mConnectedController);
}

} // namespace Norvane::WrapperLib
