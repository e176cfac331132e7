// A fixture FM screen with the operators' algorithm, an operator's
// multi-segment envelope, its keyboard level scaling and the output meter,
// built from one skin through the screen's element hooks and rendered (PNG
// beside the test program): every part inside its panel, none overlapping
// another, the labels' texts fitting their boxes.
#include "OperonSkinFixture.h"

#include "AlgorithmViewer.h"
#include "LevelScalingDisplay.h"
#include "OperonDadsr.h"
#include "OperonMultiSegmentEnvelope.h"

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
    return R"(<smartcomponent title="Screen" x="0" y="0" w="960" h="640" bg-color="ff181c24">)" +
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
           "</operondadsr></smartcomponent>";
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
    }
};

TEST_F(FmScreenTest, TheScreenBuildsAndRendersWithEveryPartInPlace)
{
    ASSERT_TRUE(Build(Screen(), {}, 960, 640)) << mBuilder->GetErrorText();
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
