#pragma once
// The edit controller's MIDI output to hardware controllers (IHardwareOutput):
// the output manager, fed from the hardware-controller description, and the
// controller configurations of that description in the controller's copy of
// the assignment model. Nothing here throws: a malformed description is logged
// and the controller runs without hardware controllers.
#include "Midi/HardwareControllerSetup.h"
#include "Midi/OutputMidiManager.h"
#include "VST3/ControllerServices.h"

#include <memory>

namespace Norvane::WrapperLib {

class ControllerHardwareOutput : public IHardwareOutput {
  public:
    // model may be null (no controller configurations are then read).
    ControllerHardwareOutput(IParamManager* params, JuceNorvaneLib::ParamNameResolver resolver,
                             JuceNorvaneLib::MidiConfigManager* model,
                             std::shared_ptr<IMidiOutputPorts> ports = nullptr);

    std::vector<std::string> ParseControllerNames(const std::string& path) override;
    // The connected controller, else the description's default one; empty without a usable description.
    std::string Start(const std::string& descriptionPath) override;
    bool IsSystemKnown() override { return mOutput.ArePortsKnown(); }
    void Stop() override;
    std::string GetConfiguredControllerName() const override;
    // Texts reach the display through the "lcd" actions of the description, by
    // the hardware display output (OutputHWDisplay); nothing is sent from here.
    bool ShowsParameterValues() const override;
    std::string GetCurrentInputName() const override { return mOutput.GetCurrentInputName(); }
    bool SelectControllerForInput(const std::string& inputName) override;
    std::string GetCurrentControllerName() const override { return mOutput.GetCurrentControllerName(); }
    std::string SelectControllerByName(const std::string& name) override;
    void SendCurrentValues() override { mOutput.SendCurrentValues(); }

    OutputMidiManager& GetOutput() { return mOutput; }
    const HardwareControllerInfo& GetInfo() const { return mInfo; }

  private:
    JuceNorvaneLib::ParamNameResolver mResolver;
    JuceNorvaneLib::MidiConfigManager* mModel = nullptr;
    OutputMidiManager mOutput;
    HardwareControllerInfo mInfo;
};

} // namespace Norvane::WrapperLib
