/*
 * Runs the hardware-controller output as a thin layer over one output manager. Start loads the
 * description, begins listening and keeps the resulting info; it also feeds the description's
 * configurations to the assignment model when there is one. Selection by name later falls back on
 * that info, so the start-up choice is known to it only once Start has run.
 */
#include "Midi/ControllerHardwareOutput.h"

#include "CLog.h"

#include <algorithm>

namespace Norvane::WrapperLib {

ControllerHardwareOutput::ControllerHardwareOutput(IParamManager* params, JuceNorvaneLib::ParamNameResolver resolver,
                                                   JuceNorvaneLib::MidiConfigManager* model,
                                                   std::shared_ptr<IMidiOutputPorts> ports)
    : mResolver(std::move(resolver)), mModel(model), mOutput(params, std::move(ports))
{
}

std::vector<std::string> ControllerHardwareOutput::ParseControllerNames(const std::string& path)
{
    // An exception from the parser ends here, and the caller gets an empty list.
    try {
        return OutputMidiManager::ParseControllerNames(path);
    } catch (const std::exception& e) {
        NV_LOG_LOC("midi", kLogError, "Hardware controller description ", path,
                   " ignored, running without hardware controllers: ", e.what());
    }
    return {};
}

std::string ControllerHardwareOutput::Start(const std::string& descriptionPath)
{
    // The info must be complete before the model is loaded, since its path, names and connected
    // controller decide what is read and selected. After a failed start its path is empty and the
    // model is left as it was.
    mInfo = StartHardwareControllers(mOutput, descriptionPath, mResolver);
    if (mModel != nullptr)
        LoadControllerMidiConfigs(*mModel, mInfo, mResolver);
    return mInfo.mConnectedController;
}

void ControllerHardwareOutput::Stop()
{
    mOutput.StopListening();
}

std::string ControllerHardwareOutput::GetConfiguredControllerName() const
{
    return mOutput.GetCurrentControllerName();
}

bool ControllerHardwareOutput::ShowsParameterValues() const
{
    return (mOutput.GetActiveRecord().mFlags & MidiControllerRecord::kFlagDisplayValues) != 0;
}

bool ControllerHardwareOutput::SelectControllerForInput(const std::string& inputName)
{
    return mOutput.SelectByInputName(inputName);
}

std::string ControllerHardwareOutput::SelectControllerByName(const std::string& name)
{
    const auto& controllers = mOutput.GetControllers();
    const bool known = std::any_of(controllers.begin(), controllers.end(),
                                   [&](const MidiControllerRecord& record) { return record.mName == name; });
    // The default definition: the one chosen at start-up, else the first described.
    std::string chosen = name;
    // With A and B described and B chosen at start-up, an unknown name selects B. Without a
    // start-up choice it selects A, and with nothing described the empty name is passed on.
    if (!known)
        chosen = !mInfo.mConnectedController.empty() ? mInfo.mConnectedController
                 : controllers.empty()               ? std::string()
                                                     : controllers.front().mName;
    mOutput.SelectControllerByName(chosen);
    // The result is the input name of the controller that is now current, which need not belong to
    // the name asked for.
    return mOutput.GetCurrentInputName();
}

} // namespace Norvane::WrapperLib
