// The knob mover built from skins: the timer period, the ticks of a run and
// its two signals, the copies' values and alphas in both directions, a
// restart that keeps the count, the pause, the target going first, and the
// checks of the element.
#include "ImageProbes.h"
#include "SkinTestKit.h"

#include "DeclarativeUI/KnobMover.h"
#include "DeclarativeUI/UIBuilder.h"
#include "widgets/FakeComponents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Builds small skins whose actions hold one knob mover, starts it, and checks the copies it lays
// over the target component. Time is driven by calling timerCallback directly, so no test waits
// for the real timer and tick numbers are exact. Build writes the skin to a file, builds it and
// hooks both signals; Tick then counts the callbacks, and the signal handlers record that count in
// mEvents. A test must therefore call Build before it looks at events. Refused elements go through
// BuildError, which uses a builder of its own.
constexpr int32_t kCutoff = 1;
constexpr int32_t kReso = 2;

// The sources lie in Panel and the target, Overlay, is a separate sibling. Reso is reversed, so
// its parameter value of 0.2 is shown as a knob position of 0.8; the hide test relies on that.
std::string Skin(const std::string& mover)
{
    return R"(<rootnode><components x="0" y="0" w="300" h="200">
        <smartcomponent title="Panel" x="0" y="0" w="300" h="200">
          <knob title="Cutoff" x="10" y="10" w="40" h="40" param="Cutoff"/>
          <knob title="Reso" x="60" y="10" w="40" h="40" param="Reso" style-reverse="1"/>
          <label title="Caption" x="10" y="60" w="90" h="20" bg-color="ff1abc9c"/>
        </smartcomponent>
        <smartcomponent title="Overlay" x="0" y="0" w="300" h="200"/>
        </components><actions>)" +
           mover + "</actions></rootnode>";
}

// The default children give two fake sliders and one fake component, in the order listed: index 0
// is the Cutoff copy and index 1 the Reso copy. The label is named through a smartcomponent node.
std::string Mover(const std::string& settings, const std::string& children = R"(<knob title="Cutoff"/>
        <knob title="Reso"/><smartcomponent title="Caption"/>)")
{
    // The title M is the name Build looks up. The component attribute is always written here, so
    // the case that lacks it has to spell out its own element.
    return R"(<knob-mover title="M" component="Overlay" )" + settings + ">" + children + "</knob-mover>";
}

// mConnections is declared after mBuilder, so the connections are dropped before the builder is
// destroyed. Their handlers capture this and write to mEvents, which ties them to the fixture's
// lifetime.
class KnobMoverTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Both values differ from the middle, 0.5, so a copy has a distance to travel: Cutoff goes
        // up to 1.0, and Reso ends on a different value from Cutoff.
        mBuilder.AddContinuous(kCutoff, "Cutoff", 1.0f);
        mBuilder.AddContinuous(kReso, "Reso", 0.2f);
    }

    KnobMover& Build(const std::string& mover)
    {
        const std::string skin = mFolder.Write("main_gui.xml", Skin(mover));
        EXPECT_TRUE(mBuilder.BuildUI(skin, "", false)) << mBuilder.GetErrorText();
        // The cast gives null for a missing action as well as for one of another type. Build
        // returns a reference, so it can't use ASSERT and throws instead, with the builder's error
        // text.
        auto* built = dynamic_cast<KnobMover*>(mBuilder.FindAction("M"));
        if (!built)
            throw std::runtime_error("no mover: " + mBuilder.GetErrorText());
        // The lambda keeps the pointer to the name by value, which stays valid because it points
        // to a string literal.
        for (const char* name : {"AnimationEnded", "AnimationLastStep"}) {
            TypedEntry entry;
            EXPECT_TRUE(built->GetSignal(name, entry));
            // The entry holds a pointer to the signal in a boost::any; the cast throws if the
            // stored type isn't exactly this one. The result is kept as a scoped connection, since
            // a discarded one would disconnect at once.
            mConnections.emplace_back(boost::any_cast<Signal<void()>*>(entry.mContent)->connect([this, name] {
                mEvents.push_back(std::string(name) + "@" + std::to_string(mTicks));
            }));
        }
        return *built;
    }
    // A fresh builder for each call keeps one refused skin from affecting the next; the parameters
    // have to be added again because the skin's knobs name them.
    std::string BuildError(const std::string& mover)
    {
        const std::string skin = mFolder.Write("main_gui.xml", Skin(mover));
        SkinTestBuilder builder;
        builder.AddContinuous(kCutoff, "Cutoff", 1.0f);
        builder.AddContinuous(kReso, "Reso", 0.2f);
        EXPECT_FALSE(builder.BuildUI(skin, "", false));
        return builder.GetErrorText();
    }
    void Tick(KnobMover& mover, int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            // Counted before the callback, so a signal sent during the first callback is recorded
            // as "@1" and not "@0".
            ++mTicks;
            mover.timerCallback();
        }
    }
    // The ASSERT leaves only this helper when the slot is missing; the calling test goes on with a
    // recorded failure.
    void Call(KnobMover& mover, const std::string& slot)
    {
        TypedEntry entry;
        ASSERT_TRUE(mover.GetSlot(slot, entry)) << slot;
        boost::any_cast<std::function<void()>>(entry.mContent)();
    }

    SkinFolder mFolder;
    SkinTestBuilder mBuilder;
    std::vector<boost::signals2::scoped_connection> mConnections;
    std::vector<std::string> mEvents;
    // Counts ticks over the whole test and isn't reset by a restart, so event numbers after a
    // pause continue from the earlier ones.
    int mTicks = 0;
};

TEST_F(KnobMoverTest, ARunOfTenStepsTicksEveryThirtyMilliseconds)
{
    KnobMover& mover = Build(Mover(R"(time-ms="300" nb-step="10" type="show")"));
    SmartComponent* overlay = mBuilder.FindComponent("Overlay");
    ASSERT_EQ(mover.GetFakeSliders().size(), 2u);
    ASSERT_EQ(mover.GetFakeComponents().size(), 1u);
    FakeSlider& cutoff = *mover.GetFakeSliders()[0];
    FakeComponent& caption = *mover.GetFakeComponents()[0];
    EXPECT_EQ(cutoff.getParentComponent(), overlay) << "the copies lie in the target";
    // The copy is found in the target under the source's title with "Fake " in front.
    EXPECT_EQ(overlay->GetChildComponent("Fake Caption", false, 0), &caption);
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_FALSE(cutoff.isVisible());

    Call(mover, "StartAnimation");
    EXPECT_TRUE(mover.isTimerRunning());
    // 300 ms over 10 steps gives 30 ms a tick.
    EXPECT_EQ(mover.getTimerInterval(), 30);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(cutoff.isVisible());
    EXPECT_EQ(cutoff.getBounds(), mBuilder.FindComponent("Cutoff")->getBounds());
    // A show run starts in the middle and aims at the source's value, so each of the ten steps is
    // (1.0 - 0.5) / 10 = 0.05.
    EXPECT_FLOAT_EQ(cutoff.mCurrentValue, 0.5f);
    EXPECT_FLOAT_EQ(cutoff.mTargetValue, 1.0f);
    EXPECT_FLOAT_EQ(caption.getAlpha(), 0.0f);
    EXPECT_TRUE(caption.isVisible()) << "shown to fade in";

    Tick(mover, 4);
    // Value and alpha are one step apart. Four ticks move the value four times, 0.5 + 4 * 0.05 =
    // 0.7, while the alpha drawn is that of step 3. The alpha tolerance is half of 1/255 because
    // JUCE keeps a component's alpha in a byte.
    EXPECT_NEAR(cutoff.mCurrentValue, 0.7f, 1e-5f);
    EXPECT_NEAR(caption.getAlpha(), 0.3f, 0.5f / 255.0f) << "alpha of step 3 of 10";
    Tick(mover, 5);
    EXPECT_NEAR(cutoff.mCurrentValue, 0.95f, 1e-5f) << "nine drawn steps never quite reach the value";
    // The last drawn step is tick 9, at 0.5 + 9 * 0.05 = 0.95. Tick 10 only ends the run: it stops
    // the timer and hides the target and the copies.
    EXPECT_EQ(mEvents, std::vector<std::string>{"AnimationLastStep@9"});
    EXPECT_TRUE(overlay->isVisible());
    Tick(mover);
    EXPECT_EQ(mEvents, (std::vector<std::string>{"AnimationLastStep@9", "AnimationEnded@10"}));
    EXPECT_FALSE(mover.isTimerRunning());
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_FALSE(cutoff.isVisible());
    EXPECT_FALSE(caption.isVisible());
    // The count is back at 0, so the next start is a full run again, unlike a start after a pause.
    EXPECT_EQ(mover.GetStep(), 0);
}

TEST_F(KnobMoverTest, HideTurnsTheCopiesBackToTheMiddleAndFadesOut)
{
    KnobMover& mover = Build(Mover(R"(time-ms="100" nb-step="4" type="hide")"));
    FakeSlider& reso = *mover.GetFakeSliders()[1];
    FakeComponent& caption = *mover.GetFakeComponents()[0];
    mover.StartAnimation();
    EXPECT_NEAR(reso.mStartValue, 0.8f, 1e-6f) << "the reversed source at 0.2";
    EXPECT_FLOAT_EQ(reso.mTargetValue, 0.5f);
    EXPECT_FLOAT_EQ(caption.getAlpha(), 1.0f);
    Tick(mover, 2);
    // Each of four steps moves (0.5 - 0.8) / 4 = -0.075, so two ticks give 0.65. The alpha is
    // again one step behind: step 1 of 4 leaves 1 - 0.25 = 0.75.
    EXPECT_NEAR(reso.mCurrentValue, 0.65f, 1e-5f);
    EXPECT_NEAR(caption.getAlpha(), 0.75f, 0.5f / 255.0f);
}

TEST_F(KnobMoverTest, ARestartKeepsTheCountAndAPauseKeepsEverythingShown)
{
    KnobMover& mover = Build(Mover(R"(time-ms="300" nb-step="10" type="show")"));
    mover.StartAnimation();
    Tick(mover, 3);
    Call(mover, "StopAnimation");
    EXPECT_FALSE(mover.isTimerRunning());
    EXPECT_TRUE(mBuilder.FindComponent("Overlay")->isVisible());
    // The pause leaves the step count at 3, and StartAnimation doesn't clear it. Only the copies'
    // values go back to the start.
    EXPECT_EQ(mover.GetStep(), 3);
    mover.StartAnimation();
    EXPECT_FLOAT_EQ(mover.GetFakeSliders()[0]->mCurrentValue, 0.5f) << "the copies start again";
    // Seven more ticks are enough because three were counted before the pause: 3 + 7 = 10. A
    // restart that cleared the count would send nothing by now.
    Tick(mover, 7);
    EXPECT_EQ(mEvents, (std::vector<std::string>{"AnimationLastStep@9", "AnimationEnded@10"})) << "ends sooner";
}

TEST_F(KnobMoverTest, OneStepEndsAtTheFirstTickAndThePeriodIsAtLeastOneMillisecond)
{
    KnobMover& mover = Build(Mover(R"(time-ms="5" nb-step="1" type="show")"));
    mover.StartAnimation();
    EXPECT_EQ(mover.getTimerInterval(), 5);
    Tick(mover);
    // AnimationLastStep belongs to the tick before the end. With a single step that would be tick
    // 0, so only AnimationEnded is sent.
    EXPECT_EQ(mEvents, std::vector<std::string>{"AnimationEnded@1"});
    // 5 ms over 10 steps is 0 in whole milliseconds, which is raised to 1. The period is worked
    // out without a target, so null will do here.
    KnobMover short_("S", nullptr, 5, 10, "hide");
    EXPECT_EQ(short_.GetPeriodMs(), 1);
}

TEST_F(KnobMoverTest, TheTargetGoingFirstStopsItAndDropsTheCopies)
{
    KnobMover& mover = Build(Mover(R"(time-ms="300" nb-step="10" type="show")"));
    mover.StartAnimation();
    Tick(mover, 2);
    // Deletes the target in the middle of a run. The copies lie inside it, so the mover must let
    // go of them too and not keep pointers to them.
    delete mBuilder.FindComponent("Overlay");
    EXPECT_FALSE(mover.isTimerRunning());
    EXPECT_EQ(mover.GetTarget(), nullptr);
    EXPECT_TRUE(mover.GetFakeSliders().empty());
    mover.StartAnimation();
    EXPECT_FALSE(mover.isTimerRunning()) << "nothing to animate";
}

TEST_F(KnobMoverTest, MidwayTheCopiesShowTheTurningKnobOverAnOpaqueTarget)
{
    PictureTree pictures;
    // Must be in place before BuildUI, because the skin names its picture by file name only.
    ScopedResourcesFolder resources(pictures.Root());
    pictures.WriteKnobStrip("dial_64.png", 64, 40, juce::Colour(0xff1abc9c));
    const juce::Colour panel(0xff1f262e);
    const std::string skin = mFolder.Write("main_gui.xml", R"(<rootnode><components x="0" y="0" w="160" h="90">
        <smartcomponent title="Panel" x="0" y="0" w="160" h="90" bg-color="ff1f262e">
          <knob title="Cutoff" x="20" y="10" w="40" h="40" param="Cutoff" image="dial_64.png"/>
          <label title="Caption" x="10" y="58" w="60" h="22" bg-color="ff34495e" text="Cutoff" fontsize="13"
                 text-color="ffe8edf2"/>
          <knob title="Reso" x="100" y="10" w="40" h="40" param="Reso" image="dial_64.png"/>
        </smartcomponent>
        <smartcomponent title="Overlay" x="0" y="0" w="160" h="90" bg-color="ff1f262e"/>
        </components><actions>)" + Mover(R"(time-ms="300" nb-step="10" type="show")") +
                                                               "</actions></rootnode>");
    // Built without the fixture's Build, which would write the standard skin; the signals are
    // therefore not connected and mEvents stays empty.
    ASSERT_TRUE(mBuilder.BuildUI(skin, "", false)) << mBuilder.GetErrorText();
    auto& mover = *dynamic_cast<KnobMover*>(mBuilder.FindAction("M"));
    mover.StartAnimation();
    // Six ticks give 0.5 + 6 * 0.05 = 0.8 for Cutoff. Reso isn't reversed in this skin, so it
    // falls by 0.03 a tick: 0.5 - 6 * 0.03 = 0.32. The caption is drawn with the alpha of step 5
    // of 10.
    Tick(mover, 6);
    const juce::Image midway = mBuilder.mView.createComponentSnapshot({0, 0, 160, 90}, true, 1.0f);
    WriteSnapshot(midway, "knob_mover_midway");
    // The cutoff copy turns from the middle towards 1, the reso copy towards 0.2.
    EXPECT_NEAR(mover.GetFakeSliders()[0]->mCurrentValue, 0.8f, 1e-5f);
    EXPECT_NEAR(mover.GetFakeSliders()[1]->mCurrentValue, 0.32f, 1e-5f);
    // A pixel just inside the caption's top-left corner at (10, 58). Half alpha gives the mean of
    // the panel's and the label's colours, with a tolerance of 4 for rounding.
    const juce::Colour caption = midway.getPixelAt(12, 60);
    EXPECT_TRUE(Near(caption, panel.interpolatedWith(juce::Colour(0xff34495e), 0.5f), 4))
        << "the caption copy half faded in";
    EXPECT_TRUE(Near(midway.getPixelAt(80, 50), panel)) << "the target hides the real widgets";
}

TEST_F(KnobMoverTest, TheElementIsChecked)
{
    // Each case breaks one thing and keeps the rest valid, so the error can only come from that.
    // "Show" proves that the type is case-sensitive, and Caption under a knob node that the
    // component's kind must match, not just its title.
    const struct {
        std::string mMover;
        // A fragment is enough, since the test searches for it inside the whole error text.
        std::string mError;
    } cases[] = {
        {Mover(R"(time-ms="300" nb-step="10" type="Show")"),
         "Invalid type for knob mover: valid types are 'show' and 'hide'."},
        {Mover(R"(time-ms="300" nb-step="10" type="show")", R"(<knob title="Caption"/>)"),
         "The child component Caption has not been found."},
        {Mover(R"(time-ms="300" nb-step="10" type="show")", R"(<smartcomponent title="Nothing"/>)"),
         "The child component Nothing has not been found."},
        {Mover(R"(time-ms="300" nb-step="10" type="show")", R"(<slider title="Cutoff"/>)"),
         "[Fake Animator] Unknown node slider"},
        {Mover(R"(time-ms="300" nb-step="10" type="show")", R"(<knob/>)"), "Attribute (title) required not defined"},
        {Mover(R"(nb-step="10" type="show")"), "Attribute (time-ms) required not defined"},
        {Mover(R"(time-ms="300" type="show")"), "Attribute (nb-step) required not defined"},
        {Mover(R"(time-ms="300" nb-step="10")"), "Attribute (type) required not defined"},
        {Mover(R"(time-ms="300" nb-step="0" type="show")"), "Invalid nb-step for knob mover M"},
        {R"(<knob-mover title="M" time-ms="300" nb-step="10" type="show"/>)",
         "Attribute (component) required not defined"},
    };
    for (const auto& c : cases)
        EXPECT_NE(BuildError(c.mMover).find(c.mError), std::string::npos) << c.mError;
}

} // namespace
