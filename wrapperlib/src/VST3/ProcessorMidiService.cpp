/*
 * Wraps a single assignment model: file loading, controller choice and MIDI learn all change the
 * same mModel that GetTable hands out.
 */
#include "VST3/ProcessorMidiService.h"

#include "CLog.h"
#include "Midi/HardwareControllerSetup.h"

namespace Norvane::WrapperLib {

bool ProcessorMidiService::LoadFromFile(const std::string& path)
{
    return mModel.LoadMIDIConfigs(path);
}

void ProcessorMidiService::SetCurrentController(const std::string& name)
{
    mModel.SetCurrentControllerMIDIConfig(name);
}

void ProcessorMidiService::ApplyMidiLearn(const MidiLearnRecord& record)
{
    // The record crosses as raw bytes, so both structs must keep the same size.
    static_assert(sizeof(MidiLearnRecord) == sizeof(JuceNorvaneLib::MidiAssignmentChange));
    mModel.ApplyMidiAssignmentChange(&record, sizeof(record));
}

bool ProcessorMidiService::IsHardwareListKnown()
{
    return JuceMidiOutputPorts::IsSystemListKnown();
}

std::string ProcessorMidiService::LoadControllerConfiguration(const std::string& path,
                                                              const SlotParamResolver& resolver)
{
    const JuceNorvaneLib::ParamNameResolver byName = [resolver](const std::string& name) {
        // An unknown name's -1 becomes 0xFFFFFFFF in the unsigned id.
        return static_cast<uint32_t>(resolver(name));
    };
    // The probe must come first: its result tells the load what to read and names the connected
    // controller.
    const HardwareControllerInfo info = ProbeHardwareControllers(path, byName);
    LoadControllerMidiConfigs(mModel, info, byName);
    return info.mConnectedController;
}

} // namespace Norvane::WrapperLib
