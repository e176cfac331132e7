#pragma once
// The controller's copy of the MIDI assignment model, as the edit controller
// reaches it (IMidiAssignmentTable) and as the user interface reaches it
// (IMidiAssignmentManager). Every change of an assignment is handed to the
// publish hook as the record that the processor's copy applies. Switching,
// deleting or loading configurations hands it one record for each position
// whose assignment the switch changed, so the processor's current
// configuration keeps driving what the controller's does.
#include "Midi/IMidiAssignmentManager.h"
#include "VST3/ControllerServices.h"

#include <functional>
#include <string>

namespace Norvane::WrapperLib {

class ControllerMidiAssignments : public JuceNorvaneLib::IMidiAssignmentManager, public IMidiAssignmentTable {
  public:
    struct Hooks {
        // Value of "MIDI Assign" above 0.
        std::function<bool()> mIsAssignModeOn;
        std::function<std::string(int)> mParamName;
        // Sends the change as the value of "ParamIdMidiAssignmentChanged"; the flag asks
        // the host to query the MIDI mapping again.
        std::function<void(const JuceNorvaneLib::MidiAssignmentChange&, bool restartMidiMapping)> mPublish;
    };

    explicit ControllerMidiAssignments(Hooks hooks = Hooks());
    void SetHooks(Hooks hooks) { mHooks = std::move(hooks); }

    bool IsAftertouch(int controller) override { return controller == 128; }
    bool IsPitchBend(int controller) override { return controller == 129; }
    bool CheckMIDIAssignmentConfig(int channels, int controllers) override;
    bool IsMIDIAssignModeOn() override;
    uint32_t GetMIDIAssignParamId() override { return JuceNorvaneLib::kMidiAssignParamId; }
    uint32_t GetMIDIAssignmentChangedParamId() override { return JuceNorvaneLib::kMidiAssignmentChangedParamId; }
    std::string GetParamName(int paramId) override;

    bool SetMIDICCAssigned(int paramId, int controller, int channel) override;
    void SetMIDICCRelative(bool relative, int controller, int channel) override;
    void SetMIDICCRange(float min, float max, int controller, int channel) override;

    void SetCurrentMIDIConfig(const std::string& name) override;
    void DeleteMIDIConfig(const std::string& name) override;
    bool LoadMIDIConfigs(const std::string& path, bool controllerConfigs,
                         const JuceNorvaneLib::ParamNameResolver& resolver) override;

    // IMidiAssignmentTable. "defaultConfiguration" is the current controller configuration.
    MidiAssignmentEntry GetEntry(bool defaultConfiguration, uint32_t channel, uint32_t number) const override;
    bool FindFirstAssignment(int32_t param, int32_t& outChannel, int32_t& outNumber) const override;
    bool ApplyControllerValue(int32_t number, int32_t channel, int32_t mode, float v, float& inOutValue) override;
    bool LoadMIDIConfigs(const std::string& path) override;
    bool SaveMIDIConfigs(const std::string& path) override;
    using JuceNorvaneLib::IMidiAssignmentManager::LoadMIDIConfigs;
    using JuceNorvaneLib::IMidiAssignmentManager::SaveMIDIConfigs;

  private:
    // Runs the edit; the outermost one then publishes the positions of the
    // current user configuration whose assignment it changed.
    template <class Edit> auto PublishingDifferences(Edit&& edit);
    void PublishDifferences(const JuceNorvaneLib::MidiAssignmentConfig& before);
    void Publish(int paramId, int controller, int channel, bool restart);
    // The record of an entry: its bounds in 0..1 and relative flag (the neutral record for -1).
    JuceNorvaneLib::MidiAssignmentChange MakeChange(int paramId, int controller, int channel) const;

    Hooks mHooks;
    int mEditDepth = 0;
};

} // namespace Norvane::WrapperLib
