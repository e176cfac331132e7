#pragma once
// The narrow interfaces through which the edit controller reaches the parts of
// the plug-in that are built elsewhere: the preset manager and the preset
// database front end, the macro mapping, the MIDI assignment table, MIDI output
// to hardware controllers, the hardware display and the samples manager of a slot. The controller
// works without any of them: each step that needs a missing one is skipped.
#include "Params/ParamValue.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Norvane::WrapperLib {

// The preset database front end (the preset browser controller).
class IPresetBrowserFrontEnd {
  public:
    virtual ~IPresetBrowserFrontEnd() = default;
    // Selects the preset of that program number in the current playlist.
    virtual bool SelectPresetViaCC(int32_t program) = 0;
    // Selects the playlist of that bank number.
    virtual bool SelectPlaylistViaCC(uint32_t bank) = 0;
    // The database is being brought up to date: its playlists may not be in yet.
    virtual bool IsUpdatingDatabase() const { return false; }
    // The preset name at each position of the playlist program changes select
    // from (empty: no preset there); empty without playlists.
    virtual std::vector<std::string> GetProgramPresetNames() { return {}; }
    // Called on the message thread whenever those names may have changed.
    virtual void SetProgramsWatcher(std::function<void()> watcher) {}
    // What the macro mapping and the hardware display ask; the answers given
    // here are those of a browser without multi presets.
    // The part shown in the multi view: 1, 2, anything else for both.
    virtual int32_t GetSelectedPart() const { return 0; }
    virtual bool HasBoundPresetManager() const { return false; }
    // Selects a part (0 both, 1, 2) for the hardware controller; on success
    // gives the text to show on its display.
    virtual bool SelectPartFromHardware(int32_t part, std::string& outText) { return false; }
    // The user browses categories from the hardware controller.
    virtual bool IsBrowsingCategory() const { return false; }
    virtual int32_t GetCurrentSlotIndex() const { return 0; }
    // Text of the preset of a slot (0 the main preset); "Browse to load" when there is none.
    virtual std::string GetSlotDisplayName(int32_t slot) const { return "Browse to load"; }
};

// Told by the preset manager after every preset change.
class IPresetListener {
  public:
    virtual ~IPresetListener() = default;
    virtual void OnPresetChanged() = 0;
};

// Texts on the display of the active hardware controller.
class IHardwareDisplay {
  public:
    virtual ~IHardwareDisplay() = default;
    virtual void SendText(const std::string& text) = 0;
    // Shows a parameter's name and value (normalised) shortly afterwards.
    virtual void SendParamText(int32_t id, double value) = 0;
    // Drops the texts still waiting to be shown.
    virtual void Stop() = 0;
};

// What the controller needs of its preset manager.
class IControllerPresetManager {
  public:
    virtual ~IControllerPresetManager() = default;
    // An engine preload is in progress (engines requested, not all loaded yet).
    virtual bool IsPreloading() const = 0;
    virtual bool IsPresetLoading() const = 0;
    // A preset load was asked and has not ended: waiting for its engines,
    // or its values being applied.
    virtual bool IsLoadInFlight() const { return IsPreloading() || IsPresetLoading(); }
    // The file of the preset whose load is in flight, and of the last one
    // loaded whole; empty when not known.
    virtual std::string GetPresetPathInFlight() const { return {}; }
    virtual std::string GetLoadedPresetPath() const { return {}; }
    // A preset is being applied parameter by parameter.
    virtual bool IsApplying() const = 0;
    // A restored state (or the initial preset) is being applied, its loading
    // flags raised and lowered: none of it is an edit of the user's.
    virtual bool IsApplyingState() const { return false; }
    // Loads started so far (preloads of engines and preset applications),
    // restored states among them.
    virtual uint64_t GetLoadsStarted() const { return 0; }
    // The current preset was changed by the user on that slot and child.
    virtual void NotifyChildSelected(uint32_t slot, int32_t child) = 0;
    virtual void RemoveSlotFromCurrentPreset(uint32_t slot) = 0;
    // Sets the internal parameter "EngineLoading" back to 0.
    virtual void ResetEngineLoading() = 0;
    // Applies the pending preset (the change of kind 2 of the central setter).
    virtual void ApplyPendingPreset(float value) = 0;
    virtual std::string GetPresetsFolder() const = 0;
    // Opens the preset database; the manager owns the front end it makes.
    virtual void CreatePresetBrowserController(const std::string& databasePath,
                                               const std::vector<std::string>& instrumentNames, bool hostIsProduct) = 0;
    virtual IPresetBrowserFrontEnd* GetPresetBrowserController() = 0;
    virtual int32_t GetCurrentMappingPage() const = 0;
    // What the macro mapping asks; the answers given here are those of a
    // manager of single presets that tells nobody of its changes.
    virtual void AddPresetListener(IPresetListener* listener) {}
    virtual void RemovePresetListener(IPresetListener* listener) {}
    // 1 once the edited preset is a multi preset (two parts), else 0.
    virtual uint32_t GetMultiFlag() const { return 0; }
    // The display of the controller that owns the preset manager; null when none.
    virtual IHardwareDisplay* GetHardwareDisplay() { return nullptr; }
    // The current preset's instrument (1: the host product; 0 when there is
    // none) and its mode (0: single); the host MIDI mapping asks them.
    virtual int32_t GetCurrentPresetInstrumentId() const { return 0; }
    virtual int32_t GetCurrentPresetMode() const { return 0; }
    // The controller is about to build (or show again) its interface.
    virtual void OnViewOpening() {}
    // The controller has just made the live view of its built interface.
    virtual void OnViewOpened() {}
};

// What the controller needs of the macro mapping.
class IMacroMapping {
  public:
    virtual ~IMacroMapping() = default;
    virtual void Init(IControllerPresetManager* presetManager) = 0;
    // Slot 0's mapping, once at start-up.
    virtual void LoadMainMapping(int32_t page) = 0;
    // The slot's parameter objects are about to be replaced.
    virtual void ReloadSlot(uint32_t slot) = 0;
    virtual void LoadSlotMapping(uint32_t slot, int32_t productId) = 0;
    // At terminate: forgets every slot and stops listening.
    virtual void ReloadAllSlots() = 0;
    // A mappable parameter changed: its destinations follow.
    virtual void PropagateChange(uint32_t id, const ParamValue& value, int32_t origin) = 0;
    // The mappables that drive a destination (empty when none).
    virtual std::vector<uint32_t> GetAllMappablesAndAmountsForMapped(uint32_t id) = 0;
    // The destinations that a mappable drives (empty when none).
    virtual std::vector<uint32_t> GetAllTargetsOfMappable(uint32_t id) = 0;
    // The destination of a single mapping (a mappable with one mapping).
    virtual bool GetSingleMappingTarget(uint32_t id, uint32_t& outTarget) = 0;
    // The name shown for a parameter: a single mapping shows its final destination.
    virtual std::string GetMappingLabel(uint32_t id, bool withPrefix) = 0;
    // One of the two-part modes is on: linked changes follow the two-part rules.
    virtual bool IsTwoPartModeOn() const = 0;
    virtual void PropagateTwoPart(uint32_t id, const ParamValue& value, int32_t origin) = 0;
};

struct MidiAssignmentEntry {
    bool mAssigned = false;
    int32_t mParam = -1;
    int32_t mRelative = 0;
    uint8_t mMin = 0;
    uint8_t mMax = 127;
    int32_t mTakeOverMode = 0;
};

// What the controller needs of the MIDI assignment table (16 channels x 130 controllers).
class IMidiAssignmentTable {
  public:
    virtual ~IMidiAssignmentTable() = default;
    // The entry of the current configuration, or of the default one.
    virtual MidiAssignmentEntry GetEntry(bool defaultConfiguration, uint32_t channel, uint32_t number) const = 0;
    // The current configuration's assignment, else the default one's.
    MidiAssignmentEntry ResolveEntry(uint32_t channel, uint32_t number) const
    {
        MidiAssignmentEntry entry = GetEntry(false, channel, number);
        if (!entry.mAssigned || entry.mParam == -1)
            entry = GetEntry(true, channel, number);
        return entry;
    }
    // The first (channel, number) that assigns a controller to the parameter.
    virtual bool FindFirstAssignment(int32_t param, int32_t& outChannel, int32_t& outNumber) const = 0;
    // The take-over decision: whether v may be applied, and the value to apply.
    virtual bool ApplyControllerValue(int32_t number, int32_t channel, int32_t mode, float v, float& inOutValue) = 0;
    virtual bool LoadMIDIConfigs(const std::string& path) = 0;
    virtual bool SaveMIDIConfigs(const std::string& path) = 0;
};

// MIDI output to hardware controllers.
class IHardwareOutput {
  public:
    virtual ~IHardwareOutput() = default;
    virtual std::vector<std::string> ParseControllerNames(const std::string& path) = 0;
    // Loads the description, starts, opens the device; gives its name.
    virtual std::string Start(const std::string& descriptionPath) = 0;
    // False while the system's MIDI outputs are still being looked up: Start
    // waits for them (the controller starts the output once they are known).
    virtual bool IsSystemKnown() { return true; }
    virtual void Stop() = 0;
    virtual std::string GetConfiguredControllerName() const = 0;
    // The active controller shows the values of the parameters moved from it
    // (on the hardware display, IHardwareDisplay::SendParamText).
    virtual bool ShowsParameterValues() const = 0;
    // The hardware-controller definitions, for the standalone host and the
    // "MIDI Controller" parameter; an output without definitions answers empty.
    // The MIDI input of the current definition: its selected input, else its first.
    virtual std::string GetCurrentInputName() const { return std::string(); }
    // Selects the definition that lists the input; false when none does or when
    // it is already the current one with that input selected.
    virtual bool SelectControllerForInput(const std::string& inputName) { return false; }
    virtual std::string GetCurrentControllerName() const { return std::string(); }
    // Selects the definition of that name (the default one when none has it)
    // and gives its MIDI input name.
    virtual std::string SelectControllerByName(const std::string& name) { return std::string(); }
    // Sends the current value of every output of the current definition.
    virtual void SendCurrentValues() {}
};

struct SamplesInfo {
    std::vector<int32_t> mSampleParams;
    std::vector<int32_t> mPathParams;
    std::vector<int32_t> mIndexParams;
    std::string mText;
};

// The samples manager of a slot.
class ISlotSamplesManager {
  public:
    virtual ~ISlotSamplesManager() = default;
    virtual std::vector<uint32_t> GetSampleParamIds() const = 0;
    // A new sample for a parameter, described by the parameter's current data.
    virtual void SetSampleFromData(uint32_t id, const void* data, int32_t size, bool notify) = 0;
    virtual void GetInfo(SamplesInfo& out) const = 0;
};

} // namespace Norvane::WrapperLib
