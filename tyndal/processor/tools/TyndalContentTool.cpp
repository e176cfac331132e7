// Writes the digital workstation's content file from the engine's parameter
// table and the processor's effect parameters, so the plug-in binds every
// parameter by the processor's exact name.
// Usage: tyndal_content_tool <CTyndalWin64.so> <output.xml>
//
// Host parameters (vst): the engine's value rows and the effect slots, with
// their defaults as the processor reports them. Internal: the parameters
// every content file starts with, the engine's data rows (declared as data
// parameters with their sizes) and the processor's two service switches.
#include "Resources.h"
#include "TyndalProcessor.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

using namespace Norvane;

namespace {

std::string Number(float v)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(v));
    return text;
}

std::string Escaped(const char* text)
{
    std::string out;
    for (const char* c = text; *c; ++c) {
        switch (*c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += *c;
        }
    }
    return out;
}

} // namespace

// The screen's own runs, each of consecutive ids: the slice each partial
// plays and where within it, the slice each partial shows, and each key's
// velocity. They live in the controller only (nothing reports them from the
// engine yet, so they rest at 0 but for the slice each partial shows, which
// the screen keeps); a preset load leaves them alone.
static std::string DisplayRuns()
{
    std::string runs = "\n    <!-- The workstation screen's runs (play position, shown slice, key velocity). -->\n";
    auto run = [&](const char* name, int first, int last) {
        for (int k = first; k <= last; ++k)
            runs += std::string("    <param name=\"") + name + " " + std::to_string(k) +
                    "\" processor_instance=\"Tyndal\" processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" "
                    "defaultvalnorm=\"0\" notsetmodified=\"1\" ignoreonload=\"1\"/>\n";
    };
    run("PartialPlayFrame", 1, 12);
    run("PartialPlayFraction", 1, 12);
    run("PartialFrameSelected", 1, 12);
    run("TyndalKeyVelocity", 0, 127);
    return runs;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tyndal_content_tool <CTyndalWin64.so> <output.xml>\n");
        return 2;
    }
    // The engine is searched for in its folder only (the product's library search takes full paths).
    const std::filesystem::path engine = std::filesystem::absolute(argv[1]);
    Resources::GetInstance().AddNewResourcesPath(engine.parent_path().string());
    Tyndal::Tyndal2Processor processor;
    if (!processor.Engine() || !processor.Initialize(nullptr, false)) {
        std::fprintf(stderr, "tyndal_content_tool: cannot load the engine %s\n", argv[1]);
        return 1;
    }
    const std::string partial = std::string(argv[2]) + ".part";
    std::ofstream out(partial, std::ios::trunc);
    const char* const same = "processor_instance=\"Tyndal\" processor_paramname=\"SAME_AS_VST_NAME\"";
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!-- Content of the digital workstation: every processor parameter by the processor's own name.\n"
           "     Written by tyndal_content_tool from the engine's parameter table and the processor's effect\n"
           "     parameters; rewrite it with the tool when either changes. -->\n"
           "<rootnode version=\"1.0.0\" instrument_version_generated=\"1.0.0\">\n"
           "  <processor instance=\"Tyndal\" libname=\"tyndalProcessor\" libpath=\"x86\" libpath64=\"Tyndal Zorv\" "
           "is_main=\"0\"/>\n\n"
           "  <item_list name=\"OffOn\"><item text=\"Off\"/><item text=\"On\"/></item_list>\n"
           "  <item_list name=\"MidiChannels\"><item text=\"All\"/><item from=\"1\" to=\"16\"/></item_list>\n"
           "  <item_list name=\"Keys\"><item from=\"0\" to=\"127\"/></item_list>\n"
           "  <item_list name=\"Partials\"><item text=\"Multi\"/><item from=\"1\" to=\"12\"/></item_list>\n"
           "  <item_list name=\"Slices\"><item from=\"0\" to=\"50\"/></item_list>\n\n"
           "  <vst>\n";
    const uint32_t count = processor.GetParameterCount();
    const uint32_t engineCount = processor.EngineParameterCount();
    std::set<std::string> seen;
    auto isService = [&](uint32_t id) {
        return id == engineCount + Tyndal::kPresetLoadingOffset || id == engineCount + Tyndal::kAllNotesOffOffset;
    };
    // Rows that are no part of a timbre: the mirrors of the current selection
    // (owner 0), the selection itself, buttons, the performance controls and
    // the engine's captures. A preset load leaves them alone, and moving them
    // does not mark the preset modified.
    auto isControl = [&](uint32_t id) {
        if (id >= engineCount)
            return false;
        const TyndalParamRow* row = processor.Engine()->GetParameterInfo(static_cast<int>(id));
        switch (row->family) {
        case kFamilyNone:
        case kFamilySelection:
        case kFamilyPartialButton:
        case kFamilyEntryButton:
        case kFamilyPerformance:
        case kFamilyAudioCapture:
        case kFamilyEnvelopeCapture:
            return true;
        case kFamilyPartial:
        case kFamilyPartialCCoeff:
        case kFamilyPartialCPhase:
        case kFamilyPartialMCoeff:
        case kFamilyPartialMPhase:
        case kFamilyFrame:
        case kFamilyModulator:
        case kFamilyModulatorPartial:
            return row->owner == 0;
        default:
            return false;
        }
    };
    // Rows the screen's selectors read as item indexes: the selected
    // partial's key zone and crossfade corners (a key each), the partial and
    // slice selections, and each slice's switch.
    auto itemList = [&](uint32_t id) -> const char* {
        if (id >= engineCount)
            return nullptr;
        const TyndalParamRow* row = processor.Engine()->GetParameterInfo(static_cast<int>(id));
        if (row->family == kFamilyPartial && row->owner == 0 && row->index >= 52 && row->index <= 59)
            return "Keys";
        if (row->family == kFamilySelection && row->index == 0)
            return "Partials";
        if (row->family == kFamilySelection && row->index == 1)
            return "Slices";
        if (row->family == kFamilyFrame && row->owner == 1 && row->index == 0)
            return "OffOn";
        return nullptr;
    };
    // Rows whose values the screen reads in seconds: each slice's delay and
    // splice time (the selected slice's and every slice's own), through the
    // engine's time table, so that a position of 0..1 reads 0..30 s.
    auto curve = [&](uint32_t id) -> const char* {
        if (id >= engineCount)
            return nullptr;
        const TyndalParamRow* row = processor.Engine()->GetParameterInfo(static_cast<int>(id));
        if (row->family == kFamilyFrame && (row->index == 1 || row->index == 2))
            return "TyndalTable(Tyndal30_000)";
        return nullptr;
    };
    const std::string control = " notsetmodified=\"1\" ignoreonload=\"1\"";
    std::string internal;
    for (uint32_t id = 0; id < count; ++id) {
        Processor::ParamInfo info;
        if (!processor.GetParameterInfo(id, &info) || info.mName[0] == 0 || !seen.insert(info.mName).second)
            continue; // a later row of the same name is never reached by name
        const std::string name = Escaped(info.mName);
        if (info.mType == Processor::ParamInfo::kType_Data) {
            internal += "    <param name=\"" + name + "\" " + same + " datasize=\"" +
                        std::to_string(info.mDataSize) + "\" enginelistener=\"1\"" + (isControl(id) ? control : "") +
                        "/>\n";
        } else if (isService(id)) {
            internal += "    <param name=\"" + name + "\" " + same +
                        " defaultvalnorm=\"0\" notsetmodified=\"1\" ignoreonload=\"1\"/>\n";
        } else {
            float value = 0.0f;
            processor.GetParameter(id, &value);
            out << "    <param name=\"" << name << "\" " << same << " defaultvalnorm=\"" << Number(value)
                << "\" enginelistener=\"1\"" << (isControl(id) ? control : "");
            if (const char* mapping = curve(id))
                out << " mapping=\"" << mapping << "\"";
            if (const char* list = itemList(id))
                out << "><item_list name=\"" << list << "\"/></param>\n";
            else
                out << "/>\n";
        }
    }
    out << "  </vst>\n\n  <internal>\n"
           "    <!-- The six parameters every content file starts with. -->\n"
           "    <param name=\"PluginEnabled\" processor_instance=\"Tyndal\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" "
           "default_item=\"1\" notsetmodified=\"1\"><item_list name=\"OffOn\"/></param>\n"
           "    <param name=\"MIDI Assign\" processor_instance=\"Tyndal\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" "
           "notsetmodified=\"1\"><item_list name=\"OffOn\"/></param>\n"
           "    <param name=\"CurrentParamIdSelectedForMidiCCAssignment\" processor_instance=\"Tyndal\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" defaultvalnorm=\"-1\" notsetmodified=\"1\"/>\n"
           "    <param name=\"MIDI Channel\" processor_instance=\"Tyndal\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\">"
           "<item_list name=\"MidiChannels\"/></param>\n"
           "    <param name=\"ParamIdMidiAssignmentChanged\" processor_instance=\"Tyndal\" "
           "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" datasize=\"24\" notsetmodified=\"1\"/>\n"
           "    <param name=\"CPU\" processor_instance=\"Tyndal\" processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" "
           "defaultvalnorm=\"0\" notsetmodified=\"1\" ignoreonload=\"1\"/>\n\n"
           "    <!-- The engine's data rows (texts, frame records, captures) and the service switches. -->\n"
        << internal << DisplayRuns() << "  </internal>\n</rootnode>\n";
    out.close();
    processor.Terminate();
    if (!out || std::rename(partial.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "tyndal_content_tool: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
