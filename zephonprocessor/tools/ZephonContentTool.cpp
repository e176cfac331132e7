// Writes the semi-modular synthesizer's content file from the processor's
// name table and parameter block, so the plug-in binds every parameter by the
// processor's exact name.
// Usage: zephon_content_tool <output.xml>
//
// Host parameters (vst): every parameter with a float in the block, its
// default the block's default read back as the host sees it. Internal: the
// parameters every content file starts with, the four tracking curves (data),
// the performance controls and commands, and what the processor reports back
// after each block (the LEDs, the curve positions and the tooltip text).
#include "ZephonParamBlock.h"
#include "ZephonParams.h"
#include "ZephonTexts.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

using namespace Norvane::Zephon;

namespace {

std::string Number(float v)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(v));
    return text;
}

bool IsReported(uint32_t id)
{
    return (id >= 261 && id <= 279) || (id >= 283 && id <= 290) || id == kTooltipText;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zephon_content_tool <output.xml>\n");
        return 2;
    }
    const auto block = std::make_unique<ZephonParamBlock>();
    const std::string partial = std::string(argv[1]) + ".part";
    std::ofstream out(partial, std::ios::trunc);
    const char* const same = "processor_instance=\"Zephon\" processor_paramname=\"SAME_AS_VST_NAME\"";
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!-- Content of the semi-modular synthesizer: every processor parameter by the processor's own name.\n"
           "     Written by zephon_content_tool from the processor's name table and parameter block; rewrite it\n"
           "     with the tool when either changes. -->\n"
           "<rootnode version=\"1.0.0\" instrument_version_generated=\"1.0.0\">\n"
           "  <processor instance=\"Zephon\" libname=\"zephonProcessor\" libpath=\"x86\" libpath64=\"Zephon Zorv3\" "
           "is_main=\"0\"/>\n\n"
           "  <item_list name=\"OffOn\"><item text=\"Off\"/><item text=\"On\"/></item_list>\n"
           "  <item_list name=\"MidiChannels\"><item text=\"All\"/><item from=\"1\" to=\"16\"/></item_list>\n\n"
           "  <vst>\n";
    for (uint32_t id = 0; id < kParameterCount; ++id)
        if (BlockOffsetOf(id) >= 0)
            out << "    <param name=\"" << ParameterName(id) << "\" " << same << " defaultvalnorm=\""
                << Number(block->Normalised(id)) << "\"/>\n";
    out << "  </vst>\n\n  <internal>\n"
           "    <!-- The six parameters every content file starts with. -->\n"
           "    <param name=\"PluginEnabled\" processor_instance=\"Zephon\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" "
           "default_item=\"1\" notsetmodified=\"1\"><item_list name=\"OffOn\"/></param>\n"
           "    <param name=\"MIDI Assign\" processor_instance=\"Zephon\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" "
           "notsetmodified=\"1\"><item_list name=\"OffOn\"/></param>\n"
           "    <param name=\"CurrentParamIdSelectedForMidiCCAssignment\" processor_instance=\"Zephon\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" defaultvalnorm=\"-1\" notsetmodified=\"1\"/>\n"
           "    <param name=\"MIDI Channel\" processor_instance=\"Zephon\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\">"
           "<item_list name=\"MidiChannels\"/></param>\n"
           "    <param name=\"ParamIdMidiAssignmentChanged\" processor_instance=\"Zephon\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" datasize=\"24\" notsetmodified=\"1\"/>\n"
           "    <param name=\"CPU\" processor_instance=\"Zephon\" processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" "
           "defaultvalnorm=\"0\" notsetmodified=\"1\" ignoreonload=\"1\"/>\n\n"
           "    <!-- The tracking generators' curves, 255 floats each. -->\n";
    for (uint32_t id = kCourbe1Tracking; id < kCourbe1Tracking + 4; ++id)
        out << "    <param name=\"" << ParameterName(id) << "\" " << same << " datasize=\"" << kCurveBytes << "\"/>\n";
    out << "\n    <!-- Performance controls and commands. -->\n";
    for (uint32_t id = 0; id < kParameterCount; ++id)
        if (BlockOffsetOf(id) < 0 && !IsReported(id) && !(id >= kCourbe1Tracking && id < kCourbe1Tracking + 4))
            out << "    <param name=\"" << ParameterName(id) << "\" " << same
                << " defaultvalnorm=\"0\" notsetmodified=\"1\" ignoreonload=\"1\"/>\n";
    out << "\n    <!-- Reported by the processor after each block. -->\n";
    // The tooltip text is a block of characters, the others single values.
    for (uint32_t id = 0; id < kParameterCount; ++id)
        if (IsReported(id))
            out << "    <param name=\"" << ParameterName(id) << "\" " << same
                << (id == kTooltipText ? " datasize=\"" + std::to_string(kDisplayTextSize) + "\""
                                       : std::string(" defaultvalnorm=\"0\""))
                << " enginelistener=\"1\" notsetmodified=\"1\" ignoreonload=\"1\"/>\n";
    out << "  </internal>\n</rootnode>\n";
    out.close();
    if (!out || std::rename(partial.c_str(), argv[1]) != 0) {
        std::fprintf(stderr, "zephon_content_tool: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
