/*
 * Keeps two lists of named MIDI configurations, the user's and the hardware controller's, each
 * with a selected name, and turns incoming controller values into parameter values. Edits copy the
 * current configuration, change one position and store the copy back, which ends in
 * OnConfigsChanged. Values pass through MapControllerValue and, where a takeover mode applies,
 * ApplyMidiControllerValue. Edits do not touch the takeover states themselves: they leave reset
 * requests in atomics, which TakeStateForUse carries out when the next value needs the state.
 */
#include "Midi/MidiConfigManager.h"

#include "CException.h"
#include "CLog.h"
#include "Midi/MidiModelCheck.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace Norvane::JuceNorvaneLib {

static_assert(std::endian::native == std::endian::little, "MidiAssignmentChange is read as little-endian bytes");

namespace {

// Indexed by TakeoverMode, so the order must follow the enum. The words are also stored in
// configuration files.
const char* const kTakeoverWords[] = {"none", "hook", "scale", "legacy_relative", "global"};

// Single precision, half away from zero, kept within 0..127.
uint8_t RangeStep(float x)
{
    // The negated test also catches NaN, which must not reach the integer cast.
    if (!(x > 0.0f))
        return 0;
    if (x >= 1.0f)
        return 127;
    const float scaled = x * 127.0f;
    return static_cast<uint8_t>(static_cast<int32_t>(scaled + 0.5f));
}

} // namespace

const char* TakeoverModeWord(int32_t mode)
{
    if (mode < 0 || mode > kTakeoverGlobal)
        return nullptr;
    return kTakeoverWords[mode];
}

// Leaves mode untouched when no word matches.
bool TakeoverModeFromWord(const std::string& word, int32_t& mode)
{
    for (int32_t i = 0; i <= kTakeoverGlobal; ++i) {
        if (word == kTakeoverWords[i]) {
            mode = i;
            return true;
        }
    }
    return false;
}

std::string NormalizeMidiConfigName(const std::string& name)
{
    std::string result(name.c_str()); // up to the first zero byte
    constexpr size_t kMax = MidiAssignmentConfig::kNameCapacity - 1;
    if (result.size() <= kMax)
        return result;
    // result[cut] is the first byte to be dropped. If a two-byte character occupies bytes 126 and
    // 127, byte 127 is a continuation byte, so cut moves to 126 and the whole character goes.
    size_t cut = kMax;
    // Step back over continuation bytes so that no character is split.
    while (cut > 0 && (static_cast<unsigned char>(result[cut]) & 0xC0) == 0x80)
        --cut;
    result.resize(cut);
    return result;
}

void MidiAssignmentConfig::SetName(const std::string& text)
{
    const std::string stored = NormalizeMidiConfigName(text);
    // Clearing the whole array supplies the terminating zero, as the normalized name has at most
    // 127 bytes.
    std::memset(name, 0, sizeof(name));
    std::memcpy(name, stored.data(), stored.size());
}

bool DecodeMidiAssignmentChange(const void* bytes, size_t size, MidiAssignmentChange& out)
{
    if (bytes == nullptr || size != sizeof(MidiAssignmentChange))
        return false;
    std::memcpy(&out, bytes, sizeof(out));
    return true;
}

MidiConfigManager::MidiConfigManager()
{
    for (auto& flag : mResetRequested)
        flag.store(0, std::memory_order_relaxed);
}

MidiConfigManager::~MidiConfigManager() = default;

// Compares in normalized form, so a name too long to be stored whole still finds its entry.
// Returns the first match, or -1.
int MidiConfigManager::FindMIDIConfigIndex(const std::string& name, const ConfigList& list) const
{
    const std::string key = NormalizeMidiConfigName(name);
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].Name() == key)
            return static_cast<int>(i);
    }
    return -1;
}

// The name just finds the slot; the record keeps the name it carries, so the two should agree. The
// returned pointer refers to an entry of the list and should not be kept across later stores or
// deletions.
MidiAssignmentConfig* MidiConfigManager::StoreMIDIConfig(const std::string& name, const MidiAssignmentConfig& record,
                                                         ConfigList& list)
{
    const int index = FindMIDIConfigIndex(name, list);
    MidiAssignmentConfig* stored = nullptr;
    if (index >= 0) {
        list[static_cast<size_t>(index)] = record;
        stored = &list[static_cast<size_t>(index)];
    } else {
        list.push_back(record);
        stored = &list.back();
    }
    OnConfigsChanged();
    return stored;
}

MidiAssignmentConfig* MidiConfigManager::StoreMIDIConfig(const std::string& name, const MidiAssignmentConfig& record)
{
    return StoreMIDIConfig(name, record, mConfigs);
}

bool MidiConfigManager::HasMIDIConfig(const std::string& name, const ConfigList& list) const
{
    return FindMIDIConfigIndex(name, list) >= 0;
}

bool MidiConfigManager::HasMIDIConfig(const std::string& name) const
{
    return HasMIDIConfig(name, mConfigs);
}

// An unknown name gives mEmptyRecord, so callers need no null check. The reference may point into
// the list: copy the record before changing that list.
const MidiAssignmentConfig& MidiConfigManager::GetMIDIConfig(const std::string& name, const ConfigList& list) const
{
    const int index = FindMIDIConfigIndex(name, list);
    return index >= 0 ? list[static_cast<size_t>(index)] : mEmptyRecord;
}

const MidiAssignmentConfig& MidiConfigManager::GetMIDIConfig(const std::string& name) const
{
    return GetMIDIConfig(name, mConfigs);
}

std::vector<std::string> MidiConfigManager::GetMIDIConfigNames() const
{
    std::vector<std::string> names;
    names.reserve(mConfigs.size());
    for (const auto& config : mConfigs)
        names.push_back(config.Name());
    return names;
}

int MidiConfigManager::GetMIDIConfigCount() const
{
    return static_cast<int>(mConfigs.size());
}

const MidiAssignmentConfig& MidiConfigManager::GetCurrentMIDIConfig() const
{
    return GetMIDIConfig(mCurrentName);
}

std::string MidiConfigManager::GetCurrentMIDIConfigName() const
{
    return mCurrentName;
}

// An unknown name selects the empty name. Takeover states are reset just when the requested name
// differs from the current one, so selecting the same configuration again keeps controllers picked
// up.
void MidiConfigManager::SetCurrentMIDIConfig(const std::string& name)
{
    const std::string key = NormalizeMidiConfigName(name);
    if (key != mCurrentName)
        RequestResetAllTakeoverStates();
    mCurrentName = HasMIDIConfig(key) ? key : std::string();
    OnConfigsChanged();
}

void MidiConfigManager::DeleteMIDIConfig(const std::string& name)
{
    const int index = FindMIDIConfigIndex(name, mConfigs);
    if (index < 0)
        return;
    // The following entry moves into the freed index and takes over the selection: with A, B, C
    // and B current, deleting B selects C.
    mConfigs.erase(mConfigs.begin() + index);
    if (mCurrentName == NormalizeMidiConfigName(name) && static_cast<size_t>(index) < mConfigs.size())
        mCurrentName = mConfigs[static_cast<size_t>(index)].Name();
    OnConfigsChanged();
}

bool MidiConfigManager::LoadMIDIConfigs(const std::string& path)
{
    return LoadMIDIConfigs(path, false, ParamNameResolver());
}

std::string MidiConfigManager::GetCurrentControllerMIDIConfigName() const
{
    return mCurrentControllerName;
}

void MidiConfigManager::SetCurrentControllerMIDIConfig(const std::string& name)
{
    const std::string key = NormalizeMidiConfigName(name);
    if (key != mCurrentControllerName)
        RequestResetAllTakeoverStates();
    mCurrentControllerName = HasMIDIConfig(key, mControllerConfigs) ? key : std::string();
    OnConfigsChanged();
}

// Unlike LoadMIDIConfigs, reports failure through NV_THROW rather than by returning false.
bool MidiConfigManager::LoadControllerMIDIConfigs(const std::string& path, const ParamNameResolver& resolver)
{
    if (!LoadMIDIConfigs(path, true, resolver))
        NV_THROW("Failed to load controller MIDI Config on file " + path);
    return true;
}

const MidiAssignmentConfig& MidiConfigManager::GetCurrentControllerMIDIConfig() const
{
    return GetMIDIConfig(mCurrentControllerName, mControllerConfigs);
}

bool MidiConfigManager::HasControllerMIDIConfig(const std::string& name) const
{
    return HasMIDIConfig(name, mControllerConfigs);
}

void MidiConfigManager::ClearControllerMIDIConfigs()
{
    mControllerConfigs.clear();
    if (!mCurrentControllerName.empty())
        RequestResetAllTakeoverStates();
    mCurrentControllerName.clear();
    OnConfigsChanged();
}

// Controller and channel are checked separately because the index alone can hide an error:
// controller 130 on channel 0 gives 130, which is controller 0 on channel 1. A valid pair such as
// controller 7 on channel 2 gives 2 * 130 + 7 = 267.
int MidiConfigManager::GetControllerIndex(int controller, int channel) const
{
    const bool ccOk = NV_MIDI_CHECK(controller >= 0 && controller < MidiAssignmentConfig::kNbControllersPerChannel,
                                    "inMidiCC < MidiAssignmentConfig::kNbControllersPerChannel", "out of range CC");
    const bool channelOk = NV_MIDI_CHECK(channel >= 0 && channel < MidiAssignmentConfig::kNbChannels,
                                         "channel < MidiAssignmentConfig::kNbChannels", "out of range channel");
    const int result = channel * MidiAssignmentConfig::kNbControllersPerChannel + controller;
    const bool indexOk = NV_MIDI_CHECK(result >= 0 && result < MidiAssignmentConfig::kNbAssignableControllers,
                                       "result >= 0 && result<MidiAssignmentConfig::kNbAssignableControllers",
                                       "out of range controller index");
    // A failed check that did not raise must not hand out a position.
    return ccOk && channelOk && indexOk ? result : -1;
}

// Searches the current configuration channel by channel and reports the first match, or -1 for
// both outputs. Free positions have the target -1, so a search for -1 finds the first of them.
void MidiConfigManager::GetMIDICCAssigned(int paramId, int& controller, int& channel) const
{
    const MidiAssignmentConfig& config = GetCurrentMIDIConfig();
    for (int i = 0; i < MidiAssignmentConfig::kNbAssignableControllers; ++i) {
        if (config.assignments[i].EffectiveTarget() == paramId) {
            channel = i / MidiAssignmentConfig::kNbControllersPerChannel;
            controller = i % MidiAssignmentConfig::kNbControllersPerChannel;
            return;
        }
    }
    controller = -1;
    channel = -1;
}

// Controller -1 frees the first position that drives paramId and returns false if there is none.
// Otherwise the given position is assigned, and other positions that drive the same parameter keep
// doing so.
bool MidiConfigManager::SetMIDICCAssigned(int paramId, int controller, int channel)
{
    NV_LOG("midi", kLogInfo, "MidiConfigManager::SetMIDICCAssigned [CC ", controller, ",Ch", channel, "]");
    if (controller == -1) {
        MidiAssignmentConfig copy = GetCurrentMIDIConfig();
        for (int i = 0; i < MidiAssignmentConfig::kNbAssignableControllers; ++i) {
            if (copy.assignments[i].EffectiveTarget() != paramId)
                continue;
            copy.assignments[i].assigned = 0;
            StoreMIDIConfig(copy.Name(), copy);
            mResetRequested[static_cast<size_t>(i)].store(1, std::memory_order_release);
            return true;
        }
        return false;
    }
    const int index = GetControllerIndex(controller, channel);
    if (index < 0)
        return false;
    MidiAssignmentConfig copy = GetCurrentMIDIConfig();
    MidiCCAssignment& position = copy.assignments[index];
    // A new assignment starts absolute and with the full range, while the position's takeover mode
    // is kept.
    position.assigned = 1;
    position.paramId = paramId;
    position.relative = 0;
    position.min = 0;
    position.max = 127;
    StoreMIDIConfig(copy.Name(), copy);
    ResetTakeoverState(controller, channel);
    return true;
}

void MidiConfigManager::SetMIDICCRelative(bool relative, int controller, int channel)
{
    const int index = GetControllerIndex(controller, channel);
    if (index < 0)
        return;
    MidiAssignmentConfig copy = GetCurrentMIDIConfig();
    copy.assignments[index].relative = relative ? 1 : 0;
    StoreMIDIConfig(copy.Name(), copy);
}

void MidiConfigManager::SetMIDICCRange(float min, float max, int controller, int channel)
{
    const int index = GetControllerIndex(controller, channel);
    if (index < 0)
        return;
    MidiAssignmentConfig copy = GetCurrentMIDIConfig();
    // The ends are not sorted: min above max is an inverted range, which MapControllerValue
    // handles.
    copy.assignments[index].min = RangeStep(min);
    copy.assignments[index].max = RangeStep(max);
    StoreMIDIConfig(copy.Name(), copy);
}

void MidiConfigManager::ResetTakeoverState(int controller, int channel)
{
    const int index = GetControllerIndex(controller, channel);
    if (index >= 0)
        mResetRequested[static_cast<size_t>(index)].store(1, std::memory_order_release);
}

// A counter rather than a flag: TakeStateForUse compares it with the last count it served, so
// several requests in between lead to one reset.
void MidiConfigManager::RequestResetAllTakeoverStates()
{
    mResetAllRequests.fetch_add(1, std::memory_order_acq_rel);
}

// Carries out pending resets, the general one first, then returns the state for changing. The
// exchange reads and clears the position's request in one step, so a request arriving later is
// kept for the next call. The index must be valid.
TakeoverState& MidiConfigManager::TakeStateForUse(int index)
{
    const uint32_t requests = mResetAllRequests.load(std::memory_order_acquire);
    if (requests != mResetAllDone) {
        mTakeoverStates.fill(TakeoverState());
        mResetAllDone = requests;
    }
    TakeoverState& state = mTakeoverStates[static_cast<size_t>(index)];
    if (mResetRequested[static_cast<size_t>(index)].exchange(0, std::memory_order_acq_rel) != 0)
        state = TakeoverState();
    return state;
}

// Shows a pending reset as already done but leaves the request in place for TakeStateForUse.
TakeoverState MidiConfigManager::GetTakeoverState(int controller, int channel) const
{
    const int index = MidiPositionIndex(controller, channel);
    if (index < 0)
        return TakeoverState();
    if (mResetAllRequests.load(std::memory_order_acquire) != mResetAllDone ||
        mResetRequested[static_cast<size_t>(index)].load(std::memory_order_acquire) != 0)
        return TakeoverState();
    return mTakeoverStates[static_cast<size_t>(index)];
}

// On entry value holds the parameter's current value; on true it holds the one to apply, on false
// it is unchanged. Hook waits until the controller meets the parameter, scale moves the parameter
// towards that meeting.
bool MidiConfigManager::ApplyMidiControllerValue(int controller, int channel, int takeover, float incoming,
                                                 float& value)
{
    if (takeover == kTakeoverGlobal)
        takeover = mGlobalTakeover;
    if (takeover == kTakeoverNone) {
        value = incoming;
        return true;
    }
    if (takeover == kTakeoverLegacyRelative) {
        // Turns the step into an offset around 64/127: 1 gives 65/127, one up, and 65 gives
        // 63/127, one down. Takeover states are not used here.
        int32_t k = 0;
        if (incoming > 0.0f)
            k = incoming >= 1.0f ? 127 : std::min(static_cast<int32_t>(incoming * 128.0f), 127);
        if (k < 64)
            value = static_cast<float>(k + 64) * kOneOver127;
        else if (k == 64)
            value = 64.0f * kOneOver127;
        else
            value = static_cast<float>(128 - k) * kOneOver127;
        return true;
    }

    const int index = MidiPositionIndex(controller, channel);
    if (index < 0)
        return false;
    TakeoverState& s = TakeStateForUse(index);
    const float p = value;
    bool result = false;
    bool pickUp = false;

    // The parameter was changed from elsewhere since the last call, so the controller has to catch
    // it again.
    if (s.pickedUp == 1 && s.lastParam != p)
        s.pickedUp = 0;
    if (s.pickedUp == 1) {
        pickUp = true;
    } else {
        const float d = incoming - p;
        // Within 1/128 the two count as met: parameter 0.5 and incoming 0.505 pick up at once.
        if (std::fabs(d) <= 0.0078125f) {
            s.pickedUp = 1;
            pickUp = true;
        } else if (incoming == s.lastIncoming || s.lastIncoming < 0.0f ||
                   (takeover != kTakeoverHook && takeover != kTakeoverScale)) {
            // Without an earlier value or any movement there is no direction to judge, so this
            // value is just remembered below.
            result = false;
        } else if (takeover == kTakeoverHook) {
            // Opposite signs mean that the controller passed the parameter: from 0.3 to 0.6 with
            // the parameter at 0.5 gives -0.2 * 0.1, below zero.
            if ((s.lastIncoming - p) * d <= 0.0f) {
                s.pickedUp = 1;
                pickUp = true;
            }
        } else {
            // room is the way left to the parameter in the direction of movement, span the way
            // left to the controller. Moving from 0.7 to 0.8 with the parameter at 0.5 gives room
            // 0.5 and span 0.2, so the step is 0.1 * 0.5 / 0.2 = 0.25 and the parameter goes to
            // 0.75.
            const float m = incoming - s.lastIncoming;
            float room = 0.0f;
            float span = 0.0f;
            if (m > 0.0f) {
                room = 1.0f - p;
                span = 1.0f - incoming;
            } else {
                room = p;
                span = incoming;
            }
            float step = 0.0f;
            if (room > span) {
                step = std::max(std::fabs(m) * room / span, 1.0f / 64.0f);
                if (m < 0.0f)
                    step = -step;
            } else {
                step = (room / span) * m * 0.8f;
            }
            float n = p + step;
            // At the controller's end stop span is 0 and the step infinite; the limits turn that
            // into exactly 1 or 0, so both arrive together.
            if (n > 1.0f)
                n = 1.0f;
            if (!(n > 0.0f))
                n = 0.0f;
            value = n;
            result = true;
            // The scaled value has reached or passed the controller, so from here on the parameter
            // follows it directly.
            if ((incoming - n) * d <= 0.0f) {
                s.pickedUp = 1;
                pickUp = true;
            }
        }
    }
    if (pickUp) {
        value = incoming;
        result = true;
    }
    // Remembered even when nothing is applied, since the next call needs the last position to see
    // movement or crossing.
    s.lastIncoming = incoming;
    s.lastParam = value;
    return result;
}

// Scales v into the position's range, then picks one way to apply it: legacy relative comes first,
// then the relative flag, which outranks the other takeover modes, then takeover, then the plain
// value. An inverted range works too: min 127, max 0 and v 0.25 give 0.75.
bool MidiConfigManager::MapControllerValue(const MidiCCAssignment& assignment, int controller, int channel, float v,
                                           float currentValue, float& outValue)
{
    const float lo = static_cast<float>(assignment.min) * kOneOver127;
    const float hi = static_cast<float>(assignment.max) * kOneOver127;
    const float candidate = lo + (hi - lo) * v;
    if (assignment.takeover == kTakeoverLegacyRelative) {
        outValue = currentValue;
        return ApplyMidiControllerValue(controller, channel, kTakeoverLegacyRelative, candidate, outValue);
    }
    if (assignment.relative == 1) {
        // 64/127 is the centre that means no movement; 65/127 over the full range adds 1/127. The
        // bounds are sorted because std::clamp requires the lower one first, which an inverted
        // range would break.
        const float moved = currentValue + (v - 64.0f * kOneOver127) * (hi - lo);
        outValue = std::clamp(moved, std::min(lo, hi), std::max(lo, hi));
        return true;
    }
    if (assignment.takeover != kTakeoverNone) {
        outValue = currentValue;
        return ApplyMidiControllerValue(controller, channel, assignment.takeover, candidate, outValue);
    }
    outValue = candidate;
    return true;
}

} // namespace Norvane::JuceNorvaneLib
