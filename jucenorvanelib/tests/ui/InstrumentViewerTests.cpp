// The instrument viewer on built skins: the attached panel moved into the
// viewport, fitted to its visible children as they are shown, hidden and
// resized, kept at its skin size without fitting, a missing name leaving the
// viewer empty, the panel deleted exactly once with the skin, and the viewer
// painted with its scroll bars and kept as a snapshot.
#include "ImageProbes.h"
#include "SkinTestKit.h"
#include "UIDrivers.h"

#include "LookAndFeel/GuiFramework.h"
#include "widgets/InstrumentViewer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Global because it is read after the builder, and the panel with it, has gone. SetUp sets it back
// to 0 for each test.
int gPanelsDeleted = 0;

class CountedPanel : public SmartComponent {
  public:
    using SmartComponent::SmartComponent;
    ~CountedPanel() override { ++gPanelsDeleted; }
};

class InstrumentViewerTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        StartGuiFramework();
        gPanelsDeleted = 0;
        RegisterPanel();
    }
    // The tag's factory is stored in the builder itself, so this must be called again for every
    // new builder before a skin using the tag is built.
    void RegisterPanel()
    {
        mBuilder->mProductComponents["counted-panel"] = [](XmlNode*, const std::string& title) -> SmartComponent* {
            return new CountedPanel(title);
        };
    }
    void TearDown() override
    {
        // The builder goes first, so the skin's components are destroyed while the GUI framework
        // is still running.
        mBuilder.reset();
        StopGuiFramework();
    }

    // Builds the skin with the given viewer attributes. On a failed build it returns null and
    // leaves the reason in mLastError, so callers assert on the pointer and print that text.
    InstrumentViewer* Build(const std::string& attributes)
    {
        // The panel's 300 x 440 exceeds the viewer's 200 x 150, so there is something to scroll.
        // PartC starts hidden and is wider than the panel, so showing it must change the fitted
        // width.
        const std::string skin = R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode><components x="0" y="0" w="220" h="170" bg-color="ff161b21">
  <instrument-viewer title="Viewer" x="10" y="10" w="200" h="150" bg-color="ff0f1318" )" +
                                 attributes + R"(>
    <counted-panel title="Panel" x="0" y="0" w="300" h="440" bg-color="ff1f262e" check-bounds="0">
      <smartcomponent title="PartA" x="0" y="0" w="250" h="100" bg-color="ff1abc9c"/>
      <smartcomponent title="PartB" x="20" y="120" w="160" h="300" bg-color="ff2e86c1"/>
      <smartcomponent title="PartC" x="0" y="0" w="500" h="50" bg-color="ffe74c3c" hide="1" check-bounds="0"/>
    </counted-panel>
  </instrument-viewer>
</components></rootnode>)";
        mLastError.clear();
        if (!mBuilder->BuildUI(mFolder.Write("viewer_gui.xml", skin), "", true)) {
            mLastError = mBuilder->GetErrorText();
            return nullptr;
        }
        return dynamic_cast<InstrumentViewer*>(mBuilder->FindComponent("Viewer"));
    }
    SmartComponent* Part(const std::string& name) { return mBuilder->FindComponent(name); }

    SkinFolder mFolder;
    std::unique_ptr<SkinTestBuilder> mBuilder = std::make_unique<SkinTestBuilder>();
    std::string mLastError;
};

// The fitted size is the furthest right and bottom edge among the visible parts, whatever size the
// skin gave the panel.
TEST_F(InstrumentViewerTest, FitsTheVisibleChildren)
{
    InstrumentViewer* viewer = Build("attached_comp=\"Panel\"");
    ASSERT_NE(viewer, nullptr) << mLastError;
    SmartComponent* panel = viewer->GetAttachedComponent();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(viewer->GetViewport().getViewedComponent(), panel);
    EXPECT_NE(panel->getParentComponent(), viewer) << "out of the viewer's own children";
    EXPECT_EQ(viewer->GetViewport().getBounds(), viewer->getLocalBounds());
    // A and B visible: 250 wide (A's right edge), 420 high (B's bottom edge).
    EXPECT_EQ(panel->getBounds(), juce::Rectangle<int>(0, 0, 250, 420));

    // Showing C widens the panel before C is visible.
    struct Watcher : ISmartComponentListener {
        // Records the panel's width at the moments the part's listeners are told of the change,
        // which later checks could not recover.
        Watcher(SmartComponent& panel) : ISmartComponentListener("Watcher"), mPanel(panel) {}
        void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
        bool onSmartComponentVisibilityChanging(SmartComponent*, bool) override
        {
            mWidthBefore = mPanel.getWidth();
            return true;
        }
        void onSmartComponentVisibilityChanged(SmartComponent*, bool) override { mWidthAfter = mPanel.getWidth(); }
        SmartComponent& mPanel;
        int mWidthBefore = 0, mWidthAfter = 0;
    } watcher(*panel);
    Part("PartC")->AddListener(&watcher);
    Part("PartC")->setVisible(true);
    // The width is already 500, PartC's right edge, when listeners hear that the part is shown, so
    // they see the final layout.
    EXPECT_EQ(watcher.mWidthAfter, 500);
    EXPECT_EQ(panel->getWidth(), 500);
    // The watcher lives on the stack and must be detached before the test leaves its scope.
    Part("PartC")->RemoveListener(&watcher);

    // A part about to be hidden still counts; the next change fits without it.
    Part("PartB")->setVisible(false);
    // The height is still PartB's bottom edge, 120 + 300. Resizing PartA then triggers a new fit:
    // 140 high from PartA, 500 wide from PartC.
    EXPECT_EQ(panel->getHeight(), 420);
    Part("PartA")->setSize(250, 140);
    EXPECT_EQ(panel->getBounds(), juce::Rectangle<int>(0, 0, 500, 140));

    juce::Image shot = viewer->CreateSnapshot();
    WriteSnapshot(shot, "instrument_viewer_scrolling");
    // PartC covers rows 0 to 49 and PartA reaches down to 139, so row 5 shows the former and row
    // 80 the latter.
    EXPECT_TRUE(Near(shot.getPixelAt(5, 5), juce::Colour(0xffe74c3c), 8)) << "part C over A at the top-left";
    EXPECT_TRUE(Near(shot.getPixelAt(5, 80), juce::Colour(0xff1abc9c), 8)) << "part A below C";
}

TEST_F(InstrumentViewerTest, WithoutFitOrWithoutPanel)
{
    InstrumentViewer* viewer = Build("attached_comp=\"Panel\" fit-instrument=\"0\"");
    ASSERT_NE(viewer, nullptr) << mLastError;
    EXPECT_FALSE(viewer->Fits());
    Part("PartC")->setVisible(true);
    EXPECT_EQ(viewer->GetAttachedComponent()->getBounds(), juce::Rectangle<int>(0, 0, 300, 440)) << "the skin size";

    // Replacing the builder destroys the first skin, so the old viewer pointer is dead until Build
    // returns a new one.
    mBuilder = std::make_unique<SkinTestBuilder>();
    RegisterPanel();
    // A name that matches nothing is not a build error: the viewer exists, its viewport is empty
    // and hidden, and the panel remains an ordinary child.
    viewer = Build("attached_comp=\"Elsewhere\"");
    ASSERT_NE(viewer, nullptr) << mLastError;
    EXPECT_EQ(viewer->GetAttachedComponent(), nullptr);
    EXPECT_EQ(viewer->GetViewport().getViewedComponent(), nullptr);
    EXPECT_FALSE(viewer->GetViewport().isVisible());
    EXPECT_EQ(Part("Panel")->getParentComponent(), viewer) << "left where the skin put it";
}

// The panel is viewed by the viewport but belongs to the skin. A count of 0 after the build shows
// the move did not delete it; exactly 1 after the reset shows that only one side does.
TEST_F(InstrumentViewerTest, DeletesThePanelOnce)
{
    ASSERT_NE(Build("attached_comp=\"Panel\""), nullptr) << mLastError;
    EXPECT_EQ(gPanelsDeleted, 0);
    mBuilder.reset();
    EXPECT_EQ(gPanelsDeleted, 1);
}

} // namespace
