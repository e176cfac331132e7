// Writes the tine piano's content file from the processor's own parameter
// table, so the plug-in binds every parameter by the processor's exact name.
// Usage: corvell_content_tool <output.xml>
//
// Host parameters (vst): ids 0 to 87. Internal: the parameters every content
// file starts with, then ids 88 to 234. The plug-in-side names carry no
// spaces or slashes (they travel in the state text); processor_paramname
// holds the processor's name.
#include "ParameterDescriptors.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>

using namespace Norvane::Processor;

namespace {

std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

// The plug-in-side name of a processor parameter: "Corvell_" and the name
// with every character other than a letter or digit as '_'.
std::string CorvellVstName(const std::string& name)
{
    std::string out = "Corvell_";
    for (char c : name)
        out += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    return out;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: corvell_content_tool <output.xml>\n");
        return 2;
    }
    ParameterDescriptors_Brisant table;
    table.Fill();
    const std::string partial = std::string(argv[1]) + ".part";
    std::ofstream out(partial, std::ios::trunc);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!-- Content of the tine electric piano: every processor parameter by the processor's own name.\n"
           "     Written by corvell_content_tool from the processor's parameter table; rewrite it with the\n"
           "     tool when the table changes. -->\n"
           "<rootnode version=\"1.0.0\" instrument_version_generated=\"1.0.0\">\n"
           "  <!-- Read from the product's file only; kept here to name the processor's library. -->\n"
           "  <processor instance=\"Corvell\" libname=\"corvellProcessor\" libpath=\"x86\" libpath64=\"Corvell Zorv\" "
           "is_main=\"0\"/>\n\n"
           "  <item_list name=\"OffOn\"><item text=\"Off\"/><item text=\"On\"/></item_list>\n"
           "  <item_list name=\"MidiChannels\"><item text=\"All\"/><item from=\"1\" to=\"16\"/></item_list>\n\n"
           "  <vst>\n";
    // Centred by default: the tuning (440 Hz), the pitch bend (none) and the
    // equaliser's bands (0 dB). Everything else but the two below starts at
    // its lowest position.
    // The internal ones the processor reads as step positions: 32 voices, and
    // the default engine preset.
    auto defaultFor = [&](uint32_t id) -> const char* {
        if (id == 3 || id == 84 || (id >= 50 && id <= 59))
            return "0.5";
        if (id == 88)
            return "0.5416667";
        if (id == 90)
            return "0.5625";
        return "0";
    };
    auto param = [&](uint32_t id, const char* extra) {
        const std::string& name = table.Descriptor(id).mName;
        out << "    <param name=\"" << Escape(CorvellVstName(name)) << "\" processor_instance=\"Corvell\" "
            << "processor_paramname=\"" << Escape(name) << "\" defaultvalnorm=\"" << defaultFor(id) << "\"" << extra
            << "/>\n";
    };
    for (uint32_t id = 0; id < 88; ++id)
        param(id, "");
    out << "  </vst>\n\n  <internal>\n"
           "    <!-- The six parameters every content file starts with. -->\n"
           "    <param name=\"PluginEnabled\" processor_instance=\"Corvell\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" "
           "default_item=\"1\" notsetmodified=\"1\"><item_list name=\"OffOn\"/></param>\n"
           "    <param name=\"MIDI Assign\" processor_instance=\"Corvell\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" "
           "notsetmodified=\"1\"><item_list name=\"OffOn\"/></param>\n"
           "    <param name=\"CurrentParamIdSelectedForMidiCCAssignment\" processor_instance=\"Corvell\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" defaultvalnorm=\"-1\" notsetmodified=\"1\"/>\n"
           "    <param name=\"MIDI Channel\" processor_instance=\"Corvell\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\">"
           "<item_list name=\"MidiChannels\"/></param>\n"
           "    <param name=\"ParamIdMidiAssignmentChanged\" processor_instance=\"Corvell\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" datasize=\"24\" notsetmodified=\"1\"/>\n"
           "    <param name=\"CPU\" processor_instance=\"Corvell\" processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" "
           "defaultvalnorm=\"0\" notsetmodified=\"1\" ignoreonload=\"1\"/>\n\n"
           "    <!-- The processor's internal parameters, 88 to 234. -->\n";
    for (uint32_t id = 88; id < 235; ++id)
        param(id, id == 106 ? " notsetmodified=\"1\" ignoreonload=\"1\"" : "");
    out << "  </internal>\n</rootnode>\n";
    out.close();
    if (!out || std::rename(partial.c_str(), argv[1]) != 0) {
        std::fprintf(stderr, "corvell_content_tool: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
