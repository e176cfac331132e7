/*
 * Applies edits to the inherited assignment table first, then reports them to the processor's copy
 * through the publish hook. A single assignment, range or relative flag goes out directly as one
 * record. Edits that can replace whole configurations run inside PublishingDifferences, which
 * copies the current configuration, runs the edit and sends a record for each position that ended
 * up different. Without a publish hook the table still changes and nothing is sent.
 */
#include "Midi/ControllerMidiAssignments.h"
#include "Midi/MidiAssignmentTableTools.h"

#include <memory>
#include <type_traits>
#include <vector>

namespace Norvane::WrapperLib {

using JuceNorvaneLib::MidiAssignmentChange;
using JuceNorvaneLib::MidiAssignmentConfig;
using JuceNorvaneLib::MidiCCAssignment;
using JuceNorvaneLib::MidiPositionIndex;

ControllerMidiAssignments::ControllerMidiAssignments(Hooks hooks) : mHooks(std::move(hooks)) {}

bool ControllerMidiAssignments::CheckMIDIAssignmentConfig(int channels, int controllers)
{
    // Positions are flattened to one index with these dimensions, so both must match exactly.
    return channels == MidiAssignmentConfig::kNbChannels &&
           controllers == MidiAssignmentConfig::kNbControllersPerChannel;
}

bool ControllerMidiAssignments::IsMIDIAssignModeOn()
{
    // Calling an empty std::function throws, so an unset hook is answered here as "mode off".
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

namespace {

// What a record tells the processor of a position: its target and, for a target, its range
// and relative flag (the takeover mode is not part of it).
bool SameForProcessor(const MidiCCAssignment& a, const MidiCCAssignment& b)
{
    // Two positions without target are equal whatever range or flag they still hold. The flag is
    // compared as "is 1", the way MakeChange reads it, so two different values other than 1 make
    // no difference.
    const int32_t target = a.EffectiveTarget();
    if (target != b.EffectiveTarget())
        return false;
    return target == -1 || (a.min == b.min && a.max == b.max && (a.relative == 1) == (b.relative == 1));
}

} // namespace

template <class Edit> auto ControllerMidiAssignments::PublishingDifferences(Edit&& edit)
{
    // Lowers the depth on every way out, exceptions included. A count left above 0 would silence
    // the publishing of all later edits.
    struct Depth {
        int& mDepth;
        ~Depth() { --mDepth; }
    } depth{++mEditDepth};
    // When an edit calls another wrapped override, the inner one only runs. The outermost compares
    // the state before everything with the state after, so a position changed twice is sent once,
    // with its final assignment.
    if (mEditDepth > 1 || !mHooks.mPublish)
        return edit();
    // A copy is needed because the old assignments can no longer be read from the current
    // configuration after the edit.
    const auto before = std::make_unique<MidiAssignmentConfig>(GetCurrentMIDIConfig());
    // A void result cannot be stored, hence the two branches. In both, an edit that throws
    // publishes nothing.
    if constexpr (std::is_void_v<decltype(edit())>) {
        edit();
        PublishDifferences(*before);
    } else {
        auto result = edit();
        PublishDifferences(*before);
        return result;
    }
}

void ControllerMidiAssignments::PublishDifferences(const MidiAssignmentConfig& before)
{
    const MidiAssignmentConfig& now = GetCurrentMIDIConfig();
    // The changed positions are gathered first so that the last one is known and can carry the
    // restart flag. If none changed, nothing is sent and no restart is asked for.
    std::vector<int> changed;
    for (int i = 0; i < MidiAssignmentConfig::kNbAssignableControllers; ++i)
        if (!SameForProcessor(before.assignments[i], now.assignments[i]))
            changed.push_back(i);
    for (size_t k = 0; k < changed.size(); ++k) {
        const int index = changed[k];
        // The index is channel times controllers per channel plus controller: with N controllers
        // per channel, index 2N + 7 is controller 7 on channel 2.
        const int controller = index % MidiAssignmentConfig::kNbControllersPerChannel;
        const int channel = index / MidiAssignmentConfig::kNbControllersPerChannel;
        const int target = now.assignments[index].EffectiveTarget();
        // A position left without target goes to the processor as one that targets nothing,
        // which clears exactly that position there.
        MidiAssignmentChange change = target == -1 ? MakeChange(-1, -1, -1) : MakeChange(target, controller, channel);
        // The neutral record was built for position -1, so the real position is filled in here;
        // without it the processor could not tell which one to clear.
        change.controller = controller;
        change.channel = channel;
        // The host asks for the MIDI mapping once, after the last one.
        mHooks.mPublish(change, k + 1 == changed.size());
    }
}

void ControllerMidiAssignments::SetCurrentMIDIConfig(const std::string& name)
{
    // The call names the base class explicitly, as a plain call would enter this override again.
    PublishingDifferences([&] { IMidiAssignmentManager::SetCurrentMIDIConfig(name); });
}

void ControllerMidiAssignments::DeleteMIDIConfig(const std::string& name)
{
    // If the deletion leaves the current configuration's assignments as they were, the comparison
    // finds nothing to send.
    PublishingDifferences([&] { IMidiAssignmentManager::DeleteMIDIConfig(name); });
}

bool ControllerMidiAssignments::LoadMIDIConfigs(const std::string& path, bool controllerConfigs,
                                                const JuceNorvaneLib::ParamNameResolver& resolver)
{
    // Differences are published even when the load returns false, so whatever it did change still
    // reaches the processor.
    return PublishingDifferences(
        [&] { return IMidiAssignmentManager::LoadMIDIConfigs(path, controllerConfigs, resolver); });
}

MidiAssignmentChange ControllerMidiAssignments::MakeChange(int paramId, int controller, int channel) const
{
    MidiAssignmentChange change;
    change.paramId = paramId;
    change.controller = controller;
    change.channel = channel;
    const int index = MidiPositionIndex(controller, channel);
    // A negative index means there is no such position; the record then keeps its default range
    // and flag.
    if (index >= 0) {
        const MidiCCAssignment& position = GetCurrentMIDIConfig().assignments[index];
        // The table's bounds run from 0 to 127 and the record's from 0 to 1, so 64 becomes about
        // 0.504.
        change.min = static_cast<float>(position.min) / 127.0f;
        change.max = static_cast<float>(position.max) / 127.0f;
        change.relative = position.relative == 1 ? 1 : 0;
    }
    return change;
}

bool ControllerMidiAssignments::SetMIDICCAssigned(int paramId, int controller, int channel)
{
    // The table is changed before the record is built, because MakeChange reads the range and flag
    // back from it. A refused assignment publishes nothing.
    if (!IMidiAssignmentManager::SetMIDICCAssigned(paramId, controller, channel))
        return false;
    // Which parameter a position drives has changed, so the host is asked to query the mapping
    // again. Range and flag edits leave the target alone and pass false.
    Publish(paramId, controller, channel, true);
    return true;
}

void ControllerMidiAssignments::SetMIDICCRelative(bool relative, int controller, int channel)
{
    IMidiAssignmentManager::SetMIDICCRelative(relative, controller, channel);
    const int index = MidiPositionIndex(controller, channel);
    // The record carries the position's target and range along with the new flag; the target is -1
    // when nothing is assigned.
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
    // Replaces the bounds MakeChange read back from the table, which have been through the 0 to
    // 127 scale.
    change.min = min;
    change.max = max;
    mHooks.mPublish(change, false);
}

MidiAssignmentEntry ControllerMidiAssignments::GetEntry(bool defaultConfiguration, uint32_t channel,
                                                        uint32_t number) const
{
    MidiAssignmentEntry entry;
    const int index = MidiPositionIndex(static_cast<int>(number), static_cast<int>(channel));
    // A position outside the table yields a default entry rather than an error.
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
    // Goes through the override with three arguments, so this load publishes its differences too.
    return LoadMIDIConfigs(path, false, JuceNorvaneLib::ParamNameResolver());
}

bool ControllerMidiAssignments::SaveMIDIConfigs(const std::string& path)
{
    return IMidiAssignmentManager::SaveMIDIConfigs(path, std::string());
}

} // namespace Norvane::WrapperLib
