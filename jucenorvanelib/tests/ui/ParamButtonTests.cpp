// Parameter-bound and circular buttons over the fake parameter layer: the
// state shown for continuous and discrete parameters, the written values with
// their edit gestures and signals, inversion, MIDI-only buttons, the timed
// fade-out, the learn gate, the attribute errors, and the circular step with
// its wrap-around.
#include "FixturePictures.h"
#include "ImageProbes.h"
#include "MessageLoop.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "LookAndFeel/NorvaneImageManager.h"
#include "widgets/ButtonControlled.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

constexpr int32_t kLevel = 1;
constexpr int32_t kMode = 2;
// With one value, index / (count - 1) would divide by zero, so this parameter covers that case for
// both kinds of button.
constexpr int32_t kSingle = 3;
constexpr int32_t kFive = 4;
// Comparisons such as NaN > 0 are false, so a button is expected to show off, and a circular step
// to start from the first item.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// The spaces at both ends let it be joined between a tag name and further attributes. The size of
// 80 by 30 makes (40, 15) the centre, and the learn test looks for this background colour in the
// painted image.
constexpr const char* kPlace = R"( x="10" y="10" w="80" h="30" bg-color="ff336699" )";

using Emitted = std::vector<std::pair<int, float>>;

class ParamButtonTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        mBuilder.AddContinuous(kLevel, "Level", 0.0f).mMidiAssignable = true;
        mBuilder.AddDiscrete(kMode, "Mode", {"A", "B", "C", "D"}, 0.0f).mMidiAssignable = true;
        mBuilder.AddDiscrete(kSingle, "Single", {"Only"}, 0.0f);
        mBuilder.AddDiscrete(kFive, "Five", {"1", "2", "3", "4", "5"}, 0.0f);
        mGround = std::make_unique<SmartComponent>("ground");
        mGround->setBounds(0, 0, 200, 60);
    }
    void TearDown() override
    {
        // The listeners go first, so nothing emitted while the widgets are destroyed can reach
        // mEmitted.
        mConnections.clear();
        mGround.reset();
        // The image manager is a singleton that outlives the test, so its cache is emptied to keep
        // pictures from carrying over into the next one.
        NorvaneImageManager::GetInstance().ClearCache();
    }

    // The element built as the builder builds it, inside the ground.
    template <typename Widget> Widget& Make(const std::string& xml)
    {
        // The document is kept in mXmls so that the node stays valid for as long as the widget
        // exists.
        mXmls.push_back(std::make_unique<XmlFromString>(xml));
        XmlNode* node = mXmls.back()->Root();
        SmartComponent* made = nullptr;
        // Every Widget type other than CircularButton is built as a ButtonControlled. The
        // reference cast further down throws if the result is not of the requested type.
        if constexpr (std::is_same_v<Widget, CircularButton>)
            made = CircularButton::Create(node, "B", mBuilder);
        else
            made = ButtonControlled::Create(node, "B", mBuilder);
        // When Create throws, nothing has been added to the ground or connected yet, so a test can
        // carry on after an attribute error.
        mGround->addAndMakeVisible(made);
        SmartComponent::GetSmartComponentAttribute(node, made, mBuilder.GetContext());
        mGround->AddChildComponent(made);
        made->UpdateAfterChildrenLoading();
        auto& widget = dynamic_cast<Widget&>(*made);
        TypedEntry entry;
        EXPECT_TRUE(widget.GetSignal("ParameterValueChangedWithParamId", entry));
        // Both classes publish the signal under the same name and type, so one recorder serves
        // them. It stays connected for every button made in a test, and mEmitted mixes their
        // entries in the order of emission.
        mConnections.emplace_back(
            boost::any_cast<Signal<void(int, float)>*>(entry.mContent)->connect([this](int id, float value) {
                mEmitted.emplace_back(id, value);
            }));
        return widget;
    }
    ButtonControlled& MakeButton(const std::string& attributes)
    {
        return Make<ButtonControlled>(std::string("<buttoncontrolled") + kPlace + attributes + "/>");
    }
    std::string MakeError(const std::string& attributes)
    {
        return ThrownMessage([&] { MakeButton(attributes); });
    }

    // The table's values written by the controllers, in order.
    std::vector<float> Writes() const
    {
        // Gesture marks and learn selections are left out, so the result can be compared with a
        // plain list of values.
        std::vector<float> values;
        for (const FakeEdit& edit : mBuilder.mEdits)
            if (edit.mKind == FakeEdit::kSetValue)
                values.push_back(edit.mValue);
        return values;
    }
    // Stands for a change that comes from outside the buttons. It notifies them but does not count
    // as a write, which the fade test relies on when it expects Writes to be empty after such
    // calls.
    void SetFromHost(int32_t id, float value) { mBuilder.SetValue(2, id, value); }
    float Value(int32_t id) { return mBuilder.Find(id)->mValue; }

    TestUIBuilder mBuilder;
    // Its initializer uses mBuilder, so it must be declared after it.
    FakeMidiLearn mLearn{mBuilder, mBuilder.mMidi};
    std::vector<std::unique_ptr<XmlFromString>> mXmls;
    std::unique_ptr<SmartComponent> mGround;
    std::vector<boost::signals2::scoped_connection> mConnections;
    Emitted mEmitted;
};

TEST_F(ParamButtonTest, AContinuousParameterShowsOnAboveZeroAndTheButtonWritesInAGesture)
{
    ButtonControlled& button = MakeButton(R"(param="Level")");
    EXPECT_FALSE(button.GetToggleState());
    // For a continuous parameter, on means greater than 0: 0.001 is enough, while -0.5 and NaN
    // show off.
    for (const auto& [value, on] : std::vector<std::pair<float, bool>>{
             {0.3f, true}, {0.0f, false}, {0.001f, true}, {kNaN, false}, {1.0f, true}, {-0.5f, false}}) {
        SetFromHost(kLevel, value);
        EXPECT_EQ(button.GetToggleState(), on) << value;
    }
    SetFromHost(kLevel, 0.0f);
    mBuilder.mEdits.clear();
    ASSERT_TRUE(SlotOf<void()>(button, "InverseToggleState"));
    // The button is off at this point, so the inverse writes 1, enclosed by the begin and the end
    // of one gesture.
    SlotOf<void()>(button, "InverseToggleState")();
    ASSERT_EQ(mBuilder.mEdits.size(), 3u);
    EXPECT_EQ(mBuilder.mEdits[0].mKind, FakeEdit::kBeginEdit);
    EXPECT_EQ(mBuilder.mEdits[1].mKind, FakeEdit::kSetValue);
    EXPECT_FLOAT_EQ(mBuilder.mEdits[1].mValue, 1.0f);
    EXPECT_EQ(mBuilder.mEdits[2].mKind, FakeEdit::kEndEdit);
    // The single entry also shows that the host changes above emitted nothing: the signal belongs
    // to actions on the button.
    EXPECT_EQ(mEmitted, (Emitted{{kLevel, 1.0f}}));
    SlotOf<void()>(button, "SwitchOff")();
    EXPECT_EQ(Writes(), (std::vector<float>{1.0f, 0.0f}));

    // A state that the parameter already holds writes and emits nothing.
    mEmitted.clear();
    SlotOf<void()>(button, "SwitchOff")();
    EXPECT_EQ(Writes().size(), 2u);
    EXPECT_TRUE(mEmitted.empty());
}

TEST_F(ParamButtonTest, PressesThroughTheWindowWriteOnce)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
    // Two clicks are made from a parameter at 0. A toggling button writes on at the first and off
    // at the second, whichever mouse event triggers it. A monostable one writes on and off within
    // each click, which gives four values.
    const std::vector<std::pair<const char*, std::vector<float>>> cases = {
        {"", {1.0f, 0.0f}},
        {R"(istrigonmousedown="1")", {1.0f, 0.0f}},
        {R"(monostable="1")", {1.0f, 0.0f, 1.0f, 0.0f}},
    };
    for (const auto& [attributes, expected] : cases) {
        SCOPED_TRACE(attributes);
        SetFromHost(kLevel, 0.0f);
        // With a new ground, the button of the previous case can't lie under the mouse at the same
        // place. The window that showed the old ground is local to the loop body and is already
        // gone.
        mGround = std::make_unique<SmartComponent>("ground");
        mGround->setBounds(0, 0, 200, 60);
        ButtonControlled& button = MakeButton(std::string(R"(param="Level" )") + attributes);
        mBuilder.mEdits.clear();
        TestWindow window("parameter buttons", *mGround);
        // Lets the message loop run for a moment before the first click is sent to the window.
        RunDispatchLoopFor(20);
        PeerMouse mouse(window);
        mouse.Click(button, {40, 15});
        mouse.Click(button, {40, 15});
        EXPECT_EQ(Writes(), expected);
        size_t gestures = 0;
        for (const FakeEdit& edit : mBuilder.mEdits)
            gestures += edit.mKind == FakeEdit::kBeginEdit ? 1 : 0;
        EXPECT_EQ(gestures, expected.size()) << "one gesture per write";
    }
}

TEST_F(ParamButtonTest, DiscreteOnValueIsAnIndex)
{
    ButtonControlled& button = MakeButton(R"(param="Mode" state-on-discrete-value="2")");
    // Writing spreads the values evenly from 0 to 1, so index 2 of 4 becomes 2 / (4 - 1).
    EXPECT_FLOAT_EQ(button.mStateOnValue, 2.0f / 3.0f);
    // Reading cuts the range into four equal parts instead: 0.74 * 4 = 2.96 is still item 2, while
    // 0.75 * 4 = 3 is the next one. The button is thus on from 0.5 up to but not including 0.75,
    // and the 2/3 that it writes falls inside that part.
    for (const auto& [value, on] : std::vector<std::pair<float, bool>>{
             {0.5f, true}, {0.74f, true}, {0.75f, false}, {0.25f, false}, {2.0f / 3.0f, true}, {kNaN, false}}) {
        SetFromHost(kMode, value);
        EXPECT_EQ(button.GetToggleState(), on) << value;
    }
    SlotOf<void()>(button, "SwitchOn")();
    EXPECT_FLOAT_EQ(Value(kMode), 2.0f / 3.0f);

    // An on state given as an index can be combined with an off state given as a plain value.
    ButtonControlled& single = MakeButton(R"(param="Single" state-on-discrete-value="0" state-off-value="0.5")");
    EXPECT_FLOAT_EQ(single.mStateOnValue, 0.0f) << "one value: index 0 writes 0";
    EXPECT_FLOAT_EQ(single.mStateOffValue, 0.5f);
}

TEST_F(ParamButtonTest, AttributeErrors)
{
    // Valid indexes for Mode are 0 to 3. Messages are compared whole, down to the difference
    // between "parameter.Level" and "parameter Level". An empty expected text accepts any
    // exception. The text "stoi" is what libstdc++ puts in the exception of std::stoi when it
    // finds no number, so this row depends on the standard library.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {R"(param="Mode" state-on-discrete-value="4")",
         "buttoncontrolled B: using state-on-discrete-value=\"4\" but param has 4 discrete values."},
        {R"(param="Mode" state-on-discrete-value="-1")",
         "buttoncontrolled B: using state-on-discrete-value=\"-1\" but param has 4 discrete values."},
        {R"(param="Mode" state-off-discrete-value="-2")",
         "buttoncontrolled B: using state-off-discrete-value=\"-2\" but param has 4 discrete values."},
        {R"(param="Mode" state-off-discrete-value="7")",
         "buttoncontrolled B: using state-off-discrete-value=\"7\" but param has 4 discrete values."},
        {R"(param="Mode" state-on-value="1" state-on-discrete-value="1")",
         "buttoncontrolled B: state-on-value and state-on-discrete-value are exclusive."},
        {R"(param="Mode" state-off-value="0" state-off-discrete-value="1")",
         "buttoncontrolled B: state-off-value and state-off-discrete-value are exclusive."},
        {R"(param="Level" state-on-discrete-value="1")",
         "buttoncontrolled B: can't use state-on-discrete-value with non-discrete parameter.Level"},
        {R"(param="Level" state-off-discrete-value="1")",
         "buttoncontrolled B: can't use state-off-discrete-value with non-discrete parameter Level"},
        {R"(param="Level" invert="yes")", ""},
        {R"(param="Level" automatic-reset-ms="soon")", "stoi"},
    };
    for (const auto& [attributes, expected] : cases) {
        const std::string message = MakeError(attributes);
        if (expected.empty())
            EXPECT_NE(message, "<no exception>") << attributes;
        else
            EXPECT_EQ(message, expected) << attributes;
    }
}

TEST_F(ParamButtonTest, InvertSwapsTheShownStateAndTheWrites)
{
    ButtonControlled& button = MakeButton(R"(param="Level" invert="1")");
    EXPECT_TRUE(button.GetToggleState()) << "a parameter at 0 shows the button on";
    SlotOf<void()>(button, "SwitchOff")();
    EXPECT_FLOAT_EQ(Value(kLevel), 1.0f);
    EXPECT_FALSE(button.GetToggleState());
    SlotOf<void()>(button, "SwitchOn")();
    EXPECT_FLOAT_EQ(Value(kLevel), 0.0f);
    // The parameter received 1 and then 0, while the listeners heard 0 and then 1: they are told
    // the state of the button, not the value written.
    EXPECT_EQ(mEmitted, (Emitted{{kLevel, 0.0f}, {kLevel, 1.0f}})) << "the signal carries the uninverted values";
}

TEST_F(ParamButtonTest, MidiOnlyEmitsTwiceAndWritesNothing)
{
    ButtonControlled& button = MakeButton(R"(param="Level" midi-only="1" istrigonmousedown="1")");
    // The button acts on mouse down, so neither a release nor a real window is needed.
    button.mouseDown(MakeMouseEvent(button, {5, 5}));
    EXPECT_TRUE(button.GetToggleState());
    EXPECT_EQ(mEmitted, (Emitted{{kLevel, 1.0f}, {kLevel, 1.0f}}));
    EXPECT_TRUE(Writes().empty());
    EXPECT_FLOAT_EQ(Value(kLevel), 0.0f);
    // The parameter already holds 0, but setting it again still notifies, and the button then
    // returns to what the parameter says.
    SetFromHost(kLevel, 0.0f);
    EXPECT_FALSE(button.GetToggleState()) << "the next notification puts the button back";
}

TEST_F(ParamButtonTest, AutomaticResetFadesThenSwitchesOffWithoutWriting)
{
    ButtonControlled& button = MakeButton(R"(param="Level" automatic-reset-ms="1000")");
    SetFromHost(kLevel, 1.0f);
    ASSERT_TRUE(button.GetToggleState());
    mBuilder.mEdits.clear();
    SetFromHost(kLevel, 0.0f);
    EXPECT_TRUE(button.GetToggleState()) << "the fade runs first";
    ASSERT_TRUE(button.GetResetTimer().isTimerRunning());
    // Ticks are fired by hand, so the test doesn't depend on real time.
    ASSERT_TRUE(FireTimer(button.GetResetTimer()));
    EXPECT_NEAR(button.getAlpha(), 0.99f, 0.01f);
    // Counts the tick already fired above. The total fits a loss of about 0.01 per tick: 50 ticks
    // leave the opacity near 0.5 and the next one crosses it. The loop also ends when FireTimer
    // returns false, so a stopped timer can't keep it running.
    int ticks = 1;
    while (button.GetToggleState() && FireTimer(button.GetResetTimer()))
        ++ticks;
    EXPECT_EQ(ticks, 51) << "off when the fade reaches one half, about half of the time";
    EXPECT_FALSE(button.GetToggleState());
    // The opacity must come back to 1 once the state is off, or the button would stay half
    // transparent.
    EXPECT_FLOAT_EQ(button.getAlpha(), 1.0f);
    EXPECT_FALSE(button.GetResetTimer().isTimerRunning());
    // The parameter was at 0 before the fade began, so switching off afterwards is a matter of
    // display and must not reach the host as an edit.
    EXPECT_TRUE(Writes().empty());

    // Going on again during the fade stops it where it is.
    SetFromHost(kLevel, 1.0f);
    SetFromHost(kLevel, 0.0f);
    // Ten ticks are well short of the 51 that end a fade, so the button is still on and partly
    // transparent here.
    for (int i = 0; i < 10; ++i)
        FireTimer(button.GetResetTimer());
    const float alpha = button.getAlpha();
    SetFromHost(kLevel, 1.0f);
    EXPECT_FALSE(button.GetResetTimer().isTimerRunning());
    EXPECT_TRUE(button.GetToggleState());
    EXPECT_FLOAT_EQ(button.getAlpha(), alpha);

    ButtonControlled& plain = MakeButton(R"(param="Level")");
    SetFromHost(kLevel, 0.0f);
    EXPECT_FALSE(plain.GetToggleState()) << "without a reset time, off in the same notification";
}

TEST_F(ParamButtonTest, InLearnModePressesReachTheControllerOnly)
{
    ButtonControlled& button = MakeButton(R"(param="Level" istrigonmousedown="1")");
    // This one has no istrigonmousedown, so outside learn mode it would step on the release. Both
    // trigger styles are covered that way.
    CircularButton& circular = Make<CircularButton>(std::string("<circularbutton") + kPlace + R"(param="Mode"/>)");
    mLearn.SetLearnMode(true);
    mBuilder.mEdits.clear();
    button.mouseDown(MakeMouseEvent(button, {5, 5}));
    button.mouseUp(MakeMouseEvent(button, {5, 5}));
    circular.mouseDown(MakeMouseEvent(circular, {5, 5}));
    circular.mouseUp(MakeMouseEvent(circular, {5, 5}));
    EXPECT_FALSE(button.GetToggleState());
    // Each press and release pair leaves one learn selection, with no gesture and no written
    // value, in the order in which the buttons were pressed.
    ASSERT_EQ(mBuilder.mEdits.size(), 2u);
    EXPECT_EQ(mBuilder.mEdits[0].mKind, FakeEdit::kSelectForLearn);
    EXPECT_EQ(mBuilder.mEdits[1].mKind, FakeEdit::kSelectForLearn);
    EXPECT_EQ(mBuilder.mEdits[1].mParamId, kMode);

    // The veil covers the button's face.
    juce::Image learning = BlankImage(80, 30);
    {
        // The enclosing block ends the Graphics object before the image is read.
        juce::Graphics g(learning);
        button.paintEntireComponent(g, true);
    }
    // The same button is painted again outside learn mode, as the reference for the veiled
    // picture.
    mLearn.SetLearnMode(false);
    juce::Image normal = BlankImage(80, 30);
    {
        juce::Graphics g(normal);
        button.paintEntireComponent(g, true);
    }
    WriteSnapshot(learning, "param_button_learning");
    EXPECT_TRUE(Near(normal.getPixelAt(40, 15), juce::Colour(0xff336699)));
    EXPECT_FALSE(Near(learning.getPixelAt(40, 15), juce::Colour(0xff336699), 12));
}

TEST_F(ParamButtonTest, CircularStepsWrapAround)
{
    struct Case {
        int32_t mParam;
        const char* mName;
        int mStep;
        float mStart;
        float mExpected;
    };
    // The current index is the value times the count, held at the last item, and the step wraps in
    // both directions. Five at 0.2 is index 1, and 1 + 7 = 8 wraps to 3, written as 3/4. Mode at
    // 0.5 is index 2: a step of -5 gives -3, which wraps to 1, and a step of 4 returns to 2 but
    // writes 2/3, the exact value of that item. NaN counts as index 0.
    const std::vector<Case> cases = {
        {kMode, "Mode", 1, 1.0f, 0.0f},         {kMode, "Mode", -1, 0.0f, 1.0f},
        {kFive, "Five", 7, 0.2f, 0.75f},        {kSingle, "Single", 1, 0.0f, 0.0f},
        {kSingle, "Single", -3, 0.0f, 0.0f},    {kMode, "Mode", 1, kNaN, 1.0f / 3.0f},
        {kMode, "Mode", -5, 0.5f, 1.0f / 3.0f}, {kMode, "Mode", 4, 0.5f, 2.0f / 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mName) + " step " + std::to_string(c.mStep));
        SetFromHost(c.mParam, c.mStart);
        mEmitted.clear();
        CircularButton& button = Make<CircularButton>(std::string("<circularbutton") + kPlace + "param=\"" + c.mName +
                                                      "\" step=\"" + std::to_string(c.mStep) + "\"/>");
        // Cleared after the button is made, so the three edits expected below come from Advance.
        mBuilder.mEdits.clear();
        button.Advance();
        EXPECT_FLOAT_EQ(Value(c.mParam), c.mExpected);
        // The full gesture is written even when the value stays the same, as with Single, unlike a
        // ButtonControlled that is already in the requested state.
        ASSERT_EQ(mBuilder.mEdits.size(), 3u);
        EXPECT_EQ(mBuilder.mEdits[0].mKind, FakeEdit::kBeginEdit);
        EXPECT_EQ(mBuilder.mEdits[2].mKind, FakeEdit::kEndEdit);
        // Buttons from earlier rows are still connected and some share the parameter, so one entry
        // means that a button emits for its own step and not for a change it merely hears of.
        EXPECT_EQ(mEmitted, (Emitted{{c.mParam, c.mExpected}}));
    }

    // Capturing starts before the button is made, so a record from its creation would count as
    // well as one from Advance.
    LogCapture log;
    CircularButton& continuous = Make<CircularButton>(std::string("<circularbutton") + kPlace + R"(param="Level"/>)");
    mBuilder.mEdits.clear();
    continuous.Advance();
    EXPECT_TRUE(log.Contains("Parameter is not discrete for circular button")) << log.All();
    EXPECT_TRUE(mBuilder.mEdits.empty());
}

TEST_F(ParamButtonTest, CircularPressAndRelease)
{
    SetFromHost(kMode, 0.0f);
    CircularButton& onPress =
        Make<CircularButton>(std::string("<circularbutton") + kPlace + R"(param="Mode" istrigonmousedown="1"/>)");
    // The step is taken on the press, from index 0 to 1, and the on state lasts as long as the
    // mouse is down.
    onPress.mouseDown(MakeMouseEvent(onPress, {5, 5}));
    EXPECT_TRUE(onPress.GetToggleState()) << "on images while pressed";
    EXPECT_FLOAT_EQ(Value(kMode), 1.0f / 3.0f);
    onPress.mouseUp(MakeMouseEvent(onPress, {5, 5}));
    EXPECT_FALSE(onPress.GetToggleState());
    EXPECT_FLOAT_EQ(Value(kMode), 1.0f / 3.0f) << "the release only turns the image off";

    CircularButton& onRelease = Make<CircularButton>(std::string("<circularbutton") + kPlace + R"(param="Mode"/>)");
    onRelease.mouseDown(MakeMouseEvent(onRelease, {5, 5}));
    EXPECT_FLOAT_EQ(Value(kMode), 1.0f / 3.0f);
    // The point (500, 500) is far outside the 80 by 30 button, yet the release still steps from
    // index 1 to 2.
    onRelease.mouseUp(MakeMouseEvent(onRelease, {500, 500}));
    EXPECT_FLOAT_EQ(Value(kMode), 2.0f / 3.0f) << "released outside the button";
    SetFromHost(kMode, 1.0f);
    EXPECT_FALSE(onRelease.GetToggleState()) << "parameter changes show nothing";

    // A picture that is named but can't be found makes the creation fail instead of leaving a
    // button without its image.
    EXPECT_EQ(ThrownMessage([&] {
                  Make<CircularButton>(std::string("<circularbutton") + kPlace +
                                       R"(param="Mode" img-on="missing.png"/>)");
              }),
              "Can't find image for circularbutton B");
    EXPECT_EQ(ThrownMessage([&] {
                  Make<CircularButton>(std::string("<circularbutton") + kPlace + R"(param="Mode" step="next"/>)");
              }),
              "stoi");
}

} // namespace
