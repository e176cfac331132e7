#pragma once
// The processor's copy of the MIDI assignment model. Edits (start-up files and
// the controller's assignment changes) run on the message thread; after each one
// the current user and controller configurations are published as one immutable
// snapshot, which the audio thread reads without waiting. The audio thread also
// runs the takeover decisions of the model. The process-data manager reaches it
// as its IMidiAssignmentTable.
#include "Midi/AudioSnapshot.h"
#include "Midi/IMidiAssignmentManager.h"
#include "VST3/ControllerServices.h"

#include <cstddef>

namespace Norvane::JuceNorvaneLib {

struct MidiAssignmentSnapshot {
    MidiCCAssignment mUser[MidiAssignmentConfig::kNbAssignableControllers] = {};
    MidiCCAssignment mController[MidiAssignmentConfig::kNbAssignableControllers] = {};
};

class ProcessorMidiAssignments : public IMidiAssignmentManager, public WrapperLib::IMidiAssignmentTable {
  public:
    ProcessorMidiAssignments();
    ~ProcessorMidiAssignments() override;

    bool IsAftertouch(int) override { return true; }
    bool IsPitchBend(int) override { return true; }
    bool CheckMIDIAssignmentConfig(int, int) override { return true; }
    bool IsMIDIAssignModeOn() override { return true; }
    uint32_t GetMIDIAssignParamId() override { return 0; }
    uint32_t GetMIDIAssignmentChangedParamId() override { return kMidiAssignmentChangedParamId; }
    std::string GetParamName(int) override { return std::string(); }

    // Message thread: a change that the controller sent. A position outside the
    // table is refused (logged, false); the model stays as it was.
    bool ApplyMidiAssignmentChange(const MidiAssignmentChange& change);
    // The same from the data value of "ParamIdMidiAssignmentChanged"; false unless 24 bytes.
    bool ApplyMidiAssignmentChange(const void* bytes, size_t size);

    // Audio thread: the assignment that drives a parameter from this position:
    // the current user configuration's, else the current controller
    // configuration's. False when neither has a target or the position is
    // outside the table.
    bool ResolveMidiAssignment(int controller, int channel, MidiCCAssignment& out) const;

    // Changes made while a batch lives are published once, when it ends.
    class PublishBatch {
      public:
        explicit PublishBatch(ProcessorMidiAssignments& owner) : mOwner(owner) { ++mOwner.mBatchDepth; }
        ~PublishBatch()
        {
            if (--mOwner.mBatchDepth == 0 && mOwner.mPendingPublish)
                mOwner.Publish();
        }
        PublishBatch(const PublishBatch&) = delete;
        PublishBatch& operator=(const PublishBatch&) = delete;

      private:
        ProcessorMidiAssignments& mOwner;
    };

    bool LoadMIDIConfigs(const std::string& path, bool controllerConfigs, const ParamNameResolver& resolver) override;
    using IMidiAssignmentManager::SaveMIDIConfigs;

    // IMidiAssignmentTable. GetEntry and ApplyControllerValue are for the audio
    // thread; "defaultConfiguration" is the current controller configuration.
    WrapperLib::MidiAssignmentEntry GetEntry(bool defaultConfiguration, uint32_t channel,
                                             uint32_t number) const override;
    bool FindFirstAssignment(int32_t param, int32_t& outChannel, int32_t& outNumber) const override;
    bool ApplyControllerValue(int32_t number, int32_t channel, int32_t mode, float v, float& inOutValue) override;
    bool LoadMIDIConfigs(const std::string& path) override;
    bool SaveMIDIConfigs(const std::string& path) override;

    // Message thread: the snapshot last published.
    const MidiAssignmentSnapshot& GetPublishedSnapshot() const { return mSnapshot.Latest(); }

  protected:
    void OnConfigsChanged() override;

  private:
    void Publish();

    AudioSnapshot<MidiAssignmentSnapshot> mSnapshot;
    int mBatchDepth = 0;
    bool mPendingPublish = false;
};

} // namespace Norvane::JuceNorvaneLib
