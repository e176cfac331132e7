#pragma once
// The MIDI assignment model: named configurations of the 16 x 130 controller
// positions (the user's list and the list that comes with the hardware
// controller description), the current configuration of each list, and the
// takeover state of every position.
//
// The lists are edited on one thread (the message thread). The takeover states
// belong to the thread that applies controller values (ApplyMidiControllerValue);
// the editing thread only requests their reset, which the applying thread
// carries out before it next reads the state of that position.
#include "Midi/MidiAssignmentTypes.h"

#include <array>
#include <atomic>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class MidiConfigManager {
  public:
    using ConfigList = std::vector<MidiAssignmentConfig>;
    static constexpr float kOneOver127 = 0.007874016f;

    MidiConfigManager();
    virtual ~MidiConfigManager();
    MidiConfigManager(const MidiConfigManager&) = delete;
    MidiConfigManager& operator=(const MidiConfigManager&) = delete;

    virtual void DeleteMIDIConfig(const std::string& name);
    virtual MidiAssignmentConfig* StoreMIDIConfig(const std::string& name, const MidiAssignmentConfig& record,
                                                  ConfigList& list);
    virtual MidiAssignmentConfig* StoreMIDIConfig(const std::string& name, const MidiAssignmentConfig& record);
    virtual bool HasMIDIConfig(const std::string& name, const ConfigList& list) const;
    virtual bool HasMIDIConfig(const std::string& name) const;
    virtual const MidiAssignmentConfig& GetMIDIConfig(const std::string& name, const ConfigList& list) const;
    virtual const MidiAssignmentConfig& GetMIDIConfig(const std::string& name) const;
    virtual std::vector<std::string> GetMIDIConfigNames() const;
    virtual int GetMIDIConfigCount() const;
    virtual const MidiAssignmentConfig& GetCurrentMIDIConfig() const;
    virtual std::string GetCurrentMIDIConfigName() const;
    virtual void SetCurrentMIDIConfig(const std::string& name);
    // Writes every user configuration when name is empty, else only the one of that name.
    virtual bool SaveMIDIConfigs(const std::string& path, const std::string& name);
    virtual bool LoadMIDIConfigs(const std::string& path, bool controllerConfigs, const ParamNameResolver& resolver);
    virtual bool LoadMIDIConfigs(const std::string& path);
    virtual std::string GetCurrentControllerMIDIConfigName() const;
    virtual void SetCurrentControllerMIDIConfig(const std::string& name);
    // Throws CException "Failed to load controller MIDI Config on file " + path on failure.
    virtual bool LoadControllerMIDIConfigs(const std::string& path, const ParamNameResolver& resolver);
    virtual const MidiAssignmentConfig& GetCurrentControllerMIDIConfig() const;
    virtual bool HasControllerMIDIConfig(const std::string& name) const;
    virtual void SetMIDICCRelative(bool relative, int controller, int channel);
    virtual void SetMIDICCRange(float min, float max, int controller, int channel);
    virtual bool SetMIDICCAssigned(int paramId, int controller, int channel);
    virtual int FindMIDIConfigIndex(const std::string& name, const ConfigList& list) const;

    // First position (channel-major) of the current user configuration that drives
    // the parameter; -1 and -1 when none.
    void GetMIDICCAssigned(int paramId, int& controller, int& channel) const;
    // channel x 130 + controller; -1 (after the failed check) outside the table.
    int GetControllerIndex(int controller, int channel) const;
    void ResetTakeoverState(int controller, int channel);
    // The takeover decision. value holds the parameter's current value on entry
    // and the value to apply on return; false leaves it as it came. Constant
    // time, no lock, no allocation; a position outside the table gives false.
    bool ApplyMidiControllerValue(int controller, int channel, int takeover, float incoming, float& value);
    // The value that a controller value v (0..1) gives the assignment's target,
    // whose current value is currentValue: range, relative and takeover rules.
    // False when the controller has not taken the parameter over.
    bool MapControllerValue(const MidiCCAssignment& assignment, int controller, int channel, float v,
                            float currentValue, float& outValue);

    // Removes every controller configuration (a description that failed to load).
    void ClearControllerMIDIConfigs();

    const ConfigList& GetUserConfigs() const { return mConfigs; }
    const ConfigList& GetControllerConfigs() const { return mControllerConfigs; }
    int32_t GetGlobalTakeover() const { return mGlobalTakeover; }
    // The table-wide mode (none, hook or scale); other values are ignored.
    void SetGlobalTakeover(int32_t mode)
    {
        if (mode >= kTakeoverNone && mode <= kTakeoverScale)
            mGlobalTakeover = mode;
    }
    // The state as the applying thread will next see it (for inspection).
    TakeoverState GetTakeoverState(int controller, int channel) const;

  protected:
    // Called after a list or a current name changed.
    virtual void OnConfigsChanged() {}

    ConfigList& UserList() { return mConfigs; }
    ConfigList& ControllerList() { return mControllerConfigs; }

  private:
    void RequestResetAllTakeoverStates();
    // Applying thread: carries out pending reset requests for one position.
    TakeoverState& TakeStateForUse(int index);
    bool StoreLoadedConfig(const MidiAssignmentConfig& record, bool controllerConfigs);

    MidiAssignmentConfig mEmptyRecord;
    std::string mCurrentName;
    ConfigList mConfigs;
    std::string mCurrentControllerName;
    ConfigList mControllerConfigs;
    int32_t mGlobalTakeover = kTakeoverNone;

    std::array<TakeoverState, MidiAssignmentConfig::kNbAssignableControllers> mTakeoverStates;
    std::array<std::atomic<uint8_t>, MidiAssignmentConfig::kNbAssignableControllers> mResetRequested;
    std::atomic<uint32_t> mResetAllRequests{0};
    uint32_t mResetAllDone = 0;
};

} // namespace Norvane::JuceNorvaneLib
