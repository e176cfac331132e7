// The matrix synthesizer (product 13) and the eight-voice synthesizer
// (product 7) on slot 1 of the plug-in's editor, in JUCE's own VST3 hosting
// on the shared X display. The shipped content has neither instrument, so
// the test installs a copy of the bundle with fixture content: each product
// gets a content file (the poly synth's parameters, its processor library
// copied into the product's folder, and the parameters of the fixture skin),
// an entry in the processors and in the instrument list (in place of two
// other instruments), and the fixture skin
// of its screen tests as its skin. The slot's page then shows that skin, which
// only the product's own builder can build (its panel and its LFO display are
// no elements of the plug-in's builder).
#include "EditorTestSupport.h"
#include "FixtureBundleSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace pvtest;
using namespace pvtest::fixturebundle;

constexpr int kSlot1PageX = 106 + 45, kPageY = 644 + 20;
constexpr int kSlotViewX = 0, kSlotViewY = 44 + 34;
// The fixture skins' backgrounds: the matrix screen's, the LFO display's.
constexpr unsigned long kMatrixScreenFace = 0x181c24;
constexpr unsigned long kGalaxyFace = 0x10141c;

std::string Param(const std::string& instance, const std::string& name, const std::string& items = {})
{
    return "    <param name=\"" + name + "\" processor_instance=\"" + instance +
           "\" processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\"" +
           (items.empty() ? "/>\n" : "><item_list name=\"" + items + "\"/></param>\n");
}

struct FixtureProduct {
    std::string mLabel;
    std::string mInstance;
    std::string mSkin;
    // Item lists and parameters the skin binds.
    std::string mItemLists;
    std::string mParams;
};

FixtureProduct Matrix()
{
    FixtureProduct product{"Ravelle Zorv2", "Ravelle",
                           std::string(PV_SOURCE_DIR) + "/ravelle/tests/screen/fixture/ravelle_fixture_gui.xml", {}, {}};
    product.mItemLists =
        "  <item_list name=\"ModSources\"><item text=\"none\"/><item text=\"LFO 1\"/><item text=\"LFO 2\"/>"
        "<item text=\"Env 1\"/><item text=\"Velocity\"/></item_list>\n"
        "  <item_list name=\"ModDestinations\"><item text=\"none\"/><item text=\"Pitch\"/><item text=\"Cutoff\"/>"
        "<item text=\"Resonance\"/><item text=\"Amp\"/><item text=\"Pan\"/></item_list>\n";
    // Each layer's slots in consecutive parameters: source, destination, amount, quantize.
    for (int layer = 1; layer <= 2; ++layer)
        for (int slot = 1; slot <= 8; ++slot) {
            const std::string prefix = "L" + std::to_string(layer) + " Slot" + std::to_string(slot) + " ";
            product.mParams += Param("Ravelle", prefix + "Source", "ModSources") +
                               Param("Ravelle", prefix + "Destination", "ModDestinations") +
                               Param("Ravelle", prefix + "Amount") + Param("Ravelle", prefix + "Quantize", "OffOn");
        }
    product.mParams += Param("Ravelle", "Row Source", "ModSources") + Param("Ravelle", "Row Amount") +
                       Param("Ravelle", "Row Quantize", "OffOn");
    return product;
}

FixtureProduct EightVoice()
{
    FixtureProduct product{"Wendel Zorv3", "Wendel",
                           std::string(PV_SOURCE_DIR) + "/wendel/tests/screen/fixture/wendel_fixture_gui.xml", {}, {}};
    product.mItemLists = "  <item_list name=\"Octaves\"><item text=\"32'\"/><item text=\"16'\"/><item text=\"8'\"/>"
                         "<item text=\"4'\"/></item_list>\n"
                         "  <item_list name=\"Waves\"><item text=\"Saw\"/><item text=\"Square\"/><item text=\"Pulse\"/>"
                         "<item text=\"Tri\"/><item text=\"Noise\"/></item_list>\n";
    for (const char* name : {"LFO1 Out", "LFO2 Out", "Axis X", "Axis Y"})
        product.mParams += Param("Wendel", name);
    product.mParams += Param("Wendel", "Osc Octave", "Octaves") + Param("Wendel", "Osc Wave", "Waves");
    return product;
}

// The built bundle copied with both fixture products; empty on a failure.
std::string InstallFixtureBundle()
{
    const fs::path modules = CopyBundle("matrix_screens");
    if (modules.empty())
        return {};
    std::string main = ReadFile(modules / "polyvault2_vst3.xml");
    for (const FixtureProduct& product : {Matrix(), EightVoice()}) {
        std::string content = PolySynthContentAs(modules, product.mLabel, product.mInstance);
        bool ok = !content.empty();
        ok = ok && ReplaceOnce(content, "  <vst>", product.mItemLists + "  <vst>") &&
             ReplaceOnce(content, "  </vst>", product.mParams + "  </vst>");
        const std::string skin = ReadFile(product.mSkin);
        if (!ok || skin.empty())
            return {};
        WriteFile(modules / (product.mLabel + ".xml"), content);
        WriteFile(modules / (product.mLabel + "_gui.xml"), skin);
        if (!ReplaceOnce(main, "  <processor instance=\"Tessaly\"",
                         "  <processor instance=\"" + product.mInstance +
                             "\" libname=\"tessalyProcessor\" libpath=\"x86\" libpath64=\"" + product.mLabel +
                             "\" is_main=\"0\"/>\n  <processor instance=\"Tessaly\""))
            return {};
    }
    // The instrument list keeps its length (the main skin's slot choice shows
    // that many items): the two fixture products replace two others.
    const bool listed =
        ReplaceOnce(main, "<item text=\"Pelloran\" processorvalue=\"2\"/>", "<item text=\"Wendel\" processorvalue=\"7\"/>") &&
        ReplaceOnce(main, "<item text=\"Zephon\" processorvalue=\"5\"/>", "<item text=\"Ravelle\" processorvalue=\"13\"/>");
    if (!listed)
        return {};
    WriteFile(modules / "polyvault2_vst3.xml", main);
    return BundleOf(modules);
}

class MatrixScreensHost : public FixtureBundleTest<InstallFixtureBundle> {
  protected:
    // Processor and controller both start with the instrument on slot 1 (the
    // featured initial preset), then the editor shows slot 1's page.
    void OpenWithInstrument(int instrument)
    {
        StartWithInstrument(instrument);
        if (HasFatalFailure())
            return;
        ASSERT_NE(mHost->OpenEditor(kEditorX, kEditorY), nullptr);
        ASSERT_TRUE(PumpUntil([&] { return ShowsSkin(); }, 5000));
        PumpFor(300);
        ClickAt(kSlot1PageX, kPageY);
    }
    // Pixels of that colour in a rectangle of slot 1's view.
    int Count(unsigned long colour, int x, int y, int w, int h) const
    {
        const auto at = OnScreen(kSlotViewX + x, kSlotViewY + y);
        int count = 0;
        for (const unsigned long pixel : mProbe.Grab(at.x, at.y, w, h))
            count += pixel == colour;
        return count;
    }
};

} // namespace

TEST_F(MatrixScreensHost, TheMatrixSynthesizersSlotShowsItsDestinationPanel)
{
    OpenWithInstrument(13);
    if (HasFatalFailure())
        return;
    // The screen's background around the panel's rows.
    const bool shown = PumpUntil([&] { return Count(kMatrixScreenFace, 0, 0, 500, 240) > 500 * 240 / 3; }, 5000, 100);
    SaveEditorSnapshot("matrix_screen_slot1.png");
    EXPECT_TRUE(shown) << Count(kMatrixScreenFace, 0, 0, 500, 240);
    // The first row's source box (the empty row that adds a slot) is shown, the second one is not.
    EXPECT_GT(Count(0x262c38, 10 + 12, 32 + 4, 150, 30), 150 * 30 / 3);
    EXPECT_EQ(Count(0x262c38, 10 + 12, 32 + 44, 150, 30), 0);
}

TEST_F(MatrixScreensHost, TheEightVoiceSynthesizersSlotShowsItsLfoDisplay)
{
    OpenWithInstrument(7);
    if (HasFatalFailure())
        return;
    const bool shown = PumpUntil([&] { return Count(kGalaxyFace, 16, 32, 240, 240) > 240 * 240 / 2; }, 5000, 100);
    SaveEditorSnapshot("eight_voice_screen_slot1.png");
    EXPECT_TRUE(shown) << Count(kGalaxyFace, 16, 32, 240, 240);
}
