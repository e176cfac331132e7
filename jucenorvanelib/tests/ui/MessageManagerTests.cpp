// The message manager: attaching to its host and the attach error, the
// notification line scaled with the host's width, the message window's size
// and backdrop (snapshotted on the display), its slots, and the parameter-bound
// form that asks the engine about the parameter under the mouse.
#include "BoundViewFixtures.h"
#include "ImageProbes.h"
#include "MessageLoop.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "DeclarativeUI/ValueText.h"
#include "LookAndFeel/GuiFramework.h"
#include "widgets/MessageManager.h"

#include "math/mapping/PotardMappingUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Tip_Id takes the question, the number of the parameter asked about, and Tip_Text brings back the
// answer. Cutoff and Resonance are the parameters the widgets are bound to.
constexpr int32_t kCutoff = 1;
constexpr int32_t kTipId = 2;
constexpr int32_t kTipText = 3;
constexpr int32_t kResonance = 4;
// The engine's own number of the cutoff, unlike the interface's id.
constexpr int32_t kCutoffEngineId = 17;
// The bounds are meant for the 400 pixel wide host of the fixture, which is the width at which the
// line is expected unscaled.
constexpr const char* kPlain = R"(<messagemanager x="20" y="150" w="300" h="24" fontsize="14" text-color="ffe8edf2"
                                   bg-color="ff0f1318"/>)";
// The two bound parameters make Create return the form that talks to the engine, which Make checks
// with its cast.
constexpr const char* kBound = R"(<messagemanager x="20" y="150" w="300" h="24" fontsize="14">
                                    <multiple_params param="Tip_Id"/><multiple_params param="Tip_Text"/>
                                  </messagemanager>)";

// A widget bound to one parameter, as the parameter tooltip manager hands it over.
class BoundWidget : public TestOwner, public RecordingView {
  public:
    // TestOwner comes first among the bases, so it is already constructed when this is passed on
    // to RecordingView.
    BoundWidget(IParameterControllerGenerator* generator, int32_t id)
        : TestOwner("Knob"), RecordingView(generator, std::vector<uint32_t>{static_cast<uint32_t>(id)}, this)
    {
    }
};

// The manager under test sits in a host of 400 by 240 over a builder that holds the fake
// parameters. Most tests work without a window. Only the one that shows the message window on the
// display needs X.
class MessageManagerTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        StartGuiFramework();
        mBuilder.AddContinuous(kCutoff, "Cutoff", 0.5f);
        // Only the cutoff gets a number in the engine. The resonance is left without one, and the
        // bound form must not ask about it.
        mBuilder.Find(kCutoff)->mProcessorParamId = kCutoffEngineId;
        mBuilder.AddContinuous(kResonance, "Resonance", 0.5f);
        mBuilder.AddContinuous(kTipId, "Tip_Id", 0.0f);
        // 32 bytes, the same size as the buffer EngineAnswers fills.
        mBuilder.AddData(kTipText, "Tip_Text", 32);
        mHost = std::make_unique<SmartComponent>("Host");
        mHost->setBounds(0, 0, 400, 240);
        mHost->mBgColour = juce::Colour(0xff3d566e);
        mHost->UpdateDrawablesBounds();
    }
    void TearDown() override
    {
        // The manager goes first, while the host it is a child of still exists, and both go before
        // the framework stops.
        mManager.reset();
        mHost.reset();
        StopGuiFramework();
    }

    // The template argument does not choose the class: Create does that from the XML. It only
    // names the type expected back, and the cast to a reference throws if another one was made.
    template <typename Manager = MessageManager> Manager& Make(const std::string& xml, bool attach = true)
    {
        mXml = std::make_unique<XmlFromString>(xml);
        mManager.reset(MessageManager::Create(mXml->Root(), "Message Manager", mBuilder.GetContext()));
        if (attach) {
            // The manager has to have its parent before UpdateAfterChildrenLoading, which looks at
            // that parent and throws if it is not a SmartComponent.
            mHost->addAndMakeVisible(mManager.get());
            mManager->UpdateAfterChildrenLoading();
        }
        return dynamic_cast<Manager&>(*mManager);
    }
    void EngineAnswers(const std::string& text)
    {
        // The buffer starts as zeros and takes at most 31 characters, so the text stays
        // zero-terminated even when a longer one is cut.
        std::vector<uint8_t> bytes(32, 0);
        std::memcpy(bytes.data(), text.data(), std::min<size_t>(text.size(), 31));
        mBuilder.SetData(2, kTipText, bytes.data(), bytes.size());
    }
    std::string Shown() { return mManager->GetNotificationArea().GetText(); }
    bool LineVisible() { return mManager->GetNotificationArea().isVisible(); }

    TestUIBuilder mBuilder;
    std::unique_ptr<XmlFromString> mXml;
    std::unique_ptr<SmartComponent> mHost;
    std::unique_ptr<MessageManager> mManager;
};

TEST_F(MessageManagerTest, AttachingNeedsASmartParent)
{
    MessageManager& loose = Make(kPlain, false);
    // Without a host there is nowhere to show a text. Both calls must return quietly, and the text
    // must not turn up later.
    loose.ShowNotification("dropped");
    loose.ShowMessageWindow("dropped");
    EXPECT_EQ(loose.GetNotificationArea().GetText(), "") << "texts before attaching are dropped";
    EXPECT_EQ(ThrownMessage([&] { loose.UpdateAfterChildrenLoading(); }),
              "The parent component of toplevel Message Manager should be a smartcomponent");
    juce::Component plain;
    // A parent that is no SmartComponent gives the same error as having no parent at all.
    plain.addAndMakeVisible(loose);
    EXPECT_EQ(ThrownMessage([&] { loose.UpdateAfterChildrenLoading(); }),
              "The parent component of toplevel Message Manager should be a smartcomponent");
    // The manager belongs to the fixture and outlives this local parent, so it is taken out again
    // here.
    plain.removeChildComponent(&loose);
}

TEST_F(MessageManagerTest, TheLineFollowsTheHostWidth)
{
    MessageManager& manager = Make(kPlain);
    EXPECT_EQ(manager.GetAttachedParent(), mHost.get());
    EXPECT_FALSE(LineVisible()) << "hidden until a notification";
    // Starts out as the opposite of the expected value, so the check passes only if the call
    // really writes it.
    bool self = true, children = false;
    manager.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self) << "clicks go through";
    // The slot is looked up by name, and the assertion stops the test before an empty one is
    // called.
    ASSERT_TRUE(SlotOf<void(const std::string&)>(manager, "show-msg-notif"));
    SlotOf<void(const std::string&)>(manager, "show-msg-notif")("Cutoff: 1.2 kHz");
    EXPECT_TRUE(LineVisible());
    EXPECT_EQ(Shown(), "Cutoff: 1.2 kHz");
    EXPECT_EQ(manager.GetNotificationArea().getBounds(), juce::Rectangle<int>(20, 150, 300, 24));
    EXPECT_EQ(manager.GetNotificationArea().mBgColour, juce::Colour(0xff0f1318)) << "the manager's look";

    // The host is twice as wide, so the bounds 20, 150, 300, 24 become 40, 300, 600, 48. They are
    // checked after the next notification, and the font has to grow by the same factor.
    mHost->setSize(800, 480);
    manager.ShowNotification("Resonance: 40 %");
    EXPECT_EQ(manager.GetNotificationArea().getBounds(), juce::Rectangle<int>(40, 300, 600, 48));
    EXPECT_FLOAT_EQ(manager.GetNotificationArea().GetFont().getHeight(), 2.0f * manager.mFont.getHeight());
}

TEST_F(MessageManagerTest, TheMessageWindowIsSizedToItsTextOverADarkenedHost)
{
    // The click below goes through the peer of a real window, which does not exist without a
    // display.
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
    MessageManager& manager = Make(kPlain);
    TestWindow window("message manager", *mHost, {60, 60});
    RunDispatchLoopFor(30);
    const std::string text = "Preset saved in the user library";
    SlotOf<void(const std::string&)>(manager, "show-msg-window")(text);
    ATopLevelComponent& shown = manager.GetMessageWindow();
    // Measured with the font of the notification line and rounded up, so that the expected width
    // of text plus 40 matches to the pixel.
    const int textWidth =
        static_cast<int>(std::ceil(manager.GetNotificationArea().GetFont().getStringWidthFloat(juce::String(text))));
    EXPECT_EQ(shown.getWidth(), textWidth + 40);
    EXPECT_EQ(shown.getHeight(), static_cast<int>(manager.mFont.getHeight()) + 46);
    EXPECT_EQ(shown.getBounds().getCentre(), mHost->getLocalBounds().getCentre());
    EXPECT_TRUE(shown.isVisible());
    EXPECT_TRUE(shown.GetTransparentPanel().isVisible());
    RunDispatchLoopFor(50);
    // Taken from the host, so it contains the backdrop and the message window together.
    const juce::Image snapshot = mHost->createComponentSnapshot(mHost->getLocalBounds());
    WriteSnapshot(snapshot, "message_manager_window");
    // The point is outside the centred window, so it shows the host through the backdrop. Half way
    // to black, 3d566e comes to about red 30, green 43 and blue 55.
    EXPECT_TRUE(
        Near(snapshot.getPixelAt(5, 5), juce::Colour(0xff3d566e).interpolatedWith(juce::Colours::black, 0.5f), 6))
        << "the backdrop darkens the host";
    EXPECT_TRUE(Near(snapshot.getPixelAt(shown.getX() + 4, shown.getY() + 4), shown.mBgColour, 6)) << "the window";
    // Reducing the bounds by 10 leaves the window's edges out, so the differing pixels are those
    // of the text.
    EXPECT_GT(CountDiffering(snapshot, shown.getBounds().reduced(10), shown.mBgColour, 40), 20) << "its text";

    // A click on the backdrop closes it.
    PeerMouse mouse(window);
    // The same corner as the backdrop probe above, so the click misses the message window itself.
    mouse.Click(*mHost, {5, 5});
    EXPECT_FALSE(shown.isVisible());
    EXPECT_FALSE(shown.GetTransparentPanel().isVisible());

    // 200 wide letters need far more than the 400 pixels of the host, so the width is capped there
    // instead of being text plus 40.
    manager.ShowMessageWindow(std::string(200, 'W'));
    EXPECT_EQ(shown.getWidth(), mHost->getWidth()) << "a long message takes the host's width";
}

TEST_F(MessageManagerTest, TheBoundFormShowsTheEngineText)
{
    auto& manager = Make<MessageManagerControlled>(kBound);
    BoundWidget cutoff(&mBuilder, kCutoff);
    BoundWidget sameCutoff(&mBuilder, kCutoff);

    manager.ShowNotification("idle");
    EXPECT_EQ(Shown(), "idle");
    // Watching only starts the wait: a placeholder takes the place of the engine text, the line is
    // emptied and a 20 ms timer is started. The question goes out when that timer fires.
    manager.WatchView(&cutoff);
    EXPECT_EQ(manager.GetWatchedParamId(), kCutoff);
    EXPECT_EQ(manager.GetEngineText(), "waitingforengine");
    EXPECT_EQ(manager.getTimerInterval(), 20);
    EXPECT_EQ(Shown(), "") << "the earlier text does not stand beside the watched widget";
    manager.ShowNotification("ignored while waiting");
    EXPECT_EQ(Shown(), "");
    // The timer is fired by hand, so the test needs no message loop and does not depend on real
    // time.
    ASSERT_TRUE(FireTimer(manager));
    EXPECT_FLOAT_EQ(mBuilder.Find(kTipId)->mValue, static_cast<float>(kCutoffEngineId))
        << "the engine is asked by its own number of the parameter";

    // The answer holds only the value, and the manager puts the parameter's name in front of it.
    EngineAnswers("1.2 kHz");
    EXPECT_EQ(Shown(), "Cutoff: 1.2 kHz");
    EXPECT_TRUE(LineVisible());
    manager.ShowNotification("still ignored");
    EXPECT_EQ(Shown(), "Cutoff: 1.2 kHz");

    // A second widget of the same parameter does not restart the wait.
    manager.WatchView(&sameCutoff);
    // Had the wait started again, the placeholder would be back here.
    EXPECT_EQ(manager.GetEngineText(), "1.2 kHz");

    // Texts ending with an at sign are completed by the next notification.
    EngineAnswers("Env@");
    EXPECT_EQ(Shown(), "Cutoff: 1.2 kHz") << "not shown yet";
    // The at sign is dropped and the text is joined on with a comma: "Env@" and "attack 5 ms" give
    // "Env, attack 5 ms".
    manager.ShowNotification("attack 5 ms");
    EXPECT_EQ(Shown(), "Env, attack 5 ms");
    EngineAnswers("Env@");
    manager.ShowNotification("");
    // With an empty completion there is no comma. Two spaces follow the text instead.
    EXPECT_EQ(Shown(), "Env  ");

    // Null ends the watch: the id goes back to -1, the line is emptied and the timer stops, after
    // which plain notifications get through again.
    manager.WatchView(nullptr);
    EXPECT_EQ(manager.GetWatchedParamId(), -1);
    EXPECT_EQ(Shown(), "");
    EXPECT_FALSE(manager.isTimerRunning());
    EngineAnswers("late");
    EXPECT_EQ(Shown(), "") << "answers while nothing is watched are ignored";
    manager.ShowNotification("free again");
    EXPECT_EQ(Shown(), "free again");

    // A parameter that goes to no engine is not asked about: its widget's own
    // tooltip shows, and the line stays free for other notifications.
    BoundWidget resonance(&mBuilder, kResonance);
    // Cleared from the 17 written earlier, so that a question about the resonance would be seen in
    // the check below.
    mBuilder.Find(kTipId)->mValue = 0.0f;
    manager.WatchView(&resonance);
    EXPECT_FALSE(manager.isTimerRunning());
    EXPECT_EQ(Shown(), resonance.GetTooltipText());
    EXPECT_FLOAT_EQ(mBuilder.Find(kTipId)->mValue, 0.0f);
    manager.ShowNotification("not blocked");
    EXPECT_EQ(Shown(), "not blocked");
}

// A widget that writes its value on the screen (here through the skin's value
// text format) is named by that text at once, without asking the engine, and
// again at every call as a drag moves it; a late engine answer for a widget
// left since does not stand beside it.
TEST_F(MessageManagerTest, AWidgetThatShowsItsValueIsNamedByItsOwnText)
{
    // Both widgets are bound to the cutoff, and only the second has a value text format. Moving
    // between them changes how the parameter is named, although the parameter stays the same.
    auto& manager = Make<MessageManagerControlled>(kBound);
    BoundWidget asked(&mBuilder, kCutoff);
    BoundWidget shown(&mBuilder, kCutoff);
    shown.SetDisplayName("Filter Cutoff");
    ValueTextFormat format;
    format.mUnit = "Hz";
    // A linear range from 20 to 20000: the starting value 0.5 gives 20 + 0.5 * 19980 = 10010, and
    // 1.0 gives 20000.
    format.mMapping =
        Norvane::MappingTools::Mapping(20.0f, 20000.0f, 0, -1, Norvane::MappingTools::GetPotardMapping("linear"));
    shown.SetValueTextFormat(format);

    manager.WatchView(&asked);
    // The question for the first widget is still pending here. Moving on to the second has to
    // cancel it before it is sent.
    ASSERT_TRUE(manager.isTimerRunning());
    mBuilder.Find(kTipId)->mValue = 0.0f;
    manager.WatchView(&shown);
    EXPECT_FALSE(manager.isTimerRunning());
    EXPECT_EQ(Shown(), "Filter Cutoff: 10010 Hz");
    EngineAnswers("1.2 kHz");
    EXPECT_EQ(Shown(), "Filter Cutoff: 10010 Hz") << "the answer for the widget left since";
    // The timer was stopped by the move to the second widget, so there is none left to fire.
    EXPECT_FALSE(FireTimer(manager));
    EXPECT_FLOAT_EQ(mBuilder.Find(kTipId)->mValue, 0.0f) << "the engine is not asked";

    mBuilder.SetValue(0, kCutoff, 1.0f);
    // Watching the same widget again renews its text, whereas a repeated watch on a parameter the
    // engine answers for keeps the answer it has.
    manager.WatchView(&shown);
    EXPECT_EQ(Shown(), "Filter Cutoff: 20000 Hz");
    manager.WatchView(nullptr);
    EXPECT_EQ(Shown(), "");
}

} // namespace
