// The eight-voice synthesizer's UI builder: its two components by exact
// element name, nothing for other names, the title's constant and the error
// of a node without title; and the fixture screen built end to end by the
// builder itself, rendered to wendel_fixture.png beside the test program after
// the LFOs moved, with every widget inside the screen and none overlapping.
#include "WendelSkinFixture.h"

#include "ImageProbes.h"
#include "UITestKit.h"

namespace {

using namespace Norvane::Test;
using Norvane::Wendel::WendelUIBuilder;

// A base class rather than members, because bases are built in order: the table and the view exist
// before WendelUIBuilder's constructor receives the view's address, and both are destroyed after
// it.
struct FixtureParts {
    FakeParameterTable mTable;
    UI::ViewComp mView{"View Component"};
};

class FixtureBuilder : public FixtureParts, public WendelUIBuilder {
  public:
    FixtureBuilder() : WendelUIBuilder(nullptr, nullptr, &mView, 1)
    {
        mTable.AddContinuous(kLfoX, "LFO1 Out", 0.5f);
        mTable.AddContinuous(kLfoY, "LFO2 Out", 0.5f);
        mTable.AddContinuous(kAxisX, "Axis X", 1.0f);
        mTable.AddContinuous(kAxisY, "Axis Y", 0.0f);
        // The default 2/3 is index 2 of 0 to 3 (2/3 * 3 = 2), the third choice, where the screen
        // test expects the octave frame to end.
        mTable.AddDiscrete(kSteps, "Osc Octave", {"32'", "16'", "8'", "4'"}, 2.0f / 3.0f);
        mTable.AddDiscrete(kFiveSteps, "Osc Wave", {"Saw", "Square", "Pulse", "Tri", "Noise"});
    }
    // This body runs before mGenerator, the builder base and the view are destroyed, so the view
    // lets go of its children while all three still exist.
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
        // Set before the lookup, so the caller's flag has a value for an unknown name too.
        internal = false;
        const int32_t id = mTable.FindId(name);
        return id == -1 ? 0xFFFFFFFFu : static_cast<uint32_t>(id);
    }

    // Built after the builder base, so it is not available during that base's constructor; mTable,
    // from the first base, already is.
    FakeControllerGenerator mGenerator{mTable};
};

class WendelBuilder : public ::testing::Test {
  protected:
    void SetUp() override
    {
        Norvane::JuceNorvaneLib::StartGuiFramework();
        mBuilder = std::make_unique<FixtureBuilder>();
        mBuilder->GetContext().mConstants["NAME"] = "LFO Display";
    }
    void TearDown() override
    {
        // Reset here and not left to the fixture's destructor, which would destroy the view and
        // its components after the framework has stopped.
        mBuilder.reset();
        Norvane::JuceNorvaneLib::StopGuiFramework();
    }
    std::unique_ptr<UI::SmartComponent> Component(const std::string& text)
    {
        // The parsed text stays in mXml until the next call replaces it, so a widget the caller
        // still holds can outlive the document it was built from. A null from the builder becomes
        // an empty pointer.
        mXml = std::make_unique<XmlFromString>(text);
        return std::unique_ptr<UI::SmartComponent>(mBuilder->BuildProductComponent(mXml->Root(), "ignored"));
    }

    std::unique_ptr<FixtureBuilder> mBuilder;
    std::unique_ptr<XmlFromString> mXml;
};

TEST_F(WendelBuilder, BuildsItsOwnElementsByExactName)
{
    const std::string params = "<multiple_params param=\"LFO1 Out\"/><multiple_params param=\"LFO2 Out\"/>"
                               "<multiple_params param=\"Axis X\"/><multiple_params param=\"Axis Y\"/>";
    auto galaxy = Component("<galaxy-screen title=\"NAME\" w=\"100\" h=\"100\">" + params + "</galaxy-screen>");
    ASSERT_NE(dynamic_cast<GalaxyScreen*>(galaxy.get()), nullptr);
    EXPECT_EQ(galaxy->getName(), "LFO Display");
    auto steps = Component(R"(<stepslider title="s" param="Osc Octave"/>)");
    EXPECT_NE(dynamic_cast<StepSlider*>(steps.get()), nullptr);
    // Each node has a title, so it passes that check and reaches the name comparison; the first
    // differs from a known element in its capitals alone.
    for (const char* node : {R"(<StepSlider title="s" param="Osc Octave"/>)", R"(<knob title="k" param="Axis X"/>)",
                             R"(<modulations-dest-panel title="p" nb-src-max="2"/>)"})
        EXPECT_EQ(Component(node), nullptr) << node;
    EXPECT_EQ(ThrownMessage([&] { Component(R"(<stepslider param="Osc Octave"/>)"); }),
              "Attribute (title) required not defined");
}

TEST_F(WendelBuilder, TheFixtureScreenBuildsAndRenders)
{
    const std::string skin = std::string(PV_SOURCE_DIR) + "/wendel/tests/screen/fixture/wendel_fixture_gui.xml";
    ASSERT_TRUE(mBuilder->BuildUI(skin, "", false)) << mBuilder->GetErrorText();
    auto* galaxy = dynamic_cast<GalaxyScreen*>(mBuilder->FindComponent("Galaxy"));
    auto* octave = dynamic_cast<StepSlider*>(mBuilder->FindComponent("Octave"));
    auto* wave = dynamic_cast<StepSlider*>(mBuilder->FindComponent("Wave"));
    // These assertions end the test on a null pointer, since the widgets are dereferenced below.
    ASSERT_NE(galaxy, nullptr);
    ASSERT_NE(octave, nullptr);
    ASSERT_NE(wave, nullptr);
    // The LFOs turn round the plane with tilted axes, as a running engine sends them.
    for (int i = 0; i < 30; ++i) {
        // The last phase is 0.2 * 29 = 5.8 radians, just short of a full turn. The horizontal
        // value stays within 0.1 to 0.9 and the vertical one within 0.2 to 0.8, inside the 0 to 1
        // range.
        const float phase = 0.2f * static_cast<float>(i);
        // The axes are written before the LFOs because the display reads them when its point
        // moves. 0.94 and 0.34 are a direction of nearly unit length (0.8836 + 0.1156 = 0.9992),
        // tilted about 20 degrees.
        mBuilder->mTable.SetValue(1, kAxisX, 0.94f);
        mBuilder->mTable.SetValue(1, kAxisY, 0.34f);
        mBuilder->mTable.SetValue(1, kLfoX, 0.5f + 0.4f * std::cos(phase));
        mBuilder->mTable.SetValue(1, kLfoY, 0.5f + 0.3f * std::sin(phase));
    }
    // Of five choices, 0.5 is index 2 (0.5 * 4), the third step.
    mBuilder->mTable.SetValue(1, kFiveSteps, 0.5f);

    UI::SmartComponent& root = *mBuilder->GetRootView();
    const std::vector<UI::SmartComponent*> widgets{galaxy, octave, wave};
    for (size_t i = 0; i < widgets.size(); ++i) {
        // getBounds is relative to a widget's parent, so this comparison relies on the widgets
        // being direct children of the root.
        EXPECT_TRUE(root.getLocalBounds().contains(widgets[i]->getBounds())) << widgets[i]->getName();
        for (size_t j = i + 1; j < widgets.size(); ++j)
            EXPECT_FALSE(widgets[i]->getBounds().intersects(widgets[j]->getBounds()));
    }
    // At scale 1 one image pixel is one component unit, so the trail's positions can index the
    // image directly.
    const juce::Image image = root.createComponentSnapshot(root.getLocalBounds(), true, 1.0f);
    WritePng(image, std::string(PV_TEST_BINARY_DIR) + "/wendel_fixture.png");
    // The trail is drawn in the axis colour near the newest point.
    const juce::Point<int> newest(static_cast<int>(galaxy->GetHistoryX().back()) + galaxy->getX(),
                                  static_cast<int>(galaxy->GetHistoryY().back()) + galaxy->getY());
    // The square holds 36 pixels around the newest point; a thin line covers few of them, so more
    // than four differing ones are enough.
    EXPECT_GT(CountDiffering(image, juce::Rectangle<int>(newest.x - 3, newest.y - 3, 6, 6), juce::Colour(0xff10141c)),
              4);
    // The octave frame ends at its third step, the wave frame at its third.
    EXPECT_FLOAT_EQ(octave->GetFrameBounds().getRight(), 180.0f);
    EXPECT_FLOAT_EQ(wave->GetFrameBounds().getRight(), 144.0f);
}

} // namespace
