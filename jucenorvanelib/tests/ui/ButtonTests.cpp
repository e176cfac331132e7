// The skin's button: press and release sequences through the window's mouse
// with the signals in order, the state slots, the image attributes and their
// errors, the icon layout, the caption of the on state, the alpha hit test,
// the hover and disabled tints, and the colour slots.
#include "FixturePictures.h"
#include "ImageProbes.h"
#include "MessageLoop.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "DeclarativeUI/ISmartComponentListener.h"
#include "LookAndFeel/Glyphs.h"
#include "LookAndFeel/NorvaneImageManager.h"
#include "widgets/Button.h"

#include "AFont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

using Events = std::vector<std::string>;

// Records the button's five signals, its clicks and its toggle notifications.
class ButtonRecorder : public ISmartComponentListener {
  public:
    // A signal is looked up by name and arrives as a pointer inside a boost::any. The cast must
    // name the exact signal type, since boost::any_cast throws on any other, so signals carrying
    // an int and signals carrying nothing need separate loops.
    explicit ButtonRecorder(Button& button) : ISmartComponentListener("recorder")
    {
        for (const char* name : {"ToggleStateChanged", "ToggleStateChangedInverted", "ToggleStatus"}) {
            TypedEntry entry;
            EXPECT_TRUE(button.GetSignal(name, entry)) << name;
            auto* signal = boost::any_cast<Signal<void(int)>*>(entry.mContent);
            // The handler captures this, so it must not outlive the recorder. Keeping the
            // connection as a scoped_connection cuts it when the recorder is destroyed, while the
            // button may live on.
            mConnections.emplace_back(signal->connect([this, name = std::string(name)](int value) {
                mEvents.push_back(name + "(" + std::to_string(value) + ")");
            }));
        }
        for (const char* name : {"ToggleOn", "ToggleOff"}) {
            TypedEntry entry;
            EXPECT_TRUE(button.GetSignal(name, entry)) << name;
            auto* signal = boost::any_cast<Signal<void()>*>(entry.mContent);
            mConnections.emplace_back(signal->connect([this, name = std::string(name)] { mEvents.push_back(name); }));
        }
        // Clicks and toggles come through the listener interface rather than through signals. They
        // go into the same log, which is what lets the tests check their order against the
        // signals.
        button.AddListener(this);
    }
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override { mEvents.push_back("Click"); }
    void onSmartComponentToggled(SmartComponent*) override { mEvents.push_back("Toggled"); }

    // One log for both sources, in order of arrival. Tests clear it before a step to see only what
    // that step sent.
    Events mEvents;

  private:
    std::vector<boost::signals2::scoped_connection> mConnections;
};

// Everything a change from off to on sends, in order: the new value, its inverse, the plain
// signal, the listener call, and the status last. Applying a state the button already has sends
// the status alone, so tests for that case don't use this list.
const Events kTurnsOn = {"ToggleStateChanged(1)", "ToggleStateChangedInverted(0)", "ToggleOn", "Toggled",
                         "ToggleStatus(1)"};
const Events kTurnsOff = {"ToggleStateChanged(0)", "ToggleStateChangedInverted(1)", "ToggleOff", "Toggled",
                          "ToggleStatus(0)"};

// Glues event lists end to end, so that an expectation can read as a full state change followed by
// a click.
Events Join(std::initializer_list<Events> parts)
{
    Events all;
    for (const Events& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class ButtonTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The picture folder has to exist before the resources folder is pointed at its root.
        mPictures = std::make_unique<PictureTree>();
        mResources = std::make_unique<ScopedResourcesFolder>(mPictures->Root());
        NewGround();
    }
    void TearDown() override
    {
        // The component tree goes first, then the cached images, while the picture folder still
        // exists because members are destroyed after TearDown. Without the clearing, images cached
        // from this folder could carry over into the next test.
        mGround.reset();
        NorvaneImageManager::GetInstance().ClearCache();
    }

    void NewGround()
    {
        // Replaces the previous ground. The tests call this between cases and don't touch a button
        // made on the old ground afterwards.
        mGround = std::make_unique<SmartComponent>("ground");
        mGround->setBounds(0, 0, 300, 200);
        mGround->mBgColour = juce::Colour(0xff202428);
        // Setting the bounds is followed by this call by hand; a test that resizes the ground has
        // to repeat both.
        mGround->UpdateDrawablesBounds();
    }

    // The element built as the builder builds it, inside the ground.
    Button& Make(const std::string& xml)
    {
        // The parsed XML is held by the fixture, so it is still there after Make returns, but only
        // until the next Make replaces it.
        mXml = std::make_unique<XmlFromString>(xml);
        // The order follows a build: create, attach to the ground, read the common attributes,
        // register as a child, then finish. The name "B" is the one that turns up in the error for
        // a missing image.
        Button* button = Button::Create(mXml->Root(), "B", mBuilder);
        mGround->addAndMakeVisible(button);
        SmartComponent::GetSmartComponentAttribute(mXml->Root(), button, mBuilder.GetContext());
        mGround->AddChildComponent(button);
        button->UpdateAfterChildrenLoading();
        return *button;
    }

    std::string MakeError(const std::string& xml)
    {
        // Returns the exception's text, or "<no exception>" when the build succeeds, so good and
        // bad XML can share one table of expected strings.
        return ThrownMessage([&] { Make(xml); });
    }

    TestUIBuilder mBuilder;
    std::unique_ptr<PictureTree> mPictures;
    std::unique_ptr<ScopedResourcesFolder> mResources;
    std::unique_ptr<XmlFromString> mXml;
    std::unique_ptr<SmartComponent> mGround;
};

// ---------------------------------------------------------------------------
// Press and release

TEST_F(ButtonTest, PressAndReleaseSequences)
{
    // This test opens a real window and drives its mouse, so it is skipped wherever DISPLAY is
    // unset, which includes platforms without X.
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
    struct Step {
        // "in", "out": move; "down", "rdown": left or right press; "up": release;
        // "late up", "late up back": a release handed over once the pointer has
        // gone out of the button, or come back onto it.
        const char* mAction;
        // What this step alone must send. An empty list is a real check too: it demands that
        // nothing was sent.
        Events mExpected;
    };
    struct Case {
        const char* mName;
        const char* mAttributes;
        std::vector<Step> mSteps;
        // The toggle state once all steps are done and the window is closed.
        bool mFinalState;
    };
    // Some differences here are easy to miss. A monostable button that acts on press sends its
    // click with the press, so the release brings only the switch-off. One that doesn't act on
    // press re-applies its off state, hence a status without a change. With right-click-only, a
    // left click doesn't even send the status. In the late cases, it is the place where the button
    // was released that counts, not where the pointer is when the release is handled.
    const std::vector<Case> cases = {
        {"a toggle flips on a release inside",
         "",
         {{"in", {}}, {"down", {}}, {"up", Join({kTurnsOn, {"Click"}})}},
         true},
        {"press, move out, release: nothing", "", {{"in", {}}, {"down", {}}, {"out", {}}, {"up", {}}}, false},
        {"a second click turns it off",
         "",
         {{"in", {}},
          {"down", {}},
          {"up", Join({kTurnsOn, {"Click"}})},
          {"down", {}},
          {"up", Join({kTurnsOff, {"Click"}})}},
         false},
        {"monostable: on at the press, off at a release anywhere",
         "monostable=\"1\"",
         {{"in", {}}, {"down", Join({kTurnsOn, {"Click"}})}, {"out", {}}, {"up", kTurnsOff}},
         false},
        {"monostable, not on press: never on",
         "monostable=\"1\" istrigonmousedown=\"0\"",
         {{"in", {}}, {"down", {}}, {"up", {"ToggleStatus(0)", "Click"}}},
         false},
        {"right-click-only: a left click is only reported",
         "right-click-only=\"1\"",
         {{"in", {}}, {"down", {}}, {"up", {"Click"}}},
         false},
        {"right-click-only: the right button toggles",
         "right-click-only=\"1\"",
         {{"in", {}}, {"rdown", {}}, {"up", Join({kTurnsOn, {"Click"}})}},
         true},
        {"a quick click handled after the pointer left: the release inside counts",
         "",
         {{"in", {}}, {"down", {}}, {"late up", Join({kTurnsOn, {"Click"}})}},
         true},
        {"a release outside handled once the pointer is back: nothing",
         "",
         {{"in", {}}, {"down", {}}, {"out", {}}, {"late up back", {}}},
         false},
        {"a toggle acting on press",
         "istrigonmousedown=\"1\"",
         {{"in", {}}, {"down", Join({kTurnsOn, {"Click"}})}, {"up", {}}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // Every case puts its button at the same place, so a fresh ground keeps the previous one
        // from being in the way.
        NewGround();
        // The background colour is needed, not decoration: with neither image nor background the
        // button fails its hit test and the mouse would pass it by.
        Button& button = Make(std::string("<button x=\"50\" y=\"50\" w=\"100\" h=\"40\" bg-color=\"ff336699\" ") +
                              c.mAttributes + "/>");
        ButtonRecorder recorder(button);
        {
            // The window lives in an inner block so that it is gone before the next case replaces
            // the ground it shows. The recorder and the button outlive it.
            TestWindow window("buttons", *mGround);
            // Lets pending window messages be handled before the first mouse event is sent.
            RunDispatchLoopFor(30);
            PeerMouse mouse(window);
            for (const Step& step : c.mSteps) {
                // Cleared before each step, so that events are compared step by step and an early
                // or late signal shows up at the step where it happened.
                recorder.mEvents.clear();
                const std::string action = step.mAction;
                // Points are relative to the component given: (50, 20) is the centre of the 100 by
                // 40 button, while (280, 180) is outside the button but still inside the 300 by
                // 200 ground. The final branch takes any action not matched above it, so a new
                // action name needs its own branch or it acts as a plain release.
                if (action == "in")
                    mouse.MoveTo(button, {50, 20});
                else if (action == "out")
                    mouse.MoveTo(*mGround, {280, 180});
                else if (action == "down")
                    mouse.Press();
                else if (action == "rdown")
                    mouse.Press({}, juce::ModifierKeys::rightButtonModifier);
                else if (action == "late up")
                    mouse.ReleaseSeenLate(mGround->localPointToGlobal(juce::Point<int>(280, 180)));
                else if (action == "late up back")
                    mouse.ReleaseSeenLate(button.localPointToGlobal(juce::Point<int>(50, 20)));
                else
                    mouse.Release();
                EXPECT_EQ(recorder.mEvents, step.mExpected) << "after " << action;
            }
        }
        EXPECT_EQ(button.GetToggleState(), c.mFinalState);
    }
}

TEST_F(ButtonTest, StateSlotsReapplyAndReport)
{
    Button& button =
        Make("<button x=\"0\" y=\"0\" w=\"80\" h=\"30\" bg-color=\"ff101010\" bg-active-color=\"ff20a020\"/>");
    ButtonRecorder recorder(button);
    // The first pair of parentheses finds the slot by name and signature, the second calls it.
    SlotOf<void()>(button, "SwitchOn")();
    EXPECT_EQ(recorder.mEvents, kTurnsOn);
    // The background member itself changes with the state, so the colour can be read back without
    // painting.
    EXPECT_EQ(button.mBgColour, juce::Colour(0xff20a020));
    recorder.mEvents.clear();
    // Already on: the state is applied again, but only the status is sent, with no change signals
    // and no listener call.
    SlotOf<void()>(button, "SwitchOn")();
    EXPECT_EQ(recorder.mEvents, Events{"ToggleStatus(1)"});
    recorder.mEvents.clear();
    SlotOf<void()>(button, "InverseToggleState")();
    EXPECT_EQ(recorder.mEvents, kTurnsOff);
    EXPECT_EQ(button.mBgColour, juce::Colour(0xff101010));
    recorder.mEvents.clear();
    // Two calls against one log: the int slot switches on with 1, then SwitchOff undoes it, giving
    // two full changes in a row.
    SlotOf<void(int)>(button, "ChangeToggleState")(1);
    SlotOf<void()>(button, "SwitchOff")();
    EXPECT_EQ(recorder.mEvents, Join({kTurnsOn, kTurnsOff}));
    recorder.mEvents.clear();
    // After loading, the button announces the state it is in, here off, through the status alone.
    // Receivers get a starting value without a false change.
    button.InitAfterAllGUILoaded(nullptr);
    EXPECT_EQ(recorder.mEvents, Events{"ToggleStatus(0)"});
}

// ---------------------------------------------------------------------------
// Attributes

TEST_F(ButtonTest, ImagePathGivesTheFourStateImages)
{
    // The image path is a prefix: "btn/play" is completed with On.png, Off.png, HoverOn.png and
    // HoverOff.png.
    for (const char* name : {"btn/playOn.png", "btn/playOff.png", "btn/playHoverOn.png", "btn/playHoverOff.png"})
        mPictures->WritePng(name, 60, 20, juce::Colours::orange);
    struct Case {
        const char* mAttributes;
        ButtonToggleAttributes mExpected;
    };
    ButtonToggleAttributes withHover;
    withHover.mImageOn = "btn/playOn.png";
    withHover.mImageOff = "btn/playOff.png";
    withHover.mImageHoverOn = "btn/playHoverOn.png";
    withHover.mImageHoverOff = "btn/playHoverOff.png";
    // Without hover images, the hover entries fall back to the normal picture of the same state
    // instead of staying empty.
    ButtonToggleAttributes plain = withHover;
    plain.mImageHoverOn = "btn/playOn.png";
    plain.mImageHoverOff = "btn/playOff.png";
    ButtonToggleAttributes overridden = withHover;
    // An explicit attribute wins over the name derived from the prefix. No picture is written for
    // these two names, as reading the attributes only collects paths.
    overridden.mImageHoverOff = "btn/other.png";
    overridden.mImageDisable = "btn/grey.png";
    const std::vector<Case> cases = {
        {"img-path=\"btn/play\"", withHover},
        {"img-path=\"btn/play\" no-hover-img=\"1\"", plain},
        {"img-path=\"btn/play\" img-hover-off=\"btn/other.png\" img-disable=\"btn/grey.png\"", overridden},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mAttributes);
        XmlFromString xml(std::string("<button ") + c.mAttributes + "/>");
        // The attributes are read without building a button, so only the names are checked here
        // and not the loading.
        const ButtonToggleAttributes read = Button::GetToggleAttribute(xml.Root(), mBuilder.GetContext());
        EXPECT_EQ(read.mImageOn, c.mExpected.mImageOn);
        EXPECT_EQ(read.mImageOff, c.mExpected.mImageOff);
        EXPECT_EQ(read.mImageHoverOn, c.mExpected.mImageHoverOn);
        EXPECT_EQ(read.mImageHoverOff, c.mExpected.mImageHoverOff);
        EXPECT_EQ(read.mImageDisable, c.mExpected.mImageDisable);
    }
    // Sized from the "on" image.
    Button& button = Make("<button x=\"0\" y=\"0\" img-path=\"btn/play\"/>");
    EXPECT_EQ(button.getWidth(), 60);
    EXPECT_EQ(button.getHeight(), 20);
    // The XML never names this attribute; the image is there because the prefix supplied it.
    EXPECT_NE(button.GetImageAttribute("img-hover-off"), nullptr);
}

TEST_F(ButtonTest, AttributeErrors)
{
    // Only the On and Off pictures exist. The first case therefore fails on the derived hover
    // images, and the second passes because no-hover-img stops them from being asked for.
    mPictures->WritePng("solo/padOn.png", 40, 40, juce::Colours::green);
    mPictures->WritePng("solo/padOff.png", 40, 40, juce::Colours::red);
    // Messages are compared whole, so any change in wording or spacing has to be made here as
    // well.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<button img-path=\"solo/pad\"/>", "Can't find image for button B"},
        {"<button img-path=\"solo/pad\" no-hover-img=\"1\" x=\"0\" y=\"0\"/>", "<no exception>"},
        {"<button text-color-hover=\"00ffffff\"/>",
         "Cannot use transparentwhite colour for attribute text-color-hover on component buttonas it is the default "
         "value"},
        {"<button monostable=\"yes\"/>",
         "Invalid argument for attribute monostable in node button: required 0 or 1 instead of : yes"},
        {"<icon-button icon-margin=\"2\" icon-margin-after=\"3\"/>",
         "icon-button: Can't set icon-margin if icon-margin-before or icon-margin-after is set."},
    };
    for (const auto& [xml, expected] : cases) {
        // A build that throws can stop with its button already attached to the ground, so each
        // case gets a new one.
        NewGround();
        EXPECT_EQ(MakeError(xml), expected) << xml;
    }
}

TEST_F(ButtonTest, MonostableReadsConstants)
{
    // The value is looked up among the constants before it is checked: MOMENTARY becomes 1 and is
    // accepted, where an unknown word such as "yes" is refused.
    mBuilder.GetContext().mConstants["MOMENTARY"] = "1";
    XmlFromString xml("<button monostable=\"MOMENTARY\"/>");
    const ButtonToggleAttributes read = Button::GetToggleAttribute(xml.Root(), mBuilder.GetContext());
    // Monostable changes two settings: the button no longer keeps its state, and it acts on press
    // unless istrigonmousedown says otherwise.
    EXPECT_FALSE(read.mToggle);
    EXPECT_TRUE(read.mTriggerOnMouseDown);
}

// The icon font height at which the glyph is exactly 20 pixels wide, taken up.
float HeightForTwentyPixelGlyph()
{
    const juce::Font font = AFont::GetInstance().GetTypeface(kIconFontFile);
    // Tries heights from 10 to 39.75 and takes the first whose glyph is wider than 19 and at most
    // 20 pixels. A step of 0.25 is exact in binary, so no rounding error builds up over the loop.
    for (float height = 10.0f; height < 40.0f; height += 0.25f)
        if (std::ceil(font.withHeight(height).getStringWidthFloat(juce::String::fromUTF8(kGlyphCog))) == 20.0f)
            return height;
    return 0.0f;
}

TEST_F(ButtonTest, IconLayout)
{
    const float height = HeightForTwentyPixelGlyph();
    // Zero means that no height fitted. Stopping here is clearer than a string of layout failures.
    ASSERT_GT(height, 0.0f);
    const std::string size = std::to_string(height);
    struct Case {
        std::string mAttributes;
        int mIconX;
        // With the icon first this includes the margin before the glyph: 8 + 20 = 28. When the
        // icon is centred or at the right it is the bare 20.
        int mIconWidth;
        // A fraction of the button's width, not pixels: a text starting at pixel 36 of 100 gives
        // 0.36.
        float mTextX;
    };
    // The other figures work out the same way. Centred: (100 - 20) / 2 = 40. Margin 4: 4 + 20 = 24
    // for the icon, and another 4 puts the text at 28. Text first: 100 - 8 - 20 = 72.
    const std::vector<Case> cases = {
        // Icon first with the default 8-pixel margins: the glyph from 8 to 28, the text from 36.
        {"text=\"Play\"", 0, 28, 0.36f},
        // No text: the glyph centred.
        {"", 40, 20, 0.0f},
        {"text=\"Play\" icon-margin=\"4\"", 0, 24, 0.28f},
        // Text first: the icon at the right, 8 pixels from the edge.
        {"text=\"Play\" text-before-icon=\"1\"", 72, 20, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mAttributes);
        NewGround();
        Button& button = Make("<icon-button x=\"0\" y=\"0\" w=\"100\" h=\"40\" icon-fontsize=\"" + size +
                              "\" icon-text=\"" + kGlyphCog + "\" " + c.mAttributes + "/>");
        EXPECT_EQ(button.GetIcon().mIconX, c.mIconX);
        EXPECT_EQ(button.GetIcon().mIconWidth, c.mIconWidth);
        EXPECT_NEAR(button.GetTextAreaX(), c.mTextX, 1e-6f);
        EXPECT_NEAR(button.GetIcon().mIconFont.getHeight(), height, 1e-3f) << "follows the width";
    }
    // The glyph scales with the width.
    NewGround();
    Button& button = Make("<icon-button x=\"0\" y=\"0\" w=\"100\" h=\"40\" icon-fontsize=\"" + size +
                          "\" icon-text=\"" + kGlyphCog + "\"/>");
    // Only the width doubles, from 100 to 200, and the font height doubles with it although the
    // button is no taller.
    button.setSize(200, 40);
    EXPECT_NEAR(button.GetIcon().mIconFont.getHeight(), 2.0f * height, 1e-3f);
}

TEST_F(ButtonTest, ActiveTextWhileOn)
{
    Button& button = Make("<button x=\"0\" y=\"0\" w=\"80\" h=\"30\" text=\"B\" text-active=\"A\"/>");
    EXPECT_EQ(button.mText, "B");
    button.SetToggleState(true);
    EXPECT_EQ(button.mText, "A");
    button.SetToggleState(false);
    EXPECT_EQ(button.mText, "B");
    // A change made while on is lost at the next switch-off.
    button.SetToggleState(true);
    // The new caption replaces the one on show but not the one kept for the off state, so "B"
    // comes back instead of "C".
    button.SetText("C");
    button.SetToggleState(false);
    EXPECT_EQ(button.mText, "B");
}

// ---------------------------------------------------------------------------
// Hit test and tints

TEST_F(ButtonTest, AlphaHitTestOnTheStateImage)
{
    // Left half at alpha 63, right half at 64: the threshold is 64/255.
    juce::Image image = BlankImage(100, 40);
    // The two halves sit on either side of the threshold by a single alpha step, so a change from
    // "at least" to "more than" would be caught.
    image.clear({0, 0, 50, 40}, juce::Colour::fromRGBA(200, 0, 0, 63));
    image.clear({50, 0, 50, 40}, juce::Colour::fromRGBA(200, 0, 0, 64));
    mPictures->WritePng("hit/half.png", image);
    Button& button =
        Make("<button x=\"0\" y=\"0\" w=\"200\" h=\"40\" img-on=\"hit/half.png\" img-off=\"hit/half.png\"/>");
    // The 100-pixel picture is stretched over a 200-pixel button, so the point is halved before
    // the alpha is read: 99 falls on column 49, the last at alpha 63, and 101 on column 50, the
    // first at 64.
    EXPECT_FALSE(button.hitTest(20, 20));
    EXPECT_FALSE(button.hitTest(99, 20));
    EXPECT_TRUE(button.hitTest(101, 20));
    EXPECT_TRUE(button.hitTest(190, 20));
    // The same point that failed above now hits, as the picture's alpha is no longer asked.
    button.mNoAlphaHitTest = true;
    EXPECT_TRUE(button.hitTest(20, 20));

    // Without an image, the background decides.
    NewGround();
    Button& plain = Make("<button x=\"0\" y=\"0\" w=\"50\" h=\"20\"/>");
    // No image and no background colour leaves nothing to click; an opaque colour makes the same
    // point count.
    EXPECT_FALSE(plain.hitTest(10, 10));
    plain.mBgColour = juce::Colour(0xff000000);
    EXPECT_TRUE(plain.hitTest(10, 10));
}

TEST_F(ButtonTest, HoverAndDisabledTints)
{
    mPictures->WritePng("tint/red.png", 40, 20, juce::Colour(0xffff0000));
    Button& button = Make("<button x=\"0\" y=\"0\" img-on=\"tint/red.png\" img-off=\"tint/red.png\" "
                          "hover-color=\"80ffffff\" disable-color=\"80000000\"/>");
    // Paints the button directly into a new image on each call, so no window is needed and an
    // earlier tint can't show through. The image has the 40 by 20 size the button took from its
    // picture.
    const auto centre = [&] {
        juce::Image image = BlankImage(40, 20);
        juce::Graphics g(image);
        button.PaintComponent(g);
        return image.getPixelAt(20, 10);
    };
    EXPECT_TRUE(Near(centre(), juce::Colour(0xffff0000))) << centre().toDisplayString(true);
    // Stands in for a pointer over the button.
    button.mForceHover = true;
    // White at alpha 0x80 covers about half: red stays at ff, while green and blue rise from 00 to
    // about 80.
    EXPECT_TRUE(Near(centre(), juce::Colour(0xffff8080))) << "hover: " << centre().toDisplayString(true);
    button.setEnabled(false);
    // Hover is still forced here, yet the result is plain red darkened by half, from ff to about
    // 80. Had both tints been laid on, green and blue would not be zero, so disabled replaces
    // hover.
    EXPECT_TRUE(Near(centre(), juce::Colour(0xff800000))) << "disabled: " << centre().toDisplayString(true);
    button.mForceHover = false;
    EXPECT_TRUE(Near(centre(), juce::Colour(0xff800000))) << "disabled: " << centre().toDisplayString(true);
}

TEST_F(ButtonTest, ColourSlotsKeepTheColourOnBadText)
{
    Button& button = Make("<button x=\"0\" y=\"0\" w=\"80\" h=\"30\" text-color=\"ff112233\" bg-color=\"ff445566\"/>");
    LogCapture log;
    // The slot for the active text colour is tried while the button is off, so neither visible
    // colour may move in any of the three rounds.
    for (const char* slot : {"SetTextColorInactive", "SetBackgroundColorInactive", "SetTextColorActive"}) {
        SCOPED_TRACE(slot);
        SlotOf<void(const std::string&)>(button, slot)("not a colour");
        // This one starts with valid digits; the text must be refused as a whole, not read as far
        // as it goes.
        SlotOf<void(const std::string&)>(button, slot)("12zz");
        EXPECT_EQ(button.mTextColour, juce::Colour(0xff112233));
        EXPECT_EQ(button.mBgColour, juce::Colour(0xff445566));
        // The message carries the slot's name, so the count is separate for each slot: two bad
        // texts, two entries.
        EXPECT_EQ(log.Count(std::string("[") + slot + "] not a hexadecimal colour"), 2u);
    }
    SlotOf<void(const std::string&)>(button, "SetTextColorInactive")("ffa0b0c0");
    // A 0x prefix is accepted as well as bare digits. The button is off, so a colour for the
    // inactive state shows at once.
    SlotOf<void(const std::string&)>(button, "SetBackgroundColorInactive")("0xff010203");
    EXPECT_EQ(button.mTextColour, juce::Colour(0xffa0b0c0));
    EXPECT_EQ(button.mBgColour, juce::Colour(0xff010203));
    // Set while off, this colour is only stored; it becomes the text colour when the button
    // switches on.
    SlotOf<void(const std::string&)>(button, "SetTextColorActive")("ff00ff00");
    button.SetToggleState(true);
    EXPECT_EQ(button.mTextColour, juce::Colour(0xff00ff00));
}

} // namespace

namespace {

// A row of buttons in their states, kept as a picture and probed: off, on,
// hovered, disabled, and icon buttons with and without a caption.
TEST_F(ButtonTest, LooksOfTheStates)
{
    NewGround();
    // Wide enough for five 100-pixel buttons, 10 pixels apart: the last one runs from 450 to 550.
    mGround->setBounds(0, 0, 560, 60);
    mGround->UpdateDrawablesBounds();
    const std::string common = "y=\"15\" w=\"100\" h=\"30\" fontsize=\"14\" text-color=\"ffe8edf2\" "
                               "bg-color=\"ff34495e\" bg-active-color=\"ff1abc9c\" text-color-active=\"ff10161c\" "
                               "hover-color=\"ff4a6a8a\" text-disable-color=\"ff7f8c99\" ";
    Make("<button x=\"10\" " + common + "text=\"Off\"/>");
    Button& on = Make("<button x=\"120\" " + common + "text=\"Off\" text-active=\"On\"/>");
    on.SetToggleState(true);
    Button& hovered = Make("<button x=\"230\" " + common + "text=\"Hover\"/>");
    hovered.mForceHover = true;
    Button& disabled = Make("<button x=\"340\" " + common + "text=\"Disabled\"/>");
    disabled.setEnabled(false);
    Button& icon = Make(std::string("<icon-button x=\"450\" y=\"15\" w=\"100\" h=\"30\" fontsize=\"14\" "
                                    "text-color=\"ffe8edf2\" bg-color=\"ff34495e\" icon-fontsize=\"16\" icon-text=\"") +
                        kGlyphPlay + "\" text=\"Play\"/>");
    // Taken at scale 1 with the ground's own bounds, so picture coordinates are ground coordinates
    // and the probes below can use the x and y of the XML.
    const juce::Image picture = mGround->createComponentSnapshot(mGround->getLocalBounds(), true, 1.0f);
    WriteSnapshot(picture, "button_states");

    // Each probe is 4 pixels right and 3 down from its button's corner, to read the background
    // rather than the caption in the middle.
    EXPECT_TRUE(Near(picture.getPixelAt(14, 18), juce::Colour(0xff34495e))) << "off";
    EXPECT_TRUE(Near(picture.getPixelAt(124, 18), juce::Colour(0xff1abc9c))) << "on";
    EXPECT_TRUE(Near(picture.getPixelAt(234, 18), juce::Colour(0xff4a6a8a))) << "hovered";
    EXPECT_EQ(on.mText, "On");
    EXPECT_EQ(on.mTextColour, juce::Colour(0xff10161c));
    // Disabling swaps the text colour member itself, so it can be checked without looking for the
    // pixels of the letters.
    EXPECT_EQ(disabled.mTextColour, juce::Colour(0xff7f8c99));
    // The glyph sits in its area left of the caption, which starts after it.
    const juce::Rectangle<int> glyph = InkBounds(picture.getClippedImage({450, 15, 30, 30}), juce::Colour(0xff34495e));
    EXPECT_GT(glyph.getWidth(), 4);
    // One pixel of slack for the soft edge of the glyph.
    EXPECT_LE(450 + glyph.getRight(), 450 + icon.GetIcon().mIconWidth + 1);
    // The text position is a fraction, so it is multiplied by the button's width of 100 to compare
    // with the icon's width in pixels.
    EXPECT_GT(icon.GetTextAreaX() * 100.0f, static_cast<float>(icon.GetIcon().mIconWidth));
}

} // namespace
