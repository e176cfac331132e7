// The joystick over the fake parameter layer: the frame of (X, Y) in plain
// and turned grids, a frame count that is not a square, drags at both
// sensitivities and turned, a press without movement, the double click back
// to the defaults, the MIDI-learn gate and veil, the tooltip value texts and
// the skin errors.
#include "FixturePictures.h"
#include "ImageProbes.h"
#include "LogCapture.h"
#include "SliderFixtures.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "LookAndFeel/GuiFramework.h"
#include "widgets/Joystick.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

constexpr int32_t kX = 11;
constexpr int32_t kY = 12;

// Joins a joystick to two fake parameters and a temporary picture folder. The parameter values
// live in the builder, so they carry over when a test makes a second stick.
class JoystickTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        StartGuiFramework();
        mPictures = std::make_unique<PictureTree>();
        mResources = std::make_unique<ScopedResourcesFolder>(mPictures->Root());
        // The number in "stick_49.png" gives the frame count; "stick.png" has none, so its element
        // must state image-nb.
        mPictures->WriteStrip("stick_49.png", 49, 10, 10);
        mPictures->WriteStrip("stick.png", 50, 10, 10);
        mBuilder.AddContinuous(kX, "Morph X", 0.5f, 0.5).mMapping = Norvane::MappingTools::Mapping(-1.0f, 1.0f, 2);
        // The last argument is the default: 0.25 here, unlike X's 0.5, so a double click that
        // mixed up the axes would show.
        mBuilder.AddContinuous(kY, "Morph Y", 0.5f, 0.25);
    }
    void TearDown() override
    {
        // The stick goes before the resources folder and the framework it was built with.
        mStick.reset();
        mResources.reset();
        StopGuiFramework();
    }

    // Replaces the fixture's stick, so a reference from an earlier call must not be used
    // afterwards. The first listed parameter is the X axis and the second is Y.
    Joystick& Make(const std::string& attributes = "image=\"stick_49.png\"")
    {
        const std::string text = R"(<joystick x="0" y="0" w="100" h="100" )" + attributes +
                                 R"(><multiple_params param="Morph X"/><multiple_params param="Morph Y"/></joystick>)";
        mXml = std::make_unique<XmlFromString>(text);
        mStick.reset(Joystick::Create(mXml->Root(), "Stick", mBuilder));
        SmartComponent::GetSmartComponentAttribute(mXml->Root(), mStick.get(), mBuilder.GetContext());
        return *mStick;
    }
    void Set(float x, float y)
    {
        mBuilder.SetValue(2, kX, x);
        mBuilder.SetValue(2, kY, y);
    }
    float X() { return mBuilder.Find(kX)->mValue; }
    float Y() { return mBuilder.Find(kY)->mValue; }
    // One whole gesture: press at the centre, a single move by the full offset, release there. The
    // same modifier keys are held throughout.
    void DragBy(Joystick& stick, juce::Point<int> by, juce::ModifierKeys keys = {})
    {
        const juce::Point<int> from(50, 50);
        stick.mouseDown(SliderEvent(stick, from, from, Keys(keys.getRawFlags())));
        stick.mouseDrag(SliderEvent(stick, from, from + by, Keys(keys.getRawFlags())));
        stick.mouseUp(SliderEvent(stick, from, from + by, Keys(keys.getRawFlags())));
    }

    std::unique_ptr<PictureTree> mPictures;
    std::unique_ptr<ScopedResourcesFolder> mResources;
    TestUIBuilder mBuilder;
    std::unique_ptr<XmlFromString> mXml;
    std::unique_ptr<Joystick> mStick;
};

// Frames count from 1, row by row from the top, with Y = 1 in the top row. In a 7 x 7 grid (0, 0)
// is row 6, column 0: 6 * 7 + 0 + 1 = 43.
TEST_F(JoystickTest, TheFrameFollowsXAndY)
{
    Joystick& stick = Make();
    EXPECT_EQ(stick.GetFrameCount(), 49) << "from the file name";
    EXPECT_EQ(stick.GetFrame(), 25);
    const struct {
        float mX, mY;
        int mFrame;
    } plain[] = {{0.0f, 1.0f, 1}, {1.0f, 0.0f, 49}, {0.5f, 0.5f, 25}, {1.0f, 1.0f, 7}, {0.0f, 0.0f, 43}};
    for (const auto& c : plain) {
        Set(c.mX, c.mY);
        EXPECT_EQ(stick.GetFrame(), c.mFrame) << c.mX << ", " << c.mY;
    }
    // The last case left the stick at (0, 0), hence frame 43.
    const juce::Image image = stick.createComponentSnapshot(stick.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE(Near(image.getPixelAt(50, 50), PictureTree::FrameColour(43), 8)) << "the frame drawn";

    // 50 is not a square, so the grid takes the largest side that fits, 7, and the bottom right
    // corner is frame 49, not 50.
    Joystick& odd = Make(R"(image="stick.png" image-nb="50")");
    EXPECT_EQ(odd.ComputeFrame(1.0f, 0.0f), 49) << "a 7 x 7 grid";
    EXPECT_EQ(odd.ComputeFrame(0.5f, 0.5f), 25);

    Joystick& turned = Make(R"(image="stick_49.png" rotate="1")");
    EXPECT_EQ(turned.ComputeFrame(0.5f, 0.5f), 25) << "the centre stays";
    // The square's corners land on the middles of the grid's edges.
    EXPECT_EQ(turned.ComputeFrame(0.0f, 0.0f), 22) << "left middle";
    EXPECT_EQ(turned.ComputeFrame(1.0f, 1.0f), 28) << "right middle";
    EXPECT_EQ(turned.ComputeFrame(1.0f, 0.0f), 4) << "top middle";
    EXPECT_EQ(turned.ComputeFrame(0.0f, 1.0f), 46) << "bottom middle";
}

// A plain drag covers the full range in 250 pixels, so 125 pixels add 0.5. With Ctrl the same
// distance adds 0.03125, which is 125 / 4000.
TEST_F(JoystickTest, DragsMoveXAndYAtTwoSensitivities)
{
    Joystick& stick = Make();
    Set(0.25f, 0.5f);
    // Emptied so that the first and last entries belong to the drag, which must open and close its
    // edit.
    mBuilder.mEdits.clear();
    DragBy(stick, {125, 0});
    EXPECT_FLOAT_EQ(X(), 0.75f);
    EXPECT_FLOAT_EQ(Y(), 0.5f);
    EXPECT_EQ(mBuilder.mEdits.front().mKind, FakeEdit::kBeginEdit);
    EXPECT_EQ(mBuilder.mEdits.back().mKind, FakeEdit::kEndEdit);

    Set(0.25f, 0.5f);
    DragBy(stick, {125, 0}, juce::ModifierKeys::ctrlModifier);
    EXPECT_FLOAT_EQ(X(), 0.28125f);
    DragBy(stick, {0, -50});
    EXPECT_FLOAT_EQ(Y(), 0.7f) << "upward raises Y";
    // 1000 pixels is four times the full range, so both axes must stop at 0 instead of going
    // negative.
    DragBy(stick, {-1000, 1000});
    EXPECT_EQ(X(), 0.0f);
    EXPECT_EQ(Y(), 0.0f);

    Set(0.4f, 0.6f);
    // The press is away from the centre on purpose: the stick must not jump to the pointer.
    stick.mouseDown(MakeMouseEvent(stick, {30, 30}));
    stick.mouseUp(MakeMouseEvent(stick, {30, 30}));
    EXPECT_FLOAT_EQ(X(), 0.4f) << "a press without movement";
    EXPECT_FLOAT_EQ(Y(), 0.6f);

    Joystick& turned = Make(R"(image="stick_49.png" rotate="1")");
    Set(0.5f, 0.5f);
    DragBy(turned, {50, 0});
    EXPECT_NEAR(X() - 0.5f, Y() - 0.5f, 1e-5) << "a horizontal drag moves both equally";
    // Each axis gets the full 50 / 250 = 0.2, not 0.2 divided by the square root of 2.
    EXPECT_NEAR(X(), 0.7f, 1e-4);
}

TEST_F(JoystickTest, ADoubleClickPutsTheDefaultsBack)
{
    Joystick& stick = Make();
    Set(0.9f, 0.1f);
    stick.mouseDoubleClick(MakeMouseEvent(stick, {50, 50}, {}, 2));
    EXPECT_FLOAT_EQ(X(), 0.5f);
    EXPECT_FLOAT_EQ(Y(), 0.25f) << "the default itself, not half of it";

    Set(0.9f, 0.1f);
    stick.mouseDoubleClick(MakeMouseEvent(stick, {50, 50}, juce::ModifierKeys::ctrlModifier, 2));
    EXPECT_FLOAT_EQ(X(), 0.9f) << "with Ctrl the values stay";

    // Only Y loses its reset, yet X must keep 0.9 as well: the two axes are put back together or
    // not at all.
    mBuilder.Find(kY)->mResetable = false;
    stick.mouseDoubleClick(MakeMouseEvent(stick, {50, 50}, {}, 2));
    EXPECT_FLOAT_EQ(X(), 0.9f) << "both must be resettable";
}

TEST_F(JoystickTest, MidiLearnTakesThePressAndVeilsTheStick)
{
    mBuilder.Find(kX)->mMidiAssignable = true;
    FakeMidiLearn learn(mBuilder, mBuilder.mMidi);
    Joystick& stick = Make();
    learn.SetLearnMode(true);
    Set(0.5f, 0.5f);
    // Outside learn mode these 100 pixels would raise X by 0.4 to 0.9.
    DragBy(stick, {100, 0});
    EXPECT_FLOAT_EQ(X(), 0.5f) << "no drag while learning";
    const juce::Image image = stick.createComponentSnapshot(stick.getLocalBounds(), true, 1.0f);
    WriteSnapshot(image, "joystick_learning");
    // With both values at 0.5, frame 25 lies underneath, so any other colour at the centre comes
    // from the veil.
    EXPECT_FALSE(Near(image.getPixelAt(50, 50), PictureTree::FrameColour(25), 8)) << "veiled";
    learn.SetLearnMode(false);
}

// X maps 0.75 to -1 + 0.75 * 2 = 0.50 with two decimals; Y has no mapping and shows its raw value
// with three. A mapping in the skin replaces both.
TEST_F(JoystickTest, TheTooltipShowsEachAxisThroughItsMapping)
{
    Joystick& own = Make();
    Set(0.75f, 0.5f);
    EXPECT_EQ(own.GetParamValueText(kX), "0.50") << "X's own mapping, -1 to 1";
    EXPECT_EQ(own.GetParamValueText(kY), "0.500");
    Joystick& skin = Make(R"(image="stick_49.png" mapping-min="0" mapping-max="100" mapping-precision="1")");
    EXPECT_EQ(skin.GetParamValueText(kX), "75.0");
    EXPECT_EQ(skin.GetParamValueText(kY), "50.0");
}

// Three ways to fail: a picture that does not exist, a frame count found neither in the name nor
// in the element, and a mapping minimum without its maximum.
TEST_F(JoystickTest, SkinErrorsStopTheBuild)
{
    EXPECT_EQ(ThrownMessage([&] { Make(R"(image="missing_49.png")"); }),
              "Can't find image missing_49.png for joystick Stick");
    EXPECT_NE(ThrownMessage([&] { Make(R"(image="stick.png")"); }).find("Attribute (image-nb) required not defined"),
              std::string::npos);
    EXPECT_NE(ThrownMessage([&] { Make(R"(image="stick_49.png" mapping-min="0")"); })
                  .find("Attribute (mapping-max) required not defined"),
              std::string::npos);
}

} // namespace

namespace {

TEST_F(JoystickTest, EachDragLogsBothAxesOnThreeMoreLines)
{
    Joystick& stick = Make();
    Set(0.25f, 0.5f);
    // Capturing starts after the stick is built and placed, so the text searched comes from the
    // drag.
    LogCapture log;
    DragBy(stick, {125, -50});
    const std::string all = log.All();
    EXPECT_NE(all.find("| gui_event       | notice | Joystick::MouseDrag mGuiOldValueNormalizedX=0.25 - "
                       "mParamFloatValue=0.75\n[LOG] ## sensitivity = 250\n[LOG] ## mouseDiffX = 0.5\n"
                       "[LOG] ## offsetX = 125\n"),
              std::string::npos)
        << all;
    // The offset is logged with up as positive: a move of -50 on screen appears as 50, and 50 /
    // 250 gives the 0.2 added to Y.
    EXPECT_NE(all.find("Joystick::MouseDrag mGuiOldValueNormalizedY=0.5 - mParamFloatValue=0.7\n[LOG] ## "
                       "sensitivity = 250\n[LOG] ## mouseDiffY = 0.2\n[LOG] ## offsetY = 50\n"),
              std::string::npos)
        << all;
    EXPECT_LT(all.find("NormalizedX="), all.find("NormalizedY=")) << "x first";
}

} // namespace
