#include "Midi/ControllerMidiAssignments.h"
#include "Midi/MidiAssignmentTableTools.h"

namespace Norvane::WrapperLib {

using JuceNorvaneLib::MidiAssignmentChange;
using JuceNorvaneLib::MidiAssignmentConfig;
using JuceNorvaneLib::MidiCCAssignment;
using JuceNorvaneLib::MidiPositionIndex;

ControllerMidiAssignments::ControllerMidiAssignments(Hooks hooks) : mHooks(std::move(hooks)) {}

bool ControllerMidiAssignments::CheckMIDIAssignmentConfig(int channels, int controllers)
{
    return channels == MidiAssignmentConfig::kNbChannels &&
           controllers == MidiAssignmentConfig::kNbControllersPerChannel;
}

bool ControllerMidiAssignments::IsMIDIAssignModeOn()
{
    return mHooks.mIsAssignModeOn ? mHooks.mIsAssignModeOn() : false;
}

std::string ControllerMidiAssignments::GetParamName(int paramId)
{
    return mHooks.mParamName ? mHooks.mParamName(paramId) : std::string();
}

void ControllerMidiAssignments::Publish(int paramId, int controller, int channel, bool restart)
{
    if (mHooks.mPublish)
        mHooks.mPublish(MakeChange(paramId, controller, channel), restart);
}

MidiAssignmentChange ControllerMidiAssignments::MakeChange(int paramId, int controller, int channel) const
{
    MidiAssignmentChange change;
    change.paramId = paramId;
    change.controller = controller;
    change.channel = channel;
    const int index = MidiPositionIndex(controller, channel);
    if (index >= 0) {
        const MidiCCAssignment& position = GetCurrentMIDIConfig().assignments[index];
        change.min = static_cast<float>(position.min) / 127.0f;
        change.max = static_cast<float>(position.max) / 127.0f;
        change.relative = position.relative == 1 ? 1 : 0;
    }
    return change;
}

bool ControllerMidiAssignments::SetMIDICCAssigned(int paramId, int controller, int channel)
{
    if (!IMidiAssignmentManager::SetMIDICCAssigned(paramId, controller, channel))
        return false;
    Publish(paramId, controller, channel, true);
    return true;
}

void ControllerMidiAssignments::SetMIDICCRelative(bool relative, int controller, int channel)
{
    IMidiAssignmentManager::SetMIDICCRelative(relative, controller, channel);
    const int index = MidiPositionIndex(controller, channel);
    if (index >= 0)
        Publish(GetCurrentMIDIConfig().assignments[index].EffectiveTarget(), controller, channel, false);
}

void ControllerMidiAssignments::SetMIDICCRange(float min, float max, int controller, int channel)
{
    IMidiAssignmentManager::SetMIDICCRange(min, max, controller, channel);
    const int index = MidiPositionIndex(controller, channel);
    if (index < 0 || !mHooks.mPublish)
        return;
    // The processor stores the range the way this table did: it gets the values as given.
    MidiAssignmentChange change =
        MakeChange(GetCurrentMIDIConfig().assignments[index].EffectiveTarget(), controller, channel);
    change.min = min;
    change.max = max;
    mHooks.mPublish(change, false);
}

MidiAssignmentEntry ControllerMidiAssignments::GetEntry(bool defaultConfiguration, uint32_t channel,
                                                        uint32_t number) const
{
    MidiAssignmentEntry entry;
    const int index = MidiPositionIndex(static_cast<int>(number), static_cast<int>(channel));
    if (index < 0)
        return entry;
    const MidiAssignmentConfig& config =
        defaultConfiguration ? GetCurrentControllerMIDIConfig() : GetCurrentMIDIConfig();
    const MidiCCAssignment& position = config.assignments[index];
    return WrapperLib::ToAssignmentEntry(position);
}

bool ControllerMidiAssignments::FindFirstAssignment(int32_t param, int32_t& outChannel, int32_t& outNumber) const
{
    return WrapperLib::FindFirstAssignmentOf(*this, param, outChannel, outNumber);
}

bool ControllerMidiAssignments::ApplyControllerValue(int32_t number, int32_t channel, int32_t mode, float v,
                                                     float& inOutValue)
{
    return ApplyMidiControllerValue(number, channel, mode, v, inOutValue);
}

bool ControllerMidiAssignments::LoadMIDIConfigs(const std::string& path)
{
    return IMidiAssignmentManager::LoadMIDIConfigs(path, false, JuceNorvaneLib::ParamNameResolver());
}

bool ControllerMidiAssignments::SaveMIDIConfigs(const std::string& path)
{
    return IMidiAssignmentManager::SaveMIDIConfigs(path, std::string());
}

} // namespace Norvane::WrapperLib
