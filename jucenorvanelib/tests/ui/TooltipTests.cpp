// Tooltips: the bubble's layout and its timed hide; the text tooltip manager
// (shown at once, refreshed every 50 ms, hidden on leaving and on a click, a
// destroyed widget leaving the map, a second record logged); the parameter
// tooltip manager through the message manager; what the builder's shared
// elements make, and the creators that record their widgets.
#include "BoundViewFixtures.h"
#include "ImageProbes.h"
#include "MessageLoop.h"
#include "SkinTestKit.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "LookAndFeel/GuiFramework.h"
#include "widgets/MessageManager.h"
#include "widgets/Tooltip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// A widget whose click hides the tooltip display, as a combo box.
class ListWidget : public SmartComponent, public IHidesTooltipDisplayOnClick {
  public:
    using SmartComponent::SmartComponent;
};

class TooltipTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
        StartGuiFramework();
        mHost = std::make_unique<SmartComponent>("Host");
        mHost->setBounds(0, 0, 300, 160);
        mHost->mBgColour = juce::Colour(0xff161b21);
        mHost->UpdateDrawablesBounds();
        for (const char* name : {"Cutoff", "Resonance"}) {
            auto* widget = new SmartComponent(name);
            widget->setBounds(mHost->GetChildComponentCount() == 0 ? 20 : 160, 100, 120, 30);
            widget->mTooltip = std::string(name) + " of the filter";
            mHost->addAndMakeVisible(widget);
            mHost->AddChildComponent(widget);
        }
        mWindow = std::make_unique<TestWindow>("tooltips", *mHost, juce::Point<int>(80, 80));
        RunDispatchLoopFor(20);
    }
    void TearDown() override
    {
        mWindow.reset();
        mHost.reset();
        StopGuiFramework();
    }

    SmartComponent& Widget(const char* name) { return *mHost->GetChildComponent(name, false, 0); }
    void Enter(SmartComponent& widget) { widget.mouseEnter(MakeMouseEvent(widget, {5, 5})); }
    void Exit(SmartComponent& widget) { widget.mouseExit(MakeMouseEvent(widget, {-5, -5})); }

    std::unique_ptr<SmartComponent> mHost;
    std::unique_ptr<TestWindow> mWindow;
};

TEST_F(TooltipTest, TheBubbleLaysItsTextOut)
{
    Tooltip bubble;
    EXPECT_FALSE(bubble.isVisible());
    EXPECT_FALSE(bubble.isTimerRunning());
    bubble.ShowAt(&Widget("Cutoff"), "Cutoff of the filter");
    RunDispatchLoopFor(30);
    EXPECT_TRUE(bubble.isVisible());
    EXPECT_TRUE(bubble.isOnDesktop());
    int width = 0, height = 0;
    bubble.getContentSize(width, height);
    EXPECT_EQ(width, static_cast<int>(bubble.GetLayout().getWidth()) + 16);
    EXPECT_EQ(height, static_cast<int>(bubble.GetLayout().getHeight()) + 16);
    EXPECT_EQ(bubble.GetLayout().getNumLines(), 1);

    const juce::Image snapshot = bubble.createComponentSnapshot(bubble.getLocalBounds());
    // Over the interface's background, as it shows on screen.
    juce::Image shown = BlankImage(snapshot.getWidth(), snapshot.getHeight(), juce::Colour(0xff161b21));
    {
        juce::Graphics g(shown);
        g.drawImageAt(snapshot, 0, 0);
    }
    WriteSnapshot(shown, "tooltip_bubble");
    EXPECT_GT(CountDiffering(snapshot, snapshot.getBounds(), juce::Colours::transparentBlack, 8), 100)
        << "the bubble paints";
    EXPECT_TRUE(bubble.getScreenBounds().getCentreX() - Widget("Cutoff").getScreenBounds().getCentreX() < 4)
        << "it points at its widget";

    bubble.ShowAt(&Widget("Cutoff"),
                  "A long explanation that cannot fit on one line of the bubble and must wrap by word");
    bubble.getContentSize(width, height);
    EXPECT_LE(width, 256 + 16);
    EXPECT_GT(bubble.GetLayout().getNumLines(), 1);

    bubble.HideAfter(0);
    EXPECT_EQ(bubble.GetPendingHideTime(), 0u);
    EXPECT_EQ(bubble.getTimerInterval(), 77);
    RunDispatchLoopFor(100);
    EXPECT_TRUE(bubble.isVisible()) << "no pending time: the check does nothing";
}

TEST_F(TooltipTest, TextTooltipsShowAtOnceAndHideOnLeaving)
{
    Tooltip bubble;
    TextTooltipManager manager(&bubble);
    SmartComponent& cutoff = Widget("Cutoff");
    SmartComponent& resonance = Widget("Resonance");
    manager.RegisterTooltipComponent(&cutoff);
    manager.RecordComponent(&resonance, &resonance);
    {
        LogCapture log;
        manager.RecordComponent(&cutoff, &resonance);
        EXPECT_TRUE(log.Contains("Component already recorded in tooltip managerCutoff")) << log.All();
    }
    EXPECT_EQ(manager.GetRecordedCount(), 2u);

    Enter(cutoff);
    EXPECT_TRUE(bubble.isVisible()) << "shown at once";
    EXPECT_EQ(manager.GetCurrentComponent(), &cutoff);
    EXPECT_EQ(manager.getTimerInterval(), 50);
    const float shortWidth = bubble.GetLayout().getWidth();
    cutoff.mTooltip = "Cutoff of the filter, in hertz";
    RunDispatchLoopUntil([&] { return bubble.GetLayout().getWidth() > shortWidth; }, 1000);
    EXPECT_GT(bubble.GetLayout().getWidth(), shortWidth) << "the refresh follows the text";

    Exit(cutoff);
    EXPECT_FALSE(manager.isTimerRunning());
    EXPECT_EQ(manager.GetCurrentComponent(), nullptr);
    EXPECT_NE(bubble.GetPendingHideTime(), 0u);
    EXPECT_TRUE(bubble.isVisible()) << "the hide waits";
    EXPECT_TRUE(RunDispatchLoopUntil([&] { return !bubble.isVisible(); }, 1000));
    EXPECT_FALSE(bubble.isTimerRunning());

    // A click hides it until the next entry or double-click.
    Enter(resonance);
    EXPECT_TRUE(bubble.isVisible());
    resonance.mouseUp(MakeMouseEvent(resonance, {5, 5}));
    EXPECT_FALSE(manager.isTimerRunning());
    EXPECT_TRUE(RunDispatchLoopUntil([&] { return !bubble.isVisible(); }, 1000));
    resonance.mouseDoubleClick(MakeMouseEvent(resonance, {5, 5}));
    EXPECT_TRUE(bubble.isVisible());

    // A destroyed widget hides the tooltip and leaves the map.
    std::unique_ptr<SmartComponent> gone(mHost->ReleaseChildComponent("Resonance"));
    gone.reset();
    EXPECT_EQ(manager.GetRecordedCount(), 1u);
    EXPECT_EQ(manager.GetCurrentComponent(), nullptr);
    EXPECT_FALSE(manager.isTimerRunning());
}

TEST_F(TooltipTest, ParameterTooltipsGoThroughTheMessageManager)
{
    TestUIBuilder builder;
    builder.AddContinuous(1, "Cutoff", 0.25f);
    XmlFromString xml(R"(<messagemanager x="10" y="10" w="280" h="24" fontsize="13"/>)");
    std::unique_ptr<MessageManager> manager(
        MessageManager::Create(xml.Root(), "Message Manager", builder.GetContext()));
    mHost->addAndMakeVisible(manager.get());
    manager->UpdateAfterChildrenLoading();
    ParamTooltipManager params(manager.get());
    TextTooltipManager texts(manager.get());

    auto* knob = new TestOwner("Knob");
    RecordingView view(&builder, 1, knob);
    knob->setBounds(20, 60, 60, 30);
    mHost->addAndMakeVisible(knob);
    mHost->AddChildComponent(knob);
    params.RecordComponent(knob, &view);
    texts.RegisterTooltipComponent(&Widget("Cutoff"));

    Enter(*knob);
    EXPECT_TRUE(manager->GetNotificationArea().isVisible());
    EXPECT_EQ(manager->GetNotificationArea().GetText(), view.GetTooltipText());
    builder.SetValue(2, 1, 0.75f);
    ASSERT_TRUE(FireTimer(params));
    EXPECT_EQ(manager->GetNotificationArea().GetText(), view.GetTooltipText()) << "the value follows";
    Exit(*knob);
    EXPECT_FALSE(manager->GetNotificationArea().isVisible());

    view.SetShowParamTooltip(false);
    Enter(*knob);
    EXPECT_FALSE(manager->GetNotificationArea().isVisible()) << "the flag keeps it out";
    view.SetShowParamTooltip(true);

    Enter(Widget("Cutoff"));
    EXPECT_EQ(manager->GetNotificationArea().GetText(), "Cutoff of the filter");

    // A click on a list widget hides the display itself.
    auto* list = new ListWidget("List");
    list->setBounds(160, 60, 60, 30);
    mHost->addAndMakeVisible(list);
    mHost->AddChildComponent(list);
    params.RecordComponent(list, &view);
    list->mouseUp(MakeMouseEvent(*list, {5, 5}));
    EXPECT_FALSE(manager->isVisible());
    EXPECT_EQ(params.GetCurrentComponent(), nullptr);
}

TEST_F(TooltipTest, TheBoundManagerWatchesTheWidgetUnderTheMouse)
{
    TestUIBuilder builder;
    builder.AddContinuous(1, "Cutoff", 0.25f);
    builder.Find(1)->mProcessorParamId = 9; // an engine's parameter: it is asked about
    builder.AddContinuous(2, "Tip_Id", 0.0f);
    builder.AddData(3, "Tip_Text", 32);
    XmlFromString xml(R"(<messagemanager x="10" y="10" w="280" h="24" fontsize="13">
                           <multiple_params param="Tip_Id"/><multiple_params param="Tip_Text"/></messagemanager>)");
    std::unique_ptr<MessageManager> made(MessageManager::Create(xml.Root(), "Message Manager", builder.GetContext()));
    auto& manager = dynamic_cast<MessageManagerControlled&>(*made);
    mHost->addAndMakeVisible(manager);
    manager.UpdateAfterChildrenLoading();
    ParamTooltipManager params(&manager);
    auto* knob = new TestOwner("Knob");
    RecordingView view(&builder, 1, knob);
    mHost->addAndMakeVisible(knob);
    mHost->AddChildComponent(knob);
    params.RecordComponent(knob, &view);

    Enter(*knob);
    EXPECT_EQ(manager.GetWatchedParamId(), 1);
    EXPECT_FALSE(params.isTimerRunning()) << "the message manager refreshes itself";
    knob->mouseMove(MakeMouseEvent(*knob, {6, 6}));
    EXPECT_EQ(manager.GetEngineText(), "waitingforengine");
    Exit(*knob);
    EXPECT_EQ(manager.GetWatchedParamId(), -1);
}

TEST(TooltipBuilderTest, TheSharedElementsAndTheCreatorsRecordTheirWidgets)
{
    StartGuiFramework();
    {
        SkinFolder folder;
        const std::string both =
            folder.Write("both_gui.xml",
                         R"(<rootnode><sharedcomponents><messagemanager x="0" y="0" w="200" h="20"/><text_tooltip/>
               </sharedcomponents><components x="0" y="0" w="300" h="200">
               <buttoncontrolled title="Power" x="0" y="0" w="40" h="20" param="Level" tooltip="Power"/>
               <buttoncontrolled title="Quiet" x="0" y="30" w="40" h="20" param="Level" param-tooltip="0"/>
               <circularbutton title="Next" x="50" y="0" w="40" h="20" param="Mode"/>
               <data_message_textbox title="ModeBox" x="100" y="0" w="60" h="20" param="Mode" data-type="dec"/>
               </components></rootnode>)");
        SkinTestBuilder builder;
        builder.AddContinuous(1, "Level", 0.0f);
        builder.AddDiscrete(2, "Mode", {"A", "B", "C"});
        ASSERT_TRUE(builder.BuildUI(both, "", true)) << builder.GetErrorText();
        auto* texts = dynamic_cast<TextTooltipManager*>(builder.GetTextTooltipManager());
        ASSERT_NE(texts, nullptr);
        EXPECT_NE(dynamic_cast<Tooltip*>(texts->GetDisplayTarget()), nullptr)
            << "text_tooltip after messagemanager: the text manager shows in a bubble";
        EXPECT_TRUE(texts->IsRecorded(builder.FindComponent("Power")));
        ParamTooltipManager* params = builder.GetContext().mParamTooltipManager;
        ASSERT_NE(params, nullptr);
        EXPECT_EQ(params->GetDisplayTarget(), builder.GetMessageManagerComponent());
        EXPECT_TRUE(params->IsRecorded(builder.FindComponent("Power")));
        EXPECT_FALSE(params->IsRecorded(builder.FindComponent("Quiet"))) << "param-tooltip 0";
        EXPECT_TRUE(params->IsRecorded(builder.FindComponent("Next")));
        EXPECT_TRUE(params->IsRecorded(builder.FindComponent("ModeBox"))) << "the bound text box";
        EXPECT_EQ(params->GetRecordedCount(), 3u);
    }
    StopGuiFramework();
}

} // namespace

namespace {

// The gallery with a parameter tooltip in the message manager's line, then
// with the message window open.
TEST(TooltipBuilderTest, TheGalleryShowsTheLineAndTheWindow)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
    StartGuiFramework();
    {
        SkinFolder folder;
        const GallerySkin gallery = WriteGallerySkin(folder);
        SkinTestBuilder main;
        AddGalleryParameters(main);
        ASSERT_TRUE(main.BuildUI(gallery.mMain, "", true)) << main.GetErrorText();
        juce::Component host;
        main.mView.AttachToHostComponent(&host);
        TestWindow window("gallery tooltips", host, {40, 40});
        RunDispatchLoopFor(50);

        SmartComponent* link = main.FindComponent("GalleryLinkButton");
        ASSERT_NE(link, nullptr);
        link->mouseEnter(MakeMouseEvent(*link, {5, 5}));
        auto* manager = dynamic_cast<MessageManager*>(main.GetMessageManagerComponent());
        ASSERT_NE(manager, nullptr);
        EXPECT_TRUE(manager->GetNotificationArea().isVisible());
        EXPECT_EQ(manager->GetNotificationArea().GetText(),
                  "Gallery_Link: " + dynamic_cast<IViewControlled&>(*link).GetParamValueText(-1));
        RunDispatchLoopFor(30);
        juce::Image snapshot = main.mView.CreateSnapshot();
        WriteSnapshot(snapshot, "gallery_param_tooltip");
        const juce::Rectangle<int> line = manager->GetNotificationArea().getBounds();
        EXPECT_TRUE(Near(snapshot.getPixelAt(line.getRight() - 3, line.getCentreY()), juce::Colour(0xff0f1318), 8));
        EXPECT_GT(CountDiffering(snapshot, line, juce::Colour(0xff0f1318), 40), 30) << "the line's text";
        link->mouseExit(MakeMouseEvent(*link, {-5, -5}));
        EXPECT_FALSE(manager->GetNotificationArea().isVisible());

        SlotOf<void(const std::string&)>(*manager, "show-msg-window")("Preset \"Warm pad\" saved");
        RunDispatchLoopFor(30);
        snapshot = main.mView.CreateSnapshot();
        WriteSnapshot(snapshot, "gallery_message_window");
        EXPECT_TRUE(manager->GetMessageWindow().isVisible());
        main.mView.DetachOpenGLContext();
    }
    StopGuiFramework();
}

} // namespace
