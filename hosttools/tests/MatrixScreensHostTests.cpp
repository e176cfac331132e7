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

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace pvtest;

constexpr int kSlot1PageX = 106 + 45, kPageY = 644 + 20;
constexpr int kSlotViewX = 0, kSlotViewY = 44 + 34;
// The fixture skins' backgrounds: the matrix screen's, the LFO display's.
constexpr unsigned long kMatrixScreenFace = 0x181c24;
constexpr unsigned long kGalaxyFace = 0x10141c;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

bool ReplaceOnce(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at == std::string::npos)
        return false;
    text.replace(at, from.size(), to);
    return true;
}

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
    const fs::path bundle = fs::path(TestFolder().getFullPathName().toStdString()) / "matrix_screens/Polyvault.vst3";
    std::error_code failed;
    fs::remove_all(bundle, failed);
    fs::create_directories(bundle.parent_path());
    fs::copy(PV_BUNDLE_PATH, bundle, fs::copy_options::recursive | fs::copy_options::copy_symlinks, failed);
    if (failed)
        return {};
    const fs::path modules = bundle / "Contents/x86_64-linux";
    std::string main = ReadFile(modules / "polyvault2_vst3.xml");
    const std::string polySynth = ReadFile(modules / "Tessaly Zorv3.xml");
    if (polySynth.empty())
        return {};
    for (const FixtureProduct& product : {Matrix(), EightVoice()}) {
        fs::create_directories(modules / product.mLabel);
        fs::copy_file(modules / "Tessaly Zorv3/tessalyProcessor.so", modules / product.mLabel / "tessalyProcessor.so",
                      fs::copy_options::overwrite_existing, failed);
        std::string content = polySynth;
        bool ok = ReplaceOnce(content, "processor instance=\"Tessaly\" libname=\"tessalyProcessor\" libpath=\"x86\" "
                                       "libpath64=\"Tessaly Zorv3\"",
                              "processor instance=\"" + product.mInstance +
                                  "\" libname=\"tessalyProcessor\" libpath=\"x86\" libpath64=\"" + product.mLabel + "\"");
        while (ReplaceOnce(content, "processor_instance=\"Tessaly\"", "processor_instance=\"" + product.mInstance + "\""))
            ;
        ok = ok && ReplaceOnce(content, "  <vst>", product.mItemLists + "  <vst>") &&
             ReplaceOnce(content, "  </vst>", product.mParams + "  </vst>");
        const std::string skin = ReadFile(product.mSkin);
        if (!ok || failed || skin.empty())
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
    return bundle.string();
}

class MatrixScreensHost : public EditorTest {
  protected:
    // One copy for the suite (the plug-in's module makes it large), removed after it.
    static void SetUpTestSuite() { Bundle() = InstallFixtureBundle(); }
    static void TearDownTestSuite()
    {
        std::error_code failed;
        if (!Bundle().empty())
            fs::remove_all(fs::path(Bundle()).parent_path(), failed);
        Bundle().clear();
    }
    static std::string& Bundle()
    {
        static std::string path;
        return path;
    }

    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
        mBundle = Bundle();
        ASSERT_FALSE(mBundle.empty()) << "the fixture bundle was not installed";
        mPresets = std::make_unique<PresetsFolderGuard>();
    }
    void TearDown() override
    {
        EditorTest::TearDown();
        mPresets.reset();
    }
    std::string BundlePath() override { return mBundle; }

    // Processor and controller both start with the instrument on slot 1 (the
    // featured initial preset), then the editor shows slot 1's page.
    void OpenWithInstrument(int instrument)
    {
        {
            PvHost::PluginHost maker;
            juce::String error;
            ASSERT_TRUE(maker.Load(mBundle, kRate, kMaxBlock, error)) << error;
            ASSERT_TRUE(maker.ChooseInstrument(instrument));
            ASSERT_EQ(PvHost::PluginHost::SlotInstruments(PvHost::PluginHost::ComponentState(maker.GetState())).first,
                      instrument);
            const std::string preset = Named(PvHost::PluginHost::ComponentState(maker.GetState()), "Solo", "Bank");
            ASSERT_FALSE(preset.empty());
            ASSERT_TRUE(InstallFeaturedPreset(preset, "Bank", "Solo"));
        }
        EditorTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(mHost->OpenEditor(kEditorX, kEditorY), nullptr);
        ASSERT_TRUE(PumpUntil([&] { return ShowsSkin(); }, 5000));
        PumpUntil([] { return false; }, 300);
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

    std::string mBundle;
    std::unique_ptr<PresetsFolderGuard> mPresets;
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
