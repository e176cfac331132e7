// The west-coast synthesizer's UI builder over the fake parameter layer: the
// "gravity-mod" element (exact name) with its parameters in skin order, its
// look from the node and from the node's predefined style, and the errors of
// a node without title or with a parameter list of the wrong length.
#include "DovetailVUIBuilder.h"
#include "UITestKit.h"

#include "CException.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace Norvane::DovetailV;
using Norvane::Test::FakeControllerGenerator;
using Norvane::Test::FakeParameterTable;
using Norvane::Test::XmlFromString;
namespace UI = Norvane::JuceNorvaneLib::DeclarativeUI;

// Parameter "pN" has the id 100 + N throughout, so p5 is 105.
constexpr int32_t kFirstId = 100;

// The builder with parameters "p0".."p13" of the fake table in place of the
// controller's parameter model.
class FixtureBuilder : public DovetailVUIBuilder {
  public:
    // Fourteen parameters are registered, one more than the screen takes, so that a node with 14
    // names still resolves them all and fails on the count alone. p2 and p8 carry data blocks of
    // 28 and 320 bytes; the rest are plain values.
    FixtureBuilder() : DovetailVUIBuilder(nullptr, nullptr, nullptr, 1)
    {
        for (int i = 0; i < 14; ++i) {
            if (i == 2)
                mTable.AddData(kFirstId + i, "p2", 28);
            else if (i == 8)
                mTable.AddData(kFirstId + i, "p8", 320);
            else
                mTable.AddContinuous(kFirstId + i, "p" + std::to_string(i));
        }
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
    // Maps "p5" to 105 and reports it as not internal. A name that does not start with p, or is
    // just "p", gives 0xFFFFFFFF. What follows the p must begin with a number, since std::stoi
    // throws otherwise.
    uint32_t GetParamIdFromName(const std::string&, const std::string& name, bool& internal) override
    {
        internal = false;
        return name.size() > 1 && name[0] == 'p' ? static_cast<uint32_t>(kFirstId + std::stoi(name.substr(1)))
                                                 : 0xFFFFFFFFu;
    }

    // Must stay declared before mGenerator, which is constructed from it: members are built in
    // declaration order. Both are built after the base class, so the overrides above cannot be
    // used from the base constructor.
    FakeParameterTable mTable;
    FakeControllerGenerator mGenerator{mTable};
};

// Writes the parameter elements in ascending order, which is the order the builder hands on:
// Params(2) names p0 and then p1.
std::string Params(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "<multiple_params param=\"p" + std::to_string(i) + "\"/>";
    return text;
}

class DovetailBuilder : public ::testing::Test {
  protected:
    // The constants and the style are registered before a test builds its node, because the node
    // refers to them by name. The parsed styles are kept in a member and so outlive this method.
    void SetUp() override
    {
        mStyles = std::make_unique<XmlFromString>(
            R"(<predefined-styles><predefined-style title="look" trail-life="HALF * 3" planet-halo-period="450"
                 repeller-halo-time="1800" planet-color="ff102030"/></predefined-styles>)");
        mBuilder.GetContext().mNumericConstants["HALF"] = 500.0;
        mBuilder.GetContext().mConstants["TRAIL"] = "ff7fe0ff";
        mBuilder.GetContext().mConstants["NAME"] = "Field";
        mBuilder.BuildPredefinedStylesNode(mStyles->Root());
    }
    // Each call replaces the document held in mXml. The caller owns the result, and as a local of
    // the test body it is destroyed before the fixture's builder, parameter table and generator.
    std::unique_ptr<UI::SmartComponent> Build(const std::string& node)
    {
        mXml = std::make_unique<XmlFromString>(node);
        return std::unique_ptr<UI::SmartComponent>(mBuilder.BuildProductComponent(mXml->Root(), "ignored"));
    }

    FixtureBuilder mBuilder;
    std::unique_ptr<XmlFromString> mStyles;
    std::unique_ptr<XmlFromString> mXml;
};

TEST_F(DovetailBuilder, BuildsTheGravityScreenWithItsLookFromTheNodeAndItsStyle)
{
    auto built = Build(R"(<gravity-mod title="NAME" predefined-style="look" trail-color="TRAIL"
                            planet-halo-period="300" repeller-color="ffe0556b">)" +
                       Params(13) + "</gravity-mod>");
    auto* screen = dynamic_cast<GravityModulator*>(built.get());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getName(), "Field");
    // Node first, then the style; constants in colours and expressions in numbers.
    EXPECT_EQ(screen->mTrailColour, 0xff7fe0ffu);
    // Both sources give this period: 300 on the node wins over 450 in the style.
    EXPECT_EQ(screen->mPlanetHaloPeriod, 300.0f);
    // The style's "HALF * 3" is evaluated with HALF = 500, giving 1500.
    EXPECT_EQ(screen->mTrailLife, 1500.0f);
    EXPECT_EQ(screen->mRepellerHaloTime, 1800.0f);
    EXPECT_EQ(screen->mPlanetColour, 0xff102030u);
    EXPECT_EQ(screen->mRepellerColour, 0xffe0556bu);
    // Absent numbers keep the screen's defaults.
    EXPECT_EQ(screen->mPlanetHaloTime, SGravityModulatorAttribute{}.mPlanetHaloTime);
    EXPECT_EQ(screen->mRepellerHaloRelativeSize, SGravityModulatorAttribute{}.mRepellerHaloRelativeSize);

    // The skin's order of parameters is the screen's: a launcher angle on p5
    // turns the launcher.
    mBuilder.mTable.SetValue(0, kFirstId + 5, 0.25f);
    // The angle parameter covers a full turn from 0 to 1, so 0.25 is a quarter turn, pi / 2.
    EXPECT_NEAR(screen->GetLauncher()->mAngle, 3.14159265f / 2.0f, 1e-4f);
}

TEST_F(DovetailBuilder, AbsentColoursAreTransparent)
{
    auto built = Build(R"(<gravity-mod title="g">)" + Params(13) + "</gravity-mod>");
    auto* screen = dynamic_cast<GravityModulator*>(built.get());
    ASSERT_NE(screen, nullptr);
    // An alpha of 0, so a skin must name a colour for the part to be visible.
    EXPECT_EQ(screen->mTrailColour, 0u);
    EXPECT_EQ(screen->mPlanetColour, 0u);
    EXPECT_EQ(screen->mRepellerColour, 0u);
}

TEST_F(DovetailBuilder, OtherNamesAreNotItsAndBadNodesFail)
{
    // The element name is compared with its case. A name the builder does not know gives null, not
    // an exception, unlike the bad nodes below.
    EXPECT_EQ(Build(R"(<Gravity-Mod title="g">)" + Params(13) + "</Gravity-Mod>"), nullptr);
    EXPECT_EQ(Build(R"(<knob title="g" param="p0"/>)"), nullptr);
    // One below and one above the required 13, so a check for a minimum or a maximum alone would
    // not pass.
    for (const int count : {12, 14}) {
        try {
            Build(R"(<gravity-mod title="g">)" + Params(count) + "</gravity-mod>");
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test through the framework.
            ADD_FAILURE() << count << " parameters built a screen";
        } catch (const Norvane::CException& error) {
            EXPECT_NE(std::string(error.what()).find("[GravityModulator]: Incorrect number of parameters"),
                      std::string::npos)
                << error.what();
        }
    }
    // The parameter count is right here, so the missing title is what makes the node fail.
    EXPECT_THROW(Build("<gravity-mod>" + Params(13) + "</gravity-mod>"), Norvane::CException);
}

} // namespace
