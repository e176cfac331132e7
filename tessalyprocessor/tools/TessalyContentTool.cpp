// Writes the mono synthesizer's content file from the processor's parameter
// table, so the plug-in binds every parameter by the processor's exact name.
// Usage: tessaly_content_tool <output.xml>
//
// Host parameters (vst): every stored float the player sets. Internal: the
// parameters every content file starts with, the data blocks (recordings,
// trails, tooltip text), the service switches and the reported overload.
// Default values are the parameter block's defaults, normalised.
#include "TessalyParams.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

using namespace Norvane::TessalyProcessorLib;

namespace {

// Both passes over the table ask this, so a service switch is left out of the host section and
// written in the internal one.
bool IsService(int32_t id)
{
    return id == 163 || id == 164 || id == 165 || id == 166 || id == 370;
}

// Nine significant digits are enough to read back exactly the same float. The program never sets a
// locale, so the decimal separator is a point.
std::string Number(float v)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(v));
    return text;
}

} // namespace

// Builds the table and a reset block, writes the host section and then the internal one from the
// same parameter list, and moves the finished file into place. Returns 2 for wrong usage and 1
// when the file cannot be written.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tessaly_content_tool <output.xml>\n");
        return 2;
    }
    TessalyParamTable table;
    // The table and the block must both be ready before defaultFor is first called, as it reads
    // the default from one through the other.
    table.Build();
    auto block = std::make_unique<TessalyParamBlock>();
    block->Reset();
    // Turns a parameter's stored default into the normalised text the file needs: a stored 32 on a
    // range of 0 to 35 is written as 32/35.
    auto defaultFor = [&](const TessalyParamDesc& d) {
        float stored = 0.0f;
        table.GetStoredValue(d.id, *block, &stored);
        // Not yet set after a reset: the first wave, as the first apply derives it.
        if (d.id == 161)
            stored = 0.0f;
        return Number(table.Normalize(d.id, stored));
    };
    // Written next to the target under another name, so a run that fails halfway leaves an
    // existing content file as it was. Being in the same folder also keeps the rename within one
    // file system.
    const std::string partial = std::string(argv[1]) + ".part";
    std::ofstream out(partial, std::ios::trunc);
    // Binds the parameter to the processor's one of the same name. Names go into the XML
    // unescaped, so they must hold no quotes, ampersands or angle brackets.
    const char* const same = "processor_instance=\"Tessaly\" processor_paramname=\"SAME_AS_VST_NAME\"";
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!-- Content of the mono synthesizer: every processor parameter by the processor's own name.\n"
           "     Written by tessaly_content_tool from the processor's parameter table; rewrite it with the\n"
           "     tool when the table changes. -->\n"
           "<rootnode version=\"1.0.0\" instrument_version_generated=\"1.0.0\">\n"
           "  <processor instance=\"Tessaly\" libname=\"tessalyProcessor\" libpath=\"x86\" libpath64=\"Tessaly Zorv3\" "
           "is_main=\"0\"/>\n\n"
           "  <item_list name=\"OffOn\"><item text=\"Off\"/><item text=\"On\"/></item_list>\n"
           "  <item_list name=\"MidiChannels\"><item text=\"All\"/><item from=\"1\" to=\"16\"/></item_list>\n\n"
           "  <vst>\n";
    for (const TessalyParamDesc& d : TessalyParamList())
        if (!d.data && !IsService(d.id))
            out << "    <param name=\"" << d.name << "\" " << same << " defaultvalnorm=\"" << defaultFor(d)
                << "\"/>\n";
    out << "  </vst>\n\n  <internal>\n"
           "    <!-- The six parameters every content file starts with. -->\n"
           "    <param name=\"PluginEnabled\" processor_instance=\"Tessaly\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" "
           "default_item=\"1\" notsetmodified=\"1\"><item_list name=\"OffOn\"/></param>\n"
           "    <param name=\"MIDI Assign\" processor_instance=\"Tessaly\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" "
           "notsetmodified=\"1\"><item_list name=\"OffOn\"/></param>\n"
           "    <param name=\"CurrentParamIdSelectedForMidiCCAssignment\" processor_instance=\"Tessaly\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" defaultvalnorm=\"-1\" notsetmodified=\"1\"/>\n"
           "    <param name=\"MIDI Channel\" processor_instance=\"Tessaly\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\">"
           "<item_list name=\"MidiChannels\"/></param>\n"
           "    <param name=\"ParamIdMidiAssignmentChanged\" processor_instance=\"Tessaly\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" datasize=\"24\" notsetmodified=\"1\"/>\n"
           "    <param name=\"CPU\" processor_instance=\"Tessaly\" processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" "
           "defaultvalnorm=\"0\" notsetmodified=\"1\" ignoreonload=\"1\"/>\n\n"
           "    <!-- Recordings, trails and the tooltip text; the service switches; the reported overload. -->\n";
    // A second pass in the table's order. A parameter that is neither data nor a service switch
    // was written above and is skipped here.
    for (const TessalyParamDesc& d : TessalyParamList()) {
        // 370 is kept out of this branch whatever its data flag says, so it is written as a
        // switch.
        if (d.data && d.id != 370) {
            const bool recording = d.id >= 192;
            // The sizes must agree with those the processor reports: 167 gets 1280, 228 gets 1536
            // and 369 gets 256.
            const int size = d.id == 369 ? 256 : (recording && d.id != 369 ? 1536 : 1280);
            out << "    <param name=\"" << d.name << "\" " << same << " datasize=\"" << size << "\""
                << (recording && d.id != 369 ? "" : " enginelistener=\"1\" notsetmodified=\"1\" ignoreonload=\"1\"")
                << "/>\n";
        } else if (IsService(d.id)) {
            out << "    <param name=\"" << d.name << "\" " << same << " defaultvalnorm=\"0\""
                << (d.id == 166 ? " enginelistener=\"1\"" : "") << " notsetmodified=\"1\" ignoreonload=\"1\"/>\n";
        }
    }
    out << "  </internal>\n</rootnode>\n";
    // Closing flushes what is still buffered, and a failure there sets the stream's error state.
    // Earlier errors stay set as well, so the one check below covers the whole output.
    out.close();
    // The rename is tried only when the stream is good, so an incomplete file never replaces the
    // target.
    if (!out || std::rename(partial.c_str(), argv[1]) != 0) {
        std::fprintf(stderr, "tessaly_content_tool: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
