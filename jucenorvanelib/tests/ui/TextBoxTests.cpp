// Text boxes: the input rule of each data type with its logs, typing through
// the editor, attribute errors, focus by the mouse and its loss on a click
// elsewhere, Return and Escape, the ellipsis signals, the password character;
// the parameter-bound box over discrete and data parameters of the fake
// parameter layer, with its creation errors.
#include "ImageProbes.h"
#include "MessageLoop.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "DeclarativeUI/ISmartComponentListener.h"
#include "widgets/TextBox.h"
#include "widgets/TextBoxControlled.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

using Bytes = std::vector<uint8_t>;

// Counts the box's named void signals and its text notifications.
class BoxRecorder : public ISmartComponentListener {
  public:
    // Puts named signals and listener callbacks into the one list mEvents, in order of arrival, so
    // a test can compare how the two kinds interleave, such as "changed", "ReturnKeyPressed",
    // "validated". Recording starts here: text set on the box before the recorder is built leaves
    // no event.
    explicit BoxRecorder(TextBox& box) : ISmartComponentListener("recorder")
    {
        for (const char* name : {"ReturnKeyPressed", "EscapeKeyPressed", "SetEllipsized", "SetNotEllipsized"}) {
            TypedEntry entry;
            EXPECT_TRUE(box.GetSignal(name, entry)) << name;
            // The cast must name the exact stored type. boost::any_cast to another type throws
            // bad_any_cast, so a signal whose signature is not void() ends the test here instead
            // of being skipped.
            mConnections.emplace_back(
                boost::any_cast<Signal<void()>*>(entry.mContent)->connect([this, name = std::string(name)] {
                    mEvents.push_back(name);
                }));
        }
        box.AddListener(this);
    }
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentTextChanged(SmartComponent*) override { mEvents.push_back("changed"); }
    void onSmartComponentTextValidated(SmartComponent*, bool validated) override
    {
        mEvents.push_back(validated ? "validated" : "abandoned");
    }

    std::vector<std::string> mEvents;

  private:
    // Scoped connections cut the lambdas, which hold this, when the recorder goes. Declared after
    // mEvents, they are destroyed first, so no signal can reach a list that is already gone.
    std::vector<boost::signals2::scoped_connection> mConnections;
};

class TextBoxTest : public ::testing::Test {
  protected:
    void SetUp() override { NewGround(); }

    // Gives a test a fresh 400 x 200 parent; the previous ground is destroyed here, so don't use
    // references that Make returned for it afterwards. The builder stays, and with it the
    // parameter values of the bound tests.
    void NewGround()
    {
        mGround = std::make_unique<SmartComponent>("ground");
        mGround->setBounds(0, 0, 400, 200);
        mGround->mBgColour = juce::Colour(0xff202428);
        mGround->UpdateDrawablesBounds();
    }

    // The element built as the builder builds it, inside the ground.
    TextBox& Make(const std::string& xml)
    {
        // The parsed tree is held in a member because the element is read again after Create; the
        // next call to Make replaces it.
        mXml = std::make_unique<XmlFromString>(xml);
        SmartComponent* made = TextBox::Create(mXml->Root(), "B", mBuilder);
        // The box joins the ground before its attributes are read, and UpdateAfterChildrenLoading
        // runs last, when bounds and attributes are in place. Keep this order, since the tests
        // read editor bounds and colours that depend on both.
        mGround->addAndMakeVisible(made);
        SmartComponent::GetSmartComponentAttribute(mXml->Root(), made, mBuilder.GetContext());
        mGround->AddChildComponent(made);
        made->UpdateAfterChildrenLoading();
        // Casting to a reference throws std::bad_cast when the element did not produce a text box,
        // so a wrong type never reaches the test as null.
        return dynamic_cast<TextBox&>(*made);
    }

    // Starts from a new ground, so what an earlier failed build left attached does not mix with
    // this one. When nothing is thrown the result is the text "<no exception>", which
    // AttributeErrors relies on.
    std::string MakeError(const std::string& xml)
    {
        NewGround();
        return ThrownMessage([&] { Make(xml); });
    }

    // Members are destroyed in reverse order: the ground first, then the XML, then the builder
    // that was handed to the widgets at creation.
    TestUIBuilder mBuilder;
    std::unique_ptr<XmlFromString> mXml;
    std::unique_ptr<SmartComponent> mGround;
};

// Ends with a space so that further attributes can be appended directly. The size of 200 x 30 is
// the base for the editor rectangles and click positions below.
constexpr const char* kPlace = "x=\"10\" y=\"10\" w=\"200\" h=\"30\" ";

TEST_F(TextBoxTest, InputRules)
{
    // A null mLog means that no line containing "textbox" may be logged; the expected messages in
    // the table all contain that word.
    struct Case {
        const char* mAttributes;
        const char* mInput;
        const char* mCommitted;
        const char* mLog;
    };
    // Forbidden characters go first and the length is cut afterwards: "a/b:c*d" becomes "abcd",
    // then "abc" with a maximum of 3, where cutting first would leave "ab". Decimal input is held
    // to 32 unsigned bits: 99999999999 is above 4294967295, so it is limited to that and logged,
    // while -1 wraps round to the same number without a log.
    const std::vector<Case> cases = {
        {"data-type=\"filename\"", "a/b:c*d", "abcd", nullptr},
        {"data-type=\"filename\" max-length=\"3\"", "a/b:c*d", "abc", nullptr},
        {"data-type=\"filename\"", "x\\y?\"z<|>", "xyz", nullptr},
        {"data-type=\"hex\"", "ff", "0xff", nullptr},
        {"data-type=\"hex\"", "0x1F", "0x1f", nullptr},
        {"data-type=\"hex\"", "zz", "", "the text entered in textbox is non hexadecimal : zz"},
        {"data-type=\"dec\"", "99999999999", "4294967295", "the integer entered in textbox is too big : 99999999999."},
        {"data-type=\"dec\"", "3000000000", "3000000000", nullptr},
        {"data-type=\"dec\"", "-1", "4294967295", nullptr},
        {"data-type=\"dec\"", "abc", "", "the text entered in textbox is non decimal : abc"},
        {"data-type=\"limited-string\"", "a/b<c>d_e", "abcd_e", nullptr},
        {"max-length=\"4\"", "abcdef", "abcd", nullptr},
        {"", "free text: a/b", "free text: a/b", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mAttributes) + " <- " + c.mInput);
        NewGround();
        TextBox& box = Make(std::string("<textbox ") + kPlace + c.mAttributes + "/>");
        // Capture begins after the box is built, so only lines logged by SetText count.
        LogCapture log;
        box.SetText(c.mInput);
        EXPECT_EQ(box.GetCommittedText(), c.mCommitted);
        // Committed and shown text must agree, as the filtered result has to replace the raw input
        // in the editor too.
        EXPECT_EQ(box.GetText(), c.mCommitted);
        if (c.mLog)
            EXPECT_TRUE(log.Contains(c.mLog)) << log.All();
        else
            EXPECT_FALSE(log.Contains("textbox")) << log.All();
    }
    // The "dec" log is located in the filter.
    TextBox& box = Make(std::string("<textbox ") + kPlace + "data-type=\"dec\"/>");
    LogCapture log;
    box.SetText("x");
    EXPECT_TRUE(log.Contains("Norvane::JuceNorvaneLib::TextBox::FilterInputText")) << log.All();
}

// Inserting at the caret runs the filter as typing would, and the limit counts text already
// present: "a/b:c" leaves "abc", so "defgh" has room for two more characters and gives "abcde".
TEST_F(TextBoxTest, TypingPassesTheSameRule)
{
    TextBox& box = Make(std::string("<textbox ") + kPlace + "editable=\"1\" data-type=\"filename\" max-length=\"5\"/>");
    box.GetEditor().insertTextAtCaret("a/b:c");
    EXPECT_EQ(box.GetText(), "abc");
    box.GetEditor().insertTextAtCaret("defgh");
    EXPECT_EQ(box.GetText(), "abcde");
    NewGround();
    TextBox& hex = Make(std::string("<textbox ") + kPlace + "editable=\"1\" data-type=\"hex\"/>");
    // While typing, the x of a prefix has to pass, or nobody could enter "0x". Only the g is
    // dropped here, giving "0xf1".
    hex.GetEditor().insertTextAtCaret("0xfg1");
    EXPECT_EQ(hex.GetText(), "0xf1");
}

TEST_F(TextBoxTest, AttributeErrors)
{
    // Expected texts are compared whole, except "<any>", which asks only that something is thrown.
    // It serves the offset 3000000000, which does not fit a signed 32-bit integer (at most
    // 2147483647).
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"data-type=\"int\"", "textbox: unknown data type 'int'"},
        {"password-char=\"**\"", "textbox: password-char: must be only one character."},
        {"password-char=\"\"", "textbox: password-char: must be only one character."},
        {"focused-border-color=\"00ffffff\"",
         "Cannot use transparentwhite colour for attribute focused-border-color on component textbox as it is the "
         "default value"},
        {"editable=\"yes\"",
         "Invalid argument for attribute editable in node textbox: required 0 or 1 instead of : yes"},
        {"discrete-offset=\"3000000000\"", "<any>"},
    };
    for (const auto& [attributes, expected] : cases) {
        const std::string message = MakeError(std::string("<textbox ") + kPlace + attributes + "/>");
        if (expected == "<any>")
            EXPECT_NE(message, "<no exception>") << attributes;
        else
            EXPECT_EQ(message, expected) << attributes;
    }
}

TEST_F(TextBoxTest, EditorCoversTheTextArea)
{
    struct Case {
        const char* mAttributes;
        juce::Rectangle<int> mEditor;
    };
    // A missing text width or height runs to the edge of the box: with text-x 20 and text-y 4, the
    // editor is 200 - 20 = 180 wide and 30 - 4 = 26 high.
    for (const Case& c : {Case{"", {0, 0, 200, 30}}, Case{"text-x=\"20\" text-w=\"100\"", {20, 0, 100, 30}},
                          Case{"text-x=\"20\" text-y=\"4\"", {20, 4, 180, 26}}}) {
        SCOPED_TRACE(c.mAttributes);
        NewGround();
        TextBox& box = Make(std::string("<textbox ") + kPlace + "fontsize=\"14\" " + c.mAttributes + "/>");
        EXPECT_EQ(box.GetEditor().getBounds(), c.mEditor);
        // A single line sits in the middle of the editor's height.
        const int expectedTop = static_cast<int>((c.mEditor.getHeight() - box.GetFont().getHeight()) / 2.0f);
        EXPECT_EQ(box.GetEditor().getTopIndent(), expectedTop);
        EXPECT_EQ(box.GetEditor().getLeftIndent(), 4);
        // The area scales with the box.
        box.setSize(400, 60);
        EXPECT_EQ(box.GetEditor().getBounds(),
                  juce::Rectangle<int>(c.mEditor.getX() * 2, c.mEditor.getY() * 2, c.mEditor.getWidth() * 2,
                                       c.mEditor.getHeight() * 2));
    }
}

TEST_F(TextBoxTest, ReturnAndEscape)
{
    // Immediate update is off, so text in the editor stays a draft until Return commits it or
    // Escape drops it. The key handlers are called directly, which needs neither a window nor
    // keyboard focus.
    TextBox& box = Make(std::string("<textbox ") + kPlace + "editable=\"1\" immediate-text-update=\"0\"/>");
    box.SetText("kept");
    BoxRecorder recorder(box);
    // The false argument tells the JUCE editor not to send a change message, so the events checked
    // below come from the key handler.
    box.GetEditor().setText("typed", false);
    box.textEditorEscapeKeyPressed(box.GetEditor());
    EXPECT_EQ(box.GetText(), "kept");
    EXPECT_EQ(box.GetCommittedText(), "kept");
    // The order matters to listeners: the old text is back before EscapeKeyPressed fires, and
    // "abandoned" closes the edit. Return follows the same pattern and ends in "validated".
    EXPECT_EQ(recorder.mEvents, (std::vector<std::string>{"changed", "EscapeKeyPressed", "abandoned"}));

    recorder.mEvents.clear();
    box.GetEditor().setText("new", false);
    box.textEditorReturnKeyPressed(box.GetEditor());
    EXPECT_EQ(box.GetCommittedText(), "new");
    EXPECT_EQ(recorder.mEvents, (std::vector<std::string>{"changed", "ReturnKeyPressed", "validated"}));

    // With Return starting a new line, Return does nothing of its own.
    NewGround();
    TextBox& lines = Make(std::string("<textbox ") + kPlace +
                          "editable=\"1\" multiline=\"1\" return-starts-new-line=\"1\" immediate-text-update=\"0\"/>");
    BoxRecorder quiet(lines);
    lines.GetEditor().setText("one", false);
    lines.textEditorReturnKeyPressed(lines.GetEditor());
    EXPECT_TRUE(quiet.mEvents.empty());
    // The draft "one" stays uncommitted, because in this mode Return belongs to the text and not
    // to the end of the edit.
    EXPECT_EQ(lines.GetCommittedText(), "");
}

TEST_F(TextBoxTest, EllipsisSignalsOnceEach)
{
    TextBox& box = Make("<textbox x=\"10\" y=\"10\" w=\"80\" h=\"24\" fontsize=\"14\" ellipsize=\"1\"/>");
    BoxRecorder recorder(box);
    // Text changes are recorded as well, so only names that start with "Set" are kept. Searching
    // backwards from position 0 tests the prefix alone.
    const auto signals = [&] {
        std::vector<std::string> named;
        for (const std::string& e : recorder.mEvents)
            if (e.rfind("Set", 0) == 0)
                named.push_back(e);
        return named;
    };
    const std::string longText = "A much longer preset name than fits";
    box.SetTextAndEllipsize(longText);
    // A second long text changes nothing in the ellipsized state, so no second signal is due, but
    // the tooltip must still follow to the new full text. The two short texts after it check the
    // same in the other direction.
    box.SetTextAndEllipsize(longText + " still");
    EXPECT_EQ(signals(), std::vector<std::string>{"SetEllipsized"});
    EXPECT_EQ(box.mTooltip, longText + " still");
    EXPECT_TRUE(box.IsEllipsized());
    box.SetTextAndEllipsize("Pad");
    box.SetTextAndEllipsize("Bass");
    EXPECT_EQ(signals(), (std::vector<std::string>{"SetEllipsized", "SetNotEllipsized"}));
}

TEST_F(TextBoxTest, PasswordCharacterShowsStars)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
    TextBox& secret = Make("<textbox x=\"10\" y=\"10\" w=\"160\" h=\"30\" fontsize=\"16\" password-char=\"*\" "
                           "text-color=\"ffffffff\" bg-color=\"ff000000\"/>");
    // Built without the XML path, so bounds, font and the closing update are done by hand. The
    // font is copied from the secret box, since equal ink needs equal glyph sizes.
    auto* plain = new TextBox("plain", {});
    plain->setBounds(10, 60, 160, 30);
    mGround->addAndMakeVisible(plain);
    mGround->AddChildComponent(plain);
    plain->SetFont(secret.GetFont());
    plain->UpdateAfterChildrenLoading();
    // "hunter" has six characters to match the six stars. Both text getters must still return the
    // real text, so the replacement exists only in the drawing.
    secret.SetText("hunter");
    plain->SetText("******");
    EXPECT_EQ(secret.GetCommittedText(), "hunter");
    EXPECT_EQ(secret.GetText(), "hunter");
    // The secret box draws exactly what a box showing six stars draws.
    const juce::Image shown = secret.createComponentSnapshot(secret.getLocalBounds(), true, 1.0f);
    const juce::Image stars = plain->createComponentSnapshot(plain->getLocalBounds(), true, 1.0f);
    // Guards the comparison below: two boxes that drew nothing would have equal, empty bounds.
    EXPECT_GT(InkBounds(shown, juce::Colours::black).getWidth(), 10);
    EXPECT_EQ(InkBounds(shown, juce::Colours::black), InkBounds(stars, juce::Colours::black));
}

TEST_F(TextBoxTest, FocusByMouseAndItsLoss)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
    TextBox& box = Make(std::string("<textbox ") + kPlace +
                        "editable=\"1\" bg-color=\"ff101820\" border=\"1\" border-color=\"ff445566\" "
                        "focused-border-color=\"ff1abc9c\" disable-color=\"ff333333\"/>");
    // Left without any editable setting, this box is read-only. Its disable colour has to be set
    // before UpdateAfterChildrenLoading, after which the background is expected to show it.
    auto* locked = new TextBox("locked", {});
    locked->setBounds(10, 100, 200, 30);
    locked->mDisableColour = juce::Colour(0xff333333);
    mGround->addAndMakeVisible(locked);
    mGround->AddChildComponent(locked);
    locked->UpdateAfterChildrenLoading();
    EXPECT_EQ(locked->mBgColour, juce::Colour(0xff333333)) << "a read-only box shows the disable colour";
    EXPECT_EQ(box.mBgColour, juce::Colour(0xff101820));
    {
        // The inner scope closes the window before the fixture destroys the ground shown in it.
        TestWindow window("text boxes", *mGround);
        // Lets the messages queued by opening the window run, so that the clicks meet a window
        // that is already up.
        RunDispatchLoopFor(30);
        PeerMouse mouse(window);
        mouse.Click(box, {20, 15});
        EXPECT_TRUE(box.GetEditor().hasKeyboardFocus(true));
        EXPECT_TRUE(box.IsFocused());
        EXPECT_EQ(box.mBorderColour, juce::Colour(0xff1abc9c));

        // The point (300, 160) lies outside both boxes, which end at x = 210. Focus must go
        // although nothing else there takes it, and the normal border colour must return.
        mouse.Click(*mGround, {300, 160});
        EXPECT_FALSE(box.GetEditor().hasKeyboardFocus(true));
        EXPECT_FALSE(box.IsFocused());
        EXPECT_EQ(box.mBorderColour, juce::Colour(0xff445566));

        mouse.Click(*locked, {20, 15});
        EXPECT_FALSE(locked->GetEditor().hasKeyboardFocus(true)) << "a read-only box takes no focus";
        // The slot must respect the read-only state too, not just the mouse path.
        SlotOf<void(int)>(*locked, "OpenEditor")(1);
        EXPECT_FALSE(locked->IsFocused());

        SlotOf<void(int)>(box, "OpenEditor")(1);
        EXPECT_TRUE(box.IsFocused());
        // Turning editing off in the middle of an edit must both end the focus and switch the
        // background to the disable colour.
        SlotOf<void(int)>(box, "SetEditable")(0);
        EXPECT_FALSE(box.IsFocused());
        EXPECT_EQ(box.mBgColour, juce::Colour(0xff333333));

        // The box's desktop listener leaves with it.
        mGround->ClearChildComponents();
        // This click has no assertion of its own: it would reach a listener of a removed box if
        // one were still registered. Neither box may be touched after the children are cleared.
        mouse.Click(*mGround, {300, 160});
    }
}

// ---------------------------------------------------------------------------
// Parameter-bound

class TextBoxControlledTest : public TextBoxTest {
  protected:
    static constexpr int32_t kSteps = 5;
    static constexpr int32_t kName = 6;
    static constexpr int32_t kCode = 7;
    static constexpr int32_t kLevel = 8;

    // Sixteen steps make index k the normalized value k / 15, which the expected values below use.
    // The data parameters hold 8 bytes each, and the continuous one exists only to be refused in
    // CreationErrors.
    void SetUp() override
    {
        TextBoxTest::SetUp();
        std::vector<std::string> items;
        for (int i = 0; i < 16; ++i)
            items.push_back("step " + std::to_string(i));
        mBuilder.AddDiscrete(kSteps, "Steps", items);
        mBuilder.AddData(kName, "Name", 8);
        mBuilder.AddData(kCode, "Code", 8);
        mBuilder.AddContinuous(kLevel, "Level", 0.5f);
    }

    // The cast to a reference throws std::bad_cast if the param attribute did not lead to a bound
    // box.
    TextBoxControlled& MakeBound(const std::string& attributes)
    {
        return dynamic_cast<TextBoxControlled&>(Make(std::string("<textbox ") + kPlace + attributes + "/>"));
    }
    Bytes Data(int32_t id) { return mBuilder.Find(id)->mData; }
    float Value(int32_t id) { return mBuilder.Find(id)->mValue; }
};

TEST_F(TextBoxControlledTest, DiscreteParameterWithAnOffset)
{
    TextBoxControlled& box = MakeBound("param=\"Steps\" data-type=\"dec\" discrete-offset=\"1\" editable=\"1\"");
    EXPECT_EQ(box.GetText(), "1");
    struct Case {
        const char* mTyped;
        float mValue;
        const char* mShown;
    };
    // The value is (typed - offset) / 15, limited to the range: 4 gives 3 / 15 = 0.2, 17 would be
    // index 16 and stays at 15, 0 would be index -1 and becomes 0, shown as 1. Empty text keeps
    // the parameter, so the last case depends on the one before it.
    for (const Case& c : {Case{"16", 1.0f, "16"}, Case{"17", 1.0f, "16"}, Case{"0", 0.0f, "1"}, Case{"4", 0.2f, "4"},
                          Case{"", 0.2f, "4"}}) {
        SCOPED_TRACE(c.mTyped);
        box.SetText(c.mTyped);
        EXPECT_FLOAT_EQ(Value(kSteps), c.mValue);
        EXPECT_EQ(box.GetText(), c.mShown);
    }
    // A change from elsewhere shows without writing back.
    const size_t edits = mBuilder.mEdits.size();
    // Index 10 plus the offset 1 shows as 11. The edit count must stay still, since a box that
    // wrote back what it displays would answer every outside change with an edit.
    mBuilder.SetValue(1, kSteps, 10.0f / 15.0f);
    EXPECT_EQ(box.GetText(), "11");
    EXPECT_EQ(mBuilder.mEdits.size(), edits);
}

TEST_F(TextBoxControlledTest, DiscreteParameterInHex)
{
    TextBoxControlled& box = MakeBound("param=\"Steps\" data-type=\"hex\" discrete-offset=\"1\" editable=\"1\"");
    EXPECT_EQ(box.GetText(), "0x1");
    // The offset is added before the number is formatted: index 15 becomes 16, which is 0x10.
    mBuilder.SetValue(1, kSteps, 1.0f);
    EXPECT_EQ(box.GetText(), "0x10");
    box.SetText("3");
    EXPECT_FLOAT_EQ(Value(kSteps), 2.0f / 15.0f);
    // Read as hexadecimal, "10" is 16, less the offset index 15, so 1.0. Read as decimal it would
    // be index 9 and 0.6. The earlier "3" moves the value away from 1.0 so that the difference
    // shows.
    box.SetText("10");
    EXPECT_FLOAT_EQ(Value(kSteps), 1.0f) << "read as hexadecimal";
    EXPECT_EQ(box.GetText(), "0x10");
    // Ten characters or more are dropped.
    box.SetText("0x10000000");
    EXPECT_FLOAT_EQ(Value(kSteps), 1.0f);
    EXPECT_EQ(box.GetText(), "0x10");
}

TEST_F(TextBoxControlledTest, DataParameterAsText)
{
    TextBoxControlled& box = MakeBound("param=\"Name\" data-type=\"string\" editable=\"1\"");
    EXPECT_EQ(box.GetText(), "");
    box.SetText("abc");
    // Short text is filled up with zeros to the parameter's 8 bytes, so nothing of a longer
    // earlier text remains.
    EXPECT_EQ(Data(kName), (Bytes{'a', 'b', 'c', 0, 0, 0, 0, 0}));
    box.SetText("Twelve chars");
    // Twelve characters are cut to the 8 bytes available, with no room kept for a closing zero.
    // The box then shows what was stored, not what was typed.
    EXPECT_EQ(Data(kName), (Bytes{'T', 'w', 'e', 'l', 'v', 'e', ' ', 'c'}));
    EXPECT_EQ(box.GetText(), "Twelve c");
    EXPECT_EQ(box.GetCommittedText(), "Twelve c");
    ASSERT_FALSE(mBuilder.mEdits.empty());
    // The last recorded edit has to be the closing one, so that a write leaves no edit open.
    EXPECT_EQ(mBuilder.mEdits.back().mKind, FakeEdit::kEndEdit);
}

TEST_F(TextBoxControlledTest, DataParameterAsNumber)
{
    TextBoxControlled& box = MakeBound("param=\"Code\" data-type=\"dec\" editable=\"1\"");
    box.SetText("5");
    EXPECT_EQ(Data(kCode), (Bytes{5, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(box.GetText(), "5");
    // Read back from the first four bytes, zeros included.
    const Bytes twoFiftySix = {0, 1, 0, 0, 0, 0, 0, 0};
    mBuilder.SetData(1, kCode, twoFiftySix.data(), twoFiftySix.size());
    EXPECT_EQ(box.GetText(), "256");
    box.SetText("4294967295");
    EXPECT_EQ(Data(kCode), (Bytes{0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0}));

    // The builder keeps its parameters across the new ground, so the hexadecimal box opens on the
    // 0xffffffff written by the decimal one.
    NewGround();
    TextBoxControlled& hex = MakeBound("param=\"Code\" data-type=\"hex\" editable=\"1\"");
    EXPECT_EQ(hex.GetText(), "0xffffffff");
    hex.SetText("1a2b");
    EXPECT_EQ(Data(kCode), (Bytes{0x2b, 0x1a, 0, 0, 0, 0, 0, 0}));
}

TEST_F(TextBoxControlledTest, TextThatDoesNotEncodeLeavesTheParameter)
{
    const Bytes seven = {7, 0, 0, 0, 0, 0, 0, 0};
    // Set before the box is made, so that the box must read the parameter when it is created.
    mBuilder.SetData(1, kCode, seven.data(), seven.size());
    TextBoxControlled& box = MakeBound("param=\"Code\" data-type=\"limited-string\" editable=\"1\"");
    EXPECT_EQ(box.GetText(), "7");
    LogCapture log;
    // The limited-string filter lets "abc" through, but it cannot be encoded as a number. The
    // parameter keeps its bytes and the box returns to the parameter's own text, so the two never
    // disagree.
    box.SetText("abc");
    EXPECT_EQ(Data(kCode), seven);
    EXPECT_EQ(box.GetText(), "7");
    EXPECT_TRUE(log.Contains("Norvane::JuceNorvaneLib::TextBoxControlled::EncodeText")) << log.All();
    EXPECT_TRUE(log.Contains("the text entered in textbox is non decimal : abc")) << log.All();
}

TEST_F(TextBoxControlledTest, CreationErrors)
{
    EXPECT_EQ(MakeError(std::string("<textbox ") + kPlace + "param=\"Level\" data-type=\"dec\"/>"),
              "B: TextBox parameter must be data or discrete.");
    EXPECT_EQ(MakeError(std::string("<textbox ") + kPlace + "param=\"Steps\" data-type=\"string\"/>"),
              "B: TextBox with discrete param must have data-type=\"dec\" or data-type=\"hex\".");
    // The failed builds above must release any controller they had already attached.
    EXPECT_EQ(mBuilder.mLiveControllers, 0) << "a failed box leaves no controller behind";
}

} // namespace
