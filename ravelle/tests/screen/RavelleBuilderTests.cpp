// The matrix synthesizer's UI builder: its shared component and panel by
// exact element name, nothing for other names, the title's constant and the
// error of a node without title; and the fixture screen built end to end by
// the builder itself (two layers, the panel's four rows), rendered to
// ravelle_fixture.png beside the test program, with every row inside the
// panel and no two controls overlapping.
#include "RavelleSkinFixture.h"

#include "ImageProbes.h"
#include "UITestKit.h"

#include "widgets/ButtonControlled.h"
#include "widgets/Combobox.h"
#include "widgets/Slider.h"

#include "CException.h"

namespace {

using namespace Norvane::Test;
using Norvane::Ravelle::RavelleUIBuilder;

// The builder over the fake table, with its own root view and preset manager.
struct FixtureParts {
    FakeParameterTable mTable;
    FakePresetManager mPresets;
    UI::ViewComp mView{"View Component"};
};

class FixtureBuilder : public FixtureParts, public RavelleUIBuilder {
  public:
    FixtureBuilder() : RavelleUIBuilder(&mPresets, nullptr, &mView, 1)
    {
        for (int layer = 1; layer <= 2; ++layer)
            for (int slot = 1; slot <= 8; ++slot) {
                const std::string prefix = "L" + std::to_string(layer) + " Slot" + std::to_string(slot) + " ";
                const int32_t id = layer * 100 + (slot - 1) * 4;
                mTable.AddDiscrete(id, prefix + "Source", kSources);
                mTable.AddDiscrete(id + 1, prefix + "Destination", kDestinations);
                mTable.AddContinuous(id + 2, prefix + "Amount", 0.5f, 0.5);
                mTable.AddDiscrete(id + 3, prefix + "Quantize", {"Off", "On"});
            }
        mTable.AddDiscrete(kRowSource, "Row Source", kSources);
        mTable.AddContinuous(kRowAmount, "Row Amount", 0.5f, 0.5);
        mTable.AddDiscrete(kRowQuantize, "Row Quantize", {"Off", "On"});
    }
    ~FixtureBuilder() override { mView.ClearChildComponents(); }
    Norvane::JuceNorvaneLib::IParameterController* CreateParameterController(int32_t id, UI::SmartComponent* owner,
                                                                             UI::IViewControlled* view) override
    {
        return mGenerator.CreateParameterController(id, owner, view);
    }
    void RebindParameterController(Norvane::JuceNorvaneLib::IParameterController* controller, int32_t id) override
    {
        mGenerator.RebindParameterController(controller, id);
    }
    uint32_t GetParamIdFromName(const std::string&, const std::string& name, bool& internal) override
    {
        internal = false;
        const int32_t id = mTable.FindId(name);
        return id == -1 ? 0xFFFFFFFFu : static_cast<uint32_t>(id);
    }

    FakeControllerGenerator mGenerator{mTable};
};

class RavelleBuilder : public ::testing::Test {
  protected:
    void SetUp() override
    {
        Norvane::JuceNorvaneLib::StartGuiFramework();
        mBuilder = std::make_unique<FixtureBuilder>();
        mBuilder->GetContext().mConstants["PANEL"] = "Mods";
    }
    void TearDown() override
    {
        mBuilder.reset();
        Norvane::JuceNorvaneLib::StopGuiFramework();
    }
    UI::XmlNode* Node(const std::string& text)
    {
        mXml = std::make_unique<XmlFromString>(text);
        return mXml->Root();
    }

    std::unique_ptr<FixtureBuilder> mBuilder;
    std::unique_ptr<XmlFromString> mXml;
};

TEST_F(RavelleBuilder, BuildsItsOwnElementsByExactName)
{
    EXPECT_FALSE(mBuilder->BuildProductSharedComponent(Node(R"(<MultiModulations title="m"/>)")));
    EXPECT_FALSE(mBuilder->BuildProductSharedComponent(Node(R"(<operator-gallery title="g"/>)")));
    EXPECT_EQ(mBuilder->GetModulations(), nullptr);
    ASSERT_TRUE(mBuilder->BuildProductSharedComponent(Node(
        R"(<multimodulations title="m"><modulations nb-slots="8" quantize="1" param="L1 Slot1 Source"/></multimodulations>)")));
    ASSERT_NE(mBuilder->GetModulations(), nullptr);
    EXPECT_EQ(mBuilder->GetModulations()->GetCaches().size(), 1u);

    std::unique_ptr<UI::SmartComponent> panel(
        mBuilder->BuildProductComponent(Node(R"(<modulations-dest-panel title="PANEL" nb-src-max="2"/>)"), "PANEL"));
    ASSERT_NE(dynamic_cast<ModulationsDestPanel*>(panel.get()), nullptr);
    EXPECT_EQ(panel->getName(), "Mods");
    // Other names, other letter case and the plug-in builder's element are not built here.
    for (const char* node : {R"(<Modulations-Dest-Panel title="p" nb-src-max="2"/>)",
                             R"(<param-selector title="sel" param="Row Source"/>)", R"(<galaxy-screen title="g"/>)"})
        EXPECT_EQ(std::unique_ptr<UI::SmartComponent>(mBuilder->BuildProductComponent(Node(node), "x")), nullptr)
            << node;
    EXPECT_EQ(ThrownMessage([&] { mBuilder->BuildProductComponent(Node(R"(<modulations-dest-panel nb-src-max="2"/>)"), ""); }),
              "Attribute (title) required not defined");
}

TEST_F(RavelleBuilder, TheFixtureScreenBuildsAndRenders)
{
    const std::string skin = std::string(PV_SOURCE_DIR) + "/ravelle/tests/screen/fixture/ravelle_fixture_gui.xml";
    ASSERT_TRUE(mBuilder->BuildUI(skin, "", false)) << mBuilder->GetErrorText();
    ASSERT_NE(mBuilder->GetModulations(), nullptr);
    ASSERT_EQ(mBuilder->GetModulations()->GetCaches().size(), 2u);
    auto* panel = dynamic_cast<ModulationsDestPanel*>(mBuilder->FindComponent("Mods"));
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->GetRows().size(), 4u);

    // Two slots on the first destination, written as a host would.
    for (const auto& [slot, source] : {std::pair{0, 1}, std::pair{3, 3}}) {
        mBuilder->mTable.SetValue(1, 100 + slot * 4, ItemValue(source, kSources.size()));
        mBuilder->mTable.SetValue(1, 101 + slot * 4, ItemValue(1, kDestinations.size()));
    }
    mBuilder->mTable.SetValue(1, 102 + 12, 0.8f);
    ASSERT_EQ(panel->GetRows()[1].mSlot, 3);

    UI::SmartComponent& root = *mBuilder->GetRootView();
    root.setBounds(0, 0, 500, 240);
    // Every control of a row inside the panel, and no two controls of the panel overlapping.
    std::vector<juce::Rectangle<int>> controls;
    for (const ModulationsDestPanel::SourceRow& row : panel->GetRows())
        for (UI::SmartComponent* control :
             std::vector<UI::SmartComponent*>{row.mSource, row.mAmount, row.mAmountBis, row.mQuantize}) {
            ASSERT_NE(control, nullptr);
            EXPECT_TRUE(panel->getLocalBounds().contains(control->getBounds())) << control->getName();
            for (const juce::Rectangle<int>& other : controls)
                EXPECT_FALSE(other.intersects(control->getBounds())) << control->getName();
            controls.push_back(control->getBounds());
        }
    const juce::Image image = root.createComponentSnapshot(root.getLocalBounds(), true, 1.0f);
    WritePng(image, std::string(PV_TEST_BINARY_DIR) + "/ravelle_fixture.png");
    // The shown rows are drawn; the closed ones leave the background.
    const juce::Rectangle<int> firstRow = panel->GetRows()[0].mSource->getBounds() + panel->getPosition();
    EXPECT_GT(CountDiffering(image, firstRow, juce::Colour(0xff181c24)), 100);
    const juce::Rectangle<int> lastAmount = panel->GetRows()[3].mAmount->getBounds() + panel->getPosition();
    EXPECT_EQ(CountDiffering(image, lastAmount, juce::Colour(0xff181c24)), 0);
}

} // namespace
