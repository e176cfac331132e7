// The confirmation button in a built skin with the interface's message popup:
// a press only asks, "Ok" gives exactly one click of a bound button that
// clicks on the press, "Cancel" nothing, a disabled button asks nothing, an
// answer after the button is gone does nothing, and a skin without the popup
// fails.
#include "ImageProbes.h"
#include "MessageLoop.h"
#include "SkinTestKit.h"
#include "UIDrivers.h"

#include "LookAndFeel/GuiFramework.h"
#include "dialogs/MessagePopup.h"
#include "widgets/ConfirmationButton.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// The ids run from 11 to 14 without a gap, because the last test registers its parameters by
// counting from kReset to kLatchPlain. An id added between them falls into that loop's last branch
// and is registered as "LatchPlain".
constexpr int32_t kReset = 11, kResetPlain = 12, kLatch = 13, kLatchPlain = 14;

// Each confirmation button sits beside a plain bound button of the same kind, so a test can
// compare what both write. Reset takes its info text from the "warn" style and Latch has none.
// With withPopup false the popup element is left out and nothing else changes.
std::string Skin(bool withPopup)
{
    return std::string(R"xml(<rootnode>
  <predefined-styles>
    <predefined-style title="warn" info-text="Every step of the pattern goes back to its default."/>
  </predefined-styles>
  <components x="0" y="0" w="420" h="300" bg-color="ff161b21">
    <confirmationbutton title="Reset" x="20" y="200" w="90" h="28" param="Reset" monostable="1"
                        predefined-style="warn" text="Reset" fontsize="13" bg-color="ffc0392b" text-color="fff4f7fa"/>
    <buttoncontrolled title="ResetPlain" x="120" y="200" w="90" h="28" param="ResetPlain" monostable="1"
                      text="Plain" fontsize="13" bg-color="ff34495e"/>
    <confirmationbutton title="Latch" x="220" y="200" w="90" h="28" param="Latch" text="Latch" fontsize="13"
                        bg-color="ff34495e" bg-active-color="ff1abc9c"/>
    <buttoncontrolled title="LatchPlain" x="320" y="200" w="90" h="28" param="LatchPlain" istrigonmousedown="1"
                      text="Plain" fontsize="13" bg-color="ff34495e"/>)xml") +
           (withPopup ? kMessagePopupElement : "") + R"xml(
  </components>
</rootnode>
)xml";
}

// Builds the skin with the popup for each test, shows it in a window and drives it with a mouse.
// The raw pointers don't own their components, so a test that deletes one must not use its pointer
// afterwards.
class ConfirmationButtonTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // A skip here keeps the test body from running, but TearDown still runs and finds mBuilder
        // null.
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
        StartGuiFramework();
        mBuilder = std::make_unique<SkinTestBuilder>();
        mBuilder->AddContinuous(kReset, "Reset", 0.0f);
        mBuilder->AddContinuous(kResetPlain, "ResetPlain", 0.0f);
        mBuilder->AddContinuous(kLatch, "Latch", 0.0f);
        mBuilder->AddContinuous(kLatchPlain, "LatchPlain", 0.0f);
        // A failed assertion leaves SetUp at once, so the test body never runs with null pointers.
        // TearDown then resets a mouse and a window that were never made, which does nothing.
        ASSERT_TRUE(mBuilder->BuildUI(mFolder.Write("skin/confirm_gui.xml", Skin(true)), "", true))
            << mBuilder->GetErrorText();
        mBuilder->mView.AttachToHostComponent(&mHost);
        mWindow = std::make_unique<TestWindow>("confirmation", mHost, juce::Point<int>(1250, 240));
        RunDispatchLoopFor(30);
        // The cast gives null both for a missing component and for one of another type, and the
        // assertions below stop on either.
        mPopup = dynamic_cast<MessagePopup*>(mBuilder->FindComponent("MessagePopup"));
        mReset = dynamic_cast<ConfirmationButton*>(mBuilder->FindComponent("Reset"));
        mLatch = dynamic_cast<ConfirmationButton*>(mBuilder->FindComponent("Latch"));
        ASSERT_NE(mPopup, nullptr);
        ASSERT_NE(mReset, nullptr);
        ASSERT_NE(mLatch, nullptr);
        mMouse = std::make_unique<PeerMouse>(*mWindow);
    }
    void TearDown() override
    {
        // With no builder the framework was never started, so it must not be stopped either.
        if (!mBuilder)
            return;
        // The mouse was built on the window and goes first, and the view gives up its OpenGL
        // context before the builder that holds it is destroyed. The framework stops after them.
        mMouse.reset();
        mWindow.reset();
        mBuilder->mView.DetachOpenGLContext();
        mBuilder.reset();
        StopGuiFramework();
    }

    // The values written to one parameter, in order.
    std::vector<float> Writes(int32_t id) const
    {
        // Edits of other kinds are passed over, so one click of a momentary button reads as {1,
        // 0}.
        std::vector<float> values;
        for (const FakeEdit& edit : mBuilder->mEdits)
            if (edit.mKind == FakeEdit::kSetValue && edit.mParamId == id)
                values.push_back(edit.mValue);
        return values;
    }
    void Click(const std::string& name)
    {
        // The name must exist in the skin, as the result is dereferenced unchecked. The point lies
        // near the middle of the 90 by 28 buttons.
        mMouse->Click(*mBuilder->FindComponent(name), {40, 14});
        RunDispatchLoopFor(10);
    }
    void Answer(size_t button)
    {
        // Button 0 is "Ok" and 1 is "Cancel". The popup has to be open, so a Click comes first.
        mMouse->Click(*mPopup->GetButton(button), {30, 12});
        RunDispatchLoopFor(10);
    }

    // Members are destroyed in reverse order, so the host component outlives the window and the
    // builder that were given it.
    SkinFolder mFolder;
    juce::Component mHost;
    std::unique_ptr<SkinTestBuilder> mBuilder;
    std::unique_ptr<TestWindow> mWindow;
    std::unique_ptr<PeerMouse> mMouse;
    MessagePopup* mPopup = nullptr;
    ConfirmationButton* mReset = nullptr;
    ConfirmationButton* mLatch = nullptr;
};

TEST_F(ConfirmationButtonTest, APressAsksAndOnlyOkClicks)
{
    EXPECT_EQ(mReset->GetMessagePopup(), mPopup);
    EXPECT_EQ(mReset->GetInfoText(), "Every step of the pattern goes back to its default.") << "from the style";
    // Drops whatever was recorded during the build, so that the lists below hold the clicks alone.
    mBuilder->mEdits.clear();
    Click("Reset");
    ASSERT_TRUE(mPopup->isVisible());
    EXPECT_EQ(mPopup->GetTitle()->GetText(), "Warning");
    EXPECT_EQ(mPopup->GetMessage()->GetText(), "Every step of the pattern goes back to its default.");
    EXPECT_EQ(mPopup->GetButton(0)->GetText(), "Ok");
    EXPECT_EQ(mPopup->GetButton(1)->GetText(), "Cancel");
    EXPECT_TRUE(mPopup->GetButton(1)->isVisible());
    EXPECT_FALSE(mPopup->GetButton(2)->isVisible());
    EXPECT_TRUE(Writes(kReset).empty()) << "the opening press changes nothing";
    RunDispatchLoopFor(20);
    WriteSnapshot(mBuilder->mView.CreateSnapshot(), "confirmation_button_asks");

    Answer(1);
    EXPECT_FALSE(mPopup->isVisible());
    EXPECT_TRUE(Writes(kReset).empty()) << "Cancel does nothing";
    EXPECT_FALSE(mReset->GetToggleState());

    // Ok: what one click on the plain bound button writes.
    Click("ResetPlain");
    Click("Reset");
    Answer(0);
    EXPECT_FALSE(mPopup->isVisible());
    // The cancelled round left nothing behind, so these two values come from the single "Ok": 1
    // for the press and 0 for the return.
    EXPECT_EQ(Writes(kReset), (std::vector<float>{1.0f, 0.0f}));
    EXPECT_EQ(Writes(kReset), Writes(kResetPlain));
    EXPECT_FALSE(mReset->GetToggleState()) << "momentary";

    // A latching button: Ok toggles it once, Cancel keeps the state.
    Click("LatchPlain");
    Click("Latch");
    // The popup last showed the text of Reset, so an empty message proves that each question
    // replaces the one before.
    EXPECT_TRUE(mPopup->GetMessage()->GetText().empty()) << "no info text";
    Answer(0);
    EXPECT_TRUE(mLatch->GetToggleState());
    EXPECT_EQ(Writes(kLatch), (std::vector<float>{1.0f}));
    EXPECT_EQ(Writes(kLatch), Writes(kLatchPlain));
    Click("Latch");
    Answer(1);
    EXPECT_TRUE(mLatch->GetToggleState());
    // The count stays at one because the cancelled question wrote neither a new value nor the old
    // one again.
    EXPECT_EQ(Writes(kLatch).size(), 1u);
    Click("Latch");
    Answer(0);
    EXPECT_FALSE(mLatch->GetToggleState());
    EXPECT_EQ(Writes(kLatch), (std::vector<float>{1.0f, 0.0f}));
}

TEST_F(ConfirmationButtonTest, ADisabledButtonAsksNothingAndAGoneButtonIsNotClicked)
{
    mReset->setEnabled(false);
    Click("Reset");
    EXPECT_FALSE(mPopup->isVisible());
    mReset->setEnabled(true);

    mBuilder->mEdits.clear();
    Click("Latch");
    ASSERT_TRUE(mPopup->isVisible());
    // The button is destroyed while its question is still open, and mLatch dangles from here on.
    // The answer must close the popup without reaching the button.
    delete mBuilder->FindComponent("Latch");
    Answer(0);
    EXPECT_FALSE(mPopup->isVisible());
    EXPECT_TRUE(Writes(kLatch).empty());
}

// The fixture can't serve here, since its SetUp demands a build that succeeds. The test therefore
// starts and stops the framework itself.
TEST(ConfirmationButtonSkin, WithoutTheMessagePopupTheSkinFails)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
    StartGuiFramework();
    {
        // The inner block destroys the builder and the folder before the framework is stopped.
        SkinFolder folder;
        SkinTestBuilder builder;
        // All four parameters are registered as in the fixture, so the skins differ by the popup
        // alone.
        for (int32_t id = kReset; id <= kLatchPlain; ++id)
            builder.AddContinuous(id, id == kReset        ? "Reset"
                                      : id == kResetPlain ? "ResetPlain"
                                      : id == kLatch      ? "Latch"
                                                          : "LatchPlain");
        EXPECT_FALSE(builder.BuildUI(folder.Write("skin/confirm_gui.xml", Skin(false)), "", true));
        EXPECT_NE(builder.GetErrorText().find("Mandatory component MessagePopup not found"), std::string::npos)
            << builder.GetErrorText();
        // The context is detached after a failed build too, in the same order as in TearDown.
        builder.mView.DetachOpenGLContext();
    }
    StopGuiFramework();
}

} // namespace
