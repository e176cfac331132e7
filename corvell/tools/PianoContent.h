#pragma once
// Writes a piano's content file from its processor's own parameter table,
// so the plug-in binds every parameter by the processor's exact name.
//
// Host parameters (vst) first. Internal: the parameters every content file
// starts with, then the processor's internal ids. The plug-in-side names
// carry no spaces or slashes (they travel in the state text);
// processor_paramname holds the processor's name.
#include "ParameterDescriptors.h"
#include "xml_tools.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

namespace Norvane::PianoContent {

struct Description {
    const char* tool;      // the writing tool's name, for the file's comment
    const char* what;      // "tine electric piano"
    const char* instance;  // the processor instance: "Corvell"
    const char* libname;   // "corvellProcessor"
    const char* libpath64; // "Corvell Zorv"
    const char* version;   // "1.0.0"
    uint32_t hostCount;
    uint32_t parameterCount;
    // A parameter's default position.
    std::function<const char*(uint32_t id)> defaultFor;
    // Extra attributes of a parameter ("" for none).
    std::function<const char*(uint32_t id)> extraFor;
};

inline std::string Escape(const std::string& text)
{
    return Norvane::XmlTools::EscapeXmlText(text);
}

// The plug-in-side name of a processor parameter: the instance, '_' and the
// name with every character other than a letter or digit as '_'.
inline std::string VstName(const std::string& instance, const std::string& name)
{
    std::string out = instance + "_";
    for (char c : name)
        out += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    return out;
}

// Writes the file through a temporary beside it; 0 on success.
inline int Write(Norvane::Processor::BaseParameterDescriptors& table, const Description& d,
                 const std::string& path)
{
    const std::string partial = path + ".part";
    std::ofstream out(partial, std::ios::trunc);
    const std::string instance = d.instance;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!-- Content of the "
        << d.what
        << ": every processor parameter by the processor's own name.\n"
           "     Written by "
        << d.tool
        << " from the processor's parameter table; rewrite it with the\n"
           "     tool when the table changes. -->\n"
           "<rootnode version=\""
        << d.version << "\" instrument_version_generated=\"" << d.version
        << "\">\n"
           "  <!-- Read from the product's file only; kept here to name the processor's library. -->\n"
           "  <processor instance=\""
        << instance << "\" libname=\"" << d.libname << "\" libpath=\"x86\" libpath64=\"" << d.libpath64
        << "\" "
           "is_main=\"0\"/>\n\n"
           "  <item_list name=\"OffOn\"><item text=\"Off\"/><item text=\"On\"/></item_list>\n"
           "  <item_list name=\"MidiChannels\"><item text=\"All\"/><item from=\"1\" to=\"16\"/></item_list>\n\n"
           "  <vst>\n";
    auto param = [&](uint32_t id) {
        const std::string& name = table.Descriptor(id).mName;
        out << "    <param name=\"" << Escape(VstName(instance, name)) << "\" processor_instance=\"" << instance
            << "\" "
            << "processor_paramname=\"" << Escape(name) << "\" defaultvalnorm=\"" << d.defaultFor(id) << "\""
            << d.extraFor(id) << "/>\n";
    };
    for (uint32_t id = 0; id < d.hostCount; ++id)
        param(id);
    const std::string p = "processor_instance=\"" + instance + "\" ";
    out << "  </vst>\n\n  <internal>\n"
           "    <!-- The six parameters every content file starts with. -->\n"
           "    <param name=\"PluginEnabled\" "
        << p
        << "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" "
           "default_item=\"1\" notsetmodified=\"1\"><item_list name=\"OffOn\"/></param>\n"
           "    <param name=\"MIDI Assign\" "
        << p
        << "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" "
           "notsetmodified=\"1\"><item_list name=\"OffOn\"/></param>\n"
           "    <param name=\"CurrentParamIdSelectedForMidiCCAssignment\" "
        << p
        << "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" defaultvalnorm=\"-1\" notsetmodified=\"1\"/>\n"
           "    <param name=\"MIDI Channel\" "
        << p
        << "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\">"
           "<item_list name=\"MidiChannels\"/></param>\n"
           "    <param name=\"ParamIdMidiAssignmentChanged\" "
        << p
        << "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" datasize=\"24\" notsetmodified=\"1\"/>\n"
           "    <param name=\"CPU\" "
        << p
        << "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" "
           "defaultvalnorm=\"0\" notsetmodified=\"1\" ignoreonload=\"1\"/>\n\n"
           "    <!-- The processor's internal parameters, "
        << d.hostCount << " to " << d.parameterCount - 1 << ". -->\n";
    for (uint32_t id = d.hostCount; id < d.parameterCount; ++id)
        param(id);
    out << "  </internal>\n</rootnode>\n";
    out.close();
    if (!out || std::rename(partial.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "%s: cannot write %s\n", d.tool, path.c_str());
        return 1;
    }
    return 0;
}

} // namespace Norvane::PianoContent
