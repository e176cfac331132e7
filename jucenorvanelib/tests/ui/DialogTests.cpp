// Dialogs: the button and entry layout, the name check, the modal and
// non-modal showings through the scripted and the default presenter (button
// results, the close button, Escape, a refusing callback, the stored entries),
// the OK/cancel guard, and a snapshot of an open dialog probed by pixels.
#include "ImageProbes.h"
#include "MessageLoop.h"
#include "ScriptedPresenter.h"
#include "UITestKit.h"

#include "LookAndFeel/AColour.h"
#include "dialogs/NameRules.h"
#include "dialogs/NorvaneDialog.h"
#include "dialogs/OkCancelDialog.h"
#include "dialogs/Presenter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Checks that the variable exists, not that a display answers; an empty DISPLAY passes too.
bool HasDisplay()
{
    return std::getenv("DISPLAY") != nullptr;
}

// The void signals given, by name, in the order they fire.
class VoidSignalLog {
  public:
    // The slots capture this, so the log must stay in place while it listens.
    VoidSignalLog(Signals& source, std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            TypedEntry entry;
            EXPECT_TRUE(source.GetSignal(name, entry)) << name;
            mConnections.emplace_back(
                boost::any_cast<Signal<void()>*>(entry.mContent)->connect([this, text = std::string(name)] {
                    mEvents.push_back(text);
                }));
        }
    }
    std::vector<std::string> mEvents;

  private:
    // Declared after mEvents and so destroyed before it: the slots are cut off while the list they
    // append to still exists.
    std::vector<boost::signals2::scoped_connection> mConnections;
};

TEST(DialogLayout, ButtonsSitRightAlignedInTheirRow)
{
    struct Case {
        int mWidth;
        int mButtons;
        int mButtonWidth;
        std::vector<int> mX;
    };
    // Each button takes its width plus 20 pixels, counted from the right edge. In 400 pixels two
    // buttons of 80 start at 400 - 2 * 100 = 200 and at 300; in 300 pixels four fit because they
    // narrow to 300 / 4 - 20 = 55.
    for (const Case& c : {Case{300, 4, 55, {0, 75, 150, 225}}, Case{400, 2, 80, {200, 300}}}) {
        NorvaneDialog dialog("D", c.mWidth, 200, nullptr);
        for (int i = 0; i < c.mButtons; ++i)
            dialog.AddButton("B" + std::to_string(i), {});
        for (int i = 0; i < c.mButtons; ++i) {
            const juce::Rectangle<int> bounds = dialog.GetButton(static_cast<size_t>(i))->getBounds();
            EXPECT_EQ(bounds, juce::Rectangle<int>(c.mX[static_cast<size_t>(i)], 200 - 27, c.mButtonWidth, 22))
                << c.mWidth << " wide, button " << i;
        }
    }
}

TEST(DialogLayout, EntriesFollowTheDescription)
{
    NorvaneDialog dialog("D", 400, 200, nullptr);
    dialog.SetDescription("Two lines of text", 40);
    EXPECT_EQ(dialog.GetDescription().getBounds(), juce::Rectangle<int>(10, 5, 380, 40));
    EXPECT_EQ(dialog.GetMaxNameLength(), 128);
    juce::TextEditor* first = dialog.AddTextEditor("First", "First", "", {});
    juce::TextEditor* second = dialog.AddTextEditor("Second", "Second", "", {});
    EXPECT_EQ(dialog.GetMaxNameLength(), 32) << "an entry lowers the name limit";
    // The entries start 5 pixels below the description, 5 + 40 + 5 = 50, and follow each other
    // every 30 pixels. Their 200 pixels of width are centred in 400.
    EXPECT_EQ(first->getBounds(), juce::Rectangle<int>(100, 50, 200, 25));
    EXPECT_EQ(second->getBounds(), juce::Rectangle<int>(100, 80, 200, 25));
    dialog.SetDescription("");
    EXPECT_EQ(dialog.GetDescription().getHeight(), 0);
    EXPECT_EQ(first->getY(), 10) << "a collapsed description leaves only the margin";

    LogCapture log;
    // The lookup goes to the values stored by a showing, not to the live editor, so it gives an
    // empty string and an error in the log.
    EXPECT_EQ(dialog.GetAttributeValue("First"), "") << "nothing stored before the first showing";
    EXPECT_TRUE(log.Contains("Norvane::JuceNorvaneLib::NorvaneDialog::GetAttributeValue ] Attribute First not "
                             "found for dialog D"));
}

TEST(NameRules, NamesAndIntegers)
{
    // A named string because the cases keep its c_str(), which must stay valid until the loop
    // ends.
    const std::string charset = "Please use alphanumeric characters or any of ' _-.&(){}[]'";
    struct Case {
        std::string mName;
        int mMax;
        const char* mMessage; // null: valid
    };
    // The length is tested before the characters: 39 letters and a comma get the length message.
    // 32 characters still pass a limit of 32. The accented letter is two bytes outside the
    // charset.
    const Case cases[] = {
        {"", 32, "Please enter a name for this config"},
        {std::string(33, 'a'), 32, "The name's length cannot exceed 32 characters"},
        {std::string(32, 'a'), 32, nullptr},
        {std::string(39, 'a') + ",", 32, "The name's length cannot exceed 32 characters"},
        {"a,b", 32, charset.c_str()},
        {"caf\xc3\xa9", 32, charset.c_str()},
        {"Pad (warm) 2 & [dark]", 32, nullptr},
    };
    for (const Case& c : cases) {
        // A valid name must leave the message as it was, so the caller's text survives a passing
        // check.
        std::string message = "untouched";
        EXPECT_EQ(IsValidName(c.mName, c.mMax, message), c.mMessage == nullptr) << c.mName;
        EXPECT_EQ(message, c.mMessage ? c.mMessage : "untouched") << c.mName;
    }
    for (const char* yes : {"+12", "-3", "0"})
        EXPECT_TRUE(IsIntegerString(yes)) << yes;
    for (const char* no : {"12a", " 12", "", "-", "+"})
        EXPECT_FALSE(IsIntegerString(no)) << no;
}

// The showings, once through the scripted presenter and once through JUCE's
// own modal state on the display.
class DialogShowing : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so no presenter is installed and the test body does not
        // run.
        if (!HasDisplay())
            GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
        if (GetParam())
            mScripted = std::make_unique<ScriptedPresenter>();
        else
            mDefault = std::make_unique<ScopedPresenter>(mDefaultPresenter);
    }

    // The button's index is the result of the showing: No, index 0, counts the press and refuses;
    // Yes, index 1, accepts.
    std::unique_ptr<NorvaneDialog> Make(bool modal)
    {
        auto dialog = std::make_unique<NorvaneDialog>("Choice", 300, 140, nullptr);
        dialog->SetModal(modal);
        dialog->SetDescription("Keep the changes?", 40);
        dialog->AddButton("No", [this](NorvaneDialog*) {
            ++mRefusals;
            return false;
        });
        dialog->AddButton("Yes", [](NorvaneDialog*) { return true; });
        dialog->AddTextEditor("Name", "Name", "Pad", {});
        return dialog;
    }

    void Show(NorvaneDialog& dialog)
    {
        // Cleared first, or Finished would take the result of an earlier showing for this one. A
        // failing ASSERT below leaves just this helper, not the test that called it.
        mResult.reset();
        dialog.ShowModal([this](int result) { mResult = result; });
        ASSERT_NE(dialog.GetWindow(), nullptr);
        EXPECT_TRUE(dialog.GetWindow()->isVisible());
        EXPECT_TRUE(GetPresenter().IsModal(*dialog.GetWindow()));
    }
    bool Finished()
    {
        // Gives up after 3000 ms and returns false, so callers assert on it before they read
        // mResult.
        return RunDispatchLoopUntil([this] { return mResult.has_value(); }, 3000);
    }

    // Declared before mDefault so that it outlives the ScopedPresenter that was given it.
    DefaultPresenter mDefaultPresenter{false};
    std::unique_ptr<ScopedPresenter> mDefault;
    std::unique_ptr<ScriptedPresenter> mScripted;
    std::optional<int> mResult;
    int mRefusals = 0;
};

TEST_P(DialogShowing, ModalEndsWithTheButtonThatAnswersTrue)
{
    auto dialog = Make(true);
    Show(*dialog);
    dialog->GetEditor(0)->setText("Bright pad", true);
    // triggerClick posts the click to the message queue, so nothing happens until the loop runs. A
    // fixed wait is needed here, as the expected outcome is that the dialog does not end.
    dialog->GetButton(0)->triggerClick();
    RunDispatchLoopFor(50);
    EXPECT_EQ(mRefusals, 1);
    EXPECT_FALSE(mResult.has_value()) << "a callback answering false keeps it open";
    EXPECT_NE(dialog->GetWindow(), nullptr);

    dialog->GetButton(1)->triggerClick();
    ASSERT_TRUE(Finished());
    EXPECT_EQ(*mResult, 1);
    EXPECT_EQ(dialog->GetWindow(), nullptr);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->GetAttributeValue("Name"), "Bright pad");
}

TEST_P(DialogShowing, CloseButtonAndEscape)
{
    auto dialog = Make(true);
    VoidSignalLog signals(*dialog, {"ButtonClosePressed", "IsNotVisible"});
    Show(*dialog);
    // The ways out differ by number: -1 for the close button, 0 for Escape, and its index for a
    // button. Escape's 0 is also the index of the first button.
    dialog->GetWindow()->closeButtonPressed();
    ASSERT_TRUE(Finished());
    EXPECT_EQ(*mResult, -1);
    EXPECT_EQ(signals.mEvents, (std::vector<std::string>{"ButtonClosePressed", "IsNotVisible"}));

    Show(*dialog);
    // Called through juce::Component, where keyPressed is public.
    EXPECT_TRUE(
        static_cast<juce::Component*>(dialog->GetWindow())->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    ASSERT_TRUE(Finished());
    EXPECT_EQ(*mResult, 0);
    EXPECT_EQ(dialog->GetWindow(), nullptr);
}

TEST_P(DialogShowing, NonModalEndsThroughItsCloseButton)
{
    auto dialog = Make(false);
    VoidSignalLog signals(*dialog, {"IsVisible", "IsNotVisible"});
    dialog->Open({});
    ASSERT_NE(dialog->GetWindow(), nullptr);
    EXPECT_TRUE(dialog->GetWindow()->isVisible());
    EXPECT_FALSE(GetPresenter().IsModal(*dialog->GetWindow()));
    dialog->GetButton(1)->triggerClick();
    RunDispatchLoopFor(50);
    EXPECT_NE(dialog->GetWindow(), nullptr) << "a true answer does not end a non-modal dialog";

    dialog->GetWindow()->closeButtonPressed();
    // Open was given no callback, so mResult stays empty here and the end is seen by the window
    // going away.
    ASSERT_TRUE(RunDispatchLoopUntil([&] { return dialog->GetWindow() == nullptr; }, 3000));
    EXPECT_EQ(signals.mEvents, (std::vector<std::string>{"IsVisible", "IsNotVisible"}));
    EXPECT_EQ(dialog->GetAttributeValue("Name"), "Pad");
}

TEST_P(DialogShowing, ACompletionAfterTheDialogWentDoesNothing)
{
    auto dialog = Make(true);
    bool called = false;
    dialog->ShowModal([&](int) { called = true; });
    // Ends the showing and destroys the dialog before the loop has run, so the pending completion
    // finds no dialog and must drop its result instead of calling back.
    GetPresenter().EndModal(*dialog->GetWindow(), 1);
    dialog.reset();
    RunDispatchLoopFor(50);
    EXPECT_FALSE(called);
}

TEST_P(DialogShowing, OkCancelGuardsOkWithTheNameCheck)
{
    int okCalls = 0;
    // The callback is reached once the entry passes the name check; okCalls tells a refused press
    // from an accepted one.
    OkCancelDialog dialog("Save current velocity curve", "Name of the curve", [&](NorvaneDialog*) {
        ++okCalls;
        return true;
    });
    EXPECT_EQ(dialog.GetOkButton()->getButtonText(), "Ok");
    EXPECT_EQ(dialog.GetCancelButton()->getButtonText(), "Cancel");
    juce::TextEditor* entry = dialog.AddTextEditor("CurveName", "Name", "a,b", {});
    Show(dialog);

    dialog.GetOkButton()->triggerClick();
    RunDispatchLoopFor(50);
    EXPECT_EQ(okCalls, 0);
    EXPECT_FALSE(mResult.has_value());
    EXPECT_FALSE(dialog.GetOkButton()->isEnabled());
    EXPECT_EQ(dialog.GetDescription().getText(), "Please use alphanumeric characters or any of ' _-.&(){}[]'");
    EXPECT_TRUE(dialog.GetDescription().getFont().isBold());
    EXPECT_EQ(dialog.GetDescription().findColour(juce::Label::textColourId), juce::Colour(0xffff0000));
    EXPECT_EQ(dialog.GetAttributeValue("CurveName"), "a,b") << "stored on every OK press";

    // Passing true makes the editor send its change message, which is what enables the button; the
    // short loop run delivers it.
    entry->setText("ab", true);
    RunDispatchLoopFor(30);
    EXPECT_TRUE(dialog.GetOkButton()->isEnabled()) << "typing enables OK again";

    // Sent to the entry rather than the window: here Escape gives the Cancel index, and the OK
    // callback is not run.
    EXPECT_TRUE(entry->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    ASSERT_TRUE(Finished());
    EXPECT_EQ(*mResult, OkCancelDialog::kCancelIndex);
    EXPECT_EQ(okCalls, 0);

    Show(dialog);
    dialog.GetEditor(0)->setText("Soft curve", true);
    dialog.GetOkButton()->triggerClick();
    ASSERT_TRUE(Finished());
    EXPECT_EQ(*mResult, OkCancelDialog::kOkIndex);
    EXPECT_EQ(okCalls, 1);
}

TEST_P(DialogShowing, SnapshotOfAnOpenDialog)
{
    OkCancelDialog dialog("Save", "Give the new curve a name.", {});
    dialog.SetEntryInset(20);
    dialog.setSize(300, 130);
    dialog.SetDescription("Give the new curve a name.", 50);
    dialog.AddTextEditor("CurveName", "", "Soft curve", {});
    Show(dialog);
    RunDispatchLoopFor(50);
    juce::DialogWindow& window = *dialog.GetWindow();
    const juce::Image snapshot = window.createComponentSnapshot(window.getLocalBounds(), true, 1.0f);
    // One name per presenter, so the second run does not overwrite the picture of the first.
    WriteSnapshot(snapshot, GetParam() ? "dialog_okcancel_scripted" : "dialog_okcancel_default");
    // The snapshot covers the whole window, so dialog coordinates are translated first. x = 5 lies
    // left of the entry inset of 20 and shows bare background.
    const juce::Point<int> inside = window.getLocalPoint(&dialog, juce::Point<int>(5, 100));
    EXPECT_TRUE(Near(snapshot.getPixelAt(inside.x, inside.y), AColour::GetInstance().GetColour("window-bg"), 6))
        << snapshot.getPixelAt(inside.x, inside.y).toDisplayString(true);
    const juce::Rectangle<int> ok = window.getLocalArea(&dialog, dialog.GetOkButton()->getBounds());
    EXPECT_GT(CountDiffering(snapshot, ok, AColour::GetInstance().GetColour("window-bg"), 20), 100) << "the OK button";
    const juce::Rectangle<int> text = window.getLocalArea(&dialog, dialog.GetDescription().getBounds());
    // The reference is a pixel near the label's lower right corner, which the text is not expected
    // to reach, so the count finds glyph pixels whatever the background colour is.
    EXPECT_GT(CountDiffering(snapshot, text, snapshot.getPixelAt(text.getRight() - 2, text.getBottom() - 2), 40), 20)
        << "the description's ink";
    // Its OK was given no callback: it answers true.
    dialog.GetOkButton()->triggerClick();
    ASSERT_TRUE(Finished());
    EXPECT_EQ(*mResult, OkCancelDialog::kOkIndex);
}

INSTANTIATE_TEST_SUITE_P(Presenters, DialogShowing, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Scripted" : "Default";
                         });

} // namespace
