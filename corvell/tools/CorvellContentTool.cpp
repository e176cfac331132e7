// Writes the tine piano's content file from the processor's own parameter
// table. Usage: corvell_content_tool <output.xml>
//
// Host parameters: ids 0 to 87; internal: ids 88 to 234.
#include "PianoContent.h"

#include <cstdio>

using namespace Norvane::Processor;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: corvell_content_tool <output.xml>\n");
        return 2;
    }
    ParameterDescriptors_Brisant table;
    table.Fill();
    Norvane::PianoContent::Description d;
    d.tool = "corvell_content_tool";
    d.what = "tine electric piano";
    d.instance = "Corvell";
    d.libname = "corvellProcessor";
    d.libpath64 = "Corvell Zorv";
    d.version = "1.0.0";
    d.hostCount = 88;
    d.parameterCount = 235;
    // Centred by default: the tuning (440 Hz), the pitch bend (none) and the
    // equaliser's bands (0 dB). Everything else but the two below starts at
    // its lowest position.
    // The internal ones the processor reads as step positions: 32 voices, and
    // the default engine preset.
    d.defaultFor = [](uint32_t id) -> const char* {
        if (id == 3 || id == 84 || (id >= 50 && id <= 59))
            return "0.5";
        if (id == 88)
            return "0.5416667";
        if (id == 90)
            return "0.5625";
        // "FX in slot 2" to "FX in slot 5": four different effects (flanger,
        // phaser, chorus, delay), each position with an effect of its own.
        if (id >= 93 && id <= 96) {
            static const char* const kSlots[] = {"0.0833333", "0.25", "0.4166667", "0.5833333"};
            return kSlots[id - 93];
        }
        return "0";
    };
    // The preset-loading handshake is never stored nor loaded.
    d.extraFor = [](uint32_t id) -> const char* { return id == 106 ? " notsetmodified=\"1\" ignoreonload=\"1\"" : ""; };
    return Norvane::PianoContent::Write(table, d, argv[1]);
}
