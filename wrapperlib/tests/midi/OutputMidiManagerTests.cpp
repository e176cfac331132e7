/*
 * Checks which bytes a controller receives for display texts, parameter changes and directly
 * executed actions, and which port they go to. A small XML description with two controllers is
 * loaded into the manager, which selects one, opens its port on a fake port list and sends from a
 * worker thread. Expected messages are assembled here byte by byte, so the message builders are
 * not used to check themselves. Since sending is asynchronous, results may be read only after
 * WaitUntilSent, which the fixture wraps. Clock and pause are injected, so the echo window and the
 * pacing need no real delays.
 */
#include "Midi/ControllerMessages.h"
#include "Midi/OutputMidiManager.h"
#include "MidiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>

using namespace Norvane::WrapperLib;
using MidiTest::Bytes;
using MidiTest::FakeMidiPorts;
using MidiTest::LogCapture;
using Norvane::JuceNorvaneLib::kUnknownParamId;
using Norvane::JuceNorvaneLib::ParamNameResolver;

namespace {

constexpr uint32_t kVolume = 7, kMode = 8, kPan = 9, kScreen = 0x80000010u;

// The table is a function-local static, built on the first call and shared by later ones. A name
// outside it yields kUnknownParamId instead of an exception.
const ParamNameResolver kResolver = [](const std::string& name) {
    static const std::map<std::string, uint32_t> params = {
        {"Volume", kVolume}, {"Mode", kMode}, {"Pan", kPan}, {"Screen", kScreen}};
    const auto found = params.find(name);
    return found == params.end() ? kUnknownParamId : found->second;
};

struct FakeOwner : MidiTest::FakeParamManager {
    FakeOwner()
    {
        // SendCurrentValues is later expected to turn these starting values into bytes: 0.5
        // becomes 64, Mode at 0.0 lights its first item, and Pan at 1.0 becomes 127. Screen holds
        // a float instead of text, so its lcd action has nothing to send.
        Add(kVolume, 0.5f);
        Add(kMode, 0.0f, 3);
        Add(kPan, 1.0f);
        Add(kScreen, 0.0f);
    }
    // at() throws for an id that was never added, so a wrong id fails the test instead of counting
    // as zero listeners.
    int Listeners(uint32_t id) { return static_cast<int>(mParams.at(id).mListeners.size()); }
};

// Pad repeats midiname and inputname within one element, which strict XML forbids, and the tests
// rely on both being read in order: Out A belongs with In A, Out B with In B. Keys names no input,
// so its output name stands in for it. Both controllers use Volume, but only the selected one
// sends. The all_items_off entry is a third choice for Mode that lights neither item.
const char* const kDescription = R"(<rootnode>
<defaultcontroller name="Pad"/>
<controller name="Pad" midiname="Pad Out A" midiname="Pad Out B" inputname="Pad In A" inputname="Pad In B">
  <action type="set_led_color" version="2" init="1" itemid="20" onvalue="9"/>
  <action type="set_value" version="2" param="Volume" itemid="5"/>
  <action type="set_led" version="1" param="Mode" transmitfromcc="1">
    <item itemid="1"/><item itemid="2"/><item all_items_off="1"/>
  </action>
  <action type="set_value" version="1" param="Pan" itemid="6" onlyfromcc="1"/>
  <action type="lcd" version="2" param="Screen"/>
</controller>
<controller name="Keys" midiname="Keys Out">
  <action type="set_value" version="1" param="Volume" itemid="30"/>
</controller>
</rootnode>
)";

// The body excludes the framing: F0 and the three manufacturer bytes go in front, F7 behind.
Bytes Sysex(std::initializer_list<uint8_t> body)
{
    Bytes bytes = {0xF0, kSysExManufacturerId[0], kSysExManufacturerId[1], kSysExManufacturerId[2]};
    bytes.insert(bytes.end(), body);
    bytes.push_back(0xF7);
    return bytes;
}

// Protocol 2 parameter message and protocol 1 messages.
Bytes P2(uint8_t command, uint8_t item, uint8_t value)
{
    return Sysex({0x7F, 0x42, 0x02, 0x00, command, item, value});
}
Bytes P1(uint8_t group, uint8_t item, uint8_t value)
{
    return Sysex({0x02, group, 0x03, item, value});
}

// Both lines are present here, each between a lead byte (0x01 or 0x02) and a closing zero. Nothing
// is padded or cut, so a caller must spell out the trailing spaces it expects. A message without a
// second line has no 0x02 part at all and cannot be built with this helper.
Bytes Display(const std::string& line1, const std::string& line2)
{
    Bytes bytes = {
        0xF0, kSysExManufacturerId[0], kSysExManufacturerId[1], kSysExManufacturerId[2], 0x7F, 0x42, 0x04, 0x00, 0x60,
        0x01};
    bytes.insert(bytes.end(), line1.begin(), line1.end());
    bytes.insert(bytes.end(), {0x00, 0x02});
    bytes.insert(bytes.end(), line2.begin(), line2.end());
    bytes.insert(bytes.end(), {0x00, 0xF7});
    return bytes;
}

// The size leaves out the terminating zero, so Text("") carries data of length zero.
ParamValue Text(const std::string& text)
{
    ParamValue value;
    value.SetData(text.data(), text.size());
    return value;
}

// Members are declared in the order they are needed: the manager gets pointers to the owner and
// ports, and its callbacks capture this to reach the clock and the pause counter. Being declared
// after those four, it is constructed after them and destroyed before them. The pause callback
// runs on the worker thread, hence the atomic. With the default outputs, Pad Out A is missing and
// Pad Out B has index 1.
struct Fixture {
    explicit Fixture(std::vector<std::string> systemOutputs = {"Other", "Pad Out B", "Keys Out"})
        : ports(std::make_shared<FakeMidiPorts>(std::move(systemOutputs))),
          manager(
              &owner, ports, [this] { return now; }, [this] { ++pauses; })
    {
        const std::string path = MidiTest::WriteFile("output.prefmidi.xml", kDescription);
        // Loading already opens the port and runs the start-up action, so one LED message is sent
        // before a test body begins. Tests that compare exact output call Clear first.
        loaded = manager.LoadMIDIControllers(path, kResolver);
    }
    std::vector<Bytes> Sent()
    {
        manager.WaitUntilSent();
        return ports->Sent();
    }
    void Clear()
    {
        // Waiting comes before clearing, otherwise a message still queued on the worker would
        // arrive afterwards and show up in the next comparison.
        manager.WaitUntilSent();
        ports->ClearSent();
        pauses = 0;
    }

    FakeOwner owner;
    std::shared_ptr<FakeMidiPorts> ports;
    int64_t now = 1'000'000'000'000;
    std::atomic<int> pauses{0};
    OutputMidiManager manager;
    bool loaded = false;
};

// An item id of 0 together with an empty item list addresses nothing. An on value of -1 means none
// was given, so the action picks the value itself.
MidiControllerAction Action(uint64_t type, int32_t version, uint32_t itemId, std::vector<uint32_t> items = {},
                            int32_t onValue = -1)
{
    MidiControllerAction action;
    action.mType = type;
    action.mVersion = version;
    action.mItemId = itemId;
    action.mItems = std::move(items);
    action.mOnValue = onValue;
    return action;
}

} // namespace

// An absent line and an empty one differ: std::nullopt leaves the line's part out, while an empty
// string still writes its lead byte and closing zero. In the masking case 0xC1 becomes 0x41, 0x80
// becomes 0 and ends the line, and the C after it is dropped. The literal is split there because B
// and C are hex digits and would otherwise be read as part of the escape.
TEST(ControllerMessages, BuildersWriteTheExactBytes)
{
    EXPECT_EQ(MidiTest::BytesOf(MakeControllerDisplayMessage(std::string_view("Hello"), std::nullopt)),
              (Bytes{0xF0, kSysExManufacturerId[0], kSysExManufacturerId[1], kSysExManufacturerId[2], 0x7F, 0x42, 0x04,
                     0x00, 0x60, 0x01, 0x48, 0x65, 0x6C, 0x6C, 0x6F, 0x00, 0xF7}));
    EXPECT_EQ(
        MidiTest::BytesOf(MakeControllerDisplayMessage(std::string_view("ABCDEFGHIJKLMNOPQRST"), std::string_view(""))),
        Display("ABCDEFGHIJKLMNOP", ""));
    // Characters are masked to seven bits, and a line ends at one that masks to zero.
    EXPECT_EQ(MidiTest::BytesOf(MakeControllerDisplayMessage(std::string_view("A\xC1"
                                                                              "B\x80"
                                                                              "C"),
                                                             std::nullopt)),
              (Bytes{0xF0, kSysExManufacturerId[0], kSysExManufacturerId[1], kSysExManufacturerId[2], 0x7F, 0x42, 0x04,
                     0x00, 0x60, 0x01, 0x41, 0x41, 0x42, 0x00, 0xF7}));
    // With both lines absent only the frame is left: F0, three manufacturer bytes, five header
    // bytes and F7, which makes 10.
    EXPECT_EQ(MidiTest::BytesOf(MakeControllerDisplayMessage(std::nullopt, std::nullopt)).size(), 10u);
    // The short form keeps seven bits of each number: 200 becomes 0x48 and 130 becomes 0x02.
    EXPECT_EQ(MidiTest::BytesOf(MakeControllerShortItemValueMessage(kControllerGroupValue, 200, 130)),
              P1(0x02, 0x48, 0x02));
    EXPECT_EQ(MidiTest::BytesOf(MakeControllerItemValueMessage(kControllerCommandLedColor, 0x1FF, -1)),
              P2(0x11, 0xFF, 0xFF));
}

// Values scale to 0..127 with rounding, so 0.5 gives 63.5 and is sent as 64. An on value replaces
// the scaled one, as 0.1 with on value 100 sends 100. A single LED lights only strictly above one
// half: 0.51 is on, 0.5 is off. An LED colour does not depend on the value: 0.0 still sends 20,
// and without an on value 0.75 sends 127.
TEST(OutputMidiManager, ActionsSendTheBytesOfTheirMessageType)
{
    Fixture f;
    ASSERT_TRUE(f.loaded);
    ASSERT_TRUE(f.manager.HasOpenPort());
    // With an item list the value picks one entry. Each real item is switched off first, including
    // the one picked, and then the picked one is switched on: 0.6 over {3, 4} gives 3 off, 4 off,
    // 4 on. An entry of 0 stands for no item, so 0.9 over {3, 4, 0} ends after the two off
    // messages. For displays the second line is padded to 16 characters, the first is not.
    const struct {
        const char* name;
        MidiControllerAction action;
        ParamValue value;
        std::vector<Bytes> expected;
    } cases[] = {
        {"value p1 half", Action(kMidiMessageSetValue, 1, 5), ParamValue(0.5f), {P1(0x02, 5, 64)}},
        {"value p1 full", Action(kMidiMessageSetValue, 1, 5), ParamValue(1.0f), {P1(0x02, 5, 127)}},
        {"value p2 zero", Action(kMidiMessageSetValue, 2, 5), ParamValue(0.0f), {P2(0x00, 5, 0)}},
        {"value with on value", Action(kMidiMessageSetValue, 2, 5, {}, 100), ParamValue(0.1f), {P2(0x00, 5, 100)}},
        {"value items",
         Action(kMidiMessageSetValue, 1, 0, {3, 4}),
         ParamValue(0.6f),
         {P1(0x02, 3, 0), P1(0x02, 4, 0), P1(0x02, 4, 127)}},
        {"led p1 item above half", Action(kMidiMessageSetLed, 1, 5, {}, 70), ParamValue(0.51f), {P1(0x08, 5, 70)}},
        {"led p2 item at half", Action(kMidiMessageSetLed, 2, 5), ParamValue(0.5f), {P2(0x10, 5, 0)}},
        {"led selects all off",
         Action(kMidiMessageSetLed, 2, 0, {3, 4, 0}),
         ParamValue(0.9f),
         {P2(0x10, 3, 0), P2(0x10, 4, 0)}},
        {"led selects first",
         Action(kMidiMessageSetLed, 1, 0, {3, 4}),
         ParamValue(0.4f),
         {P1(0x08, 3, 0), P1(0x08, 4, 0), P1(0x08, 3, 127)}},
        {"led colour items",
         Action(kMidiMessageSetLedColor, 2, 0, {7, 8}, 20),
         ParamValue(0.0f),
         {P2(0x11, 7, 20), P2(0x11, 8, 20)}},
        {"led colour item", Action(kMidiMessageSetLedColor, 2, 7), ParamValue(0.75f), {P2(0x11, 7, 127)}},
        {"no item at all", Action(kMidiMessageSetValue, 1, 0), ParamValue(1.0f), {}},
        {"text with a line feed",
         Action(kMidiMessageLcd, 2, 0),
         Text("Preset:\nWarm Pad"),
         {Display("Preset:", "Warm Pad        ")}},
        {"long text",
         Action(kMidiMessageLcd, 2, 0),
         Text("ABCDEFGHIJKLMNOPQRST"),
         {Display("ABCDEFGHIJKLMNOP", "QRST            ")}},
        {"text on a float value", Action(kMidiMessageLcd, 2, 0), ParamValue(0.5f), {}},
        {"empty text", Action(kMidiMessageLcd, 2, 0), Text(""), {}},
    };
    for (const auto& c : cases) {
        f.Clear();
        f.manager.ExecuteAction(c.action, c.value);
        EXPECT_EQ(f.Sent(), c.expected) << c.name;
    }
}

// Protocol version 1 knows neither LED colours nor the display, 5 is no known version, and 9 is no
// known action type. Each of the four takes its own path to a log line, and none may leave bytes
// behind.
TEST(OutputMidiManager, ActionsWithoutAnEncoderAreLoggedAndSendNothing)
{
    LogCapture log;
    Fixture f;
    f.Clear();
    f.manager.ExecuteAction(Action(kMidiMessageSetLedColor, 1, 7), ParamValue(1.0f));
    f.manager.ExecuteAction(Action(kMidiMessageLcd, 1, 0), Text("x"));
    f.manager.ExecuteAction(Action(kMidiMessageSetValue, 5, 7), ParamValue(1.0f));
    f.manager.ExecuteAction(Action(9, 2, 7), ParamValue(1.0f));
    EXPECT_TRUE(f.Sent().empty());
    EXPECT_TRUE(log.Contains("OutputMidiManager: No action set_led_color for protocol version 1")) << log.All();
    EXPECT_TRUE(log.Contains("OutputMidiManager: No action lcd for protocol version 1"));
    EXPECT_TRUE(log.Contains("OutputMidiManager: Unknown protocol version '5'"));
    EXPECT_TRUE(log.Contains("OutputMidiManager: Unknown action"));
}

TEST(OutputMidiManager, OpensTheFirstDescribedPortThatExistsAndRunsItsStartUpActions)
{
    // Thresholds and capture must be in place before the fixture, because the lines checked below
    // are logged while its constructor loads the description.
    MidiTest::ScopedLogThresholds thresholds("midi debug\n");
    LogCapture log;
    Fixture f;
    EXPECT_EQ(f.manager.GetCurrentControllerName(), "Pad");
    EXPECT_EQ(f.ports->Opened(), std::vector<int>{1});
    EXPECT_EQ(f.manager.GetActiveRecord().mOutputIndex, 1);
    EXPECT_EQ(f.manager.GetCurrentInputName(), "Pad In B");
    EXPECT_EQ(f.Sent(), std::vector<Bytes>{P2(0x11, 20, 9)});
    EXPECT_EQ(f.ports->SentTo(), std::vector<std::string>{"Pad Out B"});
    // The dump is in hex, so item 20 appears as 14 just before the colour 09.
    EXPECT_TRUE(log.Contains("f0 00 3f 7a 7f 42 02 00 11 14 09 f7 ")) << log.All();
    EXPECT_TRUE(log.Contains("SetLedColor: itemid 20, LED color9 (float val: 1)")) << log.All();
    EXPECT_EQ(f.manager.FindConnectedController(), "Pad");
    EXPECT_TRUE(log.Contains("Device found : Keys Out"));

    // The input of the active port changes nothing; another controller's input selects it.
    EXPECT_FALSE(f.manager.SelectByInputName("Pad In B"));
    EXPECT_FALSE(f.manager.SelectByInputName("Nobody In"));
    EXPECT_EQ(f.ports->Opened().size(), 1u);
    EXPECT_TRUE(f.manager.SelectByInputName("Keys Out"));
    EXPECT_EQ(f.manager.GetCurrentControllerName(), "Keys");
    EXPECT_EQ(f.manager.GetCurrentInputName(), "Keys Out");
    // Pad's first port is not on the system.
    EXPECT_TRUE(f.manager.SelectByInputName("Pad In A"));
    // SelectByInputName returned true because the selection changed, not because a port was
    // opened. Pad In A belongs to Pad Out A, which the system list lacks, so the controller is
    // current without a port.
    EXPECT_FALSE(f.manager.HasOpenPort());
    EXPECT_EQ(f.manager.GetCurrentControllerName(), "Pad");

    // An unknown name does not keep the previous selection; it clears it, and both names become
    // empty.
    f.manager.SelectControllerByName("nobody");
    EXPECT_EQ(f.manager.GetCurrentControllerName(), "");
    EXPECT_EQ(f.manager.GetCurrentInputName(), "");

    // A port that cannot be opened leaves the manager without port.
    f.ports->mFailOpen = true;
    f.manager.SelectControllerByName("Keys");
    EXPECT_FALSE(f.manager.HasOpenPort());
}

// The last argument of OnParamChanged tells where a change came from, and it decides whether
// anything is sent: 5 is the hardware, 2 is a source that is normally sent on. The clock counts
// nanoseconds and moves only when the test moves it.
TEST(OutputMidiManager, ParameterChangesAreSentExceptEchoesOfTheHardware)
{
    Fixture f;
    f.Clear();
    const int64_t ms = 1'000'000;
    const ParamValue half(0.5f);

    // Host changes and listener-only notifications are never sent.
    f.manager.OnParamChanged(kVolume, half, 0);
    f.manager.OnParamChanged(kVolume, half, 6);
    EXPECT_TRUE(f.Sent().empty());

    f.manager.OnParamChanged(kVolume, half, 2);
    EXPECT_EQ(f.Sent(), std::vector<Bytes>{P2(0x00, 5, 64)});
    // One action costs one pause, however many messages it sends.
    EXPECT_EQ(f.pauses.load(), 1);

    // A value from the hardware is not echoed, nor is anything within 50 ms of it.
    f.Clear();
    f.manager.OnParamChanged(kVolume, half, 5);
    f.now += 30 * ms;
    f.manager.OnParamChanged(kVolume, half, 2);
    EXPECT_TRUE(f.Sent().empty());
    // Now 60 ms have passed since the hardware value, but only 30 ms since the suppressed change.
    // That the next change is sent shows that a suppressed change does not restart the window.
    f.now += 30 * ms;
    f.manager.OnParamChanged(kVolume, half, 2);
    EXPECT_EQ(f.Sent(), std::vector<Bytes>{P2(0x00, 5, 64)});

    // transmitfromcc sends hardware values; onlyfromcc sends nothing else.
    f.Clear();
    f.manager.OnParamChanged(kMode, ParamValue(0.4f), 5);
    EXPECT_EQ(f.Sent(), (std::vector<Bytes>{P1(0x08, 1, 0), P1(0x08, 2, 0), P1(0x08, 2, 127)}));
    f.Clear();
    f.manager.OnParamChanged(kPan, ParamValue(1.0f), 2);
    EXPECT_TRUE(f.Sent().empty());
    f.manager.OnParamChanged(kPan, ParamValue(1.0f), 5);
    EXPECT_EQ(f.Sent(), std::vector<Bytes>{P1(0x02, 6, 127)});

    f.Clear();
    f.manager.OnParamChanged(kScreen, Text("Split\nC3"), 2);
    EXPECT_EQ(f.Sent(), std::vector<Bytes>{Display("Split", "C3              ")});
}

TEST(OutputMidiManager, CurrentValuesAndListeners)
{
    Fixture f;
    f.Clear();
    // Actions run in the order of the description, for the selected controller only. Mode stands
    // at 0.0 and lights item 1 after both items were switched off. Five messages come from three
    // actions, hence three pauses; the display action sends nothing and adds none.
    f.manager.SendCurrentValues();
    EXPECT_EQ(f.Sent(), (std::vector<Bytes>{P2(0x00, 5, 64), P1(0x08, 1, 0), P1(0x08, 2, 0), P1(0x08, 1, 127),
                                            P1(0x02, 6, 127)}));
    EXPECT_EQ(f.pauses.load(), 3);

    // As a start-up or parameter action, send_current_values does the same.
    f.Clear();
    f.manager.ExecuteAction(Action(kMidiMessageSendCurrentValues, 1, 0), ParamValue(1.0f));
    EXPECT_EQ(f.Sent().size(), 5u);

    // Every parameter named by any controller is listened to once.
    f.manager.StartListening();
    // Volume is named by both Pad and Keys, yet its count must be 1, or each change would be
    // handled twice.
    for (uint32_t id : {kVolume, kMode, kPan, kScreen})
        EXPECT_EQ(f.owner.Listeners(id), 1) << id;
    EXPECT_EQ(f.owner.mParams.at(kVolume).mListeners.front(), &f.manager);
    f.manager.StopListening();
    for (uint32_t id : {kVolume, kMode, kPan, kScreen})
        EXPECT_EQ(f.owner.Listeners(id), 0) << id;
}

// The pause callback blocks until the promise is fulfilled, which happens only after the changes
// were handed over. If OnParamChanged paused on the calling thread, this test would hang in the
// loop instead of failing an expectation.
TEST(OutputMidiManager, PacingBetweenActionsDoesNotHoldTheCallingThread)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> pausesStarted{0};
    FakeOwner owner;
    auto ports = std::make_shared<FakeMidiPorts>(std::vector<std::string>{"Pad Out A"});
    OutputMidiManager manager(&owner, ports, nullptr, [&] {
        ++pausesStarted;
        released.wait();
    });
    ASSERT_TRUE(manager.LoadMIDIControllers(MidiTest::WriteFile("paced.prefmidi.xml", kDescription), kResolver));

    // Three paced actions are handed over while the worker sits in the first pause.
    for (float v : {0.0f, 0.5f, 1.0f})
        manager.OnParamChanged(kVolume, ParamValue(v), 2);
    release.set_value();
    manager.WaitUntilSent();
    // Four messages but three pauses: the start-up LED action is sent without one. The order of
    // the bytes also shows that queued changes are neither merged nor reordered.
    EXPECT_EQ(pausesStarted.load(), 3);
    EXPECT_EQ(ports->Sent(), (std::vector<Bytes>{P2(0x11, 20, 9), P2(0x00, 5, 0), P2(0x00, 5, 64), P2(0x00, 5, 127)}));
}

// The machine running this may have no MIDI outputs, so no particular name is expected. Only the
// indices just outside the list are tried, and with an empty list the second of them is 0.
TEST(OutputMidiManager, SystemOutputsCanBeListed)
{
    JuceMidiOutputPorts ports;
    const std::vector<std::string> names = ports.GetOutputNames();
    EXPECT_EQ(ports.OpenOutput(-1), nullptr);
    EXPECT_EQ(ports.OpenOutput(static_cast<int>(names.size())), nullptr);
}
