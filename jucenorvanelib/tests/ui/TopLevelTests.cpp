// Overlays and windows: centring over the parent with a full-size backdrop,
// re-centring on resize, the kept aspect ratio, Escape with and without
// modifiers, clicks on the backdrop, the close button's place and signals, the
// parent check, and a snapshot of an opened window probed by pixels.
#include "FixturePictures.h"
#include "ImageProbes.h"
#include "MessageLoop.h"
#include "SkinTestKit.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "LookAndFeel/AColour.h"
#include "LookAndFeel/Glyphs.h"
#include "LookAndFeel/GuiFramework.h"
#include "LookAndFeel/NorvaneImageManager.h"
#include "widgets/ATopLevelComponent.h"
#include "widgets/Button.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// The parent's plain fill in the fixture's tests. It is opaque, so the colour expected under a
// half-dark backdrop can be worked out: channels 74, 106, 138 halved towards black give about 37,
// 53, 69.
const juce::Colour kGround(0xff4a6a8a);

// Records the named signals given, by name.
class SignalRecorder {
  public:
    // Looks each name up as a type-erased entry and lets the entry's type pick the cast. Whatever
    // is not e_void_void is taken for void(int), and a signal of another signature makes any_cast
    // throw. The handlers capture this, so a recorder has to stay where it was built while its
    // connections live.
    SignalRecorder(Signals& source, std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            TypedEntry entry;
            EXPECT_TRUE(source.GetSignal(name, entry)) << name;
            if (entry.mType == e_void_void)
                mConnections.emplace_back(
                    boost::any_cast<Signal<void()>*>(entry.mContent)->connect([this, name = std::string(name)] {
                        // The lambda owns a copy of the name, so the strings passed in need not
                        // outlive the constructor.
                        mEvents.push_back(name);
                    }));
            else
                mConnections.emplace_back(boost::any_cast<Signal<void(int)>*>(entry.mContent)
                                              ->connect([this, name = std::string(name)](int v) {
                                                  // The argument becomes part of the event text: a
                                                  // VisibilityChanged signal fired with 0 is stored as
                                                  // "VisibilityChanged(0)".
                                                  mEvents.push_back(name + "(" + std::to_string(v) + ")");
                                              }));
        }
    }
    // One list for all the signals, in firing order, so a test can compare the order between
    // different signals and not just their counts.
    std::vector<std::string> mEvents;

  private:
    // Declared after mEvents and therefore destroyed before it: the scoped connections are cut
    // while the list their handlers write to still exists.
    std::vector<boost::signals2::scoped_connection> mConnections;
};

class TopLevelTest : public ::testing::Test {
  protected:
    void SetUp() override { NewParent(1000, 600); }

    // Swaps in a fresh parent and destroys the previous one. Tests that loop over cases call it in
    // each pass, so that nothing placed earlier is left on the parent; references that Place
    // returned before the call are not to be used after it.
    void NewParent(int width, int height)
    {
        mParent = std::make_unique<SmartComponent>("parent");
        mParent->setBounds(0, 0, width, height);
        mParent->mBgColour = kGround;
        mParent->UpdateDrawablesBounds();
    }

    // The element built as the builder builds it, inside the parent.
    template <typename T> T& Place(const std::string& xml)
    {
        // The document is held in a member because the element's nodes are read by several calls
        // below and must not vanish between them.
        mXml = std::make_unique<XmlFromString>(xml);
        const std::string element(mXml->Root()->name(), mXml->Root()->name_size());
        // Only "window" selects AWindow; any other element name is built as a plain overlay. The
        // cast gives both branches of the conditional one common type. The prefix "P" is what the
        // tests later find in "P_TransparentPanel" and "P_Close".
        SmartComponent* made = element == "window"
                                   ? static_cast<SmartComponent*>(AWindow::Create(mXml->Root(), "P", mContext))
                                   : ATopLevelComponent::Create(mXml->Root(), "P");
        // The parent has to be set before UpdateAfterChildrenLoading runs, since that call throws
        // when the element's parent is not a SmartComponent (see CreationErrors).
        mParent->addAndMakeVisible(made);
        SmartComponent::GetSmartComponentAttribute(mXml->Root(), made, mContext);
        mParent->AddChildComponent(made);
        made->UpdateAfterChildrenLoading();
        // A reference cast throws std::bad_cast on a mismatch, so asking for AWindow with a
        // toplevel element ends the test here instead of returning a wrong object.
        return dynamic_cast<T&>(*made);
    }

    // Members are destroyed from the last to the first: the parent goes before the XML and the
    // context its elements were built from.
    UIBuilderContext mContext;
    std::unique_ptr<XmlFromString> mXml;
    std::unique_ptr<SmartComponent> mParent;
};

// Centring traced: a 200x100 overlay in a 1000x600 parent lands at ((1000-200)/2, (600-100)/2) =
// (400, 250).
TEST_F(TopLevelTest, OpensCentredOverAFullSizeBackdropAndFollowsResizes)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
    auto& overlay = Place<ATopLevelComponent>("<toplevel x=\"0\" y=\"0\" w=\"200\" h=\"100\" hide=\"1\"/>");
    SmartComponent& panel = overlay.GetTransparentPanel();
    EXPECT_EQ(panel.getName(), "P_TransparentPanel");
    // The backdrop is a sibling of the overlay and not its child; that is how it can cover the
    // whole parent while the overlay keeps its own size.
    EXPECT_EQ(panel.getParentComponent(), mParent.get());
    EXPECT_FALSE(panel.isVisible());
    TestWindow window("overlay", *mParent);
    RunDispatchLoopFor(30);

    overlay.Open({});
    EXPECT_EQ(overlay.getBounds(), juce::Rectangle<int>(400, 250, 200, 100));
    EXPECT_EQ(panel.getBounds(), juce::Rectangle<int>(0, 0, 1000, 600));
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(overlay.isAlwaysOnTop());
    // In JUCE a higher child index lies further in front, so this checks that the overlay is
    // painted over its backdrop and is hit first by the mouse.
    EXPECT_GT(mParent->getIndexOfChildComponent(&overlay), mParent->getIndexOfChildComponent(&panel));

    // Both sizes change before anything is checked: (800-220)/2 = 290 and (500-100)/2 = 200. The
    // backdrop has to take the parent's new size as well.
    mParent->setSize(800, 500);
    overlay.setSize(220, 100);
    EXPECT_EQ(overlay.getBounds(), juce::Rectangle<int>(290, 200, 220, 100));
    EXPECT_EQ(panel.getBounds(), juce::Rectangle<int>(0, 0, 800, 500));

    overlay.Close({});
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(overlay.isVisible());
}

// The ratio is height over width, here 200/400 = 0.5, and the width leads: setSize(600, 200) gives
// a height of 600*0.5 = 300 and the 200 passed in is dropped. In a parent only 250 high the height
// stops at 250 while the width stays 600, so fitting the parent's height wins over the ratio.
TEST_F(TopLevelTest, KeepsItsAspectRatio)
{
    struct Case {
        int mParentHeight;
        int mExpectedHeight;
    };
    for (const Case c : {Case{600, 300}, Case{250, 250}}) {
        NewParent(1000, c.mParentHeight);
        auto& overlay =
            Place<ATopLevelComponent>("<toplevel x=\"0\" y=\"0\" w=\"400\" h=\"200\" resize-on-new-res-only=\"1\"/>");
        EXPECT_FLOAT_EQ(overlay.GetAspectRatio(), 0.5f);
        overlay.setSize(600, 200);
        EXPECT_EQ(overlay.getHeight(), c.mExpectedHeight) << "parent height " << c.mParentHeight;
        EXPECT_EQ(overlay.getWidth(), 600);
    }
}

// The return value matters as much as the visibility: in JUCE, false from keyPressed means the key
// was not used and may go on to other components, so a modified Escape must not be swallowed.
TEST_F(TopLevelTest, EscapeClosesOnlyWithoutModifiers)
{
    auto& overlay = Place<ATopLevelComponent>("<toplevel x=\"0\" y=\"0\" w=\"200\" h=\"100\" close-on-escape=\"1\"/>");
    overlay.Open({});
    for (const int modifier :
         {juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier}) {
        EXPECT_FALSE(overlay.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey, modifier, 0)));
        EXPECT_TRUE(overlay.isVisible());
    }
    EXPECT_FALSE(overlay.keyPressed(juce::KeyPress('a')));
    EXPECT_TRUE(overlay.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(overlay.isVisible());

    // Without the close-on-escape attribute even a plain Escape is refused and the overlay stays.
    NewParent(1000, 600);
    auto& staying = Place<ATopLevelComponent>("<toplevel x=\"0\" y=\"0\" w=\"200\" h=\"100\"/>");
    staying.Open({});
    EXPECT_FALSE(staying.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_TRUE(staying.isVisible());
}

// A button under the backdrop counts the clicks that reach it.
class ClickCounter : public ISmartComponentListener {
  public:
    ClickCounter() : ISmartComponentListener("counter") {}
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override { ++mClicks; }
    int mClicks = 0;
};

// The button covers x 10 to 90 and y 10 to 40, and the overlay is centred at (200, 150), so a
// click at (40, 20) lies over the button but outside the overlay: only the backdrop can take it.
// It must do so whether or not the click also closes the overlay.
TEST_F(TopLevelTest, BackdropCatchesClicks)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
    for (const bool closeOnClick : {false, true}) {
        SCOPED_TRACE(closeOnClick ? "close-on-click" : "stays open");
        NewParent(600, 400);
        auto* under = new Button("under", true);
        under->setBounds(10, 10, 80, 30);
        under->mBgColour = juce::Colours::white;
        mParent->addAndMakeVisible(under);
        mParent->AddChildComponent(under);
        ClickCounter counter;
        under->AddListener(&counter);
        auto& overlay = Place<ATopLevelComponent>(std::string("<toplevel x=\"0\" y=\"0\" w=\"200\" h=\"100\" ") +
                                                  (closeOnClick ? "close-on-click=\"1\"" : "") + "/>");
        TestWindow window("backdrop", *mParent);
        RunDispatchLoopFor(30);
        overlay.Open({});
        LogCapture log;
        PeerMouse mouse(window);
        mouse.Click(*mParent, {40, 20});
        EXPECT_EQ(counter.mClicks, 0) << "the widget under the backdrop";
        EXPECT_FALSE(under->GetToggleState());
        EXPECT_TRUE(log.Contains("Click on transparent panel P_TransparentPanel"));
        EXPECT_EQ(overlay.isVisible(), !closeOnClick);
        EXPECT_EQ(overlay.GetTransparentPanel().isVisible(), !closeOnClick);
        // The counter is a local that ends with this pass, while the button lives on in the parent
        // until the next NewParent; it must not keep a pointer to a dead listener.
        under->RemoveListener(&counter);
    }
}

// The button keeps the same distance from the top and the right edge. With a title of 60 it is 50
// wide and high, with a margin of (60-50)/2 = 5, hence x = 300-55. With the default title the
// margin is -7, so the 40x40 button reaches 7 pixels beyond the window's corner.
TEST_F(TopLevelTest, CloseButtonPlaceAndSignals)
{
    struct Case {
        const char* mTitleHeight;
        juce::Rectangle<int> mBounds;
    };
    for (const Case& c : {Case{"title-height=\"60\"", {300 - 55, 5, 50, 50}}, Case{"", {300 - 33, -7, 40, 40}}}) {
        SCOPED_TRACE(c.mTitleHeight);
        NewParent(1000, 600);
        auto& window = Place<AWindow>(std::string("<window x=\"0\" y=\"0\" w=\"300\" h=\"200\" window-title=\"T\" ") +
                                      c.mTitleHeight + "/>");
        Button* close = window.GetCloseButton();
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->getName(), "P_Close");
        EXPECT_EQ(close->getBounds(), c.mBounds);
        EXPECT_EQ(close->mText, kGlyphClose);
        EXPECT_TRUE(close->mNoAlphaHitTest);
        EXPECT_EQ(window.GetChildComponent("P_Close", false, 0), close) << "owned by the child list";

        // Opened before the recorder exists, so the signals of opening stay out of the list
        // compared below.
        window.Open({});
        SignalRecorder signals(window, {"IsNotVisible", "VisibilityChanged", "SwitchToNotVisible"});
        // The window is called directly as the button's listener, with no real mouse event, which
        // lets this test run without a display.
        window.onSmartComponentClicked(close, MakeMouseEvent(*close, {5, 5}));
        EXPECT_EQ(signals.mEvents,
                  (std::vector<std::string>{"IsNotVisible", "VisibilityChanged(0)", "SwitchToNotVisible"}));
        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(window.GetTransparentPanel().isVisible());
    }
    NewParent(1000, 600);
    auto& hidden = Place<AWindow>("<window x=\"0\" y=\"0\" w=\"300\" h=\"200\" window-title=\"T\" "
                                  "show-close-button=\"0\"/>");
    // The attribute hides the button but does not stop it from being made, so GetCloseButton still
    // returns an object.
    EXPECT_FALSE(hidden.GetCloseButton()->isVisible());
}

// The parent check gives one message for two cases: a parent that is a plain JUCE component, and
// no parent at all.
TEST_F(TopLevelTest, CreationErrors)
{
    juce::Component plain;
    plain.setBounds(0, 0, 400, 300);
    ATopLevelComponent overlay("T", false, false, false, false);
    plain.addAndMakeVisible(overlay);
    EXPECT_EQ(ThrownMessage([&] { overlay.UpdateAfterChildrenLoading(); }),
              "The parent component of toplevel T should be a smartcomponent");
    ATopLevelComponent orphan("O", false, false, false, false);
    EXPECT_EQ(ThrownMessage([&] { orphan.UpdateAfterChildrenLoading(); }),
              "The parent component of toplevel O should be a smartcomponent");

    XmlFromString untitled("<window/>");
    // The delete is reached only when Create does not throw; it then frees the object while the
    // expectation reports the failure.
    EXPECT_EQ(ThrownMessage([&] { delete AWindow::Create(untitled.Root(), "W", mContext); }),
              "Attribute (window-title) required not defined");
    XmlFromString badFlag("<toplevel close-on-click=\"true\"/>");
    EXPECT_EQ(ThrownMessage([&] { delete ATopLevelComponent::Create(badFlag.Root(), "T"); }),
              "Invalid argument for attribute close-on-click in node toplevel: required 0 or 1 instead of : true");
}

// The 260x160 window is centred in 480x300 at (110, 70). The label ends at y = 34, above the
// window, so the probe at (20, 20) sees the label through nothing but the backdrop.
TEST_F(TopLevelTest, SnapshotOfAnOpenedWindow)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
    NewParent(480, 300);
    auto* label = new SmartComponent("label");
    label->setBounds(10, 10, 200, 24);
    label->mBgColour = juce::Colour(0xff8aa0b8);
    label->UpdateDrawablesBounds();
    mParent->addAndMakeVisible(label);
    mParent->AddChildComponent(label);
    auto& window = Place<AWindow>("<window x=\"0\" y=\"0\" w=\"260\" h=\"160\" window-title=\"Preset details\" "
                                  "title-height=\"40\" darkening-parent=\"1\" fontsize=\"15\" hide=\"1\"/>");
    TestWindow host("window snapshot", *mParent, {60, 60});
    RunDispatchLoopFor(30);
    window.Open({});
    RunDispatchLoopFor(30);
    // Scale 1.0 keeps image pixels equal to the parent's coordinates, so component bounds can be
    // used directly as probe positions.
    const juce::Image snapshot = mParent->createComponentSnapshot(mParent->getLocalBounds(), true, 1.0f);
    WriteSnapshot(snapshot, "toplevel_window");

    const AColour& colours = AColour::GetInstance();
    const juce::Rectangle<int> area = window.getBounds();
    EXPECT_EQ(area, juce::Rectangle<int>(110, 70, 260, 160));
    // The backdrop darkens the parent and what lies on it by half.
    EXPECT_TRUE(Near(snapshot.getPixelAt(5, 290), kGround.interpolatedWith(juce::Colours::black, 0.5f), 4));
    EXPECT_TRUE(
        Near(snapshot.getPixelAt(20, 20), juce::Colour(0xff8aa0b8).interpolatedWith(juce::Colours::black, 0.5f), 4));
    // Title bar, separator under it, window background.
    EXPECT_TRUE(Near(snapshot.getPixelAt(area.getX() + 8, area.getY() + 20), colours.GetColour("window-title-bg")));
    // With a title height of 40, row 40 is the first one below the bar. In the middle of the
    // window it shows the separator, and 8 pixels from the left edge the same row already shows
    // the window background.
    EXPECT_TRUE(Near(snapshot.getPixelAt(area.getCentreX(), area.getY() + 40),
                     colours.GetColour("window-title-text-inactive")));
    EXPECT_TRUE(Near(snapshot.getPixelAt(area.getX() + 8, area.getY() + 40), colours.GetColour("window-bg")))
        << "the separator is inset";
    EXPECT_TRUE(Near(snapshot.getPixelAt(area.getCentreX(), area.getY() + 100), colours.GetColour("window-bg")));
    // The title's ink in the bar, the close glyph's in its button.
    const juce::Rectangle<int> title(area.getX() + 60, area.getY(), 140, 40);
    // Ink is counted, not compared with a stored picture, so the check does not hang on exact
    // glyph shapes. The area spans x+60 to x+200 and so stays clear of the close button, which
    // starts at x+220.
    EXPECT_GT(CountDiffering(snapshot, title, colours.GetColour("window-title-bg"), 40), 20);
    // The button's bounds are relative to the window; adding the window's position turns them into
    // the snapshot's coordinates.
    const juce::Rectangle<int> close = window.GetCloseButton()->getBounds() + area.getPosition();
    EXPECT_EQ(close, juce::Rectangle<int>(area.getRight() - 40, area.getY(), 40, 40));
    EXPECT_GT(CountDiffering(snapshot, close, colours.GetColour("window-title-bg"), 40), 10);
}

// The gallery's button opens its window through the skin's connections; the
// window's close button turns the button off again.
TEST(GalleryWindow, OpensFromItsButtonAndClosesBack)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
    StartGuiFramework();
    {
        // The inner block makes the builder, the host and the window end before StopGuiFramework.
        // The folder comes first in it and is thus destroyed last, after the builder that loaded
        // the skin from it.
        SkinFolder folder;
        const GallerySkin gallery = WriteGallerySkin(folder);
        SkinTestBuilder builder;
        AddGalleryParameters(builder);
        ASSERT_TRUE(builder.BuildUI(gallery.mMain, "", true)) << builder.GetErrorText();
        juce::Component host;
        builder.mView.AttachToHostComponent(&host);
        // The window opens in the middle of the tall gallery: the gallery sits
        // high enough for both the window and the button to be on the screen.
        const int top = std::min(40, 960 - builder.mView.getHeight() / 2);
        // The top edge is 40 for views up to 1840 high, and above that it moves up: a height of
        // 2000 gives 960-1000 = -40.
        TestWindow window("gallery window", host, {40, top});
        RunDispatchLoopFor(50);
        auto* button = dynamic_cast<Button*>(builder.FindComponent("GalleryButton"));
        auto* dialog = dynamic_cast<AWindow*>(builder.FindComponent("GalleryWindow"));
        ASSERT_NE(button, nullptr);
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->isVisible());

        PeerMouse mouse(window);
        mouse.Click(*button, {20, 10});
        RunDispatchLoopFor(30);
        EXPECT_TRUE(button->GetToggleState());
        EXPECT_TRUE(dialog->isVisible());
        const juce::Rectangle<int> area = dialog->getBounds();
        EXPECT_EQ(area.getCentre(), builder.mView.getLocalBounds().getCentre());
        const juce::Image snapshot = builder.mView.CreateSnapshot();
        WriteSnapshot(snapshot, "gallery_window_open");
        const juce::Point<int> onButton = button->getBounds().getCentre().translated(-30, 0);
        EXPECT_TRUE(Near(snapshot.getPixelAt(onButton.x, onButton.y),
                         juce::Colour(0xff1abc9c).interpolatedWith(juce::Colours::black, 0.5f), 4))
            << "the button under the backdrop: " << snapshot.getPixelAt(onButton.x, onButton.y).toDisplayString(true);
        EXPECT_TRUE(
            Near(snapshot.getPixelAt(5, 5), juce::Colour(0xff161b21).interpolatedWith(juce::Colours::black, 0.5f), 4))
            << "the darkened backdrop";
        EXPECT_TRUE(Near(snapshot.getPixelAt(area.getX() + 8, area.getY() + 15),
                         AColour::GetInstance().GetColour("window-title-bg")));

        // A click on the backdrop does not reach the button under it.
        mouse.Click(*button, {20, 10});
        // The button was on before this click. Had the click come through, it would have toggled
        // the button off, so a state that is still on proves the backdrop took it.
        EXPECT_TRUE(button->GetToggleState());
        mouse.Click(*dialog->GetCloseButton(), {20, 20});
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_FALSE(button->GetToggleState()) << "the window's closing switches its button off";
        // The OpenGL context is detached while the view and its window still exist, before the
        // block destroys them.
        builder.mView.DetachOpenGLContext();
    }
    StopGuiFramework();
}

} // namespace
