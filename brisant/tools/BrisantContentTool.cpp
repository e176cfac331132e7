// Writes the reed piano's content file from the processor's own parameter
// table. Usage: brisant_content_tool <output.xml>
//
// Host parameters: ids 0 to 105; internal: ids 106 to 262.
#include "PianoContent.h"
#include "ReedParameterDescriptors.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: brisant_content_tool <output.xml>\n");
        return 2;
    }
    Norvane::Reed::ParameterDescriptors_Brisant table;
    table.Fill();
    Norvane::PianoContent::Description d;
    d.tool = "brisant_content_tool";
    d.what = "reed electric piano";
    d.instance = "Brisant";
    d.libname = "brisantProcessor";
    d.libpath64 = "Brisant Zorv2";
    d.version = "2.0.0";
    d.hostCount = Norvane::Reed::ParameterDescriptors_Brisant::kHostCount;
    d.parameterCount = d.hostCount + Norvane::Reed::ParameterDescriptors_Brisant::kInternalCount;
    // The volume at 0 dB, the dynamics at 40 (a little more than linear
    // velocity), the hammer hardness, the pitch bend and the equaliser's
    // bands centred, 32 voices, the vocal filter's five vowels where the
    // filter puts them. Everything else starts at its lowest position: no
    // effect, plate and rotary at rest. The velocity curve is the kernel's
    // own at construction: five points, all at zero, so the piano stays
    // silent until a preset brings its curve.
    d.defaultFor = [](uint32_t id) -> const char* {
        static const char* const kVowels[10] = {"0.5", "0.7", "0.6", "0.4", "0.3",
                                                "0.1", "0.3", "0.7", "0.7", "0.3"};
        switch (id) {
        case 0: return "0.7272727";
        case 7: return "0.4936709";
        case 9:
        case 102: return "0.5";
        case 106: return "0.5416667";
        case 125: return "0.9166667";
        default: break;
        }
        if (id >= 31 && id <= 40)
            return "0.5";
        if (id >= 115 && id <= 124)
            return kVowels[id - 115];
        return "0";
    };
    // Outputs of the processor and the preset-loading flag are never stored
    // nor loaded.
    d.extraFor = [](uint32_t id) -> const char* {
        return id == 68 || id == 69 || id == 134 ? " notsetmodified=\"1\" ignoreonload=\"1\"" : "";
    };
    return Norvane::PianoContent::Write(table, d, argv[1]);
}
