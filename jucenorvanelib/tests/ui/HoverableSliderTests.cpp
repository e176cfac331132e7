// The hoverable knob: the normal strip scaled into the hover strip's frame,
// the hover strip filling the knob while the pointer is over it (probe pixels
// of painted knobs), the circular hit area with the strip's transparency, and
// the element's errors.
#include "ImageProbes.h"
#include "SliderFixtures.h"

#include "widgets/HoverableSlider.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;

constexpr int kFrames = 4;
const juce::Colour kNormal(0xff3498db);
const juce::Colour kHover(0xffe67e22);

class HoverableKnob : public SliderTest {
  protected:
    // A strip of kFrames frames of one colour; a transparent hole of that
    // radius in the middle of each frame when hole > 0.
    void WriteStrip(const std::string& base, int size, juce::Colour colour, int hole = 0)
    {
        for (int frame = 1; frame <= kFrames; ++frame) {
            juce::Image image(juce::Image::ARGB, size, size, true);
            image.clear(image.getBounds(), colour);
            if (hole > 0)
                image.clear({size / 2 - hole, size / 2 - hole, 2 * hole, 2 * hole});
            mPictures->WritePng(base.substr(0, base.find('.')) + std::to_string(frame) + ".png", image);
        }
    }

    HoverableSlider& MakeKnob(const std::string& attributes)
    {
        mXmls.push_back(std::make_unique<XmlFromString>("<hoverable_knob x=\"0\" y=\"0\" param=\"Level\" " +
                                                        attributes + "/>"));
        UI::XmlNode* node = mXmls.back()->Root();
        HoverableSlider* made = HoverableSlider::Create(node, "K", mBuilder);
        mGround->addAndMakeVisible(made);
        UI::SmartComponent::GetSmartComponentAttribute(node, made, mBuilder.GetContext());
        mGround->AddChildComponent(made);
        made->UpdateAfterChildrenLoading();
        return *made;
    }

    static juce::Image Paint(HoverableSlider& knob)
    {
        juce::Image image(juce::Image::ARGB, knob.getWidth(), knob.getHeight(), true);
        juce::Graphics g(image);
        knob.PaintComponent(g);
        return image;
    }
};

TEST_F(HoverableKnob, TheNormalStripSitsCentredInsideTheHoverStrip)
{
    WriteStrip("small.png", 80, kNormal);
    WriteStrip("glow.png", 100, kHover);
    HoverableSlider& knob = MakeKnob(R"(image="small.png" image-nb="4" hover-image="glow.png")");
    ASSERT_EQ(knob.getBounds(), juce::Rectangle<int>(0, 0, 100, 100)) << "the size of the wider strip";
    EXPECT_FLOAT_EQ(knob.GetScale(), 0.8f);

    const juce::Image normal = Paint(knob);
    EXPECT_EQ(normal.getPixelAt(5, 5).getAlpha(), 0) << "outside the 80-pixel frame at (10, 10)";
    EXPECT_EQ(normal.getPixelAt(95, 95).getAlpha(), 0);
    EXPECT_TRUE(Near(normal.getPixelAt(11, 11), kNormal));
    EXPECT_TRUE(Near(normal.getPixelAt(88, 88), kNormal));
    WriteSnapshot(normal, "hoverable_knob_normal");

    knob.mouseEnter(SliderEvent(knob, {50, 50}, {50, 50}, juce::ModifierKeys()));
    EXPECT_EQ(knob.GetCurrentImageAttribute(), "hover-image");
    const juce::Image hovered = Paint(knob);
    EXPECT_TRUE(Near(hovered.getPixelAt(1, 1), kHover)) << "the hover strip fills the knob";
    EXPECT_TRUE(Near(hovered.getPixelAt(98, 98), kHover));
    WriteSnapshot(hovered, "hoverable_knob_hovered");

    knob.mouseExit(SliderEvent(knob, {50, 50}, {120, 50}, juce::ModifierKeys()));
    EXPECT_EQ(Paint(knob).getPixelAt(5, 5).getAlpha(), 0);
}

TEST_F(HoverableKnob, ScaleOfEqualOrUnloadableHoverStrips)
{
    WriteStrip("a.png", 60, kNormal);
    WriteStrip("b.png", 60, kHover);
    HoverableSlider& equal = MakeKnob(R"(image="a.png" image-nb="4" hover-image="b.png")");
    EXPECT_FLOAT_EQ(equal.GetScale(), 1.0f);
    EXPECT_TRUE(Near(Paint(equal).getPixelAt(1, 1), kNormal));

    // A hover strip named but missing: no scale, the normal strip fills the knob and shows while hovered.
    HoverableSlider& missing = MakeKnob(R"(image="a.png" image-nb="4" hover-image="none.png")");
    EXPECT_FLOAT_EQ(missing.GetScale(), 1.0f);
    EXPECT_EQ(missing.getWidth(), 60);
    missing.mouseEnter(SliderEvent(missing, {30, 30}, {30, 30}, juce::ModifierKeys()));
    EXPECT_TRUE(Near(Paint(missing).getPixelAt(1, 1), kNormal));
}

TEST_F(HoverableKnob, HitsInsideTheCircleOnOpaquePixels)
{
    WriteStrip("ring.png", 100, kNormal, 10);
    struct Case {
        const char* mRadius;
        float mFactor;
        juce::Point<int> mPoint;
        bool mHit;
    };
    const Case cases[] = {
        {"0.64", 0.64f, {50 + 39, 50}, true},  // within 40 pixels of the centre
        {"0.64", 0.64f, {50 + 41, 50}, false}, // beyond them
        {"0.64", 0.64f, {50, 50 - 41}, false},
        {"0", 1.0f, {50 + 45, 50}, true}, // 0 or below keeps the whole circle
        {"-2", 1.0f, {50 + 45, 50}, true},
        {"0", 1.0f, {2, 2}, false},       // the corner lies outside the circle
        {"1", 1.0f, {50, 50}, false},     // inside, but on the transparent hole
    };
    for (const Case& c : cases) {
        HoverableSlider& knob =
            MakeKnob(std::string("image=\"ring.png\" image-nb=\"4\" hover-image=\"ring.png\" hit-radius=\"") +
                     c.mRadius + "\"");
        EXPECT_FLOAT_EQ(knob.GetHitRadiusFactor(), c.mFactor) << c.mRadius;
        EXPECT_EQ(knob.hitTest(c.mPoint.x, c.mPoint.y), c.mHit) << c.mRadius << " at " << c.mPoint.toString();
    }
}

TEST_F(HoverableKnob, ElementErrors)
{
    WriteStrip("a.png", 60, kNormal);
    EXPECT_EQ(ThrownMessage([&] { MakeKnob(R"(image="none.png" image-nb="4" hover-image="a.png")"); }),
              "Can't find image strip none.png for slider K");
    EXPECT_EQ(ThrownMessage([&] { MakeKnob(R"(image="a.png" image-nb="4")"); }),
              "K: Attribute (hover-image) required not defined");
}

} // namespace
