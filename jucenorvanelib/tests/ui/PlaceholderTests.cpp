// The framework's small components: the painted slider and component copies
// (frames of a knob strip, a fader cap along its track, a reversed source,
// the styles that paint nothing), the processor-load meter's bars and its
// parameter, and the about box built from a skin, filled with the version
// texts, opened by the builder on the display, looked at and closed by a click.
#include "ElementFixture.h"
#include "ImageProbes.h"
#include "MessageLoop.h"
#include "SkinTestKit.h"
#include "UIDrivers.h"

#include "LookAndFeel/GuiFramework.h"
#include "Params/IParametersModifier.h"
#include "Product/ProductHeader.h"
#include "widgets/AboutPanel.h"
#include "widgets/CpuMeter.h"
#include "widgets/FakeComponents.h"
#include "widgets/Slider.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// The id pairs with the name "Level" in SetUp. Tests set the value by id, while the XML binds to
// it by name.
constexpr int32_t kLevel = 7;
// The meter test compares this id with the one the builder records, so it has to be the wrapper
// library's own id and not a free number like kLevel.
constexpr auto kCpu = static_cast<int32_t>(Norvane::WrapperLib::kParamIdCpu);

// Make and MakeError take a creator that returns SmartComponent*. This free function, like
// CreateCpuMeter below, adapts a static Create to that shape.
SmartComponent* CreateSlider(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    return Slider::Create(node, name, builder);
}
SmartComponent* CreateCpuMeter(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    return CpuMeter::Create(node, name, builder);
}

// Adds two parameters and a paint helper to ElementTest. The copies are painted straight into an
// image, so these tests need no window.
class PlaceholderTest : public ElementTest {
  protected:
    void SetUp() override
    {
        // The base set-up comes first. The parameters are added before a test makes an element,
        // because its param attribute refers to them by name.
        ElementTest::SetUp();
        mBuilder.AddContinuous(kLevel, "Level", 0.0f);
        mBuilder.AddContinuous(kCpu, "CPU", 0.0f);
    }

    // The copy painted at a value on a transparent ground.
    static juce::Image Paint(FakeSlider& copy, float value)
    {
        // The value is written straight into the copy, so painting is tested apart from the
        // source's own parameter. The image takes the copy's size, which means setBounds has to
        // come before this call.
        copy.mCurrentValue = value;
        juce::Image image = BlankImage(copy.getWidth(), copy.getHeight());
        juce::Graphics g(image);
        copy.PaintComponent(g);
        return image;
    }
};

TEST_F(PlaceholderTest, AKnobCopyPaintsTheFrameOfItsValue)
{
    // The strip holds 64 frames of 24 by 24 pixels, each recognisable by its FrameColour, so one
    // pixel is enough to tell which frame was painted.
    mPictures->WriteStrip("knob_64.png", 64, 24, 24);
    Slider& knob = Make<Slider>(CreateSlider, R"(<knob x="0" y="0" w="40" h="40" param="Level" image="knob_64.png"/>)");
    FakeSlider copy(&knob);
    // W is the name of the element that Make builds; the same W appears in the error text of the
    // meter test. The copy puts "Fake " in front of it.
    EXPECT_EQ(copy.getName(), "Fake W");
    copy.setBounds(knob.getBounds());
    const struct {
        float mValue;
        int mFrame;
    } cases[] = {{1.0f, 64}, {0.0f, 1}, {0.999f, 64}, {0.5f, 33}, {1.5f, 64}, {-0.5f, 1}};
    for (const auto& c : cases)
        EXPECT_TRUE(Near(Paint(copy, c.mValue).getPixelAt(20, 20), PictureTree::FrameColour(c.mFrame), 1))
            << "value " << c.mValue << " shows frame " << c.mFrame;
}

TEST_F(PlaceholderTest, AFaderCopyPlacesTheCapAlongTheTrack)
{
    const juce::Colour cap(0xffe67e22);
    // The cap is 20 by 10. On the 100 high track it covers y 90 to 99 at value 0 and y 0 to 9 at
    // value 1, so y 95 and y 4 are cap while y 85 stays transparent.
    mPictures->WritePng("cap.png", 20, 10, cap);
    Slider& vertical = Make<Slider>(
        CreateSlider, R"(<fader x="0" y="0" w="20" h="100" param="Level" style="kVerticalFader" image="cap.png"/>)");
    FakeSlider down(&vertical);
    down.setBounds(0, 0, 20, 100);
    const juce::Image low = Paint(down, 0.0f);
    EXPECT_TRUE(Near(low.getPixelAt(10, 95), cap)) << "at 0 the cap lies at the bottom";
    EXPECT_EQ(low.getPixelAt(10, 85).getAlpha(), 0);
    const juce::Image high = Paint(down, 1.0f);
    EXPECT_TRUE(Near(high.getPixelAt(10, 4), cap)) << "at 1 at the top";

    Slider& horizontal = Make<Slider>(
        CreateSlider, R"(<fader x="0" y="0" w="100" h="10" param="Level" style="kHorizontalFader" image="cap.png"/>)");
    FakeSlider across(&horizontal);
    across.setBounds(0, 0, 100, 10);
    // At 1 the cap ends at the right edge and covers x 80 to 99. x 95 is therefore cap and x 75 is
    // bare, which would fail if the cap were stretched wider than 20.
    const juce::Image right = Paint(across, 1.0f);
    EXPECT_TRUE(Near(right.getPixelAt(95, 5), cap)) << "the cap is 20 wide: ih 10 over h 10";
    EXPECT_EQ(right.getPixelAt(75, 5).getAlpha(), 0);
}

TEST_F(PlaceholderTest, BarsAndMissingSourcesPaintNothing)
{
    Slider& bar = Make<Slider>(
        CreateSlider, R"(<fader x="0" y="0" w="20" h="100" param="Level" style="kVerticalBar" fg-color="ffffffff"/>)");
    FakeSlider barCopy(&bar);
    barCopy.setBounds(0, 0, 20, 100);
    // The bar style is a valid source, yet its copy leaves the image blank even at full value.
    EXPECT_TRUE(InkBounds(Paint(barCopy, 1.0f)).isEmpty());

    FakeSlider orphan(nullptr);
    orphan.setBounds(0, 0, 20, 20);
    EXPECT_TRUE(InkBounds(Paint(orphan, 1.0f)).isEmpty());
    // With no source to ask, the value falls back to the middle, 0.5.
    EXPECT_FLOAT_EQ(orphan.GetSourceValue(), 0.5f);

    FakeComponent nothing(nullptr);
    nothing.setBounds(0, 0, 20, 20);
    juce::Image image = BlankImage(20, 20);
    {
        // The inner scope ends the graphics context before the image is examined.
        juce::Graphics g(image);
        nothing.PaintComponent(g);
    }
    EXPECT_TRUE(InkBounds(image).isEmpty());
}

TEST_F(PlaceholderTest, CopiesFollowTheirSourceAndForgetItWhenItGoes)
{
    // The parameter is set before the knob is made. The reversed knob turns 0.2 into 1 - 0.2 =
    // 0.8, and the copy has to report that turned value.
    mBuilder.SetValue(2, kLevel, 0.2f);
    auto* reversed =
        &Make<Slider>(CreateSlider, R"(<knob x="0" y="0" w="20" h="20" param="Level" style-reverse="1"/>)");
    FakeSlider copy(reversed);
    EXPECT_NEAR(copy.GetSourceValue(), 0.8f, 1e-6f);

    // This panel is made with new and not through Make, so the test owns it and can delete it
    // while its copy is still alive.
    auto* panel = new SmartComponent("Panel");
    panel->setBounds(0, 0, 30, 20);
    panel->mBgColour = juce::Colour(0xff3498db);
    FakeComponent body(panel);
    body.setBounds(0, 0, 30, 20);
    juce::Image image = BlankImage(30, 20);
    {
        juce::Graphics g(image);
        body.PaintComponent(g);
    }
    EXPECT_TRUE(Near(image.getPixelAt(15, 10), panel->mBgColour)) << "the source's background";
    delete panel;
    // The copy outlives its source, so it must drop the pointer when the source is destroyed;
    // otherwise its next paint would read freed memory.
    EXPECT_EQ(body.GetSourceComponent(), nullptr);
    // Clearing the ground destroys the knob that Make built, so the pointer reversed must not be
    // used from here on. The copy then answers like one that never had a source.
    mGround.reset();
    EXPECT_EQ(copy.GetSourceSlider(), nullptr);
    EXPECT_FLOAT_EQ(copy.GetSourceValue(), 0.5f);
}

TEST_F(PlaceholderTest, TheCpuMeterShowsOneBarPerLevelAndOneMore)
{
    CpuMeter& meter = Make<CpuMeter>(CreateCpuMeter, R"(<cpumeter x="0" y="0" w="63" h="20" param="CPU" internal="1"
                                           bg-color="ff101010" fg-color="ff2ecc71"/>)");
    EXPECT_EQ(mBuilder.mCreatedIds.back(), kCpu) << "bound to the internal CPU parameter";
    const juce::Colour bg(0xff101010);
    const juce::Colour fg(0xff2ecc71);
    // Sets the value, takes a picture and returns the x where each bar starts: a foreground pixel
    // whose left neighbour is not foreground. The scan begins at 1 because it reads x - 1.
    const auto barsAt = [&](float value) {
        mBuilder.SetValue(2, kCpu, value);
        const juce::Image image = Snapshot(meter);
        std::vector<int> starts;
        for (int x = 1; x < 63; ++x)
            if (Near(image.getPixelAt(x, 10), fg) && !Near(image.getPixelAt(x - 1, 10), fg))
                starts.push_back(x);
        // The bars stand d + 1 = 3 pixels from the top and bottom.
        EXPECT_TRUE(Near(image.getPixelAt(3, 2), bg));
        // Column 3 belongs to the first bar, which is there at level 0 too, so these edge checks
        // hold for every value passed in. In a height of 20 the bar runs from y 3 to y 16.
        EXPECT_TRUE(Near(image.getPixelAt(3, 3), fg));
        EXPECT_TRUE(Near(image.getPixelAt(3, 16), fg));
        EXPECT_TRUE(Near(image.getPixelAt(3, 17), bg));
        return starts;
    };
    // 0.4 is level 4 and gives five bars, one every 4 pixels: 2 of bar and 2 of gap.
    EXPECT_EQ(barsAt(0.4f), (std::vector<int>{3, 7, 11, 15, 19}));
    EXPECT_EQ(meter.GetLevel(), 4);
    EXPECT_EQ(barsAt(0.04f), (std::vector<int>{3})) << "level 0 still shows one bar";
    // Full load is level 10, hence 11 bars. The last starts at x 43, well inside the width of 63.
    EXPECT_EQ(barsAt(1.0f).size(), 11u);
    // The meter still stands at 1.0 from the last barsAt call.
    const juce::Image full = Snapshot(meter);
    EXPECT_TRUE(Near(full.getPixelAt(4, 10), fg)) << "bars are 2 pixels wide";
    EXPECT_TRUE(Near(full.getPixelAt(5, 10), bg));
}

TEST_F(PlaceholderTest, TheCpuMeterRepaintsOnlyWhenItsLevelChanges)
{
    // Set before the meter exists, to show that a new meter takes over the present value without
    // waiting for a change.
    mBuilder.SetValue(2, kLevel, 0.7f);
    CpuMeter& meter = Make<CpuMeter>(CreateCpuMeter, R"(<cpumeter x="0" y="0" w="63" h="20" param="Level"/>)");
    EXPECT_EQ(meter.GetLevel(), 7) << "the level of the built interface";
    // Attached after the meter is built, so the count covers just the two changes below.
    RepaintCounter& repaints = RepaintCounter::On(meter);
    mBuilder.SetValue(2, kLevel, 0.52f);
    // The level is ten times the value, rounded: 0.52 and 0.47 both give 5. The step from 7 to 5
    // repaints once, and the second change leaves the level alone and adds nothing.
    mBuilder.SetValue(2, kLevel, 0.47f);
    EXPECT_EQ(meter.GetLevel(), 5);
    EXPECT_EQ(repaints.mCount, 1);
    EXPECT_EQ(MakeError(CreateCpuMeter, R"(<cpumeter x="0" y="0" w="63" h="20"/>)"),
              "No parameter passed to component: W");
}

// ---------------------------------------------------------------------------
// The about box

const juce::Colour kRoot(0xff4a6a8a);
// kRoot and kContent repeat the bg-color values written in AboutSkin. Change them together, or the
// pixel checks on the display fail.
const juce::Colour kContent(0xff1f2a36);

// versionText is pasted as raw attributes into the AboutPanel_Version label. Left empty, the label
// has no text attribute and the panel fills it in. The content sits at 60, 50, so a child's y in
// the window is its own y plus 50.
std::string AboutSkin(const std::string& versionText = {})
{
    return R"(<rootnode><components x="0" y="0" w="420" h="300" bg-color="ff4a6a8a">
        <label title="Below" x="10" y="10" w="60" h="20" bg-color="ffe8edf2"/>
        <aboutpanel title="AboutPanel" x="0" y="0" w="420" h="300" hide="1">
          <smartcomponent title="AboutPanel_Content" x="60" y="50" w="300" h="200" bg-color="ff1f2a36"
                          rounded-corners="1" rounded-corners-size="6">
            <label title="AboutPanel_Name" x="0" y="30" w="300" h="36" fontsize="26" text-color="fff4f7fa"/>
            <label title="AboutPanel_Version" x="0" y="80" w="300" h="24" fontsize="16" text-color="ff1abc9c" )" +
           versionText + R"(/>
            <label title="AboutPanel_BuildArch" x="0" y="110" w="300" h="20" fontsize="13" text-color="ff9fb0c2"/>
            <label title="AboutPanel_BuildTime" x="0" y="134" w="300" h="20" fontsize="13" text-color="ff9fb0c2"/>
            <label title="AboutPanel_Notice" x="0" y="166" w="300" h="20" fontsize="12" text-color="ff9fb0c2"
                   text="Click to close"/>
          </smartcomponent>
        </aboutpanel></components></rootnode>)";
}

TEST(AboutPanel, FillsTheEmptyVersionTextsAndKeepsTheSkinsOwn)
{
    SkinFolder folder;
    SkinTestBuilder builder;
    ASSERT_TRUE(builder.BuildUI(folder.Write("main_gui.xml", AboutSkin(R"(text="Preview build")")), "", false))
        << builder.GetErrorText();
    // The cast checks two things at once: that the component exists and that it was built as a
    // real AboutPanel.
    auto* panel = dynamic_cast<AboutPanel*>(builder.FindComponent("AboutPanel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(builder.FindComponent("AboutPanel_Name")->GetText(), "Polyvault 3");
    // The skin's own text wins over the version the panel would have written.
    EXPECT_EQ(builder.FindComponent("AboutPanel_Version")->GetText(), "Preview build");
    EXPECT_EQ(builder.FindComponent("AboutPanel_BuildArch")->GetText(), "64");
    EXPECT_EQ(builder.FindComponent("AboutPanel_BuildTime")->GetText(), "");
    EXPECT_EQ(panel->GetContent(), builder.FindComponent("AboutPanel_Content"));
    EXPECT_EQ(panel->GetScrollableContent(), nullptr);
}

TEST(AboutPanel, InAnInstrumentSlotIsAPlainComponentThatTheBuilderDoesNotOpen)
{
    SkinFolder folder;
    // With slot 1 the same skin yields a plain component under the panel's title, and the elements
    // nested in it are not created.
    SkinTestBuilder builder(1);
    ASSERT_TRUE(builder.BuildUI(folder.Write("main_gui.xml", AboutSkin()), "", false)) << builder.GetErrorText();
    SmartComponent* plain = builder.FindComponent("AboutPanel");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(dynamic_cast<AboutPanel*>(plain), nullptr);
    EXPECT_EQ(builder.FindComponent("AboutPanel_Name"), nullptr) << "no children";
    // Capturing starts before the call, so that the message it logs is caught. A component of that
    // title does exist, so the builder must be going by its type as well.
    LogCapture log;
    builder.OpenAboutBox();
    EXPECT_TRUE(log.Contains("No component called AboutPanel"));
    EXPECT_FALSE(plain->isVisible());
}

TEST(AboutPanel, OpensOnTheDisplayShowsItsTextsAndClosesOnAClick)
{
    StartGuiFramework();
    {
        // This scope makes the window, the host and the builder go away before StopGuiFramework
        // runs.
        SkinFolder folder;
        SkinTestBuilder builder;
        ASSERT_TRUE(builder.BuildUI(folder.Write("main_gui.xml", AboutSkin()), "", true)) << builder.GetErrorText();
        juce::Component host;
        builder.mView.AttachToHostComponent(&host);
        TestWindow window("about box", host, {60, 60});
        RunDispatchLoopFor(30);
        auto* panel = dynamic_cast<AboutPanel*>(builder.FindComponent("AboutPanel"));
        ASSERT_NE(panel, nullptr);
        builder.OpenAboutBox();
        RunDispatchLoopFor(50);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(panel->getBounds(), juce::Rectangle<int>(0, 0, 420, 300)) << "over the whole window";

        const juce::Image snapshot = builder.mView.CreateSnapshot();
        WriteSnapshot(snapshot, "about_panel");
        // The snapshot may be larger than the 420 wide skin. At twice the size, scale is 2 and
        // at(200, 20) reads pixel 400, 40, so the checks below can stay in skin coordinates.
        const float scale = static_cast<float>(snapshot.getWidth()) / 420.0f;
        const auto at = [&](int x, int y) {
            return snapshot.getPixelAt(static_cast<int>(static_cast<float>(x) * scale),
                                       static_cast<int>(static_cast<float>(y) * scale));
        };
        const auto area = [&](int x, int y, int w, int h) {
            return juce::Rectangle<int>(x, y, w, h)
                .toFloat()
                .transformedBy(juce::AffineTransform::scale(scale))
                .toNearestInt();
        };
        // This point lies above the content, which starts at y 50, and right of the label "Below",
        // so it shows the root colour under the half black cover.
        EXPECT_TRUE(Near(at(200, 20), kRoot.interpolatedWith(juce::Colours::black, 0.5f), 6)) << "darkened window";
        // Ten pixels in from the content's corner: past the rounding of 6 and above the name
        // label, which starts at y 80.
        EXPECT_TRUE(Near(at(70, 60), kContent, 6)) << "the content";
        const juce::Rectangle<int> name = InkBounds(snapshot.getClippedImage(area(60, 80, 300, 36)), kContent);
        const juce::Rectangle<int> version = InkBounds(snapshot.getClippedImage(area(60, 130, 300, 24)), kContent);
        EXPECT_GT(name.getWidth(), 60) << "the product name is written";
        EXPECT_GT(version.getWidth(), 40) << "the version is written";
        // Both texts are centred on different font sizes, 26 and 16, so the version must come out
        // narrower.
        EXPECT_LT(version.getWidth(), name.getWidth());
        EXPECT_GT(CountDiffering(snapshot, area(60, 130, 300, 24), kContent, 40), 20);

        PeerMouse mouse(window);
        // y 10 is above the first label, which starts at y 30 in the content, so the click meets
        // the content itself.
        mouse.Click(*builder.FindComponent("AboutPanel_Content"), {150, 10});
        RunDispatchLoopFor(30);
        EXPECT_FALSE(panel->isVisible()) << "a click on the content closes it";
        // Opening again shows that closing hid the panel and did not destroy it.
        builder.OpenAboutBox();
        RunDispatchLoopFor(30);
        EXPECT_TRUE(panel->isVisible());
        // The key goes straight to the panel, so the result does not depend on keyboard focus.
        // True means the key was used up, and the panel is hidden at once, with no message loop
        // run in between.
        EXPECT_TRUE(panel->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
        EXPECT_FALSE(panel->isVisible()) << "Escape closes it";
        // The OpenGL context is detached while the window and host still exist; both are destroyed
        // at the end of this scope.
        builder.mView.DetachOpenGLContext();
    }
    StopGuiFramework();
}

} // namespace
