// Reading and writing of MIDI configuration files ("plugin.prefmidi.xml" and the
// configurations inside a hardware-controller description).
#include "Midi/MidiConfigManager.h"

#include "CException.h"
#include "CLog.h"
#include "Midi/MidiTextTools.h"
#include "PathTools.h"
#include "xml_tools.h"

#include <rapidxml/rapidxml.hpp>
#include <rapidxml/rapidxml_print.hpp>

// RapidXml reads a node's last-attribute link only once it has a first one; GCC
// cannot see that through the memory pool.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>

namespace Norvane::JuceNorvaneLib {

namespace {

using Document = rapidxml::xml_document<char>;
using Node = rapidxml::xml_node<char>;
using Attr = rapidxml::xml_attribute<char>;

constexpr const char* kMidiCategory = "midi";
constexpr const char* kDescriptionCategory = "description";

// RapidXml keeps the pointer to the name without copying it, so the name must outlive the
// document; the callers pass string literals.
Node* AddElement(Document& document, Node* parent, const char* name)
{
    Node* node = document.allocate_node(rapidxml::node_element, name);
    parent->append_node(node);
    return node;
}

// The value is copied into the document's pool because callers pass temporaries, such as the
// result of std::to_string. The attribute name is not copied and must outlive the document.
void AddAttribute(Document& document, Node* element, const char* name, const std::string& value)
{
    element->append_attribute(document.allocate_attribute(name, document.allocate_string(value.c_str())));
}

// Six decimals are enough to restore a step: 64 is written as 64/127 = 0.503937, and
// RangeStepFromFile gives 0.503937 * 127 + 0.5 = 64.49..., cut to 64.
std::string SixDecimals(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.6f", static_cast<double>(value));
    return text;
}

// Range end in 0..1 as stored in steps of 1/127.
uint8_t RangeStepFromFile(double x)
{
    // Written as a negation so that NaN, for which each comparison is false, ends here as 0 and
    // does not reach the integer cast below.
    if (!(x > 0.0))
        return 0;
    if (x >= 1.0)
        return 127;
    const float scaled = static_cast<float>(x) * 127.0f;
    return static_cast<uint8_t>(static_cast<int32_t>(scaled + 0.5f));
}

// Clamps where a plain cast would wrap: 4294967296 would become controller 0, a valid position,
// but as INT32_MAX it is turned down by MidiPositionIndex.
int32_t ClampedInt32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Parameter identifiers with bit 31 set are written as negative numbers;
// unsigned spellings of them are read as well.
int32_t ParamIdFromFile(int64_t value)
{
    // Both spellings give the same bits: 2147483649 and -2147483647 each become 0x80000001, held
    // as -2147483647. A number that fits neither 32-bit form gives -1, the value for no parameter.
    if (value >= INT32_MIN && value <= static_cast<int64_t>(UINT32_MAX))
        return static_cast<int32_t>(static_cast<uint32_t>(value));
    return -1;
}

} // namespace

// Writes the user's configurations, not those of the hardware controller. An empty name writes all
// of them, any other name just the one it matches after normalization. The name of the current
// configuration is written in either case. Failures, exceptions included, are logged and returned
// as false.
bool MidiConfigManager::SaveMIDIConfigs(const std::string& path, const std::string& name)
{
    try {
        Document document;
        Node* declaration = document.allocate_node(rapidxml::node_declaration);
        declaration->append_attribute(document.allocate_attribute("version", "1.0"));
        declaration->append_attribute(document.allocate_attribute("encoding", "utf-8"));
        document.append_node(declaration);
        Node* root = AddElement(document, &document, "rootnode");

        Node* defaultNode = AddElement(document, root, "defaultmidiconfig");
        AddAttribute(document, defaultNode, "name", mCurrentName);

        const std::string key = NormalizeMidiConfigName(name);
        for (const MidiAssignmentConfig& config : mConfigs) {
            if (!name.empty() && config.Name() != key)
                continue;
            Node* configNode = AddElement(document, root, "midiconfig");
            AddAttribute(document, configNode, "name", config.Name());
            for (int32_t i = 0; i < MidiAssignmentConfig::kNbAssignableControllers; ++i) {
                const MidiCCAssignment& a = config.assignments[i];
                // An assigned position with parameter -1 drives nothing, as EffectiveTarget tells,
                // so it is left out like a free one.
                if (a.assigned == 0 || a.paramId == -1)
                    continue;
                Node* node = AddElement(document, configNode, "assignment");
                // Reverses MidiPositionIndex: index 267 is controller 267 % 130 = 7 on channel 267
                // / 130 = 2. Channels are written from 0.
                AddAttribute(document, node, "controller",
                             std::to_string(i % MidiAssignmentConfig::kNbControllersPerChannel));
                AddAttribute(document, node, "channel",
                             std::to_string(i / MidiAssignmentConfig::kNbControllersPerChannel));
                AddAttribute(document, node, "paramid", std::to_string(a.paramId));
                AddAttribute(document, node, "min", SixDecimals(static_cast<float>(a.min) * kOneOver127));
                AddAttribute(document, node, "max", SixDecimals(static_cast<float>(a.max) * kOneOver127));
                AddAttribute(document, node, "isrelative", a.relative == 1 ? "1" : "0");
                // Only a mode other than the default is written, so files stay as short as before.
                if (a.takeover != kTakeoverNone && TakeoverModeWord(a.takeover) != nullptr)
                    AddAttribute(document, node, "takeover", TakeoverModeWord(a.takeover));
            }
        }

        std::string text;
        // The whole text is built in memory first, so an exception up to this point leaves the
        // existing file as it was.
        rapidxml::print(std::back_inserter(text), document, 0);
        if (!MidiText::ReplaceFileContents(path, text)) {
            NV_LOG_LOC(kMidiCategory, kLogError, " Failed to save midi config pref on file ", path);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        NV_LOG_LOC(kDescriptionCategory, kLogError, "[XML] Error on write midi config file ", path, " : ", e.what());
    } catch (...) {
        NV_LOG_LOC(kDescriptionCategory, kLogError, "[XML] Error on write midi config file ", path);
    }
    return false;
}

// Stores a configuration read from a file under its own name, replacing one of the same name in
// the chosen list. False means that the record was turned down because the user's list already
// holds "Empty"; the controller's list has no such exception.
bool MidiConfigManager::StoreLoadedConfig(const MidiAssignmentConfig& record, bool controllerConfigs)
{
    const std::string name = record.Name();
    // The user's "Empty" configuration is the reset target: a file never fills it.
    if (!controllerConfigs && name == "Empty" && HasMIDIConfig(name))
        return false;
    StoreMIDIConfig(name, record, controllerConfigs ? mControllerConfigs : mConfigs);
    return true;
}

// Reads each configuration into a fresh record and stores it once all its assignments are read. An
// error in the file's content ends the load with false, but configurations stored before it stay
// in the list, so false does not mean that nothing changed. The resolver is needed just for files
// that name parameters with "param"; without one, such a file fails.
bool MidiConfigManager::LoadMIDIConfigs(const std::string& path, bool controllerConfigs,
                                        const ParamNameResolver& resolver)
{
    try {
        Document document;
        std::string text;
        const bool read = ReadFileToString(path, document, text, false, kMaxSettingsFileBytes);
        Node* root = read ? document.first_node("rootnode") : nullptr;
        if (root == nullptr) {
            NV_LOG_LOC(kMidiCategory, kLogError, " Error on opening XML file : filename_plug_prefmidi = ", path);
            return false;
        }

        for (Node* configNode = root->first_node("midiconfig"); configNode != nullptr;
             configNode = configNode->next_sibling("midiconfig")) {
            Attr* nameAttr = configNode->first_attribute("name");
            if (nameAttr == nullptr)
                return false;
            // Kept on the heap because a record holds all 2080 positions. A new one for each
            // configuration also makes sure that positions the file does not mention start
            // unassigned.
            auto record = std::make_unique<MidiAssignmentConfig>();
            record->SetName(nameAttr->value());

            for (Node* node = configNode->first_node("assignment"); node != nullptr;
                 node = node->next_sibling("assignment")) {
                Attr* controllerAttr = node->first_attribute("controller");
                Attr* channelAttr = node->first_attribute("channel");
                Attr* paramIdAttr = node->first_attribute("paramid");
                Attr* paramAttr = node->first_attribute("param");
                Attr* minAttr = node->first_attribute("min");
                Attr* maxAttr = node->first_attribute("max");
                Attr* relativeAttr = node->first_attribute("isrelative");
                Attr* takeoverAttr = node->first_attribute("takeover");

                // A missing controller or channel becomes -1, which puts the position outside the
                // table, so the assignment is skipped below. A missing range end falls back to the
                // full range, 0 to 1.
                const int32_t controller =
                    controllerAttr ? ClampedInt32(MidiText::LeadingInteger(controllerAttr->value())) : -1;
                const int32_t channel = channelAttr ? ClampedInt32(MidiText::LeadingInteger(channelAttr->value())) : -1;
                const double min = minAttr ? MidiText::LeadingReal(minAttr->value()) : 0.0;
                const double max = maxAttr ? MidiText::LeadingReal(maxAttr->value()) : 1.0;

                // Stays -1 when the assignment names no parameter at all. The position is then
                // marked as assigned but drives nothing, and SaveMIDIConfigs leaves it out.
                int32_t target = -1;
                if (paramIdAttr != nullptr && paramAttr != nullptr) {
                    NV_LOG_LOC(kMidiCategory, kLogError, " Can't have both 'param' and 'paramid' attributes.");
                    return false;
                }
                if (paramIdAttr != nullptr) {
                    target = ParamIdFromFile(MidiText::LeadingInteger(paramIdAttr->value()));
                } else if (paramAttr != nullptr) {
                    if (!resolver) {
                        NV_LOG_LOC(kMidiCategory, kLogError,
                                   "Can't use a param name in that context. Please use paramid instead.");
                        return false;
                    }
                    const uint32_t id = resolver(paramAttr->value());
                    if (id == kUnknownParamId) {
                        NV_LOG_LOC(kMidiCategory, kLogError, "Can't load param name ", paramAttr->value());
                        return false;
                    }
                    // Keeps the bits, so an identifier with bit 31 set turns negative, the same
                    // form that ParamIdFromFile gives.
                    target = static_cast<int32_t>(id);
                }
                const int32_t relative =
                    relativeAttr != nullptr && MidiText::LeadingInteger(relativeAttr->value()) == 1 ? 1 : 0;
                int32_t takeover = kTakeoverNone;
                // An absent attribute means no takeover, which is how SaveMIDIConfigs writes that
                // mode. An unknown word fails the whole load.
                if (takeoverAttr != nullptr && !TakeoverModeFromWord(takeoverAttr->value(), takeover)) {
                    NV_LOG_LOC(kMidiCategory, kLogError, " Unknown takeover mode : ", takeoverAttr->value());
                    return false;
                }

                // A position outside the table costs just this assignment, and the load goes on.
                // When two assignments name the same position, the later one replaces the earlier.
                const int32_t index = MidiPositionIndex(controller, channel);
                if (index < 0) {
                    NV_LOG_LOC(kMidiCategory, kLogWarning, " Assignment skipped in configuration ", record->Name(),
                               ": controller (", controller, ") must be 0..129 and channel (", channel,
                               ") 0..15 in file ", path);
                    continue;
                }
                MidiCCAssignment& position = record->assignments[index];
                position.assigned = 1;
                position.paramId = target;
                position.relative = relative;
                position.min = RangeStepFromFile(min);
                position.max = RangeStepFromFile(max);
                position.takeover = takeover;
            }
            // The result is ignored on purpose of the flow: a refused "Empty" is no error, and the
            // rest of the file still counts.
            StoreLoadedConfig(*record, controllerConfigs);
        }

        Node* defaultNode = root->first_node("defaultmidiconfig");
        if (defaultNode == nullptr)
            XmlTools::ThrowMissingNode(__FILE__, __LINE__, "defaultmidiconfig", "");
        Attr* defaultName = defaultNode->first_attribute("name");
        XmlTools::RequireAttribute(defaultName, __FILE__, __LINE__, "name", "");
        std::string selected = defaultName->value();

        if (!HasMIDIConfig("Empty")) {
            auto empty = std::make_unique<MidiAssignmentConfig>();
            empty->SetName("Empty");
            StoreMIDIConfig("Empty", *empty, controllerConfigs ? mControllerConfigs : mConfigs);
            // An empty name that names a configuration of its own stays selected.
            if (selected.empty() && !HasMIDIConfig("", controllerConfigs ? mControllerConfigs : mConfigs))
                selected = "Empty";
        }

        // Done after all configurations are stored, because the setters look the name up in their
        // list and select the empty name when it is not there. They also request a takeover reset
        // if the selection changes.
        if (controllerConfigs)
            SetCurrentControllerMIDIConfig(selected);
        else
            SetCurrentMIDIConfig(selected);
        return true;
    } catch (const std::exception& e) {
        NV_LOG_LOC(kDescriptionCategory, kLogError, "[XML] Error on parse midi config file ", path, " : ", e.what());
    } catch (...) {
        NV_LOG_LOC(kDescriptionCategory, kLogError, "[XML] Error on parse midi config file ", path);
    }
    return false;
}

} // namespace Norvane::JuceNorvaneLib
