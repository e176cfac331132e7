// The browser's small widgets: the component flasher's fade and its skin
// errors; the editable button's rename flow, label shortening, drag release,
// small buttons and side text, and the filter item's outline; the search
// bar's debounce and input rule.
#include "ElementFixture.h"
#include "ImageProbes.h"
#include "SkinTestKit.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "LookAndFeel/GuiFramework.h"
#include "LookAndFeel/Glyphs.h"
#include "PresetBrowser/EditableButton.h"
#include "PresetBrowser/SmartSearchBar.h"
#include "Product/ProductTable.h"
#include "widgets/ComponentFlasher.h"
#include "widgets/TextBox.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Finds the named signal in the source's table and connects f to it. Sig must be the exact
// signature the signal was declared with, because the any_cast throws boost::bad_any_cast on
// another type. EXPECT_TRUE records an unknown name but does not stop the function. The result is
// a plain connection, which does not disconnect when it goes out of scope, so a caller that needs
// that holds it in a scoped_connection.
template <typename Sig> boost::signals2::connection Listen(Signals& source, const std::string& name, std::function<Sig> f)
{
    TypedEntry entry;
    EXPECT_TRUE(source.GetSignal(name, entry)) << name;
    return boost::any_cast<Signal<Sig>*>(entry.mContent)->connect(f);
}

// ---------------------------------------------------------------------------
// Component flasher

const juce::Colour kRest(0xFF000000);
const juce::Colour kWhite(0xFFFFFFFF);

// Rate 20 means a tick every 1000 / 20 = 50 ms, so a fade-out of 1000 ms takes 20 steps. After
// tick t the mix is (20 - t) / 20: 0.95 at tick 1, 0.5 at tick 10 and 0 at tick 20.
TEST(ComponentFlasher, FadesBackToTheRestColourInTwentyTicks)
{
    SmartComponent target("Target");
    target.mBgColour = kRest;
    ComponentFlasher flasher("Flash", ComponentFlasherAttributes::Make(kWhite, 20, 0, 1000));
    flasher.AddComponent(&target, ComponentFlasherEntry::kBackground, juce::Colour(ComponentFlasher::kUseFlasherColour));
    EXPECT_EQ(flasher.mFadeOutSteps, 20u);

    // The slot is fetched by its name and signature, as a skin's connect element names it, so the
    // registration is covered as well as the flash itself.
    SlotOf<void()>(flasher, "FlashComponents")();
    EXPECT_EQ(target.mBgColour, kWhite) << "no fade-in: the full mix at once";
    EXPECT_TRUE(flasher.isTimerRunning());
    EXPECT_EQ(flasher.getTimerInterval(), 50);
    for (int tick = 1; tick <= 20; ++tick) {
        // FireTimer answers whether a running timer was there to fire. ASSERT ends the test at the
        // first missing tick, where EXPECT would report a failure for each tick left.
        ASSERT_TRUE(FireTimer(flasher));
        EXPECT_EQ(target.mBgColour, kRest.interpolatedWith(kWhite, (20 - tick) / 20.0f)) << tick;
    }
    EXPECT_EQ(target.mBgColour, kRest);
    // Tick 21 still finds the timer running, so this is true; that tick has no step left to show.
    EXPECT_TRUE(FireTimer(flasher));
    EXPECT_FALSE(flasher.isTimerRunning()) << "the tick after the last step stops the timer";
}

TEST(ComponentFlasher, LeavesAColourThatAnotherWidgetChanged)
{
    SmartComponent target("Target");
    target.mBgColour = kRest;
    SmartComponent text("Text");
    text.SetTextColour(kRest);
    ComponentFlasher flasher("Flash", ComponentFlasherAttributes::Make(kWhite, 20, 0, 1000));
    flasher.AddComponent(&target, ComponentFlasherEntry::kBackground, juce::Colour(ComponentFlasher::kUseFlasherColour));
    // Half the amount of its own red.
    flasher.AddComponent(&text, ComponentFlasherEntry::kText, juce::Colour(0x80FF0000));
    flasher.StartFlash();
    // The alpha of the entry's colour becomes the mix amount and the colour itself is taken as
    // opaque: 0x80 gives 128 / 255, about half of full red over black.
    EXPECT_EQ(text.mTextColour, kRest.interpolatedWith(juce::Colour(0xFFFF0000), 128 / 255.0f));
    // One tick lets the flasher write its own colours first, so the change from outside lands in
    // the middle of a fade.
    FireTimer(flasher);
    const juce::Colour other(0xFF2060A0);
    target.mBgColour = other;
    // After the tick above, 19 steps and the stopping tick remain. 25 calls run past that end, and
    // those made after the timer has stopped do nothing.
    for (int tick = 0; tick < 25; ++tick)
        FireTimer(flasher);
    EXPECT_EQ(target.mBgColour, other);
    EXPECT_EQ(text.mTextColour, kRest);
    // The entry is still in the map after the flash, marked inactive; at() would throw if it had
    // been removed.
    EXPECT_FALSE(flasher.GetEntries().at(&target).mActive);

    // A new trigger during a flash starts over from the present colours; stopping restores them.
    flasher.StartFlash();
    // The new flash took the changed background as its rest colour, so stopping brings that value
    // back and not the black of the first flash.
    flasher.StopFlash();
    EXPECT_EQ(target.mBgColour, other);
    EXPECT_EQ(text.mTextColour, kRest);
}

// A step count is the fade time divided by the period of 1000 / rate ms: 100 ms at rate 20 is 100
// / 50 = 2 steps. A fade-in of 0 ms has no steps, but a fade-out gets at least one: 10 / 50 rounds
// down to 0 and is raised to 1.
TEST(ComponentFlasher, StepCountsAndTheRefusedRate)
{
    struct Case {
        int64_t mRate, mFadeIn, mFadeOut;
        uint32_t mInSteps, mOutSteps;
    };
    for (const Case& c : std::vector<Case>{{20, 0, 1000, 0, 20}, {20, 0, 10, 0, 1}, {20, 100, 500, 2, 10}, {1, 0, 0, 0, 1}}) {
        SCOPED_TRACE(c.mFadeOut);
        const ComponentFlasherAttributes a = ComponentFlasherAttributes::Make(kWhite, c.mRate, c.mFadeIn, c.mFadeOut);
        EXPECT_EQ(a.mFadeInSteps, c.mInSteps);
        EXPECT_EQ(a.mFadeOutSteps, c.mOutSteps);
    }
    // A rate of zero or less gives no usable timer period, so Make throws instead of returning
    // attributes.
    for (int64_t rate : {0, -5})
        EXPECT_NE(ThrownMessage([&] { ComponentFlasherAttributes::Make(kWhite, rate, 0, 1000); }).find("refresh-rate"),
                  std::string::npos);

    // With a fade-in the colour climbs first, then falls back.
    SmartComponent target("Target");
    target.mBgColour = kRest;
    ComponentFlasher flasher("Flash", ComponentFlasherAttributes::Make(kWhite, 20, 100, 100));
    flasher.AddComponent(&target, ComponentFlasherEntry::kBackground, juce::Colour(ComponentFlasher::kUseFlasherColour));
    flasher.StartFlash();
    // With fade-in steps StartFlash leaves the rest colour in place; the first mix comes with the
    // first tick.
    EXPECT_EQ(target.mBgColour, kRest);
    std::vector<juce::Colour> seen;
    // The loop also stores the colour after the stopping tick, which changes nothing. Two steps
    // up, two down and that tick make the five entries: half, full, half, rest, rest.
    while (FireTimer(flasher))
        seen.push_back(target.mBgColour);
    const juce::Colour half = kRest.interpolatedWith(kWhite, 0.5f);
    EXPECT_EQ(seen, (std::vector<juce::Colour>{half, kWhite, half, kRest, kRest}));
}

// Puts the given action element into a skin with two possible targets, Lamp with a background
// colour and Label with a text colour. The text is spliced in as it is, so it has to be
// well-formed XML.
std::string FlasherSkin(const std::string& flasher)
{
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode><components x="0" y="0" w="300" h="100">
  <smartcomponent title="Lamp" x="0" y="0" w="50" h="50" bg-color="ff101010"/>
  <smartcomponent title="Label" x="60" y="0" w="50" h="50" text-color="ff202020"/>
</components><actions>)" +
           flasher + "</actions></rootnode>";
}

// The framework is started before the first builder and stopped after the last one is gone: the
// first lives in a block of its own, the others end with their turn of the loop.
TEST(ComponentFlasher, BuiltFromTheSkin)
{
    StartGuiFramework();
    SkinFolder folder;
    {
        SkinTestBuilder builder;
        ASSERT_TRUE(builder.BuildUI(folder.Write("flash.xml", FlasherSkin(R"(<component-flasher title="Flash" refresh-rate="10" fade-out="2000" flash-color="80ffffff">
            <smartcomponent title="Lamp" flash-type="bg-color"/>
            <smartcomponent title="Label" flash-type="text-color" flash-color="ffffff00"/>
            <other title="Ignored"/></component-flasher>)")),
                                    "", true))
            << builder.GetErrorText();
        auto* flasher = dynamic_cast<ComponentFlasher*>(builder.FindAction("Flash"));
        ASSERT_NE(flasher, nullptr);
        // Rate 10 gives 1000 / 10 = 100 ms per tick, and a fade-out of 2000 ms is then 20 steps.
        EXPECT_EQ(flasher->GetPeriodMs(), 100);
        EXPECT_EQ(flasher->mFadeOutSteps, 20u);
        // The element has three children but two entries result: the one named other is passed
        // over without an error.
        ASSERT_EQ(flasher->GetEntries().size(), 2u);
        // Lamp names no flash colour and Label names opaque yellow, yet both end with the
        // flasher's 80ffffff, split into opaque white and the amount 0x80 / 255.
        for (const auto& [component, entry] : flasher->GetEntries()) {
            EXPECT_EQ(entry.mFlashColour, kWhite) << "opaque yellow stands for the flasher's colour";
            EXPECT_NEAR(entry.mFlashAmount, 128 / 255.0f, 1e-6);
        }
        // This slot takes an int, but the 7 has no part in the result: with no fade-in Lamp goes
        // to the full mix at once, about 16 + 239 * 0.5 = 136 in each colour channel.
        SlotOf<void(int)>(*flasher, "FlashComponentsInt")(7);
        EXPECT_EQ(builder.FindComponent("Lamp")->mBgColour,
                  juce::Colour(0xff101010).interpolatedWith(kWhite, 128 / 255.0f));
    }
    struct Bad {
        const char* mXml;
        const char* mMessage;
    };
    // The first four rows break one thing at a time: title missing, title unknown, flash type
    // missing, flash type unknown. The last row has no children, so the rate is refused on its own
    // account.
    for (const Bad& bad : std::vector<Bad>{
             {R"(<component-flasher title="F"><smartcomponent flash-type="bg-color"/></component-flasher>)",
              "Attribute (title) required not defined"},
             {R"(<component-flasher title="F"><smartcomponent title="Nobody" flash-type="bg-color"/></component-flasher>)",
              "[ComponentFlasher] Unknown component Nobody"},
             {R"(<component-flasher title="F"><smartcomponent title="Lamp"/></component-flasher>)",
              "Attribute (flash-type) required not defined"},
             {R"(<component-flasher title="F"><smartcomponent title="Lamp" flash-type="border"/></component-flasher>)",
              "Unknown flash-type in component-flasher F: border"},
             {R"(<component-flasher title="F" refresh-rate="0"/>)", "refresh-rate must be 1 or more"},
         }) {
        SCOPED_TRACE(bad.mXml);
        SkinTestBuilder builder;
        // bad.xml is overwritten on each turn and the builder is new, so no title or error text is
        // left over from the row before.
        EXPECT_FALSE(builder.BuildUI(folder.Write("bad.xml", FlasherSkin(bad.mXml)), "", true));
        EXPECT_NE(builder.GetErrorText().find(bad.mMessage), std::string::npos) << builder.GetErrorText();
    }
    StopGuiFramework();
}

// ---------------------------------------------------------------------------
// Editable button and filter item

TEST(EditableButtonLabel, Shortening)
{
    const std::string twenty = "Abcdefgh_middle_WXYZ";
    ASSERT_EQ(twenty.size(), 20u);
    struct Case {
        int mLength;
        std::string mText, mShown;
    };
    // A length n keeps the first n - 4 and the last four characters, with three dots between that
    // are not counted: 12 gives 8 + 4 characters, shown as 15. Below 4 just the last n remain, as
    // in "...XYZ" for 3. A length of 0 turns shortening off, and a text of n characters or fewer
    // is shown whole, as with 20.
    for (const Case& c : std::vector<Case>{{12, twenty, "Abcdefgh...WXYZ"},
                                           {0, twenty, twenty},
                                           {20, twenty, twenty},
                                           {19, twenty, "Abcdefgh_middle...WXYZ"},
                                           {4, twenty, "...WXYZ"},
                                           {3, twenty, "...XYZ"},
                                           {1, twenty, "...Z"},
                                           {12, "Short", "Short"}}) {
        SCOPED_TRACE(c.mLength);
        EXPECT_EQ(EllipsizeLabel(c.mText, c.mLength), c.mShown);
        EditableButton button("B", false);
        // The free function and the button must agree. The button shortens just what it shows, so
        // GetText still answers the whole text.
        button.SetEllipsisLength(c.mLength);
        button.SetText(c.mText);
        EXPECT_EQ(button.GetLabelText(), c.mShown);
        EXPECT_EQ(button.GetText(), c.mText);
    }
}

TEST(EditableButtonLabel, TheAbbreviatedInstrument)
{
    const std::string full = AbbreviatedInstrumentFullLabel();
    EXPECT_EQ(full, Norvane::WrapperLib::GetProductLabel(Norvane::WrapperLib::GetProductIdFromName("Ormond Dovetail")))
        << "the product table's label of the instrument";
    struct Case {
        int mLength;
        std::string mText, mShown, mAnswered;
    };
    // At length 0 the full label is shown in its fixed short form, while GetText still answers the
    // full one. At length 12 the usual shortening shows instead: the first eight characters, dots
    // and the last four. The last two rows are other texts and stay as they are.
    for (const Case& c : std::vector<Case>{{0, full, AbbreviatedInstrumentLabel(), full},
                                           {12, full, "Ormond D...Zorv", full},
                                           {0, "Ormond Dovetail", "Ormond Dovetail", "Ormond Dovetail"},
                                           {0, "Halvex Zorv", "Halvex Zorv", "Halvex Zorv"}}) {
        SCOPED_TRACE(c.mText + " at " + std::to_string(c.mLength));
        EditableButton button("B", false);
        button.SetEllipsisLength(c.mLength);
        button.SetText(c.mText);
        EXPECT_EQ(button.GetLabelText(), c.mShown);
        EXPECT_EQ(button.GetText(), c.mAnswered);
        // Setting it again leaves the label as it is.
        button.SetText(c.mText);
        EXPECT_EQ(button.GetLabelText(), c.mShown);
    }
}

class EditableButtonTest : public ElementTest {
  protected:
    // The extra attributes go into the middle of the element, before the colours. The four colours
    // all differ, so a test can tell which of them a part of the editor took.
    EditableButton& MakeButton(const std::string& attributes = R"(editable="1")")
    {
        return Make<EditableButton>(EditableButton::Create,
                                    R"(<editablebutton title="B" x="10" y="10" w="200" h="24" text="Lead" )" + attributes +
                                        R"( text-color="ff909090" text-color-active="ffffffff" bg-color="ff303030" bg-active-color="ff505050"/>)",
                                    "B");
    }
    // Press and release at one point inside the 200 x 24 button. mForceHover stands in for a
    // pointer resting on the button, and it stays set afterwards.
    void Click(EditableButton& button)
    {
        button.mForceHover = true;
        button.mouseDown(MakeMouseEvent(button, {20, 10}));
        button.mouseUp(MakeMouseEvent(button, {20, 10}));
    }
};

TEST_F(EditableButtonTest, RenameWithReturnEscapeAndFocusLoss)
{
    EditableButton& button = MakeButton();
    TextBox& box = button.GetTextBox();
    EXPECT_EQ(box.getName(), "B_textEditor");
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.GetEditor().findColour(juce::TextEditor::textColourId), juce::Colour(0xff909090))
        << "the editor types in the off text colour";
    EXPECT_EQ(box.GetEditor().findColour(juce::TextEditor::highlightColourId), juce::Colour(0xff505050));

    Click(button);
    ASSERT_TRUE(button.IsEditorOpen());
    EXPECT_TRUE(box.isVisible());
    // These bounds are relative to the button, so its own position of 10, 10 does not appear: the
    // editor covers the whole button.
    EXPECT_EQ(box.getBounds(), juce::Rectangle<int>(0, 0, 200, 24));
    EXPECT_EQ(box.GetEditor().getText(), "Lead") << "the edit starts from the label";
    // The false argument keeps setText from sending a change message, so it is the Return handler
    // called next that carries the new text into the button.
    box.GetEditor().setText("Bass Line", false);
    box.textEditorReturnKeyPressed(box.GetEditor());
    EXPECT_FALSE(button.IsEditorOpen());
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(button.GetText(), "Bass Line");
    EXPECT_FALSE(button.GetToggleState()) << "not kept selected unless the owner asks";

    button.SetKeepSelectedAfterRename(true);
    Click(button);
    box.GetEditor().setText("", false);
    box.textEditorReturnKeyPressed(box.GetEditor());
    EXPECT_EQ(button.GetText(), "") << "Return with an empty editor sets an empty label";
    EXPECT_TRUE(button.GetToggleState());

    button.SetText("Pad");
    Click(button);
    box.GetEditor().setText("Pads and more", false);
    box.textEditorEscapeKeyPressed(box.GetEditor());
    EXPECT_EQ(button.GetText(), "Pad") << "Escape puts the stored text back";
    // Staying selected after a rename is still switched on here, so this shows that a cancelled
    // edit does not select the button.
    EXPECT_FALSE(button.GetToggleState());
    EXPECT_FALSE(button.IsEditorOpen());

    // The window losing the keyboard focus (a host's window takes it) keeps
    // the field open for the keys that follow.
    Click(button);
    ASSERT_TRUE(button.IsEditorOpen());
    button.textEditorFocusLost(box.GetEditor());
    EXPECT_TRUE(button.IsEditorOpen());
    box.textEditorEscapeKeyPressed(box.GetEditor());
    EXPECT_FALSE(button.IsEditorOpen());
    EXPECT_FALSE(button.GetToggleState());
    EXPECT_EQ(button.GetText(), "Pad");

    // Typing obeys the name rule and the 32-character limit.
    Click(button);
    // Emptied first, because the editor opens holding "Pad" and those letters would count towards
    // the limit.
    box.GetEditor().setText("", false);
    // insertTextAtCaret passes through the editor's input filter, which setText skips. Of the 80
    // characters the 40 semicolons are dropped, and the 40 letters left are cut to 32.
    box.GetEditor().insertTextAtCaret(juce::String::repeatedString("a;", 40));
    EXPECT_EQ(box.GetEditor().getText(), juce::String::repeatedString("a", 32));
    button.CloseEditor();
}

TEST_F(EditableButtonTest, NotEditableNeverOpensAndADragReleaseDoesNotToggle)
{
    EditableButton& fixed = MakeButton(R"(editable="0")");
    Click(fixed);
    EXPECT_FALSE(fixed.IsEditorOpen());
    EXPECT_TRUE(fixed.GetToggleState()) << "a plain click toggles";
    Click(fixed);
    EXPECT_FALSE(fixed.GetToggleState());

    // A drag needs a drag-and-drop container above the button.
    struct Container : juce::Component, juce::DragAndDropContainer {
    } container;
    // The next button goes on a fresh ground, which is then put into the container. The reference
    // fixed is not used after this.
    NewGround();
    EditableButton& button = MakeButton(R"(editable="0")");
    container.setBounds(0, 0, 400, 100);
    container.addAndMakeVisible(*mGround);
    button.SetDraggable(true, "DRAG_PLAYLIST");
    button.mForceHover = true;
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    // A drag needs more than a position: the press point, fixed here at 20, 10, from which the
    // distance is measured, and the flag that tells the event that the mouse has moved since the
    // press.
    const auto event = [&](juce::Point<float> at, bool dragged) {
        return juce::MouseEvent(source, at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &button, &button, now, {20.0f, 10.0f},
                                now, 1, dragged);
    };
    button.mouseDown(event({20.0f, 10.0f}, false));
    button.mouseDrag(event({20.2f, 10.0f}, true));
    EXPECT_FALSE(button.IsDragging()) << "less than half a pixel";
    button.mouseDrag(event({26.0f, 10.0f}, true));
    EXPECT_TRUE(button.IsDragging());
    button.mouseUp(event({26.0f, 10.0f}, true));
    // The toggle was off before the press, so a release that ends a drag leaves it off where a
    // plain click would have turned it on.
    EXPECT_FALSE(button.GetToggleState());
    EXPECT_FALSE(button.IsDragging());
    // The fixture owns the ground and outlives the container, which is a local, so the ground is
    // taken out before the container is destroyed.
    container.removeChildComponent(mGround.get());
}

TEST_F(EditableButtonTest, SmallButtonsAndSideText)
{
    EditableButton& button = MakeButton();
    // As a filter list gives its items: the text icons' font, no icon.
    ButtonIconAttributes listIcon;
    listIcon.mHasIcon = true;
    listIcon.mIconFontName = kIconFontFile;
    button.SetIconAttributes(listIcon);
    EXPECT_EQ(button.GetOptionalText(), "");
    Button* del = button.CreateDeleteButton();
    Button* edit = button.CreateEditButton();
    EXPECT_EQ(del->getName(), "B delete");
    EXPECT_EQ(edit->getName(), "B edit");
    // Each draws a glyph its font has (not the missing-glyph box) at most of
    // its height, and takes a click anywhere on its square.
    for (const Button* small : {del, edit}) {
        // Glyph 0 is a font's missing-glyph box, so a list that starts with another number means
        // the font can really draw the icon's text.
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        const ButtonIconAttributes& icon = small->GetIcon();
        icon.mIconFont.getTypefacePtr()->getGlyphPositions(juce::String::fromUTF8(icon.mIconText.c_str()), glyphs,
                                                           offsets);
        ASSERT_FALSE(glyphs.isEmpty()) << small->getName();
        EXPECT_NE(glyphs[0], 0) << small->getName();
        // The small buttons are 18 pixels high and the glyph takes 0.8 of that, 14.4.
        EXPECT_NEAR(icon.mIconFont.getHeight(), 18.0f * 0.8f, 0.01f) << small->getName();
    }
    EXPECT_TRUE(del->hitTest(2, 2));
    EXPECT_TRUE(edit->hitTest(9, 9));
    TextBox* side = button.CreateOptionalText("12");
    EXPECT_EQ(side->getName(), "B_optionalText");
    EXPECT_EQ(button.GetOptionalText(), "12");
    // Height 24: s = 18, m = 3.
    EXPECT_EQ(del->getBounds(), juce::Rectangle<int>(179, 3, 18, 18));
    // The row is laid out from the right edge at 200: delete at 200 - 3 - 18 = 179, then edit at
    // 179 - 3 - 18 = 158.
    EXPECT_EQ(edit->getBounds(), juce::Rectangle<int>(158, 3, 18, 18));
    // The side text is two small buttons wide and keeps a double gap to the edit button: 158 - 6 -
    // 36 = 116.
    EXPECT_EQ(side->getBounds(), juce::Rectangle<int>(116, 3, 36, 18));
    // The side text rests in a grey of its own, not in the button's off text colour ff909090.
    EXPECT_EQ(side->mTextColour, juce::Colour(0xFF808080));
    EXPECT_FALSE(del->isVisible());
    EXPECT_FALSE(edit->isVisible());

    button.MouseEnteredGroup(MakeMouseEvent(button, {5, 5}));
    EXPECT_TRUE(del->isVisible());
    EXPECT_TRUE(edit->isVisible());
    button.MouseExitedGroup(MakeMouseEvent(button, {5, 5}));
    EXPECT_FALSE(del->isVisible());

    // The side text lights up in the on text colour and fades back.
    ComponentFlasher* flasher = button.GetOptionalTextFlasher();
    ASSERT_NE(flasher, nullptr);
    EXPECT_EQ(flasher->GetName(), "flash-box-opt-B");
    EXPECT_EQ(flasher->mFadeInSteps, 4u);
    EXPECT_EQ(flasher->mFadeOutSteps, 12u);
    flasher->StartFlash();
    int ticks = 0;
    bool reachedFull = false;
    // The cap of 100 keeps the test from hanging if the flasher fails to stop its timer.
    while (FireTimer(*flasher) && ticks < 100) {
        ++ticks;
        // The full colour shows in the middle of the run and is gone at its end, so it has to be
        // caught on the way.
        reachedFull = reachedFull || side->mTextColour == button.GetOnTextColour();
    }
    EXPECT_TRUE(reachedFull);
    EXPECT_EQ(side->mTextColour, juce::Colour(0xFF808080));
    // Four steps in, twelve out, and the tick that finds nothing left and stops the timer.
    EXPECT_EQ(ticks, 4 + 12 + 1);
}

TEST_F(EditableButtonTest, FilterItemOutline)
{
    auto& item = Make<FilterItem>(EditableButton::Create,
                                  R"(<filteritem title="F" x="10" y="10" w="120" h="30" text="" bg-color="ff202020" rounded-corners-size="6" grad-outline-color="ff60c0ff"/>)",
                                  "F");
    TestWindow window("outline", *mGround);
    const juce::Image image = Snapshot(item);
    // Top edge in the outline colour, bottom edge darker, sides dark grey.
    EXPECT_NEAR(image.getPixelAt(60, 0).getBlue(), 0xff, 40);
    // The item is 120 x 30, so x = 60 is clear of the corners of radius 6 and y = 29 is the last
    // row; the point 0, 15 below is the middle of the left side.
    EXPECT_LT(image.getPixelAt(60, 29).getBlue(), 0x90);
    const juce::Colour side = image.getPixelAt(0, 15);
    EXPECT_NEAR(side.getRed(), 0x1e, 12);
    EXPECT_NEAR(side.getBlue(), 0x23, 12);
    WriteSnapshot(image, "filteritem_outline");
}

// ---------------------------------------------------------------------------
// Search bar

class SearchBarTest : public ElementTest {
  protected:
    // max-length is 5, and the input test types far past it to show that the limit of 32 holds
    // instead. The listener counts the announcements; assigning mConnection drops a connection
    // made by an earlier call.
    SmartSearchBar& MakeBar(const std::string& attributes = "")
    {
        SmartSearchBar& bar = Make<SmartSearchBar>(
            SmartSearchBar::Create,
            R"(<smartsearchbar title="Search" x="0" y="0" w="200" h="24" max-length="5" )" + attributes + "/>", "Search");
        mConnection = Listen<void()>(bar, "SearchChanged", [this] { ++mChanges; });
        return bar;
    }
    int mChanges = 0;
    // The bar is held by the base fixture and outlives these members. Disconnecting here, before
    // mChanges goes, keeps a late signal from reaching a counter that no longer exists.
    boost::signals2::scoped_connection mConnection;
};

TEST_F(SearchBarTest, ThreeKeysGiveOneChangeAfterTheDelay)
{
    SmartSearchBar& bar = MakeBar();
    EXPECT_EQ(bar.GetRefreshDelay(), 250);
    EXPECT_TRUE(bar.IsEditable());
    for (const char key : {'a', 'b', 'c'}) {
        EXPECT_FALSE(bar.keyPressed(juce::KeyPress(key), &bar.GetEditor())) << "the key goes on";
        // The interval is the whole delay after each key, and nothing is announced until the timer
        // fires, so three keys end in one change.
        EXPECT_EQ(bar.getTimerInterval(), 250);
        EXPECT_EQ(mChanges, 0);
    }
    EXPECT_TRUE(FireTimer(bar));
    EXPECT_EQ(mChanges, 1);
    EXPECT_FALSE(FireTimer(bar)) << "one change, then the timer rests";

    // No key was pressed since the last firing and no timer is pending, so the change counted next
    // comes from Escape itself.
    bar.GetEditor().setText("abc", false);
    bar.textEditorEscapeKeyPressed(bar.GetEditor());
    EXPECT_EQ(mChanges, 2) << "Escape announces at once";

    // These three calls leave a delay running, a text in the editor and a committed text, so Clear
    // has all three to undo.
    bar.keyPressed(juce::KeyPress('d'));
    bar.GetEditor().setText("abcd", false);
    bar.CommitEditorText();
    bar.Clear();
    EXPECT_EQ(bar.GetText(), "");
    EXPECT_EQ(bar.GetCommittedText(), "");
    EXPECT_FALSE(bar.isTimerRunning());
    EXPECT_EQ(mChanges, 2) << "Clear announces nothing";
}

TEST_F(SearchBarTest, InputRuleAndDelayAttribute)
{
    SmartSearchBar& bar = MakeBar(R"(refresh-delay="400" editable="0")");
    EXPECT_EQ(bar.GetRefreshDelay(), 400);
    EXPECT_TRUE(bar.IsEditable()) << "the search bar is always editable";
    juce::TextEditor& editor = bar.GetEditor();
    editor.insertTextAtCaret(juce::String::repeatedString("x", 32));
    editor.insertTextAtCaret("y");
    EXPECT_EQ(editor.getText().length(), 32) << "a 33rd character is refused, whatever the box's own maxlength";
    // Emptied so that the next text is not refused for its length. What is missing from the result
    // was dropped by the character rule: %, ; and * go, while the space and the brackets pass.
    editor.setText("", false);
    editor.insertTextAtCaret("a%b;c*d (e)");
    EXPECT_EQ(editor.getText(), "abcd (e)");
}

} // namespace
