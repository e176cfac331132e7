/*
 * Feeds small XML descriptions of hardware controllers to OutputMidiManager and checks what it
 * makes of them. The first test goes through the refusals and their messages, the second through
 * the records built from an accepted file, and the others through the name list, load failures and
 * a default controller that has no description. The helpers wrap a fragment into a complete file,
 * so that a case shows little more than the part it is about. Names become ids through one
 * resolver, whose ids must agree with the parameters of the fake owner.
 */
#include "CException.h"
#include "Midi/OutputMidiManager.h"
#include "MidiTestSupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace Norvane::WrapperLib;
using MidiTest::LogCapture;
using MidiTest::WriteFile;
using Norvane::JuceNorvaneLib::kUnknownParamId;
using Norvane::JuceNorvaneLib::ParamNameResolver;

namespace {

// DiscreteOwner adds the same three ids, so change both together. The id of Screen has its top bit
// set and doesn't fit a signed 32-bit number, which is why it is cast back when an action's
// parameter is compared.
const std::map<std::string, uint32_t> kParams = {{"Volume", 7}, {"Mode", 8}, {"Screen", 0x80000010u}};

// An unlisted name gives kUnknownParamId and no exception; it is the loader that turns this into
// "bad parameter name".
const ParamNameResolver kResolver = [](const std::string& name) {
    const auto found = kParams.find(name);
    return found == kParams.end() ? kUnknownParamId : found->second;
};

// "Mode" is discrete with four value names.
struct DiscreteOwner : MidiTest::FakeParamManager {
    DiscreteOwner()
    {
        Add(7, 0.0f);
        // The 4 is the number of values, against which the loader checks the length of an item
        // list bound to Mode.
        Add(8, 0.0f, 4);
        Add(0x80000010u, 0.0f);
    }
};

// The default name matches the controller that Controller() writes, so a plain case has a
// described default. Cases about a missing default write their root node by hand.
std::string Description(const std::string& controllers, const std::string& defaultName = "Pad")
{
    return "<rootnode>\n<defaultcontroller name=\"" + defaultName + "\"/>\n" + controllers + "</rootnode>\n";
}

// The second argument replaces all attributes after the name, midiname included. A caller that
// passes its own has to give midiname again, or the loader refuses the file for that instead.
std::string Controller(const std::string& body, const std::string& attributes = "midiname=\"Pad Out\"")
{
    return "<controller name=\"Pad\" " + attributes + ">\n" + body + "</controller>\n";
}

// With no port on offer, the results depend on the description alone.
std::shared_ptr<MidiTest::FakeMidiPorts> NoPorts()
{
    return std::make_shared<MidiTest::FakeMidiPorts>(std::vector<std::string>{});
}

} // namespace

// Loads one faulty file after another, each into a new manager, and compares the start of the
// exception text with the expected message.
TEST(ControllerDescription, EveryCheckRaisesItsMessage)
{
    // Needed before the table because one expected message begins with the path. It has to name
    // the same file that the loop writes.
    const std::string path = MidiTest::ScratchFolder() + "/checks.prefmidi.xml";
    // Neighbouring cases separate a value that can't be read from one out of range. The onvalue
    // 99999999999 is too large to be read and gives "Bad onvalue", while 128 and -1 are read and
    // then fail the limits 0 to 127. In the same way version "x1" is no number, but 0 and 3 are
    // numbers outside 1 to 2. The item count case lists three items for Mode, which has four
    // values.
    const struct {
        std::string file;
        std::string message;
    } cases[] = {
        {"<rootnode>" + Controller("") + "</rootnode>", "Node (defaultcontroller) required not defined "},
        {"<rootnode><defaultcontroller/>" + Controller("") + "</rootnode>", "Attribute (name) required not defined"},
        {Description("<controller midiname=\"x\"/>"), "Attribute (name) required not defined"},
        {Description("<controller name=\"Pad\"/>"), "Attribute (midiname) required not defined"},
        {Description(Controller("", "midiname=\"A\" midiname=\"B\" inputname=\"C\"")),
         path + ": Pad : there must be as much midi input names as output names.(or don't give any input name to use "
                "the same as output)."},
        {Description(Controller("", "midiname=\"A\" openoutput=\"yes\"")),
         "Invalid argument for attribute openoutput in node controller: required 0 or 1 instead of : yes"},
        {Description(Controller("<action version=\"1\" param=\"Volume\" itemid=\"1\"/>")),
         "Attribute (type) required not defined"},
        {Description(Controller("<action type=\"blink\" version=\"1\" param=\"Volume\" itemid=\"1\"/>")),
         "Pad: Unknown midi message type 'blink'"},
        {Description(Controller("<action type=\"set_value\" param=\"Volume\" itemid=\"1\"/>")),
         "Attribute (version) required not defined"},
        {Description(Controller("<action type=\"set_value\" version=\"x1\" param=\"Volume\" itemid=\"1\"/>")),
         "Pad: Bad version for action node: 'x1'"},
        {Description(Controller("<action type=\"set_value\" version=\"3\" param=\"Volume\" itemid=\"1\"/>")),
         "Pad: Bad version for action node: '3'. Max version is 2"},
        {Description(Controller("<action type=\"set_value\" version=\"0\" param=\"Volume\" itemid=\"1\"/>")),
         "Pad: Bad version for action node: '0'. Max version is 2"},
        {Description(Controller("<action type=\"set_led_color\" version=\"1\" param=\"Volume\" itemid=\"1\"/>")),
         "Pad: Action 'set_led_color' not supported by protocol version 1"},
        {Description(Controller("<action type=\"lcd\" version=\"1\" param=\"Screen\"/>")),
         "Pad: Action 'lcd' not supported by protocol version 1"},
        {Description(Controller("<actions type=\"send_current_values\" version=\"1\"><init/></actions>")),
         "Pad: Action 'send_current_values' not supported by protocol version 1"},
        {Description(Controller("<action type=\"lcd\" version=\"2\" init=\"1\"/>")),
         "Pad: lcd action can't be done at init."},
        {Description(Controller("<action type=\"set_value\" version=\"1\" itemid=\"1\"/>")),
         "  Pad: single action node requires \"init\" or \"param\" attribute.\n  Did you mean \"actions\" instead "
         "of \"action\" ?\n"},
        {Description(Controller("<action type=\"set_value\" version=\"1\" itemid=\"1\" param=\"Nothing\"/>")),
         "Pad: bad parameter name: Nothing"},
        {Description(Controller("<actions type=\"set_value\" version=\"1\" param=\"Volume\"/>")),
         "  Pad: actions node can't have \"init\" or \"param\" attribute (must be child nodes).\n  Did you mean "
         "\"action\" instead of \"actions\" ?\n"},
        {Description(Controller("<actions type=\"lcd\" version=\"2\"><init/></actions>")),
         "Pad: lcd or display_value action can't be done at init."},
        {Description(Controller("<actions type=\"set_led\" version=\"2\"><param itemid=\"1\"/></actions>")),
         "Attribute (param) required not defined"},
        {Description(Controller("<action type=\"lcd\" version=\"2\" param=\"Screen\" onvalue=\"1\"/>")),
         "Pad: lcd: can't have 'onvalue' attribute."},
        {Description(Controller("<action type=\"send_current_values\" init=\"1\" onvalue=\"1\"/>")),
         "Pad: send_current_values: can't have 'onvalue' attribute."},
        {Description(
             Controller("<action type=\"set_led\" version=\"1\" param=\"Volume\" itemid=\"1\" onvalue=\"x\"/>")),
         "Pad: Bad onvalue: x"},
        {Description(Controller(
             "<action type=\"set_led\" version=\"1\" param=\"Volume\" itemid=\"1\" onvalue=\"99999999999\"/>")),
         "Pad: Bad onvalue: 99999999999"},
        {Description(
             Controller("<action type=\"set_led\" version=\"1\" param=\"Volume\" itemid=\"1\" onvalue=\"128\"/>")),
         "Pad: onvalue must be between 0 and 127."},
        {Description(
             Controller("<action type=\"set_led\" version=\"1\" param=\"Volume\" itemid=\"1\" onvalue=\"-1\"/>")),
         "Pad: onvalue must be between 0 and 127."},
        {Description(Controller("<action type=\"set_led\" version=\"1\" param=\"Volume\" itemid=\"1\" "
                                "transmitfromcc=\"1\" onlyfromcc=\"0\"/>")),
         "Pad: can't have both transmitfromcc and onlyfromcc."},
        {Description(
             Controller("<action type=\"set_led\" version=\"1\" param=\"Volume\" itemid=\"1\" transmitfromcc=\"2\"/>")),
         "Invalid argument for attribute transmitfromcc in node action: required 0 or 1 instead of : 2"},
        {Description(Controller("<actions type=\"set_led\" version=\"1\"><param param=\"Volume\" itemid=\"1\">"
                                "<item itemid=\"2\"/></param></actions>")),
         "Pad: action on param Volume: can't have an itemid attribute and a list of items'"},
        {Description(Controller("<action type=\"set_led\" version=\"1\" param=\"Volume\"/>")),
         "Pad: action on init : must have either an itemid attribute or a list of items'"},
        {Description(Controller("<action type=\"set_led\" version=\"1\" param=\"Volume\" itemid=\"one\"/>")),
         "Pad: Bad itemid: one"},
        {Description(
             Controller("<action type=\"set_led\" version=\"1\" param=\"Volume\"><item itemid=\"0\"/></action>")),
         "Pad: cannot have itemid=0. You must use all_items_off='1' (all others items are off)"},
        {Description(Controller(
             "<action type=\"set_led\" version=\"1\" param=\"Volume\"><item all_items_off=\"0\"/></action>")),
         "Pad: noitem=1 is the only syntax enabled with attribute all_items_off"},
        {Description(Controller("<action type=\"set_led\" version=\"1\" param=\"Volume\"><item/></action>")),
         "Pad: must have EITHER an itemid=Item HW or all_items_off='1' (all others items are off)"},
        {Description(Controller("<action type=\"set_led\" version=\"1\" param=\"Volume\">"
                                "<item itemid=\"3\" all_items_off=\"1\"/></action>")),
         "Pad: must have EITHER an itemid=Item HW or all_items_off='1' (all others items are off)"},
        {Description(Controller("<action type=\"set_led\" version=\"1\" param=\"Mode\"><item itemid=\"1\"/>"
                                "<item itemid=\"2\"/><item all_items_off=\"1\"/></action>")),
         "Pad: nb items (3) MUST BE EQUAL to param nb items (4)"},
        {Description(Controller("<action type=\"lcd\" version=\"2\" param=\"Screen\" itemid=\"1\"/>")),
         "Pad: lcd action can't have an itemid attribute or a list of items.'"},
        {Description(Controller("<action type=\"send_current_values\" init=\"1\"><item itemid=\"1\"/></action>")),
         "Pad: send_current_values action can't have an itemid attribute or a list of items.'"},
        {Description(Controller("<flags display_values=\"true\"/>")),
         "Invalid argument for attribute display_values in node flags: required 0 or 1 instead of : true"},
        // Item numbers travel in seven bits: larger ones are refused here, not cut when sent.
        {Description(Controller("<action type=\"set_value\" version=\"1\" param=\"Volume\" itemid=\"128\"/>")),
         "Pad: itemid must be between 0 and 127: 128"},
        {Description(
             Controller("<action type=\"set_led\" version=\"2\" param=\"Volume\"><item itemid=\"300\"/></action>")),
         "Pad: itemid must be between 0 and 127: 300"},
    };
    // One owner serves all cases. It must be there, since the item count is not compared without
    // one.
    DiscreteOwner owner;
    for (const auto& c : cases) {
        WriteFile("checks.prefmidi.xml", c.file);
        // A new manager for each case, so that nothing read from an earlier file can hide or cause
        // a failure.
        OutputMidiManager manager(&owner, NoPorts());
        try {
            manager.LoadMIDIControllers(path, kResolver);
            // Doesn't end the test, so one wrongly accepted file doesn't keep the remaining cases
            // from running.
            ADD_FAILURE() << "accepted: " << c.file;
        } catch (const Norvane::CException& e) {
            // rfind from position 0 finds the message only at the very start, so this means
            // "begins with". Text after the expected part, such as further detail on a missing
            // attribute, is left open.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what() << "\nexpected: " << c.message;
        }
        // A refused description must not leave its default controller selected, even when the
        // fault comes after the controller's name has been read.
        EXPECT_EQ(manager.GetCurrentControllerName(), "") << "nothing is selected after a failed check";
    }
}

TEST(ControllerDescription, ControllersAndActionsAreReadIntoRecords)
{
    // Covers both ways of writing actions: a single action that carries its own param or init, and
    // an actions node whose children carry them. All end up in the same two lists, those bound to
    // a parameter and those for init, each in file order.
    const std::string path = WriteFile("full.prefmidi.xml", Description(R"(
<controller name="Pad" midiname="Pad Out A" midiname="Pad Out B" openoutput="0">
  <action type="set_value" version="1" param="Volume" itemid="5" onvalue="0x7F" transmitfromcc="1"/>
  <action type="set_led" version="2" param="Mode" onlyfromcc="1">
    <item itemid="3"/><item itemid="4"/><item all_items_off="1"/><item itemid="127"/>
  </action>
  <action type="set_led_color" version="2" init="1" param="Unknown name" itemid="0"/>
  <action type="send_current_values" init="1"/>
  <actions type="lcd" version="2"><param param="Screen"/></actions>
  <actions type="set_led" version="1">
    <param param="Volume" itemid="9"/>
    <init itemid="10" onvalue="010"/>
  </actions>
  <flags display_values="1"/>
</controller>
<controller name="Keys" midiname="Keys Out" inputname="Keys In"/>
)"));
    DiscreteOwner owner;
    OutputMidiManager manager(&owner, NoPorts());
    ASSERT_TRUE(manager.LoadMIDIControllers(path, kResolver));
    ASSERT_EQ(manager.GetControllers().size(), 2u);
    const MidiControllerRecord& pad = manager.GetControllers()[0];
    EXPECT_EQ(pad.mOutputNames, (std::vector<std::string>{"Pad Out A", "Pad Out B"}));
    // Without an inputname the output names serve as input names too, one for one.
    EXPECT_EQ(pad.mInputNames, pad.mOutputNames);
    EXPECT_FALSE(pad.mOpenOutput);
    EXPECT_EQ(pad.mFlags, MidiControllerRecord::kFlagDisplayValues);

    // Two single actions, the lcd child and the Volume child of the second actions node. Those
    // marked init go to the other list.
    ASSERT_EQ(pad.mParamActions.size(), 4u);
    const MidiControllerAction& value = pad.mParamActions[0];
    EXPECT_EQ(value.mType, kMidiMessageSetValue);
    EXPECT_EQ(value.mVersion, 1);
    EXPECT_EQ(value.mParam, 7);
    EXPECT_EQ(value.mItemId, 5u);
    // Written as 0x7F in the file. Numbers follow the C prefixes, so 0x is hexadecimal and a
    // leading 0 octal, as with 010 below.
    EXPECT_EQ(value.mOnValue, 127);
    EXPECT_EQ(value.mCCMode, kCCModeTransmitFromCC);
    const MidiControllerAction& led = pad.mParamActions[1];
    // all_items_off is kept as 0 in its place in the list. That is why a listed item may not use 0
    // as its own number. The four entries match the four values of Mode.
    EXPECT_EQ(led.mItems, (std::vector<uint32_t>{3, 4, 0, 127}));
    EXPECT_EQ(led.mCCMode, kCCModeOnlyFromCC);
    // -1 means that no onvalue was given; a given one lies between 0 and 127.
    EXPECT_EQ(led.mOnValue, -1);
    EXPECT_EQ(pad.mParamActions[2].mType, kMidiMessageLcd);
    EXPECT_EQ(static_cast<uint32_t>(pad.mParamActions[2].mParam), 0x80000010u);
    EXPECT_EQ(pad.mParamActions[3].mItemId, 9u);

    // "init" wins over "param", whose name is then not resolved; send_current_values needs no version.
    ASSERT_EQ(pad.mInitActions.size(), 3u);
    EXPECT_EQ(pad.mInitActions[0].mType, kMidiMessageSetLedColor);
    EXPECT_EQ(pad.mInitActions[0].mParam, -1);
    // In the itemid attribute 0 is an ordinary number; only a list of items refuses it.
    EXPECT_EQ(pad.mInitActions[0].mItemId, 0u);
    EXPECT_EQ(pad.mInitActions[1].mType, kMidiMessageSendCurrentValues);
    // The version left out in the file is recorded as 1.
    EXPECT_EQ(pad.mInitActions[1].mVersion, 1);
    EXPECT_EQ(pad.mInitActions[2].mOnValue, 8) << "octal";

    const MidiControllerRecord& keys = manager.GetControllers()[1];
    EXPECT_EQ(keys.mInputNames, std::vector<std::string>{"Keys In"});
    // The port is to be opened unless openoutput says 0, as it does for Pad.
    EXPECT_TRUE(keys.mOpenOutput);
    EXPECT_EQ(manager.GetCurrentControllerName(), "Pad");

    // Without an owner (the processor) the item count is not compared.
    const std::string threeItems =
        WriteFile("threeitems.prefmidi.xml",
                  Description(Controller("<action type=\"set_led\" version=\"1\" param=\"Mode\"><item itemid=\"1\"/>"
                                         "<item itemid=\"2\"/><item itemid=\"3\"/></action>")));
    // Three items for Mode would be refused with DiscreteOwner, which knows its four values. With
    // no owner there is no count to compare with, so the same file loads.
    OutputMidiManager processorSide(nullptr, NoPorts());
    EXPECT_TRUE(processorSide.LoadMIDIControllers(threeItems, kResolver));
}

TEST(ControllerDescription, ControllerNamesForTheParameterList)
{
    // Set ahead of the capture because the checks below read messages that the loader logs for
    // midi at info level.
    MidiTest::ScopedLogThresholds thresholds("midi info\n");
    LogCapture log;
    const std::string listed = WriteFile(
        "names.prefmidi.xml",
        Description("<controller name=\"A\" midiname=\"a\"/><controller name=\"B\" midiname=\"b\"/>", "Extra"));
    // A default controller without a description is added at the end of the list. In the next file
    // the default is B, which is already listed and doesn't appear twice.
    EXPECT_EQ(OutputMidiManager::ParseControllerNames(listed), (std::vector<std::string>{"A", "B", "Extra"}));
    const std::string defaultListed =
        WriteFile("names2.prefmidi.xml",
                  Description("<controller name=\"A\" midiname=\"a\"/><controller name=\"B\" midiname=\"b\"/>", "B"));
    EXPECT_EQ(OutputMidiManager::ParseControllerNames(defaultListed), (std::vector<std::string>{"A", "B"}));

    // This file has no default controller either, but without any controller that isn't an error:
    // the list is empty and a message is logged. Once a controller is there, the missing default
    // throws, as shown further down.
    const std::string none = WriteFile("nocontroller.prefmidi.xml", "<rootnode/>");
    EXPECT_TRUE(OutputMidiManager::ParseControllerNames(none).empty());
    EXPECT_TRUE(log.Contains(none + ": no MIDI controller.")) << log.All();
    // Never written, so opening it fails; that too gives an empty list and a log message.
    const std::string missing = MidiTest::ScratchFolder() + "/absent.prefmidi.xml";
    EXPECT_TRUE(OutputMidiManager::ParseControllerNames(missing).empty());
    EXPECT_TRUE(log.Contains("[ Norvane::WrapperLib::OutputMidiManager::ParseControllerNames ]  Error on opening XML "
                             "file : " +
                             missing))
        << log.All();

    const std::string noDefault =
        WriteFile("nodefault.prefmidi.xml", "<rootnode><controller name=\"A\" midiname=\"a\"/></rootnode>");
    // The name list passes both kinds of exception on to its caller: CException for a file that
    // breaks the rules, the parser's own for malformed XML. ControllerHardwareOutput, which calls
    // in from outside, must be ready for them.
    EXPECT_THROW(OutputMidiManager::ParseControllerNames(noDefault), Norvane::CException);
    const std::string bad = WriteFile("badxml.prefmidi.xml", "<rootnode><controller name=\"A\"");
    EXPECT_THROW(OutputMidiManager::ParseControllerNames(bad), rapidxml::parse_error);

    // The load logs a parse error and a file without controllers, and then has no controller.
    OutputMidiManager manager(nullptr, NoPorts());
    // Unlike the name list, the load handles a parse error itself and returns false. Broken rules
    // still leave it as CException, so callers need both checks.
    EXPECT_FALSE(manager.LoadMIDIControllers(bad, kResolver));
    EXPECT_TRUE(log.Contains("Error when parsing xml file: ")) << log.All();
    EXPECT_FALSE(manager.LoadMIDIControllers(none, kResolver));
    EXPECT_TRUE(log.Contains(none + ": no output midi config.")) << log.All();
    EXPECT_TRUE(manager.GetControllers().empty());
    // After two failed loads the manager can still be asked for names and answers with empty
    // strings.
    EXPECT_EQ(manager.GetCurrentInputName(), "");
    EXPECT_EQ(manager.FindConnectedController(), "");
}

TEST(ControllerDescription, AnUndescribedDefaultControllerIsActiveWithoutPortOrActions)
{
    const std::string path =
        WriteFile("ghost.prefmidi.xml", Description("<controller name=\"A\" midiname=\"a\"/>", "Ghost"));
    // The port of A is present, so if nothing is opened it is because Ghost has no port, not
    // because none was available.
    auto ports = std::make_shared<MidiTest::FakeMidiPorts>(std::vector<std::string>{"a"});
    OutputMidiManager manager(nullptr, ports);
    ASSERT_TRUE(manager.LoadMIDIControllers(path, kResolver));
    EXPECT_EQ(manager.GetCurrentControllerName(), "Ghost");
    EXPECT_FALSE(manager.HasOpenPort());
    // The active record can be read even for a controller without a description; it is just empty.
    EXPECT_TRUE(manager.GetActiveRecord().mParamActions.empty());
    EXPECT_TRUE(ports->Opened().empty());
    // The search goes through the described controllers and their ports, whichever one is
    // selected, so it finds A while Ghost is current.
    EXPECT_EQ(manager.FindConnectedController(), "A");
}
