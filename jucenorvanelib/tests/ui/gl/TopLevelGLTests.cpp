// An opened window over plain widgets in a view that renders through OpenGL,
// read back from the X server as the user sees it: the backdrop darkens the
// widgets around the window and the window covers the ones under it.
#include "ImageProbes.h"
#include "MessageLoop.h"
#include "ScreenGrab.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "DeclarativeUI/BaseView.h"
#include "DeclarativeUI/ViewComp.h"
#include "LookAndFeel/AColour.h"
#include "widgets/ATopLevelComponent.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

const juce::Colour kGround(0xff406080);
const juce::Colour kWidget(0xff30c050);

TEST(TopLevelGL, AnOpenedWindowCoversAndDarkensTheWidgets)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
    auto view = std::make_unique<ViewComp>("View Component");
    view->setBounds(0, 0, 300, 200);
    view->mBgColour = kGround;
    view->UpdateDrawablesBounds();
    // Two plain widgets: one the window will cover, one beside it.
    for (const juce::Rectangle<int> bounds :
         {juce::Rectangle<int>(120, 90, 60, 30), juce::Rectangle<int>(10, 10, 50, 30)}) {
        auto* widget = new SmartComponent("widget");
        widget->setBounds(bounds);
        widget->mBgColour = kWidget;
        widget->UpdateDrawablesBounds();
        view->addAndMakeVisible(widget);
        view->AddChildComponent(widget);
        widget->InitRenderContext();
    }
    auto* window = new AWindow("Dialog", "Dialog", 26, true, false, true, true, false);
    window->setBounds(0, 0, 160, 100);
    window->UpdateDrawablesBounds();
    view->addAndMakeVisible(window);
    view->AddChildComponent(window);
    window->InitRenderContext();
    window->UpdateAfterChildrenLoading();
    window->Close({});

    auto base = std::make_unique<BaseView>(nullptr, view.get(), true);
    base->setBounds(0, 0, 300, 200);
    view->AttachToHostComponent(base.get());
    // It reads the screen: its window sits where no other test program puts one.
    auto host = std::make_unique<TestWindow>("overlay over OpenGL", *base, juce::Point<int>{60, 700});
    RunDispatchLoopFor(50);
    {
        LogCapture log;
        view->InitRenderContext();
        RunDispatchLoopUntil([&] { return log.Contains("Found OpenGl version : "); }, 15000);
    }
    const bool openGL = view->GetOpenGLContext() != nullptr;
    window->Open({});
    view->repaint();
    RunDispatchLoopFor(600);

    const juce::Image screen = GrabScreen(view->getScreenBounds());
    WriteSnapshot(screen, openGL ? "toplevel_window_opengl_screen" : "toplevel_window_screen");
    const AColour& colours = AColour::GetInstance();
    EXPECT_EQ(window->getBounds(), juce::Rectangle<int>(70, 50, 160, 100));
    EXPECT_TRUE(Near(screen.getPixelAt(150, 110), colours.GetColour("window-bg"), 6))
        << "the covered widget: " << screen.getPixelAt(150, 110).toDisplayString(true);
    EXPECT_TRUE(Near(screen.getPixelAt(20, 20), kWidget.interpolatedWith(juce::Colours::black, 0.5f), 6))
        << "the widget beside: " << screen.getPixelAt(20, 20).toDisplayString(true);
    EXPECT_TRUE(Near(screen.getPixelAt(280, 180), kGround.interpolatedWith(juce::Colours::black, 0.5f), 6))
        << "the ground: " << screen.getPixelAt(280, 180).toDisplayString(true);

    view->DetachOpenGLContext();
    host.reset();
    base.reset();
    view.reset();
}

} // namespace
