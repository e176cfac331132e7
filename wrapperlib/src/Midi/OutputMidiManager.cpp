/*
 * Drives the outputs of the selected hardware controller from parameter changes. Selecting a
 * controller closes the old port, opens the first matching system output and runs the record's
 * initial actions. After that, OnParamChanged finds the actions of a changed parameter,
 * EncodeAction turns each into MIDI messages, and Send posts them to the queue with the current
 * port. mCurrentName identifies the active record and mPort may be null, in which case nothing is
 * sent.
 */
#include "Midi/OutputMidiManager.h"

#include "CLog.h"
#include "Midi/ControllerMessages.h"
#include "Params/IParamManager.h"
#include "Params/ParamInterface.h"

#include <algorithm>
#include <chrono>
#include <sstream>

namespace Norvane::WrapperLib {

namespace {

constexpr const char* kMidiCategory = "midi";

int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string JoinItems(const std::vector<uint32_t>& items)
{
    std::ostringstream text;
    for (size_t i = 0; i < items.size(); ++i)
        text << (i == 0 ? "" : ",") << items[i];
    return text.str();
}

// The entry of the item list that the value selects: integer part of n x, kept within the list.
size_t SelectedIndex(size_t n, float x)
{
    // Written as a negated comparison so that NaN also selects entry 0.
    if (n == 0 || !(x > 0.0f))
        return 0;
    // With n = 4, x = 0.6 gives 2.4 and entry 2, while x = 1.0 gives 4 and is held at entry 3.
    const float scaled = static_cast<float>(n) * x;
    if (scaled >= static_cast<float>(n))
        return n - 1;
    return static_cast<size_t>(scaled);
}

// An on value of -1 stands for none given, which means full level, 127.
int32_t OnLevel(const MidiControllerAction& action)
{
    return action.mOnValue == -1 ? 127 : action.mOnValue;
}

// A value that is not a float, such as text data, counts as 0.
float FloatOf(const ParamValue& value)
{
    return value.IsFloat() ? value.GetFloat() : 0.0f;
}

} // namespace

OutputMidiManager::OutputMidiManager(IParamManager* owner, std::shared_ptr<IMidiOutputPorts> ports, Clock clock,
                                     MidiOutputQueue::Pause pause)
    : mOwner(owner), mPorts(std::move(ports)), mClock(std::move(clock)), mQueue(std::move(pause))
{
    if (mPorts == nullptr)
        mPorts = std::make_shared<JuceMidiOutputPorts>();
    if (!mClock)
        mClock = SteadyNanoseconds;
    // Makes SelectController return for this record before it looks for an output.
    mNoneRecord.mOpenOutput = false;
}

OutputMidiManager::~OutputMidiManager() = default;

// The record is looked up by name on each call, so no pointer into mControllers can go stale when
// the list is replaced. An unknown or empty current name normally ends at mNoneRecord, which lets
// callers go without a null test.
MidiControllerRecord& OutputMidiManager::ActiveRecord()
{
    for (MidiControllerRecord& record : mControllers) {
        if (record.mName == mCurrentName)
            return record;
    }
    return mNoneRecord;
}

const MidiControllerRecord& OutputMidiManager::GetActiveRecord() const
{
    return const_cast<OutputMidiManager*>(this)->ActiveRecord();
}

void OutputMidiManager::ClosePort()
{
    if (mPort == nullptr)
        return;
    // The queue finds the batches by the port's address, so they are dropped before the reference
    // is given up. A batch already being sent holds its own reference, and the port closes after
    // it.
    mQueue.Discard(mPort.get());
    mPort.reset();
}

void OutputMidiManager::Clear()
{
    // mListenedIds is left as it is, because StopListening needs it to release parameters whose
    // actions are gone from the list.
    mControllers.clear();
    ClosePort();
    mCurrentName.clear();
}

ParamInterface* OutputMidiManager::OwnerParam(uint32_t id) const
{
    if (mOwner == nullptr)
        return nullptr;
    // An id the owner does not know raises std::out_of_range; callers get null and skip that
    // parameter.
    try {
        return mOwner->GetParamInterface(id);
    } catch (const std::out_of_range&) {
        return nullptr;
    }
}

// Collects the ids over all controllers, not just the active one, so selecting another controller
// needs no change of listeners. An id used by several actions appears once, and StartListening
// therefore adds one listener for it.
std::vector<uint32_t> OutputMidiManager::ActionParamIds() const
{
    std::vector<uint32_t> ids;
    for (const MidiControllerRecord& record : mControllers) {
        for (const MidiControllerAction& action : record.mParamActions) {
            const uint32_t id = static_cast<uint32_t>(action.mParam);
            if (std::find(ids.begin(), ids.end(), id) == ids.end())
                ids.push_back(id);
        }
    }
    return ids;
}

void OutputMidiManager::StartListening()
{
    if (mOwner == nullptr)
        return;
    for (uint32_t id : ActionParamIds()) {
        if (ParamInterface* param = OwnerParam(id)) {
            param->AddListener(this);
            mListenedIds.push_back(id);
        }
    }
}

void OutputMidiManager::StopListening()
{
    if (mOwner == nullptr)
        return;
    std::vector<uint32_t> ids = ActionParamIds();
    // Parameters listened to before a reload are released as well.
    for (uint32_t id : mListenedIds) {
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    }
    for (uint32_t id : ids) {
        if (ParamInterface* param = OwnerParam(id))
            param->RemoveListener(this);
    }
    mListenedIds.clear();
}

// index is a position in the record's own mOutputNames; a negative one asks for the first name
// that the system has. The name is set and the old port closed before the search, so a controller
// whose output is absent still becomes current, without a port.
void OutputMidiManager::SelectController(MidiControllerRecord& record, int32_t index)
{
    mCurrentName = record.mName;
    ClosePort();
    if (!record.mOpenOutput || record.mOutputNames.empty())
        return;
    // The search and the opening share this one list, since OpenOutput takes a position in the
    // system's order.
    const std::vector<std::string> systemNames = mPorts->GetOutputNames();
    auto systemIndex = [&](const std::string& name) -> int {
        const auto found = std::find(systemNames.begin(), systemNames.end(), name);
        return found == systemNames.end() ? -1 : static_cast<int>(found - systemNames.begin());
    };
    auto open = [&](int32_t portNameIndex, int system) {
        // Set before the attempt, so GetCurrentInputName follows the chosen position even when the
        // device cannot be opened.
        record.mOutputIndex = portNameIndex;
        std::unique_ptr<IMidiOutputPort> port = mPorts->OpenOutput(system);
        if (port == nullptr)
            NV_LOG_LOC(kMidiCategory, kLogError, "Cannot open the MIDI output ",
                       systemNames[static_cast<size_t>(system)]);
        // The port has to be in place before the initial actions run, because ExecuteAction does
        // nothing without one. After a failed opening they are skipped for the same reason.
        mPort = std::move(port);
        RunInitActions(record);
    };
    // For example, with output names "A" and "B" of which the system has only "B", position 1 is
    // opened.
    if (index < 0) {
        for (size_t i = 0; i < record.mOutputNames.size(); ++i) {
            const int system = systemIndex(record.mOutputNames[i]);
            if (system >= 0) {
                open(static_cast<int32_t>(i), system);
                return;
            }
        }
        return;
    }
    if (static_cast<size_t>(index) >= record.mOutputNames.size())
        return;
    const int system = systemIndex(record.mOutputNames[static_cast<size_t>(index)]);
    if (system >= 0)
        open(index, system);
}

void OutputMidiManager::SelectControllerByName(const std::string& name)
{
    for (MidiControllerRecord& record : mControllers) {
        if (record.mName == name) {
            SelectController(record, -1);
            return;
        }
    }
    // SelectController copies this name, so clearing it first makes the current name empty. The
    // call then just closes the port.
    mNoneRecord.mName.clear();
    SelectController(mNoneRecord, -1);
}

std::string OutputMidiManager::GetCurrentInputName() const
{
    const MidiControllerRecord& record = GetActiveRecord();
    // Inputs and outputs of a record are paired by position: output 1 belongs to input 1. Without
    // a valid pair the first input is given.
    if (record.mOutputIndex >= 0 && static_cast<size_t>(record.mOutputIndex) < record.mInputNames.size())
        return record.mInputNames[static_cast<size_t>(record.mOutputIndex)];
    return record.mInputNames.empty() ? std::string() : record.mInputNames.front();
}

// Returns true when a selection was made, not when a port was opened. The first record that lists
// the input name decides.
bool OutputMidiManager::SelectByInputName(const std::string& name)
{
    for (MidiControllerRecord& record : mControllers) {
        const auto found = std::find(record.mInputNames.begin(), record.mInputNames.end(), name);
        if (found == record.mInputNames.end())
            continue;
        const int32_t position = static_cast<int32_t>(found - record.mInputNames.begin());
        // Selecting the same position again would close the port, drop its queued batches and
        // repeat the initial actions.
        if (record.mName == mCurrentName && record.mOutputIndex == position)
            return false;
        SelectController(record, position);
        return true;
    }
    return false;
}

std::string OutputMidiManager::FindConnectedController()
{
    const std::vector<std::string> systemNames = mPorts->GetOutputNames();
    for (const std::string& name : systemNames)
        NV_LOG(kMidiCategory, kLogNotice, "Device found : ", name);
    // The order of mControllers decides between several connected devices, not the order of the
    // system's list.
    for (const MidiControllerRecord& record : mControllers) {
        for (const std::string& port : record.mOutputNames) {
            if (std::find(systemNames.begin(), systemNames.end(), port) != systemNames.end())
                return record.mName;
        }
    }
    return std::string();
}

void OutputMidiManager::RunInitActions(const MidiControllerRecord& record)
{
    // A value of 1 switches a single LED on and selects the last entry of an item list. A display
    // action finds no text in a float and sends nothing.
    const ParamValue on(1.0f);
    for (const MidiControllerAction& action : record.mInitActions)
        ExecuteAction(action, on);
}

void OutputMidiManager::SendCurrentValues()
{
    if (mOwner == nullptr)
        return;
    for (const MidiControllerAction& action : ActiveRecord().mParamActions) {
        // Besides choosing what has a state to show, this test keeps an action that itself asks
        // for the current values from calling back into this method without end.
        if (action.mType != kMidiMessageSetValue && action.mType != kMidiMessageSetLed)
            continue;
        ParamInterface* param = OwnerParam(static_cast<uint32_t>(action.mParam));
        if (param == nullptr)
            continue;
        ExecuteAction(action, param->GetValue());
        // An empty batch that only asks for the pause. It lies behind the action's messages in the
        // queue, so the device gets its rest before the next action.
        Send({}, true);
    }
}

void OutputMidiManager::OnParamChanged(uint32_t id, const ParamValue& value, uint32_t origin)
{
    if (origin == 0 || origin == 6 || mPort == nullptr)
        return;
    // Read once, so that all actions on this parameter are judged by the same time.
    const int64_t now = mClock();
    for (MidiControllerAction& action : ActiveRecord().mParamActions) {
        if (static_cast<uint32_t>(action.mParam) != id)
            continue;
        // For a change of origin 5, an action in normal mode only notes the time and sends
        // nothing, while the other modes go on to send. Changes of the remaining origins pass over
        // the actions that take origin 5 alone.
        if (origin == 5) {
            if (action.mCCMode == kCCModeNormal) {
                action.mLastCCTime = now;
                continue;
            }
        } else if (action.mCCMode == kCCModeOnlyFromCC) {
            continue;
        }
        // Holds back a change that comes within kEchoWindowNs of the noted time, the limit
        // included. A noted time of 0 means that none has been recorded yet.
        if (action.mLastCCTime != 0 && now - action.mLastCCTime <= kEchoWindowNs)
            continue;
        ExecuteAction(action, value);
        Send({}, true);
    }
}

void OutputMidiManager::Send(std::vector<juce::MidiMessage> messages, bool pauseAfter)
{
    // The batch gets its own reference to the port, so a later ClosePort cannot destroy it while
    // the worker is sending.
    if (mPort != nullptr)
        mQueue.Post(mPort, std::move(messages), pauseAfter);
}

void OutputMidiManager::ExecuteAction(const MidiControllerAction& action, const ParamValue& value)
{
    if (mPort == nullptr)
        return;
    if (action.mVersion != 1 && action.mVersion != 2) {
        NV_LOG(kMidiCategory, kLogError, "OutputMidiManager: Unknown protocol version '", action.mVersion, "'");
        return;
    }
    // Has no message of its own: it runs the record's value and LED actions through this method
    // again.
    if (action.mType == kMidiMessageSendCurrentValues) {
        SendCurrentValues();
        return;
    }
    if (action.mType > kMidiMessageLcd) {
        NV_LOG(kMidiCategory, kLogError, "OutputMidiManager: Unknown action");
        return;
    }
    // Version 1 has messages for values and LEDs only; LED colors and display text need version 2.
    const bool hasEncoder =
        action.mVersion == 2 || action.mType == kMidiMessageSetValue || action.mType == kMidiMessageSetLed;
    if (!hasEncoder) {
        NV_LOG(kMidiCategory, kLogError, "OutputMidiManager: No action ", MidiControllerMessageTypeName(action.mType),
               " for protocol version ", action.mVersion);
        return;
    }
    // No pause is asked for here. SendCurrentValues and OnParamChanged add one after each action,
    // and the initial actions follow one another without.
    Send(EncodeAction(action, value), false);
}

// Builds the messages without sending them, in one of three forms: display text, one item (mItemId
// not 0), or a list of items of which the value selects one. An empty result means that there is
// nothing to send.
std::vector<juce::MidiMessage> OutputMidiManager::EncodeAction(const MidiControllerAction& action,
                                                               const ParamValue& value) const
{
    std::vector<juce::MidiMessage> out;
    const bool v1 = action.mVersion == 1;

    if (action.mType == kMidiMessageLcd) {
        std::string text;
        if (value.IsData() && value.GetDataSize() > 0)
            text.assign(reinterpret_cast<const char*>(value.Bytes()), static_cast<size_t>(value.GetDataSize()));
        NV_LOG(kMidiCategory, kLogDebug, "DisplayString: value ", text);
        if (text.empty())
            return out;
        // A line ends at a line feed or at the full display length, and one line feed between the
        // lines is swallowed. "Cutoff:\n50 %" gives "Cutoff:" and "50 %"; a long text without a
        // line feed runs on into the second line, and what exceeds that is dropped.
        size_t i = 0;
        std::string line1;
        while (line1.size() < static_cast<size_t>(kControllerDisplayLineLength) && i < text.size() && text[i] != '\n')
            line1 += text[i++];
        if (i < text.size() && text[i] == '\n')
            ++i;
        std::string line2;
        while (line2.size() < static_cast<size_t>(kControllerDisplayLineLength) && i < text.size() && text[i] != '\n')
            line2 += text[i++];
        line2.resize(static_cast<size_t>(kControllerDisplayLineLength), ' ');
        // After the padding, line2 starts with a zero byte only if the data has one there. Data
        // made of zero bytes therefore sends nothing, while a missing second line is sent as
        // blanks.
        if ((line1.empty() || line1[0] == '\0') && line2[0] == '\0')
            return out;
        out.push_back(MakeControllerDisplayMessage(std::string_view(line1), std::string_view(line2)));
        return out;
    }

    const float x = FloatOf(value);
    auto message = [&](int32_t item, int32_t level) {
        switch (action.mType) {
        case kMidiMessageSetValue:
            return v1 ? MakeControllerShortItemValueMessage(kControllerGroupValue, item, level)
                      : MakeControllerItemValueMessage(kControllerCommandValue, item, level);
        case kMidiMessageSetLed:
            return v1 ? MakeControllerShortItemValueMessage(kControllerGroupLed, item, level)
                      : MakeControllerItemValueMessage(kControllerCommandLed, item, level);
        // Reached for LED colors alone, which ExecuteAction lets through only in version 2, so
        // there is no short form to choose.
        default:
            return MakeControllerItemValueMessage(kControllerCommandLedColor, item, level);
        }
    };
    const int32_t onLevel = OnLevel(action);

    if (action.mItemId != 0) {
        const int32_t item = static_cast<int32_t>(action.mItemId);
        int32_t level = 0;
        if (action.mType == kMidiMessageSetValue) {
            // A given on value replaces the parameter's value altogether, even at 0. Otherwise x =
            // 0.5 gives 64, x = 0.999 gives 127, and zero, negative values and NaN give 0.
            if (action.mOnValue != -1)
                level = action.mOnValue;
            else if (x > 0.0f)
                level = x >= 1.0f ? 127 : std::min(static_cast<int32_t>(x * 128.0f), 127);
            NV_LOG(kMidiCategory, kLogDebug, "SetValue: itemid ", item, ", value ", level, " (float val: ", x, ")");
        } else {
            // The LED lights only above the middle: exactly 0.5 leaves it off.
            level = x > 0.5f ? onLevel : 0;
            if (action.mType == kMidiMessageSetLed)
                NV_LOG(kMidiCategory, kLogDebug, "SetLed: itemid ", item, ", LED value ", level, " (float val: ", x,
                       ")");
            else
                NV_LOG(kMidiCategory, kLogDebug, "SetLedColor: itemid ", item, ", LED color", level, " (float val: ", x,
                       ")");
        }
        out.push_back(message(item, level));
        return out;
    }

    if (action.mItems.empty())
        return out;
    const std::string items = JoinItems(action.mItems);
    // A color goes to each item of the list alike; the parameter's value plays no part here.
    if (action.mType == kMidiMessageSetLedColor) {
        NV_LOG(kMidiCategory, kLogDebug, "SetLed: set itemids [", items, "] LEDs color to ", onLevel);
        for (uint32_t item : action.mItems) {
            // Item 0 is a gap in the list: it takes up a position in the selection but gets no
            // message.
            if (item != 0)
                out.push_back(message(static_cast<int32_t>(item), onLevel));
        }
        return out;
    }
    const bool isValue = action.mType == kMidiMessageSetValue;
    if (isValue)
        NV_LOG(kMidiCategory, kLogDebug, "SetValue: set itemids [", items, "] values to 0.");
    else
        NV_LOG(kMidiCategory, kLogDebug, "SetLed: set itemids [", items, "] LEDs to 0.");
    // The whole list is cleared before the selected item is set. In the other order the clearing
    // would switch the selected item off again.
    for (uint32_t item : action.mItems) {
        if (item != 0)
            out.push_back(message(static_cast<int32_t>(item), 0));
    }
    // With items 10, 11, 12 and x = 0.5, 3 x 0.5 = 1.5 selects entry 1: all three go to 0, then 11
    // goes to the on level. If the selected entry is a gap, the list stays cleared.
    const uint32_t selected = action.mItems[SelectedIndex(action.mItems.size(), x)];
    if (selected != 0) {
        if (isValue)
            NV_LOG(kMidiCategory, kLogDebug, "SetValue: set itemid ", selected, " value to ", onLevel);
        else
            NV_LOG(kMidiCategory, kLogDebug, "SetLed: set itemid ", selected, " LED to ", onLevel);
        out.push_back(message(static_cast<int32_t>(selected), onLevel));
    }
    return out;
}

} // namespace Norvane::WrapperLib
