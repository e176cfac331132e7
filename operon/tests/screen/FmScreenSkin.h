/*
 * Builds skin markup as plain strings and registers the parameters that markup refers to. Screen()
 * is the outer builder: it joins the output of the label, scaling and synced-envelope helpers into
 * one tree, while ShapeManager() gives a separate element that the caller hands to the build on
 * its own. The pieces meet only through names, so a parameter, title or folder renamed in one
 * function has to be renamed in the others. AddParameters() has to run before the markup is built,
 * and WriteShapes() fills the folder that the manager's path names.
 */
#pragma once
// The fixture FM screen, shared by its test and the screen's benchmark: the
// operators' algorithm, operator 1's multi-segment envelope, three keyboard
// level-scaling displays, the output meter, operator 2's DADSR envelope,
// operator 3's tempo-synced envelope and the envelope shape strip with its
// manager; the parameters of the fake layer it binds to, and its six factory
// shapes.
#include "SkinTestKit.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Norvane::Test::FmScreen {

// "<multiple_params param=.../>" for each name.
inline std::string ParamList(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += "<multiple_params param=\"" + name + "\"/>";
    return text;
}

// Indexed by operator number minus one. Screen() reads six entries and Scalings() the first three,
// so an operator's box and its scaling curve share a colour.
inline const char* const kColours[] = {"ffe8615a", "ffeea24b", "ffe6d45a", "ff7fcf6a", "ff5ab4e8", "ffa57be8"};

// The strings go into the attributes unescaped, so title and text must already be valid XML
// attribute text. The height is fixed at 20, and the width has to hold the text at font size 13:
// the screen test measures each child whose name ends in "Label".
inline std::string Label(const std::string& title, int x, int y, int w, const std::string& text)
{
    return "<smartcomponent title=\"" + title + "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
           "\" w=\"" + std::to_string(w) + "\" h=\"20\" text=\"" + text +
           "\" fontsize=\"13\" bold=\"1\" text-justify=\"l\" text-color=\"ff8a90a0\"/>";
}

// Operators 1 to 3's level scaling, side by side with their labels.
inline std::string Scalings()
{
    std::string text;
    for (int i = 1; i <= 3; ++i) {
        const std::string n = std::to_string(i);
        // Gives x = 20, 250 and 480. At a width of 200 this leaves 30 between displays, and the
        // last one ends at 680, left of the meter.
        const int x = 20 + (i - 1) * 230;
        // The display accepts exactly three parameters, listed as break point, left type, right
        // type.
        text += "<operonoriginallvlscl title=\"Scaling " + n + "\" x=\"" + std::to_string(x) +
                "\" y=\"314\" w=\"200\" h=\"90\" bg-color=\"ff3c4454\" fg-color=\"" + kColours[i - 1] +
                "\" text-color=\"ffd8dce4\" fontsize=\"13\" bold=\"1\">" +
                ParamList({"Break" + n, "LeftType" + n, "RightType" + n}) + "</operonoriginallvlscl>";
    }
    return text;
}

// Operator 3's tempo-synced envelope and the shape strip beside it.
inline std::string SyncedRow()
{
    // Coordinates alternate as SX0, SY0, SX1, SY1 and so on. The eight pairs match max-points="8"
    // in the element below.
    std::vector<std::string> envelope;
    for (int i = 0; i < 8; ++i) {
        envelope.push_back("SX" + std::to_string(i));
        envelope.push_back("SY" + std::to_string(i));
    }
    for (const char* name : {"EnvelopLastActivePointIndex3", "Env3 Edited Point", "Env3 Sustain Point",
                             "Env3 Loop Start", "Env3 Display Sust Point", "Env3 Edited Rate", "Env3 Grid Length",
                             "Env3 Grid Resolution", "Env3 Last Point In Grid"})
        envelope.push_back(name);
    // Role names of their own: the point count's parameter has another name here.
    std::string titled;
    // Each title repeats the parameter's name except for the point count. The plain
    // "EnvelopLastActivePointIndex" is already operator 1's parameter, so operator 3's has a
    // trailing 3, and the title carries the role name without it.
    for (const std::string& name : envelope)
        titled += "<multiple_params param=\"" + name + "\" title=\"" +
                  (name == "EnvelopLastActivePointIndex3" ? "EnvelopLastActivePointIndex" : name) + "\"/>";
    std::string strip = R"(<msegpresetbrowser title="Shapes" x="640" y="664" w="300" h="36" param="Shape Target">
        <button title="Shapes_ScrollLeft" x="0" y="4" w="24" h="28" text="&lt;" fontsize="14" bold="1"
         bg-color="ff262c38" text-color="ffd8dce4" rounded-corners-size="4"/>
        <button title="Shapes_ScrollRight" x="276" y="4" w="24" h="28" text="&gt;" fontsize="14" bold="1"
         bg-color="ff262c38" text-color="ffd8dce4" rounded-corners-size="4"/>)";
    // Slots start at 30, 91, 152 and 213. The last ends at 270, just short of the right scroll
    // button at 276.
    for (int i = 1; i <= 4; ++i)
        strip += "<smartcomponent title=\"Shapes_Slot" + std::to_string(i) + "\" x=\"" +
                 std::to_string(30 + 61 * (i - 1)) + "\" y=\"4\" w=\"57\" h=\"28\"/>";
    // Six buttons for four slots, so the strip has something to scroll: the screen test expects
    // button index 3 visible and index 4 hidden. Each has a slot's size, 57 by 28.
    for (int i = 1; i <= 6; ++i)
        strip += "<button title=\"Shapes_Preset" + std::to_string(i) +
                 "\" x=\"0\" y=\"0\" w=\"57\" h=\"28\" fontsize=\"10\" bold=\"1\" bg-color=\"ff11141a\" "
                 "border-color=\"ff5ab4e8\" border-thickness=\"1\" rounded-corners-size=\"4\" "
                 "text-color=\"ff5ab4e8\" text=\"SHAPE " +
                 std::to_string(i) + "\"/>";
    return Label("Synced Label", 20, 640, 400, "OPERATOR 3 ENVELOPE (TEMPO-SYNCED)") +
           R"(<syncedoperonmultisegment title="Synced" x="20" y="664" w="600" h="180" index="3" max-points="8"
        min-points="2" has-tension="0" bg-color="ff11141a" segment-color="ff5ab4e8" display-color="ff7fcf6a"
        hl-color="ffe6d45a" pin-color="ffd8dce4" loop-color="30d8dce4">)" +
           titled + "</syncedoperonmultisegment>" + Label("Shapes Label", 640, 640, 300, "ENVELOPE SHAPES") + strip +
           "</msegpresetbrowser>";
}

// The parts sit in rows, at y 10 to 274, 290 to 404, 420 to 624 and 640 to 844, within a height of
// 860. The screen test requires each direct child to lie inside the panel and none to overlap, so
// moving or enlarging a part means checking its neighbours. The message popup is appended after
// the closing tag, which makes it a sibling of the panel and not one of those children.
inline std::string Screen()
{
    std::string operators;
    // Boxes are 70 apart and 56 wide; the sixth ends at 406, inside the viewer's 420.
    for (int i = 1; i <= 6; ++i) {
        const std::string n = std::to_string(i);
        operators +=
            "<operator title=\"View Operator " + n + "\" x=\"" + std::to_string((i - 1) * 70) +
            "\" y=\"0\" w=\"56\" h=\"34\" bg-color=\"ff262c38\" border-color=\"" + kColours[i - 1] +
            "\" text-color=\"" + kColours[i - 1] + "\" border-thickness=\"2\" rounded-corners-size=\"6\" text=\"OP " +
            n + "\" fontsize=\"13\" bold=\"1\" text-justify=\"c\">" + ParamList({"On" + n, "Lvl" + n}) + "</operator>";
    }
    std::vector<std::string> envelope;
    for (int i = 0; i < 8; ++i) {
        envelope.push_back("EX" + std::to_string(i));
        envelope.push_back("EY" + std::to_string(i));
    }
    for (const char* name : {"EnvelopLastActivePointIndex", "Env1 Edited Point", "Env1 Sustain Point",
                             "Env1 Loop Start", "Env1 Display Sust Point", "Env1 Edited Rate", "Env1 Bipolar Mode"})
        envelope.push_back(name);
    return R"(<smartcomponent title="Screen" x="0" y="0" w="960" h="860" bg-color="ff181c24">)" +
           Label("Algorithm Label", 20, 10, 200, "ALGORITHM") +
           R"(<algorithm-viewer title="View" x="20" y="34" w="420" h="240" bg-color="ff11141a" param="AlgData">)" +
           operators +
           R"(<smartcomponent title="View Out" x="0" y="226" w="100" h="14" bg-color="ffd8dce4" text="OUT"
        fontsize="10" bold="1" text-justify="c" text-color="ff11141a" rounded-corners-size="4"/>
  </algorithm-viewer>)" +
           Label("Envelope Label", 460, 10, 300, "OPERATOR 1 ENVELOPE") +
           R"(<operonmultisegment title="Envelope" x="460" y="34" w="480" h="240" index="1" max-points="8"
        min-points="2" has-tension="0" bg-color="ff11141a" segment-color="ff8fd0ff" display-color="ff7fcf6a"
        hl-color="ffe6d45a" pin-color="ffd8dce4" loop-color="30d8dce4">)" +
           ParamList(envelope) + "</operonmultisegment>" +
           Label("Scaling Label", 20, 290, 400, "KEYBOARD LEVEL SCALING  OP 1 / OP 2 / OP 3") + Scalings() +
           Label("Meter Label", 880, 290, 60, "OUT") +
           R"(<operonvumeter title="Meter" x="890" y="314" w="30" h="90" bg-color="ff11141a" fg-color="ff7fcf6a"
        param="Level"/>)" +
           Label("Dadsr Label", 20, 420, 400, "OPERATOR 2 ENVELOPE (DADSR)") +
           R"(<operondadsr title="Dadsr" x="20" y="444" w="920" h="180" index="2" bg-color="ff11141a"
        fg-color="ffeea24b" hl-color="ffe6d45a">)" +
           ParamList({"attack", "peak", "decay", "sustain", "release", "delay", "feedback_current_phase",
                      "feedback_phase_position"}) +
           "</operondadsr>" + SyncedRow() + "</smartcomponent>" + kMessagePopupElement;
}

// The shape strip's manager: the synced envelope's second point, six factory shapes.
inline std::string ShapeManager()
{
    // The handler is the title of the strip in SyncedRow(). Path and extension match what
    // WriteShapes() creates, and the two controlled parameters match the two values in each shape
    // file.
    return R"(<localpresetmanager title="Shape Manager" extension="shape" path="fmshapes" handler="Shapes">
        <controlled-block><controlled param="SX1"/><controlled param="SY1"/></controlled-block>
      </localpresetmanager>)";
}

// Ids must stay distinct across the whole function. Discrete defaults are written as (index + 0.5)
// / count, the middle of an item's range, so rounding cannot tip the value into a neighbouring
// item.
inline void AddParameters(SkinTestBuilder& builder)
{
    // The test sets bit dest * 6 + src - 1 for each connection, with dest 0 as the output. Seven
    // destinations by six sources take 42 bits, which fit in 6 bytes.
    builder.AddData(2, "AlgData", 6);
    for (int i = 0; i < 6; ++i) {
        builder.AddContinuous(10 + i, "On" + std::to_string(i + 1), 1.0f);
        builder.AddContinuous(20 + i, "Lvl" + std::to_string(i + 1), 1.0f);
    }
    std::vector<std::string> items;
    for (int i = 0; i < 8; ++i)
        items.push_back(std::to_string(i + 1));
    const float x[8] = {0.0f, 0.06f, 0.14f, 0.2f, 0.16f, 0.18f, 0.2f, 0.0f};
    const float y[8] = {0.0f, 1.0f, 0.7f, 0.75f, 0.55f, 0.55f, 0.0f, 0.0f};
    // X takes the even ids and Y the odd ones, 100 to 115 in all.
    for (int i = 0; i < 8; ++i) {
        builder.AddContinuous(100 + 2 * i, "EX" + std::to_string(i), x[i]);
        builder.AddContinuous(101 + 2 * i, "EY" + std::to_string(i), y[i]);
    }
    // 6.5 / 8 picks index 6, which the envelope reports as seven points; the eighth pair stays at
    // zero.
    builder.AddDiscrete(120, "EnvelopLastActivePointIndex", items, 6.5f / 8.0f);
    builder.AddDiscrete(121, "Env1 Edited Point", items);
    // Index 4, one past the loop start at index 3 below.
    builder.AddDiscrete(122, "Env1 Sustain Point", items, 4.5f / 8.0f);
    builder.AddDiscrete(123, "Env1 Loop Start", items, 3.5f / 8.0f);
    builder.AddDiscrete(124, "Env1 Display Sust Point", {"off", "on"}, 0.75f);
    builder.AddContinuous(125, "Env1 Edited Rate");
    builder.AddDiscrete(126, "Env1 Bipolar Mode", {"uni", "bi"});
    // One row per display, left type then right type, all within the four types that have a shape.
    const int shapes[3][2] = {{1, 2}, {0, 0}, {3, 1}};
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i + 1);
        // The break points come out as items 2, 3 and 4, so the third display reads "C5". Ids run
        // in threes from 140 to 148.
        builder.AddDiscrete(140 + 3 * i, "Break" + n, {"C1", "C2", "C3", "C4", "C5"}, (2.5f + i) / 5.0f);
        builder.AddDiscrete(141 + 3 * i, "LeftType" + n, {"0", "1", "2", "3"}, (shapes[i][0] + 0.5f) / 4.0f);
        builder.AddDiscrete(142 + 3 * i, "RightType" + n, {"0", "1", "2", "3"}, (shapes[i][1] + 0.5f) / 4.0f);
    }
    // On the meter's 15 bars, 0.55 gives 8.25, which rounds to 8 lit.
    builder.AddContinuous(133, "Level", 0.55f);
    builder.AddContinuous(150, "attack", 0.01f);
    builder.AddContinuous(151, "peak", 0.95f);
    builder.AddContinuous(152, "decay", 0.06f);
    builder.AddContinuous(153, "sustain", 0.55f);
    builder.AddContinuous(154, "release", 0.1f);
    builder.AddContinuous(155, "delay", 0.002f);
    builder.AddDiscrete(156, "feedback_current_phase", {"0", "1", "2", "3", "4", "5"}, 3.5f / 6.0f);
    builder.AddContinuous(157, "feedback_phase_position", 0.4f);
    // Operator 3's envelope on a grid of 16 steps per bar, 52 steps long.
    const float sx[8] = {0.0f, 0.125f, 0.125f, 0.1875f, 0.25f, 0.125f, 0.0f, 0.0f};
    // The sx values above add up to 0.8125. With 52 steps that is 64 steps per unit, so the
    // segments come to 8, 8, 12, 16 and 8 whole steps.
    const float sy[8] = {0.0f, 1.0f, 0.4f, 0.8f, 0.5f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 8; ++i) {
        builder.AddContinuous(200 + 2 * i, "SX" + std::to_string(i), sx[i]);
        builder.AddContinuous(201 + 2 * i, "SY" + std::to_string(i), sy[i]);
    }
    // Items run from "4" to "128", so an item's index is its length minus 4.
    std::vector<std::string> lengths;
    for (int i = 0; i < 125; ++i)
        lengths.push_back(std::to_string(i + 4));
    // Index 5, meaning six points; the last two coordinate pairs are left at zero.
    builder.AddDiscrete(220, "EnvelopLastActivePointIndex3", items, 5.5f / 8.0f);
    builder.AddDiscrete(221, "Env3 Edited Point", items);
    builder.AddDiscrete(222, "Env3 Sustain Point", items, 2.5f / 8.0f);
    builder.AddDiscrete(223, "Env3 Loop Start", items, 1.5f / 8.0f);
    builder.AddDiscrete(224, "Env3 Display Sust Point", {"off", "on"}, 0.25f);
    builder.AddContinuous(225, "Env3 Edited Rate");
    // Index 48 is the item "52", the length the sx values add up to.
    builder.AddDiscrete(226, "Env3 Grid Length", lengths, 48.5f / 125.0f);
    // The items are not in numeric order, so the default goes by position: index 2 is "16".
    builder.AddDiscrete(227, "Env3 Grid Resolution", {"32", "24", "16", "12", "8", "6", "4", "20"}, 2.5f / 8.0f);
    builder.AddDiscrete(228, "Env3 Last Point In Grid", items);
    builder.AddDiscrete(230, "Shape Target", {"none", "1"}, 0.75f);
}

// The shapes under "fmshapes/Factory" of a resources folder.
inline void WriteShapes(const std::string& resourcesRoot)
{
    // The root is joined without a separator, so it must end in a slash.
    const std::string factory = resourcesRoot + "fmshapes/Factory/";
    std::filesystem::create_directories(factory);
    // Each stream is a temporary that closes at the end of its statement, so a file is complete
    // before the next one starts. All six hold the same two values.
    for (int i = 1; i <= 6; ++i)
        std::ofstream(factory + "Shape" + std::to_string(i) + ".shape")
            << "<rootnode><protection flag=\"Factory\"/><size nb-params=\"2\"/><param value=\"0.1\"/>"
               "<param value=\"0.5\"/></rootnode>";
}

} // namespace Norvane::Test::FmScreen
