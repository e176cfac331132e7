#pragma once
// The processor component's MIDI service on the MIDI assignment model: the
// processor's copy of the assignments (published to the audio thread as
// snapshots) and the start-up reading of the hardware controllers.
#include "Midi/ProcessorMidiAssignments.h"
#include "VST3/ProcessorServices.h"

namespace Norvane::WrapperLib {

class ProcessorMidiService : public IProcessorMidiService {
  public:
    IMidiAssignmentTable* GetTable() override { return &mModel; }
    bool LoadFromFile(const std::string& path) override;
    void SetCurrentController(const std::string& name) override;
    void SetTakeOverMode(int32_t mode) override { mTakeOverMode = mode; }
    void ApplyMidiLearn(const MidiLearnRecord& record) override;
    std::string LoadControllerConfiguration(const std::string& path, const SlotParamResolver& resolver) override;
    void LoadPrefMidiForSlot(uint32_t slot, const std::string& productLabel) override {}
    bool IsHardwareListKnown() override;

    JuceNorvaneLib::ProcessorMidiAssignments& GetModel() { return mModel; }
    int32_t GetTakeOverMode() const { return mTakeOverMode; }

  private:
    JuceNorvaneLib::ProcessorMidiAssignments mModel;
    int32_t mTakeOverMode = 0;
};

} // namespace Norvane::WrapperLib
