#pragma once
// The fake parameter layer of the interface's tests: an in-memory parameter
// table with the controller's central setter, GUI-side parameter controllers
// over it that keep the controller's value contract, a MIDI-learn driver, and
// doubles of the MIDI assignment table and of the controller's preset manager.
//
// The value contract, as the plug-in's controller keeps it: every write of a
// controller reaches the central setter (SetValue here) whatever its notify
// flag, under the controller's own registration number as origin; the setter
// tells every listener of the parameter synchronously, and each controller
// ignores the changes that carry its own number. The notify flag adds only the
// synchronous UpdateViewFromModel of the view that owns the controller.
// Origin 6 is a preview: listeners are told, nothing is stored.
//
// No test framework here: benchmarks use the layer too. Message thread only.
#include "DeclarativeUI/IParameterController.h"
#include "DeclarativeUI/IViewControlled.h"
#include "Midi/IMidiAssignmentManager.h"
#include "Params/IParamManager.h"
#include "Preset/IPresetManager.h"
#include "VST3/ControllerServices.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Norvane::Test {

namespace UI = Norvane::JuceNorvaneLib::DeclarativeUI;

inline constexpr int32_t kSlotIdStride = 60000;
inline constexpr uint32_t kInternalIdBit = 0x80000000u;

// The global id of a slot's parameter: slot x 60000 + its index, internal
// parameters with bit 31 on their index.
constexpr int32_t GlobalParamId(int32_t slot, int32_t index, bool internal = false)
{
    return static_cast<int32_t>(
        static_cast<uint32_t>(slot * kSlotIdStride) +
        (internal ? (static_cast<uint32_t>(index) | kInternalIdBit) : static_cast<uint32_t>(index)));
}

// The internal parameters of MIDI learn and of the mapping modes.
inline constexpr int32_t kMidiAssignParam = static_cast<int32_t>(0x80000001u);
inline constexpr int32_t kSelectedForLearnParam = static_cast<int32_t>(0x80000002u);
inline constexpr int32_t kAssignmentChangedParam = static_cast<int32_t>(0x80000004u);
inline constexpr int32_t kMapAssignModeParam = static_cast<int32_t>(0x8000000Du);
inline constexpr int32_t kMacroAssignIndexParam = static_cast<int32_t>(0x80000010u);
inline constexpr int32_t kMapAssignTargetParam = static_cast<int32_t>(0x80000011u);
// Size of the assignment record sent on kAssignmentChangedParam.
inline constexpr size_t kAssignmentRecordSize = 24;

// One parameter of the table.
struct FakeParameter {
    std::string mName = {};
    float mValue = 0.0f;
    double mDefault = 0.0;
    // Discrete when not empty.
    std::vector<std::string> mItemNames = {};
    // "s-ms" reads as a time: seconds from 1 up, milliseconds below.
    std::string mUnit = {};
    // False for a parameter kept in the preferences file.
    bool mPresetParam = true;
    bool mMidiAssignable = false;
    bool mMappable = false;
    bool mAutomatable = true;
    // A data parameter: its value is mData.
    bool mIsData = false;
    std::vector<uint8_t> mData = {};
    int32_t mProcessorParamId = -1;
    // The descriptor's "resetable" flag.
    bool mResetable = true;
    // The knob curve the controller hands out.
    MappingTools::Mapping mMapping = {};
};

// What a controller did, in order.
struct FakeEdit {
    enum Kind { kSetValue, kSetData, kBeginEdit, kEndEdit, kSelectForLearn };
    Kind mKind = kSetValue;
    int32_t mParamId = -1;
    float mValue = 0.0f;
    std::vector<uint8_t> mData = {};
    // Notify flag of a write, unassign flag of a learn selection.
    bool mFlag = false;
    int32_t mOrigin = 0;

    bool operator==(const FakeEdit& other) const = default;
};

class IFakeParamListener {
  public:
    // value: the new value of a continuous or discrete parameter (the previewed
    // value for origin 6).
    virtual void OnFakeParamChanged(int32_t id, float value, int32_t origin) = 0;

  protected:
    ~IFakeParamListener() = default;
};

class FakeParameterTable {
  public:
    FakeParameterTable() = default;
    FakeParameterTable(const FakeParameterTable&) = delete;
    FakeParameterTable& operator=(const FakeParameterTable&) = delete;

    FakeParameter& AddContinuous(int32_t id, const std::string& name, float value = 0.0f, double defaultValue = 0.0,
                                 const std::string& unit = {});
    FakeParameter& AddDiscrete(int32_t id, const std::string& name, std::vector<std::string> items, float value = 0.0f);
    // A data parameter of that many zero bytes.
    FakeParameter& AddData(int32_t id, const std::string& name, size_t size);
    // Null when absent.
    FakeParameter* Find(int32_t id);
    // -1 when no parameter has the name.
    int32_t FindId(const std::string& name) const;

    // The central setter. Stores and tells every listener of the parameter.
    void SetValue(int32_t origin, int32_t id, float value);
    void SetData(int32_t origin, int32_t id, const void* data, size_t size);
    // Origin 6: tells the listeners, stores nothing.
    void Preview(int32_t id, float value);
    // Registration numbers start at 10 and step by 2; they are the origins of
    // the listener's own changes.
    int32_t Register(int32_t id, IFakeParamListener* listener, int32_t registration = 0);
    void Unregister(int32_t id, IFakeParamListener* listener);
    size_t ListenerCount(int32_t id) const;

    // The writes of every controller, in order.
    std::vector<FakeEdit> mEdits;
    std::map<int32_t, FakeParameter> mParameters;
    // Ids the generator was asked for, in order.
    std::vector<int32_t> mCreatedIds;
    // Controllers made and not yet deleted.
    int mLiveControllers = 0;

  private:
    struct Registration {
        IFakeParamListener* mListener = nullptr;
        int32_t mNumber = 0;
    };
    void Notify(int32_t id, float value, int32_t origin);

    std::map<int32_t, std::vector<Registration>> mListeners;
    int32_t mNextRegistration = WrapperLib::kFirstRegistrationNumber;
};

// The GUI-side controller of one parameter: reads the table, writes through
// its central setter, refreshes its view and keeps the view's MIDI-learn
// states in step with the learn and mapping parameters.
class FakeParameterController : public JuceNorvaneLib::IParameterController, public IFakeParamListener {
  public:
    FakeParameterController(FakeParameterTable& table, int32_t id, UI::IViewControlled* view);
    ~FakeParameterController() override;
    FakeParameterController(const FakeParameterController&) = delete;
    FakeParameterController& operator=(const FakeParameterController&) = delete;

    // Moves the registration to another parameter, keeping its number.
    void Rebind(int32_t id);
    int32_t GetRegistration() const { return mRegistration; }

    float GetValue() override;
    JuceNorvaneLib::DataBlock GetDataValue() override;
    std::string GetValueString() override;
    bool IsDefined() override { return Parameter() && !Parameter()->mName.empty(); }
    bool IsDiscrete() override { return GetItemCount() > 0; }
    int32_t GetItemCount() override;
    int32_t GetItemIndex() override;
    bool IsResetable() override { return !Parameter() || Parameter()->mResetable; }
    double GetDefaultValue() override;
    int32_t GetProcessorParamId() override;
    std::string GetName() override;
    std::string GetParamName() override { return GetName(); }
    std::string GetValueText() override;
    std::string GetUnitText() override;
    std::vector<std::string> GetItemNames() override;
    const MappingTools::Mapping& GetMapping() override
    {
        const FakeParameter* parameter = Parameter();
        return parameter ? parameter->mMapping : mMapping;
    }
    bool IsMidiAssignable() override;
    bool IsMappable() override;
    bool IsAutomatable() override;
    bool ModifiesPreset() override { return true; }
    bool IsData() override;
    bool BeginEdit() override;
    bool EndEdit() override;
    bool SelectForLearn(bool unassign) override;
    void SetValue(float value, bool notify) override;
    void SetData(JuceNorvaneLib::DataBlock data, bool notify) override;
    int32_t GetId() override { return mId; }
    bool IsPresetParam() override;

    void OnFakeParamChanged(int32_t id, float value, int32_t origin) override;

  private:
    FakeParameter* Parameter() const { return mTable.Find(mId); }
    float TableValue(int32_t id) const;
    void OnLearnParamChanged(int32_t id, float value);

    FakeParameterTable& mTable;
    int32_t mId;
    UI::IViewControlled* mView;
    int32_t mRegistration = 0;
    MappingTools::Mapping mMapping;
};

// Makes controllers over a table, for code that needs a generator and no builder.
class FakeControllerGenerator : public UI::IParameterControllerGenerator {
  public:
    explicit FakeControllerGenerator(FakeParameterTable& table) : mTable(table) {}
    JuceNorvaneLib::IParameterController* CreateParameterController(int32_t id, UI::SmartComponent*,
                                                                    UI::IViewControlled* view) override
    {
        return new FakeParameterController(mTable, id, view);
    }
    void RebindParameterController(JuceNorvaneLib::IParameterController* controller, int32_t id) override
    {
        static_cast<FakeParameterController*>(controller)->Rebind(id);
    }

  private:
    FakeParameterTable& mTable;
};

// The MIDI assignments: the user interface's manager and the controller's
// table in one object, as the plug-in's controller has them. Accepts the
// builder's check of the 16 x 130 table unless told otherwise.
class FakeMidiAssignments : public JuceNorvaneLib::IMidiAssignmentManager, public WrapperLib::IMidiAssignmentTable {
  public:
    static constexpr int kChannels = 16;
    static constexpr int kControllers = 130;

    FakeMidiAssignments();

    // -1 unassigns the position.
    void Assign(int32_t paramId, int32_t controller, int32_t channel);

    bool IsAftertouch(int controller) override { return controller == 128; }
    bool IsPitchBend(int controller) override { return controller == 129; }
    bool CheckMIDIAssignmentConfig(int channels, int controllers) override
    {
        return mAccept && channels == kChannels && controllers == kControllers;
    }
    bool IsMIDIAssignModeOn() override { return false; }
    uint32_t GetMIDIAssignParamId() override { return JuceNorvaneLib::kMidiAssignParamId; }
    uint32_t GetMIDIAssignmentChangedParamId() override { return JuceNorvaneLib::kMidiAssignmentChangedParamId; }
    std::string GetParamName(int paramId) override { return {}; }

    WrapperLib::MidiAssignmentEntry GetEntry(bool defaultConfiguration, uint32_t channel,
                                             uint32_t number) const override;
    // Channel-major: the lowest channel, then the lowest controller.
    bool FindFirstAssignment(int32_t param, int32_t& outChannel, int32_t& outNumber) const override;
    bool ApplyControllerValue(int32_t number, int32_t channel, int32_t mode, float v, float& inOutValue) override
    {
        return false;
    }
    bool LoadMIDIConfigs(const std::string& path) override { return false; }
    bool SaveMIDIConfigs(const std::string& path) override { return false; }
    using JuceNorvaneLib::IMidiAssignmentManager::LoadMIDIConfigs;
    using JuceNorvaneLib::IMidiAssignmentManager::SaveMIDIConfigs;

    bool mAccept = true;

  private:
    std::array<std::array<int32_t, kControllers>, kChannels> mAssigned;
};

// Drives MIDI learn and the mapping modes the way the controller does: by
// setting its internal parameters through the central setter (origin 2).
// Adds them to the table.
class FakeMidiLearn {
  public:
    FakeMidiLearn(FakeParameterTable& table, FakeMidiAssignments& assignments);

    void SetLearnMode(bool on);
    void Select(int32_t paramId);
    // Assigns the controller and publishes the assignment record of the parameter.
    void Assign(int32_t paramId, int32_t controller, int32_t channel);
    // Publishes a record of that size whose first word is paramId.
    void PublishRecord(int32_t paramId, size_t size = kAssignmentRecordSize);
    void SetMapMode(bool on);
    void SetMacroMode(bool on);
    void SetMapTarget(int32_t paramId);

  private:
    FakeParameterTable& mTable;
    FakeMidiAssignments& mAssignments;
};

// The preset manager as the builder holds it and as the controller sees it.
class FakePresetManager : public JuceNorvaneLib::IPresetManager, public WrapperLib::IControllerPresetManager {
  public:
    bool IsPresetLoading() const override { return mLoading; }
    bool IsPreloading() const override { return false; }
    bool IsApplying() const override { return mLoading; }
    void NotifyChildSelected(uint32_t slot, int32_t child) override {}
    void RemoveSlotFromCurrentPreset(uint32_t slot) override {}
    void ResetEngineLoading() override {}
    void ApplyPendingPreset(float value) override {}
    std::string GetPresetsFolder() const override { return {}; }
    void CreatePresetBrowserController(const std::string& databasePath, const std::vector<std::string>& instrumentNames,
                                       bool hostIsProduct) override
    {
    }
    WrapperLib::IPresetBrowserFrontEnd* GetPresetBrowserController() override { return nullptr; }
    int32_t GetCurrentMappingPage() const override { return 0; }

    bool mLoading = false;
};

} // namespace Norvane::Test
