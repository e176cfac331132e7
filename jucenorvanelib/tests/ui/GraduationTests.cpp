// Graduations: the tick lists of the four styles at two sizes, thinning,
// padding, a decreasing range, the factor, a resize, the mapping of a
// parameter or of the skin, the labels, the skin errors (a zero step among
// them) and the marks as painted.
#include "ImageProbes.h"
#include "UITestKit.h"

#include "LookAndFeel/GuiFramework.h"
#include "widgets/Graduation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

using Ticks = std::vector<GraduationComponent::Tick>;

// Fixture in which a test describes a scale as a string of skin attributes and reads back its
// ticks, labels, errors or pixels. It keeps just the latest scale and its XML, so a reference
// returned by Make is dead once Make has built the next one.
class GraduationTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        StartGuiFramework();
        // The range 20 to 20000 lies far from the default one, so a scale that ignored its
        // parameter would show other ticks and labels.
        mBuilder.AddContinuous(7, "Cutoff", 0.5f).mMapping = Norvane::MappingTools::Mapping(20.0f, 20000.0f, 0, 1);
    }
    void TearDown() override
    {
        // Members are destroyed after TearDown, so the scale is released by hand while the
        // framework is still running.
        mScale.reset();
        StopGuiFramework();
    }

    // Builds a scale without a skin file: the attributes are put into a graduation element, then
    // the steps of a skin load are run by hand in order, with the size set before
    // UpdateAfterChildrenLoading.
    GraduationComponent& Make(const std::string& attributes, int width, int height)
    {
        mXml = std::make_unique<XmlFromString>("<graduation x=\"0\" y=\"0\" w=\"" + std::to_string(width) +
                                               "\" h=\"" + std::to_string(height) + "\" " + attributes + "/>");
        // Create runs before reset deletes the former scale, so if it throws, the former scale
        // stays in place.
        mScale.reset(GraduationComponent::Create(mXml->Root(), "Scale", mBuilder));
        SmartComponent::GetSmartComponentAttribute(mXml->Root(), mScale.get(), mBuilder.GetContext());
        mScale->setBounds(0, 0, width, height);
        mScale->UpdateAfterChildrenLoading();
        return *mScale;
    }
    // Gives the message thrown by whichever step of Make fails, at a fixed size of 40 by 200.
    std::string Error(const std::string& attributes)
    {
        return ThrownMessage([&] { Make(attributes, 40, 200); });
    }

    TestUIBuilder mBuilder;
    std::unique_ptr<XmlFromString> mXml;
    std::unique_ptr<GraduationComponent> mScale;
};

TEST_F(GraduationTest, TicksFallOnTheStepsAndCrowdedOnesAreDropped)
{
    // A tick lies at padding + fraction * (length - 2 * padding), counted from the end where the
    // style starts. With padding 10 in a width of 120, the value 0.25 falls at 10 + 0.25 * 100 =
    // 35. Without a style the scale runs upwards, so the minimum is at y = height. Steps 20 pixels
    // apart are kept, while the default 0.1 steps, 10 pixels apart at height 100, are thinned to
    // every second one.
    const struct {
        std::string mAttributes;
        int mWidth;
        int mHeight;
        // Listed from the minimum of the mapping to its maximum, both ends included, with the
        // factor already applied to the values.
        Ticks mTicks;
    } cases[] = {
        {"", 40, 200,
         {{200, 0.0f}, {180, 0.1f}, {160, 0.2f}, {140, 0.3f}, {120, 0.4f}, {100, 0.5f},
          {80, 0.6f}, {60, 0.7f}, {40, 0.8f}, {20, 0.9f}, {0, 1.0f}}},
        {"", 40, 100, {{100, 0.0f}, {80, 0.2f}, {60, 0.4f}, {40, 0.6f}, {20, 0.8f}, {0, 1.0f}}},
        {R"(style="top-to-bottom" graduation-step="0.25")", 40, 100,
         {{0, 0.0f}, {25, 0.25f}, {50, 0.5f}, {75, 0.75f}, {100, 1.0f}}},
        {R"(style="left-to-right" graduation-step="0.25" padding="10")", 120, 20,
         {{10, 0.0f}, {35, 0.25f}, {60, 0.5f}, {85, 0.75f}, {110, 1.0f}}},
        {R"(style="right-to-left" graduation-step="0.5")", 100, 20, {{100, 0.0f}, {50, 0.5f}, {0, 1.0f}}},
        {R"(factor="100" graduation-step="0.25")", 40, 100,
         {{100, 0.0f}, {75, 25.0f}, {50, 50.0f}, {25, 75.0f}, {0, 100.0f}}},
        {R"(mapping-min="10" mapping-max="0" graduation-step="2.5")", 40, 100,
         {{100, 10.0f}, {75, 7.5f}, {50, 5.0f}, {25, 2.5f}, {0, 0.0f}}},
        // The last step lies too close to the end and gives way to it.
        {R"(graduation-step="0.3")", 40, 100, {{100, 0.0f}, {70, 0.3f}, {40, 0.6f}, {0, 1.0f}}},
    };
    for (const auto& c : cases) {
        const Ticks& ticks = Make(c.mAttributes, c.mWidth, c.mHeight).GetTicks();
        // Stops here on a wrong count, because the loop below indexes the expected list by the
        // size of the actual one.
        ASSERT_EQ(ticks.size(), c.mTicks.size()) << c.mAttributes << " " << c.mHeight;
        for (size_t i = 0; i < ticks.size(); ++i) {
            // Positions are whole pixels and must match exactly; values come from float steps and
            // get a tolerance.
            EXPECT_EQ(ticks[i].mPosition, c.mTicks[i].mPosition) << c.mAttributes << " tick " << i;
            EXPECT_NEAR(ticks[i].mValue, c.mTicks[i].mValue, 1e-4) << c.mAttributes << " tick " << i;
        }
    }
}

TEST_F(GraduationTest, LabelsFollowThePrecisionAndTheMappingOfAParameterOrOfTheSkin)
{
    // With no precision given, the labels keep three significant digits, so the decimals change
    // with the size of the value: 0.100 but 1.00.
    GraduationComponent& automatic = Make("", 40, 200);
    std::vector<std::string> labels;
    for (const auto& tick : automatic.GetTicks())
        labels.push_back(automatic.LabelOf(tick.mValue));
    EXPECT_EQ(labels, (std::vector<std::string>{"0.00", "0.100", "0.200", "0.300", "0.400", "0.500", "0.600",
                                                "0.700", "0.800", "0.900", "1.00"}));

    // Inner ticks fall on multiples of the step, not on minimum + step: after 20 comes 5000, not
    // 5020.
    GraduationComponent& cutoff = Make(R"(param="Cutoff" graduation-step="5000")", 40, 200);
    EXPECT_EQ(cutoff.GetMapping().mMin, 20.0f);
    EXPECT_EQ(cutoff.GetMapping().mMax, 20000.0f);
    EXPECT_EQ(cutoff.LabelOf(20000.0f), "20000");
    EXPECT_EQ(cutoff.GetTicks().size(), 5u) << "20, 5000, 10000, 15000, 20000";
    EXPECT_EQ(cutoff.GetTicks()[1].mValue, 5000.0f);

    // The precision may be set beside param, unlike the type, minimum and maximum of the mapping.
    GraduationComponent& precise = Make(R"(param="Cutoff" mapping-precision="2")", 40, 200);
    EXPECT_EQ(precise.LabelOf(20.0f), "20.00");
    // A range across zero: the second tick is -2 + 1 = -1, and precision 0 leaves no decimal
    // point.
    GraduationComponent& octaves = Make(R"(mapping-type="linear" mapping-min="-2" mapping-max="2" graduation-step="1"
                                            mapping-precision="0")",
                                        40, 100);
    EXPECT_EQ(octaves.LabelOf(octaves.GetTicks()[1].mValue), "-1");
}

TEST_F(GraduationTest, AResizeSpreadsTheTicksAndThePadding)
{
    GraduationComponent& scale = Make(R"(padding="5" graduation-step="0.25")", 40, 110);
    EXPECT_EQ(scale.GetTicks().front().mPosition, 105);
    EXPECT_EQ(scale.GetTicks().back().mPosition, 5);
    // The resize alone must recompute the ticks. The height doubles from 110 to 220, so the
    // padding grows from 5 to 10 and the ticks run from 210 to 10, 50 pixels apart.
    scale.setSize(40, 220);
    const Ticks expected = {{210, 0.0f}, {160, 0.25f}, {110, 0.5f}, {60, 0.75f}, {10, 1.0f}};
    EXPECT_EQ(scale.GetTicks(), expected);
}

TEST_F(GraduationTest, SkinErrorsStopTheBuild)
{
    // A single mapping attribute beside param is enough for the refusal, since the range would
    // then have two sources.
    EXPECT_EQ(Error(R"(param="Cutoff" mapping-max="3")"),
              "Graduation component Scale: can't define mapping-type, mapping-min or mapping-max if param is "
              "defined.");
    EXPECT_EQ(Error(R"(style="diagonal")"), "Graduation component Scale: unknown style 'diagonal'.");
    EXPECT_EQ(Error(R"(graduation-step="0")"),
              "Graduation component Scale: graduation-step must be a number other than 0.");
}

TEST_F(GraduationTest, MarksAndLabelsArePaintedAtTheTicks)
{
    // A step of 0.25 over 120 pixels puts the ticks at 120, 90, 60, 30 and 0. The opaque
    // background gives the probes between them a known colour.
    GraduationComponent& scale = Make(R"(graduation-step="0.25" text-color="ffe8edf2" fontsize="11"
                                          text-justify="l" bg-color="ff161b21")",
                                      60, 120);
    const juce::Image image = scale.createComponentSnapshot(scale.getLocalBounds(), true, 1.0f);
    WriteSnapshot(image, "graduation");
    // The bottom tick's mark lies on the edge, outside.
    for (const auto& tick : scale.GetTicks()) {
        const int y = tick.mPosition;
        // Rows run from 0 to 119, so the tick at 120 has no pixel to probe.
        if (y >= 120)
            continue;
        EXPECT_TRUE(Near(image.getPixelAt(3, y), juce::Colour(0xffe8edf2), 8)) << "the mark at " << y;
    }
    EXPECT_TRUE(Near(image.getPixelAt(3, 45), juce::Colour(0xff161b21), 8)) << "no mark between the ticks";
    // A label beside the middle mark.
    int lit = 0;
    // Starts at x = 12 to leave out the mark and scans the rows around the tick at y = 60. It
    // counts pixels that differ clearly from the background, as the exact glyph shapes depend on
    // the font.
    for (int x = 12; x < 60; ++x)
        for (int y = 54; y < 66; ++y)
            lit += Near(image.getPixelAt(x, y), juce::Colour(0xff161b21), 30) ? 0 : 1;
    EXPECT_GT(lit, 10);
}

} // namespace
