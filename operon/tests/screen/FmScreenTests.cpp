// A fixture FM screen with the operators' algorithm, an operator's
// multi-segment envelope, its keyboard level scaling, the output meter, a
// DADSR envelope, a tempo-synced envelope and the envelope shape strip (its
// shapes in a temporary resources folder), built from one skin through the
// screen's element hooks and rendered (PNG beside the test program): every
// part inside its panel, none overlapping another, the labels' texts fitting
// their boxes.
#include "FmScreenSkin.h"
#include "OperonSkinFixture.h"

#include "AlgorithmViewer.h"
#include "LevelScalingDisplay.h"
#include "MsegPresetBrowser.h"
#include "OperonDadsr.h"
#include "OperonMultiSegmentEnvelope.h"
#include "SyncedOperonMultiSegmentEnvelope.h"

#include "Resources.h"

#include <filesystem>

namespace {

using namespace Norvane::Test;

class FmScreenTest : public OperonSkin {
  protected:
    void SetUp() override
    {
        OperonSkin::SetUp();
        FmScreen::AddParameters(*mBuilder);
        FmScreen::WriteShapes(mShapes.Root());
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
    ASSERT_TRUE(Build(FmScreen::Screen(), FmScreen::ShapeManager(), 960, 860)) << mBuilder->GetErrorText();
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
