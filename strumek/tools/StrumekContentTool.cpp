// Writes the clavichord's content file from the processor's parameter table:
// every id 0 … 145 that has a name, by that name, with the processor's own
// value after construction as its default position (the engine's default
// state, the chain's defaults; silent: tone switches off, tone volume 0).
//
//   strumek_content_tool <folder holding x64/vlengine> <output .xml>
#include "Resources.h"
#include "StrumekProcessor.h"

#include "xml_tools.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using Norvane::Processor::ParamInfo;
using Norvane::Processor::StrumekProcessor;

namespace {

std::string Number(float value)
{
    std::ostringstream s;
    s << std::setprecision(6) << value;
    return s.str();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: strumek_content_tool <engine folder> <output.xml>\n";
        return 2;
    }
    Norvane::Resources::GetInstance().SetResourcesFolder(argv[1]);
    StrumekProcessor processor;
    if (!processor.HasEngine()) {
        std::cerr << "the engine library was not found under " << argv[1] << "\n";
        return 1;
    }
    processor.Initialize(nullptr, false);
    float rate = 44100.0f;
    processor.Setup(&rate);

    // Commands and reported values: internal, never stored in a preset.
    const std::set<uint32_t> commands = {StrumekProcessor::kPanic, StrumekProcessor::kPresetLoading};
    const std::set<uint32_t> reported = {StrumekProcessor::kVocalX, StrumekProcessor::kVocalY};
    // Two ids share the name "Wah Pedal" (the engine's wah, 20, and the
    // chain's pedal, 100): the plug-in's name map keeps the later id, so the
    // content names it once, for that id.
    std::map<std::string, uint32_t> lastIdOfName;
    for (uint32_t id = 0; id <= StrumekProcessor::kLastNamedId; ++id) {
        ParamInfo info;
        info.mName[0] = 0;
        processor.GetParameterInfo(id, &info);
        lastIdOfName[info.mName] = id;
    }
    // A preset's values reach the processor in the content's order. The
    // pickup switches and the harmonic profile load whole engine states,
    // which reset the engine's parameters: they come first, so that the
    // engine values of the preset are applied after them.
    std::vector<uint32_t> order = {StrumekProcessor::kPickupC, StrumekProcessor::kPickupA,
                                   StrumekProcessor::kHarmonicProfile};
    for (uint32_t id = 0; id <= StrumekProcessor::kLastNamedId; ++id)
        if (std::find(order.begin(), order.end(), id) == order.end())
            order.push_back(id);
    std::ostringstream vst;
    std::ostringstream internal;
    for (uint32_t id : order) {
        ParamInfo info;
        info.mName[0] = 0;
        processor.GetParameterInfo(id, &info);
        const std::string name = info.mName;
        if (lastIdOfName[name] != id)
            continue;
        // The plug-in's own "MIDI Channel" filters the notes before they reach the processor.
        if (name.empty() || id == StrumekProcessor::kMidiChannel)
            continue;
        float position = 0.0f;
        processor.GetParameter(id, &position);
        // h = 0.5 keeps the hammer hardness of the loaded pickup state.
        if (id == StrumekProcessor::kHammerHardness)
            position = 0.5f;
        // 64 voices (index 8 of 0 … 11): chords and a held pedal never steal.
        if (id == StrumekProcessor::kPolyphonyId)
            position = 8.0f / 11.0f;
        const std::string head = "    <param name=\"" + Norvane::XmlTools::EscapeXmlText(name) +
                                 "\" processor_instance=\"Strumek\" processor_paramname=\"SAME_AS_VST_NAME\"";
        if (commands.count(id))
            internal << head << " defaultvalnorm=\"0\" notsetmodified=\"1\" ignoreonload=\"1\"/>\n";
        else if (reported.count(id))
            internal << head << " defaultvalnorm=\"" << Number(position)
                     << "\" enginelistener=\"1\" notsetmodified=\"1\" ignoreonload=\"1\"/>\n";
        else
            vst << head << " defaultvalnorm=\"" << Number(position) << "\"/>\n";
    }

    std::ofstream out(argv[2]);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!-- Content of the clavichord: the processor's parameters by their exact names, with the\n"
           "     processor's own values after construction as defaults. Written by strumek_content_tool\n"
           "     from the processor's table; rewrite it with the tool when the table changes. -->\n"
           "<rootnode version=\"1.0.0\" instrument_version_generated=\"1.0.0\">\n"
           "  <!-- Read from the product's file only; kept here to name the processor's library. -->\n"
           "  <processor instance=\"Strumek\" libname=\"strumekProcessor\" libpath=\"x86\" libpath64=\"Strumek Zorv\" "
           "is_main=\"0\"/>\n\n"
           "  <item_list name=\"OffOn\"><item text=\"Off\"/><item text=\"On\"/></item_list>\n"
           "  <item_list name=\"MidiChannels\"><item text=\"All\"/><item from=\"1\" to=\"16\"/></item_list>\n\n"
           "  <vst>\n"
        << vst.str()
        << "  </vst>\n\n"
           "  <internal>\n"
           "    <!-- The six parameters every content file starts with. -->\n"
           "    <param name=\"PluginEnabled\" processor_instance=\"Strumek\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" "
           "default_item=\"1\" notsetmodified=\"1\"><item_list name=\"OffOn\"/></param>\n"
           "    <param name=\"MIDI Assign\" processor_instance=\"Strumek\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" "
           "notsetmodified=\"1\"><item_list name=\"OffOn\"/></param>\n"
           "    <param name=\"CurrentParamIdSelectedForMidiCCAssignment\" processor_instance=\"Strumek\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" defaultvalnorm=\"-1\" notsetmodified=\"1\"/>\n"
           "    <param name=\"MIDI Channel\" processor_instance=\"Strumek\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\">"
           "<item_list name=\"MidiChannels\"/></param>\n"
           "    <param name=\"ParamIdMidiAssignmentChanged\" processor_instance=\"Strumek\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" datasize=\"24\" notsetmodified=\"1\"/>\n"
           "    <param name=\"CPU\" processor_instance=\"Strumek\" processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" "
           "defaultvalnorm=\"0\" notsetmodified=\"1\" ignoreonload=\"1\"/>\n\n"
           "    <!-- Commands to the engine and the vocal filter's reported pad point. -->\n"
        << internal.str()
        << "  </internal>\n"
           "</rootnode>\n";
    return out.good() ? 0 : 1;
}
