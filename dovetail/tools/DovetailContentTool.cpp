// Writes the west-coast instrument's content file from the engine's own
// parameter table, so that the host parameters carry exactly the engine's
// names. Usage: dovetail_content_tool <output.xml>
//
// Host-visible (vst): every float parameter the user sets; the routing inputs
// ("Scheduler_...In") are discrete, their items the engine's source names. Internal: the
// mandatory parameters of every content file, the values the engine reports
// back (lamps, positions, steps), the data parameters and the processor's
// tool-tip pair. The insert slots' unused positions are not declared.
#include "DovetailVProcessor.h"

#include "ParameterSlots.h"
#include "Scheduler.h"

#include "xml_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

using namespace Norvane;
using namespace Norvane::DovetailEngine;

namespace {

// Values the engine reports back that are not user settings.
const std::set<uint32_t> kReportedIds = {27,  39,  532, 533, 537, 561, 568, 569, 570, 587, 588,
                                         589, 630, 669, 676, 702, 703, 704, 705, 706, 709};
const std::set<uint32_t> kInternalIds = {894, kPresetLoadingId};

std::string Number(float v)
{
    std::ostringstream text;
    text.precision(7);
    text << v;
    return text.str();
}

bool IsReported(uint32_t id)
{
    if (kReportedIds.count(id))
        return true;
    // The envelopes' read-back position pair.
    if (id >= 52 && id <= 531) {
        const uint32_t slot = (id - 52) % 96;
        return slot == FunctionGeneratorSlot::kFeedbackNextPoint ||
               slot == FunctionGeneratorSlot::kFeedbackPositionInSegment;
    }
    return false;
}

// The value a new preset starts from: the module's own value after the engine
// was prepared, the centre for a symmetric range, and for the engine-level
// group all sequencer steps and gates at half length, envelopes enabled.
// A new preset plays the keyboard: the complex oscillator follows the keys
// through the first gate and mix-mute channel A. The gate follows the voice's
// envelope, which the key pulse starts and holds while the key is down, so a
// released note ends; with the modules' own values (all 0) it would be silent.
float DefaultValue(Dovetail& engine, uint32_t id)
{
    switch (id) {
    case 895:
    case 902:
        return 1.0f;
    case 896:
        return 0.5f;
    case 51: // OutputSection_MasterVolume: one voice peaks just below full scale
        return 0.35f;
    case 656: // Scheduler_Gate1In: "EnvelopeOut"
        return 2.0f / 16.0f;
    case 28:  // Dovetail_LowPassGate1_LevelAmount
    case 607: // ComplexOscPartOne_Keyboard
    case 710: // MixMute_ChanA
    case 661: // EnvelopeGenerator_Attack: fastest
    case 667: // EnvelopeGenerator_Trigger: the key pulse
    case 668: // EnvelopeGenerator_Mode: the low gate threshold holds while the key is down
        return 1.0f;
    case 10:  // ModulationOscillator_Fine
    case 608: // ComplexOscPartOne_Fine: both fine knobs at their centre, where the
              // oscillators follow the keys in tune (note 69 at 440 Hz)
    case 663: // EnvelopeGenerator_Sustain
    case 665: // EnvelopeGenerator_Decay: about a quarter of a second
        return 0.5f;
    default:
        break;
    }
    const dsp::ModuleParameter* slot = engine.GetParameterSlot(id);
    if (!slot)
        return 0.0f;
    if (slot->Curve() == dsp::kCurveLinear && slot->Min() == -slot->Max())
        return 0.5f;
    const float p = slot->GetPosition();
    return std::isfinite(p) ? p : 0.0f;
}

// A routing input: one item per source of the engine, the value item k / 16
// as the engine reads it.
bool IsRoutingInput(const std::string& name)
{
    for (const RoutingInput& input : kRoutingInputs)
        if (name == std::string("Scheduler_") + input.name)
            return true;
    return false;
}

std::string Param(const std::string& name, const std::string& attributes)
{
    return "    <param name=\"" + Norvane::XmlTools::EscapeXmlText(name) +
           "\" processor_instance=\"Dovetail\" processor_paramname=\"SAME_AS_VST_NAME\"" + attributes + "/>\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: dovetail_content_tool <output.xml>\n";
        return 2;
    }
    Processor::DovetailVProcessor processor;
    processor.Initialize(nullptr, false);
    Dovetail& engine = processor.GetEngine();

    std::string vst;
    std::string reported;
    std::set<std::string> names;
    for (uint32_t id = 0; id < kProcessorParameterCount; ++id) {
        Processor::ParamInfo info;
        processor.GetParameterInfo(id, &info);
        const std::string name = info.mName;
        if (name.empty() || name.back() == '_' || names.count(name))
            continue; // an insert slot's unused position
        if (id == kGuiCommandId || id == kGravityStateId || id == kOctaveStateId || id == kNoteMatrixId ||
            kInternalIds.count(id) || id >= kToolTipUpdateId)
            continue; // declared by hand below
        names.insert(name);
        if (IsRoutingInput(name)) {
            const float last = static_cast<float>(kRoutingSourceCount - 1);
            const int item = static_cast<int>(std::lround(std::clamp(DefaultValue(engine, id), 0.0f, 1.0f) * last));
            vst += "    <param name=\"" + Norvane::XmlTools::EscapeXmlText(name) +
                   "\" processor_instance=\"Dovetail\" processor_paramname=\"SAME_AS_VST_NAME\" default_item=\"" +
                   std::to_string(item) + "\">";
            for (const char* source : kRoutingSourceNames)
                vst += std::string("<item text=\"") + source + "\"/>";
            vst += "</param>\n";
            continue;
        }
        const std::string value = " defaultvalnorm=\"" + Number(DefaultValue(engine, id)) + "\"";
        if (IsReported(id))
            reported += Param(name, value + " enginelistener=\"1\" notsetmodified=\"1\" ignoreonload=\"1\"");
        else
            vst += Param(name, value);
    }

    std::ofstream out(argv[1], std::ios::binary);
    if (!out) {
        std::cerr << "cannot write " << argv[1] << "\n";
        return 1;
    }
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!-- Content of the west-coast synthesizer: the host parameters of its engine by the engine's own\n"
           "     names, and its internal parameters. Written by dovetail_content_tool from the engine's\n"
           "     parameter table; rewrite it with the tool when the table changes. -->\n"
           "<rootnode version=\"1.0.0\" instrument_version_generated=\"1.0.0\">\n"
           "  <!-- Read from the product's file only; kept here to name the engine's library. -->\n"
           "  <processor instance=\"Dovetail\" libname=\"dovetailProcessor\" libpath=\"x86\" "
           "libpath64=\"Ormond Dovetail Zorv\" is_main=\"0\"/>\n\n"
           "  <item_list name=\"OffOn\"><item text=\"Off\"/><item text=\"On\"/></item_list>\n"
           "  <item_list name=\"MidiChannels\"><item text=\"All\"/><item from=\"1\" to=\"16\"/></item_list>\n";
    out << "\n  <vst>\n";
    out << vst;
    out << "  </vst>\n\n"
           "  <internal>\n"
           "    <!-- The six parameters every content file starts with. -->\n"
           "    <param name=\"PluginEnabled\" processor_instance=\"Dovetail\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" default_item=\"1\" notsetmodified=\"1\"><item_list "
           "name=\"OffOn\"/></param>\n"
           "    <param name=\"MIDI Assign\" processor_instance=\"Dovetail\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" notsetmodified=\"1\"><item_list name=\"OffOn\"/></param>\n"
           "    <param name=\"CurrentParamIdSelectedForMidiCCAssignment\" processor_instance=\"Dovetail\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" defaultvalnorm=\"-1\" notsetmodified=\"1\"/>\n"
           "    <param name=\"MIDI Channel\" processor_instance=\"Dovetail\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\"><item_list name=\"MidiChannels\"/></param>\n"
           "    <param name=\"ParamIdMidiAssignmentChanged\" processor_instance=\"Dovetail\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" datasize=\"24\" notsetmodified=\"1\"/>\n"
           "    <param name=\"CPU\" processor_instance=\"Dovetail\" processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" "
           "defaultvalnorm=\"0\" notsetmodified=\"1\" ignoreonload=\"1\"/>\n\n"
           "    <!-- Engine commands and the processor's tool-tip pair. -->\n"
        << Param("Dovetail_Panic", " defaultvalnorm=\"0\" notsetmodified=\"1\" ignoreonload=\"1\"")
        << Param("PresetLoading", " defaultvalnorm=\"0\" notsetmodified=\"1\" ignoreonload=\"1\"")
        << Param("ToolTipUpdate", " defaultvalnorm=\"0\" notsetmodified=\"1\" ignoreonload=\"1\"")
        << Param("ToolTipText", " datasize=\"256\" enginelistener=\"1\" notsetmodified=\"1\" ignoreonload=\"1\"")
        << "\n    <!-- Data: obstacle edits and state of the gravity field, the voltage sequencer's pads, the note\n"
           "         sequencer's steps. Unset obstacle points are (-1, -1). -->\n"
        << Param("GravityGenerator_GUICommand", " datasize=\"28\" notsetmodified=\"1\" ignoreonload=\"1\"")
        << Param("GravityGenerator_GravityStateData", " datasize=\"320\" datainitval=\"-1\" enginelistener=\"1\"")
        << Param("VoltageSequencer_OctaveState", " datasize=\"128\"")
        << Param("NoteSequencer_MatrixState", " datasize=\"3072\"")
        << "\n    <!-- Reported by the engine: lamps, positions and steps. -->\n"
        << reported << "  </internal>\n</rootnode>\n";
    return out ? 0 : 1;
}
