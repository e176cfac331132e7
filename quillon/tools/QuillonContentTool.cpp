// Writes the expander synth's content file from the processor's own
// parameter table. Usage: quillon_content_tool <output.xml>
//
// Host parameters: ids 0 to 161; internal: ids 162 to 363, with the data
// parameters (the six keyboard-follow curves and the tooltip text) by size.
#include "PianoContent.h"
#include "Quillon2KelmParamMapper.h"
#include "QuillonParameterDescriptors.h"
#include "QuillonParameterTable.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    using namespace Norvane::Quillon;
    if (argc != 2) {
        std::fprintf(stderr, "usage: quillon_content_tool <output.xml>\n");
        return 2;
    }
    ParameterDescriptors_Quillon table;
    table.Fill();
    Quillon2KelmParamMapper store(&table, nullptr);
    // Positions as text, kept alive for the writer.
    static std::string positions[kParameterCount];
    auto at = [&store](uint32_t id, float value) {
        char text[32];
        std::snprintf(text, sizeof(text), "%.7g", static_cast<double>(store.PositionOfValue(id, value)));
        return std::string(text);
    };
    for (uint32_t id = 0; id < kParameterCount; ++id)
        positions[id] = "0";
    // The volume at 0 dB, the tuning at 440 Hz with no fine tune, transpose
    // or bend, both oscillators' coarse tune at the played key,
    // poly mode with the most voices; every other parameter at its lowest
    // position (the default program's own modulation amounts then detune
    // the oscillators: every preset sets its sources and amounts).
    positions[0] = at(0, 0.0f);
    positions[1] = at(1, 440.0f);
    positions[2] = at(2, 0.0f);
    positions[3] = at(3, 24.0f);
    positions[6] = at(6, 0.0f);
    positions[7] = at(7, 24.0f);
    positions[37] = at(37, 24.0f);
    positions[155] = "0.5";
    positions[221] = at(221, 1.0f);
    positions[222] = at(222, 8.0f);

    Norvane::PianoContent::Description d;
    d.tool = "quillon_content_tool";
    d.what = "expander synth";
    d.instance = "Quillon";
    d.libname = "quillonProcessor";
    d.libpath64 = "Quillon Zorv2";
    d.version = "2.0.0";
    d.hostCount = ParameterDescriptors_Quillon::kHostCount;
    d.parameterCount = d.hostCount + ParameterDescriptors_Quillon::kInternalCount;
    d.defaultFor = [](uint32_t id) -> const char* { return positions[id].c_str(); };
    // Data parameters carry their size; the processor's outputs, the
    // tooltip request and reply, the preset-loading flag and the keys played
    // from the screen are never stored nor loaded.
    d.extraFor = [](uint32_t id) -> const char* {
        if (id >= 162 && id <= 167)
            return " datasize=\"512\"";
        if (id == 361)
            return " datasize=\"256\" notsetmodified=\"1\" ignoreonload=\"1\"";
        if (id == 168 || (id >= 224 && id <= 232) || id == 362 || id == 363 || (id >= 233 && id <= 360))
            return " notsetmodified=\"1\" ignoreonload=\"1\"";
        return "";
    };
    if (Norvane::PianoContent::Write(table, d, argv[1]) != 0)
        return 1;
    // A data parameter has no normalised default: its bytes start at zero.
    std::ifstream in(argv[1]);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    std::string xml = text.str();
    const std::string from = " defaultvalnorm=\"0\" datasize=";
    for (size_t at = xml.find(from); at != std::string::npos; at = xml.find(from, at))
        xml.replace(at, from.size(), " datasize=");
    std::ofstream out(argv[1], std::ios::trunc);
    out << xml;
    return out ? 0 : 1;
}
