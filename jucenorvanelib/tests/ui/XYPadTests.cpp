// The two XY pads over the fake parameter layer: the vowel pad's dot held in
// its circle, its writes and its picture; the pin's place in its parent, its
// drag, its edges and its glide on the test's steady clock.
#include "ElementFixture.h"
#include "ImageProbes.h"
#include "UIDrivers.h"

#include "widgets/VocalFilterComponentXY.h"
#include "widgets/XYParameterPin.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

constexpr int32_t kX = 40;
constexpr int32_t kY = 41;

SmartComponent* CreatePad(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    return VocalFilterComponentXY::Create(node, name, builder);
}
SmartComponent* CreatePin(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    return XYParameterPin::Create(node, name, builder);
}

// A drag event whose press was elsewhere.
juce::MouseEvent DragEvent(juce::Component& component, juce::Point<float> at, juce::Point<float> down)
{
    const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(source, at, juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                            juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component,
                            &component, now, down, now, 1, true);
}

class XYPadTest : public ElementTest {
  protected:
    void SetUp() override
    {
        ElementTest::SetUp();
        mBuilder.AddContinuous(kX, "PadX", 0.5f);
        mBuilder.AddContinuous(kY, "PadY", 0.5f);
    }
    float Value(int32_t id) { return mBuilder.Find(id)->mValue; }
    static std::string Params() { return "<multiple_params param=\"PadX\"/><multiple_params param=\"PadY\"/>"; }
};

TEST_F(XYPadTest, PadHoldsTheDotInItsCircle)
{
    VocalFilterComponentXY& pad = Make<VocalFilterComponentXY>(
        CreatePad,
        "<vocalfilter x=\"0\" y=\"0\" w=\"200\" h=\"100\" fg-color=\"ff1abc9c\">" + Params() + "</vocalfilter>");
    // A drag that began elsewhere moves nothing.
    pad.mouseDrag(MakeMouseEvent(pad, {200, 100}, {}, 1, true));
    EXPECT_EQ(Value(kX), 0.5f);

    struct Case {
        juce::Point<int> mAt;
        float mX;
        float mY;
    };
    // r^2 = 100 x 50 = 5000; (200, 100) lies at d^2 = 12500 and is pulled onto the circle.
    const Case cases[] = {{{200, 100}, 0.81623f, 0.18377f}, {{100, 50}, 0.5f, 0.5f}, {{0, 50}, 0.14645f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mAt.x) + "," + std::to_string(c.mAt.y));
        mBuilder.mEdits.clear();
        pad.mouseDown(MakeMouseEvent(pad, c.mAt));
        pad.mouseDrag(MakeMouseEvent(pad, c.mAt, {}, 1, true));
        pad.mouseUp(MakeMouseEvent(pad, c.mAt));
        EXPECT_NEAR(Value(kX), c.mX, 1e-5f);
        EXPECT_NEAR(Value(kY), c.mY, 1e-5f) << "up is higher";
        ASSERT_EQ(mBuilder.mEdits.size(), 2u);
        EXPECT_FALSE(mBuilder.mEdits[0].mFlag) << "written without notification";
    }
    const float released = Value(kX);
    pad.mouseDrag(MakeMouseEvent(pad, {0, 0}, {}, 1, true));
    EXPECT_EQ(Value(kX), released) << "after the release";

    EXPECT_EQ(MakeError(CreatePad, "<vocalfilter x=\"0\" y=\"0\" w=\"200\" h=\"100\" param=\"PadX\"/>"),
              "W: two parameters required (horizontal, vertical)");
}

TEST_F(XYPadTest, PadPicture)
{
    mBuilder.Find(kX)->mValue = 0.8f;
    mBuilder.Find(kY)->mValue = 0.6f;
    VocalFilterComponentXY& pad = Make<VocalFilterComponentXY>(
        CreatePad,
        "<vocalfilter x=\"0\" y=\"0\" w=\"200\" h=\"100\" fg-color=\"ff1abc9c\">" + Params() + "</vocalfilter>");
    TestWindow window("pad", *mGround, {60, 60});
    mBuilder.SetValue(2, kY, 0.6f);
    EXPECT_FLOAT_EQ(pad.GetDotX(), 0.8f) << "shown once on screen";
    EXPECT_FLOAT_EQ(pad.GetDotY(), 0.4f);
    pad.setSize(400, 200);
    // The pad paints only its circle and dot: on the ground's colour.
    const juce::Image picture = mGround->createComponentSnapshot(pad.getBounds(), true, 1.0f);
    WriteSnapshot(picture, "vocal_filter_pad");
    // The dot: 48 pixels at twice the height, centred at (352 x 0.8 + 24, 152 x 0.4 + 24).
    const juce::Colour fg(0xff1abc9c);
    const juce::Colour bg = mGround->mBgColour;
    // The circle passes through the dot's centre; 10 pixels further out lies only the dot.
    EXPECT_TRUE(Near(picture.getPixelAt(315, 83), bg.overlaidWith(fg.withAlpha(0.8f)), 6)) << "the dot";
    EXPECT_TRUE(Near(picture.getPixelAt(305, 85), fg, 40)) << "the circle's line through the dot";
    EXPECT_TRUE(Near(picture.getPixelAt(200, 100), bg.overlaidWith(fg.withAlpha(0.2f)), 6)) << "inside the circle";
    EXPECT_TRUE(Near(picture.getPixelAt(5, 5), bg, 3)) << "outside it";
}

TEST_F(XYPadTest, PinPlacedAndDraggedInItsParent)
{
    mGround->setSize(300, 200);
    mBuilder.Find(kX)->mValue = 0.5f;
    mBuilder.Find(kY)->mValue = 0.25f;
    XYParameterPin& pin = Make<XYParameterPin>(CreatePin, "<xyparameterpin x=\"0\" y=\"0\" w=\"20\" h=\"20\">" +
                                                              Params() + "</xyparameterpin>");
    pin.UpdateViewFromModel(kX);
    EXPECT_EQ(pin.getPosition(), juce::Point<int>(140, 135));

    // Dragged by (+30, -10): aims at (170, 125).
    pin.mouseDown(MakeMouseEvent(pin, {5, 5}));
    pin.mouseDrag(DragEvent(pin, {35.0f, -5.0f}, {5.0f, 5.0f}));
    EXPECT_NEAR(Value(kX), 170.0f / 280.0f, 1e-5f);
    EXPECT_NEAR(Value(kY), 1.0f - 125.0f / 180.0f, 1e-5f);
    EXPECT_NEAR(pin.getX(), 170, 1);
    EXPECT_NEAR(pin.getY(), 125, 1);
    // Past the edges: 1 and 0, and the pin stays at the edge.
    pin.mouseDown(MakeMouseEvent(pin, {5, 5}));
    pin.mouseDrag(DragEvent(pin, {500.0f, 400.0f}, {5.0f, 5.0f}));
    EXPECT_EQ(Value(kX), 1.0f);
    EXPECT_EQ(Value(kY), 0.0f);
    EXPECT_EQ(pin.getPosition(), juce::Point<int>(280, 180));
    // A drag of half a pixel rounds to even.
    pin.mouseDown(MakeMouseEvent(pin, {5, 5}));
    pin.mouseDrag(DragEvent(pin, {4.5f, 5.0f}, {5.0f, 5.0f}));
    EXPECT_EQ(pin.getX(), 280);

    // A parent no larger than the pin gives 0 on that axis.
    mGround->setSize(20, 200);
    EXPECT_EQ(pin.ToNormalised(0, 90).x, 0.0f);
    EXPECT_NEAR(pin.ToNormalised(0, 90).y, 0.5f, 1e-6f);
}

TEST_F(XYPadTest, PinGlidesOverItsTime)
{
    FakeSteadyClock clock;
    mGround->setSize(300, 200);
    XYParameterPin& pin =
        Make<XYParameterPin>(CreatePin, "<xyparameterpin x=\"0\" y=\"0\" w=\"20\" h=\"20\" time-ms=\"200\">" +
                                            Params() + "</xyparameterpin>");
    pin.UpdateViewFromModel(kX);
    EXPECT_EQ(pin.getPosition(), juce::Point<int>(140, 90)) << "placed at once the first time";
    ASSERT_NE(pin.GetGlideTimer(), nullptr);

    mBuilder.SetValue(2, kX, 1.0f);
    EXPECT_EQ(pin.getPosition(), juce::Point<int>(140, 90)) << "a change from elsewhere glides";
    EXPECT_TRUE(pin.GetGlideTimer()->isTimerRunning());
    clock.Advance(100);
    ASSERT_TRUE(FireTimer(*pin.GetGlideTimer()));
    EXPECT_EQ(pin.getPosition(), juce::Point<int>(210, 90)) << "halfway at 100 ms";
    clock.Advance(100);
    ASSERT_TRUE(FireTimer(*pin.GetGlideTimer()));
    EXPECT_EQ(pin.getPosition(), juce::Point<int>(280, 90));
    EXPECT_FALSE(pin.GetGlideTimer()->isTimerRunning()) << "stopped at the target";

    // Without a positive glide time the pin jumps; a time that is no integer fails.
    for (const std::string& time : {std::string(""), std::string("time-ms=\"0\""), std::string("time-ms=\"-40\"")}) {
        SCOPED_TRACE(time);
        XYParameterPin& jumper = Make<XYParameterPin>(CreatePin, "<xyparameterpin x=\"0\" y=\"0\" w=\"20\" h=\"20\" " +
                                                                     time + ">" + Params() + "</xyparameterpin>");
        jumper.UpdateViewFromModel(kX);
        mBuilder.SetValue(2, kX, 0.0f);
        EXPECT_EQ(jumper.getX(), 0);
        EXPECT_EQ(jumper.GetGlideTimer(), nullptr);
        mBuilder.SetValue(2, kX, 1.0f);
    }
    EXPECT_EQ(MakeError(CreatePin, "<xyparameterpin time-ms=\"soon\">" + Params() + "</xyparameterpin>"), "stoi");
}

} // namespace
