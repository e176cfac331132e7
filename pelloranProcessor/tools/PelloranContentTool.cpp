// Writes the modular synthesizer's content file from the processor's own name
// table and default patch, so the plug-in binds every parameter by the
// processor's exact name and starts from the processor's defaults.
// Usage: pelloran_content_tool <output.xml>
//
// Host parameters: the module settings, the performance controls and the
// cables (0..797). Internal: the parameters every content file starts with;
// the engine commands (798..801), not saved; the reported LEDs and pad texts
// and the tooltip text, which the processor sends back; the tooltip request
// and the preset-loading flag; the oscillator drivers, which store nothing of
// their own (the oscillators they set are saved) and so are neither saved nor
// loaded.
#include "params/DefaultPatch.h"
#include "params/ParamNameTable.h"
#include "params/PelloranStateBlock.h"
#include "xml_tools.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

using namespace Norvane::Pelloran;

namespace {

std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.8g", static_cast<double>(value));
    return text;
}

std::string Param(uint32_t id, const std::string& attributes)
{
    return "    <param name=\"" + Norvane::XmlTools::EscapeXmlText(ParamName(id)) +
           "\" processor_instance=\"Pelloran\" processor_paramname=\"SAME_AS_VST_NAME\"" + attributes + "/>\n";
}

// The host value of a stored parameter's default.
float DefaultValue(uint32_t id)
{
    return FromStoredValue(id, DefaultStoredValue(id));
}

// A driver starts where the first oscillator it drives starts, so that
// setting it to its default changes nothing.
float DriverDefault(uint32_t id)
{
    const uint32_t d = (id - 829) / 15;
    const uint32_t role = (id - 829) % 15;
    const uint32_t n = 3 * d;
    const uint32_t b = 61 + 11 * n;
    static constexpr int kOffsets[15] = {-1, -2, 2, -3, 0, -4, -5, -6, -7, -8, 4, 5, 6, 9, 10};
    uint32_t target = 0;
    switch (kOffsets[role]) {
    case -1:
        target = 496 + 3 * n;
        break;
    case -2:
        target = 497 + 3 * n;
        break;
    case -3:
        target = 498 + 3 * n;
        break;
    case -4:
        target = 593 + 8 * n;
        break;
    case -5:
        target = 594 + 8 * n;
        break;
    case -6:
        target = 588 + 8 * n;
        break;
    case -7:
        target = 589 + 8 * n;
        break;
    case -8:
        target = 590 + 8 * n;
        break;
    default:
        target = b + static_cast<uint32_t>(kOffsets[role]);
        break;
    }
    return DefaultValue(target);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: pelloran_content_tool <output.xml>\n";
        return 2;
    }
    const std::string notSaved = " notsetmodified=\"1\" ignoreonload=\"1\"";
    std::string vst;
    for (uint32_t id = 0; id < kStoredParameterCount; ++id)
        vst += Param(id, " defaultvalnorm=\"" + Number(DefaultValue(id)) + "\"");
    std::string commands;
    for (uint32_t id = 798; id <= 801; ++id)
        commands += Param(id, " defaultvalnorm=\"0\"" + notSaved);
    std::string reported;
    for (uint32_t id = 802; id <= 825; ++id)
        reported += Param(id, " defaultvalnorm=\"0\" enginelistener=\"1\"" + notSaved);
    std::string drivers;
    for (uint32_t id = kParamPresetLoading + 1; id < kParameterCount; ++id)
        drivers += Param(id, " defaultvalnorm=\"" + Number(DriverDefault(id)) + "\"" + notSaved);

    const std::string partial = std::string(argv[1]) + ".part";
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!-- Content of the large modular synthesizer: every processor parameter by the processor's own\n"
           "     name. Written by pelloran_content_tool from the processor's name table and default patch;\n"
           "     rewrite it with the tool when either changes. -->\n"
           "<rootnode version=\"1.0.0\" instrument_version_generated=\"1.0.0\">\n"
           "  <!-- Read from the product's file only; kept here to name the processor's library. -->\n"
           "  <processor instance=\"Pelloran\" libname=\"pelloranProcessor\" libpath=\"x86\" "
           "libpath64=\"Pelloran Zorv3\" is_main=\"0\"/>\n\n"
           "  <item_list name=\"OffOn\"><item text=\"Off\"/><item text=\"On\"/></item_list>\n"
           "  <item_list name=\"MidiChannels\"><item text=\"All\"/><item from=\"1\" to=\"16\"/></item_list>\n\n"
           "  <!-- Module settings, performance controls and the patch cables. A cable's value is its\n"
           "       source: (source + 1) / 159, 0 for none. -->\n"
           "  <vst>\n"
        << vst
        << "  </vst>\n\n"
           "  <internal>\n"
           "    <!-- The six parameters every content file starts with. -->\n"
           "    <param name=\"PluginEnabled\" processor_instance=\"Pelloran\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" default_item=\"1\" notsetmodified=\"1\"><item_list "
           "name=\"OffOn\"/></param>\n"
           "    <param name=\"MIDI Assign\" processor_instance=\"Pelloran\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" notsetmodified=\"1\"><item_list name=\"OffOn\"/></param>\n"
           "    <param name=\"CurrentParamIdSelectedForMidiCCAssignment\" processor_instance=\"Pelloran\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" defaultvalnorm=\"-1\" notsetmodified=\"1\"/>\n"
           "    <param name=\"MIDI Channel\" processor_instance=\"Pelloran\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\"><item_list name=\"MidiChannels\"/></param>\n"
           "    <param name=\"ParamIdMidiAssignmentChanged\" processor_instance=\"Pelloran\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" datasize=\"24\" notsetmodified=\"1\"/>\n"
           "    <param name=\"CPU\" processor_instance=\"Pelloran\" processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" "
           "defaultvalnorm=\"0\" notsetmodified=\"1\" ignoreonload=\"1\"/>\n\n"
           "    <!-- Engine commands: aftertouch, hold, all notes off, panic. -->\n"
        << commands << "\n    <!-- Reported by the processor: LEDs and the pads' cable texts. -->\n"
        << reported
        << "\n    <!-- The tooltip: the text the processor sends back, the request naming a parameter, and the\n"
           "         preset-loading flag. -->\n"
        << Param(kParamTooltipText, " datasize=\"256\" enginelistener=\"1\"" + notSaved)
        << Param(kParamTooltipUpdate, " defaultvalnorm=\"0\"" + notSaved)
        << Param(kParamPresetLoading, " defaultvalnorm=\"0\"" + notSaved)
        << "\n    <!-- The oscillator drivers: one value for three oscillators. -->\n"
        << drivers << "  </internal>\n</rootnode>\n";
    out.close();
    if (!out || std::rename(partial.c_str(), argv[1]) != 0) {
        std::cerr << "pelloran_content_tool: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
