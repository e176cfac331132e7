// Writes the poly synthesizer's content file from its parameter table:
//   orrery_content_tool <output .xml>
// Every parameter with a stored value becomes a host parameter under its exact
// name, with the block's default (normalised) as its default; the stepped ones
// go as their normalised step and the matrix line codes as code / 2^24. The
// commands and the data parameters the processor sends out go to the internal
// section.
#include "PatchBlock.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

using namespace Norvane::Orrery;

namespace {

// Six significant digits, trailing zeros dropped: 0.25 gives "0.25" and 1/3 gives "0.333333". That
// is enough for ordinary defaults but not for the matrix codes, which main formats itself.
std::string Number(float v)
{
    // The longest finite float in this format, such as -1.17549e-38, takes 12 characters plus the
    // terminator, so 32 leaves room.
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(v));
    return text;
}

// Builds one complete param line, indented to sit directly inside a section. The extra text
// follows a closing quote, so it must start with a space and bring its own quoted attributes; an
// empty one is fine.
std::string Param(uint32_t id, const std::string& extra)
{
    return std::string("    <param name=\"") + ParamName(id) +
           "\" processor_instance=\"Orrery\" processor_paramname=\"SAME_AS_VST_NAME\"" + extra + "/>\n";
}

} // namespace

// Exit codes: 0 when the stream is still good after writing, 1 when it is not, 2 for a wrong
// argument count.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: orrery_content_tool <output .xml>\n";
        return 2;
    }
    PatchBlock block;
    block.LoadDefaults();
    // Both sections are collected in one pass and written later, so each keeps its entries in id
    // order.
    std::string vst, internal;
    for (uint32_t id = 0; id < kParamCount; ++id) {
        const bool command = id == kAllNotesOff || id == kPanic || id == kTooltipUpdate;
        // The range tests here and for the matrix lines rely on those ids being consecutive; an id
        // inserted between them would be classed with its neighbours.
        const bool data = (id >= kWaveOscTable1 && id <= kWaveOscTable4) || id == kTooltipText;
        const bool matrixLine = id >= kMatrixLine1 && id <= kMatrixLine11;
        // Commands and data leave the loop body early, so their values are never read from the
        // block and they never reach the vst section.
        if (command) {
            internal += Param(id, " defaultvalnorm=\"0\" notsetmodified=\"1\" ignoreonload=\"1\"");
            continue;
        }
        if (data) {
            internal += Param(id, std::string(" datasize=\"") + (id == kTooltipText ? "256" : "512") +
                                      "\" enginelistener=\"1\" notsetmodified=\"1\" ignoreonload=\"1\"");
            continue;
        }
        // Stays 0 if GetParameter does not write to it, and that 0 then becomes the default.
        float value = 0.0f;
        block.GetParameter(id, &value);
        std::string extra;
        if (matrixLine) {
            // The code as code / 2^24, written with every digit it needs.
            char text[32];
            // Neighbouring codes differ by about 6e-8, too fine for Number(). Code 8388609 comes
            // out as 0.50000006 here, while six digits would give 0.5, which is code 8388608. Nine
            // digits identify any float.
            std::snprintf(text, sizeof(text), "%.9g",
                          static_cast<double>(MatrixCodeToNormalised(static_cast<int32_t>(value))));
            extra = std::string(" defaultvalnorm=\"") + text + "\"";
        } else {
            extra = " defaultvalnorm=\"" + Number(value) + "\"";
        }
        // Appended, not assigned, so the default set above is kept.
        if (id == kFootWheelControl || id == kKeyboardHold || id == kReleaseOn)
            extra += " enginelistener=\"1\"";
        vst += Param(id, extra);
    }
    // Binary mode keeps the line ends as plain \n on every platform. An existing file is emptied
    // on opening.
    std::ofstream out(argv[1], std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!-- Content of the poly synthesizer: the processor's parameters by their exact names, with the\n"
           "     patch block's defaults. Written by orrery_content_tool from the processor's table; rewrite\n"
           "     it with the tool when the table changes. -->\n"
           "<rootnode version=\"3.0.0\" instrument_version_generated=\"3.0.0\">\n"
           "  <!-- Read from the product's file only; kept here to name the processor's library. -->\n"
           "  <processor instance=\"Orrery\" libname=\"orreryProcessor\" libpath=\"x86\" libpath64=\"Orrery Zorv3\" "
           "is_main=\"0\"/>\n\n"
           "  <item_list name=\"OffOn\"><item text=\"Off\"/><item text=\"On\"/></item_list>\n"
           "  <item_list name=\"MidiChannels\"><item text=\"All\"/><item from=\"1\" to=\"16\"/></item_list>\n\n"
           "  <vst>\n"
        << vst
        << "  </vst>\n\n"
           "  <internal>\n"
           "    <!-- The six parameters every content file starts with. -->\n"
           "    <param name=\"PluginEnabled\" processor_instance=\"Orrery\" processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" "
           "default_item=\"1\" notsetmodified=\"1\"><item_list name=\"OffOn\"/></param>\n"
           "    <param name=\"MIDI Assign\" processor_instance=\"Orrery\" processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" "
           "notsetmodified=\"1\"><item_list name=\"OffOn\"/></param>\n"
           "    <param name=\"CurrentParamIdSelectedForMidiCCAssignment\" processor_instance=\"Orrery\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" defaultvalnorm=\"-1\" notsetmodified=\"1\"/>\n"
           "    <param name=\"MIDI Channel\" processor_instance=\"Orrery\" processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\">"
           "<item_list name=\"MidiChannels\"/></param>\n"
           "    <param name=\"ParamIdMidiAssignmentChanged\" processor_instance=\"Orrery\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" datasize=\"24\" notsetmodified=\"1\"/>\n"
           "    <param name=\"CPU\" processor_instance=\"Orrery\" processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" "
           "defaultvalnorm=\"0\" notsetmodified=\"1\" ignoreonload=\"1\"/>\n\n"
           "    <!-- Commands and the data the processor sends out. -->\n"
        << internal << "  </internal>\n</rootnode>\n";
    // A failed open sets the stream's fail state and turns the inserts above into no-ops, so it
    // ends up here as 1.
    return out ? 0 : 1;
}
