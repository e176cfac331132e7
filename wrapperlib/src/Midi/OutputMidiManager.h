#pragma once
// Drives MIDI hardware controllers: reads their description file (ports,
// start-up actions, and the actions that turn parameter changes into System
// Exclusive messages), opens the output port of the active controller and
// follows the parameters that its actions name.
//
// Message thread only. Messages are handed to a worker (MidiOutputQueue) that
// sends them with the pause the hardware needs after each action.
#include "Midi/MidiAssignmentTypes.h"
#include "Midi/MidiOutputPorts.h"
#include "Midi/MidiOutputQueue.h"
#include "Params/IParamListener.h"
#include "Params/ParamValue.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::WrapperLib {

class IParamManager;
class ParamInterface;

enum MidiControllerMessageType : uint64_t {
    kMidiMessageSetValue = 0,
    kMidiMessageSetLed = 1,
    kMidiMessageSetLedColor = 2,
    kMidiMessageLcd = 3,
    kMidiMessageSendCurrentValues = 4,
};

// "set_value", "set_led", "set_led_color", "lcd", "send_current_values"; "" otherwise.
const char* MidiControllerMessageTypeName(uint64_t type);

enum MidiControllerCCMode : int32_t {
    kCCModeNormal = 0,
    kCCModeTransmitFromCC = 1,
    kCCModeOnlyFromCC = 2,
};

struct MidiControllerAction {
    uint64_t mType = 0;
    int32_t mVersion = 0;
    int32_t mParam = -1;          // -1 for start-up actions
    uint32_t mItemId = 0;         // 0: none
    std::vector<uint32_t> mItems; // 0: all items off
    int32_t mOnValue = -1;        // 0..127, -1 when absent
    int32_t mCCMode = kCCModeNormal;
    int64_t mLastCCTime = 0; // steady-clock nanoseconds; 0: never
};

struct MidiControllerRecord {
    static constexpr uint32_t kFlagDisplayValues = 1;

    std::string mName;
    std::vector<std::string> mOutputNames;
    std::vector<std::string> mInputNames;
    std::vector<MidiControllerAction> mParamActions;
    std::vector<MidiControllerAction> mInitActions;
    bool mOpenOutput = true;
    int32_t mOutputIndex = -1;
    uint32_t mFlags = 0;
};

class OutputMidiManager : public IParamListener {
  public:
    using Clock = std::function<int64_t()>; // nanoseconds of a steady clock
    using XmlNode = rapidxml::xml_node<char>;
    static constexpr int64_t kEchoWindowNs = 50'000'000;

    // The owner (the controller's parameters) may be null. Without ports the system's
    // MIDI outputs are used; without a clock, std::chrono::steady_clock.
    explicit OutputMidiManager(IParamManager* owner, std::shared_ptr<IMidiOutputPorts> ports = nullptr,
                               Clock clock = Clock(), MidiOutputQueue::Pause pause = MidiOutputQueue::Pause());
    // Sends what is still queued. The owner calls StopListening first.
    ~OutputMidiManager() override;
    OutputMidiManager(const OutputMidiManager&) = delete;
    OutputMidiManager& operator=(const OutputMidiManager&) = delete;

    // (Re)loads the description; raises CException on the first failed check,
    // keeping the controllers read before it and selecting none.
    bool LoadMIDIControllers(const std::string& path, const JuceNorvaneLib::ParamNameResolver& resolver);
    // Raises CException on a failed check and RapidXml's parse_error on bad XML.
    static std::vector<std::string> ParseControllerNames(const std::string& path);
    // Forgets every controller and closes the port (the product runs without hardware).
    void Clear();

    void StartListening();
    void StopListening();
    void SelectController(MidiControllerRecord& record, int32_t index);
    // Selects the controller of that name, or the none record.
    void SelectControllerByName(const std::string& name);
    std::string GetCurrentControllerName() const { return mCurrentName; }
    std::string GetCurrentInputName() const;
    bool SelectByInputName(const std::string& name);
    std::string FindConnectedController();
    // False while the system's outputs are still being looked up.
    bool ArePortsKnown() const { return mPorts->IsKnown(); }
    void SendCurrentValues();
    void RunInitActions(const MidiControllerRecord& record);
    void OnParamChanged(uint32_t id, const ParamValue& value, uint32_t origin) override;
    void ExecuteAction(const MidiControllerAction& action, const ParamValue& value);

    const std::vector<MidiControllerRecord>& GetControllers() const { return mControllers; }
    const MidiControllerRecord& GetActiveRecord() const;
    bool HasOpenPort() const { return mPort != nullptr; }
    // Returns once every message handed over so far has been sent.
    void WaitUntilSent() { mQueue.WaitUntilIdle(); }

    // Parse steps of LoadMIDIControllers.
    void ParseControllerActions(const XmlNode* controllerNode, MidiControllerRecord& record,
                                const JuceNorvaneLib::ParamNameResolver& resolver);
    static uint64_t ParseMessageType(const XmlNode* element, const MidiControllerRecord& controller);
    static int32_t ParseProtocolVersion(const XmlNode* element, uint64_t type, const MidiControllerRecord& controller);
    static int32_t ParseActionParam(const XmlNode* element, const MidiControllerRecord& controller,
                                    const JuceNorvaneLib::ParamNameResolver& resolver);
    void ParseActionDetails(const XmlNode* element, MidiControllerAction& action, uint64_t type, int32_t version,
                            const MidiControllerRecord& controller);
    static void ParseFlags(MidiControllerRecord& record, const XmlNode* flagsElement);

  private:
    MidiControllerRecord& ActiveRecord();
    // The owner's parameter, null without owner or when it has none of that identifier.
    ParamInterface* OwnerParam(uint32_t id) const;
    std::vector<uint32_t> ActionParamIds() const;
    void ClosePort();
    // The messages of one action for the value (none when it sends nothing).
    std::vector<juce::MidiMessage> EncodeAction(const MidiControllerAction& action, const ParamValue& value) const;
    void Send(std::vector<juce::MidiMessage> messages, bool pauseAfter);

    IParamManager* mOwner = nullptr;
    std::shared_ptr<IMidiOutputPorts> mPorts;
    Clock mClock;
    std::string mCurrentName;
    std::vector<MidiControllerRecord> mControllers;
    MidiControllerRecord mNoneRecord;
    std::shared_ptr<IMidiOutputPort> mPort;
    std::vector<uint32_t> mListenedIds;
    MidiOutputQueue mQueue;
};

} // namespace Norvane::WrapperLib
