// The FM synthesizer (product 25) on slot 1 of the plug-in's editor, in
// JUCE's own VST3 hosting on the shared X display. The bundle ships the FM
// screen's skin and envelope shapes but no FM processor or content file, so
// the test installs a copy of the bundle with a fixture content file: the
// mono synthesizer's parameters (its processor library copied into the
// product's folder, its three amplifier envelope parameters renamed as the
// DADSR editor's roles) plus the other parameters the shipped skin binds, an
// entry in the processors and a place in the instrument list. The slot's
// page then shows the shipped skin, which only the FM builder can build, and
// the DADSR editor's decay point dragged with the X server's mouse moves the
// processor's sustain level.
#include "BrowserHostSupport.h"
#include "FixtureBundleSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace pvtest;
using namespace pvtest::browserhost;
using namespace pvtest::fixturebundle;

constexpr int kOperon = 25;
constexpr const char* kLabel = "Operon Zorv";
// The skin's background and its editors' face.
constexpr unsigned long kScreenFace = 0x181c24;
constexpr unsigned long kEditorFace = 0x11141a;
// The DADSR editor in the slot view (470 x 180: times from x 0 in quarters
// of 117.5 pixels, levels over 180 less half of its 64-pixel points, 148
// pixels, from the bottom edge).
constexpr int kDadsrX = kSlotViewX + 510, kDadsrY = kSlotViewY + 32;
// The end of the decay with the defaults below: no delay or attack, a decay
// of 15 s (seven eighths of its quarter), the sustain at half the levels.
constexpr int kDecayEndX = kDadsrX + 102, kDecayEndY = kDadsrY + 180 - 74;
// The processor keeps the engine's sustain level under the content's name.
constexpr const char* kSustainState = "sustain";

// A parameter the engine never hears, with its default position.
std::string Param(const std::string& name, double position, const std::string& items = {})
{
    std::ostringstream text;
    text << "    <param name=\"" << name
         << "\" processor_instance=\"Operon\" processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" defaultvalnorm=\""
         << position << "\"" << (items.empty() ? "/>\n" : "><item_list name=\"" + items + "\"/></param>\n");
    return text.str();
}

// An envelope's points, its count and roles (index positions over 8 points).
std::string Envelope(int op, const double (&x)[8], const double (&y)[8], int last, int sustain, int loopStart,
                     bool loopDisplay)
{
    const std::string prefix = "Op" + std::to_string(op) + " Env ";
    std::string params;
    for (int i = 0; i < 8; ++i)
        params += Param(prefix + "X" + std::to_string(i), x[i]) + Param(prefix + "Y" + std::to_string(i), y[i]);
    return params + Param(prefix + "Point Count", last / 7.0, "FmPoints") +
           Param(prefix + "Edited Point", 0.0, "FmPoints") + Param(prefix + "Sustain Point", sustain / 7.0, "FmPoints") +
           Param(prefix + "Loop Start", loopStart / 7.0, "FmPoints") +
           Param(prefix + "Display Sust Point", loopDisplay ? 1.0 : 0.0, "OffOn") + Param(prefix + "Edited Rate", 0.0);
}

std::string FmParams()
{
    const double x1[8] = {0.0, 0.06, 0.14, 0.2, 0.16, 0.18, 0.2, 0.0};
    const double y1[8] = {0.0, 1.0, 0.7, 0.75, 0.55, 0.55, 0.0, 0.0};
    const double x3[8] = {0.0, 0.125, 0.125, 0.1875, 0.25, 0.125, 0.0, 0.0};
    const double y3[8] = {0.0, 1.0, 0.4, 0.8, 0.5, 0.0, 0.0, 0.0};
    std::string params = Envelope(1, x1, y1, 6, 4, 3, true) + Param("Op1 Env Bipolar Mode", 0.0, "FmPolarity") +
                         Envelope(3, x3, y3, 5, 2, 1, false) +
                         Param("Op3 Env Grid Length", 44.0 / 124.0, "FmGridLengths") +
                         Param("Op3 Env Grid Resolution", 2.0 / 7.0, "FmGridResolutions") +
                         Param("Op3 Env Last Point In Grid", 0.0, "FmPoints");
    const int curves[3][2] = {{1, 2}, {0, 0}, {3, 1}};
    for (int op = 1; op <= 3; ++op) {
        const std::string prefix = "Op" + std::to_string(op) + " ";
        params += Param(prefix + "Break Note", (op + 1) / 6.0, "FmBreakNotes") +
                  Param(prefix + "Left Curve", curves[op - 1][0] / 3.0, "FmCurves") +
                  Param(prefix + "Right Curve", curves[op - 1][1] / 3.0, "FmCurves");
    }
    return params + Param("peak", 1.0) + Param("release", 0.1) + Param("delay", 0.0) + Param("edited_point", 0.0) +
           Param("Output Level", 0.55) + Param("Shape Target", 0.5, "FmShapeTargets");
}

const char* const kItemLists =
    "  <item_list name=\"FmPoints\"><item from=\"1\" to=\"8\"/></item_list>\n"
    "  <item_list name=\"FmPolarity\"><item text=\"Unipolar\"/><item text=\"Bipolar\"/></item_list>\n"
    "  <item_list name=\"FmGridLengths\"><item from=\"4\" to=\"128\"/></item_list>\n"
    "  <item_list name=\"FmGridResolutions\"><item text=\"32\"/><item text=\"24\"/><item text=\"16\"/>"
    "<item text=\"12\"/><item text=\"8\"/><item text=\"6\"/><item text=\"4\"/><item text=\"20\"/></item_list>\n"
    "  <item_list name=\"FmBreakNotes\"><item text=\"C1\"/><item text=\"C2\"/><item text=\"C3\"/><item text=\"C4\"/>"
    "<item text=\"C5\"/><item text=\"C6\"/><item text=\"C7\"/></item_list>\n"
    "  <item_list name=\"FmCurves\"><item text=\"-Lin\"/><item text=\"-Exp\"/><item text=\"+Exp\"/>"
    "<item text=\"+Lin\"/></item_list>\n"
    "  <item_list name=\"FmShapeTargets\"><item text=\"None\"/><item text=\"Op 1\"/><item text=\"Op 3\"/></item_list>\n";

// The built bundle copied with the FM fixture product; empty on a failure.
std::string InstallFixtureBundle()
{
    const fs::path modules = CopyBundle("fm_screen");
    if (modules.empty() || !fs::exists(modules / (std::string(kLabel) + "_gui.xml")) ||
        !fs::is_directory(modules / "fmshapes/Factory"))
        return {};
    std::string content = PolySynthContentAs(modules, kLabel, "Operon");
    std::string main = ReadFile(modules / "polyvault2_vst3.xml");
    const std::string processor =
        std::string("processor instance=\"Operon\" libname=\"tessalyProcessor\" libpath=\"x86\" libpath64=\"") +
        kLabel + "\"";
    bool ok = !content.empty();
    // The amplifier envelope under the DADSR editor's role names.
    for (const auto& [role, engine] : {std::pair<const char*, const char*>{"attack", "TEMPS_ATTAQUE_VCA"},
                                       {"decay", "TEMPS_DECAY_VCA"},
                                       {"sustain", "LEVEL_SUSTAIN_VCA"}})
        ok = ok && ReplaceOnce(content,
                               std::string("<param name=\"") + engine +
                                   "\" processor_instance=\"Operon\" processor_paramname=\"SAME_AS_VST_NAME\"",
                               std::string("<param name=\"") + role +
                                   "\" processor_instance=\"Operon\" processor_paramname=\"" + engine + "\"");
    ok = ok && ReplaceOnce(content, "  <vst>", std::string(kItemLists) + "  <vst>") &&
         ReplaceOnce(content, "  </vst>", FmParams() + "  </vst>") &&
         ReplaceOnce(main, "  <processor instance=\"Tessaly\"",
                     "  <" + processor + " is_main=\"0\"/>\n  <processor instance=\"Tessaly\"") &&
         // The instrument list keeps its length (the main skin's slot choice
         // shows that many items): the FM synthesizer replaces another one.
         ReplaceOnce(main, "<item text=\"Zephon\" processorvalue=\"5\"/>",
                     "<item text=\"Operon\" processorvalue=\"25\"/>");
    if (!ok)
        return {};
    WriteFile(modules / (std::string(kLabel) + ".xml"), content);
    WriteFile(modules / "polyvault2_vst3.xml", main);
    return BundleOf(modules);
}

class FmScreenHost : public FixtureBundleTest<InstallFixtureBundle> {
  protected:
    // Processor and controller both start with the FM synthesizer on slot 1.
    void SetUp() override
    {
        FixtureBundleTest::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            StartWithInstrument(kOperon);
    }

    float Sustain() { return SlotOneValue(kSustainState); }
};

} // namespace

TEST_F(FmScreenHost, TheSlotShowsTheShippedFmScreenAndADraggedDadsrPointMovesTheEngineValue)
{
    ASSERT_NE(mHost->OpenEditor(kEditorX, kEditorY), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return ShowsSkin(); }, 5000));
    Settle();
    ClickAt(kSlot1PageX, kPageY);
    // The screen's background between its editors, and the DADSR editor's face.
    const bool shown =
        PumpUntil([&] { return Count(kScreenFace, kSlotViewX, kSlotViewY, 1000, 30) > 1000 * 30 / 2; }, 5000, 100);
    SaveEditorSnapshot("fm_screen_slot1.png");
    ASSERT_TRUE(shown) << Count(kScreenFace, kSlotViewX, kSlotViewY, 1000, 30);
    EXPECT_GT(Count(kEditorFace, kDadsrX, kDadsrY, 470, 180), 470 * 180 / 2);

    // The end of the decay dragged up by 40 pixels: the sustain rises by 40 / 148.
    const float before = Sustain();
    ASSERT_FALSE(std::isnan(before)) << kSustainState << " in the processor's state";
    XMouse().Drag(OnScreen(kDecayEndX, kDecayEndY), OnScreen(kDecayEndX, kDecayEndY - 40));
    Settle();
    PumpFor(300);
    const float after = Sustain();
    SaveEditorSnapshot("fm_screen_slot1_dragged.png");
    EXPECT_GT(after, before + 0.2f) << "the engine's sustain level did not follow the drag";
}
