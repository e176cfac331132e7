// The modulable button: its construction checks, the modulation mode (clicks
// toggle the amount, "HasModulation", the modulation colour), the feedback
// states (assigned images, enablement), the tooltip, and a matrix of them
// driven by the modulation manager.
#include "ImageProbes.h"
#include "MessageLoop.h"
#include "SkinTestKit.h"
#include "UIDrivers.h"

#include "DeclarativeUI/UIBuilder.h"
#include "LookAndFeel/GuiFramework.h"
#include "LookAndFeel/NorvaneImageManager.h"
#include "actions/ModulationManager.h"
#include "widgets/ModulableButton.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

constexpr uint32_t kModColour = 0xffe88723u;
// The same colour as the default background in Make and in the matrix skin, and as mod/off.png.
// Change them together, or the pixel checks compare against the wrong colour.
constexpr uint32_t kOff = 0xff26313du;

// Builds one button at a time from an XML snippet, outside any skin, and records each value its
// "HasModulation" signal sends.
class ModulableButtonTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        mResources = std::make_unique<ScopedResourcesFolder>(mPictures.Root());
        // Each picture is one solid colour, so a single pixel tells which of them is shown.
        mPictures.WritePng("mod/assignedOn.png", 60, 30, juce::Colour(0xff27ae60));
        mPictures.WritePng("mod/assignedOff.png", 60, 30, juce::Colour(0xff8e44ad));
        mPictures.WritePng("mod/on.png", 60, 30, juce::Colour(0xff2980b9));
        mPictures.WritePng("mod/off.png", 60, 30, juce::Colour(kOff));
        mBuilder.AddDiscrete(10, "Sync", {"Off", "On"});
        mBuilder.AddDiscrete(11, "Sync Mod", {"Off", "On"});
        // Four discrete values lie at 0, 1/3, 2/3 and 1 on the normalised scale, which is why the
        // feedback test sets thirds.
        mBuilder.AddDiscrete(12, "Sync Feedback", {"Off", "Assigned off", "Assigned on", "On"});
        mBuilder.AddContinuous(13, "Level");
        mBuilder.AddDiscrete(14, "Three", {"a", "b", "c"});
        mBuilder.AddDiscrete(15, "Other Mod", {"Off", "On"});
        mGround.setBounds(0, 0, 200, 100);
    }
    void TearDown() override
    {
        mButton.reset();
        // The image manager is a single shared instance. Clearing it keeps pictures of this test's
        // folder from being found by the next test, which writes its own under the same names.
        NorvaneImageManager::GetInstance().ClearCache();
    }

    // Replaces the previous button, so a reference returned by an earlier call dangles after the
    // next one. The attributes are read before UpdateAfterChildrenLoading, and the signal is
    // connected last; anything emitted during construction is not recorded.
    ModulableButton& Make(const std::string& params, const std::string& attributes = "")
    {
        // The default background is added only when the caller gives none, since an XML element
        // may not carry the same attribute twice.
        const std::string background =
            attributes.find("bg-color") == std::string::npos ? R"(bg-color="ff26313d" )" : "";
        mXml = std::make_unique<XmlFromString>(R"(<modbutton x="0" y="0" w="60" h="30" )" + background + attributes +
                                               ">" + params + "</modbutton>");
        mButton.reset(ModulableButton::Create(mXml->Root(), "Sync", mBuilder));
        SmartComponent::GetSmartComponentAttribute(mXml->Root(), mButton.get(), mBuilder.GetContext());
        mGround.addAndMakeVisible(mButton.get());
        mButton->UpdateAfterChildrenLoading();
        TypedEntry entry;
        EXPECT_TRUE(mButton->GetSignal("HasModulation", entry));
        // Assigning to the scoped connection drops the one to the previous button. The recorded
        // values are not cleared, so they add up over several calls within a test.
        mConnection = boost::any_cast<Signal<void(int)>*>(entry.mContent)->connect([this](int on) {
            mHasModulation.push_back(on);
        });
        return *mButton;
    }
    // The order of the names sets their roles: the on/off value first, then the modulation amount,
    // then the optional feedback.
    static std::string Params(std::initializer_list<const char*> names)
    {
        std::string text;
        for (const char* name : names)
            text += std::string(R"(<multiple_params param=")") + name + R"("/>)";
        return text;
    }
    // A press and release with the pointer over the button.
    void Click(ModulableButton& button)
    {
        // The made-up events do not move the real pointer, so hovering is forced for the click. It
        // is switched off again so that later releases are judged by their own position.
        button.mForceHover = true;
        button.mouseDown(MakeMouseEvent(button, {10, 10}));
        button.mouseUp(MakeMouseEvent(button, {10, 10}));
        button.mForceHover = false;
    }
    float Value(int32_t id) { return mBuilder.Find(id)->mValue; }

    PictureTree mPictures;
    std::unique_ptr<ScopedResourcesFolder> mResources;
    TestUIBuilder mBuilder;
    SmartComponent mGround{"ground"};
    std::unique_ptr<XmlFromString> mXml;
    std::unique_ptr<ModulableButton> mButton;
    // May outlive the button, which TearDown destroys first. A Boost.Signals2 connection does not
    // keep its signal alive, and disconnecting after the signal is gone does nothing.
    boost::signals2::scoped_connection mConnection;
    std::vector<int> mHasModulation;
};

TEST_F(ModulableButtonTest, ConstructionChecksItsParameters)
{
    // Two shorthands are used here: text that starts with '<' is child elements and other text is
    // an attribute of the button, while an empty message means the same message as the first case.
    const struct {
        std::string mParams;
        std::string mMessage;
    } cases[] = {
        {Params({"Sync"}), "ModulableButton need a param for the on/off value and a param for the modulation."},
        {R"(param="Sync")", ""},
        {Params({"Sync", "Level"}), "ModulableButton: Mod Amount must be a On/Off parameter."},
        {Params({"Sync", "Three"}), "ModulableButton: Mod Amount must be a On/Off parameter."},
        {Params({"Sync", "Sync Mod", "Three"}),
         "ModulableButton: Feedback param must have 4 discrete values: Off, Not Assigned Off, Note Assigned On, and "
         "On."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mParams);
        // For param="Sync" the first character is 'p', so the button gets no children and the text
        // goes into its tag. It is then refused just like a button with a single parameter.
        const std::string params = c.mParams.front() == '<' ? c.mParams : "";
        const std::string attribute = c.mParams.front() == '<' ? "" : c.mParams;
        const std::string expected =
            c.mMessage.empty() ? "ModulableButton need a param for the on/off value and a param for the modulation."
                               : c.mMessage;
        EXPECT_EQ(ThrownMessage([&] { Make(params, attribute); }), expected);
    }
    ModulableButton& button = Make(Params({"Sync", "Sync Mod", "Sync Feedback"}));
    EXPECT_TRUE(button.HasFeedback());
    // Index 1 is the second multiple_params element.
    EXPECT_EQ(button.GetModAmountParamIdx(), 1);
    EXPECT_EQ(button.GetNeutralModAmount(), 0.0f);
    EXPECT_EQ(button.GetModColour().getARGB(), ModulableButton::kDefaultModColour);
    EXPECT_EQ(Make(Params({"Sync", "Sync Mod"}), R"(mod-color="ff102030")").GetModColour().getARGB(), 0xff102030u);
    // Read through mButton, because the call above destroyed the button that the local reference
    // names.
    EXPECT_FALSE(mButton->HasFeedback());
}

TEST_F(ModulableButtonTest, InModulationModeAClickTogglesOnlyTheAmount)
{
    ModulableButton& button = Make(Params({"Sync", "Sync Mod"}));
    Click(button);
    EXPECT_EQ(Value(10), 1.0f) << "outside modulation mode the button switches";
    EXPECT_TRUE(mHasModulation.empty());

    button.ShowModAmount(true);
    EXPECT_TRUE(button.IsModulationMode());
    // Entering the mode reports the present amount at once, here 0, before any click.
    EXPECT_EQ(mHasModulation, std::vector<int>{0});
    Click(button);
    EXPECT_EQ(Value(11), 1.0f);
    EXPECT_EQ(Value(10), 1.0f) << "the on/off value is untouched";
    Click(button);
    EXPECT_EQ(Value(11), 0.0f);
    EXPECT_EQ(mHasModulation, (std::vector<int>{0, 1, 0}));
    // The release is judged where it happened, not where the pointer is when
    // it is handled: inside toggles, outside does nothing.
    if (std::getenv("DISPLAY")) {
        // With a real window the position of the release counts. The button is 60 wide, so the
        // first release lands at x = 100, outside the button but still on the 200 wide ground.
        TestWindow window("modulable button", mGround);
        button.mouseDown(MakeMouseEvent(button, {10, 10}));
        button.mouseUp(MakeMouseEvent(button, {button.getWidth() + 40, 10}));
        EXPECT_EQ(Value(11), 0.0f) << "a release outside";
        button.mouseDown(MakeMouseEvent(button, {10, 10}));
        button.mouseUp(MakeMouseEvent(button, {10, 10}));
        EXPECT_EQ(Value(11), 1.0f) << "a release inside";
    } else {
        // Without a display one plain click stands in for the pair above. Either way the amount is
        // 1 here and the values so far are 0, 1, 0, 1, so the checks that follow hold in both
        // cases.
        Click(button);
    }
    Click(button);
    EXPECT_EQ(mHasModulation, (std::vector<int>{0, 1, 0, 1, 0}));
    // The amount set from elsewhere is reported too; the same mode twice does nothing.
    mBuilder.SetValue(2, 11, 1.0f);
    // The mode is already on, so only the value set just above adds an entry to the list.
    button.ShowModAmount(true);
    EXPECT_EQ(mHasModulation, (std::vector<int>{0, 1, 0, 1, 0, 1}));
    // Ending the mode reports no modulation even with the amount on.
    button.ShowModAmount(false);
    EXPECT_EQ(mHasModulation, (std::vector<int>{0, 1, 0, 1, 0, 1, 0}));
    // The amount does change from 1 to 0 here, yet the list stays at seven entries.
    mBuilder.SetValue(2, 11, 0.0f);
    EXPECT_EQ(mHasModulation.size(), 7u) << "outside the mode the amount is not reported";
}

TEST_F(ModulableButtonTest, FeedbackShowsTheAssignmentAndDisablesTheButton)
{
    // The background is given as fully transparent, which also keeps Make from adding its opaque
    // default that could be mistaken for mod/off.png.
    ModulableButton& button = Make(Params({"Sync", "Sync Mod", "Sync Feedback"}),
                                   R"(img-on="mod/on.png" img-off="mod/off.png" img-assigned-on="mod/assignedOn.png" )"
                                   R"(img-assigned-off="mod/assignedOff.png" bg-color="00000000")");
    // Paints the button afresh at each call and reads its centre, (30, 15) of 60 by 30.
    const auto pixel = [&] { return button.createComponentSnapshot(button.getLocalBounds()).getPixelAt(30, 15); };
    EXPECT_TRUE(Near(pixel(), juce::Colour(kOff), 4)) << "its own look";
    // One third of the way through four values is index 1, "Assigned off".
    mBuilder.SetValue(2, 12, 1.0f / 3.0f);
    EXPECT_EQ(button.GetFeedbackState(), 1);
    EXPECT_FALSE(button.isEnabled());
    EXPECT_FALSE(Near(pixel(), juce::Colour(kOff), 4)) << "dimmed";
    Click(button);
    EXPECT_EQ(Value(10), 0.0f) << "a disabled button does nothing";
    EXPECT_EQ(button.GetTooltipText(), "Sync: Off (Controlled by an ASSIGN source)");

    button.ShowModAmount(true);
    EXPECT_TRUE(button.isEnabled()) << "modulation mode enables it";
    EXPECT_TRUE(Near(pixel(), juce::Colour(0xff8e44ad), 4)) << "img-assigned-off";
    EXPECT_EQ(button.GetTooltipText(), "Sync: Off, Sync Mod: Off");
    button.ShowModAmount(false);
    EXPECT_FALSE(button.isEnabled());
    mBuilder.SetValue(2, 12, 2.0f / 3.0f);
    EXPECT_EQ(button.GetFeedbackState(), 2);
    EXPECT_FALSE(button.isEnabled());
    // The text follows the feedback, not the parameter: the click above was ignored, so "Sync"
    // itself is still 0 while the tooltip says On.
    EXPECT_EQ(button.GetTooltipText(), "Sync: On (Controlled by an ASSIGN source)");
    button.ShowModAmount(true);
    EXPECT_TRUE(Near(pixel(), juce::Colour(0xff27ae60), 4)) << "img-assigned-on";
    EXPECT_EQ(button.GetTooltipText(), "Sync: On, Sync Mod: Off");
    // With the amount on, the modulation colour takes the place of the assigned image, although
    // the feedback state has not changed.
    mBuilder.SetValue(2, 11, 1.0f);
    EXPECT_TRUE(Near(pixel(), juce::Colour(kModColour), 4)) << "an assigned amount in the modulation colour";
    mBuilder.SetValue(2, 11, 0.0f);
    // The mode has to end first, because it enables the button in any state and would make the
    // last check meaningless. Outside it, states 1 and 2 disable the button and state 3 enables
    // it.
    button.ShowModAmount(false);
    mBuilder.SetValue(2, 12, 1.0f);
    EXPECT_EQ(button.GetFeedbackState(), 3);
    EXPECT_TRUE(button.isEnabled());
}

// A matrix of two sources on three modulable buttons, the last taking one
// source only, painted on the display.
TEST(ModulableButtonMatrix, TheManagerDrivesTheButtons)
{
    StartGuiFramework();
    {
        // The inner block makes the builder, the host and the window go away before the framework
        // is stopped after it.
        SkinFolder folder;
        SkinTestBuilder builder;
        builder.AddDiscrete(50, "ModSrc", {"None", "A", "B"});
        // One amount for each pair of destination and source, with ids 100 + 2 * destination +
        // source, counting A as 0 and B as 1. B on the second destination is therefore 103.
        for (int i = 0; i < 6; ++i)
            builder.AddDiscrete(100 + i, "Amount" + std::to_string(i), {"Off", "On"});
        for (int d = 0; d < 3; ++d)
            builder.AddDiscrete(200 + d, "Own" + std::to_string(d), {"Off", "On"});
        std::string skin = R"(<rootnode><components x="0" y="0" w="300" h="100" bg-color="ff101418">
            <buttoncontrolled title="A" x="10" y="10" w="60" h="30" param="ModSrc" state-on-discrete-value="1"
                              bg-color="ff34495e"/>
            <buttoncontrolled title="B" x="80" y="10" w="60" h="30" param="ModSrc" state-on-discrete-value="2"
                              bg-color="ff34495e"/>)";
        // The buttons start at x = 10, 100 and 190. All three are declared with "Amount0"; the
        // manager binds each to its own amount once a source is chosen.
        for (int d = 0; d < 3; ++d)
            skin += R"(<modbutton title="M)" + std::to_string(d) + R"(" x=")" + std::to_string(10 + 90 * d) +
                    R"(" y="60" w="80" h="30" bg-color="ff26313d"><multiple_params param="Own)" + std::to_string(d) +
                    R"("/><multiple_params param="Amount0"/></modbutton>)";
        // The manager is given the first amount and the source selector. The order of the src and
        // dest entries decides which amount belongs to which pair.
        skin += R"(</components><actions><modulationmanager title="Mod">
            <multiple_params param="Amount0"/><multiple_params param="ModSrc"/>
            <src title="A"/><src title="B"/><dest title="M0"/><dest title="M1"/><dest title="M2" only-one-src="1"/>
            </modulationmanager></actions></rootnode>)";
        ASSERT_TRUE(builder.BuildUI(folder.Write("matrix_gui.xml", skin), "", false)) << builder.GetErrorText();
        const auto button = [&](int d) {
            return dynamic_cast<ModulableButton*>(builder.FindComponent("M" + std::to_string(d)));
        };
        // Also fails when a title leads to a component of another type, before anything is called
        // on it.
        ASSERT_TRUE(button(0) && button(1) && button(2));
        for (int d = 0; d < 3; ++d)
            EXPECT_FALSE(button(d)->IsModulationMode());

        // Source B chosen with its button: every destination shows B's amounts.
        juce::Component host;
        host.setSize(300, 100);
        builder.mView.AttachToHostComponent(&host);
        TestWindow window("modbutton matrix", host, {40, 40});
        // Lets the window be shown and pending messages be handled before the mouse acts on it.
        RunDispatchLoopFor(50);
        PeerMouse mouse(window);
        mouse.Click(*builder.FindComponent("B"), {20, 15});
        for (int d = 0; d < 3; ++d) {
            ASSERT_TRUE(button(d)->IsModulationMode()) << d;
            // Binding 1 is the amount. With B chosen the three buttons must hold 101, 103 and 105.
            EXPECT_EQ(button(d)->GetBindings()[1].mParamId, static_cast<uint32_t>(101 + 2 * d)) << d;
        }
        mouse.Click(*button(1), {20, 15});
        EXPECT_EQ(builder.Find(103)->mValue, 1.0f) << "B on the second destination";
        EXPECT_EQ(builder.Find(201)->mValue, 0.0f) << "its own value untouched";
        // The one-source destination: its click assigns B and clears A.
        builder.SetValue(2, 104, 1.0f);
        mouse.Click(*button(2), {20, 15});
        EXPECT_EQ(builder.Find(105)->mValue, 1.0f);
        EXPECT_EQ(builder.Find(104)->mValue, 0.0f);
        // Moves the pointer off the buttons and lets the repaints run, so that the snapshot does
        // not show a hovered button.
        mouse.Leave();
        RunDispatchLoopFor(50);
        const juce::Image snapshot = builder.mView.CreateSnapshot();
        WriteSnapshot(snapshot, "modulable_buttons");
        // Each sample lies 5 pixels inside the top left corner of its button. The first
        // destination was never clicked, so its amount for B is still off and it keeps its own
        // colour.
        EXPECT_TRUE(Near(snapshot.getPixelAt(15, 65), juce::Colour(kOff), 6)) << "B does not modulate the first";
        EXPECT_TRUE(Near(snapshot.getPixelAt(105, 65), juce::Colour(kModColour), 6)) << "the second in mod colour";
        EXPECT_TRUE(Near(snapshot.getPixelAt(195, 65), juce::Colour(kModColour), 6)) << "the third in mod colour";

        // Clicking B again selects no source: the mode ends everywhere.
        mouse.Click(*builder.FindComponent("B"), {20, 15});
        for (int d = 0; d < 3; ++d)
            EXPECT_FALSE(button(d)->IsModulationMode()) << d;
        // The host is destroyed before the builder at the end of the block, so the view is
        // detached while both still exist.
        builder.mView.DetachOpenGLContext();
    }
    StopGuiFramework();
}

} // namespace
