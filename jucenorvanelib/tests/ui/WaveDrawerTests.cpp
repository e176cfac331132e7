// The combo organ's wave drawer on generated bar pictures: the bar layout and
// its 1.5 % shift, scaling with the widget, painting with and without Ctrl,
// the resets by double-click, a skin binding too few parameters, and the
// creation errors.
#include "FixturePictures.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "LookAndFeel/NorvaneImageManager.h"
#include "widgets/CarmodyWaveDrawer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Writes eight numbered PNG files, registers eight fake parameters, creates the drawer from an XML
// string and drives it from both sides. A parameter change must move a bar, and a mouse event on
// the drawer must change the parameter that Value reads back. Bar i is tied to id 10 + i, name
// Bar(i + 1) and file (i + 1).png, so the three numberings have to change together. The tests
// reach a ready drawer through Make, which runs the set-up steps in the order they need.
constexpr int kBars = 8;
constexpr int kWidth = 400;
constexpr int kHeight = 200;
constexpr int kBarWidth = 40;
// Half the widget's height, which leaves a bar 200 - 100 = 100 pixels of travel. Its y is 100 x (1
// - value), so a value of 0.5 gives y 50.
constexpr int kBarHeight = 100;

class WaveDrawerTest : public ::testing::Test {
  protected:
    WaveDrawerTest() : mResources(mPictures.Root())
    {
        for (int i = 1; i <= kBars; ++i)
            mPictures.WritePng("organ/bars/" + std::to_string(i) + ".png", kBarWidth, kBarHeight,
                               juce::Colour(0xff2080c0));
        // The image manager is a singleton that outlives the fixture, so pictures cached under the
        // same relative names by an earlier test have to go before a drawer asks for them.
        NorvaneImageManager::GetInstance().ClearCache();
        // Each parameter starts at 0.5 and has 0.25 as its default. The two differ so that a reset
        // can be told from a value nobody touched.
        for (int i = 0; i < kBars; ++i)
            mBuilder.AddContinuous(10 + i, "Bar" + std::to_string(i + 1), 0.5f, 0.25);
    }
    // The body runs before the members are destroyed, so the cache is emptied while the picture
    // tree still exists.
    ~WaveDrawerTest() override { NorvaneImageManager::GetInstance().ClearCache(); }

    std::string Params(int count) const
    {
        std::string params;
        for (int i = 1; i <= count; ++i)
            params += "<multiple_params param=\"Bar" + std::to_string(i) + "\"/>";
        return params;
    }

    // Count and image are strings so that a test can pass text that is no valid number. The image
    // names no file written here: the drawer takes its folder and looks there for 1.png up to the
    // count. The XML is kept in the fixture, and a second call destroys the first one's, so a test
    // that keeps its drawer calls this once.
    std::unique_ptr<CarmodyWaveDrawer> Make(int paramCount = kBars, const std::string& count = "8",
                                            const std::string& image = "organ/bars/bar.png")
    {
        // The literal w and h must agree with kWidth and kHeight, because the scaling test doubles
        // those constants and expects a factor of exactly 2.
        mXml = std::make_unique<XmlFromString>("<carmody-wavedrawer x=\"0\" y=\"0\" w=\"400\" h=\"200\" image=\"" +
                                               image + "\" nb-sliders=\"" + count + "\">" + Params(paramCount) +
                                               "</carmody-wavedrawer>");
        std::unique_ptr<CarmodyWaveDrawer> drawer(CarmodyWaveDrawer::Create(mXml->Root(), "Wave", mBuilder));
        SmartComponent::GetSmartComponentAttribute(mXml->Root(), drawer.get(), mBuilder.GetContext());
        drawer->UpdateAfterChildrenLoading();
        return drawer;
    }
    // The result of Find is used unchecked, so bar must lie between 0 and 7.
    float Value(int bar) { return mBuilder.Find(10 + bar)->mValue; }
    void SetAll(float value)
    {
        for (int i = 0; i < kBars; ++i)
            mBuilder.SetValue(2, 10 + i, value);
    }

    // Members are built in this order and destroyed in reverse: mResources needs the root of
    // mPictures in its initialiser, so mPictures has to come first.
    PictureTree mPictures;
    ScopedResourcesFolder mResources;
    TestUIBuilder mBuilder;
    std::unique_ptr<XmlFromString> mXml;
};

TEST_F(WaveDrawerTest, BarsFollowTheirParameters)
{
    auto drawer = Make();
    ASSERT_TRUE(drawer->AreBarsLoaded());
    // The bases lie 49 pixels apart, one less than 400 / 8 = 50. The last bar ends at 343 + 40 =
    // 383, and its largest shift of 5 pixels still keeps it inside the 400.
    const int expected[kBars] = {0, 49, 98, 147, 196, 245, 294, 343};
    for (int i = 0; i < kBars; ++i) {
        EXPECT_EQ(drawer->GetBarBaseX(i), expected[i]) << i;
        ASSERT_NE(drawer->GetBar(i), nullptr);
        EXPECT_EQ(drawer->GetBar(i)->getName(), "WaveSlider" + juce::String(i + 1));
        EXPECT_EQ(drawer->GetBar(i)->getWidth(), kBarWidth) << "a bar takes its picture's size";
    }

    // Id 17 is the last bar. It has the largest base x and so the largest shift, while bar 0 at x
    // 0 would show none.
    mBuilder.SetValue(2, 17, 1.0f);
    EXPECT_EQ(drawer->GetBar(7)->getBounds(), juce::Rectangle<int>(343, 0, kBarWidth, kBarHeight));
    mBuilder.SetValue(2, 17, 0.0f);
    EXPECT_EQ(drawer->GetBar(7)->getBounds(), juce::Rectangle<int>(348, 100, kBarWidth, kBarHeight))
        << "at 0 the bar sits 1.5 % of its base x further right, its bottom on the widget's";
    // The shift shrinks as the value rises: 343 x 0.015 x 0.5 is about 2.57, and 345.57 is cut to
    // 345, not rounded to 346.
    mBuilder.SetValue(2, 17, 0.5f);
    EXPECT_EQ(drawer->GetBar(7)->getPosition(), juce::Point<int>(345, 50));

    // Twice as wide: the same bounds, drawn twice as large.
    drawer->setSize(kWidth * 2, kHeight * 2);
    EXPECT_EQ(drawer->GetBar(7)->getPosition(), juce::Point<int>(345, 50));
    EXPECT_EQ(drawer->GetBar(7)->getTransform(), juce::AffineTransform::scale(2.0f));
    EXPECT_EQ(drawer->GetBar(7)->getBoundsInParent(), juce::Rectangle<int>(690, 100, 80, 200));
}

TEST_F(WaveDrawerTest, PaintingWithAndWithoutCtrl)
{
    auto drawer = Make();
    // Adds the left button to whatever modifiers the caller gives, so a call without modifiers is
    // a plain left press or drag.
    const auto at = [&](int x, int y, juce::ModifierKeys mods = {}) {
        return MakeMouseEvent(*drawer, {x, y}, mods.withFlags(juce::ModifierKeys::leftButtonModifier));
    };
    drawer->mouseDown(at(2, 0));
    EXPECT_FLOAT_EQ(Value(0), 1.0f) << "the top edge sets 1";
    // x 100 falls in the bar that starts at 98, and the value is 1 - 150 / 200 = 0.25. The height
    // that counts is the widget's, not the bar picture's.
    drawer->mouseDrag(at(100, 150));
    EXPECT_FLOAT_EQ(Value(2), 0.25f);
    drawer->mouseDrag(at(350, 260));
    EXPECT_FLOAT_EQ(Value(7), 0.0f) << "below the bottom edge sets 0";
    EXPECT_EQ(drawer->GetLockedBar(), -1);

    SetAll(0.5f);
    const juce::ModifierKeys ctrl(juce::ModifierKeys::ctrlModifier);
    drawer->mouseDown(at(2, 50, ctrl));
    EXPECT_EQ(drawer->GetLockedBar(), 0);
    for (int x = 50; x <= 350; x += 50)
        drawer->mouseDrag(at(x, 100, ctrl));
    // The pointer ended the loop at y 100, so the locked bar holds 1 - 100 / 200 = 0.5 although
    // the pointer has moved far to its right.
    EXPECT_FLOAT_EQ(Value(0), 0.5f);
    for (int i = 1; i < kBars; ++i)
        EXPECT_FLOAT_EQ(Value(i), 0.5f) << "a Ctrl drag edits only the bar where it started: " << i;
    drawer->mouseDrag(at(350, 0, ctrl));
    EXPECT_FLOAT_EQ(Value(0), 1.0f);

    // Ctrl released: the lock ends and the pointer's bar follows again.
    drawer->mouseDrag(at(350, 0));
    EXPECT_EQ(drawer->GetLockedBar(), -1);
    EXPECT_FLOAT_EQ(Value(7), 1.0f);
}

TEST_F(WaveDrawerTest, DoubleClickResets)
{
    auto drawer = Make();
    SetAll(0.9f);
    // x 150 lies in bar 3, which starts at 147. At y 20 painting would give 1 - 20 / 200 = 0.9, so
    // 0.25 can come only from the reset.
    drawer->mouseDoubleClick(MakeMouseEvent(*drawer, {150, 20}, {}, 2));
    for (int i = 0; i < kBars; ++i)
        EXPECT_FLOAT_EQ(Value(i), i == 3 ? 0.25f : 0.9f) << "only the bar under the pointer: " << i;
    drawer->mouseDoubleClick(
        MakeMouseEvent(*drawer, {150, 20}, juce::ModifierKeys(juce::ModifierKeys::shiftModifier), 2));
    for (int i = 0; i < kBars; ++i)
        EXPECT_FLOAT_EQ(Value(i), 0.25f) << "Shift resets every bar: " << i;
}

TEST_F(WaveDrawerTest, TooFewParametersShowHalfHeightAndIgnoreTheMouse)
{
    // Three parameters for eight pictures: the mismatch disables the whole drawer, including the
    // three bars that do have a parameter.
    auto drawer = Make(3);
    EXPECT_TRUE(drawer->HasIdMismatch());
    for (int i = 0; i < kBars; ++i)
        EXPECT_EQ(drawer->GetBar(i)->getY(), 50) << i;
    // On a working drawer the press would write 1 and the Shift double-click 0.25, so a value
    // still at 0.5 shows that both were ignored.
    drawer->mouseDown(MakeMouseEvent(*drawer, {2, 0}));
    drawer->mouseDoubleClick(MakeMouseEvent(*drawer, {2, 0}, juce::ModifierKeys(juce::ModifierKeys::shiftModifier), 2));
    EXPECT_FLOAT_EQ(Value(0), 0.5f);
    // Id 10 is among the three bound names, yet its bar must stay at half height and not jump to y
    // 0.
    mBuilder.SetValue(2, 10, 1.0f);
    EXPECT_EQ(drawer->GetBar(0)->getY(), 50);
}

TEST_F(WaveDrawerTest, CreationErrors)
{
    // The fixture writes pictures 1 to 8 only, so a count of 9 fails on the first missing number.
    EXPECT_EQ(ThrownMessage([&] { Make(kBars, "9"); }),
              "Can't find image organ/bars/9.png for carmody-wavedrawer Wave");
    EXPECT_EQ(ThrownMessage([&] { Make(kBars, "0"); }),
              "nb-sliders must be at least 1 for carmody-wavedrawer Wave (0)");
    EXPECT_EQ(ThrownMessage([&] { Make(kBars, "-3"); }),
              "nb-sliders must be at least 1 for carmody-wavedrawer Wave (-3)");
    EXPECT_EQ(ThrownMessage([&] { Make(kBars, "many"); }), "Invalid nb-sliders \"many\" for carmody-wavedrawer Wave");
    // Each of the last two nodes leaves out one required attribute and gives the other a usable
    // value, so the message can only be about the one left out. The delete frees the component
    // should Create return instead of throwing.
    mXml = std::make_unique<XmlFromString>(R"(<carmody-wavedrawer param="Bar1" nb-sliders="1"/>)");
    EXPECT_EQ(ThrownMessage([&] { delete CarmodyWaveDrawer::Create(mXml->Root(), "Wave", mBuilder); }),
              "Attribute (image) required not defined");
    mXml = std::make_unique<XmlFromString>(R"(<carmody-wavedrawer param="Bar1" image="organ/bars/1.png"/>)");
    EXPECT_EQ(ThrownMessage([&] { delete CarmodyWaveDrawer::Create(mXml->Root(), "Wave", mBuilder); }),
              "Attribute (nb-sliders) required not defined");
}

} // namespace
