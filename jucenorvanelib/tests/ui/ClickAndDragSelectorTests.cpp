// The click-and-drag selector on a built skin in a window, driven through the
// window's peer: toggles painted by one drag, faders handed the pointer's
// height column by column, and the creation errors.
#include "MessageLoop.h"
#include "SkinTestKit.h"
#include "UIDrivers.h"

#include "LookAndFeel/GuiFramework.h"
#include "widgets/Button.h"
#include "widgets/ClickAndDragSelector.h"
#include "widgets/Slider.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Builds a real skin from XML and plays mouse input into its window to check how one drag is
// shared out among the members of a selector. Skin produces the XML, with a row of eight toggles,
// a row of four faders and one selector for each; its argument is pasted into the button tag, so a
// test can leave the press attribute out. The fixture registers the parameters, builds the skin
// and tears it down. Results are read from toggle states, parameter values and the recorded edits.
std::string Skin(const std::string& toggleAttribute)
{
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode>
  <constants><string name="NUM" value="1"/><string name="ROW" value="Toggles"/></constants>
  <components x="0" y="0" w="420" h="260" bg-color="ff161b21">
    <smartcomponent title="Toggles" x="10" y="10" w="400" h="40">
      <array><replace src="NUM" from="1" to="8"/><components>
        <button title="BNUM" x="(NUM-1)*50" y="5" w="40" h="30" bg-color="ff34495e" bg-active-color="ff1abc9c" )" +
           toggleAttribute + R"(/>
      </components></array>
    </smartcomponent>
    <smartcomponent title="Faders" x="10" y="60" w="400" h="150">
      <array><replace src="NUM" from="1" to="4"/><components>
        <fader title="FNUM" x="(NUM-1)*60" y="20" w="40" h="100" param="PNUM" style="kVerticalBar"
               bg-color="ff202830" fg-color="ff1abc9c"/>
      </components></array>
    </smartcomponent>
  </components>
  <actions>
    <click_and_drag_selector title="PaintToggles" parent-name="ROW">
      <replace src="NUM" from="1" to="8"/>
      <children component="BNUM"/>
    </click_and_drag_selector>
    <click_and_drag_selector title="PaintFaders" parent-name="Faders">
      <children component="F1"/><children component="F2"/><children component="F3"/><children component="F4"/>
    </click_and_drag_selector>
  </actions>
</rootnode>)";
}

class ClickAndDragTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        StartGuiFramework();
        // Registered before the build, because the faders name P1 to P4 as their parameters.
        for (int32_t i = 1; i <= 4; ++i)
            mBuilder->AddContinuous(i, "P" + std::to_string(i), 0.0f);
    }
    void TearDown() override
    {
        // Reset by hand, since as a member the builder would otherwise outlive the framework
        // stopped on the next line.
        mBuilder.reset();
        StopGuiFramework();
    }
    bool Build(const std::string& toggleAttribute)
    {
        return mBuilder->BuildUI(mFolder.Write("drag_gui.xml", Skin(toggleAttribute)), "", true);
    }

    SkinFolder mFolder;
    std::unique_ptr<SkinTestBuilder> mBuilder = std::make_unique<SkinTestBuilder>();
};

TEST_F(ClickAndDragTest, OneDragPaintsTogglesAndHandsFadersThePointer)
{
    ASSERT_TRUE(Build("istrigonmousedown=\"1\"")) << mBuilder->GetErrorText();
    auto* toggles = dynamic_cast<ClickAndDragSelector*>(mBuilder->FindAction("PaintToggles"));
    ASSERT_NE(toggles, nullptr);
    // One children line becomes B1 to B8 through the replace element, and the parent is found
    // through the constant ROW.
    EXPECT_EQ(toggles->GetMemberCount(), 8u) << "the alias expansion lists the row";

    juce::Component host;
    host.setSize(420, 260);
    mBuilder->mView.AttachToHostComponent(&host);
    TestWindow window("drag", host, {40, 40});
    RunDispatchLoopFor(50);
    PeerMouse mouse(window);
    const auto button = [&](int i) { return dynamic_cast<Button*>(mBuilder->FindComponent("B" + std::to_string(i))); };
    ASSERT_NE(button(1), nullptr);

    // The press flips the first toggle and the drag hands its new state to the others, so the
    // second pass starts from a row that is all on and clears it.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        mouse.MoveTo(*button(1), {20, 15});
        mouse.Press();
        // Checked before the release: the toggle has to change on the press.
        EXPECT_EQ(button(1)->GetToggleState(), on);
        for (int i = 2; i <= 8; ++i)
            mouse.MoveTo(*button(i), {20, 15});
        mouse.Release();
        for (int i = 1; i <= 8; ++i)
            EXPECT_EQ(button(i)->GetToggleState(), on) << i;
    }

    // Press on the first fader, drag right across the others at other heights.
    const auto fader = [&](int i) { return dynamic_cast<Slider*>(mBuilder->FindComponent("F" + std::to_string(i))); };
    ASSERT_NE(fader(1), nullptr);
    mouse.MoveTo(*fader(1), {20, 90});
    mouse.Press();
    mouse.MoveTo(*fader(2), {20, 90});
    // A handed-over fader takes the pointer's height on its 100 pixel track: y = 75 gives 1 - 0.75
    // = 0.25, and y = 50 gives 0.5.
    mouse.MoveTo(*fader(2), {20, 75});
    mouse.MoveTo(*fader(3), {20, 50});
    // Off the row: the column still finds the fourth fader.
    mouse.MoveTo(*fader(4), {20, 130});
    mouse.Release();
    EXPECT_NEAR(mBuilder->Find(1)->mValue, 0.0f, 1e-5) << "a press on the cursor does not jump";
    EXPECT_NEAR(mBuilder->Find(2)->mValue, 0.25f, 1e-5);
    EXPECT_NEAR(mBuilder->Find(3)->mValue, 0.5f, 1e-5);
    EXPECT_NEAR(mBuilder->Find(4)->mValue, 0.0f, 1e-5) << "below the track: clamped to the bottom";
    EXPECT_TRUE(fader(1)->IsDragDisabled()) << "until its next press";
    // Every handed-over jump is a closed edit gesture.
    int open = 0;
    for (const FakeEdit& edit : mBuilder->mEdits)
        open += edit.mKind == FakeEdit::kBeginEdit ? 1 : edit.mKind == FakeEdit::kEndEdit ? -1 : 0;
    // Zero means as many ends as begins.
    EXPECT_EQ(open, 0);

    // A fresh press on the first fader drags it relatively again.
    mouse.MoveTo(*fader(1), {20, 90});
    mouse.Press();
    EXPECT_FALSE(fader(1)->IsDragDisabled());
    mouse.MoveTo(*fader(1), {20, 65});
    mouse.Release();
    // The 25 pixels upward add 0.1 to the old value of 0; taking the pointer's height would have
    // given 0.35.
    EXPECT_NEAR(mBuilder->Find(1)->mValue, 0.1f, 1e-5);
    // Detached here because the window and the host end with this scope, before TearDown destroys
    // the view.
    mBuilder->mView.DetachOpenGLContext();
}

TEST_F(ClickAndDragTest, MembersMustFireOnThePress)
{
    // Without the attribute the build itself must fail, and the message names the first offending
    // member.
    EXPECT_FALSE(Build(""));
    EXPECT_NE(mBuilder->GetErrorText().find("Button B1 should be trigonmousedown to be used on ClickAndDragSelector"),
              std::string::npos)
        << mBuilder->GetErrorText();
}

} // namespace
