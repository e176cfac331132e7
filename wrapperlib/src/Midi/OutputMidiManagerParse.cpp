// Reading of the hardware-controller description ("controllers.prefmidi.xml").
#include "Midi/OutputMidiManager.h"

#include "CException.h"
#include "CLog.h"
#include "Midi/MidiTextTools.h"
#include "Params/ParamInterface.h"
#include "PathTools.h"
#include "xml_tools.h"

#include <algorithm>

namespace Norvane::WrapperLib {

namespace {

using Node = rapidxml::xml_node<char>;
using Attr = rapidxml::xml_attribute<char>;

constexpr const char* kMidiCategory = "midi";
constexpr uint8_t kMaxItemId = 127; // item numbers travel in 7-bit bytes

// The position of each text is the numeric value of its MidiControllerMessageType.
// ParseMessageType returns the index it finds as the type and MidiControllerMessageTypeName
// indexes with the type, so a new message type has to be added at the same place here and in the
// enum.
const char* const kMessageTypeNames[] = {"set_value", "set_led", "set_led_color", "lcd", "send_current_values"};

std::string Text(const Attr* attribute)
{
    return XmlTools::AttributeValue(attribute);
}

std::string ElementName(const Node* element)
{
    // Built from pointer and length, so the result doesn't depend on a terminator after the name
    // in the parsed buffer.
    return std::string(element->name(), element->name_size());
}

// Protocol versions that have an encoder for the message type.
bool IsSupported(uint64_t type, int32_t version)
{
    // The accepted pairs differ per type: set_led passes with version 1 or 2, while set_led_color
    // with version 1 is refused and makes ParseProtocolVersion throw.
    switch (type) {
    case kMidiMessageSetValue:
    case kMidiMessageSetLed:
        return version == 1 || version == 2;
    case kMidiMessageSetLedColor:
    case kMidiMessageLcd:
        return version == 2;
    default:
        return false; // send_current_values is only read from a single action, without version
    }
}

// Types that address hardware items. ParseActionDetails demands either an itemid or a list of
// items for these and refuses both for the other types.
bool UsesItems(uint64_t type)
{
    return type == kMidiMessageSetValue || type == kMidiMessageSetLed || type == kMidiMessageSetLedColor;
}

uint32_t ParseItemId(const std::string& value, const MidiControllerRecord& controller)
{
    uint32_t id = 0;
    if (!MidiText::ParseUnsigned32(value, id))
        NV_THROW(controller.mName + ": Bad itemid: " + value);
    // The parser accepts any 32-bit number, so the range needs its own check: 127 passes, 128
    // throws. 0 passes here as well; the item list refuses it itself, because there 0 stands for
    // all items off.
    if (id > kMaxItemId)
        NV_THROW(controller.mName + ": itemid must be between 0 and 127: " + value);
    return id;
}

} // namespace

const char* MidiControllerMessageTypeName(uint64_t type)
{
    // The type is unsigned, so this one comparison keeps every value outside the table from being
    // used as an index.
    return type <= kMidiMessageSendCurrentValues ? kMessageTypeNames[type] : "";
}

// Reads the file, drops the previous state, builds one record per controller element and selects
// the default one at the end. It returns false, with no controllers and the port closed, when the
// file can't be read or parsed, has no rootnode or lists no controller. Content that breaks a rule
// raises an exception instead.
bool OutputMidiManager::LoadMIDIControllers(const std::string& path, const JuceNorvaneLib::ParamNameResolver& resolver)
{
    rapidxml::xml_document<char> document;
    // RapidXml nodes point into the parsed text instead of owning copies, so this buffer has to
    // live as long as nodes and attributes are being read.
    std::string text;
    Node* root = nullptr;
    try {
        if (ReadFileToString(path, document, text, false))
            root = document.first_node("rootnode");
    } catch (const rapidxml::parse_error& e) {
        // Malformed XML is handled like an unreadable file: the null root leads to the false
        // return below, after the old state has been cleared.
        NV_LOG(kMidiCategory, kLogError, "Error when parsing xml file: ", e.what());
        root = nullptr;
    }

    // Runs whatever the outcome of the read, so a failed reload doesn't leave the former
    // controllers, their open port or their name in use.
    mControllers.clear();
    ClosePort();
    mCurrentName.clear();

    if (root == nullptr) {
        NV_LOG_LOC(kMidiCategory, kLogError, " Error on opening XML file : ", path);
        return false;
    }
    // A file without controllers is a valid way to have no MIDI output: it is logged as
    // information only, and is tested before defaultcontroller is required, so such a file may
    // leave that node out.
    if (root->first_node("controller") == nullptr) {
        NV_LOG_LOC(kMidiCategory, kLogInfo, path, ": no output midi config.");
        return false;
    }

    const Node* defaultNode = root->first_node("defaultcontroller");
    if (defaultNode == nullptr)
        XmlTools::ThrowMissingNode(__FILE__, __LINE__, "defaultcontroller", "");
    const Attr* defaultName = defaultNode->first_attribute("name");
    XmlTools::RequireAttribute(defaultName, __FILE__, __LINE__, "name", "");
    const std::string defaultControllerName = Text(defaultName);

    for (Node* node = root->first_node("controller"); node != nullptr; node = node->next_sibling("controller")) {
        MidiControllerRecord record;
        const Attr* name = node->first_attribute("name");
        XmlTools::RequireAttribute(name, __FILE__, __LINE__, "name", "");
        record.mName = Text(name);
        XmlTools::RequireAttribute(node->first_attribute("midiname"), __FILE__, __LINE__, "midiname", "");
        // RapidXml keeps repeated attributes, so one element may carry several midiname
        // attributes; midiname="A" midiname="B" yields two output names in that order.
        for (Attr* a = node->first_attribute("midiname"); a != nullptr; a = a->next_attribute("midiname"))
            record.mOutputNames.push_back(Text(a));
        for (Attr* a = node->first_attribute("inputname"); a != nullptr; a = a->next_attribute("inputname"))
            record.mInputNames.push_back(Text(a));
        // Input and output names must end up as lists of equal length. With no inputname the
        // output names serve for both; two outputs with a single input name are refused.
        if (record.mInputNames.empty()) {
            record.mInputNames = record.mOutputNames;
        } else if (record.mInputNames.size() != record.mOutputNames.size()) {
            NV_THROW(path + ": " + record.mName +
                     " : there must be as much midi input names as output names.(or don't give any input name to use "
                     "the same as output).");
        }
        if (const Attr* openOutput = node->first_attribute("openoutput"))
            record.mOpenOutput = XmlTools::GetBoolAttribute(openOutput, "controller");
        // The record is stored first and its actions are then parsed in place. The local one has
        // been moved from and must not be used any more, and if an action fails, the stored record
        // stays in the list with the actions read up to that point.
        mControllers.push_back(std::move(record));
        ParseControllerActions(node, mControllers.back(), resolver);
    }

    // The comparison is exact, and when several controllers share the name the first one is taken.
    auto found = std::find_if(mControllers.begin(), mControllers.end(),
                              [&](const MidiControllerRecord& r) { return r.mName == defaultControllerName; });
    if (found == mControllers.end()) {
        // The default may name a controller that the file doesn't describe. It then gets a record
        // with no port names and no actions that asks for no output, so there is always a record
        // to select.
        MidiControllerRecord empty;
        empty.mName = defaultControllerName;
        empty.mOpenOutput = false;
        mControllers.push_back(std::move(empty));
        // push_back may reallocate the vector and invalidate the earlier iterator, so it is taken
        // again.
        found = mControllers.end() - 1;
    }
    // Selection waits until the list is complete, because it passes a reference to an element,
    // which a later push_back could leave dangling.
    SelectController(*found, -1);
    return true;
}

// Reads just the names and touches no manager state, so it can run without loading anything. Port
// names and actions aren't checked: a file that LoadMIDIControllers refuses may still give names
// here.
std::vector<std::string> OutputMidiManager::ParseControllerNames(const std::string& path)
{
    rapidxml::xml_document<char> document;
    std::string text;
    const bool read = ReadFileToString(path, document, text, false);
    const Node* root = read ? document.first_node("rootnode") : nullptr;
    if (root == nullptr) {
        NV_LOG_LOC(kMidiCategory, kLogError, " Error on opening XML file : ", path);
        return {};
    }
    if (root->first_node("controller") == nullptr) {
        NV_LOG_LOC(kMidiCategory, kLogInfo, path, ": no MIDI controller.");
        return {};
    }
    const Node* defaultNode = root->first_node("defaultcontroller");
    if (defaultNode == nullptr)
        XmlTools::ThrowMissingNode(__FILE__, __LINE__, "defaultcontroller", "");
    const Attr* defaultName = defaultNode->first_attribute("name");
    XmlTools::RequireAttribute(defaultName, __FILE__, __LINE__, "name", "");

    std::vector<std::string> names;
    for (const Node* node = root->first_node("controller"); node != nullptr; node = node->next_sibling("controller")) {
        const Attr* name = node->first_attribute("name");
        XmlTools::RequireAttribute(name, __FILE__, __LINE__, "name", "");
        names.push_back(Text(name));
    }
    // Mirrors the extra record that LoadMIDIControllers adds: controllers A and B with the default
    // C give A, B, C, whereas a default of B adds nothing.
    if (std::find(names.begin(), names.end(), Text(defaultName)) == names.end())
        names.push_back(Text(defaultName));
    return names;
}

// Fills the record in three passes: single action elements, then actions groups, then flags. The
// action lists follow this order and not that of the document, so a single action written after a
// group still comes before the group's entries.
void OutputMidiManager::ParseControllerActions(const XmlNode* controllerNode, MidiControllerRecord& record,
                                               const JuceNorvaneLib::ParamNameResolver& resolver)
{
    for (const Node* element = controllerNode->first_node("action"); element != nullptr;
         element = element->next_sibling("action")) {
        const uint64_t type = ParseMessageType(element, record);
        // send_current_values has no protocol version to choose; it is stored as version 1 and a
        // version attribute on it isn't read.
        const int32_t version = type == kMidiMessageSendCurrentValues ? 1 : ParseProtocolVersion(element, type, record);
        MidiControllerAction action;
        // Only the presence of the attribute counts, not its value, so init="0" also makes a
        // start-up action. With init present a param attribute is not read and mParam stays -1.
        const bool init = element->first_attribute("init") != nullptr;
        if (init) {
            if (type == kMidiMessageLcd)
                NV_THROW(record.mName + ": lcd action can't be done at init.");
        } else {
            if (element->first_attribute("param") == nullptr)
                NV_THROW("  " + record.mName +
                         ": single action node requires \"init\" or \"param\" attribute.\n  Did you mean \"actions\" "
                         "instead of \"action\" ?\n");
            // Has to be set before ParseActionDetails, which uses mParam to find the parameter
            // whose value count the item list must match.
            action.mParam = ParseActionParam(element, record, resolver);
        }
        ParseActionDetails(element, action, type, version, record);
        (init ? record.mInitActions : record.mParamActions).push_back(std::move(action));
    }

    for (const Node* group = controllerNode->first_node("actions"); group != nullptr;
         group = group->next_sibling("actions")) {
        // Type and version are read once from the group and apply to all its children, which
        // supply only their parameter, items, onvalue and CC mode.
        const uint64_t type = ParseMessageType(group, record);
        // Called for every type here, unlike for single actions, so a group of send_current_values
        // is refused as having no supported version.
        const int32_t version = ParseProtocolVersion(group, type, record);
        if (group->first_attribute("init") != nullptr || group->first_attribute("param") != nullptr)
            NV_THROW("  " + record.mName +
                     ": actions node can't have \"init\" or \"param\" attribute (must be child nodes).\n  Did you "
                     "mean \"action\" instead of \"actions\" ?\n");
        for (const Node* child = group->first_node("param"); child != nullptr; child = child->next_sibling("param")) {
            MidiControllerAction action;
            action.mParam = ParseActionParam(child, record, resolver);
            ParseActionDetails(child, action, type, version, record);
            record.mParamActions.push_back(std::move(action));
        }
        for (const Node* child = group->first_node("init"); child != nullptr; child = child->next_sibling("init")) {
            if (type == kMidiMessageLcd)
                NV_THROW(record.mName + ": lcd or display_value action can't be done at init.");
            MidiControllerAction action;
            ParseActionDetails(child, action, type, version, record);
            record.mInitActions.push_back(std::move(action));
        }
    }

    // Several flags elements are applied in document order, so a later one overrides an earlier
    // one.
    for (const Node* flags = controllerNode->first_node("flags"); flags != nullptr;
         flags = flags->next_sibling("flags"))
        ParseFlags(record, flags);
}

uint64_t OutputMidiManager::ParseMessageType(const XmlNode* element, const MidiControllerRecord& controller)
{
    const Attr* type = element->first_attribute("type");
    XmlTools::RequireAttribute(type, __FILE__, __LINE__, "type", "");
    const std::string value = Text(type);
    // The match is exact, including case, and the index found is the enum value itself.
    for (uint64_t i = 0; i <= kMidiMessageSendCurrentValues; ++i) {
        if (value == kMessageTypeNames[i])
            return i;
    }
    NV_THROW(controller.mName + ": Unknown midi message type '" + value + "'");
}

int32_t OutputMidiManager::ParseProtocolVersion(const XmlNode* element, uint64_t type,
                                                const MidiControllerRecord& controller)
{
    const Attr* versionAttr = element->first_attribute("version");
    XmlTools::RequireAttribute(versionAttr, __FILE__, __LINE__, "version", "");
    const std::string value = Text(versionAttr);
    uint32_t version = 0;
    if (!MidiText::ParseUnsigned32(value, version))
        NV_THROW(controller.mName + ": Bad version for action node: '" + value + "'");
    // Range and support are separate checks: version 3 fails here for every type, while version 1
    // of lcd gets past this line and fails in IsSupported.
    if (version != 1 && version != 2)
        NV_THROW(controller.mName + ": Bad version for action node: '" + value + "'. Max version is 2");
    if (!IsSupported(type, static_cast<int32_t>(version)))
        NV_THROW(controller.mName + ": Action '" + Text(element->first_attribute("type")) +
                 "' not supported by protocol version " + std::to_string(version));
    return static_cast<int32_t>(version);
}

int32_t OutputMidiManager::ParseActionParam(const XmlNode* element, const MidiControllerRecord& controller,
                                            const JuceNorvaneLib::ParamNameResolver& resolver)
{
    const Attr* param = element->first_attribute("param");
    XmlTools::RequireAttribute(param, __FILE__, __LINE__, "param", "");
    const std::string name = Text(param);
    // An empty resolver makes every name unknown, so a description with parameter actions can't be
    // loaded without one.
    const uint32_t id = resolver ? resolver(name) : JuceNorvaneLib::kUnknownParamId;
    if (id == JuceNorvaneLib::kUnknownParamId)
        NV_THROW(controller.mName + ": bad parameter name: " + name);
    return static_cast<int32_t>(id);
}

// Fills everything in the action except mParam, which the caller sets beforehand, and mLastCCTime.
// It serves action elements as well as the param and init children of groups.
void OutputMidiManager::ParseActionDetails(const XmlNode* element, MidiControllerAction& action, uint64_t type,
                                           int32_t version, const MidiControllerRecord& controller)
{
    action.mType = type;
    action.mVersion = version;
    const std::string typeText = MidiControllerMessageTypeName(type);
    const std::string elementName = ElementName(element);

    const Attr* onValue = element->first_attribute("onvalue");
    if (type == kMidiMessageLcd || type == kMidiMessageSendCurrentValues) {
        if (onValue != nullptr)
            NV_THROW(controller.mName + ": " + typeText + ": can't have 'onvalue' attribute.");
    } else if (onValue != nullptr) {
        int32_t value = 0;
        if (!MidiText::ParseSigned32AutoBase(Text(onValue), value))
            NV_THROW(controller.mName + ": Bad onvalue: " + Text(onValue));
        // Since valid values are 0 to 127, -1 remains free to mean that the attribute is absent.
        if (value < 0 || value > 127)
            NV_THROW(controller.mName + ": onvalue must be between 0 and 127.");
        action.mOnValue = value;
    } else {
        action.mOnValue = -1;
    }

    const Attr* transmit = element->first_attribute("transmitfromcc");
    const Attr* only = element->first_attribute("onlyfromcc");
    // Presence alone makes the conflict: both attributes together are refused even if one of them
    // is false. A single attribute set to false gives the normal mode, just like leaving both out.
    if (transmit != nullptr && only != nullptr)
        NV_THROW(controller.mName + ": can't have both transmitfromcc and onlyfromcc.");
    if (transmit != nullptr)
        action.mCCMode = XmlTools::GetBoolAttribute(transmit, elementName) ? kCCModeTransmitFromCC : kCCModeNormal;
    else if (only != nullptr)
        action.mCCMode = XmlTools::GetBoolAttribute(only, elementName) ? kCCModeOnlyFromCC : kCCModeNormal;
    else
        action.mCCMode = kCCModeNormal;

    const Attr* itemId = element->first_attribute("itemid");
    const Node* firstItem = element->first_node("item");
    if (UsesItems(type)) {
        const std::string context = elementName == "param"
                                        ? ": action on param " + Text(element->first_attribute("param"))
                                        : std::string(": action on init ");
        if (itemId != nullptr && firstItem != nullptr)
            NV_THROW(controller.mName + context + ": can't have an itemid attribute and a list of items'");
        if (itemId == nullptr && firstItem == nullptr)
            NV_THROW(controller.mName + context + ": must have either an itemid attribute or a list of items'");
        // With a single itemid mItems stays empty, and the value count of the parameter isn't
        // compared with anything.
        if (itemId != nullptr) {
            action.mItemId = ParseItemId(Text(itemId), controller);
            return;
        }
        // Entries keep the document order, with all_items_off stored as 0 in its place. Items 5,
        // all off and 7 give {5, 0, 7}, which suits a discrete parameter with three values.
        for (const Node* item = firstItem; item != nullptr; item = item->next_sibling("item")) {
            const Attr* id = item->first_attribute("itemid");
            const Attr* allOff = item->first_attribute("all_items_off");
            if (id != nullptr && allOff == nullptr) {
                const uint32_t value = ParseItemId(Text(id), controller);
                if (value == 0)
                    NV_THROW(controller.mName +
                             ": cannot have itemid=0. You must use all_items_off='1' (all others items are off)");
                action.mItems.push_back(value);
            } else if (allOff != nullptr && id == nullptr) {
                if (Text(allOff) != "1")
                    NV_THROW(controller.mName + ": noitem=1 is the only syntax enabled with attribute all_items_off");
                action.mItems.push_back(0);
            } else {
                NV_THROW(controller.mName +
                         ": must have EITHER an itemid=Item HW or all_items_off='1' (all others items are off)");
            }
        }
        // The count can be checked only when the owner has the parameter. Start-up actions are
        // left out first, as their -1 would otherwise be cast to a huge identifier and looked up.
        // Parameters that aren't discrete accept a list of any length.
        const ParamInterface* param = action.mParam != -1 ? OwnerParam(static_cast<uint32_t>(action.mParam)) : nullptr;
        if (param != nullptr && param->IsDiscrete() && param->GetValueCount() != action.mItems.size())
            NV_THROW(controller.mName + ": nb items (" + std::to_string(action.mItems.size()) +
                     ") MUST BE EQUAL to param nb items (" + std::to_string(param->GetValueCount()) + ")");
        return;
    }
    // Reached only by lcd and send_current_values, since the types that use items have returned
    // above.
    if (itemId != nullptr || firstItem != nullptr)
        NV_THROW(controller.mName + ": " + typeText + " action can't have an itemid attribute or a list of items.'");
}

void OutputMidiManager::ParseFlags(MidiControllerRecord& record, const XmlNode* flagsElement)
{
    const Attr* displayValues = flagsElement->first_attribute("display_values");
    // Without the attribute the flag keeps its current state, while an explicit false clears it,
    // so a second flags element can undo what an earlier one set.
    if (displayValues == nullptr)
        return;
    if (XmlTools::GetBoolAttribute(displayValues, "flags"))
        record.mFlags |= MidiControllerRecord::kFlagDisplayValues;
    else
        record.mFlags &= ~MidiControllerRecord::kFlagDisplayValues;
}

} // namespace Norvane::WrapperLib
