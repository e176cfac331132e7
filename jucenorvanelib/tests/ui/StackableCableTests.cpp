// The stackable jacks: cable counting on inputs and stacked outputs, the
// second parameter of an input, the rings a highlighted jack paints (probe
// pixels) and the element errors.
#include "ImageProbes.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "widgets/StackableCable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;

class StackableJacks : public ::testing::Test {
  protected:
    // The ids 31 and 32 are what the parameter names in the XML resolve to. SRC and STACK are
    // constants for the attributes: "SRC" becomes "LFO" and "STACK + 1" becomes 3.
    void SetUp() override
    {
        mBuilder.AddDiscrete(31, "Mod In", {"Off", "LFO", "Env"});
        mBuilder.AddContinuous(32, "Mod Amount", 0.5f, 0.5);
        mBuilder.GetContext().mConstants["SRC"] = "LFO";
        mBuilder.GetContext().mNumericConstants["STACK"] = 2.0;
    }

    // Parses the XML, creates the jack under the name "J" and applies the component attributes.
    // The jack is stored before that last step, so it is still destroyed if reading an attribute
    // throws. The reference stays valid until the fixture ends.
    template <typename T> T& Make(const std::string& xml)
    {
        mXmls.push_back(std::make_unique<XmlFromString>(xml));
        UI::XmlNode* node = mXmls.back()->Root();
        T* made = T::Create(node, "J", mBuilder);
        mMade.emplace_back(made);
        UI::SmartComponent::GetSmartComponentAttribute(node, made, mBuilder.GetContext());
        return *made;
    }

    // Paints the jack directly, without a window, on an image that starts fully transparent, so
    // any ink comes from the jack itself.
    static juce::Image Paint(UI::SmartComponent& jack)
    {
        juce::Image image(juce::Image::ARGB, jack.getWidth(), jack.getHeight(), true);
        juce::Graphics g(image);
        jack.PaintComponent(g);
        return image;
    }

    TestUIBuilder mBuilder;
    std::vector<std::unique_ptr<XmlFromString>> mXmls;
    // Declared last and so destroyed first, while the XML nodes and the builder the jacks were
    // made from still exist.
    std::vector<std::unique_ptr<UI::SmartComponent>> mMade;
};

TEST_F(StackableJacks, AnOutputStacksUpToItsMaximum)
{
    auto& output = Make<StackableCableOutput>(
        R"(<stackable_cableoutput x="0" y="0" w="40" h="30" out-target="SRC" stack-max="STACK + 1"
             cable-color="ffe67e22"/>)");
    EXPECT_EQ(output.mOutTarget, "LFO");
    EXPECT_EQ(output.mCableColour, juce::Colour(0xffe67e22));
    EXPECT_TRUE(output.CanAddCable());
    // AddCable returns the position of the new cable in the stack, which is the count before the
    // call: 0, 1 and 2 for a maximum of 3.
    EXPECT_EQ(output.AddCable(), 0);
    EXPECT_EQ(output.AddCable(), 1);
    EXPECT_EQ(output.AddCable(), 2);
    EXPECT_FALSE(output.CanAddCable());
    EXPECT_EQ(output.GetNbCables(), 3);
    output.RemoveCable();
    EXPECT_TRUE(output.CanAddCable());
    EXPECT_EQ(output.GetNbCables(), 2);
    // Four removals with only two cables left; the count stops at 0, so the next cable gets
    // position 0 again.
    for (int i = 0; i < 4; ++i)
        output.RemoveCable();
    EXPECT_EQ(output.GetNbCables(), 0) << "never below zero";
    EXPECT_EQ(output.AddCable(), 0);

    auto& single = Make<StackableCableOutput>(R"(<stackable_cableoutput x="0" y="0" w="40" h="30" out-target="Env"/>)");
    EXPECT_EQ(single.AddCable(), 0);
    EXPECT_FALSE(single.CanAddCable()) << "one cable without stack-max";
    // Without cable-color the colour is fully transparent black.
    EXPECT_EQ(single.mCableColour, juce::Colour(0x00000000));
}

TEST_F(StackableJacks, AnInputTakesOneCable)
{
    auto& input = Make<StackableCableInput>(
        R"(<stackable_cableinput x="0" y="0" w="40" h="30" none-index="0" bypass-index="1">
             <multiple_params param="Mod In"/><multiple_params param="Mod Amount"/></stackable_cableinput>)");
    // The first multiple_params entry gives the main parameter and the second gives the other one,
    // so their order in the XML matters.
    EXPECT_EQ(input.mParamId, 31);
    EXPECT_EQ(input.mSecondParamId, 32);
    EXPECT_EQ(input.mNoneIndex, 0);
    EXPECT_EQ(input.mBypassIndex, 1);
    EXPECT_TRUE(input.CanAddCable());
    EXPECT_EQ(input.GetNbCables(), 0);
    EXPECT_EQ(input.AddCable(), 0);
    EXPECT_FALSE(input.CanAddCable());
    EXPECT_EQ(input.GetNbCables(), 1);
    input.RemoveCable();
    EXPECT_TRUE(input.CanAddCable());
    EXPECT_EQ(input.GetNbCables(), 0);

    auto& one = Make<StackableCableInput>(R"(<stackable_cableinput x="0" y="0" w="40" h="30" param="Mod In"/>)");
    // Here -1 means not given, both for the parameter id and for the index.
    EXPECT_EQ(one.mSecondParamId, -1) << "an input with one parameter";
    EXPECT_EQ(one.mNoneIndex, -1);
}

TEST_F(StackableJacks, HighlightedJacksPaintARing)
{
    auto& input = Make<StackableCableInput>(R"(<stackable_cableinput x="0" y="0" w="40" h="30" param="Mod In"/>)");
    auto& output = Make<StackableCableOutput>(R"(<stackable_cableoutput x="0" y="0" w="40" h="30" out-target="Env"/>)");
    EXPECT_TRUE(InkBounds(Paint(input)).isEmpty()) << "nothing unless highlighted";

    // m = 30: a ring of radius 10 around (20, 15), 2.4 pixels thick, 3.6 when hovered.
    input.mHighlighted = true;
    const juce::Image ring = Paint(input);
    const juce::Rectangle<int> ink = InkBounds(ring, juce::Colours::transparentBlack, 8);
    // The outer diameter is 2 x 10 + 2.4 = 22.4 pixels, which smoothing spreads over about 23.
    EXPECT_NEAR(ink.getWidth(), 23, 1) << "diameter 20, the line's outer halves and their smoothing";
    EXPECT_NEAR(ink.getCentreX(), 20, 1);
    EXPECT_NEAR(ink.getCentreY(), 15, 1);
    // Hue 0 at full saturation and brightness is red; alpha 153 is 60 % of 255.
    const juce::Colour red(0.0f, 1.0f, 1.0f, static_cast<juce::uint8>(153));
    // The point (30, 15) lies 10 pixels right of the centre, in the middle of the line.
    EXPECT_TRUE(Near(ring.getPixelAt(30, 15), red, 40)) << ring.getPixelAt(30, 15).toDisplayString(true);
    EXPECT_EQ(ring.getPixelAt(20, 15).getAlpha(), 0) << "the middle stays empty";
    // This point is 13 pixels from the centre, beyond the outer edge at 11.2.
    EXPECT_EQ(ring.getPixelAt(33, 15).getAlpha(), 0);

    input.mHovered = true;
    const juce::Image hovered = Paint(input);
    EXPECT_TRUE(Near(hovered.getPixelAt(30, 15), red.interpolatedWith(juce::Colours::white, 0.4f), 40));
    // Sums the alpha along the row through the centre, which crosses the ring once on each side,
    // so the sum grows with both the thickness and the opacity.
    const auto rowInk = [](const juce::Image& image) {
        int sum = 0;
        for (int x = 0; x < image.getWidth(); ++x)
            sum += image.getPixelAt(x, 15).getAlpha();
        return sum;
    };
    // The lighter colour is also more opaque (153 moved 40 % toward 255).
    const double opacity = (153.0 + 0.4 * 102.0) / 153.0;
    // The opacity factor is 193.8 / 153, about 1.27. Dividing it out leaves the thickness alone:
    // 3.6 / 2.4 = 1.5.
    EXPECT_NEAR(static_cast<double>(rowInk(hovered)) / rowInk(ring) / opacity, 1.5, 0.15) << "1.5 times as thick";

    output.mHighlighted = true;
    const juce::Image green = Paint(output);
    // The top of the ring, 10 pixels above the centre. Hue 0.36 is green, which sets an output
    // apart from the red of an input.
    EXPECT_TRUE(Near(green.getPixelAt(20, 5), juce::Colour(0.36f, 1.0f, 1.0f, static_cast<juce::uint8>(153)), 40))
        << green.getPixelAt(20, 5).toDisplayString(true);
    WriteSnapshot(green, "stackable_output_ring");
}

TEST_F(StackableJacks, AnOutputNeedsItsTarget)
{
    // The message starts with the component's name, the "J" that Make passes on.
    EXPECT_EQ(ThrownMessage([&] { Make<StackableCableOutput>(R"(<stackable_cableoutput x="0" y="0" w="4" h="4"/>)"); }),
              "J: Attribute (out-target) required not defined");
}

} // namespace
