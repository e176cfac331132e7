/*
 * Keeps the assignment model and its published snapshot in step, and answers position lookups from
 * that snapshot. Loading files and applying a change both open a PublishBatch; while it lives,
 * OnConfigsChanged only marks a publish as pending, and the end of the batch copies both
 * configurations once. The lookups read through a ReadScope instead of the configurations being
 * edited. mBatchDepth and mPendingPublish are plain members, so edits have to stay on one thread.
 */
#include "Midi/ProcessorMidiAssignments.h"
#include "Midi/MidiAssignmentTableTools.h"

#include "CLog.h"

#include <cstring>

namespace Norvane::JuceNorvaneLib {

// Starts with a snapshot of default-constructed assignments, so a lookup has an object to read
// before the first publish.
ProcessorMidiAssignments::ProcessorMidiAssignments() : mSnapshot(std::make_unique<const MidiAssignmentSnapshot>()) {}

ProcessorMidiAssignments::~ProcessorMidiAssignments() = default;

void ProcessorMidiAssignments::OnConfigsChanged()
{
    if (mBatchDepth > 0) {
        mPendingPublish = true;
        return;
    }
    Publish();
}

void ProcessorMidiAssignments::Publish()
{
    // This publish covers the changes made so far. Left set, the mark would make the next batch
    // publish at its end without a change.
    mPendingPublish = false;
    auto next = std::make_unique<MidiAssignmentSnapshot>();
    // A raw copy of the whole array: the configuration's array must be at least as large as the
    // snapshot's and hold the same plain type.
    std::memcpy(next->mUser, GetCurrentMIDIConfig().assignments, sizeof(next->mUser));
    std::memcpy(next->mController, GetCurrentControllerMIDIConfig().assignments, sizeof(next->mController));
    mSnapshot.Publish(std::move(next));
}

bool ProcessorMidiAssignments::LoadMIDIConfigs(const std::string& path, bool controllerConfigs,
                                               const ParamNameResolver& resolver)
{
    PublishBatch batch(*this);
    return IMidiAssignmentManager::LoadMIDIConfigs(path, controllerConfigs, resolver);
}

bool ProcessorMidiAssignments::ApplyMidiAssignmentChange(const MidiAssignmentChange& change)
{
    // A controller of -1 asks to unassign and names no table position, so the position test is
    // skipped for it.
    const bool unassign = change.controller == -1;
    if (!unassign && MidiPositionIndex(change.controller, change.channel) < 0) {
        NV_LOG_LOC("midi", kLogError, "MIDI assignment change refused: controller ", change.controller, ", channel ",
                   change.channel, " lies outside the table.");
        return false;
    }
    // Target, relative mode and range reach the readers in one snapshot, so a new target is not
    // seen with an old range. Standing outside the try, the batch also ends after an exception.
    PublishBatch batch(*this);
    try {
        const bool assigned = SetMIDICCAssigned(change.paramId, change.controller, change.channel);
        if (!unassign && assigned) {
            SetMIDICCRelative(change.relative != 0, change.controller, change.channel);
            SetMIDICCRange(change.min, change.max, change.controller, change.channel);
        }
        return assigned;
    } catch (const std::exception& e) {
        NV_LOG_LOC("midi", kLogError, "MIDI assignment change refused: ", e.what());
    }
    return false;
}

bool ProcessorMidiAssignments::ApplyMidiAssignmentChange(const void* bytes, size_t size)
{
    MidiAssignmentChange change;
    if (!DecodeMidiAssignmentChange(bytes, size, change)) {
        NV_LOG_LOC("midi", kLogError, "MIDI assignment change refused: ", size, " bytes instead of ",
                   sizeof(MidiAssignmentChange));
        return false;
    }
    return ApplyMidiAssignmentChange(change);
}

bool ProcessorMidiAssignments::ResolveMidiAssignment(int controller, int channel, MidiCCAssignment& out) const
{
    const int index = MidiPositionIndex(controller, channel);
    if (index < 0)
        return false;
    // Both candidates come from one snapshot, and the references into it are valid only while the
    // scope lives; out therefore receives a copy. When false is returned, out is untouched.
    AudioSnapshot<MidiAssignmentSnapshot>::ReadScope snapshot(mSnapshot);
    const MidiCCAssignment& user = snapshot->mUser[index];
    if (user.EffectiveTarget() != -1) {
        out = user;
        return true;
    }
    const MidiCCAssignment& fallback = snapshot->mController[index];
    if (fallback.EffectiveTarget() != -1) {
        out = fallback;
        return true;
    }
    return false;
}

WrapperLib::MidiAssignmentEntry ProcessorMidiAssignments::GetEntry(bool defaultConfiguration, uint32_t channel,
                                                                   uint32_t number) const
{
    WrapperLib::MidiAssignmentEntry entry;
    const int index = MidiPositionIndex(static_cast<int>(number), static_cast<int>(channel));
    if (index < 0)
        return entry;
    AudioSnapshot<MidiAssignmentSnapshot>::ReadScope snapshot(mSnapshot);
    // Reads just the configuration asked for, without the fallback of ResolveMidiAssignment.
    const MidiCCAssignment& position = defaultConfiguration ? snapshot->mController[index] : snapshot->mUser[index];
    return WrapperLib::ToAssignmentEntry(position);
}

bool ProcessorMidiAssignments::FindFirstAssignment(int32_t param, int32_t& outChannel, int32_t& outNumber) const
{
    return WrapperLib::FindFirstAssignmentOf(*this, param, outChannel, outNumber);
}

bool ProcessorMidiAssignments::ApplyControllerValue(int32_t number, int32_t channel, int32_t mode, float v,
                                                    float& inOutValue)
{
    return ApplyMidiControllerValue(number, channel, mode, v, inOutValue);
}

bool ProcessorMidiAssignments::LoadMIDIConfigs(const std::string& path)
{
    // Goes through the overload above rather than the base class, so that this load is batched
    // too.
    return LoadMIDIConfigs(path, false, ParamNameResolver());
}

bool ProcessorMidiAssignments::SaveMIDIConfigs(const std::string& path)
{
    return IMidiAssignmentManager::SaveMIDIConfigs(path, std::string());
}

} // namespace Norvane::JuceNorvaneLib
