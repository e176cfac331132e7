// Custom combo boxes built from skins over the fake parameter layer: the
// panel's place and its checks, the item buttons it needs, clicks through a
// window on the display (an item written at once and the panel hidden at the
// 300 ms tick, the background, the close button, double clicks), the close
// slot, the refresh of the item states and the next/previous slots.
#include "ImageProbes.h"
#include "MessageLoop.h"
#include "SkinTestKit.h"
#include "UIDrivers.h"

#include "LookAndFeel/GuiFramework.h"
#include "widgets/Button.h"
#include "widgets/ComboboxCustom.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// The parameter's id in the fake layer; AddDiscrete, Find and SetValue must be given the same one.
constexpr int32_t kWave = 7;

// A panel with buttons Waves_Item1 .. Waves_Item<items> (item missing left
// out) and a close button, then the box showing the panel named panel.
std::string Skin(const std::string& boxAttributes, int boxY = 200, int items = 4, int missing = 0,
                 const std::string& panel = "Waves")
{
    // The panel is 200 by 100 in a 400 by 300 view and starts hidden. The place and size checks
    // below are worked out from these numbers together with the box's x of 30 and its boxY.
    std::string skin = R"xml(<rootnode>
  <components x="0" y="0" w="400" h="300" bg-color="ff161b21">
    <smartcomponent title="Waves" x="0" y="0" w="200" h="100" bg-color="ff2c3e50" hide="1">
)xml";
    // The titles count from 1 while the parameter's items count from 0, so Waves_Item2 stands for
    // item 1. The buttons are 45 apart: the fourth starts at 145 and ends at 185, inside the
    // panel's width.
    for (int k = 1; k <= items; ++k) {
        if (k == missing)
            continue;
        skin += "      <button title=\"Waves_Item" + std::to_string(k) + "\" x=\"" + std::to_string(10 + (k - 1) * 45) +
                "\" y=\"10\" w=\"40\" h=\"30\" text=\"W" + std::to_string(k) +
                "\" bg-color=\"ff34495e\" bg-active-color=\"ff1abc9c\" text-color=\"ffe8edf2\"/>\n";
    }
    // The panel is written ahead of the box because the box looks it up by title while the skin is
    // being built. The argument panel changes just the title the box asks for; the panel itself
    // stays "Waves", so "Nowhere" gives a box whose panel cannot be found.
    skin += R"xml(      <button title="Waves_Close" x="160" y="60" w="30" h="30" text="x" text-color="ffe8edf2"/>
    </smartcomponent>
    <combobox-custom title="Box" x="30" y=")xml" +
            std::to_string(boxY) +
            R"xml(" w="120" h="24" param="Wave" bg-color="ff34495e" text-color="ffe8edf2" custom-comp=")xml" + panel +
            "\" " + boxAttributes +
            R"xml(/>
  </components>
</rootnode>
)xml";
    return skin;
}

class ComboboxCustomTest : public ::testing::Test {
  protected:
    // The framework is started once for the whole suite, as the skins and windows of all these
    // tests can share it.
    static void SetUpTestSuite() { StartGuiFramework(); }
    static void TearDownTestSuite() { StopGuiFramework(); }

    // The skin built; false with the builder's error text.
    bool Build(const std::string& skin)
    {
        // A test may build several skins in turn. The window and view of the last one go first, so
        // a mouse reference from an earlier Show() is dead after this call.
        TearDown();
        mBuilder = std::make_unique<SkinTestBuilder>();
        // The start value 0 shows Sine. With four items, item i is written as i / 3.
        mBuilder->AddDiscrete(kWave, "Wave", {"Sine", "Triangle", "Sawtooth", "Square"}, 0.0f);
        const std::string path = mFolder.Write("custom_gui.xml", skin);
        // On this return mBox and mPanel are not updated, so they must not be used after a failed
        // build.
        if (!mBuilder->BuildUI(path, "", true))
            return false;
        mBox = dynamic_cast<ComboboxCustom*>(mBuilder->FindComponent("Box"));
        mPanel = mBuilder->FindComponent("Waves");
        // False as well when the skin was built but holds no custom box titled Box, in which case
        // the error text need not explain the failure.
        return mBox && mPanel;
    }

    std::string BuildError(const std::string& skin)
    {
        // Build leaves the builder alive after a failure, so its error text can still be read
        // here.
        EXPECT_FALSE(Build(skin));
        return mBuilder->GetErrorText();
    }

    // The view in a window, with a mouse over it.
    PeerMouse& Show()
    {
        // The order matters: the view goes into the host and the host into a window, the message
        // loop runs so that the window can appear, and then the mouse is made for that window.
        mBuilder->mView.AttachToHostComponent(&mHost);
        mWindow = std::make_unique<TestWindow>("custom combo", mHost, juce::Point<int>(40, 40));
        RunDispatchLoopFor(30);
        mMouse = std::make_unique<PeerMouse>(*mWindow);
        return *mMouse;
    }

    void TearDown() override
    {
        // Users go before what they use: the mouse refers to the window, and the view is detached
        // while its window still exists. The test for a builder is needed because Build calls this
        // before the first one is made.
        mMouse.reset();
        if (mBuilder)
            mBuilder->mView.DetachOpenGLContext();
        mWindow.reset();
        mBuilder.reset();
    }

    // The button must exist and k counts from 1; a component of another type throws std::bad_cast.
    Button& Item(int k) { return dynamic_cast<Button&>(*mBuilder->FindComponent("Waves_Item" + std::to_string(k))); }
    float Wave() { return mBuilder->Find(kWave)->mValue; }

    SkinFolder mFolder;
    std::unique_ptr<SkinTestBuilder> mBuilder;
    // Kept over several builds: each Show() attaches the current view to this same component.
    juce::Component mHost;
    std::unique_ptr<TestWindow> mWindow;
    std::unique_ptr<PeerMouse> mMouse;
    ComboboxCustom* mBox = nullptr;
    SmartComponent* mPanel = nullptr;
};

TEST_F(ComboboxCustomTest, ThePanelsPlaceAndItsChecks)
{
    ASSERT_TRUE(Build(Skin(""))) << mBuilder->GetErrorText();
    EXPECT_EQ(mBox->GetItems().size(), 4u);
    EXPECT_EQ(mBox->GetCloseButton(), mBuilder->FindComponent("Waves_Close"));
    // Places are fractions of the parent's size. Without attributes the panel's left edge is the
    // box's, 30 of 400, and its bottom touches the box's top: 200 - 100 = 100 of 300.
    EXPECT_FLOAT_EQ(mBox->GetX(), 30.0f / 400.0f) << "left edges aligned";
    EXPECT_FLOAT_EQ(mBox->GetY(), 100.0f / 300.0f) << "on top of the box";

    // The -rel attributes are offsets from the box's own corner: 30 + 10 = 40 and 200 - 50 = 150.
    ASSERT_TRUE(Build(Skin("custom-comp-x-rel=\"10\" custom-comp-y-rel=\"-50\""))) << mBuilder->GetErrorText();
    EXPECT_TRUE(mBox->IsRelative());
    EXPECT_FLOAT_EQ(mBox->GetX(), 40.0f / 400.0f);
    EXPECT_FLOAT_EQ(mBox->GetY(), 150.0f / 300.0f);
    // Without -rel the numbers are places in the parent, whatever the box's own place.
    ASSERT_TRUE(Build(Skin("custom-comp-x=\"7.9\" custom-comp-y=\"20\""))) << mBuilder->GetErrorText();
    EXPECT_FALSE(mBox->IsRelative());
    EXPECT_FLOAT_EQ(mBox->GetX(), 7.0f / 400.0f) << "truncated";
    EXPECT_FLOAT_EQ(mBox->GetY(), 20.0f / 300.0f);

    struct Case {
        std::string mSkin;
        std::string mMessage;
    };
    // The place must lie inside the parent on all sides. A box at 80 puts the panel at 80 - 100 =
    // -20; x 250 plus the width 200 passes 400; y 200 + 30 = 230 plus the height 100 passes 300.
    // The last two skins are written out because Skin() always adds a panel and a custom-comp
    // attribute.
    const std::vector<Case> cases = {
        {Skin("", 80), "Custom Component not well positionned - y:-20.000000"},
        {Skin("custom-comp-x=\"-3\" custom-comp-y=\"0\""), "Custom Component not well positionned - x:-3.000000"},
        {Skin("custom-comp-x=\"250\" custom-comp-y=\"0\""),
         "Custom Component too large - x:250.000000 w:200 pw:400 for component Box"},
        {Skin("custom-comp-x-rel=\"0\" custom-comp-y-rel=\"30\""),
         "Custom Component too high - y:230.000000 h:100 ph:300 for component Box"},
        {Skin("", 200, 3), "The item has not been defined Waves_Item4 for component Box"},
        {Skin("", 200, 4, 3), "The item has not been defined Waves_Item3 for component Box"},
        {Skin("", 200, 4, 0, "Nowhere"), "The custom component Nowhere has not been found."},
        {R"xml(<rootnode><components x="0" y="0" w="400" h="300">
             <combobox-custom title="Box" x="0" y="200" w="120" h="24" param="Wave"/></components></rootnode>)xml",
         "Attribute (custom-comp) required not defined"},
        {R"xml(<rootnode><components x="0" y="0" w="400" h="300">
             <combobox-custom title="Box" x="0" y="200" w="120" h="24" param="Wave" custom-comp="Waves"/>
             </components></rootnode>)xml",
         "The RootComponent has not yet loaded its children so the custom component Waves cannot be found. "
         "\nPlease move the custom component definition outside of this component"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mMessage);
        const std::string error = BuildError(c.mSkin);
        // Searched for inside the text, as the builder's error may hold more than this message.
        EXPECT_NE(error.find(c.mMessage), std::string::npos) << error;
    }
}

TEST_F(ComboboxCustomTest, AClickOnAnItemWritesItAndHidesThePanelAtTheTick)
{
    ASSERT_TRUE(Build(Skin(""))) << mBuilder->GetErrorText();
    PeerMouse& mouse = Show();
    EXPECT_FALSE(mPanel->isVisible());
    mouse.Click(*mBox, {20, 12});
    EXPECT_TRUE(mBox->IsOpen());
    ASSERT_TRUE(mPanel->isVisible());
    // The fractions of the first test turned into pixels of the 400 by 300 view.
    EXPECT_EQ(mPanel->getPosition(), juce::Point<int>(30, 100));
    EXPECT_TRUE(Item(1).GetToggleState()) << "the shown item is on";
    EXPECT_FALSE(Item(2).GetToggleState());
    RunDispatchLoopFor(30);
    WriteSnapshot(mBuilder->mView.CreateSnapshot(), "combobox_custom_open");

    mouse.Click(Item(2), {20, 15});
    EXPECT_FLOAT_EQ(Wave(), 1.0f / 3.0f) << "written at once";
    // The box's text follows the parameter at once and does not wait for the panel to be hidden.
    EXPECT_EQ(mBox->GetText(), "Triangle");
    EXPECT_FALSE(mBox->IsOpen());
    EXPECT_TRUE(mPanel->isVisible()) << "still shown until the tick";
    EXPECT_TRUE(mBox->IsCloseTimerRunning());

    // Pressed again before the tick: shown again, and the tick still hides it.
    mouse.Click(*mBox, {20, 12});
    EXPECT_TRUE(mBox->IsOpen());
    EXPECT_TRUE(Item(2).GetToggleState());
    EXPECT_FALSE(Item(1).GetToggleState());
    // Fires the pending tick by hand, so that the test needs no real waiting and the state before
    // and after it can be checked exactly.
    EXPECT_TRUE(mBox->FireCloseTimer());
    EXPECT_FALSE(mPanel->isVisible());
    EXPECT_FALSE(mBox->IsOpen()) << "hidden by any means: closed";
    EXPECT_FALSE(mBox->IsCloseTimerRunning());

    // The real timer.
    mouse.Click(*mBox, {20, 12});
    mouse.Click(Item(4), {20, 15});
    EXPECT_FLOAT_EQ(Wave(), 1.0f);
    // The 3000 ms are an upper limit that leaves room for a slow machine; the loop ends as soon as
    // the panel is hidden.
    EXPECT_TRUE(RunDispatchLoopUntil([&] { return !mPanel->isVisible(); }, 3000));
}

TEST_F(ComboboxCustomTest, TheOtherWaysToClose)
{
    ASSERT_TRUE(Build(Skin(""))) << mBuilder->GetErrorText();
    PeerMouse& mouse = Show();
    // The background.
    mouse.Click(*mBox, {20, 12});
    // The point (100, 80) lies below the item buttons, which end at y 40, and left of the close
    // button at x 160, so the click reaches the panel itself.
    mouse.Click(*mPanel, {100, 80});
    // Hidden straight away: unlike a chosen item, a click on the background waits for no tick.
    EXPECT_FALSE(mPanel->isVisible());
    EXPECT_FALSE(mBox->IsOpen());
    // The close button.
    mouse.Click(*mBox, {20, 12});
    mouse.Click(*mBuilder->FindComponent("Waves_Close"), {10, 10});
    EXPECT_FALSE(mPanel->isVisible());
    // The slot.
    mouse.Click(*mBox, {20, 12});
    // The slot is checked before it is called, so a missing one ends the test with a clear
    // failure.
    ASSERT_TRUE(SlotOf<void()>(*mBox, "CloseCustomComp"));
    SlotOf<void()>(*mBox, "CloseCustomComp")();
    EXPECT_FALSE(mPanel->isVisible());
    EXPECT_FALSE(mBox->IsOpen());
    EXPECT_FLOAT_EQ(Wave(), 0.0f) << "nothing chosen";

    // Without close-on-click the background keeps it open.
    ASSERT_TRUE(Build(Skin("close-on-click=\"0\""))) << mBuilder->GetErrorText();
    // A new reference, because the build above deleted the mouse that the first one referred to.
    PeerMouse& again = Show();
    again.Click(*mBox, {20, 12});
    again.Click(*mPanel, {100, 80});
    EXPECT_TRUE(mPanel->isVisible());
    EXPECT_TRUE(mBox->IsOpen());
    // A disabled box does not open.
    mBox->ClosePanel();
    mBox->setEnabled(false);
    again.Click(*mBox, {20, 12});
    EXPECT_FALSE(mPanel->isVisible());
}

TEST_F(ComboboxCustomTest, DoubleClickMode)
{
    ASSERT_TRUE(Build(Skin("close-on-double-click=\"1\""))) << mBuilder->GetErrorText();
    PeerMouse& mouse = Show();
    mouse.Click(*mBox, {20, 12});
    mouse.Click(Item(2), {20, 15});
    // In this mode a single click still writes its item; what it no longer does is close the
    // panel.
    EXPECT_FLOAT_EQ(Wave(), 1.0f / 3.0f);
    EXPECT_TRUE(mPanel->isVisible());
    EXPECT_TRUE(mBox->IsOpen());
    // The buttons must be switched here while the panel stays open, since no new opening comes
    // along to refresh them.
    EXPECT_TRUE(Item(2).GetToggleState());
    for (int k : {1, 3, 4})
        EXPECT_FALSE(Item(k).GetToggleState()) << k;
    EXPECT_FALSE(mBox->IsCloseTimerRunning());

    // Without spacing, the two presses that follow are close enough in time to count as a double
    // click.
    mouse.SetSpacedPresses(false);
    mouse.Click(Item(3), {20, 15});
    mouse.Click(Item(3), {20, 15});
    EXPECT_FLOAT_EQ(Wave(), 2.0f / 3.0f);
    EXPECT_FALSE(mBox->IsOpen());
    // The double click closes by the same route as a click in the normal mode: the box counts as
    // closed at once, the panel goes at the tick.
    EXPECT_TRUE(mBox->FireCloseTimer());
    EXPECT_FALSE(mPanel->isVisible());
}

TEST_F(ComboboxCustomTest, ItemStatesAndSlots)
{
    ASSERT_TRUE(Build(Skin(""))) << mBuilder->GetErrorText();
    // The index counts items from 0, so 2 is the button Waves_Item3. Index 9 is beyond the four
    // items and must have no effect.
    SlotOf<void(int, int)>(*mBox, "SetItemDisabled")(2, 1);
    SlotOf<void(int, int)>(*mBox, "SetItemDisabled")(9, 1);
    mBox->RefreshItemStates();
    EXPECT_FALSE(Item(3).isEnabled());
    EXPECT_TRUE(Item(1).GetToggleState());

    // A shown item without a button: every button off, nothing out of range.
    mBox->SetDisplayValue(-1);
    mBox->RefreshItemStates();
    for (int k = 1; k <= 4; ++k)
        EXPECT_FALSE(Item(k).GetToggleState()) << k;
    mBox->SetDisplayValue(6);
    // Nothing to compare here: index 6 is past the last button, and the call just has to get
    // through.
    mBox->RefreshItemStates();

    // Next and previous step through the items in order.
    mBuilder->SetValue(Norvane::WrapperLib::kOriginController, kWave, 1.0f);
    // The parameter was set to the last item, so the next one wraps to 0 and the previous one
    // wraps back to 1.
    SlotOf<void()>(*mBox, "SetNextItem")();
    EXPECT_FLOAT_EQ(Wave(), 0.0f);
    SlotOf<void()>(*mBox, "SetPreviousItem")();
    EXPECT_FLOAT_EQ(Wave(), 1.0f);
    SlotOf<void()>(*mBox, "SetPreviousItem")();
    EXPECT_FLOAT_EQ(Wave(), 2.0f / 3.0f);
    // Item 2 was disabled above, yet the slot still steps onto it: disabling concerns the button,
    // not the stepping.
    EXPECT_EQ(mBox->GetText(), "Sawtooth");

    // The panel deleted first: the box forgets it.
    delete mBuilder->mView.ReleaseChildComponent("Waves");
    // Releasing took the panel out of the view, so the test owned and deleted it. The item buttons
    // went with it, which is why the box must drop its list of them as well; mPanel is dead from
    // here on.
    EXPECT_EQ(mBox->GetPanel(), nullptr);
    EXPECT_TRUE(mBox->GetItems().empty());
    // Closing without a panel must do nothing.
    mBox->ClosePanel();
}

// The gallery's two combo boxes, with the custom box's panel open.
TEST_F(ComboboxCustomTest, TheGalleryBoxes)
{
    const GallerySkin gallery = WriteGallerySkin(mFolder);
    // Built by hand, since Build() looks for the titles of the small skin. TearDown still cleans
    // up, as it works through mBuilder and mWindow.
    mBuilder = std::make_unique<SkinTestBuilder>();
    AddGalleryParameters(*mBuilder);
    ASSERT_TRUE(mBuilder->BuildUI(gallery.mMain, "", true)) << mBuilder->GetErrorText();
    auto* combo = dynamic_cast<Combobox*>(mBuilder->FindComponent("GalleryModeCombo"));
    auto* custom = dynamic_cast<ComboboxCustom*>(mBuilder->FindComponent("GalleryModeCustom"));
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(combo->GetText(), "Bright");
    EXPECT_EQ(custom->GetText(), "Bright");
    EXPECT_EQ(combo->GetSubMenus().size(), 1u);

    PeerMouse& mouse = Show();
    mouse.Click(*custom, {20, 12});
    SmartComponent* panel = mBuilder->FindComponent("GalleryModePanel");
    ASSERT_TRUE(panel->isVisible());
    // The panel's top is 233 - 46 = 187, so its bottom edge lies at 233.
    EXPECT_EQ(panel->getBounds(), juce::Rectangle<int>(125, 233 - 46, 206, 46));
    RunDispatchLoopFor(50);
    const juce::Image open = mBuilder->mView.CreateSnapshot();
    WriteSnapshot(open, "gallery_combobox_custom_open");
    // A point four pixels inside a button at (64, 8) of the panel, away from the button's text; it
    // must show the active colour.
    EXPECT_TRUE(Near(open.getPixelAt(125 + 64 + 4, 233 - 46 + 8 + 4), juce::Colour(0xff1abc9c), 8)) << "Bright is on";
    mouse.Click(*mBuilder->FindComponent("GalleryModePanel_Item3"), {20, 15});
    // The plain box was never clicked: it changes because both boxes are bound to the same
    // parameter.
    EXPECT_EQ(combo->GetText(), "Dark") << "both boxes show the parameter";
    EXPECT_EQ(custom->GetText(), "Dark");
}

} // namespace
