// A fixture FM screen with the operators' algorithm, an operator's
// multi-segment envelope, its keyboard level scaling, the output meter, a
// DADSR envelope, a tempo-synced envelope and the envelope shape strip (its
// shapes in a temporary resources folder), built from one skin through the screen's element hooks and rendered (PNG
// beside the test program): every part inside its panel, none overlapping
// another, the labels' texts fitting their boxes.
#include "OperonSkinFixture.h"

#include "AlgorithmViewer.h"
#include "LevelScalingDisplay.h"
#include "OperonDadsr.h"
#include "MsegPresetBrowser.h"
#include "OperonMultiSegmentEnvelope.h"
#include "SyncedOperonMultiSegmentEnvelope.h"

#include "Resources.h"

#include <filesystem>
#include <fstream>

namespace {

using namespace Norvane::Test;

const char* const kColours[] = {"ffe8615a", "ffeea24b", "ffe6d45a", "ff7fcf6a", "ff5ab4e8", "ffa57be8"};

std::string Label(const std::string& title, int x, int y, int w, const std::string& text)
{
    return "<smartcomponent title=\"" + title + "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
           "\" w=\"" + std::to_string(w) + "\" h=\"20\" text=\"" + text +
           "\" fontsize=\"13\" bold=\"1\" text-justify=\"l\" text-color=\"ff8a90a0\"/>";
}

// Operators 1 to 3's level scaling, side by side with their labels.
std::string Scalings()
{
    std::string text;
    for (int i = 1; i <= 3; ++i) {
        const std::string n = std::to_string(i);
        const int x = 20 + (i - 1) * 230;
        text += "<operonoriginallvlscl title=\"Scaling " + n + "\" x=\"" + std::to_string(x) +
                "\" y=\"314\" w=\"200\" h=\"90\" bg-color=\"ff3c4454\" fg-color=\"" + kColours[i - 1] +
                "\" text-color=\"ffd8dce4\" fontsize=\"13\" bold=\"1\">" +
                Params({"Break" + n, "LeftType" + n, "RightType" + n}) + "</operonoriginallvlscl>";
    }
    return text;
}

// Operator 3's tempo-synced envelope and the shape strip beside it.
std::string SyncedRow()
{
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
    for (const std::string& name : envelope)
        titled += "<multiple_params param=\"" + name + "\" title=\"" +
                  (name == "EnvelopLastActivePointIndex3" ? "EnvelopLastActivePointIndex" : name) + "\"/>";
    std::string strip = R"(<msegpresetbrowser title="Shapes" x="640" y="664" w="300" h="36" param="Shape Target">
        <button title="Shapes_ScrollLeft" x="0" y="4" w="24" h="28" text="&lt;" fontsize="14" bold="1"
         bg-color="ff262c38" text-color="ffd8dce4" rounded-corners-size="4"/>
        <button title="Shapes_ScrollRight" x="276" y="4" w="24" h="28" text="&gt;" fontsize="14" bold="1"
         bg-color="ff262c38" text-color="ffd8dce4" rounded-corners-size="4"/>)";
    for (int i = 1; i <= 4; ++i)
        strip += "<smartcomponent title=\"Shapes_Slot" + std::to_string(i) + "\" x=\"" +
                 std::to_string(30 + 61 * (i - 1)) + "\" y=\"4\" w=\"57\" h=\"28\"/>";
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
           titled + "</syncedoperonmultisegment>" + Label("Shapes Label", 640, 640, 300, "ENVELOPE SHAPES") +
           strip + "</msegpresetbrowser>";
}

std::string Screen()
{
    std::string operators;
    for (int i = 1; i <= 6; ++i) {
        const std::string n = std::to_string(i);
        operators +=
            "<operator title=\"View Operator " + n + "\" x=\"" + std::to_string((i - 1) * 70) +
            "\" y=\"0\" w=\"56\" h=\"34\" bg-color=\"ff262c38\" border-color=\"" + kColours[i - 1] +
            "\" text-color=\"" + kColours[i - 1] + "\" border-thickness=\"2\" rounded-corners-size=\"6\" text=\"OP " +
            n + "\" fontsize=\"13\" bold=\"1\" text-justify=\"c\">" + Params({"On" + n, "Lvl" + n}) + "</operator>";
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
           Params(envelope) + "</operonmultisegment>" +
           Label("Scaling Label", 20, 290, 400, "KEYBOARD LEVEL SCALING  OP 1 / OP 2 / OP 3") + Scalings() +
           Label("Meter Label", 880, 290, 60, "OUT") +
           R"(<operonvumeter title="Meter" x="890" y="314" w="30" h="90" bg-color="ff11141a" fg-color="ff7fcf6a"
        param="Level"/>)" +
           Label("Dadsr Label", 20, 420, 400, "OPERATOR 2 ENVELOPE (DADSR)") +
           R"(<operondadsr title="Dadsr" x="20" y="444" w="920" h="180" index="2" bg-color="ff11141a"
        fg-color="ffeea24b" hl-color="ffe6d45a">)" +
           Params({"attack", "peak", "decay", "sustain", "release", "delay", "feedback_current_phase",
                   "feedback_phase_position"}) +
           "</operondadsr>" + SyncedRow() + "</smartcomponent>" + kMessagePopupElement;
}

// The shape strip's manager: the synced envelope's second point, six factory shapes.
std::string ShapeManager()
{
    return R"(<localpresetmanager title="Shape Manager" extension="shape" path="fmshapes" handler="Shapes">
        <controlled-block><controlled param="SX1"/><controlled param="SY1"/></controlled-block>
      </localpresetmanager>)";
}

class FmScreenTest : public OperonSkin {
  protected:
    void SetUp() override
    {
        OperonSkin::SetUp();
        mBuilder->AddData(2, "AlgData", 6);
        for (int i = 0; i < 6; ++i) {
            mBuilder->AddContinuous(10 + i, "On" + std::to_string(i + 1), 1.0f);
            mBuilder->AddContinuous(20 + i, "Lvl" + std::to_string(i + 1), 1.0f);
        }
        std::vector<std::string> items;
        for (int i = 0; i < 8; ++i)
            items.push_back(std::to_string(i + 1));
        const float x[8] = {0.0f, 0.06f, 0.14f, 0.2f, 0.16f, 0.18f, 0.2f, 0.0f};
        const float y[8] = {0.0f, 1.0f, 0.7f, 0.75f, 0.55f, 0.55f, 0.0f, 0.0f};
        for (int i = 0; i < 8; ++i) {
            mBuilder->AddContinuous(100 + 2 * i, "EX" + std::to_string(i), x[i]);
            mBuilder->AddContinuous(101 + 2 * i, "EY" + std::to_string(i), y[i]);
        }
        mBuilder->AddDiscrete(120, "EnvelopLastActivePointIndex", items, 6.5f / 8.0f);
        mBuilder->AddDiscrete(121, "Env1 Edited Point", items);
        mBuilder->AddDiscrete(122, "Env1 Sustain Point", items, 4.5f / 8.0f);
        mBuilder->AddDiscrete(123, "Env1 Loop Start", items, 3.5f / 8.0f);
        mBuilder->AddDiscrete(124, "Env1 Display Sust Point", {"off", "on"}, 0.75f);
        mBuilder->AddContinuous(125, "Env1 Edited Rate");
        mBuilder->AddDiscrete(126, "Env1 Bipolar Mode", {"uni", "bi"});
        const int shapes[3][2] = {{1, 2}, {0, 0}, {3, 1}};
        for (int i = 0; i < 3; ++i) {
            const std::string n = std::to_string(i + 1);
            mBuilder->AddDiscrete(140 + 3 * i, "Break" + n, {"C1", "C2", "C3", "C4", "C5"}, (2.5f + i) / 5.0f);
            mBuilder->AddDiscrete(141 + 3 * i, "LeftType" + n, {"0", "1", "2", "3"}, (shapes[i][0] + 0.5f) / 4.0f);
            mBuilder->AddDiscrete(142 + 3 * i, "RightType" + n, {"0", "1", "2", "3"}, (shapes[i][1] + 0.5f) / 4.0f);
        }
        mBuilder->AddContinuous(133, "Level", 0.55f);
        mBuilder->AddContinuous(150, "attack", 0.01f);
        mBuilder->AddContinuous(151, "peak", 0.95f);
        mBuilder->AddContinuous(152, "decay", 0.06f);
        mBuilder->AddContinuous(153, "sustain", 0.55f);
        mBuilder->AddContinuous(154, "release", 0.1f);
        mBuilder->AddContinuous(155, "delay", 0.002f);
        mBuilder->AddDiscrete(156, "feedback_current_phase", {"0", "1", "2", "3", "4", "5"}, 3.5f / 6.0f);
        mBuilder->AddContinuous(157, "feedback_phase_position", 0.4f);
        // Operator 3's envelope on a grid of 16 steps per bar, 52 steps long.
        const float sx[8] = {0.0f, 0.125f, 0.125f, 0.1875f, 0.25f, 0.125f, 0.0f, 0.0f};
        const float sy[8] = {0.0f, 1.0f, 0.4f, 0.8f, 0.5f, 0.0f, 0.0f, 0.0f};
        for (int i = 0; i < 8; ++i) {
            mBuilder->AddContinuous(200 + 2 * i, "SX" + std::to_string(i), sx[i]);
            mBuilder->AddContinuous(201 + 2 * i, "SY" + std::to_string(i), sy[i]);
        }
        std::vector<std::string> lengths;
        for (int i = 0; i < 125; ++i)
            lengths.push_back(std::to_string(i + 4));
        mBuilder->AddDiscrete(220, "EnvelopLastActivePointIndex3", items, 5.5f / 8.0f);
        mBuilder->AddDiscrete(221, "Env3 Edited Point", items);
        mBuilder->AddDiscrete(222, "Env3 Sustain Point", items, 2.5f / 8.0f);
        mBuilder->AddDiscrete(223, "Env3 Loop Start", items, 1.5f / 8.0f);
        mBuilder->AddDiscrete(224, "Env3 Display Sust Point", {"off", "on"}, 0.25f);
        mBuilder->AddContinuous(225, "Env3 Edited Rate");
        mBuilder->AddDiscrete(226, "Env3 Grid Length", lengths, 48.5f / 125.0f);
        mBuilder->AddDiscrete(227, "Env3 Grid Resolution", {"32", "24", "16", "12", "8", "6", "4", "20"}, 2.5f / 8.0f);
        mBuilder->AddDiscrete(228, "Env3 Last Point In Grid", items);
        mBuilder->AddDiscrete(230, "Shape Target", {"none", "1"}, 0.75f);
        const std::string factory = mShapes.Root() + "fmshapes/Factory/";
        std::filesystem::create_directories(factory);
        for (int i = 1; i <= 6; ++i)
            std::ofstream(factory + "Shape" + std::to_string(i) + ".shape")
                << "<rootnode><protection flag=\"Factory\"/><size nb-params=\"2\"/><param value=\"0.1\"/>"
                   "<param value=\"0.5\"/></rootnode>";
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(Norvane::Resources::GetInstance().GetProductDataFolder() + "fmshapes", ignored);
        OperonSkin::TearDown();
    }

    SkinFolder mShapes{"fm_shapes"};
    ScopedResourcesFolder mShapesScope{mShapes.Root()};
};

TEST_F(FmScreenTest, TheScreenBuildsAndRendersWithEveryPartInPlace)
{
    ASSERT_TRUE(Build(Screen(), ShapeManager(), 960, 860)) << mBuilder->GetErrorText();
    // Operator 2 on 1, 4 on 3, 6 on 5: three pairs to the output.
    std::vector<uint8_t> matrix(6, 0);
    for (const auto& [dest, src] : std::vector<std::pair<int, int>>{{0, 1}, {0, 3}, {0, 5}, {1, 2}, {3, 4}, {5, 6}}) {
        const int bit = dest * 6 + src - 1;
        matrix[static_cast<size_t>(bit / 8)] |= static_cast<uint8_t>(1u << (bit % 8));
    }
    mBuilder->SetData(0, 2, matrix.data(), matrix.size());
    EXPECT_FALSE(Component<Norvane::Operon::AlgorithmViewer>("View")->GetPaths().empty());
    UI::SmartComponent* screen = mBuilder->FindComponent("Screen");
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(Component<Norvane::Operon::OperonMultiSegmentEnvelope>("Envelope"), nullptr);
    EXPECT_EQ(Component<Norvane::Operon::OperonMultiSegmentEnvelope>("Envelope")->GetPointCount(), 7);
    EXPECT_EQ(Component<Norvane::Operon::OperonOriginalLevelScaling>("Scaling 3")->GetText(), "C5");
    EXPECT_EQ(Component<Norvane::Operon::OperonVuMeter>("Meter")->LitBars(), 8);
    auto* synced = Component<Norvane::Operon::SyncedOperonMultiSegmentEnvelope>("Synced");
    ASSERT_NE(synced, nullptr);
    EXPECT_EQ(synced->GetGridLength(), 52);
    EXPECT_EQ(synced->GetLastPointInGrid(), 5);
    auto* shapes = Component<Norvane::Operon::MsegPresetBrowser>("Shapes");
    ASSERT_NE(shapes, nullptr);
    EXPECT_EQ(shapes->GetPresetButtonCount(), 6u);
    EXPECT_TRUE(shapes->GetPresetButton(3)->isVisible());
    EXPECT_FALSE(shapes->GetPresetButton(4)->isVisible());
    auto* dadsr = Component<Norvane::Operon::OperonDadsr>("Dadsr");
    ASSERT_NE(dadsr, nullptr);
    for (int i = 0; i < 6; ++i) {
        // Centres on the editor, the bottom edge included.
        const juce::Point<int> c = dadsr->PointCentre(i);
        EXPECT_TRUE(c.x >= 0 && c.x <= dadsr->getWidth() && c.y >= 0 && c.y <= dadsr->getHeight()) << i;
    }

    const unsigned count = screen->GetChildComponentCount();
    for (unsigned i = 0; i < count; ++i) {
        UI::SmartComponent* child = screen->GetChildComponentAt(i);
        EXPECT_TRUE(screen->getLocalBounds().contains(child->getBounds())) << child->getName();
        for (unsigned j = i + 1; j < count; ++j)
            EXPECT_FALSE(child->getBounds().intersects(screen->GetChildComponentAt(j)->getBounds()))
                << child->getName() << " overlaps " << screen->GetChildComponentAt(j)->getName();
        // A label's text fits its box.
        if (child->getName().endsWith("Label")) {
            const juce::Font font = child->GetFont();
            EXPECT_LE(font.getStringWidthFloat(child->GetText()), static_cast<float>(child->getWidth()))
                << child->getName();
        }
    }
    const juce::Image image = screen->createComponentSnapshot(screen->getLocalBounds(), true, 1.0f);
    const juce::File png(std::string(PV_TEST_BINARY_DIR) + "/operon_fm_screen.png");
    png.deleteFile();
    juce::FileOutputStream out(png);
    ASSERT_TRUE(out.openedOk());
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
}

TEST_F(FmScreenTest, AnElementInOtherLetterCaseFailsWithTheFrameworksText)
{
    EXPECT_FALSE(Build(R"(<OperonVuMeter title="Meter" x="0" y="0" w="30" h="90" param="Level"/>)"));
    EXPECT_NE(mBuilder->GetErrorText().find("Node not existing OperonVuMeter title = Meter"), std::string::npos)
        << mBuilder->GetErrorText();
    Reset();
    EXPECT_FALSE(Build(R"(<operonvumeter x="0" y="0" w="30" h="90" param="Level"/>)"));
    EXPECT_NE(mBuilder->GetErrorText().find("Attribute (title) required not defined"), std::string::npos)
        << mBuilder->GetErrorText();
}

} // namespace
