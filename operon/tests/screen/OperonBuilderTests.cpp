// The FM synthesizer's UI builder over the fake parameter layer: its own
// components and actions by exact element name, the plug-in builder's element
// behind them, nothing for other names (upper-case letters included), the
// title's constant and the error of a node without title; and the plug-in
// controller's choice of builder by the product's label.
#include "OperonUIBuilder.h"
#include "UITestKit.h"

#include "LevelScalingDisplay.h"
#include "LinkedBehaviours.h"
#include "MsegPresetBrowser.h"

#include "CException.h"
#include "LookAndFeel/GuiFramework.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace Norvane::Operon;
using Norvane::Test::FakeControllerGenerator;
using Norvane::Test::FakeParameterTable;
using Norvane::Test::XmlFromString;

constexpr int32_t kFirstId = 100;

// The builder with parameters "p0".."p9" of the fake table in place of the
// controller's parameter model.
class FixtureBuilder : public OperonUIBuilder {
  public:
    // The base gets null pointers in place of the plug-in's objects. The overrides below keep
    // parameter lookups and controllers on the fake table instead.
    FixtureBuilder() : OperonUIBuilder(nullptr, nullptr, nullptr, 1)
    {
        for (int i = 0; i < 10; ++i)
            mTable.AddContinuous(kFirstId + i, "p" + std::to_string(i));
    }
    Norvane::JuceNorvaneLib::IParameterController* CreateParameterController(int32_t id, UI::SmartComponent* owner,
                                                                             UI::IViewControlled* view) override
    {
        return mGenerator.CreateParameterController(id, owner, view);
    }
    void RebindParameterController(Norvane::JuceNorvaneLib::IParameterController* controller, int32_t id) override
    {
        mGenerator.RebindParameterController(controller, id);
    }
    // "p4" becomes 104. A name that does not begin with p, or is just "p", gives 0xFFFFFFFF. The
    // number is not checked against the table, and stoi throws when no digits follow, so nodes
    // should keep to p0 to p9.
    uint32_t GetParamIdFromName(const std::string&, const std::string& name, bool& internal) override
    {
        internal = false;
        return name.size() > 1 && name[0] == 'p' ? static_cast<uint32_t>(kFirstId + std::stoi(name.substr(1)))
                                                 : 0xFFFFFFFFu;
    }

    // The table must be declared before the generator, because members are constructed in this
    // order and the generator is initialised with the table.
    FakeParameterTable mTable;
    FakeControllerGenerator mGenerator{mTable};
};

// Gives the first count parameters, p0 upwards; the table holds ten, so count should not exceed
// 10.
std::string Params(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "<multiple_params param=\"p" + std::to_string(i) + "\"/>";
    return text;
}

class OperonBuilder : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The GUI framework has to run before the builder exists, and TearDown goes the other way
        // round: builder first, framework last.
        Norvane::JuceNorvaneLib::StartGuiFramework();
        mBuilder = std::make_unique<FixtureBuilder>();
        // A title equal to the constant's name is replaced by its text, so title="NAME" yields
        // "Keyboard Scaling".
        mBuilder->GetContext().mConstants["NAME"] = "Keyboard Scaling";
    }
    void TearDown() override
    {
        mBuilder.reset();
        Norvane::JuceNorvaneLib::StopGuiFramework();
    }
    // The document is kept in mXml because the builder works on a node inside it; the next call
    // replaces it. The caller owns the result, which is null when the element name is not known.
    // The second argument has no say in the component's name, since the title attribute sets it.
    std::unique_ptr<UI::SmartComponent> Component(const std::string& node)
    {
        mXml = std::make_unique<XmlFromString>(node);
        return std::unique_ptr<UI::SmartComponent>(mBuilder->BuildProductComponent(mXml->Root(), "ignored"));
    }
    // The counterpart for actions, with the same ownership and the same null for an unknown name.
    std::unique_ptr<UI::ISmartComponentListener> Action(const std::string& node)
    {
        mXml = std::make_unique<XmlFromString>(node);
        return std::unique_ptr<UI::ISmartComponentListener>(mBuilder->BuildProductAction(mXml->Root(), "ignored"));
    }

    std::unique_ptr<FixtureBuilder> mBuilder;
    std::unique_ptr<XmlFromString> mXml;
};

TEST_F(OperonBuilder, BuildsItsOwnElementsByExactName)
{
    auto scaling =
        Component(R"(<operonoriginallvlscl title="NAME" w="200" h="100">)" + Params(3) + "</operonoriginallvlscl>");
    // The cast is needed because the builder returns the base type; a null here means that another
    // class, or nothing, was built.
    auto* display = dynamic_cast<OperonOriginalLevelScaling*>(scaling.get());
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->getName(), "Keyboard Scaling");
    auto meter = Component(R"(<operonvumeter title="m" param="p4"/>)");
    EXPECT_NE(dynamic_cast<OperonVuMeter*>(meter.get()), nullptr);
    auto strip = Component(R"(<msegpresetbrowser title="s" param="p5"/>)");
    EXPECT_NE(dynamic_cast<MsegPresetBrowser*>(strip.get()), nullptr);
    auto action = Action(R"(<pandisabler title="pan">)" + Params(8) + "</pandisabler>");
    EXPECT_NE(dynamic_cast<PanDisabler*>(action.get()), nullptr);

    // Other letter case is another element: nothing here builds it.
    EXPECT_EQ(Component(R"(<OperonVuMeter title="m" param="p4"/>)"), nullptr);
    EXPECT_EQ(Component(R"(<Operator title="o">)" + Params(2) + "</Operator>"), nullptr);
    EXPECT_EQ(Component(R"(<MsegPresetBrowser title="s" param="p5"/>)"), nullptr);
    EXPECT_EQ(Action(R"(<PanDisabler title="pan">)" + Params(8) + "</PanDisabler>"), nullptr);
    // A knob is no action, so the lookup of actions returns null rather than raising an error.
    EXPECT_EQ(Action(R"(<knob title="k" param="p0"/>)"), nullptr);
}

TEST_F(OperonBuilder, ANodeWithoutTitleFailsBeforeItsNameIsRead)
{
    // The second element name is unknown and would give null if it were looked up first. That it
    // throws as well shows that the title is read before the name.
    for (const char* node : {R"(<operonvumeter param="p4"/>)", R"(<nothing-known param="p4"/>)"}) {
        try {
            Component(node);
            // Reached only if nothing was thrown. ADD_FAILURE does not end the test, so the second
            // node is still tried.
            ADD_FAILURE() << node << " built";
        } catch (const Norvane::CException& error) {
            EXPECT_NE(std::string(error.what()).find("Attribute (title) required not defined"), std::string::npos)
                << error.what();
        }
    }
    EXPECT_THROW(Action(R"(<pandisabler>)" + Params(8) + "</pandisabler>"), Norvane::CException);
}

TEST_F(OperonBuilder, AnUnknownSharedComponentIsSkipped)
{
    mXml = std::make_unique<XmlFromString>(R"(<operator-gallery title="g"/>)");
    // Nothing is built for this node, yet the answer is true, so an unknown shared component does
    // not count as a failed build.
    EXPECT_TRUE(mBuilder->BuildProductSharedComponent(mXml->Root()));
}

TEST_F(OperonBuilder, ThePlugInBuildersElementStaysAvailable)
{
    // "param-selector" is the wrapper's element: it reaches the base builder,
    // which needs the plug-in's root view (none here) and says so.
    mXml = std::make_unique<XmlFromString>(R"(<param-selector title="sel" param="p0"/>)");
    try {
        // The smart pointer frees the component in case one is built after all, before the failure
        // is reported.
        std::unique_ptr<UI::SmartComponent> built(mBuilder->BuildProductComponent(mXml->Root(), "sel"));
        ADD_FAILURE() << "built without a root view";
    } catch (const Norvane::CException& error) {
        EXPECT_NE(std::string(error.what()).find("[ParamSelector] RootComponent should be a JucedViewComp"),
                  std::string::npos)
            << error.what();
    }
}

} // namespace
